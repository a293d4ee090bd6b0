// CDialog offscreen: DDV ranges refuse out-of-range input with the range
// message and keep the dialog open, Enter and Esc end it, Tab walks the tab
// stops, the exchange loads and saves members.
#include "platform/gui/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/gui/std_controls.h"
#include "platform/gui/ui_dispatcher.h"

namespace {

// Runs a small modal dialog and checks that its members and its controls stay in step. Each modal
// test builds a SpeedDlg, sets up a CModalDialogHook before DoModal, and lets the hook play the
// user: it reads or fills the controls, then ends the dialog by a click, a key or EndDialog.
// Results are read from the return code and the members once DoModal is back. Message boxes go to
// a backend that records their text, which is how a refused value is recognised. The last test
// calls the parsing and formatting functions directly, with no dialog.
enum : UINT { IDC_SPEED = 1724, IDC_UNIT = 1725, IDC_PLAY = 1412, IDC_KIND0 = 1500, IDC_KIND1 = 1501, IDC_PERIOD = 1300 };

class SpeedDlg : public CDialog {
public:
  SpeedDlg() : CDialog(9001) { SetInitialSize(300, 200); }
  UINT m_speed = 10;
  double m_unit = 1.5;
  int m_play = 1;
  int m_kind = 1;
  int m_period = 2;
  BOOL OnInitDialog() override {
    m_speedEdit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 110, 32}, this, IDC_SPEED);
    m_unitEdit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 40, 110, 62}, this, IDC_UNIT);
    m_playCheck.Create("播放", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{120, 10, 200, 32}, this, IDC_PLAY);
    // WS_GROUP starts the radio group here and the combo box's WS_GROUP closes it, so m_kind
    // counts within the pair: 0 is IDC_KIND0, 1 is IDC_KIND1.
    m_kind0.Create("日线", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, RECT{120, 40, 200, 62}, this, IDC_KIND0);
    m_kind1.Create("周线", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, RECT{120, 70, 200, 92}, this, IDC_KIND1);
    m_periodCombo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST, RECT{10, 100, 110, 300}, this, IDC_PERIOD);
    for (const char* t : {"1分钟", "5分钟", "日线"}) m_periodCombo.AddString(t);
    m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{200, 160, 250, 185}, this, IDOK);
    m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{250, 160, 298, 185}, this, IDCANCEL);
    // The base call comes after the controls are created, so an exchange run from it finds each ID
    // that DoDataExchange names.
    return CDialog::OnInitDialog();
  }
  // One function serves both directions, members to controls and back. Each range check directly
  // follows the transfer of its own field, and speed comes before unit, so a bad speed is reported
  // first.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, IDC_SPEED, m_speed);
    // Both bounds are allowed: the cases below accept 600 and refuse 0 and 700.
    DDV_MinMaxUInt(dx, m_speed, 1, 600);
    DDX_Text(dx, IDC_UNIT, m_unit);
    DDV_MinMaxDouble(dx, m_unit, 0.0001, 10000000);
    DDX_Check(dx, IDC_PLAY, m_play);
    DDX_Radio(dx, IDC_KIND0, m_kind);
    DDX_CBIndex(dx, IDC_PERIOD, m_period);
  }
  CEdit m_speedEdit, m_unitEdit;
  CButton m_playCheck, m_kind0, m_kind1, m_ok, m_cancel;
  CComboBox m_periodCombo;
};

class DialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      // Answering at once keeps a refused value from blocking the test on a real box.
      boxes.push_back(text);
      return IDOK;
    });
  }
  // The backend captures this fixture, so it must be removed before the fixture goes away.
  void TearDown() override { SetMessageBoxBackend(nullptr); }
  static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The event may live on the stack because sendEvent delivers it before returning.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
  }
  std::vector<std::string> boxes;
};

