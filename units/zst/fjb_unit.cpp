// The price-volume table.
#include "units/zst/fjb_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/zst/table_keys.h"

namespace {
COLORREF C(int n) { return SchemeColor(n); }
constexpr int kRowHeight = 18;
}  // namespace

// Rounding, not truncation, makes a float price meet the integer keys of the answers: 10.51f ×
// 1000 is slightly off 10510 in binary, yet gives 10510. Levels are matched by exact key, so a
// truncated key could open a second level for the same price.
std::int32_t CFjbUnit::KeyOf(double price) { return (std::int32_t)std::llround(price * 1000.0); }
double CFjbUnit::PriceOfKey(std::int32_t key) { return key * 0.001; }

CFjbUnit::CFjbUnit(const unit_create_info* info) : CTableUnit(info) {}
CUnit* CreateFjbUnit(const unit_create_info* info) { return new CFjbUnit(info); }


float CFjbUnit::BuyRatio(double buy, double volume) {
  // A zero volume is handled before the division. The test below is written as !(r > 0) so that a
  // NaN also ends as 0. Buy 30 of volume 120 gives 25.
  if (volume == 0) return buy > 0 ? 100.f : 0.f;
  const double r = buy * 100.0 / volume;
  if (!(r > 0)) return 0.f;
  return r > 100.0 ? 100.f : (float)r;
}

// Replaces the whole table with a decoded answer. The first of the two values is the buy volume,
// the second the sell volume, and entries past kFjbMaxLevels are dropped.
void CFjbUnit::TakeLevels(const price_level* in, int n) {
  levels.clear();
  for (int i = 0; i < n && i < kFjbMaxLevels; ++i) {
    fjb_level l;
    l.key = in[i].price;
    l.volume = in[i].volume;
    l.buy = in[i].values[0];
    l.sell = in[i].values[1];
    // Both counts go through uint32 so that one above 2^31 enters the ratio as a large number, not
    // as a negative one.
    l.ratio = BuyRatio((double)(std::uint32_t)l.buy, (double)(std::uint32_t)l.volume);
    levels.push_back(l);
  }
  Finish();
}

// Must run after every change to the levels: it restores the largest volume, which scales the
// bars, and the descending order. It also moves the view to the lowest price, and an empty table
// gets last = -1.
void CFjbUnit::Finish() {
  maxVolume = 0;
  for (const fjb_level& l : levels) maxVolume = std::max(maxVolume, l.volume);
  std::stable_sort(levels.begin(), levels.end(), [](const fjb_level& a, const fjb_level& b) { return a.key > b.key; });
  last = (int)levels.size() - 1;
}

// Empties the table, then either decodes a waiting answer (parse) or sends a request; parse wins
// if both are set. With neither flag it leaves the table empty and just refreshes the quote and
// baseline. Nothing is loaded while offline or without a current security. For a past day the
// quote stays zero except for the previous close taken from the answer.
void CFjbUnit::Load(int parse, int request) {
  first = rows = 0;
  last = -1;
  levels.clear();
  maxVolume = 0;
  quote = quote_record{};
  if (!g_Online) return;
  security_record* s = Current();
  if (!s || !g_HqProtocol) return;
  if (IsToday()) g_StockTable->GetQuote(s, &quote);
  if (parse) {
    // The decoders clear and may fill the whole array: it holds all 800.
    std::vector<price_level> in((size_t)kFjbMaxLevels);
    int n = 0;
    if (IsToday()) {
      n = g_HqProtocol->ParsePriceVolume(s, in.data(), kFjbMaxLevels);
    } else {
      int prev = 0;
      n = g_HqProtocol->ParsePriceVolumeOfDay(s, in.data(), kFjbMaxLevels, &prev);
      // The day's previous close in the server's price unit.
      const double div = s->price_decimals <= 2 ? 100.0 : std::pow(10.0, s->price_decimals);
      if (prev > 0) quote.prev_close = (float)(prev / div);
    }
    TakeLevels(in.data(), std::clamp(n, 0, kFjbMaxLevels));
  } else if (request) {
    // The owner is told and the tag is set before the request call, so both are in place when it
    // goes out. The tag's second part is 1 for the Ds request and 0 otherwise, the same two cases
    // ProcessMsg separates when an answer arrives.
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    int sent = 0;
    if (IsDs()) {
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 1);
      sent = g_HqProtocol->ReqDsPriceVolume(s);
    } else {
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
      sent = IsToday() ? g_HqProtocol->ReqPriceVolume(s) : g_HqProtocol->ReqPriceVolumeOfDay(s, date);
    }
    if (sent) ++requestsSent;
  }
  // The day's total already counted in the table, from which OnPushed takes its difference. For an
  // index it is the amount divided by 100, the same unit as the level volumes.
  baseline = isIndex ? (std::int64_t)(quote.amount * 0.01) : (std::int64_t)quote.volume;
  indexLast = quote.last;
}

