// The password edit and its combo box: keys over double-byte characters, the
// window messages a system edit answers, the clipboard commands (refused in
// password mode), the context menu's entries and commands, and the combo's
// forwarding of its edit messages.
#include "controls/safe_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <string>
#include <vector>

#include "platform/core/gbk.h"
#include "platform/gui/menu_track.h"

namespace {

class Parent : public CWnd {
public:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_COMMAND) commands.push_back(w);
    return CWnd::WindowProc(m, w, l);
  }
  std::vector<WPARAM> commands;
};

safe_key_event Key(int vk, std::uint8_t flags = 0) {
  safe_key_event e;
  e.key = vk;
  e.flags = flags;
  e.state = 0x04;
  return e;
}

class SafeEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(parent.Create("parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 32}, &parent, 41));
    edit.SetStyle(CSafeEdit::kDefaultStyle & ~CSafeEdit::kPassword);
  }
  // The text's GBK bytes.
  std::string Gbk() {
    char buf[256];
    edit.GetTextBuf(buf, 255);
    return std::string(buf);
  }
  void Set(const char* utf8, int caret) {
    edit.SetWindowText(utf8);
    edit.SetSel(caret, caret, FALSE);
  }
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return ::SendMessage(edit.GetSafeHwnd(), m, w, l); }
  std::pair<int, int> Sel() {
    int s, e;
    edit.GetSel(s, e);
    return {s, e};
  }

  Parent parent;
  CSafeEdit edit{0};
};

}  // namespace

TEST_F(SafeEditTest, BackspaceAndDeleteTakeWholeCharacters) {
  // "中" is two GBK bytes; positions count bytes.
  struct Case {
    const char* text;
    int caret;
    int key;
    const char* left;   // UTF-8
    int caretAfter;
  } cases[] = {
      {"中a", 3, VK_BACK, "中", 2},        // a lone byte would have paired with "a"
      {"中a", 2, VK_BACK, "a", 0},
      {"a中", 3, VK_BACK, "a", 1},
      {"中a", 0, VK_DELETE, "a", 0},
      {"a中b", 1, VK_DELETE, "ab", 1},
      {"a中b", 3, VK_DELETE, "a中", 3},
      {"ab", 0, VK_BACK, "ab", 0},
      {"ab", 2, VK_DELETE, "ab", 2},
      {"中文", 4, VK_LEFT, "中文", 2},     // arrows step over pairs as before
      {"中文", 0, VK_RIGHT, "中文", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.caret) + " key " + std::to_string(c.key));
    Set(c.text, c.caret);
    EXPECT_EQ(edit.OnKey(Key(c.key)), 0);
    EXPECT_EQ(edit.GetWindowText(), c.left);
    EXPECT_EQ(Sel(), std::make_pair(c.caretAfter, c.caretAfter));
  }
  // A selection goes as a whole with either key.
  Set("a中b", 0);
  edit.SetSel(1, 3, FALSE);
  edit.OnKey(Key(VK_DELETE));
  EXPECT_EQ(edit.GetWindowText(), "ab");
}

TEST_F(SafeEditTest, TextMessages) {
  edit.SetWindowText("中a");
  char buf[16] = "untouched";
  EXPECT_EQ(Send(WM_GETTEXT, sizeof buf, (LPARAM)buf), 0);
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(Send(WM_GETTEXTLENGTH), 3);
  EXPECT_EQ(Send(WM_GETDLGCODE), 0x89);
  EXPECT_EQ(Send(EM_CANUNDO), 0);
  EXPECT_EQ(Send(EM_UNDO), 1);
  const std::string gbk = Utf8ToGbk("xy");
  EXPECT_EQ(Send(WM_SETTEXT, 0, (LPARAM)"xy"), 0);
  EXPECT_EQ(Gbk(), gbk);
}

