// Rmreport, the hot-sector report module (libRmreport.so in the program
// folder), as the terminal binds it: a panel inside a page unit that ranks
// the sectors of one kind by the day's average change of their members. The
// terminal computes the sectors' figures from its quotes and hands them over
// through the host's callbacks; the module draws, sorts, scrolls and takes
// the user's keys, wheel, clicks and menu. Both sides include this header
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
};

struct rmreport_row {
  int sectorId;
  char name[RR_NAME_SIZE];
  int members;          // members with a quote
  int rising;           // of them rising
  float averageChange;  // percent
  double amount;        // the members' amount, yuan
  char leader[RR_LEADER_SIZE];
  float leaderChange;   // percent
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

}  // extern "C"
