// The one-line text input: caption, prompt and proposal shown; OK hands back
// what was typed, Cancel leaves the proposal.
#include "controls/input_text_dlg.h"

#include <gtest/gtest.h>

TEST(InputTextDlg, ShowsItsTextsAndReturnsTheTypedOne) {
  CInputTextDlg dlg;
  dlg.caption = "保存条件";
  dlg.prompt = "请输入存盘文件名(不写扩展名):";
  dlg.text = "my1";
  std::string caption, prompt, shown;
  CModalDialogHook hook([&](CDialog& d) {
    auto& in = static_cast<CInputTextDlg&>(d);
    caption = in.GetWindowText();
    prompt = in.Prompt().GetWindowText();
    shown = in.Edit().GetWindowText();
    in.Edit().SetWindowText(" Mine 2 ");
    in.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(caption, "保存条件");
  EXPECT_EQ(prompt, "请输入存盘文件名(不写扩展名):");
  EXPECT_EQ(shown, "my1");
  EXPECT_EQ(dlg.text, " Mine 2 ");   // as typed: the callers trim
}

TEST(InputTextDlg, CancelKeepsTheProposal) {
  CInputTextDlg dlg;
  dlg.text = "keep";
  CModalDialogHook hook([&](CDialog& d) {
    static_cast<CInputTextDlg&>(d).Edit().SetWindowText("typed");
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.text, "keep");
}
