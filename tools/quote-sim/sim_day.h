// The simulator's trading day: for every security a whole day of trades,
// deterministic for the seed, the date and the code, of which the part before
// the simulator's clock is visible: ticks that add up to the minutes of its
// market's sessions (09:30-11:30 and 13:00-15:00 for the exchanges), the
// day's quote, a ten-level book, the prices traded, and the bars of several
// years (each past day's close is the next day's previous close, today's
// previous close the one of the securities list). A composite and an index of
// the A or B shares trade today what their securities trade.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/quote-sim/sim_market.h"

inline constexpr int kSimDayMinutes = 240;
inline constexpr int kSimHistoryDays = 750;     // about three years of day bars
inline constexpr int kSimMinuteHistoryDays = 20;  // past days with minutes (5-minute bars, past trends)

// Prices are integers in the security's wire unit (1 / PriceDivisor).
struct SimTick {
  std::int16_t minute = 0;   // label of the minute (570 .. 899; the opening auction's trade 565)
  std::int32_t price = 0;
  std::int32_t volume = 0;   // lots (indexes: multiples of 100, or the lots of their securities)
  std::int32_t trades = 1;
  std::int16_t side = 0;     // 0 bought at the ask, 1 sold at the bid
  double amount = 0;         // yuan
  bool operator==(const SimTick&) const = default;
};
struct SimMinute {
  std::int16_t label = 0;
  std::int32_t open = 0, high = 0, low = 0, close = 0;
  std::int64_t volume = 0;
  double amount = 0;         // yuan
  std::int64_t average = 0;  // the day's average price so far, in 1/100 of the price unit
  int firstTick = 0, tickCount = 0;
};
struct SimBar {
  std::int32_t date = 0;     // YYYYMMDD, or month*100+day | minute << 16 for minute bars
  std::int32_t open = 0, high = 0, low = 0, close = 0;   // price units
  std::int64_t volume = 0;   // shares for stocks, lots for indexes
  double amount = 0;
  std::int16_t up = 0, down = 0;
};

// One security's trading day.
struct SimTradingDay {
  int date = 0;
  std::int32_t prevClose = 0;
  std::vector<SimMinute> minutes;   // all of its sessions (240 for the exchanges)
  std::vector<SimTick> ticks;       // all of the day
  int shown = 0;                    // ticks visible at least (a move's trade shows at once)
};

// Minute k's label: 570 + k in the morning, 780 + (k - 120) in the afternoon.
inline int SimMinuteLabel(int k) { return k < 120 ? 570 + k : 660 + k; }

// The trading sessions of a market: up to four pairs of clock minutes, the
// exchanges' by default. The opening auction matches five minutes before the
// first open, its orders come from fifteen minutes before.
struct SimSessions {
  int count = 2;
  int open[4] = {570, 780, 0, 0};
  int close[4] = {690, 900, 0, 0};
  int Minutes() const;            // trading minutes of the day
  int Label(int k) const;         // the clock minute trading minute k starts at
  int Elapsed(int clock) const;   // minutes complete at a clock minute (0 .. Minutes())
  int AuctionStart() const { return open[0] - 15; }
  int AuctionMatch() const { return open[0] - 5; }
};

