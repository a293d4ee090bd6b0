// Comprehensive screening: the condition list, its archive, and a run.
#include "formula/select_engine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "formula/kline_patterns.h"
#include "formula/screen_data.h"
#include "formula/screen_runner.h"
#include "platform/core/gbk.h"

namespace {

// Decides a list of conditions for the securities of a scope and archives that list as bytes. Run
// takes the snapshot and fills the members the workers read, then has them call EvaluateSecurity
// for each scope position. There LoadSecurityData fetches the bars, each condition yields a
// number, and Combine folds the numbers into one. Back on the calling thread, securities with 1
// form the selection, which ApplyRankConditions adjusts by the collected rank values. Rank lists
// refer to conditions by index, so edits must keep both in step.
float Missing() { return ZeltarMissing(); }
bool IsMissing(float v) { return IsZeltarMissing(v); }

tag_NTime TimeOf(int yyyymmdd) {
  tag_NTime t{};
  if (yyyymmdd <= 0) return t;
  t.year = (std::int16_t)(yyyymmdd / 10000);
  t.month = (std::uint8_t)(yyyymmdd / 100 % 100);
  t.day = (std::uint8_t)(yyyymmdd % 100);
  return t;
}

int DateOfBar(const calc_bar_record& b) { return b.year * 10000 + b.month * 100 + b.day; }

int Today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// 20240315 gives "24-03-15 "; ReadScheme relies on the closing blank when it replaces the date in
// front of a text.
std::string DatePrefix(int yyyymmdd) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d ", (yyyymmdd / 10000) % 100, yyyymmdd / 100 % 100, yyyymmdd % 100);
  return buf;
}

// The archive's string form: a length byte, or 0xFF and a 16-bit length, or
// 0xFF, 0xFFFF and a 32-bit length; then the bytes.
void PutString(std::string& o, const std::string& s) {
  const std::size_t n = s.size();
  // 255 bytes already need the longer form, because 0xFF is the marker; likewise 65535 needs the
  // 32-bit form.
  if (n < 0xFF) {
    o += (char)n;
  } else if (n < 0xFFFF) {
    o += (char)0xFF;
    const std::uint16_t v = (std::uint16_t)n;
    o.append(reinterpret_cast<const char*>(&v), 2);
  } else {
    o += (char)0xFF;
    const std::uint16_t m = 0xFFFF;
    o.append(reinterpret_cast<const char*>(&m), 2);
    const std::uint32_t v = (std::uint32_t)n;
    o.append(reinterpret_cast<const char*>(&v), 4);
  }
  o += s;
}

template <class T>
void Put(std::string& o, T v) {
  o.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Bounds of what a scheme file may hold.
constexpr int kMaxRightEntries = 16;
constexpr std::uint32_t kMaxTextBytes = 1024;

// Walks the archive, moving on after a value's bounds check has passed. It keeps a reference, so
// the string must outlive the reader.
class Reader {
public:
  explicit Reader(const std::string& b) : m_b(b) {}
  template <class T>
  bool Get(T* v) {
    if (m_at + sizeof(T) > m_b.size()) return false;
    std::memcpy(v, m_b.data() + m_at, sizeof(T));
    m_at += sizeof(T);
    return true;
  }
  bool GetString(std::string* s, std::uint32_t maxBytes) {
    std::uint8_t b8 = 0;
    if (!Get(&b8)) return false;
    std::uint32_t n = b8;
    if (b8 == 0xFF) {
      std::uint16_t b16 = 0;
      if (!Get(&b16)) return false;
      n = b16;
      if (b16 == 0xFFFF && !Get(&n)) return false;
    }
    // Checked before the copy, so that a damaged length cannot cause a large allocation.
    if (n > maxBytes || m_at + n > m_b.size()) return false;
    s->assign(m_b.data() + m_at, n);
    m_at += n;
    return true;
  }

private:
  const std::string& m_b;
  std::size_t m_at = 0;
};

}  // namespace

// Stores the float's bits, not a converted number; XgConstantValue reverses it, and source 4 makes
// EvaluateSecurity read it that way.
xg_param XgConstant(float v) {
  xg_param p{};
  p.source = 4;
  std::memcpy(&p.value, &v, 4);
  return p;
}

float XgConstantValue(const xg_param& p) {
  float v;
  std::memcpy(&v, &p.value, 4);
  return v;
}

