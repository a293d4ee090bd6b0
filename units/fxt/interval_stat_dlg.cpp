// The interval statistics dialog of the analysis chart.
#include "units/fxt/interval_stat_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/format.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

// Turns a range of bars into display texts and shows them in a dialog whose range can be moved by
// date. SetData must run before the window is created, because OnInitDialog reads the copied bars,
// clamps the range and then calls Compute for the texts and Fill for the controls. A date change
// goes through IntervalStatRangeForDates back to bar indexes and repeats Compute and Fill. A
// ranking button only records its action and dates and closes the dialog; RunAction later passes
// them to the callbacks held in these globals.
std::function<void(int, int)> g_IntervalStatPeriodRank;
std::function<void(int, int)> g_IntervalStatHotSectors;
std::function<void(CIntervalStatDlg*)> g_IntervalStatDialogHook;

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 63 characters, enough for one figure or date but not for free text.
std::string Printf(const char* format, ...) {
  char buf[64];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// Strips spaces only, which the fixed-width number formats put in front: "    12.50" becomes
// "12.50". A string of nothing but spaces comes back empty.
std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The date field has two layouts. Day-like bars hold YYYYMMDD, so 20240315 gives 2024/03/15.
// Minute bars hold month * 100 + day in the low 16 bits, so 315 with minute 575 gives "
// 3/15/09:35".
std::string BarDate(const bar_record& b, bool dayLike) {
  if (dayLike) return Printf("%u/%02u/%02u", (unsigned)(b.date / 10000), (unsigned)(b.date / 100 % 100), (unsigned)(b.date % 100));
  const int md = (std::int16_t)(b.date & 0xFFFF), minute = BarMinute(b.date);
  return Printf("%2u/%02u/%02u:%02u", (unsigned)(md / 100), (unsigned)(md % 100), (unsigned)(minute / 60),
                (unsigned)(minute % 60));
}

// The labels, the IDs below and the values array in Fill share one index, so a new row has to go
// into all three at the same place.
const char* const kLabels[13] = {"起始时间:", "终止时间:", "开盘价:", "最高价:", "最低价:", "收盘价:", "成交量:",
                                 "加权均价:", "成交额:",   "换手率:",   "涨跌:",   "振幅:",   "周期数:"};
const UINT kFieldIds[13] = {1354, 1355, 1356, 1357, 1358, 1359, 1360, 1416, 1361, 1364, 1362, 1363, 1366};

}  // namespace

// Decides how a bar's date is read, and with it whether the dialog shows date pickers or plain
// times.
int IsDayLikePeriod(int p) { return p == 4 || p == 5 || p == 6 || p == 9 || p == 10 || p == 11; }

