// The period statistics unit of the history-day window.
#include "units/fxt/period_stat_unit.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"

// Draws the figures of one day bar as a column of labelled rows. The bar and the close before it
// come from these two globals, while the security, its date and its price decimals belong to the
// unit. LoadCapital fetches the share capital that Draw needs for the turnover and capital rows,
// on a unit request or on a paint with wParam 1. Draw reads the globals directly, so after
// changing them the unit must be painted again.
bar_record g_HisDayBar{};
float g_HisDayPrevClose = 0;

namespace {

// Any count of decimals other than 1 or 3 is shown with two.
std::string Price(float v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, decimals == 1 ? "%9.1f" : decimals == 3 ? "%9.3f" : "%9.2f", (double)v);
  return buf;
}

std::string Percent(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%6.2f%%", v);
  return buf;
}

}  // namespace

CPeriodStatUnit::CPeriodStatUnit(const unit_create_info* info) : CUnit(info) {}

// Without a security or a table the earlier capital stays in place. The security's own figures are
// handed over as fallback values.
void CPeriodStatUnit::LoadCapital() {
  if (!security || !g_StockTable) return;
  const int day = date ? date : g_ListDate;
  g_StockTable->GetShareCapital(security, day, &tradableCapital, &totalCapital, security->float_shares,
                                security->finance[0]);
}

void CPeriodStatUnit::Draw(CDC* dc) const {
  const int w = localRect.right - localRect.left, h = localRect.bottom - localRect.top;
  CBrush* oldBrush = g_DrawKit.SelectBrush(dc, 6);
  // The background is filled before the test for a security, so an empty unit wipes the figures it
  // showed before.
  if (CBrush* b = g_DrawKit.GetBrush(6)) dc->FillRect(&localRect, b);
  if (stockNo < 0 || !security) {
    if (oldBrush) dc->SelectObject(oldBrush);
    return;
  }
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  dc->MoveTo(0, 0);
  dc->LineTo(0, h);
  dc->MoveTo(0, h - 1);
  dc->LineTo(w, h - 1);
  const COLORREF c = g_Colors[9];
  auto line = [&](int y, const char* label, const std::string& value) {
    g_DrawKit.TextOutF(nullptr, dc, 10, y, c, "%s", label);
    // An empty value leaves the label standing alone, so the rows below keep their places.
    if (!value.empty()) g_DrawKit.TextOutRightF(nullptr, dc, w / 2, y, c, w / 2 - 10, "%s", value.c_str());
  };
  auto rule = [&](int y) {
    dc->MoveTo(0, y);
    dc->LineTo(w, y);
  };
  if (h >= 20) {
    const bar_record& b = g_HisDayBar;
    const float P = g_HisDayPrevClose;
    // The first bar has no previous close. The three rows derived from it then stay blank instead
    // of dividing by 0.
    const bool hasPrev = P > 0.0001f;
    line(5, "开盘价", Price(b.open, decimals));
    line(25, "最高价", Price(b.high, decimals));
    line(45, "最低价", Price(b.low, decimals));
    line(65, "收盘价", Price(b.close, decimals));
    std::string vol;
    if (!isIndex) {
      const bool perUnit = IsIndexOrStockType(security->market, security->code) && security->volume_unit > 0.0001f;
      // The quotient is cut to a whole number: a volume of 12,345 with a unit of 100 shows 123.
      const unsigned v = perUnit ? (unsigned)((double)(std::uint32_t)b.volume / security->volume_unit)
                                 : (unsigned)(std::uint32_t)b.volume;
      vol = std::to_string(v);
    }
    line(85, "成交量", vol);
    line(105, "成交额", FormatAmountFloat(b.amount));
    rule(125);
    line(128, "涨跌", hasPrev ? Price(b.close - P, decimals) : std::string());
    line(148, "涨幅", hasPrev ? Percent((b.close - P) * 100.0 / P) : std::string());
    // The swing is relative to the previous close here, while the interval dialog divides by the
    // low. With a previous close of 10, a high of 10.8 and a low of 9.9 it is 9.00%.
    line(168, "振幅", hasPrev ? Percent((b.high - b.low) * 100.0 / P) : std::string());
    rule(188);
    if (isExtended && security->category == 3) {
      // Futures: the settlement price in the bar's last four bytes.
      float settle = 0;
      static_assert(sizeof(b.up_count) + sizeof(b.down_count) == sizeof settle);
      // The copy runs from up_count on into down_count, so these two fields must stay adjacent in
      // bar_record.
      std::memcpy(&settle, &b.up_count, sizeof settle);
      line(192, "结算价", settle > 0.0001f ? Price(settle, decimals) : std::string());
    } else {
      double V = (double)(std::uint32_t)b.volume;
      const int cls = GetSecurityClass(security->market, security->code);
      if (cls == 1 || cls == 12) V *= security->volume_unit;
      // The capital counts 10,000 shares, so the factor 100 already includes the step to percent.
      // A volume of 5,000,000 against a capital of 10,000 gives 5.00%.
      line(192, "换手率", tradableCapital > 1 ? Percent(V / (tradableCapital * 100.0)) : std::string());
      line(212, "总股本", tradableCapital > 1 ? FormatWanAmount((std::int32_t)totalCapital) : std::string());
      line(232, "流通股", totalCapital * 10 > 1 ? FormatWanAmount((std::int32_t)tradableCapital) : std::string());
      if (isIndex) {
        rule(252);
        line(256, "涨家数", std::to_string((unsigned)(std::uint16_t)b.up_count));
        line(276, "跌家数", std::to_string((unsigned)(std::uint16_t)b.down_count));
      }
    }
  }
  // The tools go back in the reverse order of their selection, each only if selecting it returned
  // an old one.
  if (oldPen) g_DrawKit.RestorePen(dc, oldPen);
  if (oldFont) dc->SelectObject(oldFont);
  if (oldBrush) dc->SelectObject(oldBrush);
}

LRESULT CPeriodStatUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      // Other paints reuse the capital loaded earlier.
      if (security && wParam == 1) LoadCapital();
      PaintInMemory([this](CDC* dc) { Draw(dc); });
      return 1;
    case UM_UNIT_REQUEST:
      LoadCapital();
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}
