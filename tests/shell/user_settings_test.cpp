// user.ini: defaults, range rules, special rules, garbage files and the
// write-read round trip of every saved key.
#include <gtest/gtest.h>

#include "common/global_objects.h"

#include <cstring>
#include <string>
#include <vector>

#include "data/history_options.h"
#include "data/records.h"
#include "formula/services/formula_hooks.h"
#include "grid/history_report.h"
#include "grid/strength_report.h"
#include "platform/core/gbk.h"
#include "shell/global_defaults.h"
#include "shell/ini_document.h"
#include "shell/user_settings.h"
#include "shell_fixture.h"

namespace {

// Pins the globals that steer a read, so switches or a date left by an earlier test cannot change
// which keys are read or which defaults apply. The settings themselves land in the global
// g_UserSettings, which the tests fill through ReadUserSettings.
class UserSettingsTest : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    g_Switches = startup_switches();
    g_Edition = edition_kind::kDefault;
    // The fixed day makes the LastTime rule predictable: a stored 0 turns into 20240105.
    g_TodayDate = 20240105;
  }
  // Replaces the whole private user.ini and reads it at once. Keys left out of the text fall back
  // to their defaults, so values from an earlier call in the same test do not linger. Switches and
  // other files that influence the read must be in place before the call.
  void ReadWith(const std::string& ini) {
    WritePrivate("user.ini", ini);
    ReadUserSettings();
  }
  // Parses the file on disk instead of looking at g_UserSettings, so it shows what was really
  // stored. The result is a snapshot; call it again after another write.
  CIniDocument Written() {
    CIniDocument d;
    d.Load(m_private + "user.ini");
    return d;
  }
};

// Serves as the reference for the defaults that other tests rely on, such as AutoPageTime 8,
// MulNum 9 and DOLLAR_RATE 7.8.
TEST_F(UserSettingsTest, NoFileGivesDefaults) {
  ReadUserSettings();
  const user_settings& s = g_UserSettings;
  EXPECT_EQ(s.NetCondition, 1);
  EXPECT_EQ(g_BarsPerPage, 280);
  EXPECT_EQ(s.AutoPageTime, 8);
  EXPECT_EQ(s.bToolBarShow, 1);
  EXPECT_EQ(s.MulNum, 9);
  EXPECT_EQ(s.FirstChartZb, "MA");
  EXPECT_EQ(s.OftenUseZb.size(), 22u);
  EXPECT_EQ(s.OftenUseZb[11], "VOL-KIV");
  EXPECT_EQ(s.FavUseZb[10], "ASI");
  EXPECT_EQ(s.FontName[2], "宋体");
  EXPECT_EQ(s.FontSize[6], -16);
  EXPECT_EQ(s.FontWeight[6], 700);
  EXPECT_DOUBLE_EQ(s.JiangEnStep, 0.1);
  EXPECT_DOUBLE_EQ(s.DOLLAR_RATE, 7.8);
  EXPECT_DOUBLE_EQ(s.HONKONG_RATE, 0.87);
  EXPECT_EQ(s.StatusGP_Script[0], "上证");
  EXPECT_EQ(s.StatusGP_Code[2], "399005");
  EXPECT_EQ(s.PersonalPath, m_private + "export\\");
  // The read itself counts the run: nothing stored gives 1 here, and a stored 41 comes back as 42
  // in the range table.
  EXPECT_EQ(s.UseCount, 1);
  EXPECT_EQ(s.SAVEZH, 1);
  EXPECT_EQ(s.RollBarOn, 1);
  EXPECT_EQ(s.RollBarDisabled, 1);
  EXPECT_EQ(s.MovingSpaceTime_Fast, 16);
  // LastTime 0 becomes today and is written at once.
  EXPECT_EQ(s.LastTime, 20240105);
  EXPECT_EQ(Written().GetInt("LevelUp", "LastTime", 0), 20240105);
}

// One row of the range table. The member pointer lets a single test body check whichever int field
// the row names; settings of type double or string need tests of their own.
struct range_case {
  const char* key;
  const char* value;
  int user_settings::*field;
  int expected;
};

// Inherits the fixture's SetUp, so each row starts from fresh switches and the row order does not
// matter.
class UserSettingsRange : public UserSettingsTest, public ::testing::WithParamInterface<range_case> {};

TEST_P(UserSettingsRange, RuleApplies) {
  const range_case& c = GetParam();
  // The file holds this one key and nothing else, so a rule that looks at a second setting sees
  // that setting's default.
  ReadWith(std::string("[Other]\r\n") + c.key + "=" + c.value + "\r\n");
  EXPECT_EQ(g_UserSettings.*c.field, c.expected) << c.key << "=" << c.value;
}

