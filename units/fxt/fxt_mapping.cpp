// The analysis chart's coordinates: the window layout, the bar layout and
// scrolling, the value ranges of instances and windows, values to y and back,
// x to bars, and the price-axis ticks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/calc_engine.h"
#include "common/trading_time.h"
#include "units/fxt/fxt_unit.h"

namespace {

// Start values of the searches for a highest and lowest value. A range still within 1 of them
// means no value was found, and the later steps test for exactly that.
constexpr double kMaxStart = -99999999.0;
constexpr double kMinStart = 999999999999.0;

// Only a bar whose bytes are all 0x7A is a gap. A zeroed bar is not one and would pull a range's
// minimum down to 0.
bool IsGapBar(const bar_record& b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&b);
  for (std::size_t i = 0; i < sizeof b; ++i)
    if (p[i] != 0x7A) return false;
  return true;
}

// Infinities are refused as well as the engine's missing value: one of them would become the
// maximum and ruin the scale.
bool Missing(float v) { return IsZeltarMissing(v) || !std::isfinite(v); }


int PlotHeight(const window_record& w) { return w.plot.bottom - w.plot.top; }

}  // namespace

// m_ratios[n] holds the lower edge of each of n windows as a share of the height, so a window
// starts where the one before ends. With a height of 400 and ratios 0.75 and 1, the frames cover 0
// to 300 and 300 to 400.
void CFxtUnit::LayoutWindows() {
  RECT area = localRect;
  area.right -= kFxtPriceAxisWidth;
  // A multi-chart cell has no time axis: its windows take the full height.
  if (!IsMultiChart()) area.bottom -= kFxtTimeAxisHeight;
  const int n = std::clamp(m_windowCount, 1, kFxtMaxWindows);
  const int h = area.bottom - area.top;
  for (int i = 0; i < n; ++i) {
    window_record& w = m_windows[i];
    const double r0 = i == 0 ? 0.0 : m_ratios[n][i - 1];
    const double r1 = m_ratios[n][i];
    w.frame = RECT{area.left, area.top + (int)(h * r0), area.right, area.top + (int)(h * r1)};
    w.plot = w.frame;
    if (IsMultiChart()) {
      // Room for the header line above the K-line; no title lines.
      w.plot.top += i == 0 ? 22 : 2;
      w.plot.bottom -= 2;
    } else if (i == 0) {
      w.plot.top += g_FxtPointInfo ? 20 : 36;
      w.plot.bottom -= 12;
    } else {
      w.plot.top += 20;
      w.plot.bottom -= 2;
    }
    // In a very low frame the margins exceed the height; the plot then has height zero, not a
    // negative one that would turn the scale around.
    if (w.plot.bottom < w.plot.top) w.plot.bottom = w.plot.top;
  }
  m_layoutDirty = 0;
}

// Gives every bar in the buffer an x, not just the shown ones; bars before m_firstShown mostly get
// negative values, which the x searches rely on. With body 6, gap 2 and first bar 10, bar 10 is at
// 3, bar 12 at 19 and bar 9 at -5.
void CFxtUnit::ComputeX() {
  const double c = m_barBody + m_barGap;
  if ((int)m_barX.size() < m_barCount) m_barX.assign((std::size_t)m_barCount, 0);
  for (int i = 0; i < m_barCount; ++i) {
    if (i >= m_firstShown) m_barX[i] = (int)(c * (i - m_firstShown) + m_barBody / 2);
    else m_barX[i] = (int)(m_barBody / 2 - c * (m_firstShown - i));
  }
}

