// The strength analysis report: figures, base, sorting, drawing, export.
#include "grid/strength_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "controls/progress_wnd.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "grid/history_report.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/window.h"

// Keeps twelve figures per stock and shows the percentage ones less those of a base security.
// SetDomain picks the base and calls Recalculate, which computes the records from day bars, takes
// the base's record, sorts and redraws. The records hold raw figures; Value subtracts the base on
// reading, so SetBaseStock needs no new calculation. A figure that cannot be computed carries a
// marker value that drawing and sorting recognise.
int g_StrengthParams[5] = {3, 5, 10, 20, 60};

namespace {

constexpr float kNo = kReportNoValue;
const int kFactors[14] = {7, 9, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 9};
const char* const kTitles[14] = {"代码   ", "名称", "今日强", "", "", "", "", "", "年强度",
                                 "开盘",    "最高", "最低",   "收盘", "总金额"};

// A float holds 7654321 exactly, so the marker survives copying. NaN also counts as no value,
// because its comparison is false.
bool Valid(float v) { return std::fabs(v - kNo) > 0.0001f; }
bool NonZero(float v) { return std::fabs(v) > 0.0001f; }
// No value when either price is missing or the earlier one is about zero, since it is the divisor.
// From 10 to 11 the result is 10.
float Change(float now, float then) { return Valid(now) && Valid(then) && NonZero(then) ? (now - then) * 100.f / then : kNo; }
COLORREF Colour(int k) { return g_ColorsExt[k]; }
std::string Fixed(float v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 5), (double)v);
  return buf;
}

}  // namespace

int ClampStrengthParam(int value) { return std::clamp(value, 1, 299); }

void ComputeStrength(const bar_record* bars, int n, const int params[5], strength_record* out) {
  std::fill(std::begin(out->v), std::end(out->v), kNo);
  if (!bars || n < 1) return;
  const int L = n - 1;
  if (n >= 2) out->v[0] = Change(bars[L].close, bars[L - 1].close);
  for (int p = 0; p < 5; ++p) {
    const int P = ClampStrengthParam(params[p]);
    // P counts bars, not calendar days, so P + 1 bars are needed: with P = 3 and n = 4 the close
    // of bar 3 is compared with that of bar 0.
    if (n > P) out->v[1 + p] = Change(bars[L].close, bars[L - P].close);
  }
  // Dates have the form yyyymmdd, so taking off 10000 goes back one year: 20240315 becomes
  // 20230315.
  const int yearBack = bars[L].date - 10000;
  if (bars[0].date < yearBack) {
    int k = 1;
    while (k < n && bars[k].date < yearBack) ++k;
    // The loop stops at the first bar on or after that date, so k - 1 is the last bar strictly
    // before it. The test on bar 0 ensures there is one; a shorter history leaves the year without
    // a value.
    if (k < n) out->v[6] = Change(bars[L].close, bars[k - 1].close);
  }
  out->v[7] = bars[L].open;
  out->v[8] = bars[L].high;
  out->v[9] = bars[L].low;
  out->v[10] = bars[L].close;
  out->v[11] = bars[L].amount;
}

CStrengthReport::CStrengthReport(const unit_create_info* info) : CReportGrid(2, info, 0, 0) {
  m_date = g_ListDate > 0 ? g_ListDate : -1;
  for (int c = 0; c < 14; ++c) m_titles[c] = kTitles[c];
  columnCount = 12;
  m_noVScroll = 0;
}

// A new domain starts from its default base, so one picked with SetBaseStock is dropped. A base of
// -1 turns the subtraction off.
void CStrengthReport::SetDomain(int sector, int type) {
  TakeDomain(sector, type);
  const bool special = listType < 0 || (listType >= 15 && listType <= 21);
  m_base = special || !g_StockTable ? -1 : g_StockTable->FindIndex("999999", 1);
  m_prevBase = -1;
  TitleOwner();
  Recalculate();
}