// Shortens the pointer to member for the table only and is undefined right after it.
#define F(name) &user_settings::name
// Rows sit on both sides of a limit. Some rules replace a bad value by the default (AutoPageTime
// keeps 600 but turns 601 into 8), others clamp to the nearest bound (TxtFontSize 51 becomes 50, 0
// becomes 1). MulNum 7 becomes 4, which is not its default 9. The last rows cover parsing:
// hexadecimal 0x20 is 32, text without digits is 0, and a number too big for an int stops at
// 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Table, UserSettingsRange,
    ::testing::Values(
        range_case{"NetCondition", "3", F(NetCondition), 3}, range_case{"NetCondition", "4", F(NetCondition), 1},
        range_case{"NetCondition", "-1", F(NetCondition), 1}, range_case{"AutoPageTime", "3", F(AutoPageTime), 8},
        range_case{"AutoPageTime", "600", F(AutoPageTime), 600}, range_case{"AutoPageTime", "601", F(AutoPageTime), 8},
        range_case{"HQRefreshTime", "61", F(HQRefreshTime), 4}, range_case{"HQRefreshTime", "60", F(HQRefreshTime), 60},
        range_case{"StatusRefreshTime", "4", F(StatusRefreshTime), 5},
        range_case{"ZFPeriod", "0", F(ZFPeriod), 5}, range_case{"ZFPeriod", "60", F(ZFPeriod), 60},
        range_case{"FirstGPType", "-1", F(FirstGPType), -1}, range_case{"FirstGPType", "20", F(FirstGPType), 6},
        range_case{"FirstHisGPType", "-2", F(FirstHisGPType), 6}, range_case{"MainZb", "5", F(MainZb), 0},
        range_case{"MainZb", "4", F(MainZb), 4}, range_case{"TxtFontSize", "51", F(TxtFontSize), 50},
        range_case{"TxtFontSize", "0", F(TxtFontSize), 1}, range_case{"FixedWidth", "177", F(FixedWidth), 188},
        range_case{"FixedWidth", "300", F(FixedWidth), 300}, range_case{"FixedWidth2", "401", F(FixedWidth2), 204},
        range_case{"FixedWidth2", "172", F(FixedWidth2), 172}, range_case{"MulNum", "4", F(MulNum), 4},
        range_case{"MulNum", "7", F(MulNum), 4}, range_case{"MulNum", "25", F(MulNum), 25},
        range_case{"MinNNum", "0", F(MinNNum), 1}, range_case{"DayNNum", "-5", F(DayNNum), 1},
        range_case{"FindRadio", "2", F(FindRadio), 0}, range_case{"ToolBarPos", "4", F(ToolBarPos), 0},
        range_case{"ToolBarPos", "3", F(ToolBarPos), 3}, range_case{"MenuMode", "2", F(MenuMode), 1},
        range_case{"JiangEnMode", "3", F(JiangEnMode), 0}, range_case{"CBSwitch", "3", F(CBSwitch), 1},
        range_case{"CBSwitch", "2", F(CBSwitch), 2}, range_case{"DefPeriod", "12", F(DefPeriod), 4},
        range_case{"PartTQ", "1", F(PartTQ), 0}, range_case{"UseCount", "41", F(UseCount), 42},
        range_case{"IndexSortNum", "99", F(IndexSortNum), 4}, range_case{"IndexSortNum", "-3", F(IndexSortNum), 0},
        range_case{"nOftenUseZb", "500", F(nOftenUseZb), 22}, range_case{"nOftenUseZb", "-1", F(nOftenUseZb), 0},
        range_case{"Embed_SaveZhNum", "50", F(Embed_SaveZhNum), 20},
        range_case{"Embed_SaveZhNum", "-2", F(Embed_SaveZhNum), 0},
        range_case{"HQX", "0x20", F(HQX), 32}, range_case{"HQY", "abc", F(HQY), 0},
        range_case{"BigVol", "99999999999999", F(BigVol), 2147483647}));
#undef F

TEST_F(UserSettingsTest, QRParamsClampAndListsFollowTheirCounts) {
  ReadWith("[Other]\r\nQRParam3=0\r\nQRParam4=500\r\nnOftenUseZb=2\r\nOftenUseZb01=ABCDEFGHIJKLMNOP\r\n"
           "IndexSortNum=2\r\nZBSort00=KDJ\r\nZBSort01=RSI\r\nEmbed_SaveZhNum=2\r\nEmbed_SaveZH01=111\r\n"
           "Embed_SaveZH02=222\r\n");
  // The numbers in the key names do not all start alike. QRParam3 fills index 2 and Embed_SaveZH01
  // fills index 0, while OftenUseZb01 and ZBSort01 fill index 1. QRParam is clamped to 1..299, so
  // 0 gives 1 and 500 gives 299.
  const user_settings& s = g_UserSettings;
  EXPECT_EQ(s.QRParam[2], 1);
  EXPECT_EQ(s.QRParam[3], 299);
  // The count key decides the length: 2 entries instead of the default 22. OftenUseZb00 is absent
  // from the file, so the first entry keeps its default MACD.
  ASSERT_EQ(s.OftenUseZb.size(), 2u);
  EXPECT_EQ(s.OftenUseZb[0], "MACD");
  EXPECT_EQ(s.OftenUseZb[1], "ABCDEFGHIJKL");   // 12 characters at most
  EXPECT_EQ(s.ZBSort[1], "RSI");
  ASSERT_EQ(s.Embed_SaveZH.size(), 2u);
  EXPECT_EQ(s.Embed_SaveZH[1], "222");
}