CXgEngine::CXgEngine() = default;
CXgEngine::~CXgEngine() = default;

void CXgEngine::AddCondition(const xg_condition& c) { m_conditions.push_back(c); }

void CXgEngine::ClearConditions() {
  m_conditions.clear();
  m_ranks.clear();
  m_hasRanking = false;
}

void CXgEngine::RemoveCondition(int index) {
  if (index < 0 || index >= (int)m_conditions.size()) return;
  m_conditions.erase(m_conditions.begin() + index);
  if (m_ranks.empty()) return;
  // After removing condition 1, lists for 0, 1 and 3 become lists for 0 and 2. k stays put after
  // an erase, as the next list has moved into its place.
  for (std::size_t k = 0; k < m_ranks.size();) {
    if (m_ranks[k].condition == index) {
      m_ranks.erase(m_ranks.begin() + (std::ptrdiff_t)k);
      continue;
    }
    if (m_ranks[k].condition > index) --m_ranks[k].condition;
    ++k;
  }
  if (m_ranks.empty()) m_hasRanking = false;
}

void CXgEngine::AddRankList(int conditionIndex) {
  rank_list r;
  r.condition = conditionIndex;
  m_ranks.push_back(r);
  m_hasRanking = true;
}

// AddRankList does not look for an existing list; the check here lets this be called again without
// duplicates.
int CXgEngine::RegisterRankConditions() {
  for (std::size_t i = 0; i < m_conditions.size(); ++i) {
    const int op = m_conditions[i].op;
    if (op < XG_RANK_IS || op > XG_RANK_BOTTOM) continue;
    bool known = false;
    for (const rank_list& r : m_ranks) known = known || r.condition == (int)i;
    if (!known) AddRankList((int)i);
  }
  return HasRankConditions();
}

int CXgEngine::HasCondition(const std::string& text) const {
  for (const xg_condition& c : m_conditions)
    if (c.text == text) return 1;
  return 0;
}

int CXgEngine::GetConditionTexts(std::vector<std::string>* out) const {
  if (out)
    for (const xg_condition& c : m_conditions) out->push_back(c.text);
  return (int)m_conditions.size();
}

void CXgEngine::SetRange(int firstDay, int lastDay, int periodIndex) {
  m_firstDay = firstDay;
  m_lastDay = lastDay;
  m_periodIndex = periodIndex;
}

int CXgEngine::LatestConditionDate() const {
  int best = -1;
  for (const xg_condition& c : m_conditions) best = std::max(best, c.date);
  return best >= 0 ? best : Today();
}

// The archive has no field tags, so the order must match ReadScheme. With resetDates the date is
// written as -1, which ReadScheme turns into the list date at the time of reading.
std::string CXgEngine::WriteScheme(int resetDates) const {
  std::string o;
  Put<std::int32_t>(o, (std::int32_t)m_conditions.size());
  for (const xg_condition& c : m_conditions) {
    Put<std::int32_t>(o, c.kind);
    Put<std::int32_t>(o, c.index);
    Put<std::int16_t>(o, c.op);
    Put(o, c.left);
    Put<std::int32_t>(o, (std::int32_t)c.right.size());
    Put<std::int32_t>(o, resetDates ? -1 : c.date);
    for (const xg_param& p : c.right) Put(o, p);
    PutString(o, Utf8ToGbk(c.text));
  }
  PutString(o, m_title);
  return o;
}

// Adds the archived conditions to those present. They are collected in a local list and appended
// after the title too was read, so a return of 0 leaves m_conditions as it was.
int CXgEngine::ReadScheme(const std::string& bytes) {
  Reader r(bytes);
  std::int32_t count = 0;
  if (!r.Get(&count) || count < 0 || count > kXgMaxConditions ||
      count + (int)m_conditions.size() > kXgMaxConditions)
    return 0;
  std::vector<xg_condition> read;
  for (int i = 0; i < count; ++i) {
    xg_condition c;
    std::int32_t m = 0;
    if (!r.Get(&c.kind) || !r.Get(&c.index) || !r.Get(&c.op) || !r.Get(&c.left) || !r.Get(&m) || !r.Get(&c.date))
      return 0;
    if (c.kind < 0 || c.kind > 4 || m < 0 || m > kMaxRightEntries) return 0;
    for (int k = 0; k < m; ++k) {
      xg_param p{};
      if (!r.Get(&p)) return 0;
      c.right.push_back(p);
    }
    std::string text;
    if (!r.GetString(&text, kMaxTextBytes)) return 0;
    c.text = GbkToUtf8(text);
    // "23-01-05 X" read with list date 20240315 becomes "24-03-15 X"; a text without a blank stays
    // as it is.
    if (c.date < 0) {
      c.date = g_ListDate;
      const std::size_t blank = c.text.find(' ');
      if (blank != std::string::npos) c.text = DatePrefix(c.date) + c.text.substr(blank + 1);
    }
    read.push_back(std::move(c));
  }
  std::string title;
  if (!r.GetString(&title, kMaxTextBytes)) return 0;
  for (xg_condition& c : read) m_conditions.push_back(std::move(c));
  return 1;
}

