// The ten-level book: snapshot, drawing in both styles, requests and clicks.
#include "units/panels/hq10_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "data/block_colour.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/panels/panel_settings.h"

namespace {

// Holds the ten-level order book of one security, draws it as a table or as bars, and turns clicks
// on its prices into trading commands. A request, an answer or a pushed change refills quote and
// bookExt, TakeBookSnapshot copies them into current, and the drawing methods read current.
// Drawing also writes state: it sets the price cells that the mouse code tests, and it moves the
// older books latest, previous and lastDrawn forward, from which volume changes and trends are
// worked out. Clicks therefore depend on an earlier draw, and the older books must be reset when
// the security changes.
COLORREF C(int n) { return SchemeColor(n); }
bool In(const RECT& r, POINT p) { return !IsRectEmpty(&r) && PtInRect(&r, p); }

const char* const kAsk[10] = {"卖①", "卖②", "卖③", "卖④", "卖⑤", "卖⑥", "卖⑦", "卖⑧", "卖⑨", "卖⑩"};
const char* const kBid[10] = {"买①", "买②", "买③", "买④", "买⑤", "买⑥", "买⑦", "买⑧", "买⑨", "买⑩"};

// Compares the raw bytes of the prices and volumes of both sides. A change in the last price, the
// averages or the totals alone does not make a new book here.
bool SameLevels(const hq10_book& a, const hq10_book& b) {
  return std::memcmp(a.bidPrice, b.bidPrice, sizeof a.bidPrice) == 0 &&
         std::memcmp(a.bidVolume, b.bidVolume, sizeof a.bidVolume) == 0 &&
         std::memcmp(a.askPrice, b.askPrice, sizeof a.askPrice) == 0 &&
         std::memcmp(a.askVolume, b.askVolume, sizeof a.askVolume) == 0;
}

// False when bid 1 and ask 1 are equal, as with a single matched price, and also for an empty book
// (0 and 0). A book with one side empty still passes, since 10.00 against 0 differs.
bool TwoSided(const hq10_book& b) { return std::fabs(b.askPrice[0] - b.bidPrice[0]) >= 0.0001f; }

// The change text of one level against the book before (empty: none) and its colour.
std::string LevelChange(const hq10_book& cur, const hq10_book& prev, int bidSide, int i, int newStock,
                        COLORREF* colour) {
  const float price = bidSide ? cur.bidPrice[i] : cur.askPrice[i];
  const std::uint32_t volume = bidSide ? cur.bidVolume[i] : cur.askVolume[i];
  if (newStock || price <= 0.0001f || volume == 0) return {};
  const float* prices = bidSide ? prev.bidPrice : prev.askPrice;
  const std::uint32_t* volumes = bidSide ? prev.bidVolume : prev.askVolume;
  int found = -1;
  // Levels are matched by price, not by position, so a level that moved up or down is still
  // compared with itself. If 10.02 stood at bid 2 with 300 and now stands at bid 1 with 500, the
  // text is "+200".
  for (int k = 0; k < 10; ++k)
    if (std::fabs(prices[k] - price) < 0.0001f) {
      found = k;
      break;
    }
  const bool prevTwo = TwoSided(prev);
  if (found >= 0 && prevTwo) {
    // The volumes are unsigned, so the smaller is taken from the larger in each branch and the
    // sign is put in the text.
    const std::uint32_t old = volumes[found];
    if (old == volume) return {};
    if (volume > old) {
      *colour = C(3);
      return L2Fmt("+%u", volume - old);
    }
    *colour = C(6);
    return L2Fmt("-%u", old - volume);
  }
  // A price missing from the ten earlier levels counts as wholly new, so its full volume is shown
  // as added. This needs both books to be two-sided; after a single-price book no change is shown
  // at all.
  if (prevTwo && TwoSided(cur)) {
    *colour = C(3);
    return L2Fmt("+%u", volume);
  }
  return {};
}

// The trend of one figure against the book of the last draw.
int PriceTrend(float now, float old, int keep) {
  // An old value of zero gives nothing to compare with, and an unchanged one is no news, so both
  // keep the earlier direction. After 10.00, 10.01, 10.01 the result is still 0 (rose).
  if (old > 0.0001f) {
    if (now > old + 0.0001f) return 0;
    if (now < old - 0.0001f) return 1;
  }
  return keep;
}
int VolumeTrend(std::uint32_t now, std::uint32_t old, int keep) {
  if (old != 0) {
    if (now > old) return 0;
    if (now < old) return 1;
  }
  return keep;
}

}  // namespace

