// The intraday chart's messages, layout, mappings, title, axes and content.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/draw_kit.h"
#include "common/format.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/zst/zst_unit.h"

namespace {

// The position in each of these lists is the style number of the tab: BuildTabs selects the tab at
// index style, and DrawTitle reads kLevel2Tabs at m_paintStyle for the caption. Reordering a list
// or inserting into its middle would therefore put captions over the wrong pane.
const char* const kOrdinaryTabs[] = {"成交量", "技术指标", "量比", "买卖力道", "竞价图"};
const char* const kIndexTabs[] = {"成交额", "技术指标", "多空指标", "涨跌率"};
const char* const kExtendedTabs[] = {"成交量", "技术指标"};
const char* const kLevel2Tabs[] = {"成交量", "技术指标", "量比", "买卖力道", "竞价图", "总买总卖",
                                   "净挂净撤", "撤单累计", "主买主卖", "大单动向", "涨跌动因", "大单差分"};
constexpr COLORREF kOverlayColours[3] = {0xC0C000, 0x969696, 0x0040A8};

// "%02d:%02d" of a clock minute.
std::string ClockText(int m) {
  char b[16];
  // Hours wrap at 24, so a session running past midnight still reads as a clock time: minute 1530
  // is 25 x 60 + 30 and prints as 01:30.
  std::snprintf(b, sizeof b, "%02d:%02d", (m / 60) % 24, ((m % 60) + 60) % 60);
  return b;
}

std::string VolumeText(double v) {
  char b[32];
  // Below 100,000 the number is written in full, from there in 万 without decimals, and from 100
  // million in 亿 with two: 99,999 stays 99999, 250,000 becomes 25万 and 123,400,000 becomes 1.23亿.
  if (v >= 1e8) std::snprintf(b, sizeof b, "%.2f亿", v / 1e8);
  else if (v >= 1e5) std::snprintf(b, sizeof b, "%.0f万", v / 1e4);
  else std::snprintf(b, sizeof b, "%.0f", v);
  return b;
}

// Pair i is read by stepping from open1, so the structure must keep its open and close fields of
// one type, side by side in the order open, close, open, close. A field inserted between them
// would shift the later sessions.
int SessionOpen(const trading_sessions& s, int i) { return (&s.open1)[2 * i]; }
int SessionClose(const trading_sessions& s, int i) { return (&s.open1)[2 * i + 1]; }


}  // namespace

// ---- the tab bar ----

void CZstUnit::BuildTabs() {
  m_tabTexts.clear();
  m_switchBarShown = 0;
  if (unitIndex != 0 || style >= 50 || inLayout || inDayWindow || date || !security) {
    // Without a tab bar the user could not leave styles 4 to 11 by a tab, so they fall back to 0,
    // while 1 to 3 and the small styles are kept. A switch bar created earlier stays alive; just
    // its flag is cleared.
    if (style >= 4 && style <= 11 && style < 50) style = 0;
    return;
  }
  const char* const* list = kOrdinaryTabs;
  // The setting adds the fifth tab for ordinary securities alone. The tests below run in order, so
  // an index gets the index list even when it also has level 2 data.
  int n = ZstSettings().auctionTab ? 5 : 4;
  if (isIndex) { list = kIndexTabs; n = 4; }
  else if (isExtended) { list = kExtendedTabs; n = 2; }
  else if (hasLevel2) { list = kLevel2Tabs; n = 12; }
  for (int i = 0; i < n; ++i) m_tabTexts.emplace_back(list[i]);
  m_switchBarShown = 1;
  // The bar is created once and then reused, and creation waits until the owner has a window. It
  // starts with an empty rectangle, so its position must be set elsewhere.
  if (!m_switchBar && owner && owner->GetSafeHwnd()) {
    m_switchBar = std::make_unique<CSwitchEx>(owner->GetSafeHwnd(), owner);
    m_switchBar->SetStyle(2);
    m_switchBar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, owner, 213);
  }
  if (m_switchBar) {
    // The items are rebuilt on each call because the list depends on the current security; without
    // the deletion the old tabs would remain beside the new ones.
    m_switchBar->DeleteAllItems();
    const COLORREF bg = g_Colors[0];
    m_switchBar->SetColorsAndFont(bg, bg, bg, bg, g_Colors[1], g_Colors[9], g_Colors[4], g_Colors[5], g_Colors[9], 12,
                                  "宋体");
    for (int i = 0; i < n; ++i) {
      m_switchBar->InsertItem(i, list[i], WM_COMMAND, 33186, 0, 0, 0);
      if (n == 12 && i >= 9) m_switchBar->SetItemColor(i, g_Colors[18]);
    }
    m_switchBar->SetCurSel(style < n ? style : 0);
  }
  // The short lists have no tab for styles 4 to 11. With five tabs style 4 stays valid, and Layout
  // turns 5 to 11 back to 0 there, since they need level 2 data.
  if (n <= 4 && style >= 4 && style <= 11) style = 0;
}

// ---- painting ----

void CZstUnit::Paint() {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (w <= 0 || h <= 0) return;
  CDC* target = BeginPaintDC();
  if (!target) return;
  // The picture goes straight into the target unless the target is clipped
  // to many rectangles.
  CPictureDC picture(target, rect.left, rect.top, w, h);
  CDC& mem = *picture.dc();
  mem.FillSolidRect(0, 0, w, h, g_Colors[0]);
  mem.SetBkMode(TRANSPARENT);
  // The old font is put back before picture.Finish, while the device context it belongs to is
  // still in use.
  CFont* oldFont = g_DrawKit.SelectFont(&mem, 1);
  if ((pageCode & 0xF0000) == 0x70000) {
    CBrush frame(g_Colors[1]);
    RECT r{0, 0, w, h};
    mem.FrameRect(&r, &frame);
  }
  if (stockNo >= 0 && security) {
    // The chart goes first because its Layout sets the geometry that the marks, drawn lines and
    // cursor are mapped with; these then lie on top of the chart, the cursor last.
    DrawChart(&mem);
    DrawSelectionMarks(&mem);
    PaintDrawLines(&mem);
    PaintCursor(&mem);
  }
  if (oldFont) g_DrawKit.RestoreFont(&mem, oldFont);
  picture.Finish();
  EndPaintDC(target);
}

// ---- layout ----

