// The simulated trading day of every security and its bars.
#include "tools/quote-sim/sim_day.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace {

// Days from 1970-01-01 to a civil date (negative before it). The year is counted from March, so
// the leap day falls at its end and the month lengths follow the 153/5 formula. 1970-01-01 is
// taken as day 306 of the year 1969, which gives 584388 + 135080 - 719468 = 0.
int DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, packed as YYYYMMDD. January and February come out as months 10 and
// 11 of the March year, so m <= 2 adds the year back.
int CivilFromDays(int z) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp + (mp < 10 ? 3 : -9);
  const int y = yoe + era * 400 + (m <= 2);
  return y * 10000 + m * 100 + d;
}

// Splits YYYYMMDD by its decimal digits, so 20240607 goes in as 2024, 6, 7. The date is not
// validated.
int Serial(int date) { return DaysFromCivil(date / 10000, date / 100 % 100, date % 100); }

// Folds v into a running hash. The result depends on the order of the calls, and the unsigned
// arithmetic may wrap.
std::uint32_t Mix(std::uint32_t h, std::uint32_t v) {
  h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h;
}

// Shares (stocks) or lots (indexes) of a volume in lots.
std::int64_t BarVolume(const SimSecurity& s, std::int64_t lots) { return s.isIndex ? lots : lots * s.volumeUnit; }


// Joins n consecutive minutes into one bar. Minutes without a trade are skipped, so their zero
// prices cannot pull the low down. An open of 0 stands for "no trade yet"; if none of the minutes
// traded the prices stay 0, and callers test open for that.
SimBar Aggregate(const SimSecurity& s, const SimMinute* m, int n, std::int32_t date) {
  SimBar b;
  b.date = date;
  for (int i = 0; i < n; ++i) {
    if (m[i].tickCount == 0) continue;
    if (b.open == 0) {
      b.open = m[i].open;
      b.high = m[i].high;
      b.low = m[i].low;
    }
    b.high = std::max(b.high, m[i].high);
    b.low = std::min(b.low, m[i].low);
    b.close = m[i].close;
    b.volume += BarVolume(s, m[i].volume);
    b.amount += m[i].amount;
  }
  return b;
}

// Extends a bar by a later one, so bars must come oldest first. The open stays that of the first
// bar, while close, date and the up and down counts come from the newest: a week's bar carries the
// date of its last day.
void Merge(SimBar& into, const SimBar& b) {
  if (into.open == 0) {
    into = b;
    return;
  }
  into.high = std::max(into.high, b.high);
  into.low = std::min(into.low, b.low);
  into.close = b.close;
  into.volume += b.volume;
  into.amount += b.amount;
  into.up = b.up;
  into.down = b.down;
  into.date = b.date;
}

// The minutes of a day from its ticks, each tick in the minute of its label;
// then the day's first trade becomes the opening auction's, made five
// minutes before the open, still counted in the first minute.
void BuildMinutes(SimTradingDay& d, const SimSessions& ses) {
  // Running sums over the day so far, not per minute: the average is the volume-weighted price
  // since the open.
  std::int64_t cumPv = 0, cumVol = 0;
  d.minutes.assign((size_t)ses.Minutes(), SimMinute{});
  size_t at = 0;
  for (int k = 0; k < ses.Minutes(); ++k) {
    SimMinute& m = d.minutes[(size_t)k];
    m.label = (std::int16_t)ses.Label(k);
    m.firstTick = (int)at;
    // A single pass: the ticks must be in the order of the minute labels, because a tick whose
    // label matches no current minute stops the cursor for the rest of the day.
    while (at < d.ticks.size() && d.ticks[at].minute == m.label) {
      const SimTick& t = d.ticks[at];
      if (m.tickCount == 0) m.open = m.high = m.low = t.price;
      m.high = std::max(m.high, t.price);
      m.low = std::min(m.low, t.price);
      m.close = t.price;
      m.volume += t.volume;
      m.amount += t.amount;
      cumPv += (std::int64_t)t.price * t.volume;
      cumVol += t.volume;
      ++m.tickCount;
      ++at;
    }
    // In hundredths of a price unit, rounded to nearest. One lot at 1000 and two at 1001 give
    // (300200 + 1) / 3 = 100067. Until something trades it is the previous close.
    m.average = cumVol > 0 ? (cumPv * 100 + cumVol / 2) / cumVol : (std::int64_t)d.prevClose * 100;
  }
  // Has to follow the loop: under the auction's label the first tick would match no minute, and
  // all minutes would stay empty. MoveNow puts the label back before it builds the minutes again.
  if (!d.ticks.empty()) d.ticks.front().minute = (std::int16_t)ses.AuctionMatch();
}

}  // namespace

