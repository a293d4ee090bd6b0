// The analysis chart's indicator curves: each output of an engine formula by
// its style (lines, sticks, volume and colour sticks, dots, crosses, circles)
// or by the drawing code of a drawing function (formula candles, stick
// lines, icons, text marks, bands); the stop-and-reverse dots and the
// price-volume trajectory drawn for a whole formula.
#include "units/fxt/fxt_curves.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "common/state/look_settings.h"
#include "units/fxt/fxt_draw_util.h"
#include "units/fxt/fxt_unit.h"

using fxtdraw::Both;
using fxtdraw::IsGapBar;
using fxtdraw::Missing;
using fxtdraw::Seg;

namespace {

// Overrides the text mark file when set. While it is empty, FxtTextMarkPath falls back to
// PriText.dat under the private path.
std::string g_textMarkPath;

// Marks along a selected curve: a 4 x 4 square every 40 pixels at least.
struct MarkTrail {
  bool on = false;
  // Starts far to the left so that the first point passes the distance test. After a mark at x =
  // 100 the next one needs x of at least 141.
  int last = -100000;
  CDC* dc = nullptr;
  void At(int x, int y) {
    if (!on || x <= last + 40) return;
    if (CBrush* b = g_DrawKit.GetBrush(3)) {
      RECT r{x - 2, y - 2, x + 2, y + 2};
      dc->FillRect(&r, b);
    }
    last = x;
  }
};

// Walks both strings together and succeeds where they end at the same place, so "VOL" and "VOLX"
// differ. The casts keep bytes above 127 from reaching toupper as negative values, which it does
// not accept.
bool SameNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b)) return false;
    if (!*a) return true;
  }
}

// strnlen bounds the read because a name that fills the whole field has no terminator.
std::string SlotName(const formula_instance* f) { return std::string(f->name, strnlen(f->name, sizeof f->name)); }

}  // namespace

// Picks the painter and tells whether the output uses up a step of the colour rotation. The code
// counts for the plain style alone. NODRAW paints nothing yet still takes its step, while an
// unknown style paints nothing and takes none.
fxt_painter_choice FxtChoosePainter(int style, int code) {
  switch (style) {
    case ZELTAR_LINE_PLAIN:
      switch (code) {
        case ZELTAR_DRAW_KLINE: return {FXT_PAINT_CANDLES, false};
        case ZELTAR_DRAW_STICKLINE: return {FXT_PAINT_CONDITIONAL_BARS, false};
        case ZELTAR_DRAW_ICON: return {FXT_PAINT_ICONS, false};
        case ZELTAR_DRAW_TEXT: return {FXT_PAINT_TEXT_MARKS, false};
        case ZELTAR_DRAW_BAND: return {FXT_PAINT_BAND, false};
        default: return {FXT_PAINT_LINE, true};
      }
    case ZELTAR_LINE_VOLSTICK: return {FXT_PAINT_VOLUME_STICKS, false};
    case ZELTAR_LINE_COLORSTICK: return {FXT_PAINT_COLOR_STICKS, false};
    case ZELTAR_LINE_STICK: return {FXT_PAINT_STICKS, true};
    case ZELTAR_LINE_LINESTICK: return {FXT_PAINT_LINE_STICKS, true};
    case ZELTAR_LINE_POINTDOT: return {FXT_PAINT_DOTS, true};
    case ZELTAR_LINE_CROSSDOT: return {FXT_PAINT_CROSSES, true};
    case ZELTAR_LINE_CIRCLEDOT: return {FXT_PAINT_CIRCLES, false};
    case ZELTAR_LINE_NODRAW: return {FXT_PAINT_NONE, true};
    default: return {FXT_PAINT_NONE, false};
  }
}

// Measures the file once by seeking to its end, and Read checks record numbers against that size.
// A failed tellg returns -1, which becomes size 0, so no record is in range.
CTextMarkFile::CTextMarkFile(const std::string& path) : m_file(path, std::ios::binary) {
  m_open = (bool)m_file;
  if (!m_open) return;
  m_file.seekg(0, std::ios::end);
  m_size = (long long)m_file.tellg();
  if (m_size < 0) m_size = 0;
}

std::string CTextMarkFile::Read(long long k) {
  // Records are 64 bytes long, and a short tail counts as one more. With 130 bytes there are 2 + 1
  // = 3 records, so k may be 0 to 2; other numbers give an empty string.
  if (!m_open || k < 0 || k >= m_size / 64 + (m_size % 64 ? 1 : 0)) return std::string();
  char buf[64] = {};
  // Reading a short last record leaves the stream in a failed state, and the next seek would fail
  // without this reset.
  m_file.clear();
  m_file.seekg(k * 64);
  // Leaves the last byte of the buffer for the terminator. A short record ends at the zeros the
  // buffer was filled with.
  m_file.read(buf, 63);
  buf[63] = 0;
  return std::string(buf, strnlen(buf, 63));
}

std::string FxtTextMarkPath() {
  return g_textMarkPath.empty() ? ResolvePath(g_PrivatePath + "PriText.dat") : g_textMarkPath;
}
void SetFxtTextMarkPath(const std::string& path) { g_textMarkPath = path; }

