// The quote grid unit: lists and column sets, sorting and requests, answers.
#include "grid/hqgrid_unit.h"

#include "grid/history_stats_refresh.h"

#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "common/view_switch.h"
#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "net/ds_market_tables.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/group_config.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "net/quote_decoders.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "common/state/shell_state.h"

float g_ColumnWidths[kGridBuiltinColumns] = {};
int g_GridLastListType = 6;
int g_GridLastSector = -1;
int g_GridStatRows[5] = {};
int g_GridStatWeighting = 0;
int g_GridDebugMode = 0;
int g_GridLockSort = 0;
int g_GridCodeCanSort = 0;

namespace {
bool HasShSectorIndexes() {
  if (!g_StockTable) return false;
  const int n = g_StockTable->LoadedCount(1);
  for (int i = 0; i < n; ++i)
    if (const security_record* r = g_StockTable->GetStock(1, i))
      if (std::strncmp(r->code, "887", 3) == 0) return true;
  return false;
}
}  // namespace

namespace {

int g_lastKind = -1;
int g_answerCount = 0;
CHqgridUnit::Opener g_opener;

}  // namespace

std::vector<int>& GridColumnSet(int kind) {
  static std::vector<int> main = [] {
    std::vector<int> v = {0,  1,  14, 6,  12, 7,  8,  9,  11, 46, 36, 3,  2,  4,  5,  17, 10,
                          15, 37, 13, 35, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 29, 30, 27,
                          28, 31, 32, 33, 34, 38, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49};
    for (int i = 50; i <= 66; ++i) v.push_back(i);
    v.push_back(84);
    for (int i = 67; i <= 79; ++i) v.push_back(i);
    for (int i : {85, 80, 81, 82, 83, 86}) v.push_back(i);
    return v;
  }();
  static std::vector<int> k2 = {0, 1, 14, 6, 25, 26, 11, 9, 46, 35, 3, 4, 5, 10,
                                      15, 12, 2, 92, 98, 99, 50, 57, 59, 67, 68, 78, 100, 83};
  static std::vector<int> k3 = {0, 1, 14, 6, 25, 26, 11, 46, 35, 18, 23, 24, 9,
                                      12, 17, 107, 89, 3, 4, 5, 90, 108, 109, 19, 20};
  static std::vector<int> k4 = {0, 1, 6, 12, 14, 15, 4, 5, 3, 2, 25, 26};
  static std::vector<int> k5 = {0, 1, 14, 6, 46, 12, 15, 4, 10, 5, 3, 2};
  static std::vector<int> k6 = {0, 1, 14, 6, 25, 26, 11, 9, 3, 4, 5, 10, 15, 12, 2, 13, 16, 18, 19, 20, 21, 22};
  static std::vector<int> k9 = {0, 1, 6, 14, 110, 111, 112, 113, 114, 115, 116, 117, 118, 120, 126, 127, 129};
  static std::vector<int> k10 = {0, 1, 6, 14, 119, 141, 120, 121, 122, 123, 124, 125};
  static std::vector<int> k11 = {0, 1, 6, 14, 36, 130, 131, 132, 133, 136, 137, 138};
  static std::vector<int> k12 = {0, 1, 6, 14, 128, 139, 140};
  static std::vector<int> warrants = {0, 1, 14, 6, 25, 26, 11, 9, 46, 35, 3, 4,
                                      5, 10, 15, 12, 2, 92, 102, 103, 106, 105, 104};
  switch (kind) {
    case kGridWarrantColumnSet: return warrants;
    case 2: return k2;
    case 3: return k3;
    case 4: return k4;
    case 5: return k5;
    case 6: return k6;
    case 9: return k9;
    case 10: return k10;
    case 11: return k11;
    case 12: return k12;
    default: return main;
  }
}

namespace {

struct widths_init {
  widths_init() {
    for (int i = 0; i < kGridBuiltinColumns; ++i) g_ColumnWidths[i] = g_DefaultColumnWidths[i];
  }
} g_widthsInit;

}  // namespace

void CHqgridUnit::SetOpener(Opener opener) { g_opener = std::move(opener); }