// A session holds the minutes from open up to, but not including, close.
int SimSessions::Minutes() const {
  int n = 0;
  for (int i = 0; i < count; ++i) n += close[i] - open[i];
  return n;
}

// The clock minute of the k-th trading minute, counted from 0 across the breaks. With sessions
// 570-690 and 780-900, k = 119 gives 689 and k = 120 gives 780. A k past the end yields the last
// close, so at least one session is needed.
int SimSessions::Label(int k) const {
  for (int i = 0; i < count; ++i) {
    if (k < close[i] - open[i]) return open[i] + k;
    k -= close[i] - open[i];
  }
  return close[count - 1];
}

// Counts the minutes that are over at the clock: at the open it is 0, one minute later 1. During a
// break it stands still, so with sessions 570-690 and 780-900 a clock of 700 gives 120.
int SimSessions::Elapsed(int clock) const {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (clock < open[i]) return n;
    if (clock < close[i]) return n + clock - open[i];
    n += close[i] - open[i];
  }
  return n;
}

// Goes through the day number, so month ends and leap years come out right; days may be negative.
int SimAddDays(int date, int days) { return CivilFromDays(Serial(date) + days); }
// 0 is Sunday and 6 Saturday. Day 0 was a Thursday: (0 + 11) % 7 = 4. Adding 11 also keeps the
// result positive for dates before 1970, whose remainder is negative.
int SimWeekday(int date) { return ((Serial(date) % 7) + 11) % 7; }

// Complete trading minutes at a clock for the fixed sessions 09:30-11:30 and 13:00-15:00, where
// 570 is 09:30.
int SimElapsedMinutes(int clock) {
  if (clock < 570) return 0;
  if (clock < 690) return clock - 570;
  if (clock < 780) return 120;
  if (clock < 900) return 120 + clock - 780;
  return kSimDayMinutes;
}

// Like SimElapsedMinutes but with the minute in progress counted, so it is at least 1: a clock of
// 571 gives 2 here and 1 there. Through the midday break both stay at 120.
int SimTradeMinutes(int clock) {
  if (clock <= 570) return 1;
  if (clock < 690) return clock - 570 + 1;
  if (clock < 780) return 120;
  if (clock < 900) return 120 + clock - 780 + 1;
  return kSimDayMinutes;
}

// Newest first, without the date itself. Weekends alone are left out; public holidays count as
// trading days.
std::vector<int> SimPastDates(int date, int n) {
  std::vector<int> out;
  for (int d = SimAddDays(date, -1); (int)out.size() < n; d = SimAddDays(d, -1)) {
    const int w = SimWeekday(d);
    if (w != 0 && w != 6) out.push_back(d);
  }
  return out;
}

// The last digit of the code decides how many changes a stock has: digit % 3 of 0 gives none, 1
// the newer one alone, 2 both. A code ending in 5 has both, one ending in 4 just the newer. They
// are returned oldest first, an order HistoryOf relies on.
std::vector<SimCapitalEvent> SimCapitalEvents(const SimSecurity& s, int today) {
  std::vector<SimCapitalEvent> out;
  const std::string& code = s.code;
  if (s.isIndex || s.gbbqVersion <= 0 || code.empty() || code.back() < '0' || code.back() > '9') return out;
  const int k = (code.back() - '0') % 3;
  if (k == 0) return out;
  // Trading days back from today: the older event a year before the newer.
  static const int kBack[2] = {300, 60};
  // The index is 0-based from yesterday, so kBack 60 is the 61st trading day before today.
  // kSimHistoryDays must be larger than 300 for the older event.
  const std::vector<int> past = SimPastDates(today, kSimHistoryDays);
  for (int j = 2 - k; j < 2; ++j) {
    SimCapitalEvent e;
    e.date = past[(std::size_t)kBack[j]];
    if (j == 0) {
      e.cash = 1.5f;   // 10派1.5送2配1.5 at 3 yuan
      e.bonus = 2.0f;
      e.rights = 1.5f;
      e.rightsPrice = 3.0f;
    } else {
      e.cash = 2.0f;   // 10派2送3
      e.bonus = 3.0f;
    }
    out.push_back(e);
  }
  return out;
}

// Solves the ex-rights formula for the price before the change; the event's terms are per 10
// shares. With cash 2 and bonus 3, a price of 10 afterwards was (13 x 10 + 2) / 10 = 13.2 before.
double SimPriceBeforeEvent(double after, const SimCapitalEvent& e) {
  return ((10.0 + e.bonus + e.rights) * after + e.cash - e.rightsPrice * e.rights) / 10.0;
}

