// A trader's day on the quote grid: the favourites put together from the
// market list with Alt+Z, opened from the grid's tab bar and kept in order
// with the keys, the grid's keys after a click on its own bars, and the
// favourites file read back at the next start.
#include <gtest/gtest.h>

#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "grid/hqgrid_view.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadRgridTest : public RoadTest {
protected:
  CSwitchEx* Tabs() const {
    CHqgridView* v = ActiveGrid();
    return v && v->Grid() ? v->Grid()->TabBar() : nullptr;
  }
  int TabIndex(const std::string& text) const {
    CSwitchEx* bar = Tabs();
    for (int i = 0; bar && i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == text) return i;
    return -1;
  }
  // Clicks the middle of the grid's tab of that text.
  void ClickTab(const std::string& text) {
    ASSERT_TRUE(WaitFor([&] { return TabIndex(text) >= 0; })) << "the grid has no " << text << " tab";
    RECT tab{}, label{};
    ASSERT_TRUE(Tabs()->GetItemRects(TabIndex(text), &tab, &label));
    Click(Tabs(), QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
  }
  // Down on the grid until the row of the code is the current one.
  void GoToRow(const std::string& code) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    for (int i = 0; i < 200 && ActiveCode() != code; ++i) {
      Key(Qt::Key_Down);
      ASSERT_TRUE(Idle());
    }
    ASSERT_EQ(code, ActiveCode());
  }
  static std::vector<std::string> Codes(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }
  std::string Shown() const {
    std::string s;
    for (const std::string& c : ActiveList()) s += (s.empty() ? "" : " ") + c;
    return s;
  }
};

// Alt+Z on two rows, the 自选 tab clicked: the favourites show, and the keys
// that follow work on them (the tab bar took the keyboard from the grid, and
// Down, Shift+Up and Del did nothing).
TEST_F(RoadRgridTest, FavouritesAddedWithAltZAreKeptInOrderWithTheKeysAfterTheTabClick) {
  ASSERT_NO_FATAL_FAILURE(GoToRow("000002"));
  Key(Qt::Key_Z, Qt::AltModifier);
  Key(Qt::Key_Down);
  Key(Qt::Key_Z, Qt::AltModifier);
  Key(Qt::Key_Down);
  Key(Qt::Key_Z, Qt::AltModifier);
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(ClickTab("自选"));
  ASSERT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000002", "000003", "000004"}); }))
      << "the 自选 tab does not show the three favourites: " << Shown();
  EXPECT_EQ("000002", ActiveCode());

  Key(Qt::Key_Down);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000003"; })) << "Down after the tab click did not move: " << ActiveCode();
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000003", "000002", "000004"}); }))
      << "Shift+Up did not move the favourite up: " << Shown();
  EXPECT_EQ("000003", ActiveCode());
  Key(Qt::Key_Up, Qt::ShiftModifier);   // from the top it goes to the end
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000002", "000004", "000003"}); }))
      << "Shift+Up on the first row did not move the favourite to the end: " << Shown();
  Key(Qt::Key_Delete);
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"000002", "000004"}); })) << "Del did not remove the favourite: " << Shown();
  EXPECT_EQ("000004", ActiveCode()) << "after the last row went the new last row is the current one";

  // The file the next start reads: the two left, in their order.
  const std::string file = ReadFile("Z0002/blocknew/ZXG.blk");
  const std::size_t a = file.find("000002"), b = file.find("000004");
  EXPECT_NE(std::string::npos, a) << file;
  EXPECT_NE(std::string::npos, b) << file;
  EXPECT_LT(a, b) << file;
  EXPECT_EQ(std::string::npos, file.find("000003")) << file;
}

// A click on the grid's scroll bar keeps the keyboard on the grid too.
TEST_F(RoadRgridTest, TheGridsKeysWorkAfterAClickOnItsScrollBar) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  CHqgridView* v = ActiveGrid();
  ASSERT_NE(nullptr, v);
  CMyScrollBar* bar = nullptr;
  for (QWidget* w : v->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<CMyScrollBar*>(w); s && s->isVisible()) bar = s;
  ASSERT_NE(nullptr, bar) << "the grid shows no scroll bar";
  Click(bar, QPoint(bar->width() / 2, bar->height() / 2));
  ASSERT_TRUE(Idle());
  Key(Qt::Key_Down);
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "Down after the scroll bar click did not move: " << ActiveCode();
}

// The favourites file of the installation (as the road above leaves it: a
// Shenzhen and a Shanghai share, not in code order) is the 自选 list at the
// start, in the file's order.
class RoadRgridSavedFavouritesTest : public RoadRgridTest {
protected:
  void PrepareInstallation() override { WriteFile("Z0002/blocknew/ZXG.blk", "\r\n1600000\r\n0000004\r\n0000002"); }
};

TEST_F(RoadRgridSavedFavouritesTest, TheSavedFavouritesShowInTheirOrder) {
  ASSERT_NO_FATAL_FAILURE(ClickTab("自选"));
  EXPECT_TRUE(WaitFor([&] { return ActiveList() == Codes({"600000", "000004", "000002"}); }))
      << "the 自选 tab does not show the saved favourites: " << Shown();
}

}  // namespace
