// The panel units' settings with their defaults.
#include "units/panels/panel_settings.h"

// Holds the switches the panel units read, with their start values, and passes rating queries to
// an optional hook.
int g_HqBigLayout = 0;
int g_HqShowJunj = 0;
int g_HqPillarBook = 0;
int g_HqShowBookChanges = 0;
int g_HqPanelsLeft = 0;
int g_HqTradeQueryOnly = 0;
int g_HqHasGridTrade = 0;
int g_HqHasTopView = 0;
int g_HqQuickOrder = 0;
int g_HqHkLevel2Right = 0;
int g_HqRatingFeature = 0;
int g_HqLongShortOption = 1;
int g_TickShowBS = 1;
int g_TickDiffVolColor = 0;
int g_TickDiffVolMode = 0;

HasRatingDataHook g_HasRatingDataHook = nullptr;

int I_HasJGData(const char* code, int market, int reserved) {
  // The hook is tested on every call, so it may be installed later.
  if (!code || !g_HasRatingDataHook) return 0;
  return g_HasRatingDataHook(code, market, reserved);
}
