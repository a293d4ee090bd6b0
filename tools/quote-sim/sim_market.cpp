// Synthetic securities and their random walk.
#include "tools/quote-sim/sim_market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "net/wire/packed_number.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/sim_sectors.h"

void PutU8(std::vector<unsigned char>& out, int v) { out.push_back((unsigned char)v); }
void PutU16(std::vector<unsigned char>& out, int v) {
  out.push_back((unsigned char)v);
  out.push_back((unsigned char)(v >> 8));
}
void PutI32(std::vector<unsigned char>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)((std::uint32_t)v >> (8 * i)));
}
void PutF32(std::vector<unsigned char>& out, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  PutI32(out, (std::int32_t)u);
}
void PutText(std::vector<unsigned char>& out, const std::string& s, std::size_t field) {
  for (std::size_t i = 0; i < field; ++i) out.push_back(i < s.size() ? (unsigned char)s[i] : 0);
}
void PutPacked(std::vector<unsigned char>& out, double v) {
  unsigned char b[kMaxPackedNumberBytes];
  const int n = DoubleToBuf(b, v);
  out.insert(out.end(), b, b + n);
}

namespace {

const char* const kFirst[] = {"华", "中", "东", "金", "长", "天", "海", "新", "国", "宏",
                              "大", "南", "万", "光", "恒", "信", "正", "安", "联", "泰"};
const char* const kSecond[] = {"发", "通", "方", "科", "城", "山", "达", "能", "电", "源",
                               "建", "丰", "银", "明", "远", "盛", "和", "力", "创", "元"};
const char* const kSuffix[] = {"股份", "科技", "控股", "集团", "实业", "能源", "药业", "A"};

int Pow10(int n) {
  int v = 1;
  while (n-- > 0) v *= 10;
  return v;
}

double RoundTo(double v, int decimals) {
  const double f = Pow10(decimals);
  return std::round(v * f) / f;
}

// The indexes of each exchange, listed first: Shenzhen's component, SME and
// ChiNext indexes; Shanghai's composite (999999, as the terminal's status
// line asks for it) and the CSI 300.
struct SimIndex {
  const char* code;
  const char* name;
  double prevClose;
};
const SimIndex kSzIndexes[] = {{"399001", "深证成指", 10500.0}, {"399005", "中小板指", 6500.0}, {"399006", "创业板指", 2100.0}};
const SimIndex kShIndexes[] = {{"999999", "上证指数", 3200.0}, {"000300", "沪深300", 4000.0}};
// The indexes of the A and B shares of each exchange follow its stocks. They
// are made of their category's securities (SimIndexCategory) and take no draw
// of the seed, so every stock keeps the draws and the place it had.
struct SimClassIndex {
  SimIndex index;
  int category;
};
const SimClassIndex kSzClassIndexes[] = {{{"399002", "成份A指", 11200.0}, 2}, {{"399003", "成份B指", 1150.0}, 3}};
const SimClassIndex kShClassIndexes[] = {{{"999998", "A股指数", 3350.0}, 0}, {{"999997", "B股指数", 260.0}, 1}};
// The B shares of each exchange take the last stock places when an exchange
// lists enough securities (Shenzhen's in Hong Kong dollars, Shanghai's in US
// dollars with three decimals).
constexpr int kSimBShares = 3;
const char* const kSzBCodes[kSimBShares] = {"200002", "200011", "200012"};
const char* const kShBCodes[kSimBShares] = {"900901", "900902", "900903"};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Well-known stocks keep their real names, so a user finds them by their
// initials (PFYH for 浦发银行) as on a live server; every other stock gets a
// synthetic name.
struct SimKnownName {
  int market;
  const char* code;
  const char* name;
};
const SimKnownName kKnownNames[] = {
    {0, "000001", "平安银行"}, {0, "000002", "万科A"},    {0, "000063", "中兴通讯"}, {0, "000333", "美的集团"},
    {0, "000651", "格力电器"}, {0, "000858", "五粮液"},   {0, "002415", "海康威视"}, {0, "002594", "比亚迪"},
    {1, "600000", "浦发银行"}, {1, "600009", "上海机场"}, {1, "600016", "民生银行"}, {1, "600028", "中国石化"},
    {1, "600030", "中信证券"}, {1, "600036", "招商银行"}, {1, "600048", "保利发展"}, {1, "600050", "中国联通"},
    {1, "600104", "上汽集团"}, {1, "600276", "恒瑞医药"}, {1, "600519", "贵州茅台"}, {1, "600900", "长江电力"},
    {1, "601318", "中国平安"}, {1, "601398", "工商银行"}, {1, "601857", "中国石油"}, {1, "601988", "中国银行"},
    {1, "601939", "建设银行"},
};

const char* KnownName(int market, const std::string& code) {
  for (const SimKnownName& k : kKnownNames)
    if (k.market == market && code == k.code) return k.name;
  return nullptr;
}

}  // namespace

