// The report analysis view: the domain message, the list-type steps, the
// report commands it ignores and the mark commands it accepts.
#include "grid/his_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/view_switch.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/history_report.h"
#include "grid/sort_index_dlg.h"
#include "platform/gui/dialog.h"
#include "platform/core/msgbox.h"
#include "tests/grid/his_view_fixture.h"
#include "tests/support/temp_path.h"

namespace {

// Checks the report analysis view through the messages and commands that change its state: which
// list or sector it covers, which of its reports is shown, and the mark of the current row's
// security. Domain messages come first in the list tests, because a step starts from whatever list
// or sector was set last. The later tests replace the message box backend or hook modal dialogs,
// so that failures and choosers are observed without a user.
class HisViewTest : public kvtest::HisViewFixture {
protected:
  HisViewTest() : HisViewFixture(2) {}
};

// One of list type and sector id is set and the other is -1. The high word chooses the base added
// to the low word: 2 with 5 gives 400 + 5 = 405, 3 with 7 gives 507, and both 4 and 9 use 600.
TEST_F(HisViewTest, TheDomainMessageMapsItsHighWordAsTheGridDoes) {
  struct {
    int hi, lo, listType, sectorId;
  } cases[] = {{0, 2, 2, -1}, {1, 3, -1, 3}, {2, 5, -1, 405}, {3, 7, -1, 507}, {4, 1, -1, 601}, {9, 2, -1, 602}};
  for (const auto& c : cases) {
    view->SendMessage(2228, MAKEWPARAM(c.lo, c.hi), 0);
    EXPECT_EQ(c.listType, view->ListType()) << c.hi;
    EXPECT_EQ(c.sectorId, view->SectorId()) << c.hi;
  }
}

TEST_F(HisViewTest, ListTypeStepsWrapAndLeaveASector) {
  view->SendMessage(2228, MAKEWPARAM(0, 0), 0);
  // Argument 0 steps down and 1 steps up. From type 0 a step down wraps to 17, and the step up
  // from there returns to 0.
  view->StepListType(0);
  EXPECT_EQ(17, view->ListType());
  view->StepListType(1);
  EXPECT_EQ(0, view->ListType());
  // This selects a sector, so the list type is -1 and the step up must land on 0 and drop the
  // sector id.
  view->SendMessage(2228, MAKEWPARAM(3, 1), 0);
  view->StepListType(1);
  EXPECT_EQ(0, view->ListType());
  EXPECT_EQ(-1, view->SectorId());
}

TEST_F(HisViewTest, ReportCommandsOutsideTheRangeAreIgnoredAndEachCodeShowsItsReport) {
  EXPECT_EQ(1, view->Mode());
  // The codes just outside both ends of the range; the view starts in mode 1 and must stay there.
  for (WPARAM w : {399u, 407u}) view->SendMessage(UM_VIEW_COMMAND, w, 0);
  EXPECT_EQ(1, view->Mode());
  EXPECT_TRUE(view->History()->Filled());
  EXPECT_FALSE(view->Strength()->Filled()) << "filled on its first show";
  view->SendMessage(UM_VIEW_COMMAND, 402, 0);
  EXPECT_EQ(2, view->Mode());
  EXPECT_TRUE(view->Strength()->Filled());
  EXPECT_EQ(view->Strength()->GetCurStock(), view->GetCurrentStock());
  view->SendMessage(UM_VIEW_COMMAND, 400, 0);
  EXPECT_EQ(0, view->Mode());
  EXPECT_EQ(-1, view->GetCurrentStock()) << "the hot-sector rows are sectors";
  view->SendMessage(UM_VIEW_COMMAND, 405, 0);
  EXPECT_EQ(3, view->Mode());
  EXPECT_EQ(2, view->Interval()->Kind());
  EXPECT_TRUE(view->Interval()->Filled());
  view->SendMessage(UM_VIEW_COMMAND, 403, 0);
  EXPECT_EQ(0, view->Interval()->Kind()) << "another kind re-sorts the same figures";
  view->SendMessage(WM_CHAR, '\t', 0);
  EXPECT_EQ(0, view->Mode()) << "Tab after the interval report is the hot sectors";
  view->SendMessage(UM_VIEW_COMMAND, 401, 0);
  EXPECT_EQ(1, view->Mode());
}

TEST_F(HisViewTest, MarkCommandsSetTheCurrentRowsMarkUpToTheTextMark) {
  view->SendMessage(2228, MAKEWPARAM(6, 0), 0);
  ASSERT_GT(view->History()->rowCount, 0);
  const int no = view->GetCurrentStock();
  security_record* s = g_StockTable->GetStockByIndex(no);
  ASSERT_NE(nullptr, s);
  // The mark is the command's distance from 33751: 33753 sets 2 and 33751 itself sets 0, which
  // clears it.
  view->SendMessage(WM_COMMAND, 33753, 0);
  EXPECT_EQ(2, s->mark);
  view->SendMessage(WM_COMMAND, 33760, 0);   // not a mark of this view
  EXPECT_EQ(2, s->mark);
  view->SendMessage(WM_COMMAND, 33751, 0);
  EXPECT_EQ(0, s->mark);
}

}  // namespace

namespace {

TEST_F(HisViewTest, ThePictureExportWritesABitmapOrTellsWhyNot) {
  std::vector<std::string> boxes;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT type) {
    boxes.push_back(text);
    return DefaultMessageBoxResult(type);
  });
  const std::string path = kvtest::TempPath("kivw_his_view.bmp").string();
  ASSERT_EQ(1, view->ExportPicture(path));
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ('B', magic[0]);
  EXPECT_EQ('M', magic[1]);
  std::filesystem::remove(path);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(0, view->ExportPicture("/nonexistent-folder/x.bmp"));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("文件创建错误!", boxes[0]);
  // The backend above holds a reference to boxes, so it is replaced before that vector ends with
  // the test body; the view is destroyed later, in TearDown.
  SetMessageBoxBackend([](const std::string&, const std::string&, UINT type) { return DefaultMessageBoxResult(type); });
}

// 33081 (增加排序指标) and 33078 (更换排序指标) open dialog 336 on the entry they edit.
TEST_F(HisViewTest, TheSortIndicatorCommandsOpenTheSortIndicatorChooser) {
  const int keptCount = g_SortIndicatorCount;
  g_SortIndicatorCount = 1;
  for (UINT id : {33081u, 33078u}) {
    int opened = 0, edit = -1;
    CModalDialogHook hook([&](CDialog& d) {
      if (dynamic_cast<CSortIndexDlg*>(&d)) ++opened;
      edit = g_SortIndicatorEdit;
      // Ends the dialog from inside the hook, so SendMessage can return without user input and
      // nothing is stored.
      d.EndDialog(IDCANCEL);
    });
    view->SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(opened, 1) << id;
    // Adding edits the slot just past the last one, replacing edits the last: with a count of 1
    // these are slots 1 and 0.
    EXPECT_EQ(edit, id == 33081u ? 1 : 0) << id;
  }
  EXPECT_EQ(g_SortIndicatorCount, 1);   // cancelled: nothing added
  g_SortIndicatorCount = keptCount;
}

}  // namespace
