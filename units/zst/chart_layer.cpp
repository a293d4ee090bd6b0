// The layer base, the total bid/ask sticks and the indicator pane.
#include "units/zst/chart_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/calc_engine.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "data/records.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"

namespace {
std::string g_textFile;   // empty: the user folder's file

// A field of a packed record, read by value.
template <class T>
T ReadAt(const void* base, int offset) {
  // Copying with memcpy keeps the read valid at an offset that doesn't fit the alignment of T, as
  // in a packed record.
  T v;
  std::memcpy(&v, (const unsigned char*)base + offset, sizeof v);
  return v;
}
}  // namespace

// The order is left, width, top, height. Negative sizes become 0, so the layers never scale with a
// negative width or height.
void CChartLayer::SetRect(int l, int w, int t, int h) {
  left = l;
  width = std::max(0, w);
  top = t;
  height = std::max(0, h);
}

void CChartLayer::SetXScale(int nSlots, int offset, int first) {
  slotCount = nSlots;
  slotOffset = offset;
  firstIndex = first;
}

// A record sits at the right end of its slot, hence the + 1. With left 10, width 480, 240 slots
// and both offsets 0, index 0 gives 12 and index 239 gives 490, the right edge.
int CChartLayer::IndexToX(int i) const {
  if (slotCount <= 0) return left;
  return left + (int)((double)(slotOffset + i - firstIndex + 1) * width / slotCount);
}

// ---- CStickLayer ----

int CStickLayer::SetData(const void* recs, int count) {
  // Only the pointer is kept, so the caller's records must stay alive and in place until the next
  // SetData or the last Draw.
  records = (const minute_flow_record*)recs;
  recordCount = count;
  return 1;
}

void CStickLayer::SetValueRange(double max, double min, int) {
  rangeMax = max;
  rangeMin = min;
}

// A range below 0.9999 counts as flat and puts the value on the bottom edge, which also avoids a
// division by zero. With top 100, height 200 and range 0 to 1000, the value 250 gives y 250.
int CStickLayer::ValueToY(double v) const {
  if (rangeMax - rangeMin < 0.9999) return top + height;
  return (int)(top + height - (v - rangeMin) * height / (rangeMax - rangeMin));
}

// Both quantities are unsigned 32-bit fields read as doubles, so their difference below can go
// negative without wrapping.
int CStickLayer::Draw(CDC* dc, int) {
  if (!records || recordCount <= 0 || slotCount <= 0 || rangeMax - rangeMin < 0.9999) return 0;
  auto bid = [&](int i) { return (double)ReadAt<std::uint32_t>(&records[i], 10); };
  auto ask = [&](int i) { return (double)ReadAt<std::uint32_t>(&records[i], 18); };
  CPen* old = g_DrawKit.SelectPen(dc, 12);
  // Each segment joins record i - 1 to record i, so the loop begins one past the first visible
  // record and never below 1.
  for (int i = std::max(1, firstIndex + 1); i < recordCount; ++i)
    DrawLine(dc, IndexToX(i - 1), ValueToY(bid(i - 1)), IndexToX(i), ValueToY(bid(i)));
  // The pen returned here is ignored on purpose of order: old must keep the pen that was selected
  // before the first call.
  g_DrawKit.SelectPen(dc, 13);
  for (int i = std::max(1, firstIndex + 1); i < recordCount; ++i)
    DrawLine(dc, IndexToX(i - 1), ValueToY(ask(i - 1)), IndexToX(i), ValueToY(ask(i)));
  for (int i = std::max(0, firstIndex); i < recordCount; ++i) {
    // Halving both sides keeps the difference within plus or minus half of rangeMax, so it fits
    // around the middle of the pane. With a range of 0 to 1000, bid 800 and ask 200 give d = 300
    // and a stick from the middle up to the height of 800.
    const double d = bid(i) * 0.5 - ask(i) * 0.5;
    const int x = IndexToX(i);
    g_DrawKit.DrawLineEx(dc, x, ValueToY(rangeMax * 0.5 + d), x, top + height / 2, d > 0 ? g_Colors[3] : g_Colors[6],
                         PS_SOLID, 1);
  }
  g_DrawKit.RestorePen(dc, old);
  return 1;
}

