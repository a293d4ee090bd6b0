// A small grid for the tests and the benchmark: two frozen columns of 60
// pixels, then scrollable columns of 50 from the first column on screen; its
// paint lays out, draws every cell and the highlight like the list units.
#pragma once
#include <string>
#include <vector>

#include "grid/grid_base.h"

namespace kvtest {

class TestGrid : public CGridBase {
public:
  explicit TestGrid(int columns = 25, int frozen = 2) : CGridBase(frozen, 1, nullptr) { columnCount = columns - frozen; }
  int GetColumnX(int column, int* width) override {
    *width = column < frozenColumns ? 60 : 50;
    if (column < frozenColumns) return numberColumnWidth + 60 * column;
    const int j = column - frozenColumns - firstColumn;
    if (j < 0) {
      *width = 0;
      return 0;
    }
    return numberColumnWidth + 60 * frozenColumns + 50 * j;
  }
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_PAINT) return CGridBase::ProcessMsg(message, wParam, lParam);
    ++paints;
    reasons.push_back(redrawReason);
    const RECT d = GetDataRect();
    visibleColumns = ((d.right - d.left) - numberColumnWidth - 60 * frozenColumns) / 50;
    CalcVisibleRange();
    if (dc) Paint(dc);
    if (IsExporting())
      for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < frozenColumns + columnCount; ++c) ExportCell("r" + std::to_string(r) + "c" + std::to_string(c));
        ExportEndLine();
      }
    return 1;
  }
  void Paint(CDC* target) {
    for (int c = 0; c < frozenColumns + columnsToDraw; ++c) {
      const int column = c < frozenColumns ? c : c - frozenColumns + firstColumn + frozenColumns;
      DrawCellText(target, -1, column, 0, "TITLE", RGB(255, 255, 255), 0, 0, nullptr);
      for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
        if (column == 0) DrawCellTextF(target, r, column, 0, RGB(255, 255, 0), "%06d", rows[topRow + r]);
        else DrawCellNumber(target, r, column, 0, 10.5f + (float)r + (float)column, 2, RGB(0, 255, 0), 0);
      }
    }
    DrawRowHighlight(target);
  }
  CDC* dc = nullptr;
  int paints = 0;
  std::vector<int> reasons;
};

}  // namespace kvtest
