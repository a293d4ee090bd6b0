// The code and name recogniser on mixed Chinese and ASCII text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/stock_table.h"
#include "data/stock_text_parser.h"
#include "tests/support/sample_market.h"

namespace {

class StockTextParserTest : public ::testing::Test {
protected:
  // Codes of what the text names, in the order found.
  std::vector<std::string> Find(const std::string& text, int flags) {
    CStockTextParser* p = GetStockTextParser();
    p->Clear();
    const char* pos = text.data();
    const char* last = text.data() + text.size() - 1;
    while (pos <= last) {
      const char* next = p->Parse(flags, pos, last);
      EXPECT_GT(next, pos);
      pos = next;
    }
    std::vector<std::string> codes;
    for (const auto& f : p->found) {
      EXPECT_EQ(f.flag, 0);
      codes.push_back(market.Table()->GetStockByIndex(f.stockNumber)->code);
    }
    return codes;
  }
  void TearDown() override { ResetStockTextParser(); }
  kvtest::SampleMarket market{20};
};

using Codes = std::vector<std::string>;

TEST_F(StockTextParserTest, CodesAndNamesInRunningText) {
  struct Case {
    std::string text;
    int flags;
    Codes codes;
  };
  const Case cases[] = {
      {"buy 600839 now", 3, {"600839"}},
      {"\xBF\xB4\xBA\xC3" "600839," "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0" "!", 3, {"600839", "600000"}},   // 看好..浦发银行!
      {"\xC6\xD6 \xB7\xA2 \xD2\xF8 \xD0\xD0 up", 3, {"600000"}},         // blanks between the characters
      {"600000 \xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 600000", 3, {"600000"}},  // once in the list
      {"1234567890123456789012600839", 1, {}},                          // a run cut after 21 digits
      {"999999 399001", 3, {}},                                          // indexes are never added
      {"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 600839", 1, {"600839"}},        // codes only
      {"\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0 600839", 2, {"600000"}},        // names only
      {"x000568y\xF6\xCE\xBF\xC6\xB2\xC4\xC1\xCF", 3, {"000568", "600255"}},
      {"", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Find(c.text, c.flags), c.codes);
  }
}

TEST_F(StockTextParserTest, NeverReadsPastTheLastByte) {
  // A name split by the end of the text: the bytes after `last` (here the
  // rest of the name) must not be taken, even though they are in memory.
  const std::string text = "a\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0";
  CStockTextParser* p = GetStockTextParser();
  p->Clear();
  const char* end = text.data() + 6;   // "a" and 浦发银 but the last two bytes
  for (const char* pos = text.data(); pos <= end;) pos = p->Parse(3, pos, end);
  EXPECT_TRUE(p->found.empty());
  // A buffer that ends right after a name is read only up to its end, not
  // twice the name's length (AddressSanitizer watches the heap copy).
  std::vector<char> exact(text.begin() + 1, text.end());
  for (const char* pos = exact.data(); pos <= &exact.back();) pos = p->Parse(3, pos, &exact.back());
  ASSERT_EQ(p->found.size(), 1u);
  EXPECT_EQ(p->found[0].stockNumber, market.Number("600000", 1));
  EXPECT_EQ(p->Parse(3, end + 1, end), end + 2);   // beyond the end: one step
}

TEST(RemoveBlanks, InPlace) {
  char text[] = " a b  c ";
  RemoveBlanks(text);
  EXPECT_STREQ(text, "abc");
}

}  // namespace