int SimCalendarDate() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// A date of 0 or less stands for today. A Saturday or Sunday goes back to its Friday, a weekday
// stays as it is.
int SimTradingDate(int calendarDate) {
  int d = calendarDate > 0 ? calendarDate : SimCalendarDate();
  while (SimWeekday(d) == 0 || SimWeekday(d) == 6) d = SimAddDays(d, -1);
  return d;
}

// A negative clockMinute selects the wall clock. m_start is taken here, so a running clock counts
// from construction. The day is over from the start only when the date asked for was moved back
// from a weekend; a past weekday still follows the time of day.
SimDayModel::SimDayModel(std::uint32_t seed, int date, int clockMinute, bool runs)
    : m_seed(seed), m_date(SimTradingDate(date)), m_clock(clockMinute), m_runs(runs),
      m_start(std::chrono::steady_clock::now()) {
  // On the wall clock a weekend sees the Friday's whole day; a set clock
  // is the trading day's own.
  m_dayOver = clockMinute < 0 && m_date != (date > 0 ? date : SimCalendarDate());
}

// A set clock advances by m_passed seconds, and by the real time since m_start when it runs. It
// stops at 23:59 rather than entering the next day. The wall clock takes no account of m_passed.
int SimDayModel::ClockMinute() const {
  if (m_clock >= 0 && !m_runs) return (int)std::min<long long>(m_clock + m_passed / 60, 24 * 60 - 1);
  if (m_clock >= 0) {
    const auto passed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start);
    return (int)std::min<long long>(m_clock + (passed.count() + m_passed) / 60, 24 * 60 - 1);
  }
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t.tm_hour * 60 + t.tm_min;
}

// The second that belongs to ClockMinute, from the same sums: a standing clock of 600 with 90
// seconds passed reads minute 601, second 30. Once the minute has reached its cap the second is
// held at 0.
int SimDayModel::ClockSecond() const {
  if (m_clock >= 0 && !m_runs) return m_clock + m_passed / 60 >= 24 * 60 - 1 ? 0 : (int)(m_passed % 60);
  if (m_clock >= 0) {
    const long long passed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count() + m_passed;
    return m_clock + passed / 60 >= 24 * 60 - 1 ? 0 : (int)(passed % 60);
  }
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t.tm_sec;
}

// The seed for everything drawn about one security on one date. The same model seed, market, code
// and date give the same day again, whatever order the securities are asked for. Other draws for
// that day XOR a constant into it to get a stream of their own.
std::uint32_t SimDayModel::Key(const SimSecurity& s, int date) const {
  std::uint32_t h = Mix(m_seed, (std::uint32_t)s.market);
  for (char c : s.code) h = Mix(h, (unsigned char)c);
  return Mix(h, (std::uint32_t)date);
}

// Walks the price in steps of a thousandth of the previous close, kept within a tenth of it: 1234
// gives step 1 and the range 1111 to 1357. The number and order of the draws are part of the
// result, so an added draw changes the days generated after it from the same seed.
SimTradingDay SimDayModel::MakeDay(const SimSecurity& s, int date, std::int32_t prevClose, std::int32_t closeTarget,
                                   bool bridge) const {
  SimRng rng(Key(s, date));
  const SimSessions& ses = SessionsOf(s);
  SimTradingDay d;
  d.date = date;
  d.prevClose = prevClose;
  const std::int32_t step = std::max<std::int32_t>(1, prevClose / 1000);
  const std::int32_t lo = std::max<std::int32_t>(1, prevClose - prevClose / 10), hi = prevClose + prevClose / 10;
  std::uniform_int_distribution<int> gap(-3, 3), move(-2, 2), lots(1, 300), indexLots(1, 5000), trades(1, 5),
      side(0, 1), count(1, 5);
  std::int32_t p = std::clamp(prevClose + step * gap(rng), lo, hi);
  for (int k = 0; k < ses.Minutes(); ++k) {
    const int n = s.isIndex ? 1 : count(rng);
    for (int t = 0; t < n; ++t) {
      p = std::clamp(p + step * move(rng), lo, hi);
      SimTick tick;
      tick.minute = (std::int16_t)ses.Label(k);
      tick.price = p;
      tick.volume = s.isIndex ? indexLots(rng) * 100 : lots(rng);
      tick.trades = trades(rng);
      tick.side = (std::int16_t)side(rng);
      d.ticks.push_back(tick);
    }
  }
  // Spreads the gap to closeTarget over the ticks in proportion, so the last one lands on it: a
  // gap of 8 over 4 ticks adds 2, 4, 6 and 8. This may carry prices outside lo and hi.
  if (bridge && !d.ticks.empty()) {
    const std::int64_t gapEnd = (std::int64_t)closeTarget - d.ticks.back().price;
    const std::int64_t n = (std::int64_t)d.ticks.size();
    for (std::int64_t j = 0; j < n; ++j)
      d.ticks[(size_t)j].price = (std::int32_t)std::max<std::int64_t>(1, d.ticks[(size_t)j].price + gapEnd * (j + 1) / n);
  }
  const double div = PriceDivisor(s);
  const double unit = s.volumeUnit;   // an index takes its amount from its lots alone
  // Computed after the bridge, since a stock's amount depends on the final price.
  for (SimTick& t : d.ticks) t.amount = s.isIndex ? SimIndexAmount(t.volume) : t.price / div * t.volume * unit;
  BuildMinutes(d, ses);
  return d;
}