// Divides the width into m_wantedBars slots and leaves three of them empty when the newest bar is
// in view. For 800 pixels and 100 wanted bars a slot is 8 wide, and 97 bars are shown at the end.
int CFxtUnit::LayoutBars(int ranges, int keep) {
  const int W = RectWidth(localRect) - kFxtPriceAxisWidth;
  const bool atEnd = m_lastShown >= m_barCount - 1;
  m_shownBars = std::max(0, atEnd ? m_wantedBars - 3 : m_wantedBars);
  double c = m_wantedBars > 0 ? double(W) / m_wantedBars : double(W);
  // With fewer bars than slots all are shown, and the slot width still comes from the wanted
  // number, capped at 48 pixels so that a handful of bars does not become huge.
  if (m_barCount < m_wantedBars) {
    m_shownBars = m_barCount;
    m_lastShown = std::max(m_barCount - 1, 0);
    c = std::min(c, 48.0);
  }
  // A slot of 8 splits into body 6 and gap 2, one of 40 into 30 and 10. Below 3 pixels the body is
  // at most one pixel and the gap takes what is left, down to zero.
  if (c >= 3) {
    m_barGap = std::max(0.25 * c, 2.0);
    m_barBody = c - m_barGap;
  } else {
    m_barBody = std::min(c, 1.0);
    m_barGap = std::max(c - m_barBody, 0.0);
  }
  if (m_lastShown > m_barCount - 1) m_lastShown = std::max(m_barCount - 1, 0);
  m_firstShown = m_lastShown - m_shownBars + 1;
  // A view reaching before bar 0 is pushed right by the overshoot. With 500 bars, 97 shown and the
  // last at 20, the first would be -76; the view becomes 0 to 96.
  if (m_firstShown < 0) {
    m_lastShown = std::min(m_barCount - 1, m_lastShown - m_firstShown);
    m_firstShown = 0;
    m_shownBars = m_lastShown + 1;
  }
  // The cursor is found again by its date, because its old index may now belong to another bar.
  // Without a match the view stays as laid out above.
  if (!keep && m_cursorBar >= 0 && m_barCount > 0) {
    // The remembered bar is looked up among all bars of the buffer.
    int o = -1;
    const bar_record* b = Bars();
    for (int i = m_barCount - 1; i >= 0; --i)
      if (b[i].date == m_cursorDate) {
        o = i;
        break;
      }
    if (o >= 0) {
      // The bar is centred if there is room on both sides, otherwise the view rests against the
      // nearer end. With 500 bars and 97 shown, h is 49: bar 200 gives first bar 151, bar 480
      // gives 403 and bar 10 gives 0.
      const int h = (m_shownBars + 1) / 2;
      if (o >= h && o + h < m_barCount) m_firstShown = o - h;
      else if (o >= h) m_firstShown = std::max(0, m_barCount - m_shownBars);
      else if (o + h < m_barCount) m_firstShown = 0;
      m_cursorBar = o;
      if (!m_keyCursor) m_keyBar = m_firstShown;
      m_lastShown = m_firstShown + m_shownBars - 1;
    }
  }
  if (m_barCount <= 0) {
    m_firstShown = m_lastShown = 0;
    m_shownBars = 0;
  }
  ComputeX();
  // The order matters: instance ranges need the final shown bars, and window ranges are built from
  // the instance ranges.
  for (formula_instance* f = m_head; f; f = f->next) ComputeFormulaRange(f, m_firstShown);
  if (ranges)
    for (int w = 0; w < m_windowCount; ++w) ComputeWindowRange(w);
  return 1;
}

// A negative delta goes to older bars, a positive one to newer. Returns 0 when the view cannot
// move, and then nothing is recomputed.
int CFxtUnit::ScrollBars(int delta, int ranges) {
  if (m_barX.empty() || delta == 0 || m_barCount <= 0) return 0;
  if (delta < 0) {
    if (m_firstShown == 0) return 0;
    const int nf = std::max(m_firstShown + delta, 0);
    m_lastShown += nf - m_firstShown;
    m_firstShown = nf;
    // Leaving the newest end, the view first fills its spare slots. With 500 bars, 100 wanted and
    // 403 to 499 shown, a step of -1 gives 402 to 499, so the last bar stays until 100 are shown.
    if (m_barCount >= m_wantedBars && m_shownBars < m_wantedBars) {
      m_lastShown = std::min(m_wantedBars + m_lastShown - m_shownBars, m_barCount - 1);
      m_shownBars = m_lastShown - m_firstShown + 1;
    }
  } else {
    if (m_lastShown >= m_barCount - 1) return 0;
    const int nf = std::min(m_firstShown + delta, m_barCount - m_shownBars);
    m_lastShown += nf - m_firstShown;
    m_firstShown = nf;
    // Reaching the end drops three bars on the left: from 399 to 498 with 100 wanted, one step
    // forward ends at 403 to 499.
    if (m_lastShown >= m_barCount - 1) {
      // The newest bar is shown again: keep the three spare slots at the right.
      m_lastShown = m_barCount - 1;
      m_shownBars = std::max(1, std::min(m_barCount, m_wantedBars - 3));
      m_firstShown = std::max(0, m_lastShown - m_shownBars + 1);
    }
  }
  ComputeX();
  for (formula_instance* f = m_head; f; f = f->next) ComputeFormulaRange(f, m_firstShown);
  if (ranges)
    for (int w = 0; w < m_windowCount; ++w) ComputeWindowRange(w);
  return 1;
}

