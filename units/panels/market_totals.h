// The market aggregation of the index panels: total and tradable capital,
// the market values and the A-share averages (P/E, P/B, ROE) over the
// securities of the home exchanges. Pure on g_StockTable; works offline.
#pragma once

class CStockTable;

// Outputs in this order, all set to 0 first. market 0 Shenzhen, 1 Shanghai,
// any other value both. A null table leaves the zeros.
struct market_totals {
  float totalCapital = 0;
  float tradableCapital = 0;
  float abMarketValue = 0;
  float tradableMarketValue = 0;
  float avgPE = 0;
  float avgPB = 0;
  float avgROE = 0;
};
void MarketTotals(CStockTable* table, int market, market_totals* out);
void MarketTotals(int market, float* totalCapital, float* tradableCapital, float* abMarketValue,
                  float* tradableMarketValue, float* avgPE, float* avgPB, float* avgROE);
