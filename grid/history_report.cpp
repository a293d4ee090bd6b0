// The history quotes report: columns, computation, sorting, drawing, export.
#include "grid/history_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "controls/progress_wnd.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/stock_table.h"
#include "grid/history_stats_refresh.h"
#include "net/batch_requester.h"
#include "pages/page_services.h"
#include "libs/zeltar/calc_interface.h"
#include "platform/core/gbk.h"
#include "common/app_msgbox.h"
#include "platform/core/msgbox.h"
#include "platform/gui/window.h"

// Builds a table of one trading day's figures for the securities in rows: code and name, five
// fixed values and up to four indicators of at most 16 lines each. Recalculate is the centre: it
// lays out the columns, lets Compute fill m_records, sorts the rows and redraws. SetDomain,
// SetDate and StepDay change what is asked for and lead to it. Sorting, colouring and cell texts
// read the records through Value, which marks missing figures. The indicator list is global and is
// edited from outside through StoreSortIndicator and RemoveLastSortIndicator.
int g_SortIndicatorCount = 1;
int g_SortIndicatorColumn = 2;
// The slot to be edited; a value equal to the count means a new entry.
int g_SortIndicatorEdit = 0;
// The names carry the choice from one report to the next: the destructor writes them, and the
// constructor looks the formula numbers up again by name.
std::string g_SortIndicatorNames[4];
sort_indicator g_SortIndicators[4];
int g_HisViewAdjust = 1;

namespace {

struct column_def {
  const char* title;
  int factor;
};
// The factors are widths in half characters, which ColumnWidth turns into pixels.
const column_def kFixed[7] = {{"代码   ", 7}, {"名称", 9}, {" 涨幅%", 7}, {" 收盘", 7},
                              {"成交量", 8}, {"总金额", 9}, {"换手率%", 8}};
int g_workers = 0;

COLORREF Colour(int k) { return g_ColorsExt[k]; }
// The marker is stored and read back unchanged, so an exact comparison is enough.
bool NoValue(float v) { return v == kReportNoValue; }

std::string Name(const security_record* s) {
  return s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : std::string();
}
std::string Code(const security_record* s) {
  return s ? std::string(s->code, strnlen(s->code, sizeof s->code)) : std::string();
}
std::string Fixed(float v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 5), (double)v);
  return buf;
}

}  // namespace

// Overwrites slot edit or, when edit equals the count, appends: with two stored, edit 2 fills the
// third slot and raises the count to 3, while edit 3 is refused. A negative formula is refused
// too.
int StoreSortIndicator(int edit, int formula, const float* values, int valueCount) {
  g_SortIndicatorCount = std::clamp(g_SortIndicatorCount, 1, 4);
  if (edit < 0 || edit > g_SortIndicatorCount || edit >= 4 || formula < 0) return 0;
  sort_indicator& si = g_SortIndicators[edit];
  si.formula = formula;
  si.period = 4;
  // Values are cut to whole numbers, and parameters beyond valueCount become 0.
  for (int j = 0; j < 16; ++j) si.params[j] = values && j < valueCount ? (int)values[j] : 0;
  if (const tag_INDEXINFO* ii = g_CalcInterface ? g_CalcInterface->GetIndexInfo(0, (long)formula) : nullptr)
    g_SortIndicatorNames[edit] = std::string(ii->name, strnlen(ii->name, 13));
  if (edit == g_SortIndicatorCount) ++g_SortIndicatorCount;
  return 1;
}

// One indicator stays in any case. The edit index moves to the new last entry.
int RemoveLastSortIndicator() {
  if (g_SortIndicatorCount <= 1) return 0;
  --g_SortIndicatorCount;
  g_SortIndicatorEdit = g_SortIndicatorCount - 1;
  return 1;
}

void CHistoryReport::SetWorkers(int workers) { g_workers = std::max(0, workers); }

