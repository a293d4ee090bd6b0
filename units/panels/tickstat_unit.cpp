// The dragon-tiger watch.
#include "units/panels/tickstat_unit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/series_records.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/panels/panel_settings.h"

// Shows how the day's trades of one security divide into big, medium and small orders, buys
// against sells, as a stacked bar or pie chart with a table. A request goes out on UM_UNIT_REQUEST
// and again from the timer; the answer is copied into data, and each drawing works its shares out
// anew from data. The three switches therefore change only how data is read and need no new
// request. Within Draw, compact, the shares and the shades have to be set before the table and the
// chart, which read them.
int g_LhkpBars = 0;
int g_LhkpByVolume = 1;
int g_LhkpAllTrades = 1;

namespace {
COLORREF C(int n) { return SchemeColor(n); }
// The darkening of the medium and small orders' shades, the same at the start
// and after every change of the scheme.
constexpr double kMediumShade = 0.5, kSmallShade = 0.3;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
LhkpClockFn g_clock = nullptr;
// Only differences of this clock and the sign of lastRequest are used. The timer takes a negative
// lastRequest as "not asked yet", so a clock given to SetLhkpClock has to count from 0 upwards.
double Now() { return g_clock ? g_clock() : SteadySeconds(); }

// Strips leading blanks only, which is enough for the left-padded printf widths used here; a text
// of blanks alone becomes empty.
std::string Trim(const char* s) {
  std::string t(s);
  const std::size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a);
}
}  // namespace

void SetLhkpClock(LhkpClockFn fn) { g_clock = fn; }

CTickstatUnit::CTickstatUnit(const unit_create_info* info) : CUnit(info) {
  showBars = g_LhkpBars;
  byVolume = g_LhkpByVolume;
  allTrades = g_LhkpAllTrades;
}
// The switches go back to the globals only here, so a change made in one unit does not reach
// others already open; it shows in units created after this one is gone.
CTickstatUnit::~CTickstatUnit() {
  g_LhkpBars = showBars;
  g_LhkpByVolume = byVolume;
  g_LhkpAllTrades = allTrades;
}
CUnit* CreateTickstatUnit(const unit_create_info* info) { return new CTickstatUnit(info); }

// The clamp keeps each product within 0..255, and the casts cut the fraction off: a channel of 255
// at factor 0.3 gives 76.
COLORREF CTickstatUnit::Darken(COLORREF c, double factor) {
  factor = std::clamp(factor, 0.0, 1.0);
  return RGB((int)(GetRValue(c) * factor), (int)(GetGValue(c) * factor), (int)(GetBValue(c) * factor));
}

// The shades are remade only when one of the three base colours has changed. m_shadesMade is
// needed besides the comparison because the stored colours start at 0, which is also a valid
// colour (black). Entries 0 to 5 follow the order of shares, so DrawChart uses one index for both;
// entry 6 is the flat colour.
void CTickstatUnit::MakeShades() {
  const COLORREF up = C(3), down = C(6), flat = C(5);
  if (m_shadesMade && up == m_up && down == m_down && flat == m_flat) return;
  m_up = up;
  m_down = down;
  m_flat = flat;
  m_shadesMade = 1;
  shadeColor[0] = down;
  shadeColor[1] = Darken(down, kMediumShade);
  shadeColor[2] = Darken(down, kSmallShade);
  shadeColor[3] = Darken(up, kSmallShade);
  shadeColor[4] = Darken(up, kMediumShade);
  shadeColor[5] = up;
  shadeColor[6] = flat;
}

// The index is a sum of three switches: 4 for the pie, 2 for trade counts, 1 for active trades
// only. A pie by volume of all trades gives 4, the fifth title. The order of the table has to
// follow these weights.
const char* CTickstatUnit::Title() const {
  static const char* const kTitles[8] = {"龙虎看盘(柱/成交量/按所有)", "龙虎看盘(柱/成交量/按主动)",
                                         "龙虎看盘(柱/笔数/按所有)",   "龙虎看盘(柱/笔数/按主动)",
                                         "龙虎看盘(饼/成交量/按所有)", "龙虎看盘(饼/成交量/按主动)",
                                         "龙虎看盘(饼/笔数/按所有)",   "龙虎看盘(饼/笔数/按主动)"};
  return kTitles[(showBars ? 0 : 4) + (byVolume ? 0 : 2) + (allTrades ? 0 : 1)];
}

