// The analysis chart's bars: one K-line series (the security's own or an
// overlaid one) as candles, US bars, a close line, a close line with dots or
// a tower line; the whole price series as crosses and circles in the
// point-and-figure mode; the bars recoloured by a colour-K-line formula; and
// the marks along a selected series.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pages/page_services.h"
#include "common/state/look_settings.h"
#include "units/fxt/fxt_draw_util.h"
#include "units/fxt/fxt_unit.h"

using fxtdraw::Both;
using fxtdraw::IsGapBar;
using fxtdraw::Missing;
using fxtdraw::Seg;

namespace {

// Draws a K-line series in the style asked for and holds the state changes that go with it.
// DrawBars checks the slot, finds the visible range and then takes one of three paths: the
// point-and-figure mode, the bars coloured by the formula from ColorKFormula, or the plain styles.
// The marks of m_selection come last; SyncSelectionFromPick fills that record from the current
// pick. Overlaid series take their pen and brush from two counters that DrawBars moves on, so the
// order of the calls decides their colours.
constexpr int kPenUp = 5, kPenDown = 6, kPenFlat = 9;
// Slot numbers for the drawing kit. kBrushBack is the background, used inside hollow bodies and
// circles.
constexpr int kBrushDown = 1, kBrushUp = 2, kBrushFlat = 3, kBrushBack = 6, kBrushGrey = 7, kBrushRed = 8,
              kBrushGreen = 9;

// Rising and Falling share one tolerance, so no bar is both. A bar that is neither counts as level
// and is left to the third pass of DrawBars.
bool Rising(const bar_record& b) { return b.open + 0.0001f < b.close; }
bool Falling(const bar_record& b) { return b.close + 0.0001f < b.open; }

}  // namespace

// Draws each bar from the previous close to its own, split where the move passes the close before
// that. Only closes are used and an equal close counts as up. The first two visible bars get no
// body because the loop looks two bars back inside the view.
void CFxtUnit::DrawTowerLine(CDC* dc, const bar_record* bars, int N, int w) {
  const int first = m_firstShown;
  int n = N > 0 ? std::min(m_lastShown, N - 1) - first + 1 : 0;
  n = std::min(n, (int)m_barX.size() - first);
  if (!dc || !bars || n < 3 || first < 0) return;
  const int h = (int)(m_barBody / 2);
  for (int i = 2; i < n && first + i < N; ++i) {
    const float c = bars[first + i].close, p = bars[first + i - 1].close, q = bars[first + i - 2].close;
    const bool up = c >= p, wasUp = p >= q;
    const int x = m_barX[(std::size_t)(first + i)];
    const int yc = ValueToY(w, c, 0), yp = ValueToY(w, p, 0), yq = ValueToY(w, q, 0);
    if (!up && !wasUp) {
      fxtdraw::Body(dc, x - h, yp, x + h, yc, kBrushGreen);
    } else if (up && !wasUp) {
      // A rise that does not pass the older close q stays green. With q 10, p 9.5 and c 10.3 it
      // does pass: green from 9.5 to 10, red from 10 to 10.3.
      if (c <= q) {
        fxtdraw::Body(dc, x - h, yp, x + h, yc, kBrushGreen);
      } else {
        fxtdraw::Body(dc, x - h, yp, x + h, yq, kBrushGreen);
        fxtdraw::Body(dc, x - h, yq, x + h, yc, kBrushRed);
      }
    } else if (up && wasUp) {
      fxtdraw::Body(dc, x - h, yp, x + h, yc, kBrushRed);
    } else if (c < q) {
      // The mirror case, a fall below q. With q 10, p 10.5 and c 9.8 the bar is red from 10.5 to
      // 10 and green from 10 to 9.8; a fall that stops at or above q stays red.
      fxtdraw::Body(dc, x - h, yq, x + h, yc, kBrushGreen);
      fxtdraw::Body(dc, x - h, yp, x + h, yq, kBrushRed);
    } else {
      fxtdraw::Body(dc, x - h, yp, x + h, yc, kBrushRed);
    }
  }
}

