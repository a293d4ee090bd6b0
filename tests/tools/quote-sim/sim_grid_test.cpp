// One market for the whole simulated day: the rise speed of the grid
// answers is the change over the speed-ranking minutes (not the day's
// change), and the server pages rank the stocks by the quotes the grid
// shows and carry the same change and volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/wire/packed_number.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_pages.h"
#include "tests/tools/quote-sim/sim_test_bytes.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kDate = 20260105;   // a Monday
constexpr int kClock = 10 * 60 + 30;

SimOptions DayOptions() {
  SimOptions o;
  o.seed = 4;
  o.date = kDate;
  o.clockMinute = kClock;
  o.dayQuotes = true;
  o.szCount = o.shCount = 100;
  return o;
}

void PutU16(Bytes& b, int v) {
  b.push_back((unsigned char)v);
  b.push_back((unsigned char)(v >> 8));
}

// A grid answer's items, in answer order: the code and the rise speed (in
// percent) of each, read past the packed fields of the item.
struct grid_item {
  std::string code;
  double riseSpeed = 0;
};
std::vector<grid_item> GridItems(const Bytes& body) {
  std::vector<grid_item> out;
  if (body.size() < 4) return out;
  const int n = body[2] | body[3] << 8;
  std::size_t at = 4;
  auto packed = [&](int count) {
    for (int i = 0; i < count && at < body.size(); ++i) {
      double v = 0;
      const int used = BufToDouble(&v, body.data() + at, (int)(body.size() - at));
      if (used <= 0) return false;
      at += (std::size_t)used;
    }
    return true;
  };
  for (int i = 0; i < n && at + 7 <= body.size(); ++i) {
    grid_item item;
    item.code.assign(reinterpret_cast<const char*>(body.data()) + at + 1, 6);
    at += 7 + 2;                          // market, code, trade count
    if (!packed(9)) break;                // last .. last volume
    at += 4;                              // amount
    if (!packed(4 + 20)) break;           // inner, outer, two more, five levels
    at += 2 + 1;                          // flags, the grid's flag
    if (!packed(3) || at + 4 > body.size()) break;
    item.riseSpeed = (std::int16_t)(body[at] | body[at + 1] << 8) * 0.01;
    out.push_back(std::move(item));
    at += 4;
  }
  return out;
}

std::vector<double> RiseSpeeds(const Bytes& body) {
  std::vector<double> out;
  for (const grid_item& i : GridItems(body)) out.push_back(i.riseSpeed);
  return out;
}

SimRequest GridRequest(unsigned short code, const std::vector<const SimSecurity*>& secs, int minutes) {
  SimRequest r;
  r.code = code;
  PutU16(r.body, code);
  if (code == 1342) {
    PutU16(r.body, minutes);
    r.body.insert(r.body.end(), 6, 0);
  }
  PutU16(r.body, (int)secs.size());
  for (const SimSecurity* s : secs) {
    r.body.push_back((unsigned char)s->market);
    r.body.insert(r.body.end(), s->code.begin(), s->code.end());
  }
  return r;
}

// The price of a day `minutes` before the clock, from its minutes.
double PriceBefore(const SimTradingDay& d, int elapsed, int minutes) {
  std::int32_t p = d.prevClose;
  for (int k = 0; k < elapsed - minutes; ++k)
    if (d.minutes[(size_t)k].tickCount) p = d.minutes[(size_t)k].close;
  return p / 100.0;
}

TEST(SimOneMarket, TheRiseSpeedIsTheChangeOverTheSpeedMinutes) {
  CQuoteSim sim(DayOptions());
  SimDayModel model(4, kDate, kClock);
  std::vector<const SimSecurity*> secs;
  for (const SimSecurity& s : sim.Market().List(1))
    if (!s.isIndex && secs.size() < 12) secs.push_back(&s);
  struct Case {
    unsigned short code;
    int minutes;
  };
  for (const Case c : {Case{1315, 5}, Case{1342, 5}, Case{1342, 1}, Case{1342, 30}}) {
    SimReply reply;
    ASSERT_TRUE(sim.Answer(GridRequest(c.code, secs, c.minutes), &reply));
    const std::vector<double> speeds = RiseSpeeds(reply.bodies.at(0));
    ASSERT_EQ(secs.size(), speeds.size()) << c.code;
    int unlikeTheChange = 0;
    for (std::size_t i = 0; i < secs.size(); ++i) {
      const SimSecurity& s = *secs[i];
      const double before = PriceBefore(model.Today(s), 60, c.minutes);
      EXPECT_NEAR((s.last - before) / before * 100.0, speeds[i], 0.006) << s.code << " " << c.minutes;
      unlikeTheChange += std::fabs(speeds[i] - (s.last - s.prevClose) / s.prevClose * 100.0) > 0.01;
    }
    EXPECT_GT(unlikeTheChange, (int)secs.size() / 2) << c.minutes;
  }
}