// Both ends of the range count, and they may come in either order. Each figure that can't be
// formed is left as an empty text, which the dialog shows as a blank field.
interval_stat_texts ComputeIntervalStat(const security_record* s, const bar_record* bars, int count, int f, int l,
                                        int period) {
  interval_stat_texts t;
  if (!s || !bars || count < 2) return t;
  if (f > l) std::swap(f, l);
  f = std::clamp(f, 0, count - 1);
  l = std::clamp(l, 0, count - 1);
  const bool dayLike = IsDayLikePeriod(period) != 0;
  const bool index = IsIndexSecurity(s) != 0;
  // The change is measured from the close before the range, so the opening gap of the first bar is
  // included. With a previous close of 10.00 and a last close of 11.00 it is 1.00, or 10.00%. A
  // range starting at bar 0, or after a bar without a close, uses its own open instead.
  const double reference = f >= 1 && bars[f - 1].close > 0.0001f ? bars[f - 1].close : bars[f].open;
  // Each bar is rated against the share capital of its own date, so a capital change inside the
  // range is respected. Minute bars pass 0, as their packed time is no calendar date. An index, a
  // missing table or a capital of 1 or less adds 0.
  auto turnoverOf = [&](const bar_record& b) -> double {
    if (index || !g_StockTable) return 0.0;
    float tradable = s->float_shares, total = s->finance[0];
    g_StockTable->GetShareCapital(s, dayLike ? b.date : 0, &tradable, &total, s->float_shares, s->finance[0]);
    return tradable > 1.f ? CalcTurnoverRate(s, (double)(std::uint32_t)b.volume, tradable, period) : 0.0;
  };
  // Sums in double: any number of bars gives the same volume.
  double high = bars[f].high, low = bars[f].low, amount = bars[f].amount;
  // The cast reads the volume as an unsigned 32-bit number before it enters the sum.
  double volume = (double)(std::uint32_t)bars[f].volume, turnover = turnoverOf(bars[f]);
  for (int i = f + 1; i <= l; ++i) {
    high = std::max(high, (double)bars[i].high);
    low = std::min(low, (double)bars[i].low);
    amount += bars[i].amount;
    volume += (double)(std::uint32_t)bars[i].volume;
    turnover += turnoverOf(bars[i]);
  }
  const int n = l - f + 1;
  const double close = bars[l].close, open = bars[f].open;
  const int cls = GetSecurityClass(s->market, s->code);
  // E converts the summed volume to the unit the amount is priced in. An amount of 1,050,000 over
  // 1,000 lots of 100 gives an average of 10.50.
  double E = VolumeIsInLots(cls, period) ? 100.0 : 1.0;
  // Truncation can bring E down to 0, which is why the average below also tests E > 0 before
  // dividing.
  if (cls == 1 || cls == 12) E = std::trunc(E * s->volume_unit);
  const bool three = GetPriceDecimals(const_cast<security_record*>(s)) == 3;
  auto price = [&](double v) { return Trim(Printf(three ? "%9.3f" : "%9.2f", v)); };
  // The name may fill its array without a terminator, so its length is bounded before the
  // conversion from GBK.
  t.name = GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
  t.start = BarDate(bars[f], dayLike);
  t.end = BarDate(bars[l], dayLike);
  t.open = price(open);
  t.high = price(high);
  t.low = price(low);
  t.close = price(close);
  if (!index && volume > 0 && E > 0) t.average = price(amount / (volume * E));
  t.amount = FormatAmountFloat((float)amount);
  // An index volume is shown in units of 10,000 with the fraction dropped: 123,456,789 gives
  // 12345万. Minute periods leave it blank.
  if (index) t.volume = dayLike ? Printf("%u万", (unsigned)(volume * 0.0001)) : std::string();
  else {
    const bool perUnit = IsIndexOrStockType(s->market, s->code) && s->volume_unit > 0.0001f;
    t.volume = Printf("%.f", perUnit ? volume / s->volume_unit : volume);   // in the security's units, as the day window shows it
  }
  t.turnover = Trim(Printf("%6.2f%%", turnover));
  // Without a usable reference both change texts stay empty, and Fill relies on that to leave out
  // the brackets.
  if (reference > 0.0001) {
    t.change = Trim(Printf(three ? "%6.3f" : "%6.2f", close - reference));
    t.changePercent = Trim(Printf("%6.2f%%", (close - reference) * 100.0 / reference));
  }
  // The swing is taken relative to the low of the range: high 12 and low 10 give 20.00%.
  if (low > 0.0001) t.amplitude = Trim(Printf("%6.2f%%", (high - low) * 100.0 / low));
  t.count = std::to_string(n < 1 ? 1 : n) + "个";
  return t;
}

