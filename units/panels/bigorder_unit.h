// CBigvolUnit, the big-order list panel of the pages ("主力监控精灵" in the
// side column of the intraday page and in custom layouts): the main frame's
// main-force events under the tabs "全部", "自选", "当前" and "浮出" (the
// floating monitor window). The main frame polls the events while a unit
// lives and posts UM_UNIT_RESET_LIST (137) after each change; a double click
// opens the event's security. UI thread only.
#pragma once
#include <cstdint>

#include "pages/unit.h"
#include "units/panels/bigorder_list.h"

class CBigvolUnit : public CUnit {
public:
  explicit CBigvolUnit(const unit_create_info* info);
  ~CBigvolUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The securities-table number of the selected event's security, -1 none.
  std::int16_t GetCurrentStock() const;
  void Draw(CDC* dc);

  monitor_list_state state;
  char keptCode[7] = {};
  std::uint8_t keptMarket = 0xFF;   // 0xFF: none kept

private:
  void Paint();
  void Rebuild();
};

CUnit* CreateBigvolUnit(const unit_create_info* info);
