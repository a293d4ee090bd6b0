// user.ini, usercomm.ini and syscomm.ini: the user options with their
// defaults and range rules.
#include "shell/user_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "data/history_options.h"
#include "grid/history_report.h"
#include "grid/strength_report.h"
#include "formula/services/formula_hooks.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/records.h"
#include "shell/global_defaults.h"
#include "shell/ini_document.h"

user_settings g_UserSettings;
int g_MultiWindowCount = 9;

namespace {

const char* const kOftenUseZbDefaults[kOftenUseZbMax] = {
    "MACD", "DMI", "DMA", "FSL", "TRIX", "BRAR", "CR", "VR",  "OBV",  "ASI", "EMV",
    "VOL-KIV", "RSI", "WR", "SAR", "KDJ", "CCI", "ROC", "MTM", "BOLL", "PSY", "MCST"};
const char* const kFavUseZbDefaults[kFavUseZbCount] = {"VOL", "MACD", "DMI", "DMA", "FSL", "TRIX",
                                                       "BRAR", "CR", "VR", "OBV", "ASI"};
const char* const kFontNames[7] = {"System", "Arial", "宋体", "System", "宋体", "System", "Tahoma"};

enum rule_kind { kAny, kRangeElse, kClamp, kAtLeast };

// One integer key: where it lives, its member, its range rule and whether
// the exit writes it back. The default is the member's initial value.
struct int_key {
  const char* section;
  const char* key;
  int user_settings::*field;
  rule_kind rule;
  int lo, hi, fallback;
  bool saved;
};

#define K(name) "Other", #name, &user_settings::name
const int_key kIntKeys[] = {
    {K(SimpleMode), kAny, 0, 0, 0, false},
    {K(NetCondition), kRangeElse, 0, 3, 1, true},
    {K(StartTips), kAny, 0, 0, 0, true},
    {K(AutoPageTime), kRangeElse, 4, 600, 8, true},
    {K(HQRefreshTime), kRangeElse, 4, 60, 4, true},
    {K(StatusRefreshTime), kRangeElse, 5, 60, 5, true},
    {K(ZFPeriod), kRangeElse, 1, 60, 5, true},
    {K(bTreeShow), kAny, 0, 0, 0, true},
    {K(bRestShow), kAny, 0, 0, 0, true},
    {K(LastTreeSel), kAny, 0, 0, 0, true},
    {K(LastRestSel), kAny, 0, 0, 0, true},
    {K(bStatusBarShow), kAny, 0, 0, 0, true},
    {K(FirstGPType), kRangeElse, -1, 19, 6, true},
    {K(FirstBlockFlag), kAny, 0, 0, 0, true},
    {K(FirstHisGPType), kRangeElse, -1, 19, 6, true},
    {K(FirstHisBlockFlag), kAny, 0, 0, 0, true},
    {K(CurrentJBM), kAny, 0, 0, 0, true},
    {K(BigFontGrid), kAny, 0, 0, 0, true},
    {K(HQX), kAny, 0, 0, 0, true},
    {K(HQY), kAny, 0, 0, 0, true},
    {K(HQMINIMIZE), kAny, 0, 0, 0, true},
    {K(MainZb), kRangeElse, 0, 4, 0, true},
    {K(ShowKGap), kAny, 0, 0, 0, true},
    {K(ShowMmpChg), kAny, 0, 0, 0, true},
    {K(RealUPK), kAny, 0, 0, 0, true},
    {K(LocalData), kAny, 0, 0, 0, true},
    {K(InitKNum), kAny, 0, 0, 0, true},
    {K(InitKNum2), kAny, 0, 0, 0, true},
    {K(HasPopTip), kAny, 0, 0, 0, true},
    {K(OnlyDownAGData), kAny, 0, 0, 0, true},
    {K(FullScreenNotify), kAny, 0, 0, 0, true},
    {K(AddBlockPrompt), kAny, 0, 0, 0, true},
    {K(LockHQSort), kAny, 0, 0, 0, true},
    {K(ShowBS), kAny, 0, 0, 0, true},
    {K(Tick2Priority), kAny, 0, 0, 0, true},
    {K(BigVol), kAny, 0, 0, 0, true},
    {K(PinAssistPad), kAny, 0, 0, 0, true},
    {K(CodeCanSort), kAny, 0, 0, 0, true},
    {K(ShowTPPriceInZST), kAny, 0, 0, 0, true},
    {K(CheckUrgentDate), kAny, 0, 0, 0, true},
    {K(CheckUrgent), kAny, 0, 0, 0, true},
    {K(TxtFontSize), kClamp, 1, 50, 0, true},
    {K(TxtColor), kAny, 0, 0, 0, true},
    {K(XHidden), kAny, 0, 0, 0, true},
    {K(YHidden), kAny, 0, 0, 0, true},
    {K(FixedWidth), kRangeElse, 178, 300, 188, true},
    {K(FixedWidth2), kRangeElse, 172, 400, 204, true},
    {K(HasZBFlag), kAny, 0, 0, 0, true},
    {K(MinNNum), kAtLeast, 1, 0, 0, true},
    {K(DayNNum), kAtLeast, 1, 0, 0, true},
    {K(HLIGHTNOWVOL), kAny, 0, 0, 0, true},
    {K(VOLTQ), kAny, 0, 0, 0, true},
    {K(ZBWINNUM), kAny, 0, 0, 0, true},
    {K(NotifyDownLoad), kAny, 0, 0, 0, true},
    {K(Day_WriteDisk), kAny, 0, 0, 0, true},
    {K(HisViewTQ), kAny, 0, 0, 0, true},
    {K(FindRadio), kRangeElse, 0, 1, 0, true},
    {K(ToolBarPos), kRangeElse, 0, 3, 0, true},
    {K(AutoHideBar), kAny, 0, 0, 0, true},
    {K(ShowHqMine), kAny, 0, 0, 0, true},
    {K(DrawBlue), kAny, 0, 0, 0, true},
    {K(LongHighLine), kAny, 0, 0, 0, true},
    {K(InsideOpenPage), kAny, 0, 0, 0, false},
    {K(EXTERNINFO), kAny, 0, 0, 0, false},
    {K(ExternInvest), kAny, 0, 0, 0, false},
    {K(MenuMode), kRangeElse, 0, 1, 1, true},
    {K(ExtendXPStyle), kAny, 0, 0, 0, true},
    {K(Min2Tray), kAny, 0, 0, 0, true},
    {K(JiangEnMode), kRangeElse, 0, 1, 0, true},
    {K(CBSwitch), kRangeElse, 0, 2, 1, true},
    {K(UseAutoConnect), kAny, 0, 0, 0, true},
    {K(ActTogether), kAny, 0, 0, 0, true},
    {K(FxtShowInfoDlg), kAny, 0, 0, 0, true},
    {K(FxtShowTab), kAny, 0, 0, 0, true},
    {K(LastLoginType), kAny, 0, 0, 0, true},
    {K(AWeekNoHint), kAny, 0, 0, 0, true},
    {K(NoHintStartDate), kAny, 0, 0, 0, true},
    {K(NoXHCol), kAny, 0, 0, 0, true},
    {K(NoVScroll), kAny, 0, 0, 0, true},
    {K(ShowJUNJ), kAny, 0, 0, 0, true},
    {K(CurBlockFlag), kAny, 0, 0, 0, true},
    {K(PerScale), kAny, 0, 0, 0, true},
    {K(PerSect), kAny, 0, 0, 0, true},
    {K(PillarBSChart), kAny, 0, 0, 0, true},
    {K(BoldZSTLine), kAny, 0, 0, 0, true},
    {K(BigHQ), kAny, 0, 0, 0, true},
    {K(LeftHQInfo), kAny, 0, 0, 0, true},
    {K(BigStatusBar), kAny, 0, 0, 0, false},
    {K(StatusBarShowZCJ), kAny, 0, 0, 0, true},
    {K(DiffVolColor), kAny, 0, 0, 0, true},
    {K(EmptyZSTRight), kAny, 0, 0, 0, true},
    {K(ZsShowAverage), kAny, 0, 0, 0, true},
    {K(ZsShowLX), kAny, 0, 0, 0, true},
    {K(DenseZSTAxis), kAny, 0, 0, 0, true},
    {K(Hq10Bottom), kAny, 0, 0, 0, true},
    {K(ZstOrderConfirm), kAny, 0, 0, 0, true},
    {K(DefPeriod), kRangeElse, 0, 11, 4, true},   // a period code
    {K(Hlight_HighLow), kAny, 0, 0, 0, true},
    {K(CheckRisk), kAny, 0, 0, 0, true},
    {K(KQS_Use10), kAny, 0, 0, 0, false},
    {K(KQS_RelationGP), kAny, 0, 0, 0, false},
    {K(ShowHomePage), kAny, 0, 0, 0, true},
    {K(TQType), kAny, 0, 0, 0, true},
    {K(BeFixedXAxis), kAny, 0, 0, 0, true},
    {K(FixedXAxisNum), kAny, 0, 0, 0, true},
    {K(TqStart), kAny, 0, 0, 0, true},
    {K(MainAxis), kAny, 0, 0, 0, true},
    {K(DrawMainZb), kAny, 0, 0, 0, true},
    {K(GridHZType), kAny, 0, 0, 0, true},
    {K(ZHSortStyle), kAny, 0, 0, 0, true},
    {K(ZBReportSortIndex), kAny, 0, 0, 0, true},
    {K(ShowCustomPadSwitch), kAny, 0, 0, 0, true},
    {K(RightShow), kAny, 0, 0, 0, true},
    {K(Embed_LastZhType), kAny, 0, 0, 0, true},
    {K(Embed_LastYYBSel), kAny, 0, 0, 0, true},
    {"OTHER", "Embed_LastAqfs", &user_settings::Embed_LastAqfs, kAny, 0, 0, 0, true},
    {"HOTKEY", "VIRTKEY", &user_settings::VIRTKEY, kAny, 0, 0, 0, true},
    {"HOTKEY", "COMBOKEY", &user_settings::COMBOKEY, kAny, 0, 0, 0, true},
    {"HOTKEY", "INFO", &user_settings::INFO, kAny, 0, 0, 0, true},
    {"HOTKEY", "BOSSKEY", &user_settings::BOSSKEY, kAny, 0, 0, 0, true},
};
#undef K

// One text key: its member, the most GBK bytes the file field holds.
struct text_key {
  const char* section;
  const char* key;
  std::string user_settings::*field;
  std::size_t maxBytes;
};
const text_key kTextKeys[] = {
    {"Other", "FirstChartZb", &user_settings::FirstChartZb, 12},
    {"Other", "LastExp", &user_settings::LastExp, 12},
    {"Other", "LastKLine", &user_settings::LastKLine, 12},
    {"Other", "ZstZb", &user_settings::ZstZb, 12},
    {"Other", "UserDef_CudPad", &user_settings::UserDef_CudPad, 63},
    {"Other", "Embed_LastYYBID", &user_settings::Embed_LastYYBID, 4},
};

int ApplyRule(const int_key& k, int v) {
  switch (k.rule) {
    case kAny: return v;
    case kRangeElse: return (v < k.lo || v > k.hi) ? k.fallback : v;
    case kClamp: return v < k.lo ? k.lo : (v > k.hi ? k.hi : v);
    case kAtLeast: return v < k.lo ? k.lo : v;
  }
  return v;
}

std::string Text(const CIniDocument& ini, const char* section, const char* key, const std::string& defUtf8,
                 std::size_t maxBytes) {
  if (!ini.HasKey(section, key)) return defUtf8;
  return GbkToUtf8(ini.GetText(section, key, "", maxBytes));
}

void PutText(CIniDocument& ini, const char* section, const char* key, const std::string& utf8) {
  ini.SetString(section, key, Utf8ToGbk(utf8));
}

// A number kept as text ("7.800"): its default when the text is no finite number.
double ReadDouble(const CIniDocument& ini, const char* section, const char* key, const char* def,
                  std::size_t maxBytes) {
  std::string t = ini.GetText(section, key, def, maxBytes);
  double v = std::atof(t.c_str());
  if (!std::isfinite(v)) v = std::atof(def);
  return v;
}

std::string Numbered(const char* prefix, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%02d", prefix, n);
  return buf;
}

std::string Fmt3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

}  // namespace

