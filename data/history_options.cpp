// Defaults of the history options.
#include "data/history_options.h"

// Holds the starting values of the shared options and turns a period kind into a multiplier that
// can't fall below 1.
int g_BarsPerPage = 140;
int g_DayNNum = 45;
int g_MinNNum = 10;
int g_DayWriteDisk = 0;
int g_TqStart = 0;
int g_ZuType = 0;
int g_PartZu = 0;
int g_VolZu = 0;
float g_DollarRate = 7.8f;
float g_HongKongRate = 0.87f;

int GetPeriodMultiplier(int kind) {
  if (kind == 9) return g_DayNNum < 1 ? 1 : g_DayNNum;
  if (kind == 8) return g_MinNNum < 1 ? 1 : g_MinNNum;
  return 1;
}