TEST_F(DialogTest, LoadsMembersIntoTheControls) {
  SpeedDlg dlg;
  CModalDialogHook hook([](CDialog& d) {
    auto& s = static_cast<SpeedDlg&>(d);
    EXPECT_EQ(s.m_speedEdit.GetText(), "10");
    EXPECT_EQ(s.m_unitEdit.GetText(), "1.5");
    EXPECT_EQ(s.m_playCheck.GetCheck(), BST_CHECKED);
    EXPECT_EQ(s.m_kind0.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(s.m_kind1.GetCheck(), BST_CHECKED);
    EXPECT_EQ(s.m_periodCombo.GetCurSel(), 2);
    d.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(hook.Count(), 1);
}

TEST_F(DialogTest, RangeChecksRefuseAndKeepTheDialogOpen) {
  struct Case {
    const char* speed;
    const char* unit;
    const char* message;   // null: accepted
  } cases[] = {
      {"700", "1", "请输入一个在 1 和 600 之间的整数。"},
      {"0", "1", "请输入一个在 1 和 600 之间的整数。"},
      {"abc", "1", "请输入一个整数。"},
      {"-5", "1", "请输入一个整数。"},   // unsigned
      {"20", "0", "请输入一个在 0.0001 和 10000000 之间的数字。"},
      {"20", "20000000", "请输入一个在 0.0001 和 10000000 之间的数字。"},
      {"20", "1x", "请输入一个数字。"},
      {" 600 ", "10000000", nullptr},
  };
  for (const Case& c : cases) {
    // The fixture's list is shared by all the cases, so each starts with it empty.
    boxes.clear();
    SpeedDlg dlg;
    bool stillOpen = false;
    CModalDialogHook hook([&](CDialog& d) {
      auto& s = static_cast<SpeedDlg&>(d);
      s.m_speedEdit.SetText(c.speed);
      s.m_unitEdit.SetText(c.unit);
      s.m_ok.Click();
      // A refused OK leaves the dialog visible. The hook must then end it itself, or DoModal would
      // go on waiting.
      stillOpen = s.isVisible();
      if (stillOpen) d.EndDialog(IDCANCEL);
    });
    std::intptr_t r = dlg.DoModal();
    if (c.message) {
      EXPECT_TRUE(stillOpen) << c.speed << " " << c.unit;
      EXPECT_EQ(r, IDCANCEL);
      ASSERT_EQ(boxes.size(), 1u) << c.speed << " " << c.unit;
      EXPECT_EQ(boxes[0], c.message);
      // This binds only the "abc" case, where text that does not parse must leave the member at
      // 10. A number such as 700 is already in m_speed when the range check looks at it.
      EXPECT_EQ(dlg.m_speed == 10 || std::string(c.speed) != "abc", true);
    } else {
      EXPECT_EQ(r, IDOK);
      EXPECT_TRUE(boxes.empty());
      // The input was " 600 ", so spaces around a number are ignored.
      EXPECT_EQ(dlg.m_speed, 600u);
      EXPECT_DOUBLE_EQ(dlg.m_unit, 10000000.0);
    }
  }
}

TEST_F(DialogTest, EnterRunsOkAndEscCancels) {
  {
    SpeedDlg dlg;
    CModalDialogHook hook([](CDialog& d) {
      auto& s = static_cast<SpeedDlg&>(d);
      s.m_speedEdit.SetText("42");
      s.m_kind0.Click();
      s.m_periodCombo.SetCurSel(0);
      // Return goes to the edit, not to the OK button, and still has to end the dialog with IDOK.
      Key(s.m_speedEdit.GetWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_speed, 42u);
    EXPECT_EQ(dlg.m_kind, 0);
    EXPECT_EQ(dlg.m_period, 0);
    EXPECT_TRUE(boxes.empty());
  }
  {
    SpeedDlg dlg;
    CModalDialogHook hook([](CDialog& d) {
      auto& s = static_cast<SpeedDlg&>(d);
      s.m_speedEdit.SetText("43");
      // The key goes to a different edit from the one changed; the 43 is dropped either way.
      Key(s.m_unitEdit.GetWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_speed, 10u);   // nothing read back
  }
}

TEST_F(DialogTest, TabWalksTheTabStopsInCreationOrder) {
  SpeedDlg dlg;
  CModalDialogHook hook([](CDialog& d) {
    auto& s = static_cast<SpeedDlg&>(d);
    s.m_speedEdit.SetFocus();
    EXPECT_EQ(d.focusWidget(), s.m_speedEdit.GetWidget());
    d.NextDlgCtrl();
    EXPECT_EQ(d.focusWidget(), s.m_unitEdit.GetWidget());
    d.NextDlgCtrl();
    EXPECT_EQ(d.focusWidget(), s.m_playCheck.GetWidget());
    d.PrevDlgCtrl();
    EXPECT_EQ(d.focusWidget(), s.m_unitEdit.GetWidget());
    EXPECT_EQ(d.GetDlgItem(IDC_UNIT), &s.m_unitEdit);
    // Read from the control's text, which the exchange filled from m_speed.
    EXPECT_EQ(d.GetDlgItemInt(IDC_SPEED), 10);
    // A code that belongs to no button shows that DoModal hands back whatever EndDialog was given.
    d.EndDialog(7);
  });
  EXPECT_EQ(dlg.DoModal(), 7);
}

TEST(DialogParse, NumbersAsTheExchangeReadsThem) {
  long long i = 0;
  double d = 0;
  EXPECT_TRUE(ParseDlgInt(" -12 ", &i));
  EXPECT_EQ(i, -12);
  EXPECT_FALSE(ParseDlgInt("12a", &i));
  EXPECT_FALSE(ParseDlgInt("", &i));
  // Twenty digits exceed the long long range, so overflow is a failure, not a clamped value.
  EXPECT_FALSE(ParseDlgInt("99999999999999999999", &i));
  EXPECT_TRUE(ParseDlgReal("1e-4", &d));
  EXPECT_DOUBLE_EQ(d, 0.0001);
  // The C library's strtod would take both "inf" and "0x10"; the dialog's parser refuses them.
  EXPECT_FALSE(ParseDlgReal("inf", &d));
  EXPECT_FALSE(ParseDlgReal("0x10", &d));
  // 0.1f widened to double is about 0.100000001490116; with true the text is still the short
  // "0.1".
  EXPECT_EQ(FormatDlgReal(0.1f, true), "0.1");
  EXPECT_EQ(DdvIntRangeMessage(1, 600), "请输入一个在 1 和 600 之间的整数。");
}

}  // namespace
