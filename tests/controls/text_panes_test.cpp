// The tree panes' base, the text views' rich edit and the dialogs' combo and
// date helpers on the controls.
#include <gtest/gtest.h>

#include <ctime>

#include "controls/control_helpers_ui.h"
#include "controls/text_rich_edit.h"
#include "controls/tree_pane_base.h"
#include "platform/gui/menu_track.h"
#include "platform/core/gbk.h"
#include "platform/gui/ui_dispatcher.h"

// Both calls return false, for different reasons: while the pane is busy a digit is left to the
// open lookup, and when it is idle Escape does not start one.
TEST(TreePane, TypingWhileTheLookupIsOpenLeavesTheCharacterToIt) {
  CTreePaneBase pane;
  ASSERT_TRUE(pane.Create("pane", WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100}, nullptr));
  pane.SetBusy(1);
  EXPECT_FALSE(pane.PreTranslateChar('6'));
  pane.SetBusy(0);
  EXPECT_FALSE(pane.PreTranslateChar(0x1B));   // not a lookup character
}

TEST(TextRichEdit, FontCharsetAndTheMenuOfItsType) {
  // The name is compared without regard to case, and ANSI_CHARSET also needs the second argument
  // to be true; the remaining combinations give DEFAULT_CHARSET.
  EXPECT_EQ(CTextRichEdit::FontCharset("System", true), ANSI_CHARSET);
  EXPECT_EQ(CTextRichEdit::FontCharset("SYSTEM", true), ANSI_CHARSET);
  EXPECT_EQ(CTextRichEdit::FontCharset("System", false), DEFAULT_CHARSET);
  EXPECT_EQ(CTextRichEdit::FontCharset("宋体", true), DEFAULT_CHARSET);

  InstallQtDispatcher();
  InstallQtMenuTracker();
  // Each popup has an item id of its own, so the id found in the tracked menu tells which popup
  // was chosen.
  ASSERT_TRUE(RegisterMenuResource(CTextRichEdit::kContextMenu, R"MENU(
POPUP "表格"
  ITEM 100 "一"
END
POPUP "文本"
  ITEM 200 "复制"
END
POPUP "其它"
  ITEM 300 "三"
END
POPUP "资料"
  ITEM 400 "打印"
END
)MENU"));
  CWnd frame;
  ASSERT_TRUE(frame.Create("f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr));
  CTextRichEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &frame, 5));
  edit.SetCommandTarget(frame.GetSafeHwnd());
  edit.ApplyFont();
  CMenuScript script;
  // Two answers are queued so that no menu waits for a user. The second is there in case the last
  // click opens a menu against expectation.
  script.Cancel().Cancel();
  // Types count from zero, so 3 selects the fourth popup, the one with item 400.
  edit.SetMenuType(3);
  edit.SetTextSources({"来源一", "来源二"});
  edit.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  ASSERT_EQ(script.Tracked().size(), 1u);
  EXPECT_TRUE(script.Tracked()[0].Has(400));
  // The text sources are added to the same menu with consecutive ids from 33769: two sources take
  // 33769 and 33770, and 33771 must be absent.
  EXPECT_TRUE(script.Tracked()[0].Has(33769));
  EXPECT_TRUE(script.Tracked()[0].Has(33770));
  EXPECT_FALSE(script.Tracked()[0].Has(33771));
  edit.SetMenuType(-1);
  edit.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(script.Tracked().size(), 1u);   // no menu of its own
}

TEST(ControlHelpers, ComboHistoryAndPickerRange) {
  CWnd dlg;
  ASSERT_TRUE(dlg.Create("d", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, RECT{0, 0, 120, 200}, &dlg, 1300));
  for (const char* s : {"平安", "万科", "茅台"}) combo.AddString(s);
  // The blanks around the name must be trimmed, or it would count as a fourth entry next to the
  // one already in the list.
  combo.SetEditText("  茅台 ");
  recent_entry out[10];
  // The last argument is the capacity of out. The typed name is also in the list and appears once,
  // so three strings give three entries.
  ASSERT_EQ(BuildRecentList(out, &combo, 10), 3);
  // The typed name comes first, and the name added first comes last. Entries are stored in GBK
  // while the control holds UTF-8, hence the conversion.
  EXPECT_EQ(std::string(out[0]), Utf8ToGbk("茅台"));
  EXPECT_EQ(std::string(out[2]), Utf8ToGbk("平安"));

  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 120, 50}, &dlg, 1400));
  SetDateRangeToday(&picker);
  std::time_t lo = 0, hi = 0;
  ASSERT_TRUE(picker.GetRange(&lo, &hi));
  const std::time_t now = std::time(nullptr);
  // 864,000,000 seconds are 10,000 days of 86,400 seconds. The range reaches that far to both
  // sides of now, and one day of tolerance allows for bounds that fall on whole days.
  EXPECT_NEAR((double)(now - lo), 864000000.0, 86400.0);
  EXPECT_NEAR((double)(hi - now), 864000000.0, 86400.0);
}
