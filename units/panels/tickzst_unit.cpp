// The lightning chart: loading, points, keys and drawing.
#include "units/panels/tickzst_unit.h"
#include "units/panels/tick_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/ds_records.h"
#include "net/hq_protocol.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/panels/panel_settings.h"

namespace {
// Draws the trades of a day, or of several days, as equally spaced points with price, average,
// volume and, for futures, open interest. Loading is a chain: each answer is put in front of what
// is held and triggers the next request, first for today and then for older days one at a time,
// while pushed quotes append trades at the end. BuildPoints turns the trades into points, the
// shown window and the scales, and has to run after a change to any of these before the next
// drawing. Paint draws the chart and keeps the picture; ShowCursor only lays the cross-hair over
// that picture.
COLORREF C(int n) { return SchemeColor(n); }

// Volume 0 is valid, since a pushed quote can add a trade without volume; a missing time or price
// is not.
bool Valid(const tick_record& t) { return t.time > 0 && t.price > 0 && t.volume >= 0; }
void RemoveInvalid(std::vector<tick_record>& v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](const tick_record& t) { return !Valid(t); }), v.end());
}
std::string NameOf(const security_record* s) { return GbkToUtf8(FieldText(s->name, sizeof s->name)); }

// The trading minutes of the sessions in order (open .. close - 1 of each,
// and the last close itself, where the closing trades stand).
std::vector<int> TradingMinutes(const trading_sessions& s) {
  // Reads the sessions as open/close pairs lying one after another from open1, so the fields of
  // trading_sessions have to stay adjacent and in this order.
  const std::int16_t* p = &s.open1;
  std::vector<int> out;
  int last = -1;
  for (int i = 0; i < 4; ++i) {
    const int open = p[2 * i], close = p[2 * i + 1];
    // The first pair that is empty or outside the day ends the list, and later pairs are not
    // looked at. Sessions 570-690 and 780-900 give 120 + 120 minutes plus the closing minute 900,
    // 241 in all.
    if (close <= open || open < 0 || close > 1440) break;
    for (int m = open; m < close; ++m) out.push_back(m);
    last = close;
  }
  if (last >= 0) out.push_back(last);
  // Without usable sessions a day of 9:30 to 11:30 and 13:00 to 15:00 is assumed, so the list is
  // never empty and walkDay can index it.
  if (out.empty())
    for (int m = 570; m <= 900; ++m)
      if (m < 690 || m >= 780) out.push_back(m);
  return out;
}
}  // namespace

CTickzstUnit::CTickzstUnit(const unit_create_info* info) : CUnit(info) {
  for (int& m : timeMarks) m = -1;
}
CUnit* CreateTickzstUnit(const unit_create_info* info) { return new CTickzstUnit(info); }

// The market and code are the unit's identity; stockNo is only a position that can go stale. If
// the entry at that position is no longer this security, it is looked up by code and stockNo is
// corrected. Extended securities have numbers from 10000 up, hence the subtraction. Returns null
// when nothing matches, so callers have to test the result.
security_record* CTickzstUnit::Current() {
  if (stockNo == -1 || m_market < 0 || !g_StockTable) return nullptr;
  security_record* s = m_isDs ? g_StockTable->GetDsStock(stockNo - 10000) : g_StockTable->GetStockByIndex(stockNo);
  if (s && s->market == m_market && std::strncmp(s->code, m_code, sizeof m_code) == 0) return s;
  s = m_isDs ? g_StockTable->FindDsStock(m_market, m_code) : g_StockTable->FindStock(m_code, m_market);
  if (!s || s->market != m_market || std::strncmp(s->code, m_code, sizeof m_code) != 0) return nullptr;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0) return nullptr;
  stockNo = (std::int16_t)n;
  return s;
}

int CTickzstUnit::IsFutures() const { return m_isDs && security && security->category == 3; }

// Counts the past days shown besides today, 0 in the one-day chart. The newest past day has slot
// kTickChartSlots, so the oldest included slot is kTickChartSlots + 1 minus this count; with 0
// days the loops over the slots do not run.
int CTickzstUnit::IncludedDays() const { return multiDay ? std::clamp(g_TickChartDays, 1, 9) : 0; }

// ---- loading ----

void CTickzstUnit::SendFirst(security_record* s) {
  if (!g_HqProtocol) return;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  // In a custom layout nothing else keeps the security's quote coming: its
  // quote is asked for as the page's pushed quotes are (tag 41, mode 2), so
  // the answer arrives as a push and the day's trades keep growing.
  if (inLayout) {
    // The protocol mode is global, so it is saved here and put back after the quote request;
    // otherwise the requests that follow would go out in mode 2.
    const unsigned char mode = g_ProtocolMode;
    g_ReqTag = (unsigned short)UM_PAGE_QUOTE_TAG;
    g_ProtocolMode = 2;
    if (m_isDs) {
      ds_key10 k{};
      k.market = (std::uint8_t)s->market;
      // strnlen keeps the read within the code field, and the zeroed key leaves the rest of a
      // shorter code as zero bytes.
      std::memcpy(k.code, s->code, std::min<std::size_t>(8, strnlen(s->code, sizeof s->code)));
      g_HqProtocol->ReqDsQuotes(&k, 1);
    } else {
      stock_key7 k{};
      k.market = (std::uint8_t)s->market;
      std::memcpy(k.code, s->code, std::min<std::size_t>(6, strnlen(s->code, sizeof s->code)));
      g_HqProtocol->ReqStockQuotes(&k, 1);
    }
    g_ProtocolMode = mode;
    ++quoteRequests;
  }
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
  const int sent = m_isDs ? g_HqProtocol->ReqDsTicks(s, 0, kTickChartPage) : g_HqProtocol->ReqTicks(s, 0, kTickChartPage, 1);
  if (sent) {
    ++requestsSent;
    // requesting says what the next page answer belongs to: 0 for today, 1 and up for a day slot,
    // -1 for nothing expected.
    requesting = 0;
  }
}

// Changes only the two window fields; shown keeps its old content until BuildPoints runs.
void CTickzstUnit::ResetWindow() {
  firstShown = 0;
  perWindow = kTickChartAll;
}

// Starts the day over, either from the first answer or by sending the request. The totals of the
// current quote are stored as the starting point for pushes, so the next pushed trade gets only
// the volume added since then.
void CTickzstUnit::LoadTicks(int fromAnswer, int sendRequest) {
  quote = quote_record{};
  ticks.clear();
  appended = 0;
  todayComplete = 0;
  security_record* s = Current();
  if (s) {
    g_StockTable->GetQuote(s, &quote);
    if (fromAnswer) {
      // The parser writes through a plain pointer, so the vector has to have room for a full page
      // before the call and is cut to the parsed count afterwards.
      ticks.assign(kTickChartPage, tick_record{});
      const int n = g_HqProtocol ? g_HqProtocol->ParseTicks(s, ticks.data(), kTickChartPage, 0) : 0;
      ticks.resize((size_t)std::clamp(n, 0, kTickChartPage));
      if (n <= 0) todayComplete = 1;
    } else if (g_Online && sendRequest) {
      SendFirst(s);
    }
    if (isIndex) {
      // The same unit as PushedTrade uses for an index, the amount in 10,000s; with another unit
      // the first pushed difference would be wrong.
      lastVolume = (int)std::lround(quote.amount * 0.0001);
      lastCount = 0;
    } else {
      lastVolume = (int)quote.volume;
      lastCount = (int)quote.trade_count;
    }
    lastPrice = quote.last;
  }
  RemoveInvalid(ticks);
  // The middle of the price axis and the base of the percentages. Without a previous close the
  // last price stands in for it.
  reference = quote.prev_close >= 0.0001f ? quote.prev_close : quote.last;
  ResetWindow();
  followNewest = 1;
  BuildPoints();
}