// Accepts modes 0 to 2. Returns 0 for another value and 1 otherwise, also when the mode is already
// set and nothing is recomputed.
int CFxtUnit::SetBarChartMode(int mode) {
  if (mode < 0 || mode > 2) return 0;
  if (mode == m_barChartMode) return 1;
  // MergeBars(0) must run under the old mode and MergeBars(1) under the new one, so the assignment
  // stays between them. The bars are converted and the formulas computed only after both.
  MergeBars(0);
  m_barChartMode = mode;
  MergeBars(1);
  ConvertEngineBars();
  ComputeAllFormulas();
  m_rangesDirty = 1;
  return 1;
}

// Turns the pick into the selection that DrawBars marks. The other fields are copied even when the
// pick can't be marked, so a reader has to test active first.
void CFxtUnit::SyncSelectionFromPick() {
  const fxt_pick& p = m_pick;
  const bool marked = p.kind == FXT_KIND_KLINE || p.kind == FXT_KIND_COLORK || p.kind == FXT_KIND_INDEX;
  m_selection.active = p.active && marked && p.window >= 0 && p.window < m_windowCount ? 1 : 0;
  m_selection.window = p.window;
  m_selection.slot = p.slot;
  m_selection.kind = p.kind;
  m_selection.output = p.number;
}

// Gives the first colour-K-line formula among the slots of window 0, or null. DrawBars asks for it
// only when it draws window 0.
formula_instance* CFxtUnit::ColorKFormula() const {
  const window_record& w = m_windows[0];
  for (int s = 0; s < w.slotCount; ++s)
    if (w.slot[s] && w.slot[s]->kind == FXT_KIND_COLORK) return w.slot[s];
  return nullptr;
}

