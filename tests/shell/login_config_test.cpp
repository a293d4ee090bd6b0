// The login's configuration reader and writer, and the login and trading
// caches: defaults and range rules, the files written back, cache validity
// and record counts.
#include <gtest/gtest.h>

#include "net/hq_protocol.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/blowfish.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "net/host_list.h"
#include "net/proxy_settings.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/login_cache.h"
#include "shell/login_config.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Adds the order site definition, its reader and the shell file path to what the base fixture
// prepares. All three are process-wide, so a value left by one test would change the next.
class LoginConfigTest : public LoginSettingsTest {
protected:
  void SetUp() override {
    LoginSettingsTest::SetUp();
    g_OrderSite = order_site_definition{};
  }
  void TearDown() override {
    SetOrderSiteDefinitionReader(nullptr);
    // The cache test points this path into the test home, so it is set to a fixed system file
    // again.
    SetShellFilePath("/etc/machine-id");
    LoginSettingsTest::TearDown();
  }
};

// The smallest host list that ReadConnectConfig accepts without a message; tests that expect no
// box start from it.
const char kHosts[] = "[HQHOST]\r\nHostNum=2\r\nIPAddress01=127.0.0.1\r\nIPAddress02=127.0.0.2\r\n";

TEST_F(LoginConfigTest, DefaultsAndRangeRules) {
  // Each value is outside its range or empty: a LogoTimeOut of 0 becomes 8, the empty title
  // becomes KivW, and 25 chat areas are too many, so none is read.
  WriteHome("connect.cfg", std::string(kHosts) +
                               "[Other]\r\nLogoTimeOut=0\r\nVersion_Title=\r\n"
                               "[Integrity]\r\nChatAreaNum=25\r\n"
                               "[KIVPROXY]\r\nIP=r1\r\nIP2=r2\r\n");
  // The relays come from connect.cfg and the choice among them from this file. With two relays a
  // Primary of 3 points past the list and falls back to 0, as does the SockType of 5.
  WritePrivate("usercomm.ini", "[KIVPROXY]\r\nPrimary=3\r\n[PROXY]\r\nSockType=5\r\n");
  g_ServerOptions.notice_serial = 7;   // a serial of the last session
  ReadConnectConfig();
  const login_config& c = g_LoginConfig;
  EXPECT_EQ(0, g_ServerOptions.notice_serial);
  EXPECT_EQ(c.LogoTimeOut, 8);
  EXPECT_EQ(c.Version_Title, "KivW");
  EXPECT_STREQ(g_AppTitle, "KivW");
  EXPECT_TRUE(c.ChatAreas.empty());
  EXPECT_EQ(g_ProxySettings.relayCount, 2);
  EXPECT_EQ(g_ProxySettings.relayPrimary, 0);
  EXPECT_EQ(g_ProxySettings.sockType, 0);
  // From here on the checked keys are in neither file, so these are the built-in defaults. The
  // system title is PreName with a fixed ending.
  EXPECT_EQ(c.UserName, "GUEST");
  EXPECT_EQ(c.PreName, "苇航集成版");
  EXPECT_EQ(g_SystemTitle, "苇航集成版证券分析交易系统");
  EXPECT_EQ(c.HintSwitch, 1);
  EXPECT_EQ(c.ReVerifySpan, 80);
  EXPECT_EQ(c.WhichAutoUpInfo, 2);
  EXPECT_EQ(c.HKey_MenuName, "F11资讯程序");
  EXPECT_EQ(g_HqHostList.count, 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LoginConfigTest, PagesButtonsAndWebMenus) {
  // Four areas are announced, but type 3 is dropped and the later ones move up, so area 03 is
  // found at index 1. The file text is GBK and is converted when read.
  WriteHome("connect.cfg",
            std::string(kHosts) + "[Other]\r\nPreName=" + Utf8ToGbk("测试版") +
                "\r\n[Integrity]\r\nChatAreaNum=4\r\nAreaType01=0\r\nChatAreaStr01=A\r\nChatURL01=http://a\r\n"
                "AreaType02=3\r\nChatAreaStr02=dropped\r\nAreaType03=1\r\nURLDataNum03=2\r\nURLDataType_03_02=7\r\n"
                "URLDataField_03_02=f\r\nAreaType04=9\r\n"
                "[VitalBtn]\r\nBtnNum=2\r\nBtnType01=4\r\nBtnType02=12\r\nBtnStr01=x\r\n"
                "[EXTERN]\r\nWebPageURL0=cfg-url\r\nWebPageName0=cfg\r\n");
  // Entry 1 has an address but no name, so the complete entry 2 behind it is not reached.
  WritePrivate("user.ini", "[EXTERN]\r\nWebPageURL0=u0\r\nWebPageName0=n0\r\nWebPageURL1=u1\r\nWebPageURL2=u2\r\n"
                           "WebPageName2=n2\r\n");
  ReadConnectConfig();
  const login_config& c = g_LoginConfig;
  ASSERT_EQ(c.ChatAreas.size(), 3u);
  EXPECT_EQ(c.ChatAreas[0].url, "http://a");
  EXPECT_EQ(c.ChatAreas[1].kind, 1);
  // Two items are announced and only the second has keys. The first still takes its place, so the
  // given values stand at index 1.
  ASSERT_EQ(c.ChatAreas[1].items.size(), 2u);
  EXPECT_EQ(c.ChatAreas[1].items[1].first, 7);
  EXPECT_EQ(c.ChatAreas[1].items[1].second, "f");
  EXPECT_EQ(c.HasKind9ChatArea, 1);
  ASSERT_EQ(c.VitalButtons.size(), 2u);
  EXPECT_EQ(c.VitalButtons[0].command, 372);
  // A button type without a command keeps its button with command 0, so the positions of the
  // buttons do not shift.
  EXPECT_EQ(c.VitalButtons[1].command, 0);
  // The web pages come from user.ini alone and end at the first entry without a name.
  ASSERT_EQ(c.WebPages.size(), 1u);
  EXPECT_EQ(c.WebPages[0].url, "u0");
  EXPECT_EQ(c.WebPages[0].caption, "n0");
  EXPECT_EQ(g_SystemTitle, "测试版证券分析交易系统");
}

TEST_F(LoginConfigTest, EmptyQuoteListIsReported) {
  // The file exists and can be read, but it has no host section; that alone has to raise the
  // message.
  WriteHome("connect.cfg", "[Other]\r\nHelpURL=x\r\n");
  ReadConnectConfig();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("不能找到主站设置文件"), std::string::npos);
  EXPECT_EQ(g_LoginConfig.Info, 0);
}

