// The keyboard spirit's fixed tables: the command table g_KbdCommands (the
// keys typed for pages, rankings, charts, trading and tools, with the kind
// and command the main frame runs), the chart styles and the candidate
// numbers the matcher reports. Texts are UTF-8. UI thread only.
#pragma once
#include <cstdint>

// One command of the table. The display line is the key padded with blanks
// to 8 characters and the text; the information-title entries (".701" ...,
// "71" ...) hold only their key, the indicator entries .301-.322 only their
// text until BuildIndicatorMenu rewrites them from the formula engine.
struct kbd_command {
  char line[96];        // UTF-8, at most 39 GBK bytes of text
  char key[9];          // NUL-terminated
  std::int32_t kind;    // the kind handed to the main frame's view command
  std::int32_t command;
};

constexpr int kKbdCommandCount = 268;
// The table and its closing entry with an empty key; writable (the indicator
// lines are rebuilt at start-up).
extern kbd_command g_KbdCommands[kKbdCommandCount + 1];

// The chart styles typed by key: K, KR, BAR, CLOSE, SCLOSE, MTOW.
struct chart_style_key {
  const char* key;
  const char* text;
};
extern const chart_style_key g_ChartStyleKeys[6];

// Candidate numbers of the keyboard spirit, by range.
enum : int {
  kKbdFormerName = 10000,     // record n - 10000 of the profile file
  kKbdCommand = 15000,        // g_KbdCommands[n - 15000]
  kKbdPadPage = 15001 + kKbdCommandCount,   // g_PadPages[n - kKbdPadPage]
  kKbdIndicator = 20000,      // formula-engine group 0, formula n - 20000
  kKbdDsRanking = 28800,      // ranking page of g_DsMarkets[n - 28800]
  kKbdDsQuoteList = 29000,    // quote list page of extended market id n - 29000
  kKbdChartStyle = 29800,     // g_ChartStyleKeys[n - 29800]
  kKbdFavourites = 30000,
  kKbdConditionStocks = 30001,
  kKbdSector = 30002,         // sector id n - 30002
  kKbdSpecialChart = 32000,   // g_SpecialCharts[n - 32000]
  kKbdDsStock = 35000,        // extended row n - 35000 (stock number 10000 + row)
  kKbdFund = 50000,           // fund n - 50000 of the fund table
};

// The position in g_KbdCommands of the command with that key (exact), or -1.
int FindKbdCommand(const char* key);
