// Column and alert files, update leftovers, further start-up configuration,
// edition choice and premium options, the overlay file.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/global_objects.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "net/services/server_state.h"
#include "grid/hqgrid_unit.h"
#include "shell/column_files.h"
#include "formula/warn_engine.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/overlap_config.h"
#include "shell/startup_config.h"
#include "shell/update_leftovers.h"
#include "shell/user_settings.h"
#include "shell_fixture.h"
#include "tests/support/unprivileged.h"
#include "common/settings_file.h"
#include "platform/core/msgbox.h"

namespace fs = std::filesystem;

namespace {

// Each value is appended as its four bytes in memory order, so the result is a raw file image:
// Ints({28}) on a little-endian machine is 1C 00 00 00. The tests join such pieces to build column
// files byte by byte.
std::string Ints(std::initializer_list<std::int32_t> v) {
  std::string s;
  for (std::int32_t x : v) s.append(reinterpret_cast<const char*>(&x), 4);
  return s;
}
// The string may hold NUL bytes because it is built from a count and not from a C string; n is in
// bytes, so 141 four-byte values need Zeros(141 * 4).
std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// The tests work on program-wide globals such as g_ColumnSettings, g_Switches and g_HomePath, so a
// test that depends on one sets it first and some put it back at the end.
class SettingsFilesTest : public ShellFolderTest {};

TEST_F(SettingsFilesTest, ColumnFilesDefaultsAndRoundTrip) {
  // This test has written no column file yet, so the values checked next are the built-in
  // defaults.
  ReadColumnFiles();
  // A reference and not a copy: it follows g_ColumnSettings through the later changes.
  const column_settings& c = g_ColumnSettings;
  EXPECT_EQ(c.tables[0].size(), 28u);
  EXPECT_EQ(c.tables[0][27], 83);
  EXPECT_EQ(c.tables[8].size(), 12u);
  EXPECT_EQ(c.widths.size(), 142u);
  EXPECT_FLOAT_EQ(c.widths[141], 12.0f);
  EXPECT_EQ(c.priceWarnParams[1], 1);
  // Parameter 6 is read as a float through the helper, while its neighbours 1 and 22 are compared
  // as plain integers.
  EXPECT_FLOAT_EQ(PriceWarnFloat(c, 6), 1500000.0f);
  EXPECT_EQ(c.priceWarnParams[22], 5);
  EXPECT_EQ((int)c.conditionWarn[19].first, -1);
  EXPECT_EQ((int)c.conditionWarn[19].atOffset122, 5);
  EXPECT_EQ(c.radarOptions[0], 1);
  g_ColumnSettings.tables[1][0] = 77;
  // The widths live in the grids' table while the program runs (a column
  // the user resized there is what colwidth.dat keeps).
  EXPECT_FLOAT_EQ(g_ColumnWidths[141], 12.0f);
  // The new width goes into the live table alone. When g_ColumnSettings.widths[5] reads 9.5
  // further down, that shows the writer took the live table and the reader filled both.
  g_ColumnWidths[5] = 9.5f;
  // The alert settings live in the alert engine's records while the program runs.
  std::memset(&g_ConditionStocks[0], 0, sizeof g_ConditionStocks[0]);
  // Six characters are copied without a terminator; the memset before it supplies the zero bytes
  // after them.
  std::memcpy(g_ConditionStocks[0].code, "600000", 6);
  g_ConditionStocks[0].market = 1;
  // The count decides how many records are saved; with 1, the file gets a single 24-byte record
  // and the list read back has size 1.
  g_ConditionStockCount = 1;
  g_RadarCustomList.resize(3);
  g_ColumnSettings.userAnalysis[575] = 9;
  WriteColumnFiles();
  // Five counts plus tables of 28, 22, 12, 25 and 12 values make 104 four-byte numbers, 416 bytes.
  EXPECT_EQ(fs::file_size(m_private + "col_other.dat"), 4u * (5 + 28 + 22 + 12 + 25 + 12));
  // A 200-byte layout, 180 bytes of parameters, a 4-byte count and one 24-byte record, 408 bytes
  // in all.
  EXPECT_EQ(fs::file_size(m_private + "col_warn3.dat"), 200u + 180 + 4 + 24);
  ReadColumnFiles();   // the reader's spelling "Col_warn3.dat" finds the writer's file
  EXPECT_EQ(g_ColumnSettings.tables[1][0], 77);
  EXPECT_FLOAT_EQ(g_ColumnSettings.widths[5], 9.5f);
  EXPECT_FLOAT_EQ(g_ColumnWidths[5], 9.5f);   // the grids take colwidth.dat's widths
  ASSERT_EQ(g_ColumnSettings.warnStocks.size(), 1u);
  EXPECT_EQ((int)g_ColumnSettings.warnStocks[0].market, 1);
  EXPECT_EQ(g_ColumnSettings.selfWarns.size(), 3u);
  EXPECT_EQ(g_ColumnSettings.userAnalysis[575], 9);
  FreeColumnFiles();
}

TEST_F(SettingsFilesTest, ColumnFilesWithWrongCountsKeepDefaults) {
  std::string other = Ints({28});
  // The values 500 to 527 differ from the defaults, so finding 500 afterwards shows that the first
  // table was taken although the next count stops the reading.
  for (int i = 0; i < 28; ++i) other += Ints({500 + i});
  other += Ints({21});   // table 2 count wrong: tables 2..5 stay
  WritePrivate("col_other.dat", other);
  // The length agrees with the stated count of 141, so it is the count itself, not the 142
  // expected, that makes the reader fall back to the default widths.
  WritePrivate("colwidth.dat", Ints({141}) + Zeros(141 * 4));
  // The two numbers and 48 zeros fill the 200-byte layout, its second value being 1. The count
  // claims 5000 records while 2100 follow, and 2000 are expected in the list: neither the claim
  // nor the data may exceed that limit.
  std::string warn3 = Ints({0, 1}) + Zeros(48 * 4) + Zeros(180) + Ints({5000});
  for (int i = 0; i < 2100; ++i) warn3 += Zeros(24);
  WritePrivate("col_warn3.dat", warn3);
  // 58 bytes are two whole 24-byte records and a tail of 10; the tail is dropped and two records
  // remain.
  WritePrivate("col_warn_self.dat", Zeros(24 * 2 + 10));
  WritePrivate("col_tjwarn.dat", Zeros(100));   // short: default
  ReadColumnFiles();
  EXPECT_EQ(g_ColumnSettings.tables[0][0], 500);
  EXPECT_EQ(g_ColumnSettings.tables[1][0], 0);
  EXPECT_EQ(g_ColumnSettings.tables[1].size(), 22u);
  EXPECT_FLOAT_EQ(g_ColumnSettings.widths[0], 6.0f);
  EXPECT_FLOAT_EQ(g_ColumnWidths[0], 6.0f);   // 141 widths: the defaults
  EXPECT_EQ(g_ColumnSettings.warnStocks.size(), 2000u);
  EXPECT_EQ(g_ColumnSettings.selfWarns.size(), 2u);
  EXPECT_EQ((int)g_ColumnSettings.conditionWarn[0].first, -1);
  // A layout whose second value is 0: default layout, default parameters, no list.
  WritePrivate("col_warn3.dat", Zeros(200) + Ints({7}) + Zeros(176) + Ints({1}) + Zeros(24));
  // The file just written also has a first parameter of 7 and one stock record. Both must be
  // ignored along with the layout, hence the 0 and the empty list below.
  ReadColumnFiles();
  EXPECT_EQ(g_ColumnSettings.warnLayout[2], 14);
  EXPECT_EQ(g_ColumnSettings.priceWarnParams[0], 0);
  EXPECT_TRUE(g_ColumnSettings.warnStocks.empty());
  FreeColumnFiles();
}

TEST_F(SettingsFilesTest, OverlapRunTimePartsAreCleared) {
  // Every byte is non-zero, so whatever the reader clears stands out.
  std::string bytes(898, '\x5A');
  WritePrivate("overlap.dat", bytes);
  ReadOverlapConfig();
  EXPECT_EQ(g_OverlapConfig[0], 0x5A);
  // The checks sit on the edges of the cleared parts: 33 and 48 are zero while 49 is kept, and 497
  // is zero while 498 is kept.
  EXPECT_EQ(g_OverlapConfig[33], 0);
  EXPECT_EQ(g_OverlapConfig[48], 0);
  EXPECT_EQ(g_OverlapConfig[49], 0x5A);
  EXPECT_EQ(g_OverlapConfig[497], 0);
  EXPECT_EQ(g_OverlapConfig[498], 0x5A);
  EXPECT_EQ(WriteOverlapConfig(), 1);
  EXPECT_EQ(fs::file_size(m_private + "overlap.dat"), 898u);
}

TEST_F(SettingsFilesTest, LeftoversMoveDataFilesOnly) {
  // The two copies differ in HQX, so the text left in the per-user folder tells which one won: the
  // home copy replaces it.
  WriteHome("user.ini", "[Other]\r\nHQX=1\r\n");
  WritePrivate("user.ini", "[Other]\r\nHQX=2\r\n");
  WriteHome("Scheme.dat", "s");
  // Pages follow another rule than the data files: they go to the pad folder, an existing page
  // there stays, and the home copy of b.sp remains after it has been copied.
  WriteHome("a.sp", "home");
  WritePrivate("pad/a.sp", "mine");
  WriteHome("b.sp", "new");
  WriteHome("mytree.cfg", "t");
  WriteHome("Tembrix1.exe", "program");
  WriteHome("libsomething.so", "lib");
  CleanUpdateLeftovers();
  EXPECT_EQ(ReadPrivate("user.ini"), "[Other]\r\nHQX=1\r\n");
  EXPECT_FALSE(ExistsHome("user.ini"));
  EXPECT_TRUE(ExistsPrivate("Scheme.dat"));
  EXPECT_EQ(ReadPrivate("pad/a.sp"), "mine");   // the per-user page is kept
  EXPECT_EQ(ReadPrivate("pad/b.sp"), "new");
  EXPECT_TRUE(ExistsHome("b.sp"));
  EXPECT_TRUE(ExistsPrivate("mytree.cfg"));
  EXPECT_TRUE(ExistsHome("Tembrix1.exe"));      // programs are never moved
  EXPECT_FALSE(ExistsHome("Tembrix.exe"));
  EXPECT_FALSE(ExistsPrivate("libsomething.so"));
}

// A file bigger than anything read whole (a 3 GiB sparse gridtab.dat) moves
// with every byte; the home copy goes only once the per-user one is whole.
TEST_F(SettingsFilesTest, LeftoversOfAnySizeMoveWhole) {
  // 3221225472 bytes, more than a signed 32-bit number can hold.
  const std::uintmax_t size = 3ull << 30;
  const std::string home = m_root + "gridtab.dat";
  {
    std::FILE* f = std::fopen(home.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("head", f);
    std::fclose(f);
  }
  // Growing the file leaves the added range reading as zeros without writing it, so the test stays
  // quick.
  fs::resize_file(home, size);
  {
    // Opened with r+b because wb would cut the file back to nothing and lose the head mark.
    std::FILE* f = std::fopen(home.c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    // The offset is 3221225468, which needs a 64-bit long; the four characters written there end
    // exactly at the file's size.
    ASSERT_EQ(0, std::fseek(f, (long)(size - 4), SEEK_SET));
    std::fputs("tail", f);
    std::fclose(f);
  }
  // A short older copy is in the way, so the size check also shows that it was replaced and not
  // merely left or added to.
  WritePrivate("gridtab.dat", "old tabs");
  CleanUpdateLeftovers();
  ASSERT_TRUE(ExistsPrivate("gridtab.dat"));
  EXPECT_EQ(size, fs::file_size(m_private + "gridtab.dat"));
  EXPECT_FALSE(ExistsHome("gridtab.dat"));
  std::FILE* f = std::fopen((m_private + "gridtab.dat").c_str(), "rb");
  ASSERT_NE(nullptr, f);
  // One zeroed byte more than is read, so that the four characters end as a C string.
  char head[5] = {}, tail[5] = {};
  EXPECT_EQ(4u, std::fread(head, 1, 4, f));
  ASSERT_EQ(0, std::fseek(f, (long)(size - 4), SEEK_SET));
  EXPECT_EQ(4u, std::fread(tail, 1, 4, f));
  std::fclose(f);
  EXPECT_STREQ("head", head);
  EXPECT_STREQ("tail", tail);
}

// The copy (the way across file systems) takes a file past 1 GiB whole.
TEST_F(SettingsFilesTest, ACopyIsNeverCutShort) {
  // Just past 1 GiB: a copy that stopped there would lose the last 4096 bytes, and the tail mark
  // with them.
  const std::uintmax_t size = (1ull << 30) + 4096;
  const std::string home = m_root + "big.dat";
  // resize_file needs an existing file, so an empty one is made first.
  WriteHome("big.dat", "");
  fs::resize_file(home, size);
  {
    std::FILE* f = std::fopen(home.c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(0, std::fseek(f, (long)(size - 4), SEEK_SET));
    std::fputs("tail", f);
    std::fclose(f);
  }
  ASSERT_TRUE(CopyDataFile(home, m_private + "big.dat"));
  EXPECT_EQ(size, fs::file_size(m_private + "big.dat"));
  EXPECT_EQ(size, fs::file_size(home));   // a copy keeps its source
  std::FILE* f = std::fopen((m_private + "big.dat").c_str(), "rb");
  ASSERT_NE(nullptr, f);
  char tail[5] = {};
  ASSERT_EQ(0, std::fseek(f, (long)(size - 4), SEEK_SET));
  EXPECT_EQ(4u, std::fread(tail, 1, 4, f));
  std::fclose(f);
  EXPECT_STREQ("tail", tail);
  fs::remove(m_private + "big.dat");
}

TEST_F(SettingsFilesTest, ReadOnlyTargetKeepsTheHomeCopy) {
  WriteHome("syscomm.ini", "x");
  WritePrivate("syscomm.ini", "y");
  ::chmod((m_private + "syscomm.ini").c_str(), 0444);
  // On POSIX a rename over a 0444 file succeeds when the folder is writable, so keeping "y"
  // depends on the cleanup heeding the mode of the file itself.
  CleanUpdateLeftovers();
  EXPECT_TRUE(ExistsHome("syscomm.ini"));
  EXPECT_EQ(ReadPrivate("syscomm.ini"), "y");
  ::chmod((m_private + "syscomm.ini").c_str(), 0644);
}

TEST_F(SettingsFilesTest, SameFolderCopyFailsAndDeletesNothing) {
  g_PrivatePath = g_HomePath;   // ShareMode 2 with the home folder as habit folder
  WriteHome("user.ini", "keep");
  // Source and target are now the same file. A move done as copy and then delete would remove the
  // one copy there is.
  CleanUpdateLeftovers();
  EXPECT_EQ(ReadHome("user.ini"), "keep");
}

TEST_F(SettingsFilesTest, ResourceBundleTakeOver) {
  WritePrivate("res_vop.rcc", "new");
  WriteHome("res_vop.rcc", "old");
  WritePrivate("evil.so", "x");
  // This goes the opposite way to the leftovers: the new bundle leaves the per-user folder and
  // replaces the one in the home folder. The second call shows that a name such as evil.so is not
  // carried over.
  TakeOverResourceUpdate("res_vop.rcc");
  TakeOverResourceUpdate("evil.so");
  EXPECT_EQ(ReadHome("res_vop.rcc"), "new");
  EXPECT_FALSE(ExistsPrivate("res_vop.rcc"));
  EXPECT_FALSE(ExistsHome("evil.so"));
}

TEST_F(SettingsFilesTest, SessionMinutesAndWebMenus) {
  // The times are minutes of the day: 570 is 9:30, 690 is 11:30, 780 is 13:00 and 900 is 15:00.
  g_Sessions = trading_sessions{570, 690, 780, 900, 900, 900, 900, 900};
  g_Sessions2 = g_Sessions;
  // 555 is 9:15 and is taken into g_Sessions, while g_Sessions2 keeps its 570. 5000 lies beyond
  // the 1440 minutes of a day, so the closing time stays at 900.
  WriteHome("KivW.Ini", "[TIME]\r\nSZQSK=555\r\nSHHSS=5000\r\n");
  ReadSessionAndUserSettings();
  EXPECT_EQ(g_Sessions.open1, 555);
  EXPECT_EQ(g_Sessions2.open1, 570);
  EXPECT_EQ(g_Sessions2.close2, 900);   // out of the day: kept
  EXPECT_EQ(g_RemoteDataFolderCount, 1);
  EXPECT_EQ(g_LocalHistoryPath, m_root + "vipdoc\\");

  // Set here because the edition is a global that other tests change.
  g_Edition = edition_kind::kDefault;
  std::string cfg = "[Other]\r\nWebPageNum=45\r\nWebPageNum2=2\r\nMainWebTitle2=T2\r\n";
  // Key numbers have two digits, so 1 gives WebPageStr01 and 12 gives WebPageStr12. With 45
  // entries on offer the first menu must stop at 40.
  for (int i = 1; i <= 45; ++i) cfg += "WebPageStr" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=P\r\n";
  WriteHome("connect.cfg", cfg);
  ReadWebPageMenu();
  EXPECT_EQ(g_WebPageMenus[0].title, "券商网");
  EXPECT_EQ(g_WebPageMenus[0].entries.size(), 40u);
  EXPECT_EQ(g_WebPageMenus[1].entries.size(), 2u);
  // An empty first title with positive counts: both menus end empty, which also shows that a new
  // read clears the 40 and 2 entries of the one before.
  WriteHome("connect.cfg", "[Other]\r\nMainWebTitle=\r\nWebPageNum=3\r\nWebPageNum2=2\r\nMainWebTitle2=T2\r\n");
  ReadWebPageMenu();
  EXPECT_TRUE(g_WebPageMenus[0].entries.empty());
  EXPECT_TRUE(g_WebPageMenus[1].entries.empty());
  // A negative count must give an empty menu and not be used as a size.
  WriteHome("connect.cfg", "[Other]\r\nWebPageNum=-3\r\n");
  ReadWebPageMenu();
  EXPECT_TRUE(g_WebPageMenus[0].entries.empty());
}

TEST_F(SettingsFilesTest, BrokerConfigKeepsTheEditionsWebButton) {
  g_InterfaceOptions = interface_options();
  // A button address already set by the edition takes precedence over URL1 of the broker file;
  // once it is cleared below, the same file supplies the address.
  g_InterfaceOptions.WebButtonURL = "http://edition/";
  WriteHome("stdqs.cfg", "[CaptionWeb]\r\nURL1=http://broker/\r\n[QSRelativeInfo]\r\nURL=u\r\nName=n\r\n");
  ReadBrokerConfig("stdqs");
  EXPECT_EQ(g_InterfaceOptions.WebButtonURL, "http://edition/");
  EXPECT_EQ(g_BrokerConfig.hasQsRelativeInfo, 1);
  EXPECT_EQ(g_BrokerConfig.addedWtCaption, "内嵌交易");
  g_InterfaceOptions.WebButtonURL.clear();
  ReadBrokerConfig("stdqs");
  EXPECT_EQ(g_InterfaceOptions.WebButtonURL, "http://broker/");
  ReadBrokerConfig("../stdqs");   // names a file of the home folder only
  // The flag was 1 from the read before, so 0 shows that a refused name resets the broker settings
  // and does not leave the old ones standing.
  EXPECT_EQ(g_BrokerConfig.hasQsRelativeInfo, 0);
}

// The start moves stdqs.cfg into the user folder before it reads the broker
// file: the copy there is read, a home copy still wins.
TEST_F(SettingsFilesTest, BrokerConfigMovedIntoTheUserFolderIsStillRead) {
  g_InterfaceOptions = interface_options();
  WriteHome("stdqs.cfg", "[AddedWT]\r\nAddedWT1_Name=Home\r\nAddedWT1_Path=/a\r\n");
  CleanUpdateLeftovers();
  ASSERT_FALSE(ExistsHome("stdqs.cfg"));
  ASSERT_TRUE(ExistsPrivate("stdqs.cfg"));
  ReadBrokerConfig("stdqs");
  EXPECT_EQ(g_BrokerConfig.addedWtName[0], "Home");
  EXPECT_EQ(g_BrokerConfig.addedWtPath[0], "/a");
  // The per-user copy still says Home, so reading Again proves that the home folder is looked at
  // first.
  WriteHome("stdqs.cfg", "[AddedWT]\r\nAddedWT1_Name=Again\r\n");
  ReadBrokerConfig("stdqs");
  EXPECT_EQ(g_BrokerConfig.addedWtName[0], "Again");
}

TEST_F(SettingsFilesTest, EditionChoice) {
  // Each row pairs a connect.cfg with the edition and resource library it must lead to. Three
  // editions bring their own library name; the others keep the one from embui.cfg, as do the
  // numbers 6 and 99, which fall back to the default edition.
  struct edition_case {
    const char* cfg;
    edition_kind edition;
    const char* resDll;
  } cases[] = {
      {"", edition_kind::kPelm, "res_pelm.dll"},
      {"[Version]\r\nNewJy=5\r\n", edition_kind::kWelk, "res_welk.dll"},
      {"[Version]\r\nNewJy=11\r\n", edition_kind::kDusa, "res_dusa.dll"},
      {"[Version]\r\nNewJy=6\r\n", edition_kind::kDefault, "res_from_embui.dll"},
      {"[Version]\r\nNewJy=99\r\n", edition_kind::kDefault, "res_from_embui.dll"},
      {"[Version]\r\nNewJy=4\r\n", edition_kind::k4, "res_from_embui.dll"},
  };
  // Written once for all the cases. Two of its values are expected to be overruled: the length 5
  // becomes 30, and WebButtonInCaption2=1 becomes 0 because WebButtonInCaption is 0.
  WriteHome("embui.cfg", "[EMBUI]\r\nResDllName=res_from_embui.dll\r\nLogoMaxPassordLen=5\r\n"
                         "WebButtonInCaption=0\r\nWebButtonInCaption2=1\r\n");
  for (const edition_case& c : cases) {
    WriteHome("connect.cfg", c.cfg);
    // The defaults are laid again for each case, so that nothing read for the previous connect.cfg
    // carries over; the switches come next and the edition is chosen last.
    ASSERT_EQ(InitGlobalDefaults(), 1);
    ReadStartupSwitches();
    ChooseEdition();
    EXPECT_EQ(g_Edition, c.edition) << c.cfg;
    EXPECT_EQ(g_InterfaceOptions.ResDllName, c.resDll) << c.cfg;
    EXPECT_EQ(g_HasTradingModule, 1);
  }
  EXPECT_EQ(g_InterfaceOptions.LogoMaxPassordLen, 30);
  EXPECT_EQ(g_InterfaceOptions.WebButtonInCaption2, 0);
  EXPECT_EQ(g_TendName, "tend_lu");
  WriteHome("connect.cfg", "[Version]\r\nHKVersion=1\r\n");
  InitGlobalDefaults();
  ReadStartupSwitches();
  ChooseEdition();
  EXPECT_EQ(g_InterfaceOptions.ComboBoxKHWTName, "");
  EXPECT_EQ(g_InitialUserLevel, 5);
  EXPECT_EQ(g_TendName, "tend_qv");
  // The expected 30 is in ticks, not in the minutes written here. The empty file name must not be
  // taken as it is: the default name stands in for it.
  WriteHome("connect.cfg", "[Other]\r\nDSAutoStopMinute=10\r\nKivInfoIniName=\r\n");
  InitGlobalDefaults();
  ReadStartupSwitches();
  EXPECT_EQ(g_Switches.DSAutoStopTicks, 30);
  EXPECT_EQ(g_InfoCfgName, "kivinfo.ini");
}

// Without a HabitPath key the per-user base is the home folder exactly, also
// when its name is not plain ASCII; a key's GBK text becomes UTF-8.
// Until the server sends its date, the trading date is today's: an offline
// run has one from the start.
TEST_F(SettingsFilesTest, ServerDateStartsAsToday) {
  // Zero stands for no date received yet, so the value found after the call can come from nowhere
  // but the defaults.
  g_ServerDate = 0;
  ASSERT_EQ(InitGlobalDefaults(), 1);
  // Dates are whole numbers in year, month, day order, so they compare by size.
  EXPECT_GT(g_TodayDate, 20000101);
  EXPECT_EQ(g_ServerDate, g_TodayDate);
  g_ServerDate = 0;
}

TEST_F(SettingsFilesTest, HabitPathDefaultIsTheHomeFolderAsItStands) {
  const std::string home = g_HomePath;
  // The second row's key holds two GBK characters in four bytes and no closing backslash; the
  // expected path has them in UTF-8 with the backslash added.
  struct { const char* cfg; std::string expected; } cases[] = {
      {"[Other]\r\n", home},
      {"[Other]\r\nHabitPath=D:\\\xB9\xC9\xC6\xB1\r\n", "D:\\股票\\"},
  };
  for (const auto& c : cases) {
    WriteHome("connect.cfg", c.cfg);
    InitGlobalDefaults();
    // Put back after the defaults are laid, so that connect.cfg is looked for in the test's folder
    // whatever that call left here.
    g_HomePath = home;
    ReadStartupSwitches();
    EXPECT_EQ(g_Switches.HabitPath, c.expected) << c.cfg;
  }
  // A home folder named in Chinese keeps its name in the default.
  const std::string chinese = home + "行情\\";
  g_HomePath = chinese;
  ReadStartupSwitches();   // no connect.cfg there
  EXPECT_EQ(g_Switches.HabitPath, chinese);
  g_HomePath = home;
}

TEST_F(SettingsFilesTest, PremiumOptionsAndTheHandOver) {
  InitGlobalDefaults();
  EXPECT_EQ(ReadLevel2Options("EXTERNZH,abc,def"), 1);
  EXPECT_EQ(g_ExternAccount.handOver, 0);   // no premium engine: ignored
  WriteHome("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\nKivLevel2Adv=2\r\nLevel2_SepcComte=..\\x.dat\r\n");
  EXPECT_EQ(ReadLevel2Options("EXTERNZH,abc,def"), 1);
  EXPECT_EQ(g_ExternAccount.handOver, 0);   // a password on the command line is not taken by default
  // The same file with one more key: the hand-over needs the premium engine and this explicit
  // permission together. The third comma-separated part of the command line then arrives as
  // field2.
  WriteHome("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\nKivLevel2Adv=2\r\nLevel2_SepcComte=..\\x.dat\r\n"
                            "ExternPassOnCommandLine=1\r\n");
  EXPECT_EQ(ReadLevel2Options("EXTERNZH,abc,def"), 1);
  EXPECT_EQ(g_ExternAccount.handOver, 1);
  EXPECT_EQ(g_ExternAccount.field2, "def");
  // The 2 in KivLevel2Adv is not copied into the option, which stays 0.
  EXPECT_EQ(g_Level2Options.advanced, 0);
  EXPECT_EQ(g_Level2Options.info, 1);
  EXPECT_EQ(g_ProtectedHostFileName, "kivcomte.dat");   // a path is never taken as the file name
  // With these keys and an empty command line the call returns 0, unlike the calls before it.
  WriteHome("l2plugin.cfg", "[Version]\r\nHasLevel2Engine=1\r\nEverKivLevel2=1\r\nAutoupFromLevel1=1\r\n");
  EXPECT_EQ(ReadLevel2Options(""), 0);
}

TEST_F(SettingsFilesTest, ExitWritesThatFailKeepTheOldFilesAndNameThem) {
  ReadColumnFiles();
  // A successful write first puts complete files in place, so there is old content to compare with
  // later.
  ASSERT_EQ(WriteColumnFiles(), 1);
  g_UserSettings = user_settings{};
  ASSERT_EQ(WriteUserSettings(), 1);
  const char* const names[] = {"col_other.dat", "col_warn3.dat", "col_tjwarn.dat", "col_warn2.dat", "user.ini",
                               "syscomm.ini"};
  std::vector<std::string> before;
  for (const char* n : names) before.push_back(ReadPrivate(n));
  // These changes matter: without them a write that did get through would leave the same bytes,
  // and the comparison below could not tell.
  g_ColumnSettings.tables[1][0] = 77;
  g_ColumnSettings.radarOptions[0] = 0;
  g_UserSettings.UseCount = 1234;

  // A per-user folder that cannot take new files.
  for (const auto& e : fs::recursive_directory_iterator(m_root))
    ::chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644);
  ::chmod(m_root.c_str(), 0755);
  ::chmod(m_private.c_str(), 0555);
  // Permission bits do not stop the superuser, so the writes run unprivileged. The modes set
  // before let that user reach and read everything, while 0555 on the per-user folder denies it
  // new files.
  const std::string result = RunUnprivileged([] {
    std::vector<std::string> failed;
    // The answer is one string: a digit for each writer, then the names of the files that failed.
    std::string r = std::to_string(WriteColumnFiles(&failed));
    r += std::to_string(WriteUserSettings(&failed));
    for (const std::string& f : failed) r += " " + f;
    return r;
  });
  ::chmod(m_private.c_str(), 0755);
  // Both writers report 0 and all nine files are named in the order of writing, so one failure
  // does not end the round.
  EXPECT_EQ(result,
            "00 col_other.dat colwidth.dat col_warn3.dat col_tjwarn.dat col_warn2.dat col_warn_self.dat user_fx.dat"
            " user.ini syscomm.ini");
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(ReadPrivate(names[i]), before[i]) << names[i];
  // A failed write must not leave its temporary file behind.
  for (const auto& e : fs::directory_iterator(m_private))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

  // Written again once the folder takes files.
  std::vector<std::string> failed;
  // The changes are still in memory after the failure, so a second try saves them, UseCount=1234
  // included.
  EXPECT_EQ(WriteColumnFiles(&failed), 1);
  EXPECT_EQ(WriteUserSettings(&failed), 1);
  EXPECT_TRUE(failed.empty());
  EXPECT_NE(ReadPrivate("user.ini").find("UseCount=1234"), std::string::npos);
  FreeColumnFiles();
}

TEST_F(SettingsFilesTest, AnUnreadableSettingsFileIsNoSaveFailure) {
  WritePrivate("col_warn2.dat", "keep");
  ::chmod((m_private + "col_warn2.dat").c_str(), 0);
  ::chmod(m_root.c_str(), 0755);
  ::chmod(m_private.c_str(), 0777);
  const std::string result = RunUnprivileged([] {
    // Reading and writing share one unprivileged run: the superuser could open a file of mode 0,
    // and it is the reader's note that makes the writer pass the file over.
    ReadColumnFiles();   // notes col_warn2.dat as unreadable
    std::vector<std::string> failed;
    std::string r = std::to_string(WriteColumnFiles(&failed));
    for (const std::string& f : failed) r += " " + f;
    return r;
  });
  ::chmod(m_private.c_str(), 0755);
  ::chmod((m_private + "col_warn2.dat").c_str(), 0644);
  // The 1 without any name means that a file passed over on purpose counts as neither failed nor
  // unsaved.
  EXPECT_EQ(result, "1");
  EXPECT_EQ(ReadPrivate("col_warn2.dat"), "keep");
  FreeColumnFiles();
}

TEST_F(SettingsFilesTest, UnsavedSettingsAreToldInOneMessage) {
  std::vector<std::string> boxes;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  // An empty list shows no box at all, so the single box counted below belongs to the next call.
  EXPECT_EQ(TellUnsavedSettings({}), 0);
  EXPECT_EQ(TellUnsavedSettings({"user.ini", "col_tjwarn.dat"}), 1);
  // The backend holds a reference to the local boxes, so it must be removed before the test
  // returns.
  SetMessageBoxBackend(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "以下设置文件无法保存,原来的文件保持不变:\nuser.ini\ncol_tjwarn.dat");
}

// Column files whose count or length their format does not allow (cut short,
// a wrong count): the run takes the defaults and names them as unreadable,
// and the exit's write leaves each one as it was. An empty file holds
// nothing and is no damage.
TEST_F(SettingsFilesTest, DamagedColumnFilesAreKeptThroughTheExit) {
  // The list of unreadable files outlives a test, and the count of four at the end holds only if
  // it starts empty.
  ResetSettingsGuard();
  struct column_damage {
    const char* file;
    std::string bytes;
  };
  // The damaged bytes are kept here to compare with the files after the exit's write. The last
  // row, for example, has 200 + 90 bytes where layout and parameters take 380.
  const column_damage cases[] = {
      {"col_tjwarn.dat", Zeros(2520 / 2 + 7)},             // the alert table cut short
      {"colwidth.dat", Ints({141}) + Zeros(141 * 4)},      // a wrong count
      {"col_other.dat", Ints({28}) + Zeros(28 * 4) + Ints({21})},
      {"col_warn3.dat", Ints({0, 1}) + Zeros(48 * 4) + Zeros(90)},   // the parameters cut
  };
  for (const column_damage& c : cases) WritePrivate(c.file, c.bytes);
  WritePrivate("col_warn_self.dat", "");
  ReadColumnFiles();
  std::vector<std::string> failed;
  EXPECT_EQ(1, WriteColumnFiles(&failed));
  EXPECT_TRUE(failed.empty());
  const std::vector<std::string> noted = UnreadableSettingsFiles();
  for (const column_damage& c : cases) {
    EXPECT_EQ(c.bytes, ReadPrivate(c.file)) << c.file << " was written over";
    bool named = false;
    // Only the last part of the path is compared, and without regard to case, since the reader may
    // spell a name differently, as with Col_warn3.dat.
    for (const std::string& n : noted) named = named || strcasecmp(fs::path(n).filename().c_str(), c.file) == 0;
    EXPECT_TRUE(named) << c.file << " is not among the files the start names";
  }
  // Exactly the four damaged files: the empty col_warn_self.dat is not among them.
  EXPECT_EQ(noted.size(), 4u);
  FreeColumnFiles();
  // Cleared again, or later tests would find these files still marked as not to be written.
  ResetSettingsGuard();
}

}  // namespace