user_settings::user_settings() {
  OftenUseZb.assign(kOftenUseZbDefaults, kOftenUseZbDefaults + kOftenUseZbMax);
  FavUseZb.assign(kFavUseZbDefaults, kFavUseZbDefaults + kFavUseZbCount);
  ZBSort.assign(kZbSortMax, std::string());
  for (int i = 0; i < 7; ++i) FontName[i] = kFontNames[i];
}

namespace {
// The export folder as the read gave it to g_PersonalPath: a folder the user
// picks for an export later in the run (g_PersonalPath) is what gets saved.
std::string t_personalPathRead;
}  // namespace

void MirrorUserSettings(const user_settings& s) {
  t_personalPathRead = s.PersonalPath;
  g_NetCondition = s.NetCondition;
  g_HqRefreshTime = s.HQRefreshTime;
  g_HighlightVolume = s.HLIGHTNOWVOL;
  g_PersonalPath = s.PersonalPath;
  g_BarsPerPage = (s.NetCondition + 1) * 140;
  g_DayNNum = s.DayNNum;
  g_MinNNum = s.MinNNum;
  g_DayWriteDisk = s.Day_WriteDisk;
  g_TqStart = s.TqStart;
  g_ZuType = s.TQType;
  g_PartZu = s.TqStart;   // the date a partial adjustment (TQType 3) starts from
  g_VolZu = s.VOLTQ;
  g_DollarRate = (float)s.DOLLAR_RATE;
  g_HongKongRate = (float)s.HONKONG_RATE;
  g_BigFontGrid = s.BigFontGrid;
  g_BoldZstLine = s.BoldZSTLine;
  for (int i = 0; i < 7; ++i) SetFontSetting(i + 1, s.FontName[i].c_str(), s.FontSize[i], s.FontWeight[i]);
  // The reports of the analysis view.
  for (int i = 0; i < 5; ++i) g_StrengthParams[i] = ClampStrengthParam(s.QRParam[i]);
  g_HisViewAdjust = s.HisViewTQ ? 1 : 0;
  g_SortIndicatorCount = s.IndexSortNum < 1 ? 1 : (s.IndexSortNum > kZbSortMax ? kZbSortMax : s.IndexSortNum);
  g_SortIndicatorColumn = s.ZBReportSortIndex;
  for (int i = 0; i < kZbSortMax; ++i)
    g_SortIndicatorNames[i] = i < s.IndexSortNum && i < (int)s.ZBSort.size() ? Utf8ToGbk(s.ZBSort[(std::size_t)i]) : std::string();
}

