/*
 * Fetches one data file from the quote server inside a modal dialog and, for every kind but 3,
 * unpacks it into the cache folder. RunUpdateDataDialog copies the request from globals into the
 * dialog, and OnInitDialog checks the names and asks for the file's size and checksum. That answer
 * either ends the run or starts the transfer, in which each stored chunk triggers the request for
 * the next. Answers are matched by the last request id, whose counter outlives the dialog. Done
 * closes the dialog and marks the kinds that need no second update.
 */
#include "shell/update_data_dlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/app_msgbox.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/zip_reader.h"
#include "net/answer_reader.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "platform/core/gbk.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"

int g_UpdateDataKind = 0;
int g_TrendNavUpdated = 0, g_FundBaseUpdated = 0;
// Carries the request number from one dialog to the next: the constructor starts from it and
// closing writes it back, so a late answer to an earlier dialog does not meet a restarted count.
short g_UpdateReqCounter = 0;
CUpdateDataDlg* g_UpdateDataDlg = nullptr;

namespace {
enum : unsigned short { kTagInfo = 126, kTagChunk = 127 };
}

// Returns the normalized name, or an empty string as refusal. Colons, spaces and other characters
// outside the list are refused, as are names over 99 bytes. The program-file test uses the
// normalized form, the one LocalPath later builds on.
std::string CUpdateDataDlg::SafeDataName(const std::string& name) {
  if (name.empty() || name.size() > 99) return std::string();
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '.' && c != '#' && c != '/' && c != '\\')
      return std::string();
  std::string normal;
  if (!NormalizeZipEntryName(name, &normal) || IsProgramFileName(normal)) return std::string();
  return normal;
}

CUpdateDataDlg::CUpdateDataDlg(CWnd* parent) : CDialog(IDD_UPDATE_DATA, parent) {
  SetInitialSize(300, 90);
  SetTitle("更新数据");   // the caption the window is created with
  m_lastReqId = g_UpdateReqCounter;
}

CUpdateDataDlg::~CUpdateDataDlg() {
  g_UpdateReqCounter = m_lastReqId;
  if (g_MainFrame) g_MainFrame->SetOwnerWindow(16, nullptr);
  // Cleared only if it still points here, so a dialog opened later keeps its registration.
  if (g_UpdateDataDlg == this) g_UpdateDataDlg = nullptr;
}

// The folder and the name are joined without a separator, so g_PrivatePath has to end with one.
std::string CUpdateDataDlg::LocalPath() const {
  std::string rel = m_localName;
  for (char& c : rel)
    if (c == '/') c = '\\';
  return g_PrivatePath + rel;
}

void CUpdateDataDlg::SetStatus(const std::string& text) {
  m_statusText = text;
  m_status.SetWindowText(text);
}

// Sends nothing itself: it sets the id and tag for the request call that follows, so it must come
// directly before that call. The new id also makes answers to earlier requests stale.
void CUpdateDataDlg::Send(unsigned short tag) {
  g_ReqId = MakeRequestId(&m_lastReqId, 16);
  g_ReqTag = tag;
}

BOOL CUpdateDataDlg::OnInitDialog() {
  m_status.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 8, 290, 26}, this, IDC_UPD_STATUS);
  m_progress.Create(WS_CHILD | WS_VISIBLE, RECT{10, 32, 290, 46}, this, IDC_UPD_PROGRESS);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{210, 56, 290, 80}, this, IDCANCEL);
  const BOOL r = CDialog::OnInitDialog();
  std::string server, local;
  switch (m_kind) {
    case 1:
      SetStatus("正在更新趋势导航信息...");
      server = g_TendName + ".zip";
      local = "hq_cache\\" + server;
      break;
    case 2:
      SetStatus("正在更新基金基本资料信息...");
      server = "jjbase.zip";
      local = "hq_cache\\jjbase.zip";
      break;
    case 3:
      SetStatus("正在更新数据文件...");
      server = m_remote;
      local = m_local;
      break;
    case 4:
      SetStatus("正在更新数据包文件...");
      server = m_remote;
      local = m_local;
      break;
    default: break;
  }
  m_serverName = SafeDataName(server);
  // An overlong name is dropped rather than shortened, since a shortened one would ask for a
  // different file.
  if (m_serverName.size() > kServerNameMost) m_serverName.clear();
  m_localName = SafeDataName(local);
  if (g_MainFrame) g_MainFrame->SetOwnerWindow(16, GetSafeHwnd());
  g_UpdateDataDlg = this;
  // An unknown kind also ends here, because its names were never filled.
  if (m_serverName.empty() || m_localName.empty()) {
    m_error = "文件名无效";
    Done(0);
    return r;
  }
  Send(kTagInfo);
  if (!g_HqProtocol || !g_HqProtocol->ReqFileInfo(m_serverName.c_str())) {
    m_error = "连接失败";
    Done(0);
  }
  return r;
}