// Turns a pushed quote, which carries the day's running total, into one trade: the growth since
// the baseline is added to the level of the last price. With baseline 1000, a pushed volume of
// 1200 at 10.51 and direction 0, level 10510 gains 200 volume and 200 buy. Pushes are ignored for
// a past day or another security.
void CFjbUnit::OnPushed(int stockNumber) {
  if (!IsToday()) return;
  security_record* s = Current();
  if (!s || g_StockTable->StockNumberOf(s) != stockNumber) return;
  g_StockTable->GetQuote(s, &quote);
  std::int64_t delta = 0;
  int buy = 0, sell = 0;
  if (isIndex) {
    const std::int64_t amount = (std::int64_t)(quote.amount * 0.01);
    // An index push is skipped when neither its price moved nor its amount grew; the small
    // tolerance absorbs float noise.
    if (std::fabs(quote.last - indexLast) < 0.0001f && amount <= baseline) return;
    delta = amount - baseline;
    baseline = amount;
    indexLast = quote.last;
  } else {
    if ((std::uint32_t)quote.volume <= (std::uint64_t)baseline) return;
    delta = (std::int64_t)quote.volume - baseline;
    baseline = quote.volume;
    // The low two bits give the direction: 0 counts as buy, 1 as sell. With 2 or 3 the trade adds
    // to the volume but to neither side, so buy and sell need not sum to the volume.
    const int dir = quote.flags & 3;
    if (dir == 0) buy = (int)delta;
    else if (dir == 1) sell = (int)delta;
  }
  // The pushed price in the table's one scale, the answers' thousandths (a
  // security of 4 or 5 decimals would otherwise get levels at 10 or 100 times
  // its price).
  const std::int32_t key = KeyOf(quote.last);
  auto it = std::find_if(levels.begin(), levels.end(), [key](const fjb_level& l) { return l.key == key; });
  if (it != levels.end()) {
    it->volume += (std::int32_t)delta;
    it->buy += buy;
    it->sell += sell;
  } else if ((int)levels.size() < kFjbMaxLevels) {
    fjb_level l;
    l.key = key;
    l.volume = (std::int32_t)delta;
    l.buy = buy;
    l.sell = sell;
    levels.push_back(l);
  } else {
    return;   // 800 prices in use: the trade at a new price is not recorded
  }
  for (fjb_level& l : levels) l.ratio = BuyRatio(l.buy, l.volume);
  // Sorting and the new maximum are needed here too, since a new price was appended at the end.
  // The view returns to the bottom, and the next paint works out first and rows again.
  Finish();
  first = rows = 0;
  Paint();
}

