// The comprehensive ranking panel.
#include "units/panels/zhsort_unit.h"
#include "units/panels/zhsort_set_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "common/trading_time.h"
#include "data/block_list.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/wire/hq_frame.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "res/menus.h"

// Read when a unit is constructed; a value outside 0 to 2 falls back to 1.
int g_ZhSortStyle = 1;
void (*g_ZhSortStyleChanged)(int mode) = nullptr;

namespace {
// The size of the buffer handed to GetStockList and the upper bound for the count taken from it.
constexpr int kMaxList = 6000;
// The RankValue key of each kind for the second column (-1: server only).
constexpr int kKindKey[9] = {0, 0, 1, -1, -1, 3, 4, 4, 5};
// The local ranking of each kind: key and direction (2 has no value).
constexpr int kSortKey[9][2] = {{0, 1}, {0, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 1}, {4, 1}, {4, 0}, {5, 1}};

// Reads the integer's bits as a float instead of converting the number: 0x3F800000 gives 1.0.
// Copying avoids reading through a pointer of the wrong type.
float FloatBits(std::int32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
}  // namespace

const char* RankListTypeName(int t) {
  static const char* const kNames[21] = {"上证Ａ股", "上证Ｂ股", "深证Ａ股", "深证Ｂ股", "上证债券", "深证债券", "深沪Ａ股",
                                         "深沪Ｂ股", "深沪债券", "深沪基金", "所有商品", "所有指数", "中小企业", "深沪权证",
                                         "创业板",   "自选股",   "条件股",   "三板证券", "板块指数", "A+H对照", "定制品种"};
  return t >= 0 && t <= 20 ? kNames[t] : "";
}

// The index is the kind, the same number that itemOrder, serverLists and localLists use. Kinds 6
// and 7 change their meaning with the level 2 setting, except in an extended market.
void FillRankTitles(std::string titles[9], int extended) {
  char n3[40], n4[40];
  std::snprintf(n3, sizeof n3, "%d分钟涨速排名", g_SpeedMinutes);
  std::snprintf(n4, sizeof n4, "%d分钟跌速排名", g_SpeedMinutes);
  const bool turnover = IsLevel2Enabled() && !extended;
  titles[0] = "今日涨幅排名";
  titles[1] = "今日跌幅排名";
  titles[2] = "今日振幅排名";
  titles[3] = n3;
  titles[4] = n4;
  titles[5] = "今日量比排名";
  titles[6] = turnover ? "总量换手率排名" : "今日委比前排名";
  titles[7] = turnover ? "现量换手率排名" : "今日委比后排名";
  titles[8] = "今日总金额排名";
}

CZhsortUnit::CZhsortUnit(const unit_create_info* info) : CUnit(info) {
  if (info) inRankWindow = info->inDayWindow;   // the ranking window marks its unit so
  mode = g_ZhSortStyle >= 0 && g_ZhSortStyle <= 2 ? g_ZhSortStyle : 1;
  SetLayout(mode);
  // Types from 50 up are extended markets; listType - 50 is then the index into g_DsMarkets.
  extended = listType > 49 ? 1 : 0;
  ReloadStockList();
  selection = 0;
  FillRankTitles(titles, extended);
  // Bytes of 0xFF make each entry -1, the mark for an empty place.
  std::memset(localLists, -1, sizeof localLists);
}
CUnit* CreateZhsortUnit(const unit_create_info* info) { return new CZhsortUnit(info); }

// The list is opened to its full size for the call and cut to the returned count; a negative count
// leaves it empty.
void CZhsortUnit::ReloadStockList() {
  stockList.assign(kMaxList, 0);
  const int n = std::clamp(GetStockList(-1, listType, stockList.data()), 0, kMaxList);
  stockList.resize((size_t)n);
}

// Modes 0, 1 and 2 give grids of 2 by 2, 3 by 3 and 1 by 4. The number of visible slots must equal
// rows times columns, because Draw places them one after another in the grid.
void CZhsortUnit::SetLayout(int m) {
  static const int kRows[3] = {2, 3, 1}, kCols[3] = {2, 3, 4}, kEntries[3] = {6, 6, 20};
  m = std::clamp(m, 0, 2);
  for (std::int16_t& v : slotVisible) v = 0;
  if (m == 0) for (int s : {0, 1, 2, 3}) slotVisible[s] = 1;
  else if (m == 1) for (int s = 0; s < 9; ++s) slotVisible[s] = 1;
  else for (int s : {0, 1, 3, 5}) slotVisible[s] = 1;
  rows = kRows[m];
  columns = kCols[m];
  // A starting value only; Draw replaces it with what fits the real cell height.
  entriesPerCell = kEntries[m];
  rowHeight = 20;
  selection = 0;
}

void CZhsortUnit::SetMode(int m) {
  for (std::int16_t& v : slotVisible) v = 0;
  mode = std::clamp(m, 0, 2);
  SetLayout(mode);
  // Asked for after the layout is set; the answer, or the local ranking, fills all nine kinds
  // whatever the mode shows.
  ProcessMsg(UM_RANK_REQUEST, 0, 0);
}

void CZhsortUnit::SetItemOrder(const int order[9]) {
  if (order) std::memcpy(itemOrder, order, sizeof itemOrder);
}

// Each output may be null. The order is one digit per slot, such as "102345678" with the first two
// kinds swapped; a single entry outside 0 to 8 makes the whole text the default order.
void CZhsortUnit::GetLayoutText(int* r, std::string* order, int* type) const {
  if (r) *r = rows;
  if (type) *type = listType;
  if (!order) return;
  char t[16] = {};
  bool ok = true;
  for (int i = 0; i < 9; ++i) {
    if (itemOrder[i] < 0 || itemOrder[i] > 8) ok = false;
    else t[i] = (char)('0' + itemOrder[i]);
  }
  *order = ok ? std::string(t, 9) : std::string("012345678");
}

int CZhsortUnit::NextVisibleSlot(int slot, int count, int forwards) const {
  if (slot < 0 || slot > 8) return 0;
  int counted = 0, guard = 0;
  // The guard ends the search when no slot is visible: for a count of 3 it stops after 36 steps.
  while (counted < count && guard++ < 9 * (count + 1)) {
    // Adding 8 modulo 9 is one step back without going negative. With slots 0, 1, 3 and 5 visible,
    // one step forwards from 5 passes 6, 7 and 8 and ends at 0.
    slot = forwards ? (slot + 1) % 9 : (slot + 8) % 9;
    if (slotVisible[slot]) ++counted;
  }
  return slot;
}

// Takes coordinates relative to the unit and returns slot * 20 + row, the form selection is kept
// in: row 3 of slot 2 is 43. Titles and empty space give -1.
int CZhsortUnit::HitTestCell(int x, int y) const {
  for (int s = 0; s < 9; ++s) {
    const RECT& c = cells[s];
    // Hidden slots have empty rectangles and drop out here.
    if (c.right <= c.left || x < c.left || x >= c.right || y < c.top || y >= c.bottom) continue;
    const int n = std::min(entriesPerCell, (int)stockList.size());
    for (int j = 0; j < n && j < 20; ++j) {
      const int top = c.top + 21 + j * 20;
      if (x >= c.left + 5 && x < c.right && y >= top && y < top + 20) return s * 20 + j;
    }
    return -1;
  }
  return -1;
}

// Finds the security of a server entry by market and code; the two lookups take them in opposite
// order. Null stands for a row past the received count or an unknown security.
const security_record* CZhsortUnit::ServerEntry(int kind, int row) const {
  if (!g_StockTable || kind < 0 || kind > 8 || row < 0 || row >= serverLists[kind].count) return nullptr;
  const rank_list_record& l = serverLists[kind];
  return extended ? g_StockTable->FindDsStock(l.market[row], l.code[row])
                  : g_StockTable->FindStock(l.code[row], l.market[row]);
}

int CZhsortUnit::GetCurrentStock() {
  if (selection < 0 || !g_StockTable) return -1;
  // Selection 43 is slot 2, row 3; the slot is then turned into a kind through itemOrder, so the
  // result follows the user's arrangement.
  const int slot = selection / 20, row = selection % 20;
  if (slot < 0 || slot > 8) return -1;
  const int kind = itemOrder[slot];
  if (kind < 0 || kind > 8) return -1;
  if (g_Online) {
    // The entry's own market: a code listed in both exchanges is the one ranked.
    const security_record* s = ServerEntry(kind, row);
    return s ? g_StockTable->StockNumberOf(s) : -1;
  }
  // Offline lists already hold stock numbers, with -1 for an empty place.
  return localLists[kind][row];
}

// Computes one key from the stored quote. kNoRankValue means the key cannot be worked out, which
// differs from 0: a security not yet traded has a change of 0 and still takes part in the ranking.
float CZhsortUnit::RankValue(int key, int stockNo) const {
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr;
  if (!s) return kNoRankValue;
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  switch (key) {
    case 0:
      if (q.prev_close <= 0.0001f) return kNoRankValue;
      if (q.last < 0.0001f) return 0;
      // A rise from 10.00 to 10.50 gives 5 percent.
      return (q.last - q.prev_close) / q.prev_close * 100;
    case 1:
      if (q.prev_close <= 0) return kNoRankValue;
      if (q.high <= 0.0001f || q.low <= 0.0001f) return 0;
      // The day's range is measured against the previous close: 10.50 to 9.80 with a close of
      // 10.00 gives 7.
      return (q.high - q.low) / q.prev_close * 100;
    case 3: {
      if (IsIndexSecurity(s)) return kNoRankValue;
      trading_sessions ts{};
      GetDefaultSessions(s->market, &ts);
      const int minutes = CurrentTradeMinute(ts);
      // Outside the counted trading minutes, or without an average, the ratio would divide by
      // zero.
      if (minutes <= 0 || s->avg_minute_volume <= 0) return kNoRankValue;
      // Today's volume per minute against the usual one: 12000 in 60 minutes with an average of
      // 100 gives 2.
      return (float)q.volume / (float)minutes / (float)s->avg_minute_volume;
    }
    case 4: {
      if (IsIndexSecurity(s)) return kNoRankValue;
      double b = 0, a = 0;
      // Only the first three levels count. Bids of 600 against asks of 200 give 50; the result
      // lies between -100 and 100.
      for (int i = 0; i < 3; ++i) {
        b += q.bid_volume[i];
        a += q.ask_volume[i];
      }
      if (b + a == 0) return kNoRankValue;
      return (float)((b - a) * 100 / (b + a));
    }
    case 5: return q.amount;
    default: return kNoRankValue;
  }
}

// Reorders stockList itself. Each value is computed once before sorting, so comparisons stay
// consistent and quotes are not fetched repeatedly.
void CZhsortUnit::SortStockList(int key, int descending) {
  struct pair_t {
    float v;
    int n;
  };
  std::vector<pair_t> p;
  p.reserve(stockList.size());
  for (std::int16_t n : stockList) p.push_back({RankValue(key, n), n});
  // Equal values are ordered by stock number, which makes the result the same on each run; the
  // reversal below turns ties round as well.
  std::sort(p.begin(), p.end(), [](const pair_t& a, const pair_t& b) { return a.v != b.v ? a.v < b.v : a.n < b.n; });
  if (descending) std::reverse(p.begin(), p.end());
  // Entries without a value go last in both directions, the others keep their order.
  std::stable_partition(p.begin(), p.end(), [](const pair_t& e) { return e.v != kNoRankValue; });
  for (size_t i = 0; i < p.size(); ++i) stockList[i] = (std::int16_t)p[i].n;
}

// Sorts the whole list once per kind and keeps the first 20. Since each pass reorders stockList,
// the top must be copied out before the next one.
void CZhsortUnit::RankLocally() {
  for (int kind = 0; kind < 9; ++kind) {
    SortStockList(kSortKey[kind][0], kSortKey[kind][1]);
    const int n = std::min<int>(20, (int)stockList.size());
    // Places beyond a short list get -1, which ends the drawing of that cell.
    for (int i = 0; i < 20; ++i) localLists[kind][i] = i < n ? stockList[(size_t)i] : (std::int16_t)-1;
  }
}

// Picks one of three ways: the server of the normal market, that of the extended market, or the
// local ranking when the matching connection is absent. The local way sets no timer.
void CZhsortUnit::Request() {
  FillRankTitles(titles, extended);
  bool sent = false;
  if (!extended && g_Online && g_HqProtocol) {
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    // The 8 is the part number that the UM_HQ_ANSWER branch waits for.
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 8);
    sent = g_HqProtocol->ReqRanking(listType, countWanted) != 0;
  } else if (extended && g_DsOnline && g_HqProtocol && listType - 50 < kMaxDsMarkets) {
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 8);
    sent = g_HqProtocol->ReqDsRanking(g_DsMarkets[listType - 50].market_id, countWanted) != 0;
  } else {
    RankLocally();
    return;
  }
  if (sent) ++requestsSent;
  // A request made outside the timer starts the six seconds afresh, so the next refresh does not
  // follow too closely. During a timer pass the running timer is left alone.
  if (!timerPass && owner) {
    owner->KillTimer(kRankTimerId);
    owner->SetTimer(kRankTimerId, 6000);
  }
}