void CollectUserSettings(user_settings& s) {
  for (int i = 0; i < 5; ++i) s.QRParam[i] = ClampStrengthParam(g_StrengthParams[i]);
  s.HisViewTQ = g_HisViewAdjust ? 1 : 0;
  s.IndexSortNum = g_SortIndicatorCount < 1 ? 1 : (g_SortIndicatorCount > kZbSortMax ? kZbSortMax : g_SortIndicatorCount);
  s.ZBReportSortIndex = g_SortIndicatorColumn;
  s.ZBSort.assign(kZbSortMax, std::string());
  for (int i = 0; i < s.IndexSortNum; ++i) {
    const std::string& n = g_SortIndicatorNames[i];
    s.ZBSort[(std::size_t)i] = GbkToUtf8(n.substr(0, std::min<std::size_t>(strnlen(n.c_str(), n.size()), 12)));
  }
}

void ReadUserSettings() {
  const std::string userIni = g_PrivatePath + "user.ini";
  CIniDocument ini;
  // A user.ini that is there but cannot be read keeps what it holds: the run
  // goes on with the defaults and never writes it (nor copies user_def.ini
  // over it).
  // One whose bytes are junk is kept as user.ini.bad and the defaults are used.
  if (!ini.LoadUserFile(userIni) && !IsSettingsFileGuarded(userIni)) {
    std::string def;
    if (ReadWholeFile(g_PrivatePath + "user_def.ini", &def, 16u << 20)) {
      WriteSettingsFile(userIni, def);
      ini.Parse(def);
    }
  }
  const user_settings def;
  user_settings& s = g_UserSettings;
  s = user_settings();

  for (const int_key& k : kIntKeys) s.*k.field = ApplyRule(k, ini.GetInt(k.section, k.key, def.*k.field));
  for (const text_key& k : kTextKeys) s.*k.field = Text(ini, k.section, k.key, def.*k.field, k.maxBytes);

  s.TipFilePos = ini.GetInt("Other", "TipFilePos", 0);
  s.bToolBarShow = ini.GetInt("Other", "bToolBarShow", s.SimpleMode == 0 ? 1 : 0);
  for (int i = 0; i < 5; ++i) {
    int v = ini.GetInt("Other", ("QRParam" + std::to_string(i + 1)).c_str(), def.QRParam[i]);
    s.QRParam[i] = v < 1 ? 1 : (v > 299 ? 299 : v);
  }

  // indicator lists
  s.nOftenUseZb = ini.GetInt("Other", "nOftenUseZb", kOftenUseZbMax);
  if (s.nOftenUseZb < 0) s.nOftenUseZb = 0;
  if (s.nOftenUseZb > kOftenUseZbMax) s.nOftenUseZb = kOftenUseZbMax;
  s.OftenUseZb.resize((std::size_t)s.nOftenUseZb);
  for (int i = 0; i < s.nOftenUseZb; ++i)
    s.OftenUseZb[(std::size_t)i] = Text(ini, "Other", Numbered("OftenUseZb", i).c_str(), kOftenUseZbDefaults[i], 12);
  for (int i = 0; i < kFavUseZbCount; ++i)
    s.FavUseZb[(std::size_t)i] = Text(ini, "Other", Numbered("FavUseZb", i).c_str(), kFavUseZbDefaults[i], 12);
  s.MulNum = ini.GetInt("Other", "MulNum", 9);
  if (s.MulNum != 6 && s.MulNum != 9 && s.MulNum != 12 && s.MulNum != 16 && s.MulNum != 20 && s.MulNum != 25)
    s.MulNum = 4;
  g_MultiWindowCount = s.MulNum;

  // fonts (every system here draws like the NT family: no weight override)
  for (int i = 0; i < 7; ++i) {
    std::string n = std::to_string(i + 1);
    s.FontName[i] = Text(ini, "Other", ("FONTNAME" + n).c_str(), def.FontName[i], 37);
    s.FontSize[i] = ini.GetInt("Other", ("FONTSIZE" + n).c_str(), def.FontSize[i]);
    s.FontWeight[i] = ini.GetInt("Other", ("FontWeigth" + n).c_str(), def.FontWeight[i]);
  }

  g_RadarOn = ini.GetInt("Other", "WarnSwitch", 0);
  g_ConditionWarnOn = ini.GetInt("Other", "TjWarnSwitch", 0);
  if (g_Switches.HasBigToolBar) {
    s.ToolBarPos = 2;
    s.AutoHideBar = 1;
  }
  s.JiangEnStep = ReadDouble(ini, "Other", "JiangEnStep", "0.1", 9);
  s.DisplayFlag1 = s.DisplayFlag2 = 1;

  // [Roll]
  if (g_Switches.SupportStatusRoll) {
    s.RollOpen = ini.GetInt("Roll", "RollOpen", 1);
    if (g_Switches.SupportSlowStatusRoll) s.RollOpen_Slow = ini.GetInt("Roll", "RollOpen_Slow", 1);
  }
  s.ScrollType = ini.GetInt("Roll", "ScrollType", 0);
  s.ScrollType_Slow = ini.GetInt("Roll", "ScrollType_Slow", 0);
  s.InfoType = ini.GetInt("Roll", "InfoType", 0);
  s.InfoType_Slow = ini.GetInt("Roll", "InfoType_Slow", 0);
  s.MovingSpaceTime_Fast = ini.GetInt("Roll", "MovingSpaceTime_Fast", g_Switches.SupportSlowStatusRoll ? 1 : 16);
  s.MovingSpaceTime_Slow = ini.GetInt("Roll", "MovingSpaceTime_Slow", 25);
  s.MovingStopTime = ini.GetInt("Roll", "MovingStopTime", 50);
  s.MovingStopTime_Slow = ini.GetInt("Roll", "MovingStopTime_Slow", 50);
  s.Color = ini.GetInt("Roll", "Color", 0xFF0000);
  s.Color_Slow = ini.GetInt("Roll", "Color_Slow", 0xFF0000);
  s.TopMost = ini.GetInt("Roll", "TopMost", 0);
  s.RollBarOn = (s.RollOpen || s.RollOpen_Slow) ? 1 : 0;
  s.RollBarDisabled = g_Switches.SupportStatusRoll ? 0 : 1;

  // the other sections
  s.DOLLAR_RATE = ReadDouble(ini, "RATE", "DOLLAR_RATE", "7.800", 39);
  s.HONKONG_RATE = ReadDouble(ini, "RATE", "HONKONG_RATE", "0.870", 39);
  s.ShortPeriod = ini.GetInt("DDESUP", "ShortPeriod", 10);
  s.LongPeriod = ini.GetInt("DDESUP", "LongPeriod", 60);
  if (s.LongPeriod < s.ShortPeriod) std::swap(s.ShortPeriod, s.LongPeriod);
  s.LastTime = ini.GetInt("LevelUp", "LastTime", 0);
  bool writeBack = false;
  if (s.LastTime == 0) {
    s.LastTime = g_TodayDate;
    ini.SetInt("LevelUp", "LastTime", s.LastTime);
    writeBack = true;
  }

  // price adjustment, statistics and sorting
  s.PartTQ = 0;   // the stored value is not used
  s.UseCount = ini.GetInt("Other", "UseCount", 0) + 1;
  s.PersonalPath = Text(ini, "Other", "PersonalPath", g_PrivatePath + "export\\", 259);
  s.IndexSortNum = ini.GetInt("Other", "IndexSortNum", 1);
  if (s.IndexSortNum < 0) s.IndexSortNum = 0;
  if (s.IndexSortNum > kZbSortMax) s.IndexSortNum = kZbSortMax;
  for (int i = 0; i < s.IndexSortNum; ++i)
    s.ZBSort[(std::size_t)i] = Text(ini, "Other", Numbered("ZBSort", i).c_str(), "", 12);
  for (int i = 0; i < 3; ++i) {
    std::string n = "StatusGP" + std::to_string(i + 1);
    s.StatusGP_Script[i] = Text(ini, "Other", (n + "_Script").c_str(), def.StatusGP_Script[i], 8);
    s.StatusGP_SetCode[i] = ini.GetInt("Other", (n + "_SetCode").c_str(), def.StatusGP_SetCode[i]);
    std::string code = ini.GetText("Other", (n + "_Code").c_str(), def.StatusGP_Code[i].c_str(), 8);
    if (code.size() > 6) code.resize(6);
    s.StatusGP_Code[i] = GbkToUtf8(code);
  }

  // login memory
  const std::string userComm = g_PrivatePath + "usercomm.ini";
  CIniDocument comm;
  comm.Load(userComm);
  s.SAVEZH = comm.GetInt("OTHER", "SAVEZH", 1);
  s.ENCRYPTACCOUNT = comm.GetInt("OTHER", "ENCRYPTACCOUNT", 0);
  if (s.SAVEZH) {
    s.Embed_LastZhInfo = Text(ini, "Other", "Embed_LastZhInfo", "", 29);
    if (!IsEdition(edition_kind::kMabe)) {
      s.Embed_SaveZhNum = ini.GetInt("Other", "Embed_SaveZhNum", 0);
      if (s.Embed_SaveZhNum < 1) s.Embed_SaveZhNum = 0;
      if (s.Embed_SaveZhNum > kSaveZhMax) s.Embed_SaveZhNum = kSaveZhMax;
      s.Embed_SaveZH.resize((std::size_t)s.Embed_SaveZhNum);
      for (int i = 0; i < s.Embed_SaveZhNum; ++i)
        s.Embed_SaveZH[(std::size_t)i] = Text(ini, "Other", Numbered("Embed_SaveZH", i + 1).c_str(), "", 29);
    }
  }
  CIniDocument sys;
  sys.LoadUserFile(g_PrivatePath + "syscomm.ini");
  s.NLB = sys.GetInt("Other", "NLB", 0);

  MirrorUserSettings(s);

  // The first day's mark: synced to disk by the writer thread, the start
  // goes on at once.
  if (writeBack) WriteSettingsFileLater(userIni, ini.Serialize());
}

