// The analysis chart's drawn lines: placing a new line with the mouse,
// anchors on bar times and window values, the rubber band in the
// exclusive-or mode, painting the stored lines of the chart's windows,
// selecting and dragging them, and the drawing commands 4105..4151.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "res/cursors.h"
#include "common/state/look_settings.h"
#include "units/fxt/tools/draw_line_dlgs.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/tools/draw_tools.h"

namespace {

// The first nine characters of a window's formula name, as the line stores it.
std::string PaneKey(const char* name) {
  // The name goes through SetDrawLinePane on a scratch record, so it is cut exactly like a stored
  // one and the two can be compared. A null name gives the key of "".
  draw_line_record r{};
  SetDrawLinePane(&r, name ? name : "");
  return std::string(r.pane_name, strnlen(r.pane_name, sizeof r.pane_name));
}

bool SameSecurity(const draw_line_record& r, const security_record* s) { return DrawLineOfSecurity(r, s); }

void SetDrawCursor(UINT id) {
  SetCursor(LoadCursor(id));
}

}  // namespace

void CFxtUnit::ClearDrawState() {
  // Drops the tool together with the pending record, the points and the band count. The selection
  // in m_pick is left alone.
  m_drawingTool = 0;
  m_draw = fxt_draw_state{};
}

draw_line_record* DrawLineAt(CFxtUnit* u, int index) {
  // kDrawLinePending names the line still being placed, which lives in the chart and not in the
  // store. Other indexes go to the store, and callers check the result for null.
  if (index == kDrawLinePending) return &u->m_draw.pending;
  return g_DrawLineStore.GetLine(index);
}

int CFxtUnit::TimeToBarIndex(int time) const {
  const bar_record* b = Bars();
  if (!b || m_barCount <= 0) return -1;
  // Bars are in time order; a time no bar carries is not among the bars.
  int lo = 0, hi = m_barCount - 1;
  const bool dayLike = m_period == 4 || m_period == 5 || m_period == 6 || m_period >= 9;
  if (dayLike) {
    // Dates as yyyymmdd numbers rise with time, so halving the range works here.
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (b[mid].date == time) return mid;
      if (b[mid].date < time) lo = mid + 1;
      else hi = mid - 1;
    }
    return -1;
  }
  // Minute times carry no year and can fall from one bar to the next at a year's turn, so they are
  // searched one by one; the first match counts.
  for (int i = 0; i < m_barCount; ++i)
    if (b[i].date == time) return i;
  return -1;
}

// Checks whether a line may start at the point and sets up the pending record with its first
// anchor. On 0 DrawLineButtonDown drops the tool.
int CFxtUnit::StartDrawLine(int x, int y) {
  if (m_hasOverlay || m_overlayCount > 0) {
    AppMessageBox(nullptr, "在叠加品种时不能画线!", MB_ICONWARNING);
    return 0;
  }
  HWND owner = this->owner ? this->owner->GetSafeHwnd() : nullptr;
  if (g_DrawLineStore.GetItemCount() >= kDrawLineMax) {
    AppMessageBox(owner, "画线空间已满,不能再画新的自画线!\n请删除其它画线再画新线.", MB_ICONWARNING);
    return 0;
  }
  int w = -1;
  for (int i = 0; i < m_windowCount; ++i)
    if (PtInRect(&m_windows[i].frame, POINT{x, y})) {
      w = i;
      break;
    }
  if (w < 0) return 0;
  formula_instance* first = m_windows[w].slot[0];
  const bool kline = first && first->kind == FXT_KIND_KLINE;
  // The regression is computed from bar closes, highs and lows, which CalcRegressionBand takes
  // only for a K-line window.
  if (DrawToolRegression(m_drawingTool) && !kline) {
    AppMessageBox(owner, "一般指标线上不允许画线性回归等画线!", MB_ICONWARNING);
    return 0;
  }
  m_draw.pane = w;
  const security_record* sec = security;
  // A K-line in a lower window may belong to another security, and the line is stored under that
  // one.
  if (kline && w != 0 && first->stock >= 0 && g_StockTable) sec = g_StockTable->GetStockByIndex(first->stock);
  if (!sec) return 0;
  std::memset(&m_draw.pending, 0, sizeof m_draw.pending);
  // The tool has to be set before SetAnchorFromPixel, which asks it how many anchors the record
  // stores.
  m_draw.pending.tool = m_drawingTool;
  m_draw.pending.market = (uint8_t)sec->market;
  SetDrawLineCode(&m_draw.pending, sec->code);
  // K-line windows share the fixed key STANDK, while other windows are known by the name of their
  // first formula.
  SetDrawLinePane(&m_draw.pending, kline ? "STANDK" : (first ? first->name : ""));
  m_draw.pending.period = (int16_t)m_period;
  // All points start at the press, so the first band grows out of a single spot.
  for (int i = 0; i < 5; ++i) m_draw.p[i] = POINT{x, y};
  SetAnchorFromPixel(x, y, kDrawLinePending, 0);
  m_customCursor = 1;
  SetDrawCursor(IDCUR_DRAW);
  return 1;
}