CHq10Unit::CHq10Unit(const unit_create_info* info) : CUnit(info) {}

CUnit* CreateHq10Unit(const unit_create_info* info) { return new CHq10Unit(info); }

// Looks the record up again by stockNo on each call instead of keeping a pointer. Callers must
// handle null, which stands for no stock or no table.
security_record* CHq10Unit::Current() const {
  if (stockNo < 0 || !g_StockTable) return nullptr;
  return g_StockTable->GetStockByIndex(stockNo);
}

POINT CHq10Unit::ToUnit(LPARAM lParam) const {
  // The casts to short keep the sign, so a mouse position left of or above the window stays
  // negative: 0xFFFB becomes -5 and not 65531.
  return POINT{(short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top};
}

// Rebuilds current from quote and bookExt, then checks whether the security is the one of the last
// snapshot. Load both records before calling it.
void CHq10Unit::TakeBookSnapshot() {
  security_record* s = Current();
  hq10_book& b = current;
  std::memset(&b, 0, sizeof b);
  b.prevClose = quote.prev_close;
  b.last = quote.last;
  b.high = quote.high;
  b.low = quote.low;
  // Levels 1 to 5 come from the quote and 6 to 10 from the deeper book, so index 5 + i continues
  // the same side.
  for (int i = 0; i < 5; ++i) {
    b.bidPrice[i] = quote.bid_price[i];
    b.bidVolume[i] = quote.bid_volume[i];
    b.askPrice[i] = quote.ask_price[i];
    b.askVolume[i] = quote.ask_volume[i];
    b.bidPrice[5 + i] = bookExt.bid_price[i];
    b.bidVolume[5 + i] = bookExt.bid_volume[i];
    b.askPrice[5 + i] = bookExt.ask_price[i];
    b.askVolume[5 + i] = bookExt.ask_volume[i];
  }
  b.bidAverage = bookExt.bid_average;
  b.askAverage = bookExt.ask_average;
  b.bidTotal = bookExt.bid_total;
  b.askTotal = bookExt.ask_total;
  // Market and code are compared together. Without a security this is false, so the reset below
  // runs and the next security starts afresh.
  const bool same = s && hasSnapshotStock && snapshotMarket == s->market &&
                    std::strncmp(snapshotCode, s->code, 6) == 0;
  if (same) {
    newStock = 0;
    return;
  }
  // For another security all older books start equal to the new one; otherwise its volumes and
  // averages would be compared with those of the security shown before. newStock also holds back
  // the change texts until the next snapshot.
  latest = previous = lastDrawn = current;
  for (int& t : trend) t = 2;
  newStock = 1;
  hasSnapshotStock = s ? 1 : 0;
  snapshotMarket = s ? s->market : -1;
  std::memset(snapshotCode, 0, sizeof snapshotCode);
  if (s) std::memcpy(snapshotCode, s->code, 6);
}

void CHq10Unit::LoadAndRequest(int decode, int send) {
  security_record* s = Current();
  if (s && g_StockTable) g_StockTable->GetQuote(s, &quote, &bookExt);
  if (s && g_Online && g_HqProtocol) {
    // Decoding takes precedence: a call with both flags set reads the answer and sends nothing.
    // Offline, neither happens and the table's quote is used as it is.
    if (decode) {
      g_HqProtocol->ParseStockQuote(s, &quote, &bookExt);
      // The reader stored the quote (and the deeper book) into the table.
      g_StockTable->GetQuote(s, &quote, &bookExt);
    } else if (send) {
      if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
      // The tag is built from this unit's index and has to be in place before the request goes out
      // on the next line.
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
      if (g_HqProtocol->ReqStockQuote(s)) ++requestsSent;
    }
  }
  TakeBookSnapshot();
}

int CHq10Unit::PriceChoiceAt(POINT p) const {
  for (int i = 0; i < 10; ++i) {
    // The cells are those of the last draw, and a level without a price has an empty one that no
    // point can hit. Ask 3 (i = 2) gives 13, bid 3 gives 3.
    if (In(askRect[i], p)) return 11 + i;
    if (In(bidRect[i], p)) return 1 + i;
  }
  return -1;
}

void CHq10Unit::InsertTradeItems(CMenu* menu, int choice) {
  if (!menu || choice < 1) return;
  // Each at the top, so the last inserted stands first.
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_ALERT_ORDER, "设置预警委托");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_CANCEL_QUERY, "撤单查询");
  // The choice is added to the command id, so one id carries both action and level. With choices
  // of 1 to 20, each of these base ids needs 20 ids kept free above it.
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_SELL + choice, "普通卖出");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_BUY + choice, "普通买入");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_FLASH_SELL + choice, "闪电卖出");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_FLASH_BUY + choice, "闪电买入");
}