SimMarket::SimMarket(std::uint32_t seed, int szCount, int shCount) : m_rng(seed) {
  Build(0, szCount);
  Build(1, shCount);
}

void SimMarket::Build(int market, int count) {
  std::vector<SimSecurity>& list = market == 0 ? m_sz : m_sh;
  // The indexes first, then stocks, the B shares and the indexes of the A
  // and B shares; Shanghai ends with one fund of 3 decimals.
  const SimIndex* const indexes = market == 0 ? kSzIndexes : kShIndexes;
  const int indexCount = market == 0 ? (int)std::size(kSzIndexes) : (int)std::size(kShIndexes);
  const SimClassIndex* const classIndexes = market == 0 ? kSzClassIndexes : kShClassIndexes;
  const int classCount = market == 0 ? (int)std::size(kSzClassIndexes) : (int)std::size(kShClassIndexes);
  const int fund = market == 1 ? count - 1 : -1;
  const int firstClass = count - classCount - (market == 1 ? 1 : 0);
  const int bShares = count >= 50 ? kSimBShares : 0;
  const int firstB = firstClass - bShares;
  std::uniform_real_distribution<double> price(3.0, 60.0);
  std::uniform_int_distribution<int> pick(0, 19), suffix(0, 7), vol(500, 50000);
  for (int i = 0; i < count; ++i) {
    SimSecurity s;
    s.market = market;
    const bool classIndex = i >= firstClass && i != fund;
    if (i < indexCount || classIndex) {
      const SimIndex& x = classIndex ? classIndexes[i - firstClass].index : indexes[i];
      s.code = x.code;
      s.nameGbk = Utf8ToGbk(x.name);
      s.isIndex = true;
      s.prevClose = x.prevClose;
    } else if (i == fund) {
      s.code = "510050";
      s.nameGbk = Utf8ToGbk("50ETF");
      s.decimals = 3;
      s.prevClose = 2.5;
    } else {
      char code[16];
      const int n = i - indexCount;
      if (market == 0) std::snprintf(code, sizeof code, "%06d", n < 150 ? 1 + n : 2001 + (n - 150));
      else std::snprintf(code, sizeof code, "%06d", 600000 + n);
      s.code = code;
      // The synthetic name is drawn even for a known stock, so that the walk
      // of every seed stays what it was.
      // Drawn one at a time, last part first: the operands of one sum would
      // be drawn in the compiler's order, and the names differ between builds.
      const int last = suffix(m_rng);
      const int second = pick(m_rng);
      const int first = pick(m_rng);
      std::string utf8 = std::string(kFirst[first]) + kSecond[second] + kSuffix[last];
      if (const char* known = KnownName(market, s.code)) utf8 = known;
      s.prevClose = RoundTo(price(m_rng), 2);
      if (i >= firstB) {
        s.code = (market == 0 ? kSzBCodes : kShBCodes)[i - firstB];
        utf8 = std::string(kFirst[first]) + kSecond[second] + "Ｂ股";
        if (market == 1) s.decimals = 3;
        s.prevClose = market == 0 ? RoundTo(s.prevClose / 4.0, 2) : RoundTo(s.prevClose / 40.0, 3);
      }
      s.nameGbk = Utf8ToGbk(utf8).substr(0, 8);
    }
    s.last = s.open = s.high = s.low = s.prevClose;
    // A class index takes no draw (see above).
    s.avgMinuteVolume = classIndex ? 2000 : vol(m_rng) / 10;
    // A stock's past minutes traded about what the simulated day trades (one
    // to five trades a minute of up to 300 lots each), so its volume ratio
    // (量比) comes out near 1 as on a quiet day.
    if (!s.isIndex) s.avgMinuteVolume = 360 + s.avgMinuteVolume % 180;
    s.baseVersion = (short)(1 + i % 3);
    s.gbbqVersion = (short)(i % 4 == 0 ? 0 : 1 + i % 2);
    list.push_back(s);
  }
  if (market == 1) SimPlaceAhShares(list, [](const std::string& code) { return KnownName(1, code) != nullptr; });
}

