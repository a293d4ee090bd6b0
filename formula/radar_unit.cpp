// The market radar panel.
#include "formula/radar_unit.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "formula/warn_engine.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"

// Shows a page of the radar event log and opens the security of the selected row. ResetFromLog
// takes the log pointer and a copy of the event count, and Draw works out the visible page
// backwards from lastShown. The selection is a row on the screen, not an event; Draw turns it into
// the code and marketByte that OpenKept and GetCurrentStock use. Input handlers therefore clear
// these two, repaint, and only then open.
int g_RadarLongHighLine = 1;

std::string RadarSignalText(int kind) {
  if (kind >= 0 && kind < kFormulaKindBase) {
    const char* name = GetWarnKindName(kind);
    // A null or empty name falls back to the generic text.
    return name && *name ? name : "雷达信号";
  }
  // A condition formula the engine does not hold (none loaded, or removed
  // since the alert) is named generically: its table is never indexed then.
  const int number = kind - kFormulaKindBase;
  // Kinds below the base, negative ones included, would give a negative number, so they are caught
  // before the upper bound is tested.
  if (kind < kFormulaKindBase || !g_CalcInterface || number >= g_CalcInterface->GetIndexNum(1)) return "条件公式";
  return WarnEventText(kind);
}

// The count goes up here and down in the destructor, so it stays right only if each panel is
// deleted.
CRadarUnit::CRadarUnit(const unit_create_info* info) : CUnit(info) { ++g_RadarUnitCount; }
CRadarUnit::~CRadarUnit() { --g_RadarUnitCount; }
CUnit* CreateRadarUnit(const unit_create_info* info) { return new CRadarUnit(info); }

void CRadarUnit::ResetFromLog() {
  log = g_RadarEventLog;
  // Events logged later stay out of view until the next reset, as the count is a copy.
  count = std::clamp(g_RadarEventCount, 0, kWarnLogSize);
  firstShown = 0;
  rowsPerPage = 0;
  // Starts on the newest page; an empty log gives -1.
  lastShown = count - 1;
}

int CRadarUnit::GetCurrentStock() const {
  // 0xFF in marketByte marks that no security is kept.
  if (marketByte == 0xFF || !code[0] || !g_StockTable) return -1;
  return g_StockTable->FindIndex(code, marketByte);
}

void CRadarUnit::OpenKept() {
  if (marketByte == 0xFF || !code[0]) return;
  OpenSecurity(code, (std::int16_t)marketByte, 0);
}

void CRadarUnit::Paint() {
  PaintInMemory([this](CDC* mem) { Draw(mem); });
}

