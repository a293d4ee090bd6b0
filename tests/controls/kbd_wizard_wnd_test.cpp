// The keyboard spirit's pop-up on the offscreen platform: its shape and
// place, the list of a typed text, the keys that move the selection, Enter,
// Escape, an emptied edit, losing activation, and the view openers.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/small_helpers.h"
#include "controls/kbd_wizard_wnd.h"
#include "controls/list_helpers.h"
#include "data/kbd_choice.h"
#include "platform/core/gbk.h"
#include "tests/support/sample_market.h"

namespace {

std::vector<std::string> Lines(CKbdWizardWnd& w) {
  std::vector<std::string> v;
  for (int i = 0; i < w.List()->count(); ++i) v.push_back(w.List()->item(i)->text().toUtf8().toStdString());
  return v;
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
}

class KbdWizardWnd : public ::testing::Test {
protected:
  kvtest::SampleMarket market{20};
};

TEST_F(KbdWizardWnd, ShapePlaceAndTopmost) {
  CKbdWizardWnd w;
  w.text = "6";
  w.anchor = POINT{600, 500};
  ASSERT_TRUE(w.Start());
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  RECT r;
  w.GetWindowRect(&r);
  EXPECT_EQ(r.right - r.left, 173);
  EXPECT_EQ(r.bottom - r.top, 228);
  EXPECT_EQ(r.right, 599);   // one pixel above and left of the anchor
  EXPECT_EQ(r.bottom, 499);
  EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));    // the corner is cut away
  EXPECT_TRUE(w.mask().contains(QPoint(80, 100)));
  EXPECT_EQ(w.Edit()->geometry(), QRect(4, 24, 165, 22));
  EXPECT_EQ(w.List()->geometry(), QRect(4, 48, 165, 176));
  EXPECT_EQ(w.GetWindowText(), "Kiv");
  w.EndDialog(IDCANCEL);
}

TEST_F(KbdWizardWnd, TypedTextListsTheCandidates) {
  CKbdWizardWnd w;
  w.text = "6";
  w.fullSearch = 1;
  ASSERT_TRUE(w.Start());
  w.Edit()->setText("pfyh");   // upper-cased as typed
  EXPECT_EQ(w.Edit()->text().toStdString(), "PFYH");
  std::vector<std::string> lines = Lines(w);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "PFYH    浦发银行");
  EXPECT_EQ(w.List()->currentRow(), 0);
  w.Edit()->setText("600");
  lines = Lines(w);
  ASSERT_GE(lines.size(), 2u);
  // 600 completes to 600600 (absent) first, then every code containing 600.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "600000  浦发银行"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "600839  四川长虹"), lines.end());
  // Down moves the list's selection while the caret stays in the edit.
  Key(w.Edit(), Qt::Key_Down);
  EXPECT_EQ(w.List()->currentRow(), 1);
  Key(w.Edit(), Qt::Key_Up);
  EXPECT_EQ(w.List()->currentRow(), 0);
  // Enter takes the selected line.
  w.Edit()->setText("XKCL");
  Key(w.Edit(), Qt::Key_Return);
  EXPECT_TRUE(w.Ended());
  EXPECT_EQ(w.Result(), IDOK);
  EXPECT_EQ(w.chosenKind, 0);
  EXPECT_EQ(w.chosenText, "1600255");
}

TEST_F(KbdWizardWnd, WaysToCloseWithoutAChoice) {
  {
    CKbdWizardWnd w;
    w.text = "6";
    ASSERT_TRUE(w.Start());
    Key(w.Edit(), Qt::Key_Escape);
    EXPECT_TRUE(w.Ended());
    EXPECT_EQ(w.Result(), IDCANCEL);
  }
  {
    CKbdWizardWnd w;
    w.text = "6";
    ASSERT_TRUE(w.Start());
    w.Edit()->setText("");
    EXPECT_TRUE(w.Ended());
    EXPECT_EQ(w.Result(), IDCANCEL);
  }
  {
    CKbdWizardWnd w;
    w.text = "6";
    w.keepOpen = 1;
    ASSERT_TRUE(w.Start());
    w.Edit()->setText("");
    EXPECT_FALSE(w.Ended());
    w.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);   // a click elsewhere
    EXPECT_TRUE(w.Ended());
    EXPECT_EQ(w.Result(), IDCANCEL);
  }
  {
    CKbdWizardWnd w;
    w.text = "6";
    ASSERT_TRUE(w.Start());
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(158, 10));   // the close box
    EXPECT_TRUE(w.Ended());
  }
}

