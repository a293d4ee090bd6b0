// Keys typed into the main frame open the keyboard spirit with the frame's
// securities; the collected Chinese characters open it on timer 100.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/kbd_wizard_wnd.h"
#include "data/kbd_choice.h"
#include "frame_test_util.h"

namespace {

using namespace kvframe;

std::string g_typed;
std::vector<std::string> g_lines;

// Stands for the user: notes the text and the lines, picks nothing.
int LookOnly(CKbdWizardWnd* w) {
  w->Start();
  g_typed = w->text;   // as the edit shows it (upper case)
  g_lines.clear();
  for (int i = 0; i < w->count; ++i) {
    kbd_item item;
    std::string line;
    int colour;
    if (DescribeKbdCandidate(w->results[(std::size_t)i], false, &item, &line, &colour)) g_lines.push_back(line);
  }
  w->EndDialog(IDCANCEL);
  return IDCANCEL;
}

class FrameKbdTest : public FrameTest {};

TEST_F(FrameKbdTest, TypingInTheFrameOpensTheSpirit) {
  CreateFrame();
  SetKbdWizardRunner(&LookOnly);
  EXPECT_NE(GetKbdChoiceHost(), nullptr);   // the frame's host
  frame->SendMessage(WM_CHAR, '6', 0);
  ui.Pump();   // the pop-up opens after the key's own handling
  EXPECT_EQ(g_typed, "6");
  EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), "600000  600000"), g_lines.end());
  frame->SendMessage(WM_CHAR, U'浦', 0);   // collected until the timer fires
  frame->SendMessage(WM_TIMER, 100, 0);
  ui.Pump();
  EXPECT_EQ(g_typed, "浦");
  SetKbdWizardRunner(nullptr);
  frame.reset();
  EXPECT_EQ(GetKbdChoiceHost(), nullptr);
}

TEST_F(FrameKbdTest, KeysTheWorkspaceLeavesReachTheFrame) {
  CreateFrame();
  SetKbdWizardRunner(&LookOnly);
  g_typed.clear();
  QMdiArea* area = frame->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p");
  QApplication::sendEvent(area, &press);   // the workspace does not take letters: they go up to the frame
  ui.Pump();
  EXPECT_EQ(g_typed, "P");
  // A view of the frame hands its keys on; a text field of the frame keeps them.
  CWnd view(frame.get());
  g_typed.clear();
  QKeyEvent digit(QEvent::KeyPress, Qt::Key_8, Qt::NoModifier, "8");
  QApplication::sendEvent(&view, &digit);
  ui.Pump();
  EXPECT_EQ(g_typed, "8");
  QLineEdit field(frame.get());
  g_typed.clear();
  QApplication::sendEvent(&field, &digit);
  ui.Pump();
  EXPECT_EQ(g_typed, "");
  EXPECT_EQ(field.text().toStdString(), "8");
  QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
  QApplication::sendEvent(&view, &ctrl);   // shortcuts are no codes
  ui.Pump();
  EXPECT_EQ(g_typed, "");
  SetKbdWizardRunner(nullptr);
}

}  // namespace
