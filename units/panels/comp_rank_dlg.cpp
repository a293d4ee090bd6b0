// The comprehensive ranking window.
#include "units/panels/comp_rank_dlg.h"

#include <algorithm>

#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/wire/hq_frame.h"
#include "platform/gui/dc.h"
#include "units/panels/zhsort_set_dlg.h"
#include "units/panels/zhsort_unit.h"

// Runs a window that hosts a single ranking unit and passes it sizes, input, timer ticks and
// answers. OnInitDialog creates the unit and enters it in the table before Arrange places it below
// the button strip; the destructor deletes it. WindowProc is the entry for everything else:
// commands change the list type or the layout, and OpenSelected asks the unit for its stock and
// opens it. Requests and answers are tied together by requestId, which OnHqAnswer compares with
// the headers of the latest answers.
std::function<void(HWND)> g_CompRankWindowHook;

// The second run of each menu jumps to 12, so types 9 to 11 are not reachable here: 33113 gives 1
// + 12 = 13. A result of -1 lets WindowProc go on to its other commands.
int RankMarketCommandType(UINT id) {
  if (id >= 33103 && id <= 33111) return (int)(id - 33103);
  if (id >= 33112 && id <= 33114) return (int)(id - 33112) + 12;
  if (id >= 33133 && id <= 33141) return (int)(id - 33133);
  if (id >= 33142 && id <= 33144) return (int)(id - 33142) + 12;
  return -1;
}

CCompRankDlg::CCompRankDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(820, 600);
  SetTitle("综合排名");
}

CCompRankDlg::~CCompRankDlg() {
  // The hook is cleared before the unit is deleted, so that no answer is routed to a window that
  // is going away.
  if (g_CompRankWindowHook) g_CompRankWindowHook(nullptr);
  delete m_unit;
  m_unit = nullptr;
}

BOOL CCompRankDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setFocusPolicy(Qt::StrongFocus);
  m_oneRow.Create("1行4列", WS_CHILD | WS_VISIBLE, RECT{4, 2, 74, 24}, this, IDC_ONE_ROW);
  m_nine.Create("3行3列", WS_CHILD | WS_VISIBLE, RECT{78, 2, 148, 24}, this, IDC_NINE);
  if (g_CompRankWindowHook) g_CompRankWindowHook(GetSafeHwnd());
  unit_create_info info{};
  info.owner = this;
  // The table is a member of the dialog, so this pointer stays valid for as long as the unit
  // lives.
  info.unitTable = &table;
  info.unitIndex = 0;
  info.unitType = ZHSORT_UNIT;
  info.inDayWindow = 1;   // the ranking window's unit: no settings icon
  m_unit = new CZhsortUnit(&info);
  table.units[0] = m_unit;
  table.unitTypes[0] = ZHSORT_UNIT;
  table.unitCount = 1;
  Arrange();
  SetTimer(kRankTimerId, 6000);
  setFocus();
  // FALSE tells the dialog code that the focus has already been set and must not be moved to the
  // first control.
  return FALSE;
}

void CCompRankDlg::Arrange() {
  RECT rc;
  GetClientRect(&rc);
  // The position is packed into wParam and the size into lParam, unlike a plain WM_SIZE. A client
  // area of 820 by 600 puts the unit at y 26 with height 574. The size is held at zero or more
  // because a negative one would turn into a huge unsigned value when the window is lower than the
  // strip.
  const RECT r{0, kStripHeight, rc.right - rc.left, rc.bottom - rc.top};
  table.unitRects[0] = r;
  if (m_unit)
    m_unit->ProcessMsg(WM_SIZE, MAKEWPARAM((unsigned)r.left, (unsigned)r.top),
                       MAKELPARAM((unsigned)std::max(0, (int)(r.right - r.left)), (unsigned)std::max(0, (int)(r.bottom - r.top))));
  Invalidate(FALSE);
}

void CCompRankDlg::ShowListType(int t) {
  if (!m_unit || t < 0 || t > 200) return;
  m_unit->listType = t;
  // The id is made anew for the new list, and OnHqAnswer accepts only answers that carry the id
  // stored here.
  if (g_Online) requestId = (std::int16_t)MakeRequestId(&requestId, kCompRankOwner);
  m_unit->ProcessMsg(UM_RANK_RELOAD, 0, 0);
  Invalidate(FALSE);
}

