// The standard quote page over time: securities, lists, history, zoom,
// keys, mouse, menu and view commands, and the quote refresh.
#include <QMdiSubWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/global_objects.h"
#include "common/view_switch.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/process.h"
#include "platform/gui/cursor.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"

namespace {

// Answers null while there is no stock table, so a record is tested before one of its fields is
// read.
security_record* Rec(int stock) { return g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr; }

// One row ties a view command number to the index security it opens; IndexPageStock looks the row
// up.
struct index_page {
  int command;
  const char* code;
  int market;
};
// Several commands share a security: 102, 105 and 106 open 999999, and 109, 112 and 113 open
// 399106. What tells these apart is the zstStyle that ApplyViewCommand sets: 3 for 105 and 112, 2
// for 106 and 113.
constexpr index_page kIndexPages[] = {
    {101, "000010", 1}, {102, "999999", 1}, {103, "999998", 1}, {104, "999997", 1}, {105, "999999", 1},
    {106, "999999", 1}, {107, "399004", 0}, {108, "399001", 0}, {109, "399106", 0}, {110, "399107", 0},
    {111, "399108", 0}, {112, "399106", 0}, {113, "399106", 0}, {114, "000016", 1}, {115, "000011", 1},
    {116, "399006", 0}, {117, "399101", 0}, {118, "000015", 1}, {119, "399300", 0},
};

}  // namespace

// ---- securities and lists ----

int CComView::PositionCount() const {
  // stockListCount of -1 means that no list is walked and positions run over the stock table
  // itself; 0 is a list that is empty. The count comes from m_fullList, as stockList holds one
  // block of the list only.
  if (stockListCount >= 0) return (int)m_fullList.size();
  if (!g_StockTable) return 0;
  // Stock numbers from 10000 up belong to a second number range with a count of its own; positions
  // within it start again at 0.
  if (mainStock >= 10000) return g_StockTable->DsCount();
  return g_StockTable->GetCount(10);
}

// The position is absolute, over the whole list or number range: with m_listBase 6000 and
// stockListPos 5 it is 6005, and with no list stock 10012 stands at 12. A mainStock of -1 counts
// as position 0.
int CComView::CurrentPosition() const {
  if (stockListCount >= 0) return m_listBase + stockListPos;
  return mainStock >= 10000 ? mainStock - 10000 : std::max<int>(0, mainStock);
}

// The reverse of CurrentPosition. With a list, a position outside it gives -1; without one nothing
// is checked, so the caller has to keep pos below PositionCount().
int CComView::StockAtPosition(int pos) const {
  if (stockListCount >= 0) return pos >= 0 && pos < (int)m_fullList.size() ? m_fullList[(std::size_t)pos] : -1;
  return mainStock >= 10000 ? 10000 + pos : pos;
}

// Keeps stockList loaded with the 6,000-entry block that holds the position. Position 6005 gives
// block 6000 and stockListPos 5. The block is copied when it changes or when nothing is loaded yet
// (stockListCount below 0). An empty list ends with count 0, which still counts as walking a list.
void CComView::SetListPosition(int absolute) {
  const int total = (int)m_fullList.size();
  absolute = std::clamp(absolute, 0, std::max(0, total - 1));
  const int base = absolute - absolute % 6000;
  if (base != m_listBase || stockListCount < 0) {
    m_listBase = base;
    const int n = std::min(6000, total - base);
    std::copy(m_fullList.begin() + base, m_fullList.begin() + base + std::max(0, n), stockList.begin());
    stockListCount = std::max(0, n);
  }
  stockListPos = absolute - m_listBase;
}

// Replaces the walked list; mainStock is left as it is. A count of -1 or a null list ends the
// walking, after which stepping goes over the stock table again.
void CComView::SetStockList(const std::int16_t* list, int count, int current, const void* state) {
  if (count == -1 || !list) {
    stockListCount = -1;
    m_fullList.clear();
    m_listBase = 0;
    return;
  }
  // The page holds 6,000 of the list at a time and pages in the rest as it walks past them.
  m_fullList.assign(list, list + std::max(0, count));
  // A state that is given must hold listState.size() bytes; without one the old state is cleared,
  // so that it does not stay with the new list.
  if (state) std::memcpy(listState.data(), state, listState.size());
  else std::fill(listState.begin(), listState.end(), 0);
  // The first entry equal to current wins where the list holds it twice; when it is not in the
  // list the walk starts at position 0.
  int at = 0;
  for (int i = 0; i < (int)m_fullList.size(); ++i)
    if (m_fullList[(std::size_t)i] == current) {
      at = i;
      break;
    }
  stockListCount = -1;   // reload the window
  // A base of -1 can never equal a computed block start, so SetListPosition copies the new entries
  // even if they fall in the block that was loaded before.
  m_listBase = -1;
  SetListPosition(at);
}

// Moves the walk to the given security without touching mainStock or the units. 1 also when no
// list is walked, as there is then nothing to move; 0 when the security is unknown or not in the
// list.
int CComView::SelectStockInList(int market, const char* code) {
  if (stockListCount < 0) return 1;
  const int n = g_StockTable && code ? g_StockTable->FindIndex(code, market) : -1;
  if (n < 0) return 0;
  for (int i = 0; i < (int)m_fullList.size(); ++i)
    if (m_fullList[(std::size_t)i] == n) {
      SetListPosition(i);
      return 1;
    }
  return 0;
}

// Hands out the loaded block, at most 6,000 entries, not the full list. A null out asks for the
// count alone, so a caller can size its buffer first.
int CComView::GetStockList(std::int16_t* out) {
  if (stockListCount < 0) return 0;
  if (out) std::copy(stockList.begin(), stockList.begin() + stockListCount, out);
  return stockListCount;
}

// Gathers the shown securities whose data are 21641 seconds old or more: at 30000 a stamp of 8359
// is taken and 8360 is not. which 1 tests the stat_arrival stamp, other values brief_arrival.
// Numbers from 10000 up and the special Shenzhen indexes are passed over, and a null out yields 0.
int CComView::CollectStaleStocks(int which, std::int16_t* out, int max) {
  std::vector<int> stocks;
  if (IsMultiPage()) {
    for (int i = 0; i < multiCount; ++i) stocks.push_back(multiStocks[i]);
  } else {
    stocks.push_back(mainStock);
    if (secondStock != -1) stocks.push_back(secondStock);
  }
  const int now = NowSeconds();
  int n = 0;
  for (int s : stocks) {
    security_record* r = s >= 0 && s < 10000 ? Rec(s) : nullptr;
    if (!r || IsSzSpecialIndex(r) || n >= max) continue;
    const int stamp = which == 1 ? r->stat_arrival : r->brief_arrival;
    if (now - stamp >= 21641 && out) out[n++] = (std::int16_t)s;
  }
  return n;
}

// Points the units at mainStock after it changed. The loop ends at the first empty slot, so units
// must fill the table from 0 without gaps. The stock travels as 16 unsigned bits, which turns -1
// into 65535.
void CComView::SetStockOnUnits(bool paint) {
  for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
    // Slot m_role[8] shows the second security and must keep it while the main one changes.
    if (secondStock != -1 && i == m_role[8]) continue;
    // With panel 0x600 the side panel shows the index that belongs to the security, not the
    // security itself.
    const int stock = (i == m_role[2] && panelCode == 0x600) ? MainIndexOf(mainStock) : mainStock;
    table.units[i]->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)stock, 0);
  }
  if (!paint) return;
  // m_role[1] is painted ahead of the other units; OnKeyUp and UM_RECONNECTED keep the same order.
  SendToUnit(m_role[1], WM_PAINT, 1, 0);
  for (int i = 0; i < table.unitCount && table.units[i]; ++i)
    if (i != m_role[1]) table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
}

// Moves the stock numbers the page holds to new ones after the table was renumbered. The full list
// and its loaded block are both mapped, as they are two copies of the same entries.
void CComView::RenumberStocks(const std::function<int(int)>& renumber) {
  if (!renumber) return;
  // A number stays as it was when it is negative (-1 means none) or when renumber gives nothing
  // that fits 0..32767, the range a 16-bit stock number can hold.
  auto map = [&](std::int16_t n) {
    const int m = n >= 0 ? renumber(n) : -1;
    return m >= 0 && m <= 32767 ? (std::int16_t)m : n;
  };
  const std::int16_t before = mainStock;
  mainStock = map(mainStock);
  if (secondStock != -1) secondStock = map(secondStock);
  for (std::int16_t& n : multiStocks) n = map(n);
  for (std::int16_t& n : m_fullList) n = map(n);
  for (int i = 0; i < stockListCount && i < (int)stockList.size(); ++i) stockList[(std::size_t)i] = map(stockList[(std::size_t)i]);
  // The units are told only when the number of the main security changed on a page that shows one
  // security.
  if (mainStock == before || IsMultiPage()) return;
  NewRequestRound();
  SetStockOnUnits(true);
}

