// The detailed bid/ask table.
#include "units/zst/mmp_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/draw_helpers.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/zst/table_keys.h"

namespace {
// Shows trades with their five-level book as a narrow or a full table. A request clears the rows
// and asks for a page; the answer arrives as a message and fills the table, after which pushed
// quotes append rows at the end and older pages are put in front. The visible window hangs on
// last: drawing works out rows from the height and first from last, so code that scrolls or adds
// rows has to leave last right.
COLORREF C(int n) { return SchemeColor(n); }
constexpr int kSmallBlock = 74, kSmallLine = 14, kBigRow = 34;
constexpr int kLoadRoom = 120;
}  // namespace

CMmpUnit::CMmpUnit(const unit_create_info* info) : CTableUnit(info) {}
CUnit* CreateMmpUnit(const unit_create_info* info) { return new CMmpUnit(info); }

std::string CMmpUnit::FormatVolumeW(int v) {
  char text[32];
  // Widening before taking the absolute value keeps the most negative int from overflowing.
  const long long a = std::llabs((long long)v);
  // The number shortens as it grows: 9999 stays as it is, 56789 becomes 5.7W, and 1234567 becomes
  // 123W because the integer division drops the rest.
  if (a < 10000) std::snprintf(text, sizeof text, "%d", v);
  else if (a < 100000) std::snprintf(text, sizeof text, "%7.1fW", v * 0.0001);
  else std::snprintf(text, sizeof text, "%6dW", v / 10000);
  return text;
}

void CMmpUnit::SetPastPrevClose(float prevClose) {
  m_pastPrevClose = prevClose;
  // The member keeps the value because Load resets quote and has to put it back for a past day.
  // For today the quote table supplies the previous close.
  if (!IsToday()) quote.prev_close = prevClose;
}

int CMmpUnit::ParsePage(const security_record* s, bool pastDay, book_snapshot* out) {
  if (!g_HqProtocol || !s) return 0;
  short value = 0;
  const int n = pastDay ? g_HqProtocol->ParseBidAskDetailOfDay(s, out, kMmpPage, &value)
                        : g_HqProtocol->ParseBidAskDetail(s, out, kMmpPage);
  // A negative count becomes an empty page, and no count can exceed the 20-record buffers of the
  // callers.
  return std::clamp(n, 0, kMmpPage);
}

void CMmpUnit::Load(int parse, int request) {
  // The table is emptied before the security is looked up, so a load without one ends with no rows
  // and last = -1.
  quote = quote_record{};
  rows = first = appended = 0;
  records = std::vector<book_snapshot>();
  // 120 is one page of 20 plus the 100 rows of push room; the assign below reuses this capacity.
  records.reserve(kLoadRoom);
  security_record* s = Current();
  if (s && g_StockTable) {
    if (IsToday()) {
      g_StockTable->GetQuote(s, &quote);
      if (parse) {
        book_snapshot page[kMmpPage];
        records.assign(page, page + ParsePage(s, false, page));
      } else if (request && g_Online && g_HqProtocol) {
        if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
        g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
        if (g_HqProtocol->ReqBidAskDetail(s, 0, style == MMP_BIG ? kMmpPage : 10)) ++requestsSent;
      }
      // The baseline is the day volume already accounted for; OnPushed turns only the volume
      // beyond it into a row.
      baseline = quote.volume;
    } else {
      quote.prev_close = m_pastPrevClose;
      if (parse) {
        book_snapshot page[kMmpPage];
        records.assign(page, page + ParsePage(s, true, page));
      } else if (request && g_HqProtocol) {
        // A past day is handed to the protocol layer online or not.
        if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
        g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
        if (g_HqProtocol->ReqBidAskDetailOfDay(s, date, 0, kMmpPage)) ++requestsSent;
      }
    }
  }
  last = Count() - 1;
}

