// The per-minute trade table.
#include "units/zst/fsb_unit.h"

#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/zst/table_keys.h"

namespace {
COLORREF C(int n) { return SchemeColor(n); }
constexpr int kRowHeight = 18;
}  // namespace

CFsbUnit::CFsbUnit(const unit_create_info* info) : CTableUnit(info) {}
CUnit* CreateFsbUnit(const unit_create_info* info) { return new CFsbUnit(info); }

int CFsbUnit::NowMinute() const { return CurrentTradeMinute(sessions); }

// Stamps, the previous close from the open, the gaps filled forward over the
// first n minutes, and an index's amounts in units of 10,000.
void CFsbUnit::Prepare(int n) {
  // Works in place on freshly loaded minutes. Load clears the array before each fill, which
  // matters because the index division at the end would shrink the amounts again on a second run.
  n = std::clamp(n, 0, kFsbMaxMinutes);
  if (IsToday())
    for (int i = 0; i < minuteCount && i < kFsbMaxMinutes; ++i) minutes[(size_t)i].minute = (std::int16_t)BarEndMinute(i, 1, sessions);
  // Has to come before the fills, which use the previous close as the starting price and average.
  if (quote.prev_close < 0.0001f && quote.open > 0.0001f) quote.prev_close = quote.open;
  // A first minute without a price has no earlier row to copy from, so it takes the previous
  // close. The record is reset except for its stamp, which leaves its volume at zero.
  if (n > 0 && minutes[0].price < 0.0001f) {
    const std::int16_t m = minutes[0].minute;
    minutes[0] = minute_record{};
    minutes[0].minute = m;
    minutes[0].price = minutes[0].average = quote.prev_close;
  }
  if (n > 0 && minutes[0].average < 0.0001f) minutes[0].average = quote.prev_close;
  // Going upward lets a run of empty minutes inherit from the row just filled: 10.20, 0, 0 becomes
  // 10.20 three times, the last two with zero volume. A row with a price but no average keeps its
  // trade data and borrows just the average.
  for (int i = 1; i < n; ++i) {
    minute_record& r = minutes[(size_t)i];
    if (r.price < 0.0001f) {
      const std::int16_t m = r.minute;
      r = minute_record{};
      r.minute = m;
      r.price = minutes[(size_t)i - 1].price;
      r.average = minutes[(size_t)i - 1].average;
    } else if (r.average < 0.0001f) {
      r.average = minutes[(size_t)i - 1].average;
    }
  }
  // The unsigned division keeps an amount above 2^31 from turning negative.
  if (isIndex)
    for (int i = 0; i < n; ++i) minutes[(size_t)i].volume = (std::int32_t)((std::uint32_t)minutes[(size_t)i].volume / 100u);
}

