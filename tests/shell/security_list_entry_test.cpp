// The records the login builds from the security-list answer carry the same
// pinyin initials as the extended-market records: up to 8 of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "platform/core/gbk.h"

namespace {

security_list_entry Entry(const char* code, const std::string& gbkName) {
  security_list_entry e{};
  std::memcpy(e.code, code, 6);
  std::memcpy(e.name, gbkName.data(), std::min<std::size_t>(gbkName.size(), sizeof e.name));
  e.volume_unit = 100;
  e.price_decimals = 3;
  return e;
}

TEST(SecurityListEntry, PinyinKeepsUpToEightInitials) {
  struct Case {
    const char* code;
    std::string name;
    const char* pinyin;
  } cases[] = {
      {"510180", "180ETF", "180ETF"},
      {"600000", Utf8ToGbk("浦发银行"), "PFYH"},
      {"000001", "ABCDEFGH", "ABCDEFGH"},
      {"600001", Utf8ToGbk("ST东北"), "STDB"},
  };
  for (const Case& c : cases) {
    security_list_entry e = Entry(c.code, c.name);
    security_record r;
    DecodeSecurityEntry(&e, &r);
    EXPECT_STREQ(r.pinyin, c.pinyin) << c.code;
    EXPECT_STREQ(r.code, c.code);
  }
}

}  // namespace