// The securities list's volume per minute of the past days is what the
// simulated day trades: the volume ratio of a stock at the close is near 1.
TEST(SimOneMarket, TheVolumeRatioComesOutNearOne) {
  SimOptions o = DayOptions();
  o.clockMinute = 15 * 60 + 30;
  CQuoteSim sim(o);
  int stocks = 0, near = 0;
  for (int m = 0; m < 2; ++m)
    for (const SimSecurity& s : sim.Market().List(m)) {
      if (s.isIndex) continue;
      ++stocks;
      ASSERT_GT(s.avgMinuteVolume, 0) << s.code;
      const double ratio = s.volume / kSimDayMinutes / s.avgMinuteVolume;
      near += ratio > 0.5 && ratio < 2.0;
    }
  ASSERT_GT(stocks, 100);
  EXPECT_GT(near, stocks * 9 / 10);
}

std::vector<std::string> GridItemCodes(const Bytes& body) {
  std::vector<std::string> out;
  for (const grid_item& i : GridItems(body)) out.push_back(i.code);
  return out;
}

// A sorted page ranks the A shares by the figure of its column as the grid
// computes it beside them (量比, 委比, 委量差, 每笔均量, 换手%, 流通股本 and
// 流通市值 ranked them by the day's change).
TEST(SimOneMarket, ASortedPageRanksByTheFigureOfItsColumn) {
  CQuoteSim sim(DayOptions());
  // 换手%, 流通股本 and 流通市值 from the tradable shares of the base table.
  const std::map<std::string, SimFinance> finance = MakeFinanceTable(sim.Market(), sim.Options().seed);
  const auto Tradable = [&](const SimSecurity& s) { return finance.at(std::to_string(s.market) + s.code).tradable; };
  const int minutes = sim.Day().TradeMinutes();
  const auto levels = [](const SimSecurity& s, bool ratio) {
    double d = 0, sum = 0;
    for (int k = 0; k < 5; ++k) {
      d += s.bidVol[k] - s.askVol[k];
      sum += s.bidVol[k] + s.askVol[k];
    }
    return ratio ? (sum > 0 ? d * 100 / sum : 0) : d;
  };
  struct Case {
    int column;
    std::function<double(const SimSecurity&)> value;
  };
  const Case cases[] = {
      {35, [&](const SimSecurity& s) { return s.volume / minutes / s.avgMinuteVolume; }},
      {18, [&](const SimSecurity& s) { return levels(s, true); }},
      {22, [&](const SimSecurity& s) { return levels(s, false); }},
      {48, [&](const SimSecurity& s) { return s.tradeCount > 0 ? s.volume / s.tradeCount : 0; }},
      {36, [&](const SimSecurity& s) { return s.volume / Tradable(s); }},
      {37, [&](const SimSecurity& s) { return Tradable(s); }},
      {38, [&](const SimSecurity& s) { return SimQuotePrice(s) * Tradable(s); }},
  };
  for (const Case& c : cases) {
    SimRequest req;
    req.code = 1341;
    for (int v : {1341, 6, c.column, 0, 40, 1, 5, 0, 0, 0}) PutU16(req.body, v);   // category 6, rows 0..39, descending
    SimReply reply;
    ASSERT_TRUE(sim.Answer(req, &reply)) << c.column;
    const std::vector<std::string> codes = GridItemCodes(reply.bodies.at(0));
    ASSERT_EQ(40u, codes.size()) << c.column;
    std::vector<double> values, changes;
    for (const std::string& code : codes) {
      const SimSecurity* s = sim.Market().Find(code[0] == '6' ? 1 : 0, code);
      ASSERT_NE(nullptr, s) << code;
      ASSERT_GT(s->avgMinuteVolume, 0) << code;
      values.push_back(c.value(*s));
      changes.push_back((s->last - s->prevClose) / s->prevClose);
    }
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend())) << "column " << c.column << ": the page is out of order";
    EXPECT_FALSE(std::is_sorted(changes.rbegin(), changes.rend())) << "column " << c.column << " gives the order of the change";
    // No A share outside the page ranks above its last row.
    int higher = 0;
    for (int m = 0; m < 2; ++m)
      for (const SimSecurity& s : sim.Market().List(m))
        if (SimInCategory(s, 6) && std::find(codes.begin(), codes.end(), s.code) == codes.end())
          higher += c.value(s) > values.back() + 1e-9;
    EXPECT_EQ(0, higher) << "column " << c.column;
  }
}

