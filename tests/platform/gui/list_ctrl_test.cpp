// The report-view list control: columns and cells, full-row selection with
// LVN_ITEMCHANGED, header clicks as LVN_COLUMNCLICK for the owner's sort,
// SortItems, owner data through LVN_GETDISPINFO, and image lists.
#include "platform/gui/list_ctrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/ui_dispatcher.h"

namespace {

// Drives a CListCtrl from code and through its Qt view, and watches what the parent window is
// told. Owner is that parent: its WindowProc records the notification codes, the last clicked
// column and the rows that became selected, and fills in cell text and image index when asked. The
// first test keeps its rows in the control, and each step relies on the state the previous one
// left. The second stores only a row count and gets its cells from Owner on demand.
class Owner : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      // NMHDR is the first member of the larger notification structures, so the code is read
      // through it before choosing which one to cast to.
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      codes.push_back(h->code);
      if (h->code == LVN_COLUMNCLICK) clicked = reinterpret_cast<NMLISTVIEW*>(h)->iSubItem;
      if (h->code == LVN_ITEMCHANGED) {
        auto* n = reinterpret_cast<NMLISTVIEW*>(h);
        // The notification also covers other state changes, such as a row losing its selection;
        // only rows that are now selected are recorded.
        if (n->uNewState & LVIS_SELECTED) selected.push_back(n->iItem);
      }
      if (h->code == LVN_GETDISPINFO) {
        auto* d = reinterpret_cast<NMLVDISPINFO*>(h);
        ++asked;
        std::string t = "r" + std::to_string(d->item.iItem) + "c" + std::to_string(d->item.iSubItem);
        // The text is copied into the control's buffer because t is gone when this block ends.
        std::strncpy(d->item.pszText, t.c_str(), (size_t)d->item.cchTextMax - 1);
        d->item.iImage = d->item.iItem % 2;
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> codes;
  std::vector<int> selected;
  int clicked = -1, asked = 0;
};

// Only the sign of the result matters. With descending set, 10 against 30 gives 20, which puts 30
// first.
int ByData(LPARAM a, LPARAM b, LPARAM descending) { return descending ? (int)(b - a) : (int)(a - b); }

TEST(ListCtrl, ReportViewRowsSelectionAndSorting) {
  InstallQtDispatcher();
  Owner owner;
  owner.Create("o", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr);
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, RECT{0, 0, 400, 300}, &owner, 1001));
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  EXPECT_EQ(list.InsertColumn(0, "代码", LVCFMT_LEFT, 60), 0);
  EXPECT_EQ(list.InsertColumn(1, "名称", LVCFMT_LEFT, 80), 1);
  EXPECT_EQ(list.InsertColumn(2, "现价", LVCFMT_RIGHT, 70), 2);
  EXPECT_EQ(list.GetColumnWidth(1), 80);
  const char* rows[][3] = {{"600000", "浦发银行", "8.12"}, {"000001", "平安银行", "11.05"}, {"600519", "贵州茅台", "1688.00"}};
  for (int i = 0; i < 3; ++i) {
    int r = list.InsertItem(i, rows[i][0]);
    ASSERT_EQ(r, i);
    list.SetItemText(r, 1, rows[i][1]);
    list.SetItemText(r, 2, rows[i][2]);
    // Rows get 10, 20 and 30. ByData compares these values, not the cell texts.
    list.SetItemData(r, (std::uintptr_t)(10 * (i + 1)));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(2, 1), "贵州茅台");
  // Reading a row that does not exist gives an empty text, while writing to a missing column
  // fails.
  EXPECT_EQ(list.GetItemText(5, 1), "");
  EXPECT_FALSE(list.SetItemText(1, 7, "x"));
  // Selection.
  ASSERT_TRUE(list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(owner.selected, std::vector<int>{1});
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);   // single selection: moves
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  // A header click tells the owner, which sorts.
  Q_EMIT list.GetView()->horizontalHeader()->sectionClicked(2);
  EXPECT_EQ(owner.clicked, 2);
  ASSERT_TRUE(list.SortItems(ByData, 1));
  // Descending by data gives 30, 20, 10, so the third row inserted is now first and the value 10
  // is last.
  EXPECT_EQ(list.GetItemText(0, 0), "600519");
  EXPECT_EQ(list.GetItemData(2), 10u);
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_TRUE(list.DeleteColumn(1));
  // With row 0 gone, 000001 leads; with the name column gone, its price has moved from column 2 to
  // column 1.
  EXPECT_EQ(list.GetItemText(0, 1), "11.05");
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(ListCtrl, OwnerDataAsksTheParentForEachCell) {
  InstallQtDispatcher();
  Owner owner;
  owner.Create("o", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr);
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, RECT{0, 0, 300, 200}, &owner, 1002));
  list.InsertColumn(0, "A", LVCFMT_LEFT, 50);
  list.InsertColumn(1, "B", LVCFMT_LEFT, 50);
  EXPECT_EQ(list.InsertItem(0, "no"), -1);   // rows are the owner's
  list.SetItemCount(6000);
  EXPECT_EQ(list.GetItemCount(), 6000);
  EXPECT_EQ(list.GetItemText(4321, 1), "r4321c1");
  // Only a lower bound, since the view may ask for cells as well as GetItemText.
  EXPECT_GT(owner.asked, 0);
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16));
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  // Add cuts the 32-pixel strip into two 16-pixel images and returns the index of the first.
  EXPECT_EQ(images.Add(strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(images.GetImageCount(), 2);
  list.SetImageList(&images, LVSIL_SMALL);
  QVariant icon = list.GetView()->model()->data(list.GetView()->model()->index(1, 0), Qt::DecorationRole);
  EXPECT_TRUE(icon.isValid());   // row 1 got image 1 from the owner
}

}  // namespace