void CZstUnit::Layout() {
  const int W = RectWidth(rect), H = RectHeight(rect);
  // m_paintStyle holds the style this geometry was made for, and the drawing code tests it rather
  // than style. For a security without level 2 data the next line resets both together, so the
  // panes and the selected tab cannot disagree.
  m_paintStyle = style;
  if (style >= 5 && style <= 11 && !hasLevel2) m_paintStyle = style = 0;
  const int s = m_paintStyle;
  m_chartTop = (s >= 51 && s != 52) ? 12 : 20;
  if (s < 50) {
    m_labelLeft = m_plotLeft = 55;
    // The lower and right edges are held at or beyond the opposite ones, so a tiny window gives a
    // plot of zero size, not a negative one. CanMap then reports that nothing can be mapped.
    m_chartBottom = std::max(m_chartTop, H - 18);
    m_plotRight = std::max(W - 50, 55);
    // The auction view opens a strip of 90 pixels between the label edge at 55 and the plot at
    // 145. AuctionX fills it with 600 seconds at 0.15 pixel each, so the two numbers must change
    // together.
    if (s == 4 && !isExtended && !m_multiDay) m_plotLeft = std::min(145, m_plotRight);
  } else {
    m_labelLeft = m_plotLeft = 0;
    m_chartBottom = s == 50 ? H : H - 10;
    m_plotRight = std::max(W - 50, 0);
  }
  const bool dense = ZstSettings().denseAxis != 0;
  const int h = m_chartBottom - m_chartTop;
  if (HasThirdPane()) {
    // Half the height goes to prices and a quarter to volumes. With the top at 20 and the bottom
    // at 420, prices end at 220, volumes at 320 and the third pane starts at 340. The 20 pixels
    // between hold the indicator's title and are given up when they would pass the bottom.
    m_priceBottom = m_chartTop + h / 2;
    m_volumeBottom = m_priceBottom + h / 4;
    m_thirdTop = m_volumeBottom + 20 > m_chartBottom ? m_volumeBottom : m_volumeBottom + 20;
  } else {
    m_priceBottom = m_chartTop + (dense ? h * 5 / 9 : h * 2 / 3);
    // Without a third pane its top equals the chart bottom, so its height is zero and the checks
    // of m_chartBottom against m_thirdTop leave it out.
    m_volumeBottom = m_thirdTop = m_chartBottom;
  }
  m_priceMiddleY = m_chartTop + (m_priceBottom - m_chartTop) / 2;
  // One price division is made per 32 pixels of half the pane: 100 pixels give 3. The lower limit
  // of 1 matters as much as the upper one, because the grid and the labels divide by these counts.
  m_priceDivs = std::clamp((m_priceMiddleY - m_chartTop) / 32, 1, dense ? 11 : 7);
  m_volumeDivs = std::clamp((m_volumeBottom - m_priceBottom) / 18, 1, dense ? 16 : 8);
  m_thirdDivs = std::clamp((m_chartBottom - m_thirdTop) / 18, 1, dense ? 8 : 4);
  const int lw = m_plotRight - m_plotLeft, lh = m_chartBottom - m_thirdTop;
  // The five layers receive the same rectangle whichever is shown, so a change of style needs no
  // further placing.
  m_indLayer.SetRect(m_plotLeft, lw, m_thirdTop, lh);
  m_stickLayer.SetRect(m_plotLeft, lw, m_thirdTop, lh);
  m_tocCsLayer.SetRect(m_plotLeft, lw, m_thirdTop, lh);
  m_iovLvolLayer.SetRect(m_plotLeft, lw, m_thirdTop, lh);
  m_tnLtnLayer.SetRect(m_plotLeft, lw, m_thirdTop, lh);

  // Time axis.
  m_axisSegmentCount = 0;
  const int days = m_multiDay ? m_dayCount + 1 : 1;
  if (!m_fullDayAxis && !m_multiDay) {
    // The one-session view has a single segment. The index is held within 0 to 3 because it
    // selects the open and close pair to read from the session structure.
    m_axisSessionIndex = std::clamp(CurrentSessionIndex(sessions), 0, 3);
    m_axisSegments[0][0] = SessionOpen(sessions, m_axisSessionIndex);
    m_axisSegments[0][1] = SessionClose(sessions, m_axisSessionIndex);
    m_axisSegmentCount = 1;
  } else {
    const int count = std::max(1, SessionCount(sessions));
    // Each day repeats the same sessions, the earlier days first and today last; MinuteToX relies
    // on this when it searches the first day's segments alone. Ten days of four sessions fill the
    // 40 entries exactly, and the inner loop stops at that limit.
    for (int d = 0; d < days; ++d)
      for (int i = 0; i < count && m_axisSegmentCount < kZstMaxSegments; ++i) {
        m_axisSegments[m_axisSegmentCount][0] = SessionOpen(sessions, i);
        m_axisSegments[m_axisSegmentCount][1] = SessionClose(sessions, i);
        ++m_axisSegmentCount;
      }
    m_axisSessionIndex = 0;
  }
  m_slotCount = 0;
  // A slot is one trading minute, and breaks take no room: sessions 570 to 690 and 780 to 900 give
  // 240 slots, which are 2 pixels wide on a plot of 480. The minimum of 1 below keeps the many
  // divisions by m_slotCount valid.
  for (int i = 0; i < m_axisSegmentCount; ++i) m_slotCount += m_axisSegments[i][1] - m_axisSegments[i][0];
  m_slotCount = std::max(1, m_slotCount);
  m_slotWidth = (double)(m_plotRight - m_plotLeft) / m_slotCount;
}

// Works from the geometry of Layout and the value ranges, so both must be set before. Pen 0 stays
// selected for the plain lines until the end, while the dotted ones are given their own colour.
void CZstUnit::DrawGrid(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  const int s = m_paintStyle;
  // The auction strip is filled before the lines are drawn, otherwise the fill would cover the
  // horizontal lines that run on to the label edge.
  if (s == 4 && m_plotLeft > m_labelLeft) g_DrawKit.FillBar(dc, m_labelLeft, m_chartTop, m_plotLeft, m_chartBottom, 10);
  CPen* old = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, m_plotLeft, m_chartTop, m_plotRight, m_chartTop);
  DrawLine(dc, m_plotLeft, m_chartTop, m_plotLeft, m_chartBottom);
  if (s == 4 && m_plotLeft > m_labelLeft) {
    DrawLine(dc, m_labelLeft, m_chartTop, m_plotRight, m_chartTop);
    DrawLine(dc, m_labelLeft, m_chartTop, m_labelLeft, m_chartBottom);
  }
  if (s < 50) {
    DrawLine(dc, m_plotRight, 0, m_plotRight, H);
    if (m_menuCaptionShown) g_DrawKit.TextOutF(nullptr, dc, m_plotRight + 10, m_chartBottom + 1, g_Colors[9], "%s", date ? "操作▲" : "布局▲");
  } else {
    DrawLine(dc, m_plotRight, m_chartTop, m_plotRight, m_chartBottom);
  }
  DrawLine(dc, 0, m_chartBottom, W, m_chartBottom);

  // Large styles draw with the selected pen and small ones with dots. The flag moves the dotted
  // price lines down one pixel, onto the rows where the middle and bottom lines are drawn below.
  auto hline = [&](int y, bool shiftDotted) {
    if (s < 50) DrawLine(dc, m_labelLeft, y, m_plotRight, y);
    else g_DrawKit.DrawDottedLine(dc, m_labelLeft, y + (shiftDotted ? 1 : 0), m_plotRight, y + (shiftDotted ? 1 : 0), g_Colors[1], 3);
  };
  for (int i = 1; i <= m_priceDivs; ++i) hline(m_chartTop + (m_priceMiddleY - m_chartTop) * i / m_priceDivs, true);
  // In the large styles the last step of the loop above has already drawn the middle row, so this
  // second row makes the middle line two pixels thick. The bottom of the price pane gets the same
  // treatment.
  DrawLine(dc, m_labelLeft, m_priceMiddleY + 1, m_plotRight, m_priceMiddleY + 1);
  for (int i = 1; i <= m_priceDivs; ++i) hline(m_priceMiddleY + (m_priceBottom - m_priceMiddleY) * i / m_priceDivs, true);
  DrawLine(dc, m_labelLeft, m_priceBottom + 1, m_plotRight, m_priceBottom + 1);
  if (m_volumeBottom > m_priceBottom)
    for (int i = 1; i <= m_volumeDivs; ++i) hline(m_priceBottom + (m_volumeBottom - m_priceBottom) * i / m_volumeDivs, false);

  // Third pane.
  if (!isExtended && m_chartBottom > m_thirdTop && HasThirdPane()) {
    const int th = m_chartBottom - m_thirdTop;
    auto dotted = [&](int y, int step) { g_DrawKit.DrawDottedLine(dc, m_plotLeft, y, m_plotRight, y, g_Colors[1], step); };
    if (s == 3 || s == 5 || s == 6 || s == 8 || s == 10 || s == 7 || s == 9 || s == 11) {
      dotted(m_thirdTop + 1, 2);
      for (int i = 1; i < m_thirdDivs; ++i) dotted(m_thirdTop + th * i / m_thirdDivs, 3);
      if (s == 3 || s == 5 || s == 6 || s == 8 || s == 10) dotted(m_thirdTop + th / 2, 2);
    } else if (s == 2) {
      dotted(m_thirdTop + 1, 2);
      // The neutral level is 0 for an index and 1 for other securities. It is drawn just when it
      // lies strictly inside the range, since RatioToY does not clip and would place it outside
      // the pane.
      const double level = isIndex ? 0.0 : 1.0;
      if (m_ratioMin < level && m_ratioMax > level) dotted(RatioToY(level), 3);
    } else if (s == 1) {
      // A range that does not cross zero is divided evenly from the top. Otherwise the lines are
      // counted from the zero row both ways: with zero at 400, a pane from 340 to 420 and four
      // divisions, they fall at 380 and 360, while 420 and 340 fail the strict bounds.
      if (!(m_indMax > 0 && m_indMin < 0)) {
        for (int i = 1; i < m_thirdDivs; ++i) {
          const int y = m_thirdTop + th * i / m_thirdDivs;
          if (y > m_thirdTop && y < m_chartBottom) dotted(y, 3);
        }
      } else {
        const int zero = m_indLayer.ValueToY(0);
        dotted(zero, 2);
        for (int i = 1; i < m_thirdDivs; ++i)
          for (int sign : {-1, 1}) {
            const int y = zero + sign * th * i / m_thirdDivs;
            if (y > m_thirdTop && y < m_chartBottom) dotted(y, 3);
          }
      }
    }
  }

  // Vertical grid: dotted every step, a solid line between sessions.
  const int step = s < 50 ? 30 : 60;
  const int w = m_plotRight - m_plotLeft;
  if (m_multiDay) {
    // Over several days the steps run on from the left end of the whole axis without starting
    // again at each session.
    for (int k = 0; k < m_slotCount; k += step)
      g_DrawKit.DrawDottedLine(dc, m_plotLeft + w * k / m_slotCount, m_chartTop, m_plotLeft + w * k / m_slotCount,
                               m_volumeBottom, g_Colors[1], 2);
  } else {
    // Here the steps start again at each session, so each one has a line at its opening even when
    // the session before it is no multiple of the step. cum carries the slots of the sessions
    // already passed.
    int cum = 0;
    for (int seg = 0; seg < m_axisSegmentCount; ++seg) {
      const int len = m_axisSegments[seg][1] - m_axisSegments[seg][0];
      for (int k = 0; k < len; k += step) {
        const int x = m_plotLeft + w * (cum + k) / m_slotCount;
        g_DrawKit.DrawDottedLine(dc, x, m_chartTop, x, m_volumeBottom, g_Colors[1], 2);
      }
      cum += len;
    }
  }
  int cum = 0;
  // The last segment is left out because its end is the edge of the plot. With several days the
  // same loop also draws the borders between days.
  for (int seg = 0; seg + 1 < m_axisSegmentCount; ++seg) {
    cum += m_axisSegments[seg][1] - m_axisSegments[seg][0];
    const int x = m_plotLeft + cum * w / m_slotCount;
    DrawLine(dc, x, m_chartTop, x, m_volumeBottom);
  }
  g_DrawKit.RestorePen(dc, old);
}