bool CStrengthReport::ComputeStock(int stock, strength_record* out) const {
  std::fill(std::begin(out->v), std::end(out->v), kNo);
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return false;
  const int n = std::clamp(g_StockTable->GetHistoryBarCount(s, 4, 1), 0, 100000);
  if (n <= 0) return false;
  // One slot more than the stored count leaves room for today's bar from the quote.
  std::vector<bar_record> bars((std::size_t)n + 1);
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  int flag = 0;
  const int got = std::clamp(g_StockTable->ReadBars(s, bars.data(), n + 1, 4, &q, &flag, 1), 0, n + 1);
  if (got > 0 && g_HisViewAdjust) g_StockTable->AdjustBars(s, bars.data(), 0, got - 1, got, 1, 4);
  int params[5];
  for (int i = 0; i < 5; ++i) params[i] = ClampStrengthParam(g_StrengthParams[i]);
  ComputeStrength(bars.data(), got, params, out);
  return true;
}

void CStrengthReport::Recalculate() {
  // A call during a running calculation is ignored; starting over would replace the records under
  // it.
  if (m_calculating) return;
  for (int i = 0; i < 5; ++i) m_titles[3 + i] = std::to_string(ClampStrengthParam(g_StrengthParams[i])) + "日强";
  columnCount = 12;
  firstColumn = topRow = curRow = 0;
  m_sortColumn = 0;
  m_descending = 0;
  Compute();
  // The order matters: ApplyBase looks for the base among the new records, and Sort reads Value,
  // which already subtracts the base.
  ApplyBase();
  Sort();
  m_filled = true;
  ApplyColors();
  Redraw(2);
}

void CStrengthReport::Compute() {
  Calculation scope(this);
  // The last bar of a security is today's quote: all quotes fresh first.
  if (PageServices().refreshAllQuotesIfStale) PageServices().refreshAllQuotesIfStale(600);
  int maxNo = 0;
  // Records are indexed by stock number, so the largest number below 10000 sets the array size;
  // higher numbers get no record.
  for (int i = 0; i < rowCount; ++i) maxNo = std::max<int>(maxNo, rows[i] < 10000 ? rows[i] : 0);
  m_records.assign((std::size_t)maxNo + 1, strength_record{});
  m_has.assign((std::size_t)maxNo + 1, 0);
  scope.Begin(rowCount, 3);
  for (int i = 0; i < rowCount; ++i) {
    if (scope.CancelledAt(i)) break;   // the rows not reached have no figures (not minus the base).
    const int no = rows[i];
    if (no < 0 || no >= 10000) continue;
    // The flag means the row was reached, not that it has figures: on failure ComputeStock has
    // left the record at no value.
    if (ComputeStock(no, &m_records[(std::size_t)no])) m_has[(std::size_t)no] = 1;
    else m_has[(std::size_t)no] = 1;   // no bars: every figure no value
  }
}

void CStrengthReport::ApplyBase() {
  std::fill(std::begin(m_baseRecord.v), std::end(m_baseRecord.v), kNo);
  if (m_base < 0) return;
  // A base outside the listed rows has no record and is computed on its own.
  if (const strength_record* r = Record(m_base)) m_baseRecord = *r;
  else ComputeStock(m_base, &m_baseRecord);
}

void CStrengthReport::SetBaseStock(int stock) {
  if (stock < 0) return;
  m_prevBase = m_base;
  m_base = stock;
  // In a percentage column the listed stocks with a value all shift by the same amount, so their
  // order among themselves needs no new sort.
  ApplyBase();
  Redraw(2);
}

const strength_record* CStrengthReport::Record(int no) const {
  if (no < 0 || no >= (int)m_records.size() || !m_has[(std::size_t)no]) return nullptr;
  return &m_records[(std::size_t)no];
}

// Figures 0 to 6 are relative: 5.20 against a base of 1.50 reads 3.70, and the base's own row
// reads 0. Where the base has no value, the stock's own change is returned.
float CStrengthReport::Value(int no, int index) const {
  if (no >= 10000) return 0.f;
  const strength_record* r = Record(no);
  if (!r || index < 0 || index >= 12) return kNo;
  const float v = r->v[index];
  // The percentages less the base's (both with a value).
  if (index <= 6 && m_base >= 0 && Valid(v) && Valid(m_baseRecord.v[index])) return v - m_baseRecord.v[index];
  return v;
}