CUnit* CreateHqgridUnit(const unit_create_info* info) {
  auto* grid = new CHqgridUnit(info);
  // Its scroll bars and tab bar are children of the page, which hands their
  // notices back by slot; the tab bar is the one of the style's list kind.
  if (info && info->owner && info->owner->GetSafeHwnd())
    grid->Create(info->owner, 0, 0, 0, 0, std::max(0, (int)info->style - 800), info->unitIndex);
  return grid;
}

unsigned short CHqgridUnit::RequestTag(int ds) const {
  if (inLayout) return (unsigned short)MakeUnitTag(unitIndex, ds ? 100 : 99);
  return ds ? 11 : 10;
}

CHqgridUnit::CHqgridUnit(const unit_create_info* info) : CGridBase(2, 1, info) {
  std::copy(std::begin(g_ColumnWidths), std::end(g_ColumnWidths), m_Widths);
  SetColumnSet(1);
  std::fill(std::begin(rows), std::end(rows), (std::int16_t)-1);
}

CHqgridUnit::~CHqgridUnit() {
  if (listType < 100) {
    g_GridLastListType = listType;
    g_GridLastSector = sectorId;
  }
}

void CHqgridUnit::ShowPageError(const std::string& text) { CHqgridModel::ShowPageError(text); }

bool CHqgridUnit::Special() const { return IsSpecialListType(listType) != 0; }

bool CHqgridUnit::ListOnline() const {
  if (listType >= 50 && listType <= 99) return g_DsOnline.load() != 0;
  // Server pages hold securities of the two exchanges: the quote connection.
  return g_Online != 0 && g_HqProtocol != nullptr;
}

void CHqgridUnit::TakeRowsFromModel() {
  rowCount = std::min((int)m_Rows.size(), kGridRows);
  std::copy(m_Rows.begin(), m_Rows.begin() + rowCount, rows);
  std::fill(rows + rowCount, rows + kGridRows, (std::int16_t)-1);
}

void CHqgridUnit::TakeRowsIntoModel() {
  m_ListType = listType;
  m_SectorId = sectorId;
  SetRows(rows, rowCount);
}

void CHqgridUnit::SetColumnSet(int kind, bool warrants) {
  m_ColumnKind = kind;
  if (kind != 8) {
    m_ColumnSetKey = kind == 2 && warrants ? kGridWarrantColumnSet : kind;
    m_Columns = GridColumnSet(m_ColumnSetKey);
    m_Widths[0] = 7;
    // Kinds 0, 2 and 5 list extended names, which may run to sixteen characters.
    const bool wideNames = kind == 0 || kind == 2 || kind == 5;
    m_Widths[1] = wideNames && g_DsLongNames ? 16 : 10;
  }
  columnCount = std::max(0, (int)m_Columns.size() - frozenColumns);
}

void CHqgridUnit::RebindUserSector() {
  if (m_SectorFile.empty() || listType != -1) return;
  int found = -1;
  for (int n = 0; n < g_UserBlockCount && n < kMaxUserBlocks && found < 0; ++n)
    if (FieldText(g_UserBlocks[n].short_name, sizeof g_UserBlocks[n].short_name) == m_SectorFile) found = n;
  if (found == sectorId) return;
  // Under its old number the grid would read, reorder and delete in another
  // sector's file: the sector where it now is, or 深沪Ａ股 when it is gone.
  if (found >= 0)
    SwitchList(found, -1, 0, 0, 0);
  else
    SwitchList(-1, 6, 0, 0, 0);
}

int CHqgridUnit::DsMarketColumnKind(int type, bool* warrants) const {
  *warrants = false;
  const int at = type - 50;
  if (at < 0 || at >= g_DsMarketCount || at >= kMaxDsMarkets) return 0;
  const ds_market_record& m = g_DsMarkets[at];
  const int kind = m.byte0;
  if (kind == 2) *warrants = m.market_id == GetDsMarketIdByName("KR");
  // 1 to 6 name their sets; any other value is drawn as kind 0.
  return kind >= 1 && kind <= 6 ? kind : 0;
}