// Shows the security named by g_CurrentCode and g_CurrentMarket, so a caller sets these two first.
// A code other than 0 is the page to build for it; 0 keeps the page kind and does as little
// rebuilding as the new security allows. An unknown security changes nothing.
void CComView::GoToStock(int code) {
  if (!g_StockTable) return;
  const int n = g_StockTable->FindIndex(g_CurrentCode.c_str(), g_CurrentMarket);
  if (n < 0) return;
  // A chart page code needs its panel and Level-2 parts; missing ones are filled with 0x100 and 1
  // before the code is used below.
  if (IsChartPage() && (!panelCode || !l2Code)) SetCodeParts(pageMode | (panelCode ? panelCode : 0x100) | (l2Code ? l2Code : 1));
  if (code) {
    code = AdjustPageCodeForLevel2(code, HasLevel2Data(Rec(n)));
    // The code of the page being left is kept, as ZoomToggle and ZoomOut read the mode and panel
    // to return to from it.
    savedPageCode = pageCode;
    SetCodeParts(code);
    mainStock = (std::int16_t)n;
    NewRequestRound();
    BuildPage(0);
    TellPageKind();
    return;
  }
  // A multi-stock page gives way to the single page of its kind: intraday cells lead to the
  // intraday page with panel 0x100, analysis cells to the analysis page with the saved panel if
  // the pad is pinned, else 0x500.
  if (IsMultiPage()) {
    mainStock = (std::int16_t)n;
    const int target = pageMode == PAGE_MULTI_INTRADAY ? (PAGE_INTRADAY | 0x100 | 1)
                                                       : (PAGE_ANALYSIS | (g_PinAssistPad ? PanelOf(savedPageCode) : 0x500) | 1);
    SetPageCode(AdjustPageCodeForLevel2(target, HasLevel2Data(Rec(n))), 0, 0);
    return;
  }
  // Both securities are compared before mainStock is overwritten. If one has Level-2 data and the
  // other has not, the page code changes with it and the units must be built again; otherwise it
  // is enough to send them the new stock.
  if (HasLevel2Data(Rec(n)) != HasLevel2Data(Rec(mainStock)) || HasHkLevel2Data(Rec(n)) != HasHkLevel2Data(Rec(mainStock))) {
    mainStock = (std::int16_t)n;
    SetCodeParts(AdjustPageCodeForLevel2(pageCode, HasLevel2Data(Rec(n))));
    NewRequestRound();
    BuildPage(0);
    return;
  }
  mainStock = (std::int16_t)n;
  NewRequestRound();
  SetStockOnUnits(true);
  UpdateTitleAndHistory();
}

// Names the view and its window after the main security and enters that security in the history.
void CComView::UpdateTitleAndHistory() {
  security_record* s = Rec(mainStock);
  const std::string name = s ? GbkToUtf8(FieldText(s->name, sizeof s->name)) : std::string();
  if (IViewRegistry* reg = GetViewRegistry(); reg && !name.empty()) reg->SetViewName(name.c_str(), this);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      sub->setWindowTitle(QString::fromStdString("组合图-" + name));
      break;
    }
  // No entry is made while HistoryStep is moving through the history, which would cut off the
  // entries ahead, nor while zoomed in from a multi page.
  if (!historyMoving && !zoomedIn && mainStock >= 0) {
    // A new security shown from the middle drops what lay ahead: with A, B, C and the position on
    // A, showing D leaves A, D and position 1.
    if (historyPos + 1 < (int)history.size()) history.resize((std::size_t)historyPos + 1);
    const bool sameAsLast = !history.empty() && history.back() == mainStock;
    const bool sameAsPos = historyPos >= 0 && historyPos < (int)history.size() && history[(std::size_t)historyPos] == mainStock;
    if (!sameAsLast && !sameAsPos) history.push_back(mainStock);
    historyPos = (int)history.size() - 1;
  }
  // The flag covers one move only; the next security shown is recorded again.
  historyMoving = 0;
}

// Goes delta entries back or forward; the clamp makes a step past either end a step to the present
// place, which does nothing.
void CComView::HistoryStep(int delta) {
  if (zoomedIn) return;
  const int to = std::clamp(historyPos + delta, 0, std::max(0, (int)history.size() - 1));
  if (to == historyPos || history.empty()) return;
  historyPos = to;
  // Must be set before the security is shown, since UpdateTitleAndHistory reads it to leave the
  // history as it stands.
  historyMoving = 1;
  security_record* s = Rec(history[(std::size_t)to]);
  if (!s) return;
  char text[32];
  // The choice text is the market number followed directly by the code: market 1 and code 600800
  // give "1600800".
  std::snprintf(text, sizeof text, "%d%s", (int)s->market, s->code);
  if (PageServices().executeKbdChoice) {
    PageServices().executeKbdChoice(0, text);
  } else {
    // Without the keyboard service the same is done by hand: GoToStock reads the globals, so they
    // are filled first.
    g_CurrentCode = std::string(FieldText(s->code, sizeof s->code));
    g_CurrentMarket = s->market;
    GoToStock(0);
  }
}

// Moves mainStock by n positions and starts a new request round. Units are not told here: the
// caller sends them the new stocks.
void CComView::StepStock(int n, bool forward) {
  const int count = PositionCount();
  if (count <= 0) return;
  const int pos = StepPosition(CurrentPosition(), n, count, forward);
  if (stockListCount >= 0) SetListPosition(pos);
  mainStock = (std::int16_t)StockAtPosition(pos);
  if (IsMultiPage()) {
    // The cells take the n positions from pos on and stop at the end of the list, so the last page
    // may be short: pos 18, n 9 and 20 positions give two cells. multiStocks is filled up to 50 at
    // most.
    multiCount = 0;
    for (int i = 0; i < n && pos + i < count && i < 50; ++i) multiStocks[multiCount++] = (std::int16_t)StockAtPosition(pos + i);
  }
  multiSel = 0;
  NewRequestRound();
}

// Fills the cells with the block of positions that holds the present one. Position 14 with nine
// cells gives block 9, the cells take 9 to 17 and multiSel is 5. mainStock then becomes the stock
// of the first cell, while multiSel still marks the one the user came from.
void CComView::FillMultiStocks() {
  const int cells = std::clamp(g_MultiNum, 1, 25);
  const int count = PositionCount();
  const int pos = CurrentPosition();
  const int block = pos - pos % cells;
  multiCount = 0;
  for (int i = 0; i < cells && block + i < count; ++i) multiStocks[multiCount++] = (std::int16_t)StockAtPosition(block + i);
  multiSel = (std::int16_t)(pos % cells);
  if (multiCount > 0) mainStock = multiStocks[0];
  // A walked list stands at the first cell too, so that paging goes on from the block.
  if (multiCount > 0 && stockListCount >= 0) SetListPosition(block);
}

// On the multi-period page the cells differ by period and periodSel marks one; on multi-stock
// pages multiSel does. The paint follows the mark so that the old and the new frame both change.
void CComView::MarkCells() {
  for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
    const int sel = (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) ? periodSel : multiSel;
    table.units[i]->ProcessMsg(UM_UNIT_SET_SELECTED, i == sel ? 1 : 0, 0);
    table.units[i]->ProcessMsg(WM_PAINT, 0, 0);
  }
}

// 0 when the cell is out of range or the page has no cells, and nothing changes then.
int CComView::SelectCell(int cell) {
  if (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) {
    if (cell < 0 || cell >= 6) return 0;
    periodSel = cell;
    // The periods form a ring of 8 of which six show, starting at periodBase: cell 5 with base 4
    // shows entry 9 % 8 = 1.
    newChartPeriod = g_MultiPeriods[(cell + periodBase) % 8];
  } else if (IsMultiPage()) {
    if (cell < 0 || cell >= multiCount) return 0;
    multiSel = (std::int16_t)cell;
  } else {
    return 0;
  }
  MarkCells();
  return 1;
}

// Puts a security into one cell; a cell out of range means the selected one. 0 when the security
// is unknown or the page has no cell to take it.
int CComView::PutStockInMultiPage(int market, const char* code, int cell) {
  const int n = g_StockTable && code ? g_StockTable->FindIndex(code, market) : -1;
  if (n < 0) return 0;
  if (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) {
    // The six charts of the multi-period page show one security, so it goes to each of them and
    // the cell argument is not used.
    mainStock = (std::int16_t)n;
    for (int i = 0; i < 6 && table.units[i]; ++i) {
      table.units[i]->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)n, 0);
      table.units[i]->ProcessMsg(UM_UNIT_SET_SELECTED, i == periodSel ? 1 : 0, 0);
      table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
    }
    return 1;
  }
  if (!IsMultiPage()) return 0;
  // With no cells the minimum comes out as -1, which the next line turns away.
  if (cell < 0 || cell >= multiCount) cell = std::min<int>(multiSel, multiCount - 1);
  if (cell < 0) return 0;
  multiStocks[cell] = (std::int16_t)n;
  if (stockListCount >= 0) {
    const int cur = CurrentPosition();
    // The walked list takes the change too, or paging away and back would bring the old security
    // again. Position 14, nine cells and cell 2 give 14 - 5 + 2 = 11.
    const int at = (cur - cur % std::max(1, g_MultiNum)) + cell;
    if (at >= 0 && at < (int)m_fullList.size()) {
      m_fullList[(std::size_t)at] = (std::int16_t)n;
      // The loaded block is a copy of m_fullList, so it is changed along with it when the place
      // lies inside.
      if (at >= m_listBase && at - m_listBase < stockListCount) stockList[(std::size_t)(at - m_listBase)] = (std::int16_t)n;
    }
  }
  SendToUnit(cell, UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)n, 0);
  SendToUnit(cell, WM_PAINT, 1, 0);
  multiSel = (std::int16_t)cell;
  MarkCells();
  return 1;
}

