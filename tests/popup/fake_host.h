// A host's two callbacks over a small table of securities, for the tests.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/gbk.h"
#include "popup/nuvik_api.h"

struct fake_security {
  const char* code;
  const char* name;   // UTF-8
  short market;
};
// The index in this table is the stock number that FakeData returns and the tests pass to the
// dialog: 0 is 600000 and 1 is 000001. Reordering the rows breaks those tests.
inline const std::vector<fake_security>& FakeSecurities() {
  static const std::vector<fake_security> v = {
      {"600000", "浦发银行", 1}, {"000001", "平安银行", 0}, {"000002", "万科A", 0}, {"600036", "招商银行", 1}};
  return v;
}

struct fake_command {
  std::string code;
  int market = -1;
  short command = 0;
};
// One list serves the whole process, so a test that counts commands has to clear it first.
inline std::vector<fake_command>& FakeCommands() {
  static std::vector<fake_command> v;
  return v;
}

// A code is turned into its table index, or -1 when it is null or unknown; an index is turned into
// a filled record and 1, or 0.
inline int FakeData(const char* code, short, short type, void* buf, short, std::uint64_t, std::uint64_t, char,
                    std::uint32_t stockNo) {
  const auto& v = FakeSecurities();
  if (type == NUVIK_STOCK_NUMBER) {
    for (std::size_t i = 0; code && i < v.size(); ++i)
      if (std::strcmp(v[i].code, code) == 0) return (int)i;
    return -1;
  }
  if (type == NUVIK_STOCK_INFO) {
    // stockNo is unsigned, so a -1 passed on from a failed lookup arrives as 4294967295 and is
    // refused here.
    if (stockNo >= v.size() || !buf) return 0;
    auto* b = static_cast<unsigned char*>(buf);
    // The copies below add no terminator; the zeroed bytes around them end the code and the name.
    std::memset(b, 0, 78);
    std::memcpy(b, v[stockNo].code, 6);
    const std::string name = Utf8ToGbk(v[stockNo].name);
    std::memcpy(b + NUVIK_INFO_NAME, name.data(), name.size());
    std::memcpy(b + NUVIK_INFO_MARKET, &v[stockNo].market, 2);
    return 1;
  }
  return 0;
}

inline int FakeCommand(const char* code, int market, void*, int, short command, int, std::intptr_t) {
  FakeCommands().push_back({code ? code : "", market, command});
  return 1;
}