// A connect.cfg without hosts, damaged by junk or cut short: the message
// names the file the user has to look at.
TEST_F(LoginConfigTest, TheHostListMessageNamesTheFile) {
  // The length is given explicitly because the text contains a zero byte, at which a plain
  // conversion from a literal would stop.
  const std::string junk = std::string("\x01\xff[HQ\0HOST]\0\x80", 11) + std::string(300, '\x07');
  // Nine bytes are the section header and its carriage return, so the file ends before the first
  // host key.
  const std::string cut = std::string(kHosts).substr(0, 9);
  for (const std::string& bytes : {std::string("[Other]\r\n"), junk, cut}) {
    boxes.clear();
    WriteHome("connect.cfg", bytes);
    ReadConnectConfig();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("不能找到主站设置文件"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(m_root + "connect.cfg"), std::string::npos) << boxes[0];
  }
}

TEST_F(LoginConfigTest, SharedInstallationTurnsDownloadsOff) {
  WriteHome("connect.cfg", kHosts);
  g_Switches.ShareMode = 1;
  ReadConnectConfig();
  // Switched back at once for the later tests; the read has already stored its effect in
  // g_LoginConfig.
  g_Switches.ShareMode = 0;
  EXPECT_EQ(g_LoginConfig.DayDataDownloadAllowed, 0);
  EXPECT_EQ(g_LoginConfig.NoAutoup, 1);
}