// The analysis reports keep their periods, adjustment and sort indicators in
// variables of their own: the read hands them over, the exit takes them back.
TEST_F(UserSettingsTest, ReportSettingsReachTheReportsAndComeBackAtExit) {
  ReadWith("[Other]\r\nQRParam1=7\r\nQRParam5=120\r\nHisViewTQ=0\r\nIndexSortNum=2\r\nZBSort00=KDJ\r\n"
           "ZBSort01=RSI\r\nZBReportSortIndex=9\r\n");
  // QRParam1 to QRParam5 map to indexes 0 to 4. QRParam2 is not in the file, so index 1 shows the
  // default 5.
  EXPECT_EQ(g_StrengthParams[0], 7);
  EXPECT_EQ(g_StrengthParams[1], 5);
  EXPECT_EQ(g_StrengthParams[4], 120);
  EXPECT_EQ(g_HisViewAdjust, 0);
  EXPECT_EQ(g_SortIndicatorCount, 2);
  EXPECT_EQ(g_SortIndicatorColumn, 9);
  EXPECT_EQ(g_SortIndicatorNames[0], "KDJ");
  EXPECT_EQ(g_SortIndicatorNames[1], "RSI");

  // What the dialogs and the report change during the run.
  g_StrengthParams[2] = 33;
  g_HisViewAdjust = 1;
  g_SortIndicatorCount = 3;
  g_SortIndicatorNames[2] = "WR";
  g_SortIndicatorColumn = 4;
  // Must come before the write: it copies the reports' variables into g_UserSettings, which is how
  // the changed 33, 1, 3 and 4 get into the file.
  CollectUserSettings(g_UserSettings);
  ASSERT_EQ(WriteUserSettings(), 1);
  // Moves these variables away from the written values, so the checks after the next read can pass
  // only if the file supplied them.
  g_StrengthParams[2] = 10;
  g_HisViewAdjust = 0;
  g_SortIndicatorCount = 1;
  ReadUserSettings();
  EXPECT_EQ(g_StrengthParams[0], 7);
  EXPECT_EQ(g_StrengthParams[2], 33);
  EXPECT_EQ(g_HisViewAdjust, 1);
  EXPECT_EQ(g_SortIndicatorCount, 3);
  EXPECT_EQ(g_SortIndicatorColumn, 4);
  EXPECT_EQ(g_SortIndicatorNames[2], "WR");
  // The fallback -1 tells a missing key apart from a stored 0.
  EXPECT_EQ(Written().GetInt("Other", "HisViewTQ", -1), 1);

  // A file without the keys gives the reports their defaults.
  ReadWith("[Other]\r\n");
  EXPECT_EQ(g_StrengthParams[2], 10);
  EXPECT_EQ(g_HisViewAdjust, 1);
  EXPECT_EQ(g_SortIndicatorCount, 1);
  EXPECT_EQ(g_SortIndicatorColumn, 2);
}

TEST_F(UserSettingsTest, SpecialRules) {
  ReadWith("[DDESUP]\r\nShortPeriod=30\r\nLongPeriod=20\r\n[Other]\r\nTipFilePos=7\r\nSimpleMode=1\r\n"
           "StatusGP1_Code=6000001234\r\nStatusGP2_SetCode=257\r\nJiangEnStep=0.25\r\n[RATE]\r\nDOLLAR_RATE=nan\r\n"
           "[LevelUp]\r\nLastTime=20230101\r\n");
  const user_settings& s = g_UserSettings;
  // A short period longer than the long one is swapped, not rejected: 30 and 20 become 20 and 30.
  EXPECT_EQ(s.ShortPeriod, 20);
  EXPECT_EQ(s.LongPeriod, 30);
  EXPECT_EQ(s.bToolBarShow, 0);   // simple mode: no tool bar by default
  // The code is cut to six characters, so 6000001234 leaves 600000.
  EXPECT_EQ(s.StatusGP_Code[0], "600000");
  EXPECT_DOUBLE_EQ(s.JiangEnStep, 0.25);
  // "nan" parses as a floating point value on many platforms, yet it must not reach the rate; the
  // default 7.8 is used instead.
  EXPECT_DOUBLE_EQ(s.DOLLAR_RATE, 7.8);
  // A date already in the file is kept; just the value 0 is replaced by today.
  EXPECT_EQ(s.LastTime, 20230101);
  WriteUserSettings();
  CIniDocument d = Written();
  EXPECT_EQ(d.GetInt("Other", "TipFilePos", 0), 8);   // one more at every exit
  // 257 is 0x101, so its low byte is 1.
  EXPECT_EQ(d.GetInt("Other", "StatusGP2_SetCode", 0), 1);   // the low byte
  // The step is written with three decimals, so a finer step would not survive a round trip.
  EXPECT_EQ(d.GetString("Other", "JiangEnStep", ""), "0.250");
  EXPECT_EQ(d.GetInt("Other", "SimpleMode", -1), 1);   // read-only keys stay as the file had them
}

TEST_F(UserSettingsTest, BigToolBarForcesPositionAndAutoHide) {
  // Set before the read, because the read applies the override. The file's ToolBarPos 1 and
  // AutoHideBar 0 then lose to 2 and 1.
  g_Switches.HasBigToolBar = 1;
  ReadWith("[Other]\r\nToolBarPos=1\r\nAutoHideBar=0\r\n");
  EXPECT_EQ(g_UserSettings.ToolBarPos, 2);
  EXPECT_EQ(g_UserSettings.AutoHideBar, 1);
}