// ---- the choice for one formula ------------------------------------------------

void CFxtUnit::DrawFormulaOutputs(CDC* dc, int wi, int s, int* rotation) {
  // Rotation is the caller's counter, read and advanced here so that the colours can run on from
  // one formula to the next. It must not be null, since it isn't checked.
  if (!dc || wi < 0 || wi >= m_windowCount || s < 0 || s >= m_windows[wi].slotCount || !g_CalcInterface) return;
  const window_record& w = m_windows[wi];
  formula_instance* f = w.slot[s];
  if (!f || !f->outputs[0]) return;
  const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(f->kind, (long)f->number);
  if (!info) return;
  const std::uint8_t flags = info->flags;
  // Formulas with this flag or the next are drawn as a whole from their outputs and leave the
  // rotation as it was.
  if (flags & ZELTAR_FLAG_TRAJECTORY) {
    DrawTrajectory(dc, wi, s);
    return;
  }
  if (flags & ZELTAR_FLAG_PRICEDOTS) {
    DrawPriceDots(dc, wi, s);
    return;
  }
  // The scale counts as flat when the mean size of its two bounds is at most 0.0001. Bounds of
  // 0.0001 and 0.00005 give 0.000075, so plain outputs are left out.
  const bool flatRange = (std::fabs(w.shownMax) + std::fabs(w.shownMin)) / 2 <= 0.0001;
  const bool multiVol = style == kFxtMultiStyle && SlotName(f) == "VOL";
  // Becomes true when the first slot and a later one both hold VOL. Then just the outputs of type
  // 1 and types 5 to 8 are drawn, for each formula in the window.
  bool volPair = false;
  if (w.slot[0] && SlotName(w.slot[0]) == "VOL")
    for (int i = 1; i < w.slotCount; ++i)
      if (w.slot[i] && SlotName(w.slot[i]) == "VOL") volPair = true;
  const int N = m_barCount;
  // The buffer holds six planes plus one extra float, which carries the drawing code. A capacity
  // of 1000 gives 6001 floats, so index 6 * N is still inside at N = 1000 and outside at N = 1001.
  const int room = f->capacity > 0 ? 6 * std::min(f->capacity, 32767) + 1 : 0;
  for (int k = 0; k < f->lines && k < info->lineCount && k < 50; ++k) {
    const float* o = f->outputs[k];
    const std::int32_t type = info->lines[k].type;
    const std::uint32_t colour = (std::uint32_t)info->lines[k].color;
    const int width = info->lines[k].width;
    // A formula's own colour needs to fit in 24 bits and come with a width of at least 1.
    // Otherwise the rotation picks one of the six colours from 12 to 17; the double modulo keeps a
    // negative counter in range, so -1 gives 17.
    const bool own = colour <= 0xFFFFFFu && width >= 1;
    const COLORREF c = own ? (COLORREF)colour : g_Colors[12 + (*rotation % 6 + 6) % 6];
    int code = 0;
    if (type == ZELTAR_LINE_PLAIN && o && 6 * N < room) {
      const float cf = o[6 * N];
      // The range is tested before the cast, so a missing, negative or oversized value leaves the
      // code at 0.
      if (!Missing(cf) && cf >= 0 && cf <= 9999) code = (int)cf;
    }
    const fxt_painter_choice ch = FxtChoosePainter(type, code);
    bool draw = o != nullptr;
    if (volPair && type != 1 && (type < 5 || type > 8)) draw = false;
    if (type == ZELTAR_LINE_PLAIN && (flatRange || multiVol)) draw = false;
    if (!draw) {
      // With two VOL formulas a NODRAW output keeps its step even when it is dropped, so the
      // colours of the outputs after it don't shift.
      if (volPair && type == ZELTAR_LINE_NODRAW) *rotation = (*rotation + 1) % 6;
      continue;
    }
    switch (ch.painter) {
      case FXT_PAINT_LINE: DrawCurveLine(dc, wi, s, k, c, width); break;
      case FXT_PAINT_VOLUME_STICKS: DrawVolumeSticks(dc, wi, s, k); break;
      case FXT_PAINT_COLOR_STICKS: DrawColorSticks(dc, wi, s, k); break;
      case FXT_PAINT_STICKS: DrawSticks(dc, wi, s, k, c, width); break;
      case FXT_PAINT_LINE_STICKS: DrawLineSticks(dc, wi, s, k, c, width); break;
      case FXT_PAINT_DOTS: DrawDots(dc, wi, s, k, c, width); break;
      case FXT_PAINT_CROSSES: DrawCrosses(dc, wi, s, k, c, width); break;
      case FXT_PAINT_CIRCLES: DrawCircles(dc, wi, s, k, c, width); break;
      case FXT_PAINT_CANDLES: DrawFormulaCandles(dc, wi, s, k, width); break;
      case FXT_PAINT_CONDITIONAL_BARS: DrawConditionalBars(dc, wi, s, k, c, width); break;
      case FXT_PAINT_ICONS: DrawFormulaIcons(dc, wi, s, k); break;
      // Without a colour of their own, text marks take colour 5 and not the rotating one.
      case FXT_PAINT_TEXT_MARKS: DrawTextMarks(dc, wi, s, k, own ? (COLORREF)colour : g_Colors[5]); break;
      case FXT_PAINT_BAND: DrawBand(dc, wi, s, k); break;
      case FXT_PAINT_NONE: break;
    }
    // The step depends on the painter alone, so a curve with its own fixed colour advances the
    // rotation too.
    if (ch.rotates) *rotation = (*rotation + 1) % 6;
  }
}