// An index trades the lots of its stocks: the amount (yuan) of lots at the
// market's typical share price, not at the index's level. Its minutes and
// ticks carry that amount where a stock's carry its volume.
inline double SimIndexAmount(double lots) { return lots * 100.0 * 12.5; }
// Minutes complete at a clock minute of the day (0 .. 240).
int SimElapsedMinutes(int clockMinute);
// The trading minutes of the day at a clock minute as the terminal counts
// them for the volume ratio: the current minute counts, 1 at or before the
// open, 120 through the midday break, 240 from the close on.
int SimTradeMinutes(int clockMinute);
// The opening call auction: orders from 09:15, matched at 09:25 into the
// day's first trade (the open), continuous trading from 09:30. Indexes
// have no auction of their own: their first value is the open at 09:25.
inline constexpr int kSimAuctionStart = 9 * 60 + 15;
inline constexpr int kSimAuctionMatch = 9 * 60 + 25;
// The price a quote has traded or is to open at: the last price, else
// during the call auction the matched price both sides of the book show
// (bid 1 = ask 1), else the previous close.
double SimQuotePrice(const SimSecurity& q);
// The weekday trading dates before date, newest first.
std::vector<int> SimPastDates(int date, int n);
// Date arithmetic on YYYYMMDD.
int SimAddDays(int date, int days);
int SimWeekday(int date);   // 0 Sunday
// The local calendar date YYYYMMDD.
int SimCalendarDate();
// The trading day of a calendar date (0: today's): the last weekday on or
// before it, as a server's clock would date a weekend's market.
int SimTradingDate(int calendarDate);

// A capital change that moves prices (an ex-rights and dividend day): per
// 10 shares the cash paid, the bonus shares and the rights shares with their
// price. The bars before its date trade at the old level; forward
// adjustment brings them down to the new one.
struct SimCapitalEvent {
  int date = 0;   // YYYYMMDD, a past trading day
  float cash = 0, rightsPrice = 0, bonus = 0, rights = 0;
};
// A stock's capital changes for the trading date today, oldest first: none,
// one or two by the code's last digit, each well inside the day history and
// before the days with minutes; an index, and a security whose list entry
// names no capital-change version (the terminal does not ask for its
// changes), has none.
std::vector<SimCapitalEvent> SimCapitalEvents(const SimSecurity& s, int today);
// A price before the event, from the price after it (the inverse of the
// forward adjustment: (10 x p - cash + rights x price) / (10 + bonus + rights)).
double SimPriceBeforeEvent(double after, const SimCapitalEvent& e);

class SimDayModel {
public:
  // date: the clock's calendar date (0 today's); the day traded is its
  // trading date (SimTradingDate), whole when that is an earlier day and the
  // clock is the wall clock (a set clock is that trading day's).
  // clockMinute: minutes after midnight, or -1 for the wall clock; with
  // runs the clock moves on from there as time passes, else it stands.
  SimDayModel(std::uint32_t seed, int date, int clockMinute, bool runs = false);
  // The sessions of a market other than the exchanges (an extended market);
  // set before any day of its securities is made.
  void SetSessions(int market, const SimSessions& sessions) { m_sessions[market] = sessions; }
  const SimSessions& SessionsOf(const SimSecurity& s) const;
  // Fills the securities an index is made of and returns true for an index
  // of a category (an exchange's composite, its A or B shares); its day is
  // then theirs.
  void SetMembers(std::function<bool(const SimSecurity&, std::vector<SimSecurity>*)> members) {
    m_members = std::move(members);
  }
  int Date() const { return m_date; }
  int ClockMinute() const;
  // Seconds into the clock's minute (a standing clock's: 0 until Pass moves it).
  int ClockSecond() const;
  // Moves a set clock on by that many seconds at once, as if they had passed;
  // a standing clock then stands there (a test that follows the day across
  // its minutes, second by second).
  void Pass(int seconds) { m_passed += seconds; }
  // Minutes of the exchanges' sessions complete at the clock.
  int Elapsed() const { return m_dayOver ? kSimDayMinutes : SimElapsedMinutes(ClockMinute()); }
  // Minutes of the security's sessions complete at the clock.
  int Elapsed(const SimSecurity& s) const;
  int TradeMinutes() const { return m_dayOver ? kSimDayMinutes : SimTradeMinutes(ClockMinute()); }
  double Divisor(const SimSecurity& s) const { return PriceDivisor(s); }

