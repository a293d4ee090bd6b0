// The order queue: matching the new queue against the old one, requests and drawing.
#include "units/panels/queue_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/quote_decoders.h"
#include "net/wire/hq_frame.h"
#include "pages/unit_host_view.h"
#include "platform/gui/dc.h"
#include "units/panels/panel_settings.h"

namespace {

// Shows the queued orders of one stock on both sides, marked by what changed since the queue
// compared before. ProcessMsg turns timers, requests and answers into LoadAndRequest, which reads
// the queue from the stock table and may ask the server for it. Painting runs from Paint through
// DrawAll to DrawQueue, where DiffQueueSide merges old and new into display and DrawQueueSide
// colours the entries by their marks. The comparison is thus part of painting and replaces
// oldQueue each time.
COLORREF C(int n) { return SchemeColor(n); }

// The 50 volumes of a side (the record is packed: copied out, not pointed into).
struct side_volumes {
  std::uint16_t v[50];
  std::uint16_t operator[](int i) const { return v[i]; }
};
side_volumes Volumes(const order_queue_record& q, int side) {
  side_volumes out;
  std::memcpy(out.v, side ? (const void*)q.ask_volumes : (const void*)q.bid_volumes, sizeof out.v);
  return out;
}
int Count(const order_queue_record& q, int side) { return side ? q.ask_count : q.bid_count; }
float Price(const order_queue_record& q, int side) { return side ? q.ask_price : q.bid_price; }

// Takes a side over without comparison: at most 50 volumes, zeros behind them, and no entry marked
// as changed.
void FullRefresh(const order_queue_record& nq, int side, queue_display* d) {
  d->price = Price(nq, side);
  d->count = (std::uint16_t)std::min(Count(nq, side), 50);
  std::memset(d->volumes, 0, sizeof d->volumes);
  std::memcpy(d->volumes, Volumes(nq, side).v, 50 * sizeof(std::uint16_t));
  std::memset(d->marks, OM_KEPT, sizeof d->marks);
}

}  // namespace