// Resets the table, then fills it from an answer (parse), from the trend cache, or not yet, when a
// request was merely sent. In that last case minuteCount stays 0 and the table is empty until
// UM_HQ_ANSWER calls back with parse set. Today covers the minutes up to now, a past day the full
// session.
void CFsbUnit::Load(int parse, int request) {
  quote = quote_record{};
  std::fill(minutes.begin(), minutes.end(), minute_record{});
  minuteCount = rows = first = rowCount = 0;
  last = -1;
  security_record* s = Current();
  if (!s) return;
  // taken records that minutes were really filled in this call; it decides at the end whether a
  // live row may be built on them.
  int taken = 0, n = 0;
  if (IsToday()) {
    const int now = NowMinute();
    if (now > kFsbMaxMinutes) return;
    g_StockTable->GetQuote(s, &quote);
    if (parse) {
      if (g_HqProtocol) g_HqProtocol->ParseTrend(s, minutes.data(), nullptr, kFsbMaxMinutes);
      minuteCount = now;
      taken = 1;
    } else if (request && !g_Online) {
      if (ReadTrendCache(s, minutes.data(), 0, nullptr)) {
        minuteCount = now;
        taken = 1;
      }
    } else if (request && g_HqProtocol) {
      if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, IsDs() ? 1 : 0);
      // count goes in as the minutes elapsed and is read again after the call, where it helps tell
      // a cached result from a request still waiting for its answer.
      short count = (short)std::max(now, 0);
      const int sent = IsDs() ? g_HqProtocol->ReqDsTrend(s)
                              : g_HqProtocol->ReqTrend(s, 0, &count, minutes.data(), &sessions);
      if (sent && !IsDs() && count > 0) {   // served from today's trend cache
        minuteCount = now;
        taken = 1;
      } else if (sent) {
        ++requestsSent;
      }
    }
    n = std::max(0, now);
  } else {
    // A past day has no current minute, so the session length gives the row count, limited to the
    // table's room.
    const int m = TotalTradeMinutes(sessions);
    if (parse) {
      int prev = 0;
      if (g_HqProtocol) g_HqProtocol->ParseHistoryTrend(s, minutes.data(), &prev, date, kFsbMaxMinutes);
      if (prev > 0) quote.prev_close = (float)(prev / 1000.0);   // thousandths, as the day's trend cache keeps it
      minuteCount = std::min(m, kFsbMaxMinutes);
    } else if (request && g_HqProtocol) {
      if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
      if (g_HqProtocol->ReqHistoryTrend(s, date)) ++requestsSent;
    }
    n = minuteCount;
  }
  minuteCount = std::min(minuteCount, kFsbMaxMinutes);
  // Prepare must precede BuildLiveMinute: the live volume is the day's total less the earlier
  // rows, and for an index those rows have to be in units of 10,000 by then.
  Prepare(std::min(n, minuteCount));
  baseline = quote.volume;
  rowCount = minuteCount;
  last = minuteCount - 1;
  if (IsToday() && taken && minuteCount >= 1) BuildLiveMinute();
}

// Rebuilds the newest row from the quote, overwriting what the answer or cache held there. It
// needs minuteCount set and the earlier rows prepared. Running it again for the same minute is
// harmless, as the volume is derived anew and not added up.
void CFsbUnit::BuildLiveMinute() {
  security_record* s = Current();
  // Before the first minute there is no live row; past the table's room none either.
  if (!s || minuteCount < 1) return;
  const int k = std::min(minuteCount, kFsbMaxMinutes) - 1;
  minute_record& r = minutes[(size_t)k];
  r.minute = (std::int16_t)BarEndMinute(k, 1, sessions);
  // A quote without a last price takes the preceding row's price, or the previous close in the
  // first minute, so the row does not drop to zero.
  if (quote.last < 0.0001f) quote.last = k == 0 ? quote.prev_close : minutes[(size_t)k - 1].price;
  r.price = quote.last;
  // An index takes its two totals from the low 16 bits of the first bid and ask volumes; other
  // securities sum the five book levels, in 64 bits so that the sum itself cannot overflow.
  if (isIndex) {
    r.bid_total = (std::int32_t)(quote.bid_volume[0] & 0xFFFF);
    r.ask_total = (std::int32_t)(quote.ask_volume[0] & 0xFFFF);
  } else {
    std::int64_t b = 0, a = 0;
    for (int i = 0; i < 5; ++i) {
      b += quote.bid_volume[i];
      a += quote.ask_volume[i];
    }
    r.bid_total = (std::int32_t)b;
    r.ask_total = (std::int32_t)a;
  }
  float avg = GetAveragePrice(s, &quote);
  // Rescales an index's average by previous close over ask_price[2]: 1010 with a previous close of
  // 3000 and a divisor of 1000 becomes 3030. A divisor near zero skips the step.
  if (isIndex && quote.ask_price[2] > 0.0001f) avg = avg * quote.prev_close / quote.ask_price[2];
  r.average = avg;
  std::int64_t before = 0;
  for (int i = 0; i < k; ++i) before += minutes[(size_t)i].volume;
  const std::int64_t total = isIndex ? (std::int64_t)(quote.amount * 0.0001) : (std::int64_t)quote.volume;
  // A day's total of 5000 with 4600 in the earlier rows leaves 400 for this minute. The floor at 0
  // covers earlier rows that already sum to more than the quote's total.
  r.volume = (std::int32_t)std::max<std::int64_t>(0, total - before);
}