// ---- CIndicatorLayer ----

void CIndicatorLayer::SetTextFile(const std::string& path) { g_textFile = path; }

// The file is a row of 64-byte entries counted from 0. The buffer is cleared first, so a failed
// call leaves an empty string, and a short last entry is padded with zeros. In a file of 130
// bytes, entry 2 yields the last two bytes and entry 3 returns 0.
int ReadTextMark(const std::string& path, int k, char out[64]) {
  std::memset(out, 0, 64);
  if (k < 0) return 0;
  std::ifstream f(path, std::ios::binary);
  if (!f) return 0;
  f.seekg(0, std::ios::end);
  const long long size = (long long)f.tellg();
  if ((long long)k * 64 >= size) return 0;
  f.seekg((long long)k * 64);
  f.read(out, 64);
  // An entry may fill its 64 bytes without a terminator, so the last byte is given up for one.
  out[63] = 0;
  return 1;
}

// If the calculation interface isn't set yet, no formula is selected and SetIndicator has to be
// called again later.
CIndicatorLayer::CIndicatorLayer() { SetIndicator("MACD"); }

CIndicatorLayer::~CIndicatorLayer() {
  delete[] m_records;
  for (float*& p : m_outputs) {
    if (g_CalcInterface) g_CalcInterface->Freefloat(p);
    p = nullptr;
  }
}

// The records are copied, so the caller may release its own afterwards. The flags are cleared
// first, so a failed call leaves the layer undrawable. SetData and SetIndicator may come in either
// order: each calls Recalc, which calculates only once both data and formula are there.
int CIndicatorLayer::SetData(const calc_bar_record* recs, int count, const security_record* s) {
  m_hasData = 0;
  m_computed = 0;
  if (!recs || !s || count <= 0) return 0;
  m_market = (std::int16_t)s->market;
  std::memset(m_code, 0, sizeof m_code);
  std::memcpy(m_code, s->code, 6);
  // The capacity stays at least 360 above the count. 241 records on a new layer give room for 601.
  if (m_capacity < count + 360) {
    calc_bar_record* buf = new (std::nothrow) calc_bar_record[(size_t)count + 360];
    if (!buf) return 0;
    std::memset((void*)buf, 0, sizeof(calc_bar_record) * ((size_t)count + 360));
    // The old buffer goes only after the new one has been obtained, so a failed allocation leaves
    // the members consistent.
    delete[] m_records;
    m_records = buf;
    m_capacity = count + 360;
    // The outputs were sized for the old capacity. Freeing and clearing them makes Recalc allocate
    // larger ones.
    for (float*& p : m_outputs) {
      if (p && g_CalcInterface) g_CalcInterface->Freefloat(p);
      p = nullptr;
    }
  }
  std::memcpy((void*)m_records, recs, sizeof(calc_bar_record) * (size_t)count);
  m_recordCount = count;
  m_hasData = 1;
  Recalc();
  return 1;
}

// An unknown name returns 0 and leaves the layer without a formula, so the previous indicator is
// no longer drawn. A return of 1 means that the name was found, not that values have been
// calculated.
int CIndicatorLayer::SetIndicator(const char* name) {
  m_hasFormula = 0;
  m_computed = 0;
  if (!g_CalcInterface || !name) return 0;
  const long n = g_CalcInterface->GetIndexNo(0, name);
  if (n < 0 || n >= g_CalcInterface->GetIndexNum(0)) return 0;
  m_formula = (int)n;
  m_hasFormula = 1;
  Recalc();
  return 1;
}

