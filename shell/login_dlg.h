// CLoginDlg: the terminal's login window. A borderless, skinned window in
// which the user chooses the login mode, the login type, the account, the
// passwords, the security method, the branch and the quote server, and from
// which the first connection and the first data transfer run. Shown modally
// for the start-up login, for the reconnect after a lost link and for a
// trading login from the running terminal. While it runs it receives the
// connection's results and answers (g_ConnectDlg, g_AnswerWnd).
// UI thread only.
#pragma once
#include <QEventLoop>
#include <memory>
#include <string>
#include <vector>

#include "controls/color_label.h"
#include "controls/hyperlink.h"
#include "controls/safe_edit.h"
#include "controls/skin_button.h"
#include "data/file_download.h"
#include "data/records.h"
#include "net/hq_protocol.h"
#include "platform/gui/window.h"
#include "shell/frame_messages.h"

// One file of the after-login update: its title, its name on the server and
// its name under the per-user folder.
#pragma pack(push, 1)
struct update_file {
  char title[40];
  char remoteName[40];
  char localName[40];
};
#pragma pack(pop)
static_assert(sizeof(update_file) == 120);
inline constexpr int kUpdateFileCount = 7;

class QComboBox;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QProgressBar;

// Messages of the login.
inline constexpr UINT UM_LOGIN_SUBMIT = 4047;
inline constexpr UINT UM_LOGIN_CHECK = 4048;
// UM_LOGIN_CONNECT_FAILED (4053) and UM_LOGIN_TRY_NEXT_HOST (4056) are the frame's messages.
inline constexpr UINT UM_SOFTKEY_TARGET = 10260;
inline constexpr UINT UM_SOFTKEY_CHAR = 10261;

// Control ids of the login window.
enum : UINT {
  IDC_LOGIN_TYPE = 1446, IDC_BRANCH = 1878, IDC_ACCOUNT = 370, IDC_PASSWORD = 371, IDC_THIRD = 222,
  IDC_METHOD = 1896, IDC_HOST = 1444, IDC_FASTEST = 4421, IDC_SAVE_ACCOUNT = 1894, IDC_PROTECT_ACCOUNT = 1893,
  IDC_REG_USER = 1443, IDC_REG_PASS = 1058, IDC_SAVE_PASS = 1445, IDC_STYLE1 = 1745, IDC_STYLE2 = 1746,
  IDC_PROGRESS = 1725, IDC_OFFLINE = 7001, IDC_COMM_SETTINGS = 220, IDC_HELP_BT = 226, IDC_SYSTEST = 227,
  IDC_OTHER_BT = 228, IDC_MODE0 = 364, IDC_MODE1 = 365, IDC_MODE2 = 366, IDC_CLOSE_BT = 367,
  IDC_SOFTKEY = 221, IDC_KEY_BT = 368, ID_COMM_SETTINGS_CMD = 1447, ID_L2_SETTINGS_CMD = 224,
  ID_SPEED_TEST_MSG = 6468, IDC_STATUS_LABEL = 1224, IDC_REGISTER_LINK = 1789, IDC_SPEED_LINK = 1873,
  ID_REGISTER_MSG = 6467
};

class CLoginDlg : public CWnd {
public:
  // startup 1: the start-up login; 0: the reconnect after a lost link.
  // tradingOnly 1: the trading login of the running terminal.
  CLoginDlg(int startup, int tradingOnly = 0);
  ~CLoginDlg() override;

  // Creates, initialises and shows the window, then runs until it ends.
  int DoModal();
  // The first half of DoModal (tests drive the window themselves).
  BOOL Start();
  void EndDialog(int result);
  bool Ended() const { return m_ended; }
  int Result() const { return m_result; }
  void SetAutomatic(int on) { m_automatic = on; }

  void SetStatusText(const std::string& textUtf8);
  const std::string& GetStatusText() const { return m_status; }
  void EnableLoginControls(int on);
  void SetLoginButtons();
  void SetModeControls(int on);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The windows inside (for the tests and the input aids).
  CSafeCombo& AccountCombo() { return m_account; }
  CSafeEdit& PasswordEdit() { return m_password; }
  CSafeEdit& ThirdEdit() { return m_third; }
  QComboBox* HostCombo() const { return m_hostCombo; }
  QComboBox* LoginTypeCombo() const { return m_typeCombo; }
  CSkinButton& Button(UINT id);
  // Where the drawn link "高级行情设置" stands (empty while it is not shown).
  RECT PremiumLabelRect() const;
  int LoginMode() const;
  // Whether a trading login can be made here: the trading module is loaded
  // and the order-site definition offers a login type. When not, the text
  // that tells the user why (the modes with trading are then not offered).
  bool TradingAvailable() const;
  std::string TradingUnavailableText() const;
  // The verification code shown (four digits).
  std::string VerificationCode() const;
  int CheckVerificationCode(const std::string& text) const;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  // ---- window (login_dlg.cpp) ----
  int OnCreate();
  void OnInitDialog();
  void ApplyLayout();
  void PlaceControls();
  void LoadSkin();
  void Paint(CDC* dc);
  void OnSkinButton(UINT id);
  void OnCommand(UINT id, UINT code);
  void OnModeButton(int mode);
  void OnLoginTypeChanged();
  void FillCombos();
  void RefreshPasswordLabel();
  void OnCommSettings();
  void OnCancel();
  void OnOK();
  bool OnKeyDown(UINT vk);
  void FocusField(CWnd* w, bool selectAll);
  bool HitLabel(POINT p, int* which) const;
  void OnShow();