// ---- helpers over the visible bars ---------------------------------------------

namespace {

// The visible part of one output of a formula slot.
struct OutputView {
  const float* v = nullptr;
  // The bars shown are first to first + n - 1. N is the count of all bars and also the distance
  // between planes, so it must match the count the formula was calculated for.
  int first = 0, n = 0, N = 0;
  long long room = 0;   // floats the buffer holds
  bool ok() const { return v && n > 0; }
  // Plane p of bar i, or the missing value outside the buffer.
  float at(int p, int i) const {
    // With N = 1000, plane 2 of bar 5 is element 2005. The 64-bit product can't overflow, and an
    // index outside the buffer reads as missing, so painters may ask for planes that a smaller
    // buffer lacks.
    const long long e = (long long)p * N + i;
    if (e < 0 || e >= room) return ZeltarMissing();
    return v[e];
  }
  // The last element of plane p.
  float last(int p) const { return at(p, N - 1); }
};

}  // namespace

static OutputView ViewOf(const CFxtUnit& u, int wi, int s, int k) {
  // Bad indexes return this empty view, whose ok() is false, so the painters can pass on their
  // arguments unchecked.
  OutputView ov;
  if (wi < 0 || wi >= u.WindowCount()) return ov;
  const window_record& w = u.Window(wi);
  if (s < 0 || s >= w.slotCount || !w.slot[s] || k < 0 || k >= 50) return ov;
  const formula_instance* f = w.slot[s];
  ov.v = f->outputs[k];
  ov.N = u.BarCount();
  ov.first = u.m_firstShown;
  const int lastShown = std::min(u.m_lastShown, u.BarCount() - 1);
  // A bar needs both to be shown and to have an x position. With first = 100, last shown = 199 and
  // 150 positions, n is min(100, 50) = 50.
  ov.n = std::max(0, std::min(lastShown - ov.first + 1, (int)u.m_barX.size() - ov.first));
  // Formulas of these kinds have the six planes and the code element. For other kinds the buffer
  // is taken as capacity floats, so reads past that come back missing.
  const bool engine = f->kind == FXT_KIND_INDEX || f->kind == FXT_KIND_SYSTEM || f->kind == FXT_KIND_COLORK;
  ov.room = engine ? 6LL * std::min(f->capacity, 32767) + 1 : f->capacity;
  // Planes lie N apart, so with more bars than the buffer was made for the offsets would be wrong.
  // The view is emptied and nothing is drawn.
  if (ov.N > f->capacity) ov.n = 0;
  return ov;
}

static MarkTrail TrailFor(const CFxtUnit& u, CDC* dc, int wi, int s, int k) {
  MarkTrail t;
  t.dc = dc;
  const fxt_selection& sel = u.m_selection;
  // Marks appear just on the selected output itself, not on the other outputs of the same formula.
  t.on = sel.active && sel.kind == 0 && sel.window == wi && sel.slot == s && sel.output == k;
  return t;
}

// Runs of two or more present values as polylines.
static void DrawRuns(CFxtUnit& u, CDC* dc, const OutputView& ov, int wi, int s, MarkTrail* trail) {
  std::vector<POINT> pts;
  pts.reserve((std::size_t)ov.n);
  auto flush = [&] {
    // A single value between gaps makes no line and gets no marks. The values 1, 2, missing, 3
    // give one segment from 1 to 2. Marks follow the polyline so that they lie on top of it.
    if (pts.size() >= 2) {
      dc->Polyline(pts.data(), (int)pts.size());
      for (const POINT& p : pts) trail->At(p.x, p.y);
    }
    pts.clear();
  };
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float v = ov.at(0, i);
    if (Missing(v)) {
      flush();
      continue;
    }
    pts.push_back(POINT{u.m_barX[(std::size_t)i], u.ValueToY(wi, v, s)});
  }
  // The last run has no missing value after it to end it, so it is drawn here.
  flush();
}

// Calls mark(x, y) at every present value of output k on the bars shown, with
// a pen of penWidth and c selected; the selection marks trail the points.
template <class Mark>
static void ForEachPoint(CFxtUnit& u, CDC* dc, int wi, int s, int k, int penWidth, COLORREF c, Mark mark) {
  const OutputView ov = ViewOf(u, wi, s, k);
  if (!ov.ok()) return;
  MarkTrail trail = TrailFor(u, dc, wi, s, k);
  CPen pen(PS_SOLID, penWidth, c);
  CPen* old = dc->SelectObject(&pen);
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float v = ov.at(0, i);
    if (Missing(v)) continue;
    const int x = u.m_barX[(std::size_t)i], y = u.ValueToY(wi, v, s);
    mark(x, y);
    trail.At(x, y);
  }
  // The pen is a local object and has to be out of the device context before its destructor
  // deletes it.
  dc->SelectObject(old);
  if (trail.on) u.m_selection.marksDrawn = 1;
}

