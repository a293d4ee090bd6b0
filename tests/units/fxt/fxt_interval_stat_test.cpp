// The analysis chart's interval statistics: Space marks two bars and the
// dialog shows the bars between them; the right-drag box's bars; the bars on
// screen; no dialog without a marked bar.
#include <gtest/gtest.h>

#include "tests/units/fxt/paint_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/interval_stat_dlg.h"

namespace {

// Runs the dialog without a user: the hook copies what the dialog reports into the fixture and
// closes it at once, so each test compares plain values after ProcessMsg returns.
class FxtIntervalStat : public kvtest::PaintChart {
protected:
  void SetUp() override {
    kvtest::PaintChart::SetUp();
    g_IntervalStatDialogHook = [this](CIntervalStatDlg* d) {
      // A null dialog leaves the counter and the copies as they were.
      if (!d) return;
      ++opened;
      first = d->First();
      last = d->Last();
      count = d->Texts().count;
      d->EndDialog(IDCANCEL);
    };
  }
  void TearDown() override {
    // The hook holds the fixture's address, so it has to go before the fixture does.
    g_IntervalStatDialogHook = nullptr;
    kvtest::PaintChart::TearDown();
  }
  int opened = 0, first = -1, last = -1;
  std::string count;
};

TEST_F(FxtIntervalStat, SpaceMarksTwoBarsAndTheDialogShowsTheBarsBetween) {
  auto c = MakeChart();
  ASSERT_GT(c->BarCount(), 30);
  c->ProcessMsg(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(-1, c->m_intervalMark[0]) << "no cursor, no mark";
  c->m_keyCursor = 1;
  c->m_keyBar = c->m_firstShown + 20;
  c->ProcessMsg(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(c->m_firstShown + 20, c->m_intervalMark[0]);
  EXPECT_EQ(0, opened);
  // The second mark lies left of the first; bars 8 to 20 with both ends counted are 20 - 8 + 1 =
  // 13.
  c->m_keyBar = c->m_firstShown + 8;
  c->ProcessMsg(WM_KEYDOWN, VK_SPACE, 0);
  ASSERT_EQ(1, opened);
  EXPECT_EQ(c->m_firstShown + 8, first) << "either order";
  EXPECT_EQ(c->m_firstShown + 20, last);
  EXPECT_EQ("13个", count);
  EXPECT_EQ(-1, c->m_intervalMark[0]) << "the marks go with the dialog";
  EXPECT_EQ(-1, c->m_intervalMark[1]);
}

TEST_F(FxtIntervalStat, TheMessageTakesTheShownBarsOrTheMarkedOnes) {
  auto c = MakeChart();
  EXPECT_EQ(0, c->ProcessMsg(1143, 0, 0)) << "nothing marked";
  EXPECT_EQ(0, opened);
  EXPECT_EQ(1, c->ProcessMsg(1143, 1, 0));
  ASSERT_EQ(1, opened);
  EXPECT_EQ(c->m_firstShown, first);
  EXPECT_EQ(c->m_lastShown, last);
  // Marks set in reverse, 12 then 5, must reach the dialog as 5 to 12. With wParam 0 the message
  // takes them, with 1 the shown bars.
  c->m_intervalMark[0] = 12;
  c->m_intervalMark[1] = 5;
  EXPECT_EQ(1, c->ProcessMsg(1143, 0, 0));
  EXPECT_EQ(5, first);
  EXPECT_EQ(12, last);
}

}  // namespace