void CHqgridUnit::SetListType(int sector, int type) {
  if (sector == -1 && type == -1) {
    sector = g_GridLastSector;
    type = g_GridLastListType;
  }
  SetDomain(sector, type);
  ++m_ListsTaken;
  SelectSectorTab();
  m_PageLoaded = 0;
  // A user sector is known by its file: its number moves when the sheet
  // deletes or moves the sectors before it.
  m_SectorFile.clear();
  if (listType == -1 && sectorId >= 0 && sectorId < g_UserBlockCount && sectorId < kMaxUserBlocks)
    m_SectorFile = FieldText(g_UserBlocks[sectorId].short_name, sizeof g_UserBlocks[sectorId].short_name);
  if (listType >= 100 && listType <= 199) {
    m_ListType = listType;
    m_SectorId = sectorId;
    m_ColumnKind = 8;
    LoadServerPage();
    TakeRowsFromModel();
    columnCount = std::max(0, (int)m_Columns.size() - frozenColumns);
    if (TabBar()) TabBar()->DeleteAllItems();
  } else {
    int kind = 1;
    bool warrants = false;
    if (m_DdeMode) kind = 9;
    else if (m_SupMode) kind = 10;
    else if (m_DkMode) kind = 12;
    else if (listType == 19) { kind = 11; m_AhMode = 1; }
    else if (!g_DsEnabled) kind = 1;
    else if (sectorId != -1) kind = sectorId >= 1000 ? 2 : 0;
    else if (listType >= 50 && listType <= 99) kind = DsMarketColumnKind(listType, &warrants);
    else if (listType == 21) { kind = 2; warrants = true; }
    else if (Special()) kind = 0;
    if (kind == 0) {
      bool anyDs = false;
      for (int i = 0; i < rowCount && !anyDs; ++i) anyDs = rows[i] >= 10000;
      if (!anyDs) kind = 1;
    }
    if (listType != 19) m_AhMode = 0;
    const bool fromServerPage = m_ColumnKind == 8;
    SetColumnSet(kind, warrants);
    // Back from a server page, whose sub-page bar took the tabs' place: the
    // list's tabs again (分类 Ａ股 中小 ...).
    if (fromServerPage && TabBar() && TabBar()->GetItemCount() == 0) {
      BuildTabBar(m_TabCode);
      // The list's own tab selected (Ａ股 for 32845 + its type), as before the page.
      for (std::size_t i = 0; listType >= 0 && i < m_TabTargets.size(); ++i)
        if (m_TabTargets[i].command == 32845 + listType && (int)i < TabBar()->GetItemCount())
          TabBar()->SetCurSel((int)i);
    }
    g_GridLastListType = listType;
    g_GridLastSector = sectorId;
    if (owner) owner->PostMessage(UM_GRID_MODE_CHANGED, m_DdeMode ? 1 : m_SupMode ? 2 : m_DkMode ? 3 : 0, 0);
    TakeRowsIntoModel();
  }
  if (m_ColumnKind != g_lastKind) {
    g_lastKind = m_ColumnKind;
    ArmTimers();
  }
  // The related-securities panel beside the local instruments, and beside
  // the sector indexes when Shanghai lists sector indexes ("887").
  if (owner) owner->PostMessage(UM_GRID_RIGHT_PANEL, listType == 20 || (listType == 18 && HasShSectorIndexes()) ? 1 : 0, 0);
  m_LastPrice.assign(kGridRows, 0);
  m_LastBid.assign(kGridRows, 0);
  m_LastAsk.assign(kGridRows, 0);
  m_Flash = 0;
  m_title = GridListTitle(listType, sectorId);
  if (owner) owner->SendMessage(UM_GRID_TITLE_CHANGED, 0, 0);
}

std::string CHqgridUnit::GridListTitle(int type, int sector) const {
  if (type >= 100 && type <= 199) {
    // The server page's sub-page, else the page itself.
    const group_record* g = GetGroupItem(type - 100);
    if (!g) return std::string();
    if (sector >= 0 && sector < (int)g->itemNames.size() && !g->itemNames[(std::size_t)sector].empty())
      return g->itemNames[(std::size_t)sector];
    return g->name;
  }
  if (type >= 50 && type <= 99) {
    // The extended market's category (its own name when no category lists it).
    const int at = type - 50;
    if (at >= g_DsMarketCount || at >= kMaxDsMarkets) return std::string();
    const ds_market_record& m = g_DsMarkets[at];
    for (int i = 0; i < g_GuiMarketCount && i < kMaxGuiMarketGroups; ++i)
      for (int id : g_GuiMarkets[i].marketId)
        if (id && id == m.market_id)
          return GbkToUtf8(std::string(g_GuiMarkets[i].name, strnlen(g_GuiMarkets[i].name, sizeof g_GuiMarkets[i].name)));
    return GbkToUtf8(std::string(m.long_name, strnlen(m.long_name, sizeof m.long_name)));
  }
  if (type >= 0 && type <= 20) return g_ListTypeNames[type];
  if (type == 21) return "港股关联权证";
  return sector >= 0 ? GetDomainName(sector) : std::string();
}