void CFxtUnit::SetAnchorFromPixel(int x, int y, int index, int anchor) {
  draw_line_record* r = DrawLineAt(this, index);
  if (!r || anchor < 0 || anchor >= DrawToolStoredAnchors(r->tool) || m_barCount <= 0) return;
  const bar_record* b = Bars();
  if (!b) return;
  // A point outside the bars is tied to the nearest end: with 200 bars, index 230 becomes 199 and
  // -1 becomes 0.
  const int bar = std::clamp(XToBar(x), 0, m_barCount - 1);
  const int pane = std::clamp(m_draw.pane, 0, std::max(0, m_windowCount - 1));
  // Anchors are kept as bar time and value, not as pixels, so AnchorToPixel can place them again
  // after scrolling or a change of scale.
  SetDrawLineAnchor(*r, anchor, b[bar].date, (float)YToValue(pane, y));
}

// Gives the unit coordinates of a stored anchor. It only ever clears m_draw.found, so callers set
// it to 1, convert all anchors and then test it.
POINT* CFxtUnit::AnchorToPixel(POINT* out, int index, int anchor) {
  if (!out) return out;
  *out = POINT{0, 0};
  draw_line_record* r = DrawLineAt(this, index);
  // An anchor the tool does not store yields (0, 0) and leaves m_draw.found as it is, so callers
  // can ask for three anchors whatever the tool.
  if (!r || anchor < 0 || anchor >= DrawToolStoredAnchors(r->tool)) return out;
  const int bar = TimeToBarIndex(DrawLineAnchorTime(*r, anchor));
  // The anchor's time is not among the loaded bars, so the whole line counts as not placeable.
  if (bar < 0 || bar >= (int)m_barX.size()) {
    m_draw.found = 0;
    return out;
  }
  const int pane = std::clamp(m_draw.pane, 0, std::max(0, m_windowCount - 1));
  out->x = m_barX[bar];
  out->y = ValueToY(pane, DrawLineAnchorValue(*r, anchor), 0);
  return out;
}

