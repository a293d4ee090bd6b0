// The login submission: the checks of the input, the risk disclosure, the
// account options, the trading login through the trading module, the
// premium and VIP decision and the user check, then the connect.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/app_msgbox.h"
#include "common/blowfish.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "net/host_list.h"
#include "net/hq_protocol.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "shell/risk_disclosure_dlg.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/login_cache.h"
#include "shell/login_config.h"
#include "shell/login_dlg.h"
#include "shell/l2_login.h"
#include "shell/main_frame.h"
#include "net/session_thread.h"
#include "shell/outside_modules.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"

// Takes a login attempt from the window's input to a closed dialog or to Connect. OnLoginCheck
// looks at the third input field, locks the controls and posts UM_LOGIN_SUBMIT; OnLoginSubmit then
// runs TradingLogin where one is needed and either ends the dialog, starts offline or decides the
// premium mode and connects. The wParam of the first message travels through all three, and 1
// marks a request for an SMS password. ValidateUser relies on the premium kind, user and mode
// flags that OnLoginSubmit sets, so it has to run after that decision.
int g_FastTradeLogin = 0;

namespace {

// Lives as long as the program, so a disclosure agreed to once is not shown again when a failed
// login is submitted anew.
bool g_riskAgreed = false;
int g_userLevel = 0;
int g_premiumRight = 0;

#pragma pack(push, 1)
// The account block handed to the trading module (800 bytes, enciphered).
struct account_block {
  std::uint16_t loginType;     // 27 is sent as 9
  char account[30];
  std::uint8_t zero1;          // +32
  std::uint8_t pad1[225];
  char password[30];           // +258
  std::uint8_t zero2;          // +288
  std::uint8_t pad2[225];
  std::uint8_t method;         // +514
  char securityPassword[30];   // +515
  std::uint8_t zero3;          // +545
  std::uint8_t pad3[225];
  char branch[29];             // +771
};
#pragma pack(pop)
// The block is handed over as raw bytes, so a shifted field would be read as another one. The sum
// is 2 + 3 * 256 + 1 + 29 = 800, where 256 is a 30-byte text, its zero byte and 225 bytes of
// padding.
static_assert(sizeof(account_block) == 800);
static_assert(offsetof(account_block, password) == 258 && offsetof(account_block, method) == 514);
static_assert(offsetof(account_block, securityPassword) == 515 && offsetof(account_block, branch) == 771);

// Bit 1 means the trading account is logged in. Without the module's function the answer is 0,
// which reads as not logged in.
int TradingStatus() { return g_Wendal.TC_GetJyStatus ? g_Wendal.TC_GetJyStatus(0, 0, 0) : 0; }

// Clears the whole field first, so no old bytes stay behind a shorter value. A value as long as
// the field fills it without a terminator: a 30-byte account is ended only by zero1 behind it.
void CopyField(char* dst, std::size_t size, const std::string& gbk) {
  std::memset(dst, 0, size);
  std::memcpy(dst, gbk.data(), std::min(size, gbk.size()));
}

}  // namespace

// At start-up login mode 1 alone goes without a trading login. A login after the start needs one
// only when the dialog was opened for trading only.
bool CLoginDlg::NeedsTradingLogin() const { return (m_startup && LoginMode() != 1) || m_tradingOnly; }

void CLoginDlg::OnLoginCheck(WPARAM wParam, LPARAM lParam) {
  if (m_ended) return;
  // An SMS password request (wParam 1) skips these checks. The third field holds either the
  // picture's digits or the security password, depending on m_codeMode.
  if (wParam == 0 && NeedsTradingLogin()) {
    if (m_codeMode) {
      std::string code = m_third.GetWindowText();
      if (code.empty()) {
        SetStatusText("请输入右边灰色图片中的4个数字!");
        m_third.SetFocus();
        return;
      }
      const bool ok = CheckVerificationCode(code);
      SecureWipe(&code);
      if (!ok) {
        SetStatusText("验证码不匹配,请重新输入右边4个数字!");
        m_third.SetFocus();
        NewVerificationCode();
        return;
      }
    } else {
      const int method = SelectedMethod();
      // Method 0 has no security password, and method 4 may leave the field empty when DynUKeyMode
      // is set; other methods need some text.
      if (method != 0 && !(method == 4 && g_InterfaceOptions.DynUKeyMode) && m_third.GetTextLength() == 0) {
        SetStatusText("请输入安全密码!");
        m_third.SetFocus();
        return;
      }
    }
  }
  // From here the input is locked, so a later step that refuses the login has to call
  // EnableLoginControls(1) before it returns.
  EnableLoginControls(0);
  // A ticked box counts only while the secret store is available; otherwise the password is
  // treated as not to be saved.
  g_LoginConfig.SavePass = (m_savePass->isChecked() && SecretStoreAvailable()) ? 1 : 0;
  g_UserSettings.SimpleMode = m_style1->isChecked() ? 1 : 0;
  // Posted rather than sent, so this handler returns before the submission begins.
  PostMessage(UM_LOGIN_SUBMIT, wParam, lParam);
}