void CTickzstUnit::OnFirstAnswer() {
  answered = 1;
  // Cleared before RequestMore, which sets it again for the page it asks for.
  requesting = -1;
  LoadTicks(1, 0);
  RequestMore();
  Paint();
}

void CTickzstUnit::RequestSlot(int k) {
  security_record* s = Current();
  // A slot without a date has not been set up by BuildDayDates and cannot be asked for; a complete
  // one has nothing more to load.
  if (!s || !g_Online || !g_HqProtocol || k < 1 || k > kTickChartSlots || daySlots[k].complete || !daySlots[k].date) return;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 2);
  // The trades already held are the offset of the next page, so repeated calls walk back through
  // the day.
  const int start = (int)daySlots[k].ticks.size();
  const int sent = m_isDs ? g_HqProtocol->ReqDsTickChart(s, daySlots[k].date, start, kTickChartPage)
                          : g_HqProtocol->ReqHistoryTicks(s, daySlots[k].date, start, kTickChartPage);
  if (sent) {
    ++requestsSent;
    requesting = (short)k;
  }
}

void CTickzstUnit::RequestMore() {
  security_record* s = Current();
  if (!s || !g_Online || !g_HqProtocol) return;
  if (!todayComplete) {
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 1);
    // Pushed trades are taken off, so the offset counts only those that came in answers.
    const int start = (int)ticks.size() - appended;
    const int sent = m_isDs ? g_HqProtocol->ReqDsTicks(s, start, kTickChartPage)
                            : g_HqProtocol->ReqTicks(s, start, kTickChartPage, 1);
    if (sent) {
      ++requestsSent;
      requesting = 0;
    }
    return;
  }
  if (!multiDay) return;
  const int oldest = kTickChartSlots + 1 - IncludedDays();
  // One request at a time, from the newest past day to the oldest. OnPageAnswer carries the chain
  // on.
  for (int k = kTickChartSlots; k >= oldest; --k)
    if (!daySlots[k].complete) {
      RequestSlot(k);
      return;
    }
}

// Gives the slots their trading days, slot kTickChartSlots being the day before the list's date
// and lower slots older ones. A slot whose date is unchanged keeps its trades, so calling this
// again does not discard loaded days; one with another date is emptied.
void CTickzstUnit::BuildDayDates() {
  int d = g_ListDate > 0 ? g_ListDate : TodayDate();
  for (int k = kTickChartSlots; k >= 1; --k) {
    d = PrevTradeDay(d);
    if (daySlots[k].date != d) {
      daySlots[k] = day_slot{};
      daySlots[k].date = d;
    }
  }
}

void CTickzstUnit::OnPageAnswer(int sub) {
  security_record* s = Current();
  // Taken and cleared at once, because the requests sent further down set it anew.
  const int k = requesting;
  requesting = -1;
  answered = 1;
  if (!s || !g_HqProtocol) return;
  std::vector<tick_record> page((size_t)kTickChartPage);
  int n = 0;
  // The sub number and the awaited target have to agree. Any other pair is dropped before it
  // touches the trades, so a page cannot end up in the wrong day.
  if (sub == 1 && k == 0) {
    n = g_HqProtocol->ParseTicks(s, page.data(), kTickChartPage, 0);
  } else if (sub == 2 && k >= 1 && k <= kTickChartSlots) {
    if (m_isDs) {
      short a = 0;
      int b = 0;
      n = g_HqProtocol->ParseDsTickChart(page.data(), kTickChartPage, &a, &b);
      daySlots[k].value2 = b;
    } else {
      int value = 0;
      n = g_HqProtocol->ParseHistoryTicks(s, page.data(), kTickChartPage, &value);
    }
  } else {
    return;
  }
  page.resize((size_t)std::clamp(n, 0, kTickChartPage));
  RemoveInvalid(page);
  // Noted before the window can be reset below, since later code needs to know whether the user
  // had zoomed.
  const bool zoomed = firstShown != 0 || perWindow != kTickChartAll;
  if (k == 0) {
    // An empty page is the end mark of the day. The test comes after RemoveInvalid, so a page
    // without a single valid trade counts as empty too.
    if (page.empty()) {
      todayComplete = 1;
      if (multiDay && IncludedDays() > 0) {
        if (zoomed) {
          ResetWindow();
          BuildPoints();
        } else {
          BuildDayDates();
          RequestMore();
        }
      }
    } else {
      // The page is older than what is held, so the held trades go behind it and the list stays
      // oldest first, the order BuildPoints and the pushes rely on.
      page.insert(page.end(), ticks.begin(), ticks.end());
      ticks.swap(page);
      ResetWindow();
      BuildPoints();
      RequestMore();
    }
  } else {
    day_slot& slot = daySlots[k];
    if (page.empty()) {
      slot.complete = 1;
      // A prevClose below -999999 counts as not known yet.
      if (slot.prevClose < -999999.f && !slot.ticks.empty())
        slot.prevClose = (float)ScaleToPrice(s, slot.ticks.front().price, decimals);
      const int oldest = kTickChartSlots + 1 - IncludedDays();
      if (multiDay && k - 1 >= oldest) RequestSlot(k - 1);
    } else {
      page.insert(page.end(), slot.ticks.begin(), slot.ticks.end());
      slot.ticks.swap(page);
      // The day's previous close is not in the answer: its opening trade stands for it
      // until the older day is loaded, whose last trade is the close.
      slot.prevClose = (float)ScaleToPrice(s, slot.ticks.front().price, decimals);
      if (k > 1 && !daySlots[k - 1].ticks.empty())
        slot.prevClose = (float)ScaleToPrice(s, daySlots[k - 1].ticks.back().price, decimals);
      // Days load from newest to oldest, so the newer neighbour usually got its opening price as a
      // substitute. This day's last trade now replaces it, and is refreshed with each further
      // page.
      if (k < kTickChartSlots && !daySlots[k + 1].ticks.empty() && daySlots[k + 1].prevClose > -999999.f)
        daySlots[k + 1].prevClose = (float)ScaleToPrice(s, slot.ticks.back().price, decimals);
      RequestSlot(k);
    }
    if (!zoomed) ResetWindow();
    BuildPoints();
  }
}

void CTickzstUnit::OnMultiDayChanged() {
  // Switching off keeps the loaded day slots, so switching on again can show them without asking
  // the server.
  if (!g_TickChartMultiDay) {
    multiDay = 0;
    ResetWindow();
    BuildPoints();
    Paint();
    return;
  }
  multiDay = 1;
  const int oldest = kTickChartSlots + 1 - IncludedDays();
  // While today is still loading, nothing is sent here: OnPageAnswer starts the past days itself
  // once today is complete. If the oldest wanted day is already complete, there is nothing to ask
  // for either.
  if (!todayComplete || requesting == 0 || daySlots[oldest].complete) {
    if (daySlots[oldest].complete) ResetWindow();
    BuildPoints();
    Paint();
    return;
  }
  // A past day is on its way. OnPageAnswer reads the number of days anew at each answer and so
  // carries on to the changed oldest day.
  if (requesting >= 1) {
    BuildPoints();
    Paint();
    return;
  }
  BuildDayDates();
  ResetWindow();
  BuildPoints();
  RequestMore();
  Paint();
}

