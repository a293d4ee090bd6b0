// The signal screening engine and its cache.
#include "formula/signal_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "formula/kline_patterns.h"
#include "formula/screen_data.h"
#include "formula/screen_runner.h"
#include "libs/zeltar/calc_interface.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"

// Run clears this only after confirmLocalData has agreed, so a refused run leaves the old cache
// ignored next time too.
int g_SignalCacheStale = 0;

namespace {

constexpr int kMaxSecurities = 6000;
constexpr int kSignalBars = 200;
// Bytes before the first record: write time (4), list date (4) and a marker byte that must be 1.
constexpr std::size_t kCacheHead = 9;

// The order is fixed: entry k sets the bit SIGNAL_BIAS << k, which question 301 + k tests.
const char* const kSignalFormulas[6] = {"BIAS买入", "SAR买入", "KDJ买入", "RSI买入", "MACD买入", "MTM买入"};

// The code in a cache record fills its six bytes without a terminator, so the length is bounded
// here.
std::string CodeKey(const char* code) { return std::string(code, strnlen(code, 6)); }

}  // namespace

CCleverXgEngine::CCleverXgEngine() = default;

std::string CCleverXgEngine::CachePath() { return g_PrivatePath + "tmp\\clecache.tmp"; }

std::uint32_t CCleverXgEngine::EarningsClass(const security_record& s) {
  const float total = s.finance[0], profit = s.finance[26];
  // Annualised earnings need the months the report covers; without them (or
  // without shares) the security is in the middle class, as with no shares.
  if (total < 1 || !(s.report_months > 0.0001f)) return SIGNAL_EARN_FAIR;
  // For example profit 100 over 6 months with 500 shares gives 100 * 12 / 6 / 500 = 0.4, the fair
  // class.
  const float e = profit * 12 / s.report_months / total;
  // A NaN would fail each comparison below and end up in the loss class.
  if (!std::isfinite(e)) return SIGNAL_EARN_FAIR;
  if (e >= kGoodEarnings) return 0;
  if (e >= kWeakEarnings) return SIGNAL_EARN_FAIR;
  if (e >= kZeroEarnings) return SIGNAL_EARN_WEAK;
  return SIGNAL_EARN_LOSS;
}

int CCleverXgEngine::ReadSignalBars(const CScreenSnapshot& snap, const screen_security& s, bar_record* out, int max) {
  return snap.DayBars(s, out, max, kAdjustMode);
}

int CCleverXgEngine::RecognizePattern(CalcInterface* engine, const security_record& s, const bar_record* bars, int n,
                                      int e, std::int16_t* type) {
  // Cleared first, so each early return leaves 0 in *type.
  if (type) *type = 0;
  if (!bars || n < 15 || e < 14 || e >= n) return 0;
  // The 34 context answers serve for every pattern of the security.
  kline_context c;
  // The count passed is e + 1, so bars after e stay out of the context.
  if (!KlineComputeContext(engine, s, bars, e + 1, kSignalLevels, &c)) return 0;
  bool holds[35] = {};
  for (int k = 1; k <= 34; ++k) holds[k] = KlineContextHolds(c, k, kSignalLevels);
  for (int f = 0; f < 4; ++f)
    for (int i = 0; i < KlinePatternFamilySize(f); ++i) {
      // Pattern numbers are family * 100 + position: entry 5 of family 2 is 205. The first match
      // ends the search, so this order decides which pattern is reported.
      const kline_pattern_entry* p = KlinePatternEntry(f * 100 + i);
      if (!p || p->context < 1 || p->context > 34 || !holds[p->context]) continue;
      if (!KlinePatternTest(bars, e, p->type)) continue;
      if (type) *type = p->type;
      return 1;
    }
  return 0;
}