void CZstUnit::DrawFrameAndTitle(CDC* dc) {
  // Layout comes first because it can also reset the style; the grid, the title and the axis
  // labels that DrawChart adds later all read the m_paintStyle it leaves.
  Layout();
  DrawGrid(dc);
  // The quote-panel box at the top right.
  if (m_paintStyle < 50 && !inLayout && !inDayWindow) {
    const int r = m_plotRight, t = m_chartTop;
    m_buttonRects[20] = RECT{r - 16, t, r, t + 18};
    if (m_quotePanelShown) {
      g_DrawKit.DrawFrameEx(dc, r - 12, t + 3, r - 3, t + 12, g_Colors[1], PS_SOLID, 1);
      g_DrawKit.DrawLineEx(dc, r - 6, t + 3, r - 6, t + 12, g_Colors[1], PS_SOLID, 1);
    } else {
      g_DrawKit.DrawFrameEx(dc, r - 10, t + 3, r - 3, t + 10, g_Colors[1], PS_SOLID, 1);
      g_DrawKit.DrawFrameEx(dc, r - 12, t + 5, r - 5, t + 12, g_Colors[1], PS_SOLID, 1);
      // The inside of the front square is filled after both frames, so that the rear square seems
      // to lie behind it.
      dc->FillSolidRect(r - 11, t + 6, 6, 5, g_Colors[0]);
    }
  }
  DrawTitle(dc);
}

// ---- mappings ----

int CZstUnit::MinuteToX(int m, int day) const {
  int n = 0, seg = 0;
  // All days have the same sessions, so with several days the search is limited to the segments of
  // one day; the day itself is added further down as a shift in pixels.
  const int segs = std::max(1, m_multiDay ? std::max(1, m_axisSegmentCount / (m_dayCount + 1)) : m_axisSegmentCount);
  // Whole sessions before the minute are added up. A minute equal to a close stays in its own
  // session, and one inside a break lands on the close before it: with sessions 570 to 690 and 780
  // to 900, minute 781 gives 121 and minute 700 gives 120.
  while (seg < segs - 1 && m > m_axisSegments[seg][1]) {
    n += m_axisSegments[seg][1] - m_axisSegments[seg][0];
    ++seg;
  }
  n += std::max(0, m - m_axisSegments[seg][0]);
  const int nSlots = std::max(1, m_slotCount);
  const int w = m_plotRight - m_plotLeft;
  if (m_multiDay) {
    const int daySlots = std::max(1, nSlots / (m_dayCount + 1));
    // The clamp keeps a minute at or before the open on the first column, and one after the last
    // close on the last column of its own day instead of in the next day.
    n = std::clamp(n, 1, daySlots);
    int x;
    // A negative day means today, which takes the rightmost share of the plot. Earlier days are
    // shifted one pixel right: with one earlier day, 480 pixels and 480 slots, n = 1 falls 241
    // pixels from the plot's left edge today and 2 pixels from it on day 0.
    if (day < 0) x = m_plotLeft + m_dayCount * w / (m_dayCount + 1) + n * w / nSlots;
    else x = m_plotLeft + day * w / (m_dayCount + 1) + n * w / nSlots + 1;
    return std::min(x, m_plotRight);
  }
  n = std::clamp(n, 1, nSlots);
  return m_plotLeft + n * w / nSlots + (date ? 1 : 0);
}

// Repeats the arithmetic of MinuteToX for a slot number, slot g being n = g + 1. XToSlot searches
// these columns to read a mouse position back, so a change of rounding or of the one-pixel shifts
// must be made in both functions.
int CZstUnit::SlotToX(int g) const {
  const int nSlots = std::max(1, m_slotCount);
  const int w = m_plotRight - m_plotLeft;
  if (m_multiDay) {
    const int daySlots = std::max(1, nSlots / (m_dayCount + 1));
    const int d = std::clamp(g / daySlots, 0, m_dayCount);
    const int n = std::clamp(g - d * daySlots + 1, 1, daySlots);
    const int x = d == m_dayCount ? m_plotLeft + m_dayCount * w / (m_dayCount + 1) + n * w / nSlots
                                  : m_plotLeft + d * w / (m_dayCount + 1) + n * w / nSlots + 1;
    return std::min(x, m_plotRight);
  }
  return m_plotLeft + std::clamp(g + 1, 1, nSlots) * w / nSlots + (date ? 1 : 0);
}

int CZstUnit::XToSlot(int x) const {
  if (!m_fullDayAxis && !m_multiDay) return -1;
  if (x < m_plotLeft || x > m_plotRight || m_slotCount < 1) return -1;
  // The columns rise with the slot: the first slot drawn at or right of x,
  // or the one before it when that lies nearer.
  int lo = 0, hi = m_slotCount - 1;
  if (SlotToX(hi) < x) return hi;
  // A binary search for the lowest slot drawn at or right of x; when slots are narrower than a
  // pixel and share a column, it ends on the first of them.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (SlotToX(mid) >= x) hi = mid;
    else lo = mid + 1;
  }
  // The left neighbour wins when it is strictly nearer. With columns at 10 and 13, x = 11 gives
  // the left one; with columns at 10 and 12 it is a tie and the right one stays.
  if (lo > 0 && x - SlotToX(lo - 1) < SlotToX(lo) - x) --lo;
  return lo;
}

int CZstUnit::XToMinute(int x) const {
  // The width is zero before the first Layout or without a plot, and the division below would
  // fail; the first open is returned instead.
  if (m_slotWidth <= 0) return m_axisSegments[0][0];
  // The half rounds to the nearest column. In the one-session view with an open at 780 and slots
  // of 4 pixels, x four pixels into the plot gives 1.5, cut to 1, which is minute 780.
  const double u = (x - m_plotLeft) / m_slotWidth + 0.5;
  if (!m_fullDayAxis && !m_multiDay) return m_axisSegments[0][0] + (int)u - 1;
  // Inside the plot the column is matched with the minutes' own columns (a
  // bar's column gives its minute also where a minute is narrower than two
  // pixels); outside it the scale is extended.
  const int slot = XToSlot(x);
  // k counts from 1, so slot 0 and positions left of the plot end at the first open below. For
  // slot 120 with sessions 570 to 690 and 780 to 900, the loop passes the first 120 minutes and
  // returns 780.
  const int k = slot >= 0 ? slot + 1 : (int)u;
  if (k < 2) return m_axisSegments[0][0];
  int before = 0;
  for (int seg = 0; seg < m_axisSegmentCount; ++seg) {
    const int len = m_axisSegments[seg][1] - m_axisSegments[seg][0];
    if (k - 1 < before + len) return m_axisSegments[seg][0] + (k - 1 - before);
    before += len;
  }
  // Reached when the position lies beyond the last slot, so a point right of the plot gives the
  // last close.
  return m_axisSegments[std::max(0, m_axisSegmentCount - 1)][1];
}