void CFxtUnit::DrawCurveLine(CDC* dc, int wi, int s, int k, COLORREF c, int width) {
  // A width below 1 means no curve here, whereas the stick, dot and cross painters raise it to 1.
  if (width < 1) return;
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  MarkTrail trail = TrailFor(*this, dc, wi, s, k);
  CPen pen(PS_SOLID, width, c);
  CPen* old = dc->SelectObject(&pen);
  DrawRuns(*this, dc, ov, wi, s, &trail);
  dc->SelectObject(old);
  if (trail.on) m_selection.marksDrawn = 1;
}

void CFxtUnit::DrawLineSticks(CDC* dc, int wi, int s, int k, COLORREF c, int width) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  MarkTrail trail = TrailFor(*this, dc, wi, s, k);
  CPen pen(PS_SOLID, std::max(1, width), c);
  CPen* old = dc->SelectObject(&pen);
  DrawRuns(*this, dc, ov, wi, s, &trail);
  const int y0 = ValueToY(wi, 0.0, s);
  // The sticks come after the curve and run from the zero level to each value. A lone value that
  // DrawRuns leaves out still gets its stick.
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float v = ov.at(0, i);
    if (Missing(v)) continue;
    Seg(dc, m_barX[(std::size_t)i], y0, m_barX[(std::size_t)i], ValueToY(wi, v, s));
  }
  dc->SelectObject(old);
  if (trail.on) m_selection.marksDrawn = 1;
}

void CFxtUnit::DrawVolumeSticks(CDC* dc, int wi, int s, int k) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok() || !m_head) return;
  MarkTrail trail = TrailFor(*this, dc, wi, s, k);
  const window_record& w = m_windows[wi];
  // With a VOL formula in a slot after the first, sticks are drawn as outlines coloured by slot,
  // so overlapping volumes stay readable. Otherwise they are filled and coloured by the bar's
  // direction.
  bool volLater = false;
  for (int i = 1; i < w.slotCount; ++i)
    if (w.slot[i] && SameNameNoCase(SlotName(w.slot[i]).c_str(), "VOL")) volLater = true;
  const int d = (int)(m_barBody / 2);
  const int y0 = ValueToY(wi, 0.0, s);
  const bar_record* bars = m_head->barBuffer.data();
  const int barN = std::min(m_barCount, (int)m_head->barBuffer.size());
  CPen* oldPen = g_DrawKit.SelectPen(dc, 5);
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float v = ov.at(0, i);
    if (Missing(v)) continue;
    const int x = m_barX[(std::size_t)i];
    int y = ValueToY(wi, v, s);
    // Screen y grows downward. A positive volume too small to rise above the base line is moved
    // one pixel below it, so its box doesn't collapse to no height.
    if (y >= y0 && v > 0.1f) y = y0 + 1;
    const int top = std::min(y, y0), bottom = std::max(y, y0);
    if (volLater) {
      g_DrawKit.DrawFrameEx(dc, x - d, top, x + d, bottom, g_Colors[12 + s % 5], PS_SOLID, 1);
    } else if (i < barN) {
      const bar_record& b = bars[i];
      bool up;
      // Direction compares open and close with a tolerance of 0.0001. A level bar goes by the
      // previous close: open and close at 10.00 after a close of 10.05 count as down. A level
      // first bar, or one with an unchanged close, counts as up.
      if (b.open + 0.0001f < b.close) up = true;
      else if (b.close + 0.0001f < b.open) up = false;
      else up = !(i > 0 && b.close + 0.0001f < bars[i - 1].close);
      // FillRect leaves out the right and bottom edges, so one is added to cover the same box as
      // the frame drawn over it.
      RECT r{x - d, top, x + d + 1, bottom + 1};
      if (CBrush* br = g_DrawKit.GetBrush(up ? 6 : 1)) dc->FillRect(&r, br);
      g_DrawKit.DrawFrameEx(dc, x - d, top, x + d, bottom, up ? g_Colors[3] : g_Colors[4], PS_SOLID, 1);
    }
    trail.At(x, y);
  }
  g_DrawKit.RestorePen(dc, oldPen);
  if (trail.on) m_selection.marksDrawn = 1;
}

void CFxtUnit::DrawColorSticks(CDC* dc, int wi, int s, int k) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  MarkTrail trail = TrailFor(*this, dc, wi, s, k);
  const int y0 = ValueToY(wi, 0.0, s);
  // Two passes let each pen be selected once. The first draws values from 0.0001 up with pen 5,
  // the second draws the rest with pen 6.
  for (int pass = 0; pass < 2; ++pass) {
    CPen* old = g_DrawKit.SelectPen(dc, pass == 0 ? 5 : 6);
    for (int j = 0; j < ov.n; ++j) {
      const int i = ov.first + j;
      const float v = ov.at(0, i);
      if (Missing(v) || (v >= 0.0001f) != (pass == 0)) continue;
      const int x = m_barX[(std::size_t)i], y = ValueToY(wi, v, s);
      Seg(dc, x, y0, x, y);
      trail.At(x, y);
    }
    g_DrawKit.RestorePen(dc, old);
  }
  if (trail.on) m_selection.marksDrawn = 1;
}