int CFxtUnit::CalcRegressionBand(int x1, int x2) {
  // The points may come in either order; the sums below run from left to right.
  if (x1 > x2) std::swap(x1, x2);
  if (m_draw.pane < 0 || m_draw.pane >= m_windowCount) return 0;
  formula_instance* first = m_windows[m_draw.pane].slot[0];
  if (!first || first->kind != FXT_KIND_KLINE) return 0;
  const bar_record* b = Bars();
  if (!b || m_barCount <= 0) return 0;
  const int i1 = XToBar(x1), i2 = XToBar(x2);
  // A fit needs two different bars, both among the loaded ones.
  if (i1 < 0 || i2 < 0 || i1 == i2 || i2 >= m_barCount) return 0;
  const int n = i2 - i1 + 1;
  double si = 0, sc = 0, sic = 0, sii = 0;
  for (int i = i1; i <= i2; ++i) {
    si += i;
    sc += b[i].close;
    sic += (double)i * b[i].close;
    sii += (double)i * i;
  }
  const double mi = si / n, mc = sc / n;
  const double den = sii - n * mi * mi;
  // Least squares over bar index and close. For bars 10 to 12 with closes 5, 6 and 7 the means are
  // 11 and 6, the numerator is 200 - 198 = 2 and the denominator 365 - 363 = 2. The slope is 1,
  // and f(10) gives 5.
  const double slope = den != 0 ? (sic - n * mi * mc) / den : 0;
  auto f = [&](int i) { return (i - mi) * slope + mc; };
  // The greatest reach of a high above the fitted line and of a low below it. Starting at 0 keeps
  // the upper edge from falling under the line and the lower edge from rising over it.
  double up = 0, down = 0;
  for (int i = i1; i <= i2; ++i) {
    up = std::max(up, b[i].high - f(i));
    down = std::max(down, f(i) - b[i].low);
  }
  const int w = m_draw.pane;
  // Points 2 and 3 are the fitted line, 4 and 5 the upper edge, 6 and 7 the lower edge, all
  // parallel. Points 0 and 1 stay as the mouse or the anchors set them.
  m_draw.p[2] = POINT{x1, ValueToY(w, f(i1), 0)};
  m_draw.p[3] = POINT{x2, ValueToY(w, f(i2), 0)};
  m_draw.p[4] = POINT{x1, ValueToY(w, f(i1) + up, 0)};
  m_draw.p[5] = POINT{x2, ValueToY(w, f(i2) + up, 0)};
  m_draw.p[6] = POINT{x1, ValueToY(w, f(i1) - down, 0)};
  m_draw.p[7] = POINT{x2, ValueToY(w, f(i2) - down, 0)};
  return 1;
}

namespace {

// The points, their count and the extra arguments of one line, in unit
// coordinates; false when the line cannot be drawn or hit.
struct Prepared {
  POINT pts[8]{};
  int n = 0;
  draw_tool_extra extra;
  // extra.barX points into this vector, so it must live as long as the drawing call and not be
  // resized after the pointer is taken.
  std::vector<int> offsets;
};

}  // namespace

// Turns the points in m_draw into what the store needs to paint or hit a figure. The caller sets
// m_draw.pane and m_draw.p for the line first.
static bool PrepareLine(CFxtUnit* u, draw_line_record* r, int n, Prepared* out) {
  fxt_draw_state& d = u->m_draw;
  const int tool = r->tool;
  const int w = d.pane;
  if (w < 0 || w >= u->m_windowCount) return false;
  const RECT& frame = u->Window(w).frame;
  out->n = n;
  // Works on copies, since PaintDrawLine shifts them to the owner window while m_draw.p stays in
  // unit coordinates.
  for (int i = 0; i < 8; ++i) out->pts[i] = d.p[i];
  if (tool == kToolGolden || tool == kToolPercent || tool == kToolBand) {
    // Values are read back from the pixels, so they follow a point while it is being dragged. This
    // has to happen before the points are shifted by the origin.
    out->extra.values[0] = (float)u->YToValue(w, d.p[0].y);
    out->extra.values[1] = (float)u->YToValue(w, d.p[1].y);
  } else if (tool == kToolGoldPrice) {
    out->pts[2] = d.p[1];
    // Point 3 lies straight above or below the second anchor, at the height of value 0.
    out->pts[3] = POINT{d.p[1].x, u->ValueToY(w, 0.0, 0)};
    out->extra.values[0] = (float)u->YToValue(w, d.p[1].y);
  } else if (tool == kToolGoldTarget) {
    for (int i = 0; i < 3; ++i) out->extra.values[i] = (float)u->YToValue(w, d.p[i].y);
  } else if (DrawToolRegression(tool)) {
    if (!u->CalcRegressionBand(d.p[0].x, d.p[1].x)) return false;
    // CalcRegressionBand has just written these six points, after the copy above was made.
    for (int i = 2; i < 8; ++i) out->pts[i] = d.p[i];
  } else if (DrawToolSeries(tool)) {
    if (u->m_barX.empty()) return false;
    const int b0 = std::clamp(u->XToBar(d.p[0].x), 0, u->m_barCount - 1);
    const int b1 = std::clamp(u->XToBar(d.p[1].x), 0, u->m_barCount - 1);
    if (tool == kToolCycle) {
      if (b0 == b1) return false;
      // For these tools the x of points 2 and 3 is a bar index, not a pixel, which is why
      // MovePoints leaves both alone. Bars 40 and 25 are stored as 25 and 40; a cycle of zero bars
      // is refused.
      out->pts[2].x = std::min(b0, b1);
      out->pts[3].x = std::max(b0, b1);
    } else {
      out->pts[2].x = b1;
    }
    // Bar positions relative to the frame's left edge: a bar at x 130 in a frame starting at 10
    // gets 120. Bars without a position keep 0.
    out->offsets.resize((std::size_t)u->m_barCount);
    for (int i = 0; i < u->m_barCount && i < (int)u->m_barX.size(); ++i)
      out->offsets[(std::size_t)i] = u->m_barX[(std::size_t)i] - frame.left;
    out->extra.barX = out->offsets.data();
    out->extra.barCount = (int)out->offsets.size();
  }
  return true;
}