  // ---- sequence (login_sequence.cpp) ----
  void ResetLoginState();
  void Connect();
  void OnConnectResult(WPARAM code, LPARAM lParam);
  void OnAnswer(WPARAM index, LPARAM lParam);
  int OnConnectFailed();
  void OnTimer(UINT id);
  // An answer of the sequence that could not be read (UM_HQ_BAD_ANSWER).
  void OnBadAnswer(WPARAM index, LPARAM inRow);
  // A lost, unreadable or overdue answer: the login starts again by itself on
  // the same host, at most kAutoRetries times per press of the button; 1
  // when it does. closeLink: the link is still open and is closed first.
  int RetryBySelf(const std::string& why, bool closeLink);
  int TryNextHost();
  void StopConnection();
  void CancelOnStoringFailure(const std::vector<std::string>& files = {});
  void FailAttempt(const std::string& status);
  void Send(unsigned short tag);
  void RequestMessageConfig();
  int RequestFinanceBatch();
  int RequestCapitalChangeBatch();
  int IsSecurityListStale(int market) const;
  int SaveSecurityLists();
  void StartListTransfer();
  void OnStockCount(int market);
  void OnStockList(int market);
  void AfterListsStored();
  void FinishLogin();
  void FailLists(int market);

  // ---- after-login update of the data files (after_login_update.cpp) ----
public:
  // The table of update files (connect.cfg's broker and cache file names).
  void InitUpdateFileTable();
  const update_file& UpdateFile(int index) const { return m_updateFiles[index]; }
  // Entries that failed in this dialog, with the reason ("block.dat: ...").
  const std::vector<std::string>& UpdateFailures() const { return m_updateFailures; }
  // The home-folder files an updated broker archive may replace: data and
  // configuration only, never a program.
  static const std::vector<std::string>& HomeFolderUpdateFiles();
  static const std::vector<std::string>& PluginTextUpdateFiles();

private:
  // Asks for the file information of entry index (tag 105).
  void StartFileUpdate(int index);
  // On tag 105: 1 when the entry is finished (current, or given up), 0
  // when a download started, -1 for a negative index.
  int CheckFileInfo(int index);
  // On tag 106: 1 when the entry is finished, 0 when the next chunk was
  // asked for, -1 for a negative index.
  int StoreFileChunk(int index);
  void PostProcessUpdatedFile(int index);
  // The step after a finished entry, as the login goes on.
  void NextUpdateStep(int finished);
  // The financial data, then the capital changes, then the end.
  void AfterUpdateSteps();
  // The local path of entry index; empty when its name would leave the folder.
  std::string UpdateLocalPath(int index) const;

  // ---- base table and change maps (login_base_update.cpp) ----
  // Rewrites hq_cache\base.dbf with the financial data of every security
  // whose financial-data number is above 0 (its row in place, else appended)
  // and negates those numbers. 1 when written; 0 when the table cannot be
  // opened or rewritten (the file is left as it was). Atomic.
  int UpdateBaseDbf();
  // baseMap 1: hq_cache\base.map from the financial-data numbers, 0:
  // hq_cache\gbbq.map from the capital-change numbers; one "%-6s%-6d\r\n"
  // line per security whose number is not 0 (its absolute value). 1 when
  // written (atomic), else 0.
  int WriteChangeMap(int baseMap);

  // ---- submission (login_submit.cpp) ----
  void OnLoginCheck(WPARAM wParam, LPARAM lParam);
  void OnLoginSubmit(WPARAM wParam, LPARAM lParam);
  int TradingLogin(WPARAM wParam);
  int ValidateUser();
  void LoadUserLevel();
  void SetPremiumMode(int on);
  void OfflineStart();
  void RequestSmsPassword();
  bool NeedsTradingLogin() const;

  // ---- input aids (login_aids.cpp) ----
  void NewVerificationCode();
  void OnSecurityMethodChanged(int init);
  void FillAccountList(int protect);
  int SelectUkeyAccount();
  void PadAccount();
  void OnSoftKeyChar(WPARAM wParam, LPARAM lParam);
  void ToggleSoftKeyboard();
  void PollUkey();
  void OnFieldFocus(UINT id);
  int SelectedMethod() const;
  int SelectedLoginTypeCode() const;
  int SelectedBranch() const;
  void DrawVerificationCode(CDC* dc);

