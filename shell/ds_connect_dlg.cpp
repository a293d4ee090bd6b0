// The extended-market connect dialog and its flow.
#include "shell/ds_connect_dlg.h"
#include "shell/comm_settings_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/grid_tabs.h"
#include "data/records.h"
#include "net/ds_market_tables.h"
#include "net/host_list.h"
#include "net/host_probe.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/session_thread.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "shell/frame_messages.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"
#include "shell/user_settings.h"

namespace {

// Brings the extended-market link up as a chain of single requests: each answer handler parses its
// reply, updates the state and sends the next request. Control enters through the dialog's buttons
// and through WindowProc, which receives connect results, answers, timers and link loss. The chain
// runs login, server info, markets, then codes and times if they are out of date, then the data
// files. Send must precede the request it labels, because OnAnswer accepts only a reply carrying
// the stored id. CloseLink abandons an attempt, while Finish ends the dialog once.
constexpr int kChunk = CFileDownload::kChunkBytes;
// The most records the tables take: more parts than this are not asked for.
constexpr int kMostCodes = 20000;
constexpr int kMostTimes = 2000;

// dst must be a 40-byte field. Copying at most 39 bytes after the clearing leaves a final zero, so
// longer text is cut by bytes, not by characters.
void Field(char* dst, const char* text) {
  std::memset(dst, 0, 40);
  std::strncpy(dst, text, 39);
}

// Appends a whole percentage padded to three places: 500 of 1500 gives " 33%". The clamp covers a
// server that delivers more records than its header announced, and a whole of zero or less counts
// as 100.
std::string Percent(const char* head, long long part, long long whole) {
  const int pct = whole > 0 ? (int)std::clamp<long long>(part * 100 / whole, 0, 100) : 100;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d%%", pct);
  return head + std::string(buf);
}

}  // namespace

std::string DsLoginRefusedText(const std::string& serverTextUtf8) {
  return "扩展行情主站拒绝登录:" + serverTextUtf8 +
         "。请用有扩展行情权限的帐号重新登录行情,或在[通讯设置]中选择其它扩展行情主站.";
}

CDsConnectFlow::CDsConnectFlow(DsConnectView view) : m_view(std::move(view)) {
  // The three arrays run in parallel, and their order is the order of download, since FileFinished
  // simply moves on to the next index.
  const char* titles[kDsUpdateFiles] = {"港股财务数据", "港股权证数据", "权证关联数据"};
  const char* remote[kDsUpdateFiles] = {"kivbase/hkcwdata.dat", "kivbase/hkwarrant.dat", "cfg/linktable.txt"};
  const char* local[kDsUpdateFiles] = {"hq_cache\\hkcwdata.dat", "hq_cache\\hkwarrant.dat", "hq_cache\\linktable.txt"};
  for (int i = 0; i < kDsUpdateFiles; ++i) {
    Field(m_files[i].title, titles[i]);
    Field(m_files[i].remoteName, remote[i]);
    Field(m_files[i].localName, local[i]);
  }
  // A missing or negative setting falls back to 8 seconds, the same rule as in SetTimeoutSeconds.
  m_timeoutSeconds = g_LoginConfig.LogoTimeOut > 0 ? g_LoginConfig.LogoTimeOut : 8;
}

// The timers go first so that none fires for a destroyed target. m_hosts may point at m_ownHosts,
// so it must not be used after this.
CDsConnectFlow::~CDsConnectFlow() {
  KillTimer(GetSafeHwnd(), kTimerConnect);
  KillTimer(GetSafeHwnd(), kTimerLogin);
  delete m_ownHosts;
}

