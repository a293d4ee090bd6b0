// The intraday chart's drawn lines: the tools on today's price pane with
// anchors on the 240-step scale and on prices, the rubber band in the
// exclusive-or mode, the security's stored lines painted, selected, dragged,
// edited and deleted, and the drawing commands 4105..4151.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "data/records.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "res/cursors.h"
#include "common/state/look_settings.h"
#include "units/fxt/tools/draw_line_dlgs.h"
#include "units/fxt/tools/draw_tools.h"
#include "units/zst/zst_unit.h"

namespace {

bool SameSecurity(const draw_line_record& r, const security_record* s) { return DrawLineOfSecurity(r, s); }

bool IntradayLineOf(const draw_line_record& r, int j, const security_record* s) {
  return r.index == j && r.period == kIntradayPeriod && DrawLinePaneIs(r, "ZST_PX") && SameSecurity(r, s);
}

}  // namespace

// Today takes the last of m_dayCount + 1 equal parts: a plot from 60 to 660 with 2 earlier days
// puts it at 460.
int CZstUnit::TodayLeft() const {
  if (!m_multiDay) return m_plotLeft;
  return m_plotLeft + (m_plotRight - m_plotLeft) * m_dayCount / (m_dayCount + 1);
}

// Anchors are kept on a 0..240 scale over today's width, so they outlast resizing. With today from
// 60 to 540, x 300 gives 120. A column outside today is not clamped.
int CZstUnit::XToAnchorTime(int x) const {
  const int L = TodayLeft(), R = m_plotRight;
  if (R <= L) return 0;
  return (int)((x - L) * 240.0 / (R - L) + 0.5);
}

// Inverse of XToAnchorTime: step 120 returns to x 300 there.
int CZstUnit::AnchorTimeToX(int t) const {
  const int L = TodayLeft(), R = m_plotRight;
  return (int)(t * (double)(R - L) / 240 + L + 0.5);
}

// The pane spans the middle price plus and minus the half range: 10 and 1 over y 20 to 220 read
// 10.5 at y 70.
double CZstUnit::YToPrice(int y) const {
  const int h = m_priceBottom - m_chartTop;
  if (h <= 0) return m_axisMiddle;
  return m_axisMiddle + m_drawHalfRange - (y - m_chartTop) * 2 * m_drawHalfRange / h;
}

int CZstUnit::AnchorPriceToY(double price) const {
  // Written as a negation so that a NaN range also lands in the pane's middle.
  if (!(m_drawHalfRange > 0.0001)) return (m_chartTop + m_priceBottom) / 2;
  const double y = (m_drawHalfRange + m_axisMiddle - price) * (m_priceBottom - m_chartTop) / (2 * m_drawHalfRange) +
                   m_chartTop;
  // A price far off the scale could exceed int, and converting such a double is undefined.
  return (int)std::clamp(y, -1e6, 1e6);
}

// kDrawLinePending names the line still being drawn, which lives in m_dl; other indexes go to the
// store, and callers check for null.
draw_line_record* CZstUnit::DrawLineRecordAt(int index) {
  if (index == kDrawLinePending) return &m_dl.line;
  return g_DrawLineStore.GetLine(index);
}

// An anchor the tool does not store is ignored, so callers may run k over 0 to 2 whatever the
// tool.
void CZstUnit::SetAnchorFromPixel(int x, int y, int index, int k) {
  draw_line_record* r = DrawLineRecordAt(index);
  if (!r || k < 0 || k >= DrawToolStoredAnchors(r->tool)) return;
  SetDrawLineAnchor(*r, k, XToAnchorTime(x), (float)YToPrice(y));
}

POINT CZstUnit::AnchorToPixel(int index, int k) {
  draw_line_record* r = DrawLineRecordAt(index);
  if (!r || k < 0 || k >= DrawToolStoredAnchors(r->tool)) return POINT{0, 0};
  return POINT{AnchorTimeToX(DrawLineAnchorTime(*r, k)), AnchorPriceToY(DrawLineAnchorValue(*r, k))};
}

