// CSplashWnd: the picture load.bmp of the home folder, shown without a
// border in the middle of the screen while the terminal loads its data after
// the login; it goes by itself after 20 seconds, or at the first key or
// mouse button press (which is then not passed on), or when the main frame
// says the start is over. At most one exists. UI thread only.
#pragma once
#include <QObject>
#include <string>

#include "platform/gui/dc.h"
#include "platform/gui/window.h"

class CSplashWnd : public CWnd {
public:
  enum : int { kTimerHide = 1, kHideAfterMs = 20000 };

  // Shows the splash of picturePath (default: g_HomePath + "load.bmp") unless
  // one is shown; nothing when the picture cannot be read.
  static void ShowSplashScreen(CWnd* owner = nullptr, const std::string& picturePath = "");
  // Hides and frees the splash (nothing when none).
  static void HideSplashScreen();
  // The splash shown now, or null.
  static CSplashWnd* Current();
  // What the application's pre-translation asks first: true (the message is
  // swallowed and the splash gone) for a key or mouse-button press while a
  // splash is shown.
  static bool PreTranslateAppMessage(UINT message);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  CSplashWnd() = default;
  CBitmap m_picture;
};