void CFxtUnit::DrawSticks(CDC* dc, int wi, int s, int k, COLORREF c, int width) {
  // The base is the zero level, so negative values hang below it.
  const int y0 = ValueToY(wi, 0.0, s);
  ForEachPoint(*this, dc, wi, s, k, std::max(1, width), c, [&](int x, int y) { Seg(dc, x, y0, x, y); });
}

void CFxtUnit::DrawDots(CDC* dc, int wi, int s, int k, COLORREF c, int width) {
  // The distance between bars decides the shape: from 6 pixels there is room for a circle of
  // radius 3, below that four single dots are used.
  const bool wide = m_barBody + m_barGap >= 6;
  ForEachPoint(*this, dc, wi, s, k, std::max(1, width), c, [&](int x, int y) {
    if (wide) g_DrawKit.DrawCircle(dc, x, y, &c, 3);
    else fxtdraw::FourDots(dc, x, y, c);
  });
}

void CFxtUnit::DrawCrosses(CDC* dc, int wi, int s, int k, COLORREF c, int width) {
  const double pitch = m_barBody + m_barGap;
  ForEachPoint(*this, dc, wi, s, k, std::max(1, width), c, [&](int x, int y) {
    if (pitch >= 10) {
      g_DrawKit.DrawCross(dc, x, y, 3);
    } else {
      // Below a pitch of 5 the arms reach 1 pixel, from 5 to under 10 they reach 2, so that
      // crosses on neighbouring bars stay apart.
      const int a = pitch < 5 ? 1 : 2;
      Seg(dc, x - a, y - a, x + a, y + a);
      Seg(dc, x + a, y - a, x - a, y + a);
    }
  });
}

void CFxtUnit::DrawCircles(CDC* dc, int wi, int s, int k, COLORREF c, int width) {
  // Ellipse fills with the selected brush and outlines with the pen that ForEachPoint selects, so
  // both carry the same colour.
  CBrush brush(c);
  CBrush* oldBrush = dc->SelectObject(&brush);
  ForEachPoint(*this, dc, wi, s, k, 1, c, [&](int x, int y) {
    // Width is the diameter here. At x = 100 a width of 5 spans 97 to 102 after the casts; widths
    // up to 3 become a single pixel.
    if (width > 3) dc->Ellipse((int)(x - width / 2.0), (int)(y - width / 2.0), (int)(x + width / 2.0), (int)(y + width / 2.0));
    else dc->SetPixel(x, y, c);
  });
  dc->SelectObject(oldBrush);
}

void CFxtUnit::DrawFormulaCandles(CDC* dc, int wi, int s, int k, int width) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  // Width scales the chart's own candle body, and e is half the result: width 1 with a body of 8
  // pixels gives 4 on each side.
  const int e = (int)(width * m_barBody * 0.5);
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    // The planes hold high, open, low and close in that order. A bar missing one of them is
    // skipped.
    const float hi = ov.at(0, i), op = ov.at(1, i), lo = ov.at(2, i), cl = ov.at(3, i);
    if (Missing(hi) || Missing(op) || Missing(lo) || Missing(cl)) continue;
    const int x = m_barX[(std::size_t)i];
    const int yh = ValueToY(wi, hi, s), yo = ValueToY(wi, op, s), yl = ValueToY(wi, lo, s), yc = ValueToY(wi, cl, s);
    CPen* old = g_DrawKit.SelectPen(dc, 5);
    if (op + 0.0001f < cl) {
      if (g_SolidUpCandles) {
        fxtdraw::Body(dc, x - e, yc, x + e, yo, 2);
        Seg(dc, x, yl, x, yh);
      } else {
        fxtdraw::Body(dc, x - e, yc, x + e, yo, 6);
        g_DrawKit.DrawFrame(dc, x - e, std::min(yc, yo), x + e, std::max(yc, yo));
        // The wick of a hollow candle is drawn in two parts, above the close and below the open,
        // so that it doesn't cross the body.
        Seg(dc, x, yc, x, yh);
        Seg(dc, x, yo, x, yl);
      }
    } else if (cl + 0.0001f < op) {
      // The returned pen is dropped on purpose: old must remain the pen from before this bar,
      // which RestorePen puts back.
      g_DrawKit.SelectPen(dc, 6);
      fxtdraw::Body(dc, x - e, yc, x + e, yo, 1);
      Seg(dc, x, yl, x, yh);
    } else {
      g_DrawKit.SelectPen(dc, 9);
      Both(dc, x - e, yc, x + e, yc);
      Both(dc, x, yh, x, yl);
    }
    g_DrawKit.RestorePen(dc, old);
  }
}