void CTickzstUnit::OnPushed(int stockNumber) {
  security_record* s = Current();
  // The push carries a table position, so it is compared with the position the security has now.
  if (!s || g_StockTable->StockNumberOf(s) != stockNumber) return;
  quote_record q{};
  if (!g_StockTable->GetQuote(s, &q)) return;
  if (!g_StockTable->IsQuoteChanged(s, &q, m_isDs, isIndex, lastPrice, lastVolume)) return;
  tick_record t = PushedTrade(s, q, m_isDs != 0, dsMarketSlot, isIndex != 0, decimals, &lastVolume);
  t.third = std::max(0, (int)q.trade_count - lastCount);
  // The last count, price and quote are updated before the validity test, so a dropped trade still
  // moves the starting point for the next difference.
  lastCount = (int)q.trade_count;
  lastPrice = q.last;
  t.value = isIndex ? 2 : (std::int16_t)(q.flags & 3);
  quote = q;
  if (!Valid(t)) return;
  ticks.push_back(t);
  ++appended;
  // A zoomed window grows by one point per pushed trade instead of sliding, so its first point
  // stays in place.
  if (perWindow != kTickChartAll) ++perWindow;
  BuildPoints();
  Paint();
}

// ---- points ----

void CTickzstUnit::BuildTimeMarks() {
  for (int& m : timeMarks) m = -1;
  const std::int16_t* p = &sessions.open1;
  int opens[4], closes[4], n = 0, total = 0;
  for (int i = 0; i < 4; ++i) {
    if (p[2 * i + 1] <= p[2 * i]) break;
    opens[n] = p[2 * i];
    closes[n] = p[2 * i + 1];
    total += closes[n] - opens[n];
    ++n;
  }
  if (n == 0 || total <= 0) return;
  // The marks stand a quarter of the trading time apart. Sessions 570-690 and 780-900 have 240
  // minutes, so the step is 60 and the marks are 570, 630, 780, 840 and 900. The minimum of 1
  // keeps the loop moving in very short sessions.
  const int stepMinutes = std::max(1, total / 4);
  int k = 0, session = 0, m = opens[0];
  timeMarks[k++] = m;
  while (k < 9) {
    int next = m + stepMinutes;
    // A step that reaches the session's close goes to the next open, dropping any overshoot, or
    // ends on the last close.
    if (next >= closes[session]) {
      if (session + 1 < n) next = opens[++session];
      else next = closes[session];
    }
    timeMarks[k++] = next;
    if (next == closes[n - 1]) break;
    m = next;
  }
}

int CTickzstUnit::IsMarkMinute(int minute) const {
  const std::int16_t* p = &sessions.open1;
  for (int i = 0; i < 4; ++i) {
    if (p[2 * i + 1] <= p[2 * i]) break;
    if (minute == p[2 * i]) return 1;
  }
  for (int m : timeMarks)
    if (m >= 0 && m == minute) return 1;
  return 0;
}

double CTickzstUnit::PrevCloseOf(int d) const {
  // Today and an unset date use reference. Without a list date the comparison value d + 1 can
  // never match, so the day slots are searched, and reference remains the fallback.
  if (d == 0 || d == (g_ListDate > 0 ? g_ListDate : d + 1)) return reference;
  for (int k = 1; k <= kTickChartSlots; ++k)
    if (daySlots[k].date == d && daySlots[k].prevClose > -999999.f) return daySlots[k].prevClose;
  return reference;
}

// Rebuilds everything derived from the trades: time marks, points, open interest, the shown window
// and the scales. The marks come first, because the point flags are taken from them. trade holds
// an index into the day's own trade list, or -1 for a minute without trades.
void CTickzstUnit::BuildPoints() {
  security_record* s = Current();
  points.clear();
  shown.clear();
  BuildTimeMarks();
  const std::vector<int> minutes = TradingMinutes(sessions);
  const std::int16_t* sp = &sessions.open1;
  auto sessionOpenOf = [&](int m) {
    int open = sp[0];
    for (int i = 0; i < 4; ++i) {
      if (sp[2 * i + 1] <= sp[2 * i]) break;
      if (m >= sp[2 * i]) open = sp[2 * i];
    }
    return open;
  };
  // Walks trades and trading minutes side by side: every trade becomes a point, and a minute
  // without trades gets one empty point. Trades at 570, 570 and 572 give four points: two at 570,
  // an empty one at 571 and one at 572.
  auto walkDay = [&](const std::vector<tick_record>& day, int date, bool complete, bool today) {
    size_t w = 0;
    // In a day still loading, the minutes before the first held trade are not known to be empty,
    // so the walk starts at that trade.
    if (!complete && !day.empty()) {
      while (w + 1 < minutes.size() && minutes[w] < day.front().time) ++w;
    }
    double pv = 0, v = 0;
    std::int32_t prevAverage = 0;
    auto emitEmpty = [&](size_t at) {
      tick_chart_point p;
      p.date = date;
      p.minute = minutes[at];
      p.trade = -1;
      p.average = prevAverage;
      points.push_back(p);
    };
    size_t marked = (size_t)-1;
    auto markFlags = [&](tick_chart_point& p, size_t at) {
      // Only the first point of a minute carries flags; otherwise each trade of that minute would
      // draw its own line and label.
      if (marked == at) return;
      marked = at;
      if (IsMarkMinute(p.minute)) {
        p.flags |= 1;
        // Flag 1 draws a line, flag 2 a label. Labels stand only at whole hours from the session's
        // open: 840 in a session from 780 gets one, 825 would not.
        if ((p.minute - sessionOpenOf(p.minute)) % 60 == 0) p.flags |= 2;
      }
    };
    bool minuteHasPoint = false;
    for (size_t i = 0; i < day.size(); ++i) {
      const tick_record& t = day[i];
      // Finds the first listed minute not before the trade. With sessions 570-690 and 780-900, a
      // trade at 690 goes to 780, as the first session's close is not in the list. A trade earlier
      // than the current minute stays at that minute.
      size_t at = w;
      while (at + 1 < minutes.size() && minutes[at] < t.time) ++at;
      while (w < at) {
        if (!minuteHasPoint) {
          emitEmpty(w);
          markFlags(points.back(), w);
        }
        ++w;
        minuteHasPoint = false;
      }
      tick_chart_point p;
      p.date = date;
      p.minute = minutes[w];
      p.trade = (std::int32_t)i;
      p.price = t.price;
      p.volume = today && t.volume > 2000000000 ? 0 : t.volume;
      p.direction = t.value;
      const double price = s ? ScaleToPrice(s, t.price, decimals) : t.price * 0.001;
      pv += price * p.volume;
      v += p.volume;
      std::int32_t avg = v > 0 && s ? PriceToScaled(s, pv / v, decimals) : t.price;
      // An average too far from both the trade's price and the previous average is replaced by the
      // previous one. With a price of 10000 and a previous average of 10100 the accepted range is
      // 9000 to 11110. At the first trade the previous average is 0, so only the upper limit
      // counts.
      const double lo = 0.9 * std::min<double>(t.price, prevAverage), hi = 1.1 * std::max<double>(t.price, prevAverage);
      if (avg < lo || avg > hi) avg = prevAverage;
      p.average = avg;
      prevAverage = avg;
      markFlags(p, w);
      points.push_back(p);
      minuteHasPoint = true;
    }
    // The minutes up to the close get empty points, so the time axis covers the whole day and the
    // trades do not stretch over it.
    while (w < minutes.size()) {
      if (!minuteHasPoint) {
        emitEmpty(w);
        markFlags(points.back(), w);
      }
      ++w;
      minuteHasPoint = false;
    }
  };
  for (int k = kTickChartSlots + 1 - IncludedDays(); multiDay && k <= kTickChartSlots; ++k)
    if (daySlots[k].prevClose > -999999.f && !daySlots[k].ticks.empty()) walkDay(daySlots[k].ticks, daySlots[k].date, true, false);
  // From here on a point's trade indexes ticks; earlier points index a day slot's list. The open
  // interest walk must not go below this position.
  const size_t todayFrom = points.size();
  walkDay(ticks, g_ListDate, todayComplete != 0, true);

  // Open interest of futures, walked back from the quote's figure.
  oiMax = oiMin = 0;
  if (IsFutures()) {
    std::int32_t oi = 0;
    // The figure is read as a 32-bit integer from byte 56 of the quote, so it depends on the
    // record's byte layout.
    std::memcpy(&oi, reinterpret_cast<const unsigned char*>(&quote) + 56, sizeof oi);
    std::int32_t running = oi;
    oiMax = oiMin = oi;
    for (size_t i = points.size(); i-- > todayFrom;) {
      tick_chart_point& p = points[i];
      p.openInterest = running;
      if (p.trade >= 0) {
        oiMax = std::max<double>(oiMax, running);
        oiMin = std::min<double>(oiMin, running);
        // third is the change this trade made, so subtracting it gives the figure before the
        // trade: 5000 after a change of 20 means 4980 at the trade before. A result below 1 is
        // ignored and the figure stays.
        const std::int32_t next = running - ticks[(size_t)p.trade].third;
        if (next >= 1) running = next;
      }
    }
    // At least 100 is taken as the span, with a tenth added on both sides: a constant 5000 is
    // drawn on a scale of 4990 to 5010, and oiMax stays above oiMin for the division in DrawLines.
    const double span = std::max(100.0, oiMax - oiMin);
    oiMax += span * 0.1;
    oiMin -= span * 0.1;
  }

  // The window.
  const int all = (int)points.size();
  firstShown = std::clamp(firstShown, 0, std::max(0, all - 1));
  int last = perWindow >= kTickChartAll ? all - 1 : std::min(firstShown + perWindow - 1, all - 1);
  // When following, the window is extended to the newest trade if its set length would end before
  // it.
  if (followNewest) {
    int newest = -1;
    for (int i = all - 1; i >= 0; --i)
      if (points[(size_t)i].trade >= 0) {
        newest = i;
        break;
      }
    last = std::max(last, newest);
  }
  if (all > 0 && last >= firstShown) shown.assign(points.begin() + firstShown, points.begin() + last + 1);
  // A window that starts inside the data gets a label at its left edge. shown is a copy, so the
  // flags in points do not change.
  if (firstShown > 0 && !shown.empty()) shown.front().flags |= 2;

  // The scale.
  double hi = 0, lo = 0, largest = 0;
  bool any = false;
  for (const tick_chart_point& p : shown) {
    if (p.trade < 0) continue;
    const double price = s ? ScaleToPrice(s, p.price, decimals) : p.price * 0.001;
    if (!any) hi = lo = price;
    hi = std::max(hi, price);
    lo = std::min(lo, price);
    largest = std::max<double>(largest, p.volume);
    any = true;
  }
  // The quote's last price belongs in the range even if no trade with it is held yet.
  if (quote.last > 0.0001f) {
    if (!any) hi = lo = quote.last;
    hi = std::max<double>(hi, quote.last);
    lo = std::min<double>(lo, quote.last);
  }
  // The axis is symmetric about reference, so the larger distance counts: a reference of 10 with
  // prices from 9.9 to 10.3 gives 0.3. The lines below widen it to at least 1% for an index and
  // 0.4% otherwise, and on request to the limit price.
  halfRange = std::max(std::fabs(hi - reference), std::fabs(lo - reference));
  halfRange = std::max(halfRange, reference * (isIndex ? 0.01 : 0.004));
  if (g_LimitAxis && s) halfRange = std::max<double>(halfRange, CalcLimitPrice(s, (float)reference, 1) - reference);
  // PriceToY divides by this range, so it must not remain 0.
  if (halfRange <= 0) halfRange = 0.01;
  // A window of trades of volume 0 (or below one lot) scales as one lot.
  maxVolume = 1.1 * std::max(1.0, largest);
}

