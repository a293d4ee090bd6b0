// CWtfbUnit, the buy-ratio curve of one security's order book: on a price
// axis from the limit-down price (bottom) to the limit-up price (top), a sell
// lobe from the top down to ask 1 and a buy lobe from bid 1 down to the
// bottom, each bulging towards its side's average price and as wide as the
// volume its side holds per pixel of price; markers for the two averages and
// the book's price range, the previous close with the name and the buy ratio
// ("%s 买比:%.1f%%"). UI thread only.
#pragma once
#include "pages/unit.h"

class CWtfbUnit : public CUnit {
public:
  explicit CWtfbUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Loads the quote (and decodes the answer with decode, or asks for it with send).
  void LoadAndRequest(int decode, int send);
  // The curve into dc (the unit's size): nothing below 80 x 20 pixels, for an
  // extended-market security, or while the day's price span (limit up minus
  // limit down) is below 0.0001 (indexes, unlimited securities).
  void DrawCurve(CDC* dc);
  // The side totals and averages: the premium totals, else from the five levels.
  void SideTotals(double* askTotal, double* askAverage, double* bidTotal, double* bidAverage) const;
  // The lobe shape factor of an average at row e of a span of s rows (0 for an empty span).
  static double ShapeFactor(double e, double s);

  int noData = 1;
  quote_record quote{};
  quote_aux_record bookExt{};
  float limitUp = 0, limitDown = 0;
  int answered = 0;
  int requestsSent = 0;
  // The geometry of the last drawing (rows; -1 when not drawn).
  int drawnAskRow = -1, drawnBidRow = -1, drawnCloseRow = -1;
  double widthSell = 0, widthBuy = 0, factorSell = 0, factorBuy = 0;
  int lobesDrawn = 0, labelDrawn = 0;

private:
  void Paint();
  int RowOf(double price, int h) const;
};

CUnit* CreateWtfbUnit(const unit_create_info* info);
