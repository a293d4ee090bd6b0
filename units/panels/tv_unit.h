// The title bar unit of the pages (TV_UNIT): with the connection setting
// HasTopView on, the current security's code and name and, on the standard
// quote page, a "返回" button that switches the page's wide premium
// arrangement off and on (UM_L2_WIDE to the host). UI thread only.
#pragma once
#include "pages/unit.h"

class CTvUnit : public CUnit {
public:
  explicit CTvUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Draws the code, the name, the mark and (standard page) "返回" into dc,
  // in unit coordinates; nothing with HasTopView off.
  void DrawTitle(CDC* dc);

  RECT backRect{};   // unit-relative; empty until drawn
};

CUnit* CreateTvUnit(const unit_create_info* info);