// The return value is 0 on success too; m_computed tells whether the outputs are valid.
int CIndicatorLayer::Recalc() {
  m_computed = 0;
  if (!m_hasData || !m_hasFormula || !g_CalcInterface) return 0;
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, (long)m_formula);
  if (!info) return 0;
  m_outputCount = std::min<int>(info->lineCount, kMaxOutputs);
  // Existing arrays are reused, since SetData drops them whenever the capacity grows. Sizes and
  // counts are capped at 32767 because the interface takes them as short.
  for (int i = 0; i < m_outputCount; ++i)
    if (!m_outputs[i]) m_outputs[i] = g_CalcInterface->Allocfloat((short)std::min(m_capacity, 32767));
  g_CalcInterface->InputData(m_code, m_market, 7, m_records, (short)std::min(m_recordCount, 32767), 0, 0);
  g_CalcInterface->Calc(0, (long)m_formula, m_outputs);
  // The copy is taken after the calculation and the line count read again from it, so drawing and
  // title work from the same state as the outputs.
  std::memcpy((void*)&m_info, info, sizeof m_info);
  m_outputCount = std::min<int>(m_info.lineCount, kMaxOutputs);
  m_computed = 1;
  // This must follow m_computed = 1, because the range is taken only from a drawable indicator.
  UpdateValueRange();
  return 0;
}

// The state bits stand for a disabled, uncompiled or deleted formula, as the notices in Draw show.
// Bit 0x100 isn't tested here, so range and title values are still worked out for a formula for
// which Draw shows only a notice.
bool CIndicatorLayer::Drawable() const {
  const int st = m_info.state;
  return m_hasData && m_hasFormula && m_computed && !(st & 0xE0) && m_info.group != 6 && !(m_info.flags & 0x60);
}

int CIndicatorLayer::DrawingCode(int output) const {
  const float* v = m_outputs[output];
  const int n = m_recordCount;
  // The engine's arrays hold six blocks of the capacity and one element more:
  // the drawing code stands behind the six blocks of the records.
  if (!v || n > m_capacity) return 0;
  const float c = v[6 * n];
  if (IsMissingValue(c)) return 0;
  // The 0.1 keeps a code stored slightly too low from being cut to the next lower number: 2.9999
  // becomes 3.
  return (int)(c + 0.1f);
}

// Finds the extremes over the whole record set, not just the visible part. Blocks lie one record
// count apart, so value i of block b is v[b * n + i]. Outputs of type 255 appear only in the title
// and don't widen the scale.
void CIndicatorLayer::UpdateValueRange() {
  m_max = 1.0f;
  m_min = -1.0f;
  if (!Drawable()) return;
  const int n = m_recordCount;
  bool first = true;
  auto take = [&](float v) {
    if (first) {
      m_max = m_min = v;
      first = false;
    } else {
      m_max = std::max(m_max, v);
      m_min = std::min(m_min, v);
    }
  };
  for (int o = 0; o < m_outputCount; ++o) {
    const float* v = m_outputs[o];
    const int st = m_info.lines[o].type;
    if (!v || st == 255) continue;
    const int code = st == 0 ? DrawingCode(o) : 0;
    int blocks[4] = {0, 0, 0, 0}, nb = 0;
    // Only blocks that hold prices count. Code 1 has four of them, code 2 keeps its condition in
    // block 0 and prices in 1 and 2, codes 3 and 4 have the price in block 1, and code 5 has its
    // two lines in blocks 0 and 2.
    if (st == 0 && code == 1) { blocks[0] = 0; blocks[1] = 1; blocks[2] = 2; blocks[3] = 3; nb = 4; }
    else if (st == 0 && code == 2) { blocks[0] = 1; blocks[1] = 2; nb = 2; }
    else if (st == 0 && (code == 3 || code == 4)) { blocks[0] = 1; nb = 1; }
    else if (st == 0 && code == 5) { blocks[0] = 0; blocks[1] = 2; nb = 2; }
    else { blocks[0] = 0; nb = 1; }
    if (n > m_capacity) continue;
    for (int i = 0; i < n; ++i) {
      // A record with one missing block is left out as a whole, just as the drawing skips it.
      bool all = true;
      for (int b = 0; b < nb; ++b)
        if (IsMissingValue(v[blocks[b] * n + i])) all = false;
      if (!all) continue;
      for (int b = 0; b < nb; ++b) take(v[blocks[b] * n + i]);
    }
    // Sticks start at zero, so zero has to lie within the range even if the values are all far
    // above or below it.
    if (st == 1 || st == 2 || st == 4 || st == 5) {
      if (first) {
        m_max = m_min = 0;
        first = false;
      }
      m_max = std::max(m_max, 0.0f);
      m_min = std::min(m_min, 0.0f);
    }
  }
  if (m_max - m_min < 0.0001f) {
    m_max = 1.0f;
    m_min = -1.0f;
  }
}

