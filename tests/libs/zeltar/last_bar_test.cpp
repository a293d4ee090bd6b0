// The newest bars that decide a formula's value on the last bar: the count
// the engine gives, and the value on the newest bars alone against the value
// on the whole history, to the bit, on exact and on rounding inputs.
#include "tests/libs/zeltar/zeltar_test_util.h"

#include "libs/zeltar/zeltar_internal.h"

namespace {

struct LastBarCase {
  const char* text;
  int bars;   // -1: the whole history
};

const LastBarCase kLastBarCases[] = {
    {"CROSS(MA(C,P1),MA(C,P2));", 11},
    {"MA(C,5);", 5},
    {"REF(C,3)>C;", 4},
    {"HHV(H,20)=H;", 20},
    {"COUNT(C>REF(C,1),10)>=7;", 11},
    {"MA(MA(C,5),10)>C;", 14},
    {"LONGCROSS(MA(C,5),MA(C,10),3);", 13},
    {"EVERY(C>O,3) AND EXIST(V>MA(V,5),4);", 8},
    {"MA((C-O)/O*1000,7)>0.1;", 7},
    {"X:=SUM(V,P1*2);MA(V,P2)>X/10;", 10},
    {"CROSS(MA(V,P1),MA(V,P2));", 11},
    {"MA(V,P2)-MA(V,P1);", 10},
    {"SUM(V*(C-O),P2);", 10},
    {"MAX(C,REF(C,P1+1))-LLV(L,P2);", 10},
    {"SUM(C,0)>1;", -1},
    {"EMA(C,12)>C;", -1},
    {"BARSCOUNT(C)>10;", -1},
    {"MA(C,BARSLAST(C>O)+1)>C;", -1},
    {"C>REF(C,1) AND CURRBARSCOUNT<5;", -1},
    {"HHV(H,0)=H;", -1},
};

// A random walk whose volumes' sums round in double: huge in the older
// half, a few tiny ones, one of them among the newest bars; a few flat bars.
std::vector<calc_bar_record> RoundingWalk(int n, unsigned seed) {
  std::vector<calc_bar_record> bars = ztest::RandomWalk(n, seed);
  for (int i = 0; i < n; i += 37) bars[(std::size_t)i].close = bars[(std::size_t)i].open;
  for (int i = n - 3; i >= 0; i -= 53) bars[(std::size_t)i].volume *= 1e-7f;
  for (int i = 0; i < n / 2; ++i) bars[(std::size_t)i].volume *= 1e9f;
  return bars;
}

bool SameBits(float a, float b) {
  return (IsZeltarMissing(a) && IsZeltarMissing(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ZeltarLastBar, TheNewestBarsGiveTheWholeHistorysLastValue) {
  CalcInterface e;
  for (const LastBarCase& c : kLastBarCases) {
    ZeltarFormula f;
    f.group = ZELTAR_GROUP_CONDITION;
    f.name = std::string("LB") + std::to_string(e.GetIndexNum(ZELTAR_GROUP_CONDITION));
    f.text = c.text;
    for (auto [name, value] : {std::pair{"P1", 5.0f}, std::pair{"P2", 10.0f}}) {
      ZeltarParam p;
      p.name = name;
      p.minValue = 0;
      p.maxValue = 1000;
      p.defValue = value;
      f.params.push_back(p);
    }
    std::string err;
    const long no = e.SetFormula(ZELTAR_GROUP_CONDITION, -1, f, &err);
    ASSERT_GE(no, 0) << c.text << ": " << err;
    const int want = e.BarsForLastValue(ZELTAR_GROUP_CONDITION, no, 4);
    EXPECT_EQ(want, c.bars) << c.text;
    if (want < 1) continue;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      const std::vector<calc_bar_record> all = seed % 2 ? RoundingWalk(600, seed) : ztest::RandomWalk(600, seed);
      float last[2];
      for (int pass = 0; pass < 2; ++pass) {
        const int n = pass == 0 ? (int)all.size() : want;
        e.InputData("600000", 1, 4, all.data() + all.size() - (std::size_t)n, (short)n, 0, 0);
        float* out = e.Allocfloat((short)n);
        float* outs[50] = {out};
        ASSERT_EQ(e.Calc(ZELTAR_GROUP_CONDITION, no, outs), 0) << c.text;
        last[pass] = out[n - 1];
        e.Freefloat(out);
      }
      EXPECT_TRUE(SameBits(last[0], last[1])) << c.text << " seed " << seed << ": " << last[0] << " != " << last[1];
    }
  }
}

// A window's average is the same to the bit wherever the series starts: on
// values whose sums round and behind a leading run of missing values.
TEST(ZeltarLastBar, AWindowsAverageDoesNotDependOnWhereTheSeriesStarts) {
  std::vector<float> x(900);
  unsigned s = 7;
  for (std::size_t i = 0; i < x.size(); ++i) {
    s = s * 1103515245u + 12345u;
    x[i] = (float)((s >> 8) % 100000) * (i % 3 ? 1e-4f : 1e3f);
  }
  for (int lead : {0, 3}) {
    std::vector<float> y = x;
    for (int i = 0; i < lead; ++i) y[(std::size_t)i] = ztest::M();
    for (int w : {1, 5, 20, 250}) {
      std::vector<float> whole(y.size()), part(y.size());
      zeltar::SeriesMA(y.data(), (int)y.size(), w, whole.data());
      for (int from : {1, 17, 400}) {
        const int m = (int)y.size() - from;
        zeltar::SeriesMA(y.data() + from, m, w, part.data());
        for (int i = w - 1; i < m; ++i)
          ASSERT_TRUE(SameBits(part[(std::size_t)i], whole[(std::size_t)(i + from)]))
              << "lead " << lead << " w " << w << " from " << from << " bar " << i;
      }
    }
  }
}

}  // namespace
