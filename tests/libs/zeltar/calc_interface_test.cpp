// The engine's interface: the formula record at its offsets, lookups, data
// input through a fake data callback, float buffers, Calc failures and the
// user's library file.
#include "tests/libs/zeltar/zeltar_test_util.h"
#include "platform/core/gbk.h"
#include "tests/support/unprivileged.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

template <class T>
T ReadAt(const void* rec, std::size_t off) {
  T v;
  std::memcpy(&v, static_cast<const char*>(rec) + off, sizeof v);
  return v;
}

std::string TextAt(const void* rec, std::size_t off) { return std::string(static_cast<const char*>(rec) + off); }

class TempDir {
public:
  TempDir() {
    char tmpl[] = "/tmp/zeltar_test_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string withSlash() const { return path_ + "/"; }

private:
  std::string path_;
};

TEST(ZeltarRecord, FieldsAtTheirOffsets) {
  CalcInterface e;
  long no = e.GetIndexNo(0, "MACD");
  ASSERT_GE(no, 0);
  const tag_INDEXINFO* r = e.GetIndexInfo(0, no);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ReadAt<std::int16_t>(r, 0), no);
  EXPECT_EQ(ReadAt<std::uint8_t>(r, 2), 0);
  EXPECT_EQ(TextAt(r, 3), "MACD");
  EXPECT_EQ(TextAt(r, 17), "\xC6\xBD\xBB\xAC\xD2\xEC\xCD\xAC\xC6\xBD\xBE\xF9\xCF\xDF");   // 平滑异同平均线 in GBK
  EXPECT_EQ(ReadAt<std::uint8_t>(r, 72), 3);                                                 // SHORT LONG MID
  EXPECT_EQ(TextAt(r, 73), "SHORT");
  EXPECT_FLOAT_EQ(ReadAt<float>(r, 89), 2.0f);    // minimum
  EXPECT_FLOAT_EQ(ReadAt<float>(r, 93), 200.0f);  // maximum
  EXPECT_FLOAT_EQ(ReadAt<float>(r, 97), 1.0f);    // step
  EXPECT_FLOAT_EQ(ReadAt<float>(r, 101), 12.0f);  // default
  for (int p = 0; p < 12; ++p) {
    EXPECT_FLOAT_EQ(ReadAt<float>(r, 105 + 4 * p), 12.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(r, 105 + 80 + 4 * p), 26.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(r, 105 + 160 + 4 * p), 9.0f);
  }
  EXPECT_EQ(ReadAt<std::uint8_t>(r, 1353), 3);
  EXPECT_EQ(TextAt(r, 1354), "DIF");
  EXPECT_EQ(ReadAt<std::int32_t>(r, 1354 + 16), ZELTAR_LINE_PLAIN);
  EXPECT_EQ(TextAt(r, 1354 + 2 * 28), "MACD");
  EXPECT_EQ(ReadAt<std::int32_t>(r, 1354 + 2 * 28 + 16), ZELTAR_LINE_COLORSTICK);
  EXPECT_EQ(ReadAt<std::int32_t>(r, 1354 + 2 * 28 + 20), ZELTAR_NO_COLOR);
  EXPECT_EQ(ReadAt<std::int32_t>(r, 1354 + 2 * 28 + 24), 1);
  EXPECT_EQ(ReadAt<std::uint8_t>(r, 2755), 1);   // one reference line at 0
  EXPECT_FLOAT_EQ(ReadAt<float>(r, 2756), 0.0f);
  EXPECT_EQ(ReadAt<std::uint8_t>(r, 2800), 0);   // no password
  EXPECT_EQ(ReadAt<std::int32_t>(r, 2836), 0);
  const char* note = r->note;   // packed fields are read by value
  const char* paramText = r->paramText;
  ASSERT_NE(note, nullptr);
  EXPECT_GT(std::strlen(note), 0u);
  ASSERT_NE(paramText, nullptr);
  EXPECT_NE(std::string(paramText).find("Param#3"), std::string::npos);

  // Line styles, colours and widths of other formulas.
  const tag_INDEXINFO* vol = e.GetIndexInfo(0, "VOL");
  ASSERT_NE(vol, nullptr);
  EXPECT_EQ(ReadAt<std::int32_t>(vol, 1354 + 16), ZELTAR_LINE_VOLSTICK);
  const tag_INDEXINFO* sar = e.GetIndexInfo(0, "SAR");
  ASSERT_NE(sar, nullptr);
  EXPECT_EQ(ReadAt<std::uint8_t>(sar, 68), ZELTAR_FLAG_MAIN | ZELTAR_FLAG_PRICEDOTS);
  const tag_INDEXINFO* ma = e.GetIndexInfo(0, "MA");
  ASSERT_NE(ma, nullptr);
  EXPECT_EQ(ReadAt<std::uint8_t>(ma, 68) & ZELTAR_FLAG_MAIN, ZELTAR_FLAG_MAIN);
  const tag_INDEXINFO* equ = e.GetIndexInfo(0, "EQUVOL");
  ASSERT_NE(equ, nullptr);
  EXPECT_EQ(ReadAt<std::uint8_t>(equ, 2), ZELTAR_GROUP_SPECIAL);
  EXPECT_EQ(ReadAt<std::uint8_t>(equ, 1353), 0);
  EXPECT_EQ(ReadAt<std::int32_t>(equ, 2836), 0);
}

