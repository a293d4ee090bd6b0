// The F10 text window: the parts of a security's text from the quote server,
// kept in its F10 file, or the file alone offline.
#include "shell/f10_text_dlg.h"

#include <QFont>
#include <algorithm>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "net/answer_reader.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "shell/download_dlg.h"
#include "shell/main_frame.h"

namespace {
// Shows a security's stored text first, then replaces it with the server's while online.
// OnInitDialog takes the owner slot and starts a chain: RequestPart asks for the bytes at
// m_offset, the answer arrives as UM_HQ_ANSWER, and OnAnswer appends it to m_acc and asks again
// until a part comes short. Finish gives the slot back, rewrites the file and shows the text.
// While m_loading is true this window holds the slot, so ending a load must also restore
// m_previousOwner.
constexpr int kOwner = 14;                 // the after-hours download's owner: the two never run together
constexpr unsigned short kTagPart = 139;   // as the download's text parts
constexpr int kPart = 2048, kLargePart = 10240;
constexpr long kMaxLength = 10485759;      // longer texts are cut here
constexpr std::size_t kShownMax = 2u << 20;

// strnlen stops at the array's end, so a field that fills its array needs no closing zero.
std::string Field(const char* p, std::size_t n) { return std::string(p, strnlen(p, n)); }
}  // namespace

CF10TextDlg::CF10TextDlg(const security_record* s, CWnd* parent) : CDialog(0, parent), m_stock(s) {
  SetInitialSize(640, 480);
  SetTitle(TitleFor(s));
}

// A window destroyed in mid-load still holds the owner slot, and the frame would keep its dead
// handle. CF10Module::Rebuild relies on this: the old pane goes first, so the next one saves the
// right previous owner.
CF10TextDlg::~CF10TextDlg() {
  if (g_MainFrame && m_loading) g_MainFrame->SetOwnerWindow(kOwner, m_previousOwner);
}

std::string CF10TextDlg::TitleFor(const security_record* s) {
  if (!s) return "基本资料";
  return "基本资料 - " + Field(s->code, sizeof s->code) + " " + GbkToUtf8(Field(s->name, sizeof s->name));
}

BOOL CF10TextDlg::OnInitDialog() {
  m_text.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL,
                RECT{8, 8, 632, 432}, this, IDC_F10_TEXT);
  QFont mono("宋体");
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPixelSize(14);
  m_text.SetFont(mono);
  m_status.Create("", WS_CHILD | WS_VISIBLE, RECT{8, 444, 540, 464}, this, IDC_F10_STATUS);
  m_close.Create("关闭", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{552, 440, 632, 468}, this, IDCANCEL);
  SetDefID(IDCANCEL);
  if (!m_stock) {
    SetStatus("没有选中证券,请先选择一只证券再按F10.");
    return TRUE;
  }
  m_path = CDownloadDlg::F10FilePath(m_stock->market, m_stock->code);
  std::string kept;
  const bool haveFile = !m_path.empty() && ReadWholeFile(m_path, &kept, (std::size_t)kMaxLength) && !kept.empty();
  if (haveFile) ShowText(kept);
  if (g_Online && g_HqProtocol && g_MainFrame) {
    // The server has the current text: ask for it part by part.
    m_previousOwner = g_MainFrame->GetOwnerWindow(kOwner);
    g_MainFrame->SetOwnerWindow(kOwner, GetSafeHwnd());
    m_loading = true;
    m_acc.clear();
    m_offset = 0;
    SetStatus("正在从主站读取基本资料...");
    RequestPart();
  } else if (haveFile) {
    SetStatus("脱机: 显示本机保存的基本资料.");
  } else {
    SetStatus("本机没有该证券的基本资料,请连接行情主站后再按F10.");
  }
  return TRUE;
}