struct Recorder : IKbdChoiceHost {
  std::vector<std::string> shown;
  void ShowSecurity(const security_record* s) override { shown.push_back(s->code); }
  void ShowChartCandidate(int) override {}
  int SendViewCommand(int kind, int command) override {
    shown.push_back(std::to_string(kind) + "/" + std::to_string(command));
    return 0;
  }
  void ShowSector(int) override {}
  void SetMainChartType(int, int) override {}
  void FrameCommand(int) override {}
  void SelectFund(const char*) override {}
};
std::string g_typed;

TEST_F(KbdWizardWnd, ViewOpenersRunTheChoice) {
  Recorder host;
  SetKbdChoiceHost(&host);
  // The runner stands for the user: it looks at the text and picks line 0.
  SetKbdWizardRunner([](CKbdWizardWnd* w) {
    g_typed = w->text;
    w->Start();
    w->OnOK();
    return w->Result();
  });
  int busy = 5;
  EXPECT_EQ(HandleWizardKey(WM_CHAR, '6', nullptr, &busy), 1);
  EXPECT_EQ(g_typed, "6");
  EXPECT_EQ(busy, 0);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0], "1/6");   // with the full search the command 6 (深证债券) leads
  EXPECT_EQ(HandleWizardKey(WM_CHAR, ',', nullptr, &busy), 0);
  EXPECT_EQ(HandleWizardKey(WM_KEYDOWN, '6', nullptr, &busy), 0);
  // Chinese characters are collected, then the timer runs the pop-up.
  EXPECT_EQ(HandleWizardKey(WM_CHAR, U'四', nullptr, &busy), 0);
  EXPECT_EQ(HandleWizardKey(WM_CHAR, U'川', nullptr, &busy), 0);
  EXPECT_EQ(GbkToUtf8(g_WizardInput.text), "四川");
  RunCollectedWizardInput(nullptr);
  EXPECT_EQ(g_typed, "四川");
  EXPECT_EQ(g_WizardInput.collecting, 0);
  ASSERT_EQ(host.shown.size(), 2u);
  EXPECT_EQ(host.shown[1], "600839");
  SetKbdWizardRunner(nullptr);
  SetKbdChoiceHost(nullptr);
}

// The lines take the colour list's colours by their colour index: a
// security blue, a command red, and the selected line yellow on dark blue.
TEST_F(KbdWizardWnd, LinesTakeTheColourListsColours) {
  CKbdWizardWnd w;
  w.text = "6";
  w.fullSearch = 1;
  ASSERT_TRUE(w.Start());
  auto colourOf = [&](const std::string& line) {
    for (int i = 0; i < w.List()->count(); ++i)
      if (w.List()->item(i)->text().toUtf8().toStdString() == line) return w.List()->item(i)->foreground().color();
    return QColor();
  };
  const auto qc = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
  w.Edit()->setText("600000");
  EXPECT_EQ(colourOf("600000  浦发银行"), qc(ColorListTextColor(3)));
  EXPECT_EQ(qc(ColorListTextColor(3)), QColor(0, 0, 255));
  w.Edit()->setText(".501");
  const std::vector<std::string> lines = Lines(w);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(colourOf(lines[0]), qc(ColorListTextColor(2))) << lines[0];
  EXPECT_EQ(qc(ColorListTextColor(2)), QColor(255, 0, 0));
  EXPECT_EQ(w.List()->palette().color(QPalette::Active, QPalette::Highlight), QColor(0, 0, 128));
  EXPECT_EQ(w.List()->palette().color(QPalette::Active, QPalette::HighlightedText), QColor(255, 255, 0));
  w.EndDialog(IDCANCEL);
}

}  // namespace