void CDsConnectFlow::Open() {
  std::string welcomeFile;
  if (g_RightH) {
    welcomeFile = "dsss.dat";
    if (!m_ownHosts) m_ownHosts = new host_list;
    const std::string pass = GetProtectedHostPassword();
    // The second read, with the third argument 1, is made only when the first fails or leaves the
    // list empty.
    if (!ReadProtectedHostLists(6, 0, 0, pass.c_str()) || g_DsProtectedHostList.count < 1)
      ReadProtectedHostLists(6, 0, 1, pass.c_str());
    *m_ownHosts = g_DsProtectedHostList;
    // The flow works on its own copy, so the primary index that Connect stores after a probe does
    // not reach the global protected list.
    m_hosts = m_ownHosts;
    m_probe = 1;
  } else {
    welcomeFile = "dsys.dat";
    m_hosts = &g_DsHostList;
    m_probe = g_UserSettings.NLB ? 1 : 0;
  }
  m_caption = "连接" + g_DsOemName + "主站";
  std::string text;
  // The file holds GBK text and is converted; the built-in fallback is already UTF-8.
  if (ReadWholeFile(g_HomePath + welcomeFile, &text, 64 * 1024)) m_welcome = GbkToUtf8(text);
  else
    m_welcome = "\r\n  欢迎使用" + g_DsOemName + "系统！请点击[连接主站]连接服务器，在通讯设置中可以设置网络或选择主站。";
  SetStatus("欢迎使用" + g_DsOemName + "系统.");
}

// The text is kept even if the view cannot show it yet: Open sets a status before the controls
// exist, and OnInitDialog creates the status line from it.
void CDsConnectFlow::SetStatus(const std::string& utf8) {
  m_status = utf8;
  if (m_view.status) m_view.status(utf8);
}

void CDsConnectFlow::EnableOk(bool on) {
  if (m_view.enableOk) m_view.enableOk(on);
}

// Only the first result counts. m_ended is set before the callback runs, so a call back into the
// flow cannot end the dialog twice.
void CDsConnectFlow::Finish(int result) {
  if (m_ended) return;
  KillTimer(GetSafeHwnd(), kTimerConnect);
  KillTimer(GetSafeHwnd(), kTimerLogin);
  m_ended = true;
  m_result = result;
  if (m_view.end) m_view.end(result);
}

// Transmits nothing itself: it draws a fresh id and leaves it with the tag in the globals, ahead
// of the request call that must follow. The new id also makes any answer to an earlier request
// stale.
void CDsConnectFlow::Send(unsigned short tag) {
  m_requestId = MakeRequestId(&m_reqCounter, kOwner);
  g_ReqId = m_requestId;
  g_ReqTag = tag;
}

// Clearing both flags makes OnConnectResult and OnTimeout ignore messages already queued. The
// status and the OK button are left to the caller, and m_retrying keeps its value.
void CDsConnectFlow::CloseLink() {
  m_connecting = false;
  m_waitingLogin = 0;
  KillTimer(GetSafeHwnd(), kTimerConnect);
  KillTimer(GetSafeHwnd(), kTimerLogin);
  if (g_DsConnection) g_DsConnection->Close();
  m_requestId = 0;   // late answers of this attempt change nothing
}