TEST(ZeltarRecord, EveryNameTheTerminalUsesIsKnown) {
  CalcInterface e;
  const char* group0[] = {"MACD", "DMI", "DMA", "FSL", "TRIX", "BRAR", "CR",  "VR",   "OBV",  "ASI",  "EMV",
                          "VOL-KIV", "RSI", "WR", "SAR", "KDJ", "CCI", "ROC", "MTM", "BOLL", "PSY", "MCST",
                          "MA", "MA2", "VOL", "EXPMA", "BIAS", "ZXNH", "EQUVOL", "EQUK", "CAN", "OX", "OXHL",
                          "TPO", "TBL", "TOW"};
  for (const char* n : group0) {
    const tag_INDEXINFO* r = e.GetIndexInfo(0, n);
    ASSERT_NE(r, nullptr) << n;
    EXPECT_EQ(r->state & ZELTAR_STATE_BADCOMPILE, 0) << n;
    EXPECT_EQ(TextAt(r, 3), n);
  }
  // The condition formulas of the signal screening (GBK names).
  const char* group1[] = {"BIAS\xC2\xF2\xC8\xEB", "SAR\xC2\xF2\xC8\xEB", "KDJ\xC2\xF2\xC8\xEB",
                          "RSI\xC2\xF2\xC8\xEB",  "MACD\xC2\xF2\xC8\xEB", "MTM\xC2\xF2\xC8\xEB"};   // ...买入
  for (const char* n : group1) EXPECT_GE(e.GetIndexNo(1, n), 0) << n;
  for (int g = 0; g < ZELTAR_GROUP_COUNT; ++g) {
    EXPECT_GT(e.GetIndexNum(g), 0) << g;
    for (long i = 0; i < e.GetIndexNum(g); ++i) {
      const tag_INDEXINFO* r = e.GetIndexInfo(g, i);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->state & ZELTAR_STATE_BADCOMPILE, 0) << g << " " << r->name;
      EXPECT_EQ(+r->number, i);
    }
  }
  EXPECT_EQ(e.GetIndexInfo(0, "NOSUCH"), nullptr);
  EXPECT_EQ(e.GetIndexNo(0, "NOSUCH"), -1);
  EXPECT_EQ(e.GetIndexNo(0, nullptr), -1);
  EXPECT_EQ(e.GetIndexNo(0, "macd"), e.GetIndexNo(0, "MACD"));   // names ignore ASCII case
  EXPECT_EQ(e.GetIndexInfo(0, -1L), nullptr);
  EXPECT_EQ(e.GetIndexInfo(0, e.GetIndexNum(0)), nullptr);
  EXPECT_EQ(e.GetIndexInfo(4, 0L), nullptr);
  EXPECT_EQ(e.GetIndexNum(7), 0);
  // The indexing operator: one array of 2840-byte records.
  tag_INDEXINFO* all = e[0];
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(&all[3], e.GetIndexInfo(0, 3L));
  EXPECT_EQ(e[9], nullptr);
  // Types for the chooser.
  ASSERT_GT(e.GetTypeNum(), 0);
  EXPECT_GT(std::strlen(e.GetTypeName(0)), 0u);
  EXPECT_STREQ(e.GetTypeName(-1), "");
  EXPECT_STREQ(e.GetTypeName((int)e.GetTypeNum()), "");
  EXPECT_EQ(e.GetTreeInfo(nullptr, 0, -1), 0);
}

TEST(ZeltarBuffers, AllocHoldsPlanesAndIsMissing) {
  CalcInterface e;
  for (short n : {0, 1, 10, 1000}) {
    float* p = e.Allocfloat(n);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 6 * n + 1; ++i) ASSERT_TRUE(IsZeltarMissing(p[i])) << n << " " << i;
    e.Freefloat(p);
  }
  EXPECT_EQ(e.Allocfloat(-1), nullptr);
  e.Freefloat(nullptr);   // harmless
  float own[4];
  e.Freefloat(own);       // not ours: ignored
  float* p = e.Allocfloat(3);
  e.Freefloat(p);
  e.Freefloat(p);         // a second release is ignored too
  std::uint32_t bits;
  float m = ZeltarMissing();
  std::memcpy(&bits, &m, 4);
  EXPECT_EQ(bits, 0xF8F8F8F8u);
}