TEST_F(LoginConfigTest, WriterStoresTheLoginChoices) {
  WriteHome("connect.cfg", kHosts);
  ReadConnectConfig();
  // Index 1 is the second host and is in range only because kHosts lists two.
  g_HqHostList.primary = 1;
  g_LoginConfig.UserName = "张三";
  g_UserSettings.SimpleMode = 1;
  g_UserSettings.NLB = 1;
  WriteConnectConfig();
  const std::string cfg = g_HomePath + "connect.cfg";
  // The default of -1 tells a missing key from a stored 0. The empty default for SavePass below
  // does the same.
  EXPECT_EQ(ProfileGetInt("HQHOST", "PrimaryHost", -1, cfg), 1);
  EXPECT_EQ(ProfileGetString("USER", "UserName", "", cfg), Utf8ToGbk("张三"));
  EXPECT_EQ(ProfileGetString("USER", "SavePass", "", cfg), "0");
  // The choices are spread over three files: host and user in connect.cfg, SimpleMode in user.ini
  // and NLB in syscomm.ini.
  EXPECT_EQ(ProfileGetString("Other", "SimpleMode", "", g_PrivatePath + "user.ini"), "1");
  EXPECT_EQ(ProfileGetString("Other", "NLB", "", g_PrivatePath + "syscomm.ini"), "1");
  // Reading back closes the circle: the GBK name in the file has to become the same UTF-8 text
  // again.
  ReadConnectConfig();
  EXPECT_EQ(g_HqHostList.primary, 1);
  EXPECT_EQ(g_LoginConfig.UserName, "张三");
}

// The login's end hands its files to the writer thread: the calling (UI)
// thread syncs nothing, each file is one change, and after the flush (which
// the exit runs) the files on disk hold every choice.
TEST_F(LoginConfigTest, TheLoginChoicesAreWrittenWithoutASyncOnTheCallingThread) {
  WriteHome("connect.cfg", kHosts);
  ReadConnectConfig();
  g_HqHostList.primary = 1;
  g_LoginConfig.UserName = "李四";
  g_LoginConfig.SavePass = 1;
  g_UserSettings.SimpleMode = 1;
  g_UserSettings.NLB = 1;
  // Writes still waiting from the preparation are finished first, so that only WriteConnectConfig
  // lies between the two counts.
  ASSERT_TRUE(FlushAtomicWrites());
  // The counter belongs to the calling thread, so syncs done by the writer thread do not raise it.
  const unsigned before = FileSyncsOfThisThread();
  WriteConnectConfig();
  EXPECT_EQ(before, FileSyncsOfThisThread()) << "the login's end waited for the disk";
  // The files may still be waiting in the writer's queue; reading them before this flush could
  // show the old content.
  ASSERT_TRUE(FlushAtomicWrites());
  const std::string cfg = ReadHome("connect.cfg");
  for (const std::string& line : {std::string("PrimaryHost=1"), std::string("L2PrimaryHost=0"),
                                  "UserName=" + Utf8ToGbk("李四"), std::string("SavePass=1")})
    EXPECT_NE(std::string::npos, cfg.find(line)) << line << " not in connect.cfg:\n" << cfg;
  EXPECT_NE(std::string::npos, ReadPrivate("user.ini").find("SimpleMode=1"));
  EXPECT_NE(std::string::npos, ReadPrivate("syscomm.ini").find("NLB=1"));
  // g_LoginConfig outlives the test, and another test expects SavePass to be written as 0.
  g_LoginConfig.SavePass = 0;
}

// ---- caches ----

std::string Encipher(std::string bytes, const std::string& key) {
  // The cipher works on blocks of 8 bytes, so the text is filled up with zeros: 1050 bytes become
  // 1056.
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  CBlowfish(key.data(), (short)key.size()).Encrypt(bytes.data(), (unsigned)bytes.size());
  return bytes;
}

// Stores the low byte first, at any offset, so fields such as the one at 73 need no alignment. The
// cast keeps the shift free of the sign.
void Put32(std::string& b, std::size_t off, int v) {
  for (int i = 0; i < 4; ++i) b[off + i] = (char)((unsigned)v >> (8 * i));
}