// Also wipes the pane, the tool and the drag state; just the selected line can be carried over.
void CZstUnit::ClearDrawLineState(int keepSelection) {
  zst_draw_state keep = m_dl;
  m_dl = zst_draw_state{};
  if (keepSelection) {
    m_dl.lineSelected = keep.lineSelected;
    m_dl.selLine = keep.selLine;
  }
}

void CZstUnit::SetDrawPane() {
  m_dl.paneRect = RECT{TodayLeft(), m_chartTop, m_plotRight, m_priceBottom};
}

// Fills the pending record at the first press, or refuses with 0, after which DrawLineMouse clears
// the drawing state and the tool.
int CZstUnit::StartDrawLine(int x, int y) {
  if (!(m_plotLeft < x && x < m_plotRight && m_chartTop < y && y < m_chartBottom)) return 0;
  if (m_overlayCount > 0) {
    AppMessageBox(nullptr, "在叠加品种时不能画线!", MB_ICONWARNING);
    return 0;
  }
  HWND ownerWnd = owner ? owner->GetSafeHwnd() : nullptr;
  if (m_multiDay && m_dayCount > 0) {
    AppMessageBox(nullptr, "在浏览多日分时图时不能画线!", MB_ICONWARNING);
    return 0;
  }
  if (g_DrawLineStore.GetItemCount() >= kDrawLineMax) {
    AppMessageBox(ownerWnd, "画线空间已满,不能再画新的自画线!\n请删除其它画线后再画新线.", MB_ICONWARNING);
    return 0;
  }
  m_dl.pane = y < m_priceBottom ? 1 : y < m_thirdTop ? 2 : 3;
  if (m_dl.pane != 1) {
    AppMessageBox(ownerWnd, "目前只允许在价格区画线!", MB_ICONWARNING);
    return 0;
  }
  SetDrawPane();
  if (!security) return 0;
  SetCursor(LoadCursor(IDCUR_DRAW));
  std::memset(&m_dl.line, 0, sizeof m_dl.line);
  SetDrawLinePane(&m_dl.line, "ZST_PX");
  m_dl.line.tool = m_dl.tool;
  m_dl.line.market = (uint8_t)security->market;
  SetDrawLineCode(&m_dl.line, security->code);
  m_dl.line.period = kIntradayPeriod;
  for (int i = 0; i < 5; ++i) m_dl.p[i] = POINT{x, y};
  SetAnchorFromPixel(x, y, kDrawLinePending, 0);
  return 1;
}

// Fits a least-squares line to the minute prices between two columns and stores it in
// m_dl.p[2..3], with parallels through the farthest price above in [4..5] and below in [6..7].
// Columns may come in either order; 0 means both fall on one minute or there is no data.
int CZstUnit::CalcRegressionBand(int x1, int x2) {
  if (x1 > x2) std::swap(x1, x2);
  const int count = std::min(m_minuteCount, (int)m_today.size());
  if (count <= 0) return 0;
  const int i1 = std::clamp(XToAnchorTime(x1), 0, count - 1), i2 = std::clamp(XToAnchorTime(x2), 0, count - 1);
  if (i1 == i2) return 0;
  const int n = i2 - i1 + 1;
  double si = 0, sp = 0, sip = 0, sii = 0;
  for (int i = i1; i <= i2; ++i) {
    const double p = m_today[(size_t)i].price;
    si += i;
    sp += p;
    sip += i * p;
    sii += (double)i * i;
  }
  const double mi = si / n, mp = sp / n;
  const double den = sii - mi * n * mi;
  // Prices 10, 11, 12 at minutes 0, 1, 2 give means 1 and 11, den 5 - 3 = 2 and slope (35 - 33) /
  // 2 = 1.
  const double b = den != 0 ? (sip - mi * n * mp) / den : 0;
  auto f = [&](int i) { return mp + b * (i - mi); };
  double H = 0, G = 0;
  for (int i = i1; i <= i2; ++i) {
    const double p = m_today[(size_t)i].price;
    H = std::max(H, p - f(i));
    G = std::max(G, f(i) - p);
  }
  m_dl.p[2] = POINT{x1, AnchorPriceToY(f(i1))};
  m_dl.p[3] = POINT{x2, AnchorPriceToY(f(i2))};
  m_dl.p[4] = POINT{x1, AnchorPriceToY(f(i1) + H)};
  m_dl.p[5] = POINT{x2, AnchorPriceToY(f(i2) + H)};
  m_dl.p[6] = POINT{x1, AnchorPriceToY(f(i1) - G)};
  m_dl.p[7] = POINT{x2, AnchorPriceToY(f(i2) - G)};
  return 1;
}

