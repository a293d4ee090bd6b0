// Global defaults, start-up switches, edition choice and premium-quote options.
#include "shell/global_defaults.h"

#include <cstring>
#include <ctime>
#include <iostream>

#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "common/settings_file.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/state/shell_state.h"
#include "shell/ini_document.h"
#include "shell/interface_options.h"
#include "shell/l2_login.h"
#include "shell/outside_modules.h"
#include "net/ds_market_tables.h"
#include "net/host_list.h"
#include "net/services/server_state.h"

// g_ProtectedHostFileName is defined with the host lists (net/host_list.cpp).
std::string g_MainVersion = "5.66";
// These values hold until InitGlobalDefaults, which sets the variables again so that the later
// readers start from a known state.
int g_TodayDate = 0;
int g_TodayTime = 0;
int g_HasTradingModule = 0;
int g_InitialUserLevel = 0;
startup_switches g_Switches;
edition_kind g_Edition = edition_kind::kDefault;
trend_navigation g_TrendNav;
int g_SidePaneWidth1 = 0, g_SidePaneWidth2 = 0;
level2_options g_Level2Options;
extern_account g_ExternAccount;

namespace {

// Built at each call, so it follows the current g_HomePath and not its value when the program's
// globals were created.
std::string ConnectCfg() { return g_HomePath + "connect.cfg"; }

// A text key of a configuration file, cut to maxBytes GBK bytes, as UTF-8;
// a missing key gives def (UTF-8) as it stands.
std::string ReadText(const CIniDocument& ini, const char* section, const char* key, const char* def,
                     std::size_t maxBytes) {
  // Only a missing key gives def. A key that is present but empty gives an empty text, which
  // callers must handle themselves.
  if (!ini.HasKey(section, key)) return def;
  return GbkToUtf8(ini.GetText(section, key, "", maxBytes));
}

// Folds only the letters A to Z, so the result does not depend on the locale: "EXTERNZH 1" starts
// with "externzh". A text shorter than the prefix does not match.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  std::size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = (char)(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// A bare file name: no folder part, nothing that climbs out of the home folder.
bool IsBareFileName(const std::string& name) {
  // These names contain none of the characters searched for below, so they need their own test.
  if (name.empty() || name == "." || name == "..") return false;
  // The colon is refused as well because "c:x.dll" names a drive without any slash.
  return name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

int StartupMessage(const char* text, unsigned type) { return PlatformMessageBox(text, g_AppTitle, type); }

// Must run before the other readers here, since it replaces their records with empty ones. The
// clock is tested first, so a failure returns before any record is changed. Missing optional
// modules do not make it fail.
int InitGlobalDefaults() {
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  if (now == (std::time_t)-1 || !localtime_r(&now, &lt)) {
    StartupMessage("本机时间设置有问题,请检查", MB_ICONERROR);
    return 0;
  }
  // Empty configuration records; their readers fill them later.
  g_InterfaceOptions = interface_options();
  g_InterfaceOptions.WritePreNameInLogo = 0;   // a fixed edition sets it itself
  g_Switches = startup_switches();
  g_Level2Options = level2_options();
  g_ExternAccount = extern_account();
  g_TrendNav = trend_navigation();
  g_SidePaneWidth1 = g_SidePaneWidth2 = 0;
  g_InitialUserLevel = 0;
  g_HasTradingModule = 0;
  g_Edition = edition_kind::kDefault;
  g_DsEnabled = 0;
  g_InfoCfgName = "kivinfo.ini";
  g_TendName = "tend_std";
  g_TendCfgName = "tend_std.cfg";
  g_MainVersion = "5.66";
  g_ProtectedHostFileName = "kivcomte.dat";
  // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 gives (124 + 1900) * 10000 + (2 + 1)
  // * 100 + 5 = 20240305.
  g_TodayDate = (lt.tm_year + 1900) * 10000 + (lt.tm_mon + 1) * 100 + lt.tm_mday;
  // A plain number without leading zeros: 09:05:07 becomes 90507.
  g_TodayTime = lt.tm_hour * 10000 + lt.tm_min * 100 + lt.tm_sec;
  g_ServerDate = g_TodayDate;   // the trading date until the server sends its own
  // The calculator tool and the premium-quote panel: optional in this
  // terminal, their commands stay off when the modules are absent.
  if (LoadTarnelModule()) LoadQuorrinModule();
  return 1;
}

// Call it after InitGlobalDefaults, which would reset OnlyOne. ReadStartupSwitches leaves both
// values alone, so it can follow later.
void ReadInstanceSwitches() {
  CIniDocument ini;
  ini.Load(ConnectCfg());
  g_TerminalMode = ini.GetInt("Other", "TerminalMode", 0);
  g_Switches.OnlyOne = ini.GetInt("Other", "OnlyOne", 0);
}

// Reads the switches that ChooseEdition depends on, so it has to come first. Missing keys take the
// defaults given here.
void ReadStartupSwitches() {
  CIniDocument ver;
  ver.Load(g_HomePath + "mainver.cfg");
  g_MainVersion = ReadText(ver, "VERSION", "MAINVERSION", "5.66", 8);

  CIniDocument ini;
  ini.Load(ConnectCfg());
  startup_switches& s = g_Switches;
  s.AutoupMakeLinkName = ReadText(ini, "Other", "AutoupMakeLinkName", "", 258);
  s.AutoupDeleteLinkName1 = ReadText(ini, "Other", "AutoupDeleteLinkName1", "", 258);
  s.AutoupDeleteLinkName2 = ReadText(ini, "Other", "AutoupDeleteLinkName2", "", 258);
  std::string info = ReadText(ini, "Other", "KivInfoIniName", "kivinfo.ini", 259);
  // A key that is present but empty leaves the current name in place.
  if (!info.empty()) g_InfoCfgName = info;
  s.EmbedTabSel = ini.GetInt("Other", "EmbedTabSel", 0);
  if (s.EmbedTabSel < 0 || s.EmbedTabSel > 2) s.EmbedTabSel = 0;   // the three login modes
  s.SaveEmbedTabSel = ini.GetInt("Other", "SaveEmbedTabSel", 0);
  s.EnableClassXP = ini.GetInt("Other", "EnableClassXP", 1);
  g_DsEnabled = ini.GetInt("Other", "HasDS", 0);
  ReadDsLoginKey(ConnectCfg());
  ReadDsMarketConfig(g_HomePath + "dsmarket.dat");
  int stopMinutes = ini.GetInt("Other", "DSAutoStopMinute", 0);
  // Accepts up to one day; a negative value or 1441 counts as 0.
  if (stopMinutes < 0 || stopMinutes > 24 * 60) stopMinutes = 0;
  // Three ticks to a minute: 10 minutes become 30 ticks, and the longest setting, 1440, becomes
  // 4320.
  s.DSAutoStopTicks = stopMinutes * 3;
  s.SupportStatusRoll = ini.GetInt("Other", "SupportStatusRoll", 0);
  // The slow form counts only with the status roll itself on; otherwise its key is not read.
  s.SupportSlowStatusRoll = s.SupportStatusRoll ? ini.GetInt("Other", "SupportSlowStatusRoll", 0) : 0;
  s.ReVerifySpan = ini.GetInt("UserHost", "ReVerifySpan", 80);
  s.HasHomePage = ini.GetInt("Other", "HasHomePage", 0);
  s.HasBigToolBar = ini.GetInt("Other", "HasBigToolBar", 0);
  s.HasXMLFunc = ini.GetInt("Other", "HasXMLFunc", 0);
  s.HasTopView = ini.GetInt("Other", "HasTopView", 0);
  s.HideProductMark = ini.GetInt("Other", "HideProductMark", 0);
  s.HasGridJy = ini.GetInt("Other", "HasGridJy", 0);
  s.ShareMode = ini.GetInt("Other", "ShareMode", 0);
  // A folder of the file system: GBK in the file, UTF-8 like every path here.
  s.HabitPath = ReadText(ini, "Other", "HabitPath", g_HomePath.c_str(), 97);
  // Code that appends a file name relies on the separator, so "D:\habit" becomes "D:\habit\". An
  // empty path is left empty, as back() needs at least one character.
  if (!s.HabitPath.empty() && s.HabitPath.back() != '\\' && s.HabitPath.back() != '/') s.HabitPath += '\\';
  s.QSID = ReadText(ini, "UserHost", "QSID", "kiv", 9);
  s.HKVersion = ini.GetInt("Version", "HKVersion", 0);
  s.PelmVkVersion = ini.GetInt("Version", "PelmVkVersion", 0);
  // Without the key the value is 1, which ChooseEdition takes as kPelm.
  s.NewJy = ini.GetInt("Version", "NewJy", 1);
}

// Works in two steps. NewJy first picks the edition, whose options are either written here or read
// from embui.cfg; then the edition decides the trend names and side-pane widths. What a case does
// not set keeps its value from InitGlobalDefaults.
void ChooseEdition() {
  interface_options& o = g_InterfaceOptions;
  g_HasTradingModule = 1;
  switch (g_Switches.NewJy) {
    case 1:
      g_Edition = edition_kind::kPelm;
      o.ResDllName = "res_pelm.dll";
      o.CustomQsZxTreeName = "禾川资讯";
      o.SpecialCfgFileName = "pelm";
      o.OtherBtCaption = "令牌同步";
      // Set only when HKVersion is 0; otherwise the caption already in the record stays.
      if (g_Switches.HKVersion == 0) o.ComboBoxKHWTName = "鹿符号";
      o.CustomQsZXTree = o.OppositeMngRight = o.HasRelativeInfo = o.RealInfoZstFlush = 1;
      break;
    case 5:
      g_Edition = edition_kind::kWelk;
      o.ResDllName = "res_welk.dll";
      o.SysTestCaption = "主站测速";
      o.Sel1Caption = "晨曦舟";
      o.CustomQsZxTreeName = "明睿阁";
      o.SpecialCfgFileName = "welk";
      o.OtherBtCaption = "短信口令";
      o.WebButtonURL = "https://www.example.com/welk/mobile.htm";
      o.NoHelpBtnInLogo = o.CustomQsZXTree = o.StatusInfoLeftAlign = o.FormatAndUseYYBID = 1;
      o.HasMetaCJZX = o.WebButtonInCaption = o.RightWebBtn = o.OutStandCusWebPageBack = o.DynUKeyMode = 1;
      o.UrgentUseQSIcon = 0;
      break;
    case 7:
      g_Edition = edition_kind::kMabe;
      o.ResDllName = "res_mabe.dll";
      o.CustomQsZxTreeName = "松岚资讯";
      // WritePreNameInLogo was cleared in InitGlobalDefaults, so this edition has to turn it on
      // itself.
      o.HasSoftKeyCaption = o.WritePreNameInLogo = o.WriteVersionInLogo = o.CustomQsZXTree = 1;
      o.NoExpandTitleInQsZXTree = o.OutStandCusWebPageBack = o.NoAdvert = 1;
      break;
    case 9:
      g_Edition = edition_kind::kKelv;
      o.ResDllName = "res_kelv.dll";
      o.CustomQsZxTreeName = "汐闻观台";
      o.ComboBoxKHWTName = "客户号/资金帐号";
      o.DescKHWTName = "帐号信息";
      o.CustomQsZXTree = 1;
      break;
    case 10:
      g_Edition = edition_kind::kBron;
      o.ResDllName = "res_bron.dll";
      o.CustomQsZxTreeName = "澄湖资讯";
      o.CustomQsZXTree = o.OutStandCusWebPageBack = 1;
      o.L2Cfg_Shift_bottom = 25;
      break;
    case 11:
      g_Edition = edition_kind::kDusa;
      o.ResDllName = "res_dusa.dll";
      o.Sel1Caption = "锦程港湾";
      o.CustomQsZxTreeName = "汀岑研究";
      o.WebUseInputZjzh = o.MediumFontInLogo = o.CustomQsZXTree = o.StatusInfoLeftAlign = 1;
      o.RealInfoZstFlush = o.OutStandCusWebPageBack = o.QSRun = 1;
      o.LogoMaxPassordLen = 6;
      break;
    case 13:
      g_Edition = edition_kind::kSapo;
      o.ResDllName = "res_sapo.dll";
      o.CustomQsZxTreeName = "岫原资讯";
      o.WebButtonURL = "https://www.example.com/sapo/";
      o.CustomQsZXTree = o.MainWebPageInsideOpen = o.NoExpandTitleInQsZXTree = o.WebButtonInCaption = 1;
      o.RightWebBtn = o.WritePreNameInLogo = 1;
      break;
    default:
      // These numbers have no texts written here and share the embui.cfg read below. A number
      // without a case, such as 6, gives kDefault and reads the same file.
      switch (g_Switches.NewJy) {
        case 2: g_Edition = edition_kind::k2; break;
        case 3: g_Edition = edition_kind::k3; break;
        case 4: g_Edition = edition_kind::k4; break;
        case 8: g_Edition = edition_kind::k8; break;
        case 12: g_Edition = edition_kind::k12; break;
        default: g_Edition = edition_kind::kDefault; break;
      }
      ReadInterfaceOptions(&o, g_HomePath + "embui.cfg");
      break;
  }
  // Placed after the whole switch, so that it applies whichever branch prepared the options.
  if (o.OppositeMngRight) g_InitialUserLevel = 5;

  switch (g_Edition) {
    case edition_kind::kPelm:
      g_TendName = "tend_qv";
      g_TendCfgName = "tend_qv.cfg";
      g_TrendNav.iconId = 739;
      g_TrendNav.on = 1;
      break;
    case edition_kind::kWelk:
      g_TendName = "tend_xk";
      g_TendCfgName = "tend_xk.cfg";
      g_TrendNav.on = 1;
      o.OnlyJYTend = 1;
      g_SidePaneWidth1 = 192;
      g_SidePaneWidth2 = 272;
      break;
    // Fixes only the widths: the trend names stay "tend_std" and the navigation stays off.
    case edition_kind::kMabe:
      g_SidePaneWidth1 = 192;
      g_SidePaneWidth2 = 272;
      break;
    // This edition has its own trend names, so a TendName in its options is not used.
    case edition_kind::k4:
      g_TendName = "tend_lu";
      g_TendCfgName = "tend_lu.cfg";
      g_TrendNav.iconId = 9123;
      g_TrendNav.on = 1;
      break;
    default:
      // The name becomes part of a file name, so "tend_ab" gives "tend_ab.cfg". An empty name or
      // one with a folder part keeps the standard names and leaves the navigation off.
      if (!o.TendName.empty() && IsBareFileName(o.TendName)) {
        g_TendName = o.TendName;
        g_TendCfgName = o.TendName + ".cfg";
        g_TrendNav.on = 1;
      }
      break;
  }
}

// Needs the options from ChooseEdition. An unusable name, the empty one included, becomes
// "res_vop.dll" before the fallback is tried.
std::string ResolveResourceLibraryName() {
  std::string name = g_InterfaceOptions.ResDllName;
  if (!IsBareFileName(name)) name = "res_vop.dll";   // a library name never names a folder
  // With the length of 11 the prefix test becomes a comparison of the whole name without regard to
  // case. Only this name has a fallback; another edition's name is returned without looking for
  // its bundle.
  if (StartsWithNoCase(name, "res_vop.dll") && name.size() == 11) {
    // The bundle of an edition is "<name without .dll>.rcc".
    if (!FileExists(g_HomePath + "res_vop.rcc") && !FileExists(ProgramDir() + "res_vop.rcc")) name = "res_vop2.dll";
  }
  return name;
}

// Run it after InitGlobalDefaults, because most switches are only raised here and rely on the
// empty record for their off state.
int ReadLevel2Options(const std::string& commandLine) {
  CIniDocument ini;
  ini.Load(g_HomePath + "l2plugin.cfg");
  level2_options& l = g_Level2Options;
  if (ini.GetInt("Version", "HasLevel2Engine", 0)) l.engine = 1;
  // With the engine off nothing below applies: the server-list name stays as it was and the
  // command line is not looked at.
  if (!l.engine) return 1;
  if (ini.GetInt("Version", "KivLevel2Info", 1) != 0) l.info = 1;
  // Stricter than the line above: only the value 1 keeps it on. With both keys set to 2, info is
  // turned on and advanced is turned off.
  if (ini.GetInt("Version", "KivLevel2Adv", 1) != 1) l.advanced = 0;
  if (ini.GetInt("Version", "MustKivLevel2", 0)) l.must = 1;
  if (ini.GetInt("Version", "EverKivLevel2", 0)) {
    l.ever = 1;
    // The choice is also written to the user's settings, but a guarded file is left untouched.
    if (!IsSettingsFileGuarded(g_PrivatePath + "user.ini"))
      ProfileWriteString("L2", "L2Type", "1", g_PrivatePath + "user.ini");
  }
  if (ini.GetInt("Version", "AutoupFromLevel1", 0)) l.upgradeFromBasic = 1;
  // The premium extras (the caption bar's 深度 menu: the order-book windows
  // and the decision pages) come with the engine unless switched off.
  g_L2ExtraFlag = ini.GetInt("Version", "KivLevel2Extras", 1) ? 1 : 0;
  // This switch also changes an interface option, so a later reset of g_InterfaceOptions would
  // lose the caption button.
  if (ini.GetInt("Version", "KQS", 0)) {
    l.kqs = 1;
    g_InterfaceOptions.WebButtonInCaption = 1;
  }
  l.autoupId = ini.GetText("Version", "Level2_AutoupId", "", 9);
  std::string comte = ini.GetText("Version", "Level2_SepcComte", "kivcomte.dat", 19);
  // An empty name or one with a folder part leaves the current server-list name in force.
  if (IsBareFileName(comte)) g_ProtectedHostFileName = comte;

  // The hand-over's password comes from standard input or a private file,
  // never from the command line unless the installation allows it.
  if (StartsWithNoCase(commandLine, "externzh"))
    TakeExternAccount(commandLine, ini.GetInt("Version", "ExternPassOnCommandLine", 0), std::cin);
  // The two switches exclude each other. The test comes last, so the records are already filled
  // when 0 is returned, and the caller has to stop the start.
  if (l.ever && l.upgradeFromBasic) {
    StartupMessage("l2plugin.cfg中的EverKivLevel2和AutoupFromLevel1不能同时设置!", MB_ICONWARNING);
    return 0;
  }
  return 1;
}