TEST_F(SafeEditTest, SelectionAndLimitMessages) {
  edit.SetWindowText("a中bc");   // a D6 D0 b c
  EXPECT_EQ(Send(EM_SETSEL, 0, 2), 1);   // 2 lies inside the pair: moved back
  DWORD s = 99, e = 99;
  LRESULT r = Send(EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(e, 1u);
  EXPECT_EQ(r, (LRESULT)MAKELPARAM(0, 1));
  Send(EM_SETSEL, 3, (LPARAM)-1);   // -1: to the end
  r = Send(EM_GETSEL);
  EXPECT_EQ(LOWORD((std::uintptr_t)r), 3);
  EXPECT_EQ(HIWORD((std::uintptr_t)r), 5);
  EXPECT_EQ(Send(EM_LIMITTEXT, 3), 0);
  EXPECT_EQ(Send(EM_GETLIMITTEXT), 3);
  EXPECT_EQ(edit.GetWindowText(), "a中");
  Send(EM_LIMITTEXT, (WPARAM)-5);   // negative counts as the most
  EXPECT_EQ(Send(EM_GETLIMITTEXT), 255);
}

TEST_F(SafeEditTest, ClipboardCommandsAndMessages) {
  QClipboard* cb = QApplication::clipboard();
  edit.SetWindowText("abc中");
  edit.SetSel(1, 5, FALSE);
  cb->setText("before");
  Send(WM_COPY);
  EXPECT_EQ(cb->text().toStdString(), "bc中");
  Send(WM_COMMAND, ID_EDIT_CUT);
  EXPECT_EQ(edit.GetWindowText(), "a");
  EXPECT_EQ(cb->text().toStdString(), "bc中");
  // Paste cuts what the clipboard holds to the room left under the limit.
  edit.SetLimitText(4);
  cb->setText("12345");
  Send(WM_PASTE);
  EXPECT_EQ(edit.GetWindowText(), "a123");
  EXPECT_EQ(Sel(), std::make_pair(4, 4));
  edit.SetLimitText(255);
  // Clear removes the selection, clear all the whole text, select all selects it.
  edit.SetSel(1, 3, FALSE);
  Send(WM_CLEAR);
  EXPECT_EQ(edit.GetWindowText(), "a3");
  Send(WM_COMMAND, ID_EDIT_SELECT_ALL);
  EXPECT_EQ(Sel(), std::make_pair(0, 2));
  Send(WM_COMMAND, ID_EDIT_CLEAR);
  EXPECT_EQ(edit.GetWindowText(), "");
  edit.SetWindowText("xyz");
  Send(WM_COMMAND, ID_EDIT_CLEAR_ALL);
  EXPECT_EQ(edit.GetWindowText(), "");
}

TEST_F(SafeEditTest, PasswordModeRefusesCopyAndCut) {
  QClipboard* cb = QApplication::clipboard();
  edit.ModifyStyle(0, CSafeEdit::kPassword, FALSE);
  edit.SetWindowText("secret");
  edit.SetSel(0, -1, FALSE);
  cb->setText("kept");
  for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT}) Send(WM_COMMAND, id);
  Send(WM_COPY);
  Send(WM_CUT);
  edit.OnKey(Key('C', 0x04));
  edit.OnKey(Key('X', 0x04));
  EXPECT_EQ(cb->text().toStdString(), "kept");
  EXPECT_EQ(edit.GetWindowText(), "secret");
  // Paste still works.
  edit.SetSel(6, 6, FALSE);
  Send(WM_PASTE);
  EXPECT_EQ(edit.GetWindowText(), "secretkept");
}

TEST_F(SafeEditTest, ReadOnlyEditCopiesButChangesNothing) {
  QClipboard* cb = QApplication::clipboard();
  edit.ModifyStyle(0, CSafeEdit::kReadOnly, FALSE);
  edit.SetWindowText("abc");
  edit.SetSel(0, 2, FALSE);
  cb->setText("zz");
  for (UINT id : {ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL}) Send(WM_COMMAND, id);
  edit.OnKey(Key(VK_BACK));
  edit.OnKey(Key(VK_DELETE));
  EXPECT_EQ(edit.GetWindowText(), "abc");
  Send(WM_COMMAND, ID_EDIT_COPY);
  EXPECT_EQ(cb->text().toStdString(), "ab");
}

TEST_F(SafeEditTest, ContextMenuEntriesFollowTheState) {
  auto ids = [&] {
    std::vector<UINT> v;
    for (const auto& e : edit.ContextMenuEntries()) v.push_back(e.id);
    return v;
  };
  const DWORD plain = CSafeEdit::kDefaultStyle & ~CSafeEdit::kPassword;
  edit.SetWindowText("abc");
  edit.SetSel(0, 2, FALSE);
  EXPECT_EQ(ids(), (std::vector<UINT>{ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_CLEAR, 0, ID_EDIT_CLEAR_ALL,
                                      ID_EDIT_SELECT_ALL}));
  EXPECT_STREQ(edit.ContextMenuEntries()[1].text, "剪切(&T)\tCTRL+T");
  // Password mode: no copy, no cut.
  edit.SetStyle(plain | CSafeEdit::kPassword);
  EXPECT_EQ(ids(), (std::vector<UINT>{ID_EDIT_PASTE, ID_EDIT_CLEAR, 0, ID_EDIT_CLEAR_ALL, ID_EDIT_SELECT_ALL}));
  // Read only: copy and select all.
  edit.SetStyle(plain | CSafeEdit::kReadOnly);
  EXPECT_EQ(ids(), (std::vector<UINT>{ID_EDIT_COPY, 0, ID_EDIT_SELECT_ALL}));
  // Read only, password, nothing selected: no separator above select all.
  edit.SetStyle(plain | CSafeEdit::kReadOnly | CSafeEdit::kPassword);
  edit.SetSel(1, 1, FALSE);
  EXPECT_EQ(ids(), (std::vector<UINT>{ID_EDIT_SELECT_ALL}));
  // An empty editable edit offers paste but not clear all; no menu without its style bit.
  edit.SetStyle(plain);
  edit.SetWindowText("");
  EXPECT_EQ(ids(), (std::vector<UINT>{ID_EDIT_PASTE, 0, ID_EDIT_SELECT_ALL}));
  edit.SetStyle(plain & ~CSafeEdit::kContextMenu);
  EXPECT_TRUE(ids().empty());
}

