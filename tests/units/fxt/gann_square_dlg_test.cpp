// The Gann square: the column and spiral numbering, the values of both kinds,
// the selection and 当前值 after opening, a click, the right button and
// Enter, the kind and unit kept for the next opening, and the paint of the
// crosses.
#include "units/fxt/gann_square_dlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "platform/core/msgbox.h"

namespace {

int N(const CGannSquareDlg& d, int r, int c) { return std::atoi(d.cellTexts[r][c]); }

TEST(GannSquare, TheColumnAndSpiralLayoutsNumberTheCells) {
  CGannSquareDlg d;
  d.BuildCellTexts();
  struct Cell {
    int r, c, n;
  } columns[] = {{0, 0, 9}, {8, 0, 1}, {4, 4, 41}, {0, 8, 81}, {8, 8, 73}, {4, 0, 5}};
  for (const Cell& x : columns) EXPECT_EQ(N(d, x.r, x.c), x.n) << x.r << "," << x.c;
  d.layout = 1;
  d.BuildCellTexts();
  Cell spiral[] = {{4, 4, 1}, {4, 5, 2}, {5, 5, 9}, {6, 6, 25}, {7, 7, 49}, {8, 8, 81}, {0, 0, 65},
                   {0, 8, 57}, {8, 0, 73}, {3, 3, 5}, {2, 6, 13}, {1, 1, 37}};
  for (const Cell& x : spiral) EXPECT_EQ(N(d, x.r, x.c), x.n) << x.r << "," << x.c;
  // Every number once.
  int seen[82] = {};
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) ++seen[N(d, r, c)];
  for (int n = 1; n <= 81; ++n) EXPECT_EQ(seen[n], 1) << n;
}

TEST(GannSquare, OpeningClickingAndTheRightButton) {
  g_GannKind = 1;
  g_GannUnit = 0.5f;
  CModalDialogHook hook([](CDialog& dlg) {
    auto& d = static_cast<CGannSquareDlg&>(dlg);
    EXPECT_EQ(d.kind, 1);
    EXPECT_FLOAT_EQ(d.unit, 0.5f);
    EXPECT_EQ(d.selRow, 4);
    EXPECT_EQ(d.selCol, 4);
    EXPECT_FLOAT_EQ(d.current, 100.0f);   // the start value until the first click or Enter
    EXPECT_FLOAT_EQ(d.values[80], 100.0f - 80 * 0.5f);   // support: falling
    dlg.UpdateWindow();
    const QImage shot = dlg.grab().toImage();
    const RECT centre = d.cellRects[4][4], mid = d.cellRects[4][1], diag = d.cellRects[1][1], plain = d.cellRects[1][2];
    EXPECT_EQ(shot.pixel(centre.left + 3, centre.bottom - 4) & 0xFFFFFF, 0x00FFFFu);   // selected: cyan
    EXPECT_EQ(shot.pixel(mid.left + 3, mid.bottom - 4) & 0xFFFFFF, 0xFFFF00u);         // middle row: yellow
    EXPECT_EQ(shot.pixel(diag.left + 3, diag.bottom - 4) & 0xFFFFFF, 0xFF0000u);       // diagonal: red
    EXPECT_NE(shot.pixel(plain.left + 3, plain.bottom - 4) & 0xFFFFFF, 0xFF0000u);
    // Enter: the selected cell's value (column layout: 41).
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FLOAT_EQ(d.current, 100.0f - 40 * 0.5f);
    // The right button: the spiral, the same place, 当前值 unchanged.
    dlg.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(5, 30));
    EXPECT_EQ(d.layout, 1);
    EXPECT_EQ(N(d, 4, 4), 1);
    EXPECT_FLOAT_EQ(d.current, 100.0f - 40 * 0.5f);
    // A click on the bottom-right cell (81 in the spiral).
    const RECT br = d.cellRects[8][8];
    dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(br.left + 2, br.top + 2));
    EXPECT_EQ(d.selRow, 8);
    EXPECT_EQ(d.selCol, 8);
    EXPECT_FLOAT_EQ(d.current, 100.0f - 80 * 0.5f);
    EXPECT_NE(d.GetDlgItemText(CGannSquareDlg::IDC_CURRENT).find("60"), std::string::npos);
    // The other kind from the list: rising values.
    d.kind = 0;
    d.ComputeValues();
    EXPECT_FLOAT_EQ(d.values[80], 100.0f + 80 * 0.5f);
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  CGannSquareDlg d;
  d.start = 100.0f;
  d.DoModal();
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(g_GannKind, 0);
  EXPECT_FLOAT_EQ(g_GannUnit, 0.5f);
  g_GannKind = 0;
  g_GannUnit = 0.1f;
}

}  // namespace
