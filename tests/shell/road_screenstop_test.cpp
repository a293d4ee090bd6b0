// A condition screening stopped half way and run again: 停止选股 during the
// run leaves the grid and the condition-stock block as they were, the dialog
// stays usable, and the run asked for once more finds what a whole run finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/condition_xg_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadScreenStopTest : public RoadTest {
protected:
  bool RunOnce(CConditionXgDlg* dlg) {
    openWindowLimitMs = 3 * road::StepLimitMs();
    ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_RUN));
    const bool done = WaitFor([&] { return !dlg->IsRunning() && dlg->Button(IDCANCEL).GetWindowText() == "关闭" &&
                                           dlg->Status().GetWindowText() != "正在进行选股,请稍等... "; },
                              3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    return done;
  }
};

TEST_F(RoadScreenStopTest, AStoppedRunChangesNothingAndARunAgainFinishes) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  const std::vector<std::string> before = ActiveList();
  PickFromMenu("功能", "条件选股");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() != nullptr; }));
  CConditionXgDlg* dlg = OpenWindow<CConditionXgDlg>();
  ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_ADD));
  ASSERT_TRUE(WaitFor([&] { return dlg->Conditions().records.size() == 1; }));
  // The first run: the day data are fetched, then 停止选股 is pressed as
  // soon as the dialog shows the run under way (its first progress). Not
  // after some securities: on an optimised build the workers get through
  // the whole market between two looks of the dialog, and a stop that waited
  // for a count would never come.
  OnNextDialog([](CDialog&) {});
  bool pressed = false;
  std::string caption;
  dlg->m_onPoll = [&](int) {
    if (pressed) return;
    pressed = true;
    caption = dlg->Button(IDCANCEL).GetWindowText();
    ClickMiddle(&dlg->Button(IDCANCEL));
  };
  ASSERT_TRUE(RunOnce(dlg)) << "the stopped run did not end; messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_TRUE(pressed);
  EXPECT_EQ("停止选股", caption);
  EXPECT_TRUE(dlg->Results().empty());
  EXPECT_EQ("", dlg->SelectedText().GetWindowText());
  EXPECT_EQ(0, dlg->Progress().GetPos());
  EXPECT_NE(nullptr, OpenWindow<CConditionXgDlg>()) << "停止选股 closed the dialog";
  EXPECT_EQ(before, ActiveList()) << "the grid changed after a stopped run";
  // Run again, to the end: the grid shows the securities found.
  dlg->m_onPoll = nullptr;
  boxAnswers.push_back(IDNO);   // no second download
  ASSERT_TRUE(RunOnce(dlg)) << "the second run did not end; messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_FALSE(dlg->Results().empty()) << "the second run found nothing; messages: "
                                       << (boxes.empty() ? "none" : boxes.back());
  EXPECT_NE(std::string::npos, dlg->SelectedText().GetWindowText().find('/'));
  std::vector<std::string> found;
  for (std::int16_t no : dlg->Results()) found.push_back(CodeOf(no));
  EXPECT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && ActiveList() == found; }))
      << "the grid shows " << ActiveList().size() << " of " << found.size();
}

}  // namespace
