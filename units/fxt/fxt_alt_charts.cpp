// The special charts drawn from the main series in place of a formula.
#include "units/fxt/fxt_alt_charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "common/state/look_settings.h"
#include "units/fxt/fxt_draw_util.h"
#include "units/fxt/fxt_unit.h"

using fxtdraw::IsGapBar;
using fxtdraw::Seg;

namespace {

// Holds the definitions of the built-in special charts and draws them over the bars in view. The
// UTF-8 table is turned once into GBK records, which FxtSpecialChartInfo hands out by pointer.
// DrawSpecialChart reads the chart number from the window's slot, cuts the visible range out of
// m_head's bars and runs the case of that number. The two point-and-figure cases pass their marks
// to DrawCellColumn, which learns its window from m_cellWindow, so that member must be set before
// the first column. The tower chart goes on to DrawTowerLine.
const char kNoteOX[] =
    "1.图形由「○」变成「×」时，表示买进。\r\n2.图形由「×」变成「○」时，表示卖出。\r\n3.OX图上可以画趋势线，当○或×向上"
    "突破趋势线时，视为买进信号。\r\n4.OX图上可以画趋势线，当○或×向下跌破趋势线时，视为卖出信号。\r\n5.OX图可以预测未来涨跌幅。";

const char kNoteTPO[] =
    "四度空间（market profile）是一种较新颖的图表技术分析法，称为市场轮廓理论。市场轮廓是指投资者对走势以TPO（Time Price "
    "Opportunity）的形式记录下来，通过对TPO的数量及形态的分析，寻找出市场真正价值（价值区）的所在,从而决定买卖策略。1.钟形曲线"
    "既长又窄，每一行的TPO数目通常少于5个，并且  每一个字母的高点都低于上一字母的高点，而低点也低于  上一字母的低点，或者高点高"
    "于上一字母的高点，而低点  也高于上一字母的低点，这种情形称为强势单边市，它反  映了长线的买家或卖家控制了市势。投资者应该顺势"
    "而为,  切勿逆市操作。\r\n2.有两个（或三个）钟形曲线，钟形曲线连接处一般只有  1－3个TPO，这种市况称为普通单边市，投资者应该"
    "在钟  形内作短线买卖，而在钟形连接处追涨或杀跌。\r\n3.只有一个钟形曲线，而在钟形曲线的顶部和底部的TPO数  目较为简单，这种市"
    "况称为上落市，投资者应该在价位高  于价值区时卖出，而在价位低于价值区时买入。";

struct special_def {
  const char* name;
  const char* label;
  const char* note;
};

// The position in this table is the chart number that the switch in DrawSpecialChart tests, so
// entries can't be reordered or inserted without changing the cases too.
const special_def kDefs[kFxtSpecialChartCount] = {
    {"EQUVOL", "等量图",
     "1.等量图与压缩图的画法一样，但是，其肥大和狭窄的K 线不会互相重叠。\r\n2.等量图没有阴阳的分。\r\n3.等量图主要是观察趋"
     "势行进中，产生大成交量时股价的变化。"},
    {"EQUK", "等量Ｋ线",
     "1.等量K 线与压缩图的画法一样，但是，其肥大和狭窄的K 线不会互相重叠。\r\n2.等量K 线可以区分阴阳线。\r\n3.等量K 线主要"
     "是观察趋势行进中，产生大成交量时股价的变化"},
    {"CAN", "压缩图",
     "1.此为结合成交量的K 线画法，成交量越大，则K 线越宽；成交量越小，则K 线越窄。\r\n2.图形上横向宽度格值的距离不变，所以，"
     "当K 线因为大成交量而变得肥大时，会覆盖掉旁边狭窄的K 线，也就是说，成交量小的K 线会被忽略，只有较宽的K 线才具有意义。"},
    {"OX", "圈叉图", kNoteOX},
    {"OXHL", "高低圈叉图", kNoteOX},
    {"TPO", "四度空间", kNoteTPO},
    {"TBL", "新三价线",
     "1.新三价线由黑色变成红色时，视为买进信号。\r\n2.新三价线由红色变成黑色时，视为卖出信号。※新三价线如果持续上涨，则会由原"
     "新三价线向上延伸，因此，新三价线不会与K 线相对称，反之亦然。这一点请特别注意！"},
    {"TOW", "宝塔线",
     "1.宝塔线由黑色变成红色时，视为买进信号。\r\n2.宝塔线由红色变成黑色时，视为卖出信号。※宝塔线如果持续上涨，则会由原宝塔"
     "线向上延伸，因此，宝塔线不会与K 线相对称，反之亦然。这一点请特别注意！"},
};

// Each info[i].note points into notes[i] of the same object. A copy would still point at the
// strings of the object it was copied from, so the records are used only by reference.
struct special_records {
  std::array<tag_INDEXINFO, kFxtSpecialChartCount> info{};
  std::array<std::string, kFxtSpecialChartCount> notes;   // GBK
  special_records() {
    for (int i = 0; i < kFxtSpecialChartCount; ++i) {
      tag_INDEXINFO& r = info[(std::size_t)i];
      // The zero fill supplies the terminators: both strncpy calls below copy at most size - 1
      // bytes and leave the last byte as it is.
      std::memset(&r, 0, sizeof r);
      r.number = (std::int16_t)i;
      r.group = ZELTAR_GROUP_SPECIAL;
      std::strncpy(r.name, kDefs[i].name, sizeof r.name - 1);
      const std::string label = Utf8ToGbk(kDefs[i].label);
      std::strncpy(r.desc, label.c_str(), sizeof r.desc - 1);
      r.flags = ZELTAR_FLAG_SPECIAL;
      notes[(std::size_t)i] = Utf8ToGbk(kDefs[i].note);
      r.note = notes[(std::size_t)i].c_str();
    }
  }
};

// Built on the first call and kept until the program ends, which keeps the pointers from
// FxtSpecialChartInfo valid.
const special_records& Records() {
  static const special_records r;
  return r;
}

}  // namespace

