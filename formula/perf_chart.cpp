// The performance chart of the trading-system test.
#include "formula/perf_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

// Draws the result of a trading test as two stacked panels, a running total of returns above and
// traded amounts below, and lets keys and the mouse walk through the dates. CollectSysTestChart
// splits the test's records into one closing record per date and the full list; SetResults turns
// these into arrays and running sums. Painting must come before the rest: Draw stores the panel
// rectangles and the pixel position of each drawn date, and the tip, crosshair, hover test and
// arrow keys read them back. Enter or a click finds the records of one trade in the full list and
// shows them, and the dialog at the end hosts the chart and passes keys to it.
const char* const g_KeyHelpMove = "→右移 ←左移 Ctrl+→快速右移 Ctrl+←快速左移 ↓缩小 ↑放大";
const char* const g_KeyHelpDetail = "Enter显示明细 Esc隐藏十字光标 Home移至起始日期 End移至终结日期";

namespace {

// Packs the date so that number order is calendar order: 2024-3-5 gives 20240305. The map keyed by
// it therefore hands the dates to the chart oldest first.
int DateOf(const test_trade_record& r) { return r.year * 10000 + r.month * 100 + r.day; }

// Compares the fields exactly, prices and returns included. That works because both sides are
// copies of the same record with no arithmetic in between; TradeOf uses it to find a charted
// record again in the full list.
bool SameRecord(const test_trade_record& a, const test_trade_record& b) {
  return a.stock == b.stock && a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.kind == b.kind && a.price == b.price &&
         a.volume == b.volume && a.profit == b.profit && a.ret == b.ret && a.best == b.best && a.worst == b.worst;
}

// The length is bounded by the array size, so a name that fills the field without a terminating
// zero is still read within it. Without a table or a matching stock the result is empty, and
// callers simply print nothing there.
std::string NameOf(int stock) {
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  return s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : std::string();
}

// Multiplies in double and then cuts the fraction, so 300 at 10.555 gives 3166.
long long AmountOf(const test_trade_record& r) { return (long long)((double)r.volume * r.price); }

}  // namespace

// Both outputs are cleared first, so nothing from an earlier run remains. The full list keeps the
// order of the rows and of the records in each row; TradeOf depends on it, since it walks back
// from a closing record to the records before it.
void CollectSysTestChart(const systest_run_result& result, std::map<int, test_trade_record>* dates,
                         std::vector<test_trade_record>* all) {
  dates->clear();
  all->clear();
  for (const systest_security_result& row : result.rows)
    for (const test_trade_record& r : row.records) {
      all->push_back(r);
      // The key is the date alone, without the stock: when two securities close on the same day,
      // the one in the later row is charted. The other stays in the full list only.
      if (r.kind == 0 || r.kind == -1) (*dates)[DateOf(r)] = r;   // a later record of the date replaces the earlier
    }
}

// ---- the chart window ----

BOOL CTestChartWnd::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id);
}

// Copies the map in key order and builds the running total beside it: returns of 2, -1 and 3 give
// totals 2, 1 and 4. The view goes back to the first 60 dates, with neither crosshair nor tip,
// because old positions could lie outside the new data. Repainting is left to the caller.
void CTestChartWnd::SetResults(const std::map<int, test_trade_record>& dates, const std::vector<test_trade_record>& all) {
  m_dates.clear();
  for (const auto& [d, r] : dates) m_dates.push_back(r);
  m_all = all;
  m_points.assign(m_dates.size(), test_chart_point{});
  m_totals.clear();
  double t = 0;
  for (const test_trade_record& r : m_dates) m_totals.push_back(t += r.ret);
  m_first = 0;
  m_shown = 60;
  // Part of PaintTo's key, so new results of the same size still cause a new drawing.
  ++m_dataVersion;
  m_cross = -1;
  m_tip = false;
  m_hover = -1;
}

// Number of dates the window really holds: with 100 dates, m_first 70 and m_shown 60 it is 30.
// Loops over drawn bars use this and not m_shown, which may be larger than the data.
int CTestChartWnd::DrawnCount() const { return std::max(0, std::min(m_shown, (int)m_dates.size() - m_first)); }

