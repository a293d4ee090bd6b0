// Reading the login's keys of connect.cfg, usercomm.ini, syscomm.ini and
// user.ini, and writing the login choices back.
#include "shell/login_config.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/app_msgbox.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "net/host_list.h"
#include "net/hq_protocol.h"
#include "net/proxy_settings.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "shell/global_defaults.h"
#include "shell/ini_document.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"

// Loads the login's settings into g_LoginConfig and several other globals, and later stores the
// login's choices. ReadConnectConfig parses connect.cfg once and hands the document to helpers for
// web pages, chat areas and buttons; a few values come from the user's own ini files instead.
// Run-time settings and the overrides of the program modes are applied last, so they win over the
// files. WriteConnectConfig saves from the same globals, so it must run after the read and after
// the login has updated them.
login_config g_LoginConfig;
int g_PremiumLoginMode = 0;

const char kDefaultCorpWeb[] = "http://www.example.com/kivw/";
const char kDefaultForumURL[] = "http://www.example.com/kivw/forum/";
const char kDefaultUserInfoURL[] = "http://www.example.com/kivw/user/";

namespace {

// A text key as UTF-8: the stored GBK bytes cut to maxBytes, or the default.
std::string Text(const CIniDocument& ini, const char* section, const char* key, const char* defUtf8,
                 std::size_t maxBytes) {
  // The ini document works on stored GBK bytes, so the default is converted on the way in and the
  // result on the way out. The limit therefore counts GBK bytes: 48 of them hold 24 Chinese
  // characters, which take 72 bytes in UTF-8.
  const std::string def = Utf8ToGbk(defUtf8);
  return GbkToUtf8(ini.GetText(section, key, def.c_str(), maxBytes));
}

// Pads the number to two digits, so "ChatURL" and 3 give ChatURL03.
std::string Key02(const char* prefix, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
  return buf;
}

// Turns the small type numbers of the file into the program's command ids. An unknown type gives
// 0, and ReadVitalButtons still keeps that button.
int CommandOfButtonType(int type) {
  switch (type) {
    case 1: return 605;
    case 2: return 33029;
    case 3: return 622;
    case 4: return 372;
    case 5: return 33174;
    case 6: return 33252;
    case 7: return 646;
    case 8: return 33739;
    case 9: return 33302;
    default: return 0;
  }
}

void ReadWebPages(const CIniDocument& cfg, login_config& c) {
  CIniDocument user;
  user.Load(g_PrivatePath + "user.ini");
  // The choice is made for the whole list: once user.ini has page 0, no page is taken from
  // connect.cfg, even if the user's list is shorter.
  const CIniDocument& src = user.HasKey("EXTERN", "WebPageURL0") ? user : cfg;
  c.WebPages.clear();
  for (int i = 0; i < 20; ++i) {
    char urlKey[32], nameKey[32];
    std::snprintf(urlKey, sizeof urlKey, "WebPageURL%d", i);
    std::snprintf(nameKey, sizeof nameKey, "WebPageName%d", i);
    // The list ends at the first number lacking either key, so pages 0, 1 and 3 give two entries.
    // A key that is present but blank does not end it.
    if (!src.HasKey("EXTERN", urlKey) || !src.HasKey("EXTERN", nameKey)) break;
    c.WebPages.push_back({Text(src, "EXTERN", nameKey, "", 63), Text(src, "EXTERN", urlKey, "", 259)});
  }
  // The F11 page comes from connect.cfg even when the list above came from user.ini.
  c.F11WebPageURL = Text(cfg, "EXTERN", "F11WebPageURL", "", 259);
  c.F11WebPageName = Text(cfg, "EXTERN", "F11WebPageName", "", 63);
}

void ReadChatAreas(const CIniDocument& cfg, login_config& c) {
  c.ChatAreas.clear();
  c.HasKind9ChatArea = 0;
  int num = cfg.GetInt("Integrity", "ChatAreaNum", 1);
  // A count out of range means no areas rather than a clamped count: 21 reads none. A missing key
  // means one area.
  if (num < 0 || num > 20) num = 0;
  for (int n = 1; n <= num; ++n) {
    chat_area_page page;
    page.caption = Text(cfg, "Integrity", Key02("ChatAreaStr", n).c_str(), "", 48);
    page.kind = cfg.GetInt("Integrity", Key02("AreaType", n).c_str(), 0);
    // Skipped areas still use up their number, so a page's place in ChatAreas can differ from its
    // number in the file.
    if (page.kind == 2 || page.kind == 3 || page.kind == 8) continue;   // not kept
    page.switchRefresh = cfg.GetInt("Integrity", Key02("SwitchRefresh", n).c_str(), 0);
    if (page.kind == 0 || page.kind == 1) page.url = Text(cfg, "Integrity", Key02("ChatURL", n).c_str(), "", 198);
    if (page.kind == 1) {
      int items = cfg.GetInt("Integrity", Key02("URLDataNum", n).c_str(), 0);
      if (items < 0) items = 0;
      // Unlike the area count, this one is clamped: 120 reads the first 99 items, the most that
      // two digits can number.
      if (items > 99) items = 99;
      for (int m = 1; m <= items; ++m) {
        char typeKey[40], fieldKey[40];
        std::snprintf(typeKey, sizeof typeKey, "URLDataType_%02d_%02d", n, m);
        // The area number comes first, then the item: item 5 of area 2 is URLDataField_02_05.
        std::snprintf(fieldKey, sizeof fieldKey, "URLDataField_%02d_%02d", n, m);
        page.items.emplace_back(cfg.GetInt("Integrity", typeKey, 0), Text(cfg, "Integrity", fieldKey, "", 60));
      }
    }
    if (page.kind == 9) c.HasKind9ChatArea = 1;
    c.ChatAreas.push_back(std::move(page));
  }
}

// Rebuilds the list from scratch, so a repeated read does not double the buttons. As with the chat
// areas, a count outside 0 to 20 gives none.
void ReadVitalButtons(const CIniDocument& cfg, login_config& c) {
  c.VitalButtons.clear();
  int num = cfg.GetInt("VitalBtn", "BtnNum", 0);
  if (num < 0 || num > 20) num = 0;
  for (int n = 1; n <= num; ++n) {
    vital_button b;
    b.text = Text(cfg, "VitalBtn", Key02("BtnStr", n).c_str(), "", 48);
    b.command = CommandOfButtonType(cfg.GetInt("VitalBtn", Key02("BtnType", n).c_str(), 0));
    b.execFile = Text(cfg, "VitalBtn", Key02("BtnExecFile", n).c_str(), "", 178);
    c.VitalButtons.push_back(std::move(b));
  }
}

// Copies the title into the fixed g_AppTitle buffer, where snprintf may cut a long text inside a
// UTF-8 character; the rest finds the last character and drops it if it is incomplete.
void CopyTitle(const std::string& utf8) {
  std::snprintf(g_AppTitle, sizeof g_AppTitle, "%s", utf8.c_str());
  // Never leave half a character at the end of the caption.
  std::size_t n = std::strlen(g_AppTitle);
  while (n > 0 && ((unsigned char)g_AppTitle[n - 1] & 0xC0) == 0x80) --n;
  // The loop above stepped back over continuation bytes, so n - 1 is now the last character's
  // first byte. Plain ASCII needs no check.
  if (n > 0 && ((unsigned char)g_AppTitle[n - 1] & 0x80)) {
    const unsigned char lead = (unsigned char)g_AppTitle[n - 1];
    // The first byte tells the character's length. For E8 8B at the end, 3 bytes are needed and 2
    // are there, so the text is cut before E8.
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (std::strlen(g_AppTitle) - (n - 1) < need) g_AppTitle[n - 1] = 0;
  }
}

}  // namespace