int CZstUnit::PriceToY(double price) const {
  // A half range this small (no prices yet) maps everything to the middle.
  if (m_drawHalfRange < 0.0001) return m_priceMiddleY;
  // With a middle of 10.00, a half range of 0.50 and a pane from 20 to 220, the price 10.25 maps
  // to 20 + 0.25 x 200 / 1.00 = 70. Nothing is clipped here, so a price outside the range gives a
  // row outside the pane.
  return (int)(m_chartTop + (m_axisMiddle + m_drawHalfRange - price) * (m_priceBottom - m_chartTop) / (2 * m_drawHalfRange));
}

int CZstUnit::VolumeToY(double v, int volume) const {
  const int h = m_volumeBottom - m_priceBottom;
  // Volumes are measured from zero. The other scale, used for open interest, starts at m_minExtra,
  // so its lowest value lies on the bottom line. An empty range puts everything on that line.
  if (volume) {
    if (m_drawMaxVolume <= 0) return m_volumeBottom;
    return (int)(m_volumeBottom - h * v / m_drawMaxVolume);
  }
  if (m_maxExtra - m_minExtra <= 0) return m_volumeBottom;
  return (int)(m_volumeBottom - h * (v - m_minExtra) / (m_maxExtra - m_minExtra));
}

int CZstUnit::RatioToY(double v) const {
  if (m_ratioMax - m_ratioMin <= 0) return m_chartBottom;
  return (int)(m_chartBottom - (m_chartBottom - m_thirdTop) * (v - m_ratioMin) / (m_ratioMax - m_ratioMin));
}

int CZstUnit::BidAskToY(int v) const {
  if (m_maxBidAsk <= 0) return m_chartBottom;
  // The product is formed in 64 bits, because the pane height times a large quantity can exceed an
  // int before the division brings it down.
  return m_chartBottom - (int)((long long)(m_chartBottom - m_thirdTop) * v / m_maxBidAsk);
}

int CZstUnit::SignedBidAskToY(int v) const {
  if (m_maxBidAsk <= 0) return (m_chartBottom + m_thirdTop) / 2;
  // The difference has half the pane on either side of the middle, hence v / 2: a difference equal
  // to m_maxBidAsk reaches the top, and the same amount below zero reaches the bottom.
  return (m_chartBottom + m_thirdTop) / 2 - (int)((long long)(m_chartBottom - m_thirdTop) * (v / 2) / m_maxBidAsk);
}

int CZstUnit::RatioBarToY(double v) const {
  if (m_ratioAbsMax <= 0) return m_priceMiddleY;
  return (int)(m_priceMiddleY - (m_priceMiddleY - m_chartTop) * v / m_ratioAbsMax);
}

int CZstUnit::AuctionX(int i) const {
  if (i < 0 || i >= m_auctionCount) return m_plotLeft;
  const auction_point& a = m_auction[(size_t)i];
  // Seconds are counted from minute 555 and held to ten minutes. Minute 560 with 0 seconds gives
  // 300, thus 301 x 0.15 + 55 + 1, which is pixel 101 with the label edge at 55. The final minimum
  // keeps the last points out of the plot.
  const int s = std::clamp((a.minute - 555) * 60 + a.seconds, 0, 599);
  return std::min((int)((s + 1) * 0.15 + m_labelLeft + 1), m_plotLeft);
}

// ---- title ----

void CZstUnit::DrawTitle(CDC* dc) {
  if (!security) return;
  const int W = RectWidth(rect);
  int x = m_labelLeft + 2;
  SIZE sz{};
  // The length is limited by the field's size because a name filling the whole field may have no
  // closing zero.
  const std::string name = GbkToUtf8(std::string(security->name, strnlen(security->name, sizeof security->name)));
  auto text = [&](COLORREF c, int gap, const char* fmt, const std::string& s) {
    g_DrawKit.TextOutF(&sz, dc, x, 3, c, fmt, s.c_str());
    // Each piece is placed after the measured width of the one before, so the order of the calls
    // is the order in the title, and a piece left out leaves no hole.
    x += sz.cx + gap;
  };
  if (m_paintStyle <= 51) {
    if (m_paintStyle == 50 && m_isActiveUnit) {
      dc->SetBkMode(OPAQUE);
      dc->SetBkColor(g_Colors[10]);
    }
    text(g_Colors[9], 6, "%8s ", name);
    // The active chart's name was drawn on an opaque background; without this reset the following
    // text would carry it too.
    dc->SetBkMode(TRANSPARENT);
    if (!m_fullDayAxis && !m_multiDay && m_paintStyle < 50) {
      text(g_Colors[9], 2, "%s", "区段");
      text(g_Colors[9], 2, "%s--", ClockText(m_axisSegments[0][0]));
      text(g_Colors[9], 2, "%s  ", ClockText(m_axisSegments[0][1]));
    }
  } else if (m_paintStyle == 52) {
    text(g_Colors[9], 6, "%s", name);
  }
  if (m_paintStyle < 50) {
    char b[64];
    if (m_multiDay) {
      // The date is yyyymmdd: 20240315 / 100 % 100 is 03 and % 100 is 15, shown as 03/15. The
      // count adds one because m_dayCount covers the earlier days alone.
      if (date) std::snprintf(b, sizeof b, "%02d/%02d最近%d日分时", date / 100 % 100, date % 100, m_dayCount + 1);
      else std::snprintf(b, sizeof b, "最近%d日分时", m_dayCount + 1);
      text(g_Colors[12], 4, "%s", b);
    } else if (!inLayout) {
      text(g_Colors[12], 4, "%s", "分时");
    }
    if (W > 300) {
      if (!inLayout) {
        if (!isIndex || (m_isLeadIndex && ZstSettings().showIndexAverage)) text(g_Colors[13], 4, "%s", "均线");
        if (ZstSettings().diffVolColor) {
          const bool mode = ZstSettings().diffVolMode != 0;
          text(g_Colors[mode ? 18 : 3], 0, "%s", "成");
          text(g_Colors[mode ? 4 : 6], 0, "%s", "交");
          text(g_Colors[5], 4, "%s", isIndex ? "额(万)" : "量");
        } else {
          text(g_Colors[18], 4, "%s", (isIndex || isFhMarket) ? "成交额(万)" : "成交量");
        }
        if (isEtfOrLof) text(g_Colors[14], 4, "%s", isEtf ? "IOPV" : "时净值");
      }
      const char* cap = nullptr;
      switch (m_paintStyle) {
        case 1: cap = "技术指标"; break;
        case 4: cap = "竞价图"; break;
        case 2: cap = isExtended ? nullptr : (isIndex ? "多空指标" : "量比"); break;
        case 3: cap = isExtended ? nullptr : (isIndex ? "涨跌率" : "买卖力道"); break;
        default:
          if (m_paintStyle >= 5 && m_paintStyle <= 11 && hasLevel2 && !isExtended) cap = kLevel2Tabs[m_paintStyle];
      }
      if (cap) text(g_Colors[5], 4, "%s", cap);
      // Futures-like records carry the open interest on the right axis.
      if (security->category == 3) text(g_Colors[5], 4, "%s", "持仓量");
      DrawMarketNotes(dc, &x);
      if (!date && W > 500 && g_StockTable) DrawTitleFacts(dc, &x);
      if (!date && W > 500 && g_StockTable) {
        for (int i = 0; i < m_overlayCount; ++i) {
          security_record* o = m_overlaySec[i];
          if (!o) continue;
          trading_sessions os{};
          GetSecuritySessions(o, &os);
          // The same test as in DrawDayLines, so the title does not name an overlay whose sessions
          // keep its line from being drawn.
          if (std::memcmp(&os, &sessions, sizeof os) != 0) continue;
          const std::string on = GbkToUtf8(std::string(o->name, strnlen(o->name, sizeof o->name)));
          quote_record q{};
          char item[96];
          if (g_StockTable->GetQuote(o, &q)) {
            const char* sign = "";
            // Both prices must be present for a sign. The margin of 0.0001 keeps float rounding
            // from turning an unchanged price into a rise or fall.
            if (q.last > 0.0001f && q.prev_close > 0.0001f)
              sign = q.last > q.prev_close + 0.0001f ? "▲" : (q.last >= q.prev_close - 0.0001f ? "◆" : "▼");
            const int dec = o->price_decimals;
            std::snprintf(item, sizeof item, dec == 2 ? "[%s %.2f%s]" : dec == 3 ? "[%s %.3f%s]" : "[%s %.1f%s]", on.c_str(),
                          (double)q.last, sign);
          } else {
            std::snprintf(item, sizeof item, "[%s]", on.c_str());
          }
          // The colour goes by the overlay's slot, not by its place among those listed, just as
          // DrawDayLines picks pen 33 + j; skipping one entry does not recolour the next.
          text(kOverlayColours[i], 4, "%s", item);
        }
      }
    }
    DrawTitleIcons(dc, &x);
  }
  // Compact charts and custom layouts: the live figures.
  if (m_axisMiddle > 0.0001 && (inLayout || m_paintStyle == 50)) {
    // The free width is taken once, after the title, and is not reduced as figures are added; the
    // limits of 90 and 130 and the call to DrawCompactFigures all refer to this same number.
    const int free = W - x;
    const float pc = m_quote.prev_close;
    const float last = m_quote.last > 0.0001f ? m_quote.last : pc;
    if (free > 90) {
      g_DrawKit.DrawPrice(&sz, dc, x, 3, last, pc, decimals, 0, 0);
      x += sz.cx;
    }
    if (free > 130 && pc > 0.0001f) {
      float change = 0;
      // Before the first trade the change can come from the best bid, provided it equals the best
      // ask: with a previous close of 10.00 and both at 10.20 it shows 2.00%. Otherwise the change
      // stays 0.
      if (m_quote.last >= 0.0001f) change = m_quote.last - pc;
      else if (m_quote.bid_price[0] > 0.0001f && std::fabs(m_quote.bid_price[0] - m_quote.ask_price[0]) < 0.0001f)
        change = m_quote.bid_price[0] - pc;
      g_DrawKit.DrawPrice(&sz, dc, x + 5, 3, change * 100 / pc, 0, 2, 0, 1);
      x += 5 + sz.cx;
    }
    DrawCompactFigures(dc, x, free);
  }
}