// From 100000 up the value is shown in units of 10,000: 123456 becomes "12万手" as a volume and
// "12.3万笔" as a count. A smaller count is cut to a whole number, not rounded.
std::string CTickstatUnit::ValueText(double v, int volume) {
  char buf[64];
  if (volume) {
    if (v >= 100000) std::snprintf(buf, sizeof buf, "%8.0f万手", v * 0.0001);
    else std::snprintf(buf, sizeof buf, "%8.0f手", v);
  } else {
    if (v >= 100000) std::snprintf(buf, sizeof buf, "%8.1f万笔", v * 0.0001);
    else std::snprintf(buf, sizeof buf, "%d笔", (int)v);
  }
  return Trim(buf);
}

double CTickstatUnit::Figure(int g, int k) const { return byVolume ? (double)data.volume[g][k] : (double)data.count[g][k]; }

// The record has no figures for small orders, so they are what remains of all orders after big and
// medium: sells of 1000 with 400 big and 250 medium leave 350 small. With allTrades off, only the
// active buys and sells are taken.
void CTickstatUnit::ComputeShares() {
  auto buy = [&](int g) { return allTrades ? Figure(g, 0) + Figure(g, 2) : Figure(g, 0); };
  auto sell = [&](int g) { return allTrades ? Figure(g, 1) + Figure(g, 3) : Figure(g, 1); };
  shares[0] = sell(1);
  shares[1] = sell(2);
  shares[2] = sell(0) - sell(1) - sell(2);
  shares[3] = buy(0) - buy(1) - buy(2);
  shares[4] = buy(2);
  shares[5] = buy(1);
  shareTotal = buy(0) + sell(0);
  double sum = 0;
  bool bad = false;
  for (double v : shares) {
    sum += v;
    // Rounding in the float volumes can push a remainder slightly below 0, so anything above -1
    // passes. Written as a negated comparison, the test also catches NaN.
    bad = bad || !(v > -1);
  }
  // Figures that do not fit together clear all shares and the total, which makes DrawChart draw
  // neither columns nor slices. DrawTable is not affected, as it reads data itself.
  if (bad || sum > shareTotal + 1) {
    for (double& v : shares) v = 0;
    shareTotal = 0;
  }
}

void CTickstatUnit::RequestLhkp(int decode) {
  if (!IsLevel2Enabled() || !g_Online || !hasLevel2 || !security || !g_HqProtocol) return;
  if (decode) {
    // The answer is read into a local record first, so a failed read leaves the earlier figures in
    // data. The bytes are copied as they lie: minute_order_record has to hold at least the size of
    // lhkp_record in the same layout.
    minute_order_record raw{};
    if (g_HqProtocol->GetLhkpData(&raw)) std::memcpy(&data, &raw, sizeof data);
    return;
  }
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
  if (g_HqProtocol->ReqLhkpData(security)) ++requestsSent;
  // Set even when the request could not be sent, so a failed attempt also waits a full minute
  // before the timer tries again.
  lastRequest = Now();
}