// Converts the parsed blocks into serverLists, which are read by ServerEntry and DrawItem.
void CZhsortUnit::OnAnswer() {
  if (!g_HqProtocol) return;
  ranking_block blocks[9];
  if (extended) g_HqProtocol->ParseDsRanking(blocks, 9);
  else g_HqProtocol->ParseRanking(blocks, 9);
  for (int k = 0; k < 9; ++k) {
    rank_list_record& l = serverLists[k];
    // Cleared first, so a shorter answer leaves no rows of the previous one.
    l = rank_list_record{};
    // The count comes from the answer, and the record's rows are handled only up to 20.
    l.count = std::clamp(blocks[k].count, 0, 20);
    for (int i = 0; i < l.count; ++i) {
      l.market[i] = blocks[k].market[i];
      std::memcpy(l.code[i], blocks[k].code[i], 7);
      // Seven bytes were copied; the last is forced to zero, so a code has at most six characters
      // and always ends.
      l.code[i][6] = 0;
      // The block carries prices and values as raw float bits in integer fields.
      l.price[i] = FloatBits(blocks[k].first[i]);
      l.value[i] = FloatBits(blocks[k].second[i]);
    }
  }
}

void CZhsortUnit::Paint() {
  PaintInMemory([this](CDC* mem) { Draw(mem); });
}

