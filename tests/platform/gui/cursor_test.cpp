// Cursors by id, SetCursor on the window under the mouse or with the capture,
// class cursors, and the cursor clip that holds mouse moves inside it.
#include "platform/gui/cursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <vector>

#include "platform/gui/ui_dispatcher.h"
#include "platform/gui/window.h"

namespace {

// Records where mouse moves arrive, in client coordinates, as the window procedure sees them.
class MoveWnd : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MOUSEMOVE) moves.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<POINT> moves;
};

TEST(Cursor, StandardShapesAndProgramCursors) {
  struct Case {
    UINT id;
    Qt::CursorShape shape;
  } cases[] = {{IDC_ARROW, Qt::ArrowCursor}, {IDC_HAND, Qt::PointingHandCursor}, {IDC_IBEAM, Qt::IBeamCursor},
               {IDC_SIZEWE, Qt::SizeHorCursor}, {IDC_SIZENS, Qt::SizeVerCursor}, {IDC_WAIT, Qt::WaitCursor},
               {IDC_SIZEALL, Qt::SizeAllCursor}, {IDC_CROSS, Qt::CrossCursor}};
  InstallQtDispatcher();
  MoveWnd w;
  w.Create("c", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr);
  // Tells SetCursor which window the mouse is over; undone at the end, since w is a local object.
  NoteMouseWindow(&w);
  for (const Case& c : cases) {
    HCURSOR h = LoadCursor(c.id);
    ASSERT_NE(h, nullptr) << c.id;
    EXPECT_EQ(LoadCursor(c.id), h);   // one handle per id
    EXPECT_EQ(GetCursorId(h), c.id);
    SetCursor(h);
    EXPECT_EQ(w.cursor().shape(), c.shape) << c.id;
    EXPECT_EQ(GetCursor(), h);
  }
  // An id nobody registered has no cursor; after RegisterCursor below the same id finds one.
  EXPECT_EQ(LoadCursor(4242), nullptr);
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::black);
  HCURSOR pen = RegisterCursor(4242, img, 1, 14);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(LoadCursor(4242), pen);
  SetCursor(pen);
  EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(w.cursor().hotSpot(), QPoint(1, 14));
  // The class cursor shows at once, in place of the pen set before, without a mouse move in
  // between.
  SetClassCursor(&w, LoadCursor(IDC_HAND));
  EXPECT_EQ(GetClassCursor(&w), LoadCursor(IDC_HAND));
  EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
  NoteMouseWindow(nullptr);
}

TEST(Cursor, ClipHoldsMovesInside) {
  InstallQtDispatcher();
  MoveWnd w;
  w.Create("clip", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr);
  RECT r{10, 10, 60, 40};
  // ClipCursor works in screen coordinates, so the client rectangle is converted first.
  w.ClientToScreen(&r);
  ASSERT_TRUE(ClipCursor(&r));
  RECT got;
  ASSERT_TRUE(GetClipCursor(&got));
  EXPECT_EQ(got, r);
  // 5 pixels left of the clip and 100 below it: x goes to the left edge, y to bottom - 1, as the
  // bottom row itself is outside.
  POINT p{r.left - 5, r.bottom + 100};
  EXPECT_TRUE(ClampToCursorClip(&p));
  EXPECT_EQ(p.x, r.left);
  EXPECT_EQ(p.y, r.bottom - 1);
  // Far outside the clip of (10,10)-(60,40), so the window must see the last pixel inside,
  // (59,39).
  QPoint local(150, 150), global = w.mapToGlobal(local);
  QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &move);
  ASSERT_FALSE(w.moves.empty());
  EXPECT_EQ(w.moves.back().x, 59);   // clamped to the clip, in client coordinates
  EXPECT_EQ(w.moves.back().y, 39);
  // The clip outlives the test unless it is lifted; the same event then arrives at its own 150.
  ClipCursor(nullptr);
  EXPECT_FALSE(GetClipCursor(&got));
  QApplication::sendEvent(&w, &move);
  EXPECT_EQ(w.moves.back().x, 150);
}

// The object sets the application's override cursor and its destructor takes it off again.
TEST(Cursor, WaitCursorWhileItLives) {
  {
    CWaitCursor wait;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
