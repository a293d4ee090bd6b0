// The local sort of the quote grid's rows and the sort value of each column.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "common/code_rules.h"
#include "common/trading_time.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "net/ds_market_tables.h"
#include "net/hq_messages.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"

namespace {

// Prices and divisors at or below this are mostly treated as absent, since comparing a float with
// exactly 0 is fragile.
constexpr float kEps = 0.0001f;

#pragma pack(push, 1)
// One row to sort by number. pos is the row's index in m_Unsorted, which leads back to the
// original row after the sort; stock breaks ties.
struct sort_num_record {
  float value;
  std::int16_t stock;
  std::int16_t pos;
};
struct sort_text_record {
  // Room for 20 bytes of text and a terminating zero, which strcmp needs.
  char text[21];
  std::int16_t stock;
  std::int16_t pos;
};
#pragma pack(pop)
static_assert(sizeof(sort_num_record) == 8);
static_assert(sizeof(sort_text_record) == 25);

int CompareNum(const void* a, const void* b) {
  const auto* x = (const sort_num_record*)a;
  const auto* y = (const sort_num_record*)b;
  if (x->value < y->value) return -1;
  if (x->value > y->value) return 1;
  // qsort does not keep the order of equal elements, so equal values are ordered by stock index to
  // give the same result each time.
  return (x->stock > y->stock) - (x->stock < y->stock);
}
int CompareText(const void* a, const void* b) {
  const auto* x = (const sort_text_record*)a;
  const auto* y = (const sort_text_record*)b;
  int c = std::strcmp(x->text, y->text);   // strcmp compares as unsigned char
  if (c) return c;
  return (x->stock > y->stock) - (x->stock < y->stock);
}

float Fin(const security_record* s, int n) {
  if (n == 50) return (float)s->base_update_date;
  if (n == 51) return (float)s->listing_date;
  // Column ids 52 to 80 map to finance[0] to finance[28]; Fin(s, 78), for example, reads
  // finance[26].
  if (n >= 52 && n <= 80) return s->finance[n - 52];
  return 0;
}

}  // namespace

CHqgridModel::CHqgridModel() { BuildColumnCodeMap(); }

void CHqgridModel::SetRows(const std::int16_t* rows, int count) {
  if (count < 0) count = 0;
  if (count > kGridMaxRows) count = kGridMaxRows;
  m_Rows.assign(rows, rows + count);
  // Rows beyond the maximum are dropped. m_Unsorted keeps the order as given, and SortLocal starts
  // from it each time.
  m_Unsorted = m_Rows;
  m_UnsortedPos.resize(count);
  // Maps a shown row to its place in the unsorted list; until a sort runs, each row maps to
  // itself.
  for (int i = 0; i < count; ++i) m_UnsortedPos[i] = (std::int16_t)i;
}

int CHqgridModel::SortColumnId() const {
  // Index 0, a negative one and one past the columns all give id 0, for which GetSortValue returns
  // the stock index.
  if (m_SortIndex <= 0 || m_SortIndex >= (int)m_Columns.size()) return 0;
  return m_Columns[m_SortIndex];
}

const page_column_def* CHqgridModel::PageDefOf(int id) const {
  int k = id - kGridBuiltinColumns;
  if (k < 0 || k >= (int)m_PageDefs.size()) return nullptr;
  return &m_PageDefs[k];
}