// ---- zoom ----

void CComView::ZoomToggle(int cell, int chosen) {
  const auto animate = [&](const RECT& from, const RECT& to) {
    if (PageServices().animateZoomRect) PageServices().animateZoomRect(GetSafeHwnd(), from, to);
  };
  if (IsMultiPage() || (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod)) {
    // A cell is enlarged only when it was chosen; a call with chosen 0 leaves the page as it is.
    if (!chosen) return;
    const bool multiPeriodPage = pageMode == PAGE_MULTI_ANALYSIS && multiPeriod;
    const int from = pageMode;
    if (!multiPeriodPage) {
      if (cell < 0 || cell >= multiCount) return;
      mainStock = multiStocks[cell];
      if (stockListCount >= 0) {
        const int cur = CurrentPosition();
        // The walk moves to the enlarged cell, so that paging on the single page goes on from this
        // security and not from the start of the block.
        SetListPosition((cur - cur % std::max(1, g_MultiNum)) + cell);
      }
    } else {
      if (cell < 0 || cell >= 6) return;
      newChartPeriod = g_MultiPeriods[(cell + periodBase) % 8];
    }
    // The panel of the new page comes from the code saved before the multi page, if the pad is
    // pinned; else 0x100 for intraday and 0x500 for analysis. Whether it is an intraday or an
    // analysis page follows the page being left.
    const int sMode = PageModeOf(savedPageCode), sPanel = PanelOf(savedPageCode);
    int target;
    if (multiPeriodPage) {
      target = PAGE_ANALYSIS | (g_PinAssistPad && sPanel ? sPanel : 0x500);
    } else if (sMode == PAGE_INTRADAY && sPanel == 0xA00) {
      // A saved intraday page with panel 0xA00 is not restored; the plain intraday page with panel
      // 0x100 comes instead.
      target = PAGE_INTRADAY | 0x100;
    } else if (sMode == PAGE_INTRADAY || sMode == PAGE_ANALYSIS) {
      const int mode = from == PAGE_MULTI_INTRADAY ? PAGE_INTRADAY : PAGE_ANALYSIS;
      target = mode | (g_PinAssistPad && sPanel ? sPanel : (mode == PAGE_INTRADAY ? 0x100 : 0x500));
    } else if (sMode == PAGE_MULTI_INTRADAY || sMode == PAGE_MULTI_ANALYSIS) {
      target = from == PAGE_MULTI_INTRADAY ? (PAGE_INTRADAY | 0x100) : (PAGE_ANALYSIS | 0x500);
    } else {
      target = PAGE_INTRADAY | 0x100;
    }
    animate(cell >= 0 && cell < kMaxUnits ? table.unitRects[cell] : pageRect, pageRect);
    // Asked after mainStock became the security of the cell, as its Level-2 data decide the final
    // code.
    target = AdjustPageCodeForLevel2(target | 1, HasLevel2Data(Rec(mainStock)));
    keepZoom = 1;
    zoomedIn = 1;
    SetPageCode(target, 0, 0);
    // Set again after the switch so that it holds whatever the switch did to it.
    // UpdateTitleAndHistory below then renames the window but records nothing.
    zoomedIn = 1;
    keepZoom = 0;
    UpdateTitleAndHistory();
    return;
  }
  // On a chart page the side panel can be enlarged to a full table page; panels other than 0x100
  // to 0x400 have no such page and are left alone.
  if (IsChartPage() && cell == m_role[2] && chosen) {
    int mode = 0;
    switch (panelCode) {
      case 0x100: mode = PAGE_TICKS; break;
      case 0x200: mode = PAGE_PRICE_VOLUME; break;
      case 0x300: mode = PAGE_TICK2; break;
      case 0x400: mode = PAGE_BIDASK; break;
      default: return;
    }
    animate(table.unitRects[cell], pageRect);
    keepZoom = 1;
    SetPageCode(mode, 0, 0);
    zoomedIn = 1;
    keepZoom = 0;
  }
}

// The way back from ZoomToggle, and from a chart to the multi pages. On an analysis page
// multiPeriod picks the target, so callers set it first: 1 for six periods of one security, 0 for
// several securities.
void CComView::ZoomOut() {
  if (pageMode == PAGE_ANALYSIS && multiPeriod) {
    periodBase = periodSel = 0;
    SetPageCode(PAGE_MULTI_ANALYSIS, 0, 0);
    return;
  }
  if (IsTablePage()) {
    static const int kPanelOfTable[4] = {0x100, 0x200, 0x300, 0x400};
    // The four table pages lie 0x10000 apart from PAGE_TICKS on, so the shift gives 0 to 3: the
    // third page gives 2 and returns to panel 0x300.
    const int k = (pageMode - PAGE_TICKS) >> 16;
    int mode = PageModeOf(savedPageCode);
    // A saved code that is no chart page cannot carry a side panel; the intraday page takes its
    // place.
    if (mode != PAGE_INTRADAY && mode != PAGE_ANALYSIS) mode = PAGE_INTRADAY;
    SetPageCode(mode | kPanelOfTable[k] | 1, 0, 0);
    zoomedIn = 0;
    return;
  }
  if (IsChartPage()) {
    g_MultiNum = g_MultiNumSetting;
    const int mode = pageMode == PAGE_INTRADAY ? PAGE_MULTI_INTRADAY : PAGE_MULTI_ANALYSIS;
    multiPeriod = 0;
    // multiStocks is filled before the page switches, from the position of the security now shown;
    // that one stays marked in its block.
    FillMultiStocks();
    RECT whole = pageRect;
    if (PageServices().animateZoomRect) PageServices().animateZoomRect(GetSafeHwnd(), whole, whole);
    SetPageCode(mode, 0, 0);
  }
}

// 1 when the key was used. The main unit is offered it first, so something open there closes
// before the page zooms out. With a second security the key goes to that security's unit only, and
// only while it is active.
int CComView::ProcessEscape() {
  if (secondStock == -1) {
    if (SendToUnit(0, WM_KEYDOWN, VK_ESCAPE, 0)) return 1;
    if (zoomedIn && !IsMultiPage()) {
      ZoomOut();
      return 1;
    }
    return 0;
  }
  if (activeUnit == m_role[8] && m_role[8] >= 0) return SendToUnit(m_role[8], WM_KEYDOWN, VK_ESCAPE, 0) ? 1 : 0;
  return 0;
}

// ---- the quote refresh ----

void CComView::BuildRefreshLists(char* home, int* nHome, unsigned char* ds, int* nDs) {
  *nHome = *nDs = 0;
  ++refreshRound;
  // Overlaid securities and underlying shares are asked for on every tenth round only; the shown
  // securities on each one.
  const bool tenth = refreshRound % 10 == 0;
  // An entry is 7 bytes: the market, then up to 6 characters of code padded with zeros and not
  // terminated when full. The limit of 50 matches the 350 bytes the caller provides.
  auto addHome = [&](security_record* s) {
    if (!s || *nHome >= 50) return;
    char* p = home + *nHome * 7;
    std::memset(p, 0, 7);
    p[0] = (char)s->market;
    std::memcpy(p + 1, s->code, strnlen(s->code, 6));
    ++*nHome;
  };
  // The second list has 10-byte entries, the market and up to 9 characters of code; 50 of them
  // fill the caller's 500 bytes. A null record is passed over, so a failed lookup can be handed
  // in.
  auto addDs = [&](security_record* s) {
    if (!s || *nDs >= 50) return;
    unsigned char* p = ds + *nDs * 10;
    std::memset(p, 0, 10);
    p[0] = (unsigned char)s->market;
    std::memcpy(p + 1, s->code, strnlen(s->code, 9));
    ++*nDs;
  };
  // Splits by number: from 10000 up to the second list, below it to the first. The first takes
  // markets 0 and 1 only and leaves out the special Shenzhen indexes.
  auto addStock = [&](int stock) {
    security_record* s = Rec(stock);
    if (!s) return;
    if (stock >= 10000) addDs(s);
    else if (!IsSzSpecialIndex(s) && (s->market == 0 || s->market == 1)) addHome(s);
  };
  if (IsMultiPage()) {
    for (int i = 0; i < multiCount; ++i) addStock(multiStocks[i]);
  } else {
    security_record* s = Rec(mainStock);
    if (s && mainStock >= 10000) {
      addDs(s);
      // The index panel 0x600 of such a security shows an index as well, so HSI is refreshed along
      // with it.
      if (s->category == 2 && panelCode == 0x600 && g_StockTable) addDs(g_StockTable->FindDsStock(27, "HSI"));
      if (tenth) CollectOverlayStocks(0, reinterpret_cast<char*>(ds), nDs, 1);
    } else if (s) {
      addStock(mainStock);
      if (tenth) {
        CollectOverlayStocks(0, home, nHome, 0);
        CollectUnderlyingShare(mainStock, home, nHome);
      }
    }
    // The second security is added after the main one and shares the same limits.
    if (*nHome < 50 && secondStock != -1 && m_role[8] >= 0) {
      addStock(secondStock);
      if (tenth) {
        CollectOverlayStocks(m_role[8], home, nHome, 0);
        CollectOverlayStocks(m_role[8], reinterpret_cast<char*>(ds), nDs, 1);
        CollectUnderlyingShare(secondStock, home, nHome);
      }
    }
  }
}

