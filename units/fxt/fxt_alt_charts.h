// The analysis chart's eight built-in special charts (equi-volume boxes and
// candles, the compressed chart, point and figure, high-low point and
// figure, market profile, three-line break, tower): their definitions in the
// formula engine's record layout with their usage notes, and the letters of
// the market profile. The drawing is CFxtUnit::DrawSpecialChart.
#pragma once
#include "libs/zeltar/calc_interface.h"

constexpr int kFxtSpecialChartCount = 8;

// Definition of special chart `number` (0..7): number, group 6, name and
// label (GBK), flags 0x02, no parameters, no outputs, the usage note (GBK,
// CR LF between its points). Null outside 0..7. The records live for the run.
const tag_INDEXINFO* FxtSpecialChartInfo(int number);
// The usage note of special chart `number` in UTF-8 ("" outside 0..7).
const char* FxtSpecialChartNoteUtf8(int number);

// Letter `index` of the market profile: A..Z, a..z, 0..9; indexes past 61 all give '9'.
char TpoLetter(int index);