TEST(ZeltarCalc, FailuresComeBackAsMinusOne) {
  CalcInterface e;
  auto bars = ztest::BarsFromCloses({1, 2, 3, 4, 5});
  e.InputData("000001", 0, 4, bars.data(), 5, 0, 0);
  std::vector<float*> outs(50, nullptr);
  outs[0] = e.Allocfloat(5);
  EXPECT_EQ(e.Calc(0, 99999, outs.data()), -1);
  EXPECT_EQ(e.Calc(0, -1, outs.data()), -1);
  EXPECT_EQ(e.Calc(8, 0, outs.data()), -1);
  EXPECT_EQ(e.Calc(0, e.GetIndexNo(0, "MACD"), nullptr), -1);
  // Null output entries are skipped, buffers not from Allocfloat are not written.
  std::vector<float*> none(50, nullptr);
  EXPECT_EQ(e.Calc(0, e.GetIndexNo(0, "MACD"), none.data()), 0);
  std::vector<float> foreign(100, 7.0f);
  std::vector<float*> mixed(50, nullptr);
  mixed[0] = foreign.data();
  EXPECT_EQ(e.Calc(0, e.GetIndexNo(0, "MACD"), mixed.data()), 0);
  EXPECT_FLOAT_EQ(foreign[0], 7.0f);
  // A buffer smaller than the input is filled as far as it reaches.
  e.Freefloat(outs[0]);
  outs[0] = e.Allocfloat(0);
  EXPECT_EQ(e.Calc(0, e.GetIndexNo(0, "MACD"), outs.data()), 0);
  EXPECT_FLOAT_EQ(outs[0][0], 0.0f);   // DIF of the first bar
  // A formula that did not compile, a deleted and a disabled one.
  ZeltarFormula bad;
  bad.name = "BAD";
  bad.text = "X:MA(C,;";
  std::string err;
  long no = e.SetFormula(0, -1, bad, &err);
  ASSERT_GE(no, 0);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(e.GetIndexInfo(0, no)->state & ZELTAR_STATE_BADCOMPILE, ZELTAR_STATE_BADCOMPILE);
  EXPECT_EQ(e.Calc(0, no, outs.data()), -1);
  ZeltarFormula off;
  off.name = "OFF";
  off.text = "X:C;";
  off.disabled = true;
  no = e.SetFormula(0, -1, off, &err);
  EXPECT_EQ(e.GetIndexInfo(0, no)->state & ZELTAR_STATE_DISABLED, ZELTAR_STATE_DISABLED);
  EXPECT_EQ(e.Calc(0, no, outs.data()), -1);
  long ma = e.GetIndexNo(0, "MA");
  EXPECT_EQ(e.DeleteFormula(0, ma), 1);
  EXPECT_EQ(e.GetIndexNo(0, "MA"), -1);   // a deleted formula is not found by name
  EXPECT_EQ(e.GetIndexInfo(0, ma)->state & ZELTAR_STATE_DELETED, ZELTAR_STATE_DELETED);
  EXPECT_EQ(e.Calc(0, ma, outs.data()), -1);
  e.Freefloat(outs[0]);
}

TEST(ZeltarCalc, TradingSystemsFillOnlyTheFourSignalArrays) {
  // Back tests hand exactly four arrays; a system with further lines must not read past them.
  CalcInterface e;
  ZeltarFormula f;
  f.name = "SYS5";
  f.text = "ENTERLONG:CROSS(C,MA(C,2)); EXITLONG:CROSS(MA(C,2),C); EXTRA:C;";
  std::string err;
  long no = e.SetFormula(ZELTAR_GROUP_SYSTEM, -1, f, &err);
  ASSERT_GE(no, 0);
  ASSERT_TRUE(err.empty()) << err;
  EXPECT_EQ(+e.GetIndexInfo(ZELTAR_GROUP_SYSTEM, no)->lineCount, 5);
  auto bars = ztest::BarsFromCloses({3, 2, 1, 2, 3, 2, 1});
  ASSERT_EQ(e.InputData("600000", 1, 4, bars.data(), 7, 0, 0), 7);
  float* outs[4];
  for (float*& o : outs) o = e.Allocfloat(7);
  EXPECT_EQ(e.Calc(ZELTAR_GROUP_SYSTEM, no, outs), 0);
  EXPECT_FLOAT_EQ(outs[0][3], 1.0f);   // close 2 crosses above MA 1.5
  EXPECT_FLOAT_EQ(outs[1][5], 1.0f);   // close 2 falls below MA 2.5
  EXPECT_FLOAT_EQ(outs[2][3], 0.0f);   // EXITSHORT not written: 0
  for (float* o : outs) e.Freefloat(o);
}

TEST(ZeltarRecord, UsageNoteIsNullWhenThereIsNone) {
  CalcInterface e;
  const char* withNote = e.GetIndexInfo(0, "MACD")->note;
  ASSERT_NE(withNote, nullptr);
  EXPECT_GT(std::strlen(withNote), 0u);
  const tag_INDEXINFO* r = e.GetIndexInfo(ZELTAR_GROUP_CONDITION, Utf8ToGbk("MA金叉").c_str());   // names are GBK
  ASSERT_NE(r, nullptr);
  const char* without = r->note;
  EXPECT_EQ(without, nullptr);
}

TEST(ZeltarCalc, NoBarsAndShortSeries) {
  CalcInterface e;
  std::vector<float*> outs(50, nullptr);
  for (int k = 0; k < 3; ++k) outs[(std::size_t)k] = e.Allocfloat(10);
  long macd = e.GetIndexNo(0, "MACD");
  EXPECT_EQ(e.Calc(0, macd, outs.data()), 0);   // nothing handed in yet
  EXPECT_EQ(e.InputData("000001", 0, 4, nullptr, 10, 0, 0), 0);
  EXPECT_EQ(e.m_pData, nullptr);
  EXPECT_EQ(e.Calc(0, macd, outs.data()), 0);
  auto bars = ztest::BarsFromCloses({5});
  EXPECT_EQ(e.InputData("000001", 0, 4, bars.data(), 0, 0, 0), 0);
  EXPECT_EQ(e.InputData("000001", 0, 4, bars.data(), -3, 0, 0), 0);
  EXPECT_EQ(e.InputData("000001", 0, 4, bars.data(), 1, 0, 0), 1);
  // Every built-in formula on one bar and on no bar: no crash.
  for (int g = 0; g < ZELTAR_GROUP_COUNT; ++g) {
    for (long i = 0; i < e.GetIndexNum(g); ++i) {
      e.InputData("000001", 0, 4, bars.data(), 1, 0, 0);
      EXPECT_EQ(e.Calc(g, i, outs.data()), 0) << g << " " << i;
      e.InputData(nullptr, 0, 4, nullptr, 0, 0, 0);
      EXPECT_EQ(e.Calc(g, i, outs.data()), 0) << g << " " << i;
    }
  }
  for (float* p : outs) e.Freefloat(p);
}