// Draws the K-line series in the given slot. A targetWindow of 0 or more draws it on that window's
// scale and leaves the overlay counters where they are. penLimit and brushLimit are the last slots
// the counters may reach.
void CFxtUnit::DrawBars(CDC* dc, int window, int slot, int style, int targetWindow, std::uint8_t penLimit,
                        std::uint8_t brushLimit) {
  // The overlay counters move on once per normal call and wrap at the limits.
  auto finish = [&] {
    if (targetWindow < 0) {
      ++m_overlayPen;
      ++m_overlayBrush;
    }
    // The limit itself is still used: with penLimit 33 the pens run 29 to 33 and then start at 29
    // again.
    if (m_overlayPen > penLimit) m_overlayPen = 29;
    if (m_overlayBrush > brushLimit) m_overlayBrush = 18;
  };
  if (!dc || window < 0 || window >= m_windowCount) return;
  const window_record& win = m_windows[window];
  if (slot < 0 || slot >= win.slotCount || !win.slot[slot] || win.slot[slot]->kind != FXT_KIND_KLINE) return;
  const formula_instance* f = win.slot[slot];
  const int T = targetWindow >= 0 ? targetWindow : window;
  if (T >= m_windowCount) return;
  const bool overlay = std::strncmp(f->name, "OVERLAPK", sizeof f->name) == 0;
  const bar_record* bars = f->barBuffer.data();
  const int N = std::min(m_barCount, (int)f->barBuffer.size());
  const int first = m_firstShown;
  int n = N > 0 ? std::min(m_lastShown, N - 1) - first + 1 : 0;
  n = std::min(n, (int)m_barX.size() - first);
  // Overlaid series are drawn only in mode 0. The counters still move on when nothing is drawn, so
  // the next overlay keeps its colour; a call refused by the checks above does not move them.
  if ((overlay && m_barChartMode != 0) || n <= 0 || first < 0) {
    finish();
    return;
  }
  const int h = (int)(m_barBody / 2);
  const double pitch = m_barBody + m_barGap;
  auto X = [&](int k) { return m_barX[(std::size_t)(first + k)]; };
  auto Y = [&](double v) { return ValueToY(T, v, slot); };
  const int pen = overlay ? m_overlayPen : kPenUp;
  const int saved = dc->SaveDC();
  const COLORREF flat = g_Colors[5];

  // One candle in the shapes of style 0; the pen and brushes are the caller's.
  auto candle = [&](const bar_record& b, int x, int kind, int bodyBrush, bool exact) {
    const int yo = Y(b.open), yh = Y(b.high), yl = Y(b.low), yc = Y(b.close);
    (void)exact;
    if (kind > 0) {
      if (g_SolidUpCandles) {
        fxtdraw::Body(dc, x - h, yc, x + h, yo, bodyBrush);
        Both(dc, x - h, yc, x + h, yc);
        Both(dc, x, yl, x, yh);
      } else {
        // The background fill hides what was drawn earlier behind a hollow candle. The wicks below
        // stop at the body for the same reason, to keep it empty.
        fxtdraw::Body(dc, x - h, yc, x + h, yo, kBrushBack);
        g_DrawKit.DrawFrame(dc, x - h, std::min(yc, yo), x + h, std::max(yc, yo));
        Both(dc, x - h, yc, x + h, yc);
        Both(dc, x, yc, x, yh);
        Both(dc, x, yo, x, yl);
      }
    } else if (kind < 0) {
      fxtdraw::Body(dc, x - h, yc, x + h, yo, bodyBrush);
      Both(dc, x - h, yc, x + h, yc);
      Both(dc, x, yl, x, yh);
    } else {
      // With bodies less than two pixels wide h is 0 and the level line would have no length, so
      // one pixel marks the close.
      if (h > 0) Both(dc, x - h, yc, x + h, yc);
      else dc->SetPixel(x, yc, flat);
      Both(dc, x, yh, x, yl);
    }
  };
  // One US bar: the high-low line with the open and close ticks.
  auto usBar = [&](const bar_record& b, int x, bool level) {
    const int yo = Y(b.open), yh = Y(b.high), yl = Y(b.low), yc = Y(b.close);
    Seg(dc, x, yl, x, yh);
    // Open is the tick on the left, close the one on the right. A level bar without room for ticks
    // gets a single pixel instead.
    if (!level || h > 0) {
      Seg(dc, x - h, yo, x, yo);
      Seg(dc, x, yc, x + h, yc);
    } else {
      dc->SetPixel(x, yc, flat);
    }
  };
  // The close line (styles 2 and 3), gap bars breaking it.
  auto closeLine = [&](int linePen, COLORREF colour, bool colourK) {
    CPen* old = g_DrawKit.SelectPen(dc, linePen);
    for (int k = 0; k < n - 1 && first + k + 1 < N; ++k) {
      const bar_record& a = bars[first + k];
      const bar_record& b = bars[first + k + 1];
      if (IsGapBar(a) || IsGapBar(b)) continue;
      g_DrawKit.DrawLineEx(dc, X(k) - 1, Y(a.close), X(k + 1) - 1, Y(b.close), colour, PS_SOLID, 1);
    }
    if (style == 3) {
      for (int k = 0; k < n && first + k < N; ++k) {
        const bar_record& b = bars[first + k];
        if (IsGapBar(b) || Missing(b.close)) continue;
        // Under a colour formula a close of practically zero gets no dot.
        if (colourK && std::fabs(b.close) <= 0.0001f) continue;
        const int x = X(k), yc = Y(b.close);
        // Below a pitch of 6 pixels full circles would run into each other, so a small group of
        // dots is used.
        if (pitch < 6) fxtdraw::FourDots(dc, x, yc, colour);
        else g_DrawKit.DrawCircle(dc, x, yc, &colour, 3);
      }
    }
    g_DrawKit.RestorePen(dc, old);
  };
  auto tower = [&](int w) { DrawTowerLine(dc, bars, N, w); };

  formula_instance* colorK = window == 0 ? ColorKFormula() : nullptr;
  if (m_barChartMode == 2 && window == 0 && slot == 0 && n >= 2) {
    // Point and figure: every bar a column of crosses (rising) or circles.
    const int s = std::max(2, (X(n - 1) - X(0)) / (n - 1));
    const int top = m_windows[0].plot.top, bottom = m_windows[0].plot.bottom;
    for (int k = n - 1; k >= 0; --k) {
      const int i = first + k;
      const bar_record& b = bars[i];
      if (IsGapBar(b)) continue;
      const int yh = ValueToY(T, b.high, 0), yl = ValueToY(T, b.low, 0);
      // Snaps both ends outward to the grid of step s, the high counted from the top and the low
      // from the bottom. With top 20, s 8 and yh 45 the start is 44; with bottom 300 and yl 270
      // the end is 276.
      const int y1 = top + s * ((yh - top) / s), y2 = bottom - s * ((bottom - yl) / s);
      // The very first bar has no predecessor and counts as rising, as does an unchanged close.
      const bool up = i == 0 || b.close + 0.0001f >= bars[i - 1].close;
      const int x = X(k);
      CPen* oldPen = g_DrawKit.SelectPen(dc, up ? kPenUp : kPenDown);
      CBrush* oldBrush = up ? nullptr : g_DrawKit.SelectBrush(dc, kBrushBack);
      // The rows inside the plot (a damaged price would ask for millions).
      int yFrom = y1, yTo = y2;
      // Skips whole steps so that the marks stay on the same grid. With top 20, s 8 and yFrom -100
      // it adds 14 steps and starts at 12.
      if (yFrom < top - s) yFrom += s * ((top - s - yFrom) / s);
      yTo = std::min(yTo, bottom + s);
      for (int y = yFrom; y <= yTo; y += s) {
        if (up) g_DrawKit.DrawCross(dc, x, y, s / 2);
        else g_DrawKit.DrawCircle(dc, x, y, nullptr, s / 2);
      }
      g_DrawKit.RestoreBrush(dc, oldBrush);
      g_DrawKit.RestorePen(dc, oldPen);
    }
  } else if (colorK) {
    // Colour K-lines: every bar in palette colour 16, then again in the
    // colour of each output where that output holds.
    const tag_INDEXINFO* info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(FXT_KIND_COLORK, (long)colorK->number)
                                                : nullptr;
    // Takes no more outputs than the definition lists and the formula has computed.
    const int outputs = info ? std::min<int>({info->lineCount, colorK->lines, 50}) : 0;
    // Compares exactly, without the tolerance of Rising and Falling.
    auto exactKind = [](const bar_record& b) { return b.close > b.open ? 1 : b.close < b.open ? -1 : 0; };
    // Draws the bars once with one pen and brush. With values null it takes each real bar,
    // otherwise only those whose value is present and not zero.
    auto pass = [&](int penSlot, int brushSlot, const float* values) {
      CPen* oldPen = g_DrawKit.SelectPen(dc, penSlot);
      int at = first;   // one output value per real bar from the first visible bar on
      for (int k = 0; k < n; ++k) {
        const bar_record& b = bars[first + k];
        if (IsGapBar(b)) continue;
        // The index moves only on real bars. With first 100 and a gap at k 1, the bar at k 2 reads
        // values[101], not values[102].
        const int idx = at++;
        if (values && (Missing(values[idx]) || std::fabs(values[idx]) <= 0.0001f)) continue;
        const int x = X(k);
        if (style == 1) {
          const int yh = Y(b.high), yl = Y(b.low), yc = Y(b.close);
          if (b.close != b.open) {
            Seg(dc, x - h, yl, x - h, yh);
            Seg(dc, x - h, yc, x + h, yc);
          } else {
            Both(dc, x - h, yl, x - h, yh);
            Both(dc, x - h, yc, x + h, yc);
          }
        } else {
          candle(b, x, exactKind(b), brushSlot, true);
        }
      }
      g_DrawKit.RestorePen(dc, oldPen);
    };
    if (style == 0 || style == 1) {
      // The base coat, pen 40 and brush 29, is entry 16 of the ranges that start at pen 24 and
      // brush 13. It must come first, because the outputs paint over it and a later output covers
      // an earlier one.
      pass(overlay ? m_overlayPen : 40, overlay ? m_overlayBrush : 29, nullptr);
      for (int j = 0; j < outputs; ++j) {
        const float* v = colorK->outputs[j];
        // The pass may read up to index first + n - 1, so an output with a smaller capacity is
        // skipped.
        if (!v || first + n > colorK->capacity) continue;
        const std::int32_t type = info->lines[j].type;   // the output's style is its palette colour
        // The clamp keeps the slots within pens 24 to 40 and brushes 13 to 29. Type 3 gives pen 27
        // and brush 16.
        const int p = std::clamp<int>(type, 0, 16);
        pass(overlay ? m_overlayPen : 24 + p, overlay ? m_overlayBrush : 13 + p, v);
      }
    } else if (style == 2 || style == 3) {
      // Palette entry p belongs to pen 24 + p, so overlay pen 29 means entry 5.
      const COLORREF c = overlay ? CDrawKit::kPalette[std::clamp(m_overlayPen - 24, 0, 16)] : g_Colors[3];
      closeLine(pen, c, true);
    } else if (style == 4) {
      tower(0);
    }
  } else if (style == 0 || style == 1) {
    // Three passes: rising bars, falling bars, then the rest.
    std::vector<std::uint8_t> drawn((std::size_t)n, 0);
    // One pen is selected per pass. Later passes lie on top where candles overlap, so level bars
    // end up above falling ones and those above rising ones.
    for (int passNo = 0; passNo < 3; ++passNo) {
      const int passPen = overlay ? m_overlayPen : passNo == 0 ? kPenUp : passNo == 1 ? kPenDown : kPenFlat;
      CPen* oldPen = g_DrawKit.SelectPen(dc, passPen);
      for (int k = 0; k < n; ++k) {
        const bar_record& b = bars[first + k];
        if (IsGapBar(b) || drawn[(std::size_t)k]) continue;
        // The last pass takes whatever is left; the drawn flags keep it from repeating bars of the
        // first two.
        const bool take = passNo == 0 ? Rising(b) : passNo == 1 ? Falling(b) : true;
        if (!take) continue;
        drawn[(std::size_t)k] = 1;
        const int x = X(k);
        if (style == 1) {
          usBar(b, x, passNo == 2);
        } else {
          const int brush = overlay ? m_overlayBrush : passNo == 0 ? kBrushUp : kBrushDown;
          candle(b, x, passNo == 0 ? 1 : passNo == 1 ? -1 : 0, brush, false);
        }
      }
      g_DrawKit.RestorePen(dc, oldPen);
    }
  } else if (style == 2 || style == 3) {
    const COLORREF c = overlay ? CDrawKit::kPalette[std::clamp(m_overlayPen - 24, 0, 16)] : g_Colors[3];
    closeLine(pen, c, false);
  } else if (style == 4) {
    tower(window);
  }

  // Marks along the selected series: every sixth bar, 40 pixels apart at least.
  const fxt_selection& sel = m_selection;
  // A selected K-line is marked only when its own slot is drawn, while a selected colour formula
  // puts the marks on a series drawn in its window. Drawing into a different target window adds
  // none.
  if (sel.active && sel.window == window && (targetWindow < 0 || targetWindow == window) &&
      ((sel.kind == FXT_KIND_KLINE && sel.slot == slot) || sel.kind == FXT_KIND_COLORK)) {
    CBrush* mark = g_DrawKit.GetBrush(overlay ? kBrushGrey : kBrushFlat);
    // Far enough to the left that the first real bar tested passes the distance check.
    int last = -100000;
    for (int k = 0; k < n; k += 6) {
      const bar_record& b = bars[first + k];
      if (IsGapBar(b)) continue;
      const int x = X(k);
      // With bars 8 pixels apart the sixth one is 48 pixels on and gets a mark. At 5 pixels it is
      // only 30 on, so every twelfth bar is marked.
      if (x <= last + 40) continue;
      const int yc = Y(b.close);
      RECT r{x - 2, yc - 2, x + 2, yc + 2};
      if (mark) dc->FillRect(&r, mark);
      last = x;
    }
    m_selection.marksDrawn = 1;
  }
  dc->RestoreDC(saved);
  finish();
}
