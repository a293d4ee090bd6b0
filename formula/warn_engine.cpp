// The alert engine: radar tests, condition tests, the two logs, the watch list.
#include "formula/warn_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/text_util.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_lists.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "platform/core/sound.h"
#include "platform/gui/window.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"

// Turns updated quotes into alerts along two paths that share the globals below. OnQuote takes the
// radar path: TestRadarOf settles on one kind, AddRadarEvent drops duplicates and logs it, then
// sound, list window and callback follow. OnConditionQuote takes the condition path: the stock is
// found by code, its price limits are tested, then the formula slots run, and AddConditionEvent
// logs and announces. BuildWatchList chooses the stocks for both. Logs and formula states are
// keyed by stock number, so a moved table must go through RenumberWarnEvents.
warn_event g_RadarEventLog[kWarnLogSize];
int g_RadarEventCount = 0;
warn_event g_ConditionEventLog[kWarnLogSize];
int g_ConditionEventCount = 0;
std::int16_t g_WatchList[kWatchListSize];
int g_WatchCount = 0;
std::uint8_t g_WarnScope = 0;
std::vector<radar_code_record> g_RadarCustomList;
warn_condition_stock g_ConditionStocks[kConditionStockMax];
int g_ConditionStockCount = 0;
// Before SetDefaultWarnSettings runs, the slots are all zero, so number is 0 rather than -1;
// enabled being 0 is what keeps them out of the formula pass.
formula_condition_slot g_FormulaConditions[kFormulaSlots];
radar_options g_RadarOptions = DefaultRadarOptions();
condition_alert_options g_ConditionAlertOptions;
int g_RadarUnitCount = 0;
std::deque<warn_event> g_RecentBigVolumes;
int g_BigVolumeRetention = 5;
CWarnEngine* g_WarnEngine = nullptr;

namespace {

constexpr float kTol = 0.0001f;
constexpr UINT kResetList = 137;   // UM_UNIT_RESET_LIST

struct kind_info {
  const char* name;
  int table;   // 1 rise, -1 fall, 0 neutral
};
// Indexed by kind. Entries 26 to 31 repeat the names of 13, 14, 15, 16, 24 and 25: Rearm moves a
// logged event there, so it keeps its text while its original kind becomes free to fire again.
const kind_info kKinds[32] = {
    {"大买挂盘", 0},   {"大卖挂盘", 0},   {"量比突破", 0},   {"价幅突破", 1},   {"价幅跌破", -1},
    {"大量成交", 0},   {"巨额成交", 0},   {"单笔异涨", 1},   {"单笔异跌", -1},  {"低开长阳", 1},
    {"高开长阴", -1},  {"今日新高", 1},   {"今日新低", -1},  {"价位上破", 1},   {"价位下破", -1},
    {"换手突破", 0},   {"高折溢率", 0},   {"封涨停板", 1},   {"封跌停板", -1},  {"打开涨停", 0},
    {"打开跌停", 1},   {"涨停至跌停", 0}, {"跌停至涨停", 1}, {"连续大量", 0},   {"分时线金叉", 0},
    {"分时线死叉", 0}, {"价位上破", 0},   {"价位下破", 0},   {"换手突破", 0},   {"高折溢率", 0},
    {"分时线金叉", 0}, {"分时线死叉", 0}};

bool IsAShareClass(int c) { return c == kClassSzAShare || c == kClassSzSme || c == kClassSzChiNext || c == kClassShAShare; }

// The favourites as stock numbers, read once per watch-list build.
std::vector<char> g_favourites;
// Tells an empty favourites list from one not yet read; without it, a user with no favourites
// would cause a file read on every test.
bool g_favouritesRead = false;
void ReadFavourites() {
  // One flag per row of the table, so a membership test is a single index. With no table the array
  // is empty and every number counts as not a favourite.
  g_favourites.assign(g_StockTable ? (size_t)std::max<int>(0, g_StockTable->GetCount(10)) : 0, 0);
  std::vector<std::int16_t> list(kMaxListStocks);
  const int n = ReadBlockFile(0, list.data());
  for (int i = 0; i < n && i < kMaxListStocks; ++i)
    if (list[(size_t)i] >= 0 && (size_t)list[(size_t)i] < g_favourites.size()) g_favourites[(size_t)list[(size_t)i]] = 1;
  g_favouritesRead = true;
}

// Compares market byte and code. The check on the first character keeps deleted entries, whose
// code is empty, from matching.
bool InCustomList(const security_record* s) {
  for (const radar_code_record& r : g_RadarCustomList)
    if (r.market == (std::uint8_t)s->market && std::strncmp(r.code, s->code, 7) == 0 && r.code[0]) return true;
  return false;
}

// 10:05:30 gives 36330. The date is left out, so differences between two results have meaning only
// within one day.
int SecondsOfDay(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

int DefaultClockMinute() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wHour * 60 + t.wMinute;
}

// Everything of an event but its time (StampEvent): reading the clock costs
// more than the radar tests of a quote, so it is read only for an alert.
void FillEventFields(warn_event* e, int stockNumber, const quote_record& q, int kind, int subKind) {
  std::memset(e, 0, sizeof *e);
  e->stock = (std::int16_t)stockNumber;
  e->price = q.last;
  e->volume = q.last_volume;
  // The low two bits of the flags are the side of the last trade: 0 buy, 1 sell, 2 and 3 neither.
  // The volume tests accept only values below 2.
  e->direction = (std::int16_t)(q.flags & 3);
  e->kind = (std::int16_t)kind;
  e->subKind = (std::int16_t)subKind;
}

void StampEvent(warn_event* e) { GetLocalTimeAdjusted(&e->time); }

void FillEvent(warn_event* e, int stockNumber, const quote_record& q, int kind, int subKind) {
  FillEventFields(e, stockNumber, q, kind, subKind);
  StampEvent(e);
}

// The first six bytes of a code as one word, the first byte lowest.
std::uint64_t CodeWord6(const char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    // Two loads put together in registers: six bytes copied into a word on
    // the stack would be read back before the stores could forward.
    std::uint32_t lo;
    std::uint16_t hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 2);
    return lo | (std::uint64_t)hi << 32;
  }
  std::uint64_t w = 0;
  for (int i = 5; i >= 0; --i) w = (w << 8) | (std::uint8_t)p[i];
  return w;
}