// ---- zoom and cursor ----

void CTickzstUnit::Zoom(bool in) {
  const int c = (int)shown.size(), all = (int)points.size();
  if (c <= 0) return;
  // The anchor: the point under the cursor, else the newest trade shown (the
  // minutes still to come are no place to zoom into).
  int a = c - 1;
  if (cursorOn && cursorIndex >= 0 && cursorIndex < c) a = cursorIndex;
  else
    while (a > 0 && shown[(size_t)a].trade < 0) --a;
  // Zooming in halves the window but aims at no fewer than 16 points; zooming out multiplies it by
  // 1.5, up to all points.
  const int wanted = in ? std::max(16, (int)(c * 0.5)) : std::min(all, (int)(c * 1.5));
  const int n = std::min(wanted, all);
  if (n == c || n <= 0) return;
  // k is the anchor's place in the new window, chosen so that it keeps its relative position:
  // going from 200 to 100 points with the anchor at 150, k is 75 and the window starts 75 points
  // later. The product is formed in 64 bits so it cannot overflow.
  const int k = in ? (int)((long long)std::abs(n - c) * a / c) : (int)((long long)a * n / c);
  firstShown = std::clamp(firstShown + a - k, 0, std::max(0, all - n));
  perWindow = n;
  // A window that reaches the last point goes on following new trades; one that ends earlier stays
  // where it is.
  followNewest = firstShown + n >= all ? 1 : 0;
  BuildPoints();
  cursorIndex = std::clamp(k, 0, std::max(0, (int)shown.size() - 1));
  cursorAtY = -1;
  Paint();
}

void CTickzstUnit::MoveCursor(int s) {
  const int c = (int)shown.size();
  if (c <= 0) return;
  bool scrolled = false;
  cursorOn = 1;
  cursorAtY = -1;
  if (cursorIndex < 0) {
    // Left starts on the newest trade (the minutes after it are still to come), Right on the first point.
    cursorIndex = s < 0 ? c - 1 : 0;
    if (s < 0)
      while (cursorIndex > 0 && shown[(size_t)cursorIndex].trade < 0) --cursorIndex;
  } else {
    int i = cursorIndex + s;
    const int all = (int)points.size();
    if (i < 0) {
      // At the left edge the window scrolls by the step and the cursor stays on the first point.
      // The full view has nothing to scroll. Following is switched off, or BuildPoints would
      // stretch the window to the newest trade.
      if (firstShown > 0 && perWindow != kTickChartAll) {
        firstShown = std::max(0, firstShown + s);
        followNewest = 0;
        BuildPoints();
        scrolled = true;
      }
      i = 0;
    } else if (i >= c) {
      if (perWindow != kTickChartAll && firstShown + c < all) {
        firstShown = std::min(all - c, firstShown + s);
        BuildPoints();
        scrolled = true;
      }
      // BuildPoints may have changed the number of shown points, so the last index is taken from
      // the list again.
      i = (int)shown.size() - 1;
    }
    cursorIndex = i;
  }
  // Within the window only the cross-hair moves.
  if (scrolled) Paint();
  else ShowCursor();
}

// ---- messages ----

