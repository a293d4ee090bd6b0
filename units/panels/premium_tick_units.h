// Registration of the trade-by-trade units with the unit factory: the
// lightning chart, the tick-by-tick trade list, the buy-ratio curve and the
// dragon-tiger watch. UI thread, at start-up.
#pragma once

// Registers the creators of TICKZST_UNIT, TICK2_UNIT, WTFB_UNIT and TICKSTAT_UNIT.
void RegisterPremiumTickUnits();
