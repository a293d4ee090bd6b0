// The indicator test: scoring the trades of a combination, and the run of
// the ticked trading systems over one security on the screening workers.
#include "formula/index_test_eval.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/trading_time.h"
#include "formula/screen_data.h"
#include "formula/systest_eval.h"
#include "platform/core/gbk.h"

namespace {

// Scores a trading system's signals as trades and searches its parameter combinations for the best
// score on one security. CheckIndexTest validates the settings and sizes the work; RunIndexTest
// then cuts each system's combinations into blocks for the screening workers. A worker loads the
// bars into its own engine, sets the parameters, calculates the four signal lines and passes them
// to ScoreIndexTest. Workers share only read-only tables, an atomic counter and one result slot
// per block, so no lock is needed. After the workers return, the slots are merged in block order
// into one row per system.
constexpr double kIndexTiny = 0.0001;

// A null line counts as having no signal. Callers test for a buy first, so a bar carrying both
// signals is a buy.
bool IsIndexBuyBar(const float* const lines[4], int i) {
  return (lines[0] && IsSysTestSignal(lines[0][i])) || (lines[2] && IsSysTestSignal(lines[2][i]));
}
bool IsIndexSellBar(const float* const lines[4], int i) {
  return (lines[1] && IsSysTestSignal(lines[1][i])) || (lines[3] && IsSysTestSignal(lines[3][i]));
}

// Splits the decimal digits: 20240315 gives year 2024, month 3 and day 15. The remaining fields
// stay zero from the value initialisation.
tag_NTime IndexDayStart(int yyyymmdd) {
  tag_NTime t{};
  t.year = (std::int16_t)(yyyymmdd / 10000);
  t.month = (std::uint8_t)(yyyymmdd / 100 % 100);
  t.day = (std::uint8_t)(yyyymmdd % 100);
  return t;
}

// The ranges of a trading system's parameters (at most 6 are used).
std::vector<systest_param_range> IndexRangesOf(const tag_INDEXINFO* info) {
  std::vector<systest_param_range> v;
  const int k = std::min<int>(info->paramCount, 6);
  for (int p = 0; p < k; ++p) v.push_back({info->params[p].minValue, info->params[p].maxValue, info->params[p].step});
  return v;
}

// The name field may be filled to its last byte without a terminator, so the length is bounded by
// the field size.
std::string IndexSystemName(const tag_INDEXINFO* info) {
  return GbkToUtf8(std::string(info->name, strnlen(info->name, sizeof info->name)));
}

// The most combinations per block handed to a worker: small enough for a
// prompt stop and an even spread, large enough that a block's data input
// costs little beside its evaluations.
constexpr std::int64_t kIndexBlock = 64;

}  // namespace

const char* IndexTestGoalName(int goal) { return SysTestGoalName(goal); }

