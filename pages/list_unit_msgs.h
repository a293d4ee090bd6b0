// The messages a host sends a list unit (a quote grid) about its rows
// beyond those of the unit vocabulary (pages/unit.h). UI thread only.
#pragma once
#include "platform/core/win_types.h"

enum : UINT {
  // The security of the row after (wParam 1) or before (0) the row of
  // security lParam, wrapping; -1 when that security is not one of the rows.
  UM_UNIT_ROW_NEIGHBOUR = 5107,
  // 1 when the unit's command wParam may run now, 0 when its item is greyed
  // (a grid's column chooser: the column already shown where it was opened).
  UM_UNIT_COMMAND_ENABLED = 5108,
  // A double click at the client point lParam on an extension column (the
  // Hong Kong share paired with the current row): the stock number of that
  // share, -1 when the row has none; -2 when the point is on no such column.
  UM_UNIT_EXT_COLUMN_STOCK = 5109,
};