// strncmp(a, b, 6) == 0 on the code words of a and b: equal up to the
// first difference, which must come after a NUL the two share.
bool SameCodeWords(std::uint64_t a, std::uint64_t b) {
  // The lowest set bit of the XOR lies in the first byte that differs. With a holding "600" and
  // zeros, and b the same but for its fifth byte, the NUL is at index 3 and the difference at
  // index 4, so they are equal; had b a digit at index 3, 3 < 3 fails and they differ.
  const std::uint64_t d = a ^ b;
  if (d == 0) return true;
  constexpr std::uint64_t kOnes = 0x010101010101ull, kHighs = 0x808080808080ull;
  // The lowest flagged byte is a's first NUL (a borrow flags only bytes above it).
  const std::uint64_t nul = (a - kOnes) & ~a & kHighs;
  return nul != 0 && std::countr_zero(nul) / 8 < std::countr_zero(d) / 8;
}

// The reference price at the start of the rise-speed period.
float ReferencePrice(const security_record* s, const quote_record& q) {
  float p = q.last > kTol ? q.last : q.prev_close;
  const float speed = s->rise_speed;
  if (speed > -99.0f && speed < 99.0f) p = p / (1.0f + speed / 100.0f);
  return p;
}

// The size in lots from which a trade counts as big, never below 500. With a share of 0.001 and
// float_shares of 20000 it is 0.001 x 20000 x 100 = 2000; with float_shares of 3000 the result 300
// is lifted to 500.
int BigVolume(const security_record* s) {
  int v = 500;
  if (s->float_shares > kTol) v = std::max(500, (int)(g_RadarOptions.bigVolumeShare * s->float_shares * 100.0f));
  return v;
}

}  // namespace

// The first call after ForgetFavourites reads the block file; later calls use the flags kept in
// memory. Numbers outside the array give 0.
int IsFavouriteStock(int stockNumber) {
  if (!g_favouritesRead) ReadFavourites();
  return stockNumber >= 0 && (size_t)stockNumber < g_favourites.size() && g_favourites[(size_t)stockNumber] ? 1 : 0;
}

void ForgetFavourites() {
  g_favourites.clear();
  g_favouritesRead = false;
}

radar_options DefaultRadarOptions() {
  radar_options o;
  // Whatever is not set below stays off: the limit-board tests, new high, new low and the repeated
  // big-volume test all start at 0, and the wave path is empty.
  std::memset(&o, 0, sizeof o);
  o.unused1 = 1;
  o.upRatio = 0.05f;
  o.upOn = 1;
  o.downRatio = 0.05f;
  o.downOn = 1;
  o.bigAmount = 1500000.0f;
  o.bigAmountOn = 1;
  o.singleRatio = 0.012f;
  o.singleOn = 1;
  o.bigVolumeShare = 0.001f;
  o.bigVolumeOn = 1;
  o.lowOpenOn = 1;
  o.highOpenOn = 1;
  o.unused60 = 1;
  o.bigBuyOn = 1;
  o.bigSellOn = 1;
  o.popup = 1;
  o.repeatWindow = 5;
  o.repeatCount = 3;
  o.sound = 1;
  return o;
}

void FreeFormulaSlot(formula_condition_slot* slot) {
  std::memset(slot, 0, sizeof *slot);
  // Zero could be a real formula number, so a free slot needs -1; the formula pass skips negative
  // numbers.
  slot->number = -1;
  slot->period = 5;
}

void SetDefaultWarnSettings() {
  g_RadarOptions = DefaultRadarOptions();
  std::memset(&g_ConditionAlertOptions, 0, sizeof g_ConditionAlertOptions);
  g_ConditionAlertOptions.popup = 1;
  g_ConditionAlertOptions.sound = 1;
  g_WarnScope = 0;
  std::memset(g_ConditionStocks, 0, sizeof g_ConditionStocks);
  g_ConditionStockCount = 0;
  for (formula_condition_slot& s : g_FormulaConditions) FreeFormulaSlot(&s);
  g_RadarCustomList.clear();
}

// Only ever lengthens the time the queue is kept. A queue shorter than the repeat window would
// drop trades that DetectContinuousVolume still has to count.
void RaiseBigVolumeRetention(int window) {
  if (window > g_BigVolumeRetention) g_BigVolumeRetention = window;
}

// Resetting the counts is enough, as entries beyond the count are not read. Since both duplicate
// checks search the logs, alerts raised before can be raised again afterwards.
void ClearWarnLogs() {
  g_RadarEventCount = 0;
  g_ConditionEventCount = 0;
  g_RecentBigVolumes.clear();
}

const char* GetWarnKindName(int kind) { return kind >= 0 && kind < 32 ? kKinds[kind].name : ""; }

int GetWarnKindDirection(int kind, int direction) {
  if (kind < 0 || kind > 31) return 2;
  const int t = kKinds[kind].table;
  if (t == 1) return 0;
  if (t == -1) return 1;
  // These kinds name a large trade without a side, so the colour comes from the event's direction:
  // kind 5 with direction 1 gives 1, fall.
  if (kind == 5 || kind == 6 || kind == 23) return direction == 0 ? 0 : direction == 1 ? 1 : 2;
  return 2;
}