std::uint32_t CCleverXgEngine::ComputeFlags(CalcInterface* engine, const security_record& s, int daysListed,
                                            const bar_record* bars, int n) {
  std::uint32_t f = 0;
  if (daysListed <= kNewListingDays) f |= SIGNAL_NEW;
  // 3000 float shares set SMALL and 10000 set MID; 20000 set neither, and TestFlags reads that
  // empty size field as large.
  if (s.float_shares <= (float)kSmallCap) f |= SIGNAL_SMALL;
  else if (s.float_shares <= (float)kMidCap) f |= SIGNAL_MID;
  f |= EarningsClass(s);
  const float total = s.finance[0];
  // Below one share the per-share tests are skipped, which also avoids a division by zero. With
  // total 1000, finance[15] = 30000 gives 3.0 and passes the 2.5 limit.
  if (total >= 1) {
    if (s.finance[15] * 0.1f / total >= kNetAssets) f |= SIGNAL_NET_ASSETS;
    if (s.finance[14] * 0.1f / total >= kReserve) f |= SIGNAL_RESERVE;
    if (s.finance[27] * 0.1f / total >= kUndistributed) f |= SIGNAL_UNDISTRIBUTED;
  }
  if (!engine || !bars || n <= 3) return f;
  std::vector<calc_bar_record> recs((std::size_t)n);
  // The engine takes 16-bit bar counts, so n must fit a short; Run passes at most 200.
  ConvertToCalcRecords(s.code, s.market, 4, bars, recs.data(), (std::int16_t)n);
  if (engine->InputData(s.code, s.market, 4, recs.data(), (short)n, 0, 0) < 1) return f;
  for (int k = 0; k < 6; ++k) {
    const long number = engine->GetIndexNo(1, Utf8ToGbk(kSignalFormulas[k]).c_str());
    const tag_INDEXINFO* info = number >= 0 ? engine->GetIndexInfo(1, number) : nullptr;
    if (!info || info->lineCount < 1) continue;
    // Buffers for the formula's own lines (it writes no others).
    float* lines[50] = {};
    for (int j = 0; j < info->lineCount && j < 50; ++j) lines[j] = engine->Allocfloat((short)n);
    if (engine->Calc(1, number, lines) == 0) {
      // Only the first output line at the newest bar decides, so a signal on an earlier bar does
      // not count.
      const float v = lines[0][n - 1];
      if (!IsZeltarMissing(v) && std::fabs(v) > 0.1f) f |= SIGNAL_BIAS << k;
    }
    // Reached whether or not Calc succeeded, so buffers do not pile up over the six formulas.
    for (float* p : lines) engine->Freefloat(p);
  }
  return f;
}

int CCleverXgEngine::TestFlags(int id, std::uint32_t flags) {
  const std::uint32_t size = flags & SIGNAL_SIZE, earn = flags & SIGNAL_EARNINGS;
  const bool isNew = (flags & SIGNAL_NEW) != 0;
  switch (id) {
    case 201: return isNew && size == SIGNAL_SMALL;
    case 202: return isNew && size == SIGNAL_MID;
    case 203: return isNew && size == 0;
    case 204: case 205: case 206: case 207: case 208: case 209: case 210: case 211: case 212: {
      // The nine ids form a grid of size by earnings: 209 gives g = 5 / 3 = 1 and e = 5 % 3 = 2,
      // mid size with weak earnings. Loss makers belong to 213 alone.
      const int g = (id - 204) / 3, e = (id - 204) % 3;
      const std::uint32_t wantSize = g == 0 ? SIGNAL_SMALL : g == 1 ? SIGNAL_MID : 0;
      const std::uint32_t wantEarn = e == 0 ? 0 : e == 1 ? SIGNAL_EARN_FAIR : SIGNAL_EARN_WEAK;
      return size == wantSize && earn == wantEarn;
    }
    case 213: return earn == SIGNAL_EARN_LOSS;
    case 214: return (flags & SIGNAL_NET_ASSETS) && (flags & SIGNAL_RESERVE);
    case 215: return (flags & SIGNAL_NET_ASSETS) && (flags & SIGNAL_RESERVE) && size == SIGNAL_SMALL;
    case 216: return (flags & SIGNAL_UNDISTRIBUTED) != 0;
    default:
      // Id 303 tests SIGNAL_BIAS << 2 = 0x400, the KDJ signal.
      if (id >= 301 && id <= 306) return (flags & (SIGNAL_BIAS << (id - 301))) != 0;
      return 0;
  }
}

// Matches are appended to out, which is not cleared; a null out only counts. Type 0 would match
// the securities without a pattern.
int CCleverXgEngine::FindByPattern(int type, std::vector<std::int16_t>* out) const {
  int n = 0;
  for (const item& it : m_items)
    if (it.pattern == type && it.stockNumber >= 0) {
      if (out) out->push_back(it.stockNumber);
      ++n;
    }
  return n;
}

int CCleverXgEngine::FindByFlags(int id, std::vector<std::int16_t>* out) const {
  int n = 0;
  for (const item& it : m_items)
    if (it.stockNumber >= 0 && TestFlags(id, it.flags)) {
      if (out) out->push_back(it.stockNumber);
      ++n;
    }
  return n;
}