// The same file is read three times and only the switches change. A roll key whose switch is off
// is ignored and its setting stays 1. RollBarOn drops to 0 only in the last step, when RollOpen
// and RollOpen_Slow have both been read as 0.
TEST_F(UserSettingsTest, RollKeysNeedTheirSwitches) {
  ReadWith("[Roll]\r\nRollOpen=0\r\nRollOpen_Slow=0\r\n");
  EXPECT_EQ(g_UserSettings.RollOpen, 1);   // not read without SupportStatusRoll
  g_Switches.SupportStatusRoll = 1;
  ReadUserSettings();
  EXPECT_EQ(g_UserSettings.RollOpen, 0);
  EXPECT_EQ(g_UserSettings.RollOpen_Slow, 1);
  EXPECT_EQ(g_UserSettings.RollBarOn, 1);
  g_Switches.SupportSlowStatusRoll = 1;
  ReadUserSettings();
  EXPECT_EQ(g_UserSettings.RollBarOn, 0);
  // The file has no key for this one, so it is the default that moves with the switches: 16 with
  // the startup switches, 1 here.
  EXPECT_EQ(g_UserSettings.MovingSpaceTime_Fast, 1);
}

TEST_F(UserSettingsTest, AccountsNotRememberedWithoutSaveZh) {
  // SAVEZH lives in usercomm.ini, not in user.ini, and has to be on disk before ReadWith triggers
  // the read. With it at 0 the stored account and the count of 1 are both disregarded.
  WritePrivate("usercomm.ini", "[OTHER]\r\nSAVEZH=0\r\n");
  ReadWith("[Other]\r\nEmbed_LastZhInfo=123\r\nEmbed_SaveZhNum=1\r\nEmbed_SaveZH01=9\r\n");
  EXPECT_EQ(g_UserSettings.Embed_LastZhInfo, "");
  EXPECT_TRUE(g_UserSettings.Embed_SaveZH.empty());
}

TEST_F(UserSettingsTest, UserDefIniIsCopiedWhenUserIniIsMissing) {
  WritePrivate("user_def.ini", "[Other]\r\nAutoPageTime=20\r\n");
  // Called directly, since ReadWith would create the user.ini whose absence starts the copy.
  ReadUserSettings();
  EXPECT_EQ(g_UserSettings.AutoPageTime, 20);
  EXPECT_TRUE(ExistsPrivate("user.ini"));
}

TEST_F(UserSettingsTest, BinaryGarbageGivesDefaultsAndTheNextWriteIsClean) {
  std::string garbage;
  // 131 is odd, so the low byte runs through all 256 values, NUL included, and 4096 steps give
  // each one 16 times. The garbage is the same on every run, which lets the kept copy be compared
  // exactly.
  for (int i = 0; i < 4096; ++i) garbage += (char)((i * 131 + 7) & 0xFF);
  // A well-formed section follows the garbage, with control bytes as the value of a known key. The
  // default 8 must still come out.
  garbage += "\n[Other]\nAutoPageTime=\x01\x02\n";
  ReadWith(garbage);
  EXPECT_EQ(g_UserSettings.AutoPageTime, 8);
  EXPECT_EQ(ReadPrivate("user.ini.bad"), garbage) << "the damaged file was not kept";
  WriteUserSettings();
  std::string text = ReadPrivate("user.ini");
  for (char c : text) {
    // Where char is signed, GBK bytes from 0x80 up are negative and would fail the comparison with
    // 0x20, so the check works on the unsigned value.
    unsigned char u = (unsigned char)c;
    ASSERT_TRUE(u >= 0x20 || c == '\r' || c == '\n' || c == '\t') << (int)u;
  }
  // Single fields are compared after the second read; the structs as a whole would differ, since
  // each read raises UseCount.
  user_settings before = g_UserSettings;
  ReadUserSettings();
  EXPECT_EQ(g_UserSettings.AutoPageTime, before.AutoPageTime);
  EXPECT_EQ(g_UserSettings.FontName[0], "System");
}

