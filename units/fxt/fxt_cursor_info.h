// What the analysis chart publishes for its companion units (the cost
// distribution, the main-force trajectory, the title units): its bars, the
// period and the cursor. The bars stay the chart's own: a chart clears the
// record before it frees or replaces its buffer and when it goes.
#pragma once
#include <cstdint>

#include "data/bar_record.h"
#include "data/records.h"

struct fxt_cursor_info {
  const bar_record* bars = nullptr;   // null while no chart has published
  std::int32_t count = 0;
  std::int32_t period = 4;
  std::int32_t cursorBar = -1;
  std::int32_t cursorX = 0;           // the cursor's x, unit coordinates
  std::int32_t cursorY = 0;           // the cross-hair's height, host coordinates
  std::int32_t closeY = 0;            // the cursor bar's close in the main window
  std::int32_t highY = 0, lowY = 0;
  double high = 0, low = 0;
  float mousePrice = 0;               // the price at the cross-hair: the pointer's over the main window, else the cursor bar's close
  const security_record* security = nullptr;
  const void* owner = nullptr;        // the chart that published
};
extern fxt_cursor_info g_FxtCursorInfo;

// Clears the record when owner published it (bars null, count 0, no security).
void ClearFxtCursorInfo(const void* owner);
