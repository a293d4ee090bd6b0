// Host lists and proxy settings over temporary connect.cfg, usercomm.ini
// and protected host files: counts, primaries, ports, weights, relays, the
// protected-file fallbacks and the numbered text lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/globals.h"
#include "libs/brenlo/kiv_ini.h"
#include "net/host_list.h"
#include "net/proxy_settings.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"

namespace {

// Gives each test its own folder, laid out as an installation with a user folder below it, and
// points the global paths at it.
class HostListTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("hostlist_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an aborted run with the same process id would bring old files into the
    // test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "user");
    // The paths end in a backslash while Put and Get use the native separator, so the tested code
    // has to translate it to find the files.
    g_HomePath = dir.string() + "\\";
    g_PrivatePath = (dir / "user").string() + "\\";
    cfg = g_HomePath + "connect.cfg";
    usercomm = g_PrivatePath + "usercomm.ini";
    // The lists are globals and outlive a test; without the reset, hosts from an earlier test
    // could satisfy a check here.
    g_L2HostList = host_list{};
    g_VipHostList = host_list{};
    g_DsProtectedHostList = host_list{};
    for (auto& h : g_ServiceHosts) h = service_host{};
    SetProtectedHostFileName("");
    // Passwords go to a store in memory, so the tests do not touch the user's keyring.
    SetSecretStore(&store);
  }
  void TearDown() override {
    // The store is a member of the fixture and is destroyed with it, so the global pointer must be
    // dropped first.
    SetSecretStore(nullptr);
    std::filesystem::remove_all(dir);
    g_HomePath.clear();
    g_PrivatePath.clear();
  }
  // Replaces the whole file. Names may start with "user/", as SetUp has made that folder.
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so comparing with "" holds for an empty file and for
  // one never written.
  std::string Get(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // A failed assertion leaves only this helper, not the calling test; the test is still marked as
  // failed.
  void Protect(const std::string& name, const std::string& text) {
    ASSERT_EQ(1, WriteKivIni((dir / name).c_str(), "glacier@hubs", text));
  }
  std::filesystem::path dir;
  std::string cfg, usercomm;
  CMemorySecretStore store;
};

// One connect.cfg text with the count and the zero-based primary expected from it.
struct CountCase {
  const char* ini;
  int count;
  int primary;
};

// The count is held to 0 to 150 and the primary to 0 to count - 1, or -1 when there are no hosts.
// With HostNum=200 and PrimaryHost=170 the count is cut to 150 first, and the primary then becomes
// 149.
TEST_F(HostListTest, CountsAndPrimariesAreClamped) {
  const CountCase cases[] = {
      {"[HQHOST]\nHostNum=0\nPrimaryHost=3\n", 0, -1},
      {"[HQHOST]\nHostNum=-4\n", 0, -1},
      {"[HQHOST]\nHostNum=200\nPrimaryHost=170\n", 150, 149},
      {"[HQHOST]\nHostNum=4\nPrimaryHost=-2\n", 4, 0},
      {"[HQHOST]\nHostNum=4\nPrimaryHost=9\n", 4, 3},
      {"[HQHOST]\nHostNum=4\nPrimaryHost=2\n", 4, 2},
      {"", 0, -1},
  };
  for (const auto& c : cases) {
    Put("connect.cfg", c.ini);
    host_list hq;
    // A null list is skipped, so a test passes only the lists it looks at.
    ReadHostLists(&hq, nullptr, nullptr, nullptr, nullptr, nullptr, 1, cfg, 0, 0);
    EXPECT_EQ(hq.count, c.count) << c.ini;
    EXPECT_EQ(hq.primary, c.primary) << c.ini;
  }
}

// Hosts without a port key take the default of their list: 7709 for quotes, 7711 for information,
// 7708 for both trading lists and 7721 for DSHOST.
TEST_F(HostListTest, EveryListHasItsSectionAndDefaultPort) {
  Put("connect.cfg",
      "[HQHOST]\nHostNum=1\nHostName01=深圳主站\nIPAddress01=10.1.1.1\n"
      "[INFOHOST]\nHostNum=1\nIPAddress01=10.2.2.2\n"
      "[WTHOST]\nHostNum=1\nIPAddress01=10.3.3.3\nYYBIDS01=001,002\n"
      "[VIPWTHOST]\nHostNum=1\nIPAddress01=10.4.4.4\nYYBIDS01=009\n"
      "[DSHOST]\nHostNum=2\nPrimaryHost=1\nIPAddress01=10.5.5.5\nIPAddress02=10.5.5.6\nPort02=99999\nWeight02=40\n");
  host_list hq, info, trade, vip, ds;
  ReadHostLists(&hq, &info, &trade, &vip, &ds, nullptr, 1, cfg, 0, 0);
  EXPECT_STREQ(hq.address[0], "10.1.1.1");
  EXPECT_EQ(hq.port[0], 7709);
  EXPECT_EQ(info.port[0], 7711);
  EXPECT_EQ(trade.port[0], 7708);
  EXPECT_STREQ(trade.extra[0], "001,002");
  EXPECT_EQ(vip.port[0], 7708);
  EXPECT_STREQ(vip.extra[0], "");   // no branch ids in the VIP list
  EXPECT_EQ(ds.port[0], 7721);
  EXPECT_EQ(ds.primary, 1);
  // 99999 - 65536 = 34463 is what the 16-bit field holds; the value is neither refused nor
  // replaced by the default port.
  EXPECT_EQ(ds.port[1], (std::uint16_t)99999);   // stored modulo 65536
  EXPECT_EQ(ds.weight[1], 40);
}

TEST_F(HostListTest, LongTextsAreCutToTheirReadSize) {
  const std::string longName(80, 'n');
  Put("connect.cfg", "[HQHOST]\nHostNum=1\nHostName01=" + longName + "\nIPAddress01=" + longName + "\n");
  host_list hq;
  ReadHostLists(&hq, nullptr, nullptr, nullptr, nullptr, nullptr, 1, cfg, 0, 0);
  // 47 characters and the terminator fill a read size of 48, so 33 of the 80 are dropped.
  EXPECT_EQ(std::strlen(hq.name[0]), 47u);
  EXPECT_EQ(std::strlen(hq.address[0]), 47u);
}

// With the premium argument set to 1, the quote list is taken from g_L2HostList: 3 hosts, not the
// 5 of the file, and "l2-0" in place of "hq". Only the primary comes from HQHOST, where 2 replaces
// the premium list's own 0.
TEST_F(HostListTest, QuotesFromPremiumListKeepTheQuotePrimary) {
  g_L2HostList.count = 3;
  for (int i = 0; i < 3; ++i) std::snprintf(g_L2HostList.address[i], 50, "l2-%d", i);
  g_L2HostList.primary = 0;
  Put("connect.cfg", "[HQHOST]\nHostNum=5\nPrimaryHost=2\nIPAddress01=hq\n");
  host_list hq;
  ReadHostLists(&hq, nullptr, nullptr, nullptr, nullptr, nullptr, 1, cfg, 1, 0);
  EXPECT_EQ(hq.count, 3);
  EXPECT_STREQ(hq.address[0], "l2-0");
  EXPECT_EQ(hq.primary, 2);
}

// A weight of 0 is written as no key at all, and the old Weight02 has to go with it. Otherwise the
// next read would give the second host 77 again.
TEST_F(HostListTest, WritingAndReadingBackKeepsTheLists) {
  // A weight left from an earlier save must not come back.
  Put("connect.cfg", "[HQHOST]\nHostNum=2\nWeight02=77\n");
  host_list hq;
  hq.count = 2;
  hq.primary = 1;
  std::strcpy(hq.name[0], "一号");
  std::strcpy(hq.address[0], "1.1.1.1");
  hq.port[0] = 7709;
  hq.weight[0] = 30;
  std::strcpy(hq.address[1], "2.2.2.2");
  hq.port[1] = 7710;
  hq.weight[1] = 0;
  // Three sections get the same data, so the loop below can check them alike.
  host_list info = hq, ds = hq;
  WriteHostLists(&hq, &info, nullptr, nullptr, &ds, nullptr, 1, cfg);
  const std::string text = Get("connect.cfg");
  // Searches the whole file, so the key may not appear in any of the sections written.
  EXPECT_EQ(text.find("Weight02"), std::string::npos);
  EXPECT_NE(text.find("Weight01=30"), std::string::npos);

  host_list hq2, info2, ds2;
  ReadHostLists(&hq2, &info2, nullptr, nullptr, &ds2, nullptr, 1, cfg, 0, 0);
  for (const host_list* l : {&hq2, &info2, &ds2}) {
    EXPECT_EQ(l->count, 2);
    EXPECT_EQ(l->primary, 1);
    EXPECT_STREQ(l->name[0], "一号");
    EXPECT_EQ(l->port[1], 7710);
    EXPECT_EQ(l->weight[0], 30);
    EXPECT_EQ(l->weight[1], 0);
  }
  // An empty list writes nothing.
  host_list empty;
  Put("connect.cfg", "");
  WriteHostLists(&empty, &empty, &empty, &empty, &empty, nullptr, 1, cfg);
  EXPECT_EQ(Get("connect.cfg"), "");
}

// Counts handler calls in both directions; a test resets it before the part it measures.
int g_xmlCalls = 0;
// Stands in for the XML handler, which serves reading and writing alike. On a read it gives two
// hosts for the normal list and one for the VIP list, and builds the address from the broker id
// and the vip flag, so "kiv-1" shows which call filled a list.
int FakeOrderSiteXml(const char* brokerId, const char* path, int read, int vip, host_list* list) {
  ++g_xmlCalls;
  if (read) {
    list->count = vip ? 1 : 2;
    std::snprintf(list->address[0], 50, "%s-%d", brokerId, vip);
  }
  return 1;
}

// The last argument of the read switches the trading lists to the XML handler. The handler sets no
// primary, so it comes from usercomm.ini: 5 is cut to 1 for a list of two hosts.
TEST_F(HostListTest, TradingListsFromXmlTakeTheirPrimaryFromUsercomm) {
  SetOrderSiteXmlHandler(&FakeOrderSiteXml);
  Put("user/usercomm.ini", "[WTHOST]\nPrimaryHost=5\n[VIPWTHOST]\nPrimaryHost=0\n");
  host_list trade, vip;
  ReadHostLists(nullptr, nullptr, &trade, &vip, nullptr, nullptr, 1, cfg, 0, 1);
  EXPECT_EQ(trade.count, 2);
  EXPECT_EQ(trade.primary, 1);
  EXPECT_STREQ(trade.address[0], "kiv-0");
  EXPECT_STREQ(vip.address[0], "kiv-1");
  // The read has already raised the counter; from here it counts the two writes, one for each
  // list.
  g_xmlCalls = 0;
  trade.primary = 0;
  WriteHostLists(nullptr, nullptr, &trade, &vip, nullptr, nullptr, 1, cfg);
  EXPECT_EQ(g_xmlCalls, 2);
  // The new primary 0 replaces the 5 in the file. The default -1 would show a lost key.
  EXPECT_EQ(GetPrivateProfileInt("WTHOST", "PrimaryHost", -1, usercomm.c_str()), 0u);
  EXPECT_EQ(Get("connect.cfg"), "");   // never into the INI file
  // The handler is global, and one left in place would also serve the tests that follow.
  SetOrderSiteXmlHandler(nullptr);
}

// The primary counts from 0 and the keys from 1, so PrimaryHost=2 means IPAddress03 and Port03.
// The last argument asks for the host after it: 2 + 1 wraps to 0 in a list of three, giving "a"
// with the default port 7709.
TEST_F(HostListTest, PrimaryQuoteHostAndTheOneAfterIt) {
  std::string addr = "untouched";
  int port = -1;
  Put("connect.cfg", "[HQHOST]\nHostNum=0\nPrimaryHost=3\n");
  EXPECT_EQ(GetPrimaryQuoteHost(&addr, &port, 0), 0);
  // Without hosts the result is 0 and both outputs keep their old values.
  EXPECT_EQ(addr, "untouched");
  Put("connect.cfg", "[HQHOST]\nHostNum=3\nPrimaryHost=2\nIPAddress01=a\nIPAddress03=c\nPort03=1234\n");
  EXPECT_EQ(GetPrimaryQuoteHost(&addr, &port, 0), 1);
  EXPECT_EQ(addr, "c");
  EXPECT_EQ(port, 1234);
  EXPECT_EQ(GetPrimaryQuoteHost(&addr, &port, 1), 1);
  EXPECT_EQ(addr, "a");
  EXPECT_EQ(port, 7709);
}

// The first argument selects what is read: 2 the L2HOST list, 3 the three USERHOST addresses, 4
// the FHOST entry, 6 the DSHOST list and 1 the VIP list, here with the second argument set so that
// qscomte.dat is used. The third argument asks for the backup file.
TEST_F(HostListTest, ProtectedFilesAndTheirFallbacks) {
  const char* password = "glacier@hubs";
  Protect("kivcomte.dat",
          "[L2HOST]\nHostNum=2\nIPAddress01=l2a\nIPAddress02=l2b\nPort02=9000\nPrimaryHost=1\n"
          "[USERHOST]\nIPAddress=u0\nBakIPAddress=u1\nBakPort=1\nBakIPAddress2=u2\n"
          "[FHOST]\nIPAddress=fhost.example\n"
          "[DSHOST]\nHostNum=1\nIPAddress01=ds\n");
  Protect("qscomte.dat", "[VIPHOST]\nHostNum=1\nIPAddress01=vip\n");
  EXPECT_EQ(ReadProtectedHostLists(2, 0, 0, password), 1);
  EXPECT_EQ(g_L2HostList.count, 2);
  EXPECT_EQ(g_L2HostList.primary, 0);   // the files carry no primary
  EXPECT_EQ(g_L2HostList.port[0], 7709);
  EXPECT_EQ(g_L2HostList.port[1], 9000);
  EXPECT_EQ(ReadProtectedHostLists(3, 0, 0, password), 1);
  EXPECT_STREQ(g_ServiceHosts[0].address, "u0");
  // The first user host has no port key and takes 7715; the second keeps its BakPort of 1.
  EXPECT_EQ(g_ServiceHosts[0].port, 7715);
  EXPECT_EQ(g_ServiceHosts[1].port, 1);
  EXPECT_STREQ(g_ServiceHosts[2].address, "u2");
  EXPECT_EQ(ReadProtectedHostLists(4, 0, 0, password), 1);
  EXPECT_STREQ(g_ServiceHosts[3].address, "fhost.example");
  EXPECT_EQ(ReadProtectedHostLists(6, 0, 0, password), 1);
  EXPECT_EQ(g_DsProtectedHostList.port[0], 7721);
  EXPECT_EQ(ReadProtectedHostLists(1, 1, 0, password), 1);
  EXPECT_STREQ(g_VipHostList.address[0], "vip");
  // The result tells whether the file could be opened with the password, not whether a list was
  // filled.
  EXPECT_EQ(ReadProtectedHostLists(5, 0, 0, password), 1);   // unknown kind
  EXPECT_EQ(ReadProtectedHostLists(2, 0, 0, "wrong"), 0);
  EXPECT_EQ(ReadProtectedHostLists(2, 0, 1, password), 0);   // no backup file
  // A plain-text file under the protected name is refused.
  Put("kivcomte.dbk", "[L2HOST]\nHostNum=1\nIPAddress01=plain\n");
  EXPECT_EQ(ReadProtectedHostLists(2, 0, 1, password), 0);
}

// The main file opens well but has no L2HOST section, and that is enough to turn to the backup.
// Its USERHOST then replaces the one already read, so user hosts and premium hosts come from the
// same file.
TEST_F(HostListTest, StartupFallsBackToTheBackupFile) {
  // The edition's file has no premium hosts: both sections come from the backup.
  Protect("kivcomte.dat", "[USERHOST]\nIPAddress=main-user\n");
  Protect("kivcomte.dbk", "[USERHOST]\nIPAddress=backup-user\n[L2HOST]\nHostNum=3\nIPAddress01=b1\n");
  Put("connect.cfg", "[OTHERHOST]\nL2PrimaryHost=7\n[HQHOST]\nHostNum=1\nIPAddress01=hq\n[DSHOST]\nHostNum=1\n");
  ReadStartupHostLists(cfg);
  EXPECT_STREQ(g_ServiceHosts[0].address, "backup-user");
  EXPECT_EQ(g_L2HostList.count, 3);
  // L2PrimaryHost=7 comes from connect.cfg, as the protected files give no primary, and is cut to
  // the last of three hosts.
  EXPECT_EQ(g_L2HostList.primary, 2);
  EXPECT_EQ(g_HqHostList.count, 1);
  EXPECT_STREQ(g_HqHostList.address[0], "hq");
  EXPECT_EQ(g_DsHostList.count, 1);
}

TEST_F(HostListTest, NumberedStringLists) {
  Put("connect.cfg", "[TREE]\nItem01=first\nItem7=seventh\nItem02=tab\tcut\n");
  // A flat array of ten slots of 30 bytes: entry n starts at (n - 1) * 30, so the seventh lies at
  // 180. The reader finds Item7 as well as the two-digit form.
  char out[10 * 30] = {};
  EXPECT_EQ(ReadIniStringList(out, "Item", "TREE", "ItemNum", 10, cfg), 10);   // missing count reads max
  EXPECT_STREQ(out, "first");
  EXPECT_STREQ(out + 30, "tab");   // cut at the first control character
  EXPECT_STREQ(out + 6 * 30, "seventh");
  // Only the first two slots are written, and the count is stored with two digits.
  WriteIniStringList(out, "Item", "TREE2", "ItemNum", 2, cfg);
  char buf[8];
  GetPrivateProfileString("TREE2", "ItemNum", "", buf, sizeof buf, cfg.c_str());
  EXPECT_STREQ(buf, "02");
  char back[2 * 30] = {};
  EXPECT_EQ(ReadIniStringList(back, "Item", "TREE2", "ItemNum", 2, cfg), 2);
  EXPECT_STREQ(back + 30, "tab");
}

// The first relay's keys carry no number. IP3 is missing, so reading stops after r2 and r4 is not
// counted. Primary=3 lies outside the two relays and SockType=7 is not accepted, so both become 0.
TEST_F(HostListTest, RelaysEndAtTheFirstEmptyAddress) {
  Put("connect.cfg", "[KIVPROXY]\nHasKivProxy=1\nIP=r1\nDesc=一\nIP2=r2\nPort2=8443\nIP4=r4\n");
  Put("user/usercomm.ini", "[KIVPROXY]\nbuse=1\nPrimary=3\n[PROXY]\nSockType=7\n");
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_EQ(g_ProxySettings.relayCount, 2);
  EXPECT_EQ(g_ProxySettings.relayPort[0], 443);
  EXPECT_EQ(g_ProxySettings.relayPort[1], 8443);
  EXPECT_EQ(g_ProxySettings.relayPrimary, 0);
  EXPECT_EQ(g_ProxySettings.fastChannelOn, 1);
  EXPECT_EQ(g_ProxySettings.sockType, 0);
  // Writing two relays over a file that had a fourth removes the stale end.
  WriteHostLists(nullptr, nullptr, nullptr, nullptr, nullptr, &g_ProxySettings, 0, cfg);
  proxy_settings back;
  ReadHostLists(nullptr, nullptr, nullptr, nullptr, nullptr, &back, 0, cfg, 0, 0);
  EXPECT_STREQ(back.relayIp[1], "r2");
  EXPECT_STREQ(back.relayIp[2], "");
  EXPECT_STREQ(back.relayIp[3], "");
}

// A section without an address still counts as one relay, with an empty ip. There is no
// usercomm.ini in this test, so the proxy type 2, port 80 and the switched-off fast channel are
// defaults.
TEST_F(HostListTest, ProxyDefaultsAndNoRelayAddress) {
  Put("connect.cfg", "[KIVPROXY]\nDesc=x\n");
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_EQ(g_ProxySettings.relayCount, 1);
  EXPECT_STREQ(g_ProxySettings.relayIp[0], "");
  EXPECT_EQ(g_ProxySettings.sockType, 2);
  EXPECT_EQ(g_ProxySettings.port, 80);
  EXPECT_EQ(g_ProxySettings.fastChannelOn, 0);
}

TEST_F(HostListTest, ProxyPasswordLivesInTheSecretStore) {
  // An old usercomm.ini with the password in the clear is cleaned up.
  Put("user/usercomm.ini", "[PROXY]\nHasProxy=1\nProxyPass=s3cret\n");
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_STREQ(g_ProxySettings.password, "s3cret");
  // Reading the settings is what moves the password: it is in the store and gone from the file
  // before anything was saved.
  EXPECT_EQ(store.secrets[ProxyPasswordKey()], "s3cret");
  EXPECT_EQ(Get("user/usercomm.ini").find("s3cret"), std::string::npos);
  // Clears the copy in memory, so the next read can get the password only from the store.
  WipeProxyPassword(&g_ProxySettings);
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_STREQ(g_ProxySettings.password, "s3cret");
  // Saving settings that hold a password must not bring the ProxyPass key back into the file.
  WriteProxySettings(g_ProxySettings, usercomm.c_str());
  EXPECT_EQ(Get("user/usercomm.ini").find("ProxyPass"), std::string::npos);
  WipeProxyPassword(&g_ProxySettings);
  EXPECT_EQ(g_ProxySettings.password[0], 0);
}

// Without a keyring the password typed in this run survives a re-read of the
// settings (every login window reads them again), in no file; a cleared one
// stays cleared, and another installation does not get it.
TEST_F(HostListTest, WithoutAStoreThePasswordOfThisRunIsKept) {
  SetSecretStore(nullptr);
  Put("user/usercomm.ini", "[PROXY]\nHasProxy=1\nSockType=2\nProxyUser=u\n");
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  std::strcpy(g_ProxySettings.password, "typed-pw");
  WriteProxySettings(g_ProxySettings, usercomm.c_str());
  // Empties the settings but not what WriteProxySettings remembered, which the read below has to
  // return.
  WipeProxyPassword(&g_ProxySettings);
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_STREQ(g_ProxySettings.password, "typed-pw");
  EXPECT_EQ(Get("user/usercomm.ini").find("typed-pw"), std::string::npos);
  const std::string home = g_HomePath;
  // The home folder tells installations apart: with another one, the same usercomm.ini gives no
  // password.
  g_HomePath = home + "other/";
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_STREQ(g_ProxySettings.password, "");
  // The first home folder must be back before the empty password is saved, as that save has to
  // replace the password remembered for this installation.
  g_HomePath = home;
  g_ProxySettings.password[0] = 0;
  WriteProxySettings(g_ProxySettings, usercomm.c_str());
  ReadProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_STREQ(g_ProxySettings.password, "");
  SetSecretStore(&store);
}

// HasProxy=0 creates no file. With a proxy set, the missing type, port, user and fast channel are
// written out with their defaults, while the password goes to the store and not into the new file.
TEST_F(HostListTest, MigrationCopiesOnlyWhenThereIsSomethingToCopy) {
  Put("connect.cfg", "[PROXY]\nHasProxy=0\n");
  MigrateProxySettings(cfg.c_str(), usercomm.c_str());
  EXPECT_FALSE(std::filesystem::exists(dir / "user/usercomm.ini"));
  Put("connect.cfg", "[PROXY]\nHasProxy=1\nProxyIP=10.9.9.9\nProxyPass=pw\n");
  MigrateProxySettings(cfg.c_str(), usercomm.c_str());
  const std::string text = Get("user/usercomm.ini");
  for (const char* key : {"HasProxy=1", "SockType=2", "ProxyPort=80", "ProxyIP=10.9.9.9", "ProxyUser=", "buse=0"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  EXPECT_EQ(text.find("pw"), std::string::npos);
  EXPECT_EQ(store.secrets[ProxyPasswordKey()], "pw");
  // An existing usercomm.ini is left alone.
  Put("connect.cfg", "[PROXY]\nHasProxy=1\nProxyIP=changed\n");
  MigrateProxySettings(cfg.c_str(), usercomm.c_str());
  // Comparing the whole text shows that a second run adds or changes nothing, although connect.cfg
  // now names another proxy.
  EXPECT_EQ(Get("user/usercomm.ini"), text);
}

}  // namespace