std::string WarnEventText(int kind) {
  if (kind < kFormulaKindBase) return GetWarnKindName(kind);
  const int number = kind - kFormulaKindBase;
  // Only numbers the engine's condition group holds index its table; any
  // other (a formula removed since the alert) shows as its number.
  tag_INDEXINFO* all = g_CalcInterface && number < g_CalcInterface->GetIndexNum(1) ? (*g_CalcInterface)[1] : nullptr;
  if (!all) return std::to_string(number);
  const tag_INDEXINFO& info = all[number];
  char desc[51] = {}, name[15] = {};
  // The copies go into zeroed buffers one byte longer than what is copied, so a field filled to
  // its last byte still ends in a NUL.
  std::memcpy(desc, info.desc, 50);
  std::memcpy(name, info.name, 14);
  std::string text = std::strlen(desc) < 2 ? GbkToUtf8(name) : GbkToUtf8(desc);
  TrimCString(text);
  return text;
}

// The condition list is compared with every quote of the watch list: the
// quote's code is taken as one word once.
int FindConditionStockByCode(const char* code, int market) {
  const std::uint8_t m = (std::uint8_t)market;
  const std::uint64_t w = CodeWord6(code);
  const int n = std::min(g_ConditionStockCount, kConditionStockMax);
  for (int i = 0; i < n; ++i)
    if (g_ConditionStocks[i].market == m && SameCodeWords(CodeWord6(g_ConditionStocks[i].code), w)) return i;
  return -1;
}

void PlayWarnSound(int sound, const char* wave) {
  if (sound == 1) {
    PlayBeep(0);
  } else if (sound == 2 && wave && wave[0]) {
    char path[81] = {};
    // The settings field is 80 bytes and may be full, so it is copied into 81 zeroed bytes before
    // being used as a string.
    std::memcpy(path, wave, 80);
    PlaySoundA(GbkToUtf8(path).c_str(), nullptr, SND_ASYNC);
  }
}

// ---- the engine -----------------------------------------------------------------

CWarnEngine::CWarnEngine() {
  std::memset(g_RadarEventLog, 0, sizeof g_RadarEventLog);
  std::memset(g_ConditionEventLog, 0, sizeof g_ConditionEventLog);
  // The dialog is built for the mode and told before Create that it opens by itself, so it can
  // take that into account while being set up. When Create fails the object is deleted and null
  // returned, which leaves PopList free to try again at the next alert.
  createList = [](CWarnEngine& engine, int mode) -> CWarnGPDlg* {
    auto* d = new CWarnGPDlg(engine.MainFrame(), mode);
    if (engine.openingByItself) d->SetOpensByItself();
    if (!d->Create(CWarnGPDlg::IDD, engine.MainFrame())) {
      delete d;
      return nullptr;
    }
    if (!engine.openingByItself) d->ShowWindow(SW_SHOW);
    return d;
  };
  clockMinute = DefaultClockMinute;
}

CWarnEngine::~CWarnEngine() {
  delete[] m_eval;
  for (CWarnGPDlg** d : {&m_radarList, &m_conditionList}) {
    if (!*d) continue;
    (*d)->DestroyWindow();
    delete *d;
    *d = nullptr;
  }
  if (g_WarnEngine == this) g_WarnEngine = nullptr;
}

int CWarnEngine::SetMainFrame(CWnd* frame) {
  m_frame = frame;
  return 1;
}

std::vector<int> CWarnEngine::BuildWatchList() {
  // Fills the whole array with -1 first, so entries left from a longer earlier list cannot pass
  // for stock numbers.
  std::fill(std::begin(g_WatchList), std::end(g_WatchList), (std::int16_t)-1);
  g_WatchCount = 0;
  std::vector<int> out;
  if (!g_StockTable) return out;
  ReadFavourites();
  // Writes without a bounds check of its own; both loops test g_WatchCount against kWatchListSize
  // before calling it.
  auto append = [&](int n) {
    g_WatchList[g_WatchCount++] = (std::int16_t)n;
    out.push_back(n);
  };
  // The radar stocks go in first and may fill the list; condition stocks get only the room that is
  // left. The radar part is also needed when just a radar unit is shown and the radar itself is
  // off.
  if (g_RadarOn || g_RadarUnitCount > 0) {
    const int total = g_StockTable->GetCount(10);
    for (int i = 0; i < total && g_WatchCount < kWatchListSize; ++i) {
      const security_record* s = g_StockTable->GetStockByIndex(i);
      if (!s || s->prev_close < kTol) continue;
      bool take;
      if (g_WarnScope == 0) take = IsAShareClass(GetSecurityClass(s->market, s->code));
      else if (g_WarnScope == 2) take = InCustomList(s);
      else take = (size_t)i < g_favourites.size() && g_favourites[(size_t)i];
      if (take) append(i);
    }
  }
  if (g_ConditionWarnOn && g_ConditionStockCount > 0) {
    for (int k = 0; k < g_ConditionStockCount && k < kConditionStockMax && g_WatchCount < kWatchListSize; ++k) {
      char code[8] = {};
      std::memcpy(code, g_ConditionStocks[k].code, 7);
      const int n = g_StockTable->FindIndex(code, g_ConditionStocks[k].market);
      if (n < 0) continue;
      // A condition stock that is already in through the radar scope must not be added twice.
      if (std::find(g_WatchList, g_WatchList + g_WatchCount, (std::int16_t)n) != g_WatchList + g_WatchCount) continue;
      const security_record* s = g_StockTable->GetStockByIndex(n);
      if (!s || s->prev_close < kTol) continue;
      append(n);
    }
  }
  return out;
}

int CWarnEngine::TestRadar(int stockNumber, warn_event* e) {
  return g_StockTable ? TestRadarOf(stockNumber, g_StockTable->GetStockByIndex(stockNumber), e) : -1;
}

