// The quote grid's sort state as other parts read it, and the grid view's
// activation flag that senders of UM_GRID_SHOW_LIST clear around the send.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
// Sort state of a quote-grid unit (CHqgridUnit::GetSortRequest), 12 bytes.
struct sort_state {
  std::int32_t list_type = 0;    // list type of the grid (sectors: -1)
  std::int32_t sort_column = 0;  // column id, compared as a 16-bit value
  std::int32_t sort_order = 0;   // 0 not sorted, 1 or 2 the direction
};
#pragma pack(pop)
static_assert(sizeof(sort_state) == 12);

// Read by the quote grid view when it is activated; 1 at start. Senders of
// message 9001 set it to 0 for the duration of the send and back to 1.
extern std::int32_t g_GridActivateReset;

// Messages the grid and page views answer (wParam and lParam as noted).
enum : unsigned {
  UM_REFRESH_BLOCK_LISTS = 4054,   // reload the lists when g_BlockListsChanged is set
  UM_QUOTE_LISTS_CHANGED = 6041,   // rebuild the grids' tab bars
  UM_GRID_SHOW_LIST = 9001,        // wParam -3 server page, -2 favourites, -1 condition stocks, else a sector id; lParam a stock to select
};