// Id and tag are set before the send because OnAnswer accepts only answers that carry them. A
// refused request ends the load even in mid-chain: the parts in m_acc are neither shown nor
// written, so the stored file stays as it was.
void CF10TextDlg::RequestPart() {
  g_ReqId = MakeRequestId(&m_lastReqId, kOwner);
  m_lastReqId = (short)g_ReqId;
  g_ReqTag = kTagPart;
  const int large = g_ServerOptions.f10_provider_choice ? 1 : 0;
  if (!g_HqProtocol->ReqF10Text(m_stock->code, large ? kLargePart : kPart, (int)m_offset, large)) {
    m_loading = false;
    if (g_MainFrame) g_MainFrame->SetOwnerWindow(kOwner, m_previousOwner);
    SetStatus(m_shown.empty() ? "基本资料的请求没有发出,请检查与行情主站的连接." : "请求没有发出: 显示本机保存的基本资料.");
  }
}

void CF10TextDlg::OnAnswer() {
  if (!m_loading || g_HqAnswerHeader.req_id != (std::uint16_t)m_lastReqId || g_HqAnswerHeader.tag != kTagPart) return;
  const CAnswerReader a = CAnswerReader::Quote();
  // The announced length is limited to what arrived after the two-byte prefix: 2048 announced in a
  // 1002-byte answer gives 1000, and an answer under two bytes gives 0.
  const int part = std::min(a.U16(0), std::max(0, a.Length() - 2));
  m_acc.append(reinterpret_cast<const char*>(a.Data()) + 2, (std::size_t)part);
  m_offset += part;
  const int full = g_ServerOptions.f10_provider_choice ? kLargePart : kPart;
  // A full part means more may follow: 5000 bytes in small parts come as 2048, 2048 and 904, and
  // the 904 ends the chain.
  if (part == full && m_offset < kMaxLength) {
    RequestPart();
    return;
  }
  Finish(true);
}

void CF10TextDlg::Finish(bool fromServer) {
  m_loading = false;
  if (g_MainFrame) g_MainFrame->SetOwnerWindow(kOwner, m_previousOwner);
  if (!fromServer) return;
  if (m_acc.empty()) {
    SetStatus(m_shown.empty() ? "主站没有该证券的基本资料." : "主站没有新的基本资料: 显示本机保存的.");
    return;
  }
  // The text is kept for offline use, as the after-hours download keeps it.
  if (!m_path.empty()) WriteFileAtomic(m_path, m_acc);
  ShowText(m_acc);
  SetStatus("基本资料来自行情主站.");
  m_acc.clear();
}

void CF10TextDlg::ShowText(const std::string& gbk) {
  std::string text = gbk.substr(0, std::min(gbk.size(), kShownMax));
  for (char& c : text)
    if (c == '\0') c = ' ';
  m_shown = GbkToUtf8(text);
  m_text.SetWindowText(m_shown);
}

void CF10TextDlg::FitPane(int width, int height) {
  if (!GetSafeHwnd()) return;
  // In a pane of 400 by 300 the text gets 400 by 280 and the status line starts at y 282; the
  // limits prevent negative sizes in a tiny pane.
  const int w = std::max(width, 0), h = std::max(height, 0), line = 20;
  m_close.ShowWindow(SW_HIDE);
  m_text.MoveWindow(0, 0, w, std::max(h - line, 0));
  m_status.MoveWindow(4, std::max(h - line + 2, 0), std::max(w - 8, 0), line - 4);
}

void CF10TextDlg::SetStatus(const std::string& text) {
  m_statusText = text;
  m_status.SetWindowText(text);
}

LRESULT CF10TextDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_HQ_ANSWER) {
    OnAnswer();
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    // Closing in mid-load drops the partial text, and a late answer then fails the m_loading test.
    if (m_loading) Finish(false);
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

int ShowF10Text(CWnd* owner, int stockNumber) {
  const security_record* s = stockNumber >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(stockNumber) : nullptr;
  CF10TextDlg dlg(s, owner);
  return (int)dlg.DoModal();
}
