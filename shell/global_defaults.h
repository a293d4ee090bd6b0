// Program-wide configuration set up before anything else: the empty state of
// the configuration records, today's date, the start-up switches of
// connect.cfg and mainver.cfg, the edition and its texts and options, and the
// premium-quote options of l2plugin.cfg.
#pragma once
#include <string>

// g_TerminalMode (connect.cfg [Other] TerminalMode) lives in common/state/shell_state.h,
// g_DsEnabled (connect.cfg [Other] HasDS) in net/services/server_state.h.
#include "net/services/server_state.h"
#include "common/state/shell_state.h"

// connect.cfg [Other] KivInfoIniName goes into g_InfoCfgName (common/global_objects.h).
// The protected server-list file name (at most 19 characters).
extern std::string g_ProtectedHostFileName;
// mainver.cfg [VERSION] MAINVERSION, at most 8 characters.
extern std::string g_MainVersion;
// Today from the local clock: YYYYMMDD and HHMMSS.
extern int g_TodayDate;
extern int g_TodayTime;
// 1 from the edition choice on: the trading module is part of this terminal.
extern int g_HasTradingModule;
// The user-level byte handed to the user communication module (5 with OppositeMngRight).
extern int g_InitialUserLevel;

// The other start-up switches, one member per connect.cfg key.
struct startup_switches {
  int OnlyOne = 0;
  std::string AutoupMakeLinkName, AutoupDeleteLinkName1, AutoupDeleteLinkName2;
  int EmbedTabSel = 0;
  int SaveEmbedTabSel = 0;
  int EnableClassXP = 1;
  int DSAutoStopTicks = 0;   // DSAutoStopMinute x 3 (20-second ticks)
  int SupportStatusRoll = 0;
  int SupportSlowStatusRoll = 0;
  int ReVerifySpan = 80;
  int HasHomePage = 0;
  int HasBigToolBar = 0;
  int HasXMLFunc = 0;
  int HasTopView = 0;
  int HideProductMark = 0;   // the history-day window's caption without "苇航(R)"
  int HasGridJy = 0;
  int ShareMode = 0;
  std::string HabitPath;     // ends in "\"
  std::string QSID = "kiv";
  int HKVersion = 0;
  int PelmVkVersion = 0;
  int NewJy = 1;
};
extern startup_switches g_Switches;

enum class edition_kind { kDefault, kPelm, kWelk, kMabe, kKelv, kBron, kDusa, kSapo, k2, k3, k4, k8, k12 };
extern edition_kind g_Edition;
inline bool IsEdition(edition_kind e) { return g_Edition == e; }

// The trend navigation the edition uses; its names go into g_TendName and
// g_TendCfgName (common/global_objects.h).
struct trend_navigation {
  int on = 0;
  int iconId = 0;   // edition icon, 0 when none
};
extern trend_navigation g_TrendNav;
// Side-pane widths some editions fix (0 = the frame's own).
extern int g_SidePaneWidth1, g_SidePaneWidth2;

struct level2_options {
  int engine = 0;            // HasLevel2Engine
  int info = 0;              // KivLevel2Info
  int advanced = 1;          // KivLevel2Adv
  int must = 0;              // MustKivLevel2
  int ever = 0;              // EverKivLevel2
  int upgradeFromBasic = 0;  // AutoupFromLevel1
  int kqs = 0;               // KQS
  std::string autoupId;      // Level2_AutoupId, at most 9 characters
};
extern level2_options g_Level2Options;

// The account fields another program handed over on the command line ("externzh").
struct extern_account {
  int handOver = 0;
  std::string field1, field2;   // at most 48 characters each
};
extern extern_account g_ExternAccount;

// Puts every configuration record into its empty state and reads the clock.
// Returns 1 to go on, 0 after its message when the clock cannot be read.
// The calculator and premium-quote modules are loaded here; without them
// their features stay off.
int InitGlobalDefaults();
// connect.cfg [Other] TerminalMode and OnlyOne (start-up step before the single-instance check).
void ReadInstanceSwitches();
// mainver.cfg and the remaining connect.cfg switches.
void ReadStartupSwitches();
// Chooses the edition by [Version] NewJy and sets its texts and options
// (embui.cfg for the editions that use it) and the trend navigation.
void ChooseEdition();
// The resource library name of the edition after the res_vop fallback.
std::string ResolveResourceLibraryName();
// l2plugin.cfg and, with the engine on, the "externzh" hand-over of the
// command line. 0 when the start must stop (both upgrade switches set; the
// message has been shown).
int ReadLevel2Options(const std::string& commandLine);

// The message boxes of the start-up: the platform box with the program caption.
int StartupMessage(const char* text, unsigned type);