CHistoryReport::CHistoryReport(const unit_create_info* info) : CReportGrid(2, info, 2, 1) {
  m_date = g_ListDate > 0 ? g_ListDate : -1;
  m_sortColumn = g_SortIndicatorColumn;
  m_descending = 1;
  g_SortIndicatorCount = std::clamp(g_SortIndicatorCount, 1, 4);
  for (int i = 0; i < g_SortIndicatorCount; ++i) {
    long no = g_CalcInterface ? g_CalcInterface->GetIndexNo(0, g_SortIndicatorNames[i].c_str()) : -1;
    // A name that is not found, or a missing calculation interface, falls back to formula 21.
    if (no < 0) no = 21;
    g_SortIndicators[i].formula = (int)no;
    g_SortIndicators[i].period = 4;
    if (const tag_INDEXINFO* ii = g_CalcInterface ? g_CalcInterface->GetIndexInfo(0, no) : nullptr)
      for (int j = 0; j < 16; ++j) g_SortIndicators[i].params[j] = j < ii->paramCount ? (int)ii->params[j].value[ZeltarPeriodSlot(4)] : 0;
  }
  // The 71 columns are 7 fixed ones and 4 times 16 indicator lines. The number in the placeholder
  // title starts again at 1 with each indicator, at columns 7, 23, 39 and 55.
  for (int c = 0; c < 71; ++c) m_titles[c] = c < 7 ? kFixed[c].title : "输出线" + std::to_string((c - 7) % 16 + 1);
  // Code and name are not counted, so 5 means seven columns in all, and column bounds are written
  // as 2 + columnCount.
  columnCount = 5;
  m_noVScroll = 0;
}

CHistoryReport::~CHistoryReport() {
  g_SortIndicatorColumn = m_sortColumn;
  for (int i = 0; i < g_SortIndicatorCount && i < 4; ++i)
    if (const tag_INDEXINFO* ii = g_CalcInterface ? g_CalcInterface->GetIndexInfo(0, (long)g_SortIndicators[i].formula)
                                                  : nullptr)
      g_SortIndicatorNames[i] = std::string(ii->name, strnlen(ii->name, 13));
}

void CHistoryReport::SetDomain(int sector, int type) {
  TakeDomain(sector, type);
  TitleOwner();
  Recalculate();
}

// Takes the trading days from the bars of security 999999 on market 1. The list stays empty when
// the security or its bars are missing, and callers test for that.
void CHistoryReport::ReadCalendar() {
  m_calendar.clear();
  security_record* s = g_StockTable ? g_StockTable->FindStock("999999", 1) : nullptr;
  if (!s) return;
  const int n = std::clamp(g_StockTable->GetHistoryBarCount(s, 4, 1), 0, 100000);
  if (n <= 0) return;
  std::vector<bar_record> bars((std::size_t)n + 1);
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  int flag = 0;
  // The count is clamped to the buffer, so that neither a negative nor a too large result runs
  // past it.
  const int got = std::clamp(g_StockTable->ReadBars(s, bars.data(), n + 1, 4, &q, &flag, 1), 0, n + 1);
  // Only a date later than the last one is kept. This leaves the list strictly rising, as the
  // binary searches in SetDate and StepDay need.
  for (int i = 0; i < got; ++i)
    if (m_calendar.empty() || bars[(std::size_t)i].date > m_calendar.back()) m_calendar.push_back(bars[(std::size_t)i].date);
}

void CHistoryReport::SetDate(int step, int d) {
  if (step != 0) {
    StepDay(step);
    return;
  }
  ReadCalendar();
  if (m_calendar.empty()) {
    AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "没有可用的数据,请下载数据!", MB_ICONINFORMATION);
    return;
  }
  // Finds the day itself or the next trading day, and the last one when d is later than all. With
  // trading days 5 and 8, asking for 6 sets the date to 8 and shows the message instead of
  // recalculating.
  auto it = std::lower_bound(m_calendar.begin(), m_calendar.end(), d);
  if (it == m_calendar.end()) --it;
  m_date = *it;
  if (m_date == d) {
    Recalculate();
    return;
  }
  // The table keeps the figures of the day it was computed for: the title
  // names that day, not the one asked for.
  AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "本地无此日的数据(可能没有下载数据或此日非交易日)!",
                MB_ICONINFORMATION);
  Redraw(2);
}

void CHistoryReport::StepDay(int step) {
  ReadCalendar();
  if (m_calendar.empty()) {
    AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "没有可用的数据,请下载数据!", MB_ICONINFORMATION);
    return;
  }
  const int n = (int)m_calendar.size();
  // A step beyond either end does nothing, which spares computing the same day again.
  if ((step == 2 && m_date == m_calendar.front()) || (step == 1 && m_date == m_calendar.back())) return;
  int p = (int)(std::lower_bound(m_calendar.begin(), m_calendar.end(), m_date) - m_calendar.begin());
  if (p >= n) p = n - 1;
  p = step == 2 ? std::max(p - 1, 0) : std::min(p + 1, n - 1);
  m_date = m_calendar[(std::size_t)p];
  Recalculate();
}