// Fills the whole of g_LoginConfig; the order matters where one value serves as another's default
// or a mode overrides what was read.
void ReadConnectConfig() {
  const std::string cfgPath = g_HomePath + "connect.cfg";
  const std::string usercommPath = g_PrivatePath + "usercomm.ini";
  const std::string syscommPath = g_PrivatePath + "syscomm.ini";
  CIniDocument cfg;
  cfg.Load(cfgPath);
  login_config& c = g_LoginConfig;

  c.UserName = Text(cfg, "USER", "UserName", "GUEST", 49);
  // The broker id from the program switches wins over the built-in one. ReadLoginTypes later
  // passes g_BrokerId to the order-site reader.
  g_BrokerId = g_Switches.QSID.empty() ? std::string("kiv") : g_Switches.QSID;

  // The host sources: protected files first, then connect.cfg.
  ReadStartupHostLists(cfgPath);
  if (g_HqHostList.count < 1) {
    // Named, so the user finds the file that is damaged or missing.
    const std::string text =
        "不能找到主站设置文件,可能原因:\r\n1.快捷方式的起始位置不正确.\r\n2:操作系统被某些恶意程序损坏.\r\n3:"
        "程序文件被破坏\r\n\r\n主站设置文件: " +
        ResolvePath(cfgPath);
    // Reading goes on after the message, so the remaining settings still get their values.
    AppMessageBox(nullptr, text.c_str(), MB_ICONERROR);
  }
  c.InfoHostCount = cfg.GetInt("INFOHOST", "HostNum", 0);
  if (c.InfoHostCount < 0) c.InfoHostCount = 0;
  // Without any information host the Info key is ignored.
  c.Info = c.InfoHostCount > 0 ? cfg.GetInt("INFOHOST", "Info", 0) : 0;

  ReadWebPages(cfg, c);
  ReadProxySettings(cfgPath.c_str(), usercommPath.c_str());

  c.EmailStr = Text(cfg, "Other", "EmailStr", "", 48);
  c.EmailURL = Text(cfg, "Other", "EmailURL", "", 250);
  c.HelpWebStr = Text(cfg, "Other", "HelpWebStr", "", 48);
  c.HelpWebURL = Text(cfg, "Other", "HelpWebURL", "", 250);
  c.Corp = Text(cfg, "Other", "Corp", "访问网站", 48);
  c.CorpWeb = Text(cfg, "Other", "CorpWeb", kDefaultCorpWeb, 250);
  c.ForumURL = Text(cfg, "Other", "ForumURL", "", 250);
  // The default is set here and not in the read above, so that a key left blank also gets it.
  if (c.ForumURL.empty()) c.ForumURL = kDefaultForumURL;
  c.WebInfoURL = Text(cfg, "Other", "WebInfoURL", "", 250);
  c.AddZxStr = Text(cfg, "Other", "AddZxStr", "", 48);
  c.AddZxURL = Text(cfg, "Other", "AddZxURL", "", 250);
  c.LogoHelpStr = Text(cfg, "Other", "LogoHelpStr", "", 48);
  c.LogoHelpURL = Text(cfg, "Other", "LogoHelpURL", "", 250);
  c.OtherBtURL = Text(cfg, "Other", "OtherBtURL", "", 250);
  c.PreName = Text(cfg, "Other", "PreName", "苇航集成版", 60);
  g_PreName = c.PreName;
  // PreName must be read before this line, since it forms the front of the default title.
  c.TitleName = Text(cfg, "Other", "TitleName", (c.PreName + "证券分析交易系统").c_str(), 78);
  g_SystemTitle = c.TitleName;
  c.HelpURL = Text(cfg, "Other", "HelpURL", "", 250);
  c.RiskPost = cfg.GetInt("Other", "RiskPost", 1);
  c.AutoConnectIn = cfg.GetInt("Other", "AutoConnectIn", 0);
  c.AutoLogo = cfg.GetInt("Other", "AutoLogo", 0);
  // Read from the user's syscomm.ini, not from the connect.cfg document.
  c.UseDS = (int)GetPrivateProfileInt("Other", "UseDS", 0, syscommPath.c_str());
  c.ShowVersoin = cfg.GetInt("Other", "ShowVersoin", 1);
  c.LogoAdvert = Text(cfg, "Other", "LogoAdvert", "", 198);
  c.RestRightBtn = cfg.GetInt("Other", "RestRightBtn", 0);
  c.EveryFirstHost = cfg.GetInt("Other", "EveryFirstHost", 0);
  c.EnableUserName = cfg.GetInt("UserHost", "EnableUserName", 1);
  c.Web_UserInfoURL = Text(cfg, "UserHost", "Web_UserInfoURL", kDefaultUserInfoURL, 198);
  c.HasUserHost = cfg.GetInt("Other", "HasUserHost", 1);
  c.NoUrgent = cfg.GetInt("Other", "NoUrgent", 0);
  c.HasWebInfo = cfg.GetInt("Other", "HasWebInfo", 1);
  ReadChatAreas(cfg, c);
  ReadVitalButtons(cfg, c);
  c.HintSwitch = cfg.GetInt("Other", "HintSwitch", 1);
  c.RandSwitch = cfg.GetInt("Other", "RandSwitch", 0);
  c.NetErrorReLogin = cfg.GetInt("Other", "NetErrorReLogin", 1);
  // The age limit in days that ReadLoginCache applies to the stored login. With 0 even a login
  // stored today is refused, as its age 0 is not below 0.
  c.ReVerifySpan = cfg.GetInt("UserHost", "ReVerifySpan", 80);
  c.ForbidOtherHost = cfg.GetInt("Other", "ForbidOtherHost", 0);
  c.DiffVolMode = cfg.GetInt("Other", "DiffVolMode", 0);
  c.ReConnectNum = cfg.GetInt("Other", "ReConnectNum", 0);
  c.LogoTimeOut = cfg.GetInt("Other", "LogoTimeOut", 8);
  // Zero or a negative value goes back to the default of 8, not up to 1.
  if (c.LogoTimeOut < 1) c.LogoTimeOut = 8;
  c.AboutURL = Text(cfg, "Other", "AboutURL", "", 250);
  c.NoAutoup = cfg.GetInt("Other", "NoAutoup", 0);
  c.WhichAutoUpInfo = cfg.GetInt("Other", "WhichAutoUpInfo", 2);
  c.DebugMode = cfg.GetInt("Other", "DebugMode", 0);
  c.Version_Title = Text(cfg, "Other", "Version_Title", "KivW", 38);
  if (c.Version_Title.empty()) c.Version_Title = "KivW";
  // Runs after the blank check, so the caption never comes from an empty setting.
  CopyTitle(c.Version_Title);
  c.OtherFileName = Text(cfg, "Other", "OtherFileName", "customcfg_kiv.zip", 38);
  c.CacheFileName = Text(cfg, "Other", "CacheFileName", "", 38);
  c.AlongPathFile = Text(cfg, "EXTERN", "AlongPathFile", "", 78);
  c.AlongJy = cfg.GetInt("EXTERN", "AlongJy", 0);
  c.AlongOpenQEInfo = cfg.GetInt("EXTERN", "AlongOpenQEInfo", 0);
  c.HKey_Path = Text(cfg, "EXTERN", "HKey_Path", "", 178);
  c.HKey_KeyString = Text(cfg, "EXTERN", "HKey_KeyString", "", 178);
  c.HKey_RunParam = Text(cfg, "EXTERN", "HKey_RunParam", "", 178);
  c.HKey_MenuName = Text(cfg, "EXTERN", "HKey_MenuName", "F11资讯程序", 38);
  c.HKey_ErrorInfo = Text(cfg, "EXTERN", "HKey_ErrorInfo", "", 178);
  c.ShortRefreshHQ = cfg.GetInt("Other", "ShortRefreshHQ", 0);
  g_ShortRefreshHq = c.ShortRefreshHQ;
  c.VideoFlag = cfg.GetInt("Video", "VideoFlag", 0);
  c.WndCx = cfg.GetInt("Video", "WndCx", 400);
  c.WndCy = cfg.GetInt("Video", "WndCy", 258);
  c.VideoURL = Text(cfg, "Video", "VideoURL", "", 259);
  c.HasVOMA = cfg.GetInt("Other", "HasVOMA", 0);
  c.AutoConnectVOMA = cfg.GetInt("Other", "AutoConnectVOMA", 0);
  c.ZuAsBroker = cfg.GetInt("Other", "ZuAsBroker", 0);
  c.CXMode = (int)GetPrivateProfileInt("Other", "CXMode", 0, usercommPath.c_str());
  c.OnlyHK = cfg.GetInt("Version", "OnlyHK", 0);
  c.NoPassPort = cfg.GetInt("Net", "NoPassPort", 0);

  // Run-time settings.
  c.LoginModeText.clear();
  // Not taken from the file, although WriteConnectConfig stores it: each read starts with it off.
  c.SavePass = 0;
  c.RegisteredUserMode = 0;
  g_ServerOptions.notice_serial = 0;   // the urgent notices of the next login count from 0
  // Has to follow the reads of both keys, or the file's values would undo it.
  if (g_PremiumLoginMode) {
    c.HasUserHost = 1;
    c.EnableUserName = 1;
  }
  c.DayDataDownloadAllowed = 1;
  c.AutoWriteDayData = 1;
  // Share mode also turns off the automatic update, whatever the file says.
  if (g_Switches.ShareMode) {
    c.DayDataDownloadAllowed = 0;
    c.AutoWriteDayData = 0;
    c.NoAutoup = 1;
  }
  // Terminal mode stops the same two day-data settings but leaves NoAutoup as it was read.
  if (g_TerminalMode) {
    c.DayDataDownloadAllowed = 0;
    c.AutoWriteDayData = 0;
  }
}

