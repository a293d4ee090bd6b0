// Edit, buttons, combo box (with owner drawing), list box and clipboard:
// what they hold and the notifications their parent gets.
#include "platform/gui/std_controls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QAbstractItemView>
#include <vector>

#include "platform/gui/ui_dispatcher.h"

namespace {

// Creates standard controls under a recording parent and checks both their contents and the
// messages they send up. Parent logs WM_COMMAND as pairs of ID and code, and answers the measure
// and draw messages of an owner-drawn combo box with a fixed height and a blue fill. The tests
// contrast two ways in: calls on the control classes, which here change edit text and combo
// contents silently, and actions on the Qt widgets underneath, which act for the user and must
// notify.
class Parent : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    if (message == WM_DRAWITEM) {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      drawn.push_back(d->itemID);
      d->pDC->FillSolidRect(&d->rcItem, RGB(0, 0, 255));
      return TRUE;
    }
    if (message == WM_MEASUREITEM) {
      // This height comes back through the item delegate's sizeHint in the combo box test.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
      return TRUE;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  struct cmd {
    UINT id, code;
    bool operator==(const cmd& o) const { return id == o.id && code == o.code; }
  };
  std::vector<cmd> commands;
  std::vector<UINT> drawn;
};

struct Controls : ::testing::Test {
  void SetUp() override {
    InstallQtDispatcher();
    // The parent window must exist before a control is created in it. As a fixture member it also
    // outlives the controls, which are locals of the test bodies.
    parent.Create("p", WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr);
  }
  Parent parent;
};

TEST_F(Controls, EditAndButtonsNotify) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 22}, &parent, 10));
  edit.SetText("silent");
  EXPECT_TRUE(parent.commands.empty());
  // Going past CEdit to the Qt widget acts as typing, so unlike SetText above it sends EN_CHANGE.
  static_cast<QLineEdit*>(edit.GetWidget())->setText("typed");
  ASSERT_FALSE(parent.commands.empty());
  EXPECT_EQ(parent.commands.back(), (Parent::cmd{10, EN_CHANGE}));
  EXPECT_EQ(edit.GetWindowText(), "typed");
  edit.SetWindowText("via settext");
  EXPECT_EQ(edit.GetText(), "via settext");
  edit.SetLimitText(4);
  EXPECT_EQ(edit.GetLimitText(), 4);
  CButton check, push;
  check.Create("锁定", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{0, 30, 80, 50}, &parent, 11);
  push.Create("确定", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{0, 60, 80, 80}, &parent, 12);
  // Drops the edit's notifications so that the exact comparison below sees only the two buttons.
  parent.commands.clear();
  check.Click();
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  push.Click();
  EXPECT_EQ(parent.commands, (std::vector<Parent::cmd>{{11, BN_CLICKED}, {12, BN_CLICKED}}));
  push.EnableWindow(FALSE);
  push.Click();
  EXPECT_EQ(parent.commands.size(), 2u);   // a disabled button does nothing
}

TEST_F(Controls, ComboBoxListAndOwnerDrawing) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, RECT{0, 0, 120, 200}, &parent, 20));
  EXPECT_EQ(combo.AddString("实线"), 0);
  EXPECT_EQ(combo.AddString("虚线"), 1);
  // Inserting at 0 moves the earlier strings to 1 and 2, which is why 2 selects the second one
  // added.
  EXPECT_EQ(combo.InsertString(0, "无"), 0);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);   // a new list selects nothing
  EXPECT_EQ(combo.SetCurSel(2), 2);
  EXPECT_EQ(combo.GetText(), "虚线");
  EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
  // -1 starts the search at the top of the list.
  EXPECT_EQ(combo.FindStringExact(-1, "实线"), 1);
  combo.SetItemData(1, 77);
  EXPECT_EQ(combo.GetItemData(1), 77u);
  // The return value is the number of strings left, not an index.
  EXPECT_EQ(combo.DeleteString(0), 2);
  EXPECT_TRUE(parent.commands.empty());   // changes in code send nothing
  // A user's choice: CBN_SELENDOK then CBN_SELCHANGE.
  auto* q = static_cast<QComboBox*>(combo.GetWidget());
  // Emitting the signal by hand takes the place of a click in the drop-down list.
  Q_EMIT q->activated(1);
  ASSERT_GE(parent.commands.size(), 2u);
  EXPECT_EQ(parent.commands.back(), (Parent::cmd{20, CBN_SELCHANGE}));
  // The items are drawn by the parent.
  QImage img(120, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  QStyleOptionViewItem opt;
  opt.rect = QRect(0, 0, 120, 18);
  opt.state = QStyle::State_Enabled;
  // The delegate is called directly, so the drawing lands in an image whose pixels can be read,
  // without opening the list.
  q->view()->itemDelegate()->paint(&p, opt, q->model()->index(1, 0));
  p.end();
  EXPECT_EQ(parent.drawn, std::vector<UINT>{1});
  // RGB keeps blue in its high byte and a QImage pixel in its low byte, so RGB(0, 0, 255) reads as
  // 0xFF.
  EXPECT_EQ(img.pixel(60, 9) & 0xFFFFFF, 0xFFu);   // blue, as the parent drew it
  EXPECT_EQ(q->view()->itemDelegate()->sizeHint(opt, q->model()->index(0, 0)).height(), 18);
  // The rectangle given counts the drop-down list: the control itself is one line high.
  RECT r{};
  combo.GetWindowRect(&r);
  // Created 200 high, the control takes only the height that Qt suggests for a closed combo box.
  EXPECT_EQ(r.bottom - r.top, q->sizeHint().height());
  EXPECT_LT(r.bottom - r.top, 60);
  EXPECT_EQ(q->height(), r.bottom - r.top);
}

TEST_F(Controls, ListBoxAndClipboard) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_SORT, RECT{0, 0, 100, 100}, &parent, 30));
  list.AddString("b");
  list.AddString("a");
  list.AddString("c");
  // Added as b, a, c; LBS_SORT puts "a" first and leaves "c" at index 2.
  EXPECT_EQ(list.GetText(0), "a");
  EXPECT_EQ(list.SetCurSel(2), 2);
  EXPECT_EQ(list.GetCurSel(), 2);
  EXPECT_EQ(list.GetText(2), "c");
  // Index 5 is past the three entries and is refused with an error.
  EXPECT_EQ(list.DeleteString(5), LB_ERR);
  ASSERT_TRUE(SetClipboardText("600000 浦发银行"));
  EXPECT_EQ(GetClipboardText(), "600000 浦发银行");
  EXPECT_TRUE(IsClipboardTextAvailable());
}

}  // namespace