void CMmpUnit::OnPushed(int stockNumber) {
  // Until the first page has been parsed, pushes are dropped: that answer replaces the whole table
  // and sets the baseline anew.
  if (!IsToday() || !answered || isIndex) return;
  security_record* s = Current();
  if (!s || g_StockTable->StockNumberOf(s) != stockNumber) return;
  g_StockTable->GetQuote(s, &quote);
  // A push that changes only prices or the book refreshes quote but adds no row and does not
  // repaint.
  if (quote.volume <= baseline) return;
  book_snapshot r{};
  r.time = (std::int16_t)CurrentClockMinute(0);
  r.price = quote.last;
  // With baseline 12000 and a new day volume of 12350 the row gets 350, so trades between two
  // pushes merge into one row.
  r.volume = (std::int32_t)(quote.volume - baseline);
  for (int k = 0; k < 5; ++k) {
    r.bid_price[k] = quote.bid_price[k];
    r.bid_volume[k] = (std::int32_t)quote.bid_volume[k];
    r.ask_price[k] = quote.ask_price[k];
    r.ask_volume[k] = (std::int32_t)quote.ask_volume[k];
  }
  // The two low flag bits give the side: 0 is drawn as B, 1 as S, and other values get no letter.
  r.value = (std::int16_t)(quote.flags & 3);
  baseline = quote.volume;
  // Room for 100 further rows behind a load; past 100 pushes the array grows by 100 at a time.
  if (appended >= kMmpRoom || records.capacity() <= records.size())
    records.reserve(records.size() + kMmpRoom);
  records.push_back(r);
  ++appended;
  // Paint derives rows and first again from last, so a push brings a table that was scrolled back
  // to its newest row.
  rows = first = 0;
  last = Count() - 1;
  Paint();
}

void CMmpUnit::OnOlderPage(int sub) {
  pending = 0;
  security_record* s = Current();
  book_snapshot page[kMmpPage];
  const int h = ParsePage(s, sub == 2, page);
  if (h <= 0) {
    // An empty or failed page stops further requests for older rows until the next UM_UNIT_REQUEST
    // clears the flag.
    noMore = 1;
    return;
  }
  std::vector<book_snapshot> grown;
  // The merged array gets the same spare room as a fresh load, so pushes can go on appending
  // without an immediate reallocation.
  grown.reserve(records.size() + (size_t)h + kLoadRoom);
  grown.assign(page, page + h);
  grown.insert(grown.end(), records.begin(), records.end());
  records.swap(grown);
  first += h;
  // The window now ends just above the former top row. With 10 visible rows, first 0 and 20 older
  // rows, first becomes 20 and last 19; the next paint sets first to 10, showing the ten new rows
  // nearest the old ones.
  last = std::min(std::max(0, std::max(first, rows) - 1), Count() - 1);
}

LRESULT CMmpUnit::OnKey(WPARAM key, LPARAM lParam) {
  const bool small = style == MMP_SMALL;
  // PageUp asks for older rows only in the full table; in the narrow one it goes on to
  // TablePagingKey. At the oldest row the key counts as handled even when no request goes out.
  if ((key == VK_UP || (key == VK_PRIOR && !small)) && first == 0) {
    // At the oldest row loaded: the next older page, once at a time.
    if (g_Online && !pending && !noMore && g_HqProtocol) {
      if (security_record* s = Current()) {
        pending = 1;
        if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
        const bool today = IsToday() != 0;
        // The sub-number, 1 or 2 here and 0 in Load, corresponds to the wParam under which
        // UM_HQ_ANSWER is handled; 2 makes OnOlderPage use the past-day decoder.
        g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, today ? 1 : 2);
        const int sent = today ? g_HqProtocol->ReqBidAskDetail(s, Count(), kMmpPage)
                               : g_HqProtocol->ReqBidAskDetailOfDay(s, date, Count(), kMmpPage);
        if (sent) ++requestsSent;
      }
    }
    return 1;
  }
  LRESULT r = 0;
  bool moved = false;
  if (!TablePagingKey(key, small, Count(), rows, first, &last, owner, &r, &moved))
    return CUnit::ProcessMsg(WM_KEYDOWN, key, lParam);
  if (moved) {
    last = std::min(last, Count() - 1);
    Paint();
  }
  return r;
}