void CTickzstUnit::OnKey(WPARAM key) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_RETURN:
      if (!cursorOn) {
        if (!inLayout)
          if (HWND main = GetMainWindowHandle()) PostMessage(main, WM_COMMAND, 4330, 0);
      } else if (owner) {
        // The minute goes to the owner only when the cross-hair stands on a trade; on an empty
        // minute Enter does nothing.
        const int m = cursorIndex >= 0 && cursorIndex < (int)shown.size() && shown[(size_t)cursorIndex].trade >= 0
                          ? shown[(size_t)cursorIndex].minute
                          : -1;
        if (m >= 1) owner->SendMessage(UM_UNIT_NOTIFY, 1, (LPARAM)m);
      }
      break;
    case VK_HOME: Zoom(true); break;
    case VK_END: Zoom(false); break;
    case VK_LEFT: MoveCursor(ctrl ? -5 : -1); break;
    case VK_RIGHT: MoveCursor(ctrl ? 5 : 1); break;
    case VK_UP:
      // Ctrl+Up and Ctrl+Down post command numbers on either side of the current day count: with 3
      // included days 34505 and 34507. The clamp keeps both within 34503 to 34512.
      if (ctrl && owner) owner->PostMessage(WM_COMMAND, (WPARAM)std::clamp(34502 + IncludedDays(), 34503, 34512), 0);
      break;
    case VK_DOWN:
      if (ctrl && owner)
        owner->PostMessage(WM_COMMAND, (WPARAM)(multiDay ? std::clamp(34504 + IncludedDays(), 34503, 34512) : 34504), 0);
      break;
    default: break;
  }
}

LRESULT CTickzstUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_UNIT_SET_STOCK) {
    // The base class goes first, because stockNo and security are read right after it for the
    // identity that Current checks.
    CUnit::ProcessMsg(message, wParam, lParam);
    std::memset(m_code, 0, sizeof m_code);
    m_market = -1;
    m_isDs = 0;
    if (stockNo != -1 && security) {
      // At most one byte less than the field is copied into the zeroed buffer, so the code stays
      // terminated.
      std::memcpy(m_code, security->code, sizeof m_code - 1);
      m_market = security->market;
      m_isDs = stockNo >= 10000 ? 1 : 0;
    }
    ticks.clear();
    points.clear();
    shown.clear();
    for (day_slot& d : daySlots) d = day_slot{};
    appended = 0;
    answered = 0;
    requesting = -1;
    todayComplete = 0;
    cursorOn = cursorDrawn = 0;
    cursorIndex = -1;
    cursorAtY = markX = markY = lastMouseX = lastMouseY = -1;
    dragging = 0;
    multiDay = g_TickChartMultiDay;
    ResetWindow();
    followNewest = 1;
    return 1;
  }
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      // While a selection is being dragged the chart is not repainted; the release of the button
      // or leaving the plot does that.
      if (dragging && std::abs(dragX - dragStartX) >= 11) return 1;
      Paint();
      return 1;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        // Without a cross-hair Esc is answered with 0, so the sender can tell that the key was not
        // used here.
        if (!cursorOn) return 0;
        cursorOn = 0;
        cursorIndex = -1;
        cursorAtY = -1;
        ShowCursor();
        return 1;
      }
      if (wParam == VK_RETURN || wParam == VK_HOME || wParam == VK_END || wParam == VK_LEFT || wParam == VK_RIGHT ||
          ((wParam == VK_UP || wParam == VK_DOWN) && GetKeyState(VK_CONTROL) < 0)) {
        OnKey(wParam);
        return 1;
      }
      return CUnit::ProcessMsg(message, wParam, lParam);
    case WM_MOUSEMOVE: {
      const int x = (short)LOWORD(lParam) - rect.left, y = (short)HIWORD(lParam) - rect.top;
      // A move message with an unchanged position is ignored, which avoids needless drawing and
      // keeps a cursor set by the keys from jumping back to the mouse.
      if (x == lastMouseX && y == lastMouseY) return 1;
      lastMouseX = x;
      lastMouseY = y;
      const bool inPlot = plotRight > plotLeft && x >= plotLeft && x <= plotRight && y >= plotTop && y <= plotBottom;
      if (!inPlot) {
        // Off the plot a drag ends (the chart is drawn again) and the marks go.
        const bool marked = markX >= 0;
        markX = markY = -1;
        if (dragging) {
          dragging = 0;
          Paint();
        } else if (marked) {
          ShowCursor();
        }
        return 1;
      }
      markX = x;
      markY = y;
      if (dragging) {
        dragX = x;
        dragY = y;
      } else if (cursorOn) {
        cursorIndex = IndexAtX(x);
        cursorAtY = y;
      }
      // Over the kept picture: the chart is not drawn again.
      ShowCursor();
      return 1;
    }
    case WM_LBUTTONDOWN:
      if (answered) {
        dragging = 1;
        dragStartX = dragX = (short)LOWORD(lParam) - rect.left;
        dragStartY = dragY = (short)HIWORD(lParam) - rect.top;
      }
      return 1;
    case WM_LBUTTONUP: {
      if (!answered || !dragging) return 1;
      dragging = 0;
      const int x = (short)LOWORD(lParam) - rect.left;
      const double width = x - dragStartX;
      // Only a drag to the right across more than 16 points zooms. At a step of 2 pixels that
      // means more than 32 pixels, and a drag of 100 selects 50 points. Other drags just repaint,
      // which removes the selection.
      if (width > 0 && step > 0 && width / step > 16) {
        const int start = IndexAtX(dragStartX);
        // IndexAtX counts within the shown window, so the result is added to the old start to give
        // a position in points.
        firstShown += start;
        perWindow = std::max(16, (int)(width / step));
        followNewest = 0;
        BuildPoints();
      }
      Paint();
      return 1;
    }
    case WM_LBUTTONDBLCLK: {
      const int x = (short)LOWORD(lParam) - rect.left, y = (short)HIWORD(lParam) - rect.top;
      if (x > plotRight && y < plotBottom && !inLayout) {
        if (HWND main = GetMainWindowHandle()) PostMessage(main, WM_COMMAND, 4330, 0);
        return 1;
      }
      cursorOn = !cursorOn;
      cursorIndex = cursorOn ? IndexAtX(x) : -1;
      cursorAtY = cursorOn && y >= plotTop && y <= plotBottom ? y : -1;
      ShowCursor();
      return 1;
    }
    case UM_UNIT_MULTIDAY_CHANGED: OnMultiDayChanged(); return 1;
    case 1160:
      ResetWindow();
      followNewest = 1;
      BuildPoints();
      Paint();
      return 1;
    case UM_STOCK_PUSHED: OnPushed((int)(std::int16_t)wParam); return 1;
    case UM_UNIT_SETTINGS_CHANGED:
      BuildPoints();
      Paint();
      return 1;
    case UM_HQ_ANSWER:
      if (wParam == 0) OnFirstAnswer();
      else if (wParam == 1 || wParam == 2) OnPageAnswer((int)wParam);
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      ResetWindow();
      answered = 0;
      requesting = -1;
      LoadTicks(0, wParam == 0 ? 1 : 0);
      return 1;
    case UM_UNIT_SET_SELECTED: hostFlag = (int)wParam; return 1;
    case 5090: return hostFlag;
    case UM_UNIT_MOUSE_LEAVE: {
      const bool marked = markX >= 0;
      markX = markY = -1;
      // Forgetting the last position lets the first move after re-entry count, even at the same
      // spot.
      lastMouseX = lastMouseY = -1;
      if (dragging) {
        dragging = 0;
        Paint();
      } else if (marked) {
        ShowCursor();
      }
      return 1;
    }
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

// ---- drawing ----

