// Placed and cancelled orders, active trades and trade counts of the third pane.
#include "units/zst/l2_layers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/draw_kit.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"

namespace {
// Draws kinds 6 to 11 by reading floats and counters at fixed byte offsets inside the records.
// SetData supplies the records and SetRange the value range of one kind; ValueToY scales values
// into the pane, and Draw answers 0 until both are usable. Kinds 6 and 7 read flow records, while
// kinds 8 to 11 read order records and share DrawTradePair. SetData stores the pointer without
// copying, so the records must stay alive and in place for as long as Draw may run.
float F32(const void* base, int offset) {
  float v;
  // Offsets such as 22 or 26 are not multiples of 4, so the bytes are copied instead of being read
  // through a float pointer.
  std::memcpy(&v, (const unsigned char*)base + offset, sizeof v);
  return v;
}
std::uint32_t U32Sum(const void* base, int a, int b) {
  std::uint32_t x, y;
  std::memcpy(&x, (const unsigned char*)base + a, 4);
  std::memcpy(&y, (const unsigned char*)base + b, 4);
  return x + y;
}
}  // namespace

double TradeSeriesA(const minute_order_record& r, int kind) {
  switch (kind) {
    case 8: return F32(&r, 2);
    case 9: return (double)F32(&r, 22) + F32(&r, 30);
    case 10: return U32Sum(&r, 62, 70);
    case 11: return U32Sum(&r, 82, 90);
    default: return 0;
  }
}
double TradeSeriesB(const minute_order_record& r, int kind) {
  switch (kind) {
    case 8: return F32(&r, 6);
    case 9: return (double)F32(&r, 26) + F32(&r, 34);
    case 10: return U32Sum(&r, 66, 74);
    case 11: return U32Sum(&r, 86, 94);
    default: return 0;
  }
}

int CZstPairLayer::SetData(const void* recs, int count) {
  records = recs;
  recordCount = count;
  return 1;
}

// A kind the layer does not serve is ignored, since its index would fall outside the two-element
// arrays.
void CZstPairLayer::SetRange(double max, double min, int kind) {
  if (!Serves(kind)) return;
  m_max[kind - m_firstKind] = max;
  m_min[kind - m_firstKind] = min;
}

int CZstPairLayer::ValueToY(double v, int kind) const {
  if (!Serves(kind)) return top + height;
  const double mx = m_max[kind - m_firstKind], mn = m_min[kind - m_firstKind];
  // A flat, tiny or inverted range puts the value on the bottom edge, which also keeps the
  // division below away from zero.
  if (mx - mn < 0.9999) return top + height;
  // With top 100, height 50 and range 0..200, the value 50 gives 137.5, cut to 137. Values outside
  // the range are not clamped and land outside the pane.
  return (int)(top + height - (v - mn) * height / (mx - mn));
}

int CZstPairLayer::CanDraw(int kind) const {
  if (!records || recordCount <= 0 || slotCount <= 0) return 0;
  if (Serves(kind) && RangeMax(kind) - RangeMin(kind) < 0.9999) return 0;
  return 1;
}