void CZhsortUnit::ShowMenu(int x, int y, int withOptions) {
  CNewMenu menu;
  if (!menu.LoadMenu(IDR_MENU_SHARED)) return;
  CMenu* market = menu.FindPopupByText(inLayout ? "<MARKET_LAYOUT>" : "<MARKET>");
  if (!market) return;
  CMenu shown;
  CMenu* popup = market;
  if (withOptions) {
    // 选项 and a copy of the market menu under 市场.
    shown.CreatePopupMenu();
    shown.AppendMenu(MF_STRING, kRankSettingsCommand, "选项");
    CMenu* copy = new CMenu;
    copy->CreatePopupMenu();
    for (int i = 0; i < market->GetMenuItemCount(); ++i) {
      // An id of 0 is a separator, and -1 marks a submenu, which is left out of the copy.
      const UINT id = market->GetMenuItemID(i);
      if (id == 0) copy->AppendMenu(MF_SEPARATOR);
      else if (id != (UINT)-1) copy->AppendMenu(MF_STRING, id, market->GetMenuString((UINT)i, MF_BYPOSITION));
    }
    // Detach hands the menu handle to the parent menu, so deleting the wrapper next does not
    // destroy the submenu.
    shown.AppendMenu(MF_POPUP, (std::uintptr_t)copy->Detach(), "市场");
    delete copy;
    popup = &shown;
  }
  // From unit to owner coordinates first, then to the screen, as TrackPopupMenu expects.
  POINT p{x + rect.left, y + rect.top};
  if (owner) owner->ClientToScreen(&p);
  HWND target = owner ? owner->GetSafeHwnd() : nullptr;
  const UINT cmd = (UINT)popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, target);
  // The menu only returns the choice, and 0 means nothing was chosen. Posting lets this function
  // and its menus finish before the command runs.
  if (cmd && target) ::PostMessage(target, WM_COMMAND, cmd, 0);
}