// Points, count and extra arguments of one line in unit coordinates; false
// when it cannot be drawn or hit.
int CZstUnit::PrepareDrawLine(const draw_line_record& r, int n, int moving, POINT* pts, draw_tool_extra* extra) {
  // Works on a copy of m_dl.p, which the caller fills first; the tool decides which further points
  // or prices are derived.
  const int tool = r.tool;
  for (int i = 0; i < 8; ++i) pts[i] = m_dl.p[i];
  if (tool == kToolGolden || tool == kToolPercent || tool == kToolBand) {
    extra->values[0] = (float)YToPrice(pts[0].y);
    extra->values[1] = (float)YToPrice(pts[1].y);
  } else if (tool == kToolGoldPrice) {
    pts[2] = pts[1];
    pts[3] = POINT{pts[1].x, AnchorPriceToY(0.0)};
    extra->values[0] = (float)YToPrice(pts[1].y);
  } else if (tool == kToolGoldTarget) {
    for (int i = 0; i < 3; ++i) extra->values[i] = (float)YToPrice(pts[i].y);
  } else if (DrawToolRegression(tool)) {
    if (!moving) {
      const int count = std::max(1, std::min(m_minuteCount, (int)m_today.size()));
      // A line at rest is pulled onto minutes that have prices; while moving it stays at the
      // pointer.
      for (int k = 0; k < 2; ++k) pts[k].x = AnchorTimeToX(std::clamp(XToAnchorTime(pts[k].x), 0, count - 1));
      m_dl.p[0].x = pts[0].x;
      m_dl.p[1].x = pts[1].x;
    }
    if (!CalcRegressionBand(pts[0].x, pts[1].x)) return 0;
    for (int i = 2; i < 8; ++i) pts[i] = m_dl.p[i];
  } else if (DrawToolSeries(tool)) {
    int t0 = XToAnchorTime(pts[0].x), t1 = XToAnchorTime(pts[1].x);
    if (tool == kToolCycle) {
      if (t0 == t1) return 0;
      // For these tools pts[2].x and pts[3].x carry anchor times, not pixels.
      pts[2].x = std::min(t0, t1);
      pts[3].x = std::max(t0, t1);
    } else {
      pts[2].x = t1;
    }
  }
  (void)n;
  return 1;
}

// normal 1 paints a stored line into the picture; 0 paints in the exclusive-or mode, where
// repeating the call with the same points removes the line. origin is added for the host's
// context.
void CZstUnit::PaintDrawLine(CDC* dc, int index, int normal, POINT origin) {
  if (!dc || m_overlayCount > 0) return;
  draw_line_record* r = DrawLineRecordAt(index);
  if (!r || r->tool < 4106 || r->tool > 4130 || r->tool == kToolDelete) return;
  const int tool = r->tool;
  int n = g_DrawLineStore.GetToolPointCount(tool);
  // A pending line has its placed points plus the one under the pointer.
  if (index == kDrawLinePending && m_dl.drawing) n = std::min(m_dl.placed + 1, 3);
  POINT pts[8];
  draw_tool_extra extra;
  const int moving = index == kDrawLinePending || m_dl.lineMovable;
  if (!PrepareDrawLine(*r, n, moving, pts, &extra)) return;
  RECT clip = m_dl.paneRect;
  clip.left = std::min(clip.left + 1, clip.right);
  if (DrawToolOnePoint(tool) && (!normal || !PtInRect(&clip, pts[0]))) return;
  for (int i = 0; i < 8; ++i) {
    // Times must not be shifted by the pixel origin.
    if (DrawToolSeries(tool) && (i == 2 || i == 3)) continue;
    pts[i].x += origin.x;
    pts[i].y += origin.y;
  }
  const int selected = normal && m_dl.lineSelected && m_dl.selLine == index;
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  g_DrawLineStore.PaintLine(dc, r, pts, n, m_dl.paneRect, origin.x, origin.y, normal ? 0 : 1, selected, extra);
  dc->SetBkMode(oldMode);
}