void CFsbUnit::OnLiveUpdate() {
  // Until the request is answered the earlier minutes are empty, and the live row would take the
  // whole day's volume as its own.
  if (!IsToday() || !answered) return;
  security_record* s = Current();
  if (!s) return;
  g_StockTable->GetQuote(s, &quote);
  const int now = NowMinute();
  if (now < 1 || now > kFsbMaxMinutes) return;
  minuteCount = now;
  if (quote.prev_close < 0.0001f && quote.open > 0.0001f) quote.prev_close = quote.open;
  BuildLiveMinute();
  // The view returns to the newest minute on every live update, even if the user had paged up; the
  // paint then derives first and rows.
  rowCount = now;
  rows = first = 0;
  last = now - 1;
  Paint();
}

LRESULT CFsbUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_UNIT_SET_STOCK) return SetStock(wParam, lParam);
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  const bool small = style == FSB_SMALL;
  switch (message) {
    case WM_PAINT:
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_KEYDOWN: {
      LRESULT r = 0;
      bool moved = false;
      if (!TablePagingKey(wParam, small, rowCount, rows, first, &last, owner, &r, &moved))
        return CUnit::ProcessMsg(message, wParam, lParam);
      if (moved) Paint();
      return r;
    }
    case WM_TIMER:
      // Lets the table grow by the clock when a new minute starts without a trade; within a minute
      // already shown the timer does nothing.
      if (IsToday() && NowMinute() > minuteCount) ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
      return 1;
    case UM_STOCK_PUSHED: {
      security_record* s = Current();
      // The number is read as a signed 16-bit value, and pushes for other securities are dropped.
      if (!s || g_StockTable->StockNumberOf(s) != (int)(std::int16_t)wParam) return 1;
      g_StockTable->GetQuote(s, &quote);
      // Pushes that leave the day's volume unchanged, such as a mere change in the book, cause no
      // rebuild or repaint.
      if (quote.volume > baseline) {
        baseline = quote.volume;
        ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
      }
      return 1;
    }
    case UM_HQ_ANSWER:
      answered = 1;
      Load(1, 0);
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      // Closes the table to live updates before Load empties it; the answer opens it again.
      answered = 0;
      Load(0, wParam == 0 ? 1 : 0);
      // Served from the cache (or offline): the table is live at once.
      if (IsToday() && !requestsSent && rowCount > 0) answered = 1;
      return 1;
    case UM_UNIT_QUOTE_CHANGED: OnLiveUpdate(); return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CFsbUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

int CFsbUnit::RowMinute(int i) {
  minute_record& r = minutes[(size_t)i];
  // Minute 780 is 13:00 and is shown as 690, 11:30, the end of the morning. The record itself is
  // changed, and a repeated paint gives the same result since 690 is left alone. Today's stamps
  // are minute ends and are shown one earlier: 571 appears as 09:30.
  if (r.minute == 780) r.minute = 690;
  return IsToday() ? r.minute - 1 : r.minute;
}

void CFsbUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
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
  const int W = std::clamp(g_FixedWidth, 120, 400);
  const float prev = quote.prev_close;
  const auto volumeText = [&](const minute_record& r) {
    // Multiplies the stored units of 10,000 back into the full amount before formatting.
    return isIndex ? FormatAmountShort((float)r.volume * 10000.f) : FormatVolumeShort(r.volume);
  };
  if (h >= 20) {
    if (style == FSB_SMALL) {
      if (rowCount > 0) {
        rows = std::max(1, (h - 2) / kRowHeight);
        last = std::clamp(last, 0, rowCount - 1);
        // Pages from the bottom: 240 minutes, room for 20 and last = 239 show 220 to 239. The
        // results stay in the members for the paging keys.
        first = std::max(last - rows + 1, 0);
        for (int i = first, y = 2; i <= last; ++i, y += kRowHeight) {
          const minute_record& r = minutes[(size_t)i];
          const int m = RowMinute(i);
          drawnRows.push_back({i, 0, y});
          g_DrawKit.TextOutF(nullptr, dc, 3, y, C(9), "%02d:%02d", m / 60 % 24, (m % 60 + 60) % 60);
          g_DrawKit.DrawPrice(nullptr, dc, 2 * W / 9, y, r.price, prev, decimals, W / 3, 0);
          g_DrawKit.TextOutRightF(nullptr, dc, 5 * W / 9, y, C(18), W / 3 + 17, "%s", volumeText(r).c_str());
        }
      }
    } else {
      const std::string name = GbkToUtf8(FieldText(s->name, sizeof s->name));
      SIZE title{};
      g_DrawKit.TextOutF(&title, dc, 16, 2, C(7), "%6s %8s   每分钟成交", s->code, name.c_str());
      g_DrawKit.TextOutF(nullptr, dc, title.cx + 42, 2, g_ColorsExt[7], "Up/PageUp:上翻 Down/PageDown:下翻");
      // Blocks have a fixed width of 380 pixels, and at least one is drawn: w = 1000 gives two.
      const int n = std::max(1, w / 380);
      DrawLine(dc, 0, 25, 380 * n + 1, 25);
      DrawLine(dc, 0, 47, w, 47);
      for (int i = 0; i < n; ++i) {
        DrawLine(dc, 380 * (i + 1), 25, 380 * (i + 1), h);
        g_DrawKit.TextOutF(nullptr, dc, 16 + 380 * i, 27, C(9),
                           isIndex ? "时间     价格         涨跌 涨幅(%%)     均价      成交额"
                                   : "时间      价格        涨跌 涨幅(%%)     均价      成交量");
      }
      if (rowCount > 0) {
        const int perBlock = std::max(1, (h - 51) / kRowHeight);
        rows = perBlock * n;
        last = std::clamp(last, 0, rowCount - 1);
        first = std::max(last - rows + 1, 0);
        for (int i = first, k = 0; i <= last; ++i, ++k) {
          const minute_record& r = minutes[(size_t)i];
          const int bx = 16 + 380 * (k / perBlock), y = 51 + k % perBlock * kRowHeight;
          const int m = RowMinute(i);
          drawnRows.push_back({i, bx, y});
          // The hour wraps at 24, so a session running past midnight reads on normally: minute
          // 1510 is 01:10.
          g_DrawKit.TextOutF(nullptr, dc, bx, y, C(9), "%02d:%02d", m / 60 % 24, (m % 60 + 60) % 60);
          g_DrawKit.DrawPrice(nullptr, dc, bx + 26, y, r.price, prev, decimals, 63, 0);
          g_DrawKit.DrawPrice(nullptr, dc, bx + 89, y, r.price - prev, 0, decimals, 63, 0);
          // Without a previous close the percentage would divide by zero, so its column stays
          // blank. From 10.50 to 10.71 it shows 2.00.
          if (prev > 0.0001f)
            g_DrawKit.DrawPrice(nullptr, dc, bx + 152, y, (r.price - prev) / prev * 100.f, 0, 2, 42, 0);
          g_DrawKit.DrawPrice(nullptr, dc, bx + 195, y, r.average, prev, decimals, 63, 0);
          g_DrawKit.TextOutRightF(nullptr, dc, bx + 258, y, C(18), 63, "%s", volumeText(r).c_str());
        }
      }
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}
