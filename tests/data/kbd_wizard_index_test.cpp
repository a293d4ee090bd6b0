// The keyboard spirit with its index gives the same candidates in the same
// order as the walk over every security: a table of typed texts of every
// kind (digits and completions, initials with the sound pairs, *ST, names,
// mixed, commands, '?' on either side, texts longer than a key), random
// texts, the limits, and again after the table changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/kbd_wizard.h"
#include "data/kbd_wizard_index.h"
#include "data/stock_table.h"
#include "libs/brenlo/pinyin.h"
#include "net/services/server_state.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/support/sample_market.h"

namespace {

using kvtest::MakeSecurity;

security_record Sec(int market, const char* code, const char* nameGbk, const char* pinyin = nullptr) {
  security_record r = MakeSecurity(market, code, nameGbk, 10.f);
  std::strncpy(r.pinyin, pinyin ? pinyin : GetPYStr(r.name, 8).c_str(), 8);
  return r;
}

class KbdWizardIndex : public ::testing::Test {
protected:
  void SetUp() override {
    g_DsEnabled = 1;
    StockTableHooksRef() = StockTableHooks{};
    std::vector<security_record> sz = kvtest::SampleMarket::NamedSz(), sh = kvtest::SampleMarket::NamedSh();
    for (auto* list : {&sz, &sh})
      for (security_record& r : *list) std::strncpy(r.pinyin, GetPYStr(r.name, 8).c_str(), 8);
    // Texts the index must not lose: '?' in codes, initials and names, a
    // leading N, lower case, ASCII names, repeated and short codes, letters.
    sz.push_back(Sec(0, "00?601", "AB?C", "Q?XH"));
    sz.push_back(Sec(0, "000601", "NLZC", "NLZC"));
    sz.push_back(Sec(0, "000601", "\xC4\xCF\xC1\xEA", "NLHQ"));   // a repeated code
    sz.push_back(Sec(0, "3006", "ZCNL", "ZCNLXHQS"));
    sz.push_back(Sec(0, "300ab1", "*ST\xBB\xAA", "*STHF"));
    sz.push_back(Sec(0, "160H0Q", "hsqx", "hsqx"));
    sz.push_back(Sec(0, "600?00", "??", "????????"));
    for (int i = 0; i < 300; ++i) {
      char code[8], name[17];
      std::snprintf(code, sizeof code, "%06d", (i * 7919) % 1000000);
      std::snprintf(name, sizeof name, "\xB9\xC9%c%d", "CZNLHQX"[i % 7], i);
      sz.push_back(Sec(0, code, name));
      std::snprintf(code, sizeof code, "6%05d", (i * 104729) % 100000);
      sh.push_back(Sec(1, code, name, i % 5 == 0 ? "N" : nullptr));
    }
    dir.WriteTnf(0, sz);
    dir.WriteTnf(1, sh);
    std::vector<ds_code_record> ds = {
        kvtest::MakeDsCode(31, "HSI", "\xBA\xE3\xC9\xFA\xD6\xB8\xCA\xFD", 5, 2, 0),
        kvtest::MakeDsCode(31, "00700", "\xCC\xDA\xD1\xB6\xBF\xD8\xB9\xC9", 2, 3, 0),
        kvtest::MakeDsCode(31, "0?700", "Q?X", 2, 3, 0),
        kvtest::MakeDsCode(31, "ABCDEFGH", "CZNLXHQS", 2, 3, 0),
        kvtest::MakeDsCode(31, "60070", "NLNL", 2, 3, 0)};
    for (int i = 0; i < 200; ++i) {
      char code[9];
      std::snprintf(code, sizeof code, i % 2 ? "H%05d" : "%05d", i * 37);
      ds.push_back(kvtest::MakeDsCode(31, code, i % 3 ? "\xCC\xDA\xD1\xB6" : "ZHQX", 2, 3, 0));
    }
    dir.WriteDsTables({kvtest::MakeDsMarket(31, "HK", "KH", 0)}, {kvtest::MakeDsTime(31, 570, 720, 780, 960, 960)},
                      ds);
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(1), 1);
  }
  void TearDown() override {
    CKbdWizardIndex::Forget();
    g_StockTable = nullptr;
    table.reset();
    g_DsEnabled = 0;
    g_KbdOnlyHk = 0;
  }
  // Both answers for a typed text (GBK bytes).
  void ExpectSame(const std::string& typed, int full, int max) {
    std::vector<std::int32_t> a((std::size_t)max + 1, -7), b((std::size_t)max + 1, -7);
    const int na = MatchWizardInput(typed.c_str(), full, max, a.data());
    const int nb = MatchWizardInputByWalk(typed.c_str(), full, max, b.data());
    ASSERT_EQ(na, nb) << "typed \"" << typed << "\" full " << full << " max " << max;
    EXPECT_EQ(a, b) << "typed \"" << typed << "\" full " << full << " max " << max;
  }
  void ExpectSameForAll(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
      for (int full : {0, 1})
        for (int max : {1, 3, 6000}) ExpectSame(t, full, max);
  }

