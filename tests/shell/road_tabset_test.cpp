// 工具/定制切换标签: the options sheet opens on its page of the quote grid's
// tabs; a tab added there is in the grid's tab row after OK, and
// gridtab.dat keeps it.
#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/core/msgbox.h"
#include "platform/gui/property_sheet.h"
#include "shell/options_sheet.h"
#include "shell/tab_set_page.h"
#include "tests/support/road_fixture.h"

namespace {

class RoadTabSetTest : public road::RoadTest {};

TEST_F(RoadTabSetTest, ATabAddedOnTheTabsPageComesIntoTheGrid) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  // A negative index means the grid has no such tab. Without this check the wait for the tab at
  // the end could pass with nothing added.
  ASSERT_LT(GridTabIndex("债券"), 0) << "the default tabs hold 债券 already";
  const int seen = DialogsSeen();
  int active = -1;
  std::string offered;
  // Set up before the menu pick, so that the handler is in place when the sheet opens. If a cast
  // fails it returns early, and active or offered keeps its start value for the checks below.
  OnNextDialog([&](CDialog& d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&d);
    if (!sheet) return;
    active = sheet->GetActiveIndex();
    auto* page = dynamic_cast<CTabSetPage*>(sheet->GetActivePage());
    if (!page) return;
    // Takes a getter, not a widget, so the button is looked up when the click needs it; a null one
    // gives the point (0, 0).
    const auto middle = [this](std::function<QWidget*()> w) {
      Click(w, [w] { return w() ? w()->rect().center() : QPoint(); });
    };
    Then([page, &offered] {
      offered = page->Offered().GetText(6);
      page->Offered().SetCurSel(6);
    });
    middle([page] { return page->GetDlgItem(CTabSetPage::IDC_ADD); });
    middle([sheet] { return sheet->GetDlgItem(IDOK); });
  });
  PickFromMenu("工具", "定制切换标签");
  // The count alone would already hold while the sheet is still open.
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == seen + 1 && !OpenWindow<CPropertySheet>(); }))
      << "定制切换标签 did not open and close";
  EXPECT_EQ(kOptionsTabsPage, active) << "the sheet opened on another page";
  EXPECT_EQ("债券", offered);
  ASSERT_TRUE(WaitFor([&] { return GridTabIndex("债券") >= 0; })) << "the grid has no tab 债券";
  // Exactly 494 bytes; the content is not compared.
  EXPECT_EQ(13u * 38u, ReadFile("Z0002/gridtab.dat").size());
}

}  // namespace
