// Drawing helpers shared by the premium panels (ten-level book, order queue,
// rankings, broker seats): texts that can be recorded for checks of the
// layout, the price colours, the notice drawn while premium quotes are off,
// and the small book markers. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "units/panels/hq_unit.h"

class CDC;

// The notice a premium panel shows while the login holds no premium quotes.
inline constexpr const char* kLevel2OnlyNotice = "Level2行情才支持此功能!";

struct l2_text_log {
  int on = 0;                        // record what is drawn
  std::vector<hq_drawn_text> texts;  // in drawing order
  void Clear() { texts.clear(); }
  // The first recorded text equal to t, or null.
  const hq_drawn_text* Find(const std::string& t) const;
  // Every recorded text equal to t.
  std::vector<const hq_drawn_text*> All(const std::string& t) const;
};

// The rise, fall or level colour of value against reference (within 0.00001).
COLORREF L2PriceColour(float value, float reference);
// printf into a std::string (texts of at most 255 bytes).
std::string L2Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Texts with their left edge at x, or ending at x + width; recorded in log.
void L2Text(l2_text_log* log, CDC* dc, int x, int y, COLORREF c, const std::string& t);
void L2TextRight(l2_text_log* log, CDC* dc, int x, int y, COLORREF c, int width, const std::string& t);
// A price right-aligned in width, decimals 0..5, in its colour against reference.
void L2Price(l2_text_log* log, CDC* dc, int x, int y, float value, float reference, int decimals, int width);
// The text cut at a character boundary to fit width pixels with dc's font.
std::string L2CutToWidth(CDC* dc, std::string t, int width);
// The notice kLevel2OnlyNotice centred in the w x h area (recorded).
void L2DrawNotice(l2_text_log* log, CDC* dc, int w, int h);

// Book markers of the ten-level panel, 10 x 10 pixels from (x, y):
// 0 red diamond, 1 green diamond, 2 one red down triangle, 3 two red down
// triangles, 4 one green up triangle, 5 two green up triangles, 6 red up
// arrow, 7 green down arrow.
void L2DrawMarker(CDC* dc, int kind, int x, int y);