  const SimTradingDay& Today(const SimSecurity& s);
  // A past day's minutes and ticks (one of the last kSimMinuteHistoryDays
  // dates), null for other dates.
  const SimTradingDay* PastDay(const SimSecurity& s, int date);
  // Visible ticks of today, oldest first: from 09:25 the opening
  // auction's trade, then the ticks of the complete minutes and those of
  // the minute in progress that its seconds have passed (a minute's trades
  // come in while it runs, not all at its end).
  int VisibleTicks(const SimSecurity& s);
  // A move of the day at the clock: a bought trade of `lots` lots at
  // `price` (wire units) becomes the newest visible trade (in the minute of
  // the one before it), and every later trade of the day is made at that
  // price; the minutes, the quote, the books and the bars follow. False (and
  // nothing changes) for an index and before the day's first trade.
  bool MoveNow(const SimSecurity& s, std::int32_t price, int lots);
  // Whether the clock stands in the call auction before its match
  // (09:15-09:24) of a security that has one.
  bool InOpeningCall(const SimSecurity& s) const;
  // The day's quote at the clock over a copy of the security: open, high,
  // low, last, volume, amount, inner, outer, trades and the book. In the
  // call auction a stock has not traded (open, high, low and last 0) and
  // its book shows the indicative price as bid 1 and ask 1; before 09:15
  // the last price is the previous close, with no open, high or low.
  SimSecurity QuoteAtClock(const SimSecurity& s);
  // The last price (in yuan) `minutes` minutes before the clock: the close
  // of the minute that ended then, the auction's trade from its match until
  // the first minute ended, the previous close before the day's first trade.
  double PriceMinutesBefore(const SimSecurity& s, int minutes);
  // Ten levels of the book at the clock: prices (units) and volumes.
  void Book(const SimSecurity& s, std::int32_t bid[10], std::int32_t ask[10], std::int32_t bidVol[10],
            std::int32_t askVol[10]);
  // Ten levels of the book of a day (today's or a past day's) as it stood
  // after its first n ticks; the book at the clock is today's after the
  // visible ticks.
  void BookAfter(const SimSecurity& s, const SimTradingDay& d, int n, std::int32_t bid[10], std::int32_t ask[10],
                 std::int32_t bidVol[10], std::int32_t askVol[10]) const;
  // Day bars oldest first, today's (from the visible minutes) last when trading began.
  std::vector<SimBar> DayBars(const SimSecurity& s);
  // Bars of a period (codes of the bar request: 0-3 minute periods, 4 day,
  // 5 week, 6 month, 7 one minute, 8 n minutes, 9 n days, 10 quarter, 11 year).
  std::vector<SimBar> Bars(const SimSecurity& s, int period, int multiplier);

private:
  struct History {
    std::vector<SimBar> days;                    // past days, oldest first
    std::map<int, std::shared_ptr<SimTradingDay>> minuteDays;
  };
  std::uint32_t Key(const SimSecurity& s, int date) const;
  SimTradingDay MakeDay(const SimSecurity& s, int date, std::int32_t prevClose, std::int32_t closeTarget,
                        bool bridge) const;
  SimTradingDay MakeMembersDay(const SimSecurity& index, const std::vector<SimSecurity>& members,
                               std::int32_t prevClose);
  History& HistoryOf(const SimSecurity& s);
  // Ticks of the minute in progress already traded at the clock's second.
  int TicksOfMinuteInProgress(const SimSecurity& s, const SimTradingDay& d) const;
  std::vector<SimBar> MinuteBars(const SimSecurity& s, int minutes);

  std::uint32_t m_seed;
  int m_date;
  bool m_dayOver = false;   // the clock's date is past the trading date (a weekend)
  int m_clock;
  bool m_runs;
  std::chrono::steady_clock::time_point m_start;
  std::atomic<long long> m_passed{0};   // seconds Pass moved a running clock on
  std::map<std::string, std::shared_ptr<SimTradingDay>> m_today;
  std::map<std::string, History> m_history;
  std::map<int, SimSessions> m_sessions;
  std::function<bool(const SimSecurity&, std::vector<SimSecurity>*)> m_members;
};