TEST_F(SafeEditTest, ContextMenuSendsItsCommandToTheEdit) {
  InstallQtMenuTracker();
  edit.SetWindowText("abc");
  edit.SetSel(1, 1, FALSE);
  {
    CMenuScript script;
    script.Choose(ID_EDIT_SELECT_ALL);
    Send(WM_CONTEXTMENU, (WPARAM)edit.GetSafeHwnd(), MAKELPARAM(50, 40));
    ASSERT_EQ(script.Tracked().size(), 1u);
    EXPECT_EQ(script.Tracked()[0].pt.x, 50);
    EXPECT_EQ(script.Tracked()[0].pt.y, 40);
    EXPECT_TRUE(script.Tracked()[0].Has(ID_EDIT_PASTE));
    EXPECT_FALSE(script.Tracked()[0].Has(ID_EDIT_COPY));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(Sel(), std::make_pair(0, 3));
  // From the keyboard the menu opens at the caret.
  edit.SetSel(0, 0, FALSE);
  CMenuScript script;
  script.Cancel();
  Send(WM_CONTEXTMENU, (WPARAM)edit.GetSafeHwnd(), (LPARAM)-1);
  ASSERT_EQ(script.Tracked().size(), 1u);
  POINT caret{0, 0};
  edit.ClientToScreen(&caret);
  EXPECT_GE(script.Tracked()[0].pt.x, caret.x);
  EXPECT_LE(script.Tracked()[0].pt.x, caret.x + 6);
}

TEST(SafeComboTest, ComboMessagesActOnTheEdit) {
  Parent parent;
  ASSERT_TRUE(parent.Create("parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr));
  CSafeCombo combo(0);
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 32}, &parent, 42));
  combo.Edit().SetWindowText("123456");
  const HWND h = combo.GetSafeHwnd();
  EXPECT_EQ(::SendMessage(h, CB_SETEDITSEL, 0, MAKELPARAM(1, 4)), 1);
  int s, e;
  combo.Edit().GetSel(s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 4);
  DWORD gs = 0, ge = 0;
  EXPECT_EQ(::SendMessage(h, CB_GETEDITSEL, (WPARAM)&gs, (LPARAM)&ge), (LRESULT)MAKELPARAM(1, 4));
  EXPECT_EQ(gs, 1u);
  EXPECT_EQ(ge, 4u);
  EXPECT_EQ(::SendMessage(h, CB_LIMITTEXT, 3, 0), 1);
  EXPECT_EQ(combo.Edit().GetLimitText(), 3);
  EXPECT_EQ(combo.Edit().GetWindowText(), "123");
  // Keys sent to the combo itself do nothing.
  EXPECT_EQ(::SendMessage(h, WM_KEYDOWN, 'A', 0), 0);
  EXPECT_EQ(combo.Edit().GetWindowText(), "123");
  // A chosen item goes into the edit without EN_CHANGE reaching the parent.
  combo.Edit().SetLimitText(255);
  combo.AddString("88001234");
  parent.commands.clear();
  combo.SetCurSel(0);
  EXPECT_EQ(combo.Edit().GetWindowText(), "88001234");
  for (WPARAM w : parent.commands) EXPECT_NE(HIWORD(w), EN_CHANGE);
  // The edit drops the inner border; its style changes through the combo.
  EXPECT_FALSE(combo.Edit().GetStyle() & CSafeEdit::kBorder);
  EXPECT_EQ(combo.ModifyEditStyle(0, CSafeEdit::kReadOnly, TRUE), 1);
  EXPECT_EQ(combo.ModifyEditStyle(0, CSafeEdit::kReadOnly, TRUE), 0);
}
