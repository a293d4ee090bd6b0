// The program's cursors answer LoadCursor by their resource numbers.
#include "res/cursors.h"

#include <gtest/gtest.h>

#include <QCursor>

#include "platform/gui/cursor.h"
#include "platform/gui/window.h"

namespace {

TEST(ProgramCursors, ByResourceNumber) {
  RegisterProgramCursors();
  // The second call is deliberate: registering again must leave every number below working.
  RegisterProgramCursors();
  for (UINT id : {322u, 463u, 470u, 407u, 476u, 478u, 486u, 3108u}) {
    HCURSOR h = LoadCursor(id);
    ASSERT_NE(h, nullptr) << id;
    EXPECT_EQ(GetCursorId(h), id);
  }
  CWnd w;
  w.Create("c", WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr);
  // SetCursor has no window argument; it acts on the window noted as being under the mouse, so
  // that has to be set first.
  NoteMouseWindow(&w);
  SetCursor(LoadCursor(IDCUR_SPLIT_WE));
  EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
  SetCursor(LoadCursor(IDCUR_DRAW));
  EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(w.cursor().hotSpot(), QPoint(15, 15));
  // w is a local, so the noted pointer is cleared before the window is destroyed.
  NoteMouseWindow(nullptr);
}

}  // namespace