// Sends one round of quote requests for the shown securities. Nothing goes out when offline,
// during a download, or when both lists are empty.
void CComView::RefreshQuotes() {
  if (!g_Online || PageIsDownloading()) return;
  char home[50 * 7];
  unsigned char ds[50 * 10];
  int nHome = 0, nDs = 0;
  BuildRefreshLists(home, &nHome, ds, &nDs);
  if (nHome == 0 && nDs == 0) return;
  SendMessage(UM_SET_REQUEST_ID, 0, 0);
  // The tag and the protocol mode are globals that the requests below depend on, so they are set
  // just before. The mode goes back to 1 at the end, so that a 2 lasts for this round only.
  g_ReqTag = UM_PAGE_QUOTE_TAG;
  g_ProtocolMode = IsLevel2Enabled() ? 1 : 2;
  if (nHome && g_Online && g_HqProtocol) g_HqProtocol->ReqStockQuotes(reinterpret_cast<const stock_key7*>(home), nHome);
  if (nDs && g_DsOnline && PageServices().reqDsQuotes) PageServices().reqDsQuotes(ds, nDs);
  g_ProtocolMode = 1;
}

// ---- view commands ----

int CComView::PageCodeForViewCommand(int n) {
  // The present panel is kept only while the pad is pinned; a page without one counts as 0x100.
  // Otherwise each command opens with its standard panel, 0x100 for intraday and 0x500 for
  // analysis.
  const int keptPanel = panelCode ? panelCode : 0x100;
  const int l2 = l2Code ? l2Code : 1;
  int code = 0;
  if (n >= 101 && n <= 119) code = PAGE_INTRADAY | (g_PinAssistPad ? keptPanel : 0x100);
  else if (n == 300) code = PAGE_ANALYSIS | (g_PinAssistPad ? (keptPanel == 0xB00 ? 0x100 : keptPanel) : 0x500);
  else if (n >= 301 && n <= 322) code = PAGE_ANALYSIS | (g_PinAssistPad ? keptPanel : 0x500);
  else if (n == 501 || n == 506 || n == 507 || n == 508)
    code = PAGE_INTRADAY | (g_PinAssistPad ? (keptPanel == 0xA00 ? 0x100 : keptPanel) : 0x100);
  else if (n >= 502 && n <= 505) code = PAGE_TICKS + ((n - 502) << 16);
  else if (n == 900) code = PAGE_MULTI_INTRADAY;
  else if (n == 901) {
    // Command 901 works as a switch: on the analysis page with panel 0xA00 it leads back to an
    // ordinary panel, from anywhere else to 0xA00. 903 does the same with panel 0xC00 on the
    // present page.
    if (pageMode == PAGE_ANALYSIS && panelCode == 0xA00) code = g_PinAssistPad ? 0x20100 : 0x20500;
    else code = 0x20A00;
  } else if (n == 902) code = 0x10B00;
  else if (n == 903) code = (pageMode ? pageMode : PAGE_INTRADAY) | (panelCode == 0xC00 ? 0x100 : 0xC00);
  else return 0;
  // The two chart pages alone carry a Level-2 part in their code.
  if (PageModeOf(code) == PAGE_INTRADAY || PageModeOf(code) == PAGE_ANALYSIS) code |= l2;
  code = CompletePageCode(code);
  // Exactly one of the two ten-level switches on: adjusted at once.
  if (HasLevel2Data(Rec(mainStock)) && (g_L2OnIntraday != 0) != (g_L2OnAnalysis != 0))
    code = AdjustPageCodeForLevel2(code, 1);
  return code;
}

// -1 when the number is no index command or there is no stock table yet.
int IndexPageStock(int n) {
  for (const index_page& p : kIndexPages)
    if (p.command == n && g_StockTable) return g_StockTable->FindIndex(p.code, p.market);
  return -1;
}

// Applies what a view command changes besides the page code. 1 means that the security or the
// lightning mode changed and the caller should go through GoToStock, which builds the page anew; 0
// that setting the page code is enough.
int CComView::ApplyViewCommand(int n) {
  if (n >= 101 && n <= 119) {
    // An index missing from the table leaves the present security in place.
    if (const int s = IndexPageStock(n); s >= 0) mainStock = (std::int16_t)s;
    if (n == 105 || n == 112) zstStyle = 3;
    if (n == 106 || n == 113) zstStyle = 2;
    return 1;
  }
  if (n == 300) {
    newChartPeriod = g_DefPeriod;
    return 0;
  }
  if (n >= 301 && n <= 322) {
    // Numbers 301 and up choose an indicator only as far as the user's often-used ones reach: with
    // a count of 5, 301 to 305 set it and 306 to 322 just open the analysis page.
    if (n <= 300 + g_OftenUseZbCount) {
      newChartFormula = n;
      newChartPeriod = g_IndicatorPeriod;
    }
    return 0;
  }
  if (n == 501) {
    // The old mode is read before it is cleared: leaving the lightning mode asks for a rebuild, a
    // 501 in the normal mode does not. 508 below mirrors this.
    const int was = g_LightningMode;
    g_LightningMode = 0;
    g_PageTopLine = 0;
    return was == 1;
  }
  if (n == 506) zstStyle = 2;
  if (n == 507) zstStyle = 3;
  if (n == 508) {
    const int was = g_LightningMode;
    g_LightningMode = 1;
    g_PageTopLine = 1;
    zstStyle = 0;
    return was == 0;
  }
  if (n == 900) {
    multiSel = 0;
    g_MultiNum = g_MultiNumSetting;
    FillMultiStocks();
    return 0;
  }
  return 0;
}

void CComView::OnViewCommand(int n) {
  // Command 8 is the F8 key of the analysis chart; the page is switched first, so that unit 0 is
  // that chart when the key arrives.
  if (n == 8) {
    if (pageMode != PAGE_ANALYSIS) SetPageCode(PAGE_ANALYSIS | (g_PinAssistPad ? panelCode : 0x500) | 1, 0, 0);
    SendToUnit(0, WM_KEYDOWN, VK_F8, 0);
    return;
  }
  if ((n == 16 || n == 17 || n == 30) && IsChartPage() && table.units[0] && table.units[1]) {
    if (n == 16) SendToUnit(0, UM_ZST_SHOW_MINE);
    // 投资日记 is the main window's command (not a view command number).
    else if (n == 17) { if (HWND main = GetMainWindowHandle()) ::PostMessage(main, WM_COMMAND, 32977, 0); }
    else SendToUnit(1, 2263);
    return;
  }
  // On the analysis page 801 to 812 become host commands 4200 to 4211, 805 giving 4204. From
  // another page the period is set beforehand and the analysis page then opens.
  if (n >= 801 && n <= 812) {
    if (pageMode == PAGE_ANALYSIS) {
      OnHostCommand(4200 + (UINT)(n - 801));
    } else {
      newChartPeriod = PeriodFromCommandIndex2(n - 801);
      SetPageCode(PAGE_ANALYSIS | (g_PinAssistPad && panelCode ? panelCode : 0x500) | (l2Code ? l2Code : 1), 0, 0);
    }
    return;
  }
  // Numbers from 20000 carry an argument for the main chart: 20015 sends message 1133 with 15 and
  // 32003 sends 1134 with 3. The test for 32000 stands first because those numbers also pass the
  // lower limit; 29800 to 29999 only repaint.
  if (n >= 20000) {
    const int analysis = PAGE_ANALYSIS | (g_PinAssistPad && panelCode ? panelCode : 0x500) | (l2Code ? l2Code : 1);
    if (pageMode != PAGE_ANALYSIS) SetPageCode(analysis, 0, 0);
    if (n >= 32000) SendToUnit(0, 1134, (WPARAM)(n - 32000), 0);
    else if (n >= 29800 && n <= 29999) SendToUnit(0, WM_PAINT, 0, 0);
    else SendToUnit(0, 1133, (WPARAM)(n - 20000), 0);
    return;
  }
  const int code = PageCodeForViewCommand(n);
  if (!code) return;
  // From a multi-stock page the analysis and intraday commands go to the other multi-stock page
  // instead of a single one.
  if (pageMode == PAGE_MULTI_INTRADAY && n == 300) {
    multiPeriod = 0;
    SetPageCode(PAGE_MULTI_ANALYSIS, 0, 0);
    return;
  }
  if (pageMode == PAGE_MULTI_ANALYSIS && !multiPeriod && n == 501) {
    SetPageCode(PAGE_MULTI_INTRADAY, 0, 0);
    return;
  }
  // A page command on a multi-stock page acts on the security of the selected cell.
  if (IsMultiPage()) mainStock = (std::int16_t)GetActiveStock();
  if (ApplyViewCommand(n)) {
    // ApplyViewCommand may have made an index the main security. GoToStock reads the globals, so
    // they are brought in line first or it would show the former one.
    if (security_record* s = Rec(mainStock)) {
      g_CurrentCode = std::string(FieldText(s->code, sizeof s->code));
      g_CurrentMarket = s->market;
    }
    GoToStock(code);
  } else {
    SetPageCode(AdjustPageCodeForLevel2(code, HasLevel2Data(Rec(mainStock))), 0, 0);
  }
}