void CHqgridUnit::ResetPosition() {
  curRow = 0;
  topRow = 0;
  firstColumn = 0;
}

void CHqgridUnit::ResetView(int setSort, int sortColumn, int direction) {
  m_Flash = 0;
  if (curRow >= rowCount) curRow = topRow = 0;
  columnCount = std::max(0, (int)m_Columns.size() - frozenColumns);
  if (setSort) {
    m_SortIndex = 0;
    for (int i = 1; i < (int)m_Columns.size(); ++i)
      if (m_Columns[i] == sortColumn) m_SortIndex = i;
    m_SortDesc = direction;
  } else {
    // With LockHQSort a new list keeps the sort column (server pages never).
    m_SortIndex = 0;
    if (g_GridLockSort && listType < 100 && m_LockedSortId > 1)
      for (int i = 2; i < (int)m_Columns.size(); ++i)
        if (m_Columns[i] == m_LockedSortId) m_SortIndex = i;
  }
  m_LockedSortId = 0;
  m_CodeSorted = 0;
  m_StatMode = m_DdeMode || m_SupMode || m_DkMode;
  if (m_SortIndex > 0 && (!ListOnline() || listType >= 100)) SortLocalRows();
  if (m_AhMode && g_DsOnline.load()) RequestHShares(0);
  else if (m_StatMode && ListOnline()) RequestStatData(0);
  // The statistics and the H shares are in now: the mode lists sort by them.
  if (m_SortIndex > 0 && (m_StatMode || m_AhMode)) SortLocalRows();
  SetPaintState(1);
}

void CHqgridUnit::SwitchList(int sector, int type, int setSort, int sortColumn, int direction) {
  m_LockedSortId = listType < 100 ? SortColumnId() : 0;
  m_NewList = 1;
  m_ListChosen = 1;
  SetListType(sector, type);
  ResetView(setSort, sortColumn, direction);
}

void CHqgridUnit::SetPaintState(int state) {
  m_PaintState = state;
  m_Flash = 0;
  ProcessMsg(WM_PAINT, 0, 0);
  ApplyColors();
}

void CHqgridUnit::StepListType(int forward) {
  if (m_SingleCategory) return;
  int t = listType;
  if (t == -1 || t >= 19) t = forward ? 0 : 18;
  else if (forward) t = (t + 1) % 19;
  else t = t == 0 ? 18 : (t - 1) % 19;
  if (listType == -1) t = 0;
  ResetPosition();
  SwitchList(-1, t, 0, 0, 0);
}

void CHqgridUnit::SortLocalRows() {
  if ((int)m_Unsorted.size() != rowCount && listType < 100) TakeRowsIntoModel();
  m_ListType = listType;
  SortLocal();
  TakeRowsFromModel();
  m_Flash = 0;
}

void CHqgridUnit::SortNow() {
  const bool down = !ListOnline();
  if ((down && listType < 100) || listType >= 100 || m_StatMode) {
    SortLocalRows();
  } else if (Special()) {
    if (g_BatchRequester && owner &&
        g_BatchRequester->AddJob(owner->GetSafeHwnd(), UM_GRID_BATCH_SORT, unitIndex, 0, 0,
                                 reinterpret_cast<const short*>(m_Unsorted.data()), (int)m_Unsorted.size(), 0)) {
      m_LastRequestKind = 3;
      ++m_RequestsSent;
    }
    SortLocalRows();   // with the quotes held now; again when the job is done
  }
  curRow = 0;
  topRow = 0;
  SetPaintState(1);
}

