// The main-force event list of the big-order unit and the monitor window.
#include "units/panels/bigorder_list.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/view_switch.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"

// Filters a log of market events into the rows of a list, words and colours each row, draws the
// list and answers mouse and key input on it. A build copies the matching events into the caller's
// monitor_list_state, and drawing then turns the anchor row into the first row and the number of
// visible rows. Hit test and key handlers work on those layout values and on the anchor and
// selection, so they are meaningful only after a drawing. The key handlers only change the state,
// and the next drawing lays the page out again.
std::function<int(const monitor_event** events)> g_MonitorLogSource;
int g_BigvolUnitCount = 0;
int g_MonitorOnlyHK = 0;
std::function<void()> g_OpenMonitorWindow;

namespace {

std::string MonitorFormat(const char* format, ...) {
  char buf[96];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// The code field may fill all six characters without a terminating zero, so the length is bounded
// before the copy.
std::string MonitorCode(const monitor_event& e) { return std::string(e.code, strnlen(e.code, 6)); }

// Null for a market other than 0 or 1, an empty code or a missing table. The build drops such
// events, while the drawing has fallbacks for them.
security_record* MonitorSecurity(const monitor_event& e) {
  if (!g_StockTable || e.market < 0 || e.market > 1) return nullptr;
  const std::string code = MonitorCode(e);
  return code.empty() ? nullptr : g_StockTable->FindStock(code.c_str(), e.market);
}

}  // namespace

int IsMonitorKindShown(int kind) { return kind >= 1 && kind <= 11 ? 1 : 0; }

int BuildMonitorListFrom(monitor_list_state& st, const monitor_event* log, int logCount, int activeStock) {
  if (logCount < 0) return 0;
  st.list.clear();
  st.list.reserve((size_t)logCount + 1);
  st.currentStock = activeStock;
  // A null log with a positive count ends the loop at once and leaves an empty list.
  for (int i = 0; log && i < logCount; ++i) {
    const monitor_event& e = log[i];
    if (!IsMonitorKindShown(e.kind)) continue;
    // An event of a security the table does not know has no name to draw:
    // it stays out, so that drawing and hit test count the same rows.
    security_record* s = MonitorSecurity(e);
    if (!s) continue;
    if (st.filter == 1 && !IsInFavourites(s)) continue;
    if (st.filter == 2 && g_StockTable->FindIndex(MonitorCode(e).c_str(), e.market) != st.currentStock) continue;
    st.list.push_back(e);
  }
  st.count = (int)st.list.size();
  // The selection is a row number, not an event, so it is kept only while it lies in the new list:
  // row 7 of a list now 5 long becomes -1. An anchor out of range is left for LayoutMonitorList to
  // correct.
  if (st.selected >= st.count) st.selected = -1;
  return st.count;
}

int BuildMonitorList(monitor_list_state& st) {
  const monitor_event* log = nullptr;
  const int n = g_MonitorLogSource ? g_MonitorLogSource(&log) : 0;
  return BuildMonitorListFrom(st, log, n, GetActiveSecurityNo());
}

monitor_row_text MonitorRowText(const monitor_event& e, int decimals, float volumeUnit) {
  monitor_row_text r;
  const float first = MonitorFirstValue(e);
  const double unit = volumeUnit > 0 ? volumeUnit : 1.0;
  const int side = e.type;
  const char* percent = "%.3f%%";
  switch (e.kind) {
    case 1: {
      r.label = "拖拉机单";
      r.colour = 18;
      if (side == 0 || side == 1) {
        // The volumes form a series with a constant step. First volume 100, step 10 and 5 orders
        // give 100 + 4 * 10 = 140, shown as "12.34/(100-140)×5" at a price of 12.34 with two
        // decimals.
        const monitor_order_series o = MonitorOrderSeries(e);
        // The last order's volume in 64 bits: a step from the wire can be anything.
        const std::int64_t last = (std::int64_t)o.firstVolume + (std::int64_t)std::max(0, o.orders - 1) * o.step;
        r.value = MonitorFormat(decimals == 3 ? "%.3f/(%d-%" PRId64 ")×%d" : "%.2f/(%d-%" PRId64 ")×%d", first,
                         (int)o.firstVolume, last, o.orders);
      }
      break;
    }
    case 2: {
      static const char* const kLabels[4] = {"挂买(估)", "撤买(估)", "挂卖(估)", "撤卖(估)"};
      static const int kColours[4] = {3, 6, 6, 3};
      // A side beyond the table leaves the label empty, and the drawing then shows only time and
      // name.
      if (side > 3) break;
      r.label = kLabels[side];
      r.colour = kColours[side];
      r.value = MonitorFormat("%.3f/%.0f", first, e.volume / unit);
      break;
    }
    case 3: {
      static const char* const kLabels[3] = {"主力买入", "主力卖出", "主力买卖"};
      static const int kColours[3] = {3, 6, 5};
      if (side > 2) break;
      r.label = kLabels[side];
      r.colour = kColours[side];
      r.value = MonitorFormat(decimals == 3 ? "%.3f/%.0f" : "%.2f/%.0f", first, e.volume / unit);
      break;
    }
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: {
      static const char* const kLabels[7] = {"加速拉升", "加速下跌", "低位反弹", "高位回落", "撑杆跳高", "平台跳水", "单笔冲击"};
      static const int kColours[7] = {3, 6, 3, 6, 3, 6, 3};
      r.label = kLabels[e.kind - 4];
      // Kind 10 can go either way, so the sign of its value picks the colour instead of the table.
      // The value is a fraction: 0.0123 is shown as "1.230%".
      r.colour = e.kind == 10 ? (first > 0 ? 3 : 6) : kColours[e.kind - 4];
      r.value = MonitorFormat(percent, first * 100.0);
      break;
    }
    case 11:
      r.label = "区间放量";
      r.colour = 18;
      r.value = MonitorFormat("%.3f倍", first);
      break;
    default: break;
  }
  return r;
}

COLORREF MonitorNameColour(const monitor_event& e, const security_record* s, int filter, int kindColour) {
  if (std::strncmp(e.code, "887", 3) == 0) return SchemeColor(5);
  return GetBlockColorOf(s, SchemeColor(kindColour), filter == 1 ? 15 : 0);
}

void LayoutMonitorList(monitor_list_state& st, int top, int bottom) {
  st.rowsPerPage = MonitorRowsPerPage(top, bottom);
  // With 50 rows, 20 to a page and anchor -1, the anchor becomes 49, first 30 and visible 20.
  // Anchor 4 gives first 0 and visible 5, as nothing below the anchor is shown. The -1 is
  // overwritten here, so following newer rows later needs it set again.
  if (st.anchor < 0 || st.anchor >= st.count) st.anchor = st.count - 1;
  st.first = std::max(0, st.anchor - st.rowsPerPage + 1);
  st.visible = std::max(0, std::min(st.anchor + 1, st.rowsPerPage));
}

void DrawMonitorList(int inWindow, monitor_list_state& st, CDC* dc, int left, int top, int right, int bottom) {
  if (!dc) return;
  const int width = right - left;
  dc->SetBkMode(TRANSPARENT);
  g_DrawKit.FillBar(dc, left + 1, top, left + width, top + kMonitorHeaderHeight, 10);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, left, top + kMonitorHeaderHeight, right, top + kMonitorHeaderHeight);
  for (int x : {28, 56, 84, 112}) {
    if (x == 112 && inWindow) continue;
    DrawLine(dc, left + x, top, left + x, top + kMonitorHeaderHeight);
  }
  g_DrawKit.RestorePen(dc, oldPen);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 1);
  static const char* const kTabs[3] = {"全部", "自选", "当前"};
  for (int i = 0; i < 3; ++i)
    g_DrawKit.TextOutF(nullptr, dc, left + 2 + 28 * i, top + 1, SchemeColor(st.filter == i ? 4 : 9), "%s", kTabs[i]);
  if (!inWindow) {
    g_DrawKit.TextOutF(nullptr, dc, left + 86, top + 1, SchemeColor(9), "浮出");
    // The title, right-aligned, where it clears the tabs (a narrow column has no room for it).
    const SIZE ext = dc->GetTextExtent("主力监控精灵");
    if (right - (int)ext.cx - 2 >= left + 112)
      g_DrawKit.TextOutF(nullptr, dc, right - (int)ext.cx - 2, top + 1, SchemeColor(7), "主力监控精灵");
  }
  g_DrawKit.RestoreFont(dc, oldFont);
  // Runs before the early return, so that an empty list also resets the layout values the hit test
  // and the keys read.
  LayoutMonitorList(st, top, bottom);
  if (st.count <= 0 || g_MonitorOnlyHK) return;
  oldFont = g_DrawKit.SelectFont(dc, 6);
  for (int k = 0; k < st.visible; ++k) {
    const int index = st.first + k;
    if (index < 0 || index >= st.count) break;
    const monitor_event& e = st.list[(size_t)index];
    const int y = top + kMonitorRowsTop + kMonitorRowHeight * k;
    if (index == st.selected) g_DrawKit.FillBar(dc, left + 1, y, left + width, y + 14, 5);
    // The security is looked up again at each drawing; if it is not found, the row uses two
    // decimals, a volume unit of 1 and the code as its name.
    const security_record* s = MonitorSecurity(e);
    const int decimals = s ? GetPriceDecimals(const_cast<security_record*>(s)) : 2;
    const monitor_row_text row = MonitorRowText(e, decimals, s ? s->volume_unit : 1.f);
    const COLORREF nameColour = MonitorNameColour(e, s, st.filter, row.label.empty() ? 9 : row.colour);
    // The minute field is divided by 100 as an integer, so 3045 prints as 30.
    g_DrawKit.TextOutF(nullptr, dc, left + 1, y, nameColour, "%02d:%02d", (int)e.hour, (int)e.minute / 100);
    const std::string name = s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : MonitorCode(e);
    g_DrawKit.TextOutF(nullptr, dc, left + 36, y, nameColour, "%s", name.c_str());
    if (row.label.empty()) continue;
    g_DrawKit.TextOutF(nullptr, dc, left + 90, y, SchemeColor(row.colour), "%s", row.label.c_str());
    // The value at its column; where the area is too narrow it moves left up
    // to the label, and without room even there only its first figure is shown
    // (it ran past the right edge, the volume cut off).
    const int labelEnd = left + 90 + (int)dc->GetTextExtent(row.label).cx + 3;
    std::string value = row.value;
    int vx = left + 145;
    const int room = right - 1;
    if (vx + (int)dc->GetTextExtent(value).cx > room) {
      vx = std::max(labelEnd, room - (int)dc->GetTextExtent(value).cx);
      // With left 0, right 200, a label ending at 141 and a value 70 wide, 141 + 70 passes 199, so
      // the text is cut at the slash. If 30 pixels remain, it returns to column 145. A value
      // without a slash stays whole and starts at labelEnd.
      if (vx + (int)dc->GetTextExtent(value).cx > room) {
        const std::size_t slash = value.find('/');
        if (slash != std::string::npos) value = value.substr(0, slash);
        vx = std::max(labelEnd, std::min(left + 145, room - (int)dc->GetTextExtent(value).cx));
      }
    }
    g_DrawKit.TextOutF(nullptr, dc, vx, y, SchemeColor(row.colour), "%s", value.c_str());
  }
  g_DrawKit.RestoreFont(dc, oldFont);
}