// ---- the data callback ----
struct FakeHost {
  static inline int calls = 0;
  static inline int lastCount = 0;
  static inline std::uint8_t lastAdjust = 0;
  static inline std::uintptr_t lastExtra = 0;
  static inline int barsAvailable = 8;
  static inline bool lie = false;   // deliver more than asked

  static std::int32_t IO(char* code, std::int16_t market, std::int16_t type, void* buffer, std::int16_t count,
                         tag_NTime from, tag_NTime, std::uint8_t adjust, std::uintptr_t extra) {
    ++calls;
    lastCount = count;
    lastAdjust = adjust;
    lastExtra = extra;
    if (std::strcmp(code, "600000") != 0 || market != 1) return -1;
    if (type >= 0 && type <= 11) {
      int avail = barsAvailable;
      if (from.year) avail = 3;   // a dated request
      if (count < 0) return avail;
      if (!buffer) return 0;
      int n = std::min<int>(count, avail);
      auto* out = static_cast<calc_bar_record*>(buffer);
      for (int i = 0; i < n; ++i) out[i] = ztest::Bar(20240101 + i, 10.0f + i, 11.0f + i, 9.0f + i, 10.0f + i, 1000.0f);
      return lie ? count + 100 : n;
    }
    if (type == 103) {   // capital: (total, float) per date
      auto* out = static_cast<float*>(buffer);
      int n = extra ? count : 1;
      for (int i = 0; i < n; ++i) {
        out[2 * i] = 1e8f;
        out[2 * i + 1] = 5e7f;
      }
      return 1;
    }
    if (type == 102) {   // quote: previous close 9.5, last 10.5
      auto* q = static_cast<unsigned char*>(buffer);
      float p = 9.5f, l = 10.5f;
      std::memcpy(q + 4, &p, 4);
      std::memcpy(q + 20, &l, 4);
      return 1;
    }
    if (type == 105) {   // finance: total shares at 61
      auto* b = static_cast<unsigned char*>(buffer);
      float z = 2e8f;
      std::memcpy(b + 61, &z, 4);
      return 1;
    }
    return 0;
  }
};

TEST(ZeltarInput, PullsBarsThroughTheCallback) {
  CalcInterface e;
  EXPECT_EQ(e.InputDataInfo("600000", 1, 4, -1, 1, 0), 0);   // no callback yet
  EXPECT_EQ(e.RegisterDataIO(&FakeHost::IO), 1);
  FakeHost::calls = 0;
  EXPECT_EQ(e.InputDataInfo("600000", 1, 4, -1, 1, 100), 8);
  EXPECT_EQ(FakeHost::calls, 2);   // the size, then the bars
  EXPECT_EQ(FakeHost::lastAdjust, 1);
  EXPECT_EQ(FakeHost::lastExtra, 100u);
  ASSERT_NE(e.m_pData, nullptr);
  EXPECT_EQ(e.GetData(), e.m_pData);
  EXPECT_FLOAT_EQ(e.m_pData[7].close, 17.0f);
  EXPECT_EQ(e.InputDataInfo("600000", 1, 4, 5, 0, 0), 5);
  EXPECT_EQ(FakeHost::lastCount, 5);
  tag_NTime from{}, to{};
  from.year = 2024;
  from.month = 1;
  from.day = 1;
  to.year = 2024;
  to.month = 2;
  to.day = 1;
  EXPECT_EQ(e.InputDataInfo("600000", 1, 4, from, to, 1, 0), 3);
  EXPECT_EQ(e.InputDataInfo("999999", 1, 4, -1, 1, 0), 0);   // unknown security
  EXPECT_EQ(e.m_pData, nullptr);
  FakeHost::lie = true;
  EXPECT_EQ(e.InputDataInfo("600000", 1, 4, 4, 0, 0), 4);   // never more than asked for
  FakeHost::lie = false;
  // Data words the callback serves.
  e.InputDataInfo("600000", 1, 4, -1, 0, 0);
  ztest::RunResult r = ztest::Run(e, "A:CAPITAL;B:TOTALCAPITAL;Q:DYNAINFO(7)-DYNAINFO(3);F:FINANCE(1);T:VOL/CAPITAL;",
                                  std::vector<calc_bar_record>(e.m_pData, e.m_pData + 8));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FLOAT_EQ(r.out[0][3], 5e7f);
  EXPECT_FLOAT_EQ(r.out[1][3], 1e8f);
  EXPECT_FLOAT_EQ(r.out[2][0], 1.0f);
  EXPECT_FLOAT_EQ(r.out[3][0], 2e8f);
  EXPECT_FLOAT_EQ(r.out[4][0], 1000.0f / 5e7f);
}

