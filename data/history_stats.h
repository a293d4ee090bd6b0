// The large-order statistics of the quote grid (the DDX, DDY and DDZ
// columns, net inflows, activity): the sums over past days from the
// day-statistics store and today's values from the premium records.
// CStockTable::CalcHistoryStats (data/stock_table.h) runs them over the
// table; the pieces here work on one security. UI thread only.
#pragma once
#include "data/bar_record.h"
#include "data/records.h"

// Set when the history sums must be computed again (at start, after a day
// download, after the securities table was rebuilt, when the day counts of
// the settings changed); cleared by a history pass that was not cancelled.
extern int g_StatsDirty;

// The history fields (3, 4, 7, 8, 11, 22, 23, 26, 27) of one security from
// its day-statistics items (kPkDayItemSize bytes each, oldest first, as
// CStockTable::ReadPkDayStats gives them) and its local day bars (oldest
// first): the newest shortDays - 1 and longDays - 1 days dated before
// g_ListDate. The other fields are left alone.
void ComputeHistorySums(const security_record& s, const void* items, int count, const bar_record* bars, int barCount,
                        int shortDays, int longDays, stock_stat_record* st);
// Today's fields (0, 1, 2, 5, 6, 9, 10, 12 .. 15, 17 .. 21, 24, 25, 28 .. 31)
// from the live quote and the premium records, with the history fields
// already in st.
void ComputeTodayStats(const security_record& s, const quote_record& q, const extra_brief_record& brief,
                       const extra_stat_record& stat, stock_stat_record* st);