void CIndicatorLayer::GetValueRange(double* max, double* min) {
  UpdateValueRange();
  if (max) *max = m_max;
  if (min) *min = m_min;
}

// Y grows downward, so the maximum lands on top. With top 0, height 100 and range -1 to 1, the
// value 0 gives 50. Values outside the range are not clamped.
int CIndicatorLayer::ValueToY(double v) const {
  if ((double)m_max - m_min < 0.0001) return top + height / 2;
  return (int)(top + height - (v - m_min) * height / ((double)m_max - m_min));
}

// Unlike the base version this ignores slotOffset: the record firstIndex falls into the first
// slot.
int CIndicatorLayer::IndexToX(int i) const {
  if (slotCount <= 0) return left;
  return left + (int)((double)(i - firstIndex + 1) * width / slotCount);
}

int CIndicatorLayer::SetCursorX(int x) {
  if (slotCount <= 0 || width <= 0) {
    m_cursorIndex = -1;
    return 0;
  }
  // With left 10, width 480 and 240 slots, x = 130 gives 60. The result isn't checked against the
  // record count; GetTitleText falls back to the last record when it is out of range.
  m_cursorIndex = (int)((double)(x - left) / width * slotCount);
  return 1;
}

// Missing values are skipped without lifting the pen, so the line runs straight from the last
// valid point to the next one.
void CIndicatorLayer::DrawLineOutput(CDC* dc, const float* v, COLORREF c, int w) {
  CPen pen(PS_SOLID, std::min(w, 2), c);
  CPen* old = dc->SelectObject(&pen);
  bool started = false;
  for (int i = std::max(0, firstIndex); i < m_recordCount; ++i) {
    if (IsMissingValue(v[i])) continue;
    const int x = IndexToX(i), y = ValueToY(v[i]);
    if (!started) dc->MoveTo(x, y);
    else dc->LineTo(x, y);
    started = true;
  }
  // The local pen must be out of the device context before its destructor runs.
  dc->SelectObject(old);
}

void CIndicatorLayer::DrawSticks(CDC* dc, const float* v, int st, COLORREF c, int w) {
  const int y0 = ValueToY(0);
  // Type 2 colours by sign and ignores c. One pass per sign needs just one pen change each; values
  // below 0.0001, zero included, fall into the second pass.
  if (st == 2) {
    for (int pass = 0; pass < 2; ++pass) {
      CPen* old = g_DrawKit.SelectPen(dc, pass == 0 ? 5 : 6);
      for (int i = std::max(0, firstIndex); i < m_recordCount; ++i) {
        if (IsMissingValue(v[i])) continue;
        if ((v[i] >= 0.0001f) != (pass == 0)) continue;
        const int x = IndexToX(i);
        DrawLine(dc, x, y0, x, ValueToY(v[i]));
      }
      g_DrawKit.RestorePen(dc, old);
    }
    return;
  }
  for (int i = std::max(0, firstIndex); i < m_recordCount; ++i) {
    if (IsMissingValue(v[i])) continue;
    const int x = IndexToX(i);
    if (st == 1) {
      const calc_bar_record& r = m_records[i];
      const float open = r.open, close = r.close;
      const float prev = i > 0 ? (float)m_records[i - 1].close : close;
      int slot = 9;
      // The rise test comes first and wins when the two comparisons disagree: with previous close
      // 10.5, open 10.0 and close 10.2 the stick takes pen 5. The first record has no predecessor
      // and is judged by its open alone.
      if (close > open + 0.0001f || (i > 0 && close > prev + 0.0001f)) slot = 5;
      else if (close < open - 0.0001f || (i > 0 && close < prev - 0.0001f)) slot = 6;
      CPen* old = g_DrawKit.SelectPen(dc, slot);
      DrawLine(dc, x, y0, x, ValueToY(v[i]));
      g_DrawKit.RestorePen(dc, old);
    } else {
      g_DrawKit.DrawLineEx(dc, x, y0, x, ValueToY(v[i]), c, PS_SOLID, std::min(w, 2));
    }
  }
}