// Branches that break still reach the base class at the end; those that return keep the message to
// themselves.
LRESULT CZhsortUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      // Data paints ask for a ranking only after UM_RANK_RELOAD has set listLoaded; before that
      // they just draw.
      if (wParam == 1 && listLoaded) ProcessMsg(UM_RANK_REQUEST, 0, 0);
      Paint();
      break;
    case WM_ERASEBKGND: return 1;
    case UM_RANK_RETITLE: {
      char t[40];
      std::snprintf(t, sizeof t, "%d分钟涨幅排名", g_SpeedMinutes);
      titles[3] = t;
      std::snprintf(t, sizeof t, "%d分钟跌幅排名", g_SpeedMinutes);
      titles[4] = t;
      ProcessMsg(WM_PAINT, 1, 0);
      break;
    }
    case UM_RANK_RELOAD:
      // The flags and the list are brought up to date before the paint, because that paint sends
      // the request from them.
      listLoaded = 1;
      extended = listType > 49 ? 1 : 0;
      ReloadStockList();
      ProcessMsg(WM_PAINT, 1, 0);
      break;
    case WM_KEYDOWN: {
      if (selection < 0) return CUnit::ProcessMsg(message, wParam, lParam);
      int slot = selection / 20, row = selection % 20;
      switch (wParam) {
        case VK_RETURN: return 1;
        // Draw fills the grid column by column, so moving by as many visible slots as there are
        // rows changes one column and keeps the height.
        case VK_LEFT: slot = NextVisibleSlot(slot, rows, 0); break;
        case VK_RIGHT: slot = NextVisibleSlot(slot, rows, 1); break;
        case VK_UP:
          if (row > 0) --row;
          else {
            // Leaving the first row upwards enters the previous visible slot at its last row; Down
            // does the reverse.
            slot = NextVisibleSlot(slot, 1, 0);
            row = std::max(0, entriesPerCell - 1);
          }
          break;
        case VK_DOWN:
          if (row + 1 < entriesPerCell) ++row;
          else {
            slot = NextVisibleSlot(slot, 1, 1);
            row = 0;
          }
          break;
        default: return CUnit::ProcessMsg(message, wParam, lParam);
      }
      // The row must stay below 20, or the sum would point into the next slot.
      selection = slot * 20 + std::clamp(row, 0, 19);
      Paint();
      return 1;
    }
    case WM_TIMER:
      if (wParam == kRankTimerId) {
        // Tells Request, reached through the paint below, to leave the timer alone. The protocol
        // mode is 2 only for this pass and goes back to 1.
        timerPass = 1;
        g_ProtocolMode = 2;
        ProcessMsg(WM_PAINT, 1, 0);
        g_ProtocolMode = 1;
        timerPass = 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Read as signed, since mouse coordinates can be negative, then made relative to the unit as
      // HitTestCell expects.
      const int x = (short)LOWORD((std::uintptr_t)lParam) - rect.left;
      const int y = (short)HIWORD((std::uintptr_t)lParam) - rect.top;
      const int hit = HitTestCell(x, y);
      if (hit >= 0) {
        selection = hit;
        if (message == WM_LBUTTONDOWN) Paint();
      } else if (message == WM_LBUTTONDOWN && y >= 5 && y <= 16 && x > iconX && x < iconX + 13) {
        // The icon test uses iconX as left by the last Draw; this menu includes the settings,
        // unlike the right-click one.
        ShowMenu(x, y, 1);
      }
      break;
    }
    case WM_RBUTTONDOWN:
      ShowMenu((short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top, 0);
      break;
    case UM_HQ_ANSWER:
      if (wParam == 8) {
        OnAnswer();
        Paint();
      }
      break;
    case UM_UNIT_GET_STOCK: return GetCurrentStock();
    case UM_RANK_REQUEST: Request(); break;
    case WM_COMMAND: {
      // The market menu and the settings of a unit in a layout, relayed by its page.
      const UINT id = LOWORD(wParam);
      int t = -1;
      // Three id ranges lead to the list type: 3050 gives 50, the first extended market, 33133 to
      // 33141 give 0 to 8, and 33142 to 33144 give 12 to 14.
      if (id >= 3000 && id <= 3200) t = (int)id - 3000;
      else if (id >= 33142 && id <= 33144) t = (int)id - 33142 + 12;
      else if (id >= 33133 && id <= 33141) t = (int)id - 33133;
      if (t >= 0) {
        listType = t;
        ProcessMsg(UM_RANK_RELOAD, 0, 0);
        return 1;
      }
      if (id == kRankSettingsCommand) {
        CZhsortSetDlg dlg(owner);
        // The dialog works directly on the unit's order, so moves take effect even if it is
        // cancelled.
        dlg.itemOrder = GetItemOrder();
        // Three rows exist only in mode 1; both other modes appear as four lists.
        dlg.countChoice = rows == 3 ? 0 : 1;
        dlg.extended = extended;
        if (dlg.DoModal() == IDOK) {
          // Confirming selects mode 1 or 0, so a unit in the single-row mode leaves it.
          SetMode(dlg.countChoice == 0 ? 1 : 0);
          ProcessMsg(WM_PAINT, 1, 0);
        }
        return 1;
      }
      break;
    }
    default: break;
  }
  return CUnit::ProcessMsg(message, wParam, lParam);
}

