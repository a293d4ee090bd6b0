// The notification-area icon: shown with a tip, its clicks posted to a window
// as a callback message with the Win32 mouse codes in lParam (513 left
// button up, 515 double click, 516 right button up). UI thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/core/message.h"

class QSystemTrayIcon;

class CTrayIcon {
public:
  CTrayIcon();
  ~CTrayIcon();
  // True when the desktop has a notification area.
  static bool IsAvailable();
  // Shows the icon (the application's window icon) with the tip; false when
  // the desktop has no notification area.
  bool Add(HWND callbackWindow, UINT callbackMessage, const std::string& tipUtf8);
  void Remove();
  bool IsShown() const;

private:
  std::unique_ptr<QSystemTrayIcon> m_icon;
};