LRESULT CMmpUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  // This comes before the test for -1, as otherwise a unit without a security could never be given
  // one.
  if (message == UM_UNIT_SET_STOCK) return SetStock(wParam, lParam);
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      // A paint with wParam 1 makes a request first and passes lParam on as its wParam, where 0
      // means ask the server.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_KEYDOWN:
      if (isIndex) return 0;   // no book: the keys are the host's
      return OnKey(wParam, lParam);
    case UM_STOCK_PUSHED: OnPushed((int)(std::int16_t)wParam); return 1;
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        pending = 0;
        answered = 1;
        Load(1, 0);
      } else if (wParam == 1 || wParam == 2) {
        OnOlderPage((int)wParam);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      if (isIndex) return 1;
      pending = 1;
      noMore = 0;
      answered = 0;
      {
        const int before = requestsSent;
        // A nonzero wParam only clears the table and refreshes the quote, without asking. Load
        // returns nothing, so the change in requestsSent tells whether a request went out.
        Load(0, wParam == 0 ? 1 : 0);
        if (requestsSent == before) pending = 0;   // nothing asked: no answer to wait for
      }
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CMmpUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

void CMmpUnit::DrawLevelPair(CDC* dc, int y, int askX, int bidX, const book_snapshot& r, int level, int W) {
  const int vw = W / 4 + 2;
  const float prev = quote.prev_close;
  if (r.ask_price[level] > 0.0001f) {
    g_DrawKit.DrawPrice(nullptr, dc, askX, y, r.ask_price[level], prev, decimals, 0, 0);
    g_DrawKit.TextOutRightF(nullptr, dc, askX + 21, y, C(18), vw, "%s", FormatVolumeW(r.ask_volume[level]).c_str());
  }
  // Each line pairs opposite ends of the book: level 4, the fifth ask, stands beside bid 0, the
  // best bid. DrawSmall passes 4 down to 0, so asks improve downwards while bids get worse.
  const int b = 4 - level;
  if (r.bid_price[b] > 0.0001f) {
    g_DrawKit.DrawPrice(nullptr, dc, bidX, y, r.bid_price[b], prev, decimals, 0, 0);
    g_DrawKit.TextOutRightF(nullptr, dc, bidX + 21, y, C(18), vw, "%s", FormatVolumeW(r.bid_volume[b]).c_str());
  }
}

void CMmpUnit::DrawSmall(CDC* dc, int h, int W) {
  const int count = Count();
  if (count < 1) return;
  rows = std::max(1, (h - 2) / kSmallBlock);
  last = std::clamp(last, 0, count - 1);
  // The window is filled upwards from last: 50 records, last 49 and 4 rows give first 46. The
  // newest row therefore stands at the bottom.
  first = std::max(last - rows + 1, 0);
  const int askX = W / 3 - 20, bidX = 2 * W / 3 - 10, lw = W / 5 + 1;
  for (int i = first, y = 1; i <= last; ++i, y += kSmallBlock) {
    const book_snapshot& r = records[(size_t)i];
    drawnRows.push_back({i, 0, y});
    for (int k = 0; k < 5; ++k) DrawLevelPair(dc, y + k * kSmallLine, askX, bidX, r, 4 - k, W);
    const int m = (std::uint16_t)r.time;
    // The hour wraps at midnight, so minute 1510 shows as 01:10.
    g_DrawKit.TextOutRightF(nullptr, dc, 2, y, C(9), lw, "%02d:%02d", m / 60 % 24, m % 60);
    g_DrawKit.DrawPrice(nullptr, dc, 2, y + kSmallLine, r.price, quote.prev_close, decimals, lw, 0);
    g_DrawKit.TextOutRightF(nullptr, dc, 2, y + 2 * kSmallLine, C(18), lw, "%9d", r.volume);
    if (r.value == 0) g_DrawKit.TextOutRightF(nullptr, dc, 2, y + 3 * kSmallLine, C(3), lw, "B");
    else if (r.value == 1) g_DrawKit.TextOutRightF(nullptr, dc, 2, y + 3 * kSmallLine, C(6), lw, "S");
    DrawLine(dc, 2, y + kSmallBlock, W, y + kSmallBlock);
  }
}

void CMmpUnit::DrawBig(CDC* dc, const security_record* s, int h, int W) {
  const std::string name = GbkToUtf8(FieldText(s->name, sizeof s->name));
  SIZE title{};
  g_DrawKit.TextOutF(&title, dc, 18, 3, C(7), "%6s %8s   详细买卖盘", s->code, name.c_str());
  g_DrawKit.TextOutF(nullptr, dc, title.cx + 42, 3, g_ColorsExt[7], "  Up/PageUp:上翻 Down/PageDown:下翻");
  // The full table has twelve columns of width q: time, five asks, the trade and five bids. G is
  // its right edge, so W = 200 gives q = 50 and G = 622.
  const int q = W / 4, G = 3 * W + 22;
  DrawLine(dc, 0, 26, G, 26);
  DrawLine(dc, 0, 48, G, 48);
  static const char* const kAsk[5] = {"卖五", "卖四", "卖三", "卖二", "卖一"};
  static const char* const kBid[5] = {"买一", "买二", "买三", "买四", "买五"};
  g_DrawKit.TextOutF(nullptr, dc, 3, 28, C(9), "时间");
  for (int k = 0; k < 5; ++k) {
    g_DrawKit.TextOutRightF(nullptr, dc, (k + 1) * q + 3, 28, C(9), q, kAsk[k]);
    g_DrawKit.TextOutRightF(nullptr, dc, (k + 7) * q + 15, 28, C(9), q, kBid[k]);
  }
  g_DrawKit.TextOutRightF(nullptr, dc, 6 * q + 9, 28, C(9), q, "成交");
  const int count = Count();
  // An empty table still shows its title and column heads.
  if (count < 1) return;
  rows = std::max(1, (h - 50) / kBigRow);
  last = std::clamp(last, 0, count - 1);
  first = std::max(last - rows + 1, 0);
  const float prev = quote.prev_close;
  int y = 50;
  for (int i = first; i <= last; ++i, y += kBigRow) {
    const book_snapshot& r = records[(size_t)i];
    drawnRows.push_back({i, 0, y});
    const int m = (std::uint16_t)r.time;
    g_DrawKit.TextOutF(nullptr, dc, 4, y + 8, C(9), "%02d:%02d", m / 60 % 24, m % 60);
    for (int k = 0; k < 5; ++k) {
      const int a = 4 - k;   // ask levels 5..1 from the left, bid levels 1..5 after the trade
      if (r.ask_price[a] > 0.0001f) g_DrawKit.DrawPrice(nullptr, dc, (k + 1) * q + 4, y, r.ask_price[a], prev, decimals, q, 0);
      if (r.ask_price[a] >= 0.0001f)
        g_DrawKit.TextOutRightF(nullptr, dc, (k + 1) * q + 3, y + 15, C(18), q, "%s", FormatVolumeW(r.ask_volume[a]).c_str());
      if (r.bid_price[k] > 0.0001f) g_DrawKit.DrawPrice(nullptr, dc, (k + 7) * q + 16, y, r.bid_price[k], prev, decimals, q, 0);
      if (r.bid_price[k] >= 0.0001f)
        g_DrawKit.TextOutRightF(nullptr, dc, (k + 7) * q + 15, y + 15, C(18), q, "%s", FormatVolumeW(r.bid_volume[k]).c_str());
    }
    g_DrawKit.DrawPrice(nullptr, dc, 6 * q + 10, y, r.price, prev, decimals, q, 0);
    g_DrawKit.TextOutRightF(nullptr, dc, 6 * q + 9, y + 15, C(18), q, "%s", FormatVolumeW(r.volume).c_str());
    if (r.value == 0) g_DrawKit.TextOutF(nullptr, dc, 7 * q + 9, y + 15, C(3), "B");
    else if (r.value == 1) g_DrawKit.TextOutF(nullptr, dc, 7 * q + 9, y + 15, C(4), "S");
    DrawLine(dc, 0, y + kBigRow - 1, G, y + kBigRow - 1);
    DrawLine(dc, G, 25, G, y + kBigRow - 1);
  }
  // The trade column between two dotted lines.
  g_DrawKit.DrawDottedLine(dc, 6 * q + 18, 28, 6 * q + 18, y - 1, C(1), 2);
  g_DrawKit.DrawDottedLine(dc, 7 * q + 22, 28, 7 * q + 22, y - 1, C(1), 2);
}

void CMmpUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  // Cleared before any early return, so the list never keeps rows of an earlier paint.
  drawnRows.clear();
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  security_record* s = Current();
  if (!s) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_PanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  // Column widths follow the fixed panel width, held within 120..400, and not the unit's own width
  // w.
  const int W = std::clamp(g_FixedWidth, 120, 400);
  if (h >= 20) {
    if (isIndex) {
      DrawLabelText(dc, RECT{0, 0, w, h}, "指数无买卖盘数据");
    } else if (style == MMP_SMALL) {
      DrawSmall(dc, h, W);
    } else {
      DrawBig(dc, s, h, W);
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}