// Calls Today for the members, so it builds and caches their days too. The members must not
// include x itself, or the two would call each other without end, and their days need at least as
// many minutes as x's.
SimTradingDay SimDayModel::MakeMembersDay(const SimSecurity& x, const std::vector<SimSecurity>& members,
                                          std::int32_t prevClose) {
  // The index's level moves with the mean change of its securities and
  // trades their lots and amounts: its opening trade is their opening
  // trades, then one trade a minute of what they traded in it.
  const SimSessions& ses = SessionsOf(x);
  SimTradingDay d;
  d.date = m_date;
  d.prevClose = prevClose;
  struct Member {
    const SimTradingDay* day;
    double prevClose;   // wire units
    // Change against the previous close at the member's latest trade. It is kept through minutes
    // in which the member does not trade, so a quiet security still counts in the mean.
    double change;
  };
  std::vector<Member> ms;
  for (const SimSecurity& m : members) {
    const SimTradingDay& day = Today(m);
    if (day.prevClose > 0) ms.push_back(Member{&day, (double)day.prevClose, 0.0});
  }
  std::int32_t level = prevClose;
  // Adds the trade made of the members' ticks [from, to) of minute k.
  auto trade = [&](int k, auto range) {
    SimTick t;
    t.minute = (std::int16_t)ses.Label(k);
    t.trades = 0;
    for (Member& m : ms) {
      const SimMinute& mm = m.day->minutes[(size_t)k];
      const auto [from, to] = range(mm);
      for (int i = from; i < to; ++i) {
        const SimTick& st = m.day->ticks[(size_t)i];
        t.volume += st.volume;
        t.amount += st.amount;
        t.trades += st.trades;
        m.change = st.price / m.prevClose - 1.0;
      }
    }
    // A minute without member trades adds no tick. With no members at all this also returns before
    // the division by ms.size().
    if (t.trades == 0) return;
    double sum = 0;
    for (const Member& m : ms) sum += m.change;
    // Members weigh the same whatever their size: changes of +1% and +3% on a previous close of
    // 3000 give 3060.
    const std::int32_t next = std::max<std::int32_t>(1, (std::int32_t)std::llround(prevClose * (1.0 + sum / ms.size())));
    t.price = next;
    t.side = (std::int16_t)(next < level ? 1 : 0);
    level = next;
    d.ticks.push_back(t);
  };
  for (int k = 0; k < ses.Minutes(); ++k) {
    // The first minute becomes two ticks because BuildMinutes turns the day's first tick into the
    // auction's trade. That tick may hold just the members' own auction trades.
    if (k == 0) {
      trade(0, [](const SimMinute& m) { return std::pair<int, int>(m.firstTick, m.firstTick + std::min(1, m.tickCount)); });
      trade(0, [](const SimMinute& m) { return std::pair<int, int>(m.firstTick + std::min(1, m.tickCount), m.firstTick + m.tickCount); });
    } else {
      trade(k, [](const SimMinute& m) { return std::pair<int, int>(m.firstTick, m.firstTick + m.tickCount); });
    }
  }
  BuildMinutes(d, ses);
  return d;
}

// Markets 0 and 1, and any market without an entry in m_sessions, use the default sessions.
const SimSessions& SimDayModel::SessionsOf(const SimSecurity& s) const {
  static const SimSessions kExchanges;
  if (s.market == 0 || s.market == 1) return kExchanges;
  auto it = m_sessions.find(s.market);
  return it == m_sessions.end() ? kExchanges : it->second;
}

int SimDayModel::Elapsed(const SimSecurity& s) const {
  const SimSessions& ses = SessionsOf(s);
  return m_dayOver ? ses.Minutes() : ses.Elapsed(ClockMinute());
}

// Makes the day on first use and keeps it, so later calls see the same ticks and a later change of
// s.prevClose has no effect on it. The days are held by pointer, so the reference survives further
// insertions.
const SimTradingDay& SimDayModel::Today(const SimSecurity& s) {
  const std::string key = std::to_string(s.market) + s.code;
  auto it = m_today.find(key);
  if (it != m_today.end()) return *it->second;
  const std::int32_t prev = (std::int32_t)std::llround(s.prevClose * PriceDivisor(s));
  std::vector<SimSecurity> members;
  auto d = std::make_shared<SimTradingDay>(m_members && m_members(s, &members) ? MakeMembersDay(s, members, prev)
                                                                              : MakeDay(s, m_date, prev, 0, false));
  // Stored through a fresh lookup, because making an index's day may have added its members to
  // m_today.
  m_today[key] = d;
  return *d;
}