TEST(ZeltarInput, ParameterSlotFollowsThePeriod) {
  EXPECT_EQ(ZeltarPeriodSlot(7), 0);
  EXPECT_EQ(ZeltarPeriodSlot(0), 1);
  EXPECT_EQ(ZeltarPeriodSlot(3), 4);
  EXPECT_EQ(ZeltarPeriodSlot(4), 5);
  EXPECT_EQ(ZeltarPeriodSlot(6), 7);
  EXPECT_EQ(ZeltarPeriodSlot(11), 11);
  EXPECT_EQ(ZeltarPeriodSlot(99), 5);
  CalcInterface e;
  long ma = e.GetIndexNo(0, "MA");
  tag_INDEXINFO* r = e.GetIndexInfo(0, ma);
  r->params[0].value[ZeltarPeriodSlot(4)] = 2;   // day bars: MA1 over 2 bars
  r->params[0].value[ZeltarPeriodSlot(7)] = 3;   // one-minute bars: over 3
  auto bars = ztest::BarsFromCloses({1, 2, 3, 4});
  std::vector<float*> outs(50, nullptr);
  for (int k = 0; k < 4; ++k) outs[(std::size_t)k] = e.Allocfloat(4);
  e.InputData("600000", 1, 4, bars.data(), 4, 0, 0);
  ASSERT_EQ(e.Calc(0, ma, outs.data()), 0);
  EXPECT_FLOAT_EQ(outs[0][3], 3.5f);
  e.InputData("600000", 1, 7, bars.data(), 4, 0, 0);
  ASSERT_EQ(e.Calc(0, ma, outs.data()), 0);
  EXPECT_FLOAT_EQ(outs[0][3], 3.0f);
  for (float* p : outs) e.Freefloat(p);
}

// ---- the user's library ----
TEST(ZeltarLibrary, UserFormulasSurviveARestart) {
  TempDir dir;
  long no;
  {
    CalcInterface e;
    ASSERT_EQ(e.Init("/nonexistent/", dir.withSlash().c_str(), "", ""), 1);
    ZeltarFormula f;
    f.name = "MYMA";
    f.desc = "我的均线";
    f.text = "M1:MA(C,N),COLORRED,LINETHICK2;";
    f.params.push_back({"N", 1, 100, 1, 7});
    f.refLines = {50};
    f.password = "secret";
    f.note = "line 1\nline 2";
    std::string err;
    no = e.SetFormula(0, -1, f, &err);
    ASSERT_GE(no, 0) << err;
    EXPECT_TRUE(err.empty()) << err;
    e.GetIndexInfo(0, no)->params[0].value[5] = 9;   // a host changes the day value
    // Changing a built-in and deleting another.
    ZeltarFormula macd;
    ASSERT_EQ(e.GetFormula(0, e.GetIndexNo(0, "MACD"), &macd), 1);
    EXPECT_TRUE(macd.builtin);
    macd.text = "DIF:EMA(C,SHORT)-EMA(C,LONG);";
    ASSERT_GE(e.SetFormula(0, e.GetIndexNo(0, "MACD"), macd, &err), 0);
    ASSERT_EQ(e.DeleteFormula(0, e.GetIndexNo(0, "CR")), 1);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/zeltar.fml"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/zeltar.fml.tmp"));
  {
    CalcInterface e;
    ASSERT_EQ(e.Init("/nonexistent/", dir.withSlash().c_str(), "", ""), 1);
    EXPECT_EQ(e.GetIndexNo(0, "MYMA"), no);
    const tag_INDEXINFO* r = e.GetIndexInfo(0, no);
    EXPECT_EQ(TextAt(r, 17), "\xCE\xD2\xB5\xC4\xBE\xF9\xCF\xDF");   // 我的均线 in GBK
    EXPECT_FLOAT_EQ(+r->params[0].value[5], 9.0f);
    EXPECT_FLOAT_EQ(+r->params[0].value[4], 7.0f);
    EXPECT_EQ(+r->lines[0].color, 0x0000FF);
    EXPECT_EQ(+r->lines[0].width, 2);
    EXPECT_EQ(+r->refLineCount, 1);
    EXPECT_NE(r->password[0], 0);
    EXPECT_EQ(DecodeFormulaPassword(r->password), "secret");
    const char* note = r->note;
    EXPECT_STREQ(note, "line 1\nline 2");
    EXPECT_EQ(+e.GetIndexInfo(0, "MACD")->lineCount, 1);
    EXPECT_EQ(e.GetIndexNo(0, "CR"), -1);
    // Restoring the built-ins brings MACD and CR back and keeps MYMA.
    EXPECT_EQ(e.RestoreBuiltins(-1), 1);
    EXPECT_EQ(+e.GetIndexInfo(0, "MACD")->lineCount, 3);
    EXPECT_GE(e.GetIndexNo(0, "CR"), 0);
    EXPECT_EQ(e.GetIndexNo(0, "MYMA"), no);
  }
}

