// The Gann square dialog.
#include "units/fxt/gann_square_dlg.h"

#include <cstdio>
#include <cstring>

#include "common/draw_kit.h"
#include "data/stock_table.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/main_window.h"

// Turns the numbers in a 9 x 9 square into prices and lets the user pick one. BuildCellTexts
// writes the numbers as text, ComputeValues fills the price table, and CellNumber reads a number
// back from the text, so a selected cell leads to values[n - 1]. Paint also stores the cell
// rectangles that OnLeftButton searches, so a click finds no cell before the first paint. The
// constructor reads unit and kind from two globals and OnCancel writes them back.
std::int16_t g_GannKind = 0;
float g_GannUnit = 0.1f;

namespace {
constexpr COLORREF kMenuColour = RGB(240, 240, 240);
}

CGannSquareDlg::CGannSquareDlg(CWnd* parent) : CDialog(IDD, parent) {
  kind = (std::int16_t)(g_GannKind ? 1 : 0);
  unit = g_GannUnit;
  SetTitle("江恩正方(右键切换类型,改变参数后请按回车键)");
  SetInitialSize(460, 382);
}

BOOL CGannSquareDlg::OnInitDialog() {
  const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  m_startLabel.Create("起始点", WS_CHILD | WS_VISIBLE, RECT{4, 3, 46, 19}, this);
  m_start.Create(edit, RECT{48, 1, 118, 20}, this, IDC_START);
  m_unitLabel.Create("单位值", WS_CHILD | WS_VISIBLE, RECT{124, 3, 166, 19}, this);
  m_unit.Create(edit, RECT{168, 1, 238, 20}, this, IDC_UNIT);
  m_currentLabel.Create("当前值", WS_CHILD | WS_VISIBLE, RECT{244, 3, 286, 19}, this);
  m_current.Create(edit | ES_READONLY, RECT{288, 1, 358, 20}, this, IDC_CURRENT);
  m_kind.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, RECT{364, 0, 456, 200}, this, IDC_KIND);
  CDialog::OnInitDialog();
  BuildCellTexts();
  ComputeValues();
  selRow = selCol = 4;
  current = values[0];
  m_kind.AddString("阻力位");
  m_kind.AddString("支撑位");
  m_kind.SetCurSel(kind);
  UpdateData(FALSE);
  setFocus();
  return FALSE;
}

void CGannSquareDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_CURRENT, current);
  DDX_Text(dx, IDC_UNIT, unit);
  // The range check must follow the transfer of unit, as it tests the value just read. When it
  // fails, UpdateData(TRUE) returns false and the callers leave the price table as it was.
  DDV_MinMaxFloat(dx, unit, 0.0001f, 10000000.0f);
  DDX_Text(dx, IDC_START, start);
}

// The text is the only store of the layout, so the number is parsed from it. The result is 0 for a
// position outside the square, including the initial -1, so callers must test it before indexing
// with n - 1.
int CGannSquareDlg::CellNumber(int row, int col) const {
  if (row < 0 || row > 8 || col < 0 || col > 8) return 0;
  int n = 0;
  std::sscanf(cellTexts[row][col], "%d", &n);
  return n >= 1 && n <= 81 ? n : 0;
}

void CGannSquareDlg::BuildCellTexts() {
  std::memset(cellTexts, 0, sizeof cellTexts);
  int number[9][9] = {};
  if (layout == 0) {
    // Numbers rise up each column from the bottom: row 8, column 0 gives 9 * 1 - 8 = 1, and row 0,
    // column 8 gives 81.
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 9; ++c) number[r][c] = 9 * (c + 1) - r;
  } else {
    // The spiral: 1 in the centre; ring k starts right of the inner square's
    // bottom-right corner, runs up, left, down and right, and ends in its own
    // bottom-right corner with (2k + 1)^2.
    number[4][4] = 1;
    int n = 2;
    for (int k = 1; k <= 4; ++k) {
      // For k = 1 the bounds are 3 and 5: the right side gets 2 and 3, the top 4 and 5, the left 6
      // and 7, the bottom 8 and 9. Each side takes 2k cells, so four rings add 80 to the centre.
      const int lo = 4 - k, hi = 4 + k;
      for (int r = hi - 1; r >= lo; --r) number[r][hi] = n++;   // up the right side (from below the corner)
      for (int c = hi - 1; c >= lo; --c) number[lo][c] = n++;   // left along the top
      for (int r = lo + 1; r <= hi; ++r) number[r][lo] = n++;   // down the left side
      for (int c = lo + 1; c <= hi; ++c) number[hi][c] = n++;   // right along the bottom
    }
  }
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) std::snprintf(cellTexts[r][c], sizeof cellTexts[r][c], "%d", number[r][c]);
}

