// Printing the quote grid: what the screen shows, split into pages.
#include <algorithm>

#include <QImage>
#include <QString>

#include "common/app_msgbox.h"
#include "grid/hqgrid_unit.h"
#include "platform/core/msgbox.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"

// Fills each column page from the left until the next column would pass the room beside the fixed
// columns, which are repeated on each page. With room 200 and widths 100, 100 and 80, the first
// page holds two columns and the second holds one.
grid_print_layout MakeGridPrintLayout(int fixedWidth, const std::vector<int>& widths, int printableWidth,
                                      int screenRows, int printableHeight, int topMargin, int firstDataRowY,
                                      int rowHeight) {
  grid_print_layout l;
  const int room = printableWidth - fixedWidth;
  for (int i = 0; i < (int)widths.size();) {
    int used = 0, n = 0;
    // A column that ends exactly at the printable width still belongs to the page.
    while (i + n < (int)widths.size() && (n == 0 || used + widths[(std::size_t)(i + n)] <= room)) {
      used += widths[(std::size_t)(i + n)];
      ++n;
      if (used > room) break;   // a lone column wider than the page
    }
    l.pageFirst.push_back(i);
    l.pageCount.push_back(n);
    // The inner loop takes its first column whatever the width, so n is at least 1 here and the
    // outer loop ends.
    i += n;
  }
  if (l.pageFirst.empty()) {   // no scrollable column: the fixed ones alone
    l.pageFirst.push_back(0);
    l.pageCount.push_back(0);
  }
  // Height 1000, margin 20, header 30 and rows of 20 give 950 / 20 = 47 rows. The minimum of 1
  // also protects the division below.
  l.rowsPerPage = rowHeight > 0 ? std::max(1, (printableHeight - topMargin - firstDataRowY) / rowHeight) : 1;
  l.screenRows = std::max(0, screenRows);
  // Rounds up: with 47 rows per page, 94 rows need 2 pages and 95 need 3. With no rows one page is
  // still printed.
  const int rowPages = l.screenRows > 0 ? (l.screenRows - 1) / l.rowsPerPage + 1 : 1;
  l.pages = (int)l.pageFirst.size() * rowPages;
  return l;
}

grid_print_layout CHqgridUnit::PreparePrint(SIZE pageSize) {
  int fixedWidth = numberColumnWidth;
  for (int c = 0; c < frozenColumns && c < (int)m_Columns.size(); ++c) fixedWidth += ColumnPixelWidth(m_Columns[c]);
  std::vector<int> widths;
  // firstColumn counts from the first scrollable column, so the frozen ones are added to get an
  // index into m_Columns.
  const int firstScroll = frozenColumns + firstColumn;
  for (int c = firstScroll; c < (int)m_Columns.size() && c < firstScroll + std::max(columnsToDraw, visibleColumns); ++c)
    widths.push_back(ColumnPixelWidth(m_Columns[c]));
  const int screenRows = std::min(rowsToDraw, std::max(0, rowCount - topRow));
  // One row height is passed as the top margin; PrintPage leaves the same gap when it copies the
  // picture to the page.
  return MakeGridPrintLayout(fixedWidth, widths, (int)pageSize.cx, screenRows, (int)pageSize.cy, rowHeight,
                             headerHeight, rowHeight);
}