// ---- keys and mouse ----

void CComView::OnKeyDown(UINT vk, LPARAM lParam) {
  const bool multiPeriodPage = pageMode == PAGE_MULTI_ANALYSIS && multiPeriod;
  if (multiPeriodPage) {
    // Adding 5 modulo 6 steps one cell left without going negative: 0 gives 5.
    if (vk == VK_TAB || vk == VK_RIGHT) SelectCell((periodSel + 1) % 6);
    else if (vk == VK_LEFT) SelectCell((periodSel + 5) % 6);
    else if (vk == VK_RETURN) {
      newChartPeriod = g_MultiPeriods[(periodSel + periodBase) % 8];
      ZoomToggle(periodSel, 1);
    } else if (vk == VK_PRIOR || vk == VK_NEXT) {
      // One step changes the security of all six charts; the selected period stays.
      StepStock(1, vk == VK_NEXT);
      for (int i = 0; i < 6 && table.units[i]; ++i) {
        table.units[i]->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)mainStock, 0);
        table.units[i]->ProcessMsg(WM_PAINT, 1, 1);
      }
      // Remembered so that OnKeyUp finishes the step for this key only. Paints during the step
      // carry lParam 1, the later ones on release 0.
      m_lastStepKey = vk;
    }
    return;
  }
  if (IsMultiPage()) {
    // With no cells the modulo would divide by zero, so 0 is passed and SelectCell turns it away.
    if (vk == VK_TAB || vk == VK_RIGHT) SelectCell(multiCount ? (multiSel + 1) % multiCount : 0);
    else if (vk == VK_LEFT) SelectCell(multiCount ? (multiSel + multiCount - 1) % multiCount : 0);
    else if (vk == VK_RETURN) ZoomToggle(multiSel, 1);
    else if (vk == VK_PRIOR || vk == VK_NEXT) {
      // Pages by a full set of cells; StepStock refills multiStocks and puts the selection on the
      // first cell.
      StepStock(g_MultiNum, vk == VK_NEXT);
      for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
        // Cells past the end of the list get -1, so that a short last page does not keep
        // securities of the page before.
        const int stock = i < multiCount ? multiStocks[i] : -1;
        table.units[i]->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)stock, 0);
        table.units[i]->ProcessMsg(UM_UNIT_SET_SELECTED, i == multiSel ? 1 : 0, 0);
        table.units[i]->ProcessMsg(WM_PAINT, 1, 1);
        table.units[i]->ProcessMsg(WM_KEYDOWN, vk, lParam);
      }
      m_lastStepKey = vk;
    }
    return;
  }
  // Table pages are left out: there the key reaches the unit at the end of this method and the
  // security stays.
  if ((vk == VK_PRIOR || vk == VK_NEXT) && !IsTablePage()) {
    // Must be read before StepStock changes mainStock. Only a change in Level-2 data needs the
    // units built again; otherwise they just take the new stock.
    const bool l2Before = HasLevel2Data(Rec(mainStock)) != 0;
    StepStock(1, vk == VK_NEXT);
    if ((HasLevel2Data(Rec(mainStock)) != 0) != l2Before) {
      SetCodeParts(AdjustPageCodeForLevel2(pageCode, HasLevel2Data(Rec(mainStock))));
      BuildPage(0);
    } else {
      for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
        if (secondStock != -1 && i == m_role[8]) continue;
        const int stock = (i == m_role[2] && panelCode == 0x600) ? MainIndexOf(mainStock) : mainStock;
        table.units[i]->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)stock, 0);
        table.units[i]->ProcessMsg(WM_PAINT, 1, 1);
        table.units[i]->ProcessMsg(WM_KEYDOWN, vk, lParam);
      }
    }
    m_lastStepKey = vk;
    // OnKeyUp does nothing when offline, so the title and the history are brought up to date at
    // once here.
    if (!g_Online) UpdateTitleAndHistory();
    return;
  }
  if (vk == VK_INSERT) {
    PostMessage(WM_COMMAND, 34050, 0);
    return;
  }
  const bool arrow = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN;
  // On the analysis page the arrows belong to the main chart alone; up and down also go to the
  // second security's chart, so that both follow.
  if (arrow && pageMode == PAGE_ANALYSIS) {
    SendToUnit(0, WM_KEYDOWN, vk, lParam);
    if ((vk == VK_UP || vk == VK_DOWN) && secondStock != -1) SendToUnit(m_role[8], WM_KEYDOWN, vk, lParam);
    return;
  }
  for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
    if (secondStock != -1 && i == m_role[8]) continue;
    table.units[i]->ProcessMsg(WM_KEYDOWN, vk, lParam);
  }
}

// Finishes a paging step when its key is released. Holding the key runs through securities with
// the lighter handling of OnKeyDown; the last paint and the history entry come once, for the one
// where the user stopped.
void CComView::OnKeyUp(UINT vk) {
  if (!g_Online) return;
  if ((vk == VK_PRIOR || vk == VK_NEXT) && m_lastStepKey == vk) {
    m_lastStepKey = 0;
    if (IsTablePage()) {
      SendToAllUnits(WM_KEYUP, vk, 0);
    } else {
      SendToUnit(m_role[1], WM_PAINT, 1, 0);
      for (int i = 0; i < table.unitCount && table.units[i]; ++i)
        if (i != m_role[1]) table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
      UpdateTitleAndHistory();
    }
    return;
  }
  // The plus key waits until no request is queued, so that quick presses do not pile up page
  // switches.
  if (vk == VK_ADD && IsChartPage() && (!g_HqConnection || g_HqConnection->GetQueueCount() == 0)) {
    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Eight tabs in a ring, Shift going back: adding 7 takes 0 to 7, adding 1 takes 7 to 0.
    panelTab = (std::int16_t)((panelTab + (back ? 7 : 1)) % 8);
    SetPageCode(pageMode | PanelOfTab(panelTab, pageMode == PAGE_INTRADAY) | l2Code, 0, 0);
  }
}

// Finds the slot at a point and, as a side effect, sets activeUnit: the second security's slot
// when hit, else 0. Outside the units the answer is -1 and activeUnit stays.
int CComView::HitTest(POINT p) {
  for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
    if (PtInRect(&table.unitRects[i], p)) {
      activeUnit = (secondStock != -1 && i == m_role[8]) ? i : 0;
      return i;
    }
  }
  return -1;
}

// The distance is the wanted width in pixels, held to 178..300, or 194..300 with g_DsEnabled. The
// new width is a program-wide setting; only this page is arranged again here.
void CComView::SetSideWidthFromDrag(int distance) {
  const int least = g_DsEnabled ? 194 : 178;
  g_FixedWidth = std::clamp(distance, least, 300);
  Arrange(0, mainStock);
}

// Held to 172..400, so a drag to 120 gives 172.
void CComView::SetL2WidthFromDrag(int distance) {
  g_L2PanelWidth = std::clamp(distance, 172, 400);
  Arrange(0, mainStock);
}

void CComView::DrawDragLine(int x) {
  if (x < 0) return;
  CClientDC dc(this);
  // The line inverts what lies below it, so drawing it a second time at the same x removes it.
  // OnMouse must therefore draw in pairs. A negative x means no line.
  dc.SetROP2(R2_NOT);
  CPen pen(PS_SOLID, 1, 0);
  CPen* old = dc.SelectObject(&pen);
  dc.MoveTo(x, 0);
  dc.LineTo(x, RectHeight(pageRect));
  if (old) dc.SelectObject(old);
}

