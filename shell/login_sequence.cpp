// The login sequence of the login window: host choice and connect, the
// login, server information, version check, message configuration, notices
// and status message, the transfer of stale securities lists into the .tnf
// files, the financial-data and capital-change batches, and the end.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/text_util.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/host_list.h"
#include "net/host_probe.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "net/session_thread.h"
#include "shell/main_frame.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "shell/global_defaults.h"
#include "shell/login_config.h"
#include "shell/login_dlg.h"
#include "shell/nuvik_binding.h"
#include "shell/link_opener.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"
#include "platform/core/secret_store.h"

int g_LoggedIn = 0;
int g_PreAuthenticated = 0;
int g_LoginInProgress = 0;
int g_VersionChecked = 0;
int g_GuestUser = 1;
int g_TradeLoginDone = 0;
std::string g_ConnectedHostAddress, g_ConnectedHostName;
int g_ConnectedHostPort = 0;
int g_ConnectDate = 0, g_ConnectTime = 0;
std::string g_LastAccount;

namespace {

enum : unsigned short {
  kTagLogin = 116, kTagUserLogin = 123, kTagServerInfo = 147, kTagClientVersion = 153, kTagMessageConfig = 149,
  kTagUrgentNotice = 145, kTagStatusMessage = 111, kTagCountSz = 107, kTagCountSh = 108, kTagListSz = 109,
  kTagListSh = 110, kTagFinance = 117, kTagCapital = 118, kTagFileInfo = 105, kTagFileChunk = 106
};

constexpr int kFinanceBatch = 100;
constexpr int kCapitalBatch = 40;
const char kProductId[] = "kivw";
constexpr float kClientVersion = 5.66f;

std::set<int> g_triedHosts;   // the hosts tried by random switching, for the whole run

// The host address as the .tnf header keeps it: the first 40 bytes (the whole
// field, no terminator when the address is that long), written and compared
// the same way so a long host name does not make the lists look stale.
std::string TnfHostText(const std::string& address) {
  return address.substr(0, GbkSafeLength(address, sizeof(tnf_header{}.server)));
}

std::string ListFile(int market, const char* ext) {
  return g_PrivatePath + "hq_cache\\" + MarketPrefix(market) + ext;
}

// The files of a message, one a line, as the system names them.
std::string PathLines(const std::vector<std::string>& files) {
  std::string out;
  for (const std::string& f : files) out += "\n" + f;
  return out;
}

// The securities lists: the run cannot start on lists that are not on disk.
bool IsSecurityList(const std::string& path) {
  return path.size() >= 6 && strcasecmp(path.c_str() + path.size() - 6, "ex.tnf") == 0;
}

void StopUserComm() {
  if (g_PremiumLoginMode && g_UserComm) g_UserComm->EndSession();
}

}  // namespace

void CLoginDlg::ResetLoginState() {
  m_reqCounter = 0;
  m_listDate[0] = m_listDate[1] = g_ServerDate;
  m_listStamp[0] = m_listStamp[1] = 0;
  m_transfer[0] = CStockListTransfer();
  m_transfer[1] = CStockListTransfer();
  m_records[0].clear();
  m_records[1].clear();
  m_financeTotal = m_capitalTotal = m_financeDone = m_capitalDone = 0;
  m_financePhase = m_financeCursor = m_capitalPhase = m_capitalCursor = 0;
  m_answerTimerOn = false;
  m_versionChecked = false;
  m_askedAgain = 0;
  m_updateFailures.clear();
  InitUpdateFileTable();
}

void CLoginDlg::Send(unsigned short tag) {
  g_ReqId = MakeRequestId(&m_reqCounter, 6);
  g_ReqTag = tag;
  m_lastTag = tag;
  m_lastReqId = g_ReqId;
}

void CLoginDlg::StopConnection() {
  StopUserComm();
  if (g_HqConnection) g_HqConnection->Close();
  KillTimer(256);
  KillTimer(257);
  m_connectTimerOn = m_answerTimerOn = false;
  g_LoginInProgress = 0;
}

void CLoginDlg::FailAttempt(const std::string& status) {
  StopConnection();
  SetStatusText(status);
  EnableLoginControls(1);
  Button(IDOK).SetFocus();
}