// The columns are laid out first because the check of the sort column needs their final count, and
// Sort follows Compute because it reads the new records.
void CHistoryReport::Recalculate() {
  if (m_calculating) return;   // a recalculation while the progress window pumps messages waits for the next
  columnCount = 5;
  m_indicatorText.clear();
  int column = 7;
  for (int i = 0; i < g_SortIndicatorCount && i < 4; ++i) {
    const tag_INDEXINFO* ii = g_CalcInterface ? g_CalcInterface->GetIndexInfo(0, (long)g_SortIndicators[i].formula)
                                              : nullptr;
    if (!ii) break;
    m_indicatorText += GbkToUtf8(std::string(ii->name, strnlen(ii->name, sizeof ii->name)));
    if (ii->paramCount > 0) {
      m_indicatorText += "(";
      for (int j = 0; j < ii->paramCount && j < 16; ++j)
        m_indicatorText += (j ? "," : "") + std::to_string((int)ii->params[j].value[ZeltarPeriodSlot(4)]);
      m_indicatorText += ")  ";
    }
    m_indicatorText += " ";
    // Each line gets a column of its own from 7 on: indicators with 3 and 2 lines use columns 7 to
    // 11 and bring columnCount to 10. The bound of 71 is the size of the title table.
    for (int k = 0; k < ii->lineCount && k < 16 && column < 71; ++k, ++column) {
      char title[20];
      FitHistoryTitle(title, std::string(ii->lines[k].name, strnlen(ii->lines[k].name, sizeof ii->lines[k].name)).c_str());
      m_titles[column] = GbkToUtf8(title);
      ++columnCount;
    }
  }
  firstColumn = topRow = curRow = 0;
  // The sort column may have belonged to an indicator that is gone; sorting then falls back to
  // column 2 in descending order.
  if (m_sortColumn >= 2 + columnCount || m_sortColumn < 0) {
    m_sortColumn = 2;
    m_descending = 1;
  }
  Compute();
  Sort();
  m_filled = true;
  ApplyColors();   // the scroll bars follow the rows and columns computed
  Redraw(2);
}

void CHistoryReport::Compute() {
  Calculation scope(this);
  // Today's row of a security is its quote: the whole market's quotes are
  // brought up to date first (else only those a page had asked for count).
  if (PageServices().refreshAllQuotesIfStale) PageServices().refreshAllQuotesIfStale(600);
  if (IsLevel2Enabled()) {
    RefreshAllStatsIfStale(600);
    RefreshHistoryStats();
  }
  ReadCalendar();
  if (rowCount <= 0) return;
  int maxNo = 0;
  for (int i = 0; i < rowCount; ++i) maxNo = std::max<int>(maxNo, rows[i] < 10000 ? rows[i] : 0);
  // Records are indexed by security number, not by row, so sorting the rows leaves them valid. The
  // tables grow when needed and do not shrink.
  if ((int)m_records.size() <= maxNo) {
    m_records.resize((std::size_t)maxNo + 1);
    m_hasRecord.resize((std::size_t)maxNo + 1, 0);
  }
  history_calc_options o;
  o.date = m_date;
  o.adjust = g_HisViewAdjust ? 1 : 0;
  o.workers = g_workers;
  for (int i = 0; i < g_SortIndicatorCount && i < 4; ++i) o.formulas.push_back(g_SortIndicators[i].formula);
  scope.Begin(rowCount, 3);
  CProgressWnd* progress = scope.Progress();
  // The computation calls this to move the progress bar and pump messages. A non-zero PeekAndPump
  // turns into false, which asks for a stop; without a progress window the work runs through.
  o.poll = [progress](int done, int) {
    if (!progress) return true;
    progress->SetPos(done);
    return progress->PeekAndPump(1) == 0;
  };
  std::vector<history_record> out((std::size_t)rowCount);
  const int done = ComputeHistoryRecords(g_CalcInterface, rows, rowCount, o, &out);
  // Results lie in row order and done counts the finished ones from the start, so a cancelled run
  // still stores that part.
  for (int i = 0; i < done && i < rowCount; ++i) {
    if (rows[i] < 0 || rows[i] >= 10000) continue;
    m_records[(std::size_t)rows[i]] = out[(std::size_t)i];
    m_hasRecord[(std::size_t)rows[i]] = 1;
  }
  // The title shows this date, which can differ from m_date after SetDate has moved the day
  // without computing.
  m_tableDate = m_date;
  if (done < rowCount) {
    scope.TellCancelled();
  }
}

const history_record* CHistoryReport::Record(int no) const {
  // Null means there is no record for this number. A pointer returned here does not survive the
  // enlarging of m_records in Compute.
  if (no < 0 || no >= (int)m_records.size() || !m_hasRecord[(std::size_t)no]) return nullptr;
  return &m_records[(std::size_t)no];
}

