/*
 * Holds the one shared activation flag, which starts out set.
 */
#include "common/state/sort_state.h"

std::int32_t g_GridActivateReset = 1;
