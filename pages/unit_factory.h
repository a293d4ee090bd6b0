// The unit kinds the pages can create by type code. A kind's library
// registers its creator at start-up (the shell calls the registrations);
// until then a known code gets a CPlaceholderUnit of that code, and the
// module units (23..26) are built here. UI thread only.
#pragma once
#include "pages/unit.h"

// Makes a unit from the creation record (its unitType and style); null when it cannot.
using UnitCreator = CUnit* (*)(const unit_create_info* info);
// Replaces the creator of a type code (null restores the default).
void RegisterUnitCreator(int type, UnitCreator creator);
// A new unit of the code: the registered creator, else the module unit for
// 23..26 (with name for 26: "星空图"), else a placeholder for a known code.
// Null for -1 (blank units are the custom layouts' own), unknown codes and
// a creator that gave nothing. The caller owns the unit.
CUnit* CreateUnitOfType(int type, const unit_create_info* info, const char* moduleName = "");