// A quote without a last price but with equal best bid and ask is one from the opening call, where
// QuoteAtClock sets both to the matching price; that price then counts.
double SimQuotePrice(const SimSecurity& q) {
  if (q.last >= 0.0001) return q.last;
  if (q.bid[0] >= 0.0001 && std::abs(q.bid[0] - q.ask[0]) < 0.0001) return q.bid[0];
  return q.prevClose;
}

// The match minute itself is excluded, because from then on the auction's trade is visible.
bool SimDayModel::InOpeningCall(const SimSecurity& s) const {
  if (s.isIndex || m_dayOver) return false;
  const int clock = ClockMinute();
  const SimSessions& ses = SessionsOf(s);
  return clock >= ses.AuctionStart() && clock < ses.AuctionMatch();
}

int SimDayModel::TicksOfMinuteInProgress(const SimSecurity& s, const SimTradingDay& d) const {
  if (m_dayOver) return 0;
  const SimSessions& ses = SessionsOf(s);
  const int clock = ClockMinute(), e = ses.Elapsed(clock);
  // A minute is in progress only while the clock stands inside a session.
  if (e >= (int)d.minutes.size() || ses.Label(e) != clock) return 0;
  // Its trades spread over its seconds: trade j of n is made during second
  // j x 60 / n and shows once that second is over, so none at second 0 and
  // the last before the minute ends.
  const int n = d.minutes[(size_t)e].tickCount;
  // Rounded up: with 3 trades, second 20 shows (60 + 59) / 60 = 1 and second 21 shows 2.
  return std::min(n, (ClockSecond() * n + 59) / 60);
}

// The number of ticks, from the front of the day, that have happened at the clock; quotes and
// books are derived from it. d.shown is a lower bound set by MoveNow, so a scripted trade stays
// visible although the clock alone would not have reached it.
int SimDayModel::VisibleTicks(const SimSecurity& s) {
  const SimTradingDay& d = Today(s);
  const int e = Elapsed(s);
  const int running = TicksOfMinuteInProgress(s, d);
  if (e <= 0) {
    const bool matched = !m_dayOver && ClockMinute() >= SessionsOf(s).AuctionMatch() && !d.ticks.empty();
    // The auction's trade is the first of the first minute.
    return matched ? std::max({1, running, std::min(d.shown, (int)d.ticks.size())}) : 0;
  }
  const SimMinute& m = d.minutes[(size_t)e - 1];
  return std::max(m.firstTick + m.tickCount + running, std::min(d.shown, (int)d.ticks.size()));
}

// Inserts a trade right behind the visible ones and sets the rest of the day to its price, so the
// walk does not undo the move. It is refused for an index, and before the auction's match, when
// there is no visible trade to follow.
bool SimDayModel::MoveNow(const SimSecurity& s, std::int32_t price, int lots) {
  if (s.isIndex || price <= 0 || lots <= 0) return false;
  // Called for its effect: it puts the day into m_today, where it can be changed.
  Today(s);
  const auto it = m_today.find(std::to_string(s.market) + s.code);
  if (it == m_today.end()) return false;
  SimTradingDay& d = *it->second;
  const int n = VisibleTicks(s);
  if (n <= 0 || n > (int)d.ticks.size()) return false;
  const SimSessions& ses = SessionsOf(s);
  d.ticks.front().minute = (std::int16_t)ses.Label(0);   // the auction's trade counts in the first minute
  SimTick t;
  // Takes the minute of the last visible tick, which keeps the labels in order for BuildMinutes.
  // After the auction alone that is the first minute, so the front label has to be restored first.
  t.minute = d.ticks[(size_t)n - 1].minute;
  t.volume = lots;
  t.trades = 1;
  t.side = 0;
  d.ticks.insert(d.ticks.begin() + n, t);
  const double div = PriceDivisor(s);
  for (std::size_t i = (std::size_t)n; i < d.ticks.size(); ++i) {
    SimTick& k = d.ticks[i];
    k.price = price;
    k.amount = price / div * k.volume * s.volumeUnit;
  }
  BuildMinutes(d, ses);
  // Shows the new trade at once. A second move at the same clock then goes in behind this one.
  d.shown = n + 1;
  return true;
}