// Rows of one section of a page file: code, change, volume.
struct PageRow {
  std::string code;
  double change = 0, volume = 0;
};
std::vector<PageRow> Section(const std::string& file, const char* title) {
  std::vector<PageRow> rows;
  const std::string mark = "#$#" + Utf8ToGbk(title) + "\n";
  const std::size_t at = file.find(mark);
  if (at == std::string::npos) return rows;
  std::istringstream in(file.substr(at + mark.size()));
  std::string line;
  std::getline(in, line);   // the header
  while (std::getline(in, line) && line.rfind("#$#", 0) != 0) {
    std::vector<std::string> f;
    std::size_t p = 0;
    for (std::size_t q; (q = line.find('|', p)) != std::string::npos; p = q + 1) f.push_back(line.substr(p, q - p));
    f.push_back(line.substr(p));
    if (f.size() != 5) break;
    rows.push_back({f[0], std::stod(f[3]), std::stod(f[4])});
  }
  return rows;
}

TEST(SimOneMarket, TheServerPagesRankTheQuotesOfTheDay) {
  CQuoteSim sim(DayOptions());
  sim.Market().AddMove(SimMove{1, "600000", 9.5, 0, 3000});
  sim.Market().Step();
  const auto files = SimPageFiles(sim.Market());
  ASSERT_FALSE(files.empty());
  const std::string& rank = files[0].second;
  struct Case {
    const char* title;
    int market;   // -1 both
    bool byVolume;
    std::size_t rows;
  };
  for (const Case c : {Case{"沪市涨幅", 1, false, 20}, Case{"深市涨幅", 0, false, 20}, Case{"两市成交", -1, true, 20}}) {
    const std::vector<PageRow> rows = Section(rank, c.title);
    ASSERT_EQ(c.rows, rows.size()) << c.title;
    std::vector<double> all;
    for (int m = 0; m < 2; ++m)
      for (const SimSecurity& s : sim.Market().List(m))
        if (!s.isIndex && (c.market < 0 || c.market == m))
          all.push_back(c.byVolume ? s.volume : (s.last - s.prevClose) / s.prevClose * 100.0);
    std::sort(all.rbegin(), all.rend());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const SimSecurity* s = nullptr;
      for (int m = 0; m < 2 && !s; ++m)
        if (c.market < 0 || c.market == m) s = sim.Market().Find(m, rows[i].code);
      ASSERT_NE(nullptr, s) << rows[i].code;
      EXPECT_NEAR((s->last - s->prevClose) / s->prevClose * 100.0, rows[i].change, 0.006) << rows[i].code;
      EXPECT_DOUBLE_EQ(s->volume, rows[i].volume) << rows[i].code;
      EXPECT_NEAR(all[i], c.byVolume ? rows[i].volume : rows[i].change, 0.006) << c.title << " row " << i;
    }
  }
  // The lifted 浦发银行 is on the Shanghai page at its quote's change.
  const std::vector<PageRow> sh = Section(rank, "沪市涨幅");
  const auto pf = std::find_if(sh.begin(), sh.end(), [](const PageRow& r) { return r.code == "600000"; });
  ASSERT_NE(sh.end(), pf);
  EXPECT_NEAR(9.5, pf->change, 0.01);
}

using simtest::FileRequest;

// The page archive is made when its size and digest are asked for; its
// chunks come from that copy while the market moves on.
TEST(SimOneMarket, APageDownloadStaysWholeWhileTheQuotesMove) {
  SimOptions o;   // the random walk: every step moves the quotes
  o.szCount = o.shCount = 100;
  CQuoteSim sim(o);
  SimReply info;
  ASSERT_TRUE(sim.Answer(FileRequest(709, "zhb.zip"), &info));
  std::int32_t size = 0;
  std::memcpy(&size, info.bodies.at(0).data(), 4);
  ASSERT_GT(size, 100);
  const std::string made = SimInfoArchive(sim.Market());   // the quotes the archive was made from
  ASSERT_EQ((std::size_t)size, made.size());
  for (int i = 0; i < 3; ++i) sim.Market().Step();
  std::string got;
  while ((std::int32_t)got.size() < size) {
    SimReply chunk;
    ASSERT_TRUE(sim.Answer(FileRequest(1721, "zhb.zip", (std::int32_t)got.size(), 1000), &chunk));
    std::int32_t n = 0;
    std::memcpy(&n, chunk.bodies.at(0).data(), 4);
    ASSERT_GT(n, 0);
    got.append(reinterpret_cast<const char*>(chunk.bodies[0].data()) + 4, (std::size_t)n);
    sim.Market().Step();
  }
  EXPECT_EQ(made, got);
  EXPECT_NE(made, SimInfoArchive(sim.Market()));   // the market moved meanwhile
}

}  // namespace