void CHq10Unit::TradeMenu(POINT p) {
  // The choice is settled before the repaint below, which sets the cells anew.
  const int choice = PriceChoiceAt(p);
  if (choice < 0 || g_HqTradeQueryOnly) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  InsertTradeItems(&menu, choice);
  Paint();
  ++menuShown;
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x + rect.left, p.y + rect.top, GetMainWindowHandle());
  SetCursor(LoadCursor(IDC_HAND));
}

LRESULT CHq10Unit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a stock, painting gives just the background and other messages go to the base class.
  // UM_UNIT_SET_STOCK passes on to the switch, whose default hands it to the base class too.
  if (stockNo == -1 && message != UM_UNIT_SET_STOCK) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      // A paint with wParam 1 loads first. Its lParam becomes the wParam of the request, so 0 also
      // sends to the server and another value just reads the table.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_MOUSEMOVE: {
      handCursor = PriceChoiceAt(ToUnit(lParam)) >= 0 ? 1 : 0;
      SetCursor(LoadCursor(handCursor ? IDC_HAND : IDC_ARROW));
      return 1;
    }
    case WM_LBUTTONDOWN:
      // With quick ordering on, a single click does nothing, so that the double click can place
      // the order without a menu opening first.
      if (!g_HqQuickOrder) TradeMenu(ToUnit(lParam));
      return 1;
    case WM_RBUTTONUP: TradeMenu(ToUnit(lParam)); return 1;
    case WM_LBUTTONDBLCLK: {
      if (!g_HqQuickOrder) return 1;
      const int choice = PriceChoiceAt(ToUnit(lParam));
      // A double click trades against the level it hits: an ask level buys and a bid level sells.
      // Ask 3 posts ID_TRADE_FLASH_BUY + 13, bid 3 posts ID_TRADE_FLASH_SELL + 3.
      if (choice > 10) PostMessage(GetMainWindowHandle(), WM_COMMAND, (WPARAM)(ID_TRADE_FLASH_BUY + choice), 0);
      else if (choice > 0) PostMessage(GetMainWindowHandle(), WM_COMMAND, (WPARAM)(ID_TRADE_FLASH_SELL + choice), 0);
      return 1;
    }
    case UM_STOCK_PUSHED: {
      security_record* s = Current();
      // The low 16 bits of wParam hold the table index of the changed security, read as a signed
      // number; pushes for other securities are dropped.
      if (s && g_StockTable && g_StockTable->FindIndex(s->code, s->market) == (int)(std::int16_t)(wParam & 0xFFFF))
        ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
      return 1;
    }
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        answered = 1;
        LoadAndRequest(1, 1);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      // Until the answer arrives, UM_UNIT_QUOTE_CHANGED is ignored, so pushed changes neither take
      // a snapshot nor repaint.
      answered = 0;
      LoadAndRequest(0, wParam == 0 ? 1 : 0);
      return 1;
    case UM_UNIT_QUOTE_CHANGED:
      if (answered) {
        if (security_record* s = Current()) g_StockTable->GetQuote(s, &quote, &bookExt);
        TakeBookSnapshot();
        Paint();
      }
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CHq10Unit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

