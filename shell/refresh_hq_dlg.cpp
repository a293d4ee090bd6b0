// The quote refresh dialog.
#include "shell/refresh_hq_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/global_objects.h"
#include "common/globals.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "shell/main_frame.h"

namespace {
// Brings the listed quotes up to date by sending one chunk per request and waiting for its answer
// before the next goes out. OnInitDialog builds the chunks, registers the window with the main
// frame and calls SendNext; UM_HQ_ANSWER then leads to OnHqAnswer, which parses, advances m_next
// and calls SendNext again until no chunk is left. Once m_done is set, nothing more is sent or
// parsed. This counter hands the last request id from one dialog to the next, so the numbering
// continues instead of starting over.
short g_RefreshReqCounter = 0;
}

// A missing table or a chunk size below 1 gives no chunks. With a size of 50, 120 accepted stocks
// become chunks of 50, 50 and 20; a repeated number keeps its first place in the order.
std::vector<std::vector<int>> RefreshChunks(const std::vector<int>& stocks, int chunk) {
  std::vector<std::vector<int>> out;
  if (!g_StockTable || chunk < 1) return out;
  std::vector<int> list = stocks;
  if (list.empty()) {
    const int total = g_StockTable->GetCount(10);
    for (int i = 0; i < total; ++i) list.push_back(i);
  }
  std::set<int> seen;
  std::vector<int> cur;
  for (int n : list) {
    if (n < 0 || n > 9999 || !seen.insert(n).second) continue;
    const security_record* s = g_StockTable->GetStockByIndex(n);
    if (!s || (s->market != 0 && s->market != 1)) continue;
    cur.push_back(n);
    if ((int)cur.size() == chunk) {
      out.push_back(std::move(cur));
      // A moved-from vector has unspecified content, so clear() makes it a known empty one before
      // it is filled again.
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

CRefreshHqDlg::CRefreshHqDlg(CWnd* parent, int mode, std::vector<int> stocks)
    : CDialog(IDD, parent), m_mode(mode), m_stocks(std::move(stocks)) {
  SetInitialSize(300, 96);
  SetTitle("刷新行情");
  m_lastReqId = g_RefreshReqCounter;
}

CRefreshHqDlg::~CRefreshHqDlg() {
  g_RefreshReqCounter = m_lastReqId;
  if (g_MainFrame && g_MainFrame->GetOwnerWindow(kOwner) == GetSafeHwnd()) g_MainFrame->SetOwnerWindow(kOwner, nullptr);
}

void CRefreshHqDlg::SetStatus(const std::string& text) {
  m_statusText = text;
  m_status.SetWindowText(text);
}

BOOL CRefreshHqDlg::OnInitDialog() {
  m_status.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 8, 290, 26}, this, IDC_STATUS);
  m_progress.Create(WS_CHILD | WS_VISIBLE, RECT{10, 32, 290, 48}, this, IDC_PROGRESS);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{210, 60, 290, 84}, this, IDCANCEL);
  const BOOL r = CDialog::OnInitDialog();
  m_chunks = RefreshChunks(m_stocks, kChunk);
  m_progress.SetRange32(0, std::max(1, (int)m_chunks.size()));
  m_progress.SetPos(0);
  // The window has to be registered before SendNext, so that the first answer has somewhere to go.
  if (g_MainFrame) g_MainFrame->SetOwnerWindow(kOwner, GetSafeHwnd());
  SetStatus("正在刷新行情,请稍候...");
  SendNext();
  return r;
}

void CRefreshHqDlg::SendNext() {
  if (m_done) return;
  // An empty chunk list lands here on the first call, so it counts as finished, not as failed.
  if (m_next >= (int)m_chunks.size()) {
    m_done = true;
    SetStatus("行情刷新完毕");
    // Posted instead of ending at once, because SendNext can still be running inside OnInitDialog.
    PostMessage(WM_COMMAND, IDOK, 0);
    return;
  }
  g_ReqId = MakeRequestId(&m_lastReqId, kOwner);
  g_ReqTag = kTag;
  if (m_mode == 2 || m_mode == 3) {
    // The premium records of the chunk: the brief records (2) or the
    // statistics records (3), each sent with the stamp the table holds.
    std::vector<short> numbers(m_chunks[(std::size_t)m_next].begin(), m_chunks[(std::size_t)m_next].end());
    if (!g_Online || !ReqL2QuotesForIndexes(numbers.data(), (int)numbers.size(), m_mode == 3 ? 1 : 0)) {
      m_done = true;
      SetStatus("行情刷新失败");
      PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  std::vector<stock_key7> items;
  for (int n : m_chunks[(std::size_t)m_next]) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
    if (!s) continue;
    stock_key7 k;
    k.market = (std::uint8_t)s->market;
    std::memcpy(k.code, s->code, 6);
    items.push_back(k);
  }
  // A chunk whose stocks have all gone from the table also ends the refresh as failed.
  if (!g_Online || !g_HqProtocol || items.empty() || !g_HqProtocol->ReqStockQuotes(items.data(), (int)items.size())) {
    m_done = true;
    SetStatus("行情刷新失败");
    PostMessage(WM_COMMAND, IDCANCEL, 0);
  }
}

void CRefreshHqDlg::ShowProgress(int done, int total) {
  m_done = true;
  total = std::max(1, total);
  done = std::clamp(done, 0, total);
  m_progress.SetRange32(0, total);
  m_progress.SetPos(done);
  char text[64];
  std::snprintf(text, sizeof text, "正在刷新行情 %d%%", done * 100 / total);
  SetStatus(text);
}

void CRefreshHqDlg::OnHqAnswer() {
  // The id is kept as a signed short, so a stored -1 has to be compared as 65535. Answers to other
  // requests are dropped here.
  if (m_done || g_HqAnswerHeader.req_id != (std::uint16_t)m_lastReqId || !g_HqProtocol) return;
  if (m_mode == 2 || m_mode == 3) {
    g_HqProtocol->ParseL2Quotes(m_mode == 2 ? 1 : 0, nullptr, 0);   // stores the records in the table
  } else {
    // The entries are thrown away after the call. A request carries at most kChunk stocks, which
    // sets the size.
    std::vector<quote_entry> scratch((std::size_t)kChunk);
    g_HqProtocol->ParseStockQuotes(scratch.data(), kChunk);   // stores the quotes in the table
  }
  ++m_next;
  m_progress.SetPos(m_next);
  char text[64];
  std::snprintf(text, sizeof text, "正在刷新行情 %d%%", m_next * 100 / std::max(1, (int)m_chunks.size()));
  SetStatus(text);
  SendNext();
}

LRESULT CRefreshHqDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_HQ_ANSWER) {
    OnHqAnswer();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CRefreshHqDlg::OnCancel() {
  m_done = true;   // late answers find the dialog done
  CDialog::OnCancel();
}

int RunRefreshHqDialog(CWnd* parent, int mode, const std::vector<int>& stocks) {
  if (!g_Online) return IDCANCEL;
  CRefreshHqDlg dlg(parent, mode, stocks);
  return (int)dlg.DoModal();
}