void CZstUnit::PaintDrawLines(CDC* dc) {
  // m_dl.p serves as scratch below, so painting during a drawing or a drag would overwrite the
  // points in progress.
  if (!dc || m_dl.drawing || !g_DrawLineStore.IsShown() || (m_dl.lineMovable && m_dl.dragBegun) || date) return;
  SetDrawPane();
  draw_line_record* lines = nullptr;
  const int count = g_DrawLineStore.GetLines(&lines);
  for (int j = 0; j < count; ++j) {
    if (!IntradayLineOf(lines[j], j, security)) continue;
    for (int k = 0; k < 3; ++k) m_dl.p[k] = AnchorToPixel(j, k);
    PaintDrawLine(dc, j, 1, POINT{0, 0});
  }
  for (int i = 0; i < 5; ++i) m_dl.p[i] = POINT{0, 0};
}

// Returns the first line of this security under the point and prepares its drag, or -1.
int CZstUnit::HitTestDrawLines(int x, int y) {
  if (m_dl.drawing || !g_DrawLineStore.IsShown() || inDayWindow) return -1;
  SetDrawPane();
  RECT clip = m_dl.paneRect;
  clip.left = std::min(clip.left + 1, clip.right);
  if (!PtInRect(&clip, POINT{x, y})) return -1;
  draw_line_record* lines = nullptr;
  const int count = g_DrawLineStore.GetLines(&lines);
  for (int j = 0; j < count; ++j) {
    draw_line_record& r = lines[j];
    if (!IntradayLineOf(r, j, security)) continue;
    const int anchors = g_DrawLineStore.GetToolPointCount(r.tool);
    if (anchors < 1) continue;
    for (int k = 0; k < 3; ++k) m_dl.p[k] = AnchorToPixel(j, k);
    POINT pts[8];
    draw_tool_extra extra;
    if (!PrepareDrawLine(r, anchors, 0, pts, &extra)) continue;
    const int hit = g_DrawLineStore.HitTest(&r, pts, anchors, x, y, m_dl.paneRect, 0, 0, extra);
    if (hit == kDrawHitLine || (hit >= 0 && hit < anchors && hit < 3)) {
      // 0 moves the whole line, 1 to 3 a single anchor: a hit on anchor 1 gives 2.
      m_dl.dragAnchor = hit == kDrawHitLine ? 0 : hit + 1;
      m_dl.lineSelected = 1;
      m_dl.lineMovable = 1;
      m_dl.selLine = j;
      m_dl.dragPoint = POINT{x, y};
      m_dl.dragBegun = 0;
      return j;
    }
  }
  return -1;
}

void CZstUnit::MoveDrawAnchor(int x, int y) {
  if (m_overlayCount > 0 || m_dl.placed <= 0 || m_dl.placed > 2) return;
  if (m_dl.placed == 1 && m_dl.bandN > 0 && x == m_dl.p[1].x && y == m_dl.p[1].y) return;
  CDC* dc = BeginPaintDC();   // null without a window: the points still follow
  const POINT origin{rect.left, rect.top};
  // Takes the old band away first. PaintDrawLine counts points as placed + 1, so placed is set for
  // a moment to what it was at that painting: bandN 2 gives 1.
  if (m_dl.bandN > 0) {
    const int keep = m_dl.placed;
    m_dl.placed = m_dl.bandN - 1;
    PaintDrawLine(dc, kDrawLinePending, 0, origin);
    m_dl.placed = keep;
  }
  m_dl.p[m_dl.placed] = POINT{x, y};
  PaintDrawLine(dc, kDrawLinePending, 0, origin);
  m_dl.bandN = m_dl.placed + 1;
  if (dc) EndPaintDC(dc);
}