float CHistoryReport::Value(int no, int index) const {
  // Numbers from 10000 up count as 0, not as missing.
  if (no >= 10000) return 0.f;
  const history_record* r = Record(no);
  return r && index >= 0 && index < 69 ? r->v[index] : kReportNoValue;
}

void CHistoryReport::Sort() {
  if (SortByCodeOrName()) return;
  const int c = m_sortColumn;
  // The value index is the column minus 2, so column 7, the first indicator line, reads v[5]. The
  // second function tells the sort which values are missing.
  SortByValue([&](std::int16_t no) { return Value(no, c - 2); }, [](float v) { return NoValue(v); });
}

int CHistoryReport::ColumnWidth(int column) const {
  const int factor = column < 7 ? kFixed[column].factor : 9;
  // Multiplying before halving keeps odd factors exact: charWidth 8 with factor 7 gives 28.
  return charWidth * factor / 2;
}

std::string CHistoryReport::ColumnTitle(int column) const {
  if (column < 0 || column >= 71) return std::string();
  return MarkSorted(column, m_titles[column]);
}

std::string CHistoryReport::TitleText() const {
  const std::string date = m_tableDate > 0 ? FormatDateWeekday(m_tableDate) : "未知";
  return "历史行情报表 市场:" + m_domainName + " 日期:" + date + " 指标:" + m_indicatorText + "点右键进行操作";
}

std::string CHistoryReport::CellText(int row, int column) const {
  if (row < 0 || row >= rowCount) return std::string();
  const int no = rows[row];
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
  if (column == 0) return Code(s);
  if (column == 1) return Name(s);
  // Code and name are answered before this test, so rows numbered 10000 and up still show them
  // while their figures stay blank.
  if (no >= 10000) return std::string();
  const float v = Value(no, column - 2);
  if (NoValue(v)) return "--- ";
  const int decimals = s ? GetPriceDecimals(s) : 2;
  switch (column) {
    case 2: return Fixed(v, 2);
    case 3: return Fixed(v, decimals);
    // An index shows its volume as missing even when a figure exists.
    case 4: return s && IsIndexSecurity(s) ? "--- " : FormatAmount(v);
    case 5: return FormatAmountFloat(v);
    case 6: return Fixed(v, 2);
    default: return Fixed(v, decimals);
  }
}

void CHistoryReport::DrawColumn(CDC* dc, int column) {
  for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
    const int no = rows[topRow + r];
    COLORREF colour = Colour(7);
    if (column == 0 || column == 1) colour = Colour(8);
    else if (column == 2) {
      // Value 0 is the change in percent; its sign picks the colour, and zero looks like a missing
      // figure.
      const float v = Value(no, 0);
      colour = NoValue(v) ? Colour(7) : v > 0 ? Colour(5) : v < 0 ? Colour(6) : Colour(7);
    } else if (column >= 7 && !NoValue(Value(no, column - 2))) colour = Colour(9);
    DrawCellText(dc, r, column, 0, CellText(topRow + r, column).c_str(), colour, column <= 1 ? 1 : 0, column <= 1, nullptr);
  }
}

void CHistoryReport::DrawAfterRows(CDC* dc, int width) {
  // Lines after the number column and after each column on screen.
  const int bottom = headerHeight + std::min(rowsToDraw, std::max(0, rowCount - topRow)) * rowHeight - 1;
  if (numberColumnWidth > 3) {
    dc->MoveTo(numberColumnWidth - 1, titleLineHeight);
    dc->LineTo(numberColumnWidth - 1, bottom);
  }
  // c counts the columns on the screen. The first two do not scroll and the later ones are
  // shifted: with firstColumn 3, c = 2 is column 5.
  for (int c = 0; c < 2 + columnsToDraw; ++c) {
    const int column = c < 2 ? c : c + firstColumn;
    if (column >= 2 + columnCount) break;
    int w = 0;
    const int x = GetColumnX(column, &w) + w - 1;
    if (w <= 0 || x >= width) continue;
    dc->MoveTo(x, titleLineHeight);
    dc->LineTo(x, bottom);
  }
}

// The range is half open, with to one past the last row. For topRow 20, visibleRows 30 and 45
// rows, the export of the screen runs from 20 to 45.
void CHistoryReport::ExportRows(int* from, int* to) const {
  *from = exportAllRows ? 0 : topRow;
  *to = exportAllRows ? rowCount : std::min(rowCount, topRow + std::max(visibleRows, 0));
}