// ---- axis labels ----

std::vector<bool> FitAxisLabels(const std::vector<int>& lefts, int width) {
  constexpr int kGap = 4;  // the least space between two labels
  const std::size_t n = lefts.size();
  std::vector<bool> shown(n, false);
  if (n == 0) return shown;
  shown[0] = true;
  // The close needs a full label and the gap after the first one. For lefts 0, 40, 75 and 100 with
  // width 30, the label at 40 ends at 70 and fits, the one at 75 would reach 109 with its gap and
  // is dropped for the close at 100.
  const bool closeFits = n > 1 && lefts[n - 1] >= lefts[0] + width + kGap;
  int right = lefts[0] + width;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (lefts[i] < right + kGap) continue;
    if (closeFits && lefts[i] + width + kGap > lefts[n - 1]) continue;
    shown[i] = true;
    right = lefts[i] + width;
  }
  if (closeFits) shown[n - 1] = true;
  return shown;
}

// Draws one axis with x and y as its origin: 0 is the time strip, 1 the left column, 2 the right
// column with percentages, and 3 the prices and volumes beside a small chart. The time strip needs
// no price scale, so it is drawn even when CanMap fails.
void CZstUnit::DrawAxisLabels(CDC* dc, int axis, int x, int y) {
  if (!CanMap() && axis != 0) return;
  const int n = m_priceDivs;
  const double step = m_drawHalfRange / std::max(1, n);
  const int vstep = m_drawMaxVolume / std::max(1, m_volumeDivs);
  const int mid = m_priceMiddleY;
  int dec = decimals;
  if ((isIndex && m_quote.prev_close > 1000)) dec = 0;
  const float pc = m_quote.prev_close;
  if (axis == 0) {
    const SIZE cx = dc->GetTextExtent("00:00");
    const int w = m_plotRight - m_plotLeft;
    std::vector<int> lefts;
    std::vector<std::string> texts;
    if (m_multiDay) {
      for (int d = 0; d < m_dayCount; ++d) {
        // Day d starts d x m_dayMinutes slots into the axis, so m_dayMinutes must agree with the
        // slots Layout gives a day. Earlier days are labelled with their date, today with its
        // opening time.
        const int off = d * m_dayMinutes;
        char b[16];
        std::snprintf(b, sizeof b, "%02d/%02d", m_earlierDate[d] / 100 % 100, m_earlierDate[d] % 100);
        lefts.push_back(m_plotLeft + w * off / m_slotCount + 2);
        texts.emplace_back(b);
      }
      lefts.push_back(m_plotLeft + w * (m_dayCount * m_dayMinutes) / m_slotCount + 2);
      texts.push_back(ClockText(sessions.open1));
    } else {
      int stepM = m_paintStyle < 50 ? 30 : 60;
      if (m_paintStyle > 49) stepM *= 3;
      int cum = 0;
      for (int seg = 0; seg < m_axisSegmentCount; ++seg) {
        const int first = m_axisSegments[seg][0], len = m_axisSegments[seg][1] - first;
        int counter = 0;
        for (int k = 0; k < len; k += stepM, ++counter) {
          // Every second grid step gets a label: in a large chart a session from 570 to 690 is
          // labelled 09:30 and 10:30, while the steps at 10:00 and 11:00 stay bare.
          if (counter % 2) continue;
          // The first label starts at the plot's left edge. The others end at their grid line,
          // which moves them left by their own width.
          lefts.push_back(m_plotLeft + w * (cum + k) / m_slotCount - (seg == 0 && k == 0 ? 0 : cx.cx));
          texts.push_back(ClockText(first + k));
        }
        cum += len;
      }
      // The close at the right end.
      const int last = m_axisSegments[std::max(0, m_axisSegmentCount - 1)][1];
      lefts.push_back(m_plotRight - cx.cx);
      texts.push_back(ClockText(last));
    }
    const std::vector<bool> shown = FitAxisLabels(lefts, cx.cx);
    for (std::size_t i = 0; i < lefts.size(); ++i)
      if (shown[i]) g_DrawKit.TextOutF(nullptr, dc, x + lefts[i], y + 1, g_Colors[2], "%s", texts[i].c_str());
    return;
  }
  // Prices.
  for (int j = 0; j <= 2 * n - 1; ++j) {
    // Rows run from the top down: j below n lies above the middle, n is the middle and the rest
    // lie below. With n = 4, a middle of 10.00 and a half range of 0.40 the labels go from 10.40
    // to 9.70; the bottom row at 9.60 gets none.
    double price;
    int row;
    if (j < n) {
      price = m_axisMiddle + (n - j) * step;
      row = m_chartTop + (mid - m_chartTop) * j / n;
    } else if (j == n) {
      price = m_axisMiddle;
      row = mid;
    } else {
      const int i = j - n;
      price = m_axisMiddle - i * step;
      row = mid + (m_priceBottom - mid) * i / n;
    }
    if (axis == 1) {
      g_DrawKit.DrawPrice(nullptr, dc, x, y + row - 7, (float)price, pc, dec, 52, 0);
    } else if (axis == 2) {
      if (j == n) g_DrawKit.TextOutF(nullptr, dc, x + 3, y + row - 7, g_Colors[5], "0.00%%");
      else {
        // The percentage is written without a sign, and the colour alone tells a rise from a fall.
        const double pct = std::fabs(price - m_axisMiddle) * 100 / std::max(0.0001, m_axisMiddle);
        g_DrawKit.TextOutF(nullptr, dc, x + 3, y + row - 7, g_Colors[j < n ? 3 : 6], "%6.2f%%", pct);
      }
    } else {
      g_DrawKit.DrawPrice(nullptr, dc, x + 1, y + row - 7, (float)price, pc, dec, 0, 0);
    }
  }
  // Volumes (the left column holds its buttons instead when it has them);
  // futures-like records show the open interest on the right.
  const bool buttons = axis == 1 && SideButtonsShown();
  if (axis == 1) DrawSideButtons(dc, x, y);
  if (m_volumeBottom > m_priceBottom && !buttons)
    for (int k = 1; k <= m_volumeDivs; ++k) {
      const int row = m_volumeBottom - (m_volumeBottom - m_priceBottom) * k / m_volumeDivs;
      if (axis == 2 && security && security->category == 3) {
        // Open interest starts at its own minimum, not at zero, matching the second scale of
        // VolumeToY.
        const double oi = m_minExtra + (double)k * (m_maxExtra - m_minExtra) / m_volumeDivs;
        g_DrawKit.TextOutF(nullptr, dc, x + 3, y + row - 7, g_Colors[5], "%s", VolumeText(oi).c_str());
        continue;
      }
      const std::string t = VolumeText((double)vstep * k);
      if (axis == 1) g_DrawKit.TextOutRightF(nullptr, dc, x, y + row - 7, g_Colors[18], 52, "%s", t.c_str());
      else if (axis == 2) g_DrawKit.TextOutF(nullptr, dc, x + 3, y + row - 7, g_Colors[18], "%s", t.c_str());
      else g_DrawKit.TextOutF(nullptr, dc, x + 2, y + row - 7, g_Colors[18], "%s", t.c_str());
    }
  // Third pane.
  if (axis == 3 || buttons || isExtended || !HasThirdPane() || m_chartBottom <= m_thirdTop) return;
  const int m = m_thirdDivs, h = m_chartBottom - m_thirdTop;
  auto put = [&](int row, const std::string& t) {
    if (axis == 1) g_DrawKit.TextOutRightF(nullptr, dc, x, y + row - 7, g_Colors[5], 52, "%s", t.c_str());
    else g_DrawKit.TextOutF(nullptr, dc, x + 3, y + row - 7, g_Colors[5], "%s", t.c_str());
  };
  char b[32];
  const int s = m_paintStyle;
  if (s == 1) {
    if (axis != 2) return;
    if (!(m_indMax > 0 && m_indMin < 0)) {
      for (int k = 1; k < m; ++k) {
        const int row = m_thirdTop + h * k / m;
        // Text starts 7 pixels above its row, so a row within the last 7 pixels would spill into
        // the time strip and is left out.
        if (row <= m_thirdTop || row >= m_chartBottom - 7) continue;
        std::snprintf(b, sizeof b, "%.2f", m_indMax - (m_indMax - m_indMin) * k / m);
        put(row, b);
      }
    } else {
      const int zero = m_indLayer.ValueToY(0);
      if (zero > m_thirdTop && zero < m_chartBottom - 7) put(zero, "0.00");
      for (int k = 1; k < m; ++k) {
        // Values and rows use the same fraction k / m of range and height, so the labels fit the
        // lines DrawGrid counts from zero: a range from -1 to 3 in four divisions gives steps of
        // 1.00.
        const double v = k * (m_indMax - m_indMin) / m;
        for (int sign : {1, -1}) {
          const int row = zero - sign * h * k / m;
          if (row <= m_thirdTop || row >= m_chartBottom - 7) continue;
          std::snprintf(b, sizeof b, "%.2f", sign * v);
          put(row, b);
        }
      }
    }
    return;
  }
  for (int k = 1; k <= m; ++k) {
    const int row = m_chartBottom - h * k / m;
    double v = 0;
    switch (s) {
      case 2:
        if (row <= m_thirdTop) continue;
        std::snprintf(b, sizeof b, "%.2f", m_ratioMin + k * (m_ratioMax - m_ratioMin) / m);
        put(row, b);
        continue;
      case 3: v = (double)k * (m_maxBidAsk / m); break;
      case 5: v = (double)(m_maxOrderStick / m) * k; break;
      // This scale has zero in the middle and grows both ways. With a range of 400 and four
      // divisions the labels from the bottom are 200, 0, 200 and 400.
      case 6: v = std::fabs(2.0 * m_orderFlowRange * k / m - m_orderFlowRange); break;
      case 7: v = m_cancelSumRange / m * k; break;
      case 8: v = m_activeRange8 / m * k; break;
      case 9: v = m_activeRange9 / m * k; break;
      case 10: v = (double)(m_causeRange10 / m) * k; break;
      case 11: v = (double)(m_causeRange11 / m) * k; break;
      default: continue;
    }
    put(row, VolumeText(v));
  }
}