int CWarnEngine::TestRadarOf(int stockNumber, security_record* s, warn_event* e) {
  // The tests below run in order and each one that holds overwrites the result, so a quote gives
  // at most one kind and the later test wins. A quote that is both a new high (11) and a band
  // break (3) is reported as 3. Moving a block changes which alert the user sees.
  int result = -1;
  if (!g_StockTable || !s) return -1;
  const bool index = IsIndexSecurity(s) != 0;
  // Numbers from 10000 up skip the scope test altogether.
  if (stockNumber < 10000) {
    bool inScope;
    if (g_WarnScope == 0) {
      inScope = IsAShareClass(GetSecurityClass(s->market, s->code));
    } else if (g_WarnScope == 2) {
      inScope = InCustomList(s);
    } else {
      if (!g_favouritesRead) ReadFavourites();
      inScope = (size_t)stockNumber < g_favourites.size() && g_favourites[(size_t)stockNumber];
    }
    if (!inScope) return -1;
  }
  // The table's own quote, read where it stands: the pass sees every quote.
  const quote_record* quote = g_StockTable->QuoteOf(s);
  // Returns before the event is filled, so the caller must not read e after a -1; prices of zero
  // would also make the ratio tests below meaningless.
  if (!quote || quote->last < kTol || quote->prev_close < kTol) return -1;
  const quote_record& q = *quote;
  const radar_options& o = g_RadarOptions;
  const float pc = q.prev_close, last = q.last;
  // The reference price costs a division and a read further into the
  // record: taken only by a test whose price part already holds.
  float referencePrice = 0.f;
  bool referenceTaken = false;
  const auto P = [&] {
    if (!referenceTaken) {
      referencePrice = ReferencePrice(s, q);
      referenceTaken = true;
    }
    return referencePrice;
  };
  const int V = BigVolume(s);
  FillEventFields(e, stockNumber, q, 0, 0);
  const int direction = e->direction;

  // New high and new low.
  if (std::fabs(q.high - q.low) > kTol) {
    if (o.newHighOn && q.last_volume > 1 && last > pc && std::fabs(last - q.high) < kTol && std::fabs(q.tick_change) > kTol)
      result = 11;
    if (o.newLowOn && q.last_volume > 1 && last < pc && std::fabs(last - q.low) < kTol && std::fabs(q.tick_change) > kTol)
      result = 12;
  }
  // Book orders.
  if (!index && (o.bigBuyOn || o.bigSellOn)) {
    // Five whole volumes add up exactly in 64 bits, as they would in a double.
    std::uint64_t bidSum = 0, askSum = 0;
    for (int k = 0; k < 5; ++k) {
      bidSum += q.bid_volume[k];
      askSum += q.ask_volume[k];
    }
    const double bids = (double)bidSum, asks = (double)askSum;
    std::int16_t& S = s->reserved216;
    if (bids + asks > 0) {
      // The balance of the book in percent, from -100 to 100. Bids of 9000 against asks of 1000
      // give 80, enough for kind 0 (above 75); 3000 against 7000 give -40, enough for kind 1
      // (below -25). It is called only inside the test for a positive sum, so the divisor is not
      // zero.
      const auto R = [&] { return (bids - asks) * 100.0 / (bids + asks); };
      const bool spread = std::fabs(q.ask_price[0] - q.bid_price[0]) > kTol;
      if (o.bigBuyOn) {
        if (S == 1) {
          S = 0;
        } else {
          bool big = false;
          // One single level must hold at least four times the big-trade size: with V at 500, 2000
          // lots at one price.
          for (int k = 0; k < 5; ++k) big = big || q.bid_volume[k] >= 4u * (unsigned)V;
          if (big && spread && q.ask_price[0] > kTol && R() > 75) {
            result = 0;
            S = 1;
          } else {
            S = 0;
          }
        }
      }
      if (o.bigSellOn) {
        if (S == -1) {
          S = 0;
        } else {
          bool big = false;
          for (int k = 0; k < 5; ++k) big = big || q.ask_volume[k] >= 4u * (unsigned)V;
          if (big && spread && q.bid_price[0] > kTol && R() < -25) {
            result = 1;
            S = -1;
          } else {
            S = 0;
          }
        }
      }
    }
  }
  // Low open with a long rise, high open with a long fall.
  if (o.lowOpenOn) {
    const float T = pc * 1.03f;
    // The reference price must still be under the line, so the alert marks the crossing and not
    // every quote above it. With a previous close of 10.00, an open of 9.70, a last price of 10.35
    // and a speed of 2, the reference is about 10.15, below 10.30, and kind 9 is raised.
    if (last >= T && q.open <= pc * 0.98f && P() < T) result = 9;
  }
  if (o.highOpenOn) {
    const float T = pc * 0.97f;
    if (last <= T && q.open >= pc * 1.02f && P() > T) result = 10;
  }
  // One abnormal trade.
  if (o.singleOn && q.trade_count > 1) {
    // The change of one trade is measured against the previous close: at 10.00 and a ratio of
    // 0.012 it must exceed 0.12. The trade count must be above 1, so the first trade is not
    // judged.
    if (q.tick_change > o.singleRatio * pc) result = 7;
    if (-q.tick_change > o.singleRatio * pc) result = 8;
  }
  // Big volume and big amount.
  if (!index) {
    // Kind 5 is also produced when only the repeat test is on, because DetectContinuousVolume
    // counts nothing else; AddRadarEvent then keeps the plain kind 5 from being announced.
    if ((o.bigVolumeOn || o.repeatOn) && q.last_volume >= (unsigned)V && direction < 2) result = 5;
    // Lots times price times 100 gives yuan: 1600 lots at 10.00 are 1,600,000, above the default
    // 1,500,000. The product is taken in double, so a large volume cannot overflow.
    if (o.bigAmountOn && (double)q.last_volume * last * 100.0 > o.bigAmount && direction < 2) result = 6;
  }
  // Band breaks.
  if (o.upOn) {
    const float T = (1.0f + o.upRatio) * pc;
    // With a ratio of 0.05 and a previous close of 10.00 the line is 10.50: a last price of 10.55
    // counts when the reference was 10.40 but not when it was 10.52. Before the second trade the
    // reference is not asked, so an opening beyond the line counts too.
    if (last >= T && (q.trade_count < 2 || P() < T)) result = 3;
  }
  if (o.downOn) {
    const float T = (1.0f - o.downRatio) * pc;
    if (last <= T && (q.trade_count < 2 || P() > T)) result = 4;
  }
  // The limit board.
  if (!index && o.limitOn) {
    // The board state is kept in the security record between quotes: 0 off the limit, 1 at the
    // upper limit, 2 at the lower. Alerts come from changes: 0 to 1 is 17, 0 to 2 is 18, 1 to 2 is
    // 21, 2 to 1 is 22, and back to 0 is 19 or 20. A quote that leaves the state as it was raises
    // nothing.
    std::int16_t& L = s->reserved218;
    // An empty ask side with bids present is read as the upper limit only when the price is more
    // than 4% up, so a book that is merely one-sided does not count.
    if (q.ask_price[0] < kTol && q.bid_price[0] > kTol && last > pc * 1.04f) {
      if (L == 0) result = 17;
      else if (L == 2) result = 22;
      L = 1;
    } else if (q.ask_price[0] > kTol && q.bid_price[0] < kTol && last > kTol && last < pc * 0.96f) {
      if (L == 0) result = 18;
      else if (L == 1) result = 21;
      L = 2;
    } else {
      if (L == 1) result = 19;
      else if (L == 2) result = 20;
      L = 0;
    }
  }
  e->kind = (std::int16_t)result;
  if (result >= 0) StampEvent(e);   // a quote without an alert leaves the time zero
  return result;
}