const tag_INDEXINFO* FxtSpecialChartInfo(int number) {
  if (number < 0 || number >= kFxtSpecialChartCount) return nullptr;
  return &Records().info[(std::size_t)number];
}

// Reads the UTF-8 table directly, so it neither builds nor needs the GBK records.
const char* FxtSpecialChartNoteUtf8(int number) {
  return number >= 0 && number < kFxtSpecialChartCount ? kDefs[number].note : "";
}

// The 62 letters have indexes 0 to 61: 25 gives Z, 26 gives a, 52 gives 0. A negative index counts
// as 0 and gives A.
char TpoLetter(int index) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (index < 0) index = 0;
  return kLetters[std::min(index, 61)];
}

// Sorts a bar by close against open, with a tolerance of 0.0001, and returns its colour. The
// number put in brush is 0 for rising, 1 for falling and 3 for level; DrawSpecialChart tests it
// for 1 to choose a filled body. brush may be null.
COLORREF CFxtUnit::BarDirection(const bar_record* b, int* brush) const {
  int br;
  COLORREF c;
  if (std::fabs(b->close - b->open) < 0.0001f) {
    br = 3;
    c = g_Colors[5];
  } else if (b->close > b->open) {
    br = 0;
    c = g_Colors[3];
  } else {
    br = 1;
    c = g_Colors[4];
  }
  if (brush) *brush = br;
  return c;
}

// Adds up the volumes of count bar positions from the first visible one, stopping at the end of
// the series. Gap bars use up a position but add nothing, just as the equi-volume loop draws no
// box for them.
double CFxtUnit::SumVolumes(int count) const {
  if (!m_head) return 0;
  const int N = std::min(m_barCount, (int)m_head->barBuffer.size());
  double s = 0;
  for (int k = 0; k < count && m_firstShown + k < N; ++k) {
    const bar_record& b = m_head->barBuffer[(std::size_t)(m_firstShown + k)];
    if (!IsGapBar(b)) s += b.volume;
  }
  return s;
}

// Draws one column of marks covering the prices a to b, given in either order. Cells are 8 pixels
// square and scale is rows per unit of price. With top 20 and scale 4, the prices 19 and 19.5 give
// rows 4 and 2, so marks go at 20, 28 and 36 pixels below the frame's top.
void CFxtUnit::DrawCellColumn(CDC* dc, int column, float a, float b, std::int16_t direction, double scale) {
  const int wi = m_cellWindow >= 0 && m_cellWindow < m_windowCount ? m_cellWindow : 0;
  const window_record& w = m_windows[wi];
  // Window 0 is measured from shownMax, as in DrawSpecialChart; the other windows use max.
  const double top = wi == 0 ? w.shownMax : w.max;
  auto row = [&](double v) { return fxtdraw::Px((top - v) * scale); };
  int r1 = row(a), r2 = row(b);
  if (r1 > r2) std::swap(r1, r2);
  // Only the rows the window can show (damaged prices would ask for millions).
  r1 = std::max(r1, -1);
  r2 = std::min(r2, (w.frame.bottom - w.frame.top) / 8 + 1);
  CPen* oldPen = g_DrawKit.SelectPen(dc, direction == 1 ? 6 : 5);
  const int x = w.frame.left + 8 * column + 4;
  for (int r = r1; r <= r2; ++r) {
    const int y = w.frame.top + 8 * r + 4;
    if (direction == 1) g_DrawKit.DrawCross(dc, x, y, 3);
    else g_DrawKit.DrawCircle(dc, x, y, nullptr, 3);
  }
  g_DrawKit.RestorePen(dc, oldPen);
}

