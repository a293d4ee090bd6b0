// The buy-ratio curve.
#include "units/panels/wtfb_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"

namespace {
COLORREF C(int n) { return SchemeColor(n); }

// A lobe from (0, y0) to (0, y1) along a cubic curve through the two control
// points, closed along x = 0, as a polygon.
std::vector<POINT> Lobe(int y0, int y1, double cx1, double cy1, double cx2, double cy2) {
  // Both ends lie at x = 0, so their terms are missing from the x formula. Polygon joins the last
  // point to the first, which draws the straight edge.
  std::vector<POINT> pts;
  // One step per row keeps the curve smooth; a lobe of 3 rows still gets 8 steps, that is 9
  // points.
  const int steps = std::max(8, std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    const double t = (double)i / steps, u = 1 - t;
    // The curve stays short of its control points: with both at x = 100 the middle (t = 0.5)
    // reaches 75.
    const double x = 3 * u * u * t * cx1 + 3 * u * t * t * cx2;
    const double y = u * u * u * y0 + 3 * u * u * t * cy1 + 3 * u * t * t * cy2 + t * t * t * y1;
    pts.push_back(POINT{(LONG)x, (LONG)y});
  }
  return pts;
}
}  // namespace

CWtfbUnit::CWtfbUnit(const unit_create_info* info) : CUnit(info) {}
CUnit* CreateWtfbUnit(const unit_create_info* info) { return new CWtfbUnit(info); }

// The stored quote is loaded first, so there is something to draw before an answer comes. Decoding
// takes precedence over sending, and the limits come last because they depend on the previous
// close just loaded or decoded.
void CWtfbUnit::LoadAndRequest(int decode, int send) {
  if (!security || !g_StockTable) return;
  g_StockTable->GetQuote(security, &quote, &bookExt);
  if (g_Online && g_HqProtocol) {
    if (decode) {
      g_HqProtocol->ParseStockQuote(security, &quote, &bookExt);
    } else if (send) {
      if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
      // The second argument, 0, equals the wParam that UM_HQ_ANSWER accepts below. The tag is set
      // before the request goes out.
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
      if (g_HqProtocol->ReqStockQuote(security)) ++requestsSent;
    }
  }
  // An index has no price limits (its span stays 0).
  limitUp = isIndex ? 0.f : CalcLimitPrice(security, quote.prev_close, 1);
  limitDown = isIndex ? 0.f : CalcLimitPrice(security, quote.prev_close, 0);
}

// Falls from 1 at e = 0 to 0 at e = s; halfway it is 0.5 to the power 0.382, about 0.77. A
// negative e is clamped to 1, and the empty span is caught before the division.
double CWtfbUnit::ShapeFactor(double e, double s) {
  if (s <= 0) return 0;
  return std::pow(std::clamp(1.0 - e / s, 0.0, 1.0), 0.382);
}

void CWtfbUnit::SideTotals(double* askTotal, double* askAverage, double* bidTotal, double* bidAverage) const {
  // The records are packed: their arrays are copied out before use.
  auto fromLevels = [](const void* priceField, const void* volumeField, double* total, double* average) {
    float price[5];
    std::uint32_t volume[5];
    std::memcpy(price, priceField, sizeof price);
    std::memcpy(volume, volumeField, sizeof volume);
    // The average is weighted by volume: 100 at 10.00 and 300 at 10.02 give a total of 400 and an
    // average of 10.015. An empty side gives 0 for both, without dividing.
    double t = 0, pv = 0;
    for (int i = 0; i < 5; ++i) {
      t += volume[i];
      pv += (double)price[i] * volume[i];
    }
    *total = t;
    *average = t > 0.0001 ? pv / t : 0;
  };
  // The total and the average are taken together or not at all, and each side decides for itself,
  // so one may use the premium figures while the other uses its five levels.
  if (bookExt.ask_average < 0.0001f || bookExt.ask_total == 0) {
    fromLevels(quote.ask_price, quote.ask_volume, askTotal, askAverage);
  } else {
    *askTotal = bookExt.ask_total;
    *askAverage = bookExt.ask_average;
  }
  if (bookExt.bid_average < 0.0001f || bookExt.bid_total == 0) {
    fromLevels(quote.bid_price, quote.bid_volume, bidTotal, bidAverage);
  } else {
    *bidTotal = bookExt.bid_total;
    *bidAverage = bookExt.bid_average;
  }
}

// Row 0 is the limit-up price and row h the limit-down price: with limits 11 and 9 and 200 rows,
// 10.5 lies on row 50. Callers must have ruled out an empty span, and prices outside the limits
// are not clamped here.
int CWtfbUnit::RowOf(double price, int h) const {
  return (int)(h * (limitUp - price) / (limitUp - limitDown));
}