int CHqgridUnit::RowsOnPage() const {
  const RECT d = GetDataRect();
  const int h = (int)(d.bottom - d.top) - headerHeight;
  return rowHeight > 0 && h > 0 ? (h + rowHeight - 1) / rowHeight : 0;
}

void CHqgridUnit::RequestPage(int fromTimer) {
  if (rowCount <= 0) return;
  if (listType == 20) {
    SortLocalRows();
    return;
  }
  if (!ListOnline() || !g_HqProtocol) return;
  // The first request of a new list goes out at once. A grid request still
  // in flight may never come back to this grid (its answer goes to the view
  // that is active when it arrives, a chart page the user opened meanwhile),
  // and the request held behind it would leave the new list without quotes
  // until the next refresh.
  if (m_NewList && !fromTimer) {
    m_NewList = 0;
    for (CHqConnection* c : {g_HqConnection, g_DsConnection})
      if (c && c->GetHoldState() != 0) c->SetHoldState(0);
  }
  const int col = SortColumnId();
  const int order = m_SortIndex > 0 ? (m_SortDesc ? 1 : 2) : (listType >= 50 && listType <= 99 ? 1 : 0);
  const bool serverList = listType >= 0 && listType <= 14 && !m_StatMode;
  const bool serverColumn = m_SortIndex == 0 || col < 50 || (col >= 89 && col <= 99) || (col >= 107 && col <= 109);
  int pageRows = std::min(RowsOnPage(), (int)kGridPageRowsMax);
  if (pageRows <= 0) pageRows = 1;
  if (serverList && serverColumn && m_SortIndex > 0) {
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    m_LastRequestCount = pageRows;
    m_LastRequestOrder = order;
    m_LastRequestKind = 1;
    ++m_RequestsSent;
    g_ReqTag = RequestTag(0);
    g_HqProtocol->ReqSortedPage(listType, col, topRow, pageRows, order);
    return;
  }
  // A sorted extended market: the server sorts the whole market and sends
  // the visible page (rows on the page, not capped) in its order.
  const int dsAt = listType - 50;
  if (listType >= 50 && listType <= 99 && serverColumn && m_SortIndex > 0 && dsAt < g_DsMarketCount &&
      dsAt < kMaxDsMarkets && !m_AhMode) {
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 1, 0);
    m_LastDsRequestCount = std::max(RowsOnPage(), 1);
    m_LastRequestOrder = order;
    m_LastRequestKind = 1;
    m_DsSortedPage = 1;
    ++m_RequestsSent;
    g_ReqTag = RequestTag(1);
    g_HqProtocol->ReqDsSortedPage(g_DsMarkets[dsAt].market_id, col, topRow, m_LastDsRequestCount, order);
    return;
  }
  if (serverList && m_SortIndex > 0 && !serverColumn) SortLocalRows();
  std::vector<stock_key7> items;
  for (int i = topRow; i < rowCount && (int)items.size() < pageRows; ++i) {
    security_record* s = rows[i] >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(rows[i]) : nullptr;
    if (!s || rows[i] >= 10000 || IsSzSpecialIndex(s)) continue;
    stock_key7 k{};
    k.market = (std::uint8_t)s->market;
    std::memcpy(k.code, s->code, 6);
    items.push_back(k);
  }
  // The extended rows of the page ask the extended-market server, under the
  // same request id with the grid's tag of that connection.
  std::vector<ds_key10> dsItems;
  if (g_DsOnline.load() && g_StockTable) {
    for (int i = topRow; i < rowCount && i < topRow + pageRows; ++i) {
      security_record* s = rows[i] >= 0 ? g_StockTable->GetStockByIndex(rows[i]) : nullptr;
      // In the A+H list an ordinary row brings its Hong Kong share along,
      // whose quote the H columns and the premiums show.
      if (s && rows[i] < 10000) s = m_AhMode ? FindLinkedHShare(s) : nullptr;
      if (!s) continue;
      ds_key10 k{};
      k.market = (std::uint8_t)s->market;
      std::memcpy(k.code, s->code, std::min<std::size_t>(8, strnlen(s->code, sizeof s->code)));
      dsItems.push_back(k);
    }
  }
  if (items.empty() && dsItems.empty()) return;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, dsItems.empty() ? 0 : 1, 0);
  m_LastRequestOrder = order;
  m_LastRequestKind = 2;
  if (!dsItems.empty()) {
    m_DsSortedPage = 0;
    m_LastDsRequestCount = (int)dsItems.size();
    ++m_RequestsSent;
    g_ReqTag = RequestTag(1);
    g_HqProtocol->ReqDsQuotes(dsItems.data(), (int)dsItems.size());
  }
  if (items.empty()) return;
  m_LastRequestCount = (int)items.size();
  ++m_RequestsSent;
  g_ReqTag = RequestTag(0);
  g_HqProtocol->ReqGridQuotes(items.data(), (int)items.size());
}