void CZstUnit::DragDrawLine(int x, int y) {
  if (m_overlayCount > 0 || !m_dl.lineMovable || !g_DrawLineStore.GetLine(m_dl.selLine)) return;
  if (x == m_dl.dragPoint.x && y == m_dl.dragPoint.y) return;
  SetCursor(LoadCursor(m_dl.dragAnchor ? IDCUR_MOVE_ANCHOR : IDCUR_MOVE_LINE));
  CDC* dc = BeginPaintDC();
  const POINT origin{rect.left, rect.top};
  SetDrawPane();
  // On the first move the line still stands in the picture at its stored anchors; from then on
  // m_dl.p holds the points last painted, and painting them again removes them. The stored record
  // changes only on release.
  if (!m_dl.dragBegun) {
    for (int k = 0; k < 3; ++k) m_dl.p[k] = AnchorToPixel(m_dl.selLine, k);
    const COLORREF saved = g_Colors[11];
    g_Colors[11] = SchemeColor(16);
    PaintDrawLine(dc, m_dl.selLine, 0, origin);
    g_Colors[11] = saved;
  } else {
    PaintDrawLine(dc, m_dl.selLine, 0, origin);
  }
  const int dx = x - m_dl.dragPoint.x, dy = y - m_dl.dragPoint.y;
  for (int k = 0; k < 3; ++k)
    if (m_dl.dragAnchor == 0 || m_dl.dragAnchor == k + 1) {
      m_dl.p[k].x += dx;
      m_dl.p[k].y += dy;
    }
  PaintDrawLine(dc, m_dl.selLine, 0, origin);
  if (dc) EndPaintDC(dc);
  m_dl.dragPoint = POINT{x, y};
  m_dl.dragBegun = 1;
}

// 1 means the message was used up. A press starts a line, its release places the second point, and
// further presses place the rest until the tool has its point count. With no drawing under way,
// press selects, move drags and release stores.
int CZstUnit::DrawLineMouse(UINT message, int x, int y) {
  switch (message) {
    case WM_LBUTTONDOWN:
      if (m_dl.drawing) {
        if (m_dl.placed == 0) {
          m_dl.placed = 1;
          if (!StartDrawLine(x, y)) ClearDrawLineState(0);
          return 1;
        }
        if (m_dl.placed <= 2) {
          m_dl.p[m_dl.placed] = POINT{x, y};
          SetAnchorFromPixel(x, y, kDrawLinePending, m_dl.placed);
        }
        m_dl.placed += 1;
        if (m_dl.placed >= g_DrawLineStore.GetToolPointCount(m_dl.tool)) FinishDrawLine();
        return 1;
      }
      // A new press clears the selection; a press on a line selects it.
      m_dl.lineSelected = 0;
      m_dl.lineMovable = 0;
      m_dl.selLine = -1;
      if (HitTestDrawLines(x, y) >= 0) {
        Paint();
        return 1;
      }
      return 0;
    case WM_MOUSEMOVE:
      if (m_dl.drawing) {
        SetCursor(LoadCursor(IDCUR_DRAW));
        if (m_dl.placed > 0) MoveDrawAnchor(x, y);
        return 0;   // the cross-hair follows all the same
      }
      if (m_dl.lineMovable) {
        DragDrawLine(x, y);
        return 1;
      }
      return 0;
    case WM_LBUTTONUP:
      if (m_dl.drawing) {
        // Just the release after the first press places a point; later releases are swallowed.
        if (m_dl.placed != 1) return 1;
        // The band must be removed while m_dl.p[1] still holds the point it was painted with.
        if (m_dl.bandN > 0) {
          if (CDC* dc = BeginPaintDC()) {
            const int keep = m_dl.placed;
            m_dl.placed = m_dl.bandN - 1;
            PaintDrawLine(dc, kDrawLinePending, 0, POINT{rect.left, rect.top});
            m_dl.placed = keep;
            EndPaintDC(dc);
          }
          m_dl.bandN = 0;
        }
        m_dl.p[1] = POINT{x, y};
        SetAnchorFromPixel(x, y, kDrawLinePending, 1);
        m_dl.placed += 1;
        if (m_dl.tool == kToolText) {
          std::string text;
          COLORREF colour = 0;
          if (AskDrawNoteText(owner, &text, &colour) && !text.empty()) {
            SetDrawLineText(&m_dl.line, text);
            m_dl.line.text_own_colour = 1;
            m_dl.line.text_size = DrawNoteDefaultSize();
            m_dl.line.text_colour = colour;
          }
        }
        if (m_dl.placed >= g_DrawLineStore.GetToolPointCount(m_dl.tool)) FinishDrawLine();
        return 1;
      }
      if (m_dl.lineMovable) {
        // A click without a move must not store: the painting after selection may have reset
        // m_dl.p to 0, 0.
        if (m_dl.dragBegun) {
          for (int k = 0; k < 3; ++k) SetAnchorFromPixel(m_dl.p[k].x, m_dl.p[k].y, m_dl.selLine, k);
        }
        // Cleared before Paint, as PaintDrawLines draws nothing during a drag.
        m_dl.lineMovable = 0;
        m_dl.dragBegun = 0;
        SetCursor(LoadCursor(IDC_ARROW));
        Paint();
        return 1;
      }
      return 0;
    default: return 0;
  }
}