// Makes at most two passes. If the first connect call fails at once, m_retrying is set and the
// second pass probes a list of two or more hosts; a single host is just tried again. The flow
// never clears m_retrying, so later attempts probe too and give up after one immediate failure.
void CDsConnectFlow::Connect() {
  for (;;) {
    if (!g_DsEnabled || g_DsOnline.load() || m_ended || !g_DsConnection) return;
    host_list* list = const_cast<host_list*>(m_hosts ? m_hosts : &g_DsHostList);
    if (list->count < 1) {
      SetStatus("不能连接到服务器!");
      return;
    }
    if (list->count > 1 && (m_probe || m_retrying)) {
      SetStatus("正在检测服务器...");
      const int best = SpeedTestList(*list, 1);
      // A probe without a usable result leaves the previous primary in place.
      if (best >= 0 && best < list->count) {
        list->primary = best;
        // Only an index into the ordinary list is saved; in the protected list the same number may
        // mean another host.
        if (!g_RightH) {
          char v[16];
          std::snprintf(v, sizeof v, "%d", best);
          WritePrivateProfileString("DSHOST", "PrimaryHost", v, (g_HomePath + "connect.cfg").c_str());
        }
      }
    }
    int index = list->primary;
    // The count was checked above, so entry 0 exists when the stored primary is out of range.
    if (index < 0 || index >= list->count) index = 0;
    // The address may fill its array without a terminating zero, hence the bounded length.
    const std::string address(list->address[index], strnlen(list->address[index], sizeof list->address[index]));
    g_DsConnection->SetHost(address.c_str(), list->port[index]);
    g_DsConnection->SetTimeouts(m_timeoutSeconds * 1000, 5000);
    SetStatus("正在连接服务器,请稍等...");
    EnableOk(false);
    // The timer and m_connecting are set before the call, so that a result arriving early finds
    // the attempt marked as running. With 8 seconds the timer is set to 8000 ms.
    SetTimer(GetSafeHwnd(), kTimerConnect, (UINT)m_timeoutSeconds * 1000);
    m_connecting = true;
    if (g_DsConnection->Connect()) return;   // the result comes as UM_HQ_CONNECT_RESULT
    KillTimer(GetSafeHwnd(), kTimerConnect);
    m_connecting = false;
    if (m_retrying) {
      SetStatus("不能连接到服务器!");
      EnableOk(true);
      return;
    }
    m_retrying = 1;   // once more, probing the hosts first
  }
}

void CDsConnectFlow::Cancel() {
  CloseLink();
  Finish(IDCANCEL);
}

// The attempt is dropped before the settings open, so no late answer moves the flow on behind
// them. OK is enabled again for a fresh start.
void CDsConnectFlow::CommSettings() {
  CloseLink();
  EnableOk(true);
  SetStatus("通讯设置,就绪.");
  if (m_view.commSettings) m_view.commSettings();
}

// The value 1 selects this flow's connection: a connect result carries it in lParam, an answer in
// wParam. Messages with other values are swallowed.
LRESULT CDsConnectFlow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_HQ_CONNECT_RESULT:
      if (lParam == 1) OnConnectResult(wParam);
      return 0;
    case UM_HQ_ANSWER:
      if (wParam == 1) OnAnswer();
      return 0;
    case WM_TIMER: OnTimeout((UINT)wParam); return 0;
    case UM_DS_LINK_LOST: OnLinkLost(); return 0;
    default: return 0;
  }
}

void CDsConnectFlow::OnConnectResult(WPARAM code) {
  if (!m_connecting || m_ended) return;   // a late result of an attempt given up
  KillTimer(GetSafeHwnd(), kTimerConnect);
  m_connecting = false;
  if (!OnHqConnectResult(1, (unsigned)code)) {
    // The reason is read before CloseLink closes the connection it comes from.
    const std::string text = g_DsConnection ? g_DsConnection->GetStatusText() : std::string("不能连接到服务器!");
    CloseLink();
    SetStatus(text);
    EnableOk(true);
    return;
  }
  // The send thread is started before the first request, the login, is made.
  g_DsConnection->StartSendThread();
  g_DsConnectDate = TodayDate();
  g_DsConnectTime = NowHhmmss();
  // From here the second timer takes over from the connect timer; the first accepted answer stops
  // it.
  SetTimer(GetSafeHwnd(), kTimerLogin, (UINT)m_timeoutSeconds * 1000);
  m_waitingLogin = 1;
  Send(kTagLogin);
  SetStatus("请求扩展行情服务...");
  std::string user, password;
  QuoteLoginAccount(&user, &password);
  // A missing protocol object counts as zero sent and takes the same failure path. The password
  // copy is overwritten either way.
  const int sent = g_HqProtocol ? g_HqProtocol->ReqDsLogin(user.c_str(), password.c_str()) : 0;
  std::fill(password.begin(), password.end(), '\0');
  if (!sent) {
    CloseLink();
    SetStatus("不能连接到服务器!");
    EnableOk(true);
  }
}

