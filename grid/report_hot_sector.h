// CHotSectorReport, the report "热门板块分析" of the report analysis view:
// every sector of one kind (user sectors, regions, industries, concepts,
// combinations, CSRC industries or all of them) ranked by how its members
// moved today (live quotes) or over a past day or interval (local day
// files): average and float-weighted change, amount and market share,
// turnover, price-earnings ratio, the leading riser and the rising share.
// The grid's rows are row indexes into the sector table. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "grid/report_grid.h"

// The hot-sector kind the report starts with (user.ini [Other] CurBlockFlag).
extern int g_HotSectorKind;

// Asked before the sectors are ranked over a past day or interval whether
// the local day data may be used (1 go on, 0 the user declined; set by the
// shell: the after-hours download is offered when they are behind).
extern std::function<int(class CWnd* owner)> g_HotSectorLocalDataCheck;

constexpr int kHotSectorMaxRows = 686;

// 0 average change %, 1 weighted change %, 2 volume (hands), 3 amount,
// 4 market share %, 5 turnover %, 6 price-earnings, 7 leader's stock number,
// 8 members, 9 rising members, 10..13 premium net inflows.
struct hot_sector_result {
  float r[14];
};

// One member's figures as the report adds them up.
struct hot_member_values {
  bool counted = false;     // today mode: false for a security without a price
  float volume = 0, amount = 0, change = 0;   // change as a ratio
  float floatShares = 0;    // 10,000 shares
  float price = 0, totalShares = 0, profit = 0, reportMonths = 0;
  int stockNumber = -1;
};

// The results of one sector of memberCount members (n of them with values):
// all no value with fewer than two members; R0 is no value when no member
// counted (nothing to average). The market share R4 is left 0.
void ComputeHotSectorResult(const hot_member_values* members, int n, int memberCount, hot_sector_result* out);
// R4 of every row with data: its amount's share of the amounts of all rows with data.
void ComputeHotMarketShares(std::vector<hot_sector_result>* results);
// A member's volume (hands), amount and change ratio over start..end from
// its day bars (oldest first; bars after the end date are ignored): the
// change against the last close before the interval (the first bar of a
// security listed inside it); all 0 without a bar in the interval.
void ComputeHotIntervalValues(const bar_record* bars, int n, int start, int end, hot_member_values* v);
// The kind's name ("所有板块" .. "证监会行业板块"); kind outside 0..6 as 0.
const char* HotSectorKindName(int kind);

class CHotSectorReport : public CReportGrid {
public:
  explicit CHotSectorReport(const unit_create_info* info);
  ~CHotSectorReport() override;

  void BuildTabBar(int argument) override;
  void PageLeft() override;

  void SetEmbedded(int on) { m_embedded = on; }
  int CanUsePremiumStats() const;
  // Rows of kind (0 outside 0..6), sorted and calculated; the build count.
  int SetKind(int kind);
  int BuildRows();
  // start, end YYYYMMDD: a start on or after today's date is today mode;
  // otherwise the local data check is asked first (0 when declined) and the
  // start snaps to the first trading day on or after it and an end before it
  // becomes the start. 0 when there is no local calendar (the dates stay and
  // nothing is recalculated), else the build count.
  int SetDate(int start, int end);
  // Computes every row's results (message 4077..4079 or 0).
  void Calculate(int message);
  void Sort() override;
  // The selected sector as a list for the quote grid: -2 favourites, -1
  // condition stocks, user sector k as k, other sectors by id; -3 none.
  int SelectedSectorValue() const;
  void Hide();

  int Kind() const { return m_kind; }
  int StartDate() const { return m_start; }
  int EndDate() const { return m_end; }
  bool TodayMode() const;
  int BuildCount() const { return m_builds; }
  int RowCountOfKind() const { return (int)m_ids.size(); }
  int SectorIdOfRow(int displayRow) const;
  const hot_sector_result* ResultOfRow(int displayRow) const;
  int ColumnCount() const { return CanUsePremiumStats() ? 13 : 9; }
  std::string CellText(int displayRow, int column) const override;
  std::string ColumnTitle(int column) const override;
  std::string TitleText() const override;
  // Test hook: the sectors of the rows instead of the kind's (ids as the kinds use them).
  void SetRowsForTest(const std::vector<int>& ids, const std::vector<std::string>& names);

protected:
  int ReportColumnCount() const override { return ColumnCount(); }
  std::string ExportTitle(int column) const override;
  // The kind of sectors shown.
  std::string WindowName() const override;
  // The first column (the sector's name) sorts like the others.
  void ChooseSortColumn(int column) override;

private:
  void DrawColumn(CDC* dc, int column) override;
  int ColumnWidth(int column) const override;
  float SortKey(int rowIndex) const;
  int Members(int id, std::int16_t* out) const;
  bool IntervalValues(int stockNumber, hot_member_values* v);
  // The interval figures of every member of the rows, read on the workers
  // into the cache; 0 when the user cancelled.
  int ReadIntervalValues(Calculation& scope);
  std::vector<int> ReadCalendar() const;

  int m_kind = 0;
  int m_start = 0, m_end = 0;
  int m_embedded = 0;
  int m_builds = 0;
  bool m_testRows = false;
  std::vector<int> m_ids;              // sector id of each row
  std::vector<std::string> m_names;    // UTF-8
  std::vector<std::string> m_gbkNames; // for the name order
  std::vector<hot_sector_result> m_results;
  std::vector<int> m_cacheKey;         // stock numbers computed this calculation
  std::vector<hot_member_values> m_cache;
};