int CWarnEngine::Duplicate(const warn_event& e) const {
  for (int i = 0; i < g_RadarEventCount; ++i) {
    const warn_event& x = g_RadarEventLog[i];
    // The same volume or the same price is enough. After a kind 3 at 10.50 with 200 lots, a
    // further kind 3 of that stock is refused at 10.50 whatever its size, and at any price with
    // 200 lots, for as long as the first is in the log.
    if (x.stock == e.stock && x.kind == e.kind && (x.volume == e.volume || std::fabs(x.price - e.price) < kTol)) return 1;
  }
  return 0;
}

// Returns -1 when nothing is to be announced, otherwise the event's subKind. The event may have
// been logged even when -1 is returned.
int CWarnEngine::AddRadarEvent(int stockNumber, warn_event* e, security_record* s) {
  const int kind = s ? TestRadarOf(stockNumber, s, e) : TestRadar(stockNumber, e);
  if (kind < 0) return -1;
  e->kind = (std::int16_t)kind;
  if (Duplicate(*e)) return -1;
  // The repeat test may change the kind from 5 to 23, so the duplicate check has to be made again
  // for the new kind. It runs after the first check, so a duplicate trade is not counted.
  if (g_RadarOptions.repeatOn && DetectContinuousVolume(e) == 1 && Duplicate(*e)) return -1;
  if (g_RadarEventCount >= kWarnLogSize) {
    // A full log loses its oldest entry: the other 1999 move down one place and the new event
    // takes the last.
    std::memmove(g_RadarEventLog, g_RadarEventLog + 1, sizeof(warn_event) * (kWarnLogSize - 1));
    g_RadarEventCount = kWarnLogSize - 1;
  }
  g_RadarEventLog[g_RadarEventCount++] = *e;
  // Checked after logging: with the switch off, a kind 5 made for the repeat test stays in the log
  // but brings no sound and no window.
  if (!g_RadarOptions.bigVolumeOn && e->kind == 5) return -1;
  return e->subKind;
}

int CWarnEngine::DetectContinuousVolume(warn_event* e) {
  if (e->kind != 5) return 0;
  // Pushed before counting, so the current trade is one of those counted. With a window of 5
  // minutes and a count of 3, trades of one stock at 10:00, 10:03 and 10:04 make the third one
  // kind 23.
  g_RecentBigVolumes.push_back(*e);
  const int now = SecondsOfDay(e->time);
  // The windows come from the alert settings file: minutes of any size.
  const long long retention = (long long)g_BigVolumeRetention * 60, window = (long long)g_RadarOptions.repeatWindow * 60;
  while (!g_RecentBigVolumes.empty() && now - SecondsOfDay(g_RecentBigVolumes.front().time) > retention)
    g_RecentBigVolumes.pop_front();
  int count = 0;
  for (auto it = g_RecentBigVolumes.rbegin(); it != g_RecentBigVolumes.rend(); ++it) {
    // The queue is in order of arrival, so from the newest backwards the first entry outside the
    // window ends the search.
    if (now - SecondsOfDay(it->time) > window) break;
    if (it->stock == e->stock && it->kind == e->kind && it->subKind == e->subKind) ++count;
  }
  if (count < g_RadarOptions.repeatCount) return 0;
  // Trades that have been used for a kind 23 are marked with -1 and no longer match, so the next
  // one needs a full set of new trades.
  for (warn_event& x : g_RecentBigVolumes)
    if (x.stock == e->stock && (x.kind == 5 || x.kind == 23)) x.kind = -1;
  e->kind = 23;
  return 1;
}