// Moves the pixel points (not the bar indexes of the series tools) by the origin.
static void MovePoints(POINT* pts, int tool, POINT origin) {
  for (int i = 0; i < 8; ++i) {
    if (DrawToolSeries(tool) && (i == 2 || i == 3)) continue;
    pts[i].x += origin.x;
    pts[i].y += origin.y;
  }
}

// The part of a window a figure is drawn in: below its title lines, which
// the chart paints over the windows (numbers a figure puts at its pane's top
// stay in sight).
RECT CFxtUnit::BelowTitles(int window) const {
  RECT r = m_windows[window].frame;
  if (IsMultiChart()) return r;
  const window_record& w = m_windows[window];
  const bool second = window == 0 && !g_FxtPointInfo && w.plot.top - w.frame.top >= 30;   // the point-info line
  // 29 is where the strip of DrawPointInfoLine ends, 15 leaves room for one title line. The
  // minimum keeps a very low window from giving an inverted rectangle.
  r.top = std::min(r.top + (second ? 29 : 15), r.bottom);
  return r;
}

// Paints one line from the points in m_draw. With normal 0 it is drawn as a band, and a second
// call with the same points takes it off again, so callers must repeat points and count exactly.
// Nothing is drawn while securities are overlaid.
void CFxtUnit::PaintDrawLine(CDC* dc, int index, int normal, POINT origin) {
  if (!dc || m_hasOverlay || m_overlayCount > 0) return;
  draw_line_record* r = DrawLineAt(this, index);
  if (!r || r->tool < 4106 || r->tool > 4130 || r->tool == kToolDelete) return;
  const int tool = r->tool;
  int n = g_DrawLineStore.GetToolPointCount(tool);
  // A line being placed shows its fixed points and the one under the mouse: after the first press
  // placed is 1 and two points are drawn.
  if (index == kDrawLinePending && m_drawingTool) n = std::min(m_draw.placed + 1, 3);
  Prepared prep;
  if (!PrepareLine(this, r, n, &prep)) return;
  const RECT pane = m_windows[m_draw.pane].frame;
  if (DrawToolOnePoint(tool)) {
    // One-point figures have no band and are left out when their point lies outside the window.
    // The frame is in unit coordinates, so this comes before MovePoints.
    if (!normal || !PtInRect(&pane, prep.pts[0])) return;
  }
  MovePoints(prep.pts, tool, origin);
  const int selected = normal && m_pick.active && m_pick.kind == 30 && m_pick.line == index;
  int oldMode = dc->SetBkMode(TRANSPARENT);
  g_DrawLineStore.PaintLine(dc, r, prep.pts, prep.n, BelowTitles(m_draw.pane), origin.x, origin.y, normal ? 0 : 1,
                            selected, prep.extra);
  dc->SetBkMode(oldMode);
}

