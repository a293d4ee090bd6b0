// Rows, geometry, moves, highlight, cells, children and export of the grids.
#include "grid/grid_base.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/draw_helpers.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/grid_tabs.h"
#include "data/industry_table.h"
#include "data/kbd_wizard.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "common/state/look_settings.h"

namespace {

// Keeps the state of a scrolling grid of securities and turns keys, scroll messages and domain
// changes into a new view. SetDomain fills rows with stock numbers, CalcVisibleRange derives from
// the geometry which of them show, and the move methods shift curRow and topRow. A key move inside
// the screen only inverts the highlight, while one that scrolls ends in Redraw, which runs the
// paint at once. Export runs the same paint with a file open to collect the cells. Create comes
// first, since SetRect and ApplyColors lay out the children it makes.
std::uint64_t SteadyMs() {
  return (std::uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// Milliseconds, shared by all grids and replaceable through SetClock. OnVScroll and OnHScroll
// subtract unsigned stamps, so a clock that ran backwards would give a huge difference and let the
// event through.
CGridBase::Clock g_clock = &SteadyMs;
// One time stamp for the scroll bars of every grid, from the start on.
std::uint64_t g_scrollStamp = SteadyMs();

// The width is read once, on the first call, and kept, so a later change of screen is not noticed.
// Without a primary screen it is 1024.
int ScreenWidth() {
  static const int width = [] {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
  }();
  return width;
}

std::string Utf8Field(const char* p, std::size_t n) { return GbkToUtf8(FieldText(p, n)); }

// Turns each doubled percent sign into a single one. Stepping past the sign that was kept stops it
// from pairing with the next: "%%%%" becomes "%%", not "%".
std::string Unpercent(const char* text) {
  std::string s = text ? text : "";
  for (std::size_t at = 0; (at = s.find("%%", at)) != std::string::npos; ++at) s.erase(at, 1);
  return s;
}

}  // namespace

void CGridBase::SetClock(Clock clock) { g_clock = clock ? clock : &SteadyMs; }

// Brings a remembered domain back to one that exists now. List type -1 means that sectorId picks
// the list; with another type the sector is dropped to -1. Sector ids from 1000 on, and ranges
// whose table is empty, fall back to type 6 without a sector. Either output pointer may be null.
void ClampDomain(int* listTypeOut, int* sectorIdOut, int listType, int sectorId) {
  if (listType == 19) listType = 6;
  if (listType != -1) sectorId = -1;
  if (listType == -1) {
    if (sectorId < 0) sectorId = 0;
    // Limits sectorId to the last entry of a table whose ids start at base: with three system
    // blocks, 650 becomes 600 + 3 - 1 = 602.
    const auto clampTo = [&](int count, int base) {
      if (count <= 0) {
        listType = 6;
        sectorId = -1;
      } else if (sectorId > base + count - 1) {
        sectorId = base + count - 1;
      }
    };
    // The ids 400 to 431 and 500 to 551 belong to fixed tables and are cut to constants;
    // GetDomainName uses the same limits, so the two must change together.
    if (sectorId < 400) clampTo(g_UserBlockCount, 0);
    else if (sectorId < 500) sectorId = std::min(sectorId, 431);
    else if (sectorId < 600) sectorId = std::min(sectorId, 551);
    else if (sectorId < 700) clampTo(g_SystemBlockCount, 600);
    else if (sectorId < 800) clampTo((int)g_LocalIndexBlocks.size(), 700);
    else if (sectorId < 1000) clampTo(g_IndustryTable ? (int)g_IndustryTable->industries.size() : 0, 800);
    else {
      listType = 6;
      sectorId = -1;
    }
  }
  // This comes last because it overrides whatever was worked out above.
  if (g_KbdOnlyHk) {
    listType = 15;
    sectorId = -1;
  }
  if (listTypeOut) *listTypeOut = listType;
  if (sectorIdOut) *sectorIdOut = sectorId;
}

CGridBase::CGridBase(int frozen, int tabBar, const unit_create_info* info)
    : CUnit(info), frozenColumns(frozen), hasTabBar(tabBar), sortNumeric(kGridRows * 8), sortText(kGridRows * 25),
      sortOther(kGridRows * 10) {
  // -1 stands for no stock, the same value that GetCurStock and RowAtY return.
  std::fill(std::begin(rows), std::end(rows), (std::int16_t)-1);
}

CGridBase::~CGridBase() {
  m_tabBar.reset();
  m_vScroll.reset();
  m_hScroll.reset();
}

// Makes the horizontal bar, the vertical bar and the tab bar in that order and returns 0 at the
// first that fails. The pointers after the failed one are then still null, which is why other
// methods test them. The tab bar starts with an empty rectangle; SetRect or ApplyColors places the
// children.
int CGridBase::Create(CWnd* ownerWnd, int left, int top, int right, int bottom, int tabArgument, int notifyValue) {
  m_gridRect = RECT{left, top, right, bottom};
  owner = ownerWnd;
  redrawReason = 1;
  m_hScroll = std::make_unique<CMyScrollBar>();
  if (!m_hScroll->Create(ownerWnd, kGridHScrollId)) return 0;
  m_hScroll->SetNotify(CMyScrollBar::kHorizontal, ownerWnd ? ownerWnd->GetSafeHwnd() : nullptr, UM_HSCROLLBAR,
                       notifyValue);
  m_vScroll = std::make_unique<CMyScrollBar>();
  if (!m_vScroll->Create(ownerWnd, kGridVScrollId)) return 0;
  m_vScroll->SetNotify(CMyScrollBar::kVertical, ownerWnd ? ownerWnd->GetSafeHwnd() : nullptr, UM_VSCROLLBAR,
                       notifyValue);
  m_tabBar = std::make_unique<CSwitchEx>(ownerWnd ? ownerWnd->GetSafeHwnd() : nullptr, ownerWnd);
  m_tabBar->SetStyle(0);
  if (!m_tabBar->Create(WS_CHILD | WS_VISIBLE, RECT{}, ownerWnd, kGridTabBarId)) return 0;
  m_tabBar->SetCallback(&GridTabMenuCallback);
  BuildTabBar(tabArgument);
  return 1;
}

// With keep set, r is ignored and the children are laid out again in the stored rectangle. The tab
// selection is set to -1 either way, so a caller who wants a tab selected calls SetTabSel
// afterwards.
void CGridBase::SetRect(RECT r, int keep) {
  if (!keep) {
    rect = r;
    m_gridRect = r;
  }
  LayoutChildren(nullptr, &m_gridRect);
  if (m_tabBar) m_tabBar->SetCurSel(-1);
}

void CGridBase::SetTabSel(int index) {
  if (m_tabBar) m_tabBar->SetCurSel(index);
}

// The grid less the bottom strip and, if there is one, the vertical bar. The limit of 0 applies to
// the edges and not to the size, so in a tiny grid the height can come out negative;
// CalcVisibleRange therefore tests it.
RECT CGridBase::GetDataRect() const {
  RECT r = m_gridRect;
  r.bottom = std::max(0, (int)r.bottom - kGridBottomStrip);
  if (!m_noVScroll) r.right = std::max(0, (int)r.right - kGridVScrollWidth);
  return r;
}

// Covers the header text above the number column only. With top 100, headerHeight 24,
// headerTextHeight 20 and no title line it runs from 104 to 124.
RECT CGridBase::GetHeaderRect() const {
  RECT r;
  r.left = m_gridRect.left;
  r.right = m_gridRect.left + numberColumnWidth;
  r.bottom = m_gridRect.top + (titleLineHeight > 0 ? titleLineHeight : headerHeight);
  r.top = r.bottom - headerTextHeight;
  return r;
}

int CGridBase::CalcTabWidth() {
  m_tabBarWidth = m_tabBar ? std::min(m_tabBar->GetTotalWidth(), ScreenWidth() - 64) : 0;
  return m_tabBarWidth;
}

void CGridBase::LayoutChildren(CWnd* insertAfter, const RECT* grid) {
  if (!m_tabBar || !m_hScroll || !m_vScroll || !grid) return;
  CalcTabWidth();
  const RECT g = *grid;
  const int width = g.right - g.left;
  if (hasTabBar) {
    // A fixed list gives its tab nearly the whole width, which leaves the horizontal bar one
    // pixel. Otherwise the tabs take what they need: 300 of 800 pixels leave 500 for the bar.
    const int w = m_fixedList ? width - 1 : std::min(width, m_tabBarWidth);
    m_tabBar->SetWindowPos(insertAfter, g.left, g.bottom - kGridBottomStrip, std::max(0, w), kGridBottomStrip, 0);
    m_tabBar->ShowWindow(SW_SHOW);
  } else {
    m_tabBar->SetWindowPos(insertAfter, 0, 0, 0, 0, 0);
  }
  // The width is read back from the tab bar instead of reusing w, so the scroll bar starts where
  // the tab bar really ends.
  RECT tab;
  m_tabBar->GetClientRect(&tab);
  const int tabRight = hasTabBar ? g.left + (tab.right - tab.left) : g.left;
  m_hScroll->MoveWindow(tabRight, g.bottom - kGridBottomStrip, std::max(0, (int)g.right - tabRight), kGridBottomStrip);
  m_hScroll->ShowWindow(SW_SHOW);
  if (m_noVScroll)
    m_vScroll->MoveWindow(0, 0, 0, 0);
  else
    m_vScroll->MoveWindow(g.right - kGridVScrollWidth, g.top, kGridVScrollWidth,
                          std::max(0, (int)g.bottom - kGridVScrollWidth - (int)g.top));
  m_vScroll->ShowWindow(SW_SHOW);
  m_hScroll->Redraw();
  m_vScroll->Redraw();
}

void CGridBase::ApplyColors() {
  const COLORREF bg = g_Colors[0];
  if (m_hScroll) {
    m_hScroll->SetColorScheme(0, 0, bg, 0);
    // The bars count columns and rows, not pixels, so a position is directly the index that
    // OnHScroll and OnVScroll store.
    m_hScroll->SetRange(0, std::max(0, columnCount - 1), FALSE);
    m_hScroll->SetPos(0, FALSE);
  }
  if (m_vScroll && !m_noVScroll) {
    m_vScroll->SetColorScheme(0, 0, bg, 0);
    m_vScroll->SetRange(0, std::max(0, rowCount - 1), FALSE);
    m_vScroll->SetPos(0, FALSE);
  }
  if (m_tabBar) {
    if (IsDarkColor(bg))
      m_tabBar->SetColorsAndFont(bg, 0x000080, 0x969696, 0x2D2D2D, bg, bg, 0xFFFF80, bg, 0x00006E, 15, "Arial");
    else
      m_tabBar->SetColorsAndFont(bg, bg, 0xD2D2D2, bg, SchemeColor(1), SchemeColor(9), SchemeColor(3), SchemeColor(9),
                                 SchemeColor(1), 15, "Arial");
  }
  LayoutChildren(nullptr, &m_gridRect);
}

// ---- domain -----------------------------------------------------------------

void CGridBase::SetDomain(int newSector, int newListType) {
  // Extended list types 50 to 99 are refused while g_DsEnabled is off. A refused domain leaves
  // listType and sectorId as they were, and the rows are then loaded from the old domain again.
  bool take = !(newListType >= 50 && newListType <= 99 && !g_DsEnabled);
  if (take) {
    // A fixed list accepts a real sector or a type from 50 on; other grids accept anything but the
    // pair -1, -1, which names no list.
    if (m_fixedList)
      take = (newListType == -1 && newSector != -1) || newListType >= 50;
    else
      take = !(newListType == -1 && newSector == -1);
  }
  if (take) {
    listType = newListType;
    sectorId = newSector;
  }
  rowCount = 0;
  // Types 100 to 199 have no stocks to fetch here: the rows are cleared and rowCount stays 0.
  if (listType >= 100 && listType <= 199) {
    listType = newListType;
    sectorId = newSector;
    std::fill(std::begin(rows), std::end(rows), (std::int16_t)-1);
  } else {
    // The clamp turns a negative answer into an empty list and keeps later loops over rows inside
    // the array.
    rowCount = std::clamp(GetStockList(sectorId, listType, rows), 0, kGridRows);
  }
  if (hasTabBar && m_tabBar) {
    SelectDomainTab(newListType, newSector);
    if (m_fixedList) {
      if (newSector >= 0) m_tabBar->SetItemText(0, GetDomainName(newSector).c_str(), "");
      m_tabBar->Invalidate();
    }
  }
}

void CGridBase::GetDomain(int* lt, int* sid) const {
  if (lt) *lt = listType;
  if (sid) *sid = sectorId;
}

// Uses the id ranges of ClampDomain and adds the blocks from 1000 on. An id outside its table
// gives an empty string: 602 needs at least three system blocks. Block and industry names from the
// loaded tables are converted from GBK to UTF-8.
std::string CGridBase::GetDomainName(int id) const {
  if (id >= 0 && id < 400) return id < g_UserBlockCount ? Utf8Field(g_UserBlocks[id].name, sizeof g_UserBlocks[id].name) : "";
  if (id >= 400 && id < 500) return id < 432 ? g_RegionNames[id - 400].name : "";
  if (id >= 500 && id < 600) return id < 552 ? g_IndustryNames[id - 500].name : "";
  if (id >= 600 && id < 700)
    return id - 600 < g_SystemBlockCount ? Utf8Field(g_SystemBlocks[id - 600].name, sizeof g_SystemBlocks[0].name) : "";
  if (id >= 700 && id < 800)
    return (std::size_t)(id - 700) < g_LocalIndexBlocks.size()
               ? Utf8Field(g_LocalIndexBlocks[(std::size_t)(id - 700)].name, sizeof g_LocalIndexBlocks[0].name)
               : "";
  if (id >= 800 && id < 1000)
    return g_IndustryTable && (std::size_t)(id - 800) < g_IndustryTable->industries.size()
               ? GbkToUtf8(g_IndustryTable->GetIndustryName(id - 800))
               : "";
  if (id >= 1000 && (std::size_t)(id - 1000) < g_HkBlocks.size())
    return Utf8Field(g_HkBlocks[(std::size_t)(id - 1000)].name, sizeof g_HkBlocks[0].name);
  return "";
}

// Finds the tab that belongs to a list type. The caller has to make sure that m_tabBar exists, as
// SetDomain does.
void CGridBase::SelectDomainTab(int lt, int sid) {
  const int leading = m_tabBar->GetLeadingItemCount();
  if (m_fixedList) {
    m_tabBar->SetCurSel(0);
    return;
  }
  if (lt == -1) return;   // a sector: the bar keeps its tab
  // A tab's position: its index less the unavailable tabs up to it.
  const auto positionOf = [](std::size_t index) {
    // Unavailable commands have no tab on the bar, so they are not counted: index 5 with two
    // unavailable tabs before it is position 3.
    int skipped = 0;
    for (std::size_t i = 0; i <= index; ++i) skipped += IsCommandUnavailable(g_GridTabs[i].command) ? 1 : 0;
    return (int)index - skipped;
  };
  int position = -1;
  if (lt >= 100) {
    position = sid;
  } else if (lt >= 50 && lt <= 99 && g_DsEnabled) {
    // The list type is an offset into g_DsMarkets, so 50 is the first market. An offset past the
    // table gives the id -1.
    const int mi = lt - 50;
    const int marketId = mi < g_DsMarketCount && mi < kMaxDsMarkets ? g_DsMarkets[mi].market_id : -1;
    for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups && position < 0; ++g) {
      bool member = false;
      // An id of 0 marks an unused slot of the group and must not match.
      for (int id : g_GuiMarkets[g].marketId) member = member || (id && id == marketId);
      if (member) {
        // The numbers of the generated group tabs are shifted by one when g_HasHkMarket is set, so
        // group 2 is looked up as 3.
        const int want = g_HasHkMarket ? g + 1 : g;
        for (std::size_t i = 0; i < g_GridTabs.size() && position < 0; ++i)
          if (g_GridTabs[i].generated && g_GridTabs[i].list_type == want) position = positionOf(i);
      }
      // No group tab was found, so a generated tab for the single market is tried. Its id is the
      // low byte of the command less 84: a low byte of 90 means market 6.
      if (position < 0)
        for (std::size_t i = 0; i < g_GridTabs.size() && position < 0; ++i)
          if (g_GridTabs[i].generated && (g_GridTabs[i].command & 0xFF) - 84 == marketId) position = positionOf(i);
    }
  } else if (lt >= 0) {
    for (std::size_t i = 0; i < g_GridTabs.size() && position < 0; ++i)
      if (!g_GridTabs[i].generated && g_GridTabs[i].list_type == lt && !IsCommandUnavailable(g_GridTabs[i].command))
        position = positionOf(i);
  }
  m_tabBar->SetCurSel(position + leading);
}

// ---- rows -------------------------------------------------------------------

std::int16_t CGridBase::GetCurStock() const {
  if (rowCount <= 0 || curRow < 0 || curRow >= rowCount || curRow >= kGridRows) return -1;
  return rows[curRow];
}

// Returns the count even when out is null, so a caller can ask for it first. The buffer must hold
// rowCount entries, at most kGridRows.
int CGridBase::CopyRows(std::int16_t* out) const {
  if (out && rowCount > 0) std::memcpy(out, rows, sizeof(std::int16_t) * (std::size_t)std::min(rowCount, kGridRows));
  return rowCount;
}

int CGridBase::SelectStock(const char* code, int mkt) {
  if (!g_StockTable || !code) return 0;
  const int n = g_StockTable->FindIndex(code, mkt);
  if (n < 0) return 0;
  for (int i = 0; i < rowCount && i < kGridRows; ++i)
    if (rows[i] == n) {
      curRow = i;
      // A row already on the screen keeps the view where it is; one above or below it becomes the
      // top row. lastRow is the value from the latest CalcVisibleRange.
      if (i <= topRow || i > lastRow) topRow = i;
      Redraw(1);
      if (m_vScroll) m_vScroll->SetPos(curRow, TRUE);
      return 1;
    }
  return 0;
}

// Neither checks the row against rowCount nor repaints; both are left to the caller.
void CGridBase::SetCurRow(int row) {
  topRow = curRow = row;
  if (m_vScroll) m_vScroll->SetPos(row, TRUE);
}

void CGridBase::SetFirstColumn(int column) {
  if (column < 0) return;
  firstColumn = column;
  if (m_hScroll) m_hScroll->SetPos(column, TRUE);
}

// Returns the stock number, not the row index. With the grid at 100, a header of 30, rows of 20
// and topRow 40, y = 175 gives (175 - 130) / 20 = 2 and so rows[42]. A partly shown last row is
// not counted in visibleRows and gives -1.
std::int16_t CGridBase::RowAtY(int, int y) const {
  const int first = m_gridRect.top + headerHeight;
  if (y < first || rowHeight <= 0) return -1;
  const int r = (y - first) / rowHeight;
  if (r >= visibleRows) return -1;
  const int i = topRow + r;
  return i >= 0 && i < rowCount && i < kGridRows ? rows[i] : (std::int16_t)-1;
}

// Works out the shown rows and columns from the heights, topRow and firstColumn. visibleColumns
// must be set beforehand, as it is only cut here, never measured.
int CGridBase::CalcVisibleRange() {
  m_dataRect = GetDataRect();
  const int h = (int)(m_dataRect.bottom - m_dataRect.top) - headerHeight;
  visibleRows = rowHeight > 0 && h > 0 ? h / rowHeight : 0;
  // A cut-off row is drawn only if it lacks at most two pixels. With rows of 20, a height of 418
  // shows 20 full rows and draws a 21st, while 410 leaves the rest blank.
  noPartialRow = rowHeight > 0 && h > 0 && h % rowHeight < rowHeight - 2 ? 1 : 0;
  // Near the end of the list fewer rows remain than fit: with 100 rows and topRow 90, visibleRows
  // becomes 10 and lastRow 99.
  if (topRow + visibleRows >= rowCount) {
    visibleRows = std::max(0, rowCount - topRow);
    noPartialRow = 1;
  }
  lastRow = topRow + visibleRows - 1;
  if (lastRow < 0) lastRow = -1;
  noPartialColumn = 0;
  if (firstColumn + visibleColumns >= columnCount) {
    visibleColumns = std::max(0, columnCount - firstColumn);
    noPartialColumn = 1;
  }
  lastColumn = std::max(0, firstColumn + visibleColumns - 1);
  rowsToDraw = visibleRows + (noPartialRow ? 0 : 1);
  columnsToDraw = visibleColumns + (noPartialColumn ? 0 : 1);
  return rowsToDraw;
}

// ---- moves ------------------------------------------------------------------

void CGridBase::Redraw(int reason) {
  // Paints synchronously through ProcessMsg, so topRow, curRow and firstColumn must have their new
  // values before the call. The moves in this class pass 1 for rows, 2 for columns and 0 for a new
  // page of a paged grid.
  redrawReason = reason;
  pendingRedraw = reason;
  ProcessMsg(WM_PAINT, 0, 0);
}

// The highlight is drawn by XOR, so the first call erases it at the old row and the second shows
// it at the new one; curRow has to change between them. This holds only while topRow stays the
// same. Without a device context just curRow moves.
void CGridBase::MoveHighlight(int row) {
  CDC* dc = owner ? owner->GetDC() : nullptr;
  if (dc) DrawRowHighlight(dc);
  curRow = row;
  if (dc) {
    DrawRowHighlight(dc);
    owner->ReleaseDC(dc);
  }
}

// A highlight below the visible rows, as after shrinking the window, first returns to the last
// visible one. At the top of the screen a paged grid wraps to the bottom of the same page, while
// others scroll by one: topRow and curRow 40 both become 39.
void CGridBase::RowUp() {
  const int c = curRow, t = topRow, l = lastRow;
  if (c > l) MoveHighlight(l);
  else if (c == 0) {
    if (Paged()) MoveHighlight(l);
  } else if (c == t) {
    if (Paged()) MoveHighlight(l);
    else {
      --topRow;
      --curRow;
      Redraw(1);
    }
  } else {
    MoveHighlight(c - 1);
  }
}

// Mirrors RowUp, but the very last row of the list stays put, in a paged grid too.
void CGridBase::RowDown() {
  const int n = rowCount, c = curRow, t = topRow, l = lastRow;
  if (c > l) MoveHighlight(l);
  else if (c == n - 1) {
  } else if (c == l) {
    if (Paged()) MoveHighlight(t);
    else {
      ++curRow;
      ++topRow;
      Redraw(1);
    }
  } else {
    MoveHighlight(c + 1);
  }
}

void CGridBase::PageDown() {
  const int n = rowCount, c = curRow, l = lastRow, v = visibleRows;
  if (c > l) {
    MoveHighlight(l);
    return;
  }
  if (l == n - 1) {
    if (v == n) {
      MoveHighlight(n - 1);
      return;
    }
    topRow = curRow = 0;   // wrap to the start
  } else {
    // The highlight keeps its place on the screen: rows 20 to 39 with curRow 25 become topRow 40
    // and curRow 45. On a short last page it stops at the final row.
    topRow = l + 1;
    curRow = std::min(c + v, n - 1);
  }
  if (Paged()) {
    compareFlag = 0;
    Redraw(0);
  } else {
    Redraw(1);
  }
}

void CGridBase::PageUp() {
  const int n = rowCount, c = curRow, t = topRow, l = lastRow, v = visibleRows;
  const RECT d = GetDataRect();
  // The full page height is measured afresh because visibleRows is cut at the end of the list:
  // with ten rows left on a screen of 20, going up must still move by 20.
  const int h = rowHeight > 0 ? ((int)(d.bottom - d.top) - headerHeight) / rowHeight : 0;
  if (c > l) {
    MoveHighlight(l);
    return;
  }
  if (t == 0) {
    // With the whole list on the screen there is no page to turn, so only the highlight moves to
    // the first row.
    if (v == n) {
      MoveHighlight(0);
      return;
    }
    topRow = curRow = std::max(0, n - v);   // wrap to the last page
  } else if (t - h <= 0) {
    topRow = curRow = 0;
  } else {
    topRow = t - h;
    curRow = c - h;
  }
  if (Paged()) {
    compareFlag = 0;
    Redraw(0);
  } else {
    Redraw(1);
  }
}

// Row keys paint inside the methods they call, so only the vertical bar is updated at the end.
// Column keys just change firstColumn here and share one redraw, skipped if the column did not
// change.
void CGridBase::OnKeyDown(UINT key, int ctrl, int) {
  const int before = firstColumn;
  bool columnMove = false, alwaysRedraw = false;
  switch (key) {
    case VK_PRIOR: PageUp(); break;
    case VK_NEXT: PageDown(); break;
    case VK_UP: RowUp(); break;
    case VK_DOWN: RowDown(); break;
    case VK_HOME:
      if (ctrl) {
        if (topRow == 0) MoveHighlight(0);
        else {
          topRow = curRow = 0;
          if (Paged()) compareFlag = 0;
          Redraw(1);
        }
      } else {
        firstColumn = 0;
        columnMove = true;
      }
      break;
    case VK_END:
      if (ctrl) {
        if (lastRow == rowCount - 1) MoveHighlight(rowCount - 1);
        else {
          topRow = curRow = rowCount - 1;   // the last row alone at the top
          if (Paged()) compareFlag = 0;
          Redraw(1);
        }
      } else {
        firstColumn = lastColumn = std::max(0, columnCount - 1);
        columnMove = true;
      }
      break;
    case VK_LEFT:
      if (ctrl) {
        // Returns at once, so the shared redraw and the bar update below are not run for this key.
        PageLeft();
        return;
      }
      if (firstColumn > 0) {
        --firstColumn;
        --lastColumn;
      }
      columnMove = true;
      break;
    case VK_RIGHT:
      if (ctrl) {
        // The column after the last visible one comes to the left edge: with lastColumn 7 of 30,
        // firstColumn becomes 8. At the end it stays on the final column.
        firstColumn = std::max(0, std::min(lastColumn + 1, columnCount - 1));
        alwaysRedraw = true;
      } else if (columnCount != firstColumn + 1) {
        ++firstColumn;
        ++lastColumn;
      }
      columnMove = true;
      break;
    default: return;
  }
  if (columnMove) {
    if (alwaysRedraw || firstColumn != before) Redraw(2);
    if (m_hScroll) m_hScroll->SetPos(firstColumn, TRUE);
  } else if (m_vScroll) {
    m_vScroll->SetPos(curRow, TRUE);
  }
}

void CGridBase::OnKeyDownPaged(UINT key, int, int) {
  // PageUp and PageDown paint a paged grid with reason 0; this adds the paint with reason 1, as
  // NextPage does for itself.
  if ((key == VK_PRIOR || key == VK_NEXT) && Paged()) Redraw(1);
}

void CGridBase::NextPage() {
  if (visibleRows == rowCount) return;
  // From the last row it starts again at the top by way of Ctrl+Home, which also sets the scroll
  // bar.
  if (curRow == rowCount - 1) {
    OnKeyDown(VK_HOME, 1, 0);
    return;
  }
  PageDown();
  if (m_vScroll) m_vScroll->SetPos(curRow, TRUE);
  if (Paged()) Redraw(1);
}

void CGridBase::OnVScroll(int position, int) {
  const std::uint64_t now = g_clock();
  // Events less than 30 ms after the last accepted one are dropped. The stamp is shared, so
  // scrolling one bar also holds back the other one and those of other grids.
  if (now - g_scrollStamp < 30) return;   // the bar keeps its thumb where the user left it
  g_scrollStamp = now;
  // Keeps the distance between highlight and top row, so it must run before topRow changes: topRow
  // 10, curRow 14 and position 50 give 54, or 51 in a list of 52 rows.
  curRow = std::min(curRow + position - topRow, rowCount - 1);
  topRow = position;
  Redraw(1);
  if (m_vScroll) m_vScroll->SetPos(position, TRUE);
}

void CGridBase::OnHScroll(int position, int) {
  const std::uint64_t now = g_clock();
  if (now - g_scrollStamp < 30) return;
  g_scrollStamp = now;
  firstColumn = position;
  Redraw(2);
  if (m_hScroll) m_hScroll->SetPos(position, TRUE);
}

// ---- drawing ----------------------------------------------------------------

int g_GridLongHighLine = 0;

namespace {
bool g_shortPaint = true;
}
void CGridBase::SetShortPaint(bool on) { g_shortPaint = on; }
bool CGridBase::ShortPaint() { return g_shortPaint; }

// Drawing twice with the same state restores the pixels, which MoveHighlight relies on. Anything
// that changes the geometry between two calls would leave remains of the old highlight.
void CGridBase::DrawRowHighlight(CDC* dc) {
  if (!dc || rowCount <= 0) return;
  const RECT d = GetDataRect();
  const int dataWidth = d.right - d.left, dataHeight = d.bottom - d.top;
  int w = dataWidth;
  // If the last column is shown, the highlight ends at its right edge instead of running on over
  // the empty part.
  if (columnCount == lastColumn + 1) {
    int cw = 0;
    const int x = GetColumnX(lastColumn + frozenColumns, &cw);
    w = x + cw;
  }
  w = std::min(w, dataWidth);
  // The bottom line of the row: two rows below the top with a header of 30 and rows of 20 it is 3
  // * 20 + 30 - 1 = 89.
  const int y = (curRow - topRow + 1) * rowHeight + headerHeight - 1;
  if (y >= dataHeight) return;
  const int left = m_gridRect.left, top = m_gridRect.top;
  const int oldRop = dc->SetROP2(R2_XORPEN);
  if (g_GridLongHighLine) {
    // XOR of the two colours turns a pixel of scheme colour 0 into colour 23, and a second drawing
    // turns it back.
    CPen pen(PS_SOLID, 1, SchemeColor(0) ^ SchemeColor(23));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(left + numberColumnWidth + 1, top + y);
    dc->LineTo(left + w - 1, top + y);
    dc->SelectObject(old);
  } else {
    const int bw = w - 2, bh = rowHeight - 3;
    if (bw > 0 && bh > 0) {
      // The band's colour XORed over the row.
      CBrush band(SchemeColor(10) ^ SchemeColor(21));
      const int saved = dc->SaveDC();
      dc->SelectObject(&band);
      dc->PatBlt(left + 1, top + y - rowHeight + 2, bw, bh, PATINVERT);
      dc->RestoreDC(saved);
    }
  }
  dc->SetROP2(oldRop);
}

// row counts from the top of the screen, and -1 is the header line. Coordinates are relative to
// the grid's corner, unlike DrawRowHighlight, which adds m_gridRect itself.
void CGridBase::DrawCellText(CDC* dc, int row, int column, int vertical, const char* text, COLORREF colour, int indent,
                             int fit, const security_record* marked) {
  if (!dc) return;
  int w = 0;
  int x = GetColumnX(column, &w);
  if (w <= 0) return;
  const std::string shown = Unpercent(text);
  if (row == -1) {
    if (fit) g_DrawKit.TextOutFitF(nullptr, dc, x + 2, headerTextHeight + 2, colour, "%s", shown.c_str());
    else g_DrawKit.TextOutRightF(nullptr, dc, x + 2, headerTextHeight + 2, colour, w - 3, "%s", shown.c_str());
    return;
  }
  // vertical 0 centres one line, 1 and 2 are the upper and lower of two. With rows of 40, a font
  // of 16 and a header of 30, the first row's text starts at 42, 34 or 46.
  int y = row * rowHeight + (rowHeight - fontHeight) / 2 + headerHeight;
  if (vertical == 1) y = row * rowHeight + (rowHeight - 2 * fontHeight) / 2 + headerHeight;
  if (vertical == 2) y = row * rowHeight + rowHeight / 2 + headerHeight - 4;
  const RECT d = GetDataRect();
  if (x + w >= (int)(d.right - d.left) + 3) return;   // a cell past the data area is not drawn
  if (indent) x += 5;
  SIZE drawn{0, 0};
  if (fit) g_DrawKit.TextOutFitF(&drawn, dc, x, y, colour, "%s", shown.c_str());
  else g_DrawKit.TextOutRightF(&drawn, dc, x, y, colour, indent ? 0 : w - 5, "%s", shown.c_str());
  if (marked) DrawStockMarkIcon(marked, dc, x + drawn.cx, y - 2, rect.left, rect.top, owner);
}

void CGridBase::DrawCellTextF(CDC* dc, int row, int column, int vertical, COLORREF colour, const char* format, ...) {
  // Formatted text is cut at 80 bytes, and a null format leaves it empty. Outer spaces are
  // trimmed, so padding from a field width does not shift the cell.
  char buf[81] = {};
  va_list ap;
  va_start(ap, format);
  if (format) std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  std::string s = buf;
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  DrawCellText(dc, row, column, vertical, s.c_str(), colour, 0, 0, nullptr);
}

void CGridBase::DrawCellNumber(CDC* dc, int row, int column, int vertical, float value, int decimals, COLORREF colour,
                               int suffixKind) {
  // Decimals 0, 1, 3, 4 and 5 as they are; any other count shows 2.
  const int shown = decimals == 0 || decimals == 1 || (decimals >= 3 && decimals <= 5) ? decimals : 2;
  char text[96];
  FormatFloatFixed(text, sizeof text, value, shown, 20);
  // Limits the number to 20 characters before the suffix is appended to it in the same buffer.
  text[20] = 0;
  FormatValueSuffix(suffixKind, value > 0.0001f, text, 80);
  DrawCellText(dc, row, column, vertical, text, colour, 0, 0, nullptr);
}

void CGridBase::DrawCellPrice(CDC* dc, int row, int column, int vertical, float value, float reference, int decimals,
                              int suffixKind) {
  DrawCellNumber(dc, row, column, vertical, value, decimals, UpDownColor(value, reference), suffixKind);
}

void CGridBase::HideTabs() {
  if (m_tabBar) {
    m_tabBar->MoveWindow(0, 0, 0, 0);
    m_tabBar->ShowWindow(SW_HIDE);
  }
}

// ---- export -----------------------------------------------------------------

int CGridBase::ExportToFile(const char* path, int quoting) {
  m_exportLine.clear();
  auto file = std::make_unique<CAtomicFile>();
  if (!path || !file->Open(path)) {
    const std::string reason = std::strerror(errno ? errno : EIO);
    AppMessageBox(nullptr, ("文件创建错误!\n" + reason).c_str(), MB_ICONWARNING);
    return 0;
  }
  // The export methods do nothing while this is null, so setting it is what makes the coming paint
  // write cells.
  m_exportFile = std::move(file);
  m_exportFailed = false;
  spreadsheetQuoting = quoting;
  redrawReason = 2;
  // Both ways return only after the paint is done, so the cells have been collected when the next
  // line runs.
  if (owner) owner->SendMessage(WM_PAINT, 0, 0);
  else ProcessMsg(WM_PAINT, 0, 0);
  if (!m_exportLine.empty()) ExportEndLine();
  const bool ok = !m_exportFailed && m_exportFile->Commit();
  // Saved before the file object is destroyed, since its cleanup may overwrite errno and the
  // message would name the wrong reason.
  const int saved = errno;
  m_exportFile.reset();   // an uncommitted temporary is removed
  if (!ok) {
    AppMessageBox(nullptr, ("文件创建错误!\n" + std::string(std::strerror(saved ? saved : EIO))).c_str(),
                  MB_ICONWARNING);
    return 0;
  }
  return 1;
}

void CGridBase::ExportCell(const std::string& textUtf8) {
  if (!m_exportFile) return;
  if (!m_exportLine.empty()) m_exportLine.push_back('\t');
  // The form ="000001" makes a spreadsheet take the value as text and keep the leading zeros of a
  // stock code.
  m_exportLine += spreadsheetQuoting ? "=\"" + textUtf8 + "\"" : textUtf8;
}

void CGridBase::ExportPlainCell(const std::string& textUtf8) {
  if (!m_exportFile) return;
  if (!m_exportLine.empty()) m_exportLine.push_back('\t');
  m_exportLine += textUtf8;
}

void CGridBase::ExportEndLine() {
  if (!m_exportFile) return;
  const std::string line = Utf8ToGbk(m_exportLine) + "\r\n";
  // The failure is remembered, not reported here: later lines are still written, but ExportToFile
  // then skips the commit.
  if (!m_exportFile->Write(line.data(), line.size())) m_exportFailed = true;
  m_exportLine.clear();
}
