// The factory registrations of the trade-by-trade units.
#include "units/panels/premium_tick_units.h"

#include "pages/unit_factory.h"
#include "units/panels/tick2_unit.h"
#include "units/panels/tickstat_unit.h"
#include "units/panels/tickzst_unit.h"
#include "units/panels/wtfb_unit.h"

// Gives the unit factory one creator function for each of four unit types, so that it can build
// these units from their type alone.
void RegisterPremiumTickUnits() {
  RegisterUnitCreator(TICKZST_UNIT, CreateTickzstUnit);
  RegisterUnitCreator(TICK2_UNIT, CreateTick2Unit);
  RegisterUnitCreator(WTFB_UNIT, CreateWtfbUnit);
  RegisterUnitCreator(TICKSTAT_UNIT, CreateTickstatUnit);
}