// Builds an enciphered login cache of 344 bytes, a multiple of 8 that needs no filling. The fields
// stand at fixed offsets that must match what ReadLoginCache expects: branch at 11, account at 32,
// shell file date at 73, home at 77, cache date at 174.
std::string LoginCacheBytes(int shellDate, int cacheDate, const std::string& home) {
  std::string b(344, '\0');
  std::memcpy(&b[0], "kivtext", 7);
  std::memcpy(&b[11], "1234", 4);
  std::memcpy(&b[32], "00123456", 8);
  Put32(b, 73, shellDate);
  // At most 89 bytes of the path are stored, ending at 166, so a long home cannot run into the
  // date at 174.
  std::memcpy(&b[77], home.data(), std::min<std::size_t>(home.size(), 89));
  Put32(b, 174, cacheDate);
  b[178] = 7;
  b[181] = 1;
  b[183] = 1;
  return Encipher(b, "mqa_plrt842wafers");
}

TEST_F(LoginConfigTest, LoginCacheIsBoundToMachineHomeAndAge) {
  // A file in the test home gives a known, existing shell file whose date the cache can be bound
  // to.
  SetShellFilePath(g_HomePath + "shell.file");
  WriteHome("shell.file", "x");
  const int shellDate = GetShellFileDate();
  ASSERT_GT(shellDate, 20000101);
  g_LoginConfig.ReVerifySpan = 80;
  g_ServerDate = 20240401;
  int d80 = 0;
  // Checks the day count the cases rest on: 12 January to 1 April 2024 is 19 + 29 + 31 + 1 = 80
  // days.
  ASSERT_TRUE(DaysBetween(20240112, 20240401, &d80));
  ASSERT_EQ(d80, 80);
  // The first row is 79 days old and valid. The others each break one condition: one day older, a
  // file date off by one, another home, no cache date.
  struct Case {
    int shellDate, cacheDate;
    std::string home;
    int valid;
  } cases[] = {
      {shellDate, 20240113, g_HomePath, 1},
      {shellDate, 20240112, g_HomePath, 0},   // exactly ReVerifySpan days: stale
      {shellDate + 1, 20240401, g_HomePath, 0},
      {shellDate, 20240401, g_HomePath + "other\\", 0},
      {shellDate, 0, g_HomePath, 0},
  };
  for (const Case& c : cases) {
    WritePrivate("clcache.dat", LoginCacheBytes(c.shellDate, c.cacheDate, c.home));
    login_cache_record r;
    EXPECT_EQ(ReadLoginCache(&r), c.valid) << c.cacheDate;
    if (c.valid) {
      EXPECT_STREQ(r.account, "00123456");
      EXPECT_EQ(r.branch, 1234);
      EXPECT_EQ(r.userLevel, 7);
      EXPECT_EQ(r.premiumRight, 1);
      EXPECT_EQ(r.largePane, 1);
    } else {
      // The file holds level 7 in every round, so 0 shows that nothing of a rejected cache is
      // handed on.
      EXPECT_EQ(r.userLevel, 0);
    }
  }
  // Without the shell file only a cache with stamp 0 is valid.
  SetShellFilePath(g_HomePath + "missing.file");
  EXPECT_EQ(GetShellFileDate(), 0);
  WritePrivate("clcache.dat", LoginCacheBytes(0, 20240401, g_HomePath));
  login_cache_record r;
  EXPECT_EQ(ReadLoginCache(&r), 1);
  // Five bytes are less than a record, so the cache is refused.
  WritePrivate("clcache.dat", "short");
  EXPECT_EQ(ReadLoginCache(&r), 0);
  g_ServerDate = 0;
}

