// The shared painting, export and mouse handling of the report grids.
#include "grid/report_grid.h"

#include <algorithm>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "controls/progress_wnd.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "platform/core/msgbox.h"
#include "platform/gui/window.h"

// Draws, exports and sorts a table whose columns, titles and cell texts come from overridable
// methods, with rows holding stock numbers. A paint message either writes the whole table to the
// export or runs Draw, which measures the font first because the sizes and the visible range
// depend on it. A click on a column title chooses the sort column, sorts, returns to the first row
// and redraws. Calculation is a scope object that marks the grid as calculating and holds the
// progress window and the busy guard.
CReportGrid::CReportGrid(int frozenColumns, const unit_create_info* info, int sortColumn, int descending)
    : CGridBase(frozenColumns, 1, info), m_sortColumn(sortColumn), m_descending(descending) {}

// Gives the left edge of a column, or 0 with width 0 when it is out of range or scrolled away.
// With 2 frozen columns and firstColumn 3, columns 2 to 4 are hidden and column 5 starts right
// after the frozen ones. Callers have to test the width.
int CReportGrid::GetColumnX(int column, int* width) {
  *width = 0;
  if (column < 0 || column >= ReportColumnCount()) return 0;
  const int frozen = frozenColumns;
  int x = numberColumnWidth;
  if (column < frozen) {
    for (int c = 0; c < column; ++c) x += ColumnWidth(c);
    *width = ColumnWidth(column);
    return x;
  }
  for (int c = 0; c < frozen; ++c) x += ColumnWidth(c);
  if (column < frozen + firstColumn) return 0;
  for (int c = frozen + firstColumn; c < column; ++c) x += ColumnWidth(c);
  *width = ColumnWidth(column);
  return x;
}

void CReportGrid::MeasureFont(CDC* dc) {
  const SIZE e = dc->GetTextExtent("试");
  // The columns are counted in Han characters, each two digits wide; with a
  // font whose digits are wider than half a Han character the cell takes
  // two digits, so that codes and prices keep inside their columns.
  const SIZE digits = dc->GetTextExtent("00");
  // With a Han character 14 wide and "00" 16 wide the unit is 16 + 2 = 18, and the number column
  // below becomes (int)39.6 = 39.
  charWidth = std::max(1, (int)std::max(e.cx, digits.cx) + 2);
  fontHeight = std::max(1, (int)e.cy);
  rowHeight = fontHeight + 7;
  titleLineHeight = fontHeight + 6;
  headerTextHeight = fontHeight + 6;
  headerHeight = 2 * fontHeight + 16;
  numberColumnWidth = (int)(2.2 * charWidth);
}

// Counts only scrolling columns that fit completely; one cut off by the right edge is not
// included.
void CReportGrid::CountVisibleColumns(int width) {
  visibleColumns = 0;
  int x = numberColumnWidth;
  for (int c = 0; c < frozenColumns; ++c) x += ColumnWidth(c);
  const int columns = ReportColumnCount();
  for (int c = frozenColumns + firstColumn; c < columns; ++c) {
    x += ColumnWidth(c);
    if (x > width) break;
    ++visibleColumns;
  }
}

CReportGrid::Calculation::Calculation(CReportGrid* report) : m_report(report) { m_report->m_calculating = true; }

// Runs on early returns too, so m_calculating cannot stay set. A busy guard still held is released
// after this body, when the members are destroyed.
CReportGrid::Calculation::~Calculation() {
  if (m_progress) m_progress->DestroyWindow();
  m_report->m_calculating = false;
}

void CReportGrid::Calculation::Begin(int range, int step, bool withProgress) {
  // Without an owner window there is no progress window, and CancelledAt then returns false for
  // each row.
  if (withProgress && m_report->owner && m_report->owner->GetSafeHwnd()) {
    m_progress = std::make_unique<CProgressWnd>();
    m_progress->GoModal("正在计算，请稍等...");
    m_progress->SetRange(0, range, step);
  }
  m_busy = std::make_unique<CCalcBusyGuard>();
}

void CReportGrid::Calculation::CloseProgress() { m_progress.reset(); }