void CFxtUnit::PaintDrawLines(CDC* dc) {
  // While a line is being placed no stored line is painted.
  if (!dc || m_drawingTool || !g_DrawLineStore.IsShown()) return;
  // From the first move of a drag, DragDrawLine draws the line itself.
  if (m_pick.active && m_pick.kind == 30 && m_pick.dragging && m_draw.moved) return;
  draw_line_record* lines = nullptr;
  const int count = g_DrawLineStore.GetLines(&lines);
  // m_draw is shared with picking and dragging, so the pane is put back at the end.
  const int savedPane = m_draw.pane;
  for (int j = 0; j < count; ++j) {
    draw_line_record& r = lines[j];
    // Lines of another period are passed over, since their anchor times belong to other bars.
    if (r.index != j || r.period != m_period) continue;
    const bool kline = DrawLinePaneIs(r, "STANDK");
    // There is no break after a match, so a line appears in every window that fits its security
    // and key.
    for (int w = 0; w < m_windowCount; ++w) {
      formula_instance* first = m_windows[w].slot[0];
      if (!first) continue;
      const bool isK = first->kind == FXT_KIND_KLINE;
      if (kline != isK) continue;
      const security_record* sec = security;
      if (isK && w != 0 && first->stock >= 0 && g_StockTable) sec = g_StockTable->GetStockByIndex(first->stock);
      if (!SameSecurity(r, sec)) continue;
      if (!isK && !DrawLinePaneIs(r, PaneKey(first->name).c_str())) continue;
      m_draw.pane = w;
      // Reset for each line and window, as one anchor off the bars clears it.
      m_draw.found = 1;
      for (int k = 0; k < 3; ++k) AnchorToPixel(&m_draw.p[k], j, k);
      if (m_draw.found) PaintDrawLine(dc, j, 1, POINT{0, 0});
    }
  }
  m_draw.pane = savedPane;
  for (int i = 0; i < 5; ++i) m_draw.p[i] = POINT{0, 0};
}

// Finds the first stored line under the point, selects it and readies it for a drag. Returns the
// window or -1. The tests for period, security and pane mirror PaintDrawLines, so only lines that
// can be seen there can be picked.
int CFxtUnit::HitTestDrawLines(int window, int x, int y) {
  if (m_drawingTool || !g_DrawLineStore.IsShown() || g_DrawLineStore.GetItemCount() == 0) return -1;
  if (window < 0 || window >= m_windowCount || !PtInRect(&m_windows[window].frame, POINT{x, y})) return -1;
  formula_instance* first = m_windows[window].slot[0];
  if (!first) return -1;
  const bool isK = first->kind == FXT_KIND_KLINE;
  const security_record* sec = security;
  if (isK && window != 0 && first->stock >= 0 && g_StockTable) sec = g_StockTable->GetStockByIndex(first->stock);
  const std::string key = isK ? std::string("STANDK") : PaneKey(first->name);
  draw_line_record* lines = nullptr;
  const int count = g_DrawLineStore.GetLines(&lines);
  for (int j = 0; j < count; ++j) {
    draw_line_record& r = lines[j];
    if (r.index != j || r.period != m_period || !SameSecurity(r, sec) || !DrawLinePaneIs(r, key.c_str())) continue;
    const int anchors = g_DrawLineStore.GetToolPointCount(r.tool);
    if (anchors < 1 || anchors > 3) continue;
    m_draw.pane = window;
    m_draw.found = 1;
    for (int k = 0; k < 3; ++k) AnchorToPixel(&m_draw.p[k], j, k);
    if (!m_draw.found) continue;
    Prepared prep;
    if (!PrepareLine(this, &r, anchors, &prep)) continue;
    const int hit = g_DrawLineStore.HitTest(&r, prep.pts, anchors, x, y, m_windows[window].frame, 0, 0, prep.extra);
    // The hit is either the body of the line or the number of one of its anchors.
    if (hit == kDrawHitLine || (hit >= 0 && hit < std::min(anchors, 3))) {
      m_pick = fxt_pick{};
      m_pick.active = 1;
      m_pick.dragging = 1;
      m_pick.window = window;
      m_pick.kind = 30;
      m_pick.line = j;
      // 0 moves the whole line, otherwise the anchor number plus one: a hit on anchor 1 gives 2,
      // and DragDrawLine then moves only p[1].
      m_draw.dragPart = hit == kDrawHitLine ? 0 : hit + 1;
      m_draw.last = POINT{x, y};
      // Stays 0 until the mouse moves, so a plain click writes no anchors back.
      m_draw.moved = 0;
      return window;
    }
  }
  return -1;
}