void CHq10Unit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  log.Clear();
  // The background is filled before the stock test, so a panel without a stock loses its old
  // contents.
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  if (stockNo == -1) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  const int lineY = g_Hq10Bottom ? 0 : h - 1;
  DrawLine(dc, 0, lineY, w, lineY);
  DrawBook(dc);
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CHq10Unit::DrawTitle(CDC* dc) {
  security_record* s = Current();
  if (!s) return;
  const int w = RectWidth(rect);
  CFont* old = g_DrawKit.SelectFont(dc, 7);
  char code[7] = {};
  std::memcpy(code, s->code, 6);
  const std::string codeText = L2Fmt("%6s ", code);
  L2Text(&log, dc, 36, 1, C(7), codeText);
  const int x = 36 + (int)dc->GetTextExtent(codeText).cx;
  char name[17] = {};
  std::memcpy(name, s->name, 16);
  // The name gets the width left after the code, measured in the title font selected above; max
  // keeps it from going negative in a narrow panel.
  const std::string shown = L2CutToWidth(dc, GbkToUtf8(name), std::max(0, w - x - 2));
  L2Text(&log, dc, x, 1, FindBlockColourOf(s, C(7), -1), shown);
  g_DrawKit.RestoreFont(dc, old);
  DrawLine(dc, 0, 20, w, 20);
}

void CHq10Unit::DrawBook(CDC* dc) {
  const int h = RectHeight(rect);
  security_record* s = Current();
  if (h < 20 || !s || isIndex || isExtended || IsIndexSecurity(s)) return;
  // Cells are emptied on each draw because the level code sets just those that have a price; a
  // level that vanished would otherwise still react to clicks.
  for (RECT& r : bidRect) SetRectEmpty(&r);
  for (RECT& r : askRect) SetRectEmpty(&r);
  const hq10_book& b = current;
  // One price among these five is enough to count as data, so a book with bids but no trade yet is
  // drawn.
  noData = b.last + b.high + b.low + b.bidPrice[0] + b.askPrice[0] < 0.0001f ? 1 : 0;
  int top = 1;
  if (inLayout) {
    DrawTitle(dc);
    top = 22;
  }
  if (g_HqPillarBook) DrawPillars(dc, top);
  else DrawTable(dc, top);
}

// Marks where the side's average price lies: on a level with the same price, or beyond the tenth
// level. The limit for "near" is one more book depth: with bids from 10.00 down to 9.91 it is 2 *
// 9.91 - 10.00 = 9.82, so an average of 9.85 gives kind 2 and 9.70 gives kind 3. Asks mirror this
// with 4 and 5. An average between two levels gets no marker.
void CHq10Unit::DrawAverageMarker(CDC* dc, int x, int y, int bidSide, int outermost, float price) {
  const hq10_book& b = current;
  int kind = -1;
  if (bidSide) {
    const float avg = b.bidAverage;
    if (std::fabs(price - avg) < 0.0001f) kind = 0;
    else if (outermost && avg > 0.0001f && avg < price) kind = avg > 2 * b.bidPrice[9] - b.bidPrice[0] ? 2 : 3;
  } else {
    const float avg = b.askAverage;
    if (std::fabs(price - avg) < 0.0001f) kind = 1;
    else if (outermost && avg > price) kind = avg < 2 * b.askPrice[9] - b.askPrice[0] ? 4 : 5;
  }
  if (kind >= 0) L2DrawMarker(dc, kind, x, y + 3);
}