// ---- content ----

void CZstUnit::DrawDayLines(CDC* dc, const minute_record* recs, int count, int day, float prevClose, bool today) {
  const int s0 = m_axisSegments[0][0];
  if (count < 1) return;
  // x and x2 hold the left and right column of the piece between record i and the next one. They
  // are worked out once because price, average, overlays and bars all use them.
  std::vector<int> x((size_t)count + 1), x2((size_t)count + 1);
  for (int i = 0; i + 1 < count; ++i) {
    x[(size_t)i] = MinuteToX(recs[i].minute - (today || recs[i].minute > s0 ? 0 : 0), day);
    x2[(size_t)i] = MinuteToX(recs[i + 1].minute, day);
    // When the next record's minute maps further left, the piece is folded into a single column,
    // so no line runs backwards across the plot.
    if (x2[(size_t)i] < x[(size_t)i]) x[(size_t)i] = x2[(size_t)i] = std::clamp(x2[(size_t)i], m_plotLeft, m_plotRight);
  }
  // In the one-session view MinuteToX would put the records of earlier sessions on the first
  // column, one over the other, so the loops skip them.
  const bool cutBefore = !m_multiDay && !m_fullDayAxis;
  auto skip = [&](int i) { return cutBefore && recs[i].minute < s0; };
  // Price.
  CPen* old = g_DrawKit.SelectPen(dc, 12);
  for (int i = 0; i + 1 < count; ++i) {
    if (skip(i)) continue;
    // A price near zero means there is none; requiring both ends leaves a gap instead of a line
    // dropping out of the pane.
    if (recs[i].price > 0.0001f && recs[i + 1].price > 0.0001f)
      DrawLine(dc, x[(size_t)i], PriceToY(recs[i].price), x2[(size_t)i], PriceToY(recs[i + 1].price));
  }
  if (today && !isExtended) {
    if (m_paintStyle == 2)
      for (int i = 0; i + 1 < count; ++i) {
        // For an index the ratio series has a length of its own and may be shorter than the
        // minutes, so drawing stops at its last full pair.
        if (skip(i) || (isIndex && i >= m_ratioCount - 1)) continue;
        DrawLine(dc, x[(size_t)i], RatioToY(m_ratioSeries[(size_t)i]), x2[(size_t)i], RatioToY(m_ratioSeries[(size_t)i + 1]));
      }
    // m_maxBidAsk starts at 4, so these lines appear only after real quantities have raised the
    // range above 5. The ask lines and the difference bars further down use the same limit.
    if (m_paintStyle == 3 && m_maxBidAsk > 5)
      for (int i = 0; i + 1 < count; ++i)
        if (!skip(i)) DrawLine(dc, x[(size_t)i], BidAskToY(recs[i].bid_total), x2[(size_t)i], BidAskToY(recs[i + 1].bid_total));
  }
  // Average.
  g_DrawKit.SelectPen(dc, 13);
  if (!isIndex || m_isLeadIndex)
    for (int i = 0; i + 1 < count; ++i) {
      if (skip(i)) continue;
      if (recs[i].average > 0.0001f && recs[i + 1].average > 0.0001f)
        DrawLine(dc, x[(size_t)i], PriceToY(recs[i].average), x2[(size_t)i], PriceToY(recs[i + 1].average));
    }
  if (today && !isExtended && m_paintStyle == 3 && m_maxBidAsk > 5)
    for (int i = 0; i + 1 < count; ++i)
      if (!skip(i)) DrawLine(dc, x[(size_t)i], BidAskToY(recs[i].ask_total), x2[(size_t)i], BidAskToY(recs[i + 1].ask_total));
  // Fund value.
  if (isEtfOrLof && recs[count - 1].fund_value > 0.0001f) {
    g_DrawKit.SelectPen(dc, 14);
    for (int i = 0; i + 1 < count; ++i)
      if (!skip(i) && recs[i].fund_value > 0.0001f && recs[i + 1].fund_value > 0.0001f)
        DrawLine(dc, x[(size_t)i], PriceToY(recs[i].fund_value), x2[(size_t)i], PriceToY(recs[i + 1].fund_value));
  }
  // Overlays (today's chart only), scaled to the security's previous close.
  if (today) {
    for (int j = 0; j < m_overlayCount; ++j) {
      security_record* o = m_overlaySec[j];
      const auto& ov = m_overlay[(size_t)j];
      if (!o || o == security || ov[0].price < 0.0001f) continue;
      trading_sessions os{};
      GetSecuritySessions(o, &os);
      // Overlay records are matched with the security's by position and drawn at its columns. That
      // is right only when both trade in the same sessions.
      if (std::memcmp(&os, &sessions, sizeof os) != 0) continue;
      const double ref = date ? m_overlayQuote[j].prev_close : (g_StockTable ? g_StockTable->GetPrevClose(o) : 0);
      if (ref < 0.0001) continue;
      // Both previous closes are brought to the same height, so equal percentages look equal: with
      // closes of 10 and 3000, an overlay price of 3030 is drawn at 10.10, up 1% on either scale.
      const double k = m_quote.prev_close / ref;
      g_DrawKit.SelectPen(dc, 33 + j);
      for (int i = 0; i + 1 < count; ++i) {
        if (cutBefore && ov[(size_t)i].minute < s0) continue;
        if (ov[(size_t)i].price > 0.0001f && ov[(size_t)i + 1].price > 0.0001f)
          DrawLine(dc, x[(size_t)i], PriceToY(ov[(size_t)i].price * k), x2[(size_t)i], PriceToY(ov[(size_t)i + 1].price * k));
      }
    }
  }
  // Volume bars.
  const zst_settings& cfg = ZstSettings();
  g_DrawKit.SelectPen(dc, 11);
  auto bar = [&](int i, int bx) {
    if (cfg.diffVolColor) {
      // A bar's colour compares its price with the minute before, and the first bar with the
      // previous close. The result 0, 1 or 2 for up, equal or down is the index into the pen
      // tables.
      const float ref = i ? recs[i - 1].price : prevClose;
      const int cmp = recs[i].price > ref + 0.0001f ? 0 : (recs[i].price < ref - 0.0001f ? 2 : 1);
      static const int normal[3] = {18, 20, 19}, mode[3] = {11, 9, 6};
      g_DrawKit.SelectPen(dc, cfg.diffVolMode ? mode[cmp] : normal[cmp]);
    }
    DrawLine(dc, bx, VolumeToY((std::uint32_t)recs[i].volume, 1), bx, m_volumeBottom);
  };
  if (m_volumeBottom > m_priceBottom)
    for (int i = 0; i + 1 < count; ++i) {
      if (skip(i)) continue;
      bar(i, x[(size_t)i]);
      // Each step draws the bar at its left end, so the last record needs this extra one. The two
      // loops for today's ratio and difference bars below handle the last record the same way.
      if (i + 2 == count) bar(i + 1, x2[(size_t)i]);
    }
  // Index red and green bars and the bid/ask difference, today only.
  if (today) {
    // A series still near zero throughout draws no index bars, rather than a row of dots on the
    // middle line.
    bool ratios = false;
    for (int i = 0; i + 2 < count; ++i)
      if (std::fabs(m_ratioSeries[(size_t)i]) > 0.0001f) ratios = true;
    for (int i = 0; i + 1 < count; ++i) {
      if (skip(i)) continue;
      if (m_isLeadIndex && !m_multiDay && ratios && cfg.showIndexBars) {
        for (int k = 0; k < (i + 2 == count ? 2 : 1); ++k) {
          const double r = m_ratioSeries[(size_t)i + k];
          const int bx = k ? x2[(size_t)i] : x[(size_t)i];
          g_DrawKit.DrawLineEx(dc, bx, RatioBarToY(r), bx, m_priceMiddleY, r > 0 ? g_Colors[3] : g_Colors[6], PS_SOLID, 1);
        }
      }
      if (!isExtended && m_paintStyle == 3 && m_maxBidAsk > 5) {
        const int midRow = (m_chartBottom + m_thirdTop) / 2;
        for (int k = 0; k < (i + 2 == count ? 2 : 1); ++k) {
          const int d = recs[i + k].bid_total - recs[i + k].ask_total;
          const int bx = k ? x2[(size_t)i] : x[(size_t)i];
          g_DrawKit.DrawLineEx(dc, bx, SignedBidAskToY(d), bx, midRow, d >= 1 ? g_Colors[3] : g_Colors[6], PS_SOLID, 1);
        }
      }
    }
  }
  g_DrawKit.RestorePen(dc, old);
}