void CWtfbUnit::DrawCurve(CDC* dc) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  // Cleared before the early returns, so these fields never describe an older drawing.
  lobesDrawn = labelDrawn = 0;
  drawnAskRow = drawnBidRow = drawnCloseRow = -1;
  if (H < 20 || W < 80 || !security || isExtended) return;
  noData = quote.last < 0.0001f ? 1 : 0;
  // No price limits (an index, an unlimited security): the scale is undefined, the frame stays alone.
  if (!(limitUp - limitDown >= 0.0001f)) return;
  double askTotal = 0, askAvg = 0, bidTotal = 0, bidAvg = 0;
  SideTotals(&askTotal, &askAvg, &bidTotal, &bidAvg);
  // A missing first price collapses its side: row 0 leaves no span for the sell lobe, and row H
  // none for the buy lobe.
  const int yA1 = quote.ask_price[0] < 0.0001f ? 0 : std::clamp(RowOf(quote.ask_price[0], H), 0, H);
  const int yAA = std::clamp(RowOf(askAvg, H), 0, H);
  const int yB1 = quote.bid_price[0] < 0.0001f ? H : std::clamp(RowOf(quote.bid_price[0], H), 0, H);
  const int yBA = std::clamp(RowOf(bidAvg, H), 0, H);
  drawnAskRow = yA1;
  drawnBidRow = yB1;
  const double s = yA1, b = H - yB1;
  // The distance of the average from the nearer end of its span. With ask 1 on row 80, an average
  // on row 20 gives 20 and one on row 70 gives 10.
  const double eS = yAA < yA1 / 2.0 ? yAA : yA1 - yAA;
  const double eB = yBA < (H + yB1) / 2.0 ? yBA - yB1 : H - yBA;
  factorSell = ShapeFactor(eS, s);
  factorBuy = ShapeFactor(eB, b);
  // Volume per pixel row, which makes a short and a long span comparable.
  const double dS = s > 0 ? askTotal / s : 0, dB = b > 0 ? bidTotal / b : 0;
  widthSell = widthBuy = 0;
  const bool anyBook = quote.ask_price[0] >= 0.0001f || quote.bid_price[0] >= 0.0001f;
  if ((factorSell > 0 || factorBuy > 0) && anyBook) {
    // The larger factor times base is exactly W, which places the farthest control point at the
    // right edge: W = 300 and factor 0.75 give 400. The condition above keeps the divisor
    // positive.
    const double base = W / std::max(factorSell, factorBuy);
    const double dMax = std::max(dS, dB);
    if (dMax > 0) {
      // The denser side gets the full base and the other its share: densities 50 and 200 with base
      // 400 give widths 100 and 400.
      widthSell = dS >= dB ? base : base * dS / dMax;
      widthBuy = dB >= dS ? base : base * dB / dMax;
    }
    const COLORREF yellow = RGB(255, 255, 0);
    if (s > 0 && askAvg > 0) {
      // At factor 1 both control rows meet on the average; a smaller factor moves them apart
      // towards the two ends and flattens the bulge.
      const std::vector<POINT> p = Lobe(0, yA1, (int)(widthSell * factorSell), (int)(yAA * factorSell),
                                        (int)(widthSell * factorSell), (int)(yA1 - (yA1 - yAA) * factorSell));
      CBrush brush(C(6));
      CBrush* old = dc->SelectObject(&brush);
      dc->Polygon(p.data(), (int)p.size());
      // The brush must be out of the DC before it is destroyed at the end of this block.
      dc->SelectObject(old);
      g_DrawKit.DrawCircle(dc, 2, yAA, &yellow, 3);
    }
    if (b > 0 && bidAvg > 0) {
      // The same shape as the sell lobe, with rows measured from bid 1 and from the bottom edge.
      const std::vector<POINT> p = Lobe(yB1, H, (int)(widthBuy * factorBuy), (int)(yB1 + (yBA - yB1) * factorBuy),
                                        (int)(widthBuy * factorBuy), (int)(H - (H - yBA) * factorBuy));
      CBrush brush(C(3));
      CBrush* old = dc->SelectObject(&brush);
      dc->Polygon(p.data(), (int)p.size());
      dc->SelectObject(old);
      g_DrawKit.DrawCircle(dc, 2, yBA, &yellow, 3);
    }
    lobesDrawn = 1;
  }
  // The book's price range: the outermost prices of ten levels, else of five.
  auto outermost = [](const void* extField, const void* basicField) {
    // Copied out because the records are packed. The search runs from the farthest level inwards
    // and skips levels without a price; 0 means the side is empty.
    float ext[5], basic[5];
    std::memcpy(ext, extField, sizeof ext);
    std::memcpy(basic, basicField, sizeof basic);
    for (int i = 4; i >= 0; --i)
      if (ext[i] >= 0.0001f) return (double)ext[i];
    for (int i = 4; i >= 0; --i)
      if (basic[i] >= 0.0001f) return (double)basic[i];
    return 0.0;
  };
  const double hiAsk = outermost(bookExt.ask_price, quote.ask_price);
  const double loBid = outermost(bookExt.bid_price, quote.bid_price);
  if (anyBook) {
    // If one side is empty, the range ends at the first price of the other side.
    const int yTop = hiAsk > 0 ? std::clamp(RowOf(hiAsk, H), 0, H) : yB1;
    const int yBottom = loBid > 0 ? std::clamp(RowOf(loBid, H), 0, H) : yA1;
    if (yBottom > yTop) {
      CBrush band(C(10));
      CBrush* old = dc->SelectObject(&band);
      // Inverting with the brush keeps the lobes visible through the band, so it has to come after
      // them.
      dc->PatBlt(0, yTop, W / 3, yBottom - yTop, PATINVERT);
      dc->SelectObject(old);
    }
    const COLORREF grey = RGB(128, 128, 128);
    g_DrawKit.DrawCircle(dc, 1, yTop, &grey, 1);
    g_DrawKit.DrawCircle(dc, 1, yBottom, &grey, 1);
  }
  // The previous close with the name and the buy ratio.
  CPen* oldPen = g_DrawKit.SelectPen(dc, 4);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 6);
  const int yClose = RowOf(quote.prev_close, H);
  drawnCloseRow = yClose;
  DrawLine(dc, 0, yClose, W, yClose);
  // The ratio is the bid share of both totals: 300 bid against 100 ask shows 75.0%. The test also
  // keeps the division from meeting a zero sum.
  if (bidTotal + askTotal > 0.0001 && anyBook) {
    g_DrawKit.TextOutRightF(nullptr, dc, W / 3, yClose - 15, C(9), 2 * W / 3 - 2, "%s 买比:%.1f%%",
                            GbkToUtf8(FieldText(security->name, sizeof security->name)).c_str(),
                            bidTotal * 100.0 / (bidTotal + askTotal));
    labelDrawn = 1;
  }
  g_DrawKit.RestoreFont(dc, oldFont);
  g_DrawKit.RestorePen(dc, oldPen);
}