// 1 and -1 are signals of opposite sign, and one meeting the other gives 0 in either mode. A 0
// clears a signal in and mode and leaves it in or mode. kXgRankResult is neutral, and other values
// of c are ignored. Order matters: in or mode 1, -1, 1 ends at 1, but 1, 1, -1 ends at 0.
int CXgEngine::Combine(int running, int c, bool useOr) {
  if (c != 1 && c != 0 && c != -1 && c != kXgRankResult) return running;
  switch (running) {
    case kXgRankResult: return c;
    case 0:
      if (c == 1) return useOr ? 1 : 0;
      if (c == -1) return useOr ? -1 : 0;
      return 0;
    case 1:
      if (c == 0) return useOr ? 1 : 0;
      if (c == -1) return 0;
      return 1;
    case -1:
      if (c == 1) return 0;
      if (c == 0) return useOr ? -1 : 0;
      return -1;
    default: return running;
  }
}

// c.index picks the figure; b must lie in 0..n-1. With live set, prices and volumes come from the
// copied quote instead of the bar. A figure that cannot be formed is Missing(), which fails the
// comparisons.
float CXgEngine::DataItem(const xg_condition& c, const screen_security& ss, const calc_bar_record* bars, int n, int b,
                          bool live) const {
  const security_record& s = ss.sec;
  const quote_record& q = ss.quote;
  // Offsets count from 92 in steps of four: 92 is finance[0], 108 is finance[4].
  auto sec = [&](int offset) { return s.finance[(offset - 92) / 4]; };
  const float total = sec(92), circ = s.float_shares;
  const bool index = IsIndexSecurity(&s) != 0;
  const float M = Missing();
  const calc_bar_record& bar = bars[b];
  const float prevBarClose = b >= 1 ? bars[b - 1].close : 0.0f;
  // Makes zero missing, so that a security without a price does not satisfy a less-than condition.
  auto positive = [&](float v) { return v < 0.0001f ? M : v; };
  switch (c.index) {
    case 0: return total;
    case 1: return circ;
    case 4: return sec(108);
    case 5: return sec(112);
    case 7: return (total - sec(112)) * q.last;
    case 8: return q.last * circ;
    case 9: return sec(120);
    case 10: return sec(124);
    case 11: return sec(132);
    case 12: return sec(136);
    case 13: return sec(140);
    case 14: return sec(144);
    case 15: case 30: return sec(148);
    case 16: return sec(164);
    case 17: return sec(168);
    case 18: return sec(172);
    case 19: return sec(176);
    case 20: return sec(180);
    case 21: return sec(184);
    case 22: return sec(196);
    case 23: return sec(200);
    case 24: return sec(152);
    case 25: return total > 1 && std::fabs(sec(152)) > 0.0001f ? sec(152) / total : sec(204);
    case 26: return total > 1 ? sec(148) / total : M;
    case 27: return total > 1 ? sec(200) / total : M;
    case 28: return total > 1 ? sec(196) / total : M;
    case 29: return !index && sec(120) > 1 ? sec(152) * 100 / sec(120) : M;
    case 31: return sec(156);
    case 32: return sec(188);
    case 33: return sec(192);
    case 34: return !index && sec(152) > 1 ? sec(196) / sec(152) * 100 : M;
    case 40: return positive(live ? q.last : bar.close);
    case 41: return positive(live ? q.high : bar.high);
    case 42: return positive(live ? q.low : bar.low);
    case 43: return positive(live ? q.open : bar.open);
    case 44: return positive(live ? q.prev_close : prevBarClose);
    case 45: return positive(live ? (float)q.volume : bar.volume);
    case 46: return positive(live ? q.amount : bar.amount);
    case 47: {
      const float last = live ? q.last : bar.close, pc = live ? q.prev_close : prevBarClose;
      if (!(pc > 0.0001f)) return M;
      // 10.5 against 10 gives 5; without a last price the change is 0, not missing.
      return last < 0.0001f ? 0.0f : (last - pc) / pc * 100;
    }
    case 48: {
      const float hi = live ? q.high : bar.high, lo = live ? q.low : bar.low, base = live ? q.prev_close : bar.close;
      if (!(base > 0.0001f)) return M;
      if (!(hi > 0.0001f) || !(lo > 0.0001f)) return 0.0f;
      return (hi - lo) / base * 100;
    }
    case 49: {
      // Annualised earnings need the months the report covers: none without them.
      if (index || !(total > 1) || !(s.report_months > 0.0001f)) return M;
      // 300 over 3 months with a total of 1000 gives 300 * 12 / 3 / 1000 = 1.2; a price of 24 then
      // gives 20.
      const float eps = sec(196) * 12 / s.report_months / total;
      const float price = live ? q.last : bar.close;
      if (!(eps > 0.0001f) || !(price > 0.0001f)) return M;
      return price / eps;
    }
    case 50: {
      if (index || !(circ > 1)) return M;
      const float vol = live ? (float)q.volume : bar.volume;
      return vol * s.volume_unit / (circ * 100);
    }
    case 51: {
      if (index) return M;
      if (!live && n > 5 && b >= 4) {
        long long sum = 0;
        for (int i = b - 4; i <= b; ++i) sum = (long long)((double)sum + (double)bars[i].volume);
        if (sum <= 0) return M;
        // The average includes bar b itself: volumes 100, 100, 100, 100 and 200 give 200 * 5 /
        // 600, about 1.67.
        return bar.volume * 5 / (float)sum;
      }
      const int minutes = m_tradeMinutes[s.market == 1 ? 1 : 0];
      if (minutes <= 0 || s.avg_minute_volume <= 0) return M;
      // 60000 in 120 minutes against an average of 250 a minute gives 2.
      return (float)q.volume / (float)minutes / (float)s.avg_minute_volume;
    }
    default: return M;
  }
}