LRESULT CFjbUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_UNIT_SET_STOCK) return SetStock(wParam, lParam);
  // Without a security there is nothing to request, page or update, so just the paint is handled
  // here and the rest goes to the base class.
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  const bool small = style == FJB_SMALL;
  switch (message) {
    case WM_PAINT:
      // A paint with wParam 1 asks for data first; lParam then becomes the request's wParam, where
      // 0 means send and another value means just reset.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_KEYDOWN: {
      LRESULT r = 0;
      bool moved = false;
      if (!TablePagingKey(wParam, small, (int)levels.size(), rows, first, &last, owner, &r, &moved))
        return CUnit::ProcessMsg(message, wParam, lParam);
      if (moved) Paint();
      return r;
    }
    case UM_STOCK_PUSHED: OnPushed((int)(std::int16_t)wParam); return 1;
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        Load(1, 0);
      } else if (wParam == 1) {
        // The Ds answer replaces the levels alone. Load is not called, so the quote and baseline
        // taken at request time stay in force.
        if (IsToday()) {
          if (security_record* s = Current(); s && g_HqProtocol) {
            std::vector<price_level> in((size_t)kFjbMaxLevels);
            const int n = g_HqProtocol->ParseDsPriceVolume(in.data(), kFjbMaxLevels);
            TakeLevels(in.data(), std::clamp(n, 0, kFjbMaxLevels));
          }
        }
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST: Load(0, wParam == 0 ? 1 : 0); return 1;
    case UM_UNIT_QUOTE_CHANGED: return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CFjbUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

namespace {

// The width of a price as CDrawKit::DrawNumber writes it (nine places, the
// security's decimals).
int FjbPriceTextWidth(CDC* dc, float price, int decimalsKind) {
  // Kinds 0, 1, 3, 4 and 5 are used as the number of decimals; another value falls back to 2. The
  // nine-place padding is measured as well.
  const int d = decimalsKind == 0 || decimalsKind == 1 || (decimalsKind >= 3 && decimalsKind <= 5) ? decimalsKind : 2;
  char text[64];
  std::snprintf(text, sizeof text, "%9.*f", d, (double)price);
  return dc->GetTextExtent(text, (int)std::strlen(text)).cx;
}

}  // namespace

void CFjbUnit::DrawRow(CDC* dc, security_record* s, int i, int x0, int y, int W, int big) {
  const fjb_level& l = levels[(size_t)i];
  const int a = W / 3;
  // Prices below 100 need less room and get a column 18 pixels narrower: W = 240 gives a = 80 and
  // a price width of 62.
  const int pw = quote.last < 100.f ? a - 18 : a;
  const std::int32_t volume = std::max<std::int32_t>(0, l.volume);
  const float price = (float)PriceOfKey(l.key);
  const float prev = quote.prev_close;
  drawnRows.push_back({i, x0, y});
  // A price wider than its column (an index's 10513.09 in a narrow panel)
  // starts at the column's left edge instead of losing its leading digits;
  // the volume then moves right to keep clear of it, and the bar behind it.
  const int priceWidth = std::max(pw, FjbPriceTextWidth(dc, price, decimals));
  g_DrawKit.DrawPrice(nullptr, dc, x0 + 2, y, price, prev, decimals, priceWidth, 0);
  const std::string v = isIndex ? FormatAmountShort((float)volume * 100.f) : FormatVolumeText(volume);
  int volumeRight = x0 + 2 * a - 4;
  if (priceWidth > pw) {
    const int vw = dc->GetTextExtent(v.data(), (int)v.size()).cx;
    volumeRight = std::max(volumeRight, x0 + 2 + priceWidth + 4 + vw);
  }
  g_DrawKit.TextOutRightF(nullptr, dc, volumeRight - a, y, C(18), a, "%s", v.c_str());
  const int slot = price > prev + 0.00001f ? 0 : price < prev - 0.00001f ? 1 : 3;
  const int bx = std::max(big ? x0 + 2 * W / 3 + 8 : x0 + 2 * W / 3 - 2, volumeRight + 3);
  const int barEnd = x0 + W + (big ? 55 : -2);
  // The largest volume fills one third of W: with a = 80, 300 against a maximum of 1200 gives 20
  // pixels. The product is taken in 64 bits because volume × a can pass the int range. The length
  // turns negative when a shifted volume text leaves no room, and then no bar is drawn.
  const int len = std::min(maxVolume > 0 ? (int)((std::int64_t)volume * a / maxVolume) : 0, barEnd - bx);
  if (len > 0) g_DrawKit.FillBar(dc, bx, y + (big ? 4 : 3), bx + len, y + (big ? 14 : 13), slot);
  if (big && !isIndex) g_DrawKit.TextOutRightF(nullptr, dc, x0 + W - 12, y, C(9), a, "%5.2f", (double)l.ratio);
}

void CFjbUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  drawnRows.clear();
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  security_record* s = Current();
  if (!s) return;
  dc->SetBkMode(TRANSPARENT);
  // Selected after the early return for a missing security, so every path from here reaches the
  // two restores at the end.
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_PanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  const int W = std::clamp(g_FixedWidth, 120, 400);
  const int count = (int)levels.size();
  if (h >= 20) {
    if (style == FJB_SMALL) {
      if (count > 0 && maxVolume >= 1) {
        rows = std::max(1, (h - 2) / kRowHeight);
        last = std::clamp(last, 0, count - 1);
        // last is the anchor of the view and first follows from it: 50 levels, room for 20 and
        // last = 49 show 30 to 49. rows, first and last are members because the paging keys work
        // from the values of the latest paint.
        first = std::max(last - rows + 1, 0);
        for (int i = first, y = 2; i <= last; ++i, y += kRowHeight) DrawRow(dc, s, i, 0, y, W, 0);
      }
    } else {
      const std::string name = GbkToUtf8(FieldText(s->name, sizeof s->name));
      SIZE title{};
      g_DrawKit.TextOutF(&title, dc, 18, 3, C(7), "%6s %8s   分价表", s->code, name.c_str());
      g_DrawKit.TextOutF(nullptr, dc, title.cx + 42, 3, g_ColorsExt[7], "  Up/PageUp:上翻 Down/PageDown:下翻");
      // As many blocks as fit, at least one, sharing the width evenly: w = 1000 and W = 240 give n
      // = 3 and B = 333.
      const int n = std::max(1, w / (W + 58)), B = (w - 1) / n, a = W / 3;
      DrawLine(dc, 0, 26, n * B + 1, 26);
      DrawLine(dc, n * B, 0, n * B, h);
      DrawLine(dc, 0, 48, w, 48);
      for (int i = 0; i < n; ++i) {
        const int x0 = 2 + i * B;
        g_DrawKit.TextOutRightF(nullptr, dc, x0, 28, C(9), quote.last < 100.f ? a - 18 : a, "价格");
        g_DrawKit.TextOutRightF(nullptr, dc, x0 + a - 6, 28, C(9), a + 5, isIndex ? "成交额" : "成交量");
        g_DrawKit.TextOutF(nullptr, dc, 2 * W / 3 + 8 + i * B, 28, C(9), "比例");
        g_DrawKit.TextOutF(nullptr, dc, x0 + W - 7, 28, C(9), "竞买率%%");
        DrawLine(dc, x0 + B - 2, 26, x0 + B - 2, h);
      }
      if (count > 0 && maxVolume >= 1) {
        const int perBlock = std::max(1, (h - 52) / kRowHeight);
        rows = perBlock * n;
        last = std::clamp(last, 0, count - 1);
        first = std::max(last - rows + 1, 0);
        for (int i = first, k = 0; i <= last; ++i, ++k)
          DrawRow(dc, s, i, k / perBlock * B, 52 + k % perBlock * kRowHeight, W, 1);
      }
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}
