// The data window of the intraday chart: the 55-pixel column over the left
// axis with the figures of the minute under the cursor (date in the
// multi-day view, time, price, average, change, change in percent, volume,
// amount, and the fund value of ETF and LOF funds).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "units/zst/zst_unit.h"

namespace {

// "15.66亿" as "15.7亿", "12.5" as "13": the number at the start of a text
// with one decimal fewer, the rest kept; the text itself when it has no
// decimals.
std::string WithOneDecimalLess(const std::string& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i >= t.size() || t[i] != '.') return t;
  const std::size_t dot = i++;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  const int places = (int)(i - dot - 1);
  if (places <= 0) return t;
  const double v = std::strtod(t.substr(start, i - start).c_str(), nullptr);
  char number[64];
  std::snprintf(number, sizeof number, "%.*f", places - 1, v);
  return t.substr(0, start) + number + t.substr(i);
}

}  // namespace

const minute_record* CZstUnit::DataWindowRecord(int x, float* refOut, int* dayOut) const {
  // The record under the column: today's, or an earlier day's in the multi-day view.
  const int m = XToMinute(x);
  const int k = std::clamp(TradeMinuteIndex(m, sessions) - 1, 0, kZstMaxMinutes - 1);
  const minute_record* rec = &m_today[(size_t)k];
  float ref = m_quote.prev_close;
  int day = date ? date : g_ListDate;
  bool earlier = false;
  const int w = std::max(1, m_plotRight - m_plotLeft);
  // The day whose minute is drawn at the column; outside the plot the day of the scale.
  const int slot = XToSlot(x);
  const int daySlots = std::max(1, m_slotCount / (m_dayCount + 1));
  const bool earlierColumn = slot >= 0 ? slot / daySlots < m_dayCount
                                       : x < m_dayCount * m_dayMinutes * w / std::max(1, m_slotCount) + m_plotLeft;
  if (m_multiDay && m_dayMinutes > 0 && earlierColumn) {
    const int d = slot >= 0 ? std::min(m_dayCount - 1, slot / daySlots)
                            : std::min(m_dayCount - 1, std::max(0, (int)((double)m_slotCount * (x - m_plotLeft - 1) / ((double)m_dayMinutes * w))));
    rec = &m_earlier[(size_t)d][(size_t)k];
    ref = m_earlierPrevClose[d];
    day = m_earlierDate[d];
    earlier = true;
  }
  if (!earlier && k >= std::clamp(m_shownCount, 0, kZstMaxMinutes)) rec = nullptr;   // not traded yet
  if (refOut) *refOut = ref;
  if (dayOut) *dayOut = day;
  return rec;
}

