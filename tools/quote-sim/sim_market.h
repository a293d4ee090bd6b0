// The simulator's synthetic market: securities of Shenzhen and Shanghai with
// GBK names, deterministic from a seed, and quotes moving by a random walk.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "tools/quote-sim/sim_rng.h"

struct SimSecurity {
  int market = 0;            // 0 Shenzhen, 1 Shanghai
  std::string code;          // 6 characters
  std::string nameGbk;       // at most 8 bytes
  int decimals = 2;
  int volumeUnit = 100;
  bool isIndex = false;
  double prevClose = 0, open = 0, high = 0, low = 0, last = 0;
  double volume = 0, amount = 0, inner = 0, outer = 0, lastVolume = 0;
  int tradeCount = 0;
  int avgMinuteVolume = 0;
  short baseVersion = 0, gbbqVersion = 0;
  double bid[5] = {}, ask[5] = {};
  double bidVol[5] = {}, askVol[5] = {};
  double recent[5] = {};     // the walk's last prices before each of its last five steps
  int steps = 0;             // steps of the walk so far
  // A composite index (999999, 399001) carries what its exchange traded in
  // funds, bonds, government bonds, warrants and the other securities (yuan)
  // in its book's price fields.
  double classAmount[5] = {};
};

// The amounts a composite index carries, in the order of classAmount.
enum SimClassAmount { kSimFundAmount, kSimBondAmount, kSimDebtAmount, kSimWarrantAmount, kSimOtherAmount };
// The category (SimInCategory) whose members make up an index: 10 (every
// security) for the composites 999999 and 399001, 0 to 3 for 999998 and
// 999997 (Shanghai A and B shares), 399002 and 399003 (Shenzhen A and B
// shares); -1 for any other security.
int SimIndexCategory(const SimSecurity& s);
// Whether the index is its exchange's composite (999999, 399001).
bool SimIsComposite(const SimSecurity& s);
// The class of a security whose amount a composite carries (SimClassAmount),
// -1 for an index and for the A and B shares.
int SimAmountClass(const SimSecurity& s);

// A scripted quote move: once the security has been served `after` times in
// quote-grid answers (the watch-list quotes of the alerts), every later
// quote trades at previous close x (1 + percent / 100) with one bought trade
// of `lots` lots at that price, the book one tick around it with even
// volumes. So a test or the demo raises a band break and a break-price alert
// on cue. Under the trading day (a move handler set) the move is a trade of
// the day itself: its ticks, minutes, bars and books carry it as the quote
// does.
struct SimMove {
  int market = 0;
  std::string code;
  double percent = 0;
  int after = 0;
  int lots = 3000;
};
// Reads "MARKET:CODE:PERCENT[:AFTER[:LOTS]]" (e.g. "1:600000:6.5:2"); false
// on any other text.
bool ParseSimMove(const std::string& text, SimMove* out);

class SimMarket {
public:
  SimMarket(std::uint32_t seed, int szCount, int shCount);
  const std::vector<SimSecurity>& List(int market) const { return market == 0 ? m_sz : m_sh; }
  SimSecurity* Find(int market, const std::string& code);
  // One step of the random walk for every security; with a day step set,
  // every security takes its quote from it instead and the indexes' books
  // still carry the breadth of their stocks.
  void Step();
  void SetDayStep(std::function<void(SimSecurity&)> step) { m_dayStep = std::move(step); }
  // The rise speed (涨速) in percent: the change of the last price against
  // the price `minutes` minutes before, which the price source gives (the
  // trading day's, set with the day step); without one, against the price
  // five steps of the walk before (the previous close in its first steps).
  double RiseSpeed(const SimSecurity& s, int minutes) const;
  void SetPriceSource(std::function<double(const SimSecurity&, int minutes)> priceBefore) {
    m_priceBefore = std::move(priceBefore);
  }
  // Scripted moves (any thread); Step applies the ones that are due.
  void AddMove(const SimMove& move);
  // Under the trading day: makes a due move a trade of the day at the price
  // (yuan) with that many lots; true once the day took it (false before the
  // day's first trade: the move waits). Step then takes the quote from the
  // day step again, instead of setting it over the day's.
  void SetMoveHandler(std::function<bool(const SimSecurity&, double price, int lots)> handler) {
    m_moveHandler = std::move(handler);
  }
  // Counts one quote-grid answer that carried the security (server thread).
  void NoteServed(const SimSecurity& s);
  int ServedCount(int market, const std::string& code) const;
  // The packed quote item of the full quote answers: market byte, code, then
  // the fields in the order the terminal's quote decoder reads them.
  void AppendQuoteItem(std::vector<unsigned char>& out, const SimSecurity& s, bool fiveLevels, bool withTail) const;
  // The 29-byte security-list entry.
  void AppendListEntry(std::vector<unsigned char>& out, const SimSecurity& s) const;
  // The head every quote item starts with: market byte, code, trade count,
  // the last price packed and the previous close, open, high and low as
  // packed differences from it.
  static void AppendQuoteHead(std::vector<unsigned char>& out, const SimSecurity& s);
  // The two prices of book level k of an index: what the terminal reads as
  // amounts in 10,000 yuan (the composite's class amounts), the third ask
  // price a plain value (0 here).
  static void AppendIndexLevelPrices(std::vector<unsigned char>& out, const SimSecurity& s, int k);
  // The securities of the category an index is made of (SimIndexCategory):
  // false when the security is no such index.
  bool IndexMembers(const SimSecurity& index, std::vector<SimSecurity>* members) const;