void CCompRankDlg::RunSettings() {
  if (!m_unit) return;
  CZhsortSetDlg dlg(this);
  dlg.itemOrder = m_unit->GetItemOrder();
  // Three rows are choice 0 in the dialog, which becomes mode 1 below; any other layout is choice
  // 1 and mode 0.
  dlg.countChoice = m_unit->rows == 3 ? 0 : 1;
  dlg.extended = 0;
  if (dlg.DoModal() != IDOK) {
    Invalidate(FALSE);
    return;
  }
  const int mode = dlg.countChoice == 0 ? 1 : 0;
  m_unit->SetMode(mode);
  g_ZhSortStyle = mode;
  if (g_ZhSortStyleChanged) g_ZhSortStyleChanged(mode);
  m_unit->ProcessMsg(WM_PAINT, 1, 0);
  Invalidate(FALSE);
}

void CCompRankDlg::OpenSelected() {
  if (!m_unit || !g_StockTable) return;
  const int n = (int)m_unit->ProcessMsg(UM_UNIT_GET_STOCK, 0, 0);
  // A negative number means no stock is selected, and then nothing is opened.
  const security_record* s = n >= 0 ? g_StockTable->GetStockByIndex(n) : nullptr;
  if (s) OpenSecurityIfAllowed(s->code, s->market, nullptr, 0, 0, nullptr);
}

// The base method is not called, so Enter opens the selected security and leaves this window open.
void CCompRankDlg::OnOK() { OpenSelected(); }

void CCompRankDlg::OnCancel() {
  KillTimer(kRankTimerId);
  // The frame destroys and deletes the window (its handle names it).
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, UM_MODELESS_CLOSED, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

void CCompRankDlg::OnHqAnswer() {
  const hq_answer_header* headers[2] = {&g_HqAnswerHeader, &g_DsAnswerHeader};
  for (const hq_answer_header* h : headers) {
    // The cast matters for ids above 32767: a stored -5 has to compare as 65531. Zero means that
    // no request has been made yet.
    if (requestId == 0 || h->req_id != (unsigned short)requestId) continue;
    short slot = 0, sub = 0;
    SplitUnitTag((short)h->tag, &slot, &sub);
    if (slot == 0 && m_unit) m_unit->ProcessMsg(UM_HQ_ANSWER, (WPARAM)(std::uint8_t)sub, 0);
  }
}

LRESULT CCompRankDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: Arrange(); break;
    case WM_PAINT: {
      CPaintDC dc(this);
      CUnitPaintScope scope(&dc);
      RECT rc;
      GetClientRect(&rc);
      dc.FillSolidRect(0, 0, rc.right - rc.left, kStripHeight, SchemeColor(0));
      if (m_unit) m_unit->ProcessMsg(WM_PAINT, 0, 0);
      return 0;
    }
    // Reporting the background as erased avoids flicker; WM_PAINT fills the strip and the unit
    // paints below it.
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
      if (wParam == kRankTimerId && m_unit) {
        m_unit->ProcessMsg(WM_TIMER, kRankTimerId, 0);
        Invalidate(FALSE);
        return 0;
      }
      break;
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_RBUTTONDOWN:
      if (m_unit) m_unit->ProcessMsg(message, wParam, lParam);
      Invalidate(FALSE);
      return 0;
    case WM_LBUTTONDBLCLK:
      // The unit handles the double click before OpenSelected asks it for its stock.
      if (m_unit) m_unit->ProcessMsg(message, wParam, lParam);
      OpenSelected();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        OpenSelected();
        return 0;
      }
      if (m_unit) m_unit->ProcessMsg(WM_KEYDOWN, wParam, lParam);
      Invalidate(FALSE);
      return 0;
    case UM_SET_REQUEST_ID:
      // An existing id is kept, so requests the unit sends for the same list share it.
      if (requestId == 0) requestId = (std::int16_t)MakeRequestId(&requestId, kCompRankOwner);
      g_ReqId = (unsigned short)requestId;
      return 0;
    case UM_HQ_ANSWER: OnHqAnswer(); Invalidate(FALSE); return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (HIWORD(wParam) == BN_CLICKED && (id == IDC_ONE_ROW || id == IDC_NINE)) {
        if (m_unit) {
          const int mode = id == IDC_ONE_ROW ? 2 : 1;
          m_unit->SetMode(mode);
          g_ZhSortStyle = mode;
          if (g_ZhSortStyleChanged) g_ZhSortStyleChanged(mode);
        }
        Invalidate(FALSE);
        // The click gave the focus to the button; taking it back lets the window receive the keys
        // again.
        setFocus();
        return 0;
      }
      if (id >= 3000 && id <= 3200) {
        ShowListType((int)id - 3000);
        return 0;
      }
      if (const int t = RankMarketCommandType(id); t >= 0) {
        ShowListType(t);
        return 0;
      }
      if (id == kRankSettingsCommand) {
        RunSettings();
        return 0;
      }
      break;
    }
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
