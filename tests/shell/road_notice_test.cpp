// The server's notice at the start: the simulator's notice, fetched by the
// login, is shown in its window once the main window is up. It comes on its
// own, so it leaves the keyboard with the quote grid; 关闭 closes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/urgent_notice.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadNoticeTest : public RoadTest {
protected:
  bool StartNotice() const override { return true; }
};

TEST_F(RoadNoticeTest, TheServersNoticeIsShownAtTheStartAndTheGridKeepsTheKeys) {
  ASSERT_TRUE(WaitFor([&] { return ShownUrgentNotice() != nullptr; })) << "no notice at the start";
  EXPECT_EQ("主站通告", ShownUrgentNotice()->GetWindowText());
  EXPECT_TRUE(dialogTitles.empty()) << "a modal window came up: " << dialogTitles[0];
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  // The keys typed while the notice is open go to the grid.
  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "Down did not move to the second row: " << ActiveCode();
  ASSERT_NE(nullptr, ShownUrgentNotice()) << "the notice closed on the grid's key";
  // 关闭.
  CUrgentNoticeDlg* w = ShownUrgentNotice();
  QWidget* close = nullptr;
  for (QWidget* c : w->findChildren<QWidget*>())
    if (CWnd* cw = dynamic_cast<CWnd*>(c); cw && cw->GetDlgCtrlID() == IDOK) close = c;
  ASSERT_NE(nullptr, close);
  Click(close, close->rect().center());
  ASSERT_TRUE(WaitFor([&] { return ShownUrgentNotice() == nullptr; })) << "关闭 left the notice open";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com"; })) << "Enter on a row opened no page; active: " << ActiveKind();
  EXPECT_EQ("000002", ActiveCode());
}

}  // namespace
