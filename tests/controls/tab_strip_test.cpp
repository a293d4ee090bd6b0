// The tab strip: insertion with overlap, paging behind the page buttons,
// selection and its notification, repeat ids, duplicate ids and the nesting
// of suspended layout.
#include "controls/tab_strip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Owner : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UM_TABSTRIP_SELCHANGE) changes.push_back(*reinterpret_cast<tab_change_record*>(lParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<tab_change_record> changes;
};

class TabStrip : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(owner.Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr));
    strip.Init(616, 0, 2, 0);
    strip.SetOverlap(10);
    strip.SetScrollButtonSize(SIZE{16, 16}, SIZE{16, 16});
    ASSERT_TRUE(strip.Create(&owner, RECT{0, 0, 300, 20}));
  }
  void Fill(int n) {
    strip.EnableLayout(FALSE);
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(strip.AddTab(-1, 100 + i, ("版面" + std::to_string(i)).c_str(), "", 0));
    strip.EnableLayout(TRUE);
    strip.SelectTab(0, 0);
  }
  void Click(int id) { strip.SendMessage(UM_SKINBUTTON_CLICKED, 0, id); }

  Owner owner;
  CTabStrip strip;
};

}  // namespace

TEST_F(TabStrip, TabsOverlapTheirLeftNeighbour) {
  Fill(3);
  for (int i = 1; i < 3; ++i) {
    const RECT prev = strip.GetTab(i - 1)->rect, cur = strip.GetTab(i)->rect;
    EXPECT_EQ(cur.left, prev.right - 10) << i;
    EXPECT_EQ(cur.top, 0);
    EXPECT_EQ(cur.bottom, 20);
  }
  EXPECT_EQ(strip.GetTab(0)->rect.left, 2);
  // Inserting in front moves every later tab right by the new width less the overlap.
  const RECT before = strip.GetTab(0)->rect;
  ASSERT_TRUE(strip.AddTab(0, 99, "新", "", 0));
  const int w = RectWidth(strip.GetTab(0)->rect);
  EXPECT_EQ(strip.GetTab(1)->rect.left, before.left + w - 10);
  // The current tab is found again by its id.
  int index = -1, id = -1;
  strip.GetCurTab(&index, &id);
  EXPECT_EQ(id, 100);
  EXPECT_EQ(index, 1);
}

TEST_F(TabStrip, TabsThatFitHidePageButtonsAndMoreTabsArePaged) {
  Fill(2);
  EXPECT_EQ(strip.GetPageCount(), 1);
  EXPECT_FALSE(strip.Backward().isVisibleTo(&strip));
  EXPECT_FALSE(strip.Forward().isVisibleTo(&strip));

  strip.RemoveAllTabs();
  Fill(20);
  ASSERT_GE(strip.GetPageCount(), 2);
  EXPECT_EQ(strip.GetCurPage(), 0);
  EXPECT_FALSE(strip.Backward().isVisibleTo(&strip));
  EXPECT_TRUE(strip.Forward().isVisibleTo(&strip));
  // No tab of the first page enters the page-button area.
  const auto& p0 = strip.Pages()[0];
  for (int i = p0.first; i <= p0.last; ++i) {
    EXPECT_LE(strip.GetShownRect(i).right, strip.GetPageButtonArea().left) << i;
    EXPECT_TRUE(strip.GetTab(i)->button->isVisibleTo(&strip));
  }
  EXPECT_FALSE(strip.GetTab(p0.last + 1)->button->isVisibleTo(&strip));

  // Forward turns the page: its first tab starts at the left margin.
  Click(CTabStrip::kForwardId);
  EXPECT_EQ(strip.GetCurPage(), 1);
  const auto& p1 = strip.Pages()[1];
  EXPECT_EQ(p1.first, p0.last + 1);
  EXPECT_EQ(strip.GetShownRect(p1.first).left, 2);
  EXPECT_TRUE(strip.Backward().isVisibleTo(&strip));
  EXPECT_TRUE(strip.GetTab(p1.first)->button->isVisibleTo(&strip));
  EXPECT_FALSE(strip.GetTab(p0.first)->button->isVisibleTo(&strip));
  // Turning beyond the last page changes nothing.
  for (int k = 0; k < 20; ++k) Click(CTabStrip::kForwardId);
  EXPECT_EQ(strip.GetCurPage(), strip.GetPageCount() - 1);
  EXPECT_FALSE(strip.Forward().isVisibleTo(&strip));
  for (int k = 0; k < 20; ++k) Click(CTabStrip::kBackwardId);
  EXPECT_EQ(strip.GetCurPage(), 0);
  // Selecting a tab of another page does not turn to it.
  EXPECT_TRUE(strip.SelectTab(19, 0));
  EXPECT_EQ(strip.GetCurPage(), 0);
}

