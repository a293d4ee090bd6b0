// The intraday chart's cross-hair: drawn in XOR straight onto the host
// window between paints (a second drawing takes it away), moved by the
// mouse or minute by minute by the keys, with the value boxes on the time
// and right axes, the statistic strip between the volume and third panes,
// and the marks of the keyboard interval selection.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/text_util.h"
#include "common/trading_time.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "units/zst/zst_unit.h"

namespace {

// The context a cursor operation draws into: the caller's (unit
// coordinates), or the host's screen context offset by the unit's place.
struct cursor_dc {
  CZstUnit* unit;
  CDC* dc;
  bool own;
  int ox = 0, oy = 0;
  cursor_dc(CZstUnit* u, CDC* given, bool host) : unit(u), dc(given), own(false) {
    // Without a given context one is opened here, and own makes the destructor close it; a
    // caller's context is left open.
    if (!dc) {
      dc = u->BeginPaintDC();
      own = dc != nullptr;
    }
    // Drawing is in unit coordinates, so a host context needs the unit's corner added; a given
    // context with host false keeps 0, 0.
    if (host || !given) {
      ox = u->rect.left;
      oy = u->rect.top;
    }
  }
  ~cursor_dc() {
    if (own) unit->EndPaintDC(dc);
  }
  cursor_dc(const cursor_dc&) = delete;
  cursor_dc& operator=(const cursor_dc&) = delete;
};

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// ---- the cross ----

int CZstUnit::ShowCursorAt(CDC* given, int x, int y, int hostCoordinates) {
  // Nothing is drawn while the chart's corners do not both lie within the unit, as the cross would
  // run beyond it.
  if (!Inside(localRect, m_plotLeft, m_chartTop) || !Inside(localRect, m_plotRight, m_chartBottom)) return 0;
  cursor_dc c(this, given, hostCoordinates != 0 || !given);
  if (!c.dc) return 0;
  if (m_cursorOn) {
    const int oldRop = c.dc->SetROP2(R2_XORPEN);
    // XOR with this pen turns background pixels, g_Colors[0], into g_Colors[9], and a second pass
    // over the same pixels restores them.
    CPen pen(PS_SOLID, 1, g_Colors[0] ^ g_Colors[9]);
    CPen* oldPen = c.dc->SelectObject(&pen);
    auto cross = [&](int cx, int cy) {
      DrawLine(c.dc, c.ox + cx, c.oy + m_chartTop, c.ox + cx, c.oy + m_volumeBottom);
      if (m_chartBottom > m_thirdTop && HasThirdPane())
        DrawLine(c.dc, c.ox + cx, c.oy + m_thirdTop, c.ox + cx, c.oy + m_chartBottom);
      // DrawStatStrip repaints this band, which would wipe a horizontal line there; the next
      // erasing pass would then draw the line instead of removing it.
      const bool inStrip = m_thirdTop > m_volumeBottom && cy >= m_volumeBottom && cy <= m_thirdTop;
      if (!inStrip) DrawLine(c.dc, c.ox + m_plotLeft, c.oy + cy, c.ox + m_plotRight, c.oy + cy);
    };
    // The old cross goes first, at exactly the stored point; 0, 0 stands for no cross on screen.
    if (m_cursorX || m_cursorY) cross(m_cursorX, m_cursorY);
    cross(x, y);
    m_cursorX = x;
    m_cursorY = y;
    if (oldPen) c.dc->SelectObject(oldPen);
    c.dc->SetROP2(oldRop);
    DrawDataWindow(given, x, hostCoordinates);
    DrawStatStrip(given, x, 0);
    m_cursorShown = 1;
  } else {
    DrawStatStrip(given, x, 1);
  }
  RedrawAxis(given, 0, 1, x);
  RedrawAxis(given, 2, 1, y);
  m_boxesShown = 1;
  return 0;
}

// Undoes ShowCursorAt in either of its forms: the cross with its data window and boxes, or the
// boxes alone. The stored point is zeroed so that the next show does not erase a cross that is
// already gone.
void CZstUnit::HideCursor(CDC* given) {
  if (m_cursorOn && m_cursorShown) {
    // Repainting the left axis covers the data window, which occupies the same 55-pixel column.
    RedrawAxis(given, 1, 0, 0);
    if (m_cursorX || m_cursorY) {
      cursor_dc c(this, given, !given);
      if (c.dc) {
        const int oldRop = c.dc->SetROP2(R2_XORPEN);
        CPen pen(PS_SOLID, 1, g_Colors[0] ^ g_Colors[9]);
        CPen* oldPen = c.dc->SelectObject(&pen);
        DrawLine(c.dc, c.ox + m_cursorX, c.oy + m_chartTop, c.ox + m_cursorX, c.oy + m_volumeBottom);
        if (m_chartBottom > m_thirdTop && HasThirdPane())
          DrawLine(c.dc, c.ox + m_cursorX, c.oy + m_thirdTop, c.ox + m_cursorX, c.oy + m_chartBottom);
        // Must match the test used when the cross was drawn, or this pass would leave or add a
        // horizontal line.
        const bool inStrip = m_thirdTop > m_volumeBottom && m_cursorY >= m_volumeBottom && m_cursorY <= m_thirdTop;
        if (!inStrip) DrawLine(c.dc, c.ox + m_plotLeft, c.oy + m_cursorY, c.ox + m_plotRight, c.oy + m_cursorY);
        if (oldPen) c.dc->SelectObject(oldPen);
        c.dc->SetROP2(oldRop);
      }
    }
    m_cursorX = m_cursorY = 0;
    m_cursorShown = 0;
    RedrawAxis(given, 0, 0, 0);
    RedrawAxis(given, 2, 0, 0);
    m_boxesShown = 0;
  } else if (!m_cursorOn && m_boxesShown) {
    RedrawAxis(given, 0, 0, 0);
    RedrawAxis(given, 2, 0, 0);
    m_boxesShown = 0;
  }
  DrawStatStrip(given, 0, 1);
}

void CZstUnit::PaintCursor(CDC* dc) {
  // The fresh picture has no cross: the stored point is drawn anew.
  const int x = m_cursorX, y = m_cursorY;
  // With the point at 0, 0 ShowCursorAt skips its erasing pass, whose XOR would cancel the new
  // cross at the same point.
  m_cursorX = m_cursorY = 0;
  m_boxesShown = 0;
  if (m_cursorShown && CanMap() && x >= m_plotLeft && x <= m_plotRight && y >= m_chartTop && y <= m_chartBottom) {
    ShowCursorAt(dc, x, y, 0);
  } else {
    // Both flags are now 0, so HideCursor passes over its two branches and just redraws the
    // statistic strip.
    m_cursorShown = 0;
    HideCursor(dc);
  }
}

// Gives the height of the price curve at a column, for the keyboard cursor. i is the zero-based
// minute within its day, used for the earlier days and today alike.
int CZstUnit::PriceYAtX(int x) const {
  const int i = TradeMinuteIndex(XToMinute(x), sessions) - 1;
  const minute_record* rec = nullptr;
  if (m_multiDay && m_dayMinutes > 0) {
    const int w = std::max(1, m_plotRight - m_plotLeft);
    // Right end of the earlier days in pixels: with 2 days of 240 minutes, 720 slots and a
    // 720-pixel plot it lies 480 pixels from the left.
    if (x < m_dayCount * m_dayMinutes * w / std::max(1, m_slotCount) + m_plotLeft) {
      // The same scale inverted: 251 pixels in, 250 * 720 / (240 * 720) gives day 1.
      const int d = std::clamp((x - m_plotLeft - 1) * m_slotCount / (m_dayMinutes * w), 0, m_dayCount - 1);
      if (i >= 0 && i < kZstMaxMinutes) rec = &m_earlier[(size_t)d][(size_t)i];
    }
  }
  const int shown = std::clamp(m_shownCount, 0, kZstMaxMinutes);
  if (!rec && shown > 0) rec = &m_today[(size_t)std::clamp(i, 0, shown - 1)];
  if (!rec || rec->price < 0.0001f) return m_priceMiddleY;
  return std::clamp(PriceToY(rec->price), m_chartTop, m_priceBottom);
}

// kind 0 steps back, 2 goes to the first slot, 3 to the last, anything else steps forward;
// stepping past an end wraps round. m_cursorSlot counts from 1 and is kept between calls, so steps
// do not drift with pixel rounding.
void CZstUnit::MoveCursorByKey(int kind, int step) {
  if (!m_cursorOn) {
    m_cursorOn = m_cursorShown = 1;
    Paint();
  }
  int L;
  // L is the number of slots with data. An axis beginning later in the day drops the minutes
  // before it: 100 shown and a first index of 31 leave 70 slots.
  if (isExtended || (!m_fullDayAxis && !m_multiDay))
    L = m_shownCount - TradeMinuteIndex(m_axisSegments[0][0], sessions) + 1;
  else
    L = m_shownCount + (m_multiDay ? m_dayCount * m_dayMinutes : 0);
  L = std::max(1, L);
  const double sw = m_slotWidth > 0 ? m_slotWidth : 1;
  const int xl = m_plotLeft + (int)(L * sw);
  // While the flag is unset the slot is derived from the cross's pixel position; afterwards it is
  // counted.
  if (!m_cursorSlotSet) {
    m_cursorSlot = (int)((m_cursorX - m_plotLeft) / sw) + 1;
    m_cursorSlotSet = 1;
  }
  m_cursorSlot = std::clamp(m_cursorSlot, 1, L);
  const bool point = m_cursorX != 0 || m_cursorY != 0;
  int column = m_plotLeft;
  switch (kind) {
    case 2:
      column = m_plotLeft + std::max(1, (m_plotRight - m_plotLeft) / std::max(1, m_slotCount));
      m_cursorSlot = 1;
      break;
    case 3:
      column = xl;
      m_cursorSlot = L;
      break;
    case 0:
      if (point) {
        m_cursorSlot -= step;
        if (m_cursorSlot <= 0) m_cursorSlot = L;
      } else {
        m_cursorSlot = L;
      }
      column = m_plotLeft + (int)(m_cursorSlot * sw);
      break;
    default:
      if (point) {
        m_cursorSlot += step;
        if (m_cursorSlot > L) m_cursorSlot = 1;
        column = m_plotLeft + (int)(m_cursorSlot * sw);
      } else {
        column = m_plotLeft;
        m_cursorSlot = 0;
      }
      break;
  }
  // The horizontal line is set at the curve's height, so the right axis box reads the price at
  // that column.
  ShowCursorAt(nullptr, column, PriceYAtX(column), 1);
}

// ---- axis strips with the value boxes ----

void CZstUnit::RedrawAxis(CDC* given, int axis, int boxFlag, int cursor) {
  if (m_axisMiddle < 0.0001) return;
  const int W = RectWidth(rect), H = RectHeight(rect);
  int bw, bh, lx, ly, tx, ty, cw, ch;
  switch (axis) {
    case 0: bw = W - 50; bh = 18; lx = 0; ly = -1; tx = 0; ty = m_chartBottom + 1; cw = W - 50; ch = 17; break;
    case 1: bw = 55; bh = H - 18; lx = 0; ly = 0; tx = 0; ty = 0; cw = 55; ch = H - 18; break;
    case 2: bw = 50; bh = H - 18; lx = -1; ly = 0; tx = m_plotRight + 1; ty = 0; cw = 49; ch = H - 18; break;
    default: return;
  }
  if (bw <= 0 || bh <= 0) return;
  cursor_dc c(this, given, !given);
  if (!c.dc) return;
  CDC mem;
  mem.CreateCompatibleDC(c.dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(c.dc, bw, bh);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  // The strip is composed off screen and copied once, so an old value box vanishes without
  // flicker.
  mem.FillSolidRect(0, 0, bw, bh, g_Colors[0]);
  mem.SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(&mem, 1);
  CPen* oldPen = g_DrawKit.SelectPen(&mem, 0);
  // The strip's own lines: the grid rows reach into the left column.
  DrawAxisLabels(&mem, axis, lx, ly);
  if (axis == 1) DrawTradingIcons(&mem, lx, ly);
  if (boxFlag && DataReady()) DrawCursorBox(&mem, axis, lx, ly, cursor);
  if (oldPen) g_DrawKit.RestorePen(&mem, oldPen);
  if (oldFont) g_DrawKit.RestoreFont(&mem, oldFont);
  c.dc->BitBlt(c.ox + tx, c.oy + ty, cw, ch, &mem, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap still selected into a context, so the old one goes back before
  // bmp is destroyed.
  if (oldBmp) mem.SelectObject(oldBmp);
}

void CZstUnit::DrawCursorBox(CDC* dc, int axis, int x, int y, int cursor) {
  if (axis == 0) {
    // The box ends at the cursor's minute; at the first minutes of the day
    // that would stand left of the plot, over the price axis, so it starts
    // at the plot's left edge there.
    const SIZE cx = dc->GetTextExtent("00:00");
    const int left = std::max(x + cursor - (int)cx.cx - 2, x + m_plotLeft);
    RECT box{left, y, left + (int)cx.cx + 2, y + 18};
    g_DrawKit.DrawTitleBox(dc, box, FormatClockMinutes(XToMinute(cursor)).c_str());
    return;
  }
  const int d = cursor;
  const int mid = m_priceMiddleY;
  char b[48] = {};
  if (d <= m_priceBottom) {
    // Linear from the middle line: with the middle 10 at y 200, the top at 100 and a half range of
    // 2, y 150 reads 11.
    const double price = m_axisMiddle + m_drawHalfRange * (mid - d) / std::max(1, mid - m_chartTop);
    // A price wider than the box (an index above 10,000 in this font) gives
    // up decimals rather than its last digits.
    const int room = (axis == 1 ? 55 : 50) - 3;
    for (int places = decimals == 3 ? 3 : decimals == 2 ? 2 : 0;; --places) {
      std::snprintf(b, sizeof b, "%.*f", places, price);
      if (places <= 0 || dc->GetTextExtent(b).cx <= room) break;
    }
  } else if (d <= m_volumeBottom) {
    // Zero at the pane's bottom, the maximum at its top: 8000 over 100 pixels reads 6000 at 75
    // pixels up.
    std::snprintf(b, sizeof b, "%9.0f",
                  (double)m_drawMaxVolume * (m_volumeBottom - d) / std::max(1, m_volumeBottom - m_priceBottom));
  } else if (!isExtended && d >= m_thirdTop && HasThirdPane()) {
    // Kept as double so that up is a true fraction, 0 at the bottom and 1 at the top.
    const double h = std::max(1, m_chartBottom - m_thirdTop);
    const double up = (m_chartBottom - d) / h;
    switch (m_paintStyle) {
      case 2: std::snprintf(b, sizeof b, "%9.2f", m_ratioMin + (m_ratioMax - m_ratioMin) * up); break;
      case 1: std::snprintf(b, sizeof b, "%9.2f", m_indMin + (m_indMax - m_indMin) * up); break;
      case 3: std::snprintf(b, sizeof b, "%9.0f", m_maxBidAsk * up); break;
      case 5: std::snprintf(b, sizeof b, "%9.0f", m_maxOrderStick * up); break;
      case 10: std::snprintf(b, sizeof b, "%9.0f", m_causeRange10 * up); break;
      case 11: std::snprintf(b, sizeof b, "%9.0f", m_causeRange11 * up); break;
      // This scale has zero in the middle of the pane and the full range at both edges, hence the
      // absolute value.
      case 6: std::snprintf(b, sizeof b, "%9.0f", std::fabs(2.0 * m_orderFlowRange * (d - m_thirdTop) / h - m_orderFlowRange)); break;
      case 7: std::snprintf(b, sizeof b, "%9.0f", m_cancelSumRange * up); break;
      case 8: std::snprintf(b, sizeof b, "%9.0f", m_activeRange8 * up); break;
      case 9: std::snprintf(b, sizeof b, "%9.0f", m_activeRange9 * up); break;
      default: break;
    }
  }
  TrimBlanks(b);
  // In the strip between panes, or for a style without a scale, no text was made and no box is
  // drawn.
  if (!b[0]) return;
  RECT box{x, y + d - 16, x + (axis == 1 ? 55 : 50), y + d};
  g_DrawKit.DrawTitleBox(dc, box, b);
}

// ---- the statistic strip ----

void CZstUnit::DrawStatStrip(CDC* given, int x, int noCursor) {
  const int pw = m_plotRight - m_plotLeft;
  // The strip is drawn only in a layout that leaves exactly 20 pixels between the volume and third
  // panes.
  if (m_thirdTop != m_volumeBottom + 20 || m_chartBottom < m_thirdTop || pw <= 9) return;
  cursor_dc c(this, given, !given);
  if (!c.dc) return;
  CDC mem;
  mem.CreateCompatibleDC(c.dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(c.dc, pw, 20);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  mem.FillSolidRect(0, 0, pw, 20, g_Colors[0]);
  mem.SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(&mem, 1);
  const int s = m_paintStyle;
  if (s == 1) {
    m_indLayer.SetCursorX(noCursor ? m_plotRight : x);
    g_DrawKit.TextOutF(nullptr, &mem, 1, 1, g_Colors[12], "%s", m_indLayer.GetTitleText());
    if (!inLayout && IsLevel2Enabled())
      g_DrawKit.TextOutRightF(nullptr, &mem, 0, 1, g_Colors[9], pw - 3, "%s", "点右键选择指标");
  } else {
    bool earlier = false;
    if (m_multiDay && !noCursor) {
      const int w = std::max(1, pw);
      earlier = x < m_dayCount * m_dayMinutes * w / std::max(1, m_slotCount) + m_plotLeft;
    }
    // The series below belong to today, so a cursor over an earlier day leaves the strip blank.
    if (!earlier && !isExtended) {
      int n = TradeMinuteIndex(XToMinute(x), sessions) - 1;
      if (noCursor) {
        // Without a cursor n is the last record of the series in use, since x says nothing then.
        int count = 0;
        if (s == 2 || s == 3) count = m_minuteCount;
        else if (s >= 5 && s <= 7) count = m_orderFlowCount;
        else if (s >= 8 && s <= 11) count = m_l2StatCount;
        n = count > 0 ? count - 1 : 0;
      }
      n = std::clamp(n, 0, kZstMaxMinutes - 1);
      int ix = 1;
      SIZE sz{};
      auto item = [&](COLORREF col, const char* fmt, auto v) {
        g_DrawKit.TextOutF(&sz, &mem, ix, 1, col, fmt, v);
        ix += sz.cx + 12;
      };
      const bool l2 = !isIndex && hasLevel2;
      // Copies bytes because offsets such as 10 and 22 are not multiples of four and a direct read
      // could be misaligned.
      auto f32 = [](const void* p, int off) {
        float v;
        std::memcpy(&v, (const unsigned char*)p + off, 4);
        return (double)v;
      };
      auto i32 = [](const void* p, int off) {
        std::int32_t v;
        std::memcpy(&v, (const unsigned char*)p + off, 4);
        return (int)v;
      };
      switch (s) {
        case 2:
          item(g_Colors[9], isIndex ? "多空:%.2f" : "量比:%.2f", (double)m_ratioSeries[(size_t)n]);
          break;
        case 3:
          item(g_Colors[12], isIndex ? "涨家:%d" : "委买:%d", (int)m_today[(size_t)n].bid_total);
          item(g_Colors[13], isIndex ? "跌家:%d" : "委卖:%d", (int)m_today[(size_t)n].ask_total);
          break;
        case 5:
          if (l2 && n < m_orderFlowCount) {
            item(g_Colors[12], "委买总量:%d", i32(&m_orderFlow[(size_t)n], 10));
            item(g_Colors[13], "委卖总量:%d", i32(&m_orderFlow[(size_t)n], 18));
          }
          break;
        case 6:
          if (l2 && n < m_orderFlowCount) {
            const void* r = &m_orderFlow[(size_t)n];
            item(g_Colors[12], "买方委托增量:%.0f", f32(r, 22));
            item(g_Colors[3], "买方委托撤单:%.0f", f32(r, 26));
            item(g_Colors[13], "卖方委托增量:%.0f", f32(r, 30));
            item(g_Colors[4], "卖方委托撤单:%.0f", f32(r, 34));
          }
          break;
        case 7:
          if (l2 && m_orderFlowCount > 0) {
            double buy = 0, sell = 0;
            // Per-minute figures are summed up to the cursor; past the last record the sum stays
            // at the total.
            for (int i = 0; i <= n && i < m_orderFlowCount; ++i) {
              buy += f32(&m_orderFlow[(size_t)i], 26);
              sell += f32(&m_orderFlow[(size_t)i], 34);
            }
            item(g_Colors[12], "买方累计撤单:%.0f", buy);
            item(g_Colors[13], "卖方累计撤单:%.0f", sell);
          }
          break;
        case 8:
        case 9:
        case 10:
        case 11:
          if (l2 && m_l2StatCount > 0) {
            double a = 0, b = 0;
            for (int i = 0; i <= n && i < m_l2StatCount; ++i) {
              // Highest value so far instead of the one at n, so an empty or lower record does not
              // pull the running figure down.
              a = std::max(a, TradeSeriesA(m_l2Stats[(size_t)i], s));
              b = std::max(b, TradeSeriesB(m_l2Stats[(size_t)i], s));
            }
            static const char* const kA[] = {"主买累计成交量:%.0f", "买入累计大单量:%.0f", "买入总笔数:%d", "买入大单总笔数:%d"};
            static const char* const kB[] = {"主卖累计成交量:%.0f", "卖出累计大单量:%.0f", "卖出总笔数:%d", "卖出大单总笔数:%d"};
            // The first two formats take a double and the last two an int; a mismatch would
            // misread the variable arguments.
            if (s <= 9) {
              item(g_Colors[12], kA[s - 8], a);
              item(g_Colors[13], kB[s - 8], b);
            } else {
              item(g_Colors[12], kA[s - 8], (int)a);
              item(g_Colors[13], kB[s - 8], (int)b);
            }
          }
          break;
        default: break;
      }
    }
  }
  if (oldFont) g_DrawKit.RestoreFont(&mem, oldFont);
  // Leaves out the outermost pixels, so lines bordering the strip survive.
  c.dc->BitBlt(c.ox + m_plotLeft + 1, c.oy + m_volumeBottom + 1, pw - 2, 18, &mem, 1, 1, SRCCOPY);
  if (oldBmp) mem.SelectObject(oldBmp);
}

// ---- the keyboard interval selection ----

void CZstUnit::DrawSelectionMarks(CDC* given) {
  // Negative means the end is not set; either mark can be shown alone.
  if (m_selStart < 0 && m_selEnd < 0) return;
  cursor_dc c(this, given, !given);
  if (!c.dc) return;
  for (int x : {m_selStart, m_selEnd})
    if (x >= 0)
      g_DrawKit.DrawDottedLine(c.dc, c.ox + x, c.oy + m_chartTop, c.ox + x, c.oy + m_chartBottom, g_Colors[11], 4);
}
