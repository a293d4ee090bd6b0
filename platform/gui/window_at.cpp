/*
 * Asks Qt for the widget under the point, then climbs its parents to the nearest CWnd.
 */
#include "platform/gui/window_at.h"

#include <QApplication>
#include <QWidget>

#include "platform/gui/window.h"

CWnd* WindowFromScreenPoint(POINT screen) {
  for (QWidget* w = QApplication::widgetAt(QPoint(screen.x, screen.y)); w; w = w->parentWidget())
    if (auto* wnd = dynamic_cast<CWnd*>(w)) return wnd;
  return nullptr;
}