// Passes w + 1 bars, so that the context rests on bar w and those before it, not on later ones.
// Null bars, w out of range or a context that cannot be computed give 0.
int CXgEngine::MatchContext(CalcInterface* engine, const security_record& s, const bar_record* bars, int count, int w,
                            int context) {
  if (!bars || w < 0 || w >= count) return 0;
  kline_context c;
  if (!KlineComputeContext(engine, s, bars, w + 1, kScreenLevels, &c)) return 0;
  return KlineContextHolds(c, context, kScreenLevels) ? 1 : 0;
}

// Needs the thread's snapshot set, since the engine gets its bars through ScreenDataIO. out->bars
// points to the engine's records, so the engine must not load other data while they are in use.
// Fewer than four bars count as no data.
bool CXgEngine::LoadSecurityData(CScreenContext& ctx, const screen_security& ss, security_data* out) const {
  if (!out) return false;
  *out = security_data{};
  bool anyKind = false;
  for (bool k : m_kindPresent) anyKind = anyKind || k;
  if (!anyKind || m_conditions.empty()) return false;
  CalcInterface* eng = ctx.Engine();
  const security_record& s = ss.sec;
  const int period = PeriodFromCommandIndex(m_periodIndex);
  const std::uint8_t adjust = m_exactAdjust ? 1 : 0;
  const int n = (int)eng->InputDataInfo(s.code, s.market, (short)period, TimeOf(m_firstDay), TimeOf(m_lastDay),
                                        adjust, 0);
  const calc_bar_record* bars = eng->GetData();
  if (!bars || n < 4) return false;
  out->bars = bars;
  out->count = n;
  // The day bars of the patterns, read once, adjusted forward.
  const CScreenSnapshot* snap = ThreadScreenSnapshot();
  if (m_kindPresent[XG_PATTERN] && snap) {
    // DayBars gives the newest days, so those after the range need room too: 100 day bars in the
    // range and 5 days after it ask for 106.
    out->days.resize((std::size_t)(n + m_daysAfterRange + 1));
    out->dayCount = snap->DayBars(ss, out->days.data(), (int)out->days.size(), 1);
  }
  return true;
}

