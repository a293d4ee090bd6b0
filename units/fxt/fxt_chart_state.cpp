// The chart-state area the engine's data callback hands out (data type 123):
// the security, its last price and best quotes, and the last values of the
// first indicator of the main window.
#include <algorithm>
#include <cstring>

#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "units/fxt/fxt_unit.h"

void CFxtUnit::FillChartState() {
  calc_chart_state& st = g_CalcChartState;
  std::memset(&st, 0, sizeof st);
  if (!security) return;
  st.market = (std::uint8_t)security->market;
  std::memcpy(st.code, security->code, std::min<std::size_t>(strnlen(security->code, sizeof security->code), 19));
  quote_record q = m_quote;
  if (g_StockTable) g_StockTable->GetQuote(security, &q);
  st.last = q.last;
  st.bid1 = q.bid_price[0];
  st.ask1 = q.ask_price[0];
  const window_record& w = Window(0);
  for (int k = 0; k < w.slotCount && k < kFxtMaxSlots; ++k) {
    const formula_instance* f = w.slot[k];
    if (!f || f->kind == FXT_KIND_KLINE) continue;
    if (f->bars > 0)
      for (int i = 0; i < 6 && i < f->lines && i < 50; ++i)
        if (f->outputs[i]) st.values[i] = f->outputs[i][f->bars - 1];
    break;
  }
}