// Finds the highest and lowest value of one instance from bar first to m_lastShown. If nothing is
// found the start values stay, for the callers to recognise. The entries in extremes are offsets
// from first, so they are out of date once the view moves.
int CFxtUnit::ComputeFormulaRange(formula_instance* f, int first) {
  if (!f || first < 0) return 0;
  f->max = kMaxStart;
  f->min = kMinStart;
  const int last = std::min(m_lastShown, m_barCount - 1);
  if (f->kind == FXT_KIND_KLINE || f->kind == FXT_KIND_SPECIAL) {
    if (f->barBuffer.empty()) return 1;
    const int n = std::min<int>(last, (int)f->barBuffer.size() - 1);
    for (int d = first; d <= n; ++d) {
      const bar_record& b = f->barBuffer[d];
      if (IsGapBar(b)) continue;
      // The strict comparison keeps the earliest of several equal highs in extremes[0]; lows do
      // the same in extremes[4].
      if (b.high > f->max) {
        f->max = b.high;
        f->extremes[0] = (std::int16_t)(d - first);
      }
      if (b.low < f->min) {
        f->min = b.low;
        f->extremes[4] = (std::int16_t)(d - first);
      }
    }
    if (f->kind == FXT_KIND_KLINE) {
      f->highCount = f->lowCount = 1;
      for (int d = first; d <= n; ++d) {
        const bar_record& b = f->barBuffer[d];
        if (IsGapBar(b)) continue;
        if (std::fabs(b.high - f->max) < 0.0001 && f->highCount < 4) f->extremes[f->highCount++] = (std::int16_t)(d - first);
        if (std::fabs(b.low - f->min) < 0.0001 && f->lowCount < 4) f->extremes[4 + f->lowCount++] = (std::int16_t)(d - first);
      }
    }
    return 1;
  }
  if (f->kind != FXT_KIND_INDEX || !f->outputs[0]) return 1;
  const int bc = m_barCount;
  auto take = [&](float v, bool mx, bool mn) {
    if (Missing(v)) return;
    if (mx && v > f->max) f->max = v;
    if (mn && v < f->min) f->min = v;
  };
  const tag_INDEXINFO* info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(FXT_KIND_INDEX, (long)f->number) : nullptr;
  for (int d = first; d <= last; ++d) {
    // With this flag only the first output sets the range; the other lines are ignored.
    if (f->flags & 0x400) {
      take(f->outputs[0][d], true, true);
      continue;
    }
    for (int i = 0; i < f->lines && i < 50; ++i) {
      const float* o = f->outputs[i];
      if (!o) continue;
      const std::int32_t type = info ? info->lines[i].type : 0;
      // A line that is not drawn must not stretch the range.
      if (type == ZELTAR_LINE_NODRAW) continue;
      // Each output is a row of blocks of m_barCount values, with the line's code at the start of
      // the seventh. For 500 bars, bar 20 is at 20, 520 and 1020 and the code at 3000. The outputs
      // must therefore be laid out for the current bar count, or these reads hit other values.
      float cf = o[6 * bc];
      int code = (!Missing(cf) && cf >= 0 && cf <= 9999) ? (int)(cf + 0.5f) : 0;
      // The code decides which blocks carry drawn values. Case 1 takes the maximum from the first
      // block and the minimum from the third; cases 3 and 4 use the second block alone.
      switch (code) {
        case 1: take(o[d], true, false); take(o[2 * bc + d], false, true); break;
        case 2: take(o[bc + d], true, true); take(o[2 * bc + d], true, true); break;
        case 5: take(o[d], true, true); take(o[2 * bc + d], true, true); break;
        case 3:
        case 4: take(o[bc + d], true, true); break;
        default:
          take(o[d], true, true);
          // Volume sticks stand on zero, so zero has to be in the range: values from 300 to 500
          // give 0 to 500.
          if (type == ZELTAR_LINE_VOLSTICK) take(0.f, true, true);
          break;
      }
    }
  }
  return 1;
}