// Several workers call this at once on the same object, so it reads the members Run prepared and
// writes to ctx and its own result. A condition left by continue keeps its initial 0, false.
CXgEngine::security_result CXgEngine::EvaluateSecurity(CScreenContext& ctx, const screen_security& ss) const {
  security_result out;
  out.rankValues.assign(m_ranks.size(), Missing());
  CalcInterface* eng = ctx.Engine();
  const security_record& s = ss.sec;
  security_data data;
  if (!LoadSecurityData(ctx, ss, &data)) return out;
  out.loaded = true;
  const calc_bar_record* bars = data.bars;
  const int n = data.count;
  const std::vector<bar_record>& days = data.days;
  const int nd = data.dayCount;
  std::vector<int> results(m_conditions.size(), 0);
  float** lines = nullptr;
  for (std::size_t ci = 0; ci < m_conditions.size(); ++ci) {
    const xg_condition& c = m_conditions[ci];
    // The decision bar: the newest bar on or before the condition's date.
    int b = -1;
    for (int i = n - 1; i >= 0; --i)
      if (DateOfBar(bars[i]) <= c.date) {
        b = i;
        break;
      }
    if (b < 0) continue;   // nothing on or before the date: false
    // The quote stands in for the decision bar when that is the newest bar loaded and no trading
    // day follows the range.
    const bool live = b == n - 1 && m_daysAfterRange == 0;
    const bool formula = c.kind == XG_INDICATOR || c.kind == XG_CONDITION || c.kind == XG_KLINE;
    bool haveLines = false;
    if (formula) {
      const int group = c.kind == XG_INDICATOR ? 0 : c.kind == XG_CONDITION ? 1 : 3;
      const tag_INDEXINFO* info = eng->GetIndexInfo(group, (long)c.index);
      if (!info || info->lineCount < 1) continue;   // no formula, or one without lines: false
      // Buffers for the lines the formula has (the others it would not write).
      lines = ctx.Lines(info->lineCount, n);
      // haveLines stays false for a condition without a formula, so its operands cannot pick up
      // lines an earlier condition left in the shared buffers.
      haveLines = eng->Calc(group, c.index, lines) == 0;
      if (!haveLines) continue;
    }
    float itemValue = Missing();
    if (c.kind == XG_DATA_ITEM) itemValue = DataItem(c, ss, bars, n, b, live);
    float patternValue = 0;
    if (c.kind == XG_PATTERN || c.left.source == 3) {
      // Decided on the day bar of the decision bar's date, in the context of the days up to it.
      int w = -1;
      const int date = DateOfBar(bars[b]);
      for (int i = nd - 1; i >= 0; --i)
        if (days[(std::size_t)i].date <= date) {
          w = i;
          break;
        }
      patternValue = w >= 0 && KlineDecidePattern(ctx.PatternEngine(), s, days.data(), nd, w, c.index) ? 1.0f : 0.0f;
    }
    // Reads an operand at bar i. A bar outside the range is missing, which lets the comparisons
    // ask for b - 1 and b - 2 without checking b first.
    auto value = [&](const xg_param& p, int i) -> float {
      if (i < 0 || i >= n) return Missing();
      switch (p.source) {
        case 0: {
          const calc_bar_record& r = bars[i];
          const float v = p.selector == 0 ? r.high : p.selector == 1 ? r.open : p.selector == 2 ? r.low : r.close;
          return v < 0.0001f ? Missing() : v;
        }
        case 1:
          if (!haveLines || p.selector < 0 || p.selector >= 50 || !lines[p.selector]) return Missing();
          return lines[p.selector][i];
        case 2: return itemValue;
        case 3: return i == b ? patternValue : 0.0f;
        case 4: return XgConstantValue(p);
        default: return Missing();
      }
    };
    // The last entry is the operand; earlier ones take no part in the decision.
    const xg_param* right = c.right.empty() ? nullptr : &c.right.back();
    auto L = [&](int i) { return value(c.left, i); };
    auto R = [&](int i) { return right ? value(*right, i) : Missing(); };
    int result = 0;
    if (c.kind == XG_INDICATOR || c.kind == XG_DATA_ITEM) {
      const int op = c.op;
      if (op >= XG_RANK_IS && op <= XG_RANK_BOTTOM) {
        // Ranking has to wait until the values of all securities are merged, so the value is just
        // kept here. A missing one leaves the security out of the ranking.
        result = kXgRankResult;
        const float v = L(b);
        for (std::size_t k = 0; k < m_ranks.size(); ++k)
          if (m_ranks[k].condition == (int)ci && !IsMissing(v)) out.rankValues[k] = v;
      } else {
        auto ok = [](std::initializer_list<float> vs) {
          for (float v : vs)
            if (IsMissing(v) || std::isnan(v)) return false;
          return true;
        };
        const float lb = L(b), l1 = L(b - 1), l2 = L(b - 2), rb = R(b), r1 = R(b - 1);
        bool t = false;
        switch (op) {
          case XG_EQUAL: t = ok({lb, rb}) && std::fabs(lb - rb) < 0.0001f; break;
          case XG_GREATER: t = ok({lb, rb}) && lb > rb; break;
          case XG_LESS: t = ok({lb, rb}) && lb < rb; break;
          // The previous bar must lie strictly on the other side: 9 against 10, then 11 against
          // 10.5, crosses up; a start at 10 against 10 does not.
          case XG_CROSS_UP: t = ok({l1, r1, lb, rb}) && l1 < r1 && lb > rb; break;
          case XG_CROSS_DOWN: t = ok({l1, r1, lb, rb}) && l1 > r1 && lb < rb; break;
          // Sets the left operand one bar back against the right operand at the decision bar: 9.8
          // before 10 is a rise.
          case XG_RISE: t = ok({l1, rb}) && l1 < rb; break;
          case XG_FALL: t = ok({l1, rb}) && l1 > rb; break;
          // The previous bar is the turning point: 10, 9, 9.5 turns up.
          case XG_TURN_UP: t = ok({l1, l2, lb}) && l1 < l2 && l1 < lb; break;
          case XG_TURN_DOWN: t = ok({l1, l2, lb}) && l1 > l2 && l1 > lb; break;
          default: t = false;
        }
        result = t ? 1 : 0;
      }
    } else {
      const float v = L(b);
      // The fraction is cut off, so 0.9 is false. The clamp precedes the cast because converting a
      // float beyond the range of int is undefined.
      result = IsMissing(v) || !std::isfinite(v) ? 0 : (int)std::clamp(v, -1e9f, 1e9f);
    }
    results[ci] = result;
  }
  // LoadSecurityData refuses an empty condition list, so results[0] exists. The loop meets it
  // again without effect, as a value combined with itself stays the same.
  int running = results[0];
  for (int r : results) running = Combine(running, r, m_combineOr);
  out.combined = running;
  return out;
}