void WriteConnectConfig() {
  // Each file is changed once, and the disk is left to the writer thread: the
  // login's end never waits for a sync. The exit (and a termination signal,
  // which closes as the exit does) waits until the files are in place.
  const std::string cfgPath = g_HomePath + "connect.cfg";
  // A negative index means no primary host and is stored as 0.
  const std::string primary = std::to_string(g_HqHostList.primary < 0 ? 0 : g_HqHostList.primary);
  const std::string l2Primary = std::to_string(g_L2HostList.primary < 0 ? 0 : g_L2HostList.primary);
  // The file holds GBK. The named strings also keep the c_str() pointers in the entry list valid
  // during the call.
  const std::string user = Utf8ToGbk(g_LoginConfig.UserName);
  ProfileWriteEntriesLater({{"HQHOST", "PrimaryHost", primary.c_str()},
                            {"OTHERHOST", "L2PrimaryHost", l2Primary.c_str()},
                            {"USER", "UserName", user.c_str()},
                            {"USER", "SavePass", g_LoginConfig.SavePass ? "1" : "0"}},
                           cfgPath);
  // A settings file the start could not take stays as the user has it.
  const std::string userIni = g_PrivatePath + "user.ini";
  if (!IsSettingsFileGuarded(userIni))
    ProfileWriteStringLater("Other", "SimpleMode", g_UserSettings.SimpleMode ? "1" : "0", userIni);
  const std::string syscomm = g_PrivatePath + "syscomm.ini";
  // The guard is checked for each file separately, so a guarded user.ini does not hold back this
  // write.
  if (!IsSettingsFileGuarded(syscomm)) ProfileWriteStringLater("Other", "NLB", g_UserSettings.NLB ? "1" : "0", syscomm);
}