// Works on a copy of s and replaces the fields that depend on the clock. The number of visible
// ticks chooses the case: none (opening call or not yet begun), the auction's trade alone, or a
// day under way.
SimSecurity SimDayModel::QuoteAtClock(const SimSecurity& s) {
  SimSecurity q = s;
  const SimTradingDay& d = Today(s);
  const double div = PriceDivisor(s);
  const int n = VisibleTicks(s);
  q.volume = q.amount = q.inner = q.outer = q.lastVolume = 0;
  q.tradeCount = n;
  const bool call = n == 0 && InOpeningCall(s) && !d.ticks.empty();
  if (call) {
    q.open = q.high = q.low = q.last = 0;
  } else if (n == 0) {
    // The new day has not begun: yesterday's close, nothing opened yet.
    q.last = s.prevClose;
    q.open = q.high = q.low = 0;
  } else if (n == 1) {
    // 09:25-09:29: the auction's trade alone.
    const SimTick& t = d.ticks.front();
    q.open = q.high = q.low = q.last = t.price / div;
    q.volume = q.lastVolume = t.volume;
    (t.side ? q.inner : q.outer) = t.volume;
    q.amount = t.amount;
  } else {
    // The complete minutes among the n ticks, then the trades of the minute in progress so far.
    int e = 0, done = 0;
    // done is the number of ticks the e complete minutes cover. If the first minute has 4 ticks
    // and n is 2, both stay 0 and the loop below builds the bar from the ticks alone.
    while (e < (int)d.minutes.size() && d.minutes[(size_t)e].firstTick + d.minutes[(size_t)e].tickCount <= n) {
      done = d.minutes[(size_t)e].firstTick + d.minutes[(size_t)e].tickCount;
      ++e;
    }
    SimBar b = Aggregate(s, d.minutes.data(), e, m_date);
    for (int i = done; i < n; ++i) {
      const SimTick& t = d.ticks[(size_t)i];
      if (b.open == 0) b.open = b.high = b.low = t.price;
      b.high = std::max(b.high, t.price);
      b.low = std::min(b.low, t.price);
      b.close = t.price;
      b.amount += t.amount;
    }
    q.open = b.open / div;
    q.high = b.high / div;
    q.low = b.low / div;
    q.last = b.close / div;
    // Volumes are added up from the ticks, in lots; the bar's volume is in shares for a stock.
    for (int i = 0; i < n; ++i) {
      const SimTick& t = d.ticks[(size_t)i];
      q.volume += t.volume;
      (t.side ? q.inner : q.outer) += t.volume;
    }
    q.lastVolume = d.ticks[(size_t)n - 1].volume;
    q.amount = b.amount;
  }
  std::int32_t bid[10], ask[10], bv[10], av[10];
  Book(s, bid, ask, bv, av);
  if (call) {
    // The orders so far match at the open's price: both sides show it,
    // with the matched volume and what stays unmatched on the bid.
    const SimTick& t = d.ticks.front();
    for (int k = 0; k < 10; ++k) {
      bid[k] = std::max(1, t.price - k);
      ask[k] = t.price + k;
    }
    av[0] = t.volume;
    // The drawn volume modulo 50 is the unmatched part: with a trade of 120 lots and a drawn 237,
    // the bid shows 157 against 120 on the ask.
    bv[0] = t.volume + bv[0] % 50;
  }
  for (int k = 0; k < 5; ++k) {
    q.bid[k] = bid[k] / div;
    q.ask[k] = ask[k] / div;
    q.bidVol[k] = bv[k];
    q.askVol[k] = av[k];
  }
  return q;
}

// The close of the last minute with a trade that was over that many trading minutes ago, or the
// previous close if there was none. Breaks are not counted, since it goes by Elapsed.
double SimDayModel::PriceMinutesBefore(const SimSecurity& s, int minutes) {
  const SimTradingDay& d = Today(s);
  std::int32_t price = d.prevClose;
  const int upTo = std::min(Elapsed(s) - std::max(0, minutes), (int)d.minutes.size());
  for (int k = 0; k < upTo; ++k)
    if (d.minutes[(size_t)k].tickCount) price = d.minutes[(size_t)k].close;
  // Before the first minute ended the day had its auction's trade, from the
  // match on (five minutes before the open).
  const SimSessions& ses = SessionsOf(s);
  const int e = Elapsed(s);
  // The clock minute looked back to. With the open at 570, the match at 565 and e = 2, five
  // minutes back is 567 and gives the auction's price; eight back is 564 and gives the previous
  // close.
  const int then = e > 0 ? ses.open[0] + e - std::max(0, minutes) : ClockMinute() - std::max(0, minutes);
  if (upTo <= 0 && !d.ticks.empty() && VisibleTicks(s) > 0 && then >= ses.AuctionMatch()) price = d.ticks.front().price;
  return price / PriceDivisor(s);
}