// The login's files could not be stored: the user is told (with the files
// that failed, when known) and the login ends.
void CLoginDlg::CancelOnStoringFailure(const std::vector<std::string>& files) {
  std::string text =
      "数据存盘失败!\n请确认运行目录有没有读写权限或磁盘空间是否足够,\n可能病毒将磁盘文件损坏,\n必要时请用数据维护工具清除缓存。";
  if (!files.empty()) text += "\n\n无法写入的文件:" + PathLines(files);
  AppMessageBox(GetSafeHwnd(), text.c_str(), MB_ICONINFORMATION);
  StopConnection();
  EndDialog(IDCANCEL);
}

void CLoginDlg::Connect() {
  const bool ordinary = !m_premiumConnection && !m_vipConnection;
  if (ordinary && m_retryCount == 0 && m_startup && m_fastestOnce && g_UserSettings.NLB && g_HqHostList.count > 1) {
    m_fastestOnce = 0;
    SetStatusText("正在查找最快的主站...");
    UpdateWindow();
    const int best = SpeedTestHosts(0);
    if (best < 0) {
      SetStatusText("查找最快的主站失败,请重试,或检查通讯设置!");
      EnableLoginControls(1);
      return;
    }
    g_HqHostList.primary = best;
    if (m_hostCombo && best < m_hostCombo->count()) m_hostCombo->setCurrentIndex(best);
  }
  ResetLoginState();
  // A new attempt starts clean: what an earlier one left to the writer
  // thread is on disk (or failed with that attempt) before this one counts
  // its own writes.
  FlushAtomicWrites();
  m_laterWrites = 0;
  if (g_UserComm) g_UserComm->EndSession();
  ConfigureUserComm(g_UserComm, g_ProxySettings, g_ServiceHosts);
  if ((g_PremiumLoginMode || m_startup) && !ValidateUser()) {
    StopUserComm();
    EnableLoginControls(1);
    Button(IDOK).SetFocus();
    return;
  }
  if (!g_PremiumLoginMode && g_UserComm) g_UserComm->EndSession();

  const host_list* list = &g_HqHostList;
  const bool again = m_retryCount != 0 || !m_startup;   // after a retry or in a reconnect
  if (m_premiumConnection) {
    list = &g_L2HostList;
    if (!again && g_UserSettings.NLB && list->count >= 2) {
      SetStatusText("正在查找最快的Level2主站...");
      UpdateWindow();
      const int best = SpeedTestHosts(1);
      if (best < 0) {
        SetStatusText("查找最快的主站失败,请重试,或检查通讯设置!");
        EnableLoginControls(1);
        return;
      }
      g_L2HostList.primary = best;
    }
  } else if (m_vipConnection) {
    list = &g_VipHostList;
    if (!again) {
      SetStatusText("正在查找最快的VIP主站...");
      UpdateWindow();
      const int best = SpeedTestHosts(3);
      if (best >= 0) {
        g_VipHostList.primary = best;
      } else {
        // No VIP host answered: the fastest ordinary quote host instead.
        const int quote = SpeedTestHosts(0);
        if (quote < 0) {
          SetStatusText("查找最快的主站失败,请重试,或检查通讯设置!");
          EnableLoginControls(1);
          return;
        }
        g_HqHostList.primary = quote;
        if (m_hostCombo && quote < m_hostCombo->count()) m_hostCombo->setCurrentIndex(quote);
        list = &g_HqHostList;
      }
    }
  }
  if (list->count < 1) {
    FailAttempt("不能连接到行情主站!");
    return;
  }
  int index = list->primary;
  if (index < 0 || index >= list->count) index = 0;
  SetStatusText("正在连接到主站,请稍等...");
  UpdateWindow();
  m_hostAddress = std::string(FieldText(list->address[index], 50));
  m_hostName = GbkToUtf8(FieldText(list->name[index], 50));
  m_hostPort = list->port[index];
  g_ConnectedHostAddress = TnfHostText(m_hostAddress);
  g_ConnectedHostName = m_hostName;
  g_ConnectedHostPort = m_hostPort;
  if (!g_HqConnection) {
    FailAttempt("不能连接到行情主站!");
    return;
  }
  g_HqConnection->SetHost(m_hostAddress.c_str(), m_hostPort);
  g_HqConnection->SetTimeouts(g_LoginConfig.LogoTimeOut * 1000, 5000);
  SetTimer(256, (UINT)g_LoginConfig.LogoTimeOut * 1000);
  m_connectTimerOn = true;
  if (!g_HqConnection->Connect()) {
    StopUserComm();
    KillTimer(256);
    m_connectTimerOn = false;
    if (IsBeforeOpen()) {
      SetStatusText("行情正在初始化,请稍候再连接!");
    } else {
      SetStatusText("不能连接到行情主站!");
      if (TryNextHost()) return;
    }
    EnableLoginControls(1);
    Button(IDOK).SetFocus();
  }
}