void CReportGrid::Calculation::TellCancelled() {
  CloseProgress();
  AppMessageBox(m_report->owner ? m_report->owner->GetSafeHwnd() : nullptr, "计算被取消,报表数据不完整！",
                MB_ICONINFORMATION);
}

// Looks for a cancel at every tenth row only. TellCancelled drops the progress window, so later
// calls return false again: the caller must stop at the first true.
bool CReportGrid::Calculation::CancelledAt(int row) {
  if (row % 10 != 0 || !m_progress) return false;
  m_progress->SetPos(row);
  if (!m_progress->PeekAndPump(1)) return false;
  TellCancelled();
  return true;
}

void CReportGrid::Calculation::EndBusy() { m_busy.reset(); }

void CReportGrid::TakeDomain(int sector, int type) {
  // The base class sets listType and sectorId, which the name is taken from, so it has to run
  // first.
  CGridBase::SetDomain(sector, type);
  m_domainName = listType >= 0 && listType < 21 ? std::string(g_ListTypeNames[listType]) : GetDomainName(sectorId);
}

void CReportGrid::TitleOwner() {
  if (owner) owner->SetWindowText("报表分析-" + WindowName());
}

void CReportGrid::Show() {
  TitleOwner();
  ApplyColors();
  Redraw(2);
}

void CReportGrid::Draw(CDC* dc) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  dc->FillSolidRect(0, 0, width, height, g_ColorsExt[0]);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 0);
  // Needs the font selected above. The header and row heights it sets are used by the layout steps
  // that follow, so their order matters.
  MeasureFont(dc);
  AdjustSizes();
  const RECT d = GetDataRect();
  CountVisibleColumns(d.right - d.left);
  CalcVisibleRange();
  g_DrawKit.TextOutF(nullptr, dc, m_titleX, m_titleY, g_ColorsExt[3], "%s", TitleText().c_str());
  CPen pen(PS_SOLID, 1, g_ColorsExt[1]);
  CPen* oldPen = dc->SelectObject(&pen);
  dc->MoveTo(0, headerHeight - 1);
  dc->LineTo(d.right - d.left, headerHeight - 1);
  const int columns = ReportColumnCount();
  for (int c = 0; c < frozenColumns + columnsToDraw; ++c) {
    // Maps a drawing position to a column: with 2 frozen columns and firstColumn 3, position 1 is
    // column 1 and position 2 is column 5.
    const int column = c < frozenColumns ? c : c + firstColumn;
    // columnsToDraw may reach past the last column.
    if (column >= columns) break;
    DrawCellText(dc, -1, column, 0, ColumnTitle(column).c_str(), column == m_sortColumn ? g_ColorsExt[4] : g_ColorsExt[3],
                 0, 0, nullptr);
    DrawColumn(dc, column);
  }
  DrawRowLines(dc, d.right - d.left, g_ColorsExt[7], m_numberDigits);
  DrawAfterRows(dc, d.right - d.left);
  dc->SelectObject(oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CReportGrid::ExportRows(int* from, int* to) const {
  *from = 0;
  *to = rowCount;
}

LRESULT CReportGrid::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    // An export takes the rows ExportRows allows and all columns, whatever is scrolled into view,
    // and paints nothing.
    if (IsExporting()) {
      const int columns = ReportColumnCount();
      ExportPlainCell(TitleText());
      ExportEndLine();
      for (int c = 0; c < columns; ++c) ExportPlainCell(ExportTitle(c));
      ExportEndLine();
      int from = 0, to = 0;
      ExportRows(&from, &to);
      const int code = CodeColumn();
      for (int r = from; r < to; ++r) {
        for (int c = 0; c < columns; ++c) {
          // Only the code column goes through ExportCell; the others are written as plain cells.
          if (c == code) ExportCell(CellText(r, c));
          else ExportPlainCell(CellText(r, c));
        }
        ExportEndLine();
      }
      return 1;
    }
    // Too low to hold a table, but the message still counts as handled.
    if (rect.bottom - rect.top < 40) return 1;
    PaintInMemory([this](CDC* dc) { Draw(dc); });
    if (CDC* dc = BeginPaintDC()) {
      // The highlight is drawn on the window after the memory picture, so that picture does not
      // contain it.
      DrawRowHighlight(dc);
      EndPaintDC(dc);
    }
    redrawReason = 2;
    return 1;
  }
  return CGridBase::ProcessMsg(message, wParam, lParam);
}