void CGannSquareDlg::ComputeValues() {
  // With start 10 and unit 0.1, index 4 (cell 5) holds 10.4 for kind 0 and 9.6 for kind 1.
  for (int i = 0; i < 81; ++i) values[i] = kind == 0 ? start + (float)i * unit : start - (float)i * unit;
}

// Enter recalculates and leaves the dialog open, because the base OnOK is not called.
void CGannSquareDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  ComputeValues();
  if (const int n = CellNumber(selRow, selCol)) current = values[n - 1];
  UpdateData(FALSE);
}

void CGannSquareDlg::OnCancel() {
  g_GannUnit = unit;
  g_GannKind = kind;
  CDialog::OnCancel();
}

void CGannSquareDlg::OnLeftButton(int x, int y) {
  if (!UpdateData(TRUE)) return;
  ComputeValues();
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      const RECT& q = cellRects[r][c];
      if (x >= q.left && x < q.right && y >= q.top && y < q.bottom) {
        selRow = r;
        selCol = c;
        if (const int n = CellNumber(r, c)) current = values[n - 1];
        BuildCellTexts();
        UpdateData(FALSE);
        Invalidate(FALSE);
        return;
      }
    }
}

void CGannSquareDlg::OnRightButton() {
  layout = layout ? 0 : 1;
  BuildCellTexts();
  Invalidate(FALSE);
}

void CGannSquareDlg::OnKindChanged() {
  kind = kind ? 0 : 1;
  m_kind.SetCurSel(kind);
  // OnOK returns early when the fields fail validation, so this call is what applies the new kind
  // in that case.
  ComputeValues();
  OnOK();
  Invalidate(FALSE);
}

void CGannSquareDlg::Paint() {
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kMenuColour);
  dc.SetBkMode(TRANSPARENT);
  // Edges are computed from the index in floating point, so rounding does not add up and
  // neighbours share an edge. At a client width of 460, column 1 runs from 51 to 102.
  const double cw = (client.right - client.left) / 9.0, ch = (client.bottom - client.top - kTop) / 9.0;
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      RECT q{(int)(c * cw), (int)(kTop + r * ch), (int)((c + 1) * cw), (int)(kTop + (r + 1) * ch)};
      cellRects[r][c] = q;
      const bool diagonal = r == c || r + c == 8;
      // The order sets the priority: selection, then diagonals, then the middle row and column.
      // The centre cell is on both and turns red unless selected.
      if (r == selRow && c == selCol) dc.FillSolidRect(&q, RGB(0, 255, 255));
      else if (diagonal) dc.FillSolidRect(&q, RGB(255, 0, 0));
      else if (r == 4 || c == 4) dc.FillSolidRect(&q, RGB(255, 255, 0));
      dc.Draw3dRect(&q, RGB(255, 255, 255), RGB(128, 128, 128));
      dc.SetTextColor(RGB(0, 0, 0));
      dc.TextOut((int)(q.left + cw / 3 - 0.5), (int)(q.top + ch / 3 - 0.5), cellTexts[r][c]);
    }
    g_DrawKit.DrawLineEx(&dc, 0, (int)(kTop + r * ch), client.right, (int)(kTop + r * ch), RGB(255, 255, 255), 0, 1);
    g_DrawKit.DrawLineEx(&dc, (int)(r * cw), kTop, (int)(r * cw), client.bottom, RGB(255, 255, 255), 0, 1);
  }
}

LRESULT CGannSquareDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_LBUTTONDOWN:
      OnLeftButton((short)LOWORD((std::uintptr_t)lParam), (short)HIWORD((std::uintptr_t)lParam));
      break;
    case WM_RBUTTONDOWN: OnRightButton(); return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_KIND && HIWORD(wParam) == CBN_SELCHANGE) {
        // The list shows the kind chosen; any other choice than the shown one switches.
        if (m_kind.GetCurSel() != kind) OnKindChanged();
        return 0;
      }
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void RunGannSquare(int stockNo) {
  HWND main = GetMainWindowHandle();
  CGannSquareDlg dlg(main ? CWnd::FromHandle(main) : nullptr);
  dlg.start = 0;
  if (security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr) {
    quote_record q{};
    g_StockTable->GetQuote(s, &q, nullptr, nullptr);
    // The quote starts zeroed, and a last price of 0.0001 or less counts as none, so the previous
    // close takes over.
    dlg.start = q.last > 0.0001f ? q.last : q.prev_close;
  }
  dlg.DoModal();
}