void CTickzstUnit::Paint() {
  PaintInMemory([this](CDC* mem) {
    const int w = RectWidth(rect), h = RectHeight(rect);
    g_DrawKit.FillBar(mem, 0, 0, w, h, 6);
    if (!Current()) return;
    mem->SetBkMode(TRANSPARENT);
    CFont* f = g_DrawKit.SelectFont(mem, 1);
    CPen* p = g_DrawKit.SelectPen(mem, 0);
    DrawChart(mem);
    // The picture is kept without the cross-hair and the selection.
    const SIZE kept = chartCache.GetBitmapSize();
    // The bitmap is made again only when the unit's size changes. The copy is taken before
    // DrawCursorMarks, so ShowCursor can start from a picture without marks.
    if (chartCache.IsNull() || kept.cx != w || kept.cy != h) chartCache.CreateCompatibleBitmap(mem, w, h);
    if (!chartCache.IsNull()) {
      CDC keep;
      keep.CreateCompatibleDC(mem);
      CBitmap* old = keep.SelectObject(&chartCache);
      keep.BitBlt(0, 0, w, h, mem, 0, 0, SRCCOPY);
      keep.SelectObject(old);
    }
    if (w >= 120 && h >= 58 && reference >= 0.001) DrawCursorMarks(mem);
    g_DrawKit.RestorePen(mem, p);
    g_DrawKit.RestoreFont(mem, f);
  });
}

void CTickzstUnit::ShowCursor() {
  const int w = RectWidth(rect), h = RectHeight(rect);
  const SIZE kept = chartCache.GetBitmapSize();
  // Falls back to a full Paint when the kept picture does not fit the unit or there is nothing to
  // mark. Otherwise the picture is as old as the last Paint, so changed data needs Paint, not this
  // method.
  if (chartCache.IsNull() || kept.cx != w || kept.cy != h || !Current() || w < 120 || h < 58 || reference < 0.001) {
    Paint();
    return;
  }
  PaintInMemory([&](CDC* mem) {
    CDC keep;
    keep.CreateCompatibleDC(mem);
    CBitmap* old = keep.SelectObject(&chartCache);
    mem->BitBlt(0, 0, w, h, &keep, 0, 0, SRCCOPY);
    keep.SelectObject(old);
    mem->SetBkMode(TRANSPARENT);
    CFont* f = g_DrawKit.SelectFont(mem, 1);
    DrawCursorMarks(mem);
    g_DrawKit.RestoreFont(mem, f);
    ++cursorDraws;
  });
}

// Point i stands i + 1 steps from the left edge, and the step divides the width by one more than
// the number of points. With 4 points on 500 pixels they stand at 100, 200, 300 and 400, clear of
// both edges.
int CTickzstUnit::XOfIndex(int i) const {
  return (int)(step * std::min(shownPlusOne, i + 1) + 0.5) + plotLeft;
}
int CTickzstUnit::IndexAtX(int x) const {
  const int n = (int)shown.size();
  if (n <= 0 || step <= 0) return 0;
  // The inverse of XOfIndex, cutting down to the point at or left of x: with a step of 100,
  // offsets 100 to 199 give point 0. The clamp maps positions beyond the points to the first or
  // last one.
  return std::clamp((int)((x - plotLeft - step + 0.5) / step), 0, n - 1);
}
int CTickzstUnit::MinuteAtX(int x) const {
  if (shown.empty()) return -1;
  const tick_chart_point& p = shown[(size_t)IndexAtX(x)];
  return p.trade >= 0 ? p.minute : -1;
}
// The top of the price area is reference + halfRange, its bottom reference - halfRange. With
// reference 10, halfRange 0.3 and an area from 20 to 220, 10.3 lies at 20 and 10 at about 120.
int CTickzstUnit::PriceToY(double price) const {
  if (halfRange <= 0) return priceMiddle;
  return (int)((reference + halfRange - price) * (priceBottom - plotTop) / (2 * halfRange)) + plotTop;
}
int CTickzstUnit::VolumeToY(double value) const {
  return plotBottom - (int)(value * (plotBottom - priceBottom) / maxVolume);
}

// Sets the plot's edges, the line counts and the step that the other drawing methods and the mouse
// handling use, so it has to come before them; between paints the mouse is measured against the
// last frame.
void CTickzstUnit::DrawFrame(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  plotLeft = 52;
  plotTop = 20;
  plotRight = w > 100 ? w - 48 : 52;
  plotBottom = h > 38 ? h - 18 : 20;
  // Prices get the upper two thirds of the plot and volumes the lower third.
  priceBottom = plotTop + (plotBottom - plotTop) * 2 / 3;
  priceMiddle = (plotTop + priceBottom) / 2;
  DrawLine(dc, plotLeft, plotTop, plotRight, plotTop);
  DrawLine(dc, plotLeft, 0, plotLeft, h);
  DrawLine(dc, plotRight, 0, plotRight, h);
  DrawLine(dc, 0, plotBottom, w, plotBottom);
  DrawLine(dc, plotLeft, priceBottom, plotRight, priceBottom);
  priceLines = std::clamp((priceBottom - plotTop) / 32, 1, 7);
  volumeLines = std::clamp((plotBottom - priceBottom) / 18, 1, 8);
  const int half = (priceBottom - plotTop) / 2;
  for (int i = 0; i <= priceLines; ++i) {
    const int dy = half * i / priceLines;
    g_DrawKit.DrawDottedLine(dc, plotLeft, priceMiddle - dy, plotRight, priceMiddle - dy, C(1), 2);
    g_DrawKit.DrawDottedLine(dc, plotLeft, priceMiddle + dy, plotRight, priceMiddle + dy, C(1), 2);
  }
  // A day of no volume (the scale of one lot) has no grid values to write:
  // every line would read 0.
  for (int i = 1; i < volumeLines && maxVolume / volumeLines >= 1.0; ++i) {
    const int y = plotBottom - (plotBottom - priceBottom) * i / volumeLines;
    g_DrawKit.DrawDottedLine(dc, plotLeft, y, plotRight, y, C(1), 2);
  }
  shownPlusOne = (int)shown.size() + 1;
  step = (double)(plotRight - plotLeft) / shownPlusOne;
  // Title.
  security_record* s = Current();
  SIZE sz{};
  int x = 52;
  if (s) {
    g_DrawKit.TextOutF(&sz, dc, x, 3, C(9), "%8s ", NameOf(s).c_str());
    x += sz.cx;
  }
  if (multiDay) g_DrawKit.TextOutF(&sz, dc, x, 3, C(12), "最近%d日闪电图", IncludedDays() + 1);
  else g_DrawKit.TextOutF(&sz, dc, x, 3, C(12), "闪电图");
  x += sz.cx + 6;
  if (!isIndex) {
    g_DrawKit.TextOutF(&sz, dc, x, 3, C(13), "均线");
    x += sz.cx + 6;
  }
  if (w > 300) {
    if (g_TickDiffVolColor) {
      COLORREF rise = 0, fall = 0;
      LegendColors(&rise, &fall);
      g_DrawKit.TextOutF(&sz, dc, x, 3, rise, "成");
      x += sz.cx;
      g_DrawKit.TextOutF(&sz, dc, x, 3, fall, "交");
      x += sz.cx;
      g_DrawKit.TextOutF(&sz, dc, x, 3, C(18), isIndex ? "额(万元)" : "量");
    } else {
      g_DrawKit.TextOutF(&sz, dc, x, 3, C(18), isIndex ? "成交额(万元)" : "成交量");
    }
    x += sz.cx + 6;
    if (IsFutures()) g_DrawKit.TextOutF(&sz, dc, x, 3, C(5), "持仓量");
  }
  if (w > 400) g_DrawKit.TextOutF(nullptr, dc, plotRight - 185, 3, C(9), "Home键放大 End键缩小");
}