int WriteUserSettings(std::vector<std::string>* failed) {
  const std::string userIni = g_PrivatePath + "user.ini";
  const user_settings& s = g_UserSettings;
  CIniDocument ini;
  ini.Load(userIni);   // other sections of the file stay

  for (const int_key& k : kIntKeys)
    if (k.saved) ini.SetInt(k.section, k.key, s.*k.field);
  for (const text_key& k : kTextKeys) PutText(ini, k.section, k.key, s.*k.field);

  ini.SetInt("Other", "TipFilePos", s.TipFilePos + 1);
  ini.SetInt("Other", "bToolBarShow", s.bToolBarShow);
  for (int i = 0; i < 5; ++i) ini.SetInt("Other", ("QRParam" + std::to_string(i + 1)).c_str(), s.QRParam[i]);
  for (int i = 0; i < kFavUseZbCount && i < (int)s.FavUseZb.size(); ++i)
    PutText(ini, "Other", Numbered("FavUseZb", i).c_str(), s.FavUseZb[(std::size_t)i]);
  ini.SetInt("Other", "MulNum", s.MulNum);
  for (int i = 0; i < 7; ++i) {
    std::string n = std::to_string(i + 1);
    PutText(ini, "Other", ("FONTNAME" + n).c_str(), s.FontName[i]);
    ini.SetInt("Other", ("FONTSIZE" + n).c_str(), s.FontSize[i]);
    ini.SetInt("Other", ("FontWeigth" + n).c_str(), s.FontWeight[i]);
  }
  ini.SetInt("Other", "WarnSwitch", g_RadarOn);
  ini.SetInt("Other", "TjWarnSwitch", g_ConditionWarnOn);
  ini.SetString("Other", "JiangEnStep", Fmt3(s.JiangEnStep));

  ini.SetInt("Roll", "RollOpen", s.RollOpen);
  ini.SetInt("Roll", "RollOpen_Slow", s.RollOpen_Slow);
  ini.SetInt("Roll", "ScrollType", s.ScrollType);
  ini.SetInt("Roll", "ScrollType_Slow", s.ScrollType_Slow);
  ini.SetInt("Roll", "InfoType", s.InfoType);
  ini.SetInt("Roll", "InfoType_Slow", s.InfoType_Slow);
  ini.SetInt("Roll", "MovingSpaceTime_Fast", s.MovingSpaceTime_Fast);
  ini.SetInt("Roll", "MovingSpaceTime_Slow", s.MovingSpaceTime_Slow);
  ini.SetInt("Roll", "MovingStopTime", s.MovingStopTime);
  ini.SetInt("Roll", "MovingStopTime_Slow", s.MovingStopTime_Slow);
  ini.SetInt("Roll", "Color", s.Color);
  ini.SetInt("Roll", "Color_Slow", s.Color_Slow);
  ini.SetInt("Roll", "TopMost", s.TopMost);

  ini.SetInt("DDESUP", "ShortPeriod", s.ShortPeriod);
  ini.SetInt("DDESUP", "LongPeriod", s.LongPeriod);

  ini.SetInt("Other", "PartTQ", 0);
  ini.SetInt("Other", "UseCount", s.UseCount);
  PutText(ini, "Other", "PersonalPath",
          !g_PersonalPath.empty() && g_PersonalPath != t_personalPathRead ? g_PersonalPath : s.PersonalPath);
  ini.SetInt("Other", "IndexSortNum", s.IndexSortNum);
  for (int i = 0; i < s.IndexSortNum && i < (int)s.ZBSort.size(); ++i)
    PutText(ini, "Other", Numbered("ZBSort", i).c_str(), s.ZBSort[(std::size_t)i]);
  for (int i = 0; i < 3; ++i) {
    std::string n = "StatusGP" + std::to_string(i + 1);
    PutText(ini, "Other", (n + "_Script").c_str(), s.StatusGP_Script[i]);
    ini.SetInt("Other", (n + "_SetCode").c_str(), s.StatusGP_SetCode[i] & 0xFF);
    PutText(ini, "Other", (n + "_Code").c_str(), s.StatusGP_Code[i]);
  }

  if (s.SAVEZH) {
    PutText(ini, "Other", "Embed_LastZhInfo", s.Embed_LastZhInfo);
    if (!IsEdition(edition_kind::kMabe)) {
      int n = s.Embed_SaveZhNum;
      if (n < 0) n = 0;
      if (n > kSaveZhMax) n = kSaveZhMax;
      if (n > (int)s.Embed_SaveZH.size()) n = (int)s.Embed_SaveZH.size();
      ini.SetInt("Other", "Embed_SaveZhNum", n);
      for (int i = 0; i < n; ++i)
        PutText(ini, "Other", Numbered("Embed_SaveZH", i + 1).c_str(), s.Embed_SaveZH[(std::size_t)i]);
    }
  }
  std::vector<std::string> unsaved;
  SaveSettingsFile(userIni, ini.Serialize(), &unsaved);

  CIniDocument sys;
  sys.Load(g_PrivatePath + "syscomm.ini");
  sys.SetInt("Other", "NLB", s.NLB);
  SaveSettingsFile(g_PrivatePath + "syscomm.ini", sys.Serialize(), &unsaved);

  if (g_Switches.SaveEmbedTabSel && !IsSettingsFileGuarded(g_HomePath + "connect.cfg") &&
      !ProfileWriteInt("Other", "EmbedTabSel", g_Switches.EmbedTabSel, g_HomePath + "connect.cfg"))
    unsaved.push_back("connect.cfg");
  if (failed) failed->insert(failed->end(), unsaved.begin(), unsaved.end());
  return unsaved.empty() ? 1 : 0;
}

int IsStatusBarSecurity(const security_record* s) {
  if (!s) return 0;
  const std::size_t length = strnlen(s->code, sizeof s->code);
  for (int i = 0; i < 3; ++i) {
    const std::string& code = g_UserSettings.StatusGP_Code[i];
    if (g_UserSettings.StatusGP_SetCode[i] == s->market && !code.empty() && code.size() == length &&
        std::memcmp(code.data(), s->code, length) == 0)
      return 1;
  }
  return 0;
}