void CLoginDlg::OnLoginSubmit(WPARAM wParam, LPARAM lParam) {
  // The message waits in the queue, and the dialog may have ended in the meantime.
  if (m_ended) return;
  if (m_startup && !g_riskAgreed && FileExists(g_HomePath + "declare.txt")) {
    CRiskDisclosureDlg risk(this, ReadRiskDeclaration(g_HomePath + "declare.txt"), g_riskAgreed);
    if (risk.DoModal() != IDOK) {
      EnableLoginControls(1);
      return;
    }
    // IDOK alone lets the login go on; Agreed() decides whether the next submission asks again.
    g_riskAgreed = risk.Agreed();
  }
  SetStatusText("正在连接服务器...");
  // Paints the status text now, because the trading login below runs on this thread and holds up
  // normal painting.
  UpdateWindow();
  const std::string usercomm = g_PrivatePath + "usercomm.ini";
  g_UserSettings.SAVEZH = m_saveAccount->isChecked() ? 1 : 0;
  g_UserSettings.ENCRYPTACCOUNT = m_protectAccount->isChecked() ? 1 : 0;
  // Synced to disk by the writer thread: the connection is not held up.
  ProfileWriteStringLater("OTHER", "SAVEZH", g_UserSettings.SAVEZH ? "1" : "0", usercomm);
  ProfileWriteStringLater("OTHER", "ENCRYPTACCOUNT", g_UserSettings.ENCRYPTACCOUNT ? "1" : "0", usercomm);

  bool tradedNow = false;
  if (NeedsTradingLogin()) {
    const int r = TradingLogin(wParam);
    if (r < 0) return;          // refused: the controls are back
    tradedNow = r == 1;
    // A trading-only login is complete here and never reaches the quote connection; mode 2 at
    // start-up likewise goes on offline.
    if (m_tradingOnly) {
      g_FastTradeLogin = 0;
      LoadUserLevel();
      EndDialog(IDOK);
      return;
    }
    if (LoginMode() == 2) {
      LoadUserLevel();
      OfflineStart();
      return;
    }
  }
  (void)tradedNow;
  (void)lParam;
  // Premium and VIP decision.
  g_FastTradeLogin = 0;
  // Both flags are decided anew, since an earlier attempt in the same window may have set them.
  m_premiumConnection = false;
  m_vipConnection = false;
  LoadUserLevel();
  if (LoginMode() == 1 && m_startup) g_premiumRight = 0;
  login_cache_record cache;
  const int cached = ReadLoginCache(&cache);
  // The right comes from the login cache; with JyOnlyCX set or no valid cache it keeps the 0
  // assigned above.
  if (!g_InterfaceOptions.JyOnlyCX && cached) g_FastTradeLogin = cache.fastTradeRight;
  if (g_TopInfoItemCount > 0 && g_UserSettings.NLB) m_vipConnection = true;
  m_premiumKind = 2;
  if (g_Level2Options.engine) {
    // The premium account: handed over at start, saved in the premium
    // settings, or the one the trading module ties to its account.
    GetL2Login(&m_premiumUser, &m_premiumPassword, &m_premiumKind);
    // Kind 1 always takes the premium connection, kind 0 only when there are information mine
    // items, and kind 2, the default set above, stays with the ordinary one.
    if (m_premiumKind == 1 || (m_premiumKind == 0 && g_InfoMineItemCount > 0)) m_premiumConnection = true;
  }
  SetPremiumMode(m_premiumConnection ? 1 : 0);
  Connect();
}