// Joins the instance ranges into the window's range and scale, so ComputeFormulaRange must have
// run for the current view. Besides slot 0 only K-lines and indexes with flag 1 take part; other
// slots are stretched over their own range in ValueToY.
int CFxtUnit::ComputeWindowRange(int wi) {
  if (wi < 0 || wi >= kFxtMaxWindows) return 0;
  window_record& w = m_windows[wi];
  if (w.slotCount == 0 || !w.slot[0]) return 0;
  formula_instance* s0 = w.slot[0];
  double mx = s0->max, mn = s0->min;
  // An index with one of these flags in the first slot shares the scale of the main bars, so their
  // range is included.
  if (s0->kind == FXT_KIND_INDEX && (s0->flags & 0x1c) && m_head) {
    mx = std::max(mx, m_head->max);
    mn = std::min(mn, m_head->min);
  }
  for (int i = 1; i < w.slotCount; ++i) {
    formula_instance* f = w.slot[i];
    if (!f) continue;
    const bool kline = f->kind == FXT_KIND_KLINE;
    const bool mainInd = f->kind == FXT_KIND_INDEX && (f->flags & 1);
    if (!kline && !mainInd) continue;
    // On the percentage axis other K-lines are compared by their change, not their price;
    // ComputePercentRange adds them.
    if (kline && m_axisMode == 3) continue;
    if (std::fabs(f->max - kMaxStart) > 1) mx = std::max(mx, f->max);
    if (std::fabs(f->min - kMinStart) > 1) mn = std::min(mn, f->min);
  }
  // Without any value the start values stay in the window and the scale is 0, which
  // ComputeAxisTicks takes as no axis.
  if (std::fabs(mx - kMaxStart) <= 1 || std::fabs(mn - kMinStart) <= 1) {
    w.max = w.shownMax = mx;
    w.min = w.shownMin = mn;
    w.scale = w.shownScale = 0;
    return 1;
  }
  // Leaves 2% of room below the lowest value: 10 to 20 becomes 9.8 to 20.
  mn = mn - (mx - mn) * 0.02;
  if (mx - mn > -1 && mx - mn < 2) {
    // Narrow ranges are judged against the price level. For 10.20 to 10.21, s is 20 and the limit
    // 0.02, so the range counts as too flat; 10.2 to 10.5 is left alone.
    const double s = std::fabs(std::trunc(mx)) + std::fabs(std::trunc(mn));
    if (s >= 2000) {
      mx = (mx + mn) / 2 + 1;
      mn = (mx + mn) / 2 - 1;
    } else if (mx - mn < 0.001 * s) {
      const double e = std::max(0.0005 * s, 0.0001);
      mx = (mx + mn) / 2 + e;
      mn = (mx + mn) / 2 - e;
    }
  }
  const int ph = PlotHeight(w);
  // Keeps the division for the scale away from zero when all values are equal.
  if (mx - mn <= 0.0001) {
    mx += 0.00001;
    mn -= 0.00001;
  }
  w.max = mx;
  w.min = mn;
  w.scale = ph / (mx - mn);
  // The shown values stay linear, in prices. On the logarithmic axis max, min and scale are
  // overwritten with logarithms below, while the ticks still work from the shown ones.
  w.shownMax = w.max;
  w.shownMin = w.min;
  w.shownScale = w.scale;
  m_percentFits = 0;
  if (wi == 0) {
    if (m_axisMode == 3 && m_barCount > 0 && m_head) {
      const double c = Bars()[m_firstShown].close;
      m_percentFits = (mx != 0 && std::fabs(mx - c) * 100 / mx < 10 && std::fabs(mn - c) * 100 / mx < 10) ? 1 : 0;
      ComputePercentRange(0);
    } else if (m_axisMode == 4) {
      // The floor of 0.0001 keeps zero and negative values out of the logarithm. A range of 10 to
      // 100 becomes 1 to 2, so a plot of 300 pixels gives 300 pixels for each factor of ten.
      double lmx = std::log10(std::max(mx, 0.0001)), lmn = std::log10(std::max(mn, 0.0001));
      if (lmx - lmn > 0.0001) {
        w.scale = ph / (lmx - lmn);
      } else {
        if (lmn > lmx) lmx = lmn + 0.0001;
        lmx += 0.00001;
        lmn -= 0.00001;
      }
      w.max = lmx;
      w.min = lmn;
    }
  }
  return 1;
}

