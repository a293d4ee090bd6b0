// The big-order list panel.
#include "units/panels/bigorder_unit.h"

#include <cstring>
#include <string>

#include "common/draw_kit.h"
#include "data/kbd_choice.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"

// Draws the event list inside a page and answers the page's messages from one state. Painting also
// records the selected event's security: Draw copies its code and market into keptCode and
// keptMarket, which GetCurrentStock and the double click read afterwards. A new selection
// therefore takes effect for them only once Paint has run. Construction and destruction raise and
// lower g_BigvolUnitCount by one.
CBigvolUnit::CBigvolUnit(const unit_create_info* info) : CUnit(info) {
  BuildMonitorList(state);
  ++g_BigvolUnitCount;
}

CBigvolUnit::~CBigvolUnit() { --g_BigvolUnitCount; }

CUnit* CreateBigvolUnit(const unit_create_info* info) { return new CBigvolUnit(info); }

std::int16_t CBigvolUnit::GetCurrentStock() const {
  if (keptMarket == 0xFF || !keptCode[0] || !g_StockTable) return -1;
  return (std::int16_t)g_StockTable->FindIndex(keptCode, keptMarket);
}

void CBigvolUnit::Rebuild() {
  state.anchor = -1;
  BuildMonitorList(state);
}

void CBigvolUnit::Draw(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (g_PanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  g_DrawKit.RestorePen(dc, oldPen);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 4);
  DrawMonitorList(0, state, dc, 0, 0, w, h);
  g_DrawKit.RestoreFont(dc, oldFont);
  // With no valid selection the security kept before stays, so GetCurrentStock can still name it
  // after a rebuild has emptied the list.
  if (state.selected >= 0 && state.selected < state.count) {
    const monitor_event& e = state.list[(size_t)state.selected];
    std::memset(keptCode, 0, sizeof keptCode);
    // At most six bytes go into the seven cleared ones, so the text always ends in a zero.
    std::memcpy(keptCode, e.code, strnlen(e.code, 6));
    keptMarket = (std::uint8_t)e.market;
  }
}

void CBigvolUnit::Paint() {
  PaintInMemory([this](CDC* mem) { Draw(mem); });
}

LRESULT CBigvolUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (stockNo == -1 && message == WM_PAINT) {
    PaintInMemory([this](CDC* mem) { g_DrawKit.FillBar(mem, 0, 0, RectWidth(rect), RectHeight(rect), 6); });
    return 1;
  }
  // Mouse positions arrive in the owner's coordinates; the list is laid out from the unit's own
  // corner.
  const int x = (short)LOWORD((std::uintptr_t)lParam) - rect.left, y = (short)HIWORD((std::uintptr_t)lParam) - rect.top;
  const RECT area{0, 0, RectWidth(rect), RectHeight(rect)};
  switch (message) {
    case WM_PAINT: Paint(); return 1;
    case UM_UNIT_RESET_LIST:
    case UM_UNIT_REQUEST:
      Rebuild();
      Paint();
      return 1;
    case WM_KEYDOWN:
      if (wParam != VK_UP && wParam != VK_DOWN) break;
      // Ctrl with an arrow is taken here without any effect on the list.
      if (GetKeyState(VK_CONTROL) < 0) return 1;
      if (wParam == VK_DOWN) MonitorKeyDown(state);
      else MonitorKeyUp(state);
      Paint();
      return 1;
    case WM_LBUTTONDOWN: {
      const int hit = HitTestMonitorList(state, x, y, area);
      if (hit == MONITOR_HIT_FLOAT) {
        if (g_OpenMonitorWindow) g_OpenMonitorWindow();
      } else if (hit <= MONITOR_HIT_ALL && hit >= MONITOR_HIT_CURRENT) {
        state.filter = MONITOR_HIT_ALL - hit;
        state.anchor = -1;
        BuildMonitorList(state);
      } else {
        state.selected = hit;
      }
      Paint();
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const int hit = HitTestMonitorList(state, x, y, area);
      if (hit < MONITOR_HIT_NONE) return 0;
      state.selected = hit;
      std::memset(keptCode, 0, sizeof keptCode);
      // Cleared first so that Paint shows whether the hit is a row: Draw fills the market again
      // only for a valid selection. Market 1 with code 600000 then gives the text "1600000".
      keptMarket = 0xFF;
      Paint();
      if (keptMarket != 0xFF) {
        const std::string text = std::to_string((int)keptMarket) + keptCode;
        ExecuteKbdChoice(0, text.c_str());
      }
      return 0;
    }
    case UM_UNIT_SET_STOCK: {
      CUnit::ProcessMsg(message, wParam, lParam);
      // The base class handles the new stock first. The other filters don't depend on it and need
      // no rebuild.
      if (state.filter == 2) {
        Rebuild();
        Paint();
      }
      return 1;
    }
    case UM_UNIT_GET_STOCK: return GetCurrentStock();
    default: break;
  }
  return CUnit::ProcessMsg(message, wParam, lParam);
}