TEST_F(LoginConfigTest, TradeCacheRecordCounts) {
  // A header of 1024 bytes is followed by records of 16, and only complete ones count: 1050 bytes
  // leave 26, which is one record. The file with 1200 records is limited to the maximum of 1000.
  struct Case {
    std::size_t length;
    int max, expected;
  } cases[] = {{1024, 100, 0}, {1050, 100, 1}, {500, 100, 0}, {1024 + 1200 * 16, 1000, 1000}, {0, 10, 0}};
  for (const Case& c : cases) {
    std::string plain(c.length, '\0');
    if (c.length >= 1024 + 16) std::memcpy(&plain[1024 + 4 + 1], "code1", 5);
    // Enciphering rounds the length up, so the result is cut back to the length under test. The
    // first record, bytes 1024 to 1039, lies in complete blocks and survives the cut.
    WritePrivate("zxcache.dat", c.length ? Encipher(plain, "mqa_plrt842wafers").substr(0, c.length) : "");
    std::vector<unsigned char> records(16 * 1000);
    std::vector<unsigned char> header(1024);
    EXPECT_EQ(ReadTradeAccountCache(records.data(), c.max, header.data()), c.expected) << c.length;
    if (c.expected) {
      EXPECT_EQ(std::memcmp(&records[5], "code1", 5), 0);
    }
  }
  std::string cc(1024 + 2 * 96, '\0');
  std::memcpy(&cc[1024], "600000", 6);
  WritePrivate("cccache.dat", Encipher(cc, "mqa_plrt842wafers"));
  char ccRecords[2 * 96];
  // Here the file sets the count: two records of 96 bytes give 2 although 5 are allowed, so the
  // buffer for two is enough.
  EXPECT_EQ(ReadCcCache(ccRecords, 5), 2);
  EXPECT_STREQ(ccRecords, "600000");
}

TEST_F(LoginConfigTest, UserLevelCacheRoundTrip) {
  char buf[800] = {};
  std::strcpy(buf, "服务用户");
  ASSERT_EQ(WriteUserLevelCache(buf), 1);
  // 800 is a multiple of 8, so the enciphered file has exactly the size of the buffer.
  EXPECT_EQ(ReadPrivate("otcache.dat").size(), 800u);
  EXPECT_EQ(ReadPrivate("otcache.dat").find("服务"), std::string::npos);
  char back[800];
  ASSERT_EQ(ReadUserLevelCache(back), 1);
  EXPECT_STREQ(back, "服务用户");
}

// Fills the definition for any id but reports success only for kiv. The names of types 8 and 9
// stay empty, so ReadLoginTypes has to supply them, while the given name of type 44 must be kept.
int FakeDefinition(const char* brokerId, const char*, order_site_definition* d) {
  d->typeCount = 3;
  d->typeCodes[0] = 8;
  d->typeCodes[1] = 9;
  d->typeCodes[2] = 44;
  std::strcpy(d->typeNames[2], "other");
  d->method01[1] = 1;
  d->method7 = 1;
  return std::strcmp(brokerId, "kiv") == 0;
}

TEST_F(LoginConfigTest, LoginTypesGetTheirNamesAndServiceTypes) {
  SetOrderSiteDefinitionReader(&FakeDefinition);
  g_InterfaceOptions.CanServiceUser = 1;
  // 7 is past the end of a list of four types, so the remembered choice has to fall back to 0.
  g_UserSettings.Embed_LastZhType = 7;
  ReadLoginTypes(1);
  ASSERT_EQ(g_OrderSite.typeCount, 4);
  EXPECT_EQ(GbkToUtf8(g_OrderSite.typeNames[0]), "资金帐号");
  EXPECT_EQ(GbkToUtf8(g_OrderSite.typeNames[1]), "客户号");
  EXPECT_STREQ(g_OrderSite.typeNames[2], "other");
  // The service type is added behind the three defined ones, so their indexes stay as they were.
  EXPECT_EQ(g_OrderSite.typeCodes[3], 29);
  EXPECT_EQ(GbkToUtf8(g_OrderSite.typeNames[3]), "用户名");
  EXPECT_EQ(g_UserSettings.Embed_LastZhType, 0);
  EXPECT_EQ(FindShareholderLoginType(), 1);
  EXPECT_EQ(g_AnySecurityMethod, 1);
  EXPECT_EQ(g_SecurityMethodOffered[7], 1);
  EXPECT_EQ(g_SecurityMethodNames[7], "短信口令");
  // The trading-only dialog adds no service types.
  g_OrderSite = order_site_definition{};
  ReadLoginTypes(0);
  EXPECT_EQ(g_OrderSite.typeCount, 3);
}

}  // namespace
