// The program's cursors: standard shapes under the program's numbers, and
// the drawing cursors painted here.
#include "res/cursors.h"

#include <QImage>
#include <QPainter>

#include "platform/gui/cursor.h"

namespace {
// A 32 x 32 cursor image drawn with black lines on a white halo.
QImage Paint(void (*draw)(QPainter&)) {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::white, 3));
  draw(p);
  p.setPen(QPen(Qt::black, 1));
  draw(p);
  return img;
}
void Pencil(QPainter& p) {   // a cross with the hot spot at its centre
  p.drawLine(15, 4, 15, 26);
  p.drawLine(4, 15, 26, 15);
}
void Anchor(QPainter& p) {
  p.drawLine(15, 4, 15, 26);
  p.drawLine(4, 15, 26, 15);
  p.drawRect(11, 11, 8, 8);
}
}  // namespace

void RegisterProgramCursors() {
  static bool s_done = false;
  if (s_done) return;
  s_done = true;
  RegisterCursorAlias(IDCUR_LINE, IDC_HAND);
  RegisterCursorAlias(IDCUR_HAND, IDC_HAND);
  RegisterCursorAlias(IDCUR_LINK_HAND, IDC_HAND);
  RegisterCursorAlias(IDCUR_SPLIT_WE, IDC_SIZEWE);
  RegisterCursorAlias(IDCUR_SPLIT_NS, IDC_SIZENS);
  RegisterCursorAlias(IDCUR_MOVE_LINE, IDC_SIZEALL);
  RegisterCursor(IDCUR_DRAW, Paint(Pencil), 15, 15);
  RegisterCursor(IDCUR_MOVE_ANCHOR, Paint(Anchor), 15, 15);
}