void CHq10Unit::DrawTable(CDC* dc, int top) {
  const int W = RectWidth(rect);
  const int priceX = W / 6 - 1, colW = W / 3 - 3;
  const bool changes = g_HqShowBookChanges != 0;
  const int volX = changes ? 4 * W / 9 : 2 * W / 3, chgX = 2 * W / 3;
  const int markerX = priceX + colW + 4;
  const hq10_book& b = current;
  // The books move on just when the levels differ, and before the rows are drawn. A repaint of the
  // same book thus keeps previous, and the change texts stay visible instead of vanishing.
  if (changes && !SameLevels(current, latest)) {
    previous = latest;
    latest = current;
  }
  auto level = [&](int bidSide, int i, int row) {
    L2Text(&log, dc, 3, row, C(9), bidSide ? kBid[i] : kAsk[i]);
    if (noData) return;
    const float price = bidSide ? b.bidPrice[i] : b.askPrice[i];
    const std::uint32_t volume = bidSide ? b.bidVolume[i] : b.askVolume[i];
    if (price > 0.0001f) {
      const bool big = g_HqBigLayout && i == 0;
      CFont* old = big ? g_DrawKit.SelectFont(dc, 9) : nullptr;
      // The larger font starts 3 pixels further left in a column 3 wider, so the right edge stays
      // at priceX + colW.
      L2Price(&log, dc, big ? priceX - 3 : priceX, (big && !bidSide) ? row - 3 : row, price, b.prevClose, decimals,
              big ? colW + 3 : colW);
      if (old) g_DrawKit.RestoreFont(dc, old);
      RECT& cell = bidSide ? bidRect[i] : askRect[i];
      SetRect(&cell, 3, row + 2, priceX + colW, row + 16);
      DrawAverageMarker(dc, markerX, row, bidSide, i == 9, price);
    }
    if (volume > 0) {
      L2TextRight(&log, dc, volX, row, C(18), colW, L2Fmt("%9u", volume));
      COLORREF c = 0;
      if (changes) {
        const std::string t = LevelChange(current, previous, bidSide, i, newStock, &c);
        if (!t.empty()) {
          CFont* old = g_DrawKit.SelectFont(dc, 1);
          L2TextRight(&log, dc, chgX, row, c, colW, t);
          g_DrawKit.RestoreFont(dc, old);
        }
      }
    }
  };
  // Asks run from level 10 at the top to level 1 next to the bids. With top = 1, ask 1 is at 163,
  // bid 1 at 182, bid 10 at 344 and the summary at 363.
  for (int i = 9; i >= 0; --i) level(0, i, top + (9 - i) * 18);
  const int ask1 = top + 9 * 18;
  DrawLine(dc, 0, ask1 + 17, W, ask1 + 17);
  const int bid1 = ask1 + 19;
  for (int i = 0; i < 10; ++i) level(1, i, bid1 + i * 18);
  const int bid10 = bid1 + 9 * 18;
  DrawLine(dc, 0, bid10 + 17, W, bid10 + 17);
  DrawSummary(dc, bid10 + 19);
}