void CLoginDlg::OnConnectResult(WPARAM code, LPARAM) {
  if (!m_connectTimerOn) return;   // a late result of an attempt already given up
  KillTimer(256);
  m_connectTimerOn = false;
  if (!OnHqConnectResult(0, (unsigned)code)) {
    StopUserComm();
    if (g_HqConnection) g_HqConnection->Close();
    if (IsBeforeOpen()) {
      SetStatusText("行情正在初始化,请稍候再连接!");
    } else {
      SetStatusText(g_HqConnection ? g_HqConnection->GetStatusText() : std::string("不能连接到行情主站!"));
      if (TryNextHost()) return;
    }
    EnableLoginControls(1);
    Button(IDOK).SetFocus();
    return;
  }
  g_HqConnection->StartSendThread();
  g_ConnectDate = TodayDate();
  g_ConnectTime = NowHhmmss();
  SetTimer(257, (UINT)g_LoginConfig.LogoTimeOut * 1000);
  m_answerTimerOn = true;
  g_LoginInProgress = 1;
  const bool premium = g_Level2Options.engine && g_PremiumLoginMode;
  const std::string name = premium ? Utf8ToGbk(m_premiumUser) : std::string("newjy");
  std::string password = premium ? Utf8ToGbk(m_premiumPassword) : std::string();
  int ok;
  if (m_tradeLoggedIn || g_PreAuthenticated) {
    Send(kTagLogin);
    ok = g_HqProtocol->ReqLogin(name.c_str(), "");
  } else {
    Send(kTagUserLogin);
    ok = g_HqProtocol->ReqUserLogin(name.c_str(), password.c_str());
  }
  SecureWipe(&password);
  if (!ok) FailAttempt("连接失败!");
}

void CLoginDlg::RequestMessageConfig() {
  SetStatusText("提取远程消息配置...");
  Send(kTagMessageConfig);
  if (!g_HqProtocol->ReqMessageConfig()) FailAttempt("连接失败!");
}

int CLoginDlg::IsSecurityListStale(int market) const {
  std::string bytes;
  if (!ReadWholeFile(ListFile(market, "ex.tnf"), &bytes, sizeof(tnf_header)) || bytes.size() < sizeof(tnf_header))
    return 1;
  tnf_header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  const std::string stored(FieldText(h.server, sizeof h.server));
  if (stored != TnfHostText(m_hostAddress)) return 1;
  if (h.port != (std::uint16_t)m_hostPort) return 1;
  if (h.list_date != m_listDate[market]) return 1;
  if (h.list_stamp / 100 != m_listStamp[market] / 100) return 1;
  return 0;
}

void CLoginDlg::FailLists(int market) {
  // A list that is not whole is not stored: the cached files stay as they were.
  AppMessageBox(GetSafeHwnd(), market == 0 ? "深圳INF数据有问题!" : "上海初始化数据有问题!", MB_ICONERROR);
  FailAttempt(market == 0 ? "深圳INF数据有问题!" : "上海初始化数据有问题!");
}

void CLoginDlg::StartListTransfer() {
  SetStatusText("传输深圳初始化数据");
  Send(kTagCountSz);
  if (!g_HqProtocol->ReqStockCount(0, g_ServerDate)) FailAttempt("连接失败!");
}