// Builds one record per row of m_Unsorted, sorts the records by text or number, then replaces
// m_Rows and m_UnsortedPos together. Since it starts from the unsorted list, repeated sorts do not
// build on each other.
void CHqgridModel::SortLocal() {
  if (m_Columns.empty()) return;
  const int n = (int)m_Unsorted.size();
  const int col = SortColumnId();
  const page_column_def* def = col >= kGridBuiltinColumns ? PageDefOf(col) : nullptr;
  const int field = def ? def->position : -1;
  // A negative entry stands for a row without a stock and encodes its data row: -1 is row 0 and -3
  // is row 2. Other entries use their own position.
  auto dataRow = [&](int i) { return m_Unsorted[i] < 0 ? -m_Unsorted[i] - 1 : i; };
  std::vector<std::int16_t> rows(n), pos(n);
  // Built-in columns 1 and 88 sort by the security's name; a page column sorts as text when its
  // data type is 0.
  const bool textSort = col == 1 || col == 88 || (col >= kGridBuiltinColumns && def && def->dataType == 0);
  bool numeric = false;
  if (textSort) {
    std::vector<sort_text_record> rec(n);
    for (int i = 0; i < n; ++i) {
      sort_text_record& r = rec[i];
      std::memset(r.text, 0, sizeof r.text);
      r.stock = m_Unsorted[i];
      r.pos = (std::int16_t)i;
      if (col >= kGridBuiltinColumns) {
        GetPageCellText(r.text, 21, dataRow(i), field);
      } else {
        const security_record* s = r.stock >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(r.stock) : nullptr;
        // At most 16 bytes are copied into the cleared 21-byte field, so the text ends in a zero
        // even when the name fills its field.
        if (s) std::memcpy(r.text, s->name, strnlen(s->name, 16) < 20 ? strnlen(s->name, 16) : 20);
        else r.stock = 0;
      }
    }
    if (n > 0) std::qsort(rec.data(), n, sizeof(sort_text_record), CompareText);
    for (int i = 0; i < n; ++i) {
      // Descending order reads the sorted records from the back, which also reverses the order of
      // ties.
      const sort_text_record& r = rec[m_SortDesc ? n - 1 - i : i];
      // The row is fetched through pos, not from r.stock, because r.stock was set to 0 for rows
      // with no security.
      rows[i] = m_Unsorted[r.pos];
      pos[i] = r.pos;
    }
  } else {
    numeric = col < kGridBuiltinColumns;
    std::vector<sort_num_record> rec(n);
    for (int i = 0; i < n; ++i) {
      sort_num_record& r = rec[i];
      r.stock = m_Unsorted[i];
      r.pos = (std::int16_t)i;
      // Page columns take the value from the page's cell, found by data row and the column's
      // position, not from a quote.
      if (col >= kGridBuiltinColumns) r.value = def ? GetPageCellValue(dataRow(i), field) : REPORT_NO_VALUE;
      else r.value = r.stock < 0 ? REPORT_NO_VALUE : GetSortValue(r.stock);
    }
    if (n > 0) std::qsort(rec.data(), n, sizeof(sort_num_record), CompareNum);
    // Missing values go behind all others whatever the direction.
    std::vector<sort_num_record> ordered;
    ordered.reserve(n);
    for (int i = 0; i < n; ++i) ordered.push_back(rec[m_SortDesc ? n - 1 - i : i]);
    // Only built-in columns go through this step. Descending values 3, missing and 7 end as 7, 3,
    // missing; the partition is stable, so the sorted order within each part survives.
    if (numeric) {
      std::stable_partition(ordered.begin(), ordered.end(),
                            [](const sort_num_record& r) { return r.value != REPORT_NO_VALUE; });
    }
    for (int i = 0; i < n; ++i) {
      rows[i] = m_Unsorted[ordered[i].pos];
      pos[i] = ordered[i].pos;
    }
  }
  // The swap comes last, so both members change together and stay parallel: entry i of each
  // describes the same shown row.
  m_Rows.swap(rows);
  m_UnsortedPos.swap(pos);
}