// What counts as no INI text: NUL bytes, or control bytes beyond the few a
// hand edit leaves. Legitimate files of any size up to the limit, in GBK or
// UTF-8, with a BOM, tabs, CR LF or LF and an old end-of-file mark, pass.
TEST(IniBytes, TheDamageRule) {
  // Grows to at least 1 MiB of ordinary lines, each 25 bytes long, with GBK text and a tab.
  std::string big;
  while (big.size() < (1u << 20)) big += "[Other]\r\nKey=\xd6\xf7\xd5\xbe\tvalue\r\n";
  std::string strays = big;
  // 1000 is a multiple of the 25-byte line, so each escape byte replaces an opening bracket and no
  // GBK pair is split. These 20 strays pass while ten control bytes on their own count as damage,
  // so the rule cannot be a plain count.
  for (int i = 0; i < 20; ++i) strays[(std::size_t)i * 1000] = '\x1b';
  // The NUL case passes its length of 15 explicitly; built from the bare literal, the string would
  // end before the NUL and look like a good file of 12 bytes.
  struct {
    std::string bytes;
    bool damaged;
  } const cases[] = {
      {"", false},
      {"[Other]\r\nAutoPageTime=20\r\n", false},
      {"\xef\xbb\xbf[Other]\nName=\xe4\xb8\xbb\xe7\xab\x99\n", false},
      {"[Other]\r\nA=1\r\n\x1a", false},
      {"[Other]\r\nA=\x01\x02\r\nB=2\r\n", false},   // a stray line of control bytes: dropped, not fatal
      {big, false},
      {strays, false},
      {std::string("[Other]\r\nA=1\0\r\n", 15), true},
      {"\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x10", true},
      {std::string(200, '\x7f'), true},
      {"[Other]\r\nA=\xff\x80\xff\x80\xff\x80\r\n", true},   // neither GBK nor UTF-8
      {"[Other]\r\nA=\xd6\xf7\xd5\r\n", false},                // one character cut
  };
  // Only the first 40 bytes go into a failure message, which keeps the 1 MiB cases from flooding
  // the log.
  for (const auto& c : cases) EXPECT_EQ(c.damaged, IniBytesLookDamaged(c.bytes)) << c.bytes.substr(0, 40);
}

TEST_F(UserSettingsTest, AHugeUserIniIsKeptAsideAndTheDefaultsUsed) {
  // A valid key stands at the very top, so the default 8 below proves that not even the start of
  // an oversized file is used. The loop stops with the first line that takes the size over
  // kMaxSettingsIniBytes.
  std::string huge = "[Other]\r\nAutoPageTime=20\r\n";
  while (huge.size() <= kMaxSettingsIniBytes) huge += "; " + std::string(100, 'c') + "\r\n";
  ReadWith(huge);
  EXPECT_EQ(g_UserSettings.AutoPageTime, 8);
  EXPECT_EQ(ReadPrivate("user.ini.bad").size(), huge.size());
  // Either outcome is accepted: no user.ini, or a new one of another size. The existence test
  // comes first so that a missing file is not read.
  EXPECT_FALSE(ExistsPrivate("user.ini") && ReadPrivate("user.ini").size() == huge.size());
}

TEST_F(UserSettingsTest, OtherSectionsOfTheFileAreKept) {
  // Left belongs to a section outside the user settings. It must survive because the write updates
  // the existing document instead of starting a new one.
  ReadWith("[CMainFrame]\r\nLeft=10\r\n; note\r\n[Other]\r\nHQX=640\r\n");
  WriteUserSettings();
  CIniDocument d = Written();
  EXPECT_EQ(d.GetInt("CMainFrame", "Left", 0), 10);
  EXPECT_EQ(d.GetInt("Other", "HQX", 0), 640);
}

// The export folder the user picked during the run (g_PersonalPath) is the
// one written back; without a pick, the one read.
TEST_F(UserSettingsTest, TheExportFolderPickedInTheRunIsSaved) {
  for (const char* picked : {"", "/home/u/exports\\"}) {
    SCOPED_TRACE(picked);
    ReadWith("[Other]\r\nPersonalPath=/data/old\\\r\n");
    // The read itself puts the file's folder into g_PersonalPath. A pick therefore has to be
    // assigned after the read and before the write.
    ASSERT_EQ("/data/old\\", g_PersonalPath);
    if (*picked) g_PersonalPath = picked;
    WriteUserSettings();
    EXPECT_EQ(*picked ? picked : "/data/old\\", Written().GetString("Other", "PersonalPath", ""));
  }
}

