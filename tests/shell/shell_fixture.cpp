// Temporary installation folders for the shell's tests.
#include "shell_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/records.h"
#include "libs/garth/garth.h"
#include "platform/core/file_util.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "shell/interface_options.h"
#include "shell/login_config.h"
#include "shell/user_settings.h"

namespace fs = std::filesystem;

// Gives each test its own folder tree under the system's temp directory and points g_HomePath and
// g_PrivatePath at it, so that program code using those globals works on the test's files. SetUp
// installs the clock, creates the tree and sets the globals; TearDown waits for queued writes
// before it clears the globals and deletes the tree. The fixture's own read, write and exists
// helpers flush the program's queued writes before they touch the disk. LoginSettingsTest builds
// on this by resetting the login globals and answering message boxes itself, so its SetUp and
// TearDown must call the base ones.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  // A file that can't be opened gives no characters, so the result is "" just as for an empty
  // file; ExistsHome and ExistsPrivate tell the two apart.
  ss << f.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Missing parent folders are made here, so tests can name a nested path directly.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
}

// Each list file is one header followed by fixed-size records, written as the raw bytes of the
// structs the program itself declares.
void WriteSecurityLists(const std::string& privateDir) {
  struct item { const char* code; int decimals; };
  const std::vector<item> lists[2] = {{{"000001", 2}, {"000002", 2}}, {{"600000", 2}, {"510050", 3}}};
  // m is the index into lists, the market number in each record and the choice of file: 0 writes
  // szex.tnf, 1 writes shex.tnf.
  for (int m = 0; m < 2; ++m) {
    tnf_header h{};
    h.list_date = 20240105;
    std::string bytes((const char*)&h, sizeof h);
    for (const item& it : lists[m]) {
      security_record r{};
      // Exactly six bytes are copied without a terminator, so a code added to the table must have
      // at least six characters.
      std::memcpy(r.code, it.code, 6);
      std::memcpy(r.name, it.code, 6);
      r.market = (std::int8_t)m;
      r.price_decimals = (std::uint8_t)it.decimals;
      r.prev_close = 10.f;
      bytes.append((const char*)&r, sizeof r);
    }
    WriteFileBytes(privateDir + "hq_cache/" + (m ? "sh" : "sz") + "ex.tnf", bytes);
  }
  // The row's texts follow the column order: GPDM 600000, SC 1 (the market number used for
  // Shanghai above), LTAG 5000.
  WriteDbfTable((privateDir + "hq_cache/base.dbf").c_str(), {{"GPDM", 'C', 8}, {"SC", 'N', 4}, {"LTAG", 'N', 14}},
                {{"600000", "1", "5000"}});
}

namespace {

// The system's local time, but never in 08:41-09:19, when the terminal takes
// the servers to be preparing the day (a failed connect says so and the
// reconnect waits): a test run at that hour sees the rest of the day.
void ClockOutsideDayPreparation(SYSTEMTIME* t) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const int minute = tm.tm_hour * 60 + tm.tm_min;
  // Both bounds are exclusive: 520 is 08:40 and 560 is 09:20, and those two minutes stay as they
  // are. 09:05 gives 545 and becomes 10:00 on the same date, with its seconds kept.
  if (minute > 520 && minute < 560) {
    tm.tm_hour = 10;
    tm.tm_min = 0;
  }
  *t = SYSTEMTIME{(std::uint16_t)(tm.tm_year + 1900), (std::uint16_t)(tm.tm_mon + 1), (std::uint16_t)tm.tm_wday,
                  (std::uint16_t)tm.tm_mday, (std::uint16_t)tm.tm_hour, (std::uint16_t)tm.tm_min,
                  (std::uint16_t)tm.tm_sec, 0};
}

}  // namespace

void ShellFolderTest::SetUp() {
  SetLocalClock(ClockOutsideDayPreparation);
  // The process id keeps test programs running at the same time apart, and the counter keeps tests
  // within one process apart.
  static std::atomic<int> serial{0};
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path root = fs::temp_directory_path() /
                  ("kv_shell_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + info->name());
  // Process ids are reused, so an earlier run that ended early may have left a folder of this
  // name.
  fs::remove_all(root);
  fs::create_directories(root / "Z0002");
  m_root = root.string() + "/";
  m_private = m_root + "Z0002/";
  g_HomePath = m_root;
  g_PrivatePath = m_private;
}

void ShellFolderTest::TearDown() {
  FlushAtomicWrites();   // nothing of this test left to land in the next one's folders
  SetLocalClock(nullptr);
  g_HomePath.clear();
  g_PrivatePath.clear();
  std::error_code ec;
  // A test may have taken rights away from the private folder, and its contents could not then be
  // deleted. The error_code forms keep a failed clean-up from throwing.
  fs::permissions(m_private, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(m_root, ec);
}

// The files are read and written by other means than the program's: a
// write still on the writer thread lands first.
void ShellFolderTest::WriteHome(const std::string& rel, const std::string& bytes) {
  FlushAtomicWrites();
  WriteFileBytes(m_root + rel, bytes);
}
void ShellFolderTest::WritePrivate(const std::string& rel, const std::string& bytes) {
  FlushAtomicWrites();
  WriteFileBytes(m_private + rel, bytes);
}
std::string ShellFolderTest::ReadHome(const std::string& rel) const {
  FlushAtomicWrites();
  return ReadFileBytes(m_root + rel);
}
std::string ShellFolderTest::ReadPrivate(const std::string& rel) const {
  FlushAtomicWrites();
  return ReadFileBytes(m_private + rel);
}
bool ShellFolderTest::ExistsHome(const std::string& rel) const {
  FlushAtomicWrites();
  return fs::exists(m_root + rel);
}
bool ShellFolderTest::ExistsPrivate(const std::string& rel) const {
  FlushAtomicWrites();
  return fs::exists(m_private + rel);
}

std::string ResolvePathForTest(const std::string& winPath) {
  std::string p = ResolvePath(winPath);
  std::error_code ec;
  // weakly_canonical also accepts a path whose last parts don't exist. On an error it returns an
  // empty path, which the next check turns into "/" without calling back() on an empty string.
  fs::path c = fs::weakly_canonical(p, ec);
  std::string s = c.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

void LoginSettingsTest::SetUp() {
  ShellFolderTest::SetUp();
  boxes.clear();
  // The callback holds this, so TearDown has to remove it before the fixture is destroyed.
  SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  // These globals outlive a test, so values left by an earlier one in the same process are
  // replaced here.
  g_LoginConfig = login_config{};
  g_UserSettings = user_settings{};
  g_InterfaceOptions = interface_options();
}

void LoginSettingsTest::TearDown() {
  SetMessageBoxBackend(nullptr);
  ShellFolderTest::TearDown();
}