// Values are cut to whole numbers, not rounded: 12.7 and 5 give "12,5". Values after the sixth are
// ignored, and a count of 0 gives an empty text.
std::string IndexTestParamText(const float* values, int count) {
  std::string s;
  char b[32];
  for (int k = 0; k < count && k < 6; ++k) {
    std::snprintf(b, sizeof b, "%d,", (int)values[k]);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// One pass from the first buy bar collects the amounts (A, B) and amount-weighted prices (SA, SB)
// of the current trade. Buys of 100 at 10 and 300 at 20 give an entry of 7000 / 400 = 17.5. A
// trade is closed only by a later buy, so the last trade is always left for the code after the
// loop, even if it already has sells.
index_test_score ScoreIndexTest(const calc_bar_record* bars, int n, const float* const lines[4], int goal) {
  index_test_score out;
  if (!bars || n <= 0 || !lines || goal < 0 || goal >= kIndexTestGoals) return out;
  int first = 0;
  while (first < n && !IsIndexBuyBar(lines, first)) ++first;
  if (first >= n) return out;   // no buy bar: no score
  const bool whole = goal == 3;   // this goal weighs by whole amounts
  double A = 0, SA = 0, B = 0, SB = 0;
  bool lastSell = false, pending = false;
  // The closed trades' figures.
  int m = 0;
  double sumR = 0, sumWinR = 0, sumLossR = 0, W = 0, L = 0;
  double largestD = 0, largestR = 0, smallestD = 0, smallestR = 0;
  // The extremes start at 0, so only a real gain sets haveLargest and only a real loss sets
  // haveSmallest. Without them goals 5 and 6 fall back to 0.
  bool haveLargest = false, haveSmallest = false;
  auto addClosed = [&] {
    if (A < kIndexTiny || B < kIndexTiny) return;   // no entry or no exit price: passed over
    const double entry = SA / A, exit = SB / B;
    if (!(entry > kIndexTiny)) return;
    const double d = exit - entry, r = d / entry;
    ++m;
    sumR += r;
    if (d >= 0) {
      ++out.wins;
      W += d;
    } else {
      ++out.losses;
      L += d;
    }
    if (r >= 0) sumWinR += r;
    else sumLossR += r;
    if (d > largestD) {
      largestD = d;
      largestR = r;
      haveLargest = true;
    }
    if (d < smallestD) {
      smallestD = d;
      smallestR = r;
      haveSmallest = true;
    }
  };
  for (int i = first; i < n; ++i) {
    const double c = bars[i].close;
    const double amount = whole ? std::trunc((double)bars[i].amount) : (double)bars[i].amount;
    if (IsIndexBuyBar(lines, i)) {
      // A buy directly after a sell, with no signal-free bar between, does not close the trade; it
      // adds to the same entry. Sells after the quiet bar leave pending set and still add to the
      // exit, which is why the totals are reset only here.
      if (pending) {
        addClosed();
        A = SA = B = SB = 0;
      }
      A += amount;
      SA += c * amount;
      lastSell = false;
      pending = false;
    } else if (IsIndexSellBar(lines, i)) {
      B += amount;
      SB += c * amount;
      lastSell = true;
    } else if (lastSell) {
      pending = true;
    }
  }
  // The unfinished trade.
  const double exit = B >= kIndexTiny ? SB / B : (double)bars[n - 1].close;
  // Without a usable sell the exit is the last close. Without a usable buy amount the entry falls
  // back to the last bar's open.
  const double entry = A >= kIndexTiny ? SA / A : (double)bars[n - 1].open;
  if (!(entry > kIndexTiny)) {
    if (m == 0) return out;   // nothing that could be scored
    // Only the closed trades count.
  }
  const bool open = entry > kIndexTiny;
  const double d = open ? exit - entry : 0;
  if (open) {
    if (d >= 0) ++out.wins;
    else ++out.losses;
  }
  // The last trade enters these goals at half its return: entry 10 and exit 12 give 2 / 20 = 0.1,
  // where a closed trade would give 0.2.
  const double u = open ? d / (2 * entry) : 0;   // goals 0, 1, 3, 4
  const double half = d * 0.5;                    // goals 5, 6, 7
  double v = 0;
  switch (goal) {
    case 0: v = sumR + u; break;
    // The last trade counts as a whole one in the divisor: a closed sum of 0.3 over two trades and
    // u of 0.1 give 0.4 / 3. The divisor is at least 1, because the early return has removed the
    // case of no trade at all.
    case 1: v = (sumR + u) / (double)(m + (open ? 1 : 0)); break;
    case 2: {
      const double full = open ? d / entry : 0;
      double top = haveLargest ? largestR : 0, topD = largestD;
      // When the last trade has the largest gain it is the one taken out, so its full return
      // cancels and v equals sumR.
      if (open && d > topD) top = full;
      v = sumR + full - top;
      break;
    }
    case 3: v = (sumWinR + (open && u >= 0 ? u : 0)) / (double)(out.wins + out.losses); break;
    case 4: v = (sumLossR + (open && u < 0 ? u : 0)) / (double)(out.wins + out.losses); break;
    // The comparison is between price differences and only the winner is turned into a return.
    // With entry 10 and exit 12, half is 1; against a largestD of 0.8 the result is 0.1.
    case 5: v = open && half > largestD ? half / entry : (haveLargest ? largestR : 0); break;
    case 6: v = open && half < smallestD ? half / entry : (haveSmallest ? smallestR : 0); break;
    case 7: {
      double w = W, l = L;
      if (open) (half >= 0 ? w : l) += half;
      // Gains of 3 and losses of -1 give (3 - 1) / (3 + 1) = 0.5. Without gains the value is the
      // plain loss in price units, which is zero or negative.
      v = std::fabs(w) >= kIndexTiny ? (std::fabs(w) - std::fabs(l)) / (std::fabs(w) + std::fabs(l)) : l;
      break;
    }
    default: break;
  }
  out.scored = std::isfinite(v);
  out.value = out.scored ? v : 0;
  return out;
}

// Both total and message may be null. A refusal leaves the total at 0, since it is stored only
// after every system has passed.
int CheckIndexTest(CalcInterface& library, const index_test_settings& st, std::int64_t* total, std::string* message) {
  auto refuse = [&](const std::string& text) {
    if (message) *message = text;
    return INDEXTEST_REFUSED;
  };
  if (total) *total = 0;
  if (st.dateRange && st.fromDate > st.toDate) return refuse("起始日期应在终至日期之前!");
  if (st.periodIndex == 0 || st.periodIndex == 8 || st.periodIndex < 0 || st.periodIndex > 11)
    return refuse("暂不支持此周期,请选择其它周期!");
  if (st.goal < 0 || st.goal >= kIndexTestGoals) return refuse("请选择测试目标!");
  std::int64_t sum = 0;
  for (long number : st.systems) {
    const tag_INDEXINFO* info = library.GetIndexInfo(ZELTAR_GROUP_SYSTEM, number);
    // Systems that are unknown, have no parameters or have more than six add nothing here. The
    // total can therefore be 0 although RunIndexTest still has a parameterless system to evaluate.
    if (!info || info->paramCount == 0 || info->paramCount > 6) continue;
    std::int64_t c = 0;
    std::string why;
    if (!CountSysTestCombinations(IndexRangesOf(info), &c, nullptr, &why)) return refuse(IndexSystemName(info) + ": " + why);
    sum += c;
    if (sum > kSysTestMaxCombinations) return refuse("参数值相差太远,迭代次数太多,不能进行测试!");
  }
  if (total) *total = sum;
  return INDEXTEST_DONE;
}

// The rows are cleared before the check, so a refused run leaves an empty result. The calling
// thread prepares everything, polls during the run and merges at the end; out must not be null.
int RunIndexTest(CalcInterface& library, const index_test_settings& st, index_test_result* out,
                 const std::function<bool(std::int64_t, std::int64_t)>& poll, int workers, std::string* message) {
  out->rows.clear();
  out->total = out->done = 0;
  std::int64_t total = 0;
  const int checked = CheckIndexTest(library, st, &total, message);
  if (checked != INDEXTEST_DONE) return checked;
  out->total = total;
  // The rows and the blocks of combinations of every trading system.
  struct block {
    int row;
    std::int64_t first, last;   // combinations first .. last - 1
  };
  struct block_best {
    bool hasBars = false, scored = false;
    // Starts at the value meaning no score, so a block's first ordinary score replaces it.
    double value = kIndexTestNoScore;
    int wins = 0, losses = 0;
    std::int64_t combination = -1;
  };
  std::vector<block> blocks;
  std::vector<std::vector<systest_param_range>> ranges;
  std::vector<std::vector<int>> perParam;
  try {
    for (long number : st.systems) {
      index_test_row row;
      row.system = number;
      const tag_INDEXINFO* info = library.GetIndexInfo(ZELTAR_GROUP_SYSTEM, number);
      std::vector<systest_param_range> r;
      std::vector<int> each;
      if (info) {
        row.paramCount = info->paramCount;
        if (info->paramCount == 0) {
          // A system without parameters is evaluated once. An unknown one or one with more than
          // six keeps 0 combinations and gets no block, but its row is still added so that rows,
          // ranges and perParam share one index.
          row.combinations = 1;
        } else if (info->paramCount <= 6) {
          r = IndexRangesOf(info);
          CountSysTestCombinations(r, &row.combinations, &each, nullptr);
        }
      }
      const int at = (int)out->rows.size();
      // 150 combinations become the blocks 0 to 63, 64 to 127 and 128 to 149.
      for (std::int64_t e = 0; e < row.combinations; e += kIndexBlock)
        blocks.push_back({at, e, std::min(row.combinations, e + kIndexBlock)});
      out->rows.push_back(row);
      ranges.push_back(std::move(r));
      perParam.push_back(std::move(each));
    }
  } catch (const std::bad_alloc&) {
    out->rows.clear();
    if (message) *message = "内存不足,不能进行测试!";
    return INDEXTEST_REFUSED;
  }
  std::vector<block_best> bests(blocks.size());
  const std::int16_t stock = (std::int16_t)std::clamp(st.stock, -1, 32767);
  CScreenSnapshot snap;
  snap.Take(&stock, 1);
  const int code = PeriodFromCommandIndex(st.periodIndex);
  const int slot = ZeltarPeriodSlot(code);
  const tag_NTime from = IndexDayStart(st.fromDate), to = IndexDayStart(st.toDate);
  std::atomic<std::int64_t> evaluated{0};
  auto work = [&](CScreenContext& ctx, int item) {
    const block& bk = blocks[(std::size_t)item];
    block_best& best = bests[(std::size_t)item];
    const index_test_row& row = out->rows[(std::size_t)bk.row];
    const screen_security* ss = snap.Find(stock);
    CalcInterface* eng = ctx.Engine();
    // The parameter record must come from the worker's own engine, because the loop below
    // overwrites its values before each calculation.
    tag_INDEXINFO* own = ss ? eng->GetIndexInfo(ZELTAR_GROUP_SYSTEM, row.system) : nullptr;
    int n = 0;
    if (own) {
      n = st.dateRange ? (int)eng->InputDataInfo(ss->sec.code, ss->sec.market, (short)code, from, to, 1, 0)
                       : (int)eng->InputDataInfo(ss->sec.code, ss->sec.market, (short)code, (short)-1, 1, 0);
    }
    const calc_bar_record* bars = n > 0 ? eng->GetData() : nullptr;
    if (!bars) {
      // The skipped combinations still count as evaluated, so progress reaches the end when there
      // are no bars.
      evaluated += bk.last - bk.first;
      return;
    }
    best.hasBars = true;
    const std::vector<systest_param_range>& r = ranges[(std::size_t)bk.row];
    const std::vector<int>& each = perParam[(std::size_t)bk.row];
    const int p = (int)r.size();
    float v[6] = {};
    for (std::int64_t e = bk.first; e < bk.last; ++e) {
      if (p > 0) {
        SysTestCombinationValues(r, each, e, v);
        for (int k = 0; k < p; ++k) {
          own->params[k].value[st.periodIndex] = v[k];
          own->params[k].value[slot] = v[k];
        }
      }
      float** lines = ctx.Lines(4, n);
      if (eng->Calc(ZELTAR_GROUP_SYSTEM, row.system, lines) == 0) {
        const float* const l4[4] = {lines[0], lines[1], lines[2], lines[3]};
        const index_test_score s = ScoreIndexTest(bars, n, l4, st.goal);
        // The strict comparison keeps the earlier of two equal scores. The merge below does the
        // same across blocks, so the result does not depend on which worker finished first.
        if (s.scored && s.value > best.value) {
          best.scored = true;
          best.value = s.value;
          best.wins = s.wins;
          best.losses = s.losses;
          best.combination = e;
        }
      }
      ++evaluated;
    }
  };
  screen_run_options options;
  options.workers = workers;
  options.patterns = false;
  options.poll = [&](int, int) {
    // Progress is reported in evaluations, which advance inside a block, rather than in the
    // runner's own figures.
    out->done = evaluated.load();
    return poll ? poll(out->done, total) : true;
  };
  const int done = RunScreenWorkers(library, snap, (int)blocks.size(), work, options);
  out->done = evaluated.load();
  // The blocks' bests in order: the first of equal scores is kept.
  std::vector<int> blocksLeft(out->rows.size(), 0), blocksDone(out->rows.size(), 0);
  for (const block& bk : blocks) ++blocksLeft[(std::size_t)bk.row];
  // The first done blocks are taken as the finished ones; slots after them are not read.
  for (int i = 0; i < done && i < (int)blocks.size(); ++i) {
    const block& bk = blocks[(std::size_t)i];
    index_test_row& row = out->rows[(std::size_t)bk.row];
    const block_best& b = bests[(std::size_t)i];
    ++blocksDone[(std::size_t)bk.row];
    row.hasBars = row.hasBars || b.hasBars;
    if (b.scored && b.value > row.best) {
      row.best = b.value;
      row.wins = b.wins;
      row.losses = b.losses;
      // Only the combination number was stored, so the winning values are rebuilt from it here.
      if (!ranges[(std::size_t)bk.row].empty())
        SysTestCombinationValues(ranges[(std::size_t)bk.row], perParam[(std::size_t)bk.row], b.combination, row.params);
    }
  }
  for (std::size_t k = 0; k < out->rows.size(); ++k) {
    index_test_row& row = out->rows[k];
    // A system counts only when all its blocks finished. With two of three done, the best so far
    // is discarded, because it could be mistaken for the best of all combinations.
    row.complete = row.combinations > 0 && blocksDone[k] == blocksLeft[k];
    if (!row.complete) {   // stopped (or more than 6 parameters): nothing to show
      row.best = kIndexTestNoScore;
      row.wins = row.losses = 0;
      std::fill(row.params, row.params + 6, 0.f);
    }
  }
  return done < (int)blocks.size() ? INDEXTEST_STOPPED : INDEXTEST_DONE;
}