void CWarnEngine::PopList(int mode, int subKind) {
  CWarnGPDlg*& list = mode == 0 ? m_radarList : m_conditionList;
  // An open list is only told to refresh; the popup option matters just for opening one. The
  // message is posted, so the refresh does not run inside the handling of the quote.
  if (list) {
    list->PostMessage(kResetList, (WPARAM)subKind, 0);
    return;
  }
  const int popup = mode == 0 ? g_RadarOptions.popup : g_ConditionAlertOptions.popup;
  if (!popup || !createList) return;
  if (m_frame && m_frame->isMinimized()) m_frame->ShowWindow(SW_RESTORE);
  // The flag is up only during the call, and createList reads it to tell an alert's own window
  // from one the user asked for.
  openingByItself = true;
  list = createList(*this, mode);
  openingByItself = false;
}

void CWarnEngine::OnQuote(security_record* s) {
  if (!(g_RadarOn || g_RadarUnitCount > 0) || !g_MainFrameReady || !g_StockTable || !s) return;
  const int n = g_StockTable->FindIndexOf(s);
  if (n < 0) return;
  warn_event e;
  const int r = AddRadarEvent(n, &e, s);
  if (r == -1) return;
  PlayWarnSound(g_RadarOptions.sound, g_RadarOptions.wave);
  // The list opens or refreshes only when the radar itself is on; sound and callback also serve a
  // radar unit that is shown while the radar is off.
  if (g_RadarOn) PopList(0, r);
  if (onAnnounced) onAnnounced();
  if (g_RadarUnitCount > 0) {
    IViewRegistry* views = GetViewRegistry();
    IOpenView* v = views ? views->GetActiveView() : nullptr;
    if (v && v->IsKindOf("Com2")) ::PostMessage(v->GetViewHwnd(), kResetList, 0, 0);
  }
}

int CWarnEngine::FindConditionStock(int stockNumber) {
  if (!g_StockTable) return -1;
  const security_record* s = g_StockTable->GetStockByIndex(stockNumber);
  if (!s) return -1;
  return FindConditionStockByCode(s->code, s->market);
}

void CWarnEngine::OnConditionQuote(security_record* s) {
  if (!g_ConditionWarnOn || !g_MainFrameReady || !g_StockTable || !s) return;
  if (!m_eval) {
    // Sized once by the table as it is now. A stock number beyond this is still computed, but on
    // every quote, since ShouldEvaluateFormula has no state for it.
    m_evalCount = std::max<int>(1, g_StockTable->GetCount(10));
    m_eval = new formula_eval_state[(size_t)m_evalCount];
    // A zeroed quote never equals a real one with a price, so the first quote of a stock counts as
    // changed and its formulas run.
    std::memset(m_eval, 0, sizeof(formula_eval_state) * (size_t)m_evalCount);
  }
  // Waiting stocks are taken up before this quote, and for any stock's quote, not only for one
  // with conditions.
  if (g_CalcBusy == 0 && !m_deferred.empty() && !m_inFormulaPass) RunDeferred();
  // Most quotes are of no condition stock: the code decides first.
  const int i = FindConditionStockByCode(s->code, s->market);
  if (i < 0 || g_StockTable->FindIndexOf(s) < 0) return;
  quote_record q;
  if (!g_StockTable->GetQuote(s, &q) || q.last < kTol || q.prev_close < kTol) return;
  // The price tests come first because the formula pass pumps messages, after which s and q may no
  // longer describe the table.
  CheckPriceConditions(s, q, i);
  EvaluateFormulaConditions(s, i);
}

// AddConditionEvent refuses a kind already logged for the stock. Renaming the old event once its
// condition no longer holds lifts that block, so the next crossing is a new alert and the old line
// stays in the list.
void CWarnEngine::Rearm(int stockNumber, int from, int to) {
  for (int k = 0; k < g_ConditionEventCount; ++k)
    if (g_ConditionEventLog[k].stock == stockNumber && g_ConditionEventLog[k].kind == from)
      g_ConditionEventLog[k].kind = (std::int16_t)to;
}

void CWarnEngine::CheckPriceConditions(security_record* s, const quote_record& q, int i) {
  if (!g_StockTable || i < 0 || i >= g_ConditionStockCount) return;
  const int n = g_StockTable->StockNumberOf(s);
  const warn_condition_stock& c = g_ConditionStocks[i];
  // One result for several tests, the later one winning. Each price or average test that fails
  // rearms its own kind, so a limit that is left and reached again fires again.
  int result = -1;
  if (c.upperPrice > kTol && q.last >= c.upperPrice) result = 13;
  else Rearm(n, 13, 26);
  if (c.lowerPrice > kTol && q.last <= c.lowerPrice) result = 14;
  else Rearm(n, 14, 27);
  const float A = GetAveragePrice(s, &q);
  const float P = ReferencePrice(s, q);
  // With an average of 10.00, a reference of 9.97 and a last price of 10.02 the price has crossed
  // upwards, kind 24. The tolerance on both sides keeps a price lying on the average from
  // counting.
  if (c.crossing && A + kTol < q.last && P + kTol < A) result = 24;
  else Rearm(n, 24, 30);
  if (c.crossing && q.last + kTol < A && P > A + kTol) result = 25;
  else Rearm(n, 25, 31);
  if (s->float_shares > 1.0f) {
    const int t = c.turnover;
    // Both sides are in hundredths of a percent. A volume of 70000 with float_shares of 20000
    // gives 350, that is 3.5%, which exceeds a limit of 300.
    if (t >= 1 && (double)t < (double)q.volume * 100.0 / s->float_shares) result = 15;
    else Rearm(n, 15, 28);
  }
  if (IsEtfCode(s) && q.volume > 0 && c.premium >= 1) {
    float iopv;
    // The field holds the bits of a float, so they are copied and not converted as a number would
    // be.
    std::memcpy(&iopv, &q.ext2, 4);
    // Without a reference net value there is no premium to compare.
    bool holds = false;
    if (std::isfinite(iopv) && iopv > kTol) {
      // A price of 1.030 on a net value of 1.000 gives 10300, a premium of 300 hundredths of a
      // percent, which exceeds a limit of 200. The second comparison does the same for a discount.
      const double w = (double)q.last / iopv * 10000.0;
      holds = w - 10000.0 > c.premium || 10000.0 - w > c.premium;
    }
    if (holds) {
      AddConditionEvent(s, 16, i);
      return;
    }
    Rearm(n, 16, 29);
  }
  if (result > 0) AddConditionEvent(s, result, i);
}