TEST(ZeltarLibrary, BadEditsAreRefused) {
  CalcInterface e;
  std::string err;
  ZeltarFormula f;
  f.text = "X:C;";
  struct Bad {
    const char* name;
    const char* param;
  } bads[] = {{"", nullptr}, {"TWO WORDS", nullptr}, {"ABCDEFGHIJKLMNOP", nullptr}, {"MACD", nullptr},
              {"OK1", "1N"}, {"OK2", ""}};
  for (const Bad& b : bads) {
    ZeltarFormula g = f;
    g.name = b.name;
    if (b.param) g.params.push_back({b.param, 0, 10, 1, 5});
    EXPECT_EQ(e.SetFormula(0, -1, g, &err), -1) << b.name;
    EXPECT_FALSE(err.empty());
  }
  ZeltarFormula range = f;
  range.name = "RANGE1";
  range.params.push_back({"N", 10, 1, 1, 5});
  EXPECT_EQ(e.SetFormula(0, -1, range, &err), -1);
  EXPECT_EQ(e.SetFormula(5, -1, f, &err), -1);
  EXPECT_EQ(e.SetFormula(0, 5000, f, &err), -1);
}

TEST(ZeltarLibrary, AnUnreadableFileIsSetAside) {
  TempDir dir;
  {
    std::ofstream out(dir.path() + "/zeltar.fml");
    out << "garbage that is not a library\n#FORMULA x\n";
  }
  CalcInterface e;
  ASSERT_EQ(e.Init("/", dir.withSlash().c_str(), "", ""), 1);
  EXPECT_GE(e.GetIndexNo(0, "MACD"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/zeltar.fml.bad"));
  EXPECT_EQ(e.Init(nullptr, nullptr, nullptr, nullptr), 0);
}

// Each damaged library is kept under a name of its own: a second damaged
// start does not replace the copy of the first, and the engine names the
// copy so the terminal can tell the user where it is.
TEST(ZeltarLibrary, EveryDamagedLibraryKeepsItsOwnCopy) {
  TempDir dir;
  const std::string file = dir.path() + "/zeltar.fml";
  const char* const damaged[] = {"first damaged library\n#FORMULA x\n", "second damaged library\n#FORMULA y\n"};
  const char* const copies[] = {"zeltar.fml.bad", "zeltar.fml.bad1"};
  for (int i = 0; i < 2; ++i) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << damaged[i];
    }
    CalcInterface e;
    ASSERT_EQ(e.Init("/", dir.withSlash().c_str(), "", ""), 1);
    EXPECT_EQ(e.DamagedLibraryMovedTo(), dir.withSlash() + copies[i]);
    EXPECT_EQ(e.LibraryKeptUnwritten(), 0);
  }
  for (int i = 0; i < 2; ++i) {
    std::ifstream in(dir.path() + "/" + copies[i], std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), damaged[i]) << copies[i];
  }
  CalcInterface clean;
  ASSERT_EQ(clean.Init("/", dir.withSlash().c_str(), "", ""), 1);
  EXPECT_EQ(clean.DamagedLibraryMovedTo(), "");
}