int HitTestMonitorList(const monitor_list_state& st, int x, int y, const RECT& area) {
  const int left = area.left, top = area.top;
  if (y < top + kMonitorHeaderHeight) {
    // The comparisons are strict, so a click on a separator line hits no tab.
    if (x > left && x < left + 28) return MONITOR_HIT_ALL;
    if (x > left + 28 && x < left + 56) return MONITOR_HIT_FAVOURITES;
    if (x > left + 56 && x < left + 84) return MONITOR_HIT_CURRENT;
    if (x > left + 84 && x < left + 112) return MONITOR_HIT_FLOAT;
  }
  if (st.count <= 0 || st.anchor < 0) return MONITOR_HIT_NONE;
  for (int k = 0; k < st.visible; ++k) {
    // Rows touch each other: with top 0, row 0 covers y 22 to 36 and row 1 covers 37 to 51.
    const int rowTop = top + kMonitorRowsTop + kMonitorRowHeight * k;
    if (x >= left + 2 && x < area.right && y >= rowTop && y < rowTop + kMonitorRowHeight) {
      const int index = st.first + k;
      return index < st.count ? index : MONITOR_HIT_NONE;
    }
  }
  return MONITOR_HIT_NONE;
}

namespace {
bool MonitorSelectionVisible(const monitor_list_state& st) {
  return st.selected >= 0 && st.selected >= st.first && st.selected < st.first + st.visible;
}
}  // namespace

