// The creator table of the unit kinds.
#include "pages/unit_factory.h"

#include <map>

#include "pages/module_unit.h"
#include "pages/placeholder_unit.h"

namespace {
// Keeps a map from type code to creator function and builds units from it. The map is a
// function-local static, made on first use, so registration works even during static
// initialisation. The lookup precedes the module and placeholder fallbacks, so a registered
// creator wins.
std::map<int, UnitCreator>& Creators() {
  static std::map<int, UnitCreator> m;
  return m;
}
}  // namespace

void RegisterUnitCreator(int type, UnitCreator creator) {
  if (creator) Creators()[type] = creator;
  else Creators().erase(type);
}

CUnit* CreateUnitOfType(int type, const unit_create_info* info, const char* moduleName) {
  if (!IsUnitTypeCode(type) || type == BLANK_UNIT || type == EXTAREA_UNIT || type == HISK_UNIT) return nullptr;
  auto it = Creators().find(type);
  if (it != Creators().end()) return it->second(info);
  if (type >= MULINFO_UNIT && type <= STAR_UNIT)
    return new CModuleUnit(info, type == STAR_UNIT ? "星空图" : (moduleName ? moduleName : ""));
  return new CPlaceholderUnit(info, type);
}