TEST_F(TabStrip, ClickSelectsAndNotifiesWithPreviousAndNewTab) {
  Fill(3);
  Click(102);
  ASSERT_EQ(owner.changes.size(), 1u);
  const tab_change_record& r = owner.changes[0];
  EXPECT_EQ(r.ownerId, 616);
  EXPECT_EQ(r.previousIndex, 0);
  EXPECT_EQ(r.previousId, 100);
  EXPECT_EQ(r.newIndex, 2);
  EXPECT_EQ(r.newId, 102);
  EXPECT_EQ(strip.GetTab(2)->button->GetCheck(), 1);
  EXPECT_EQ(strip.GetTab(0)->button->GetCheck(), 0);
  // The tab before the selected one is covered by it.
  EXPECT_EQ(strip.GetTab(1)->covered, 1);
  EXPECT_EQ(strip.GetTab(0)->covered, 0);

  // The selected tab again: nothing, unless its id repeats; unknown ids are ignored.
  Click(102);
  Click(555);
  EXPECT_EQ(owner.changes.size(), 1u);
  strip.AddGroupValue(102);
  strip.AddGroupValue(102);
  Click(102);
  ASSERT_EQ(owner.changes.size(), 2u);
  EXPECT_EQ(owner.changes[1].previousId, 102);
  EXPECT_EQ(owner.changes[1].newId, 102);
  // The repeat ids survive a refill.
  strip.RemoveAllTabs();
  int index = 0, id = 5;
  strip.GetCurTab(&index, &id);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(id, 0);
  Fill(3);
  strip.SelectTab(2, 0);
  Click(102);
  EXPECT_EQ(owner.changes.size(), 3u);
}

TEST_F(TabStrip, DuplicateIdAndEmptyStrip) {
  EXPECT_FALSE(strip.SelectTab(0, 0));
  Fill(2);
  EXPECT_FALSE(strip.AddTab(-1, 101, "again", "", 0));
  EXPECT_EQ(strip.GetTabCount(), 2);
  EXPECT_FALSE(strip.SelectTab(-1, 777));
  EXPECT_TRUE(strip.SelectTab(-1, 101));
  int index = -1;
  strip.GetCurTab(&index, nullptr);
  EXPECT_EQ(index, 1);
}

TEST_F(TabStrip, NestedSuspensionNeedsAsManyResumesAndExtraResumesDoNotCount) {
  strip.EnableLayout(FALSE);
  strip.EnableLayout(FALSE);
  EXPECT_EQ(strip.GetRedrawCounter(), -2);
  strip.EnableLayout(TRUE);
  EXPECT_TRUE(strip.IsLayoutSuspended());
  EXPECT_FALSE(strip.updatesEnabled());
  strip.EnableLayout(TRUE);
  EXPECT_FALSE(strip.IsLayoutSuspended());
  EXPECT_TRUE(strip.updatesEnabled());
  EXPECT_EQ(strip.GetRedrawCounter(), 0);
  // Extra resumes leave the counter at 0, so the next suspension holds.
  strip.EnableLayout(TRUE);
  strip.EnableLayout(TRUE);
  EXPECT_EQ(strip.GetRedrawCounter(), 0);
  strip.EnableLayout(FALSE);
  EXPECT_EQ(strip.GetRedrawCounter(), -1);
  EXPECT_FALSE(strip.updatesEnabled());
  strip.EnableLayout(TRUE);
  EXPECT_TRUE(strip.updatesEnabled());
}