void CFxtUnit::MoveDrawAnchor(int x, int y) {
  if (m_hasOverlay || m_overlayCount > 0 || m_draw.placed <= 0 || m_draw.placed > 2) return;
  // The mouse has not left the point already drawn, so taking the band off and on again would only
  // flicker.
  if (x == m_draw.p[1].x && y == m_draw.p[1].y && m_draw.placed == 1 && m_draw.bandN > 0) return;
  CDC* dc = BeginPaintDC();   // null without a window: the points still follow
  const POINT origin{rect.left, rect.top};
  if (m_draw.bandN > 0) {   // the previous band off
    const int keep = m_draw.placed;
    // The old band has to be repeated with the number of points it was drawn with. PaintDrawLine
    // takes placed + 1, so a bandN of 2 needs placed 1 here.
    m_draw.placed = m_draw.bandN - 1;
    PaintDrawLine(dc, kDrawLinePending, 0, origin);
    m_draw.placed = keep;
  }
  // Changed only after the old band is off, because erasing needs the old position.
  m_draw.p[m_draw.placed] = POINT{x, y};
  PaintDrawLine(dc, kDrawLinePending, 0, origin);
  m_draw.bandN = m_draw.placed + 1;
  if (dc) EndPaintDC(dc);
}

// Shifts the selected line by the mouse's step since the last call. The stored anchors stay
// untouched until DrawLineButtonUp writes them.
void CFxtUnit::DragDrawLine(int x, int y) {
  if (m_hasOverlay || m_overlayCount > 0 || !m_pick.active || m_pick.kind != 30) return;
  if (!g_DrawLineStore.GetLine(m_pick.line)) return;
  if (x == m_draw.last.x && y == m_draw.last.y) return;
  CDC* dc = BeginPaintDC();   // null without a window: the points still follow
  const POINT origin{rect.left, rect.top};
  m_draw.pane = m_pick.window;
  if (!m_draw.moved) {
    SetDrawCursor(m_draw.dragPart ? IDCUR_MOVE_ANCHOR : IDCUR_MOVE_LINE);
    m_customCursor = 1;
    m_draw.found = 1;
    // The points come from the stored anchors only on the first move; after that they carry the
    // shifts made so far.
    for (int k = 0; k < 3; ++k) AnchorToPixel(&m_draw.p[k], m_pick.line, k);
    // The old place marked once in the drag colour.
    const COLORREF saved = g_Colors[11];
    // The colour table is global, so the entry is put back right after this one call.
    g_Colors[11] = SchemeColor(16);
    PaintDrawLine(dc, m_pick.line, 0, origin);
    g_Colors[11] = saved;
  } else {
    // Drawing at the unchanged points again removes the figure of the previous move.
    PaintDrawLine(dc, m_pick.line, 0, origin);
  }
  const int ddx = x - m_draw.last.x, ddy = y - m_draw.last.y;
  for (int k = 0; k < 3; ++k) {
    if (m_draw.dragPart == 0 || m_draw.dragPart == k + 1) {
      m_draw.p[k].x += ddx;
      m_draw.p[k].y += ddy;
    }
  }
  PaintDrawLine(dc, m_pick.line, 0, origin);
  if (dc) EndPaintDC(dc);
  m_draw.last = POINT{x, y};
  m_draw.moved = 1;
}