// A timer message can still be queued after KillTimer, so each id is checked against its flag. A
// new attempt is offered only with two or more hosts, because it starts with a probe for another
// one.
void CDsConnectFlow::OnTimeout(UINT id) {
  if (id != kTimerConnect && id != kTimerLogin) return;
  if (id == kTimerConnect && !m_connecting) return;
  if (id == kTimerLogin && !m_waitingLogin) return;
  CloseLink();
  SetStatus("连接超时!");
  EnableOk(true);
  const host_list* list = m_hosts ? m_hosts : &g_DsHostList;
  if (list->count >= 2 && m_view.askRetry && m_view.askRetry("连接超时,重新检测新的可用主站吗?") == IDOK) {
    m_retrying = 1;
    Connect();
  }
}

void CDsConnectFlow::OnLinkLost() {
  if (m_ended) return;
  CloseLink();
  SetStatus("连接被断开!");
  EnableOk(true);
}

void CDsConnectFlow::OnAnswer() {
  // An id of 0 means CloseLink has abandoned the attempt, so there is no request to match.
  if (m_ended || m_requestId == 0) return;
  const hq_answer_header h = g_DsAnswerHeader;
  if (h.req_id != m_requestId) return;   // a late answer of an abandoned attempt
  if (m_waitingLogin) {
    KillTimer(GetSafeHwnd(), kTimerLogin);
    m_waitingLogin = 0;
  }
  switch (h.tag) {
    case kTagLogin: OnLogin(); break;
    case kTagServerInfo: OnServerInfo(); break;
    case kTagTables: OnMarkets(); break;
    case kTagCodes: OnCodes(); break;
    case kTagTimes: OnTimes(); break;
    case kTagFileInfo: OnFileInfo(); break;
    case kTagFileChunk: OnFileChunk(); break;
    default: break;
  }
}

void CDsConnectFlow::OnLogin() {
  char message[256];
  if (!g_HqProtocol || !g_HqProtocol->ParseDsLogin(message, sizeof message)) {
    const std::string text = GbkToUtf8(message);
    CloseLink();
    if (text.empty()) SetStatus("连接被断开!");
    else SetStatus(DsLoginRefusedText(text));
    EnableOk(true);
    return;
  }
  Send(kTagServerInfo);
  SetStatus("请求扩展行情服务...");
  g_HqProtocol->ReqDsServerInfo();
}

// Only the success of the parse matters here. The caches must be loaded before the markets arrive,
// because OnMarkets chooses its branch by the flags.
void CDsConnectFlow::OnServerInfo() {
  ds_server_info info;
  if (!g_HqProtocol->ParseDsServerInfo(&info)) {
    CloseLink();
    SetStatus("连接被断开!");
    EnableOk(true);
    return;
  }
  LoadDsCaches();   // the two flags: which tables are out of date
  Send(kTagTables);
  g_HqProtocol->ReqDsMarkets();
}

// If the codes changed, codes and then times are fetched. If only the times changed, the code
// download is skipped, and if neither changed the flow goes straight to the files.
void CDsConnectFlow::OnMarkets() {
  g_HqProtocol->ParseDsMarkets();
  LoadDsMarkets();
  SetStatus("请求商品信息...");
  // Reset for each attempt, since an earlier one may have broken off halfway through the tables.
  m_codesFetched = false;
  if (g_DsCodesChanged) {
    m_count = 0;
    if (m_view.progressRange) m_view.progressRange(0, std::max(0, (int)g_DsTableHeader.code_count));
    Send(kTagCodes);
    g_HqProtocol->ReqDsCodes(0, kDsTablePart);
    return;
  }
  if (g_DsTimesChanged) {
    StartTimes();
    return;
  }
  TablesDone();
}