// The order matters: AddLine needs the record that ClearDrawLineState wipes, and Paint shows lines
// only once drawing is cleared.
void CZstUnit::FinishDrawLine() {
  g_DrawLineStore.AddLine(&m_dl.line);
  ClearDrawLineState(0);
  SetCursor(LoadCursor(IDC_ARROW));
  Paint();
}

int CZstUnit::OnDrawLineCommand(int cmd) {
  HWND ownerWnd = owner ? owner->GetSafeHwnd() : nullptr;
  // A selection can outlive its line, so the index is checked against the store.
  const bool valid = m_dl.lineSelected && g_DrawLineStore.GetLine(m_dl.selLine);
  switch (cmd) {
    case kToolSelect: ClearDrawLineState(1); return 0;
    case kToolDelete: {
      if (g_DrawLineStore.IsShown() && m_dl.lineSelected) {
        if (valid) {
          g_DrawLineStore.DeleteLine(m_dl.selLine);
          g_DrawLineStore.Compact();
          // The index no longer names the deleted line, so the selection goes before Paint could
          // mark another.
          m_dl.lineSelected = 0;
          m_dl.lineMovable = 0;
          m_dl.selLine = -1;
          Paint();
        }
        return 1;
      }
      // Without a selected line, or with lines hidden, the command turns to the security's lines
      // as a whole.
      AskDeleteSecurityLines(ownerWnd, security);
      Paint();
      return 1;
    }
    case kToolRefresh:
      if (g_DrawLineStore.IsShown() && valid) Paint();
      return 1;
    case kToolBrowse:
      if (RunDrawLineBrowser(owner) == IDOK) Paint();
      return 1;
    case kToolHideAll:
      g_DrawLineStore.SetShown(!g_DrawLineStore.IsShown());
      Paint();
      return 1;
    case kToolEdit:
      if (g_DrawLineStore.IsShown() && valid) {
        EditDrawLine(owner, m_dl.selLine);
        Paint();
      }
      return 1;
    default:
      if (cmd >= 4106 && cmd <= 4130) {
        // Clearing resets tool and drawing too, so both are set afterwards; the line itself begins
        // at the next press.
        ClearDrawLineState(0);
        m_dl.tool = cmd;
        m_dl.drawing = 1;
        return 1;
      }
      return 0;
  }
}