void CLoginDlg::OnStockCount(int market) {
  const int count = g_HqProtocol->GetStockCountAnswer();
  if (count < 100 || count > kMaxListRecords) {
    FailLists(market);
    return;
  }
  m_progress->setRange(0, count);
  m_progress->setValue(0);
  m_transfer[market].Begin(market, count);
  m_records[market].assign((std::size_t)count, security_record{});
  Send(market == 0 ? kTagListSz : kTagListSh);
  if (!g_HqProtocol->ReqStockList(market, 0)) {
    FailAttempt("连接失败!");
    return;
  }
  SetStatusText(market == 0 ? "传输深圳初始化数据" : "传输上海初始化数据");
}

void CLoginDlg::OnStockList(int market) {
  CStockListTransfer& t = m_transfer[market];
  const int next = t.OnAnswer(*g_HqProtocol);
  m_progress->setValue(t.Received());
  char text[64];
  std::snprintf(text, sizeof text, market == 0 ? "传输深圳初始化数据%3d%%" : "传输上海初始化数据%3d%%",
                t.Count() > 0 ? t.Received() * 100 / t.Count() : 0);
  SetStatusText(text);
  if (next >= 0) {
    Send(market == 0 ? kTagListSz : kTagListSh);
    if (!g_HqProtocol->ReqStockList(market, next)) FailAttempt("连接失败!");
    return;
  }
  if (!t.Complete()) {   // an answer without entries before the announced count
    FailLists(market);
    return;
  }
  if (market == 0) {
    SetStatusText("传输上海初始化数据");
    Send(kTagCountSh);
    if (!g_HqProtocol->ReqStockCount(1, g_ServerDate)) FailAttempt("连接失败!");
    return;
  }
  for (int m = 0; m < 2; ++m) {
    for (int i = 0; i < m_transfer[m].Count(); ++i) {
      security_record& r = m_records[m][(std::size_t)i];
      DecodeSecurityEntry(&m_transfer[m].Entries()[i], &r);
      r.market = (std::int8_t)m;
      r.position = (std::int16_t)i;
    }
  }
  if (!SaveSecurityLists()) {
    CancelOnStoringFailure();
    return;
  }
  AfterListsStored();
}

int CLoginDlg::SaveSecurityLists() {
  // Both lists are written to temporaries first; the old files are replaced
  // only when both are whole, and the caches built on them go afterwards.
  CAtomicFile files[2];
  for (int m = 0; m < 2; ++m) {
    tnf_header h{};
    const std::string host = TnfHostText(m_hostAddress);
    std::memcpy(h.server, host.data(), host.size());
    h.port = (std::uint16_t)m_hostPort;
    h.list_date = m_listDate[m];
    h.list_stamp = m_listStamp[m];
    if (!files[m].Open(ListFile(m, "ex.tnf")) || !files[m].Write(&h, sizeof h) ||
        !files[m].Write(m_records[m].data(), m_records[m].size() * sizeof(security_record))) {
      AppMessageBox(GetSafeHwnd(), "不能将TNF数据存盘", MB_ICONERROR);
      return 0;
    }
  }
  // Synced and renamed on the writer thread; the login waits for them at its end.
  ++m_laterWrites;
  if (!files[0].CommitLater() || !files[1].CommitLater()) {
    AppMessageBox(GetSafeHwnd(), "不能将TNF数据存盘", MB_ICONERROR);
    return 0;
  }
  DeleteDirectoryTree((g_PrivatePath + "zst_cache\\").c_str());
  for (int m = 0; m < 2; ++m) {
    for (const char* ext : {".tcu", ".th2"}) {
      DiscardAtomicWrite(ListFile(m, ext));   // a zeroed cache of the start still queued
      RemoveFile(ListFile(m, ext));
    }
  }
  RemoveFile(g_PrivatePath + "tmp\\clecache.tmp");
  RemoveFile(g_PrivatePath + "hq_cache\\sz.TFZ");
  RemoveFile(g_PrivatePath + "hq_cache\\sh.TFZ");
  return CreateTodayCaches((int)m_records[0].size(), (int)m_records[1].size(), true);
}