int CHqgridUnit::PrintPage(CDC* dc, SIZE pageSize, int page) {
  if (!dc) return 0;
  // The layout depends on topRow and firstColumn, so it must be taken before they are changed
  // below.
  const grid_print_layout l = PreparePrint(pageSize);
  if (page < 1 || page > l.pages) return 0;
  const int columnPages = (int)l.pageFirst.size();
  // Pages count from 1 and go across the columns before going down the rows: with 2 column pages,
  // page 3 is column page 0 of row page 1.
  const int colPage = (page - 1) % columnPages, rowPage = (page - 1) / columnPages;
  // The page is painted by the grid itself over a rectangle the size of the
  // page's columns and rows, then the screen state comes back.
  const RECT savedRect = m_gridRect;
  // These members are set for the page below or belong to the screen's paint state, so they are
  // saved as a group and put back after Draw.
  const int savedTop = topRow, savedFirst = firstColumn, savedCur = curRow, savedState = m_PaintState,
            savedMode = m_DrawMode, savedVisibleCols = visibleColumns, savedVisibleRows = visibleRows,
            savedRowsToDraw = rowsToDraw, savedColsToDraw = columnsToDraw, savedLast = lastRow,
            savedLastCol = lastColumn;
  int width = numberColumnWidth;
  for (int c = 0; c < frozenColumns && c < (int)m_Columns.size(); ++c) width += ColumnPixelWidth(m_Columns[c]);
  const int firstScroll = frozenColumns + firstColumn + l.pageFirst[(std::size_t)colPage];
  for (int k = 0; k < l.pageCount[(std::size_t)colPage] && firstScroll + k < (int)m_Columns.size(); ++k)
    width += ColumnPixelWidth(m_Columns[(std::size_t)(firstScroll + k)]);
  width = std::min(width, (int)pageSize.cx);
  // The last row page may hold fewer rows, and an empty grid gives 0.
  const int rowsHere = std::min(l.rowsPerPage, l.screenRows - rowPage * l.rowsPerPage);
  const int height = std::min((int)pageSize.cy - rowHeight, headerHeight + std::max(1, rowsHere) * rowHeight);
  // pageFirst is relative to the screen's first scrolled column, so it is added to firstColumn,
  // not assigned.
  firstColumn += l.pageFirst[(std::size_t)colPage];
  topRow += rowPage * l.rowsPerPage;
  curRow = topRow - 5;   // the highlight falls outside the page
  // The scroll bar width and the bottom strip are added to the rectangle but not to the bitmap, so
  // both fall outside the picture.
  m_gridRect = RECT{0, 0, width + kGridVScrollWidth, std::max(40, height) + kGridBottomStrip};
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, width, std::max(40, height));
  CBitmap* old = mem.SelectObject(&bmp);
  Draw(&mem, 1);
  // Rows beyond this page's share are blanked.
  if (rowsHere < l.rowsPerPage && headerHeight + rowsHere * rowHeight < height)
    mem.FillSolidRect(0, headerHeight + std::max(0, rowsHere) * rowHeight, width, height, RGB(255, 255, 255));
  dc->BitBlt(0, rowHeight, width, std::max(40, height), &mem, 0, 0, SRCCOPY);
  // The old bitmap goes back into the context before bmp is destroyed at the end of the method.
  mem.SelectObject(old);
  m_gridRect = savedRect;
  topRow = savedTop;
  firstColumn = savedFirst;
  curRow = savedCur;
  m_PaintState = savedState;
  m_DrawMode = savedMode;
  visibleColumns = savedVisibleCols;
  visibleRows = savedVisibleRows;
  rowsToDraw = savedRowsToDraw;
  columnsToDraw = savedColsToDraw;
  lastRow = savedLast;
  lastColumn = savedLastCol;
  return 1;
}

int CHqgridUnit::ExportPicture(const std::string& path) {
  HWND host = owner ? owner->GetSafeHwnd() : nullptr;
  if (listType >= 100 && !g_GridDebugMode) {
    AppMessageBox(host, "当前画面不支持导出!", MB_ICONINFORMATION);
    return 0;
  }
  const int w = std::max(1, (int)(m_gridRect.right - m_gridRect.left)),
            h = std::max(1, (int)(m_gridRect.bottom - m_gridRect.top));
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = mem.SelectObject(&bmp);
  mem.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
  const RECT saved = m_gridRect;
  // The bitmap starts at 0,0, so the grid is moved there for the drawing while keeping its size.
  m_gridRect = RECT{0, 0, w, h};
  Draw(&mem, 1);
  m_gridRect = saved;
  mem.SelectObject(old);
  const QImage image = bmp.GetImage();
  // An empty path, a missing image and a failed write all end in the same message and a result of
  // 0.
  if (path.empty() || image.isNull() || !image.save(QString::fromStdString(path), "BMP")) {
    AppMessageBox(host, "文件创建错误!", MB_ICONERROR);
    return 0;
  }
  return 1;
}
