/*
 * Defines the global g_GridActivateReset, which starts out as 1.
 */
#include "grid/services/sort_state.h"

std::int32_t g_GridActivateReset = 1;