void MonitorKeyDown(monitor_list_state& st) {
  if (MonitorSelectionVisible(st)) {
    if (st.selected >= st.count - 1) return;
    ++st.selected;
    // Moving the anchor by one scrolls the page by one row. first and visible stay old until the
    // next drawing; without one, a second key press would find the selection off the page and jump
    // to its top row.
    if (st.selected > st.anchor) ++st.anchor;
  } else if (st.visible > 0) {
    st.selected = st.first;
  }
}

void MonitorKeyUp(monitor_list_state& st) {
  if (MonitorSelectionVisible(st)) {
    if (st.selected <= 0) return;
    --st.selected;
    // first is above 0 here, so the page is full and lowering the anchor lowers first by one as
    // well.
    if (st.selected < st.first) --st.anchor;
  } else if (st.visible > 0) {
    st.selected = st.first + st.visible - 1;
  }
}

void MonitorPageDown(monitor_list_state& st) {
  if (MonitorSelectionVisible(st)) {
    if (st.selected >= st.count - 1) return;
    // The anchor moves before the selection because the test needs the old one. With 50 rows, 20
    // to a page, anchor 29 and selection 15, 35 passes 29, so the anchor becomes 49 and the
    // selection 35.
    if (st.selected + st.rowsPerPage > st.anchor) st.anchor = std::min(st.count - 1, st.anchor + st.rowsPerPage);
    st.selected = std::min(st.count - 1, st.selected + st.rowsPerPage);
  } else if (st.visible > 0) {
    st.selected = st.first;
  }
}

void MonitorPageUp(monitor_list_state& st) {
  if (MonitorSelectionVisible(st)) {
    if (st.selected <= 0) return;
    // The lower bound keeps a full page from row 0: with 20 to a page, anchor 29 and selection 15,
    // the anchor becomes 19 and the selection 0. In a list shorter than a page this can pass the
    // last row, and LayoutMonitorList pulls it back.
    if (st.selected - st.rowsPerPage < st.first) st.anchor = std::max(st.anchor - st.rowsPerPage, st.rowsPerPage - 1);
    st.selected = std::max(0, st.selected - st.rowsPerPage);
  } else if (st.visible > 0) {
    st.selected = st.first + st.visible - 1;
  }
}
