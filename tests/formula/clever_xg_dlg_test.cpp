// The signal screening window over the fixture market: the notes of
// cleinfo.dat, the values of a result line, the questions of the tabs with
// their answers, the note mode and the stored position.
#include "formula/clever_xg_dlg.h"

#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "formula/clever_xg_command.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "formula/screen_runner.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

using kvtest::ScreenMarket;

TEST(CleverNotes, EntriesByIdUpToTheNextQuestionMark) {
  const std::string text = "?XG0004\r\nfirst\r\nsecond\r\n?XG0005\r\nother\r\n?JB0000\nsmall new\n";
  EXPECT_EQ(FindCleverNote(text, "XG0004"), "first\r\nsecond\r\n");
  EXPECT_EQ(FindCleverNote(text, "JB0000"), "small new\r\n");
  EXPECT_EQ(FindCleverNote(text, "XG0099"), "");
  EXPECT_EQ(CleverNoteId(0, 4), "XG0004");
  EXPECT_EQ(CleverNoteId(4, 201), "JB0000");   // 小盘次新股
  EXPECT_EQ(CleverNoteId(5, 306), "JS0005");   // MTM买入指示
  EXPECT_EQ(CleverQuestions(0).size(), 31u);
  EXPECT_EQ(CleverQuestions(3).back().id, 135);
  EXPECT_EQ(CleverQuestions(4).front().name, "小盘次新股");
  EXPECT_EQ(CleverQuestions(5).back().name, "MTM买入指示");
}

TEST(CleverRows, SuspendedSecurityAndMissingEarnings) {
  security_record s{};
  std::memcpy(s.code, "600000", 6);
  s.market = 1;
  s.volume_unit = 100;
  s.float_shares = 1000;
  s.finance[0] = 2000;
  s.finance[26] = 1000;
  s.report_months = 12;
  quote_record q{};
  q.prev_close = 10;
  q.last = 0;   // suspended
  const clever_row r = MakeCleverRow(s, q);
  EXPECT_EQ(r.price, "10.00");
  EXPECT_EQ(r.change, "   0.00");
  EXPECT_EQ(r.pe, "  20.00");   // 10 / (1000 x 12 / 12 / 2000)
  s.report_months = 0;          // no months: no annualised earnings
  EXPECT_EQ(MakeCleverRow(s, q).pe, "");
  q.prev_close = 0;
  EXPECT_EQ(MakeCleverRow(s, q).change, "");
}

class CleverDlgTest : public ::testing::Test {
protected:
  std::unique_ptr<CCleverXgEngine> Engine() {
    auto e = std::make_unique<CCleverXgEngine>();
    screen_run_options o;
    o.workers = 4;
    EXPECT_EQ(e->Run(*g_CalcInterface, o), 1);
    return e;
  }
  ScreenMarket market{80};
};

