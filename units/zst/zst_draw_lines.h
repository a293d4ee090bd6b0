// The intraday chart's side of the user-drawn lines: the state of the line
// being placed or the stored line being dragged. Anchors lie on a 240-step
// scale across today's plot and on prices. The operations are members of
// CZstUnit (zst_draw_lines.cpp); the figures are the drawing tools'.
#pragma once
#include "platform/core/win_types.h"
#include "data/draw_line_store.h"

struct zst_draw_state {
  int drawing = 0;        // a drawing tool is active
  int tool = 0;           // the active tool command
  int placed = 0;         // anchors placed so far
  int bandN = 0;          // points of the rubber band on the screen (0: none)
  int pane = 0;           // 1 price, 2 volume, 3 third
  RECT paneRect{};        // the pane of the line, unit coordinates
  POINT p[8]{};           // unit coordinates: anchors 1..3 and the regression points
  int lineSelected = 0;   // a stored line is selected
  int lineMovable = 0;    // and held with the button
  int selLine = -1;       // its store index
  int dragAnchor = 0;     // 0 the whole line, 1..3 an anchor
  POINT dragPoint{};      // last mouse point of the drag, unit coordinates
  int dragBegun = 0;      // the drag's band is on the screen
  draw_line_record line{};   // the line being placed (index -10); packed, so kept last
};