// Returns 1 after a new login, 0 when the account was logged in already and -1 when refused. The
// refusals give the controls back themselves, so the caller just returns.
int CLoginDlg::TradingLogin(WPARAM wParam) {
  if (m_typeCombo->currentIndex() < 0) {
    AppMessageBox(GetSafeHwnd(), "请选择登录方式!", MB_ICONINFORMATION);
    EnableLoginControls(1);
    return -1;
  }
  std::string account = m_account.Edit().GetWindowText();
  if (account.empty()) {
    SetStatusText("请输入帐号信息!");
    AppMessageBox(GetSafeHwnd(), "请输入帐号信息!", MB_ICONINFORMATION);
    EnableLoginControls(1);
    m_account.Edit().SetFocus();
    return -1;
  }
  if (m_password.GetTextLength() == 0) {
    SetStatusText("请输入密码信息!");
    AppMessageBox(GetSafeHwnd(), "请输入密码信息!", MB_ICONINFORMATION);
    EnableLoginControls(1);
    m_password.SetFocus();
    return -1;
  }
  const int code = SelectedLoginTypeCode();
  // The length is counted in GBK bytes, as the block carries it: ten digits count 10, but one
  // Chinese character counts 2. A required length of 0 switches the rule off.
  if ((code == 8 || code == 9) && g_OrderSite.requiredAccountLength > 0 &&
      (int)Utf8ToGbk(account).size() != g_OrderSite.requiredAccountLength) {
    char text[64];
    std::snprintf(text, sizeof text, "提示:必须输入%d位帐号!", g_OrderSite.requiredAccountLength);
    AppMessageBox(GetSafeHwnd(), text, MB_ICONINFORMATION);
    EnableLoginControls(1);
    m_password.SetFocus();
    return -1;
  }
  if ((code == 27 || code == 29) && (LoginMode() == 2 || m_tradingOnly)) {
    AppMessageBox(GetSafeHwnd(), "服务帐号不能用于独立交易方式登录,请选择其它登录方式!", MB_ICONINFORMATION);
    EnableLoginControls(1);
    m_password.SetFocus();
    return -1;
  }
  if (TradingStatus() & 1) return 0;   // logged in already (a later attempt on another host)

  account_block block{};
  block.loginType = (std::uint16_t)(code == 27 ? 9 : code);
  const std::string accountGbk = Utf8ToGbk(account);
  CopyField(block.account, sizeof block.account, accountGbk);
  m_password.GetTextBuf(block.password, 29);
  // An empty combo box reports -1, which is stored as 0.
  g_UserSettings.Embed_LastAqfs = std::max(0, m_methodCombo->currentIndex());
  g_UserSettings.Embed_LastZhType = std::max(0, m_typeCombo->currentIndex());
  const int method = SelectedMethod();
  if (g_AnySecurityMethod || m_methodCombo->count() > 0) {
    block.method = (std::uint8_t)method;
    if (method != 0) m_third.GetTextBuf(block.securityPassword, 29);
  }
  // Type 29 always uses branch 10000, whatever is selected. For other types without a branch list
  // the field stays zero.
  if (code == 29) {
    CopyField(block.branch, sizeof block.branch, "10000");
    g_UserSettings.Embed_LastYYBID = "10000";
  } else if (g_OrderSite.branchCount > 0 && SelectedBranch() >= 0) {
    const std::string id(FieldText(g_OrderSite.branchIds[SelectedBranch()], 6));
    CopyField(block.branch, sizeof block.branch, id);
    g_UserSettings.Embed_LastYYBID = GbkToUtf8(id);
    g_UserSettings.Embed_LastYYBSel = SelectedBranch();
  }
  std::intptr_t serviceFlag = 0;
  // This must follow the filling above: it replaces the selected method by 7 and removes whatever
  // the third field had put in as security password.
  if (wParam == 1) {   // an SMS password request
    block.method = 7;
    SecureWipe(block.securityPassword, sizeof block.securityPassword);
  }
  // Type 27 went into the block as 9, so this flag is what still tells the two apart.
  if (code == 27) serviceFlag = 1;

  const std::string key = AccountBlockKey();
  // Encrypts in place, so the fields must be complete by now. Blowfish works on 8-byte blocks, and
  // 800 bytes make exactly 100 of them.
  CBlowfish(key.data(), (short)key.size()).Encrypt(&block, sizeof block);
  const int ok = g_Wendal.TC_Login ? g_Wendal.TC_Login(0, 1, &block, serviceFlag) : 0;
  // Wiped before the result is looked at, so success and failure both leave no copy here.
  SecureWipe(&block, sizeof block);
  if (!ok) {
    char text[512] = {};
    if (g_Wendal.TC_GetLoginRet) g_Wendal.TC_GetLoginRet(text, sizeof text);
    SetStatusText("登录交易失败!");
    std::string message = text;
    // A module without TC_Login or without an error text ends here too; then only the status line
    // tells of the failure.
    if (!message.empty()) {
      if (m_startup && !g_Online && !g_InterfaceOptions.NoSwitchInLogo && !g_InterfaceOptions.CanServiceUser)
        message += "\r\n\r\n(如果仅想浏览行情和资讯,可以选择独立行情方式)";
      AppMessageBox(GetSafeHwnd(), message.c_str(), MB_ICONINFORMATION);
    }
    EnableLoginControls(1);
    m_password.SetFocus();
    NewVerificationCode();
    SecureWipe(&account);
    return -1;
  }
  g_LastAccount = account.substr(0, 30);
  g_UserSettings.Embed_LastZhInfo = g_LastAccount;
  auto& recent = g_UserSettings.Embed_SaveZH;
  // A known account keeps its place and a new one goes to the front. With A, B stored, logging in
  // C gives C, A, B, while B changes nothing; beyond kSaveZhMax the last entry drops out.
  if (std::find(recent.begin(), recent.end(), g_LastAccount) == recent.end()) {
    recent.insert(recent.begin(), g_LastAccount);
    if ((int)recent.size() > kSaveZhMax) recent.resize(kSaveZhMax);
  }
  g_UserSettings.Embed_SaveZhNum = (int)recent.size();
  m_tradeLoggedIn = true;
  g_TradeLoginDone = 1;
  char levelName[800] = {};
  int level = 0;
  unsigned char rights = 0;
  if (g_Wendal.TC_GetRightInfo) g_Wendal.TC_GetRightInfo(&level, &rights, levelName, 255);
  if (code == 29) std::snprintf(levelName, sizeof levelName, "%s", Utf8ToGbk("服务用户").c_str());
  WriteUserLevelCache(levelName);
  SecureWipe(&account);
  return 1;
}