// Measures each K-line against its own first open in view and converts the extremes to main prices
// with 1% to spare. If another security opens at 50 and reaches 60 while the main one opens at 10,
// the top is 12 * 1.01 = 12.12. The window is only ever widened here.
void CFxtUnit::ComputePercentRange(int wi) {
  window_record& w = m_windows[wi];
  double hi = -99999, lo = 99999;
  const int last = std::min(m_lastShown, m_barCount - 1);
  for (int s = 0; s < w.slotCount; ++s) {
    formula_instance* f = w.slot[s];
    if (!f || f->kind != FXT_KIND_KLINE || f->barBuffer.empty()) continue;
    double O = 0;
    for (int d = m_firstShown; d <= last && d < (int)f->barBuffer.size(); ++d)
      if (!IsGapBar(f->barBuffer[d])) {
        O = f->barBuffer[d].open;
        break;
      }
    if (O < 0.0001) continue;
    for (int d = m_firstShown; d <= last && d < (int)f->barBuffer.size(); ++d) {
      const bar_record& b = f->barBuffer[d];
      if (IsGapBar(b)) continue;
      hi = std::max(hi, (b.high - O) / O);
      lo = std::min(lo, (b.low - O) / O);
    }
  }
  const double O0 = m_barCount > 0 ? Bars()[m_firstShown].open : 0;
  if (O0 < 0.0001) return;
  if (hi > -99999) {
    const double top = (hi + 1) * O0 * 1.01;
    if (top > w.shownMax) w.max = w.shownMax = top;
  }
  if (lo < 99999) {
    const double bottom = (lo + 1) * O0 * 0.99;
    if (bottom < w.shownMin) w.min = w.shownMin = bottom;
  }
  const int ph = PlotHeight(w);
  if (w.shownMax - w.shownMin > 0.0001) w.scale = w.shownScale = ph / (w.shownMax - w.shownMin);
  m_highPct = w.shownMax / O0 - 1;
  m_lowPct = w.shownMin / O0 - 1;
  m_pctScale = m_highPct - m_lowPct > 1e-9 ? ph / (m_highPct - m_lowPct) : 0;
}

// Places a value by its change from the base of its own slot, so 55 on a base of 50 and 11 on a
// base of 10 share one y. Slots other than an added K-line use the main bars' first shown open.
int CFxtUnit::PercentValueToY(int wi, double v, int slot) const {
  const window_record& w = m_windows[wi];
  if (m_barCount <= 0 || !m_head || m_head->barBuffer.empty()) return w.plot.bottom;
  double base = Bars()[m_firstShown].open;
  const formula_instance* f = slot > 0 && slot < w.slotCount ? w.slot[slot] : nullptr;
  if (f && f->kind == FXT_KIND_KLINE) {
    for (int d = m_firstShown; d < m_barCount && d < (int)f->barBuffer.size(); ++d)
      if (!IsGapBar(f->barBuffer[d])) {
        base = f->barBuffer[d].open;
        break;
      }
  }
  // A base this small has no percentages: the linear mapping takes over.
  if (base < 0.0001) {
    const double off = (v - w.shownMin) * w.shownScale;
    if (off <= -10000000 || off >= 10000000) return 0;
    return (int)(w.plot.bottom - off + 0.5);
  }
  return (int)(w.plot.bottom - m_pctScale * ((v - base) / base - m_lowPct) + 0.5);
}

