// Market totals over the home exchanges' shares and closed funds.
#include "units/panels/market_totals.h"

#include "common/code_rules.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "units/panels/hq_panel_values.h"

// Sums capital, market value, profit and net assets in one pass over the table, then divides the
// sums for the averages. Funds count in the two capital totals but leave the loop before a quote
// is read. The sums run in double and are narrowed to float at the end; the second overload runs
// the same pass on g_StockTable and copies the result out.
void MarketTotals(CStockTable* table, int market, market_totals* out) {
  *out = market_totals{};
  if (!table) return;
  const int count = table->GetCount(10);
  double total = 0, tradable = 0, abValue = 0, tradableValue = 0, peValue = 0, earnings = 0, netAssets = 0;
  for (int n = 0; n < count; ++n) {
    const security_record* s = table->GetStockByIndex(n);
    if (!s) continue;
    if ((market == 0 || market == 1) && s->market != market) continue;
    const int cls = GetSecurityClass(s->market, s->code);
    const bool aShare = cls == 0 || cls == 8 || cls == 9 || cls == 11;
    const bool bShare = cls == 7 || cls == 18;
    const bool fund = cls == 6 || cls == 17;
    if (!aShare && !bShare && !fund) continue;
    total += bShare ? BShareCapital(*s) : TotalCapital(*s) - HShareCapital(*s);
    tradable += FloatCapital(*s);
    if (fund) continue;
    quote_record q{};
    table->GetQuote(s, &q);
    // Without a last price the previous close stands in, so a share that has not traded still has
    // a value.
    double p = q.last > 0.0001f ? q.last : q.prev_close;
    if (cls == 7) p *= g_HongKongRate;
    else if (cls == 18) p *= g_DollarRate;
    // B capital is left out of an A share because the B share's own record adds it at its
    // converted price. Price 10 with total 5000, H 1000 and B 500 adds 10 x 10000 x 3500.
    abValue += p * 10000.0 * (bShare ? BShareCapital(*s) : TotalCapital(*s) - HShareCapital(*s) - BShareCapital(*s));
    tradableValue += p * 10000.0 * FloatCapital(*s);
    if (aShare && s->report_months > 0.f && p > 0.0001) {
      peValue += p * TotalCapital(*s) * 10000.0;
      // Scales the profit to twelve months: 300 over 9 months gives 300 x 120000 / 9 = 4000000,
      // that is 400 x 10000.
      earnings += NetProfit(*s) * 120000.0 / s->report_months;
      netAssets += NetAssets(*s) * 10000.0;
    }
  }
  out->totalCapital = (float)total;
  out->tradableCapital = (float)tradable;
  out->abMarketValue = (float)abValue;
  out->tradableMarketValue = (float)tradableValue;
  // A ratio of sums, so large companies weigh more; an overall loss leaves the P/E at 0.
  if (earnings > 0.0001) out->avgPE = (float)(peValue / earnings);
  if (netAssets > 0.0001) {
    out->avgPB = (float)(peValue / netAssets);
    out->avgROE = (float)(earnings / netAssets);
  }
}

// Writes through all seven pointers unchecked, so none may be null.
void MarketTotals(int market, float* totalCapital, float* tradableCapital, float* abMarketValue,
                  float* tradableMarketValue, float* avgPE, float* avgPB, float* avgROE) {
  market_totals t;
  MarketTotals(g_StockTable, market, &t);
  *totalCapital = t.totalCapital;
  *tradableCapital = t.tradableCapital;
  *abMarketValue = t.abMarketValue;
  *tradableMarketValue = t.tradableMarketValue;
  *avgPE = t.avgPE;
  *avgPB = t.avgPB;
  *avgROE = t.avgROE;
}
