// The chart pages' tool bar in snap: the left bar with the common buttons and
// the page's own ones under their names, and beside it what each drop-down
// button of the page offers.
#include <QFont>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "controls/frame_bars.h"
#include "platform/core/menu.h"
#include "res/menus.h"
#include "shell/frame_commands.h"

QImage ChartToolBarPage(int width, int height, int set) {
  static CWnd host;
  static CImageToolBar bar;
  if (!host.GetSafeHwnd() && !host.Create("", WS_OVERLAPPEDWINDOW, RECT{0, 0, width, height}, nullptr)) return QImage();
  if (!bar.GetSafeHwnd() && !bar.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, height}, &host, 59392)) return QImage();
  const std::vector<UINT>* page = ToolBarSetButtons(set);
  if (!page) return QImage();
  RegisterProgramMenus();
  // The buttons as the main frame sets them for the page.
  std::vector<UINT> all = ToolBarCommonButtons();
  const std::size_t common = all.size();
  all.insert(all.end(), page->begin(), page->end());
  bar.SetButtons(all);
  for (std::size_t i = 0; i < bar.Buttons().size(); ++i) {
    tool_button& b = bar.Buttons()[i];
    if (!b.command) continue;
    const frame_command* c = FindFrameCommand(b.command);
    b.text = c && c->text ? c->text : "";
    b.dropDown = i < common ? b.command == 33188 : ToolBarHasArrow(b.command);
  }
  bar.SetColumns(1);
  const SIZE s = bar.CalcSize();
  bar.MoveWindow(0, 0, (int)s.cx, std::min<int>(height, (int)s.cy));

  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  out.fill(QColor(0x30, 0x30, 0x30));
  QPainter p(&out);
  p.drawImage(0, 0, bar.grab().toImage());
  // Each drop-down of the page's buttons: its name over its items, at the
  // height of its button.
  CNewMenu menu;
  if (!menu.LoadMenu(IDR_MENU_SHARED)) return out;
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  int x = (int)s.cx + 12;
  for (std::size_t i = common; i < bar.GetButtons().size(); ++i) {
    const tool_button& b = bar.GetButtons()[i];
    const int sub = b.dropDown ? ToolBarDropDownMenu(b.command) : -1;
    CMenu* popup = sub >= 0 ? menu.GetSubMenu(sub) : nullptr;
    if (!popup) continue;
    const RECT r = bar.GetButtonRect((int)i);
    const int rows = popup->GetMenuItemCount();
    const int top = std::max(4, std::min<int>((int)r.top, height - 18 * (rows + 1) - 4));
    p.fillRect(x, top, 120, 18 * (rows + 1) + 4, QColor(0xf0, 0xf0, 0xf0));
    p.setPen(QColor(0x80, 0, 0));
    p.drawText(QRect(x + 6, top + 2, 110, 18), Qt::AlignVCenter, QString::fromStdString(b.text));
    p.setPen(Qt::black);
    for (int k = 0; k < rows; ++k) {
      std::string text = popup->GetMenuString(k, MF_BYPOSITION);
      text = text.substr(0, text.find('\t'));
      p.drawText(QRect(x + 14, top + 2 + 18 * (k + 1), 104, 18), Qt::AlignVCenter, QString::fromStdString(text));
    }
    x += 128;
  }
  return out;
}