void CLoginDlg::AfterListsStored() {
  ReadDataVersionMaps((int)m_records[0].size(), (int)m_records[1].size(), m_records[0].data(), m_records[1].data());
  m_financeTotal = m_capitalTotal = 0;
  for (int m = 0; m < 2; ++m)
    for (const security_record& r : m_records[m]) {
      if (r.base_version > 0) ++m_financeTotal;
      if (r.gbbq_version > 0) ++m_capitalTotal;
    }
  g_RatingDataOnServer = -1;   // not asked yet in this login
  if (m_debugMode) {
    FinishLogin();
    return;
  }
  // The sector, information and institution files; then the financial data
  // and the capital changes.
  StartFileUpdate(1);
}

int CLoginDlg::RequestFinanceBatch() {
  stock_key7 items[kFinanceBatch];
  int n = 0;
  while (m_financePhase < 2 && n < kFinanceBatch) {
    std::vector<security_record>& recs = m_records[m_financePhase];
    while (m_financeCursor < (int)recs.size() && n < kFinanceBatch) {
      const security_record& r = recs[(std::size_t)m_financeCursor++];
      if (r.base_version <= 0) continue;
      items[n].market = (std::uint8_t)r.market;
      std::memcpy(items[n].code, r.code, 6);
      ++n;
    }
    if (m_financeCursor >= (int)recs.size()) {
      ++m_financePhase;
      m_financeCursor = 0;
    }
  }
  if (n == 0) return 0;
  if (m_financeDone == 0) {
    m_progress->setRange(0, std::max(1, m_financeTotal));
    m_progress->setValue(0);
  }
  char text[64];
  std::snprintf(text, sizeof text, "更新财务资料库%3d%%", m_financeTotal ? m_financeDone * 100 / m_financeTotal : 0);
  SetStatusText(text);
  Send(kTagFinance);
  if (!g_HqProtocol->ReqFinanceData(n, items)) {
    FailAttempt("连接失败!");
    return 1;
  }
  return 1;
}

int CLoginDlg::RequestCapitalChangeBatch() {
  stock_key7 items[kCapitalBatch];
  int n = 0;
  while (m_capitalPhase < 2 && n < kCapitalBatch) {
    std::vector<security_record>& recs = m_records[m_capitalPhase];
    while (m_capitalCursor < (int)recs.size() && n < kCapitalBatch) {
      const security_record& r = recs[(std::size_t)m_capitalCursor++];
      if (r.gbbq_version <= 0) continue;
      items[n].market = (std::uint8_t)r.market;
      std::memcpy(items[n].code, r.code, 6);
      ++n;
    }
    if (m_capitalCursor >= (int)recs.size()) {
      ++m_capitalPhase;
      m_capitalCursor = 0;
    }
  }
  if (n == 0) return 0;
  if (m_capitalDone == 0) {
    m_progress->setRange(0, std::max(1, m_capitalTotal));
    m_progress->setValue(0);
  }
  char text[64];
  std::snprintf(text, sizeof text, "更新权息资料库%3d%%", m_capitalTotal ? m_capitalDone * 100 / m_capitalTotal : 0);
  SetStatusText(text);
  Send(kTagCapital);
  if (!g_HqProtocol->ReqCapitalChanges(n, items)) FailAttempt("连接失败!");
  return 1;
}

void CLoginDlg::FinishLogin() {
  KillTimer(257);
  m_answerTimerOn = false;
  g_LoginInProgress = 0;
  // The login's files (lists, caches, base table, capital changes, downloads)
  // went to disk on the writer thread; the program opens them from here on.
  // (The notice and the version record alone are read through ReadWholeFile.)
  std::vector<std::string> failed;
  if (m_laterWrites > 0) FlushAtomicWrites(&failed);
  // The institution ratings as this login's update left them (on disk now).
  UpdateRatingFeature();
  WriteConnectConfig();
  // The remembered password lives only in the desktop's secret store.
  if (g_LoginConfig.SavePass && SecretStoreAvailable()) {
    std::string password = m_regPass->text().toUtf8().toStdString();
    WriteSecret(RememberedPasswordKey(), password);
    SecureWipe(&password);
  } else if (SecretStoreAvailable()) {
    RemoveSecret(RememberedPasswordKey());
  }
  if (m_startup) {
    if (g_LoginConfig.RegisteredUserMode && strcasecmp(g_LoginConfig.UserName.c_str(), "GUEST") != 0)
      g_GuestUser = 0;
    else
      g_LoginConfig.UserName = "GUEST";
  }
  if (std::any_of(failed.begin(), failed.end(), IsSecurityList)) {
    CancelOnStoringFailure(failed);
    return;
  }
  if (!failed.empty()) {
    // Any other file (a server update, a cache) is skipped: its old file, or
    // the folder in its place, stays as it was, and the start goes on.
    const std::string text = "以下文件无法写入,已跳过,原来的文件保持不变:" + PathLines(failed);
    AppMessageBox(GetSafeHwnd(), text.c_str(), MB_ICONWARNING);
  }
  g_LoggedIn = 1;
  g_LoginSequenceDone = 1;
  g_LoginUserName = Utf8ToGbk(g_LoginConfig.UserName);
  g_HqConnectDate = g_ConnectDate;
  g_HqConnectTime = g_ConnectTime;
  g_Online = 1;
  g_Offline = 0;
  EndDialog(IDOK);
}