  // Appends count Shanghai warrants 580001.. (3 decimals) after the other
  // securities (tools/quote-sim/sim_warrant.cpp).
  void AddWarrants(int count);

private:
  void Build(int market, int count);
  void SumClassAmounts(std::vector<SimSecurity>& list) const;
  void ApplyMoves(SimSecurity& s);
  // Under the trading day: hands the due moves to the move handler; true
  // when one was taken now.
  bool MoveTheDay(const SimSecurity& s);
  struct MoveState {
    SimMove move;
    int served = 0;
    bool taken = false;   // the trading day carries it
  };
  mutable std::mutex m_moveLock;
  std::vector<MoveState> m_moves;
  SimRng m_rng;
  std::function<void(SimSecurity&)> m_dayStep;
  std::function<double(const SimSecurity&, int)> m_priceBefore;
  std::function<bool(const SimSecurity&, double, int)> m_moveHandler;
  std::vector<SimSecurity> m_sz, m_sh;
};

// What a price is multiplied by on the wire: 100 up to two decimals, else 10^decimals.
double PriceDivisor(const SimSecurity& s);
// Whether the security belongs to the terminal's market category (list type):
// 0 Shanghai A, 1 Shanghai B, 2 Shenzhen A, 3 Shenzhen B, 6 both A, 7 both B,
// 9 funds, 10 all but the indexes, 11 the indexes, 12 the SME board, 14
// ChiNext; the other categories (bonds, warrants ...) hold nothing here.
bool SimInCategory(const SimSecurity& s, int category);

// Little-endian appends.
void PutU8(std::vector<unsigned char>& out, int v);
void PutU16(std::vector<unsigned char>& out, int v);
void PutI32(std::vector<unsigned char>& out, std::int32_t v);
void PutF32(std::vector<unsigned char>& out, float v);
void PutText(std::vector<unsigned char>& out, const std::string& s, std::size_t field);   // NUL-padded
void PutPacked(std::vector<unsigned char>& out, double v);

// The base figures of one stock: tradable shares (10,000 shares), listing
// date, region, industry and the 29 financial figures in the base table's
// columns and units (shares in 10,000, money in 1,000 yuan).
struct SimFinance {
  double tradable = 0;
  int listingDate = 0, region = 0, industry = 0;
  double figures[29] = {};
};
constexpr int kSimFinanceDate = 20240331;   // the date of the figures
constexpr int kSimReportMonths = 3;         // the months the report covers
// The figures of every stock (no index), keyed by market digit and code;
// deterministic from the seed: the base table and the financial-data answers
// carry the same figures.
std::map<std::string, SimFinance> MakeFinanceTable(const SimMarket& market, std::uint32_t seed);

// Writes the base table (base.dbf) of the market's stocks to path: share
// capital, listing date, region and industry, the financial figures;
// deterministic from the seed. 0 on success, -1 when the file cannot be written.
int WriteBaseTable(const SimMarket& market, std::uint32_t seed, const std::string& path);