  // window state
  int m_startup;
  int m_tradingOnly;
  int m_automatic = 0;
  bool m_ended = false;
  int m_result = 0;
  QEventLoop* m_loop = nullptr;
  bool m_firstShow = true;
  bool m_hideTradingControls = false;
  bool m_dragging = false;
  QPoint m_dragStart;
  std::string m_status;
  std::string m_welcome;   // the status line's first text
  RECT m_layout[26] = {};
  CBitmap m_background;
  CBitmap m_oemPicture;   // the broker's picture of the hidden-trading-controls mode

  // controls
  QComboBox* m_typeCombo = nullptr;
  QComboBox* m_branchCombo = nullptr;
  QComboBox* m_methodCombo = nullptr;
  QComboBox* m_hostCombo = nullptr;
  QCheckBox* m_fastest = nullptr;
  QCheckBox* m_saveAccount = nullptr;
  QCheckBox* m_protectAccount = nullptr;
  QCheckBox* m_savePass = nullptr;
  QLineEdit* m_regUser = nullptr;
  QLineEdit* m_regPass = nullptr;
  QRadioButton* m_style1 = nullptr;
  QRadioButton* m_style2 = nullptr;
  QProgressBar* m_progress = nullptr;
  CSafeCombo m_account;
  CSafeEdit m_password;
  CSafeEdit m_third;
  std::vector<std::unique_ptr<CSkinButton>> m_buttons;
  CColorLabel m_statusLabel;                 // hidden: the window draws its own status line
  CHyperLink m_registerLink, m_speedLink;    // hidden: "注册新用户", "主站测速"

  // drawn labels
  CCaptionText m_lblMode, m_lblAccount, m_lblPassword, m_lblMethod, m_lblSaveAccount, m_lblProtect, m_lblCode,
      m_lblPremium, m_lblHelp, m_lblHost;
  RECT m_statusRect{};
  RECT m_codeRect{};

  // login and sequence state
  short m_reqCounter = 0;
  int m_listDate[2] = {0, 0};
  int m_listStamp[2] = {0, 0};
  CStockListTransfer m_transfer[2];
  std::vector<security_record> m_records[2];
  int m_financeTotal = 0, m_capitalTotal = 0, m_financeDone = 0, m_capitalDone = 0;
  int m_financePhase = 0, m_financeCursor = 0, m_capitalPhase = 0, m_capitalCursor = 0;
  bool m_answerTimerOn = false;
  bool m_connectTimerOn = false;
  int m_retryCount = 0;
  static constexpr int kAutoRetries = 2;
  int m_autoRetries = 0;
  int m_firstSwitchedHost = -1;
  int m_fastestOnce = 1;
  bool m_switching = false;
  bool m_tradeLoggedIn = false;   // the trading login of this dialog succeeded
  bool m_premiumConnection = false;
  bool m_vipConnection = false;
  bool m_versionChecked = false;
  bool m_debugMode = false;
  std::string m_hostAddress, m_hostName;
  int m_hostPort = 0;
  std::string m_premiumUser, m_premiumPassword;
  int m_premiumKind = 2;
  update_file m_updateFiles[kUpdateFileCount] = {};
  int m_updateIndex = -1;
  CFileDownload m_download;
  // Files of this window handed to the writer thread that the program opens
  // by other means after the login (lists, caches, tables, downloads): the
  // login waits for them at its end.
  int m_laterWrites = 0;
  // The tag and request id of the newest request of the sequence: a file
  // answer of an older request (one asked again) is not taken.
  unsigned short m_lastTag = 0, m_lastReqId = 0;
  static constexpr int kAskAgain = 3;   // an unreadable file answer is asked for again this often
  int m_askedAgain = 0;
  std::vector<std::string> m_updateFailures;

  void (*m_previousDisconnectHandler)(int) = nullptr;

  // input aids
  int m_code[4] = {0, 0, 0, 0};
  bool m_codeMode = false;
  int m_softTarget = 0;
  CWnd* m_softKeyboard = nullptr;
  int m_ukeyCount = 0;
  std::vector<unsigned char> m_ukeyBuf;
  bool m_ukeyAccountLock = false;
  bool m_ukeyPasswordLock = false;
};

// The connection state that the main frame and the start-up read after the login.
// The login window while it runs; null otherwise.
HWND RunningLoginWindow();
extern int g_LoggedIn;            // the sequence completed
extern int g_PreAuthenticated;    // the user module authenticated the user at start-up
extern int g_LoginInProgress;     // from the connect until the server accepted the login
extern int g_VersionChecked;
extern int g_GuestUser;
extern int g_TradeLoginDone;
extern int g_FastTradeLogin;            // the trading login carries the fast-trading right
extern std::string g_ConnectedHostAddress, g_ConnectedHostName;
extern int g_ConnectedHostPort;
extern int g_ConnectDate, g_ConnectTime;
extern std::string g_LastAccount;   // the account of the last trading login

// Runs the login window for the start-up (1) or a reconnect (0); IDOK when
// logged in or starting offline.
int RunLoginDialog(int startup, int tradingOnly = 0);
// The secret-store key of the remembered password of the registered user.
std::string RememberedPasswordKey();
// The main frame's reconnect login (the window in its reconnect form).
int ReconnectLogin(int mode);