// Applies the rank lists in turn, each to what the previous one left. Entries must be filled in
// scope order, as position decides between equal values.
void CXgEngine::ApplyRankConditions(int count, const std::int16_t* scope, std::vector<std::int16_t>* list) const {
  // Plain conditions that no security passed: nothing is ranked, the result stays empty.
  if (CountPlainConditions() > 0 && list->empty()) return;
  // The start must suit the mode: the whole scope for and, which the picks cut down, or an empty
  // list for or, which they add to.
  if (CountPlainConditions() <= 0) {
    list->clear();
    if (!m_combineOr)
      for (int i = 0; i < count; ++i)
        if (scope[i] >= 0) list->push_back(scope[i]);
  }
  for (const rank_list& r : m_ranks) {
    // Largest first; of equal values the one inserted later first.
    std::vector<std::size_t> order(r.entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (r.entries[a].first != r.entries[b].first) return r.entries[a].first > r.entries[b].first;
      return a > b;
    });
    const xg_condition& c = m_conditions[(std::size_t)r.condition];
    float nv = c.right.empty() ? 0.0f : XgConstantValue(c.right.back());
    // N is cut to a whole number; zero or less picks nothing for top and bottom.
    const int N = std::isfinite(nv) ? (int)std::clamp(nv, -1e9f, 1e9f) : 0;
    std::vector<std::int16_t> picked;
    const int total = (int)order.size();
    if (c.op == XG_RANK_IS) {
      // Ranks count from 1, and N below 1 is taken as 1; a rank beyond the entries picks nothing.
      const int k = N < 1 ? 0 : N - 1;
      if (k < total) picked.push_back(r.entries[order[(std::size_t)k]].second);
    } else if (c.op == XG_RANK_TOP) {
      for (int k = 0; k < std::min(N, total); ++k) picked.push_back(r.entries[order[(std::size_t)k]].second);
    } else {
      for (int k = 0; k < std::min(N, total); ++k)
        picked.push_back(r.entries[order[(std::size_t)(total - 1 - k)]].second);
    }
    std::vector<std::int16_t> next;
    // With picks 7, 3 and a list of 3, 5, and mode leaves 3 while or mode gives 7, 3, 5. The picks
    // keep rank order, not scope order.
    if (!m_combineOr) {
      for (std::int16_t p : picked)
        if (std::find(list->begin(), list->end(), p) != list->end()) next.push_back(p);
    } else {
      next = picked;
      for (std::int16_t p : *list)
        if (std::find(picked.begin(), picked.end(), p) == picked.end()) next.push_back(p);
    }
    *list = std::move(next);
  }
}

