/*
 * Checks which button a message box answers with when no user interface is attached, and that an
 * installed backend takes over the call. The backend is shared by the whole program, so the test
 * that sets one also removes it.
 */
#include <gtest/gtest.h>

#include "platform/core/msgbox.h"

namespace {

TEST(MsgBox, DefaultResultTable) {
  struct Case {
    UINT type;
    int result;
  };
  // The default-button flag picks a button by position. If the set has no such position the first
  // button is used: MB_YESNO with MB_DEFBUTTON3 asks for the third of two and gives IDYES.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_DEFBUTTON2, IDOK},   // no second button: the first one
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},
      {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TOPMOST, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {0x6, IDOK},    // a button set we do not know
      {MB_YESNO | 0x300, IDYES},   // fourth default button
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultMessageBoxResult(c.type), c.result) << std::hex << c.type;
}

TEST(MsgBox, BackendReceivesTheCallAndNoneGivesTheDefault) {
  std::string text, caption;
  UINT type = 0;
  // The lambda writes to locals of this test, so it must be uninstalled before they go out of
  // scope.
  SetMessageBoxBackend([&](const std::string& t, const std::string& c, UINT ty) {
    text = t;
    caption = c;
    type = ty;
    return IDNO;
  });
  // MB_YESNO alone defaults to IDYES, so IDNO can only have come from the backend.
  EXPECT_EQ(PlatformMessageBox("连接断开", "kivw", MB_YESNO), IDNO);
  EXPECT_EQ(text, "连接断开");
  EXPECT_EQ(caption, "kivw");
  EXPECT_EQ(type, (UINT)MB_YESNO);
  SetMessageBoxBackend(nullptr);
  EXPECT_EQ(PlatformMessageBox("x", "kivw", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

}  // namespace