  kvtest::MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
};

const std::vector<std::string> kTyped = {
    "0", "6", "1", "3", "00", "60", "06", "601", "839", "000", "0001", "0006", "00601", "000601", "600000",
    "6000001", "00700", "0070", "12345678", "123456789", "P", "PF", "PFYH", "N", "NL", "NLZ", "LN", "LZLJ", "ZC",
    "CZ", "XH", "HX", "Q", "QX", "XQ", "H", "HS", "HSI", "H00", "HSQX", "hs", "ST", "st", "STH", "*S", "*ST",
    "S?", "?", "??", "???", "6?0", "?0", "0?7", "00?6", "Q?", "?X", "6?00", "60?0", "60??01", "P?YH", "C?Z", "0??", "A", "AB", "ABC", "ABCDEFGH", "ABCDEFGHI",
    "CZNLXHQS", "CZNLXHQSX", "6A", "A6", "300A", "300ab", ".5", ".", ".0", "ZXG", "TJG", "LZLJ1",
    "\xC6\xD6\xB7\xA2", "\xC6\xD6", "\xCB\xC4\xB4\xA8", "\xB9\xC9", "\xB9\xC9Z", "\xB9\xC9" "C1", "\xC4\xCF", "*"};

TEST_F(KbdWizardIndex, EveryKindOfTextGivesTheWalksAnswer) { ExpectSameForAll(kTyped); }

TEST_F(KbdWizardIndex, HongKongOnlyAndNoExtendedMarkets) {
  g_KbdOnlyHk = 1;
  ExpectSameForAll(kTyped);
  g_KbdOnlyHk = 0;
  g_DsEnabled = 0;
  ExpectSameForAll(kTyped);
}

TEST_F(KbdWizardIndex, RandomTextsGiveTheWalksAnswer) {
  const std::string alphabet = "0123456789CZNLHQXSTPABJ?*.";
  std::mt19937 rng(20240105);
  std::vector<std::string> texts;
  for (int i = 0; i < 600; ++i) {
    std::string t;
    const int n = 1 + (int)(rng() % 9);
    for (int k = 0; k < n; ++k) {
      if (rng() % 11 == 0) {
        t += "\xB9\xC9";   // a GBK character
      } else {
        t += alphabet[rng() % alphabet.size()];
      }
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) ExpectSame(t, 0, 6000);
}

// After the table changed the index answers for the new rows: a reload of
// the extended codes, and an initials field changed in place.
TEST_F(KbdWizardIndex, RebuiltWhenTheTableChanges) {
  std::vector<std::int32_t> out(100);
  const int before = MatchWizardInput("WJWJ", 0, 100, out.data());   // the row of "????????" initials
  EXPECT_NE(out[0], 3);
  security_record* s = table->GetStockByIndex(3);
  ASSERT_NE(s, nullptr);
  std::memcpy(s->pinyin, "WJWJ", 5);
  table->MarkRowsChanged();
  ASSERT_EQ(MatchWizardInput("WJWJ", 0, 100, out.data()), before + 1);
  EXPECT_EQ(out[0], 3);
  dir.WriteDsTables({kvtest::MakeDsMarket(31, "HK", "KH", 0)}, {kvtest::MakeDsTime(31, 570, 720, 780, 960, 960)},
                    {kvtest::MakeDsCode(31, "QQQQQ", "QQ", 2, 3, 0)});
  ASSERT_EQ(table->LoadDsCodes(), 1);
  ExpectSame("QQQQQ", 0, 100);
  ASSERT_GE(MatchWizardInput("QQQQQ", 0, 100, out.data()), 1);
  // Another table at the same place is another table.
  table = std::make_unique<CStockTable>();
  g_StockTable = table.get();
  ASSERT_EQ(table->Load(1), 1);
  ExpectSameForAll({"QQQQQ", "WJWJ", "6", "P"});
}

}  // namespace