// A library the user made read-only: a formula added in the run is kept in
// memory, the write says it failed, and the file keeps its bytes.
TEST(ZeltarLibrary, AReadOnlyLibraryIsNotReplaced) {
  TempDir dir;
  const std::string file = dir.path() + "/zeltar.fml";
  {
    CalcInterface e;
    ASSERT_EQ(e.Init("/", dir.withSlash().c_str(), "", ""), 1);
    ASSERT_EQ(e.SaveFormulas(), 1);
  }
  auto bytes = [&file] {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string before = bytes();
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  CalcInterface e;
  ASSERT_EQ(e.Init("/", dir.withSlash().c_str(), "", ""), 1);
  ZeltarFormula f;
  f.name = "MYMA";
  f.text = "M1:MA(C,5);";
  std::string err;
  EXPECT_GE(e.SetFormula(0, -1, f, &err), 0);
  EXPECT_EQ(e.SaveFailed(), 1);
  EXPECT_EQ(e.SaveIfChanged(), 0);
  EXPECT_TRUE(bytes() == before) << bytes().size() << " bytes";
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A library that is there but cannot be read (mode 000 for a user without
// rights to it) is left as it is: the run has the built-ins and writes
// nothing over the user's formulas, neither at exit nor on a save.
TEST(ZeltarLibrary, AnUnreadableLibraryIsNeverWritten) {
  TempDir dir;
  const std::string file = dir.path() + "/zeltar.fml";
  {
    std::ofstream out(file, std::ios::binary);
    out << "the user's formulas";
  }
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(file.c_str(), 0);
  const std::string userPath = dir.withSlash();
  auto run = [userPath]() -> std::string {
    std::FILE* probe = std::fopen((userPath + "zeltar.fml").c_str(), "rb");
    std::string r = probe ? "readable;" : "unreadable;";
    if (probe) std::fclose(probe);
    CalcInterface e;
    r += e.Init("/", userPath.c_str(), "", "") == 1 ? "init;" : "no-init;";
    r += e.GetIndexNo(0, "MACD") >= 0 ? "builtins;" : "";
    r += "save=" + std::to_string(e.SaveFormulas()) + ";";
    r += "kept=" + std::to_string(e.LibraryKeptUnwritten()) + ";";
    return r;
  };
  const std::string result = RunUnprivileged(run);
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(result, "unreadable;init;builtins;save=0;kept=1;");
  std::ifstream in(file, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_TRUE(kept.str() == "the user's formulas") << kept.str().size() << " bytes";
  EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
}

// A formula library changed by a program whose engine lives in a static
// object (destroyed at exit, after the thread's converters) is on disk after
// a normal exit, and the exit does not crash.
TEST(ZeltarLibrary, AChangedLibraryIsOnDiskAfterANormalExit) {
  TempDir dir;
  const std::string userPath = dir.withSlash();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct Engine {
      CalcInterface calc;
    };
    static Engine engine;
    if (engine.calc.Init("/", userPath.c_str(), "", "") != 1) std::_Exit(3);
    ZeltarFormula f;
    f.name = "MYMA";
    f.desc = "我的均线";
    f.text = "M1:MA(C,5);";
    std::string err;
    if (engine.calc.SetFormula(0, -1, f, &err) < 0) std::_Exit(4);
    (void)Utf8ToGbk("先转换一次");   // the thread's converter exists before the exit
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::ifstream in(userPath + "zeltar.fml", std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_NE(kept.str().find(Utf8ToGbk("我的均线")), std::string::npos) << kept.str().size() << " bytes";
  CalcInterface again;
  ASSERT_EQ(again.Init("/", userPath.c_str(), "", ""), 1);
  EXPECT_GE(again.GetIndexNo(0, "MYMA"), 0);
}

// A folder that takes no new files: the library keeps its old bytes, the
// engine says the write failed and keeps the change for a later write.
TEST(ZeltarLibrary, AFailedWriteKeepsTheOldLibraryAndSaysSo) {
  TempDir dir;
  const std::string file = dir.path() + "/zeltar.fml";
  {
    CalcInterface e;
    ASSERT_EQ(e.Init("/", dir.withSlash().c_str(), "", ""), 1);
    ASSERT_EQ(e.SaveFormulas(), 1);
    EXPECT_EQ(e.SaveFailed(), 0);
    EXPECT_EQ(e.SaveIfChanged(), 1);   // nothing new
  }
  std::string before;
  {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    before = ss.str();
  }
  ASSERT_FALSE(before.empty());
  ::chmod(dir.path().c_str(), 0555);
  const std::string userPath = dir.withSlash();
  const std::string result = RunUnprivileged([userPath]() -> std::string {
    CalcInterface e;
    std::string r = e.Init("/", userPath.c_str(), "", "") == 1 ? "init;" : "no-init;";
    ZeltarFormula f;
    f.name = "MYMA";
    f.text = "M1:MA(C,5);";
    std::string err;
    const long no = e.SetFormula(0, -1, f, &err);   // stored in memory, the write fails
    r += no >= 0 ? "stored;" : "refused;";
    r += "failed=" + std::to_string(e.SaveFailed()) + ";";
    r += "again=" + std::to_string(e.SaveIfChanged()) + ";";
    r += e.GetIndexNo(0, "MYMA") == no ? "kept;" : "lost;";
    return r;
  });
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(result, "init;stored;failed=1;again=0;kept;");
  std::ifstream in(file, std::ios::binary);
  std::stringstream after;
  after << in.rdbuf();
  EXPECT_TRUE(after.str() == before) << after.str().size() << " bytes";
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string(), "zeltar.fml");
}

}  // namespace

namespace zeltar {
std::uint32_t BlowfishInitialWord(int index);
void BlowfishKeyedEncrypt(const unsigned char* key, int keyLen, std::uint32_t* l, std::uint32_t* r);
}  // namespace zeltar

namespace {

TEST(ZeltarPassword, CipherTablesAndRoundTrip) {
  // The initial tables are the hexadecimal digits of pi.
  EXPECT_EQ(zeltar::BlowfishInitialWord(0), 0x243F6A88u);
  EXPECT_EQ(zeltar::BlowfishInitialWord(1), 0x85A308D3u);
  EXPECT_EQ(zeltar::BlowfishInitialWord(17), 0x8979FB1Bu);
  EXPECT_EQ(zeltar::BlowfishInitialWord(18), 0xD1310BA6u);          // S0[0]
  EXPECT_EQ(zeltar::BlowfishInitialWord(18 + 1023), 0x3AC372E6u);   // S3[255]
  // A published vector: key and plaintext all zero.
  const unsigned char key[8] = {};
  std::uint32_t l = 0, r = 0;
  zeltar::BlowfishKeyedEncrypt(key, 8, &l, &r);
  EXPECT_EQ(l, 0x4EF99745u);
  EXPECT_EQ(r, 0x6198DD78u);

  char block[20];
  EncodeFormulaPassword("", block);
  for (char c : block) EXPECT_EQ(c, 0);
  EXPECT_EQ(DecodeFormulaPassword(block), "");
  for (const char* pw : {"a", "secret", "12345678901234", "密码"}) {
    EncodeFormulaPassword(pw, block);
    EXPECT_NE(block[0], 0) << pw;                      // a first byte of 0 would read as "no password"
    EXPECT_NE(std::string(block, 6), std::string(pw).substr(0, 6));   // not in the clear
    EXPECT_EQ(DecodeFormulaPassword(block), pw);
  }
  EncodeFormulaPassword("123456789012345678", block);   // cut to 14 bytes
  EXPECT_EQ(DecodeFormulaPassword(block), "12345678901234");
}

}  // namespace

// The bar fields a formula reads: those of its data words (SAR reads the
// highs and lows, the capital by date reads the dates); every field for a
// formula the engine does not know or could not compile.
TEST(ZeltarCalc, BarFieldsReadAreThoseOfTheFormulasWords) {
  CalcInterface e;
  struct Case {
    const char* text;
    std::uint32_t fields;
  } cases[] = {
      {"X:CROSS(MA(C,5),MA(C,10));", ZELTAR_FIELD_CLOSE},
      {"X:BARPOS>3 AND CURRBARSCOUNT<9 AND ISLASTBAR;", 0u},
      {"X:O>REF(H,1) OR L<1;", ZELTAR_FIELD_OPEN | ZELTAR_FIELD_HIGH | ZELTAR_FIELD_LOW},
      {"X:VOL>AMOUNT;", ZELTAR_FIELD_VOLUME | ZELTAR_FIELD_AMOUNT},
      {"X:ADVANCE>DECLINE;", ZELTAR_FIELD_COUNTS},
      {"X:SAR(10,2,20);", ZELTAR_FIELD_HIGH | ZELTAR_FIELD_LOW},
      {"X:DATE>1240101 AND C>1;", ZELTAR_FIELD_TIME | ZELTAR_FIELD_CLOSE},
      {"X:CAPITAL>0;", ZELTAR_FIELD_TIME},
  };
  for (const Case& c : cases) {
    ZeltarFormula f;
    f.group = ZELTAR_GROUP_CONDITION;
    f.name = "FIELDS" + std::to_string(e.GetIndexNum(ZELTAR_GROUP_CONDITION));
    f.text = c.text;
    std::string err;
    const long no = e.SetFormula(ZELTAR_GROUP_CONDITION, -1, f, &err);
    ASSERT_GE(no, 0) << c.text << ": " << err;
    EXPECT_EQ(e.BarFieldsRead(ZELTAR_GROUP_CONDITION, no), c.fields) << c.text;
  }
  EXPECT_EQ(e.BarFieldsRead(ZELTAR_GROUP_CONDITION, 100000), ZELTAR_FIELD_ALL);
  EXPECT_EQ(e.BarFieldsRead(99, 0), ZELTAR_FIELD_ALL);
}

// A buffer set back by Reusefloat reads, after the next Calc, exactly as a new
// one of Allocfloat: formulas of plain lines, constants and drawing planes over
// bar counts that grow and shrink, one that fails between them, the buffers
// passed from one formula to another.
TEST(ZeltarCalc, ReusedBuffersComputeAsNewOnes) {
  CalcInterface e;
  constexpr short kCap = 400;
  const auto bars = ztest::RandomWalk(kCap, 777);
  auto add = [&](const char* name, const char* text) {
    ZeltarFormula f;
    f.name = name;
    f.text = text;
    std::string err;
    const long no = e.SetFormula(0, -1, f, &err);
    EXPECT_TRUE(err.empty()) << err;
    return no;
  };
  const long macd = e.GetIndexNo(0, "MACD"), vol = e.GetIndexNo(0, "VOL");
  const long draw = add("REUSEA", "A:C;B:3;STICKLINE(C>O,O,C,2,0);DRAWICON(C>REF(C,1),L,1);");
  const long gone = add("REUSEB", "X:MA(C,5);Y:C/(C-C);");
  ASSERT_GE(macd, 0);
  ASSERT_GE(vol, 0);
  struct Step {
    long number;
    short n;
    bool drop;   // the formula is deleted before this step (its Calc fails)
  } steps[] = {{macd, 300, false}, {macd, 120, false}, {draw, 400, false}, {draw, 37, false}, {vol, 250, false},
               {gone, 390, false}, {gone, 1, false},   {draw, 399, false}, {gone, 200, true},  {macd, 400, false},
               {vol, 0, false}};
  std::vector<float*> kept(50, nullptr);
  for (int k = 0; k < 6; ++k) kept[(std::size_t)k] = e.Allocfloat(kCap);
  const std::size_t floats = (std::size_t)kCap * 6 + 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.number) + " over " + std::to_string(s.n));
    if (s.drop) {
      ASSERT_EQ(e.DeleteFormula(0, s.number), 1);
    }
    std::vector<float*> fresh(50, nullptr);
    for (int k = 0; k < 6; ++k) {
      fresh[(std::size_t)k] = e.Allocfloat(kCap);
      ASSERT_EQ(e.Reusefloat(kept[(std::size_t)k], kCap), kept[(std::size_t)k]);
    }
    e.InputData("600000", 1, 4, bars.data(), s.n, 0, 0);
    const short a = e.Calc(0, s.number, fresh.data());
    EXPECT_EQ(e.Calc(0, s.number, kept.data()), a);
    EXPECT_EQ(a, s.drop ? -1 : 0);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(std::memcmp(fresh[(std::size_t)k], kept[(std::size_t)k], floats * sizeof(float)), 0) << "line " << k;
      e.Freefloat(fresh[(std::size_t)k]);
    }
  }
  // Not a buffer for that many bars, or not one of Allocfloat's: left as it is.
  kept[0][0] = 1.5f;
  EXPECT_EQ(e.Reusefloat(kept[0], kCap - 1), nullptr);
  EXPECT_FLOAT_EQ(kept[0][0], 1.5f);
  float own[7] = {2.5f};
  EXPECT_EQ(e.Reusefloat(own, 1), nullptr);
  EXPECT_FLOAT_EQ(own[0], 2.5f);
  EXPECT_EQ(e.Reusefloat(nullptr, 1), nullptr);
  for (float* p : kept) e.Freefloat(p);
}
