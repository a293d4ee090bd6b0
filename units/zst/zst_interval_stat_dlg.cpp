// The interval statistics dialog: loading the days, the answers, the tabs,
// the large-trade list, the threshold, the volume-by-price chart and the export.
#include "units/zst/zst_interval_stat_dlg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/gdi_helper.h"
#include "data/history.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/core/process.h"
#include "platform/gui/cursor.h"
#include "common/state/shell_state.h"
#include "units/zst/zst_unit.h"

// Loads the ticks of an interval that may span several days and shows them as value boxes with a
// pie, a list and a chart. OnInitDialog builds the controls and starts LoadDays, which takes
// cached days at once and stops at the first day that needs the server; OnHqAnswer then adds page
// after page and calls LoadDays for the next day. Batches go into stats, from which UpdateDisplay
// refreshes the current tab. Day index 0 is the base day and higher indexes lie further back.
// currentDay, lastReqId and finished decide which answer is still accepted.
CZstIntervalStatDlg* g_IntervalStatDlg = nullptr;
std::function<void(HWND)> g_IntervalStatWindowHook;

namespace {

int IsIndex(const security_record* s) { return IsIndexCode(s->code, s->market) ? 1 : 0; }
int Decimals(const security_record* s) { return s->price_decimals; }

const char* const kTitleSuffix = " 分时区间统计(基于分时成交明细统计)";
const char* const kTabs[3] = {"统计信息", "大单成交", "价量分布"};

// Reads a fixed-size character array that may be filled to its last byte without a terminator: the
// copy ends at the first NUL or after n bytes, whichever comes first.
std::string Field(const char* p, std::size_t n) {
  std::size_t k = 0;
  while (k < n && p[k]) ++k;
  return std::string(p, k);
}

// Trading minutes of the sessions up to clock minute m.
int Elapsed(const trading_sessions& s, int m) {
  const std::int16_t o[4] = {s.open1, s.open2, s.open3, s.open4}, c[4] = {s.close1, s.close2, s.close3, s.close4};
  int n = 0;
  // A session counts from its open up to m, capped at its own length, and one whose close is not
  // after its open counts nothing. With sessions 570-690 and 780-900, m = 800 gives 120 + 20 =
  // 140, and m = 700 in the break gives 120.
  for (int i = 0; i < 4; ++i)
    if (c[i] > o[i]) n += std::clamp(m - o[i], 0, c[i] - o[i]);
  return n;
}
// Takes the largest close instead of the fourth, so unused sessions with a close of 0 do not pull
// the end of the day down.
int LastClose(const trading_sessions& s) {
  int c = s.close1;
  for (int v : {(int)s.close2, (int)s.close3, (int)s.close4})
    if (v > c) c = v;
  return c;
}

// The three images of the list: active buy (red up), active sell (green down), neutral.
QImage DirectionImages() {
  // One strip of three 16 x 16 cells, in the order of the image numbers FillBigList uses. The
  // format has no alpha, so the blue fill serves as the transparent colour: blue in QColor is
  // 0xFF0000 in the blue-green-red order of a COLORREF, the value passed to m_images.Add.
  QImage img(48, 16, QImage::Format_RGB32);
  img.fill(QColor(0, 0, 255));   // the mask colour 0xFF0000
  for (int y = 4; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // The arrow widens by one pixel on both sides every second row: y = 4 gives half 0 and
      // covers x 7 to 8, y = 11 gives half 3 and covers x 4 to 11. The green arrow is the same
      // shape mirrored through 15 - y in the next cell.
      const int up = y - 4, half = up / 2;
      if (x >= 8 - half - 1 && x <= 8 + half) img.setPixelColor(x, y, QColor(220, 0, 0));            // point up
      if (x >= 8 - half - 1 && x <= 8 + half) img.setPixelColor(16 + x, 15 - y, QColor(0, 160, 0));  // point down
    }
  for (int x = 36; x < 44; ++x)
    for (int y = 7; y < 9; ++y) img.setPixelColor(x, y, QColor(96, 96, 96));
  return img;
}

}  // namespace

int PrevDateInList(const bar_record* bars, int count, int date) {
  if (bars && count > 0)
    for (int i = count - 1; i >= 0; --i)
      if (bars[i].date == date) return i > 0 ? bars[i - 1].date : PrevTradeDay(date);
  return PrevTradeDay(date);
}