void CLoginDlg::OnAnswer(WPARAM index, LPARAM) {
  if (index != 0 || m_ended) return;
  if (m_answerTimerOn) {
    KillTimer(257);
    m_answerTimerOn = false;
  }
  const unsigned short tag = g_HqAnswerHeader.tag;
  const unsigned short tagsOfSequence[] = {kTagLogin, kTagUserLogin, kTagServerInfo, kTagClientVersion, kTagMessageConfig,
                                           kTagUrgentNotice, kTagStatusMessage, kTagCountSz, kTagCountSh, kTagListSz,
                                           kTagListSh, kTagFinance, kTagCapital, kTagFileInfo, kTagFileChunk};
  if (std::find(std::begin(tagsOfSequence), std::end(tagsOfSequence), tag) == std::end(tagsOfSequence)) return;
  // Every request of the sequence is watched until its answer, not only the first.
  auto armed = [this] {
    if (!m_ended && g_HqConnection && g_HqConnection->IsConnected()) {
      SetTimer(257, (UINT)g_LoginConfig.LogoTimeOut * 1000);
      m_answerTimerOn = true;
    }
  };
  switch (tag) {
    case kTagLogin:
    case kTagUserLogin: {
      if (tag == kTagLogin) {
        if (!g_HqProtocol->IsLoginAccepted()) {
          FailAttempt("请求被拒绝!");
          return;
        }
      } else {
        char result = 0, flag = 0;
        char message[49] = {};
        g_HqProtocol->GetUserLoginAnswer(&result, message, &flag);
        if (result == 0) {
          FailAttempt(GbkToUtf8(FieldText(message, 48)));
          return;
        }
      }
      SetStatusText("初始化数据...");
      Send(kTagServerInfo);
      g_LoginInProgress = 0;
      if (!g_HqProtocol->ReqServerInfo()) FailAttempt("连接失败!");
      break;
    }
    case kTagServerInfo: {
      char refused = 0;
      const int parsed =
          g_HqProtocol->ParseServerInfo(&m_listDate[0], &m_listDate[1], &m_listStamp[0], &m_listStamp[1], &refused);
      // A refusing server may send its refusal byte alone: it is looked at first.
      if (refused) {
        SetStatusText("连接失败!");
        AppMessageBox(GetSafeHwnd(),
                      "主站拒绝提供服务!可能原因:\n1.您用的版本与服务器不匹配 \n2.服务器端太忙 \n3.网络其它原因,请检查通讯设置.",
                      MB_ICONINFORMATION);
        FailAttempt("连接失败!");
        return;
      }
      if (!parsed) {
        FailAttempt("连接失败!");
        return;
      }
      // Outside the premium login the server's grant brings the premium rights.
      if (!g_PremiumLoginMode) TakeServerPremiumRights(g_ServerOptions.premium_granted, g_ServerOptions.hk_right_granted);
      // The server's link, only as a web address of the link opener's rules,
      // is kept for the main frame to offer once the login is over: nothing
      // opens in the browser without the user's word.
      KeepServerLink(g_ServerOptions.open_link, g_ServerOptions.link, sizeof g_ServerOptions.link);
      if (g_LoginConfig.NoPassPort) {
        m_versionChecked = true;
        g_VersionChecked = 1;
        StartFileUpdate(0);
      } else {
        SetStatusText("提取通行证信息...");
        Send(kTagClientVersion);
        if (!g_HqProtocol->ReqClientVersion(kProductId, kClientVersion)) FailAttempt("连接失败!");
      }
      break;
    }
    case kTagClientVersion: {
      if (!g_LoginConfig.NoAutoup) {
        char message[128] = {};
        if (!g_HqProtocol->ParseClientVersion(message, 0, true)) {
          const std::string text = GbkToUtf8(FieldText(message, sizeof message));
          SetStatusText(text);
          AppMessageBox(GetSafeHwnd(), text.c_str(), MB_ICONERROR);
          FailAttempt(text);
          return;
        }
      }
      m_versionChecked = true;
      g_VersionChecked = 1;
      StartFileUpdate(0);
      break;
    }
    case kTagMessageConfig: {
      g_HqProtocol->ParseMessageConfig();
      Send(kTagUrgentNotice);
      const std::string id = Utf8ToGbk(g_LoginConfig.UserName);
      if (!g_HqProtocol->ReqUrgentNotice(id.c_str())) FailAttempt("连接失败!");
      break;
    }
    case kTagUrgentNotice:
      g_HqProtocol->SaveUrgentNotice(true);
      SetStatusText("提取通告...");
      Send(kTagStatusMessage);
      if (!g_HqProtocol->ReqStatusMessage()) FailAttempt("连接失败!");
      break;
    case kTagStatusMessage:
      g_HqProtocol->ParseStatusMessage();
      SetAnswerKeys();   // the answer keys of the premium answers, agreed with the server
      if (IsSecurityListStale(0) || IsSecurityListStale(1)) {
        StartListTransfer();
      } else {
        FinishLogin();
        return;
      }
      break;
    case kTagFileInfo:
    case kTagFileChunk: {
      // Only the answer of the newest request: one asked again may still come late.
      if (g_HqAnswerHeader.req_id != m_lastReqId || tag != m_lastTag) {
        armed();
        return;
      }
      const int index = m_updateIndex;
      const int r = tag == kTagFileInfo ? CheckFileInfo(index) : StoreFileChunk(index);
      if (r < 0) return;   // no update step in progress: a stray answer
      if (r == 1) NextUpdateStep(index);
      if (m_ended) return;
      break;
    }
    case kTagCountSz: OnStockCount(0); break;
    case kTagCountSh: OnStockCount(1); break;
    case kTagListSz: OnStockList(0); break;
    case kTagListSh: OnStockList(1); break;
    case kTagFinance: {
      const int n = g_HqProtocol->ParseFinanceData((int)m_records[0].size(), (int)m_records[1].size(),
                                                   m_records[0].data(), m_records[1].data());
      m_financeDone += n;
      m_progress->setValue(std::min(m_financeDone, m_progress->maximum()));
      if (RequestFinanceBatch()) break;
      SetStatusText("正在将更新结果存盘...");
      if (UpdateBaseDbf()) WriteChangeMap(1);
      if (RequestCapitalChangeBatch()) break;
      FinishLogin();
      return;
    }
    case kTagCapital: {
      short n = 0;
      if (!g_HqProtocol->SaveCapitalChanges(&n, true)) {
        FailAttempt("权息资料库不能存盘!");
        return;
      }
      m_capitalDone += n;
      m_progress->setValue(std::min(m_capitalDone, m_progress->maximum()));
      if (RequestCapitalChangeBatch()) break;
      WriteChangeMap(0);
      FinishLogin();
      return;
    }
    default: return;
  }
  armed();
}