int CFxtUnit::DrawLineButtonDown(int x, int y) {
  if (!m_drawingTool) {
    // A press on a stored line selects it and holds it for a drag.
    for (int w = 0; w < m_windowCount; ++w)
      if (HitTestDrawLines(w, x, y) >= 0) return 1;
    // A press beside all lines drops the selection and is left to other handlers through the 0.
    if (m_pick.kind == 30) m_pick = fxt_pick{};
    return 0;
  }
  const int tool = m_drawingTool;
  if (m_draw.placed == 0) {
    m_draw.placed = 1;
    // A refused start drops the tool too, but the press still counts as handled.
    if (!StartDrawLine(x, y)) ClearDrawState();
    return 1;
  }
  if (m_draw.placed <= 2) {
    m_draw.p[m_draw.placed] = POINT{x, y};
    SetAnchorFromPixel(x, y, kDrawLinePending, m_draw.placed);
  }
  m_draw.placed += 1;
  // A tool with three points gets anchor 0 at the first press, anchor 1 at its release and anchor
  // 2 at the second press, where placed reaches 3 and the line is stored.
  if (m_draw.placed >= g_DrawLineStore.GetToolPointCount(tool)) {
    g_DrawLineStore.AddLine(&m_draw.pending);
    // Comes after AddLine, since it wipes the pending record, and before Paint, which shows no
    // stored lines while a tool is set.
    ClearDrawState();
    m_customCursor = 0;
    SetDrawCursor(IDC_ARROW);
    if (CDC* dc = BeginPaintDC()) {
      Paint(dc);
      EndPaintDC(dc);
    }
  }
  return 1;
}

int CFxtUnit::DrawLineButtonUp(int x, int y) {
  if (m_drawingTool) {
    // Only the release after the first press sets a point; later ones are swallowed.
    if (m_draw.placed != 1) return 1;
    if (m_draw.bandN > 0) {
      if (CDC* dc = BeginPaintDC()) {
        const int keep = m_draw.placed;
        // Takes the band off with its own point count, as in MoveDrawAnchor, before p[1] changes
        // below.
        m_draw.placed = m_draw.bandN - 1;
        PaintDrawLine(dc, kDrawLinePending, 0, POINT{rect.left, rect.top});
        m_draw.placed = keep;
        EndPaintDC(dc);
      }
      // Tells MoveDrawAnchor that no band is on screen, so it does not try to erase one.
      m_draw.bandN = 0;
    }
    const int tool = m_drawingTool;
    m_draw.p[1] = POINT{x, y};
    SetAnchorFromPixel(x, y, kDrawLinePending, 1);
    m_draw.placed += 1;
    if (tool == kToolText) {
      std::string text;
      COLORREF colour = 0;
      // Asked before AddLine below, so that text, size and colour go into the store with the line.
      if (AskDrawNoteText(owner, &text, &colour) && !text.empty()) {
        SetDrawLineText(&m_draw.pending, text);
        m_draw.pending.text_size = DrawNoteDefaultSize();
        m_draw.pending.text_colour = colour;
        m_draw.pending.text_own_colour = 1;
        if (CDC* dc = BeginPaintDC()) {
          CFont font;
          if (font.CreateFont(DrawTextFontHeight(m_draw.pending.text_size), 0, 0, 0, FW_NORMAL, 0, 0, 0, 1, 0, 0,
                              ANTIALIASED_QUALITY, 0, DrawTextFontFace().c_str())) {
            CFont* prev = dc->SelectObject(&font);
            // The width is measured with the height and face set for this note, so the font must
            // be selected first.
            m_draw.pending.text_entry_width = dc->GetTextExtent(DrawLineText(m_draw.pending)).cx;
            // The old font goes back before the local one is destroyed at the end of the block.
            if (prev) dc->SelectObject(prev);
          }
          EndPaintDC(dc);
        }
      }
    }
    if (m_draw.placed >= g_DrawLineStore.GetToolPointCount(tool)) {
      g_DrawLineStore.AddLine(&m_draw.pending);
      ClearDrawState();
      m_customCursor = 0;
      SetDrawCursor(IDC_ARROW);
      if (CDC* dc = BeginPaintDC()) {
        Paint(dc);
        EndPaintDC(dc);
      }
    }
    return 1;
  }
  if (m_pick.active && m_pick.kind == 30 && m_pick.dragging) {
    m_pick.dragging = 0;
    if (m_draw.moved) {
      m_draw.pane = m_pick.window;
      // All three points are written back, also those that were not dragged; each is tied to the
      // nearest bar, and anchors the tool does not store are ignored.
      for (int k = 0; k < 3; ++k) SetAnchorFromPixel(m_draw.p[k].x, m_draw.p[k].y, m_pick.line, k);
      m_draw.moved = 0;
    }
    if (m_customCursor) {
      m_customCursor = 0;
      SetDrawCursor(IDC_ARROW);
    }
    if (CDC* dc = BeginPaintDC()) {
      Paint(dc);
      EndPaintDC(dc);
    }
    return 1;
  }
  return 0;
}