// Reads the security's current quote and computes the value for the column that SortColumnId
// names. REPORT_NO_VALUE sends the row to the end in either direction, while a plain 0 is sorted
// among the real values.
float CHqgridModel::GetSortValue(int stock) const {
  const security_record* s = g_StockTable && stock >= 0 ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return REPORT_NO_VALUE;
  const int col = SortColumnId();
  quote_record q{};
  // Stays all zero for a security that is not an extended-market one, so the columns read from ds
  // then give 0.
  ds_quote_record ds{};
  // A record found above implies that g_StockTable is set, so it is used without a further test.
  bool isDs = g_StockTable->IsDsStock(s) != 0;
  if (isDs) g_StockTable->GetDsQuote(s, &q, &ds);
  else g_StockTable->GetQuote(s, &q);
  const bool index = IsIndexSecurity(s) != 0;
  const float M = REPORT_NO_VALUE;
  const float P = q.prev_close, L = q.last;
  const float price = L > kEps ? L : P;
  // The last price, or the best bid when nothing has traded and bid and ask agree: 10.05 on both
  // sides gives 10.05, while 10.04 against 10.06 leaves the last price.
  auto cur = [&]() {
    float x = L;
    if (L < 0.0001f && q.bid_price[0] > kEps && std::fabs(q.bid_price[0] - q.ask_price[0]) < kEps) x = q.bid_price[0];
    return x;
  };
  // Column 70 is left out because it is a ratio computed below. This comes before the index test,
  // so an index also gets its raw finance values.
  if (col >= 50 && col <= 80 && col != 70) return Fin(s, col);
  // These columns give no value for an index, so its rows go behind the stocks; the change columns
  // 12 to 16 still work for it.
  if (index && ((col >= 11 && col <= 11) || (col >= 17 && col <= 44) || (col >= 47 && col <= 49) ||
                (col >= 81 && col <= 86)))
    return M;
  switch (col) {
    case 0: return (float)stock;
    case 1: return (float)std::atof(s->code);
    case 2: return P;
    case 3: return q.open;
    case 4: return q.high;
    case 5: return q.low;
    case 6: return L;
    case 7: return q.bid_price[0];
    case 8: return q.ask_price[0];
    case 9: return (float)q.volume;
    case 10: return q.amount;
    case 11: return (float)q.last_volume;
    case 12: { float x = cur(); return x > kEps ? x - P : 0; }
    case 13: return L >= kEps ? q.tick_change : 0;
    case 14: {
      // Without a previous close there is no percentage and the row goes last; without a current
      // price the change is 0. A price of 10.5 on a close of 10 gives 5.
      if (P <= kEps) return M;
      float x = cur();
      return x > kEps ? (x - P) / P * 100 : 0;
    }
    case 15:
      if (P <= 0) return M;
      // The day's range as a percentage of the previous close: high 10.6, low 9.9 and close 10
      // give 7.
      return q.high > kEps && q.low > kEps ? (q.high - q.low) / P * 100 : 0;
    case 16: return GetAveragePrice(s, &q);
    case 17: {
      if (Fin(s, 52) <= 1) return M;
      // Scales the reported profit to a full year, taking 12 months when the period is unknown. A
      // profit of 30 over 3 months on 100 shares gives 1.2 a share, so a price of 24 sorts as 20.
      // Zero or negative earnings count as missing.
      float months = s->report_months > 0 ? s->report_months : 12;
      float e = Fin(s, 78) * 12 / months / Fin(s, 52);
      if (e <= kEps) return M;
      return (L > kEps ? L : P) / e;
    }
    case 18: case 22: {
      double d = 0, sum = 0;
      for (int k = 0; k < 5; ++k) {
        // The volumes are widened to double before subtracting, so the difference can be negative
        // and large sums keep their precision.
        d += (double)q.bid_volume[k] - (double)q.ask_volume[k];
        sum += (double)q.bid_volume[k] + (double)q.ask_volume[k];
      }
      if (col == 22) return (float)d;
      // Bids of 300 against asks of 100 give 200 * 100 / 400 = 50; an empty book has no ratio.
      return sum == 0 ? M : (float)(d * 100 / sum);
    }
    case 19: return (float)((double)q.volume - q.outer_volume);
    case 20: return (float)q.outer_volume;
    case 21: return q.outer_volume == 0 ? M : (float)(((double)q.volume - q.outer_volume) / q.outer_volume);
    case 23: return (float)q.bid_volume[0];
    case 24: return (float)q.ask_volume[0];
    case 28: return (float)q.bid_volume[1];
    case 30: return (float)q.ask_volume[1];
    case 32: return (float)q.bid_volume[2];
    case 34: return (float)q.ask_volume[2];
    case 25: return q.bid_price[0];
    case 26: return q.ask_price[0];
    case 27: return q.bid_price[1];
    case 29: return q.ask_price[1];
    case 31: return q.bid_price[2];
    case 33: return q.ask_price[2];
    case 35: {
      trading_sessions ses{};
      if (s->market <= 1) GetDefaultSessions(s->market == 1 ? 1 : 0, &ses);
      else if (ds_time_record* slot = g_StockTable->GetDsMarketSlot(s->ds_time_slot)) CopyMarketSessions(slot, &ses);
      int m = CurrentTradeMinute(ses);
      if (m < 1 || s->avg_minute_volume <= 0) return M;
      // Volume per minute so far against the average minute volume: 6000 in 30 minutes with an
      // average of 100 gives 2.
      return (float)q.volume / m / s->avg_minute_volume;
    }
    // Volume 50000, unit 100 and float_shares 10000 give 5000000 / 1000000 = 5.
    case 36: return s->float_shares <= 1 ? M : (float)q.volume * s->volume_unit / (s->float_shares * 100);
    case 37: return s->float_shares;
    case 38: return price * s->float_shares;
    case 39: return price * (Fin(s, 52) - Fin(s, 57));
    case 40: return s->balance_price;
    // Columns 41 and 42 carry values only in state 1, columns 43 and 44 only in state 0, so a row
    // missing from one pair can appear in the other.
    case 41: return s->long_short_state == 1 ? s->stop_price : M;
    case 43: return s->long_short_state == 0 ? s->stop_price : M;
    case 42: return s->long_short_state == 1 ? s->target_price : M;
    case 44: return s->long_short_state == 0 ? s->target_price : M;
    case 45: {
      if (P <= kEps) return M;
      float idx = s->market == 0 ? g_GridIndexChangeSz : g_GridIndexChangeSh;
      // The index change is a fraction, so it is subtracted before scaling: a stock up 0.03 with
      // the index up 0.01 gives 2. A stock without a last price counts as unchanged, not as down
      // 100.
      return ((L < kEps ? 0 : L - P) / P - idx) * 100;
    }
    case 46: return g_Online && AllowsVolumeDisplay(s) ? s->rise_speed : M;
    case 47: return s->activity != 0 ? (float)s->activity : M;
    case 48: return q.trade_count ? (float)q.volume / (float)q.trade_count : M;
    case 49:
      return q.trade_count && s->float_shares > 1
                 ? (float)q.volume * s->volume_unit / (s->float_shares * 100) / (float)q.trade_count
                 : M;
    case 70: {
      float bv = Fin(s, 80);
      // The quotient of the two finance fields is preferred; Fin(s, 80) serves when either is
      // missing. Column 85 makes the same choice.
      if (Fin(s, 52) > 1 && std::fabs(Fin(s, 67)) > kEps) bv = Fin(s, 67) / Fin(s, 52);
      if (bv <= kEps) return 0;
      // The price falls back from the last price to the quote's previous close, then to the one
      // kept in the security record.
      float y = L > kEps ? L : (P > kEps ? P : (s->prev_close > kEps ? s->prev_close : 0));
      return y / bv;
    }
    case 81: return Fin(s, 67) > 1 ? Fin(s, 78) / Fin(s, 67) * 100 : M;
    case 82: return Fin(s, 52) > 1 ? Fin(s, 79) / Fin(s, 52) : M;
    case 83: return Fin(s, 52) > 1 ? Fin(s, 78) / Fin(s, 52) : M;   // net profit per share (F[58]: employee shares)
    case 84: return Fin(s, 52) > 1 ? Fin(s, 66) / Fin(s, 52) : M;
    case 85:
      if (Fin(s, 52) <= 1) return M;
      return std::fabs(Fin(s, 67)) > kEps ? Fin(s, 67) / Fin(s, 52) : Fin(s, 80);
    case 86: return Fin(s, 59) > 1 ? Fin(s, 67) / Fin(s, 59) : M;
    // The bytes of ext1 hold a float; memcpy reads them as one, where a cast would convert the
    // number.
    case 89: { float f; std::memcpy(&f, &q.ext1, 4); return f; }
    case 90: case 101: return ds.prev_settlement;
    case 96: return ds.year_high;
    case 97: return ds.year_low;
    case 98: return ds.ref_price;
    case 99: return ds.ref_volume;
    case 92: return (float)ds.trade_unit;
    case 93: case 94: case 95: return 0;
    case 100: case 105: return Fin(s, 80);
    case 102: return (float)s->reserved216;
    case 103: return (float)s->reserved218;
    case 104: return Fin(s, 79);
    case 106: return Fin(s, 51);
    case 107: return q.inner_volume ? (float)((double)q.inner_volume - ds.prev_open_interest) : 0;
    case 108: return q.volume ? (float)q.stamp_raw : 0;
    case 109: return q.volume ? (float)((double)q.volume - q.stamp_raw) : 0;
    case 135: return Fin(s, 57);
    case 130: case 131: case 132: case 133: case 134: case 136: case 137: case 138: {
      // The paired H share, only in A+H mode while the extended connection is up.
      security_record* h = m_AhMode && g_DsOnline.load() ? FindLinkedHShare(s) : nullptr;
      // Without a linked share these columns give 0, not the missing value, so such rows sort
      // among the others.
      if (!h) return 0;
      quote_record hq{};
      ds_quote_record hds{};
      g_StockTable->GetDsQuote(h, &hq, &hds);
      const float hp = hq.prev_close;
      switch (col) {
        case 130: return (float)g_StockTable->FindIndex(h->code, h->market);
        // The code is cut at its field size first, because atof needs a terminated string.
        case 131: return (float)std::atof(std::string(h->code, strnlen(h->code, sizeof h->code)).c_str());
        case 132: return hq.last;
        case 134: return (float)hq.volume;
        case 133: {
          const float y = hq.last > kEps ? hq.last : hp;
          return hp > kEps && y > kEps ? (y - hp) * 100 / hp : 0;
        }
        case 136: return Fin(s, 57) > 1 ? (float)hq.volume * h->volume_unit / (Fin(s, 57) * 100) : 0;
        default: {
          // The H price is converted with the rate, using the previous close when there is no last
          // price. With price 12, H price 10 and rate 0.9, g is 9: column 137 gives 3 and column
          // 138 gives about 0.33.
          const float g = hq.last * g_HongKongRate > kEps ? hq.last * g_HongKongRate : hp * g_HongKongRate;
          if (g < kEps) return 0;
          return col == 137 ? price - g : (price - g) / g;
        }
      }
    }
    default: break;
  }
  if ((col >= 110 && col <= 129) || (col >= 139 && col <= 141)) {
    if (!m_StatMode) return 0;
    int mk = 0, row = 0;
    (void)mk;
    (void)row;
    stock_stat_record* st = g_StockTable->GetStatRecord(s->market, s->position % 10000);
    if (!st) return 0;
    float v = 0;
    std::string t, raw;
    grid_cell_style style;
    // The cell formatter is run only for its number v, so the sort follows the value behind the
    // shown cell; the text and style are dropped.
    FormatCell(col, s, &q, nullptr, st, &style, &v, &t, &raw);
    return v;
  }
  return M;   // 87, 88, 91 and configured columns
}
