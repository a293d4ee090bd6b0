// The notification-area icon on Qt's tray icon.
#include "platform/gui/tray_icon.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include "platform/core/message.h"

// Holds at most one Qt tray icon, made by Add and dropped by Remove or the destructor, and turns
// its activations into messages posted to the window.
CTrayIcon::CTrayIcon() = default;
CTrayIcon::~CTrayIcon() { Remove(); }

bool CTrayIcon::IsAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool CTrayIcon::Add(HWND window, UINT message, const std::string& tip) {
  if (!IsAvailable()) return false;
  if (!m_icon) {
    m_icon = std::make_unique<QSystemTrayIcon>();
    // The window and message are captured when the icon is made; calling Add again before Remove
    // refreshes only the image and tip.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, [window, message](QSystemTrayIcon::ActivationReason r) {
      LPARAM code = 0;
      switch (r) {
        case QSystemTrayIcon::Trigger: code = 513; break;
        case QSystemTrayIcon::DoubleClick: code = 515; break;
        case QSystemTrayIcon::Context: code = 516; break;
        // Other activations, such as a middle click, post nothing.
        default: return;
      }
      ::PostMessage(window, message, 0, code);
    });
  }
  m_icon->setIcon(QApplication::windowIcon());
  m_icon->setToolTip(QString::fromUtf8(tip.c_str()));
  m_icon->show();
  return true;
}

void CTrayIcon::Remove() {
  if (m_icon) m_icon->hide();
  m_icon.reset();
}

bool CTrayIcon::IsShown() const { return m_icon && m_icon->isVisible(); }
