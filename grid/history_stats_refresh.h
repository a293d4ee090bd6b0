// RefreshHistoryStats: the large-order statistics of the grids computed
// again with the user's day counts ([DDESUP] ShortPeriod and LongPeriod),
// the history pass under a progress window that can be cancelled. UI thread.
#pragma once

// When the day counts differ from those of the last run the history sums are
// asked for again (g_StatsDirty); then CStockTable::CalcHistoryStats. A
// cancelled pass tells the user "计算被取消,报表数据不完整！". Always 1.
int RefreshHistoryStats();
