// The analysis chart's side of the user-drawn lines: the state of the line
// being placed or dragged. The operations are members of CFxtUnit
// (fxt_draw_lines.cpp); the figures are the drawing tools' (units/fxt/tools).
#pragma once
#include "platform/core/win_types.h"
#include "data/draw_line_store.h"

struct fxt_draw_state {
  int placed = 0;            // points of the new line placed so far
  int pane = -1;             // window of the new or dragged line
  int bandN = 0;             // points of the rubber band on the screen (0: none)
  POINT p[8]{};              // unit coordinates: anchors P0..P2 and the tools' extra points
  int found = 1;             // cleared when an anchor's bar is not among the bars
  int dragPart = 0;          // 0 the whole line, 1..3 an anchor
  POINT last{};              // last mouse point of the drag
  int moved = 0;             // the drag's band is on the screen
  draw_line_record pending{};   // the new line (index -10); packed, so kept last
};