// Returns 1 when the login may go on and 0 when it is refused. The premium account is checked
// first if that mode is on; otherwise the registered user is.
int CLoginDlg::ValidateUser() {
  if (g_PremiumLoginMode && g_Level2Options.engine) {
    // Kind 0 has no user name of its own: it is the broker id followed by the account in the login
    // cache, so "12" and "3456" give "123456". It goes without a password, and the last argument
    // of Login is then 1.
    if (m_premiumKind == 0) {
      login_cache_record cache;
      ReadLoginCache(&cache);
      m_premiumUser = g_BrokerId + GbkToUtf8(FieldText(cache.account, 41));
      SecureWipe(&m_premiumPassword);
    }
    if (m_premiumKind == 1 && m_premiumUser.empty()) {
      AppMessageBox(GetSafeHwnd(),
                    "高级行情的用户名不能为空!\r\n\r\n请点击[高级行情设置]输入正确的高级行情用户名和密码!",
                    MB_ICONINFORMATION);
      return 0;
    }
    SetStatusText("开始进行用户验证...");
    UpdateWindow();
    int result = 0, v2 = 0, v3 = 0;
    if (g_UserComm)
      g_UserComm->SetRights(g_LoginConfig.LoginModeText.c_str(), g_Level2Options.info, g_Level2Options.advanced);
    if (!g_UserComm ||
        !g_UserComm->Login(m_premiumUser.c_str(), m_premiumPassword.c_str(), "5.66", &result, &v2, &v3,
                           m_premiumKind == 0 ? 1 : 0)) {
      SetStatusText(g_UserComm ? g_UserComm->GetErrorText() : std::string("用户验证失败!"));
      return 0;
    }
    // Login returning true only means that the call went through; result 1 means that the user was
    // accepted.
    if (result == 1) {
      // The main frame uses this account for its session thread and for the quote login in premium
      // mode, so it is filled only after acceptance.
      g_SessionAccount.user = m_premiumUser;
      g_SessionAccount.password = m_premiumPassword;
      // The account's rights letters bring its premium quotes; its level
      // goes with the server information and the client version requests.
      std::string rights, accountType;
      g_UserComm->GetUserRights(&rights, &accountType);
      ParseUserRights(accountType.c_str(), rights.c_str());
      unsigned char level[2] = {0, 0};
      g_UserComm->GetLevel(level);
      if (g_HqProtocol)
        g_HqProtocol->SetPremiumLogin(1, level, g_Level2Options.engine, g_Level2Options.autoupId.c_str());
      return 1;
    }
    SetStatusText(g_UserComm->GetErrorText());
    AppMessageBox(GetSafeHwnd(),
                  m_premiumKind == 1
                      ? "高级行情用户校验失败,请确保您的高级行情帐号和密码信息是否正确!\r\n\r\n如果您确实无高级行情帐号或没有绑定高级行情帐号,请在[高级行情设置]中选择[使用传统行情数据]登录类型."
                      : "当前资金帐号尚未在苇航用户库中注册，高级行情用户校验失败,\r\n\r\n请联系证券公司相关部门处理!",
                  MB_ICONINFORMATION);
    return 0;
  }
  std::string user = m_regUser->text().trimmed().toUtf8().toStdString();
  std::string password = m_regPass->text().trimmed().toUtf8().toStdString();
  if (!g_LoginConfig.RegisteredUserMode) {
    user = "GUEST";
    SecureWipe(&password);
  }
  // Stored before the early returns below, so guests get their name recorded as well.
  g_LoginConfig.UserName = user;
  if (!g_LoginConfig.RegisteredUserMode) return 1;
  // Without a user host there is nothing to ask, and outside premium mode GUEST in any letter case
  // passes unchecked.
  if (!g_LoginConfig.HasUserHost || (!g_PremiumLoginMode && strcasecmp(user.c_str(), "GUEST") == 0)) {
    SecureWipe(&password);
    return 1;
  }
  if (user.empty()) {
    SetStatusText("请输入用户名!");
    AppMessageBox(GetSafeHwnd(), "请输入用户名!", MB_ICONINFORMATION);
    return 0;
  }
  int result = 0, v2 = 0, v3 = 0;
  if (g_UserComm)
    g_UserComm->SetRights(g_LoginConfig.LoginModeText.c_str(), g_Level2Options.info, g_Level2Options.advanced);
  const bool called = g_UserComm && g_UserComm->Login(user.c_str(), password.c_str(), "5.66", &result, &v2, &v3, 0);
  SecureWipe(&password);
  if (called && result == 1) return 1;
  SetStatusText(g_UserComm ? g_UserComm->GetErrorText() : std::string("用户验证失败!"));
  return 0;
}