// Returns 0 for a bad window or slot and for an offset too large for an int; 0 can also be a real
// y, so callers cannot tell the cases apart.
int CFxtUnit::ValueToY(int wi, double v, int slot) const {
  if (wi < 0 || wi >= kFxtMaxWindows) return 0;
  const window_record& w = m_windows[wi];
  if (slot < 0 || slot >= w.slotCount || !w.slot[slot] || !w.slot[0]) return 0;
  const formula_instance* f = w.slot[slot];
  double off;
  if (IsMultiChart() && wi == 1) {
    // The indicator window of a multi-chart cell: every slot on the window's own range.
    const double s = f->max - f->min > 0.0001 && std::fabs(f->max - kMaxStart) > 1 && w.max - w.min > 0
                         ? PlotHeight(w) / (w.max - w.min)
                         : 1;
    off = (v - w.min) * s;
    if (off <= -10000000 || off >= 10000000) return 0;
    return (int)(w.plot.bottom - off + 0.5);
  }
  if (wi == 0 && m_axisMode == 3) return PercentValueToY(wi, v, slot);
  const bool mainScale = wi == 0 && (slot == 0 || (f->kind == FXT_KIND_INDEX && (f->flags & 1)));
  if (mainScale) {
    if (m_axisMode == 4) off = (std::log10(std::max(v, 0.0001)) - w.min) * w.scale;
    else off = (v - w.shownMin) * w.shownScale;
  } else if (slot == 0) {
    off = (v - w.min) * w.scale;
  } else {
    // Any other slot fills the plot with its own range, its maximum at the top. A flat or empty
    // one falls back to one pixel per unit.
    const double d = f->max - f->min;
    const double s = d > 0.0001 && std::fabs(f->max - kMaxStart) > 1 ? PlotHeight(w) / d : 1;
    off = (v - f->min) * s;
  }
  if (off <= -10000000 || off >= 10000000) return 0;
  return (int)(w.plot.bottom - off + 0.5);
}

// Inverse of the main scale only; it does not fit slots drawn on a range of their own. With bottom
// 300, shown scale 20 and shown minimum 10, y 200 gives 15. The window index is not checked.
double CFxtUnit::YToValue(int wi, int y) const {
  const window_record& w = m_windows[wi];
  if (wi == 0 && m_axisMode == 4) return w.scale != 0 ? std::pow(10.0, (w.plot.bottom - y) / w.scale + w.min) : 0;
  return w.shownScale != 0 ? (w.plot.bottom - y) / w.shownScale + w.shownMin : w.shownMin;
}

// Returns an offset from m_firstShown, negative for a bar left of the view. Each bar owns half a
// slot on both sides: with slots of 8 and the first bar at 3, x 6 gives 0 and x 7 gives 1. Beyond
// the last shown bar its offset is returned.
int CFxtUnit::XToShownBar(int x) const {
  if (m_barX.empty() || m_barCount <= 0) return 0;
  const double half = (m_barBody + m_barGap) / 2;
  const int x0 = m_barX[m_firstShown];
  if (x < 1) {
    if (std::abs(x - x0) <= half) return 0;
    for (int i = m_firstShown - 1; i >= 0; --i)
      if (x >= m_barX[i] - half && x < m_barX[i] + half) return i - m_firstShown;
    return 0;
  }
  if (x < x0 + half) return 0;
  for (int k = 1; m_firstShown + k <= m_lastShown; ++k) {
    const int i = m_firstShown + k;
    if (x >= m_barX[i - 1] + half && x < m_barX[i] + half) return k;
  }
  return m_lastShown - m_firstShown;
}

// Returns an index into all bars, unlike XToShownBar, and may go past m_lastShown into the spare
// slots' side, up to the newest bar.
int CFxtUnit::XToBar(int x) const {
  if (m_barX.empty() || m_barCount <= 0) return 0;
  const double half = (m_barBody + m_barGap) / 2;
  if (x > 0) {
    for (int i = m_firstShown; i < m_barCount; ++i)
      if (x <= m_barX[i] + half) return i;
    return m_barCount - 1;
  }
  for (int i = m_firstShown - 1; i >= 0; --i)
    if (x >= m_barX[i] - half) return i;
  return 0;
}