// Lists the securities, fills what it can from the cache, computes the rest on the screening
// workers and writes the cache back. The item order follows the list, and index i means the same
// security in list, m_items, fromCache and daysListed.
int CCleverXgEngine::Run(const CalcInterface& library, const screen_run_options& options,
                         const std::function<int()>& confirmLocalData) {
  m_items.clear();
  if (!g_StockTable) return 0;
  std::vector<std::int16_t> list(kMaxSecurities, -1);
  int n = g_StockTable->CollectByClassMask(3, 0x81, list.data(), kMaxSecurities);
  n = std::clamp(n, 0, kMaxSecurities);
  // The second class group goes behind the first, in the space left; the clamp keeps a negative or
  // too large count from spoiling the offset and the resize below.
  n += std::clamp(g_StockTable->CollectByClassMask(3, 0x02, list.data() + n, kMaxSecurities - n), 0,
                  kMaxSecurities - n);
  list.resize((std::size_t)n);
  m_items.resize((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    m_items[(std::size_t)i].stockNumber = list[(std::size_t)i];
    // Without a record the code stays empty; such an item takes nothing from the cache, so the
    // early return for a full cache cannot happen.
    if (const security_record* s = g_StockTable->GetStockByIndex(list[(std::size_t)i]))
      std::memcpy(m_items[(std::size_t)i].code, s->code, strnlen(s->code, 6));
  }
  // The cache: records by code, taken when written this hour for this list date.
  std::unordered_map<std::string, signal_cache_record> cached;
  std::string bytes;
  const std::string path = CachePath();
  if (!g_SignalCacheStale && ReadWholeFile(path, &bytes, kCacheHead + (std::size_t)12 * 20000) &&
      bytes.size() >= kCacheHead) {
    std::int32_t t = 0, date = 0;
    std::memcpy(&t, bytes.data(), 4);
    std::memcpy(&date, bytes.data() + 4, 4);
    const long long elapsed = (long long)std::time(nullptr) - t;
    const long long hourPart = elapsed / 3600 - 24 * (elapsed / 86400);
    if ((std::uint8_t)bytes[8] == 1 && date == g_ListDate && hourPart < 1) {
      // The integer division drops an incomplete record at the end of the file.
      const std::size_t k = (bytes.size() - kCacheHead) / sizeof(signal_cache_record);
      for (std::size_t i = 0; i < k; ++i) {
        signal_cache_record r;
        std::memcpy(&r, bytes.data() + kCacheHead + i * sizeof r, sizeof r);
        // With a repeated code the first record is kept, since emplace does not overwrite.
        cached.emplace(CodeKey(r.code), r);
      }
    }
  }
  std::vector<unsigned char> fromCache((std::size_t)n, 0);
  int found = 0;
  for (int i = 0; i < n; ++i) {
    item& it = m_items[(std::size_t)i];
    auto c = cached.find(CodeKey(it.code));
    if (c == cached.end() || !it.code[0]) continue;
    it.flags = c->second.flags;
    it.pattern = c->second.pattern;
    fromCache[(std::size_t)i] = 1;
    ++found;
  }
  // With every item found, the user is not asked and the file is left as it is.
  if (!cached.empty() && found == n) return 1;
  if (confirmLocalData && !confirmLocalData()) return 0;
  g_SignalCacheStale = 0;
  // The days listed of every security, on this thread.
  std::vector<int> daysListed((std::size_t)n, 0);
  for (int i = 0; i < n; ++i) daysListed[(std::size_t)i] = DaysSinceListing(list[(std::size_t)i]);
  CScreenSnapshot snap;
  snap.Take(list.data(), n);
  // Each call writes only entry i of m_items, and the vector keeps its size until RunScreenWorkers
  // has returned, so the entries need no lock.
  auto work = [&](CScreenContext& ctx, int i) {
    if (fromCache[(std::size_t)i]) return;
    const screen_security* ss = snap.Find(list[(std::size_t)i]);
    // A security without a usable previous close keeps flags 0 and pattern 0.
    if (!ss || ss->sec.prev_close < 0.0001f) return;
    std::vector<bar_record> bars(kSignalBars);
    const int nb = ReadSignalBars(snap, *ss, bars.data(), kSignalBars);
    item& it = m_items[(std::size_t)i];
    it.pattern = 0;
    if (nb > 20) RecognizePattern(ctx.PatternEngine(), ss->sec, bars.data(), nb, nb - 1, &it.pattern);
    it.flags = ComputeFlags(ctx.Engine(), ss->sec, daysListed[(std::size_t)i], bars.data(), nb);
  };
  const int done = RunScreenWorkers(library, snap, n, work, options);
  const bool stopped = done < n;
  // After a stop the list is cut to the first done entries, so the rest reach neither the results
  // nor the cache.
  if (stopped) m_items.resize((std::size_t)done);
  // The cache: the records computed now appended to a valid cache, or a new one.
  std::string out;
  // Appending keeps the old header, so the age of the cache still counts from its first write.
  // Records that came from the cache are skipped below, or they would be stored twice.
  const bool append = !cached.empty();
  if (!append) {
    const std::int32_t t = (std::int32_t)std::time(nullptr), date = g_ListDate;
    out.append(reinterpret_cast<const char*>(&t), 4);
    out.append(reinterpret_cast<const char*>(&date), 4);
    out += (char)1;
  }
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    if (append && fromCache[i]) continue;
    signal_cache_record r{};
    std::memcpy(r.code, m_items[i].code, 6);
    r.flags = m_items[i].flags;
    r.pattern = m_items[i].pattern;
    out.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  if (append) bytes += out;
  else bytes = out;
  WriteFileAtomic(path, bytes);   // a cache that cannot be written is skipped
  if (stopped) return done > 0 ? 1 : 0;
  return 1;
}
