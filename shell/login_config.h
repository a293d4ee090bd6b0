// The connection and shell keys of connect.cfg (and a few of usercomm.ini,
// syscomm.ini and user.ini) that the login dialog reads at every opening,
// and the login choices it writes back. Texts are UTF-8 in memory.
// UI thread only.
#pragma once
#include <string>
#include <vector>

#include "shell/startup_config.h"   // web_page_entry

// One page of the auxiliary pane (connect.cfg [Integrity]).
struct chat_area_page {
  std::string caption;
  int kind = 0;
  int switchRefresh = 0;
  std::string url;                                  // kinds 0 and 1
  std::vector<std::pair<int, std::string>> items;   // kind 1: URLDataType / URLDataField
};

// One caption-bar button (connect.cfg [VitalBtn]).
struct vital_button {
  std::string text;
  int command = 0;
  std::string execFile;
};

struct login_config {
  // [USER]
  std::string UserName = "GUEST";   // login user name of the session
  int SavePass = 0;                 // the remember-password flag (cleared at every read)
  // [INFOHOST]
  int Info = 0;
  int InfoHostCount = 0;            // 0: the information service is off
  // [EXTERN] web page menu (from user.ini when it has [EXTERN] WebPageURL0)
  std::vector<web_page_entry> WebPages;
  std::string F11WebPageURL, F11WebPageName;
  // [Other] links
  std::string EmailStr, EmailURL, HelpWebStr, HelpWebURL, Corp, CorpWeb, ForumURL, WebInfoURL;
  std::string AddZxStr, AddZxURL, LogoHelpStr, LogoHelpURL, OtherBtURL;
  std::string PreName, TitleName, HelpURL;
  int RiskPost = 1, AutoConnectIn = 0, UseDS = 0, ShowVersoin = 1;
  int AutoLogo = 0;                 // log in as soon as the window shows (communication settings)
  std::string LogoAdvert;
  int RestRightBtn = 0, EveryFirstHost = 0;
  // [UserHost]
  int EnableUserName = 1;
  std::string Web_UserInfoURL;
  int HasUserHost = 1, NoUrgent = 0, HasWebInfo = 1;
  // [Integrity], [VitalBtn]
  std::vector<chat_area_page> ChatAreas;
  int HasKind9ChatArea = 0;
  std::vector<vital_button> VitalButtons;
  int HintSwitch = 1, RandSwitch = 0, NetErrorReLogin = 1, ReVerifySpan = 80, ForbidOtherHost = 0;
  int DiffVolMode = 0, ReConnectNum = 0, LogoTimeOut = 8;
  std::string AboutURL;
  int NoAutoup = 0, WhichAutoUpInfo = 2, DebugMode = 0;
  std::string Version_Title = "KivW", OtherFileName = "customcfg_kiv.zip", CacheFileName;
  // [EXTERN] outside programs
  std::string AlongPathFile;
  int AlongJy = 0, AlongOpenQEInfo = 0;
  std::string HKey_Path, HKey_KeyString, HKey_RunParam, HKey_MenuName = "F11资讯程序", HKey_ErrorInfo;
  int ShortRefreshHQ = 0;
  // [Video]
  int VideoFlag = 0, WndCx = 400, WndCy = 258;
  std::string VideoURL;
  int HasVOMA = 0, AutoConnectVOMA = 0, ZuAsBroker = 0;
  // usercomm.ini [Other], [Version], [Net]
  int CXMode = 0, OnlyHK = 0, NoPassPort = 0;

  // Run-time values set by the reader without a key.
  std::string LoginModeText;       // the mode text handed to the user module ("kivlevel2")
  int RegisteredUserMode = 0;
  int DayDataDownloadAllowed = 1;  // local day-data download
  int AutoWriteDayData = 1;
};

extern login_config g_LoginConfig;
// Set by the premium login (SetPremiumMode); forces the user-host feature on.
extern int g_PremiumLoginMode;

// Reads every key above in order: the user name, the host sources of the
// protected files and connect.cfg (an empty quote list shows its error box),
// the web pages, the fast channel and proxy, the links and switches, the
// auxiliary pages and caption buttons, the user's switches. Missing files and
// keys give the defaults.
void ReadConnectConfig();
// Writes the current quote host, the premium primary, the user name and the
// remember-password flag into connect.cfg, SimpleMode into user.ini and the
// find-fastest flag into syscomm.ini.
void WriteConnectConfig();

// The company's addresses used when connect.cfg names none.
extern const char kDefaultCorpWeb[];
extern const char kDefaultForumURL[];
extern const char kDefaultUserInfoURL[];
