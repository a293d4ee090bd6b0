// Rmreport, the hot-sector report module (libRmreport.so in the program
// folder), as the terminal binds it: a panel inside a page unit that ranks
// the sectors of one kind by the average change of their members, today or
// over an interval. The terminal computes the sectors' figures (its report
// analysis computation) and hands them over through the host's callbacks,
// with the title, the number of columns and the right-click menu; the module
// draws, sorts, scrolls and takes the user's keys, wheel and clicks. Both sides include this header
// and nothing else is shared. Every call is made on the user-interface thread.
#pragma once
#include <cstdint>

class QWidget;

extern "C" {

enum : int {
  RR_MAX_ROWS = 686,   // sectors kept at most
  RR_NAME_SIZE = 50,   // a sector's name, UTF-8 and terminated
  RR_LEADER_SIZE = 32, // the leading riser's name, UTF-8 and terminated
  RR_KINDS = 7,        // 0 all, 1 user, 2 region, 3 industry, 4 concept, 5 combination, 6 CSRC industry
  RR_REFRESH_MS = 30000,
  RR_TITLE_SIZE = 160, // the title line, UTF-8 and terminated
  RR_COLUMNS = 9,      // name .. rising share
  RR_PREMIUM_COLUMNS = 13,   // and the four premium net inflows
};

struct rmreport_row {
  int sectorId;
  char name[RR_NAME_SIZE];
  int members;          // members with a quote
  int rising;           // of them rising
  float averageChange;  // percent
  double amount;        // the members' amount, yuan
  char leader[RR_LEADER_SIZE];
  float leaderChange;   // percent (0 when not known)
  // The rest of the report's figures; members 0 means the sector has no data.
  float weightedChange; // percent, weighted by the float shares
  float marketShare;    // percent of the amount of all shown sectors
  float turnover;       // percent
  float pe;             // price-earnings ratio, 0 none
  float premium[4];     // premium net inflows, yuan: main force, short, long period, active buying
  int noAverage;        // 1: no member traded yet (the average shows ---)
};

struct rmreport_host {
  void* context;
  // The sectors of a kind into out (at most max); their number.
  int (*rows)(void* context, int kind, rmreport_row* out, int max);
  // The user opened a sector (Enter, a double click, 打开板块).
  void (*open_sector)(void* context, int sectorId);
  // The report shows another kind now.
  void (*kind_changed)(void* context, int kind);
  // Whether the periodic refresh may run now (connected, in trading time ...).
  int (*may_refresh)(void* context);
  // Optional (null: the module's own menu of the kinds). The right button at
  // the screen point (x, y) after the row under it was selected: the host
  // shows its menu and carries out the choice.
  void (*context_menu)(void* context, int x, int y, int selectedSectorId);
  // Optional: the title line into out (size bytes, terminated); its length.
  int (*title)(void* context, char* out, int size);
  // Optional: RR_COLUMNS, or RR_PREMIUM_COLUMNS while premium figures exist.
  int (*columns)(void* context);
};

struct rmreport_look {
  std::uint32_t background, text, up, down, flat, header, selected, line;   // 0x00BBGGRR
  char face[40];   // UTF-8, terminated
  int height;      // pixels
};

struct rmreport_state {
  int kind;
  int rows;
  int selected;   // row index in the shown order, -1 none
  int firstRow;
  int builds;     // how many times the rows were asked for
  int columns;    // RR_COLUMNS or RR_PREMIUM_COLUMNS
};

typedef void* (*PFN_RR_Create)(QWidget* parent, const rmreport_host* host, int kind);
typedef void (*PFN_RR_Destroy)(void* panel);
typedef void (*PFN_RR_Move)(void* panel, int x, int y, int width, int height);
typedef void (*PFN_RR_SetLook)(void* panel, const rmreport_look* look);
// Asks the host for the rows again and redraws.
typedef void (*PFN_RR_Refresh)(void* panel);
typedef void (*PFN_RR_SetKind)(void* panel, int kind);
typedef void (*PFN_RR_GetState)(void* panel, rmreport_state* out);
// Row i of the shown order (sorted) into out; 1, or 0 outside.
typedef int (*PFN_RR_GetRow)(void* panel, int i, rmreport_row* out);
// A key the page passes on (Windows key codes: 38 up, 40 down, 33 page up,
// 34 page down, 36 home, 35 end, 13 enter); 1 when the report took it.
typedef int (*PFN_RR_Key)(void* panel, int key);

}  // extern "C"
