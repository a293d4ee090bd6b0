// The road to the XML pages of the quote grid: the installation's trend file
// names two categories; a click on the first one's tab fetches its page from
// the server (the data update) and shows its rows; the second's tab offers
// its groups in a menu, and the chosen one's page shows; Esc goes back to
// the quote table.
#include <gtest/gtest.h>

#include <typeinfo>

#include "controls/switch_ex.h"
#include "grid/hqgrid_view.h"
#include "grid/xml_pages.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/sim_xmlpages.h"

namespace {

using road::RoadTest;

class RoadXmlPagesTest : public RoadTest {
protected:
  void PrepareInstallation() override { WriteFile("Z0002/tend_std.xml", SimXmlNavigation()); }
  CSwitchEx* TopBar() const { return ActiveGrid() ? ActiveGrid()->TopBar() : nullptr; }
  // Clicks the middle of the top bar's tab of that text.
  void ClickTab(const std::string& text) {
    CSwitchEx* bar = TopBar();
    ASSERT_NE(nullptr, bar) << "the grid has no top bar";
    int tab = -1;
    for (int i = 0; i < bar->GetItemCount() && tab < 0; ++i)
      if (bar->GetItemText(i) == text) tab = i;
    ASSERT_GE(tab, 0) << "no " << text << " tab on the top bar (" << bar->GetItemCount() << " tabs)";
    RECT r{}, label{};
    ASSERT_TRUE(bar->GetItemRects(tab, &r, &label));
    Click(bar, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  bool PageShown(const std::string& title) const {
    CHqgridView* v = ActiveGrid();
    return v && v->PageMode() == 2 && v->XmlPage() && v->XmlPage()->isVisible() &&
           v->XmlPage()->Page().title == title && !v->XmlPage()->Page().rows.empty();
  }
};

TEST_F(RoadXmlPagesTest, APageOpensFromItsTabAndFromItsCategoryMenu) {
  ASSERT_TRUE(WaitFor([&] { return TopBar() && TopBar()->GetItemCount() >= 3 && ActiveGrid()->TopBarShown(); }))
      << "the top bar has no XML categories";
  // The page file is not there yet: the data update fetches it.
  OnNextDialog([](CDialog&) {});
  openWindowLimitMs = 60000;
  ASSERT_NO_FATAL_FAILURE(ClickTab("主力动向"));
  ASSERT_TRUE(WaitFor([&] { return PageShown("主力监控"); }))
      << "the page did not show: "
      << (ActiveGrid() && ActiveGrid()->XmlPage() ? ActiveGrid()->XmlPage()->Error() : std::string("no page window"));
  CHqgridView* v = ActiveGrid();
  EXPECT_EQ(v->XmlPage()->Page().rows.size(), 12u);
  EXPECT_EQ(v->TitleText(), "主力监控 沪深重点个股");
  EXPECT_EQ(v->SubBar()->GetItemCount(), 2);
  EXPECT_GE(v->GetCurrentStock(), 0) << "the page's first row is no security of the table";
  // Down moves the current row (once the update's window has gone).
  ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget() && FocusWidget() == v->XmlPage(); }))
      << "the page has not the keyboard";
  Key(Qt::Key_Down);
  const auto typeName = [](const QWidget* w, const char* none) { return w ? typeid(*w).name() : none; };
  EXPECT_TRUE(WaitFor([&] { return v->XmlPage()->CurrentRow() == 1; }))
      << "the keys went to " << (FocusWidget() ? FocusWidget()->metaObject()->className() : "nothing") << " "
      << typeName(FocusWidget(), "") << " modal "
      << typeName(QApplication::activeModalWidget(), "none") << " popup "
      << typeName(QApplication::activePopupWidget(), "none") << " dialogs "
      << DialogsSeen() << " " << (dialogTitles.empty() ? "" : dialogTitles.back());

  // The second category has two groups: its tab shows them in a menu.
  OnNextDialog([](CDialog&) {});
  Menus().ChoosePath("评级汇总");
  ASSERT_NO_FATAL_FAILURE(ClickTab("券商观点"));
  ASSERT_TRUE(WaitFor([&] { return PageShown("评级汇总"); }))
      << "the page chosen from the menu did not show: " << ActiveGrid()->XmlPage()->Error();
  EXPECT_EQ(ActiveGrid()->XmlPage()->Page().rows.size(), 8u);

  ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); }));
  Key(Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return ActiveGrid() && ActiveGrid()->PageMode() == 0; })) << "Esc left the page open";
  EXPECT_FALSE(ActiveGrid()->XmlPage()->isVisible());
}

}  // namespace