int CWarnEngine::ShouldEvaluateFormula(int slot, int stockNumber, const quote_record& q) {
  if (!m_eval || stockNumber < 0 || stockNumber >= m_evalCount || slot < 0 || slot >= kFormulaSlots) return 1;
  formula_eval_state& st = m_eval[stockNumber];
  const int M = clockMinute ? clockMinute() : DefaultClockMinute();
  bool newBar = true, changed = true;
  const formula_condition_slot& f = g_FormulaConditions[slot];
  // Only periods below 5 have a bar test; for the others newBar stays true and the formula is
  // computed at every call.
  if (f.period < 5) {
    trading_sessions ts;
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNumber) : nullptr;
    GetDefaultSessions(s ? s->market : 0, &ts);
    const int code = PeriodFromCommandIndex(f.period);
    if (MinuteToBarIndex(M, code, ts, 0) == MinuteToBarIndex(st.minute[slot], code, ts, 0)) newBar = false;
  }
  quote_record old;
  // Only the first 150 bytes of old are filled, so a field further on must not be compared here.
  std::memcpy(&old, st.quote, 150);
  if (std::fabs(old.last - q.last) < kTol && old.volume == q.volume && old.trade_count == q.trade_count) changed = false;
  // Skips the computation only when the minute is in the bar last computed and price, volume and
  // trade count are all unchanged.
  if (!newBar && !changed) return 0;
  st.minute[slot] = (std::int16_t)M;
  return 1;
}

void CWarnEngine::EvaluateFormulaConditions(security_record* s, int i) {
  if (!s || !g_CalcInterface || !g_StockTable) return;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0 || n >= 10000) return;
  // A long computation holds the engine: its input and outputs must stay as
  // they are, so this stock's formulas wait until the engine is free.
  auto defer = [&] {
    // A stock waits once however many quotes arrive meanwhile; the pass reads the quote anew when
    // it runs.
    if (std::find(m_deferred.begin(), m_deferred.end(), (std::int16_t)n) == m_deferred.end())
      m_deferred.push_back((std::int16_t)n);
  };
  if (g_CalcBusy > 0 || m_inFormulaPass) {
    defer();
    return;
  }
  if (!PumpMessages()) return;
  // Asked a second time because the messages just handled may have started a computation or
  // another pass.
  if (g_CalcBusy > 0 || m_inFormulaPass) {
    defer();
    return;
  }
  s = g_StockTable->GetStockByIndex(n);   // the pump may have reloaded the table
  if (!s) return;
  quote_record q;
  if (!g_StockTable->GetQuote(s, &q)) return;
  CCalcBusyGuard busy;
  // Stops a second pass from starting inside this one: later calls queue their stock instead.
  // Every way out of the loop must reach the decrement at the end, which is why it uses continue
  // and break and not return.
  ++m_inFormulaPass;
  CalcInterface& ci = *g_CalcInterface;
  float* out[50] = {};
  int loadedPeriod = -1, N = 0;
  for (int k = 0; k < kFormulaSlots; ++k) {
    formula_condition_slot& slot = g_FormulaConditions[k];
    if (slot.number < 0 || !slot.enabled) continue;
    char name[51] = {};
    std::memcpy(name, slot.name, 50);
    // A formula the engine does not know is left alone: it may come back
    // with the next formula library, and the settings file keeps it.
    const tag_INDEXINFO* byName = name[0] ? ci.GetIndexInfo(1, name) : nullptr;
    if (!byName) continue;
    // The name decides and the number follows, as a changed formula library may have given the
    // formula another number.
    slot.number = byName->number;
    if (!ShouldEvaluateFormula(k, n, q)) continue;
    const int period = PeriodFromCommandIndex(slot.period);
    // Loading the data is needed only when the period differs from the slot before, so
    // neighbouring slots of one period share one load.
    if (period != loadedPeriod) {
      char code[10] = {};
      std::memcpy(code, s->code, 9);
      N = (int)ci.InputDataInfo(code, s->market, (short)period, (short)-1, 1, 0);
      loadedPeriod = period;
    }
    if (N < 1) continue;
    ci.Freefloat(out[0]);
    std::memset(out, 0, sizeof out);
    out[0] = ci.Allocfloat((short)N);
    tag_INDEXINFO* info = ci.GetIndexInfo(1, (long)slot.number);
    if (!info) break;
    const int ps = ZeltarPeriodSlot(period);
    for (int p = 0; p < 6 && p < 16; ++p) {
      tag_INDEXPARAM param;
      std::memcpy(&param, &info->params[p], sizeof param);
      // The slot's own parameters are written into the engine's formula record, in the place for
      // this period, before Calc reads them. Only the first six of the slot's sixteen are used.
      param.value[ps] = slot.params[p];
      std::memcpy(&info->params[p], &param, sizeof param);
    }
    if (ci.Calc(1, slot.number, out) == -1) continue;
    const float v = out[0] ? out[0][N - 1] : ZeltarMissing();
    // The formula's first output at the newest bar decides: it must be present and above 0.1 in
    // size, so 1 or -1 fires and 0 does not. Formula kinds are not rearmed, so a formula fires
    // once per stock until the log is cleared.
    if (!IsZeltarMissing(v) && std::fabs(v) > 0.1f) AddConditionEvent(s, kFormulaKindBase + slot.number, i);
  }
  // Saved after the loop and not per slot, so every slot compares with the quote of the previous
  // pass.
  if (n < m_evalCount) std::memcpy(m_eval[n].quote, &q, 150);
  ci.Freefloat(out[0]);
  --m_inFormulaPass;
}