LRESULT CUpdateDataDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_HQ_ANSWER) {
    OnHqAnswer();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CUpdateDataDlg::OnCancel() {
  // A transfer under way is dropped: its parts are let go, the local file
  // stays as it was and late answers find the dialog done.
  m_done = true;
  if (!m_download.Stored()) m_download = CFileDownload();
  g_UpdateReqCounter = m_lastReqId;
  CDialog::OnCancel();
}

// The flags set here stop UpdateGridPageFiles and RequestFundDataUpdate from asking again.
void CUpdateDataDlg::Done(int updated) {
  if (updated) {
    if (m_kind == 1) g_TrendNavUpdated = 1;
    if (m_kind == 2) g_FundBaseUpdated = 1;
  }
  m_done = true;
  // Posted instead of closing directly, because Done can be called from within OnInitDialog,
  // before the dialog is fully up.
  PostMessage(WM_COMMAND, IDCANCEL, 0);
}

void CUpdateDataDlg::OnHqAnswer() {
  // The cast lets a counter that has gone negative still match the unsigned id: -1 compares as
  // 65535.
  if (m_done || g_HqAnswerHeader.req_id != (std::uint16_t)m_lastReqId) return;
  if (g_HqAnswerHeader.tag == kTagInfo) {
    char flag = 0;
    char md5[33] = {};
    const int size = g_HqProtocol->GetAnswerFlagText(&flag, md5);
    if (size <= 0) {
      // With no file size, kind 1 still counts as updated, so it is not requested again; the other
      // kinds end as not updated.
      Done(m_kind == 1);
      return;
    }
    const int r = m_download.Begin(size, std::string(FieldText(md5, 32)), flag == 1, LocalPath());
    if (r == CFileDownload::kFinished) {
      Done(1);
      return;
    }
    if (r == CFileDownload::kFailed) {
      m_error = m_download.Error();
      Done(0);
      return;
    }
    m_progress.SetRange32(0, size);
    m_progress.SetPos(0);
    Send(kTagChunk);
    if (!g_HqProtocol->ReqFileChunk(m_serverName.c_str(), 0)) Done(0);
    return;
  }
  if (g_HqAnswerHeader.tag != kTagChunk) return;
  const CAnswerReader a = CAnswerReader::Quote();
  // An answer is a 4-byte number followed by the data. The clamps cover short answers: 10 bytes
  // give 6 bytes of data from offset 4, while 2 bytes give a length of 0 and a pointer no further
  // than the end.
  const int r = m_download.OnChunk(a.I32(0), a.Data() + std::min(4, a.Length()), std::max(0, a.Length() - 4));
  if (r == CFileDownload::kMore) {
    char text[64];
    // 512 of 2048 bytes gives 25 percent; the lower bound of 1 prevents a division by zero.
    std::snprintf(text, sizeof text, "更新数据%3d%%",
                  (int)(m_download.Received() * 100 / std::max(1LL, m_download.Size())));
    SetStatus(text);
    m_progressTexts.push_back(text);
    m_progress.SetPos((int)m_download.Received());
    Send(kTagChunk);
    // The bytes received so far are the offset of the next chunk, so only one chunk request is
    // open at a time.
    if (!g_HqProtocol->ReqFileChunk(m_serverName.c_str(), (int)m_download.Received())) Done(0);
    return;
  }
  if (r == CFileDownload::kFailed) {
    // The old file stays as it was.
    m_error = m_download.Error();
    // The message box depends on the exact error text, so this wording must stay equal to the one
    // the download reports.
    if (m_error == "写盘错误!") AppMessageBox(GetSafeHwnd(), m_error.c_str(), MB_ICONWARNING);
    Done(0);
    return;
  }
  // Kind 3 is kept as a plain file. For the others success is reported only after unpacking, so a
  // broken archive does not set an updated flag.
  if (m_kind != 3) {
    SetStatus("正在处理信息...");
    if (!ExtractZip(LocalPath().c_str(), (g_PrivatePath + "hq_cache\\").c_str(), nullptr, nullptr)) {
      m_error = "解压失败";
      Done(0);
      return;
    }
  }
  Done(1);
}

// The fields must be filled before DoModal, because OnInitDialog reads them. Done closes with the
// cancel command on success too, so the return value does not tell whether the update worked.
int RunUpdateDataDialog(CWnd* parent) {
  CUpdateDataDlg dlg(parent);
  dlg.m_kind = g_UpdateDataKind;
  dlg.m_remote = g_UpdateDataRemote;
  dlg.m_local = g_UpdateDataLocal;
  return (int)dlg.DoModal();
}

void RequestFundDataUpdate() {
  if (g_FundBaseUpdated || g_LoginConfig.DebugMode || !g_Online || !g_MainFrame) return;
  // Set before the command goes out: SendMessage returns only after the handler has run, and
  // RunUpdateDataDialog reads the kind when it starts.
  g_UpdateDataKind = 2;
  g_MainFrame->SendMessage(WM_COMMAND, 33618, 0);
}

// Works like RequestFundDataUpdate for kind 1, but debug mode does not hold it back.
void UpdateGridPageFiles() {
  if (g_TrendNavUpdated || !g_Online || !g_MainFrame) return;
  g_UpdateDataKind = 1;
  g_MainFrame->SendMessage(WM_COMMAND, 33618, 0);
}
