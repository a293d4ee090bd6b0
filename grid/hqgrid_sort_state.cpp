// The quote grid's sort state as the view registry hands it out.
#include "common/state/sort_state.h"

const sort_state* MakeGridSortState(int listType, int sortColumn, int direction) {
  static sort_state s;
  s.list_type = listType;
  s.sort_column = sortColumn;
  s.sort_order = direction;
  return &s;
}
