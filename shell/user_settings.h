// The user options of user.ini (and the few keys of usercomm.ini and
// syscomm.ini), kept in memory for the whole run: read once at start-up,
// changed by the option pages and views, written back when the main frame
// closes. One member per key, named after the key. Texts are UTF-8 in memory
// and GBK in the files; their length limits are those of the file fields.
// User-interface thread only.
#pragma once
#include <string>
#include <vector>

struct security_record;

struct user_settings {
  // [Other], general and layout
  int SimpleMode = 0;
  int NetCondition = 1;
  int StartTips = 0;
  int TipFilePos = 0;
  int AutoPageTime = 8;
  int HQRefreshTime = 4;
  int StatusRefreshTime = 5;
  int ZFPeriod = 5;
  int bTreeShow = 0;
  int bRestShow = 0;
  int bToolBarShow = 1;
  int LastTreeSel = 0;
  int LastRestSel = 0;
  int bStatusBarShow = 1;
  int FirstGPType = 6;
  int FirstBlockFlag = 0;
  int FirstHisGPType = 6;
  int FirstHisBlockFlag = 0;
  int CurrentJBM = 0;
  int QRParam[5] = {3, 5, 10, 20, 60};   // QRParam1 .. QRParam5
  int BigFontGrid = 0;
  int HQX = 600;
  int HQY = 500;
  int HQMINIMIZE = 0;
  int MainZb = 0;
  int ShowKGap = 0, ShowMmpChg = 0, RealUPK = 0, LocalData = 0;
  int InitKNum = -1, InitKNum2 = -1;
  int HasPopTip = 1;
  int OnlyDownAGData = 0;
  int FullScreenNotify = 1;
  int AddBlockPrompt = 0, LockHQSort = 0;
  int ShowBS = 1, Tick2Priority = 1;
  int BigVol = 500;
  int PinAssistPad = 1;
  int CodeCanSort = 0, ShowTPPriceInZST = 0;
  int CheckUrgentDate = 0, CheckUrgent = 0;
  int TxtFontSize = 8;
  int TxtColor = 0xFFFFFF;
  int XHidden = 0;
  int YHidden = 1;

  // indicator lists and chart defaults
  int nOftenUseZb = 22;
  std::vector<std::string> OftenUseZb;   // OftenUseZb00 ..., names of at most 12 characters
  std::string FirstChartZb = "MA";
  std::string LastExp, LastKLine;
  std::vector<std::string> FavUseZb;     // FavUseZb00 .. FavUseZb10
  std::string ZstZb = "MACD";
  int FixedWidth = 188;
  int FixedWidth2 = 204;
  int MulNum = 9;
  int HasZBFlag = 0;
  int MinNNum = 10;
  int DayNNum = 45;

  // fonts 1..7: FONTNAMEn, FONTSIZEn, FontWeigthn
  std::string FontName[7];
  int FontSize[7] = {16, 15, 14, 16, 14, 16, -16};
  int FontWeight[7] = {400, 400, 400, 400, 400, 400, 700};

  // display, alerts and bars
  int HLIGHTNOWVOL = 500;
  int VOLTQ = 0;
  int ZBWINNUM = 3;
  int NotifyDownLoad = 1;
  int Day_WriteDisk = 0;
  int HisViewTQ = 1;
  int FindRadio = 0;
  int ToolBarPos = 0;
  int AutoHideBar = 0;
  int ShowHqMine = 1, DrawBlue = 1, LongHighLine = 1;
  int InsideOpenPage = 0, EXTERNINFO = 0, ExternInvest = 0;
  int MenuMode = 1;
  int ExtendXPStyle = 1;
  int Min2Tray = 0;
  double JiangEnStep = 0.1;
  int JiangEnMode = 0;
  int CBSwitch = 1;
  int UseAutoConnect = 1, ActTogether = 1, FxtShowInfoDlg = 1;
  int FxtShowTab = 0;
  int LastLoginType = 0;
  int AWeekNoHint = 0, NoHintStartDate = 0;
  int NoXHCol = 0;
  int NoVScroll = 1;
  int ShowJUNJ = 0, CurBlockFlag = 0;
  int PerScale = 10;
  int PerSect = 4;
  int PillarBSChart = 0, BoldZSTLine = 0, BigHQ = 0, LeftHQInfo = 0;
  int BigStatusBar = 0;
  int StatusBarShowZCJ = 0, DiffVolColor = 0, EmptyZSTRight = 0, ZsShowAverage = 0;
  int ZsShowLX = 1;
  int DenseZSTAxis = 0, Hq10Bottom = 0;
  int ZstOrderConfirm = 1;   // orders sent or cancelled from the intraday chart are confirmed first
  int DefPeriod = 4;
  int Hlight_HighLow = 0, CheckRisk = 0;
  int KQS_Use10 = 1;
  int KQS_RelationGP = 0;
  int ShowHomePage = 1;
  int DisplayFlag1 = 1, DisplayFlag2 = 1;   // set at every read, no key