int SimIndexCategory(const SimSecurity& s) {
  if (!s.isIndex) return -1;
  if (SimIsComposite(s)) return 10;   // every security of the exchange
  for (const SimClassIndex& x : s.market == 0 ? kSzClassIndexes : kShClassIndexes)
    if (s.code == x.index.code) return x.category;
  return -1;
}

bool SimIsComposite(const SimSecurity& s) {
  return s.isIndex && s.code == (s.market == 0 ? "399001" : "999999");
}

int SimAmountClass(const SimSecurity& s) {
  if (s.isIndex || SimInCategory(s, 6) || SimInCategory(s, 7)) return -1;
  if (StartsWith(s.code, s.market == 1 ? "58" : "03")) return kSimWarrantAmount;
  if (SimInCategory(s, 9)) return kSimFundAmount;
  if (StartsWith(s.code, s.market == 1 ? "01" : "10")) return kSimDebtAmount;
  if (StartsWith(s.code, "1")) return kSimBondAmount;
  return kSimOtherAmount;
}

bool SimMarket::IndexMembers(const SimSecurity& index, std::vector<SimSecurity>* members) const {
  const int category = SimIndexCategory(index);
  if (category < 0) return false;
  members->clear();
  for (const SimSecurity& s : List(index.market))
    if (SimInCategory(s, category)) members->push_back(s);
  return true;
}

void SimMarket::SumClassAmounts(std::vector<SimSecurity>& list) const {
  double sums[5] = {};
  for (const SimSecurity& s : list) {
    const int c = SimAmountClass(s);
    if (c >= 0) sums[c] += s.amount;
  }
  for (SimSecurity& x : list)
    if (SimIsComposite(x)) std::copy(std::begin(sums), std::end(sums), x.classAmount);
}

SimSecurity* SimMarket::Find(int market, const std::string& code) {
  std::vector<SimSecurity>& list = market == 0 ? m_sz : m_sh;
  for (SimSecurity& s : list)
    if (s.code == code) return &s;
  return nullptr;
}

bool ParseSimMove(const std::string& text, SimMove* out) {
  SimMove m;
  char code[16] = {};
  int market = -1, after = 0, lots = 3000;
  double percent = 0;
  const int n = std::sscanf(text.c_str(), "%d:%15[0-9A-Za-z]:%lf:%d:%d", &market, code, &percent, &after, &lots);
  if (n < 3 || market < 0 || market > 1 || std::strlen(code) != 6 || after < 0 || lots < 1) return false;
  if (percent < -50 || percent > 50) return false;
  m.market = market;
  m.code = code;
  m.percent = percent;
  m.after = after;
  m.lots = lots;
  *out = m;
  return true;
}

void SimMarket::AddMove(const SimMove& move) {
  std::lock_guard<std::mutex> lock(m_moveLock);
  m_moves.push_back(MoveState{move, 0});
}

void SimMarket::NoteServed(const SimSecurity& s) {
  std::lock_guard<std::mutex> lock(m_moveLock);
  for (MoveState& m : m_moves)
    if (m.move.market == s.market && m.move.code == s.code) ++m.served;
}

int SimMarket::ServedCount(int market, const std::string& code) const {
  std::lock_guard<std::mutex> lock(m_moveLock);
  for (const MoveState& m : m_moves)
    if (m.move.market == market && m.move.code == code) return m.served;
  return 0;
}

void SimMarket::ApplyMoves(SimSecurity& s) {
  std::lock_guard<std::mutex> lock(m_moveLock);
  for (const MoveState& m : m_moves) {
    if (m.move.market != s.market || m.move.code != s.code || m.served < m.move.after) continue;
    const double price = RoundTo(s.prevClose * (1.0 + m.move.percent / 100.0), s.decimals);
    const double tick = 1.0 / Pow10(s.decimals);
    s.last = price;
    if (s.open <= 0) s.open = s.prevClose;
    if (price > s.high || s.high <= 0) s.high = price;
    if (price < s.low || s.low <= 0) s.low = price;
    s.lastVolume = m.move.lots;
    if (s.volume < m.move.lots) s.volume = m.move.lots;
    if (s.tradeCount < 2) s.tradeCount = 2;
    for (int k = 0; k < 5; ++k) {
      s.bid[k] = RoundTo(price - tick * (k + 1), s.decimals);
      s.ask[k] = RoundTo(price + tick * (k + 1), s.decimals);
      s.bidVol[k] = s.askVol[k] = 50;
    }
  }
}