// Returns 1 when finished, also for an empty scope, and 0 when stopped. The members
// EvaluateSecurity reads are set before the workers start and stay unchanged until they have
// joined, so they need no lock.
int CXgEngine::Run(const CalcInterface& library, const std::int16_t* scope, int count,
                   std::vector<std::int16_t>* result, const screen_run_options& options) {
  result->clear();
  if (!scope || count <= 0) return 1;
  count = std::min(count, 6000);
  CScreenSnapshot snap;
  snap.Take(scope, count);
  for (const xg_condition& c : m_conditions)
    if (c.kind >= 0 && c.kind <= 4) m_kindPresent[c.kind] = true;
  const int period = PeriodFromCommandIndex(m_periodIndex);
  // The trading days after the range, from the main index's bars.
  {
    CScreenContext ctx(library);
    // This engine runs on the calling thread, which therefore borrows the snapshot for the block
    // and must let go of it before snap is destroyed.
    SetThreadScreenSnapshot(&snap);
    const int all = (int)ctx.Engine()->InputDataInfo("999999", 1, (short)period, (short)-1, m_exactAdjust ? 1 : 0, 0);
    const calc_bar_record* ib = ctx.Engine()->GetData();
    if (ib && all > 0) {
      int after = 0;
      // With m_lastDay 20240315 and index bars for 18, 19 and 20 March, the count is 3. A last day
      // of 0 sets no end, so nothing counts as after it.
      for (int i = all - 1; i >= 0 && DateOfBar(ib[i]) > m_lastDay && m_lastDay > 0; --i) ++after;
      m_daysAfterRange = after == all ? 0 : after;
    }
    SetThreadScreenSnapshot(nullptr);
  }
  for (int m = 0; m < 2; ++m) {
    trading_sessions ts{};
    GetDefaultSessions(m, &ts);
    m_tradeMinutes[m] = CurrentTradeMinute(ts);
  }
  // Sized before the workers start, so that each can write its own element without a lock.
  std::vector<security_result> results((std::size_t)count);
  auto work = [&](CScreenContext& ctx, int i) {
    const screen_security* s = snap.Find(scope[i]);
    if (s) results[(std::size_t)i] = EvaluateSecurity(ctx, *s);
  };
  const int done = RunScreenWorkers(library, snap, count, work, options);
  // A stopped run leaves before the merge, so the result stays empty rather than partial.
  if (done < count) return 0;
  // Merged in scope order: the selection, then the rank lists as one thread fills them.
  for (int i = 0; i < count; ++i)
    if (results[(std::size_t)i].combined == 1) result->push_back(scope[i]);
  if (m_hasRanking) {
    for (rank_list& r : m_ranks) r.entries.clear();
    // Scope order makes the outcome for equal values independent of which worker finished first.
    for (int i = 0; i < count; ++i) {
      const security_result& sr = results[(std::size_t)i];
      for (std::size_t k = 0; k < m_ranks.size() && k < sr.rankValues.size(); ++k)
        if (!IsMissing(sr.rankValues[k])) m_ranks[k].entries.push_back({sr.rankValues[k], scope[i]});
    }
    ApplyRankConditions(count, scope, result);
    for (rank_list& r : m_ranks) r.entries.clear();
  }
  return 1;
}