// Fetches the table in parts, each request starting at the number of records received so far. A
// part that is not full ends it, so a table of exactly two full parts costs a third request that
// returns 0. The last part is stored whole even if it passes kMostCodes.
void CDsConnectFlow::OnCodes() {
  std::vector<ds_code_record> part(kDsTablePart);
  const int n = g_HqProtocol->ParseDsCodes(part.data(), kDsTablePart);
  if (m_count == 0 && !m_codesFetched) {
    WriteDsCodes(1);   // begun anew under a header that matches no server
    m_codesFetched = true;
  }
  AppendDsCodes(n, part.data());
  m_count += n;
  if (n < kDsTablePart || m_count >= kMostCodes) {
    StartTimes();
    return;
  }
  if (m_view.progressPos) m_view.progressPos(m_count);
  SetStatus(Percent("请求商品信息", m_count, g_DsTableHeader.code_count));
  Send(kTagCodes);
  g_HqProtocol->ReqDsCodes(m_count, kDsTablePart);
}

// Reached from OnCodes, or directly from OnMarkets when only the times changed; then
// m_codesFetched is still false and the code file is written here. m_count now counts time
// records, so it must restart at 0.
void CDsConnectFlow::StartTimes() {
  m_count = 0;
  if (m_view.progressRange) m_view.progressRange(0, std::max(0, (int)g_DsTableHeader.time_count));
  if (!m_codesFetched) WriteDsCodes(1);   // the tables go together: both under the fresh header
  m_codesFetched = true;
  Send(kTagTimes);
  g_HqProtocol->ReqDsTimes(0, kDsTablePart);
}

void CDsConnectFlow::OnTimes() {
  std::vector<ds_time_record> part(kDsTablePart);
  const int n = g_HqProtocol->ParseDsTimes(part.data(), kDsTablePart);
  AppendDsTimes(n, part.data());
  m_count += n;
  // Pages like OnCodes. If the link breaks before the last part, the file keeps the header that
  // matches no server, so the tables are not taken for current.
  if (n == kDsTablePart && m_count < kMostTimes) {
    if (m_view.progressPos) m_view.progressPos(m_count);
    SetStatus(Percent("请求配置信息", m_count, g_DsTableHeader.time_count));
    Send(kTagTimes);
    g_HqProtocol->ReqDsTimes(m_count, kDsTablePart);
    return;
  }
  // Both tables are whole: only now is the header stamped current.
  WriteDsCodes(0);
  g_DsCodesChanged = g_DsTimesChanged = 0;
  TablesDone();
}

void CDsConnectFlow::TablesDone() {
  if (g_HasHkMarket) StartFile(0);
  else Finish(IDOK);
}

// The two parts are joined as they are, so g_PrivatePath must end with a separator.
std::string CDsConnectFlow::LocalPath(int index) const {
  return g_PrivatePath + std::string(m_files[index].localName, strnlen(m_files[index].localName, 40));
}

void CDsConnectFlow::StartFile(int index) {
  // OnFileInfo and OnFileChunk do not get the index from the answer; they rely on this field.
  m_currentFile = index;
  const std::string title(m_files[index].title, strnlen(m_files[index].title, 40));
  SetStatus("更新" + title + "...");
  Send(kTagFileInfo);
  g_HqProtocol->ReqDsFileInfo(m_files[index].remoteName);
}

void CDsConnectFlow::OnFileInfo() {
  char flag = 0, md5[33] = {};
  const int size = g_HqProtocol->ParseDsFileInfo(&flag, md5);
  const int r = m_download.Begin(size, md5, flag, LocalPath(m_currentFile));
  // Any result but kMore means there is nothing to request, and the flow passes to the next file.
  if (r != CFileDownload::kMore) {
    FileFinished();
    return;
  }
  if (m_view.progressRange) m_view.progressRange(0, size);
  RequestChunk();
}

// Call only while the download wants more. A file of kChunk + 10 bytes is asked for as kChunk and
// then 10, if the first chunk arrives whole. The offset fits an int because the size came as one.
void CDsConnectFlow::RequestChunk() {
  const long long left = m_download.Size() - m_download.NextOffset();
  Send(kTagFileChunk);
  g_HqProtocol->ReqDsFileChunk(m_files[m_currentFile].remoteName, (int)std::min<long long>(kChunk, left),
                               (int)m_download.NextOffset());
}