int CZstTocCsLayer::Draw(CDC* dc, int kind) {
  if (!CanDraw(kind)) return 0;
  if (!Serves(kind)) return 1;
  const auto* r = (const minute_flow_record*)records;
  const int first = std::max(0, firstIndex);
  if (kind == 6) {
    for (int i = first + 1; i < recordCount; ++i) {
      // The segment ending at record 1 takes both ends from record 1, so it is level and record
      // 0's own values never enter these lines.
      const int p = i == 1 ? 1 : i - 1;
      g_DrawKit.DrawLineEx(dc, IndexToX(i - 1), ValueToY(F32(&r[p], 22), 6), IndexToX(i), ValueToY(F32(&r[i], 22), 6),
                           g_Colors[12], PS_SOLID, 1);
      g_DrawKit.DrawLineEx(dc, IndexToX(i - 1), ValueToY(-F32(&r[p], 30), 6), IndexToX(i),
                           ValueToY(-F32(&r[i], 30), 6), g_Colors[13], PS_SOLID, 1);
    }
    // The bars start at half height, which is the zero level when the range is symmetric, such as
    // -500..500.
    const int mid = top + height / 2;
    for (int i = first; i < recordCount; ++i) {
      const int x = IndexToX(i);
      g_DrawKit.DrawLineEx(dc, x, ValueToY(F32(&r[i], 26), 6), x, mid, g_Colors[3], PS_SOLID, 1);
      g_DrawKit.DrawLineEx(dc, x, ValueToY(-F32(&r[i], 34), 6), x, mid, g_Colors[4], PS_SOLID, 1);
    }
    return 1;
  }
  if (recordCount <= first) return 1;
  CPen* old = g_DrawKit.SelectPen(dc, 12);
  for (int series = 0; series < 2; ++series) {
    const int off = series == 0 ? 26 : 34;
    if (series == 1) g_DrawKit.SelectPen(dc, 13);
    // The running total starts at the first shown record, not at record 0: values 5, 3, -2 plot as
    // 5, 8, 6.
    double sum = F32(&r[first], off);
    for (int i = first + 1; i < recordCount; ++i) {
      const double next = sum + F32(&r[i], off);
      DrawLine(dc, IndexToX(i - 1), ValueToY(sum, 7), IndexToX(i), ValueToY(next, 7));
      sum = next;
    }
  }
  g_DrawKit.RestorePen(dc, old);
  return 1;
}

namespace {
// The shared drawing of kinds 8 to 11.
int DrawTradePair(const CZstPairLayer& L, CDC* dc, int kind) {
  const auto* r = (const minute_order_record*)L.records;
  const int first = std::max(0, L.firstIndex);
  if (L.recordCount <= first) return 1;
  std::vector<double> a((size_t)L.recordCount), b((size_t)L.recordCount);
  double ca = TradeSeriesA(r[first], kind), cb = TradeSeriesB(r[first], kind);
  for (int i = first; i < L.recordCount; ++i) {
    const double va = TradeSeriesA(r[i], kind), vb = TradeSeriesB(r[i], kind);
    // A value below 0.0001 repeats the last usable one, so 3, 0, 5 plots as 3, 3, 5 instead of
    // dropping to zero.
    if (va >= 0.0001) ca = va;
    if (vb >= 0.0001) cb = vb;
    a[(size_t)i] = ca;
    b[(size_t)i] = cb;
  }
  CPen* old = g_DrawKit.SelectPen(dc, 12);
  for (int i = first + 1; i < L.recordCount; ++i)
    DrawLine(dc, L.IndexToX(i - 1), L.ValueToY(a[(size_t)i - 1], kind), L.IndexToX(i), L.ValueToY(a[(size_t)i], kind));
  g_DrawKit.SelectPen(dc, 13);
  for (int i = first + 1; i < L.recordCount; ++i)
    DrawLine(dc, L.IndexToX(i - 1), L.ValueToY(b[(size_t)i - 1], kind), L.IndexToX(i), L.ValueToY(b[(size_t)i], kind));
  const int mid = L.top + L.height / 2;
  const double mx = L.RangeMax(kind), mn = L.RangeMin(kind);
  for (int i = first; i < L.recordCount; ++i) {
    const double d = a[(size_t)i] - b[(size_t)i];
    COLORREF c = d > 0 ? g_Colors[3] : g_Colors[6];
    if (kind == 10) c = d > 0 ? g_Colors[6] : g_Colors[3];
    const int x = L.IndexToX(i);
    // Shifting by max + min and halving puts a zero difference on the middle line. With range
    // 0..100 and d = 40 the bar ends at level 70, a fifth of the height above the middle.
    g_DrawKit.DrawLineEx(dc, x, L.ValueToY((d + mx + mn) * 0.5, kind), x, mid, c, PS_SOLID, 1);
  }
  g_DrawKit.RestorePen(dc, old);
  return 1;
}
}  // namespace

int CZstIovLvolLayer::Draw(CDC* dc, int kind) {
  if (!CanDraw(kind)) return 0;
  if (!Serves(kind)) return 1;
  return DrawTradePair(*this, dc, kind);
}

int CZstTnLtnLayer::Draw(CDC* dc, int kind) {
  if (!CanDraw(kind)) return 0;
  if (!Serves(kind)) return 1;
  return DrawTradePair(*this, dc, kind);
}