TEST_F(CleverDlgTest, QuestionsAnswersAndNotes) {
  std::ofstream(market.Dir() + "/cleinfo.dat") << Utf8ToGbk("?XG0004\r\n低位三根并列阳线\r\n?XG0005\r\nx\r\n");
  WritePrivateProfileString("OTHER", "ZNTOP", "5", (g_PrivatePath + "user.ini").c_str());
  CCleverXgDlg dlg(nullptr, Engine());
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(dlg.GetWindowText(), "智能选股");
  EXPECT_EQ(dlg.Tabs().GetItemCount(), 6);
  EXPECT_EQ(dlg.Questions().GetItemCount(), 31);
  EXPECT_EQ(dlg.Question(), 0);
  const int answers = dlg.Engine()->FindByPattern(4, nullptr);
  ASSERT_GE(answers, 3);
  EXPECT_EQ(dlg.CountText().GetWindowText(), "选出" + std::to_string(answers) + "支");
  EXPECT_EQ(dlg.ResultList().GetItemCount(), answers);
  EXPECT_FALSE(dlg.ResultList().GetItemText(0, 2).empty());
  // Each question line is marked with whether it has answers today (the
  // marks are drawn: the list has their images).
  EXPECT_EQ(dlg.QuestionMarkImages().GetImageCount(), 3);
  EXPECT_EQ(dlg.Questions().GetItemImage(0), CCleverXgDlg::kMarkAnswers);
  // A question without answers: an empty list.
  dlg.SelectTab(5);
  EXPECT_EQ(dlg.Questions().GetItemCount(), 6);
  for (int i = 0; i < 6; ++i) {
    dlg.ShowQuestion(i);
    const int found = dlg.Engine()->FindByFlags(301 + i, nullptr);
    EXPECT_EQ(dlg.ResultList().GetItemCount(), found);
    EXPECT_EQ(dlg.Questions().GetItemImage(i), found > 0 ? CCleverXgDlg::kMarkAnswers : CCleverXgDlg::kMarkNone);
  }
  // The note mode.
  dlg.SelectTab(0);
  EXPECT_TRUE(dlg.ModeButton().IsWindowVisible());
  dlg.ToggleMode();
  EXPECT_TRUE(dlg.NoteMode());
  EXPECT_EQ(dlg.ModeButton().GetWindowText(), "选出股票");
  EXPECT_FALSE(dlg.AnalyseButton().IsWindowEnabled());
  // The edit shows the note's line (its line breaks as the edit keeps them).
  EXPECT_EQ(dlg.NoteText().GetWindowText().rfind("低位三根并列阳线", 0), 0u);
  EXPECT_EQ(dlg.NoteText().GetWindowText().find("x"), std::string::npos);
  dlg.ToggleMode();
  EXPECT_EQ(dlg.ModeButton().GetWindowText(), "条件注释");
  dlg.Analyse();   // no selected line: nothing
}

TEST_F(CleverDlgTest, ResultsAreSavedIntoTheChosenBlock) {
  CCleverXgDlg dlg(nullptr, Engine());
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  ASSERT_FALSE(dlg.Results().empty());
  EXPECT_TRUE(dlg.ToBlockButton().IsWindowEnabled());
  dlg.ToggleMode();
  EXPECT_FALSE(dlg.ToBlockButton().IsWindowEnabled());   // not in note mode
  dlg.ToggleMode();
  int chooser = 0;
  CModalDialogHook hook([&](CDialog& d) {
    ++chooser;
    static_cast<CSelectBlockDlg&>(d).SelectRow(0);   // 自选股
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CCleverXgDlg::IDC_TO_BLOCK, BN_CLICKED), 0);
  EXPECT_EQ(chooser, 1);
  std::vector<std::int16_t> fav(kMaxListStocks);
  const int n = ReadBlockFile(0, fav.data());
  fav.resize((std::size_t)n);
  EXPECT_EQ(fav, dlg.Results());
}

TEST_F(CleverDlgTest, WithoutNotesTheNoteButtonIsHidden) {
  CCleverXgDlg dlg(nullptr, Engine());
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_FALSE(dlg.ModeButton().IsWindowVisible());
}

TEST_F(CleverDlgTest, TheCommandRunsTheEngineAndOpensTheWindow) {
  int asked = 0;
  std::unique_ptr<CWnd> w(OpenSignalScreening(nullptr, [&](CWnd*, int fiveMinute) {
    ++asked;
    EXPECT_EQ(fiveMinute, 0);
    return 1;
  }));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(asked, 1);
  auto* dlg = dynamic_cast<CCleverXgDlg*>(w.get());
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->Engine()->Count(), ScreenMarket::kSecurities);
  EXPECT_TRUE(dlg->IsWindowVisible());
  // Declining the local data question opens nothing (the cache is there now: ignore it).
  g_SignalCacheStale = 1;
  EXPECT_EQ(OpenSignalScreening(nullptr, [](CWnd*, int) { return 0; }), nullptr);
}

}  // namespace
