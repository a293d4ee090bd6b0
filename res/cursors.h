// The program's own cursors by resource number: the hands of the links and
// price cells, the splitter cursors of the custom layouts, the drawing
// cursor of the charts and the line cursors of the drawn lines.
//
//   RegisterProgramCursors();                    // once at start-up (idempotent)
//   SetCursor(LoadCursor(IDCUR_DRAW));           // as LoadCursor(407)
#pragma once
#include "platform/core/win_types.h"

enum : UINT {
  IDCUR_LINE = 322,          // over a drawn line (also the tips' and links' hand)
  IDCUR_SPLIT_WE = 463,      // over a side-by-side bar of a custom layout
  IDCUR_SPLIT_NS = 470,      // over a stacked bar
  IDCUR_DRAW = 407,          // placing a drawn line
  IDCUR_MOVE_LINE = 476,     // dragging a whole drawn line
  IDCUR_MOVE_ANCHOR = 478,   // dragging an anchor of a drawn line
  IDCUR_HAND = 486,          // over a price or name cell that opens something
  IDCUR_LINK_HAND = 3108     // the link labels' hand
};

// Registers the cursors above with the cursor kit (platform/gui/cursor.h).
void RegisterProgramCursors();