void SimDayModel::Book(const SimSecurity& s, std::int32_t bid[10], std::int32_t ask[10], std::int32_t bidVol[10],
                       std::int32_t askVol[10]) {
  const int n = VisibleTicks(s);
  BookAfter(s, Today(s), n, bid, ask, bidVol, askVol);
}

// The book after the first n ticks, ten levels one price unit apart around the last price: 1000
// gives bids from 999 down and asks from 1001 up. With n = 0 it stands around the previous close.
void SimDayModel::BookAfter(const SimSecurity& s, const SimTradingDay& d, int n, std::int32_t bid[10],
                            std::int32_t ask[10], std::int32_t bidVol[10], std::int32_t askVol[10]) const {
  n = std::clamp(n, 0, (int)d.ticks.size());
  const std::int32_t last = n ? d.ticks[(size_t)n - 1].price : d.prevClose;
  // The volumes depend on the day and n alone, so a snapshot asked for later equals the book the
  // quote showed after that tick.
  SimRng rng(Key(s, d.date) ^ (std::uint32_t)(n * 2654435761u));
  std::uniform_int_distribution<int> lots(1, 500);
  for (int k = 0; k < 10; ++k) {
    bid[k] = std::max(1, last - (k + 1));
    ask[k] = last + (k + 1);
    bidVol[k] = lots(rng);
    askVol[k] = lots(rng);
  }
}

// Built once per security, backwards from today's previous close: the previous close drawn for one
// day becomes the close of the day before it, so the series joins up without gaps.
SimDayModel::History& SimDayModel::HistoryOf(const SimSecurity& s) {
  const std::string key = std::to_string(s.market) + s.code;
  auto it = m_history.find(key);
  if (it != m_history.end()) return it->second;
  History h;
  const std::vector<int> dates = SimPastDates(m_date, kSimHistoryDays);
  std::int32_t close = (std::int32_t)std::llround(s.prevClose * PriceDivisor(s));
  for (size_t i = 0; i < dates.size(); ++i) {
    const int date = dates[i];
    SimRng rng(Key(s, date) ^ 0x5BD1E995u);
    std::uniform_int_distribution<int> change(-40, 40), wick(0, 20), lots(2000, 200000), breadth(50, 250);
    // Up to 4% away from the close: a close of 1000 and a draw of 40 give 960. The floor of 10
    // keeps the price from dying out over a long history.
    const std::int32_t prev = std::max<std::int32_t>(10, close - close * change(rng) / 1000);
    SimBar b;
    if ((int)i < kSimMinuteHistoryDays) {
      // The recent days get full ticks, bridged to end on close, so the day's bar and its minutes
      // agree.
      auto day = std::make_shared<SimTradingDay>(MakeDay(s, date, prev, close, true));
      b = Aggregate(s, day->minutes.data(), (int)day->minutes.size(), date);
      h.minuteDays[date] = day;
    } else {
      b.date = date;
      b.close = close;
      // wick / 40 is at most one half, so the open lies between the previous close and the middle
      // of the day's move.
      b.open = std::max<std::int32_t>(1, prev + (close - prev) * wick(rng) / 40);
      b.high = std::max(b.open, b.close) + std::max<std::int32_t>(0, close * wick(rng) / 1000);
      b.low = std::max<std::int32_t>(1, std::min(b.open, b.close) - close * wick(rng) / 1000);
      // An index's day as many lots as a day of its minutes trades (about 240 x 2,500 x 100).
      b.volume = BarVolume(s, s.isIndex ? (std::int64_t)lots(rng) * 600 : lots(rng));
      b.amount = s.isIndex ? SimIndexAmount((double)b.volume) : (double)b.volume * (close / PriceDivisor(s));
    }
    if (s.isIndex) {
      b.up = (std::int16_t)breadth(rng);
      b.down = (std::int16_t)breadth(rng);
    }
    h.days.push_back(b);
    close = prev;
  }
  // Drawn newest first, while the loop below and the callers need the oldest first.
  std::reverse(h.days.begin(), h.days.end());
  // The days before a capital change traded at the level before it: the
  // series drawn so far is the adjusted one, the newest change first.
  const std::vector<SimCapitalEvent> events = SimCapitalEvents(s, m_date);
  const double divisor = PriceDivisor(s);
  for (auto e = events.rbegin(); e != events.rend(); ++e)
    for (SimBar& b : h.days) {
      // The day of the change already trades at the new level, so it and the later days stay as
      // they are.
      if (b.date >= e->date) break;
      for (std::int32_t* p : {&b.open, &b.high, &b.low, &b.close})
        *p = std::max<std::int32_t>(1, (std::int32_t)std::llround(SimPriceBeforeEvent(*p / divisor, *e) * divisor));
      b.amount = (double)b.volume * (b.close / divisor);
    }
  return m_history.emplace(key, std::move(h)).first->second;
}