void CFxtUnit::DrawConditionalBars(CDC* dc, int wi, int s, int k, COLORREF c, int width) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  // Planes 0 to 2 give the condition and the two ends of each bar. Plane 3 sets the width and
  // plane 4 the fill, both read once from the last bar and used for all bars shown.
  float F = ov.last(3), E = ov.last(4);
  if (Missing(F)) F = 0;
  if (Missing(E)) E = 0;
  int h = 0;
  // h is the half width. F = 2.5 with a body of 10 passes 4 to Px and adds 1. A negative F uses
  // the line width instead: width 2 with a body of 10 gives 10. Near zero h stays 0, a single
  // column. The cap keeps a huge F from producing extreme coordinates.
  if (F > 0.0001f) h = 1 + std::min(fxtdraw::Px(0.16 * F * m_barBody), 4000);
  else if (F < -0.0001f) h = (int)(width * m_barBody * 0.5);
  const int mode = std::fabs(E) < 0.0001f ? 0 : std::fabs(E + 1) < 0.0001f ? 2 : 1;   // filled, dotted, solid
  CBrush solid(c);
  CPen pen(PS_SOLID, 1, c);
  CPen* old = dc->SelectObject(&pen);
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float cond = ov.at(0, i), a = ov.at(1, i), b = ov.at(2, i);
    // Any value clearly different from zero meets the condition, negative ones included.
    if (Missing(cond) || std::fabs(cond) <= 0.0001f || Missing(a) || Missing(b)) continue;
    const int x = m_barX[(std::size_t)i];
    const int ya = ValueToY(wi, a, s), yb = ValueToY(wi, b, s);
    const int top = std::min(ya, yb), bottom = std::max(ya, yb);
    if (mode == 0) {
      if (2 * h + 1 < 3) {
        Both(dc, x, top, x, bottom);
      } else {
        // Equal ends would give an empty rectangle, so one row is added. Otherwise the bottom row
        // is left to the edge lines drawn next.
        RECT r{x - h, top, x + h + 1, bottom == top ? bottom + 1 : bottom};
        dc->FillRect(&r, &solid);
      }
      Both(dc, x - h, ya, x + h, ya);
      Both(dc, x - h, yb, x + h, yb);
    } else {
      // Hollow bars first paint their inside with brush 6, which covers what was drawn there
      // before.
      if (CBrush* back = g_DrawKit.GetBrush(6)) {
        RECT r{x - h, top, x + h + 1, bottom + 1};
        dc->FillRect(&r, back);
      }
      if (mode == 1) g_DrawKit.DrawFrameEx(dc, x - h, top, x + h, bottom, c, PS_SOLID, 1);
      else g_DrawKit.DrawDottedFrame(dc, x - h, top, x + h, bottom, c, 2);
    }
  }
  dc->SelectObject(old);
}

void CFxtUnit::DrawFormulaIcons(CDC* dc, int wi, int s, int k) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  // The icon is the one named at the last visible bar.
  const float num = ov.at(2, ov.first + ov.n - 1);
  // Converting a float beyond the int range is undefined, so such numbers are turned away before
  // the cast.
  if (Missing(num) || std::fabs(num) > 2e9f) return;
  // The number wraps at 28: 5 gives icon 825 and 30 gives 822. Multiples of 28 and negative
  // numbers end at 820 or lower, which the next test rejects.
  const int id = 820 + (int)std::trunc(num) % 28;
  if (id < 821 || id > 847) return;
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float cond = ov.at(0, i), v = ov.at(1, i);
    // The condition has to be 1 within the tolerance; other nonzero values don't count, unlike in
    // DrawConditionalBars.
    if (Missing(cond) || std::fabs(cond - 1) > 0.0001f || Missing(v)) continue;
    const int x = m_barX[(std::size_t)i], y = ValueToY(wi, v, s);
    DrawFxtIcon(dc, id, std::max(0, x - 7), std::max(0, y - 9));
  }
}

void CFxtUnit::DrawTextMarks(CDC* dc, int wi, int s, int k, COLORREF c) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  CTextMarkFile file(FxtTextMarkPath());
  // Without the file the dots are left out as well as the texts.
  if (!file.IsOpen()) return;
  CFont* oldFont = g_DrawKit.SelectFont(dc, m_barBody + m_barGap <= 9 ? 4 : 1);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldText = dc->SetTextColor(c);
  const COLORREF dot = g_Colors[18];
  CPen dotPen(PS_SOLID, 1, dot);
  CPen* oldPen = dc->SelectObject(&dotPen);
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float cond = ov.at(0, i), v = ov.at(1, i), rec = ov.at(2, i);
    if (Missing(cond) || std::fabs(cond - 1) > 0.0001f || Missing(v)) continue;
    // The record number comes from the formula: anything outside the file reads as "".
    const long long r = Missing(rec) || std::fabs(rec) > 1e15f ? -1 : (long long)std::trunc((double)rec);
    // Fractions are cut off, so 2.9 reads record 2. A missing or huge number was turned into -1,
    // which Read answers with an empty string.
    const std::string text = file.Read(r);
    const int x = m_barX[(std::size_t)i], y = ValueToY(wi, v, s);
    // The dot marks the point even when its record has no text.
    g_DrawKit.DrawCircle(dc, x, y, &dot, 1);
    if (!text.empty()) dc->TextOut(x + 1, y - 8, GbkToUtf8(text));
  }
  dc->SelectObject(oldPen);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
  if (oldFont) g_DrawKit.RestoreFont(dc, oldFont);
}