// Draws the special chart held in one slot of window wi, and does nothing if the slot holds
// another kind of formula. The DC state is saved before the switch and restored after it, so a
// case must leave by break and not by return.
void CFxtUnit::DrawSpecialChart(CDC* dc, int wi, int slot) {
  if (!dc || wi < 0 || wi >= m_windowCount || !m_head) return;
  const window_record& w = m_windows[wi];
  if (slot < 0 || slot >= w.slotCount || !w.slot[slot] || w.slot[slot]->kind != FXT_KIND_SPECIAL) return;
  const int number = w.slot[slot]->number;
  if (number < 0 || number >= kFxtSpecialChartCount) return;
  const bar_record* bars = m_head->barBuffer.data();
  const int N = std::min(m_barCount, (int)m_head->barBuffer.size());
  const int first = m_firstShown;
  // m_lastShown is inclusive. With first 100, last 159 and 150 bars, n is 149 - 100 + 1 = 50. The
  // next line also cuts n to the positions that m_barX holds, because X() indexes it unchecked.
  int n = N > 0 ? std::min(m_lastShown, N - 1) - first + 1 : 0;
  n = std::min(n, (int)m_barX.size() - first);
  if (n <= 0 || first < 0) return;
  const int width = w.frame.right - w.frame.left, height = w.frame.bottom - w.frame.top;
  const double vmax = wi == 0 ? w.shownMax : w.max, vmin = wi == 0 ? w.shownMin : w.min;
  const double k = wi == 0 ? w.shownScale : w.scale;
  const double pitch = m_barBody + m_barGap;
  const int plotWidth = w.plot.right - w.plot.left;
  // The number of bars the full width stands for, at least 1 because the equi-volume scale divides
  // by it. A short series takes it from the spacing: a plot of 600 pixels at a pitch of 8 gives
  // 75.
  const int P = std::max(1, m_barCount >= m_wantedBars && m_wantedBars > 0 ? m_wantedBars
                                                                           : (int)(pitch > 0 ? plotWidth / pitch : 1));
  const int h = (int)(m_barBody / 2);
  auto Y = [&](double v) { return ValueToY(wi, v, 0); };
  auto X = [&](int j) { return m_barX[(std::size_t)(first + j)]; };
  const int saved = dc->SaveDC();
  // DrawCellColumn has no window parameter and takes its frame and top price from this member.
  m_cellWindow = wi;

  switch (number) {
    case 0:
    case 1: {   // equi-volume boxes and candles, side by side from the left edge
      const double S = SumVolumes(n);
      if (!(S > 0)) break;   // no volume in sight: nothing to size the boxes by
      // Pixels per unit of volume. The boxes together fill n / P of the width: with width 600,
      // total volume 1000, n 30 and P 60, u is 0.3 and they end 300 pixels from the left.
      const double u = width / S * n / P;
      int left = w.frame.left;
      for (int j = 0; j < n; ++j) {
        const bar_record& b = bars[first + j];
        if (IsGapBar(b)) continue;
        const int right = fxtdraw::Px(b.volume * u + left);
        const int yh = Y(b.high), yl = Y(b.low), yo = Y(b.open), yc = Y(b.close);
        if (number == 0) {
          g_DrawKit.DrawFrameEx(dc, left, yh, right, yl, g_Colors[3], PS_SOLID, 1);
        } else {
          int brush = 0;
          const COLORREF c = BarDirection(&b, &brush);
          const int cx = (left + right) / 2;
          if (brush == 1) {
            // With 400 bars or more in view the filled bodies are left out and a falling bar is
            // only its high-low line.
            if (n < 400) {
              // FillRect leaves out the bottom edge, so the extra pixel keeps a body visible when
              // open and close fall on the same row.
              RECT r{left, std::min(yc, yo), right, std::max(yc, yo) + 1};
              if (CBrush* br = g_DrawKit.GetBrush(1)) dc->FillRect(&r, br);
            }
            g_DrawKit.DrawLineEx(dc, cx, yl, cx, yh, c, PS_SOLID, 1);
          } else {
            g_DrawKit.DrawFrameEx(dc, left, std::min(yc, yo), right, std::max(yc, yo), g_Colors[3], PS_SOLID, 1);
            // The wicks run from close to high and from low to open, so the inside of the hollow
            // body stays empty.
            g_DrawKit.DrawLineEx(dc, cx, yc, cx, yh, c, PS_SOLID, 1);
            g_DrawKit.DrawLineEx(dc, cx, yl, cx, yo, c, PS_SOLID, 1);
          }
        }
        // Each box starts where the last one ended, which keeps neighbours touching in spite of
        // rounding.
        left = right;
      }
      break;
    }
    case 2: {   // compressed chart: box widths by volume against the largest
      double M = 0;
      for (int j = 0; j < n; ++j)
        if (!IsGapBar(bars[first + j])) M = std::max(M, (double)bars[first + j].volume);
      // The bar with the largest volume is four pitches wide. At a pitch of 8 that is 32 pixels,
      // and a bar with half that volume gets 16.
      const double U = pitch * 4;
      for (int j = 0; j < n; ++j) {
        const bar_record& b = bars[first + j];
        if (IsGapBar(b)) continue;
        const double ratio = b.volume == 0 || M <= 0 ? 1.0 : b.volume / M;
        // A box starts at its own bar's place and grows to the right. Bars are drawn oldest first,
        // so a later one paints over the part of a wide box that reaches it.
        const int left = X(j) - h;
        const int right = fxtdraw::Px(std::min<double>(w.frame.right, left + ratio * U));
        const int sx = std::min<int>(w.frame.right, (left + right) / 2);
        int brush = 0;
        const COLORREF c = BarDirection(&b, &brush);
        const int yh = Y(b.high), yl = Y(b.low), yo = Y(b.open), yc = Y(b.close);
        if (brush == 1) {
          RECT r{left, std::min(yc, yo), right, std::max(yc, yo) + 1};
          if (CBrush* br = g_DrawKit.GetBrush(1)) dc->FillRect(&r, br);
          g_DrawKit.DrawLineEx(dc, sx, yl, sx, yh, c, PS_SOLID, 1);
        } else {
          g_DrawKit.DrawFrameEx(dc, left, std::min(yc, yo), right, std::max(yc, yo), c, PS_SOLID, 1);
          g_DrawKit.DrawLineEx(dc, sx, yc, sx, yh, c, PS_SOLID, 1);
          g_DrawKit.DrawLineEx(dc, sx, yl, sx, yo, c, PS_SOLID, 1);
        }
      }
      break;
    }
    case 3: {   // point and figure by closes
      // The circles' insides take the background.
      CBrush* oldBrush = g_DrawKit.SelectBrush(dc, 6);
      const double cells = k / 8;
      // Index -1 and colX -8 make the first column opened below number 0 at offset 0. colX only
      // tells the loop when the width is used up.
      int index = -1, dir = 0, colX = -8;
      // Each bar is compared with the one before it, so bar 0 can't be drawn itself. When the view
      // starts later, the bar just left of it serves as the first predecessor.
      for (int j = first == 0 ? 1 : 0; j < n && colX < width - 8; ++j) {
        const int i = first + j;
        if (i < 1) continue;
        const bar_record& b = bars[i];
        const bar_record& p = bars[i - 1];
        if (IsGapBar(b) || IsGapBar(p)) continue;
        // Only a higher close makes crosses; an equal one counts as falling. Closes of 10, 10.2,
        // 10.5 and 10.5 give one column of crosses for the second and third bar, then a new column
        // of circles for the fourth.
        if (b.close > p.close) {
          if (dir == 1) {
            // Within a column only the stretches between the two highs and between the two lows
            // are drawn.
            DrawCellColumn(dc, index, p.high, b.high, 1, cells);
            DrawCellColumn(dc, index, b.low, p.low, 1, cells);
          } else {
            colX += 8;
            ++index;
            DrawCellColumn(dc, index, b.low, b.high, 1, cells);
            dir = 1;
          }
        } else if (dir == -1) {
          DrawCellColumn(dc, index, p.high, b.high, -1, cells);
          DrawCellColumn(dc, index, b.low, p.low, -1, cells);
        } else {
          colX += 8;
          ++index;
          DrawCellColumn(dc, index, b.low, b.high, -1, cells);
          dir = -1;
        }
      }
      g_DrawKit.RestoreBrush(dc, oldBrush);
      break;
    }
    case 4: {   // point and figure by highs and lows with a reversal amount
      const int rows = (height + 5) / 8;
      if (rows < 1) break;   // a window too short for one row
      // The reversal amount is the price range of two rows. A height of 315 gives 40 rows, and
      // over a range of 8 the amount is 0.4.
      const double T = 2 * (vmax - vmin) / rows;
      CBrush* oldBrush = g_DrawKit.SelectBrush(dc, 6);
      const double cells = k / 8;
      int index = 0, dir = 0, colX = 0;
      for (int j = first == 0 ? 1 : 0; j < n && colX < width - 8; ++j) {
        const int i = first + j;
        if (i < 1) continue;
        const bar_record& b = bars[i];
        const bar_record& p = bars[i - 1];
        if (IsGapBar(b) || IsGapBar(p)) continue;
        // The first usable bar sets the direction by its close and fills column 0, which is why
        // index starts at 0 here and not at -1.
        if (dir == 0) {
          dir = b.close > p.close ? 1 : -1;
          DrawCellColumn(dc, 0, b.low, b.high, (std::int16_t)dir, cells);
        } else if (dir == 1) {
          // A higher high extends the column and the reversal is then not tested for that bar.
          // Both tests compare with the preceding bar, not with the column's extreme; a bar that
          // meets neither draws nothing.
          if (b.high > p.high) {
            DrawCellColumn(dc, index, p.high, b.high, 1, cells);
          } else if (b.low < p.low - T) {
            colX += 8;
            ++index;
            DrawCellColumn(dc, index, b.low, b.high, -1, cells);
            dir = -1;
          }
        } else {
          if (b.low < p.low) {
            DrawCellColumn(dc, index, p.low, b.low, -1, cells);
          } else if (b.high > p.high + T) {
            colX += 8;
            ++index;
            DrawCellColumn(dc, index, b.low, b.high, 1, cells);
            dir = 1;
          }
        }
      }
      g_DrawKit.RestoreBrush(dc, oldBrush);
      break;
    }
    case 5: {   // market profile: one letter per bar in each price row it spans
      CFont font;
      font.CreateFont(11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
      CFont* oldFont = dc->SelectObject(&font);
      const int oldMode = dc->SetBkMode(TRANSPARENT);
      const COLORREF oldText = dc->SetTextColor(g_Colors[9]);
      // Letters already placed in each row. The count gives the next letter's column, so rows fill
      // from the left without holes.
      int count[120] = {};
      for (int j = 0; j < n; ++j) {
        const bar_record& b = bars[first + j];
        if (IsGapBar(b)) continue;
        const int r1 = fxtdraw::Px((vmax - b.high) * k / 8), r2 = fxtdraw::Px((vmax - b.low) * k / 8);
        // The letter follows the bar's position in view, so a gap bar uses one up.
        const char letter[2] = {TpoLetter(j), 0};
        // The limit of 120 is the size of count and also bounds the work for an extreme price;
        // rows above the window are skipped.
        for (int r = std::max(r1, 0); r <= r2 && r < 120; ++r) {
          const int c = ++count[r];
          if (8 * c < width - 8) dc->TextOut(w.plot.left + 8 * c, w.plot.top + 8 * r - 2, letter, 1);
        }
      }
      dc->SetTextColor(oldText);
      dc->SetBkMode(oldMode);
      // The font is destroyed at the end of this case, before RestoreDC runs, so it must be taken
      // out of the DC here.
      if (oldFont) dc->SelectObject(oldFont);
      break;
    }
    case 6:   // three-line break: the high-low box in the bar's direction colour
      for (int j = 0; j < n; ++j) {
        const bar_record& b = bars[first + j];
        if (IsGapBar(b)) continue;
        int brush = 0;
        BarDirection(&b, &brush);
        fxtdraw::Body(dc, X(j) - h, Y(b.high), X(j) + h, Y(b.low), brush);
      }
      break;
    case 7: DrawTowerLine(dc, bars, N, wi); break;
    default: break;
  }
  (void)Seg;
  // Back to window 0, so that a later DrawCellColumn call does not use this chart's window.
  m_cellWindow = 0;
  dc->RestoreDC(saved);
}