int CLoginDlg::OnConnectFailed() {
  if (m_ended) return 0;
  // A link lost while the sequence waited for an answer (the server hung up
  // in the middle of one): the login starts again by itself.
  const bool waiting = m_answerTimerOn;
  KillTimer(256);
  KillTimer(257);
  m_connectTimerOn = m_answerTimerOn = false;
  StopUserComm();
  g_LoginInProgress = 0;
  if (waiting && RetryBySelf("连接中断!", false)) return 1;
  SetStatusText("连接失败!");
  EnableLoginControls(1);
  return 0;
}

void CLoginDlg::OnBadAnswer(WPARAM index, LPARAM) {
  // An answer the sequence waits for could not be read: it is not coming.
  if (index != 0 || m_ended || !m_answerTimerOn) return;
  // A file's information or chunk is asked for again (the login would not
  // fetch the file again when it started over with current lists).
  const int i = m_updateIndex;
  if ((m_lastTag == kTagFileChunk || m_lastTag == kTagFileInfo) && i >= 0 && i < kUpdateFileCount &&
      m_askedAgain < kAskAgain && g_HqConnection && g_HqConnection->IsConnected()) {
    ++m_askedAgain;
    const std::string remote(m_updateFiles[i].remoteName, strnlen(m_updateFiles[i].remoteName, sizeof m_updateFiles[i].remoteName));
    Send(m_lastTag);
    const int ok = m_lastTag == kTagFileChunk ? g_HqProtocol->ReqFileChunk(remote.c_str(), (int)m_download.NextOffset())
                                              : g_HqProtocol->ReqFileInfo(remote.c_str());
    if (!ok) FailAttempt("连接失败!");
    return;   // the answer timer keeps running
  }
  RetryBySelf("数据接收错误!", true);
}

