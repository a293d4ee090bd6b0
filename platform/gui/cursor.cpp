// Cursors over QCursor, the class cursors and the cursor clip.
#include "platform/gui/cursor.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QPointer>
#include <map>

#include "platform/gui/window.h"

// Keeps cursor handles in a map by id and applies them to windows. Handles are never freed, and
// registering an id again changes its entry in place, so a handle already given out carries the
// new shape the next time it is set. SetCursor works on the window with the capture, else on the
// one last given to NoteMouseWindow. The clip rectangle is plain state that takes effect through
// ClampToCursorClip.
struct HCURSOR__ {
  UINT id = 0;
  QCursor cursor;
};

namespace {
std::map<UINT, HCURSOR__*>& Cursors() {
  static auto* m = new std::map<UINT, HCURSOR__*>;
  return *m;
}
std::map<const QWidget*, HCURSOR>& ClassCursors() {
  static auto* m = new std::map<const QWidget*, HCURSOR>;
  return *m;
}
HCURSOR g_current = nullptr;
// A QPointer turns null when its widget is destroyed, so CursorTarget never returns a dead window
// from it.
QPointer<QWidget> g_mouseWnd;
bool g_clipped = false;
RECT g_clip{};

// An unknown id also returns the arrow, so callers must look at ok.
Qt::CursorShape ShapeOf(UINT id, bool* ok) {
  *ok = true;
  switch (id) {
    case IDC_ARROW: return Qt::ArrowCursor;
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_UPARROW: return Qt::UpArrowCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    case IDC_APPSTARTING: return Qt::BusyCursor;
    case IDC_HELP: return Qt::WhatsThisCursor;
    default: *ok = false; return Qt::ArrowCursor;
  }
}

QWidget* CursorTarget() {
  if (CWnd* c = CWnd::GetCapture()) return c;
  return g_mouseWnd.data();
}
}  // namespace

HCURSOR LoadCursor(UINT id) {
  auto& m = Cursors();
  auto it = m.find(id);
  // The map is searched first, so a cursor registered under an id wins over the standard shape.
  if (it != m.end()) return it->second;
  bool ok = false;
  Qt::CursorShape s = ShapeOf(id, &ok);
  if (!ok) return nullptr;
  auto* h = new HCURSOR__{id, QCursor(s)};
  m[id] = h;
  return h;
}

HCURSOR RegisterCursor(UINT id, const QImage& image, int hotX, int hotY) {
  if (image.isNull()) return nullptr;
  auto& m = Cursors();
  HCURSOR__*& h = m[id];
  if (!h) h = new HCURSOR__;
  h->id = id;
  h->cursor = QCursor(QPixmap::fromImage(image), hotX, hotY);
  return h;
}

HCURSOR RegisterCursorAlias(UINT id, UINT standardId) {
  // Looked up before the map entry is made, so an unknown shape leaves no null handle under id.
  HCURSOR std = LoadCursor(standardId);
  if (!std) return nullptr;
  HCURSOR__*& h = Cursors()[id];
  if (!h) h = new HCURSOR__;
  h->id = id;
  h->cursor = std->cursor;
  return h;
}

UINT GetCursorId(HCURSOR h) { return h ? h->id : 0; }

// The handle is recorded even when no window can show it, so GetCursor and the next call's result
// still reflect it.
HCURSOR SetCursor(HCURSOR h) {
  HCURSOR prev = g_current;
  g_current = h;
  if (QWidget* w = CursorTarget()) w->setCursor(h ? h->cursor : QCursor(Qt::BlankCursor));
  return prev;
}

HCURSOR GetCursor() { return g_current; }

void SetClassCursor(CWnd* wnd, HCURSOR h) {
  if (!wnd) return;
  ClassCursors()[wnd] = h;
  if (h) wnd->setCursor(h->cursor);
  else wnd->unsetCursor();
  // Drops the entry with the window, so a later window at the same address does not inherit its
  // cursor.
  QObject::connect(wnd, &QObject::destroyed, [wnd] { ClassCursors().erase(wnd); });
}

HCURSOR GetClassCursor(CWnd* wnd) {
  auto it = ClassCursors().find(wnd);
  return it == ClassCursors().end() ? nullptr : it->second;
}

BOOL ClipCursor(const RECT* r) {
  // An empty rectangle frees the pointer like null does; clamping needs at least one pixel each
  // way.
  if (!r || IsRectEmpty(r)) {
    g_clipped = false;
    return TRUE;
  }
  g_clip = *r;
  g_clipped = true;
  POINT p;
  if (GetCursorPos(&p) && ClampToCursorClip(&p)) SetCursorPos(p.x, p.y);
  return TRUE;
}

BOOL GetClipCursor(RECT* r) {
  if (r && g_clipped) *r = g_clip;
  return g_clipped;
}

BOOL ClampToCursorClip(POINT* p) {
  if (!g_clipped || !p) return FALSE;
  POINT q = *p;
  // Right and bottom are exclusive: with left 0 and right 100, an x of 100 becomes 99.
  q.x = std::clamp<LONG>(q.x, g_clip.left, g_clip.right - 1);
  q.y = std::clamp<LONG>(q.y, g_clip.top, g_clip.bottom - 1);
  bool moved = !(q == *p);
  *p = q;
  return moved;
}

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  QPoint q = QCursor::pos();
  *p = POINT{q.x(), q.y()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  QCursor::setPos(x, y);
  return TRUE;
}

CWaitCursor::CWaitCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_on = true;
}
CWaitCursor::~CWaitCursor() { Restore(); }
void CWaitCursor::Restore() {
  if (!m_on) return;
  // Qt stacks override cursors, so each object may pop only once; the flag makes the destructor do
  // nothing after an explicit Restore.
  m_on = false;
  QApplication::restoreOverrideCursor();
}

void NoteMouseWindow(CWnd* wnd) { g_mouseWnd = wnd; }
