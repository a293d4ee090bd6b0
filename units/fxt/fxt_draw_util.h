// Small drawing helpers shared by the analysis chart's bar, curve and special
// chart painters: gap bars, the engine's missing value, and lines drawn in
// both directions so that both end pixels are set. UI thread only.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "data/bar_record.h"
#include "platform/gui/dc.h"

namespace fxtdraw {

// A bar whose 32 bytes are all 0x7A stands for a gap in the series.
inline bool IsGapBar(const bar_record& b) {
  static_assert(sizeof(bar_record) == 32);
  static const std::uint32_t kPattern[8] = {0x7A7A7A7Au, 0x7A7A7A7Au, 0x7A7A7A7Au, 0x7A7A7A7Au,
                                            0x7A7A7A7Au, 0x7A7A7A7Au, 0x7A7A7A7Au, 0x7A7A7A7Au};
  return std::memcmp(&b, kPattern, sizeof kPattern) == 0;
}

// The engine's mark for a bar without a value (and anything not finite).
inline bool Missing(float v) { return IsZeltarMissing(v) || !std::isfinite(v); }

// A pixel coordinate computed in floating point, truncated toward zero; values
// from damaged data far off the picture are held at +-10,000,000 first.
inline int Px(double v) {
  if (!(v == v)) return 0;
  if (v > 1e7) return 10000000;
  if (v < -1e7) return -10000000;
  return (int)v;
}

// A line from (x1, y1) to (x2, y2), the end pixel excluded.
inline void Seg(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

// The same line drawn there and back: both end pixels set.
inline void Both(CDC* dc, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;   // no length: nothing either way
  // Upright and level lines: one stroke one pixel longer sets the same pixels.
  if (x1 == x2) return Seg(dc, x1, y1, x2, y2 + (y2 > y1 ? 1 : -1));
  if (y1 == y2) return Seg(dc, x1, y1, x2 + (x2 > x1 ? 1 : -1), y2);
  Seg(dc, x1, y1, x2, y2);
  Seg(dc, x2, y2, x1, y1);
}

// The four pixels around (x, y), the centre left alone.
inline void FourDots(CDC* dc, int x, int y, COLORREF c) {
  dc->SetPixel(x - 1, y, c);
  dc->SetPixel(x, y - 1, c);
  dc->SetPixel(x, y + 1, c);
  dc->SetPixel(x + 1, y, c);
}

// A bar body from y1 to y2 (either order) in a brush of the kit.
inline void Body(CDC* dc, int left, int y1, int right, int y2, int brush) {
  g_DrawKit.FillBar(dc, left, y1 < y2 ? y1 : y2, right, y1 < y2 ? y2 : y1, brush);
}

}  // namespace fxtdraw