void CTickzstUnit::DrawAxes(CDC* dc) {
  const int w = RectWidth(rect);
  // Time axis.
  int lastDate = shown.empty() ? 0 : shown.front().date;
  for (size_t i = 0; i < shown.size(); ++i) {
    const tick_chart_point& p = shown[i];
    const int x = XOfIndex((int)i);
    if (p.date != lastDate) {
      g_DrawKit.DrawLineEx(dc, x, plotTop, x, plotBottom, C(1), PS_SOLID, 2);
      lastDate = p.date;
    }
    if (p.flags & 1) {
      // The opens of later sessions get a solid line, as trading broke off before them. The third
      // one counts only if it begins after the second session's close.
      const bool laterOpen = p.minute == sessions.open2 || (sessions.open3 > sessions.close2 && p.minute == sessions.open3);
      if (laterOpen) g_DrawKit.DrawLineEx(dc, x, plotTop, x, plotBottom, C(1), PS_SOLID, 1);
      else g_DrawKit.DrawDottedLine(dc, x, plotTop, x, plotBottom, C(1), 2);
    }
    // A day's closing label gives way to the next day's date.
    const bool dayEnds = i + 1 < shown.size() && shown[i + 1].date != p.date;
    if ((p.flags & 2) && !dayEnds) {
      // The first point of a past day shows its date instead of the time, so the days can be told
      // apart.
      if (multiDay && p.date != g_ListDate && (i == 0 || shown[i - 1].date != p.date))
        g_DrawKit.TextOutF(nullptr, dc, x + 2, plotBottom + 2, C(2), "%02d/%02d", p.date / 100 % 100, p.date % 100);
      else if (x - dc->GetTextExtent("00:00").cx < plotLeft)
        // The day's first mark ends at the plot's left edge: its label
        // starts there instead of standing over the price axis.
        g_DrawKit.TextOutF(nullptr, dc, plotLeft + 2, plotBottom + 2, C(2), "%02d:%02d", p.minute / 60, p.minute % 60);
      else
        g_DrawKit.TextOutRightF(nullptr, dc, x - 40, plotBottom + 2, C(2), 40, "%02d:%02d", p.minute / 60, p.minute % 60);
    }
  }
  // Price strips.
  const int half = (priceBottom - plotTop) / 2;
  for (int i = -priceLines; i <= priceLines; ++i) {
    const int y = priceMiddle - half * i / priceLines;
    // The same even division as the grid of DrawFrame: with reference 10, halfRange 0.3 and 3
    // lines, the labels are 0.1 or 1% apart.
    const double price = reference + halfRange * i / priceLines;
    g_DrawKit.DrawPrice(nullptr, dc, 0, y - 7, (float)price, (float)reference, decimals, 50, 0);
    if (i == 0) g_DrawKit.TextOutF(nullptr, dc, plotRight + 2, y - 7, C(5), "0.00%%");
    else
      g_DrawKit.TextOutF(nullptr, dc, plotRight + 2, y - 7, i > 0 ? C(3) : C(6), "%6.2f%%",
                         reference > 0 ? 100.0 * (price - reference) / reference : 0.0);
  }
  // A day of no volume (the scale of one lot) has no grid values to write:
  // every line would read 0.
  for (int i = 1; i < volumeLines && maxVolume / volumeLines >= 1.0; ++i) {
    const int y = plotBottom - (plotBottom - priceBottom) * i / volumeLines;
    const double v = maxVolume * i / volumeLines;
    g_DrawKit.TextOutRightF(nullptr, dc, 0, y - 7, C(2), 50, "%s", FormatVolumeShort((std::int32_t)v).c_str());
  }
  (void)w;
}

void CTickzstUnit::DrawLines(CDC* dc) {
  security_record* s = Current();
  if (!s) return;
  auto priceOf = [&](std::int32_t scaled) { return ScaleToPrice(s, scaled, decimals); };
  // Price line, day by day.
  CPen* old = g_DrawKit.SelectPen(dc, 12);
  int prev = -1;
  for (size_t i = 0; i < shown.size(); ++i) {
    const tick_chart_point& p = shown[i];
    if (p.trade < 0) continue;
    // The line runs from trade to trade across empty minutes, but not from one day to the next.
    if (prev >= 0 && shown[(size_t)prev].date == p.date)
      DrawLine(dc, XOfIndex(prev), PriceToY(priceOf(shown[(size_t)prev].price)), XOfIndex((int)i),
               PriceToY(priceOf(p.price)));
    prev = (int)i;
  }
  // Average line.
  if (!isIndex) {
    g_DrawKit.SelectPen(dc, 13);
    prev = -1;
    for (size_t i = 0; i < shown.size(); ++i) {
      const tick_chart_point& p = shown[i];
      if (p.trade < 0) continue;
      if (prev >= 0 && shown[(size_t)prev].date == p.date && p.average > 0 && shown[(size_t)prev].average > 0)
        DrawLine(dc, XOfIndex(prev), PriceToY(priceOf(shown[(size_t)prev].average)), XOfIndex((int)i),
                 PriceToY(priceOf(p.average)));
      prev = (int)i;
    }
  }
  // Volume bars.
  g_DrawKit.SelectPen(dc, 11);
  for (size_t i = 0; i < shown.size(); ++i) {
    const tick_chart_point& p = shown[i];
    if (p.trade < 0 || p.volume <= 0) continue;
    const int x = XOfIndex((int)i);
    if (g_TickDiffVolColor) g_DrawKit.SelectPen(dc, VolumePen(i));
    // Bars are cut at the lower edge of the price area, so they cannot run into the price line.
    DrawLine(dc, x, plotBottom, x, std::max(priceBottom, VolumeToY(p.volume)));
  }
  // Open interest of futures in the upper half of the volume area.
  if (IsFutures() && oiMax > oiMin) {
    g_DrawKit.SelectPen(dc, 9);
    prev = -1;
    auto oiY = [&](double v) {
      // Half the height is used: with the volume area from 220 to 320, oiMin lies at 270 and oiMax
      // at 220.
      return (int)((plotBottom + priceBottom - (v - oiMin) * (plotBottom - priceBottom) / (oiMax - oiMin)) / 2);
    };
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].trade < 0) continue;
      if (prev >= 0)
        DrawLine(dc, XOfIndex(prev), oiY(shown[(size_t)prev].openInterest), XOfIndex((int)i), oiY(shown[i].openInterest));
      prev = (int)i;
    }
  }
  g_DrawKit.RestorePen(dc, old);
}

