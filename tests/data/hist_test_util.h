// Helpers of the history tests: a temporary folder per test and bar makers.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/blowfish.h"
#include "data/bar_record.h"
#include "data/gbbq_table.h"

namespace histtest {

// Gives each test an empty folder of its own and builds the records a test feeds to the code it
// checks. SetUp clears and creates the folder before the test body, TearDown removes it, and Path
// hands out file names below it. WriteBytes and ReadBytes move raw bytes, and the record templates
// lay typed arrays over them. The free functions that follow never touch the disk: they fill
// zeroed records or reduce bar lists to dates that compare easily.
class TempDirTest : public ::testing::Test {
public:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    // The process id keeps parallel runs apart. Slashes, which parameterized test names contain,
    // were replaced above so that the name stays a single folder.
    dir_ = std::filesystem::temp_directory_path() / ("kvhist_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A path below the test folder (created parents), as a plain path.
  std::string Path(const std::string& rel) const {
    std::filesystem::path p = dir_ / rel;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
  }
  // The test folder ending in "/", to stand for g_HomePath or g_PrivatePath.
  std::string Root() const { return dir_.string() + "/"; }
  static void WriteBytes(const std::string& p, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string ReadBytes(const std::string& p) {
    std::ifstream f(p, std::ios::binary | std::ios::ate);
    // An unreadable file gives the same empty string as an empty file, so a test that must tell
    // them apart has to check existence itself.
    if (!f) return {};
    std::string s((std::size_t)f.tellg(), '\0');
    f.seekg(0);
    f.read(s.data(), (std::streamsize)s.size());
    return s;
  }
  template <class T>
  static void WriteRecords(const std::string& p, const std::vector<T>& v) {
    // Copies memory as it lies, so T must be trivially copyable and laid out exactly as in the
    // file.
    WriteBytes(p, std::string((const char*)v.data(), v.size() * sizeof(T)));
  }
  template <class T>
  static std::vector<T> ReadRecords(const std::string& p) {
    std::string s = ReadBytes(p);
    // The division drops a partial record at the end: 70 bytes of 32-byte records give 2.
    std::vector<T> v(s.size() / sizeof(T));
    if (!v.empty()) std::memcpy(v.data(), s.data(), v.size() * sizeof(T));
    return v;
  }
  std::filesystem::path dir_;
};

inline bar_record Bar(int date, float close, int volume = 100, float amount = 1000.f) {
  bar_record b{};
  b.date = date;
  b.open = b.high = b.low = b.close = close;
  b.volume = volume;
  b.amount = amount;
  return b;
}
inline bar_record Bar(int date, float open, float high, float low, float close, int volume, float amount) {
  bar_record b{};
  b.date = date;
  b.open = open;
  b.high = high;
  b.low = low;
  b.close = close;
  b.volume = volume;
  b.amount = amount;
  return b;
}
inline bar_record MinBar(int monthDay, int minute, float close, int volume = 10) {
  return Bar(MakeMinuteDate(monthDay, minute), close, volume, close * (float)volume);
}
inline std::vector<int> Dates(const std::vector<bar_record>& v) {
  std::vector<int> d;
  for (const bar_record& b : v) d.push_back(b.date);
  return d;
}
inline std::vector<int> MonthDays(const std::vector<bar_record>& v) {
  std::vector<int> d;
  for (const bar_record& b : v) d.push_back(BarMonthDay(b.date));
  return d;
}

// A capital change of code on date.
inline gbbq_record GbbqEvent(int market, const char* code, int date, int kind, float v1, float v2, float v3,
                             float v4) {
  gbbq_record r{};
  r.market = (std::uint8_t)market;
  // Copies exactly 6 bytes and no terminator, so code must be at least 6 characters long.
  std::memcpy(r.code, code, 6);
  r.date = date;
  r.kind = (std::uint8_t)kind;
  r.v1 = v1;
  r.v2 = v2;
  r.v3 = v3;
  r.v4 = v4;
  return r;
}

// hq_cache\gbbq as the server sends it: the count, then the records with
// their first 24 bytes enciphered.
inline std::string GbbqFileBytes(const std::vector<gbbq_record>& recs) {
  std::int32_t n = (std::int32_t)recs.size();
  std::string b((const char*)&n, 4);
  CBlowfish bf(kGbbqBuiltinKey, 12);
  for (gbbq_record r : recs) {
    unsigned char raw[29];
    std::memcpy(raw, &r, 29);
    // 24 bytes are three whole 8-byte Blowfish blocks; the last 5 of the 29 stay plain.
    bf.Encrypt(raw, 24);
    b.append((const char*)raw, 29);
  }
  return b;
}

}  // namespace histtest