// The order counts: a splitter drag takes the mouse for itself, then come the cursor shape and the
// hot corners, and only what is left goes to the unit under the pointer.
void CComView::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const int W = RectWidth(pageRect);
  const int SW = g_FixedWidth, LW = g_L2PanelWidth;
  const bool panelShown = IsChartPage() && m_role[1] >= 0 && table.unitHidden[m_role[1]] != 1;
  // The splitters: the inner edge of the side column and of the Level-2 column.
  const int sideEdge = g_PanelsLeft ? SW : W - SW;
  const int l2Edge = g_PanelsLeft ? SW + LW : W - SW - LW;
  if (message == WM_LBUTTONDOWN && panelShown) {
    // Within 5 pixels of an edge a press starts a drag; the side column is tested first and wins
    // where both are near.
    if (!wideL2 && std::abs(p.x - sideEdge) <= 5) m_dragging = 1;
    else if (l2Shown && !wideL2 && std::abs(p.x - l2Edge) <= 5) m_dragging = 2;
    if (m_dragging) {
      dragSide = m_dragging == 1;
      dragL2 = m_dragging == 2;
      dragX = p.x;
      DrawDragLine(dragX);
      // The capture keeps moves and the release coming when the pointer leaves the page; without
      // it the line would stay on the screen.
      SetCapture();
      return;
    }
  }
  if (m_dragging) {
    if (message == WM_MOUSEMOVE && p.x != dragX) {
      DrawDragLine(dragX);   // the XOR line moves: off at the old place, on at the new
      dragX = p.x;
      DrawDragLine(dragX);
    }
    if (message == WM_LBUTTONUP) {
      // The line is removed before the new layout paints, or the inversion would hit changed
      // pixels and leave a trace.
      DrawDragLine(dragX);
      // Measured from the outer edge of the page: a release at x 780 with W 1000 and panels on the
      // right gives 220. For the Level-2 column the side column between is taken off: x 600 gives
      // 400 - 200 = 200.
      const int d = g_PanelsLeft ? p.x : W - p.x;
      if (m_dragging == 1) SetSideWidthFromDrag(d);
      else SetL2WidthFromDrag(d - SW);
      m_dragging = 0;
      dragSide = dragL2 = 0;
      // A negative x makes DrawDragLine draw nothing until the next drag.
      dragX = -10;
      ReleaseCapture();
      Invalidate(FALSE);
    }
    return;
  }
  if (message == WM_MOUSEMOVE) {
    // The cursor tells the splitters and the hot corners apart.
    UINT shape = IDC_ARROW;
    if (panelShown && !wideL2 && (std::abs(p.x - sideEdge) <= 5 || (l2Shown && std::abs(p.x - l2Edge) <= 5))) {
      shape = IDC_SIZEWE;
    } else if (p.y < 20) {
      // R is the right edge of the main chart, less the side and Level-2 columns when they stand
      // on the right. The hand shows over the same 20 by 20 corner that the press below tests, so
      // the two must change together.
      int R = W;
      if (IsChartPage() && !g_PanelsLeft && panelShown) R = W - SW - (l2Shown ? LW : 0);
      if (IsChartPage() && p.x >= R - 20 && p.x < R) shape = IDC_HAND;
      else if (p.x < 20 && ((pageMode == PAGE_ANALYSIS && !g_PanelsLeft) || IsTablePage())) shape = IDC_UPARROW;
    }
    SetCursor(LoadCursor(shape));
  }
  if (message == WM_LBUTTONDOWN) {
    // The hot corners.
    if (IsChartPage()) {
      int R = W;
      if (!g_PanelsLeft && panelShown) R = W - SW - (l2Shown ? LW : 0);
      if (p.y < 20 && p.x >= R - 20 && p.x < R) {
        // The right corner leads to several securities, the left one to several periods; ZoomOut
        // tells them apart by multiPeriod.
        multiPeriod = 0;
        ZoomOut();
        return;
      }
      if (pageMode == PAGE_ANALYSIS && !g_PanelsLeft && p.y < 20 && p.x < 20) {
        multiPeriod = 1;
        // A period outside 0..11 is replaced by 7 before the period page opens.
        if (newChartPeriod < 0 || newChartPeriod > 11) newChartPeriod = 7;
        ZoomOut();
        return;
      }
    } else if (IsTablePage() && p.y < 20 && p.x < 20) {
      ZoomOut();
      return;
    }
  }
  const int slot = HitTest(p);
  // The unit that the pointer left is told once, on the change of slot, so that it can drop its
  // hover state.
  if (message == WM_MOUSEMOVE && slot != m_hoverSlot) {
    if (m_hoverSlot >= 0) SendToUnit(m_hoverSlot, UM_UNIT_MOUSE_LEAVE);
    m_hoverSlot = slot;
  }
  if (message == WM_LBUTTONDOWN && (IsMultiPage() || (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod)) && slot >= 0) {
    // The cell is selected first; the press still goes on to the unit below.
    SelectCell(slot);
  }
  if (message == WM_LBUTTONDBLCLK) {
    if (IsMultiPage() || (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod)) {
      if (slot >= 0) ZoomToggle(slot, 1);
      return;
    }
    if (IsTablePage()) {
      ZoomOut();
      return;
    }
    // Only the panels that ZoomToggle can enlarge take the double click; on others it reaches the
    // unit.
    if (slot >= 0 && slot == m_role[2] && panelCode >= 0x100 && panelCode <= 0x400) {
      ZoomToggle(slot, 1);
      return;
    }
  }
  // A right click for which the page has no menu goes on to the unit.
  if (message == WM_RBUTTONUP && slot >= 0 && OnContextMenu(slot, p)) return;
  if (slot >= 0) SendToUnit(slot, message, wParam, lParam);
}

// Shows the page's own menu for a table page or for the two side units of a chart page. False for
// other units, so that OnMouse passes the click to them.
bool CComView::OnContextMenu(int slot, POINT p) {
  const bool tablePage = IsTablePage() && slot == 0;
  const bool panel = IsChartPage() && (slot == m_role[1] || slot == m_role[2]) && slot > 0;
  if (!tablePage && !panel) return false;
  static const char* const kPanelTexts[8] = {"分时成交明细", "分价表",   "逐笔成交明细", "详细买卖盘",
                                             "分时走势图",   "大盘走势", "相关数值",     "主力监控精灵"};
  CNewMenu menu;
  menu.CreatePopupMenu();
  if (tablePage) {
    menu.AppendMenu(MF_STRING, 6001, "向前翻页");
    menu.AppendMenu(MF_STRING, 6002, "向后翻页");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 33285, "缩小");
  } else {
    if (slot == m_role[2] && panelCode >= 0x100 && panelCode <= 0x400) {
      menu.AppendMenu(MF_STRING, 33275, "放大");
      menu.AppendMenu(MF_SEPARATOR);
    }
    // The small intraday charts drop their cursor before the menu covers them.
    if (slot == m_role[2] && (panelCode == 0x500 || panelCode == 0x600)) {
      SendToUnit(slot, WM_KEYDOWN, VK_ESCAPE, 0);
      SendToUnit(slot, WM_PAINT, 0, 0);
    }
    // The ids follow the tab order, 23277 plus the tab, which is how OnPageCommand gets the tab
    // back. On the analysis page the eighth panel has another text.
    for (int i = 0; i < 8; ++i)
      menu.AppendMenu(MF_STRING, 23277 + (UINT)i,
                      i == 7 && pageMode == PAGE_ANALYSIS ? "移动筹码分布" : kPanelTexts[i]);
  }
  POINT screen = p;
  ClientToScreen(&screen);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
  return true;
}

BOOL CComView::PreTranslateMessage(host_msg* m) {
  if (m->message >= WM_LBUTTONDOWN && m->message <= WM_MBUTTONUP) {
    POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    // Called for its side effect: activeUnit is right before the button message is handled.
    HitTest(p);
  }
  if (pageMode == PAGE_MULTI_ANALYSIS &&
      ((m->message == WM_KEYDOWN && m->wParam == VK_F8) || (m->message == WM_CHAR && (m->wParam == '[' || m->wParam == ']')))) {
    if (multiPeriod) {
      // Turns the ring of 8 periods on by one: base 3 shows entries 3, 4, 5, 6, 7 and 0. The
      // marked cell stays in its place and so gets another period.
      periodBase = (periodBase + 1) % 8;
      for (int i = 0; i < 6 && table.units[i]; ++i) {
        table.units[i]->ProcessMsg(UM_FXT_SET_PERIOD, (WPARAM)g_MultiPeriods[(i + periodBase) % 8], 0);
        table.units[i]->ProcessMsg(UM_UNIT_SET_SELECTED, i == periodSel ? 1 : 0, 0);
        table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
      }
    } else {
      // On the multi-stock analysis page the charts get F8 in place of the bracket; lParam 1 lets
      // them tell "[" from the other two keys.
      const LPARAM lp = (m->message == WM_CHAR && m->wParam == '[') ? 1 : 0;
      SendToAllUnits(WM_KEYDOWN, VK_F8, lp);
    }
    return TRUE;
  }
  if (m->message == WM_CHAR && m->wParam == '\'' && IsChartPage()) {
    PostMessage(WM_COMMAND, 4021, 0);
    return TRUE;
  }
  return CUnitHostView::PreTranslateMessage(m);
}

// ---- menu commands ----