void CReportGrid::OnLButtonDown(int x, int y) {
  const int local = y - rect.top;
  if (local >= headerHeight) {
    // With a header of 44 and rows of 21, a click 90 below the top gives (90 - 44) / 21 = 2, the
    // third visible row. The max guards the division while no font has been measured yet.
    const int r = (local - headerHeight) / std::max(1, rowHeight);
    if (topRow + r < rowCount) MoveHighlight(topRow + r);
    return;
  }
  if (!OnColumnTitles(local)) return;
  int hit = -1;
  const int columns = ReportColumnCount();
  for (int c = 0; c < columns; ++c) {
    int w = 0;
    const int cx = GetColumnX(c, &w);
    // Columns scrolled away report x = 0 and width 0; the width test keeps them from being hit.
    if (w > 0 && x - rect.left >= cx && x - rect.left < cx + w) {
      hit = c;
      break;
    }
  }
  if (hit < 0) return;
  ChooseSortColumn(hit);
  Sort();
  SetCurRow(0);
  Redraw(2);
}

// Column 0 is always ascending, a newly chosen column starts descending, and choosing the same one
// again reverses it.
void CReportGrid::ChooseSortColumn(int column) {
  if (column == 0) {
    m_sortColumn = 0;
    m_descending = 0;
  } else if (column != m_sortColumn) {
    m_sortColumn = column;
    m_descending = 1;
  } else {
    m_descending = !m_descending;
  }
}

// Sorts columns 0 and 1 here and returns false for the others, whose order the caller must produce
// itself.
bool CReportGrid::SortByCodeOrName() {
  std::int16_t* first = rows;
  // rowCount is limited to the size of the array before it is used as the end of the range.
  std::int16_t* last = rows + std::clamp(rowCount, 0, kGridRows);
  if (m_sortColumn == 0) {
    std::sort(first, last);
    m_descending = 0;
    return true;
  }
  if (m_sortColumn != 1) return false;
  auto key = [](std::int16_t no) {
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
    // The name may fill its field without a final zero. An unknown security gets an empty name and
    // so comes first in ascending order.
    return s ? std::string(s->name, strnlen(s->name, sizeof s->name)) : std::string();
  };
  std::stable_sort(first, last, [&](std::int16_t a, std::int16_t b) {
    const std::string ka = key(a), kb = key(b);
    const int cmp = std::memcmp(ka.data(), kb.data(), std::min(ka.size(), kb.size()));
    // When one name begins with the other the shorter is the smaller: "AB" comes before "ABC".
    const int r = cmp != 0 ? cmp : (int)ka.size() - (int)kb.size();
    if (r != 0) return m_descending ? r > 0 : r < 0;
    // Equal names stay in ascending stock number in both directions, which keeps the order
    // definite.
    return a < b;
  });
  return true;
}

std::string CReportGrid::MarkSorted(int column, std::string title) const {
  if (column == m_sortColumn) title += m_descending ? "↓" : "↑";
  return title;
}

void CReportGrid::DrawRowLines(CDC* dc, int width, COLORREF numberColour, int digits) {
  for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
    // The line lies on the last pixel row of its row: with a header of 44 and rows of 21 the first
    // is at y = 64. It uses the pen the caller has selected.
    const int y = headerHeight + (r + 1) * rowHeight - 1;
    dc->MoveTo(0, y);
    dc->LineTo(width, y);
    // The number ends 4 pixels before the column's edge, so a narrower column has no room for it.
    if (numberColumnWidth > 3)
      g_DrawKit.TextOutRightF(nullptr, dc, 0, headerHeight + r * rowHeight + (rowHeight - fontHeight) / 2, numberColour,
                              numberColumnWidth - 4, "%*d", digits, topRow + r + 1);
  }
}