  // [Roll], the scrolling information bar
  int RollOpen = 1, RollOpen_Slow = 1;
  int ScrollType = 0, ScrollType_Slow = 0, InfoType = 0, InfoType_Slow = 0;
  int MovingSpaceTime_Fast = 16;
  int MovingSpaceTime_Slow = 25;
  int MovingStopTime = 50, MovingStopTime_Slow = 50;
  int Color = 0xFF0000, Color_Slow = 0xFF0000;
  int TopMost = 0;
  int RollBarOn = 1;        // RollOpen or RollOpen_Slow
  int RollBarDisabled = 0;  // the opposite of SupportStatusRoll

  // [RATE], [HOTKEY], [DDESUP], [LevelUp]
  double DOLLAR_RATE = 7.8;
  double HONKONG_RATE = 0.87;
  int VIRTKEY = 88, COMBOKEY = 4, INFO = 0, BOSSKEY = 0;
  int ShortPeriod = 10, LongPeriod = 60;
  int LastTime = 0;

  // price adjustment, statistics and sorting
  int TQType = 0;
  int BeFixedXAxis = 0;
  int FixedXAxisNum = 20;
  int PartTQ = 0;
  int TqStart = 20060101;
  int MainAxis = 0;
  int DrawMainZb = 1;
  int UseCount = 0;
  std::string UserDef_CudPad;
  std::string PersonalPath;
  int GridHZType = 0;
  int ZHSortStyle = 1;
  int IndexSortNum = 1;
  int ZBReportSortIndex = 2;
  std::vector<std::string> ZBSort;   // ZBSort00 ...
  int ShowCustomPadSwitch = 1, RightShow = 1;
  std::string StatusGP_Script[3] = {"上证", "深证", "中小"};
  int StatusGP_SetCode[3] = {1, 0, 0};
  std::string StatusGP_Code[3] = {"999999", "399001", "399005"};

  // login memory
  int Embed_LastZhType = 0;
  int Embed_LastYYBSel = 0;
  std::string Embed_LastYYBID;
  int SAVEZH = 1;
  std::string Embed_LastZhInfo;
  int Embed_SaveZhNum = 0;
  std::vector<std::string> Embed_SaveZH;   // Embed_SaveZH01 ...
  int ENCRYPTACCOUNT = 0;
  int Embed_LastAqfs = 0;
  int NLB = 0;   // syscomm.ini

  user_settings();
};

extern user_settings g_UserSettings;

// Derived run-time values set by ReadUserSettings. WarnSwitch and TjWarnSwitch
// are g_RadarOn and g_ConditionWarnOn (formula/services/formula_hooks.h);
// NetCondition, HQRefreshTime and HLIGHTNOWVOL are also copied into the
// shell state the lower layers read (common/state/shell_state.h); the bars
// of a history page, (NetCondition + 1) x 140, go to g_BarsPerPage
// (data/history_options.h).
extern int g_MultiWindowCount;   // MulNum

// Limits of the lists (the file's slots).
constexpr int kOftenUseZbMax = 22;
constexpr int kFavUseZbCount = 11;
constexpr int kZbSortMax = 4;
constexpr int kSaveZhMax = 20;

// Reads user.ini of g_PrivatePath (copying user_def.ini over it first when it
// cannot be opened), usercomm.ini and syscomm.ini; every key with its default
// and range rule. Never fails: garbage or missing files give the defaults.
void ReadUserSettings();
// 1 when the security is one of the three of the status bar ([Other]
// StatusGP1_Code .. StatusGP3_Code with their markets): its quotes refresh
// the status window. The whole code is compared, so that an extended code
// that merely begins like one of them is none.
int IsStatusBarSecurity(const security_record* s);
// Copies the options that the lower layers keep in variables of their own:
// the session state (shell_state.h), the history and price-adjustment options
// (data/history_options.h: DayNNum, MinNNum, Day_WriteDisk, TqStart, TQType as
// g_ZuType, TqStart also as g_PartZu, the date of the partial adjustment,
// VOLTQ as g_VolZu, the two exchange rates,
// g_BarsPerPage from NetCondition) and the fonts of the look
// (look_settings.h), and the settings of the analysis reports (the strength
// periods, HisViewTQ as g_HisViewAdjust, the sort indicators). ReadUserSettings
// calls it; so does whoever changes them.
void MirrorUserSettings(const user_settings& s);
// The reverse for what a run changes in those variables rather than in
// g_UserSettings: the strength periods, the reports' ex-rights adjustment
// and the history report's sort indicators. The frame calls it before
// WriteUserSettings at exit.
void CollectUserSettings(user_settings& s);
// Writes every saved key into user.ini (one atomic write; other sections of
// the file are kept, lines no reader would take are dropped), NLB into
// syscomm.ini, and EmbedTabSel into connect.cfg when SaveEmbedTabSel is set.
// A file whose write failed keeps its old bytes and its name goes into
// *failed (when given); 1 when every file was written, else 0. Files found
// unreadable at start are left alone and count as written.
int WriteUserSettings(std::vector<std::string>* failed = nullptr);