void CWtfbUnit::Paint() {
  PaintInMemory([this](CDC* mem) {
    const int w = RectWidth(rect), h = RectHeight(rect);
    g_DrawKit.FillBar(mem, 0, 0, w, h, 6);
    // The background is already filled here, so a unit without a security is still wiped of its
    // old picture.
    if (stockNo == -1 || !security) return;
    mem->SetBkMode(TRANSPARENT);
    CFont* f = g_DrawKit.SelectFont(mem, 3);
    CPen* p = g_DrawKit.SelectPen(mem, 0);
    DrawLine(mem, 0, 0, 0, h);
    DrawLine(mem, 0, h - 1, w, h - 1);
    DrawCurve(mem);
    g_DrawKit.RestorePen(mem, p);
    g_DrawKit.RestoreFont(mem, f);
  });
}

LRESULT CWtfbUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (stockNo == -1 && message == WM_PAINT) {
    Paint();
    return 1;
  }
  switch (message) {
    case WM_PAINT:
      // A data paint asks first. lParam is passed on as the request's wParam: 0 sends to the
      // server, anything else only reloads the stored quote.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case UM_STOCK_PUSHED:
      // The stock number travels in the low 16 bits and is read as signed before the comparison.
      if (security && g_StockTable && g_StockTable->FindIndex(security->code, security->market) == (int)(std::int16_t)wParam)
        ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
      return 1;
    case UM_HQ_ANSWER:
      // Only part 0 is decoded, but the unit is redrawn for other parts as well.
      if (wParam == 0) {
        answered = 1;
        LoadAndRequest(1, 0);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      answered = 0;
      LoadAndRequest(0, wParam == 0 ? 1 : 0);
      return 1;
    case UM_UNIT_QUOTE_CHANGED:
      // Pushed changes count only after the answer to the latest request, since UM_UNIT_REQUEST
      // clears answered. The price limits are kept as they are.
      if (answered && security && g_StockTable) {
        g_StockTable->GetQuote(security, &quote, &bookExt);
        Paint();
      }
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}