bool SimMarket::MoveTheDay(const SimSecurity& s) {
  std::lock_guard<std::mutex> lock(m_moveLock);
  bool taken = false;
  for (MoveState& m : m_moves) {
    if (m.taken || m.move.market != s.market || m.move.code != s.code || m.served < m.move.after) continue;
    const double price = RoundTo(s.prevClose * (1.0 + m.move.percent / 100.0), s.decimals);
    m.taken = m_moveHandler(s, price, m.move.lots);
    taken = taken || m.taken;
  }
  return taken;
}

double SimMarket::RiseSpeed(const SimSecurity& s, int minutes) const {
  double before = s.prevClose;
  if (m_priceBefore) before = m_priceBefore(s, minutes);
  else if (s.steps > 0) before = s.recent[s.steps >= 5 ? s.steps % 5 : 0];
  if (before <= 0 || s.last <= 0) return 0;
  return (s.last - before) / before * 100.0;
}

void SimMarket::Step() {
  std::normal_distribution<double> move(0.0, 0.002);
  std::uniform_int_distribution<int> lot(1, 300);
  for (std::vector<SimSecurity>* list : {&m_sz, &m_sh}) {
    for (SimSecurity& s : *list) {
      s.recent[s.steps % 5] = s.last;
      ++s.steps;
      if (m_dayStep) {
        m_dayStep(s);
        // A move the day takes is in its quote from now on.
        if (!s.isIndex && m_moveHandler && MoveTheDay(s)) m_dayStep(s);
        else if (!s.isIndex && !m_moveHandler) ApplyMoves(s);
        continue;
      }
      if (s.isIndex) continue;
      double next = s.last * (1.0 + move(m_rng));
      const double limit = s.prevClose * 0.1;
      if (next > s.prevClose + limit) next = s.prevClose + limit;
      if (next < s.prevClose - limit) next = s.prevClose - limit;
      next = RoundTo(next, s.decimals);
      s.last = next;
      if (next > s.high) s.high = next;
      if (next < s.low) s.low = next;
      s.lastVolume = lot(m_rng);
      s.volume += s.lastVolume;
      s.amount += s.lastVolume * s.volumeUnit * next;
      (lot(m_rng) % 2 ? s.outer : s.inner) += s.lastVolume;
      ++s.tradeCount;
      const double tick = 1.0 / Pow10(s.decimals);
      for (int k = 0; k < 5; ++k) {
        s.bid[k] = RoundTo(next - tick * (k + 1), s.decimals);
        s.ask[k] = RoundTo(next + tick * (k + 1), s.decimals);
        s.bidVol[k] = lot(m_rng);
        s.askVol[k] = lot(m_rng);
      }
      ApplyMoves(s);
    }
    // Index j of the exchange follows the mean change of every (j + 1)-th
    // stock, and trades what they trade; the composite follows every
    // security, an index of the A or B shares the securities of its category. Its book carries the breadth:
    // the advancing and declining stocks in the first level, those up or
    // down by more than 5 % in the second, the rest of each in the third.
    int j = 0;
    for (SimSecurity& x : *list) {
      if (!x.isIndex) continue;
      const int category = SimIndexCategory(x);
      double sumChange = 0, volume = 0, amount = 0, lastVolume = 0;
      int n = 0, p = 0, up = 0, down = 0, strongUp = 0, strongDown = 0;
      for (const SimSecurity& s : *list) {
        if (category >= 0 ? !SimInCategory(s, category) : s.isIndex || p++ % (j + 1) != 0) continue;
        ++n;
        volume += s.volume;
        amount += s.amount;
        lastVolume += s.lastVolume;
        // A stock with no last price (the call auction) neither rises nor falls.
        if (s.last < 0.0001) continue;
        sumChange += s.last / s.prevClose - 1.0;
        if (s.last > s.prevClose) ++up;
        if (s.last < s.prevClose) ++down;
        if (s.last > s.prevClose * 1.05) ++strongUp;
        if (s.last < s.prevClose * 0.95) ++strongDown;
      }
      if (category < 0 || category == 10) ++j;   // the composite is index 0's rule
      if (!m_dayStep) {   // the day step set the index's own quote
        const double next = RoundTo(x.prevClose * (1.0 + (n ? sumChange / n : 0)), x.decimals);
        x.last = next;
        if (next > x.high) x.high = next;
        if (next < x.low) x.low = next;
        x.lastVolume = lastVolume;
        x.volume = volume;
        x.amount = amount;
        ++x.tradeCount;
        for (int k = 0; k < 5; ++k) {
          x.bid[k] = RoundTo(next - 0.01 * (k + 1), x.decimals);
          x.ask[k] = RoundTo(next + 0.01 * (k + 1), x.decimals);
        }
      }
      x.bidVol[0] = up;
      x.askVol[0] = down;
      x.bidVol[1] = strongUp;
      x.askVol[1] = strongDown;
      x.bidVol[2] = up - strongUp;
      x.askVol[2] = down - strongDown;
      x.bidVol[3] = x.askVol[3] = x.bidVol[4] = x.askVol[4] = 0;
    }
    SumClassAmounts(*list);
  }
}