int CHqgridUnit::OnHqAnswer(int requestId, int ds) {
  const hq_answer_header& h = ds ? g_DsAnswerHeader : g_HqAnswerHeader;
  if (ds) {
    if (h.tag != 11 && h.tag != 41) return 0;
  } else if (h.tag != 10) {
    return 0;
  }
  if (Special() || h.req_id == (unsigned short)requestId) OnPageAnswer(ds);
  // One grid request is in flight at a time: the one held meanwhile goes now,
  // unless the server says this request is not finished.
  CHqConnection* c = ds ? g_DsConnection : g_HqConnection;
  if (c) {
    if (h.status != 2) c->ReleaseHeld();
    else c->SetHoldState(0);
  }
  return 1;
}

// A unit's tag queues the request like the other units' (none is held
// behind it), so there is nothing to release here.
void CHqgridUnit::OnLayoutAnswer(int ds) { OnPageAnswer(ds); }

void CHqgridUnit::OnPageAnswer(int ds) {
  if (!g_HqProtocol) return;
  ++m_AnswersTaken;
  if (ds) {   // quotes of the page's extended rows: stored, then drawn
    // A sorted page (not a push) puts its securities into the rows from the
    // first visible one, in the server's order; an unknown code leaves its row.
    const bool page = m_DsSortedPage && !Special() && g_DsAnswerHeader.tag != 41;
    std::vector<ds_key10> keys(page ? (std::size_t)std::max(m_LastDsRequestCount, 1) : 0);
    const int n = g_HqProtocol->ParseDsQuotes(keys.empty() ? nullptr : keys.data(), (int)keys.size());
    for (int i = 0; page && i < n && i < (int)keys.size() && topRow + i < rowCount; ++i) {
      char code[10] = {};
      std::memcpy(code, keys[(std::size_t)i].code, 9);
      security_record* s = g_StockTable ? g_StockTable->FindDsStock(keys[(std::size_t)i].market, code) : nullptr;
      const int st = s ? g_StockTable->StockNumberOf(s) : -1;
      if (st >= 0) rows[topRow + i] = (std::int16_t)st;
    }
    if (n >= 0) {
      m_PaintState = 2;
      m_DrawMode = 2;
      ProcessMsg(WM_PAINT, 1, 0);
    }
    return;
  }
  std::vector<grid_quote_entry> entries(kGridPageRowsMax);
  const int n = g_HqProtocol->ParseGridQuotes(entries.data(), kGridPageRowsMax);
  if (!Special() && listType < 100) {
    const int limit = std::min({n, RowsOnPage() > 0 ? RowsOnPage() : n, (int)kGridPageRowsMax});
    for (int i = 0; i < limit && topRow + i < rowCount; ++i) {
      char code[7] = {};
      std::memcpy(code, entries[i].code, 6);
      const int st = g_StockTable ? g_StockTable->FindIndex(code, entries[i].market) : -1;
      rows[topRow + i] = (std::int16_t)st;
    }
  }
  if (Special() && SortColumnId() > 1) {
    SortLocalRows();
    if (++g_answerCount % 30 == 0 && g_BatchRequester && owner)
      g_BatchRequester->AddJob(owner->GetSafeHwnd(), UM_GRID_BATCH_DONE, unitIndex, 0, 0,
                               reinterpret_cast<const short*>(m_Unsorted.data()), (int)m_Unsorted.size(), 1);
  }
  m_PaintState = 2;
  m_DrawMode = 2;
  ProcessMsg(WM_PAINT, 1, 0);
}

