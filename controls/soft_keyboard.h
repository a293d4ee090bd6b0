// The soft keyboard of the login window: a small window of key buttons that
// types into the password fields without the physical keyboard. It posts
// UM_SOFTKEY_CHAR (10261) to its owner: wParam the character (8 for
// backspace), lParam the target field (0 password, 1 third field); lParam 98
// when it closes and 99 with Enter. The owner tells it the target with
// UM_SOFTKEY_TARGET (10260: wParam target, lParam 1 for digits only).
// UI thread only.
#pragma once
#include "platform/gui/window.h"

class CSoftKeyboard : public CWnd {
public:
  explicit CSoftKeyboard(CWnd* owner);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The keys in their order on the window (for the tests).
  static const char* Keys();

private:
  void Press(int index);
  void Paint();
  RECT KeyRect(int index) const;
  CWnd* m_owner;
  int m_target = 0;
  bool m_digitsOnly = false;
  bool m_shift = false;
};

// Opens the keyboard for owner when it is closed, closes it when it is open;
// returns the window while it is open, else null (the SoftKey_Switch service).
CSoftKeyboard* SoftKey_Switch(CWnd* owner);
void SoftKey_Close();