void CDsConnectFlow::OnFileChunk() {
  std::vector<unsigned char> buf(kChunk);
  int have = 0, value = 0;
  const int len = g_HqProtocol->ParseDsFileChunk(buf.data(), kChunk, &have, &value);
  const int r = m_download.OnChunk(len, buf.data(), have);
  if (r == CFileDownload::kMore) {
    const std::string title(m_files[m_currentFile].title, strnlen(m_files[m_currentFile].title, 40));
    SetStatus(Percent(("更新" + title).c_str(), m_download.Received(), m_download.Size()));
    if (m_view.progressPos) m_view.progressPos((int)m_download.Received());
    RequestChunk();
    return;
  }
  // Only a disk write error is shown to the user; other failures pass silently to the next file.
  if (r == CFileDownload::kFailed && m_download.Error() == "写盘错误!" && m_view.warn) m_view.warn("写盘错误!");
  FileFinished();   // a file that did not arrive whole stays as it was
}

// Called for files that are current, complete or failed alike, so a failed file never keeps the
// dialog from ending with IDOK.
void CDsConnectFlow::FileFinished() {
  if (m_currentFile + 1 < kDsUpdateFiles) StartFile(m_currentFile + 1);
  else Finish(IDOK);
}

// ---- The dialog ----------------------------------------------------------

CDsConnectDlg::CDsConnectDlg(CWnd* parent) : CDialog(IDD_DS_CONNECT, parent) {
  // The callbacks capture the dialog, which owns the flow. Those that touch controls check
  // m_controls, because the flow reports a status before the controls are created.
  DsConnectView v;
  v.status = [this](const std::string& t) {
    if (m_controls) m_statusLine.SetWindowText(t);
  };
  v.progressRange = [this](int lo, int hi) {
    if (m_controls) m_progress.SetRange32(lo, hi);
  };
  v.progressPos = [this](int pos) {
    if (m_controls) m_progress.SetPos(pos);
  };
  v.enableOk = [this](bool on) {
    if (m_controls) m_connect.EnableWindow(on ? TRUE : FALSE);
  };
  v.askRetry = [this](const std::string& t) { return AppMessageBox(GetSafeHwnd(), t.c_str(), MB_OKCANCEL | MB_ICONQUESTION); };
  v.warn = [this](const std::string& t) { AppMessageBox(GetSafeHwnd(), t.c_str(), MB_OK | MB_ICONWARNING); };
  v.end = [this](int result) { EndDialog(result); };
  // The communication settings with the trading row; the link is closed
  // and the dialog stays ready.
  v.commSettings = [this] {
    CCommSettingsDlg dlg(this);
    dlg.showTrading = 1;
    dlg.DoModal();
  };
  m_flow = std::make_unique<CDsConnectFlow>(std::move(v));
  SetTitle("连接" + g_DsOemName + "主站");
  SetInitialSize(420, 300);
}

CDsConnectDlg::~CDsConnectDlg() = default;