void SimMarket::AppendListEntry(std::vector<unsigned char>& out, const SimSecurity& s) const {
  PutText(out, s.code, 6);
  PutU16(out, s.volumeUnit);
  PutText(out, s.nameGbk, 8);
  PutI32(out, s.avgMinuteVolume);
  PutU8(out, s.decimals);
  PutF32(out, (float)s.prevClose);
  PutU16(out, s.baseVersion);
  PutU16(out, s.gbbqVersion);
}

double PriceDivisor(const SimSecurity& s) { return s.decimals <= 2 ? 100.0 : Pow10(s.decimals); }

void SimMarket::AppendQuoteHead(std::vector<unsigned char>& out, const SimSecurity& s) {
  const double div = PriceDivisor(s);
  auto diff = [&](double v) { PutPacked(out, std::round((v - s.last) * div)); };
  PutU8(out, s.market);
  PutText(out, s.code, 6);
  PutU16(out, s.tradeCount & 0xFFFF);
  PutPacked(out, std::round(s.last * div));
  diff(s.prevClose);
  diff(s.open);
  diff(s.high);
  diff(s.low);
}

void SimMarket::AppendIndexLevelPrices(std::vector<unsigned char>& out, const SimSecurity& s, int k) {
  // Bid prices 1-3: funds, bonds, government bonds; ask prices 1-2:
  // warrants, the others. Each in 10,000 yuan.
  static const int kBidClass[5] = {kSimFundAmount, kSimBondAmount, kSimDebtAmount, -1, -1};
  static const int kAskClass[5] = {kSimWarrantAmount, kSimOtherAmount, -1, -1, -1};
  auto put = [&](int c) { PutPacked(out, c < 0 ? 0.0 : std::round(s.classAmount[c] / 10000.0)); };
  put(kBidClass[k]);
  put(kAskClass[k]);
}

void SimMarket::AppendQuoteItem(std::vector<unsigned char>& out, const SimSecurity& s, bool fiveLevels,
                                bool withTail) const {
  const double div = PriceDivisor(s);
  auto diff = [&](double v) { PutPacked(out, std::round((v - s.last) * div)); };
  AppendQuoteHead(out, s);
  PutPacked(out, 0);                                            // read and not kept
  if (s.isIndex) PutPacked(out, 0); else diff(s.last);          // byte 28
  PutPacked(out, s.volume);
  PutPacked(out, s.lastVolume);
  PutF32(out, (float)s.amount);
  PutPacked(out, s.inner);
  PutPacked(out, s.outer);
  PutPacked(out, 0);                                            // tick change
  PutPacked(out, 0);                                            // byte 56
  const int levels = fiveLevels ? 5 : 3;
  for (int k = 0; k < levels; ++k) {
    if (s.isIndex) {
      AppendIndexLevelPrices(out, s, k);
    } else {
      diff(s.bid[k]);
      diff(s.ask[k]);
    }
    PutPacked(out, s.bidVol[k]);
    PutPacked(out, s.askVol[k]);
  }
  PutU16(out, 0);   // flags
  if (withTail) {
    PutI32(out, s.tradeCount);
    PutF32(out, 0.0f);
  }
}