// Accepts a cached level from 1 to 99. Otherwise, as with 0 or 120, the level is 5 with
// OppositeMngRight and 0 without it. With that option and no trading login even a valid cached 3
// becomes 5.
void CLoginDlg::LoadUserLevel() {
  login_cache_record cache;
  const int valid = ReadLoginCache(&cache);
  g_premiumRight = valid ? cache.premiumRight : 0;
  if (valid && cache.userLevel >= 1 && cache.userLevel <= 99)
    g_userLevel = cache.userLevel;
  else
    g_userLevel = g_InterfaceOptions.OppositeMngRight ? 5 : 0;
  if (g_InterfaceOptions.OppositeMngRight && !(TradingStatus() & 1)) g_userLevel = 5;
}

void CLoginDlg::SetPremiumMode(int on) {
  if (on) {
    g_PremiumLoginMode = 1;
    g_LoginConfig.HasUserHost = 1;
    g_LoginConfig.RegisteredUserMode = 1;
    g_LoginConfig.LoginModeText = "kivlevel2";
  } else {
    g_PremiumLoginMode = 0;
    g_LoginConfig.HasUserHost = 0;
    g_LoginConfig.LoginModeText.clear();
    // Takes back the premium login that an earlier attempt may have left in the protocol object.
    if (g_HqProtocol) g_HqProtocol->SetPremiumLogin(0, nullptr, 0, nullptr);
  }
}

// Ends with IDOK like a real login, so the start goes on; g_Offline tells the later steps that
// there is no connection.
void CLoginDlg::OfflineStart() {
  g_Offline = 1;
  g_UserSettings.SimpleMode = m_style1->isChecked() ? 1 : 0;
  WriteConnectConfig();
  SetStatusText("初始化系统平台...");
  EndDialog(IDOK);
}

void CLoginDlg::RequestSmsPassword() {
  if (!NeedsTradingLogin()) {
    AppMessageBox(GetSafeHwnd(), "交易登录模式下才能使用此功能!", MB_ICONWARNING);
    return;
  }
  if (TradingStatus() & 1) {
    AppMessageBox(GetSafeHwnd(), "交易已经登录了!", MB_ICONWARNING);
    return;
  }
  // The 1 reaches TradingLogin, which turns it into method 7. Its checks still apply, so account
  // and password must be filled in.
  SendMessage(UM_LOGIN_CHECK, 1, 0);
}