// Returns 1 when the move belongs to drawing or dragging, so that the caller leaves it alone.
int CFxtUnit::DrawLineMouseMove(int x, int y) {
  if (m_drawingTool) {
    SetDrawCursor(IDCUR_DRAW);
    if (m_draw.placed > 0) MoveDrawAnchor(x, y);
    return 1;
  }
  if (m_ms.leftDown && m_pick.active && m_pick.kind == 30 && m_pick.dragging) {
    DragDrawLine(x, y);
    return 1;
  }
  return 0;
}

// Handles a drawing command and returns 1, or 0 for a command that is not one.
int CFxtUnit::OnDrawLineCommand(int command) {
  HWND ownerWnd = owner ? owner->GetSafeHwnd() : nullptr;
  auto repaint = [this] {
    if (CDC* dc = BeginPaintDC()) {
      Paint(dc);
      EndPaintDC(dc);
    }
  };
  const bool lineSelected = m_pick.active && m_pick.kind == 30;
  switch (command) {
    // Ends the placing of a line; a selected line stays selected.
    case kToolSelect: ClearDrawState(); return 1;
    case kToolDelete: {
      if (g_DrawLineStore.IsShown() && lineSelected) {
        if (g_DrawLineStore.GetLine(m_pick.line)) {
          g_DrawLineStore.DeleteLine(m_pick.line);
          g_DrawLineStore.Compact();
          // The selection holds an index into the store, which no longer fits after deleting and
          // compacting, so it is dropped before the repaint.
          m_pick = fxt_pick{};
          repaint();
        }
        return 1;
      }
      // Without a selected visible line the command offers to delete the lines of the security.
      AskDeleteSecurityLines(ownerWnd, security);
      repaint();
      return 1;
    }
    case kToolRefresh:
      if (g_DrawLineStore.IsShown() && lineSelected && g_DrawLineStore.GetLine(m_pick.line)) repaint();
      return 1;
    case kToolBrowse:
      if (RunDrawLineBrowser(owner) == IDOK) repaint();
      return 1;
    case kToolHideAll:
      g_DrawLineStore.SetShown(!g_DrawLineStore.IsShown());
      repaint();
      return 1;
    case kToolEdit:
      if (g_DrawLineStore.IsShown() && lineSelected && g_DrawLineStore.GetLine(m_pick.line)) {
        EditDrawLine(owner, m_pick.line);
        repaint();
      }
      return 1;
    default:
      // The commands with a case of their own never get here, even if their number lies in this
      // range.
      if (command >= 4106 && command <= 4130) {
        // Has to come first, because it also sets m_drawingTool to 0. A half-placed line is given
        // up.
        ClearDrawState();
        m_drawingTool = command;
        return 1;
      }
      return 0;
  }
}