void CTickstatUnit::DrawChart(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  MakeShades();
  const int T = compact ? 0 : 133;
  sellColumn = buyColumn = slicesDrawn = 0;
  CPen* pen = g_DrawKit.SelectPen(dc, 0);
  if (showBars) {
    const int left = 9, top = 28, right = W - 9, bottom = H - T - 9;
    const double sells = shares[0] + shares[1] + shares[2], buys = shares[3] + shares[4] + shares[5];
    const double S = std::max(sells, buys);
    if (S >= 0.9999 && bottom > top && right > left) {
      // Both columns use the scale of the larger side, so their heights can be compared. With 152
      // pixels to fill, sells of 300 and buys of 600 become 76 and 152 pixels high.
      const double scale = (bottom - top) / S;
      const int mid = (left + right) / 2, pad = (right - left) / 16;
      auto column = [&](int x0, int x1, const int order[3]) {
        double y = bottom;
        for (int k = 0; k < 3; ++k) {
          const int i = order[k];
          const double hgt = shares[i] * scale;
          if (hgt <= 0) continue;
          // Both edges are rounded from the same running y, so neighbouring blocks meet without
          // gaps or overlaps. The lower edge is kept at least one pixel below the upper one, so
          // that a tiny share still shows.
          const int yt = (int)std::lround(y - hgt), yb = (int)std::lround(y);
          CBrush brush(shadeColor[i]);
          CBrush* old = dc->SelectObject(&brush);
          dc->Rectangle(x0, yt, x1, std::max(yb, yt + 1));
          dc->SelectObject(old);
          y -= hgt;
        }
        return (int)std::lround(bottom - y);
      };
      static const int kSells[3] = {2, 1, 0}, kBuys[3] = {3, 4, 5};
      sellColumn = column(left + pad, mid - pad, kSells);
      buyColumn = column(mid + pad, right - pad, kBuys);
    }
  } else {
    const int d = std::min(W, H - T) - 19;
    if (d > 1 && shareTotal >= 1) {
      const int cx = W / 2, cy = (H - T + 19) / 2, r = d / 2;
      dc->Ellipse(cx - r, cy - r, cx + r, cy + r);
      // f is a fraction of a full turn, counterclockwise from three o'clock; the sine is
      // subtracted because y grows downwards. The slices start at 0.25, which is twelve o'clock,
      // and the turn is complete at 1.25.
      auto at = [&](double f) {
        const double th = f * 6.28318;
        return POINT{(LONG)(cx + r * std::cos(th)), (LONG)(cy - r * std::sin(th))};
      };
      auto slice = [&](double f0, double f1, COLORREF c) {
        const POINT a = at(f0), b = at(f1);
        // Pie draws the whole ellipse when both end points coincide, so a very thin slice becomes
        // a single line. The test on the span keeps a nearly full slice, whose ends also meet,
        // from being taken for a thin one.
        if (std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && f1 - f0 < 0.25) {
          g_DrawKit.DrawLineEx(dc, cx, cy, b.x, b.y, c, PS_SOLID, 1);
          return;
        }
        CBrush brush(c);
        CBrush* old = dc->SelectObject(&brush);
        dc->Pie(cx - r, cy - r, cx + r, cy + r, a.x, a.y, b.x, b.y);
        dc->SelectObject(old);
      };
      double f = 0.25;
      for (int i = 0; i < 6; ++i) {
        if (shares[i] <= 0) continue;
        const double span = shares[i] / shareTotal;
        slice(f, f + span, shadeColor[i]);
        f += span;
        ++slicesDrawn;
      }
      if (f < 1.25 - 1e-9) slice(f, 1.25, shadeColor[6]);
    }
  }
  g_DrawKit.RestorePen(dc, pen);
}

void CTickstatUnit::DrawTable(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  CFont* font = g_DrawKit.SelectFont(dc, 1);
  DrawLine(dc, 0, H - 133, W, H - 133);
  DrawLine(dc, 0, H - 76, W, H - 76);
  DrawLine(dc, 0, H - 19, W, H - 19);
  DrawLine(dc, 19, H - 133, 19, H - 19);
  auto buy = [&](int g) { return allTrades ? Figure(g, 0) + Figure(g, 2) : Figure(g, 0); };
  auto sell = [&](int g) { return allTrades ? Figure(g, 1) + Figure(g, 3) : Figure(g, 1); };
  const double values[7] = {buy(1), buy(2), buy(0) - buy(1) - buy(2), sell(1), sell(2), sell(0) - sell(1) - sell(2),
                            Figure(0, 4)};
  // The percentages count the undetermined trades in their base, unlike shareTotal, so a row's
  // percentage can be lower than its part of the pie.
  double total = Figure(0, 0) + Figure(0, 1) + Figure(0, 4);
  if (allTrades) total += Figure(0, 2) + Figure(0, 3);
  static const char* const kSize[6] = {"大", "中", "小", "大", "中", "小"};
  // Maps table rows to shade entries: the rows run big, medium, small for buys and then sells,
  // while the buy shades are stored from small to big.
  static const int kShade[7] = {5, 4, 3, 0, 1, 2, 6};
  for (int r = 0; r < 7; ++r) {
    const int y = H - 131 + 19 * r;
    if (r < 6) g_DrawKit.TextOutF(nullptr, dc, 23, y, C(9), "%s", kSize[r]);
    else g_DrawKit.TextOutF(nullptr, dc, 7, y, C(9), "不明");
    const int s0 = r == 6 ? H - 15 : y + 2, s1 = r == 6 ? H - 4 : y + 13;
    FillSolid(dc, 40, s0, 55, s1, shadeColor[kShade[r]]);
    g_DrawKit.TextOutF(nullptr, dc, 57, y, C(9), "%s", ValueText(values[r], byVolume).c_str());
    if (W > 152) {
      char share[32];
      std::snprintf(share, sizeof share, "%8.2f%%", total >= 1 ? values[r] / total * 100 : 0.0);
      g_DrawKit.TextOutF(nullptr, dc, 116, y, C(9), "%s", Trim(share).c_str());
    }
  }
  const char* side[6] = {"买", "", "入", "卖", "", "出"};
  const char* active[6] = {"主", "动", "买", "主", "动", "卖"};
  for (int r = 0; r < 6; ++r) {
    const char* t = allTrades ? side[r] : active[r];
    if (*t) g_DrawKit.TextOutF(nullptr, dc, 4, H - 131 + 19 * r, C(9), "%s", t);
  }
  g_DrawKit.RestoreFont(dc, font);
  tableShown = 1;
}