void CStrengthReport::Sort() {
  if (SortByCodeOrName()) return;
  const int c = m_sortColumn;
  // Columns 0 and 1 are code and name, so figure 0 sits in column 2. The second function points
  // out missing values, so that the marker need not rank as a huge number.
  SortByValue([&](std::int16_t no) { return Value(no, c - 2); }, [](float v) { return !Valid(v); });
}

int CStrengthReport::ColumnWidth(int column) const { return charWidth * kFactors[std::clamp(column, 0, 13)] / 2; }

std::string CStrengthReport::ColumnTitle(int column) const {
  if (column < 0 || column >= 14) return std::string();
  return MarkSorted(column, m_titles[column]);
}

std::string CStrengthReport::TitleText() const {
  const security_record* b = m_base >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(m_base) : nullptr;
  const std::string base = b ? GbkToUtf8(std::string(b->name, strnlen(b->name, sizeof b->name))) : "无";
  return "强弱分析报表 市场:" + m_domainName + " 日期:" + (m_date > 0 ? FormatDateWeekday(m_date) : "未知") +
         " 基准:" + base + " 点右键进行操作";
}

std::string CStrengthReport::CellText(int row, int column) const {
  if (row < 0 || row >= rowCount) return std::string();
  const int no = rows[row];
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(no) : nullptr;
  if (column == 0) return s ? std::string(s->code, strnlen(s->code, sizeof s->code)) : std::string();
  if (column == 1) return s ? GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name))) : std::string();
  // Value returns 0 for these rows, so they are blanked before a zero could be printed.
  if (no >= 10000) return std::string();
  const float v = Value(no, column - 2);
  if (!Valid(v)) return "--- ";
  if (column <= 8) return Fixed(v, 2);
  if (column <= 12) return Fixed(v, s ? GetPriceDecimals(s) : 2);
  return FormatAmountFloat(v);
}

std::string CStrengthReport::BaseLineText(int column) const {
  security_record* b = m_base >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(m_base) : nullptr;
  if (!b || column < 0 || column > 13) return std::string();
  if (column == 0) return std::string(b->code, strnlen(b->code, sizeof b->code));
  if (column == 1) return GbkToUtf8(std::string(b->name, strnlen(b->name, sizeof b->name)));
  // Read straight from the base record: through Value the percentages would be subtracted from
  // themselves and show 0.
  const float v = m_baseRecord.v[column - 2];
  if (!Valid(v)) return "--- ";
  // The base's own figures in its price decimals (a fund or bond base shows three).
  return column == 13 ? FormatAmountFloat(v) : Fixed(v, GetPriceDecimals(b));
}

void CStrengthReport::AdjustSizes() {
  headerHeight = 3 * fontHeight + 22;   // one line more for the base
}

void CStrengthReport::DrawColumn(CDC* dc, int column) {
  const security_record* b = m_base >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(m_base) : nullptr;
  const int baseY = titleLineHeight + headerTextHeight + (rowHeight - fontHeight) / 2;
  int w = 0;
  const int x = GetColumnX(column, &w);
  if (b && w > 0) {   // the base line: the base's own figures
    const std::string t = BaseLineText(column);
    if (column <= 1) g_DrawKit.TextOutF(nullptr, dc, x + 5, baseY, Colour(8), "%s", t.c_str());
    else g_DrawKit.TextOutRightF(nullptr, dc, x, baseY, Colour(7), w - 5, "%s", t.c_str());
  }
  for (int r = 0; r < rowsToDraw && topRow + r < rowCount; ++r) {
    const int no = rows[topRow + r];
    COLORREF colour = Colour(7);
    if (column <= 1) colour = Colour(8);
    else if (column <= 8) {
      // The sign is that of the difference from the base: a stock up 1.00 against a base up 2.00
      // gives -1.00 and takes the colour for negative figures.
      const float v = Value(no, column - 2);
      colour = !Valid(v) ? Colour(7) : v > 0.0001f ? Colour(5) : v < -0.0001f ? Colour(6) : Colour(7);
    } else if (column == 13) colour = Colour(10);
    DrawCellText(dc, r, column, 0, CellText(topRow + r, column).c_str(), colour, column <= 1 ? 1 : 0, column <= 1,
                 nullptr);
  }
}