void CFxtUnit::DrawBand(CDC* dc, int wi, int s, int k) {
  const OutputView ov = ViewOf(*this, wi, s, k);
  if (!ov.ok()) return;
  auto colourOf = [](float v) -> COLORREF {
    // A missing or negative colour becomes 0, which is black. Others are rounded to the nearest
    // whole number and capped at 24 bits.
    if (Missing(v) || v < 0) return 0;
    return (COLORREF)std::min<double>(std::trunc(v + 0.5), 0xFFFFFF);
  };
  const COLORREF c1 = colourOf(ov.last(1)), c2 = colourOf(ov.last(3));
  CBrush b1(c1), b2(c2);
  CPen p1(PS_SOLID, 1, c1), p2(PS_SOLID, 1, c2);
  // Selecting the first pair here serves to keep the caller's pen and brush, since shape changes
  // both for each polygon.
  CPen* oldPen = dc->SelectObject(&p1);
  CBrush* oldBrush = dc->SelectObject(&b1);
  auto shape = [&](const POINT* pts, int count, int which) {
    dc->SelectObject(which == 1 ? &p1 : &p2);
    dc->SelectObject(which == 1 ? &b1 : &b2);
    dc->Polygon(pts, count);
  };
  for (int j = 1; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float A0 = ov.at(0, i - 1), A1 = ov.at(0, i), B0 = ov.at(2, i - 1), B1 = ov.at(2, i);
    if (Missing(A0) || Missing(A1) || Missing(B0) || Missing(B1)) continue;
    const int x0 = m_barX[(std::size_t)(i - 1)], x1 = m_barX[(std::size_t)i];
    const int a0 = ValueToY(wi, A0, s), b0 = ValueToY(wi, B0, s), a1 = ValueToY(wi, A1, s), b1 = ValueToY(wi, B1, s);
    // Planes 0 and 2 are the two edges, A and B. A negative difference means A is higher on the
    // screen.
    const int d0 = a0 - b0, d1 = a1 - b1;
    if ((long long)d0 * d1 < 0) {
      // Edges that swap sides meet where the difference reaches zero. With x from 100 to 110, A
      // from 50 to 90 and B level at 60, d0 is -10 and d1 is 30, so they cross at x = 102 and y =
      // 60. Opposite signs keep the divisor from being zero.
      const int xc = x0 + (x1 - x0) * d0 / (d0 - d1);
      const int yc = a0 + (a1 - a0) * d0 / (d0 - d1);
      const POINT t1[3] = {{x0, a0}, {x0, b0}, {xc, yc}};
      const POINT t2[3] = {{x1, a1}, {x1, b1}, {xc, yc}};
      // Each triangle takes the colour of the edge on top on its side: the first pair where A is
      // higher, the second where B is.
      shape(t1, 3, d0 <= 0 ? 1 : 2);
      shape(t2, 3, d0 <= 0 ? 2 : 1);
    } else {
      const POINT q[4] = {{x0, a0}, {x0, b0}, {x1, b1}, {x1, a1}};
      shape(q, 4, (b0 < a0 || b1 < a1) ? 2 : 1);
    }
  }
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CFxtUnit::DrawPriceDots(CDC* dc, int wi, int s) {
  const OutputView ov = ViewOf(*this, wi, s, 0);
  if (!ov.ok() || !m_head) return;
  const bar_record* bars = m_head->barBuffer.data();
  const int barN = std::min(m_barCount, (int)m_head->barBuffer.size());
  const fxt_selection& sel = m_selection;
  const bool marks = sel.active && sel.window == wi && sel.slot == s;
  int lastMark = -100000;
  for (int j = 0; j < ov.n; ++j) {
    const int i = ov.first + j;
    const float v = ov.at(0, i);
    if (Missing(v) || i >= barN) continue;
    // A value level with the close counts as below it, within the tolerance.
    const bool below = v - bars[i].close < 0.0001f;
    const COLORREF c = below ? g_Colors[3] : g_Colors[6];
    const int x = m_barX[(std::size_t)i], y = ValueToY(wi, v, 0);
    CPen* old = g_DrawKit.SelectPen(dc, below ? 5 : 8);
    if (m_barBody + m_barGap >= 6) g_DrawKit.DrawCircle(dc, x, y, &c, 3);
    else fxtdraw::FourDots(dc, x, y, c);
    g_DrawKit.RestorePen(dc, old);
    // Selection marks sit on each sixth bar shown at most, and still more than 40 pixels apart.
    // Selecting any output of the formula turns them on.
    if (marks && j % 6 == 0 && x > lastMark + 40) {
      if (CBrush* b = g_DrawKit.GetBrush(3)) {
        RECT r{x - 2, y - 2, x + 2, y + 2};
        dc->FillRect(&r, b);
      }
      lastMark = x;
    }
  }
  if (marks) m_selection.marksDrawn = 1;
}

void CFxtUnit::DrawTrajectory(CDC* dc, int wi, int s) {
  // Output 0 gives the height and output 1 the horizontal position, so bar positions play no part
  // in the drawing.
  const OutputView oy = ViewOf(*this, wi, s, 0), ox = ViewOf(*this, wi, s, 1);
  if (!oy.ok() || !ox.ok()) return;
  const window_record& w = m_windows[wi];
  double hi = 0, lo = 999999999.9;
  for (int j = 0; j < ox.n; ++j) {
    const float v = ox.at(0, ox.first + j);
    if (Missing(v)) continue;
    hi = std::max(hi, (double)v);
    lo = std::min(lo, (double)v);
  }
  const int plotWidth = w.plot.right - w.plot.left;
  // The scale is pixels per unit of output 1 over the bars shown. A range of almost nothing uses 1
  // to avoid dividing by zero.
  const double u = std::fabs(hi - lo) < 0.00001 ? 1.0 : plotWidth / (hi - lo);
  // Larger values lie further left. With a plot from 100 to 500, lo = 0 and hi = 200 the scale is
  // 2, so 50 lands at 500 - 100 = 400.
  auto X = [&](float v) { return (int)(short)fxtdraw::Px(std::trunc(w.plot.right - (v - lo) * u + 0.5)); };
  // Colours of a move by (y direction, x direction): up, level, down by right, level, left.
  static const std::uint32_t kColour[3][3] = {{0x54FCFC, 0xA8A800, 0xA80000},
                                              {0xA8A800, 0xFFFFFFFF, 0x0000A8},
                                              {0xA80000, 0xC0C0C0, 0xA8A800}};
  bool have = false;
  POINT prev{0, 0};
  COLORREF lastColour = 0;
  int lastDx = 0, lastDy = 0;
  for (int j = 0; j < oy.n; ++j) {
    const int i = oy.first + j;
    const float vy = oy.at(0, i), vx = ox.at(0, i);
    if (Missing(vy) || Missing(vx)) continue;
    const POINT p{X(vx), ValueToY(wi, vy, 0)};
    if (!have) {
      prev = p;
      have = true;
      continue;
    }
    const int dx = p.x - prev.x, dy = p.y - prev.y;
    const int row = dy < 0 ? 0 : dy == 0 ? 1 : 2;
    const int col = dx > 0 ? 0 : dx == 0 ? 1 : 2;
    // This also keeps the middle entry of the colour table from being used.
    if (row == 1 && col == 1) continue;   // no move: the point is skipped
    lastColour = (COLORREF)kColour[row][col];
    g_DrawKit.DrawLineEx(dc, prev.x, prev.y, p.x, p.y, lastColour, PS_SOLID, 1);
    lastDx = dx;
    lastDy = dy;
    prev = p;
  }
  // Two ticks at the newest point show where the path went.
  if (have && (lastDx || lastDy)) {
    // The ticks reach back 10 pixels against the last move on each axis that changed. After a move
    // of 7 right and 3 up, one runs in from the left and the other from below.
    if (lastDx) g_DrawKit.DrawLineEx(dc, prev.x - 10 * (lastDx > 0 ? 1 : -1), prev.y, prev.x, prev.y, lastColour, PS_SOLID, 1);
    if (lastDy) g_DrawKit.DrawLineEx(dc, prev.x, prev.y - 10 * (lastDy > 0 ? 1 : -1), prev.x, prev.y, lastColour, PS_SOLID, 1);
  }
}

void CFxtUnit::DrawSystemSignals(CDC* dc, int wi, int s) {
  if (m_overlayCount > 0 || !m_head) return;   // overlaid securities hide the signals
  const OutputView buy = ViewOf(*this, wi, s, 0), sell = ViewOf(*this, wi, s, 1);
  if (!buy.ok() || !sell.ok()) return;
  const bar_record* bars = m_head->barBuffer.data();
  const int barN = std::min(m_barCount, (int)m_head->barBuffer.size());
  const bool selected = m_pick.active && m_pick.kind == FXT_KIND_SYSTEM && m_pick.window == wi && m_pick.slot == s;
  for (int j = 0; j < buy.n; ++j) {
    const int i = buy.first + j;
    // A bar without a record, or one that IsGapBar reports, gets no signal.
    if (i >= barN || IsGapBar(bars[i])) continue;
    const int x = m_barX[(std::size_t)i];
    const float b = buy.at(0, i), v = sell.at(0, i);
    // The heights come from the bar's low and high on the scale of window 0, whichever window the
    // formula sits in. The first output's icon goes under the low and the second's above the high,
    // so one bar can carry both.
    if (!Missing(b) && std::fabs(b) > 0.1f) DrawFxtSignalIcon(dc, 0, selected, x - 15, ValueToY(0, bars[i].low, 0) + 2);
    if (!Missing(v) && std::fabs(v) > 0.1f) DrawFxtSignalIcon(dc, 1, selected, x - 15, ValueToY(0, bars[i].high, 0) - 34);
  }
}