// The bars must be in ascending date order. First becomes the earliest bar on or after the start,
// last the latest on or before the end. With bars of the 5th, 8th and 10th, a start of the 6th and
// an end of the 9th select just the 8th, and the shown dates stay as asked.
void IntervalStatRangeForDates(const bar_record* bars, int count, int s, int e, int* first, int* last, int* shownStart,
                               int* shownEnd) {
  *first = *last = 0;
  *shownStart = s;
  *shownEnd = e;
  if (!bars || count <= 0) return;
  int g = 0;
  while (g < count && bars[g].date < s) ++g;
  // A start after the last bar falls back to the first bar, and the picker is to show that bar's
  // date.
  if (g >= count) {
    g = 0;
    *shownStart = bars[0].date;
  }
  int f;
  // An end on or past the last bar is pulled back to the last bar's date.
  if (bars[count - 1].date <= e) {
    f = count - 1;
    *shownEnd = bars[f].date;
  } else {
    f = g;
    while (f + 1 < count && bars[f + 1].date <= e) ++f;
    if (bars[f].date > e) f = g;
  }
  // Reversed dates collapse to one bar, shown in both pickers. With bars of the 5th, 8th and 10th,
  // start 10th and end 8th give the bar of the 10th.
  if (f < g || e < s) {
    g = f;
    *shownStart = *shownEnd = bars[f].date;
  }
  *first = g;
  *last = f;
}

CIntervalStatDlg::CIntervalStatDlg(CWnd* parent) : CDialog(0, parent) {
  SetTitle("区间统计");
  SetInitialSize(300, 400);
}

CIntervalStatDlg::~CIntervalStatDlg() {
  // The null call is made only if OnInitDialog had finished, so it follows a call that announced
  // the dialog.
  if (g_IntervalStatDialogHook && m_built) g_IntervalStatDialogHook(nullptr);
}

// The bars are copied, so the caller may release its array, but the security is kept as a pointer
// and has to outlive the dialog. The indexes are stored unchecked; OnInitDialog clamps them.
void CIntervalStatDlg::SetData(const security_record* s, const bar_record* bars, int count, int first, int last,
                               int period) {
  m_security = s;
  m_bars.assign(bars && count > 0 ? bars : nullptr, bars && count > 0 ? bars + count : nullptr);
  m_first = first;
  m_last = last;
  m_period = period;
  m_dayLike = IsDayLikePeriod(period) != 0;
}

BOOL CIntervalStatDlg::OnInitDialog() {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  for (int i = 0; i < 13; ++i) {
    const int y = 12 + 24 * i;
    m_labels[i].Create(kLabels[i], WS_CHILD | WS_VISIBLE, RECT{12, y, 90, y + 20}, this, 0xFFFF);
    m_fields[i].Create("", WS_CHILD | WS_VISIBLE, RECT{96, y, 288, y + 20}, this, kFieldIds[i]);
  }
  // The pickers lie over the value fields of the first two rows. Compute shows one pair and hides
  // the other.
  m_startPicker.Create(style, RECT{96, 8, 240, 30}, this, IDC_START);
  m_startPicker.SetFormat("yyyy-MM-dd");
  m_endPicker.Create(style, RECT{96, 32, 240, 54}, this, IDC_END);
  m_endPicker.SetFormat("yyyy-MM-dd");
  m_rank.Create("阶段排行", style | BS_PUSHBUTTON, RECT{12, 330, 96, 356}, this, IDC_RANK);
  m_sectors.Create("板块排行", style | BS_PUSHBUTTON, RECT{104, 330, 188, 356}, this, IDC_SECTORS);
  m_close.Create("关闭(&C)", style | BS_PUSHBUTTON, RECT{204, 330, 288, 356}, this, IDCANCEL);
  const int n = (int)m_bars.size();
  // One bar is not enough for ComputeIntervalStat, so the same minimum is tested here and the
  // fields stay blank below it.
  if (m_security && n > 1) {
    m_first = std::clamp(m_first, 0, n - 1);
    m_last = std::clamp(m_last, 0, n - 1);
    if (m_first > m_last) std::swap(m_first, m_last);
    Compute(m_first, m_last);
    if (m_dayLike) {
      m_startPicker.SetDate(m_bars[(std::size_t)m_first].date);
      m_endPicker.SetDate(m_bars[(std::size_t)m_last].date);
    }
    Fill();
  }
  m_built = true;
  if (g_IntervalStatDialogHook) g_IntervalStatDialogHook(this);
  return CDialog::OnInitDialog();
}