void CZstUnit::DrawDataWindow(CDC* given, int x, int hostCoordinates) {
  if (m_axisMiddle < 0.0001 || !DataReady()) return;
  const int H = RectHeight(rect) - 18;
  if (H <= 0) return;
  CDC* dc = given ? given : BeginPaintDC();
  if (!dc) return;
  const int ox = hostCoordinates || !given ? rect.left : 0, oy = hostCoordinates || !given ? rect.top : 0;

  float ref = 0;
  int day = 0;
  const minute_record* rec = DataWindowRecord(x, &ref, &day);
  const int m = XToMinute(x);
  const float price = rec ? rec->price : 0.0f, avg = rec ? rec->average : 0.0f;
  const int dec = DataWindowDecimals(price, avg, decimals);

  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, 55, H);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  mem.FillSolidRect(0, 0, 55, H, g_Colors[0]);
  mem.SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(&mem, 3);
  CPen* oldPen = g_DrawKit.SelectPen(&mem, 0);
  int row = 2;
  SIZE sz{};
  auto label = [&](const char* text) {
    g_DrawKit.TextOutF(&sz, &mem, 2, row, g_Colors[9], "%s", text);
    row += std::max<int>(sz.cy, 12) + 2;
  };
  auto advance = [&]() { row += std::max<int>(sz.cy, 12) + 2; };
  auto text = [&](COLORREF c, int width, const std::string& given) {
    // A volume or amount text too wide for the column ("15.66亿") gives up
    // its last decimals, rounded, rather than its leading digits.
    std::string t = given;
    while ((int)mem.GetTextExtent(t).cx > width) {
      const std::string shorter = WithOneDecimalLess(t);
      if (shorter == t) break;
      t = shorter;
    }
    g_DrawKit.TextOutRightF(&sz, &mem, 0, row, c, width, "%s", t.c_str());
    advance();
  };
  auto number = [&](float v, float against, int d, int suffix) {
    // A figure wider than the column (an index above 10,000 in this font)
    // gives up decimals rather than its leading digits.
    auto fits = [&](int places) {
      char t[64];
      std::snprintf(t, sizeof t, "%.*f", places, (double)v);
      return mem.GetTextExtent(t).cx <= 53;
    };
    if (suffix == 0 && d >= 1 && d <= 5)
      while (d > 0 && !fits(d)) --d;
    g_DrawKit.DrawPrice(&sz, &mem, 0, row, v, against, d, 53, suffix);
    advance();
  };
  auto blank = [&]() {
    sz.cy = 12;
    advance();
  };
  if (m_multiDay) {
    label("日期");
    text(g_Colors[5], 53, FormatMonthDay(day));
  }
  label("时间");
  text(g_Colors[5], 53, FormatClockMinutes(m));
  label("价位");
  if (rec) number(price, ref, dec, 0); else blank();
  label("均价");
  if (rec) number(avg, ref, dec, 0); else blank();
  label("涨跌");
  if (rec) number(price > 0.0001f ? price - ref : 0.0f, 0, decimals, 0); else blank();
  label("涨幅");
  if (rec && price > 0.0001f && ref > 0.0001f) number((price - ref) * 100 / ref, 0, 2, 1); else blank();
  const bool amountLabel = isIndex || isFhMarket;
  label(amountLabel ? "成交额" : "成交量");
  const double vol = rec ? (double)(std::uint32_t)rec->volume * (isFhMarket ? 0.01 : 1.0) : 0.0;
  if (rec) text(g_Colors[18], 53, FormatVolumeText((std::int32_t)std::min(vol, 2.0e9))); else blank();
  if (!isIndex && !isFhMarket && security && IsIndexOrStockType(market, security->code)) {
    label("成交额");
    const double amount = rec ? (double)price * security->volume_unit * (std::uint32_t)rec->volume : 0.0;
    if (rec) text(g_Colors[18], 55, FormatVolumeText((std::int32_t)std::min(amount, 2.0e9))); else blank();
  }
  if (isEtfOrLof && rec) {
    const float iopv = rec->fund_value;
    if (isEtf) {
      label("IOPV");
      if (iopv > 0.0001f) number(iopv, ref, 3, 0); else blank();
      label("溢折价");
      if (iopv > 0.0001f && price > 0.0001f) number(price - iopv, 0, 3, 0); else blank();
      label("溢折率");
      if (iopv > 0.0001f && price > 0.0001f) number((price - iopv) * 100 / iopv, 0, 2, 1); else blank();
    } else {
      label("时净值");
      if (iopv > 0.0001f) number(iopv, ref, 4, 0); else blank();
    }
  }
  const int used = std::min(H, row);
  g_DrawKit.DrawFrame(&mem, 0, 0, 54, used - 1);
  if (oldPen) g_DrawKit.RestorePen(&mem, oldPen);
  if (oldFont) g_DrawKit.RestoreFont(&mem, oldFont);
  dc->BitBlt(ox, oy, 55, used, &mem, 0, 0, SRCCOPY);
  if (oldBmp) mem.SelectObject(oldBmp);
  if (!given) EndPaintDC(dc);
}