void CIndicatorLayer::DrawMarks(CDC* dc, const float* v, int st, COLORREF c) {
  for (int i = std::max(0, firstIndex); i < m_recordCount; ++i) {
    if (IsMissingValue(v[i])) continue;
    const int x = IndexToX(i), y = ValueToY(v[i]);
    if (st == 6) {
      dc->SetPixel(x - 1, y, c);
      dc->SetPixel(x, y - 1, c);
      dc->SetPixel(x, y + 1, c);
      dc->SetPixel(x + 1, y, c);
    } else if (st == 7) {
      g_DrawKit.DrawLineEx(dc, x - 1, y - 1, x + 2, y + 2, c, PS_SOLID, 1);
      g_DrawKit.DrawLineEx(dc, x + 1, y + 1, x - 2, y - 2, c, PS_SOLID, 1);
      g_DrawKit.DrawLineEx(dc, x + 1, y - 1, x - 2, y + 2, c, PS_SOLID, 1);
      g_DrawKit.DrawLineEx(dc, x - 1, y + 1, x + 2, y - 2, c, PS_SOLID, 1);
    } else if (st == 8) {
      dc->SetPixel(x, y, c);
    }
  }
}

// Draws one output by its drawing code, with the same block layout as in UpdateValueRange. Code 0
// and unknown codes end up as a plain line.
void CIndicatorLayer::DrawCode(CDC* dc, const float* v, int code, COLORREF c, int w) {
  const int n = m_recordCount;
  if (n > m_capacity) return;
  auto block = [&](int k, int i) { return v[k * n + i]; };
  // Settings that apply to the whole output, such as width, style or colour, are read from the
  // last record of their block.
  auto last = [&](int k) { return v[(k + 1) * n - 1]; };
  // Slots of at least 3 pixels get a body 3 pixels wide; narrower ones shrink to a single column
  // so that neighbours don't overlap.
  const int halfBody = width >= 3 * slotCount ? 1 : 0;
  switch (code) {
    case 1:   // candlesticks: high, open, low, close
      for (int i = std::max(0, firstIndex); i < n; ++i) {
        const float hi = block(0, i), op = block(1, i), lo = block(2, i), cl = block(3, i);
        if (IsMissingValue(hi) || IsMissingValue(op) || IsMissingValue(lo) || IsMissingValue(cl)) continue;
        const int x = IndexToX(i), b = halfBody;
        // The previous pen is saved here once. The other branches select their pens without
        // saving, so the restore at the end still brings back the right one.
        CPen* old = g_DrawKit.SelectPen(dc, 5);
        if (cl > op) {
          if (g_SolidUpCandles) {
            g_DrawKit.FillBar(dc, x - b, ValueToY(cl), x + b, ValueToY(op), 2);
            DrawLine(dc, x, ValueToY(lo), x, ValueToY(hi));
          } else {
            g_DrawKit.FillBar(dc, x - b, ValueToY(cl), x + b, ValueToY(op), 6);
            g_DrawKit.DrawFrame(dc, x - b, ValueToY(cl), x + b, ValueToY(op));
            // The wick is drawn in two parts, above and below the body, so that the hollow body
            // stays empty.
            DrawLine(dc, x, ValueToY(cl), x, ValueToY(hi));
            DrawLine(dc, x, ValueToY(op), x, ValueToY(lo));
          }
        } else if (cl == op) {
          g_DrawKit.SelectPen(dc, 9);
          DrawLine(dc, x - b, ValueToY(cl), x + b, ValueToY(cl));
          DrawLine(dc, x + b, ValueToY(cl), x - b, ValueToY(cl));
          DrawLine(dc, x, ValueToY(hi), x, ValueToY(lo));
        } else {
          g_DrawKit.SelectPen(dc, 6);
          g_DrawKit.FillBar(dc, x - b, ValueToY(op), x + b, ValueToY(cl), 1);
          DrawLine(dc, x - b, ValueToY(cl), x + b, ValueToY(cl));
          DrawLine(dc, x + b, ValueToY(cl), x - b, ValueToY(cl));
          DrawLine(dc, x, ValueToY(lo), x, ValueToY(hi));
        }
        g_DrawKit.RestorePen(dc, old);
      }
      break;
    case 2: {   // bars between two prices
      float wv = last(3);
      if (IsMissingValue(wv) || wv <= 0) wv = 0;
      // The width is cut to a whole number and capped at 1: a setting of 0.8 gives 0 and a single
      // line, 3 gives 1 and a bar of 3 pixels.
      const int b = width >= 3 * slotCount ? (int)std::min(1.0f, wv) : 0;
      const float e = last(4);
      // A style value of 0 means a solid bar, -1 a dotted frame and other values a plain frame.
      const int mode = std::fabs(e) < 0.0001f ? 0 : std::fabs(e + 1) < 0.0001f ? 2 : 1;
      for (int i = std::max(0, firstIndex); i < n; ++i) {
        const float cond = block(0, i), p1 = block(1, i), p2 = block(2, i);
        // Any nonzero condition draws a bar here, while icons and texts need a condition of 1.
        if (IsMissingValue(cond) || std::fabs(cond) <= 0.0001f || IsMissingValue(p1) || IsMissingValue(p2)) continue;
        const int x = IndexToX(i);
        int y1 = ValueToY(p1), y2 = ValueToY(p2);
        // The upper edge must come first, or the height passed to FillSolidRect below would not be
        // positive.
        if (y1 > y2) std::swap(y1, y2);
        if (mode == 0) {
          if (2 * b + 1 < 3) g_DrawKit.DrawLineEx(dc, x, y1, x, y2, c, PS_SOLID, 1);
          else dc->FillSolidRect(x - b, y1, 2 * b + 1, y2 - y1 + 1, c);
        } else {
          g_DrawKit.FillBar(dc, x - b, y1, x + b, y2, 6);
          if (mode == 1) g_DrawKit.DrawFrameEx(dc, x - b, y1, x + b, y2, c, PS_SOLID, 1);
          else g_DrawKit.DrawDottedFrame(dc, x - b, y1, x + b, y2, c, 2);
        }
      }
      break;
    }
    case 3:   // icons: not carried by this build's resources, the anchor only
      for (int i = std::max(0, firstIndex); i < n; ++i) {
        const float cond = block(0, i), p = block(1, i), num = last(2);
        if (IsMissingValue(cond) || std::fabs(cond - 1) >= 0.0001f || IsMissingValue(p) || IsMissingValue(num)) continue;
        // Numbers repeat after 28: 1 gives 821 and 30 gives 822. Multiples of 28 give 820 and
        // negative numbers at most 820, and both are skipped.
        const int icon = (int)num % 28 + 820;
        if (icon < 821 || icon > 847) continue;
        // The position is pushed back so that a box of 16 pixels stays inside the pane. In a pane
        // smaller than that, the left and top edges win.
        const int x = std::max(left, std::min(IndexToX(i) - 7, left + width - 16));
        const int y = std::max(top, std::min(ValueToY(p) - 9, top + height - 16));
        g_DrawKit.DrawFrameEx(dc, x + 2, y + 2, x + 13, y + 13, c, PS_SOLID, 1);
      }
      break;
    case 4: {   // texts from the text-mark file
      const std::string path = g_textFile.empty() ? g_PrivatePath + "PriText.dat" : g_textFile;
      {
        // Without a readable file neither the texts nor their anchor points are drawn.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) break;
      }
      // The saved state confines the clip rectangle to these texts; the matching RestoreDC lifts
      // it again.
      dc->SaveDC();
      dc->IntersectClipRect(left, top, left + width, top + height);
      CFont* oldFont = g_DrawKit.SelectFont(dc, 4);
      dc->SetBkMode(TRANSPARENT);
      for (int i = std::max(0, firstIndex); i < n; ++i) {
        const float cond = block(0, i), p = block(1, i), num = block(2, i);
        if (IsMissingValue(cond) || std::fabs(cond - 1) >= 0.0001f || IsMissingValue(p)) continue;
        char text[64];
        const double k = IsMissingValue(num) ? -1 : std::trunc((double)num);
        // A missing, negative or too large number becomes -1, for which ReadTextMark returns an
        // empty text, so only the anchor point appears. The upper bound keeps the conversion to
        // int in range.
        ReadTextMark(path, k >= 0 && k < 2147483647.0 / 64 ? (int)k : -1, text);
        const int x = IndexToX(i), y = ValueToY(p);
        dc->SetPixel(x, y, g_Colors[18]);
        dc->SetTextColor(c);
        const std::string u = GbkToUtf8(text);
        dc->TextOut(x + 1, y - 8, u);
      }
      if (oldFont) g_DrawKit.RestoreFont(dc, oldFont);
      dc->RestoreDC(-1);
      break;
    }
    case 5: {   // filled band between lines A and B
      // Line A is in block 0 with its colour in block 1, line B in block 2 with its colour in
      // block 3. Where A is the higher line the band takes A's colour, otherwise B's.
      const float c1v = last(1), c2v = last(3);
      const COLORREF c1 = IsMissingValue(c1v) ? c : (COLORREF)(std::uint32_t)(c1v + 0.5f);
      const COLORREF c2 = IsMissingValue(c2v) ? c : (COLORREF)(std::uint32_t)(c2v + 0.5f);
      CBrush b1(c1), b2(c2);
      CPen p1(PS_SOLID, 1, c1), p2(PS_SOLID, 1, c2);
      CPen* oldPen = dc->SelectObject(&p1);
      CBrush* oldBrush = dc->SelectObject(&b1);
      auto shape = [&](const POINT* pts, int cnt, int which) {
        dc->SelectObject(which == 1 ? &p1 : &p2);
        dc->SelectObject(which == 1 ? &b1 : &b2);
        dc->Polygon(pts, cnt);
      };
      int xp = IndexToX(std::max(0, firstIndex));
      for (int i = std::max(0, firstIndex) + 1; i < n; ++i) {
        const float A0 = block(0, i - 1), A1 = block(0, i), B0 = block(2, i - 1), B1 = block(2, i);
        if (IsMissingValue(A0) || IsMissingValue(A1) || IsMissingValue(B0) || IsMissingValue(B1)) continue;
        const int xc = IndexToX(i), a0 = ValueToY(A0), b0 = ValueToY(B0), a1 = ValueToY(A1), b1 = ValueToY(B1);
        const int d0 = a0 - b0, d1 = a1 - b1;
        // Opposite signs mean that the lines cross between the two records. The product is formed
        // in 64 bits so it can't overflow.
        if ((long long)d0 * d1 < 0) {
          // The crossing divides the step in the ratio of the two gaps. From x 100 to 110 with d0
          // = -4 and d1 = 6 it lies at 104, and the two triangles meeting there get different
          // colours.
          const int xm = xp + (xc - xp) * d0 / (d0 - d1), ym = a0 + (a1 - a0) * d0 / (d0 - d1);
          const POINT t1[3] = {{xp, a0}, {xp, b0}, {xm, ym}};
          const POINT t2[3] = {{xc, a1}, {xc, b1}, {xm, ym}};
          shape(t1, 3, d0 > 0 ? 2 : 1);
          shape(t2, 3, d0 > 0 ? 1 : 2);
        } else {
          // The corners run around the outline; taking them in another order would twist the shape
          // into two triangles.
          const POINT q[4] = {{xp, a0}, {xp, b0}, {xc, b1}, {xc, a1}};
          shape(q, 4, (b0 < a0 || b1 < a1) ? 2 : 1);
        }
        xp = xc;
      }
      // The original objects go back before the local pens and brushes are destroyed at the end of
      // the block.
      dc->SelectObject(oldPen);
      dc->SelectObject(oldBrush);
      break;
    }
    default: DrawLineOutput(dc, v, c, w); break;
  }
}