int CLoginDlg::RetryBySelf(const std::string& why, bool closeLink) {
  if (m_ended || m_switching || m_autoRetries >= kAutoRetries) return 0;
  ++m_autoRetries;
  if (closeLink) {
    StopConnection();
  } else {
    KillTimer(256);
    KillTimer(257);
    m_connectTimerOn = m_answerTimerOn = false;
  }
  SetStatusText(why + "正在重新登录...");
  PostMessage(UM_LOGIN_CHECK, 0, 0);
  return 1;
}

void CLoginDlg::OnTimer(UINT id) {
  if (id == 7) {
    PollUkey();
    return;
  }
  if (id != 256 && id != 257) return;
  KillTimer(id);
  if (id == 256 && !m_connectTimerOn) return;
  if (id == 257 && !m_answerTimerOn) return;
  m_connectTimerOn = m_answerTimerOn = false;
  StopConnection();
  // An answer that never came: the login starts again by itself first.
  if (id == 257 && RetryBySelf("连接超时!", false)) return;
  SetStatusText("连接超时!");
  if (TryNextHost()) return;
  EnableLoginControls(1);
  Button(IDOK).SetFocus();
}

int CLoginDlg::TryNextHost() {
  if (m_switching || m_premiumConnection || m_vipConnection || m_ended) return 0;
  if (m_retryCount < g_LoginConfig.ReConnectNum) {
    ++m_retryCount;
    PostMessage(UM_LOGIN_CHECK, 0, 0);
    return 1;
  }
  const int count = g_HqHostList.count;
  if (count < 2) return 0;
  const int current = std::clamp(g_HqHostList.primary, 0, count - 1);
  int pick;
  if (g_LoginConfig.RandSwitch == 1) {
    if ((int)g_triedHosts.size() >= count) return 0;
    g_triedHosts.insert(current);
    std::mt19937 gen((unsigned)std::clock() ^ (unsigned)std::time(nullptr));
    pick = (int)(gen() % (unsigned)count);
    while (g_triedHosts.count(pick) && (int)g_triedHosts.size() < count) pick = (int)(gen() % (unsigned)count);
    if (g_triedHosts.count(pick)) return 0;
    g_triedHosts.insert(pick);
  } else {
    pick = (current + 1) % count;
    if (pick == m_firstSwitchedHost) return 0;
  }
  if (g_LoginConfig.HintSwitch && !g_UserSettings.NLB) {
    m_switching = true;
    const std::string text = "是否尝试连接另一行情主站:\n" + GbkToUtf8(FieldText(g_HqHostList.name[pick], 50));
    const int answer = AppMessageBox(GetSafeHwnd(), text.c_str(), MB_OKCANCEL | MB_ICONQUESTION);
    m_switching = false;
    if (answer != IDOK) return 0;
  }
  if (m_firstSwitchedHost < 0) m_firstSwitchedHost = pick;
  g_HqHostList.primary = pick;
  {
    QSignalBlocker block(m_hostCombo);
    m_hostCombo->setCurrentIndex(pick);
  }
  PostMessage(UM_LOGIN_CHECK, 0, 0);
  return 1;
}
