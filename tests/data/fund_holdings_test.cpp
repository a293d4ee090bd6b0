// The fund holdings files: whole records only (a 200-byte holdings file is
// one record), deciphered with the built-in key or the one the settings
// name, the holdings reloaded while the funds file is missing, and loaded
// once when both are there.
#include "data/fund_holdings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/blowfish.h"
#include "common/globals.h"

namespace fs = std::filesystem;

namespace {

class FundHoldings : public ::testing::Test {
protected:
  void SetUp() override {
    root = (fs::temp_directory_path() / ("kv_funds_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(root + "hq_cache");
    saved = g_PrivatePath;
    g_PrivatePath = root;
    FreeFundHoldings();
  }
  void TearDown() override {
    FreeFundHoldings();
    SetCipherKeyFile("");
    g_PrivatePath = saved;
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // n records of size, each starting with its text, enciphered with key; extra plain bytes after.
  void Write(const char* name, std::size_t size, std::vector<std::string> firsts, const std::string& key,
             std::size_t extra = 0) {
    std::string bytes(size * firsts.size(), '\0');
    for (std::size_t i = 0; i < firsts.size(); ++i) std::memcpy(&bytes[i * size], firsts[i].data(), firsts[i].size());
    CBlowfish bf(key.data(), (short)key.size());
    bf.Encrypt(bytes.data(), (unsigned)(bytes.size() / 8 * 8));
    bytes.append(extra, 'x');
    std::ofstream(root + "hq_cache/" + name, std::ios::binary) << bytes;
  }
  std::string root, saved;
};

TEST_F(FundHoldings, WholeRecordsDecipheredAndTheMissingFundsFileRetried) {
  const std::string key = "HALCYN39582640_PRVWJ";
  Write("jjhold.dat", 199, {"510050"}, key, 1);   // 200 bytes: one record
  EXPECT_EQ(0, LoadFundHoldings());               // no funds file
  EXPECT_EQ(1, g_FundHoldingCount);
  EXPECT_EQ(0, std::memcmp(g_FundHoldings.data(), "510050", 6));
  Write("jjbase.dat", 138, {"159915", "510300"}, key);
  EXPECT_EQ(1, LoadFundHoldings());
  EXPECT_EQ(2, g_FundCount);
  EXPECT_EQ(0, std::memcmp(g_Funds.data() + 138, "510300", 6));
  fs::remove(root + "hq_cache/jjbase.dat");
  EXPECT_EQ(1, LoadFundHoldings());   // loaded once: the tables stay
  EXPECT_EQ(2, g_FundCount);
}

TEST_F(FundHoldings, TheKeyComesFromTheSettings) {
  std::ofstream(root + "keys.ini") << "[CipherKeys]\r\nFundHoldings=ANOTHERKEY\r\n";
  SetCipherKeyFile(root + "keys.ini");
  Write("jjhold.dat", 199, {"510050"}, "ANOTHERKEY");
  Write("jjbase.dat", 138, {"159915"}, "ANOTHERKEY");
  ASSERT_EQ(1, LoadFundHoldings());
  EXPECT_EQ(0, std::memcmp(g_Funds.data(), "159915", 6));
}

}  // namespace