// Day and longer bars match the last bar at or before t, minute bars only an exact time. With
// dates 100, 200 and 300, t 250 gives index 1 for day bars but -1 for minute bars. The day search
// needs ascending dates.
int CFxtUnit::FindBarByTime(int t) const {
  if (m_barCount <= 0) return -1;
  const bar_record* b = Bars();
  const bool dayLike = m_period == 4 || m_period == 5 || m_period == 6 || m_period >= 9;
  if (dayLike) {
    if (t < b[0].date) return -1;
    for (int i = 0; i + 1 < m_barCount; ++i)
      if (b[i].date <= t && t < b[i + 1].date) return i;
    return m_barCount - 1;
  }
  for (int i = 0; i < m_barCount; ++i)
    if (b[i].date == t) return i;
  return -1;
}

// Any negative k means the bar just before the view; a k too large is held at the last shown bar.
// Without bars the point is 0, 0.
POINT CFxtUnit::ShownBarToPoint(int k) const {
  POINT p{0, 0};
  if (m_barCount <= 0 || m_barX.empty()) return p;
  int i;
  if (k < 0) i = std::max(0, m_firstShown - 1);
  else i = std::min({m_firstShown + k, m_lastShown, m_barCount - 1});
  p.x = m_barX[i];
  p.y = ValueToY(0, Bars()[i].close, 0);
  return p;
}

void CFxtUnit::ComputeAxisTicks(int wi) {
  window_record& w = m_windows[wi];
  w.labelCount = 0;
  w.axisValid = 0;
  if (std::fabs(w.shownMax - kMaxStart) <= 1 || std::fabs(w.shownMin - kMinStart) <= 1) return;
  const int fh = w.frame.bottom - w.frame.top;
  if (fh < 1) return;
  // The divisor grows with the values: 2500000 gives t = 250 and so a unit of 100.
  const double t = std::trunc(std::max(std::fabs(w.shownMax), std::fabs(w.shownMin)) * 0.0001);
  if (t < 10) w.axisUnit = 0;
  else if (t >= 1000000) w.axisUnit = 1000000;
  else if (t >= 100000) w.axisUnit = 100000;
  else if (t >= 10000) w.axisUnit = 10000;
  else if (t >= 1000) w.axisUnit = 1000;
  else if (t >= 100) w.axisUnit = 100;
  else w.axisUnit = 10;
  // The range is extended to the values at the plot's edges, since the window's own range may end
  // inside them.
  const double top = std::max(w.shownMax, YToValue(wi, w.plot.top));
  const double bottom = std::min(w.shownMin, YToValue(wi, w.plot.bottom));
  const double range = top - bottom;
  if (range < 0.0001) return;
  w.axisValid = 1;
  double f, c;
  if (range > 100) {
    f = 10;
    while (range / (10 * f) > 10) f *= 10;
    c = 0.5;
  } else if (range >= 10) {
    f = 1;
    c = 0.5;
  } else {
    f = 0.1;
    while (range / f < 10) f /= 10;
    c = f / 2;
  }
  // Steps are at least 30 pixels apart. For a range of 250, f is 10: a frame 400 high takes step
  // 20 (32 pixels), one 200 high takes 50, and one 100 high takes 100.
  double step = 2 * f;
  if (fh * step / range < 30) {
    step = 5 * f;
    for (int m = 2; fh * step / range < 30 && m < 100000; ++m) step = 5 * f * m;
  }
  // The first tick is a multiple of the step not below the shown minimum: 9.85 with step 0.2 gives
  // 9.8, which is too low, so 10. Zero is passed over too: from 0 with step 20 the first tick is
  // 20.
  const double F = step * std::trunc((c + w.shownMin) / step);
  w.firstTick = (w.shownMin <= F && F >= 0.0001) ? F : F + step;
  w.tickStep = step;
  w.tickRange = range;
}

// Run this after the window ranges are computed, as the ticks are derived from them.
void CFxtUnit::ComputeAllAxisTicks() {
  for (int w = 0; w < m_windowCount; ++w) ComputeAxisTicks(w);
}