// Returns 1 after drawing and 0 when there is nothing to draw or only a notice was written. It
// uses the value range as last worked out by Recalc or GetValueRange.
int CIndicatorLayer::Draw(CDC* dc, int) {
  if (!m_hasData || !m_hasFormula || !m_computed || slotCount <= 0) return 0;
  const char* status = nullptr;
  const int st = m_info.state;
  // The first match wins, so a formula both disabled and uncompiled is reported as disabled.
  if (st & 0x80) status = "本指标已被禁用";
  else if (st & 0x40) status = "本指标编译未通过";
  else if (st & 0x20) status = "本指标已被删除";
  else if (st & 0x100) status = "可能用到未来数据,供参考";
  else if (m_info.group == 6) status = "分时图不支持特殊画线";
  else if (m_info.flags & 0x20) status = "分时图不支持PUCU";
  else if (m_info.flags & 0x40) status = "分时图不支持SAR";
  if (status) {
    CFont* old = g_DrawKit.SelectFont(dc, 1);
    g_DrawKit.TextOutF(nullptr, dc, left + 4, top + 4, g_Colors[9], "%s", status);
    if (old) g_DrawKit.RestoreFont(dc, old);
    return 0;
  }
  for (int o = 0; o < m_outputCount; ++o) {
    const float* v = m_outputs[o];
    if (!v) continue;
    COLORREF c = (COLORREF)m_info.lines[o].color;
    const int w = m_info.lines[o].width;
    // An invalid colour or width falls back to the palette, which repeats after six outputs:
    // output 7 takes colour 13.
    if ((std::uint32_t)c > 0xFFFFFF || w < 1) c = g_Colors[12 + o % 6];
    if ((std::fabs(m_max) + std::fabs(m_min)) * 0.5 <= 0.0001) continue;
    const int styleNo = m_info.lines[o].type;
    const int wd = std::max(1, w);
    switch (styleNo) {
      case 0: DrawCode(dc, v, DrawingCode(o), c, wd); break;
      case 1: case 2: case 4: DrawSticks(dc, v, styleNo, c, wd); break;
      case 5:
        // Type 5 is a line and sticks together, so the sticks are drawn as type 4 in the same
        // colour.
        DrawLineOutput(dc, v, c, wd);
        DrawSticks(dc, v, 4, c, wd);
        break;
      case 6: case 7: case 8: DrawMarks(dc, v, styleNo, c); break;
      default: break;
    }
  }
  return 1;
}

