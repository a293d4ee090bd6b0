// The online popularity window.
#include "shell/online_count_dlg.h"

#include <algorithm>
#include <cstring>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "shell/frame_messages.h"

// Polls the server for popularity figures and paints the last answer. Opening the window reports
// its handle through the hook, sends the first request and starts a timer that repeats it. Each
// request gets a new id, and WindowProc parses an answer only if it carries the latest one. Draw
// and StockAt share the same column and row geometry, so a change to one must be made in the
// other.
std::function<void(HWND)> g_OnlineCountWindowHook;
const char* const kOnlineCountTitles[3] = {"在线用户", "本站在线", "本站连接"};
const char* const kPopularityListTitles[kPopularityLists] = {"沪深人气", "深市人气", "沪市人气", "人气上升"};

COnlineCountDlg::COnlineCountDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(640, 420);
  SetTitle("在线人气");
}

COnlineCountDlg::~COnlineCountDlg() {
  // Also covers a window destroyed without OnCancel, so the hook does not keep a dead handle.
  if (g_OnlineCountWindowHook) g_OnlineCountWindowHook(nullptr);
}

BOOL COnlineCountDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setFocusPolicy(Qt::StrongFocus);
  // The handle is reported before the first request, so the route exists by the time an answer can
  // arrive.
  if (g_OnlineCountWindowHook) g_OnlineCountWindowHook(GetSafeHwnd());
  Request();
  SetTimer(kTimerId, kRefreshMs);
  return 1;
}

void COnlineCountDlg::OnCancel() {
  KillTimer(kTimerId);
  if (g_OnlineCountWindowHook) g_OnlineCountWindowHook(nullptr);
  // With a main window, closing is left to it through a posted message; the dialog ends itself
  // only when there is none.
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, UM_MODELESS_CLOSED, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

int COnlineCountDlg::Request() {
  // Returning here leaves m_reqId and the last answer as they were, so the old lists stay on
  // screen while offline.
  if (!g_Online || !g_HqProtocol) return 0;
  m_reqId = MakeRequestId(&m_counter, kOnlineCountOwner);
  g_ReqId = m_reqId;
  g_ReqTag = 0;
  return g_HqProtocol->ReqOnlineCount();
}

int COnlineCountDlg::StockAt(int x, int y) const {
  // The first row starts at 44 + 16 = 60, below the list titles; anything above it is no security.
  if (!hasAnswer || y < kTop + kRow) return -1;
  RECT rc;
  GetClientRect(&rc);
  // At least 1, so a very narrow window cannot cause a division by zero. At width 640 a column is
  // 160 wide, and the point (330, 95) gives list 2 and row (95 - 60) / 16 = 2, both counted from
  // 0.
  const int column = std::max(1, (int)(rc.right - rc.left) / kPopularityLists);
  const int list = x / column, row = (y - kTop - kRow) / kRow;
  if (list < 0 || list >= kPopularityLists || row < 0 || row >= answer.counts[list]) return -1;
  return answer.numbers[list][row];
}

void COnlineCountDlg::Draw(CDC* dc) {
  RECT rc;
  GetClientRect(&rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 4);
  if (!hasAnswer) {
    g_DrawKit.TextOutF(nullptr, dc, 8, 6, SchemeColor(9), "%s", g_Online ? "正在请求在线人气..." : "没有连接行情主站");
    // Only the font has been selected so far, so this early exit restores nothing else.
    g_DrawKit.RestoreFont(dc, oldFont);
    return;
  }
  g_DrawKit.TextOutF(nullptr, dc, 8, 4, SchemeColor(7), "%s", GbkToUtf8(answer.server).c_str());
  for (int i = 0; i < 3; ++i)
    g_DrawKit.TextOutF(nullptr, dc, 8 + 150 * i, 22, SchemeColor(9), "%s: %d", kOnlineCountTitles[i], (int)answer.values[i]);
  const int column = std::max(1, w / kPopularityLists);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, kTop - 2, w, kTop - 2);
  const int textRows = answer.text.empty() ? 0 : 1;
  // Whole rows that fit between the titles and the closing text. A client height of 420 with a
  // text gives (420 - 44 - 16 - 16) / 16 = 21.
  const int rows = std::max(0, (h - kTop - kRow - textRows * kRow) / kRow);
  for (int list = 0; list < kPopularityLists; ++list) {
    const int x = list * column;
    if (list > 0) DrawLine(dc, x, kTop - 2, x, h - textRows * kRow);
    g_DrawKit.TextOutF(nullptr, dc, x + 4, kTop, SchemeColor(4), "%s", kPopularityListTitles[list]);
    for (int i = 0; i < std::min<int>(answer.counts[list], rows); ++i) {
      const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(answer.numbers[list][i]) : nullptr;
      // An unknown security leaves its row blank instead of moving the rest up, so rows still
      // match what StockAt returns.
      if (!s) continue;
      const int y = kTop + kRow * (i + 1);
      const std::string name = GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
      g_DrawKit.TextOutF(nullptr, dc, x + 4, y, SchemeColor(9), "%2d", i + 1);
      g_DrawKit.TextOutF(nullptr, dc, x + 26, y, g_ColorsExt[8], "%s", name.c_str());
      g_DrawKit.TextOutRightF(nullptr, dc, x, y, SchemeColor(3), column - 6, "%d", (int)answer.popularity[list][i]);
    }
  }
  if (textRows) {
    DrawLine(dc, 0, h - kRow - 2, w, h - kRow - 2);
    g_DrawKit.TextOutF(nullptr, dc, 8, h - kRow, SchemeColor(9), "%s", GbkToUtf8(answer.text).c_str());
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

LRESULT COnlineCountDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Draw fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      Draw(&dc);
      return 0;
    }
    case WM_SIZE: {
      const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
      // Column width and row count follow the window size, so everything is redrawn, not just the
      // newly exposed part.
      Invalidate(FALSE);
      return r;
    }
    case WM_TIMER:
      if (wParam == kTimerId) {
        Request();
        return 0;
      }
      break;
    case UM_HQ_ANSWER:
      // The check for a nonzero m_reqId rejects answers that arrive before this window has asked
      // for anything.
      if (m_reqId && g_HqAnswerHeader.req_id == m_reqId && g_HqProtocol) {
        // A list with a security the table does not know ends the answer
        // there; the lists read before it stay.
        g_HqProtocol->ParseOnlineCount(&answer);
        hasAnswer = 1;
        ++answersRead;
        Invalidate(FALSE);
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The casts to short keep the sign of coordinates left of or above the client area.
      const int n = StockAt((short)LOWORD(lParam), (short)HIWORD(lParam));
      const security_record* s = n >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
      if (s) OpenSecurity(s->code, s->market, 0);
      return 0;
    }
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