void CTickzstUnit::DrawCursorMarks(CDC* dc) {
  cursorDrawn = 0;
  // Where the axis strips get their boxes: the cross-hair, else the mouse over the plot.
  int markAtX = markX, markAtY = markY, markAt = markX >= 0 ? IndexAtX(markX) : -1;
  security_record* s = Current();
  if (s && cursorOn && cursorIndex >= 0 && cursorIndex < (int)shown.size()) {
    const tick_chart_point& p = shown[(size_t)cursorIndex];
    const int x = XOfIndex(cursorIndex);
    // An empty minute has no price, so the horizontal line goes to the reference price.
    const double price = p.trade >= 0 ? ScaleToPrice(s, p.price, decimals) : reference;
    // The mouse puts the horizontal line where it is, the keys at the trade's price.
    const int y = cursorAtY >= 0 ? std::clamp(cursorAtY, plotTop, plotBottom) : PriceToY(price);
    cursorX = x;
    cursorY = y;
    // The cross-hair in XOR over the picture: background ^ text colour, so it
    // shows in the text colour on the background and drawing it twice takes it away.
    {
      const int oldRop = dc->SetROP2(R2_XORPEN);
      CPen pen(PS_SOLID, 1, C(0) ^ C(9));
      CPen* oldPen = dc->SelectObject(&pen);
      DrawLine(dc, x, plotTop, x, plotBottom);
      DrawLine(dc, plotLeft, y, plotRight, y);
      if (oldPen) dc->SelectObject(oldPen);
      dc->SetROP2(oldRop);
    }
    // The info panel in the left margin.
    CFont* f = g_DrawKit.SelectFont(dc, 0);
    const double prevClose = PrevCloseOf(p.date);
    int row = plotTop + 2;
    const int lh = 16;
    // Clears room for five pairs of label and value, six with the date, so values of an earlier
    // cursor position do not show through.
    g_DrawKit.FillBar(dc, 0, row, plotLeft - 1, row + lh * (multiDay ? 12 : 10) + 2, 6);
    if (multiDay) {
      g_DrawKit.TextOutF(nullptr, dc, 2, row, C(9), "日期");
      g_DrawKit.TextOutF(nullptr, dc, 2, row + lh, C(5), "%02d/%02d", p.date / 100 % 100, p.date % 100);
      row += 2 * lh;
    }
    g_DrawKit.TextOutF(nullptr, dc, 2, row, C(9), "时间");
    g_DrawKit.TextOutF(nullptr, dc, 2, row + lh, C(5), "%02d:%02d", p.minute / 60, p.minute % 60);
    row += 2 * lh;
    if (p.trade >= 0) {
      // Large prices lose decimals so they fit the narrow margin: from 10000 up one is kept, from
      // 100000 up none.
      const int dk = price >= 100000 ? 0 : price >= 10000 ? 1 : decimals;
      g_DrawKit.TextOutF(nullptr, dc, 2, row, C(9), "价位");
      g_DrawKit.DrawPrice(nullptr, dc, 0, row + lh, (float)price, (float)prevClose, dk, plotLeft - 2, 0);
      row += 2 * lh;
      const double avg = ScaleToPrice(s, p.average, decimals);
      g_DrawKit.TextOutF(nullptr, dc, 2, row, C(9), "均价");
      g_DrawKit.DrawPrice(nullptr, dc, 0, row + lh, (float)avg, (float)prevClose, dk, plotLeft - 2, 0);
      row += 2 * lh;
      g_DrawKit.TextOutF(nullptr, dc, 2, row, C(9), "涨跌");
      g_DrawKit.DrawPrice(nullptr, dc, 0, row + lh, (float)(price - prevClose), 0.f, dk, plotLeft - 2, 0);
      row += 2 * lh;
      g_DrawKit.TextOutF(nullptr, dc, 2, row, C(9), isIndex ? "成交额" : "成交量");
      g_DrawKit.TextOutRightF(nullptr, dc, 0, row + lh, C(5), plotLeft - 2, "%9d", (int)p.volume);
      row += 2 * lh;
    }
    g_DrawKit.RestoreFont(dc, f);
    // The cross-hair takes over from the mouse position, so the axis boxes belong to its lines.
    markAtX = x;
    markAtY = y;
    markAt = cursorIndex;
    cursorDrawn = 1;
  }
  if (s && markAtX >= 0) DrawAxisMarks(dc, markAt, markAtX, markAtY);
  // The selection of a drag, in XOR from where it started to the mouse.
  if (dragging && std::abs(dragX - dragStartX) >= 11) {
    const int oldRop = dc->SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, C(0) ^ C(9));
    CPen* oldPen = dc->SelectObject(&pen);
    const int l = std::min(dragStartX, dragX), r = std::max(dragStartX, dragX);
    const int t = std::min(dragStartY, dragY), b = std::max(dragStartY, dragY);
    DrawLine(dc, l, t, r, t);
    DrawLine(dc, r, t, r, b);
    DrawLine(dc, r, b, l, b);
    DrawLine(dc, l, b, l, t);
    if (oldPen) dc->SelectObject(oldPen);
    dc->SetROP2(oldRop);
  }
}

// The inverse of PriceToY and VolumeToY; y at priceBottom still counts as a price. With an area
// from 20 to 220, reference 10 and halfRange 0.3, y = 70 gives 10.15. An area without height gives
// reference or 0 instead of a division by zero.
double CTickzstUnit::ValueAtY(int y, int* isPrice) const {
  const bool price = y <= priceBottom;
  if (isPrice) *isPrice = price ? 1 : 0;
  if (price) {
    const int span = priceBottom - plotTop;
    return span > 0 ? reference + halfRange - (double)(y - plotTop) * 2 * halfRange / span : reference;
  }
  const int span = plotBottom - priceBottom;
  return span > 0 ? std::max(0.0, (double)(plotBottom - y) * maxVolume / span) : 0.0;
}

void CTickzstUnit::DrawAxisMarks(CDC* dc, int i, int x, int y) {
  const int w = RectWidth(rect);
  CFont* f = g_DrawKit.SelectFont(dc, 1);
  int isPrice = 0;
  const double v = ValueAtY(y, &isPrice);
  char text[32];
  std::snprintf(text, sizeof text, !isPrice || decimals < 2 ? "%9.0f" : decimals == 3 ? "%9.3f" : "%9.2f", v);
  RECT box;
  SetRect(&box, plotRight + 1, y - 8, w - 1, y + 8);
  g_DrawKit.DrawTitleBox(dc, box, text);
  // The time of the trade under x: not for the first shown point, and online only once the day has come.
  if (i > 0 && i < (int)shown.size() && shown[(size_t)i].trade >= 0 && (!g_Online || answered)) {
    const tick_chart_point& p = shown[(size_t)i];
    std::snprintf(text, sizeof text, "%02d:%02d", p.minute / 60, p.minute % 60);
    SetRect(&box, x - 22, plotBottom + 1, x + 22, plotBottom + 17);
    g_DrawKit.DrawTitleBox(dc, box, text);
  }
  g_DrawKit.RestoreFont(dc, f);
}

void CTickzstUnit::DrawChart(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w < 120 || h < 58) return;
  if (points.empty()) BuildPoints();
  DrawFrame(dc);
  // Without a reference price there is no scale for prices and percentages, so only the frame is
  // drawn.
  if (reference < 0.001) return;
  DrawAxes(dc);
  DrawLines(dc);
  ++chartDraws;
}

int CTickzstUnit::VolumePen(size_t i) const {
  if (!g_TickDiffVolColor || i >= shown.size()) return 11;
  const tick_chart_point& p = shown[i];
  // The step from the trade before it on the same day, or from the day's previous close.
  int cmp = 0;
  bool found = false;
  // Searches points rather than shown, so the first bar of a zoomed window is still compared with
  // the trade to its left. Empty minutes are passed over.
  for (size_t k = (size_t)firstShown + i; k-- > 0;) {
    const tick_chart_point& q = points[k];
    if (q.date != p.date) break;
    if (q.trade < 0) continue;
    cmp = p.price > q.price ? 1 : p.price < q.price ? -1 : 0;
    found = true;
    break;
  }
  if (!found && security) {
    const double price = ScaleToPrice(security, p.price, decimals), prev = PrevCloseOf(p.date);
    cmp = price > prev + 0.0001 ? 1 : price < prev - 0.0001 ? -1 : 0;
  }
  // The pens chosen here have to agree with the colours LegendColors gives for the title.
  if (g_TickDiffVolMode) return cmp > 0 ? 11 : cmp < 0 ? 6 : 9;
  return cmp > 0 ? 5 : cmp < 0 ? 8 : 9;
}

void CTickzstUnit::LegendColors(COLORREF* rise, COLORREF* fall) {
  // The colours of the draw kit's pens 5 and 8, or 11 and 6.
  *rise = g_TickDiffVolMode ? C(18) : C(3);
  *fall = g_TickDiffVolMode ? C(4) : C(6);
}