void CZstUnit::DrawOrderIcons(CDC* dc) {
  if (m_orderCount <= 0) return;
  // The icon rectangles are laid out again on each paint because they depend on the present scale
  // and plot size; an empty rectangle marks an order that has no place on the chart.
  LayoutOrderIcons();
  for (int i = 0; i < m_orderCount; ++i) {
    const zst_order& o = m_orders[(size_t)i];
    const RECT& r = m_orderMarkRects[(size_t)i];
    if ((o.side != 0 && o.side != 1) || r.right <= r.left) continue;
    const int state = GetOrderState(i);
    if (state == 0) continue;
    // The trading icons: a box in the side's colour, filled when filled.
    const COLORREF c = o.side == 0 ? g_Colors[3] : g_Colors[6];
    // The state decides the look: 3 is a full box, 2 a frame with its lower 6 of 12 pixels filled,
    // 1 a frame with a dotted line running to the latest shown minute, and 0 is not drawn.
    if (state == 3) dc->FillSolidRect(r.left, r.top, 12, 12, c);
    else g_DrawKit.DrawFrameEx(dc, r.left, r.top, r.right - 1, r.bottom - 1, c, PS_SOLID, 1);
    g_DrawKit.TextOutF(nullptr, dc, r.left + 2, r.top - 1, state == 3 ? g_Colors[0] : c, "%s", o.side == 0 ? "B" : "S");
    if (state == 2) dc->FillSolidRect(r.left, r.top + 6, 12, 6, c);
    if (i == m_hotOrder) g_DrawKit.DrawDottedFrame(dc, r.left - 1, r.top - 1, r.right, r.bottom, g_Colors[18], 2);
    if (state == 1 && m_shownCount > 0) {
      const int lastX = std::max(m_plotLeft, MinuteToX(m_today[(size_t)m_shownCount - 1].minute, -1));
      if (lastX > r.right)
        g_DrawKit.DrawDottedLine(dc, r.right, r.bottom - 6, lastX, r.bottom - 6, o.side == 0 ? g_Colors[3] : g_Colors[6], 2);
    }
  }
}