// Updates the range, the texts and which controls are visible, but not the field contents; Fill
// has to follow.
void CIntervalStatDlg::Compute(int first, int last) {
  m_first = first;
  m_last = last;
  m_texts = ComputeIntervalStat(m_security, m_bars.data(), (int)m_bars.size(), first, last, m_period);
  // Day-like periods move the range with the pickers; minute periods show the times.
  m_startPicker.ShowWindow(m_dayLike ? SW_SHOW : SW_HIDE);
  m_endPicker.ShowWindow(m_dayLike ? SW_SHOW : SW_HIDE);
  m_fields[0].ShowWindow(m_dayLike ? SW_HIDE : SW_SHOW);
  m_fields[1].ShowWindow(m_dayLike ? SW_HIDE : SW_SHOW);
}

void CIntervalStatDlg::Fill() {
  m_caption = m_texts.name + " 区间统计";
  SetWindowText(m_caption);
  const interval_stat_texts& t = m_texts;
  // The two change texts share one row, as in "0.52(4.95%)".
  const std::string change = t.change.empty() ? std::string() : t.change + "(" + t.changePercent + ")";
  const std::string* values[13] = {&t.start,  &t.end,     &t.open,     &t.high, &t.low,       &t.close, &t.volume,
                                   &t.average, &t.amount, &t.turnover, &change, &t.amplitude, &t.count};
  for (int i = 0; i < 13; ++i) m_fields[i].SetWindowText(*values[i]);
  // Both rankings take their dates from the pickers, which minute periods don't use.
  m_rank.EnableWindow(m_dayLike ? TRUE : FALSE);
  m_sectors.EnableWindow(m_dayLike ? TRUE : FALSE);
}

void CIntervalStatDlg::RunAction() const {
  if (m_action == 1 && g_IntervalStatPeriodRank) g_IntervalStatPeriodRank(m_actionStart, m_actionEnd);
  if (m_action == 2 && g_IntervalStatHotSectors) g_IntervalStatHotSectors(m_actionStart, m_actionEnd);
}

void CIntervalStatDlg::OnDateChange() {
  if (!m_dayLike || m_bars.empty()) return;
  int g = 0, f = 0, s = 0, e = 0;
  IntervalStatRangeForDates(m_bars.data(), (int)m_bars.size(), (int)m_startPicker.GetDate(), (int)m_endPicker.GetDate(),
                            &g, &f, &s, &e);
  // A picker is written only when its date was replaced, for example when an end past the last bar
  // became that bar's date.
  if (s != (int)m_startPicker.GetDate()) m_startPicker.SetDate(s);
  if (e != (int)m_endPicker.GetDate()) m_endPicker.SetDate(e);
  Compute(g, f);
  Fill();
}

LRESULT CIntervalStatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY || (message == WM_COMMAND && (LOWORD((std::uintptr_t)wParam) == IDC_START ||
                                                         LOWORD((std::uintptr_t)wParam) == IDC_END))) {
    // The base class handles the message first, and the pickers are read after it. Notifications
    // from other controls also pass here and simply recompute the same range.
    const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
    OnDateChange();
    return r;
  }
  if (message == WM_COMMAND && HIWORD((std::uintptr_t)wParam) == BN_CLICKED) {
    const UINT id = LOWORD((std::uintptr_t)wParam);
    if ((id == IDC_RANK || id == IDC_SECTORS) && m_dayLike) {
      // The dates are stored before the dialog ends, so RunAction needs no controls.
      const int s = (int)m_startPicker.GetDate(), e = (int)m_endPicker.GetDate();
      // Run by the caller once this dialog has closed.
      m_action = id == IDC_RANK ? 1 : 2;
      m_actionStart = s;
      m_actionEnd = e;
      EndDialog(IDOK);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