// The pointer belongs to m_title and holds only until the next call or the end of the layer.
const char* CIndicatorLayer::GetTitleText() {
  // A name may fill its array without a terminator, so its length is bounded in bytes before the
  // conversion to UTF-8.
  m_title = GbkToUtf8(std::string(m_info.name, strnlen(m_info.name, sizeof m_info.name)));
  const int pc = std::min<int>(m_info.paramCount, 16);
  if (pc > 0) {
    m_title += "(";
    for (int i = 0; i < pc; ++i) {
      char b[32];
      std::snprintf(b, sizeof b, "%.0f", (double)m_info.params[i].value[0]);
      if (i) m_title += ",";
      m_title += b;
    }
    m_title += ")";
  }
  m_title += "  ";
  if (Drawable() && slotCount > 0 && m_recordCount > 0) {
    // Without a usable cursor position the title shows the values of the last record.
    const int idx = m_cursorIndex >= 0 && m_cursorIndex < m_recordCount ? m_cursorIndex : m_recordCount - 1;
    for (int o = 0; o < m_outputCount; ++o) {
      const int st = m_info.lines[o].type;
      // Outputs with drawing codes 1 to 5 are left out, since their blocks hold several prices and
      // settings rather than one value per record. Type 255 is listed although it is not drawn.
      const bool listed = st == 1 || st == 2 || (st >= 4 && st <= 8) || st == 255 ||
                          (st == 0 && (DrawingCode(o) < 1 || DrawingCode(o) > 5));
      if (!listed || !m_outputs[o]) continue;
      const std::string name = GbkToUtf8(std::string(m_info.lines[o].name, strnlen(m_info.lines[o].name, 16)));
      char b[96];
      const float v = m_outputs[o][idx];
      if (IsMissingValue(v)) std::snprintf(b, sizeof b, "%s:-  ", name.c_str());
      else std::snprintf(b, sizeof b, "%s:%.2f  ", name.c_str(), (double)v);
      m_title += b;
    }
  }
  return m_title.c_str();
}
