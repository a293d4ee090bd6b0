// The ranking windows and panels in snap: the comprehensive ranking window
// over the fixture market's quotes (ranked locally, as offline), in its
// nine-list and one-row layouts.
#include <QImage>
#include <QWidget>

#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/zhsort_unit.h"

QImage CompRankPage(int width, int height, int mode) {
  g_Online = 0;
  g_ZhSortStyle = mode;
  // The list colours of the dark scheme (names in entry 8).
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96), RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),  RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  CCompRankDlg dlg;
  if (!dlg.CreateModeless(nullptr)) return QImage();
  dlg.resize(width, height);
  dlg.SendMessage(WM_COMMAND, 3000 + 6, 0);
  const QImage img = dlg.grab().toImage();
  dlg.DestroyWindow();
  g_ZhSortStyle = 1;
  return img;
}