LRESULT CRadarUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  const int h = RectHeight(rect);
  switch (message) {
    case WM_PAINT:
      if (wParam == 1) {
        // With wParam 1 the paint message acts as a data request: the list is reset to its newest
        // page before painting.
        ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
        return 0;
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      ResetFromLog();
      Paint();
      return 1;
    case kResetList: ProcessMsg(WM_PAINT, 1, 0); return 1;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_SPACE: {
          // Remembers whether a security was kept before the repaint. It opens only if that was so
          // and Draw found the selected row again; otherwise OpenKept sees 0xFF and returns.
          const std::uint8_t kept = marketByte;
          marketByte = 0xFF;
          code[0] = 0;
          Paint();   // keeps the selected row's security again
          if (kept != 0xFF) OpenKept();
          return 1;
        }
        case VK_UP:
          // The new page ends just above the old one: firstShown 25 gives 24. Near the top it
          // stays full: with 10 rows and firstShown 4 the result is 9, so rows 0 to 9 show.
          if (firstShown > 0) lastShown = std::max(0, std::max(firstShown, rowsPerPage) - 1);
          Paint();
          return 1;
        case VK_DOWN:
          // Stops at the newest event: with 30 events, 10 rows and lastShown 24 it becomes 29, and
          // Draw then starts at 20, overlapping the old page.
          if (lastShown < count - 1) lastShown = std::min(count - 1, lastShown + rowsPerPage);
          Paint();
          return 1;
        default: return CUnit::ProcessMsg(message, wParam, lParam);
      }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The casts to short keep negative coordinates negative.
      const int x = (short)LOWORD((std::uintptr_t)lParam) - rect.left;
      const int y = (short)HIWORD((std::uintptr_t)lParam) - rect.top;
      // iconX comes from the last Draw, so the hit area follows the panel's width.
      if (message == WM_LBUTTONDOWN && y > 4 && y < 17 && x > iconX && x < iconX + 13)
        if (HWND main = GetMainWindowHandle()) ::SendMessage(main, WM_COMMAND, kSettingsCommand, 0);
      if (y > kListTop && y < h) {
        // At y = 89 this is 40 / 19 = row 2. A row with no event under it is accepted here and
        // reset to -1 by Draw.
        selection = (y - kListTop) / kRowStep;
        // Cleared before painting, so a double click on an empty row has nothing to open.
        marketByte = 0xFF;
        code[0] = 0;
        Paint();
        if (message == WM_LBUTTONDBLCLK) OpenKept();
      }
      return 0;
    }
    case UM_UNIT_GET_STOCK: return GetCurrentStock();
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CRadarUnit::Draw(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  dc->SetBkMode(TRANSPARENT);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (g_PanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  // Leaves before the font is selected, so only the pen needs restoring.
  if (h < 20) {
    g_DrawKit.RestorePen(dc, oldPen);
    return;
  }
  CFont* oldFont = g_DrawKit.SelectFont(dc, 4);
  g_DrawKit.TextOutF(nullptr, dc, 75, 3, SchemeColor(7), "市场雷达");
  // The radar icon: a small circle with its sweep.
  iconX = w - 20;
  g_DrawKit.DrawFrameEx(dc, iconX, 4, iconX + 12, 16, SchemeColor(9), PS_SOLID, 1);
  DrawLine(dc, iconX + 6, 10, iconX + 11, 5);
  DrawLine(dc, 0, 22, w, 22);
  g_DrawKit.TextOutF(nullptr, dc, 4, 26, SchemeColor(9), "时间");
  g_DrawKit.TextOutF(nullptr, dc, w / 6 + 16, 26, SchemeColor(9), "名称");
  g_DrawKit.TextOutF(nullptr, dc, 3 * w / 6 + 8, 26, SchemeColor(9), "价格");
  g_DrawKit.TextOutF(nullptr, dc, 4 * w / 6 + 18, 26, SchemeColor(9), "信号");
  DrawLine(dc, 0, 44, w, 44);
  bool marked = false;
  if (log && count > 0 && g_StockTable) {
    // A height of 249 leaves 200 / 19 = 10 rows.
    rowsPerPage = std::max(0, (h - kListTop) / kRowStep);
    // Clamped first because firstShown is derived from it: lastShown 29 with 10 rows starts the
    // page at 20.
    lastShown = std::min(lastShown, count - 1);
    firstShown = std::max(0, lastShown - rowsPerPage + 1);
    // With no room for a row, firstShown is lastShown + 1 and nothing can be selected.
    if (lastShown < firstShown) {
      selection = -1;
    } else {
      for (int i = firstShown; i <= lastShown; ++i) {
        const warn_event& e = log[i];
        const int row = i - firstShown, top = 48 + row * kRowStep;
        security_record* s = g_StockTable->GetStockByIndex(e.stock);
        // The row stays blank but keeps its place, so clicks still map to the right events.
        if (!s) continue;
        const int dir = GetWarnKindDirection(e.kind, e.direction);
        const COLORREF rowColour = SchemeColor(dir == 0 ? 3 : dir == 1 ? 6 : 5);
        g_DrawKit.TextOutF(nullptr, dc, 2, top, SchemeColor(9), "%02d:%02d", e.time.wHour, e.time.wMinute);
        // The name may fill its array without a NUL, so its length is bounded before conversion.
        const std::string name = GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
        // The name in the colour of the first colour-marked user list that
        // holds the security (the favourites among them), else the grid's.
        g_DrawKit.TextOutFitF(nullptr, dc, w / 6 + 10, top, GetBlockColorOf(s, g_ColorsExt[8], -1), "%s", name.c_str());
        const int dec = GetPriceDecimals(s) == 3 ? 3 : 2;
        g_DrawKit.DrawPrice(nullptr, dc, 3 * w / 6 + 8, top, e.price, g_StockTable->GetPrevClose(s), dec, w / 6, 0);
        g_DrawKit.TextOutF(nullptr, dc, 4 * w / 6 + 10, top, rowColour, "%s", RadarSignalText(e.kind).c_str());
        if (row == selection) {
          // Copied out of the stock record, so opening the security later needs neither the log
          // nor the row.
          std::memcpy(code, s->code, 6);
          code[6] = 0;
          marketByte = (std::uint8_t)s->market;
          marked = true;
          const int oldRop = dc->SetROP2(R2_XORPEN);
          if (g_RadarLongHighLine) {
            // XOR drawing cancels g_Colors[0] where that is the background, leaving g_ColorsExt[2]
            // as the visible line.
            CPen pen(PS_SOLID, 1, g_Colors[0] ^ g_ColorsExt[2]);
            CPen* op = dc->SelectObject(&pen);
            DrawLine(dc, 2, top + 15, w - 2, top + 15);
            // The pen must leave the device context before its destructor runs at the end of this
            // block.
            dc->SelectObject(op);
          } else {
            // The row's band XORed with the highlight against the grid's
            // background: the background turns into the highlight colour,
            // and drawing it twice gives the row back.
            CBrush mark(g_Colors[10] ^ g_ColorsExt[0]);
            CBrush* ob = dc->SelectObject(&mark);
            dc->PatBlt(2, top, w - 4, 14, PATINVERT);
            dc->SelectObject(ob);
          }
          dc->SetROP2(oldRop);
        }
      }
    }
  }
  // Also forgets a selection whose row is off the page or could not be drawn.
  if (!marked) selection = -1;
  g_DrawKit.RestoreFont(dc, oldFont);
  g_DrawKit.RestorePen(dc, oldPen);
}