// Every key the exit writes back, and the ones it must leave alone.
TEST_F(UserSettingsTest, WriteReadRoundTripReproducesEverySavedKey) {
  // With no file this loads the defaults, so a field not assigned below still holds a valid value
  // when it is written.
  ReadUserSettings();
  user_settings& s = g_UserSettings;
  int v = 1;
  // Give every int a value inside its range and different from its default.
  s.NetCondition = 2; s.StartTips = 1; s.TipFilePos = 11; s.AutoPageTime = 30; s.HQRefreshTime = 9;
  s.StatusRefreshTime = 7; s.ZFPeriod = 15; s.bTreeShow = 1; s.bRestShow = 1; s.bToolBarShow = 0;
  s.LastTreeSel = 3; s.LastRestSel = 2; s.bStatusBarShow = 0; s.FirstGPType = 12; s.FirstBlockFlag = 1;
  s.FirstHisGPType = 3; s.FirstHisBlockFlag = 1; s.CurrentJBM = 5;
  // v starts at 1, so the five parameters become 101 to 105. All lie within 1..299, and being
  // different they reveal a mixed-up index.
  for (int& q : s.QRParam) q = 100 + v++;
  s.BigFontGrid = 1; s.HQX = 700; s.HQY = 520; s.HQMINIMIZE = 1; s.MainZb = 3; s.ShowKGap = 1;
  s.ShowMmpChg = 1; s.RealUPK = 1; s.LocalData = 1; s.InitKNum = 120; s.InitKNum2 = 130; s.HasPopTip = 0;
  s.OnlyDownAGData = 1; s.FullScreenNotify = 0; s.AddBlockPrompt = 1; s.LockHQSort = 1; s.ShowBS = 0;
  s.Tick2Priority = 0; s.BigVol = 800; s.PinAssistPad = 0; s.CodeCanSort = 1; s.ShowTPPriceInZST = 1;
  s.CheckUrgentDate = 20240101; s.CheckUrgent = 1; s.TxtFontSize = 12; s.TxtColor = 0x123456; s.XHidden = 1;
  s.YHidden = 0; s.FirstChartZb = "BOLL"; s.LastExp = "MA2"; s.LastKLine = "KL"; s.ZstZb = "VOL";
  s.FavUseZb[3] = "KDJ"; s.FixedWidth = 200; s.FixedWidth2 = 300; s.MulNum = 16; s.HasZBFlag = 1;
  s.MinNNum = 20; s.DayNNum = 60; s.FontName[0] = "黑体"; s.FontSize[1] = 18; s.FontWeight[2] = 700;
  // g_RadarOn and g_ConditionWarnOn are saved keys too but live outside the struct, so they need
  // copies and checks of their own.
  s.HLIGHTNOWVOL = 900; s.VOLTQ = 1; s.ZBWINNUM = 4; g_RadarOn = 1; g_ConditionWarnOn = 1;
  s.NotifyDownLoad = 0; s.Day_WriteDisk = 1; s.HisViewTQ = 0; s.FindRadio = 1; s.ToolBarPos = 1;
  s.AutoHideBar = 1; s.ShowHqMine = 0; s.DrawBlue = 0; s.LongHighLine = 0; s.MenuMode = 0; s.ExtendXPStyle = 0;
  // 0.125 fits the three decimals of the file exactly, so the double compares equal afterwards.
  s.Min2Tray = 1; s.JiangEnStep = 0.125; s.JiangEnMode = 1; s.CBSwitch = 2; s.UseAutoConnect = 0;
  s.ActTogether = 0; s.FxtShowInfoDlg = 0; s.FxtShowTab = 1; s.LastLoginType = 3; s.AWeekNoHint = 1;
  s.NoHintStartDate = 20240102; s.NoXHCol = 1; s.NoVScroll = 0; s.ShowJUNJ = 1; s.CurBlockFlag = 2;
  s.PerScale = 12; s.PerSect = 5; s.PillarBSChart = 1; s.BoldZSTLine = 1; s.BigHQ = 1; s.LeftHQInfo = 1;
  s.StatusBarShowZCJ = 1; s.DiffVolColor = 1; s.EmptyZSTRight = 1; s.ZsShowAverage = 1; s.ZsShowLX = 0;
  s.DenseZSTAxis = 1; s.Hq10Bottom = 1; s.DefPeriod = 7; s.Hlight_HighLow = 1; s.CheckRisk = 1;
  s.ShowHomePage = 0; s.ScrollType = 1; s.ScrollType_Slow = 2; s.InfoType = 3; s.InfoType_Slow = 4;
  s.MovingSpaceTime_Fast = 5; s.MovingSpaceTime_Slow = 6; s.MovingStopTime = 7; s.MovingStopTime_Slow = 8;
  s.Color = 0x00FF00; s.Color_Slow = 0x0000FF; s.TopMost = 1; s.VIRTKEY = 90; s.COMBOKEY = 2; s.INFO = 1;
  // ShortPeriod has to stay below LongPeriod here, or the read would swap them and the comparison
  // would fail.
  s.BOSSKEY = 1; s.ShortPeriod = 5; s.LongPeriod = 50; s.TQType = 2; s.BeFixedXAxis = 1; s.FixedXAxisNum = 30;
  s.TqStart = 20100101; s.MainAxis = 1; s.DrawMainZb = 0; s.UseCount = 77; s.UserDef_CudPad = "我的版面";
  s.PersonalPath = "/tmp/exports\\"; s.GridHZType = 2; s.ZHSortStyle = 0; s.IndexSortNum = 3;
  s.ZBSort = {"KDJ", "RSI", "WR", ""}; s.ZBReportSortIndex = 5; s.ShowCustomPadSwitch = 0; s.RightShow = 0;
  s.StatusGP_Script[1] = "创业"; s.StatusGP_SetCode[1] = 0; s.StatusGP_Code[1] = "399006";
  s.Embed_LastZhType = 2; s.Embed_LastYYBSel = 3; s.Embed_LastYYBID = "0123"; s.Embed_LastZhInfo = "88001234";
  // The count must agree with the list, because the read takes as many accounts as Embed_SaveZhNum
  // says.
  s.Embed_SaveZhNum = 2; s.Embed_SaveZH = {"88001234", "88005678"}; s.Embed_LastAqfs = 4; s.NLB = 1;
  // s refers to g_UserSettings, which is cleared below, so the expected values need a real copy.
  const user_settings saved = s;
  const int radar = g_RadarOn, cond = g_ConditionWarnOn;
  WriteUserSettings();

  // Wipes memory before the read; otherwise a key the write forgot could pass on its old value.
  g_UserSettings = user_settings();
  g_RadarOn = g_ConditionWarnOn = 0;
  ReadUserSettings();
  const user_settings& r = g_UserSettings;
  EXPECT_EQ(g_RadarOn, radar);
  EXPECT_EQ(g_ConditionWarnOn, cond);
// Adds the field's name to the message, as the many checks sharing a line could not be told apart
// by line number.
#define SAME(m) EXPECT_EQ(r.m, saved.m) << #m
  SAME(NetCondition); SAME(StartTips); SAME(AutoPageTime); SAME(HQRefreshTime); SAME(StatusRefreshTime);
  SAME(ZFPeriod); SAME(bTreeShow); SAME(bRestShow); SAME(bToolBarShow); SAME(LastTreeSel); SAME(LastRestSel);
  SAME(bStatusBarShow); SAME(FirstGPType); SAME(FirstBlockFlag); SAME(FirstHisGPType); SAME(FirstHisBlockFlag);
  SAME(CurrentJBM); SAME(BigFontGrid); SAME(HQX); SAME(HQY); SAME(HQMINIMIZE); SAME(MainZb); SAME(ShowKGap);
  SAME(ShowMmpChg); SAME(RealUPK); SAME(LocalData); SAME(InitKNum); SAME(InitKNum2); SAME(HasPopTip);
  SAME(OnlyDownAGData); SAME(FullScreenNotify); SAME(AddBlockPrompt); SAME(LockHQSort); SAME(ShowBS);
  SAME(Tick2Priority); SAME(BigVol); SAME(PinAssistPad); SAME(CodeCanSort); SAME(ShowTPPriceInZST);
  SAME(CheckUrgentDate); SAME(CheckUrgent); SAME(TxtFontSize); SAME(TxtColor); SAME(XHidden); SAME(YHidden);
  SAME(FirstChartZb); SAME(LastExp); SAME(LastKLine); SAME(ZstZb); SAME(FavUseZb); SAME(FixedWidth);
  SAME(FixedWidth2); SAME(MulNum); SAME(HasZBFlag); SAME(MinNNum); SAME(DayNNum); SAME(HLIGHTNOWVOL);
  SAME(VOLTQ); SAME(ZBWINNUM); SAME(NotifyDownLoad); SAME(Day_WriteDisk); SAME(HisViewTQ); SAME(FindRadio);
  SAME(ToolBarPos); SAME(AutoHideBar); SAME(ShowHqMine); SAME(DrawBlue); SAME(LongHighLine); SAME(MenuMode);
  SAME(ExtendXPStyle); SAME(Min2Tray); SAME(JiangEnStep); SAME(JiangEnMode); SAME(CBSwitch);
  SAME(UseAutoConnect); SAME(ActTogether); SAME(FxtShowInfoDlg); SAME(FxtShowTab); SAME(LastLoginType);
  SAME(AWeekNoHint); SAME(NoHintStartDate); SAME(NoXHCol); SAME(NoVScroll); SAME(ShowJUNJ); SAME(CurBlockFlag);
  SAME(PerScale); SAME(PerSect); SAME(PillarBSChart); SAME(BoldZSTLine); SAME(BigHQ); SAME(LeftHQInfo);
  SAME(StatusBarShowZCJ); SAME(DiffVolColor); SAME(EmptyZSTRight); SAME(ZsShowAverage); SAME(ZsShowLX);
  SAME(DenseZSTAxis); SAME(Hq10Bottom); SAME(DefPeriod); SAME(Hlight_HighLow); SAME(CheckRisk);
  SAME(ShowHomePage); SAME(ScrollType); SAME(ScrollType_Slow); SAME(InfoType); SAME(InfoType_Slow);
  SAME(MovingSpaceTime_Fast); SAME(MovingSpaceTime_Slow); SAME(MovingStopTime); SAME(MovingStopTime_Slow);
  SAME(Color); SAME(Color_Slow); SAME(TopMost); SAME(VIRTKEY); SAME(COMBOKEY); SAME(INFO); SAME(BOSSKEY);
  SAME(ShortPeriod); SAME(LongPeriod); SAME(TQType); SAME(BeFixedXAxis); SAME(FixedXAxisNum); SAME(TqStart);
  SAME(MainAxis); SAME(DrawMainZb); SAME(UserDef_CudPad); SAME(PersonalPath); SAME(GridHZType);
  SAME(ZHSortStyle); SAME(IndexSortNum); SAME(ZBSort); SAME(ZBReportSortIndex); SAME(ShowCustomPadSwitch);
  SAME(RightShow); SAME(Embed_LastZhType); SAME(Embed_LastYYBSel); SAME(Embed_LastYYBID); SAME(Embed_LastZhInfo);
  SAME(Embed_SaveZhNum); SAME(Embed_SaveZH); SAME(Embed_LastAqfs); SAME(NLB);
#undef SAME
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.QRParam[i], saved.QRParam[i]);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(r.FontName[i], saved.FontName[i]);
    EXPECT_EQ(r.FontSize[i], saved.FontSize[i]);
    EXPECT_EQ(r.FontWeight[i], saved.FontWeight[i]);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.StatusGP_Script[i], saved.StatusGP_Script[i]);
    EXPECT_EQ(r.StatusGP_SetCode[i], saved.StatusGP_SetCode[i]);
    EXPECT_EQ(r.StatusGP_Code[i], saved.StatusGP_Code[i]);
  }
  // The two counters move at different moments: the write stores TipFilePos 11 as 12, and the read
  // turns the stored UseCount 77 into 78.
  EXPECT_EQ(r.TipFilePos, saved.TipFilePos + 1);
  EXPECT_EQ(r.UseCount, saved.UseCount + 1);
  EXPECT_EQ(r.PartTQ, 0);
  // The read-only keys are not written, texts are GBK in the file.
  CIniDocument d = Written();
  // HasKey is used because a fallback value could hide a key that was written. The file did not
  // hold these keys before, unlike SimpleMode in SpecialRules, which stays because it was already
  // there.
  for (const char* key : {"SimpleMode", "nOftenUseZb", "OftenUseZb00", "InsideOpenPage", "EXTERNINFO",
                          "ExternInvest", "BigStatusBar", "KQS_Use10", "KQS_RelationGP"})
    EXPECT_FALSE(d.HasKey("Other", key)) << key;
  // CIniDocument hands back the file's bytes unconverted, while the setting in memory is UTF-8, so
  // the expected text is converted first.
  EXPECT_EQ(d.GetString("Other", "UserDef_CudPad", ""), Utf8ToGbk("我的版面"));
}