// Orders are matched by volume and sequence alone; match[i] is the old position of new order i.
// Old 5, 3, 7, 2 against new 4, 7, 2, 9 matches 7 and 2, takes the 4 as the rest of the 5, and
// yields 4 head changed, 3 gone, 7 kept, 2 kept, 9 joined.
void DiffQueueSide(const order_queue_record& nq, const order_queue_record& oq, int side, bool sameStock,
                   queue_display* d) {
  if (!d) return;
  const side_volumes nv = Volumes(nq, side);
  const side_volumes ov = Volumes(oq, side);
  const int newCount = Count(nq, side), oldCount = Count(oq, side);
  const int n = std::min(newCount, 50), e = std::min(oldCount, 50);
  if (!sameStock || std::fabs(Price(nq, side) - Price(oq, side)) >= 0.00001f || newCount == 0 || oldCount == 0) {
    FullRefresh(nq, side, d);
    return;
  }
  // Returning with d untouched keeps the marks of the last change visible when the same queue is
  // merely painted again.
  if (newCount == oldCount && std::memcmp(nv.v, ov.v, sizeof nv.v) == 0) return;

  // Forward matching of the orders behind the head.
  std::int16_t match[51] = {};
  int matchCount = 0, shift = 0;
  for (int i = 1; i < n; ++i) {
    if (i + shift >= e) break;
    int found = -1;
    for (int j = i + shift; j < e; ++j)
      if (ov[j] == nv[i]) {
        found = j;
        break;
      }
    if (found < 0) break;
    match[i] = (std::int16_t)found;
    // The next search starts at i + 1 + shift, which is found + 1, so matches keep the old order
    // and no old entry is used twice.
    shift = found - i;
    ++matchCount;
  }
  // With one match and more than two old orders this sets match[2] to e, so the head search starts
  // from the last old order.
  if (matchCount < e - 1) match[matchCount + 1] = (std::int16_t)e;

  auto put = [d](int* k, std::uint16_t v, std::uint8_t m) {
    if (*k >= 100) return;
    d->volumes[*k] = v;
    d->marks[*k] = m;
    ++*k;
  };
  if (matchCount == 0) {
    // A single old order leaves nothing behind the head to match. Old 5 against new 3, 8 shows 3
    // as head changed and 8 as joined; a head larger than the old one cannot be its rest and falls
    // through to the refresh.
    if (e == 1 && ov[0] >= nv[0]) {
      d->price = Price(nq, side);
      std::memset(d->volumes, 0, sizeof d->volumes);
      std::memset(d->marks, OM_KEPT, sizeof d->marks);
      int k = 0;
      put(&k, nv[0], nv[0] == ov[0] ? OM_KEPT : OM_HEAD_CHANGED);
      for (int i = 1; i < n; ++i) put(&k, nv[i], OM_JOINED);
      d->count = (std::uint16_t)k;
      return;
    }
    FullRefresh(nq, side, d);
    return;
  }

  // Late re-anchoring: runs of equal volumes are matched as late as possible.
  for (int j = e - 1; j >= 1; --j)
    if (ov[j] == nv[matchCount]) {
      match[matchCount] = (std::int16_t)j;
      break;
    }
  // Each order moves only between its forward match and the next order's match, so positions stay
  // increasing. Order 1 is left out because the head search settles it.
  for (int i = matchCount - 1; i >= 2; --i)
    for (int j = match[i + 1] - 1; j >= match[i] + 1; --j)
      if (ov[j] == nv[i]) {
        match[i] = (std::int16_t)j;
        break;
      }

  // The head: the old position of the second order and, before it, of the
  // head, which can only have shrunk.
  int second = -1, head = -1;
  bool done = false;
  for (int j = match[2] - 1; j >= 1 && !done; --j) {
    if (j >= e || ov[j] != nv[1]) continue;
    for (int h = j - 1; h >= 0; --h) {
      if (ov[h] < nv[0]) continue;
      // Neighbours win at once; otherwise the first pair found stays. Old 9, 2, 2, 2 against new
      // 9, 2 first finds positions 0 and 3, then replaces them with the neighbours 0 and 1.
      if (h == j - 1) {
        second = j;
        head = h;
        done = true;
        break;
      }
      if (second < 0) {
        second = j;
        head = h;
      }
    }
  }
  if (second < 0) {
    FullRefresh(nq, side, d);
    return;
  }
  match[1] = (std::int16_t)second;
  const int D = head;

  d->price = Price(nq, side);
  std::memset(d->volumes, 0, sizeof d->volumes);
  std::memset(d->marks, OM_KEPT, sizeof d->marks);
  int k = 0;
  // Trading takes orders from the front, so whatever stood before the head counts as dealt, not as
  // gone.
  for (int i = 0; i < D; ++i) put(&k, ov[i], OM_DEALT);
  if (ov[D] == nv[0]) put(&k, ov[D], OM_KEPT);
  else put(&k, nv[0], OM_HEAD_CHANGED);
  int o = D + 1, l = 1;
  while (o < e && l <= matchCount) {
    if (match[l] < o) {
      ++l;
      continue;
    }
    if (o == match[l]) {
      put(&k, ov[o], OM_KEPT);
      ++l;
    } else {
      put(&k, ov[o], OM_GONE);
    }
    ++o;
  }
  for (; o < e; ++o) put(&k, ov[o], OM_GONE);
  // New orders from the first unmatched one on are taken as joined, after the old entries that
  // went.
  for (int i = l; i < n; ++i) put(&k, nv[i], OM_JOINED);
  d->count = (std::uint16_t)k;
}

CQueueUnit::CQueueUnit(const unit_create_info* info) : CUnit(info) {}

CUnit* CreateQueueUnit(const unit_create_info* info) { return new CQueueUnit(info); }

security_record* CQueueUnit::Current() const {
  if (stockNo < 0 || !g_StockTable) return nullptr;
  return g_StockTable->GetStockByIndex(stockNo);
}

void CQueueUnit::LoadAndRequest(int decode, int send) {
  security_record* s = Current();
  if (!s || !g_StockTable) return;
  // The table's copy is read first, so a queue can show offline too; after an answer is parsed it
  // is read again to pick up the new state.
  g_StockTable->GetOrderQueue(s, &queue);
  if (!g_Online || !HasLevel2Data(s) || !g_HqProtocol) return;
  if (decode) {
    order_queue_entry one[1];
    g_HqProtocol->ParseOrderQueue(one, 1);
    g_StockTable->GetOrderQueue(s, &queue);
  } else if (send) {
    // SendMessage returns only when the owner has handled the message, so the tag set next is the
    // one in place when the request goes out.
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
    stock_key11 key{};
    key.market = (std::uint8_t)s->market;
    std::memcpy(key.code, s->code, 6);
    key.stamp = queue.stamp;
    if (g_HqProtocol->ReqOrderQueue(&key, 1)) ++requestsSent;
  }
}

LRESULT CQueueUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (stockNo == -1 && message != UM_UNIT_SET_STOCK) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      // Here lParam becomes the request's wParam: 0 also sends to the server, any other value only
      // reloads from the table.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_TIMER:
      if (wParam == PAGE_TIMER_1500MS) ProcessMsg(UM_UNIT_REQUEST, 0, 0);
      return 1;
    case WM_LBUTTONDBLCLK: {
      if (mode != 0) {
        mode = 0;
      } else {
        // The click's y is made relative to the unit: at height 400, 150 enlarges the ask side and
        // 250 the bid side; the next double-click returns to both.
        const int y = (short)HIWORD((std::uintptr_t)lParam) - rect.top;
        mode = y < RectHeight(rect) / 2 ? 1 : 2;
      }
      Paint();
      return 1;
    }
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        answered = 1;
        LoadAndRequest(1, 0);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      answered = 0;
      LoadAndRequest(0, wParam == 0 ? 1 : 0);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CQueueUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

void CQueueUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  // Cleared per painting, so the log describes only the latest picture.
  log.Clear();
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  if (stockNo == -1) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  DrawQueue(dc);
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CQueueUnit::DrawQueue(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  security_record* s = Current();
  if (H < 20 || !s || isIndex || isExtended || IsIndexSecurity(s)) return;
  if (!IsLevel2Enabled()) {
    L2DrawNotice(&log, dc, W, H);
    return;
  }
  newQueue = queue;
  // After a change of stock the old queue belongs to another code, so the first drawing is a plain
  // refresh without marks.
  const bool same = hasComparedStock && comparedMarket == s->market && std::strncmp(comparedCode, s->code, 6) == 0;
  DiffQueueSide(newQueue, oldQueue, 1, same, &display[1]);
  DiffQueueSide(newQueue, oldQueue, 0, same, &display[0]);
  // Must follow both comparisons, since each side still needs the old queue.
  oldQueue = newQueue;
  hasComparedStock = 1;
  comparedMarket = s->market;
  std::memset(comparedCode, 0, sizeof comparedCode);
  std::memcpy(comparedCode, s->code, 6);
  const int colW = (W - 2) / 5;
  int colX[5];
  for (int k = 0; k < 5; ++k) colX[k] = 1 + k * colW;
  if (mode == 1) {
    DrawQueueSide(1, dc, H, 15, colW, colX, 0);
  } else if (mode == 2) {
    DrawQueueSide(0, dc, H, 15, colW, colX, 0);
  } else {
    DrawQueueSide(1, dc, H / 2, 15, colW, colX, 0);
    DrawLine(dc, 0, H / 2, W, H / 2);
    DrawQueueSide(0, dc, H / 2, 15, colW, colX, H / 2 + 2);
  }
}

void CQueueUnit::DrawQueueSide(int side, CDC* dc, int height, int rowHeight, int columnWidth, const int* columnX,
                               int top) {
  if (height < 2 * rowHeight) return;
  const int W = RectWidth(rect);
  security_record* s = Current();
  const queue_display& d = display[side];
  // Height 200 with rows of 15 gives 187 / 15 = 12 rows, room for 60 entries.
  const int rows = (height - rowHeight + 2) / rowHeight;
  L2Text(&log, dc, 3, top, C(9), side ? "卖①" : "买①");
  quote_record q{};
  if (s && g_StockTable) g_StockTable->GetQuote(s, &q);
  if (d.price > 0.0001f) L2Price(&log, dc, (W - 6) / 4 - 5, top, d.price, q.prev_close, decimals, (W - 6) / 4);
  // The heading uses the queue's own count, because d.count also includes dealt and gone entries
  // and stops at the volumes carried.
  const int orders = side ? newQueue.ask_count : newQueue.bid_count;
  if (d.count > 0)
    L2TextRight(&log, dc, 3 * (W - 6) / 4, top, C(9), (W - 6) / 4 + 5,
                orders > 999 ? L2Fmt("%u", (unsigned)orders) : L2Fmt("%u笔", (unsigned)orders));
  g_DrawKit.DrawDottedLine(dc, 0, top + 16, W, top + 16, C(1), 3);
  // The entries as merged: never more than the display holds.
  const int count = std::min<int>(d.count, 101);
  int drawn = 0;
  for (int i = 0; i < count; ++i) {
    const int row = i / 5;
    if (row >= rows) break;
    COLORREF c = C(18);
    switch (d.marks[i]) {
      case OM_DEALT: c = RGB(96, 96, 96); break;
      case OM_HEAD_CHANGED: c = side ? C(6) : C(3); break;
      case OM_GONE: c = RGB(64, 64, 64); break;
      case OM_JOINED: c = C(5); break;
      default: c = s && IsHighlightVolume(d.volumes[i], s) ? RGB(192, 0, 192) : C(18); break;
    }
    L2TextRight(&log, dc, columnX[i % 5], top + 16 + rowHeight * row, c, columnWidth, L2Fmt("%9u", d.volumes[i]));
    ++drawn;
  }
  // The dots tell that more orders exist than the 50 volumes carried; they appear only when all
  // merged entries were drawn and a cell is left.
  if (drawn == count && orders > 50) {
    const int row = count / 5;
    if (row < rows)
      L2TextRight(&log, dc, columnX[count % 5], top + 16 + rowHeight * row, C(18), columnWidth, "....");
  }
}