void CZstUnit::DrawChart(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  const int s = style;
  // Too small a chart gets just its left border. This leaves before Layout, so the geometry of the
  // last full paint stays in the fields.
  if (H < 58 || W < (s < 50 ? 125 : 70)) {
    g_DrawKit.DrawLineEx(dc, 0, 0, 0, H, g_Colors[1], PS_SOLID, 1);
    return;
  }
  m_menuCaptionShown = ((hasLevel2 && !inLayout && !inDayWindow) || date) ? 1 : 0;
  if (!security) return;
  // The drawing ranges are copies, set before anything is mapped. The auction view widens the
  // copies to take in the auction's prices and volumes, so m_halfRange and m_maxVolume stay right
  // for the other styles.
  m_drawHalfRange = m_halfRange;
  m_drawMaxVolume = m_maxVolume;
  const bool auctionView = s == 4 && !isExtended && !m_multiDay;
  if (auctionView) {
    m_drawHalfRange = std::max(m_auctionMaxDev, m_halfRange);
    m_drawMaxVolume = std::max(m_maxVolume, m_auctionMaxVolume);
  }
  DrawFrameAndTitle(dc);
  // Without a reference price no scale exists, so the frame and the title are all that is drawn.
  if (m_axisMiddle < 0.0001) return;
  if (m_paintStyle >= 50) {
    DrawAxisLabels(dc, 3, m_plotRight, 0);
  } else {
    DrawAxisLabels(dc, 0, 0, m_chartBottom);
    DrawAxisLabels(dc, 2, m_plotRight, 0);
    DrawAxisLabels(dc, 1, 0, 0);
    DrawTradingIcons(dc, 0, 0);
  }
  if (!CanMap()) return;   // no plot area: no lines and no cursor
  // Alert lines.
  if (!date) {
    const int right = W - 50, left = m_paintStyle >= 50 ? 1 : 56;
    // An unset alert price is -0.0001 and fails the first test. A high alert above the top of the
    // axis or a low one below its bottom is left out, because PriceToY would put it outside the
    // pane.
    if (m_alertHigh > 0.0001f && m_alertHigh < m_axisMiddle + m_drawHalfRange)
      g_DrawKit.DrawDottedLine(dc, left, PriceToY(m_alertHigh), right, PriceToY(m_alertHigh), 0xC000C0, 2);
    if (m_alertLow > 0.0001f && m_alertLow > m_axisMiddle - m_drawHalfRange)
      g_DrawKit.DrawDottedLine(dc, left, PriceToY(m_alertLow), right, PriceToY(m_alertLow), g_Colors[4], 2);
  }
  CPen* old = g_DrawKit.SelectPen(dc, 12);
  if (auctionView) {
    // This line halves the strip of 90 pixels and so stands at minute 560, five minutes after
    // AuctionX starts counting.
    g_DrawKit.DrawDottedLine(dc, m_labelLeft + 45, m_chartTop, m_labelLeft + 45, m_volumeBottom, g_Colors[1], 2);
    int px = m_labelLeft, py = PriceToY(m_quote.prev_close);
    // The path normally starts from the previous close at the strip's left edge; when
    // m_centreOnOpen is set and there is an open, that first link is left out.
    const bool skipFirst = m_centreOnOpen && m_quote.open > 0.0001f;
    for (int j = 0; j < m_auctionCount; ++j) {
      const int ax = AuctionX(j), ay = PriceToY(m_auction[(size_t)j].price);
      g_DrawKit.DrawCircle(dc, ax, ay, nullptr, 2);
      if (j > 0 || !skipFirst) DrawLine(dc, px, py, ax, ay);
      px = ax;
      py = ay;
    }
    for (int j = 0; j < m_auctionCount; ++j) {
      const auction_point& a = m_auction[(size_t)j];
      g_DrawKit.SelectPen(dc, a.direction >= 1 ? 18 : a.direction == 0 ? 20 : 19);
      DrawLine(dc, AuctionX(j), VolumeToY(std::min<std::uint32_t>((std::uint32_t)a.volume, 2000000000u), 1), AuctionX(j), m_volumeBottom);
    }
    // The volume loop changed the pen with each direction, so the price pen is selected again for
    // the opening connector below.
    g_DrawKit.SelectPen(dc, 12);
  }
  // The shown count is held to the size of m_today, since it is used directly as the limit for
  // reading records.
  const int c = std::clamp(m_shownCount, 0, kZstMaxMinutes);
  // The opening connector from the open to the first minute.
  if (c > 0 && !date && !m_multiDay && m_fullDayAxis && m_quote.open > 0.0001f && m_today[0].price > 0.0001f &&
      m_today[0].volume != 0)
    DrawLine(dc, m_plotLeft, PriceToY(m_quote.open), MinuteToX(m_today[0].minute, -1), PriceToY(m_today[0].price));
  DrawDayLines(dc, m_today.data(), c, -1, m_quote.prev_close, true);
  // Information-mine marks.
  for (int k = 0; k < m_mineMarkCount; ++k) {
    const mine_mark& mk = m_mineMarks[(size_t)k];
    // A mark before the axis starts is skipped; MinuteToX would otherwise pull it onto the first
    // column.
    if (mk.minute < m_axisSegments[0][0]) continue;
    int xm = MinuteToX(mk.minute, -1);
    // A mark on the last column moves 8 pixels left so that its box stays inside the plot's right
    // edge.
    if (xm == m_plotRight) xm = m_plotRight - 8;
    const int ix = xm - 15 + 8, iy = std::max(0, m_chartTop - 20) + 4;
    const COLORREF ic = mk.flag ? g_Colors[7] : (mk.count > 1 ? g_Colors[3] : g_Colors[9]);
    g_DrawKit.DrawFrameEx(dc, ix, iy, ix + 10, iy + 10, ic, PS_SOLID, 1);
    if (mk.count > 1) dc->FillSolidRect(ix + 3, iy + 3, 5, 5, ic);
  }
  DrawOrderIcons(dc);
  // Layer of the third pane.
  CChartLayer* layer = nullptr;
  int records = 0;
  // Styles 6 and 7, 8 and 9, and 10 and 11 share a layer; the style handed to Draw tells them
  // apart. Styles 0, 2, 3 and 4 have no layer, and 2 and 3 are drawn in DrawDayLines.
  switch (m_paintStyle) {
    case 1: layer = &m_indLayer; records = m_calcCount; break;
    case 5: layer = &m_stickLayer; records = m_orderFlowCount; break;
    case 6: case 7: layer = &m_tocCsLayer; records = m_orderFlowCount; break;
    case 8: case 9: layer = &m_iovLvolLayer; records = m_l2StatCount; break;
    case 10: case 11: layer = &m_tnLtnLayer; records = m_l2StatCount; break;
    default: break;
  }
  if (layer && HasThirdPane()) {
    const int per = std::max(1, m_dayMinutes);
    // Today's values stand after those of the earlier days: with 240 minutes a day and two earlier
    // days the call passes 720 and 480. The one-session view passes half a day, and once more than
    // 120 records exist, 120 as the last argument too.
    if (m_multiDay) layer->SetXScale(m_dayCount * per + per, m_dayCount * per, 0);
    else if (m_fullDayAxis) layer->SetXScale(per, 0, 0);
    else layer->SetXScale(per / 2, 0, records > per / 2 ? per / 2 : 0);
    if (!isExtended || m_paintStyle == 1) layer->Draw(dc, m_paintStyle);
    if (m_paintStyle == 1) {
      CFont* f = g_DrawKit.SelectFont(dc, 1);
      g_DrawKit.TextOutF(nullptr, dc, m_plotLeft + 2, m_volumeBottom + 3, g_Colors[9], "%s", m_indLayer.GetTitleText());
      if (f) g_DrawKit.RestoreFont(dc, f);
    }
  }
  // Earlier days.
  if (m_multiDay)
    for (int d = 0; d < m_dayCount && d < kZstMaxDays; ++d) {
      int shownDay = std::min(m_dayMinutes, kZstMaxMinutes);
      if (m_replayOn) {
        // p is the last visible minute counted from the first earlier day, so a replay position of
        // zero or less reaches back into those days. With 240 minutes, two earlier days and
        // m_shownCount at -100, p is 379: day 0 is drawn whole and day 1 up to 140 records.
        const int p = m_shownCount + m_dayCount * m_dayMinutes - 1;
        if (p / std::max(1, m_dayMinutes) < m_dayCount) {
          if (d > p / m_dayMinutes) break;
          if (d == p / m_dayMinutes) shownDay = p % m_dayMinutes + 1;
        }
      }
      // A day whose first record has no price is skipped. The array is read at index 0 without a
      // size check, so it must have its storage before the multi-day view is painted.
      if (m_earlier[(size_t)d][0].price > 0.0001f)
        DrawDayLines(dc, m_earlier[(size_t)d].data(), shownDay, d, m_earlierPrevClose[d], false);
    }
  g_DrawKit.RestorePen(dc, old);
  DrawTabs(dc);
}

// Runs at the end of a full paint, so a style changed elsewhere, such as the fall back to 0 in
// Layout, reaches the bar. The selection is set just when it differs, which spares the bar
// needless updates.
void CZstUnit::DrawTabs(CDC* dc) {
  if (!m_switchBarShown || m_tabTexts.empty()) return;
  // The tab bar sits in the 18 pixels under the unit; the host shows the
  // bar itself. Here the selection follows the style.
  if (m_switchBar && style < (int)m_tabTexts.size() && m_switchBar->GetCurSel() != style) m_switchBar->SetCurSel(style);
}