void CTickstatUnit::Draw(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  headerShown = tableShown = 0;
  if (!IsLevel2Enabled()) return;
  if (H >= 19 && W >= 160) {
    g_DrawKit.FillBar(dc, 1, 0, W, 19, 10);
    DrawLine(dc, 0, 19, W, 19);
    for (int x : {19, 38, 57}) DrawLine(dc, x, 0, x, 19);
    CFont* font = g_DrawKit.SelectFont(dc, 1);
    // The three buttons name the mode a click switches to, not the current one, which stands in
    // the title. Their boxes have to match the ranges tested on WM_LBUTTONDOWN.
    g_DrawKit.TextOutF(nullptr, dc, 4, 2, C(9), showBars ? "饼" : "柱");
    g_DrawKit.TextOutF(nullptr, dc, 23, 2, C(9), byVolume ? "笔" : "量");
    g_DrawKit.TextOutF(nullptr, dc, 42, 2, C(9), allTrades ? "主" : "全");
    g_DrawKit.TextOutF(nullptr, dc, 59, 2, C(9), "%s", Title());
    g_DrawKit.RestoreFont(dc, font);
    headerShown = 1;
  }
  if (H < 38) return;
  // The table takes 133 pixels, seven rows of 19. At a height of 190 the bars still have 20 pixels
  // between 28 and 48; below that the table is dropped and the chart gets the room.
  compact = H < 190 ? 1 : 0;
  ComputeShares();
  MakeShades();
  if (!compact) DrawTable(dc);
  DrawChart(dc);
}

void CTickstatUnit::Paint() {
  PaintInMemory([this](CDC* mem) {
    const int w = RectWidth(rect), h = RectHeight(rect);
    g_DrawKit.FillBar(mem, 0, 0, w, h, 6);
    if (stockNo == -1 || !security) return;
    mem->SetBkMode(TRANSPARENT);
    CFont* f = g_DrawKit.SelectFont(mem, 3);
    CPen* p = g_DrawKit.SelectPen(mem, 0);
    DrawLine(mem, 0, 0, 0, h);
    if (g_HqPanelsLeft && !inLayout) DrawLine(mem, w - 1, 0, w - 1, h);
    DrawLine(mem, 0, h - 1, w, h - 1);
    Draw(mem);
    g_DrawKit.RestorePen(mem, p);
    g_DrawKit.RestoreFont(mem, f);
  });
}

LRESULT CTickstatUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (stockNo == -1 && message == WM_PAINT) {
    Paint();
    return 1;
  }
  switch (message) {
    case WM_PAINT:
      // A paint with wParam 1 first acts as a unit request with lParam as its wParam, so lParam 0
      // also asks the server, while another value just clears answered.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_TIMER:
      // A minute after the last request (never before the first one), on a monotonic clock.
      if (IsLevel2Enabled() && !isExtended && g_Online && lastRequest >= 0 && Now() - lastRequest >= 60) {
        answered = 0;
        RequestLhkp(0);
      }
      return 1;
    case WM_LBUTTONDOWN: {
      const int x = (short)LOWORD(lParam) - rect.left, y = (short)HIWORD(lParam) - rect.top;
      bool flipped = true;
      if (x > 0 && x < 19 && y > 0 && y < 19) showBars = !showBars;
      else if (x >= 20 && x <= 37 && y > 0 && y <= 18) byVolume = !byVolume;
      else if (x >= 39 && x <= 56 && y > 0 && y <= 18) allTrades = !allTrades;
      else flipped = false;
      if (flipped) Paint();
      return CUnit::ProcessMsg(message, wParam, lParam);
    }
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        answered = 1;
        RequestLhkp(1);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      answered = 0;
      if (wParam == 0) RequestLhkp(0);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}