double CTestChartWnd::TotalThrough(int i) const {
  return i >= 0 && i < (int)m_totals.size() ? m_totals[(std::size_t)i] : 0.0;
}

// Works in the pixels of a w by h surface and, besides drawing, fills m_textHeight, the three
// rectangles and the m_points entries of the drawn dates. Entries outside the window keep older
// values, so read only those from m_first on, DrawnCount() of them.
void CTestChartWnd::Draw(CDC* dc, int w, int h) {
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const int tmH = std::max<int>(tm.tmHeight, 1), cw = std::max<int>(tm.tmAveCharWidth, 1);
  m_textHeight = tmH;
  // The margins leave room for captions and scale numbers on the left and for dates below. At 840
  // by 560 with characters 7 wide and 16 high: L 72, T 56, R 806, B 511, and mid 357.
  const int L = (int)(0.07 * w + 2 * cw), T = (int)(0.1 * h), R = (int)(0.96 * w), B = (int)(0.97 * h - 2 * tmH);
  const int mid = (int)(0.7 * B);
  m_outer = RECT{L, T, R, B};
  m_upper = RECT{L, T, R, mid};
  m_lower = RECT{L, mid, R, B};
  CPen frame(PS_SOLID, 1, g_Colors[1]);
  CPen* oldPen = dc->SelectObject(&frame);
  for (const RECT& r : {m_outer, m_upper, m_lower}) {
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
    dc->LineTo(r.left, r.top);
  }
  dc->SetTextColor(g_Colors[14]);
  const int x0 = (int)(L - 0.07 * w - 1.5 * cw);
  RECT cap{x0, T, L, B};
  dc->DrawText("累\r\n计\r\n盈\r\n亏\r\n(%)", &cap, DT_CENTER);
  RECT cap2{x0, (int)(0.6 * tmH + mid), L, B};
  dc->DrawText("成\r\n交\r\n额\r\n(万元)", &cap2, DT_CENTER);
  dc->TextOut((int)(R - 3.5 * cw), B + 8, "交易(次)");
  const int count = (int)m_dates.size();
  const int n = DrawnCount();
  m_amountBars = false;
  if (n <= 0) {
    dc->SelectObject(oldPen);
    return;
  }
  // Dividing by n + 1 keeps the first and last bars off the frame. With L 72, R 806 and 60 bars
  // the step is about 12, the first bar stands at 84 and the last at 793.
  const double dx = (double)(R - L) / (n + 1);
  auto xOf = [&](int j) { return (int)((j + 1) * dx + L); };
  // Keeps the axis to 20 numbers at most: 60 bars are numbered at every 4th, 19 bars at each one.
  // The number printed is the position among all dates, so it changes when the window scrolls.
  const int every = n / 20 + 1;
  for (int j = 0; j < n; j += every) {
    const int x = xOf(j);
    dc->MoveTo(x, mid);
    dc->LineTo(x, mid - 4);
    char num[16];
    std::snprintf(num, sizeof num, "%d", m_first + j + 1);
    dc->TextOut(x - 3, B + 8, num);
  }
  // The scale of the running total.
  const double before = m_first > 0 ? m_totals[(std::size_t)m_first - 1] : 0.0;
  // Starts from the total before the window, since the first bar's body begins at that value and
  // must fit the scale too.
  double hi = before, lo = before;
  long long maxAmount = 0;
  for (int j = 0; j < n; ++j) {
    const int i = m_first + j;
    const double prev = i > 0 ? m_totals[(std::size_t)i - 1] : 0.0;
    const test_trade_record& r = m_dates[(std::size_t)i];
    // Best and worst are relative to the total before the trade. With a total of 10, best 4 and
    // worst -3, the wick runs from 14 to 7 whatever the final return is.
    hi = std::max({hi, prev + r.best, m_totals[(std::size_t)i]});
    lo = std::min({lo, prev + r.worst, m_totals[(std::size_t)i]});
    maxAmount = std::max(maxAmount, AmountOf(r));
  }
  // Whole numbers with at least 5 points to spare on both sides: totals from -2.5 to 12.3 give a
  // scale from -8 to 18.
  const int low = (int)std::floor(lo - 5), high = (int)std::ceil(hi + 5), range = std::max(high - low, 1);
  // Two text heights stay free under the top of the upper panel, where DrawTip writes its line of
  // returns.
  const double s = (double)(mid - T - 2 * tmH) / range;
  auto yOf = [&](double v) { return (int)(mid - (v - low) * s); };
  // Widens the spacing with the range so that about ten levels appear at most: a range of 26 gives
  // steps of 5, a range of 120 steps of 15. Only multiples of the step get a line, which also
  // holds for negative levels.
  const int levelStep = 5 * (range / 50 + 1);
  CPen dots(PS_DOT, 1, g_Colors[14]);
  for (int lv = low; lv < high; ++lv) {
    if (lv % levelStep != 0) continue;
    const int y = yOf(lv);
    const int gap = std::max<int>((R - L) / 62, 2);
    for (int x = L; x < R; x += gap) dc->SetPixel(x, y, g_Colors[14]);
    char num[16];
    std::snprintf(num, sizeof num, "%d", lv);
    RECT lr{0, y - tmH - 4, L - 6, y - 4};
    dc->DrawText(num, -1, &lr, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  }
  // The amounts: a largest amount of 0 gives no scale and no bars.
  const long long A = (long long)(1.1 * (double)maxAmount);
  // The 1.5 text heights left out at the top of the lower panel hold the amount line of the tip.
  const double usable = (m_lower.bottom - m_lower.top) - 1.5 * tmH;
  if (A > 0) {
    m_amountBars = true;
    for (int i = 0; i <= 4; ++i) {
      const int y = (int)(m_lower.bottom - i * 0.2 * usable);
      char num[32];
      // Prints fifths of A in units of 10000 to match the caption, fractions cut: A of 1100000
      // gives 0, 22, 44, 66 and 88. The height uses the same fifths of usable, so labels and bars
      // share one scale.
      std::snprintf(num, sizeof num, "%lld", (i * A / 5) / 10000);
      RECT lr{0, y - tmH - 4, L - 6, y - 4};
      dc->DrawText(num, -1, &lr, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    }
  }
  // The bars.
  const int half = 60 / std::max(m_shown, 1) + 1;
  for (int j = 0; j < n; ++j) {
    const int i = m_first + j;
    const test_trade_record& r = m_dates[(std::size_t)i];
    const double prev = i > 0 ? m_totals[(std::size_t)i - 1] : 0.0, now = m_totals[(std::size_t)i];
    // Indexed by the date's position in the whole data, not in the window; readers must add
    // m_first to a window position.
    test_chart_point& p = m_points[(std::size_t)i];
    p.x = xOf(j);
    p.wickTop = yOf(prev + r.best);
    p.before = yOf(prev);
    p.wickBottom = yOf(prev + r.worst);
    p.after = yOf(now);
    const bool falling = now < prev;
    const COLORREF c = falling ? g_Colors[4] : g_Colors[3];
    CPen pen(PS_SOLID, 1, c);
    dc->SelectObject(&pen);
    dc->MoveTo(p.x, p.wickTop);
    dc->LineTo(p.x, p.wickBottom);
    // An unchanged total has no body, so a horizontal stroke marks it. LineTo leaves out its end
    // pixel, hence the + 1.
    if (now == prev) {
      dc->MoveTo(p.x - half, p.after);
      dc->LineTo(p.x + half + 1, p.after);
    } else if (2 * half + 1 < 3) {
      dc->MoveTo(p.x, std::min(p.before, p.after));
      dc->LineTo(p.x, std::max(p.before, p.after) + 1);
    } else {
      // The + 1 in the height includes both end rows, so a change too small to move a pixel still
      // shows as one row.
      dc->FillSolidRect(p.x - half, std::min(p.before, p.after), 2 * half + 1, std::abs(p.before - p.after) + 1, c);
    }
    p.amountTop = m_lower.bottom;
    if (A > 0) {
      p.amountTop = (int)(m_lower.bottom - (double)AmountOf(r) * usable / (double)A);
      dc->FillSolidRect(p.x - half, p.amountTop, 2 * half + 1, m_lower.bottom - p.amountTop, c);
    }
  }
  // The averages of the close (5, 10, 20) and of the amounts (5, 10), in value space.
  auto average = [&](int periodLen, int j, bool amount) {
    const int i = m_first + j, from = std::max(0, i - periodLen + 1);
    double sum = 0;
    for (int k = from; k <= i; ++k) sum += amount ? (double)AmountOf(m_dates[(std::size_t)k]) : m_totals[(std::size_t)k];
    return sum / (i - from + 1);
  };
  const int periods[3] = {5, 10, 20};
  for (int a = 0; a < 3; ++a) {
    CPen pen(PS_SOLID, 1, g_Colors[12 + a]);
    dc->SelectObject(&pen);
    for (int j = 0; j < n; ++j) {
      const int y = yOf(average(periods[a], j, false));
      if (j == 0) dc->MoveTo(xOf(j), y);
      else dc->LineTo(xOf(j), y);
    }
    if (a < 2 && A > 0) {
      for (int j = 0; j < n; ++j) {
        const int y = (int)(m_lower.bottom - average(periods[a], j, true) * usable / (double)A);
        if (j == 0) dc->MoveTo(xOf(j), y);
        else dc->LineTo(xOf(j), y);
      }
    }
  }
  dc->SelectObject(oldPen);
  // The first and last date of the window.
  dc->SetTextColor(g_Colors[5]);
  // Measures a date of full width in the current font; the two boxes below are placed around the
  // panel's corners from it, so both dates follow the font size.
  const int W9 = dc->GetTextExtent("9999年99月99日").cx;
  const int yT = (int)(B + 16 + 0.5 * tmH), yB = B + 2 * tmH + 16;
  auto dateText = [](const test_trade_record& r) {
    char t[32];
    std::snprintf(t, sizeof t, "%d年%d月%d日", (int)r.year, (int)r.month, (int)r.day);
    return std::string(t);
  };
  RECT d1{(int)(L - 0.6 * W9), yT, (int)(L + 0.7 * W9), yB};
  dc->DrawText(dateText(m_dates[(std::size_t)m_first]), &d1, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  RECT d2{(int)(R - 0.7 * W9), yT, (int)(R + 0.6 * W9), yB};
  dc->DrawText(dateText(m_dates[(std::size_t)(m_first + n - 1)]), &d2, DT_BOTTOM | DT_SINGLELINE);
  (void)count;
}

// Here i is a position among all dates. Stock and date go above the panels, the returns into the
// free strip of the upper one and the amount into that of the lower one, using the rectangles and
// text height of the last Draw.
void CTestChartWnd::DrawTip(CDC* dc, int i) {
  if (i < 0 || i >= (int)m_dates.size()) return;
  const test_trade_record& r = m_dates[(std::size_t)i];
  dc->SetTextColor(r.ret > 0.0001f ? g_Colors[3] : g_Colors[6]);
  const int m = m_upper.top / 2;
  char line[256];
  RECT a{m_upper.left, 0, m_upper.right, m};
  dc->DrawText("股票:" + NameOf(r.stock), &a, DT_BOTTOM | DT_SINGLELINE);
  std::snprintf(line, sizeof line, "时间:%d-%d-%d", (int)r.year, (int)r.month, (int)r.day);
  RECT b{m_upper.left, m, m_upper.right, m_upper.top};
  dc->DrawText(line, -1, &b, DT_BOTTOM | DT_SINGLELINE);
  std::snprintf(line, sizeof line, "本次盈亏:%.2f%% ,最大盈亏:%.2f%%, 最小盈亏:%.2f%%, 总盈亏:%.2f%%", r.ret, r.best,
                r.worst, TotalThrough(i));
  RECT c{m_upper.left, m_upper.top, m_upper.right, (int)(m_upper.top + 1.5 * m_textHeight)};
  dc->DrawText(line, -1, &c, DT_BOTTOM | DT_SINGLELINE);
  std::snprintf(line, sizeof line, "成交额:%lld元", AmountOf(r));
  RECT d{m_lower.left, m_lower.top, m_lower.right, (int)(m_lower.top + 1.5 * m_textHeight)};
  dc->DrawText(line, -1, &d, DT_BOTTOM | DT_SINGLELINE);
}

// Works in two layers. The chart body is kept in m_bodyDc and redrawn only when its key changes;
// help, tip and crosshair are drawn over a fresh copy at each paint. Moving the crosshair
// therefore costs a copy, not a full drawing, as long as the window does not scroll.
void CTestChartWnd::PaintTo(CDC* dc, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // The chart itself is drawn again only when what it shows changed.
  std::vector<long long> key = {width, height, m_first, m_shown, (long long)m_dates.size(), m_dataVersion};
  // A changed colour setting must also invalidate the kept body.
  for (int c = 0; c < 20; ++c) key.push_back((long long)g_Colors[c]);
  if (!m_bodyDc || key != m_bodyKey) {
    m_bodyDc = std::make_unique<CDC>();
    m_bodyDc->CreateCompatibleDC(dc);
    m_bodyBmp = std::make_unique<CBitmap>();
    m_bodyBmp->CreateCompatibleBitmap(dc, width, height);
    m_bodyDc->SelectObject(m_bodyBmp.get());
    m_bodyDc->FillSolidRect(0, 0, width, height, g_Colors[0]);
    m_bodyDc->SetBkMode(TRANSPARENT);
    CFont* bodyFont = m_bodyDc->SelectObject(g_DrawKit.GetFont(1));
    Draw(m_bodyDc.get(), width, height);
    m_bodyDc->SelectObject(bodyFont);
    m_bodyKey = std::move(key);
    ++m_bodyDraws;
  }
  // The finished picture reaches the screen in one copy, so the overlay does not flicker.
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, width, height);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  mem.BitBlt(0, 0, width, height, m_bodyDc.get(), 0, 0, SRCCOPY);
  mem.SetBkMode(TRANSPARENT);
  CFont* oldFont = mem.SelectObject(g_DrawKit.GetFont(1));
  // The key help, or the tip of the crosshair or the hovered date.
  const int m = m_upper.top / 2;
  // The crosshair takes precedence over the hovered date. m_cross counts from the left edge of the
  // window and m_hover from the start of the data, so only the former needs m_first added.
  const int hoverOrCross = m_cross >= 0 ? m_first + m_cross : (m_tip ? m_hover : -1);
  if (hoverOrCross < 0) {
    mem.SetTextColor(g_Colors[9]);
    RECT a{(m_upper.left + m_upper.right) / 4, 0, m_upper.right, m};
    mem.DrawText(g_KeyHelpMove, -1, &a, DT_BOTTOM | DT_SINGLELINE);
    RECT b{(m_upper.left + m_upper.right) / 4, m, m_upper.right, m_upper.top};
    mem.DrawText(g_KeyHelpDetail, -1, &b, DT_BOTTOM | DT_SINGLELINE);
  }
  if (m_cross >= 0 && hoverOrCross < (int)m_points.size()) {
    const test_chart_point& p = m_points[(std::size_t)hoverOrCross];
    CPen pen(PS_SOLID, 1, g_Colors[9]);
    CPen* old = mem.SelectObject(&pen);
    mem.MoveTo(m_outer.left, p.after);
    mem.LineTo(m_outer.right, p.after);
    mem.MoveTo(p.x, m_outer.top);
    mem.LineTo(p.x, m_outer.bottom);
    mem.SelectObject(old);
  }
  if (hoverOrCross >= 0) DrawTip(&mem, hoverOrCross);
  // The copy to the screen must come before the old bitmap is selected back, and that before the
  // function ends: bmp is destroyed ahead of mem and must not still be selected then.
  mem.SelectObject(oldFont);
  dc->BitBlt(0, 0, width, height, &mem, 0, 0, SRCCOPY);
  mem.SelectObject(oldBmp);
}

void CTestChartWnd::Repaint() {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// Returns true when the key belongs to the chart, even if nothing moved, and false to let the
// caller pass it on. The bar positions it compares with the mouse come from the last drawing.
bool CTestChartWnd::OnChartKey(UINT vk, bool ctrl) {
  const int count = (int)m_dates.size();
  const int n = DrawnCount();
  const int m = std::min(m_shown, count);
  // With no dates the chart still claims its own keys but does nothing; the code below may then
  // rely on at least one date.
  if (count <= 0) return vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_HOME || vk == VK_END || vk == VK_LEFT ||
                         vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN;
  auto xOf = [&](int j) { return m_points[(std::size_t)(m_first + j)].x; };
  switch (vk) {
    case VK_RETURN:
      if (m_cross >= 0) ShowDetail(m_first + m_cross);
      return true;
    case VK_ESCAPE: m_cross = -1; break;
    case VK_HOME:
      m_cross = 0;
      m_first = 0;
      break;
    case VK_END:
      // With 100 dates and 60 shown the window starts at 40 and the crosshair lands on its last
      // bar, 59. With fewer dates than shown the start stays at 0.
      m_first = std::max(0, count - m_shown);
      m_cross = m - 1;
      break;
    case VK_LEFT:
      m_tip = false;
      // The first press puts the crosshair at the last bar at or left of the mouse, or at the
      // first bar when there is none. Bars run left to right, so the last match is the nearest.
      if (m_cross < 0) {
        m_cross = 0;
        for (int j = 0; j < n; ++j)
          if (xOf(j) <= m_mouse.x) m_cross = j;
      } else if (m_cross == 0 && m_first > 0) {
        // At the left edge the window scrolls and the crosshair stays, so its date moves by 1, or
        // by 4 with Ctrl. The step is limited to m_first, which cannot go below 0.
        m_first -= std::min(ctrl ? 4 : 1, m_first);
      } else {
        m_cross = ctrl ? 0 : std::max(0, m_cross - 1);
      }
      break;
    case VK_RIGHT:
      m_tip = false;
      if (m_cross < 0) {
        m_cross = n - 1;
        // Mirrors the left key: scanning from the right end leaves the leftmost bar at or right of
        // the mouse.
        for (int j = n - 1; j >= 0; --j)
          if (xOf(j) >= m_mouse.x) m_cross = j;
      } else if (m_cross == n - 1 && m_first + m_shown < count) {
        // Limited to the dates still beyond the right edge, so scrolling stops with a full window.
        m_first += std::min(ctrl ? 4 : 1, count - m_first - m_shown);
      } else {
        m_cross = ctrl ? n - 1 : std::min(n - 1, m_cross + 1);
      }
      break;
    case VK_UP:
    case VK_DOWN: {
      // Shares the 10 dates of a zoom step between both sides by the crosshair's place, so it
      // stays near where it was on screen. At bar 29 of 60 the shift is 5: zooming in shows 50
      // dates from position 5, and the crosshair becomes 24, the same date. Without a crosshair
      // half the step goes to each side.
      const int shift = m_cross >= 0 ? (int)((m_cross + 1) / (double)std::max(m, 1) * 10) : 5;
      const int oldFirst = m_first;
      if (vk == VK_UP) {
        m_shown = std::max(6, m_shown - 10);
        m_first = std::min(m_first + shift, std::max(0, count - 6));
      } else {
        m_shown = std::max(6, std::min(count, m_shown + 10));
        m_first = std::clamp(m_first - shift, 0, std::max(0, count - m_shown));
      }
      // The crosshair keeps its date while that date stays drawn.
      if (m_cross >= 0) m_cross = std::clamp(m_cross + oldFirst - m_first, 0, std::max(DrawnCount() - 1, 0));
      break;
    }
    default: return false;
  }
  Repaint();
  return true;
}

void CTestChartWnd::OnMouseMove(POINT p) {
  // Stored even while the crosshair is on, because the arrow keys start from this position once
  // Esc has removed it.
  m_mouse = p;
  if (m_cross >= 0) return;
  const int n = DrawnCount();
  int hit = -1;
  for (int j = 0; j < n && hit < 0; ++j) {
    const test_chart_point& q = m_points[(std::size_t)(m_first + j)];
    // Hit only within one pixel of the bar's closing level, in both directions; the wick and the
    // body do not count.
    if (std::abs(q.x - p.x) < 2 && std::abs(q.after - p.y) < 2) hit = m_first + j;
  }
  if (hit >= 0) {
    if (m_tip && m_hover == hit) return;   // the same date: nothing to draw again
    m_tip = true;
    m_hover = hit;
    Repaint();
  } else if (m_tip) {
    m_tip = false;
    Repaint();
  }
}

void CTestChartWnd::OnLButtonDown() {
  if (m_tip && m_hover >= 0) ShowDetail(m_hover);
}

// Rebuilds one trade from its closing record: finds it in the full list, then collects the records
// of kind 1 directly before it and reverses them into time order. For A1, B1, A1, A0 (stock, kind)
// the closing A0 gives A1, A1, A0. An invalid position or a record not found gives an empty list.
std::vector<test_trade_record> CTestChartWnd::TradeOf(int i) const {
  std::vector<test_trade_record> out;
  if (i < 0 || i >= (int)m_dates.size()) return out;
  const test_trade_record& closing = m_dates[(std::size_t)i];
  int k = (int)m_all.size() - 1;
  while (k >= 0 && !SameRecord(m_all[(std::size_t)k], closing)) --k;
  if (k < 0) return out;
  out.push_back(m_all[(std::size_t)k]);
  for (--k; k >= 0; --k) {
    const test_trade_record& r = m_all[(std::size_t)k];
    // A record of another kind ends the walk whatever its stock, while a kind 1 record of another
    // stock is merely skipped.
    if (r.kind != 1) break;
    if (r.stock == closing.stock) out.push_back(r);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

void CTestChartWnd::ShowDetail(int i) {
  m_lastDetail = TradeOf(i);
  // Needed before back() below, which requires an element. The closing record is last, so it
  // supplies the name in the title.
  if (m_lastDetail.empty()) return;
  const std::string title = NameOf(m_lastDetail.back().stock) + "单次";
  // A handler that has been set replaces the modal dialog entirely.
  if (m_showDetail) {
    m_showDetail(m_lastDetail, title);
    return;
  }
  CTradeDetailDlg dlg(this, title, m_lastDetail);
  dlg.DoModal();
}

LRESULT CTestChartWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT r{};
      GetClientRect(&r);
      PaintTo(&dc, r.right - r.left, r.bottom - r.top);
      return 0;
    }
    // Reports the background as erased; PaintTo covers the whole client area, and erasing first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS;   // Enter and Esc are chart keys
    case WM_MOUSEMOVE:
      // The casts to short keep the sign: mouse coordinates can be negative.
      OnMouseMove(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown();
      break;
    case WM_KEYDOWN:
      if (OnChartKey((UINT)wParam, (GetKeyState(VK_CONTROL) & 0x8000) != 0)) return 0;
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the dialog ----

CPerfChartDlg::CPerfChartDlg(CWnd* parent, std::map<int, test_trade_record> dates, std::vector<test_trade_record> all)
    : CDialog(IDD, parent), m_dates(std::move(dates)), m_all(std::move(all)) {
  SetInitialSize(840, 560);
}

BOOL CPerfChartDlg::OnInitDialog() {
  SetWindowText("绩效图");
  RECT r{};
  GetClientRect(&r);
  m_chart.Create(r, this, 0);
  m_chart.SetResults(m_dates, m_all);
  m_chart.Invalidate(FALSE);
  const BOOL result = CDialog::OnInitDialog();
  m_chart.SetFocus();
  return result;
}

// Enter arriving at the dialog opens the detail of the crosshair's date; the base method is not
// called, so the dialog stays open.
void CPerfChartDlg::OnOK() { m_chart.OnChartKey(VK_RETURN, false); }

void CPerfChartDlg::OnCancel() {
  // The chart has the keyboard and takes Esc as its own key (it wants all
  // keys): what comes here is the close box.
  CDialog::OnCancel();
}

LRESULT CPerfChartDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Catches the moving and zooming keys when the dialog itself receives them and hands them to the
  // chart, so they work without the chart having the focus.
  if (message == WM_KEYDOWN) {
    const UINT vk = (UINT)wParam;
    if (vk == VK_HOME || vk == VK_END || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
      m_chart.OnChartKey(vk, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