void CHqgridUnit::Refresh() {
  if (listType >= 100 || !ListOnline()) return;
  m_InRefresh = 1;
  const unsigned char mode = g_ProtocolMode;
  // A refresh goes out only once the connection's last request was answered
  // (mode 2); while the after-hours download runs its own request is nearly
  // always out, so the refresh is sent beside it instead.
  if (!PageIsDownloading()) g_ProtocolMode = 2;
  RequestPage(1);
  g_ProtocolMode = mode;
  m_InRefresh = 0;
}

void CHqgridUnit::ArmTimers() {
  if (!owner || !owner->GetSafeHwnd()) return;
  if (m_ColumnKind == 11) owner->SetTimer(4, 40000);
  else owner->KillTimer(4);
  if (m_ColumnKind == 9 || m_ColumnKind == 10 || m_ColumnKind == 12) owner->SetTimer(5, 40000);
  else owner->KillTimer(5);
}

int CHqgridUnit::RequestHShares(int periodic) {
  (void)periodic;
  m_HShareCount = 0;
  if (!m_AhMode || !g_StockTable || PageIsDownloading()) return 0;
  // The H shares go into the free slots behind the rows (never beyond 6,000).
  int n = rowCount;
  for (int i = 0; i < rowCount && n < kGridRows; ++i) {
    security_record* a = rows[i] >= 0 ? g_StockTable->GetStockByIndex(rows[i]) : nullptr;
    security_record* h = a ? FindLinkedHShare(a) : nullptr;
    if (!h) continue;
    const int number = g_StockTable->FindIndex(h->code, h->market);
    if (number >= 0) rows[n++] = (std::int16_t)number;
  }
  m_HShareCount = n - rowCount;
  if (n <= 0 || !g_BatchRequester || !owner) return 0;
  if (!g_BatchRequester->AddJob(owner->GetSafeHwnd(), UM_GRID_BATCH_DONE, unitIndex, 1, 0,
                                reinterpret_cast<const short*>(rows), n, 0))
    return 0;
  m_LastRequestKind = 3;
  ++m_RequestsSent;
  return 1;
}

int CHqgridUnit::RequestStatData(int periodic) {
  if (!m_StatMode || PageIsDownloading()) return 0;
  int sent = 0;
  if (!periodic) {
    sent |= RefreshAllQuotesIfStale(60);
    if (IsLevel2Enabled()) {
      sent |= RefreshAllStatsIfStale(60);
      RefreshHistoryStats();
    }
  } else if (owner) {
    const HWND host = owner->GetSafeHwnd();
    sent |= RequestAllQuotesIfStale(60, host, UM_GRID_BATCH_DONE, unitIndex, 0);
    if (IsLevel2Enabled()) sent |= RequestAllStatsIfStale(60, host, 4078, 4079, unitIndex, 0);
  }
  if (sent) ++m_RequestsSent;
  return sent;
}

grid_sort_state* CHqgridUnit::GetSortRequest() {
  m_SortState.valid = 1;
  m_SortState.listType = listType;
  m_SortState.sortColumn = (std::int16_t)SortColumnId();
  m_SortState.firstRow = topRow;
  m_SortState.rowCount = rowCount;
  m_SortState.pageRows = std::min(RowsOnPage(), (int)kGridPageRowsMax);
  m_SortState.visibleRows = visibleRows;
  m_SortState.direction = m_SortIndex > 0 ? (m_SortDesc ? 1 : 2) : 0;
  return &m_SortState;
}

void CHqgridUnit::OpenCurrent(int hShare) {
  if (curRow < 0 || curRow >= rowCount || rows[curRow] < 0 || !g_StockTable) return;
  security_record* s = g_StockTable->GetStockByIndex(rows[curRow]);
  if (s && hShare) s = FindLinkedHShare(s);   // nothing when the A share has none
  if (!s) return;
  grid_sort_state* st = GetSortRequest();
  if (g_opener) {
    g_opener(s->code, s->market, rows, rowCount, rows[curRow], st);
    return;
  }
  // The chart page keeps a paging state of 12,032 bytes: the sort state leads it.
  static std::vector<unsigned char> pagingState(12032);
  std::fill(pagingState.begin(), pagingState.end(), 0);
  std::memcpy(pagingState.data(), st, sizeof *st);
  OpenSecurityIfAllowed(s->code, s->market, rows, rowCount, rows[curRow], pagingState.data());
}