// Null for a date without minute detail: a weekend, today, or a day further back than the minute
// history. The day belongs to the model.
const SimTradingDay* SimDayModel::PastDay(const SimSecurity& s, int date) {
  History& h = HistoryOf(s);
  auto it = h.minuteDays.find(date);
  return it == h.minuteDays.end() ? nullptr : it->second.get();
}

// Today's bar is added once a trade is visible. After the first minute it covers complete minutes
// and leaves out the one in progress.
std::vector<SimBar> SimDayModel::DayBars(const SimSecurity& s) {
  std::vector<SimBar> bars = HistoryOf(s).days;
  const int e = Elapsed(s);
  if (e > 0 || VisibleTicks(s) > 0) {
    // Before 09:30 the day has its auction's trade alone.
    SimBar b = Aggregate(s, Today(s).minutes.data(), e, m_date);
    if (e == 0) {
      const SimTick& t = Today(s).ticks.front();
      b.open = b.high = b.low = b.close = t.price;
      b.volume = BarVolume(s, t.volume);
      b.amount = t.amount;
    }
    if (s.isIndex) {
      // A fresh generator from the same key on each call, so the up and down counts do not change
      // during the day.
      SimRng rng(Key(s, m_date) ^ 0x5BD1E995u);
      std::uniform_int_distribution<int> breadth(50, 250);
      b.up = (std::int16_t)breadth(rng);
      b.down = (std::int16_t)breadth(rng);
    }
    bars.push_back(b);
  }
  return bars;
}

// Periods start anew with each day and count trading minutes, so one can reach across a break.
// Today contributes just its complete minutes, and the last bar may be shorter than the period.
std::vector<SimBar> SimDayModel::MinuteBars(const SimSecurity& s, int minutes) {
  std::vector<SimBar> out;
  if (minutes <= 0) return out;
  History& h = HistoryOf(s);
  auto add = [&](const SimTradingDay& d, int elapsed) {
    const int monthDay = d.date % 10000;
    for (int k = 0; k < elapsed; k += minutes) {
      const int n = std::min(minutes, elapsed - k);
      // A bar ends with its period, also while it is in progress.
      const int end = d.minutes[(size_t)std::min(k + minutes, (int)d.minutes.size()) - 1].label + 1;
      // The end minute goes into the upper 16 bits and month and day into the lower: 09:35 on June
      // 7 is 575 x 65536 + 607 = 37683807. The year is not carried.
      const std::int32_t date = (std::int32_t)(((std::uint32_t)(std::uint16_t)end << 16) | (std::uint16_t)monthDay);
      SimBar b = Aggregate(s, d.minutes.data() + k, n, date);
      if (b.open == 0) b.open = b.high = b.low = b.close = d.minutes[(size_t)k].close;
      out.push_back(b);
    }
  };
  for (const auto& [date, day] : h.minuteDays) add(*day, (int)day->minutes.size());
  add(Today(s), Elapsed(s));
  return out;
}

// Periods 0 to 3, 7 and 8 are made from minutes, the others from day bars. Consecutive days with
// the same key are merged; an unknown period gives no bars.
std::vector<SimBar> SimDayModel::Bars(const SimSecurity& s, int period, int multiplier) {
  static const int kMinutes[] = {5, 15, 30, 60};
  if (period >= 0 && period <= 3) return MinuteBars(s, kMinutes[period]);
  if (period == 7) return MinuteBars(s, 1);
  if (period == 8) return MinuteBars(s, std::max(1, multiplier));
  const std::vector<SimBar> days = DayBars(s);
  if (period == 4) return days;
  std::vector<SimBar> out;
  int lastKey = -1;
  for (size_t i = 0; i < days.size(); ++i) {
    const SimBar& b = days[i];
    int key;
    switch (period) {
      // Keyed by the Friday's day number, so a week that crosses a month or year end stays
      // together: Monday 20240603 maps to 20240607.
      case 5: key = Serial(SimAddDays(b.date, (5 - SimWeekday(b.date) + 7) % 7)); break;   // the week's Friday
      case 6: key = b.date / 100; break;
      // Year and quarter from 0: a day in May 2024 gives 20240 + 4 / 3 = 20241.
      case 10: key = b.date / 10000 * 10 + (b.date / 100 % 100 - 1) / 3; break;
      case 11: key = b.date / 10000; break;
      // Groups are counted from the oldest day, so the newest group may be incomplete.
      case 9: key = (int)i / std::max(1, multiplier); break;
      default: return {};
    }
    if (key != lastKey) out.push_back(b);
    else Merge(out.back(), b);
    lastKey = key;
  }
  return out;
}