BOOL CDsConnectDlg::OnInitDialog() {
  // Must come first: it fills the caption, welcome text and status used below.
  m_flow->Open();
  SetWindowText(m_flow->Caption());
  const DWORD child = WS_CHILD | WS_VISIBLE;
  m_welcome.Create(child | ES_MULTILINE | ES_READONLY, RECT{10, 10, 410, 190}, this, IDC_DS_WELCOME);
  m_welcome.SetText(m_flow->WelcomeText());
  m_statusLine.Create(m_flow->Status().c_str(), child, RECT{10, 198, 410, 216}, this, IDC_DS_STATUS);
  m_progress.Create(child, RECT{10, 220, 410, 236}, this, IDC_DS_PROGRESS);
  const DWORD button = child | WS_TABSTOP;
  m_connect.Create("连接主站", button | BS_DEFPUSHBUTTON, RECT{60, 250, 150, 278}, this, IDOK);
  m_comm.Create("通讯设置", button, RECT{165, 250, 255, 278}, this, IDC_DS_COMM_SETTINGS);
  m_cancel.Create("取消", button, RECT{270, 250, 360, 278}, this, IDCANCEL);
  m_controls = true;
  // From here the flow, not the dialog window, is published as the message target;
  // RunDsConnectDialog clears both pointers.
  g_ConnectDlg = m_flow->GetSafeHwnd();
  g_DsConnectDlg = m_flow->GetSafeHwnd();
  // Posted rather than called, so that initialisation finishes before Connect runs.
  if (m_autoStart && m_firstShow) ::PostMessage(GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  m_firstShow = 0;
  CDialog::OnInitDialog();
  // The keyboard starts on 连接主站: Enter connects.
  GotoDlgCtrl(&m_connect);
  // FALSE tells the dialog code that the focus is already set; TRUE would let it choose the
  // default control.
  return FALSE;
}

// Does not close the dialog as a plain OK would; it closes when the flow calls its end callback.
void CDsConnectDlg::OnOK() { m_flow->Connect(); }
void CDsConnectDlg::OnCancel() { m_flow->Cancel(); }

LRESULT CDsConnectDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_DS_COMM_SETTINGS) {
    m_flow->CommSettings();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void BuildConnectMenu(CMenu* menu) {
  if (!menu) return;
  if (g_DsOnline.load()) menu->AppendMenu(MF_STRING, 34385, "断开" + g_DsOemName);
  else menu->AppendMenu(MF_STRING, 34384, "连接" + g_DsOemName);
}

void BuildHkMenu(CMenu* menu) {
  if (!menu) return;
  BuildConnectMenu(menu);
  constexpr int kMostListId = 64;   // the list commands 9300..9364
  bool separated = false;
  for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups; ++g) {
    const gui_market_group& grp = g_GuiMarkets[g];
    std::vector<int> picked;
    // Keeps the slots with an id from 1 to 64 that FindDsMarket knows. Market 27, for example,
    // gets command 9327.
    for (int k = 0; k < 64; ++k)
      if (grp.marketId[k] > 0 && grp.marketId[k] <= kMostListId && FindDsMarket(grp.marketId[k]) >= 0) picked.push_back(k);
    if (picked.empty()) continue;
    // Added once, before the first group that has something to show, so an empty list leaves no
    // stray separator.
    if (!separated) menu->AppendMenu(MF_SEPARATOR);
    separated = true;
    const std::string name = GbkToUtf8(std::string(grp.name, strnlen(grp.name, sizeof grp.name)));
    if (picked.size() == 1) {
      menu->AppendMenu(MF_STRING, (UINT)(9300 + grp.marketId[picked[0]]), name);
      continue;
    }
    CMenu sub;
    sub.CreatePopupMenu();
    for (int k : picked) {
      const char* slotName = grp.marketName[k];
      sub.AppendMenu(MF_STRING, (UINT)(9300 + grp.marketId[k]),
                     GbkToUtf8(std::string(slotName, strnlen(slotName, sizeof grp.marketName[k]))));
    }
    // Detach gives the pop-up to the parent menu, so it is not destroyed with sub at the end of
    // the loop pass.
    menu->AppendMenu(MF_POPUP, (std::uintptr_t)sub.Detach(), name);
  }
}

int RunDsConnectDialog(int mode) {
  // Over the main window, which gets the keyboard back when it closes.
  CDsConnectDlg dlg(g_MainFrame);
  dlg.m_autoStart = mode;
  const int r = (int)dlg.DoModal();
  // Cleared while dlg still exists, so the globals never point at a destroyed flow.
  g_DsConnectDlg = nullptr;
  g_ConnectDlg = nullptr;
  // The keys go to the main window's page again (without a window manager
  // nobody else gives it the keyboard back).
  if (g_MainFrame && g_MainFrame->isVisible()) g_MainFrame->activateWindow();
  // Any result other than IDOK, including a failure to open the dialog, is reported as a cancel.
  return r == IDOK ? IDOK : IDCANCEL;
}