void CHq10Unit::DrawPillars(CDC* dc, int top) {
  const int W = RectWidth(rect);
  const hq10_book& b = current;
  // Starting at 1 keeps the division below valid when all volumes are zero.
  std::uint32_t largest = 1;
  for (int i = 0; i < 10; ++i) largest = std::max({largest, b.bidVolume[i], b.askVolume[i]});
  const int span = largest > 99999 ? 2 * W / 3 - 50 : 2 * W / 3 - 32;
  // The prices take the labels' place: the bars stand for the levels.
  auto level = [&](int bidSide, int i, int row) {
    if (noData) return;
    const float price = bidSide ? b.bidPrice[i] : b.askPrice[i];
    const std::uint32_t volume = bidSide ? b.bidVolume[i] : b.askVolume[i];
    if (price > 0.0001f) {
      L2Price(&log, dc, 3, row, price, b.prevClose, decimals, 42);
      RECT& cell = bidSide ? bidRect[i] : askRect[i];
      SetRect(&cell, 3, row + 2, 45, row + 16);
    }
    if (volume > 0) {
      // The product is formed in 64 bits, as a large volume times the span can exceed 32. With W =
      // 180 and a largest volume of 20000 the span is 88, so 5000 gives a length of 22 and a bar
      // from 50 to 72.
      const std::int64_t len = (std::int64_t)volume * span / (std::int64_t)largest;
      const int end = std::max<int>(48, (int)len + 50);
      // In a very narrow panel the span is negative and end can fall to 48; min and max keep the
      // bar's edges in order.
      g_DrawKit.FillBar(dc, std::min(50, end), row + 6, std::max(50, end), row + 9,
                        price > b.prevClose ? 2 : 4);
      L2Text(&log, dc, end + 3, row, C(18), L2Fmt("%9u", volume));
    }
  };
  for (int i = 9; i >= 0; --i) level(0, i, top + (9 - i) * 18);
  const int ask1 = top + 9 * 18;
  DrawLine(dc, 0, ask1 + 18, W, ask1 + 18);
  const int bid1 = ask1 + 19;
  for (int i = 0; i < 10; ++i) level(1, i, bid1 + i * 18);
  const int bid10 = bid1 + 9 * 18;
  DrawLine(dc, 0, bid10 + 17, W, bid10 + 17);
  DrawSummary(dc, bid10 + 19);
}

void CHq10Unit::DrawSummary(CDC* dc, int row) {
  const int W = RectWidth(rect), h = RectHeight(rect);
  const hq10_book& b = current;
  // The trends must be taken before lastDrawn is overwritten, or the book would be compared with
  // itself. Redrawing an unchanged book keeps the directions.
  trend[0] = PriceTrend(b.bidAverage, lastDrawn.bidAverage, trend[0]);
  trend[1] = PriceTrend(b.askAverage, lastDrawn.askAverage, trend[1]);
  trend[2] = VolumeTrend(b.bidTotal, lastDrawn.bidTotal, trend[2]);
  trend[3] = VolumeTrend(b.askTotal, lastDrawn.askTotal, trend[3]);
  lastDrawn = current;
  const int priceX = W / 6 - 1, colW = W / 3 - 3;
  auto one = [&](int y, const char* avgLabel, const char* totalLabel, float avg, std::uint32_t total, int priceTrend,
                 int volumeTrend) {
    L2Text(&log, dc, 3, y, C(9), avgLabel);
    if (priceTrend != 2) L2DrawMarker(dc, priceTrend == 0 ? 6 : 7, 35, y + 2);
    L2Text(&log, dc, W / 2 + 3, y, C(9), totalLabel);
    if (noData) return;
    if (avg > 0.0001f) L2Price(&log, dc, priceX, y, avg, b.prevClose, decimals, colW);
    SIZE ext{};
    // The total is capped at the largest int, since a bigger one would turn negative in the cast;
    // the log below records the uncapped number.
    g_DrawKit.DrawVolumeText(&ext, dc, 2 * W / 3, y, volumeTrend, colW, (int)std::min<std::uint32_t>(total, 0x7FFFFFFF));
    if (log.on)
      log.texts.push_back({2 * W / 3, y, volumeTrend == 0 ? C(3) : volumeTrend == 1 ? C(6) : C(18),
                           L2Fmt("%u", total), 2 * W / 3 + colW - (int)ext.cx, 2 * W / 3 + colW});
  };
  one(row, "卖均", "总卖", b.askAverage, b.askTotal, trend[1], trend[3]);
  one(row + 18, "买均", "总买", b.bidAverage, b.bidTotal, trend[0], trend[2]);
  DrawLine(dc, 0, h - 1, W, h - 1);
}