BOOL CComView::OnPageCommand(UINT id) {
  if (id >= 23277 && id <= 23285) {
    // Off the chart pages the id is still answered with TRUE, so it goes no further.
    if (!IsChartPage()) return TRUE;
    const int tab = (int)(id - 23277);
    SetPageCode(pageMode | PanelOfTab(tab, pageMode == PAGE_INTRADAY) | l2Code, 0, 0);
    return TRUE;
  }
  if (id >= 23291 && id <= 23297) {
    if (IsChartPage()) SetPageCode(pageMode | panelCode | Level2OfTab((int)(id - 23291)), 0, 0);
    return TRUE;
  }
  switch (id) {
    case 23300:
      extOpen = extOpen ? 0 : 1;
      Arrange(1, mainStock);
      return TRUE;
    case 23301: case 23302: case 23303: case 23304: case 23305: {
      if (pageMode != PAGE_INTRADAY) return TRUE;
      // Read before extOpen is set. Opening a closed area changes the room of the other units and
      // needs a full arrange; changing the tab of an open one replaces that one unit in its place.
      const bool wasClosed = !extOpen;
      extTab = (int)(id - 23301);
      extOpen = 1;
      if (m_role[7] >= 0) {
        CreateUnit(m_role[7], mainStock, EXTAREA_UNIT, 0);
        if (wasClosed) Arrange(1, mainStock);
        else PlaceUnit(m_role[7], table.unitRects[m_role[7]], 1);
      }
      return TRUE;
    }
    case 33155: PostMessage(WM_COMMAND, 23300, 0); return TRUE;
    case 4021:
      if (IsChartPage() && m_role[1] >= 0) {
        table.unitHidden[m_role[1]] = table.unitHidden[m_role[1]] ? 0 : 1;
        // The wanted state is stored along with the shown one, beside the hidden flag of the unit
        // itself.
        quotePanelWanted = quotePanelShown = table.unitHidden[m_role[1]] ? 0 : 1;
        Arrange(1, mainStock);
      }
      return TRUE;
    case 4023: case 4024:
      if (!IsLevel2Enabled()) return TRUE;
      if (id == 4023) g_L2OnIntraday = !g_L2OnIntraday;
      else g_L2OnAnalysis = !g_L2OnAnalysis;
      // The switches only matter for a security with Level-2 data; for others the page need not be
      // built again.
      if (HasLevel2Data(Rec(mainStock))) BuildPage(0);
      return TRUE;
    case 4025:
      g_Tick2Priority = !g_Tick2Priority;
      if (HasLevel2Data(Rec(mainStock))) SetPageCode(AdjustPageCodeForLevel2(pageCode, 1), 0, 0);
      return TRUE;
    case 33186:
      if (pageMode == PAGE_INTRADAY && table.units[0]) {
        SendToUnit(0, UM_ZST_SWITCH_MODE);
        // The unit chooses its next style itself; the page reads it back so that its own zstStyle
        // stays in step.
        zstStyle = table.units[0]->style;
      }
      return TRUE;
    case 33263:
      if (pageMode == PAGE_ANALYSIS) {
        panMirror = panMirror ? 0 : 1;
        SendToUnit(0, WM_COMMAND, 33263, 0);
      }
      return TRUE;
    case 33275: ZoomToggle(m_role[2], 1); return TRUE;
    case 33285: ZoomOut(); return TRUE;
    case 33235:
      // The multi-period page has no switch to several securities, so the command does nothing
      // there.
      if (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) return TRUE;
      multiPeriod = 0;
      if (IsMultiPage()) ZoomToggle(multiSel, 1);
      else ZoomOut();
      return TRUE;
    case 33236:
      if (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) {
        const int before = pageMode;
        ZoomToggle(periodSel, 1);
        // Cleared only when ZoomToggle really left the page. After a double click it stays set
        // instead, and ZoomOut then returns to the six periods.
        if (pageMode != before) multiPeriod = 0;
      } else if (pageMode == PAGE_ANALYSIS) {
        multiPeriod = 1;
        if (newChartPeriod < 0 || newChartPeriod > 11) newChartPeriod = 7;
        ZoomOut();
      }
      return TRUE;
    case 34019: HistoryStep(-1); return TRUE;
    case 34020: HistoryStep(1); return TRUE;
    case 34050:
      if (g_LightningMode) return TRUE;
      // The command is a switch: with a second security shown it removes it, otherwise it asks for
      // one. The active unit goes back to 0 because the removed one can no longer hold it.
      if (secondStock != -1) {
        secondStock = -1;
        activeUnit = 0;
        BuildPage(0);
      } else if (PageServices().selectStock) {
        const int chosen = PageServices().selectStock(GetActiveStock());
        // A negative choice means none was made, and the page stays as it is.
        if (chosen >= 0) {
          secondStock = (std::int16_t)chosen;
          BuildPage(0);
        }
      }
      return TRUE;
    case 34056: case 34057: case 34058: case 34059: case 34060: case 34061:
      if (pageMode == PAGE_INTRADAY) SendToUnit(0, WM_COMMAND, id, 0);
      return TRUE;
    case 6001: case 6002: {
      const UINT vk = id == 6001 ? VK_PRIOR : VK_NEXT;
      // Menu paging and the mouse wheel run as a key press followed by its release, so that they
      // get the same final paint and history entry as the keyboard.
      OnKeyDown(vk, 0);
      if (g_Online) OnKeyUp(vk);
      return TRUE;
    }
    case 33294: {
      if (pageMode != PAGE_INTRADAY || !table.units[0]) return TRUE;
      const int on = SendToUnit(0, UM_UNIT_GET_REPLAY) ? 0 : 1;
      // The main chart decides first. If it refuses, the side units are left as they are, so that
      // the three do not disagree about the replay.
      if (!SendToUnit(0, UM_UNIT_SET_REPLAY, (WPARAM)on, 0)) {
        AppMessageBox(GetSafeHwnd(), "数据不全，不能进行分时重播!", MB_ICONWARNING);
        return TRUE;
      }
      SendToUnit(m_role[2], UM_UNIT_SET_REPLAY, (WPARAM)on, 0);
      SendToUnit(m_role[1], UM_UNIT_SET_REPLAY, (WPARAM)on, 0);
      if (on) {
        // Auto paging would change the security in the middle of a replay, so it stops.
        autoPage = 0;
        SendMessage(UM_UNIT_NOTIFY, 1, 540);
        if (PageServices().runReplayDialog) PageServices().runReplayDialog(GetSafeHwnd());
      }
      return TRUE;
    }
    case 33233: OnExport(); return TRUE;
    default: return FALSE;
  }
}

BOOL CComView::OnUpdatePageCommand(UINT id, int* enabled, int* checked) {
  const bool multiPeriodPage = pageMode == PAGE_MULTI_ANALYSIS && multiPeriod;
  int en = 1, ck = 0;
  switch (id) {
    // Back needs an entry before the present one; with A and B and the position on B it is
    // enabled, on A it is not.
    case 34019: en = history.size() >= 2 && historyPos >= 1 && !zoomedIn; break;
    case 34020: en = history.size() >= 2 && historyPos + 1 < (int)history.size(); break;
    case 33235: en = !multiPeriodPage; ck = IsMultiPage(); break;
    case 33236: en = multiPeriodPage || pageMode == PAGE_ANALYSIS; ck = multiPeriodPage; break;
    case 34050: ck = secondStock != -1; break;
    case 4023: en = IsLevel2Enabled(); ck = g_L2OnIntraday; break;
    case 4024: en = IsLevel2Enabled(); ck = g_L2OnAnalysis; break;
    case 4025: ck = g_Tick2Priority; break;
    case 33263: en = pageMode == PAGE_ANALYSIS; ck = panMirror; break;
    case 33186: en = pageMode == PAGE_INTRADAY && table.units[0]; break;
    // The hidden flag is read only when en holds, which proves that m_role[1] is a real slot.
    case 4021: en = IsChartPage() && m_role[1] >= 0; ck = en && !table.unitHidden[m_role[1]]; break;
    case 33294: ck = pageMode == PAGE_INTRADAY && SendToUnit(0, UM_UNIT_GET_REPLAY) != 0; break;
    case 4330: ck = pageMode == PAGE_ANALYSIS; break;
    case 4331: ck = pageMode == PAGE_INTRADAY && zstStyle == 0 && !g_LightningMode; break;
    // Ids 4332 to 4335 match the four table pages 0x10000 apart: 4334 is PAGE_TICKS plus 2 shifted
    // by 16.
    case 4332: case 4333: case 4334: case 4335: ck = pageMode == PAGE_TICKS + (int)((id - 4332) << 16); break;
    case 4336: ck = pageMode == PAGE_INTRADAY && zstStyle == 2; break;
    case 4337: ck = pageMode == PAGE_INTRADAY && zstStyle == 3; break;
    case 4338: ck = g_LightningMode; break;
    case 23277: case 23278: case 23279: case 23280: case 23281: case 23282: case 23283: case 23284: case 23285:
      en = IsChartPage();
      ck = IsChartPage() && panelTab == (int)(id - 23277);
      break;
    case 23291: case 23292: case 23293: case 23294: case 23295: case 23296: case 23297:
      en = IsChartPage();
      ck = l2Tab == (int)(id - 23291);
      break;
    case 33275: en = IsChartPage() && panelCode >= 0x100 && panelCode <= 0x400; break;
    default: return OnUpdateHostCommand(id, enabled, checked);
  }
  if (enabled) *enabled = en ? 1 : 0;
  if (checked) *checked = ck ? 1 : 0;
  return TRUE;
}

