// The road of a combined index whose computation fails (its samples have no
// local day data yet): the message says so, and the definition stays: the
// index is listed, and 修改 shows its code, name and members again, so the
// user corrects it (or downloads the data and computes again) without typing
// it anew.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/local_stock_edit_dlgs.h"
#include "controls/local_stock_pages.h"
#include "platform/gui/list_ctrl.h"
#include "data/local_stock_store.h"
#include "platform/gui/dialog.h"
#include "platform/gui/property_sheet.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadCombIndexTest : public RoadTest {};

TEST_F(RoadCombIndexTest, AFailedComputationKeepsTheDefinitionForTheNextTry) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  ASSERT_NE(g_LocalStockStore, nullptr);
  MakeCombinedIndex("ROADIDX", {"600000", "600004"});
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 4 && !OpenWindow<CPropertySheet>(); }))
      << "dialogs seen " << DialogsSeen() << ", messages: " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const std::string& b) { return b.find("计算失败") == 0; }))
      << "the computation did not fail: " << (boxes.empty() ? "no message" : boxes.back());
  // 工具/组合品种管理 again: the index is listed; 修改 shows its definition.
  struct seen {
    std::vector<std::string> rows;
    std::string code, name;
    std::size_t members = 0;
    CPropertySheet* sheet = nullptr;
  };
  auto s = std::make_shared<seen>();
  OnNextDialog([this, s](CDialog& d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&d);
    auto* page = sheet ? dynamic_cast<CLocalIndexMngDlg*>(sheet->GetActivePage()) : nullptr;
    if (!page) return;
    s->rows = page->Rows();
    if (page->List().GetItemCount() < 1) {
      ClickMiddle(sheet->GetDlgItem(IDCANCEL));
      return;
    }
    // A double click on the row is 修改.
    Then([this, page] {
      QTableView* v = page->List().GetView();
      if (v && v->model()) DoubleClick(v->viewport(), v->visualRect(v->model()->index(0, 0)).center());
    });
    s->sheet = sheet;
  });
  OnNextDialog([this, s](CDialog& d) {   // 修改's definition dialog
    auto* edit = dynamic_cast<CLocalIndexEditDlg*>(&d);
    if (!edit) return;
    Then([this, s, edit] {
      s->code = edit->CodeEdit().GetText();
      s->name = edit->NameEdit().GetText();
      s->members = edit->samples.size();
      ClickMiddle(edit->GetDlgItem(IDCANCEL));
      AwaitActive(s->sheet);
      ClickMiddle(s->sheet->GetDlgItem(IDCANCEL));
    });
  });
  PickFromMenu("工具", "组合品种管理");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 6 && !OpenWindow<CPropertySheet>(); }))
      << "dialogs seen " << DialogsSeen() << ": " << ::testing::PrintToString(dialogTitles) << "; rows "
      << ::testing::PrintToString(s->rows) << "; last message " << (boxes.empty() ? "" : boxes.back());
  ASSERT_EQ(1u, s->rows.size()) << "the failed index is not listed";
  EXPECT_EQ(0u, s->rows[0].find("393001|ROADIDX|2")) << s->rows[0];
  EXPECT_EQ("001", s->code);
  EXPECT_EQ("ROADIDX", s->name);
  EXPECT_EQ(2u, s->members);
}

}  // namespace
