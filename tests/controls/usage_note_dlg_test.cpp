// The note dialog shows the caller's caption and text, read only.
#include "controls/usage_note_dlg.h"

#include <gtest/gtest.h>

TEST(UsageNoteDlg, ShowsCaptionAndTextReadOnly) {
  // The expected caption has its own column because the dialog can show a default in place of the
  // caller's.
  const struct {
    std::string caption, text, shownCaption;
  } cases[] = {
      {"Tail digit 插件注释", "选出代码尾数为参数的股票", "Tail digit 插件注释"},
      {"", "", "用法注释"},
  };
  for (const auto& c : cases) {
    CUsageNoteDlg dlg;
    dlg.caption = c.caption;
    dlg.text = c.text;
    std::string caption, text;
    bool readOnly = false;
    // Runs while the dialog is open. The values are copied out here because its controls can no
    // longer be asked once DoModal has returned.
    CModalDialogHook hook([&](CDialog& d) {
      // The cast holds because CUsageNoteDlg is the one dialog opened while this hook exists.
      auto& n = static_cast<CUsageNoteDlg&>(d);
      caption = n.GetWindowText();
      text = n.TextCtrl().GetWindowText();
      readOnly = n.TextCtrl().GetReadOnly() != FALSE;
      // Ends the modal loop; without it DoModal would wait for a user.
      n.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(caption, c.shownCaption);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(readOnly);
  }
}
