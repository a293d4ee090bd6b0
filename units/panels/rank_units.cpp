// The cancellation and order ranking units: stores, requests, drawing and clicks.
#include "units/panels/rank_units.h"

#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "common/view_switch.h"
#include "data/block_colour.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/unit_host_view.h"
#include "platform/core/gbk.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "units/panels/panel_settings.h"

// Keeps the ranking answers of three unit types in one byte store per type, fetches them and draws
// them as two lists of clickable names. A timer tick or a request message goes through
// RequestRanking, which tags and sends the query. The answer message comes back through the same
// method, which has the protocol write into the store, and a repaint follows. Drawing reads the
// store entry by entry and records where the names landed. Mouse handling uses those rectangles,
// so clicks match what was last painted.
unsigned char g_ScancelLists[320] = {};
unsigned char g_TcancelLists[200] = {};
unsigned char g_WtrankLists[280] = {};

namespace {

COLORREF C(int n) { return SchemeColor(n); }
bool In(const RECT& r, POINT p) { return !IsRectEmpty(&r) && PtInRect(&r, p); }

// The bytes are copied instead of cast because two of the three entry layouts put their floats at
// offset 6 or 10, which is not a multiple of four.
float F32At(const unsigned char* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

struct type_info {
  // Bytes from one entry to the next. Two lists of ten entries must fill the store exactly: 20 x
  // 16 = 320, 20 x 10 = 200, 20 x 14 = 280. A change here needs the store's size and the offsets
  // in ReadRankEntry to follow.
  int entrySize;
  const char* upper;
  const char* lower;
  const char* second;   // null: nothing at the second column
  const char* third;
};

const type_info* InfoOf(int type) {
  static const type_info kScancel{16, "委卖撤单", "委买撤单", "撤单量", "委托价"};
  static const type_info kTcancel{10, "委卖撤单", "委买撤单", nullptr, "撤单量"};
  static const type_info kWtrank{14, "委卖排名", "委买排名", "委托量", "成交量"};
  switch (type) {
    case SCANCEL_UNIT: return &kScancel;
    case TCANCEL_UNIT: return &kTcancel;
    case WTRANK_UNIT: return &kWtrank;
    default: return nullptr;
  }
}

unsigned char* StoreOf(int type) {
  switch (type) {
    case SCANCEL_UNIT: return g_ScancelLists;
    case TCANCEL_UNIT: return g_TcancelLists;
    case WTRANK_UNIT: return g_WtrankLists;
    default: return nullptr;
  }
}

}  // namespace

// Both lists lie back to back, so the entry starts at (list * 10 + i) * entrySize. For
// WTRANK_UNIT, list 1, entry 3 that is 13 * 14 = 182, with its floats at 188 and 192. When a check
// fails, out is left untouched.
bool ReadRankEntry(int unitType, int list, int i, rank_entry* out) {
  const type_info* t = InfoOf(unitType);
  const unsigned char* store = StoreOf(unitType);
  if (!t || !store || !out || list < 0 || list > 1 || i < 0 || i > 9) return false;
  const unsigned char* e = store + (list * 10 + i) * t->entrySize;
  *out = rank_entry{};
  // The code has six characters; the record may not end it.
  std::memcpy(out->code, e, 6);
  out->code[6] = 0;
  // This layout has two bytes between the six code characters and the first float; the other two
  // layouts put the float right behind the code.
  if (unitType == SCANCEL_UNIT) {
    out->first = F32At(e + 8);
    out->second = F32At(e + 12);
  } else {
    out->first = F32At(e + 6);
    if (unitType == WTRANK_UNIT) out->second = F32At(e + 10);
  }
  return true;
}

CRankListUnit::CRankListUnit(const unit_create_info* info, int t) : CUnit(info), type(t) {}

CUnit* CreateScancelUnit(const unit_create_info* info) { return new CRankListUnit(info, SCANCEL_UNIT); }
CUnit* CreateTcancelUnit(const unit_create_info* info) { return new CRankListUnit(info, TCANCEL_UNIT); }
CUnit* CreateWtrankUnit(const unit_create_info* info) { return new CRankListUnit(info, WTRANK_UNIT); }

security_record* CRankListUnit::Current() const {
  if (stockNo < 0 || !g_StockTable) return nullptr;
  return g_StockTable->GetStockByIndex(stockNo);
}

// Either decodes or sends, never both: a decode returns before send is looked at. With both
// arguments zero nothing happens. Offline, without Level 2 or without a protocol object, neither
// is done and the store keeps its content.
void CRankListUnit::RequestRanking(int decode, int send) {
  if (!g_Online || !IsLevel2Enabled() || !g_HqProtocol) return;
  if (decode) {
    switch (type) {
      case SCANCEL_UNIT: g_HqProtocol->ParseCancelRanking(g_ScancelLists); break;
      case TCANCEL_UNIT: g_HqProtocol->ParseCancelRanking2(g_TcancelLists); break;
      default: g_HqProtocol->ParseOrderRanking(g_WtrankLists); break;
    }
    return;
  }
  if (!send) return;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  // The tag must be set before the request goes out. Its second part, 0, is the number that
  // ProcessMsg expects as wParam of UM_HQ_ANSWER.
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
  int sent = 0;
  switch (type) {
    case SCANCEL_UNIT: sent = g_HqProtocol->ReqCancelRanking(rankMarket, rankParam); break;
    case TCANCEL_UNIT: sent = g_HqProtocol->ReqCancelRanking2(rankMarket, rankParam); break;
    default: sent = g_HqProtocol->ReqOrderRanking(rankMarket, rankParam); break;
  }
  if (sent) ++requestsSent;
}

// Searches the rectangles DrawList filled at the last paint. Rows that were not drawn have empty
// rectangles, which In rejects, so they can't be hit.
int CRankListUnit::NameCellAt(POINT p) const {
  for (int i = 0; i < 10; ++i) {
    if (In(upperRect[i], p)) return i;
    if (In(lowerRect[i], p)) return 10 + i;
  }
  return -1;
}

LRESULT CRankListUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a security the unit just paints its background. Setting a stock has to pass this
  // check, or the unit could never leave that state.
  if (stockNo == -1 && message != UM_UNIT_SET_STOCK) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  // The position is made relative to the unit. The casts to short keep coordinates left of or
  // above the origin negative instead of turning them into large positive numbers.
  const POINT p{(short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top};
  switch (message) {
    case WM_PAINT: Paint(); return 1;
    case WM_TIMER:
      // The refresh goes through the request message, so answered is reset just as for a request
      // from outside.
      if (wParam == PAGE_TIMER_25S) ProcessMsg(UM_UNIT_REQUEST, 0, 0);
      return 1;
    case WM_MOUSEMOVE: SetCursor(LoadCursor(NameCellAt(p) >= 0 ? IDC_HAND : IDC_ARROW)); return 1;
    case WM_LBUTTONDOWN: {
      const int cell = NameCellAt(p);
      rank_entry e;
      // The cell number splits into list and entry: 13 / 10 = 1 is the lower list and 13 % 10 = 3
      // its fourth entry.
      if (cell < 0 || !g_StockTable || !ReadRankEntry(type, cell / 10, cell % 10, &e)) return 1;
      if (security_record* s = g_StockTable->FindStock(e.code, rankMarket)) OpenSecurity(s->code, s->market, 0);
      return 1;
    }
    case WM_LBUTTONDBLCLK:
      // A double click on a name leaves the layout alone, since its first press has already been
      // handled as a click on that name. Elsewhere it returns to both lists if one was alone, or
      // else enlarges the half under the pointer: at height 301 the border is 150, so y = 149
      // picks the upper list and y = 150 the lower.
      if (NameCellAt(p) < 0) {
        if (mode != 0) mode = 0;
        else mode = p.y < RectHeight(rect) / 2 ? 1 : 2;
      }
      Paint();
      return 1;
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        answered = 1;
        RequestRanking(1, 0);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      answered = 0;
      // A non-zero wParam just resets answered, because RequestRanking(0, 0) does nothing.
      RequestRanking(0, wParam == 0 ? 1 : 0);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CRankListUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

void CRankListUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  log.Clear();
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  if (stockNo == -1) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 4);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  DrawRanking(dc);
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CRankListUnit::DrawRanking(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  security_record* s = Current();
  // The old name cells are emptied before any early return below, so a panel that shows no list
  // has no clickable names left over.
  for (RECT& r : upperRect) SetRectEmpty(&r);
  for (RECT& r : lowerRect) SetRectEmpty(&r);
  if (H < 20 || !s || isIndex || isExtended || IsIndexSecurity(s)) return;
  if (!IsLevel2Enabled()) {
    L2DrawNotice(&log, dc, W, H);
    return;
  }
  const int colW = (W - 6) / 3;
  // The third column multiplies before it divides, which loses less to rounding: W = 188 gives a
  // column width of 60 and starts at 3, 63 and 124.
  const int columns[3] = {3, colW + 3, 2 * (W - 6) / 3 + 3};
  if (mode == 1) {
    DrawList(dc, 0, H, 17, colW, columns, 2);
  } else if (mode == 2) {
    DrawList(dc, 1, H, 17, colW, columns, 2);
  } else {
    DrawList(dc, 0, H / 2, 17, colW, columns, 2);
    DrawLine(dc, 0, H / 2, W, H / 2);
    DrawList(dc, 1, H / 2, 17, colW, columns, H / 2 + 2);
  }
}

void CRankListUnit::DrawList(CDC* dc, int list, int height, int rowHeight, int columnWidth, const int* columns,
                             int top) {
  // There must be room for the heading and one row, 34 pixels at a row height of 17; in a smaller
  // area the list is left out.
  if (height < 2 * rowHeight) return;
  const type_info* t = InfoOf(type);
  if (!t) return;
  const int W = RectWidth(rect);
  L2Text(&log, dc, columns[0], top, C(9), list == 0 ? t->upper : t->lower);
  if (t->second) L2TextRight(&log, dc, columns[1], top, C(9), columnWidth, t->second);
  L2TextRight(&log, dc, columns[2], top, C(9), columnWidth, t->third);
  g_DrawKit.DrawDottedLine(dc, 0, top + 16, W, top + 16, C(1), 2);
  // The heading and its line take 18 pixels: a height of 150 leaves 132 / 17 = 7 rows. This limits
  // the entries looked at, so a skipped entry is not replaced by one from beyond the limit.
  const int rows = std::min(10, (height - 17 - 1) / 17);
  RECT* cells = list == 0 ? upperRect : lowerRect;
  int y = top + 18;
  for (int i = 0; i < rows; ++i) {
    rank_entry e;
    if (!ReadRankEntry(type, list, i, &e) || !e.code[0] || !g_StockTable) continue;
    security_record* s = g_StockTable->FindStock(e.code, rankMarket);
    if (!s) continue;   // unknown codes leave no gap
    char name[17] = {};
    std::memcpy(name, s->name, 16);
    const std::string shown = L2CutToWidth(dc, GbkToUtf8(name), std::max(0, columns[1] - columns[0]));
    SIZE ext = dc->GetTextExtent(shown);
    L2Text(&log, dc, columns[0], y, FindBlockColourOf(s, C(29), -1), shown);
    // The rectangle is stored under the entry number, not the screen row. After a skipped entry
    // the two differ, and ProcessMsg needs the entry number to read the store. The width is that
    // of the shortened name, so the space beside it is not clickable.
    SetRect(&cells[i], columns[0], y, columns[0] + (int)ext.cx, y + 15);
    // Volumes are divided by the security's unit: 5000 with a unit of 100 shows as 50. A unit of
    // 0.5 or less counts as 1, which also keeps a zero from being a divisor.
    const float unitVol = s->volume_unit > 0.5f ? s->volume_unit : 1.f;
    if (type == SCANCEL_UNIT) {
      L2TextRight(&log, dc, columns[1], y, C(18), columnWidth, L2Fmt("%.0f", (double)(e.first / unitVol)));
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      // A price of practically zero leaves the column blank.
      if (e.second > 0.0001f) L2Price(&log, dc, columns[2], y, e.second, q.prev_close, decimals, columnWidth);
    } else if (type == TCANCEL_UNIT) {
      L2TextRight(&log, dc, columns[2], y, C(18), columnWidth, L2Fmt("%.0f", (double)(e.first / unitVol)));
    } else {
      L2TextRight(&log, dc, columns[1], y, C(18), columnWidth, L2Fmt("%.0f", (double)(e.first / unitVol)));
      L2TextRight(&log, dc, columns[2], y, C(18), columnWidth, L2Fmt("%.0f", (double)(e.second / unitVol)));
    }
    y += rowHeight;
  }
}
