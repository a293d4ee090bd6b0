// What the analysis chart's window painter draws for each output of an
// engine formula (by the output's style and, for style 0, the drawing code
// the engine left at element 6 x N), the formula icons 821-847, and the
// text-mark file PriText.dat. UI thread only.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/core/win_types.h"

class CDC;

enum FxtPainter : int {
  FXT_PAINT_NONE = 0,
  FXT_PAINT_LINE,             // DrawCurveLine
  FXT_PAINT_VOLUME_STICKS,    // DrawVolumeSticks
  FXT_PAINT_COLOR_STICKS,     // DrawColorSticks
  FXT_PAINT_STICKS,           // DrawSticks
  FXT_PAINT_LINE_STICKS,      // DrawLineSticks
  FXT_PAINT_DOTS,             // DrawDots
  FXT_PAINT_CROSSES,          // DrawCrosses
  FXT_PAINT_CIRCLES,          // DrawCircles
  FXT_PAINT_CANDLES,          // DrawFormulaCandles (code 1)
  FXT_PAINT_CONDITIONAL_BARS, // DrawConditionalBars (code 2)
  FXT_PAINT_ICONS,            // DrawFormulaIcons (code 3)
  FXT_PAINT_TEXT_MARKS,       // DrawTextMarks (code 4)
  FXT_PAINT_BAND              // DrawBand (code 5)
};

struct fxt_painter_choice {
  FxtPainter painter;
  bool rotates;   // the default-colour counter steps after this output
};

// The painter of an output of style `style` (drawing code `code` for style 0).
fxt_painter_choice FxtChoosePainter(int style, int code);

// Draws formula icon `id` (821..847) 16 x 16 with its upper-left corner at
// (x, y); 0 (nothing drawn) for a number without an icon.
int DrawFxtIcon(CDC* dc, int id, int x, int y);

// A trading system's signal icon, 30 x 32 pixels with its upper-left corner
// at (x, y): the buy arrow points up at the bar above it, the sell arrow down
// at the bar below it; the selected forms are framed.
void DrawFxtSignalIcon(CDC* dc, int sell, int selected, int x, int y);

// The 16 x 16 icon of a shown signal formula in the main window's title:
// kind 3 the colour K-line, 2 the trading system; framed when selected.
void DrawFxtTitleIcon(CDC* dc, int kind, int selected, int x, int y);

// PriText.dat: 64-byte records without a header, record r at byte 64 x r.
// Opened once for one drawing; a record outside the file reads as "".
class CTextMarkFile {
public:
  explicit CTextMarkFile(const std::string& path);
  bool IsOpen() const { return m_open; }
  // Record k's text (GBK, at most 63 bytes, up to its first NUL); "" for a
  // negative k or one at or beyond the end of the file.
  std::string Read(long long k);

private:
  std::ifstream m_file;
  long long m_size = 0;
  bool m_open = false;
};

// The text-mark file the analysis chart reads (default: the per-user folder's PriText.dat).
std::string FxtTextMarkPath();
void SetFxtTextMarkPath(const std::string& path);   // "" restores the default (tests)