void CComView::OnExport() {
  if (IsFeatureRestricted()) return;
  security_record* s = Rec(GetActiveStock());
  const std::string suggested = s ? GbkToUtf8(FieldText(s->name, sizeof s->name)) : std::string();
  int kind = 0;
  std::string path;
  if (!PageServices().runExportDialog || PageServices().runExportDialog(suggested, &kind, &path) != IDOK || path.empty())
    return;
  if (kind == 2) {
    // The page is redrawn first, so that the saved picture shows its present state.
    SendMessage(UM_PAGE_REDRAW, 0, 0);
    const QImage& surface = GetSurfaceImage();
    CBitmap bmp;
    if (surface.isNull() || !bmp.CreateFromImage(surface)) return;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bmp);
    RECT rc;
    GetClientRect(&rc);
    // The frame is drawn on the bitmap made for the export, not on the page.
    CPen* old = g_DrawKit.SelectPen(&dc, 0);
    g_DrawKit.DrawFrameRect(&dc, rc);
    if (old) g_DrawKit.RestorePen(&dc, old);
    if (!bmp.GetImage().save(QString::fromStdString(path), "BMP")) return;
  } else {
    // Below 0 the unit failed and has told the user, 0 means that this unit has no text to give,
    // above 0 the file was written. Without the export service the answer is 0 as well.
    const int done = PageServices().exportUnitText ? PageServices().exportUnitText(table.units[0], table.unitTypes[0], pageMode, path, kind) : 0;
    if (done < 0) return;   // the unit reported the failure
    if (done == 0) {
      AppMessageBox(GetSafeHwnd(), "仅仅行情、分时成交明细、报表和分析版面能导出文本数据!", MB_ICONWARNING);
      return;
    }
  }
  if (AppMessageBox(GetSafeHwnd(), "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    ShellOpen(path);   // the desktop's opener with the path as one argument, no shell
}

// ---- timers and messages ----

void CComView::OnPageTimer(UINT id) {
  const bool trading = IsOutsideTradingHours() == 0;
  switch (id) {
    case PAGE_TIMER_5S: case PAGE_TIMER_1S: case PAGE_TIMER_25S: case PAGE_TIMER_1500MS:
      SendToAllUnits(WM_TIMER, id, 0);
      break;
    case PAGE_TIMER_AUTOPAGE: {
      if (!autoPage) break;
      IViewRegistry* reg = GetViewRegistry();
      // Auto paging ends when another view became active, so that a page in the background does
      // not walk on.
      if (reg && reg->GetActiveView() != this) {
        autoPage = 0;
        break;
      }
      // A step is a PageDown press with its release, as if the user paged.
      OnKeyDown(VK_NEXT, 0);
      if (g_Online) OnKeyUp(VK_NEXT);
      break;
    }
    case PAGE_TIMER_REFRESH:
      if (trading) RefreshQuotes();
      break;
    case PAGE_TIMER_INFO:
      if (trading && g_InfoHostOn && pageMode == PAGE_INTRADAY) SendToUnit(0, WM_TIMER, id, 0);
      break;
    case PAGE_TIMER_ZST:
      if (pageMode == PAGE_INTRADAY) SendToUnit(0, WM_TIMER, id, 0);
      break;
    case PAGE_TIMER_GLHQ:
      if (trading)
        for (int i = 0; i < table.unitCount && table.units[i]; ++i)
          if (table.unitTypes[i] == GLHQ_UNIT && table.unitHidden[i] != 1) table.units[i]->ProcessMsg(WM_TIMER, id, 0);
      break;
    default: break;
  }
}

LRESULT CComView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages of this kind pass PreTranslateMessage here first; one that it takes does not reach
  // the switch below.
  if (IsPreTranslated(message)) {
    host_msg m{message, wParam, lParam};
    if (PreTranslateMessage(&m)) return 0;
  }
  if (message == UM_SEND_MINE || message == UM_REREAD_GGBW || message == UM_REQ_FLZL) {
    SendToUnit(0, message, wParam, lParam);
    return 0;
  }
  switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_SIZE: OnSize(LOWORD((std::uintptr_t)lParam), HIWORD((std::uintptr_t)lParam)); return 0;
    case WM_PAINT: {
      CPaintDC dc(this);
      CUnitPaintScope scope(&dc);
      OnDraw();
      return 0;
    }
    case WM_KEYDOWN: OnKeyDown((UINT)wParam, lParam); return 0;
    case WM_KEYUP: OnKeyUp((UINT)wParam); return 0;
    case WM_CHAR:
      SendToAllUnits(WM_CHAR, wParam, lParam);
      // These two keys can change the style of the intraday chart, so it is read back after the
      // units had them.
      if (pageMode == PAGE_INTRADAY && (wParam == '/' || wParam == '*') && table.units[0]) zstStyle = table.units[0]->style;
      return 0;
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
      OnMouse(message, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL:
      // Wheel up pages back and wheel down forward. The high word is taken as signed, else a
      // downward turn would look positive. Posting lets the wheel message finish before the page
      // changes.
      PostMessage(WM_COMMAND, (short)HIWORD(wParam) > 0 ? 6001 : 6002, 0);
      return 0;
    case WM_SETFOCUS:
      if (IViewRegistry* reg = GetViewRegistry()) reg->SetActive(1, this);
      TellPageKind();
      PageSetCurrentFunctionName("组合分析");
      break;
    case WM_KILLFOCUS:
      // Losing the focus gives up a running drag; the widths stay as they were.
      m_dragging = 0;
      dragSide = dragL2 = 0;
      ClipCursor(nullptr);
      ReleaseCapture();
      PostMessage(5136, 1, 0);
      break;
    case WM_COMMAND:
      if (OnPageCommand(LOWORD(wParam))) return 0;
      // The chart pages' kinds (进入分析图, 分时走势图 ...): the page only marks
      // its own; the main frame switches the page.
      if (LOWORD(wParam) >= 4330 && LOWORD(wParam) <= 4338) {
        if (HWND main = GetMainWindowHandle()) ::PostMessage(main, WM_COMMAND, LOWORD(wParam), 0);
        return 0;
      }
      break;
    case WM_UPDATE_COMMAND_UI: {
      auto* ui = reinterpret_cast<CCmdUI*>(lParam);
      int en = 1, ck = 0;
      if (!ui || !OnUpdatePageCommand((UINT)wParam, &en, &ck)) return 0;
      ui->Enable(en);
      ui->SetCheck(ck);
      return 1;
    }
    case UM_UNIT_RESET_LIST: SendToAllUnits(UM_UNIT_RESET_LIST); return 0;
    case UM_VIEW_COMMAND: OnViewCommand((int)wParam); return 0;
    case UM_COM_SHOW_CURRENT:
      // From the tick table the page returns to the intraday chart, 508 or 501 by the lightning
      // mode; from other kinds it is built again for the current security.
      if (pageMode == PAGE_TICKS) PostMessage(UM_COM_SHOW_IN_LAYOUT, g_LightningMode ? 508 : 501, 0);
      else GoToStock(pageCode);
      return 0;
    case UM_COM_SHOW_IN_LAYOUT: {
      const int n = g_StockTable ? g_StockTable->FindIndex(g_CurrentCode.c_str(), g_CurrentMarket) : -1;
      if (n >= 0) mainStock = (std::int16_t)n;
      const int code = PageCodeForViewCommand((int)wParam);
      if (!code) return 0;
      // The result is not needed here, since GoToStock builds the page in either case.
      ApplyViewCommand((int)wParam);
      GoToStock(code);
      return 0;
    }
    case UM_PAGE_REDRAW:
      SendToAllUnits(WM_PAINT, 0, 0, true);
      PlaceTabBars();
      return 0;
    case UM_REPLAY_STEP: case UM_TRADE_FEEDBACK:
      if (pageMode == PAGE_INTRADAY) SendToUnit(0, message, wParam, lParam);
      return 0;
    case 5098:
      if (pageMode == PAGE_ANALYSIS) return SendToUnit(0, message, wParam, lParam);
      return 0;
    case UM_L2_WIDE:
      g_WideL2 = g_WideL2 ? 0 : 1;
      // Turning the wide form on also opens the Level-2 column, as wideL2 holds only while that
      // column is shown.
      if (g_WideL2) l2Shown = 1;
      wideL2 = l2Shown && g_WideL2 ? 1 : 0;
      BuildPage(0);
      return 0;
    case UM_UNIT_DATE_NOTIFY:
      for (int role : {1, 2}) {
        SendToUnit(m_role[role], UM_UNIT_SET_DATE, wParam, 0);
        SendToUnit(m_role[role], WM_PAINT, 1, 0);
      }
      return 0;
    case UM_UNIT_NOTIFY:
      // Relays between units that do not know each other: the code in wParam says what happened
      // and lParam carries its value. Codes 1 to 5 go to side units, 6 and 7 to all units; 5 to 7
      // are dropped while g_LockInfo is set.
      switch (wParam) {
        case 1: SendToUnit(m_role[2], UM_UNIT_SYNC_TIME, (WPARAM)lParam, 0); break;
        case 2:
          SendToUnit(m_role[1], UM_UNIT_REPLAY_TIME, (WPARAM)lParam, 0);
          SendToUnit(m_role[2], UM_UNIT_REPLAY_TIME, (WPARAM)lParam, 0);
          break;
        case 3: SendToUnit(m_role[2], UM_CB_TAKE_BARS); break;
        case 4: SendToUnit(m_role[2], UM_CB_CLEAR); break;
        case 5: if (!g_LockInfo) SendToUnit(m_role[2], UM_CB_FOLLOW_CURSOR, (WPARAM)lParam, 0); break;
        case 6: if (!g_LockInfo) SendToAllUnits(UM_UNIT_CHART_CURSOR); break;
        case 7: if (!g_LockInfo) SendToAllUnits(UM_UNIT_CHART_PERIOD); break;
        default: break;
      }
      return 0;
    case UM_RECONNECTED:
      // Both connections take their next requests as a full reload.
      if (g_HqConnection) g_HqConnection->SetAnswered(1);
      if (g_DsConnection) g_DsConnection->SetAnswered(1);
      if (PageServices().markFullReload) PageServices().markFullReload();
      // The new request round starts before the paints, so that what the units ask for while
      // painting belongs to it.
      NewRequestRound();
      if (IsMultiPage()) {
        SendToAllUnits(WM_PAINT, 1, 0);
      } else {
        SendToUnit(m_role[1], WM_PAINT, 1, 0);
        for (int i = 0; i < table.unitCount && table.units[i]; ++i)
          if (i != m_role[1]) table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
      }
      return 0;
    default: break;
  }
  return HostProc(message, wParam, lParam);
}