void CWarnEngine::ResetStockStates() {
  delete[] m_eval;
  m_eval = nullptr;
  m_evalCount = 0;
  m_deferred.clear();
}

int CWarnEngine::RunDeferred() {
  if (g_CalcBusy > 0 || m_inFormulaPass || !g_StockTable) return 0;
  std::vector<std::int16_t> todo;
  // The queue is swapped out first, because a pass that finds the engine busy again appends to
  // m_deferred while this loop runs.
  todo.swap(m_deferred);
  int done = 0;
  for (std::int16_t n : todo) {
    security_record* s = g_StockTable->GetStockByIndex(n);
    if (!s) continue;
    const int i = FindConditionStock(n);
    if (i < 0) continue;
    EvaluateFormulaConditions(s, i);
    ++done;
  }
  return done;
}

void CWarnEngine::AddConditionEvent(security_record* s, int kind, int i) {
  if (!g_StockTable || !s) return;
  quote_record q;
  if (!g_StockTable->GetQuote(s, &q)) return;
  const int n = g_StockTable->StockNumberOf(s);
  // 1 is the plain alert. Break events carry the user's trade prompt: 2 and 3 for buy and sell at
  // the upper price, 4 and 5 at the lower.
  int sub = 1;
  if (i >= 0 && i < g_ConditionStockCount) {
    const warn_condition_stock& c = g_ConditionStocks[i];
    if (kind == 13 && c.upperPrompt == 1) sub = 2;
    if (kind == 13 && c.upperPrompt == 2) sub = 3;
    if (kind == 14 && c.lowerPrompt == 1) sub = 4;
    if (kind == 14 && c.lowerPrompt == 2) sub = 5;
  }
  warn_event e;
  FillEvent(&e, n, q, kind, sub);
  for (int k = 0; k < g_ConditionEventCount; ++k)
    if (g_ConditionEventLog[k].stock == e.stock && g_ConditionEventLog[k].kind == e.kind) return;
  // Unlike the radar log, a full condition log drops the new event, without sound or window, and
  // keeps the old ones.
  if (kind <= 0 || g_ConditionEventCount >= kWarnLogSize - 1) return;
  g_ConditionEventLog[g_ConditionEventCount++] = e;
  PlayWarnSound(g_ConditionAlertOptions.sound, g_ConditionAlertOptions.wave);
  PopList(1, sub);
  if (onAnnounced) onAnnounced();
}

// ---- the lists --------------------------------------------------------------------

void CWarnEngine::ShowRadarList() {
  if (m_radarList) {
    m_radarList->ShowAtUsersAsking();
    return;
  }
  // The question is asked only online. No opens nothing; yes turns the radar on and rebuilds the
  // watch list at once, as the radar's stocks are in it only while it is on.
  if (!g_RadarOn && g_Online) {
    if (AppMessageBox(m_frame ? m_frame->GetSafeHwnd() : nullptr, "市场雷达还没有打开,您是否想打开?",
                      MB_ICONINFORMATION | MB_YESNO) != IDYES)
      return;
    g_RadarOn = 1;
    BuildWatchList();
  }
  if (createList) m_radarList = createList(*this, 0);
}

void CWarnEngine::ShowConditionList() {
  if (m_conditionList) {
    m_conditionList->ShowAtUsersAsking();
    return;
  }
  if (!g_ConditionWarnOn && g_Online) {
    if (AppMessageBox(m_frame ? m_frame->GetSafeHwnd() : nullptr, "条件预警还没有打开,您是否想打开?",
                      MB_ICONINFORMATION | MB_YESNO) != IDYES)
      return;
    g_ConditionWarnOn = 1;
    BuildWatchList();
  }
  if (createList) m_conditionList = createList(*this, 1);
}

void CWarnEngine::NotifyRadarList() {
  if (m_radarList) m_radarList->PostMessage(kResetList, 0, 0);
}

void CWarnEngine::NotifyConditionList() {
  if (m_conditionList) m_conditionList->PostMessage(kResetList, 0, 0);
}

// Must be called when a list goes away by itself: the destructor deletes whatever these pointers
// still hold, and PopList would post to them.
void CWarnEngine::OnListClosed(CWnd* dialog) {
  if (!dialog) return;
  if ((CWnd*)m_radarList == dialog) m_radarList = nullptr;
  if ((CWnd*)m_conditionList == dialog) m_conditionList = nullptr;
}

void RenumberWarnEvents(const std::function<int(int)>& renumber) {
  if (!renumber) return;
  auto renumberLog = [&](warn_event* log, int* count) {
    int kept = 0;
    for (int i = 0; i < *count; ++i) {
      warn_event e = log[i];
      const int n = renumber(e.stock);
      // Event numbers are 16 bits wide, so a new number above 32767 could not be stored and its
      // event is dropped too.
      if (n < 0 || n > 32767) continue;   // its security is gone
      e.stock = (std::int16_t)n;
      // Compacts in place and keeps the order; kept never passes i, so no event is overwritten
      // before it is read.
      log[kept++] = e;
    }
    *count = kept;
  };
  renumberLog(g_RadarEventLog, &g_RadarEventCount);
  renumberLog(g_ConditionEventLog, &g_ConditionEventCount);
  if (g_WarnEngine) {
    // The formula states and the waiting queue are held by old stock numbers, so they are dropped
    // and not moved; the next quotes compute afresh.
    g_WarnEngine->ResetStockStates();
    g_WarnEngine->NotifyRadarList();
    g_WarnEngine->NotifyConditionList();
  }
}