// TQType 3 makes the chart adjustment partial: events after TqStart are left
// out forward, events before it backward. PartTQ is read as 0 whatever the
// file holds and plays no part in it.
TEST_F(UserSettingsTest, PartialAdjustmentStartsAtTqStart) {
  ReadWith("[Other]\r\nTQType=3\r\nTqStart=20200103\r\nPartTQ=1\r\nVOLTQ=1\r\n");
  EXPECT_EQ(g_ZuType, 3);
  // With TQType 3 the start date goes into g_PartZu as a plain yyyymmdd number, and VOLTQ goes
  // into g_VolZu.
  EXPECT_EQ(g_PartZu, 20200103);
  EXPECT_EQ(g_VolZu, 1);
  EXPECT_EQ(g_UserSettings.PartTQ, 0);
  // The second file names only TQType. The start date returns to its default 20060101 and the
  // volume flag to 0, so nothing from the previous read sticks.
  ReadWith("[Other]\r\nTQType=1\r\n");
  EXPECT_EQ(g_ZuType, 1);
  EXPECT_EQ(g_PartZu, 20060101);
  EXPECT_EQ(g_VolZu, 0);
}

TEST_F(UserSettingsTest, EmbedTabSelGoesBackToConnectCfgWhenAsked) {
  WriteHome("connect.cfg", "[Other]\r\nEmbedTabSel=0\r\nKeep=1\r\n");
  ReadUserSettings();
  // Set after the read, so memory holds 2 while connect.cfg still has 0, and the two writes can be
  // told apart.
  g_Switches.EmbedTabSel = 2;
  WriteUserSettings();
  CIniDocument c;
  c.Load(m_root + "connect.cfg");
  // Without SaveEmbedTabSel the write leaves connect.cfg alone.
  EXPECT_EQ(c.GetInt("Other", "EmbedTabSel", -1), 0);
  g_Switches.SaveEmbedTabSel = 1;
  WriteUserSettings();
  // The document is loaded again because the earlier load shows the file as it was before the
  // second write.
  c.Load(m_root + "connect.cfg");
  EXPECT_EQ(c.GetInt("Other", "EmbedTabSel", -1), 2);
  // Only EmbedTabSel is changed; a neighbouring key in the same section stays.
  EXPECT_EQ(c.GetInt("Other", "Keep", 0), 1);
}

}  // namespace