// Besides drawing, this sets the cells, entriesPerCell and iconX that mouse and keyboard handling
// read, so those follow the last picture.
void CZhsortUnit::Draw(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  // Measured after the font is selected, because the title height depends on it.
  const int T = dc->GetTextExtent("深沪").cy + 8;
  std::string name = RankListTypeName(listType);
  if (extended && listType - 50 >= 0 && listType - 50 < kMaxDsMarkets) {
    const char* ln = g_DsMarkets[listType - 50].long_name;
    name = GbkToUtf8(std::string(ln, strnlen(ln, sizeof g_DsMarkets[0].long_name)));
  }
  RECT band{0, 0, w, T};
  g_DrawKit.ExtTextOutF(nullptr, dc, band, SchemeColor(7), DT_CENTER | DT_VCENTER | DT_SINGLELINE, "综合排名 - %s",
                        name.c_str());
  if (!inRankWindow) {
    // The settings icon: a small framed gear mark.
    const int ix = w - 20;
    g_DrawKit.DrawFrameEx(dc, ix, 4, ix + 12, 16, SchemeColor(9), PS_SOLID, 1);
    for (int k = 0; k < 3; ++k) DrawLine(dc, ix + 3, 7 + k * 3, ix + 9, 7 + k * 3);
    iconX = ix;
  }
  DrawLine(dc, 0, T, w, T);
  const int cw = w / std::max(1, columns), ch = (h - T) / std::max(1, rows);
  // Emptied first, so a slot that is now hidden cannot be hit at its old place.
  for (RECT& c : cells) c = RECT{};
  int k = 0;
  for (int s = 0; s < 9; ++s) {
    if (!slotVisible[s]) continue;
    // Visible slots run down the columns: with 3 rows, the fifth one (k = 4) goes to column 1, row
    // 1.
    const int col = k / rows, row = k % rows;
    cells[s] = RECT{col * cw, T + row * ch, col * cw + cw, T + row * ch + ch};
    ++k;
  }
  // The title takes 20 pixels and each entry 20: a cell of 200 holds 9. A cell that is too low
  // gives 0, and 20 is the length of the stored lists.
  entriesPerCell = std::clamp((ch - 20) / 20, 0, 20);
  for (int r = 1; r < rows; ++r) DrawLine(dc, 0, T + r * ch, w, T + r * ch);
  for (int c = 1; c < columns; ++c) DrawLine(dc, c * cw, T, c * cw, h);
  if (drawItems) {
    CPen* p22 = g_DrawKit.SelectPen(dc, 22);
    for (int s = 0; s < 9; ++s)
      if (slotVisible[s] && RectWidth(cells[s]) > 2 && RectHeight(cells[s]) > 2) DrawItem(dc, s, itemOrder[s]);
    g_DrawKit.RestorePen(dc, p22);
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CZhsortUnit::DrawItem(CDC* dc, int slot, int kind) {
  if (kind < 0 || kind > 8 || !g_StockTable) return;
  const RECT c = cells[slot];
  const int x0 = c.left, y0 = c.top, W = RectWidth(c);
  g_DrawKit.TextOutF(nullptr, dc, x0 + 50, y0 + 2, SchemeColor(7), "%s", titles[kind].c_str());
  // The speed rankings have no local values, so offline only their title is shown.
  if (!g_Online && (kind == 3 || kind == 4)) return;
  const int top = y0 + (mode == 2 ? 4 : 0);
  const int textH = dc->GetTextExtent("深").cy;
  for (int r = 0; r < entriesPerCell && r < 20; ++r) {
    security_record* s = nullptr;
    float price = 0, value = kNoRankValue, prev = 0;
    if (g_Online) {
      // The lists have no gaps, so the first missing entry ends the cell.
      if (r >= serverLists[kind].count) break;
      s = const_cast<security_record*>(ServerEntry(kind, r));
      if (!s) break;
      price = serverLists[kind].price[r];
      value = serverLists[kind].value[r];
      prev = g_StockTable->GetPrevClose(s);
    } else {
      if (localLists[kind][r] == -1) break;
      s = g_StockTable->GetStockByIndex(localLists[kind][r]);
      if (!s) break;
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      price = q.last;
      prev = q.prev_close;
      // Server rows bring their own value, while local rows compute it again from the current
      // quote.
      if (kKindKey[kind] >= 0) value = RankValue(kKindKey[kind], localLists[kind][r]);
    }
    const int y = top + 22 + r * 20;
    const std::string nm = GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
    SIZE ext{};
    g_DrawKit.TextOutFitF(&ext, dc, x0 + 3, y, g_ColorsExt[8], "%s", nm.c_str());
    int nameW = ext.cx;
    // The mark's width is added so that the selection frame encloses the icon too.
    if (s->mark) nameW += DrawStockMarkIcon(s, dc, x0 + 3 + ext.cx, y - 1, 0, 0, nullptr).cx;
    if (slot * 20 + r == selection) g_DrawKit.DrawFrame(dc, x0 + 2, top + 21 + r * 20, x0 + 6 + nameW, top + 25 + r * 20 + textH);
    // Without a price the row stops after the name and the frame.
    if (price == kNoRankValue || price < 0.0001f) continue;
    g_DrawKit.DrawPrice(nullptr, dc, x0 + W / 3 + 5, y, price, prev, GetPriceDecimals(s) == 3 ? 3 : 2, W / 3 + 5, 0);
    if (value == kNoRankValue) continue;
    const int vx = x0 + 2 * W / 3 - 5, vw = W / 3 + 3;
    // Range and volume ratio are plain numbers with two decimals and the amount is shortened; the
    // other kinds go through DrawPrice with 0 where the price column passes the previous close.
    if (kind == 2 || kind == 5)
      g_DrawKit.TextOutRightF(nullptr, dc, vx, y, SchemeColor(9), vw, "%9.2f", value);
    else if (kind == 8)
      g_DrawKit.TextOutRightF(nullptr, dc, vx, y, SchemeColor(9), vw, "%s", FormatAmountShort(value).c_str());
    else
      g_DrawKit.DrawPrice(nullptr, dc, vx, y, value, 0, 2, vw, 0);
  }
}
