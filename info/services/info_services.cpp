/*
 * Defines the zero-filled storage of the big-font menu table and its indicator count.
 */
#include "info/services/info_services.h"

char g_BigMenuRows[kBigMenuRowCount][kBigMenuRowSize] = {};
std::int16_t g_BigMenuIndicatorCount = 0;