// Runs without the fixture, so it saves g_UserSettings itself and puts it back at the end. A
// security matches when its market and its complete code equal those of one slot; a slot's market
// with another slot's code does not count.
TEST(StatusBarSecurity, MarketAndTheWholeCodeOfTheThreeSecurities) {
  const user_settings saved = g_UserSettings;
  g_UserSettings.StatusGP_SetCode[0] = 1;
  g_UserSettings.StatusGP_Code[0] = "999999";
  g_UserSettings.StatusGP_SetCode[1] = 0;
  g_UserSettings.StatusGP_Code[1] = "399001";
  g_UserSettings.StatusGP_SetCode[2] = 31;
  g_UserSettings.StatusGP_Code[2] = "HSI";
  const struct {
    int market;
    const char* code;
    int want;
  } kCases[] = {
      {1, "999999", 1}, {0, "399001", 1}, {31, "HSI", 1},
      {0, "999999", 0},     // the right code of another market
      {1, "600000", 0},
      {31, "HSIX", 0},      // begins like one of them
      {31, "HS", 0},
  };
  for (const auto& c : kCases) {
    // The record is zeroed first and the copy leaves out the last byte, so the code is terminated
    // even if it fills the field.
    security_record s{};
    s.market = (std::int8_t)c.market;
    std::strncpy(s.code, c.code, sizeof s.code - 1);
    EXPECT_EQ(c.want, IsStatusBarSecurity(&s)) << c.market << " " << c.code;
  }
  // A null record is a valid question and gets the answer 0.
  EXPECT_EQ(0, IsStatusBarSecurity(nullptr));
  // The checks above are EXPECT, not ASSERT, so a failing case still reaches this restore and
  // later tests see the old settings.
  g_UserSettings = saved;
}