CZstIntervalStatDlg::CZstIntervalStatDlg() : CDialog(IDD, nullptr) {
  SetInitialSize(360, 420);
  SetTitle("分时区间统计");
}

CZstIntervalStatDlg::~CZstIntervalStatDlg() {
  // Covers a dialog destroyed without passing through OnCancel; the comparison keeps the pointer
  // of another open dialog intact.
  if (g_IntervalStatDlg == this) g_IntervalStatDlg = nullptr;
}

// Looks the record up by number on each call instead of keeping a pointer. The result is null
// without a stock table or with a negative stockNo, so callers test it before use.
security_record* CZstIntervalStatDlg::Security() const {
  if (!g_StockTable || stockNo < 0) return nullptr;
  return g_StockTable->GetStockByIndex(stockNo);
}

BOOL CZstIntervalStatDlg::OnInitDialog() {
  if (!owner) {   // nothing to show: the dialog ends before it is seen
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // laterDay is clamped first because it is the lower bound for earlierDay. Afterwards 0 <=
  // laterDay <= earlierDay < kIntervalDays holds, which the per-day arrays and the loop in
  // LoadDays rely on.
  laterDay = std::clamp(laterDay, 0, kIntervalDays - 1);
  earlierDay = std::clamp(earlierDay, laterDay, kIntervalDays - 1);
  stats.SetRange(earlierDay, startMinute, laterDay, endMinute);
  stats.SetThreshold(g_BigVol);
  if (security_record* s = Security()) stats.SetIndex(IsIndex(s) ? 1 : 0);
  const DWORD child = WS_CHILD | WS_VISIBLE;
  tab.Create(child | WS_TABSTOP, RECT{6, 6, 354, 30}, this, IDC_TAB);
  for (int i = 0; i < 3; ++i) tab.InsertItem(i, kTabs[i]);
  for (int i = 0; i < IS_BOX_COUNT; ++i) {
    // Nine boxes to a column: box 11 falls in column 1, row 2, so its label starts at x = 184 and
    // its row at y = 88.
    const int col = i < 9 ? 0 : 1, row = i % 9;
    const int x = 12 + col * 172, y = 40 + row * 24;
    m_labels[i].Create(kIntervalBoxLabels[i], child, RECT{x, y + 3, x + 62, y + 21}, this);
    m_boxes[i].Create(child | ES_READONLY | ES_AUTOHSCROLL, RECT{x + 64, y, x + 166, y + 22}, this,
                      kIntervalBoxIds[i]);
  }
  pie.Create(child, RECT{12, 258, 348, 350}, this, IDC_PIE);
  pie.SetTitle("龙虎统计:");
  pie.RemoveAllSlices();
  pie.ShowWindow(SW_HIDE);
  // The list is created on this same rectangle and the chart is painted into it, so ShowTab must
  // hide one before the other can be seen.
  chartRect = RECT{8, 34, 352, 350};
  list.Create((DWORD)WS_CHILD | (DWORD)LVS_REPORT | (DWORD)LVS_SHOWSELALWAYS, chartRect, this, IDC_LIST);
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_images.Create(16, 16);
  m_images.Add(DirectionImages(), 0xFF0000);
  list.SetImageList(&m_images, LVSIL_SMALL);
  const struct {
    const char* text;
    int width;
  } cols[5] = {{"方向", 60}, {"成交价", 50}, {"成交量", 70}, {"日期", 50}, {"时间", 60}};
  for (int c = 0; c < 5; ++c) list.InsertColumn(c, cols[c].text, LVCFMT_LEFT, cols[c].width);
  list.ShowWindow(SW_HIDE);
  sortColumn = 4;
  m_bigVolLabel.Create("大单门限值:", child, RECT{10, 362, 90, 380}, this);
  bigVolEdit.Create(child | WS_TABSTOP | ES_AUTOHSCROLL, RECT{92, 358, 160, 380}, this, IDC_BIGVOL);
  bigVolEdit.SetText(std::to_string(g_BigVol));
  m_setBigVol.Create("修改", child | WS_TABSTOP, RECT{166, 357, 222, 381}, this, IDC_SET_BIGVOL);
  const BOOL r = CDialog::OnInitDialog();
  // The pointer and the window hook are set before LoadDays, since that call may already send a
  // request whose answer has to find this window.
  g_IntervalStatDlg = this;
  if (g_IntervalStatWindowHook) g_IntervalStatWindowHook(GetSafeHwnd());
  const int kept = std::clamp(g_IntervalStatTab, 0, 2);
  // The tab is selected before loading and display start, because UpdateDisplay asks the tab
  // control which part to refresh.
  tab.SetCurSel(kept);
  LoadDays(laterDay);
  UpdateDisplay();
  ShowTab(kept);
  return r;
}

// The running day is index 0 of a chart whose date is 0. Its ticks come from the today request and
// are never written to the history cache.
int CZstIntervalStatDlg::IsTodayDay(int i) const { return i == 0 && owner && owner->date == 0; }

int CZstIntervalStatDlg::DateOfDay(int i) {
  if (i <= 0) return baseDate;
  if (!m_barsRead) {
    // Set before reading, so a failed read is not repeated for each further day; the list then
    // stays empty and PrevDateInList falls back to PrevTradeDay.
    m_barsRead = 1;
    security_record* s = Security();
    if (s && g_StockTable) {
      m_bars.resize(4000);
      int n = ReadPeriodCache(s, s->market, m_bars.data(), (int)m_bars.size(), 4, 1000);
      if (n <= 0) n = g_StockTable->ReadBarFile(s, m_bars.data(), (int)m_bars.size(), 4, 1);
      // Cuts the buffer to the bars really read: a negative count becomes 0 and one above the
      // buffer size stays at 4000.
      m_bars.resize((std::size_t)std::max(0, std::min(n, (int)m_bars.size())));
    }
  }
  int d = baseDate;
  // Walks back one date at a time from baseDate; for i = 2 the first step finds the previous date
  // and the second step the one before that.
  for (int k = 0; k < i; ++k) d = PrevDateInList(m_bars.data(), (int)m_bars.size(), d);
  return d;
}

int CZstIntervalStatDlg::ShownDateOfDay(int i) const {
  if (i <= 0) return baseDate;
  if (owner && owner->m_multiDay) {
    // The chart's earlier dates are stored oldest first, so day i back sits at m_dayCount - i:
    // with 5 days, day 1 is slot 4. A slot out of range or holding 0 falls through to the loading
    // date.
    const int slot = owner->m_dayCount - i;
    if (slot >= 0 && slot < kZstMaxDays && owner->m_earlierDate[slot]) return owner->m_earlierDate[slot];
  }
  return dayDate[i];
}

void CZstIntervalStatDlg::Request(int day, int first) {
  security_record* s = Security();
  // currentDay tells OnHqAnswer which day the answer belongs to. first is the number of ticks
  // already held for that day, 0 for the first page.
  currentDay = day;
  if (!s || !g_HqProtocol) {
    finished = 1;
    return;
  }
  // The request id and tag travel in globals, not as arguments, so both are set before the
  // protocol call. lastReqId keeps the id for matching the answer.
  g_ReqId = MakeRequestId(&m_reqCounter, kIntervalStatOwner);
  lastReqId = g_ReqId;
  if (IsTodayDay(day)) {
    g_ReqTag = kTagTodayTicks;
    g_HqProtocol->ReqTicks(s, first, kIntervalPageTicks, 1);
  } else {
    g_ReqTag = kTagHistoryTicks;
    g_HqProtocol->ReqHistoryTicks(s, dayDate[day], first, kIntervalPageTicks);
  }
}

void CZstIntervalStatDlg::LoadDays(int i) {
  security_record* s = Security();
  if (!s) {
    finished = 1;
    return;
  }
  for (; i <= earlierDay; ++i) {
    // Days already complete are skipped, so the loop can be entered again from OnHqAnswer without
    // adding their ticks to stats twice.
    if (dayLoaded[i]) continue;
    // The loading date has to be stored first, because ShownDateOfDay falls back to dayDate[i].
    dayDate[i] = DateOfDay(i);
    dayShownDate[i] = ShownDateOfDay(i);
    currentDay = i;
    // One request is open at a time: the loop leaves here, and OnHqAnswer resumes it with the next
    // day once this one is complete.
    if (IsTodayDay(i)) {
      Request(i, 0);
      return;
    }
    // The first call passes no buffer and only learns the count. The second must return that same
    // count; otherwise the vector is cleared and the day is requested from the server like an
    // uncached one.
    const int n = ReadHistTickCache(s, dayDate[i], nullptr, 0);
    std::vector<tick_record> t;
    if (n > 0 && n <= kMaxDayTicks) {
      t.resize((std::size_t)n);
      if (ReadHistTickCache(s, dayDate[i], t.data(), n) != n) t.clear();
    }
    if (t.empty()) {
      Request(i, 0);
      return;
    }
    dayTicks[i] = std::move(t);
    stats.AddRange(i, dayShownDate[i], dayTicks[i].data(), (int)dayTicks[i].size());
    dayLoaded[i] = 1;
    if (i == earlierDay) UpdateDisplay();
  }
  finished = 1;
}

void CZstIntervalStatDlg::OnHqAnswer(int connection) {
  // Drops answers after loading has ended, from another connection, or to a request that a newer
  // one has replaced.
  if (finished || connection != 0 || g_HqAnswerHeader.req_id != lastReqId) return;
  security_record* s = Security();
  if (!s || !g_HqProtocol) return;
  const int day = currentDay;
  std::vector<tick_record>& held = dayTicks[day];
  std::vector<tick_record> page((std::size_t)kIntervalPageTicks + 10);
  int n = 0;
  if (g_HqAnswerHeader.tag == kTagHistoryTicks) {
    int value = 0;
    n = g_HqProtocol->ParseHistoryTicks(s, page.data(), kIntervalPageTicks, &value);
  } else if (g_HqAnswerHeader.tag == kTagTodayTicks) {
    n = g_HqProtocol->ParseTicks(s, page.data(), kIntervalPageTicks, 0);
  } else {
    return;
  }
  n = std::clamp(n, 0, kIntervalPageTicks);
  // An empty page means the day has no more ticks. A page that would pass the limit also ends the
  // day and is discarded: 59,900 held plus 200 would make 60,100, above 60,000.
  const bool full = (int)held.size() + n > kMaxDayTicks;
  if (n == 0 || full) {
    // The day is complete (a day that would hold more than any real one ends here, uncached).
    dayLoaded[day] = 1;
    // Only a day that ran to its empty page is cached. The running day is left out because it can
    // still grow, and a day cut off at the limit because it is incomplete.
    if (!full && !IsTodayDay(day) && dayDate[day] > 0 && stockNo >= 0 && !held.empty())
      WriteHistTickCache(s, dayDate[day], held.data(), (int)held.size());
    if (day < earlierDay) LoadDays(day + 1);
    else finished = 1;
    UpdateDisplay();
    return;
  }
  // Only the new page is added to the totals, since the earlier pages are already in them.
  stats.AddRange(day, dayShownDate[day], page.data(), n);
  // Later pages reach further back in the day, so each goes in front of what is held. That keeps
  // front() the earliest tick, which the test below needs.
  held.insert(held.begin(), page.begin(), page.begin() + n);
  UpdateDisplay();
  // This day was not read to its end, so it is neither marked as loaded nor written to the cache.
  if (day == earlierDay && held.front().time < startMinute) {
    finished = 1;   // the earlier day reaches back before the start: enough
    return;
  }
  Request(day, (int)held.size());
}

void CZstIntervalStatDlg::SetBoxesVisible(bool on) {
  for (int i = 0; i < IS_BOX_COUNT; ++i) {
    m_labels[i].ShowWindow(on ? SW_SHOW : SW_HIDE);
    m_boxes[i].ShowWindow(on ? SW_SHOW : SW_HIDE);
  }
}

void CZstIntervalStatDlg::UpdateDisplay() {
  security_record* s = Security();
  if (!s) return;
  SetWindowText(GbkToUtf8(Field(s->name, sizeof s->name)) + kTitleSuffix);
  trading_sessions ss{};
  GetSecuritySessions(s, &ss);
  const int open = ss.open1, close = LastClose(ss);
  // The upper bound is never below open, even when the sessions give no usable close; std::clamp
  // requires that order of its bounds.
  const int S = std::clamp(startMinute, open, std::max(open, close));
  const int E = std::clamp(endMinute, open, std::max(open, close));
  interval_display_input in;
  in.totals = &stats.Totals();
  in.decimals3 = Decimals(s) >= 3 ? 1 : 0;
  in.isIndex = IsIndex(s) ? 1 : 0;
  // dayShownDate is 0 until LoadDays reaches the day, so the date is worked out directly for the
  // first displays.
  in.startDate = dayShownDate[earlierDay] ? dayShownDate[earlierDay] : ShownDateOfDay(earlierDay);
  in.endDate = dayShownDate[laterDay] ? dayShownDate[laterDay] : ShownDateOfDay(laterDay);
  in.startMinute = S;
  in.endMinute = E;
  // Over several days the time is the rest of the first day, the full days between and the start
  // of the last. With 240 minutes a day, 200 elapsed at the start, 30 at the end and one day
  // between, that is 40 + 240 + 30 = 310.
  const int total = Elapsed(ss, close);
  if (earlierDay == laterDay) in.minutes = std::max(0, Elapsed(ss, E) - Elapsed(ss, S));
  else in.minutes = (total - Elapsed(ss, S)) + (earlierDay - laterDay - 1) * total + Elapsed(ss, E);
  FormatIntervalBoxes(in, texts);
  const int t = tab.GetCurSel();
  // The list is refilled where it is seen; hidden it waits for its tab.
  if (t == 1) FillBigList();
  else m_listStale = true;
  if (t == 2) {
    // No erase is asked for, because WM_PAINT covers the whole rectangle with a finished bitmap;
    // erasing first would flicker on each page that arrives.
    InvalidateRect(&chartRect, FALSE);
    return;
  }
  if (t != 0) return;
  const std::vector<interval_pie_slice> slices = IntervalPieSlices(stats.Totals(), in.isIndex);
  pie.RemoveAllSlices();
  if (slices.empty()) {
    pie.ShowWindow(SW_HIDE);
  } else {
    for (const interval_pie_slice& p : slices) pie.AddSlice(p.colour, 0xFFFFFF, p.angle, p.label);
    pie.ShowWindow(SW_SHOW);
  }
  for (int i = 0; i < IS_BOX_COUNT; ++i) m_boxes[i].SetText(texts[i]);
}

void CZstIntervalStatDlg::FillBigList() {
  security_record* s = Security();
  m_listStale = false;
  list.DeleteAllItems();
  listOrder.clear();
  if (!s) return;
  const int dec3 = Decimals(s) >= 3 ? 1 : 0;
  const std::vector<tick_record>& big = stats.BigTicks();
  const std::vector<int>& dates = stats.BigDates();
  for (std::size_t k = 0; k < big.size() && k < dates.size(); ++k) {
    std::string cells[5];
    IntervalBigRow(big[k], dates[k], dec3, cells);
    // Value 0 takes the red up arrow, 1 the green down arrow and anything else the neutral dash.
    const int image = big[k].value == 0 ? 0 : big[k].value == 1 ? 1 : 2;
    const int row = list.InsertItem((int)k, cells[0], image);
    if (row < 0) continue;
    for (int c = 1; c < 5; ++c) list.SetItemText(row, c, cells[c]);
    // The item data holds the index into BigTicks. It stays with the row through sorting, so
    // SortList can find the row's texts and rebuild listOrder.
    list.SetItemData(row, k);
    listOrder.push_back((int)k);
  }
}

void CZstIntervalStatDlg::SortList(int column) {
  if (column < 0 || column > 4) return;
  // Ticks that arrived while the list was hidden are not in it yet, so it is refilled before its
  // rows are put in order.
  if (m_listStale) FillBigList();
  // The state starts as column 4 ascending, so a first click on the time column turns it to
  // descending, while another column starts ascending.
  if (column == sortColumn) sortAscending = !sortAscending;
  else {
    sortColumn = column;
    sortAscending = 1;
  }
  security_record* s = Security();
  if (!s) return;
  const int dec3 = Decimals(s) >= 3 ? 1 : 0;
  // The callback captures nothing and gets its data through the pointer argument. The row texts
  // are formatted once here instead of in each comparison, and are indexed by the item data of the
  // two rows.
  struct ctx {
    std::vector<std::array<std::string, 5>> rows;
    int col, asc;
  } c;
  c.col = column;
  c.asc = sortAscending;
  const std::vector<tick_record>& big = stats.BigTicks();
  const std::vector<int>& dates = stats.BigDates();
  c.rows.resize(big.size());
  for (std::size_t k = 0; k < big.size() && k < dates.size(); ++k) IntervalBigRow(big[k], dates[k], dec3, c.rows[k].data());
  list.SortItems(
      [](LPARAM a, LPARAM b, LPARAM p) {
        const ctx& x = *reinterpret_cast<const ctx*>(p);
        if ((std::size_t)a >= x.rows.size() || (std::size_t)b >= x.rows.size()) return 0;
        const int r = CompareIntervalRows(x.rows[(std::size_t)a].data(), x.rows[(std::size_t)b].data(), x.col);
        return x.asc ? r : -r;
      },
      reinterpret_cast<LPARAM>(&c));
  listOrder.clear();
  for (int i = 0; i < list.GetItemCount(); ++i) listOrder.push_back((int)list.GetItemData(i));
}

void CZstIntervalStatDlg::OnSetThreshold() {
  BOOL ok = FALSE;
  const int v = GetDlgItemInt(IDC_BIGVOL, &ok);
  // A refused entry changes only the edit box; g_BigVol and the list keep the old threshold until
  // the button is pressed again.
  if (!ok || v < kBigVolMin) {
    AppMessageBox(GetSafeHwnd(), "门限值必须大于10!", MB_ICONERROR);
    bigVolEdit.SetText("10");
    return;
  }
  if (v == g_BigVol && v == stats.Threshold()) return;
  g_BigVol = v;
  if (g_BigVolChanged) g_BigVolChanged(v);
  // The new threshold must be in stats before RetakeLarge picks the large trades again from the
  // ticks held in dayTicks. Nothing is requested again, which is why those ticks are kept until
  // the dialog closes.
  stats.SetThreshold(v);
  stats.RetakeLarge(dayTicks, dayShownDate, kIntervalDays);
  UpdateDisplay();
}

void CZstIntervalStatDlg::ShowTab(int t) {
  InvalidateRect(&chartRect, TRUE);   // the chart of tab 2 does not stay behind the others
  if (t == 0) {
    SetBoxesVisible(true);
    list.ShowWindow(SW_HIDE);
    // UpdateDisplay fills the boxes and the pie only while tab 0 is selected, so they may be out
    // of date and are refreshed on return.
    UpdateDisplay();
  } else if (t == 1) {
    SetBoxesVisible(false);
    pie.ShowWindow(SW_HIDE);
    if (m_listStale) FillBigList();
    list.ShowWindow(SW_SHOW);
  } else {
    SetBoxesVisible(false);
    pie.ShowWindow(SW_HIDE);
    list.ShowWindow(SW_HIDE);
    InvalidateRect(&chartRect, FALSE);
  }
}

void CZstIntervalStatDlg::ExportBigTrades() {
  security_record* s = Security();
  if (!s) return;
  const std::string code = Field(s->code, sizeof s->code);
  int kind = 0;
  std::string path;
  if (!PageServices().runExportDialog || PageServices().runExportDialog(code, &kind, &path) != IDOK || path.empty())
    return;
  if (kind == 2) {
    AppMessageBox(GetSafeHwnd(), "不可导出为图片!", MB_ICONWARNING);
    return;
  }
  const std::string text = IntervalExportText(GbkToUtf8(Field(s->name, sizeof s->name)), code, stats.BigTicks(),
                                              stats.BigDates(), Decimals(s) >= 3 ? 1 : 0);
  // Cleared first because successful calls do not reset errno; a value left from earlier would
  // otherwise appear as the reason. It is copied right after the failure, before other calls can
  // change it.
  errno = 0;
  if (!WriteFileAtomic(path, text)) {
    const int e = errno;
    AppMessageBox(GetSafeHwnd(), (std::string("文件创建错误!\n") + (e ? std::strerror(e) : "")).c_str(),
                  MB_ICONWARNING);
    return;
  }
  if (AppMessageBox(GetSafeHwnd(), "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    ShellOpen(path);   // the desktop's opener, the path as one argument
}

void CZstIntervalStatDlg::OnOK() {}

void CZstIntervalStatDlg::OnCancel() {
  const int t = tab.GetCurSel();
  if (t >= 0 && t <= 2) g_IntervalStatTab = t;
  // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
  for (auto& d : dayTicks) std::vector<tick_record>().swap(d);
  // From here on OnHqAnswer ignores an answer still under way, which would otherwise fill the
  // freed vectors again.
  finished = 1;
  if (g_IntervalStatWindowHook) g_IntervalStatWindowHook(nullptr);
  if (g_IntervalStatDlg == this) g_IntervalStatDlg = nullptr;
  EndDialog(IDCANCEL);
}

LRESULT CZstIntervalStatDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_HQ_ANSWER: OnHqAnswer((int)wParam); return 0;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (!h) break;
      if (h->idFrom == IDC_TAB && h->code == TCN_SELCHANGE) {
        ShowTab(tab.GetCurSel());
        return 0;
      }
      if (h->idFrom == IDC_LIST && h->code == LVN_COLUMNCLICK) {
        SortList(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return 0;
      }
      if (h->idFrom == IDC_LIST && h->code == NM_RCLICK) {
        CMenu menu;
        if (menu.LoadMenuDefinition("POPUP \"<BIG>\"\n  ITEM 34389 \"导出大单信息\"\nEND\n")) {
          POINT p{};
          GetCursorPos(&p);
          if (CMenu* sub = menu.GetSubMenu(0))
            if (sub->TrackPopupMenu(TPM_RETURNCMD, p.x, p.y, GetSafeHwnd()) == kExportCommand) ExportBigTrades();
        }
        return 0;
      }
      break;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_SET_BIGVOL && (HIWORD(wParam) == BN_CLICKED || lParam == 0)) {
        OnSetThreshold();
        return 0;
      }
      if (LOWORD(wParam) == kExportCommand) {
        ExportBigTrades();
        return 0;
      }
      break;
    case WM_PAINT:
      if (tab.GetCurSel() == 2) {
        CPaintDC dc(this);
        const int w = chartRect.right - chartRect.left, h = chartRect.bottom - chartRect.top;
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&dc, w, h);
        CBitmap* old = mem.SelectObject(&bmp);
        security_record* s = Security();
        if (s) DrawIntervalPriceVolume(&mem, w, h, stats.Levels(), IsIndex(s) ? 1 : 0, Decimals(s) >= 3 ? 1 : 0);
        dc.BitBlt(chartRect.left, chartRect.top, w, h, &mem, 0, 0, SRCCOPY);
        // The bitmap is destroyed before the memory DC, as it was declared later, and a bitmap
        // should not be selected into a DC when it is deleted.
        if (old) mem.SelectObject(old);
        return 0;
      }
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void DrawIntervalPriceVolume(CDC* dc, int width, int height, const std::map<std::int32_t, interval_price_level>& levels,
                             int isIndex, int decimals3) {
  if (!dc || width <= 0 || height <= 0) return;
  dc->FillSolidRect(0, 0, width, height, RGB(0xF0, 0xF0, 0xF0));
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* oldFont = dc->SelectObject(&font);
  dc->SetTextColor(0);
  dc->SetBkMode(TRANSPARENT);
  RECT plot{48, 4, width - 10, height - 4};
  if (plot.right <= plot.left || plot.bottom <= plot.top) {
    // The local font must leave the DC before it is destroyed, so each return after its selection
    // puts the old one back.
    if (oldFont) dc->SelectObject(oldFont);
    return;
  }
  CBrush frame(0xC8C8C8);
  dc->FrameRect(&plot, &frame);
  plot.left += 1;
  plot.top += 1;
  plot.right -= 1;
  plot.bottom -= 1;
  const int n = (int)levels.size();
  if (n == 0 || plot.right <= plot.left || plot.bottom <= plot.top) {
    if (oldFont) dc->SelectObject(oldFont);
    return;
  }
  double maxVol = 0, maxBuy = 0, maxSell = 0;
  for (const auto& [p, l] : levels) {
    maxVol = std::max(maxVol, l.volume);
    maxBuy = std::max(maxBuy, l.buyVolume);
    maxSell = std::max(maxSell, l.sellVolume);
  }
  const double plotW = plot.right - plot.left, plotH = plot.bottom - plot.top;
  const double h = plotH / n;
  double xs = 0, zero = plot.left;
  if (isIndex) xs = maxVol > 0 ? plotW / maxVol : 0;
  else {
    // Both sides share one scale, so their widths compare directly. In a plot 300 wide with a
    // largest buy of 200 and a largest sell of 100, xs is 1 and the zero line lies 200 from the
    // left edge.
    xs = maxBuy + maxSell > 0 ? plotW / (maxBuy + maxSell) : 0;
    zero = plot.left + maxBuy * xs;
  }
  auto bar = [&](double l, double t, double r, double b, COLORREF from, COLORREF to) {
    RECT rc{(int)(l + 0.5), (int)(t + 0.5), (int)(r + 0.5), (int)(b + 0.5)};
    // Rounding can leave no height at all; the bar then gets one pixel row. Tall rows are trimmed
    // equally at both ends to about 20 pixels, so 30 becomes 20.
    if (rc.bottom <= rc.top) rc.top = rc.bottom - 1;
    const int hh = rc.bottom - rc.top;
    if (hh > 20) {
      rc.top += (hh - 20) / 2;
      rc.bottom -= (hh - 20) / 2;
    }
    if (rc.right <= rc.left) return;
    g_GdiHelper.GradientFillRect(dc, rc, from, to, FALSE);
  };
  double prevTop = plot.bottom;
  int lastDrawn = plot.bottom;
  int k = 0;
  for (const auto& [p, l] : levels) {
    const double y = plot.bottom - (k + 1) * h;
    // With more levels than pixel rows, a level is drawn only when it reaches a row not used yet.
    // With h = 0.5 and the bottom at 100, the first level rounds to 100 and is skipped, the second
    // gives 99 and is drawn, and so on for every second level.
    bool draw = h >= 1;
    if (!draw && (int)(y + 0.5) <= lastDrawn - 1) {
      draw = true;
      lastDrawn -= 1;
    }
    if (draw) {
      if (isIndex) bar(plot.left, y, plot.left + l.volume * xs, prevTop, 0xFF0000, 0xB40000);
      else {
        if (l.buyVolume > 0) bar(zero - l.buyVolume * xs, y, zero, prevTop, 0x2828FF, 0x0000D2);
        if (l.sellVolume > 0) bar(zero, y, zero + l.sellVolume * xs, prevTop, 0x00FF00, 0x00B400);
      }
    }
    prevTop = y;
    ++k;
  }
  const std::vector<std::string> labels = IntervalPriceLabels(levels, (int)plotH, decimals3);
  const int nl = (int)labels.size();
  for (int j = 0; j < nl; ++j) {
    // The last label starts 10 rows above the bottom so that it stays inside the plot. A single
    // label goes to the top, which also avoids dividing by nl - 1 = 0.
    const int top = nl > 1 ? plot.top + (int)((plotH - 10) * j / (nl - 1)) : plot.top;
    RECT r{3, top, 44, top + 10};
    dc->DrawText(labels[(size_t)j], &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  }
  if (oldFont) dc->SelectObject(oldFont);
}

std::vector<std::string> IntervalPriceLabels(const std::map<std::int32_t, interval_price_level>& levels, int plotHeight,
                                             int decimals3) {
  std::vector<std::string> out;
  if (levels.empty()) return out;
  // The extremes come from the levels themselves: a fixed starting minimum
  // would cut every price above it.
  const std::int32_t minPrice = levels.begin()->first, maxPrice = levels.rbegin()->first;
  if (maxPrice == minPrice) return out;
  const double range = (maxPrice - minPrice) * 0.001;
  int n = plotHeight / 10;
  if (n < 1) return out;
  // The small addend keeps the divisor above 0 when n is 1; the huge step that results is
  // harmless, as only j = 0 is printed.
  double step = range / (n - 1 + 0.001);
  const double unit = decimals3 ? 0.001 : 0.01;
  if (step < unit) {
    step = unit;
    // Rounds the number of units and adds one for the second end. Prices 10000 to 10050 span 0.05,
    // so with a unit of 0.01 this gives 6 labels, 10.05 down to 10.00.
    n = (int)(range / unit + 1.5);
  }
  // If that same span has just 4 levels, the step becomes 0.05 / 3.001 and the labels are 10.05,
  // 10.03, 10.02 and 10.00.
  if (n > (int)levels.size()) {
    n = (int)levels.size();
    step = range / (n - 1 + 0.001);
  }
  for (int j = 0; j < n; ++j) {
    char buf[32];
    std::snprintf(buf, sizeof buf, decimals3 ? "%5.3f" : "%5.2f", maxPrice * 0.001 - j * step);
    out.emplace_back(buf);
  }
  return out;
}
