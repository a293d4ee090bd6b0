// The analysis chart's data window (the strings of the bar under the cursor
// and the floating window that shows them), the cursor record for the
// companion panels, the text export of the bars and formula values, the tab
// bar of indicators and templates, and the settings one chart hands to the
// next.
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/format.h"
#include "common/globals.h"
#include "controls/switch_ex.h"
#include "controls/tip_ctrl.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "common/state/look_settings.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/point_info_dlg.h"
#include "data/draw_line_store.h"

// Turns the bar under the cursor into display strings, exports bars and formula values as text,
// fills the tab bar and carries settings from one chart to the next. FillDataWindow writes the
// single shared g_FxtDataWindow, so the strings belong to whichever chart filled it last.
// CloseDataWindow saves the floating window's place in globals, and OpenDataWindow reads it from
// them. ReleaseInteract ends a chart's use of this code: it closes the window and deletes the
// controls. For chart 0 outside a layout it also saves the tab mode and signal formula names that
// LoadSharedSettings and RestoreSignalFormulas read back.
fxt_overlay_settings g_FxtOverlays;
int g_FxtShowInfoDlg = 1;
int g_FxtShowTab = 0;
int g_FxtActTogether = 1;
int g_FxtLocalData = 0;
int g_FxtLightning = 0;
int g_FxtTabMode = 0;
// Rows packed one after another: the row for n windows starts at n * (n - 1) / 2, so three windows
// use elements 3 to 5. The 144 elements have room for rows up to n = 16, which end at element 135.
float g_FxtWindowRatios[144] = {};
// At most 13 GBK bytes and a NUL. An empty name means that no such formula was shown.
char g_FxtSystemName[14] = {};
char g_FxtColorKName[14] = {};
int g_FxtInfoDlgX = 600, g_FxtInfoDlgY = 500, g_FxtInfoDlgMinimised = 0;
fxt_data_window g_FxtDataWindow;
std::function<std::vector<std::string>()> g_FxtTemplateNames;

namespace {

bool Missing(float v) { return IsZeltarMissing(v) || !std::isfinite(v); }
// Bars of these periods carry a yyyymmdd date. The others pack month-day and minute of the day
// into the same field, without a year.
bool IsDayBased(int p) { return p == 4 || p == 5 || p == 6 || p == 9 || p == 10 || p == 11; }

template <typename... A>
std::string Fmt(const char* f, A... a) {
  // Text beyond 511 bytes is cut by snprintf, which still terminates it.
  char buf[512];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

std::string Trim(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  const std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

bool IsGapBar(const bar_record& b) {
  // A gap is recognised by its raw bytes, before any field is read: one byte other than 0x7A makes
  // it a real bar.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&b);
  for (std::size_t i = 0; i < sizeof b; ++i)
    if (p[i] != 0x7A) return false;
  return true;
}

// The last 32-bit word of a bar as f32 (the settlement price of futures-like records).
float LastWord(const bar_record& b) {
  // Copied bytewise because the record declares these four bytes as something else; the record
  // must be at least 32 bytes long.
  float v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&b) + 28, 4);
  return v;
}

std::string PriceText(double v, int dec) {
  // The width of 9 only pads, and Trim takes the padding off again: 12.5 with two decimals becomes
  // "12.50". Any count other than 2 or 3 gives one decimal.
  return Trim(Fmt(dec == 2 ? "%9.2f" : dec == 3 ? "%9.3f" : "%9.1f", v));
}

}  // namespace

// ---- data window ----------------------------------------------------------------

double CFxtUnit::ReferencePrice(int i) const {
  // The price that changes are measured against; 0 means there is none, and callers test for more
  // than 0.0001 before dividing by it.
  if (!security || i < 0 || i >= m_barCount) return 0;
  const bar_record* b = Bars();
  const bool futures = market >= 2 && security->category == 3;
  if (i > 0) {
    // Daily futures bars are measured against the previous settlement price. Without one, the
    // previous close is used like everywhere else, and without that the bar's own open.
    if (futures && m_period == kPeriodDay && LastWord(b[i - 1]) > 0.0001f) return LastWord(b[i - 1]);
    if (b[i - 1].close > 0.0001f) return b[i - 1].close;
    return b[i].open;
  }
  // The first loaded bar has no predecessor. The quote's previous close fits it only if the bar is
  // of the current list date.
  if (IsDayBased(m_period) && b[i].date == g_ListDate) return security->prev_close;
  return 0;
}

void CFxtUnit::FillDataWindow(int i) {
  fxt_data_window& d = g_FxtDataWindow;
  // A bad index leaves the strings of the last call standing.
  if (!security || i < 0 || i >= m_barCount) return;
  const bar_record& b = Bars()[i];
  const bool ext = market >= 2 || isExtended;
  const bool futures = ext && security->category == 3;
  const int dec = GetPriceDecimals(security);
  int year = b.date / 10000;
  if (IsDayBased(m_period)) {
    // 20240315 splits into 2024, 20240315 / 100 % 100 = 3 and 20240315 % 100 = 15.
    d.time = Fmt("%02d/%02d/%02d/%s", b.date / 10000, b.date / 100 % 100, b.date % 100, FxtWeekdayName(b.date));
  } else {
    // The minute counts from midnight: 570 gives 570 / 60 = 9 and 570 % 60 = 30, shown as 09:30.
    const int md = BarMonthDay(b.date), mi = BarMinute(b.date);
    d.time = Fmt("%d/%d/%02d:%02d", md / 100, md % 100, mi / 60, mi % 60);
    // Minute bars carry no year: count the year turns back from the last bar.
    year = g_ListDate / 10000;
    // Going back from the last bar, a month-day smaller than the one before it marks a new year:
    // 102 after 1231 takes one off. The last bar is taken to lie in the year of g_ListDate. Since
    // k stays above i, k - 1 is a valid index.
    for (int k = m_barCount - 1; k > i; --k)
      if (BarMonthDay(Bars()[k].date) < BarMonthDay(Bars()[k - 1].date)) --year;
  }
  const double v = m_cursorValue;
  // 123456 is shown as 12.346万 and 250000000 as 2.500亿. Negative values, however large, take this
  // first branch.
  if (v < 10000) d.value = Fmt("%9.3f", v);
  else if (v >= 100000000) d.value = Fmt("%9.3f亿", v * 1e-8);
  else d.value = Fmt("%9.3f万", v * 0.0001);
  // The name may fill its whole field without a NUL, hence strnlen.
  d.name = GbkToUtf8(std::string(security->name, strnlen(security->name, sizeof security->name)));
  d.open = PriceText(b.open, dec);
  d.high = PriceText(b.high, dec);
  d.low = PriceText(b.low, dec);
  d.close = PriceText(b.close, dec);
  // A missing or zero factor counts as 1, which keeps the divisions below defined.
  const float amountUnit = security->amount_factor > 0.0001f ? security->amount_factor : 1.f;
  const float volumeUnit = security->volume_unit > 0.0001f ? security->volume_unit : 1.f;
  d.amount = futures ? std::string() : Trim(FormatAmountFloat(b.amount / amountUnit));
  if (futures) {
    std::int32_t oi;
    // In futures records the four bytes of the amount field hold an integer, the open interest, so
    // the bits are copied and not converted from float. The amount string stays empty for them.
    std::memcpy(&oi, &b.amount, 4);
    d.openInterest = Trim(FormatVolumeText(oi));
  }
  // The order of the tests matters: extended markets are sorted out before the index and stock
  // cases. An index has a volume text only in day-based periods.
  if (ext) d.volume = Trim(FormatVolumeText((std::int32_t)(b.volume / volumeUnit)));
  else if (isIndex) d.volume = IsDayBased(m_period) ? Fmt("%.1f万", b.volume * 0.0001) : std::string();
  else if (IsIndexOrStockType(security->market, security->code)) d.volume = Fmt("%.1f", b.volume / volumeUnit);
  else d.volume = Fmt("%u", (unsigned)b.volume);
  // Capital stays 0 for extended markets, indexes and a missing stock table; the tests for more
  // than 1 below then leave turnover and capital empty.
  float capital = 0, second = 0;
  if (!ext && !isIndex && g_StockTable) {
    // The share capital is looked up by full date, so minute bars need the year counted above:
    // 2024 * 10000 + 315 = 20240315.
    const int date = IsDayBased(m_period) ? b.date : year * 10000 + BarMonthDay(b.date);
    g_StockTable->GetShareCapital(security, date, &capital, &second, security->float_shares, 0);
  }
  // For futures the turnover field carries the settlement price; RefreshDataWindow changes the
  // label to match.
  if (futures) d.turnover = PriceText(LastWord(b), dec);
  else if (ext || isIndex) d.turnover.clear();
  else if (capital > 1) d.turnover = Trim(Fmt("%6.2f%%", (double)CalcTurnoverRate(security, b.volume, capital, m_period)));
  else d.turnover.clear();
  d.capital = !ext && !isIndex && capital > 1 ? Trim(FormatWanAmount((std::int32_t)capital)) : std::string();
  const double r = ReferencePrice(i);
  // With a reference of 10.00, a close of 10.50, a high of 10.80 and a low of 9.90, the change is
  // 0.50, the percentage 5.00% and the amplitude 9.00%. Without a reference all three are empty,
  // and DrawPointInfoLine prints a dash for the percentage and the amplitude.
  if (r > 0.0001) {
    const double c = b.close - r;
    d.change = Trim(Fmt(dec == 3 ? "%6.3f" : dec == 2 ? "%6.2f" : "%6.1f", c));
    d.changePercent = Trim(Fmt("%6.2f%%", c * 100 / r));
    d.amplitude = Trim(Fmt("%6.2f%%", (b.high - b.low) * 100.0 / r));
  } else {
    d.change.clear();
    d.changePercent.clear();
    d.amplitude.clear();
  }
  d.reference = Fmt("%9.3f", r);
}

void CFxtUnit::DrawPointInfoLine(CDC* dc, int bar) {
  if (!dc || g_FxtPointInfo || !security || m_windowCount <= 0 || bar < 0 || bar >= m_barCount) return;
  const window_record& w = m_windows[0];
  // The strip filled below ends 29 pixels under the frame's top, so a lower title area would let
  // it run into the plot.
  if (w.plot.top - w.frame.top < 30) return;
  // This overwrites the shared strings, also for the floating window.
  FillDataWindow(bar);
  const fxt_data_window& d = g_FxtDataWindow;
  const bar_record& b = Bars()[bar];
  const double r = ReferencePrice(bar);
  auto colourOf = [&](double v) {
    // No reference, or a price within 0.00001 of it, gives the neutral colour.
    if (r <= 0.0001 || std::fabs(v - r) < 0.00001) return g_Colors[5];
    return v > r ? g_Colors[3] : g_Colors[6];
  };
  RECT strip{w.frame.left + 1, w.frame.top + 15, w.frame.right, w.frame.top + 29};
  // The strip is cleared first because the previous bar's text may have been longer.
  dc->FillSolidRect(&strip, g_Colors[0]);
  int x = w.frame.left + 2;
  const int y = w.frame.top + 16;
  auto put = [&](const std::string& t, COLORREF c) {
    dc->SetTextColor(c);
    dc->TextOut(x, y, t);
    // Each text starts 3 pixels after the measured end of the one before, so the order of the
    // calls is the order on screen.
    x += dc->GetTextExtent(t).cx + 3;
  };
  put(d.time, g_Colors[9]);
  put("开" + d.open, colourOf(b.open));
  put("高" + d.high, colourOf(b.high));
  put("低" + d.low, colourOf(b.low));
  put("收" + d.close, colourOf(b.close));
  put("量" + d.volume, g_Colors[9]);
  if (!d.amount.empty()) put("额" + d.amount, g_Colors[9]);
  put(d.changePercent.empty() ? std::string("幅-") : "幅" + d.changePercent + "(" + d.change + ")", colourOf(b.close));
  put(d.amplitude.empty() ? std::string("振-") : "振" + d.amplitude, g_Colors[9]);
  if (!d.turnover.empty()) put("换" + d.turnover, g_Colors[9]);
  if (!d.capital.empty()) put("流通" + d.capital, g_Colors[9]);
}

// Hands the chart's state to the companion panels through g_FxtCursorInfo. The bars are passed as
// a pointer, not copied, so readers depend on this chart's bar buffer staying in place.
void CFxtUnit::PublishCursor(int x, int bar) {
  fxt_cursor_info& c = g_FxtCursorInfo;
  c.owner = this;
  c.count = m_barCount;
  c.period = m_period;
  c.bars = m_barCount > 0 ? Bars() : nullptr;
  c.security = security;
  const window_record& w = m_windows[0];
  c.highY = ValueToY(0, w.shownMax, 0);
  c.lowY = ValueToY(0, w.shownMin, 0);
  // Without shown bars only the fields above are renewed; the cursor bar and the price range keep
  // their former values.
  if (m_barCount <= 0 || !m_barsShown) return;
  // -1 stands for no bar under the cursor, and closeY is then left as it was.
  c.cursorBar = std::clamp(bar, -1, m_barCount - 1);
  c.cursorX = x;
  if (c.cursorBar >= 0) c.closeY = ValueToY(0, Bars()[c.cursorBar].close, 0);
  // With overlays outside axis mode 3, the range starts from the main K-line's own extremes and is
  // widened by the other K-lines of window 0. In the other cases the window's shown range is taken
  // as it is.
  if (m_overlayCount > 0 && m_axisMode != 3 && m_head) {
    c.high = m_head->max;
    c.low = m_head->min;
    for (int s = 1; s < w.slotCount; ++s)
      if (w.slot[s] && w.slot[s]->kind == FXT_KIND_KLINE && std::fabs(w.slot[s]->max + 99999999.0) > 1) {
        c.high = std::max(c.high, w.slot[s]->max);
        c.low = std::min(c.low, w.slot[s]->min);
      }
  } else {
    c.high = w.shownMax;
    c.low = w.shownMin;
  }
}

CPointInfoDlg* CFxtUnit::OpenDataWindow() {
  if (!g_FxtShowInfoDlg) return nullptr;
  // One window per chart: a second call returns the open one. Null comes back when the window is
  // switched off, the chart has no owner or creation fails.
  if (m_dataWindow) return m_dataWindow;
  if (!owner) return nullptr;
  // Used when there is no primary screen to ask.
  int sw = 1280, sh = 800;
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    sw = s->geometry().width();
    sh = s->geometry().height();
  }
  const POINT p = FxtDataWindowPosition(g_FxtInfoDlgX, g_FxtInfoDlgY, sw, sh);
  g_FxtInfoDlgX = p.x;
  g_FxtInfoDlgY = p.y;
  auto* dlg = new CPointInfoDlg(owner);
  if (!dlg->CreateModeless(owner)) {
    // m_dataWindow is still null here, so a later call can try again.
    delete dlg;
    return nullptr;
  }
  RECT r;
  dlg->GetWindowRect(&r);
  // Only the position changes; width and height are those the dialog was created with.
  dlg->MoveWindow(p.x, p.y, r.right - r.left, r.bottom - r.top);
  dlg->ShowWindow(g_FxtInfoDlgMinimised ? SW_SHOWMINIMIZED : SW_SHOW);
  m_dataWindow = dlg;
  return dlg;
}

void CFxtUnit::CloseDataWindow() {
  if (!m_dataWindow) return;
  RECT r;
  // Place and state must be read before DestroyWindow, while the window still exists.
  m_dataWindow->GetWindowRect(&r);
  g_FxtInfoDlgX = r.left;
  g_FxtInfoDlgY = r.top;
  g_FxtInfoDlgMinimised = m_dataWindow->isMinimized() ? 1 : 0;
  m_dataWindow->DestroyWindow();
  delete m_dataWindow;
  // The null pointer lets OpenDataWindow create a new window.
  m_dataWindow = nullptr;
}

void CFxtUnit::RefreshDataWindow() {
  if (m_barCount <= 0) return;
  // The window may have been switched off since it was opened; this is where it then goes away.
  if (!g_FxtShowInfoDlg) {
    CloseDataWindow();
    return;
  }
  if (!m_dataWindow) return;
  const bool ext = market >= 2 || isExtended;
  if (CWnd* t = m_dataWindow->GetDlgItem(CPointInfoDlg::IDC_TURNOVER_LABEL)) {
    // The labels follow what FillDataWindow puts into the fields: the settlement price for
    // futures, nothing for other extended securities, the turnover rate otherwise.
    if (ext && security && security->category == 3) {
      t->SetWindowText("结算价");
      t->ShowWindow(SW_SHOW);
    } else if (ext) {
      t->ShowWindow(SW_HIDE);
    } else {
      t->SetWindowText("换手率");
      t->ShowWindow(SW_SHOW);
    }
  }
  if (CWnd* c = m_dataWindow->GetDlgItem(CPointInfoDlg::IDC_CAPITAL_LABEL)) c->ShowWindow(ext ? SW_HIDE : SW_SHOW);
  // SendMessage returns after the window has handled the message. This method does not fill the
  // strings itself.
  m_dataWindow->SendMessage(UM_POINT_INFO, 0, 0);
}

// ---- text export ------------------------------------------------------------------

int CFxtUnit::ExportText(const char* path) {
  // Builds the whole text in memory and writes it in one go; 1 when the file was committed, 0 when
  // nothing could be exported or written.
  if (!path || !security || !m_head) return 0;
  // The file is GBK: the column widths count GBK bytes.
  auto G = [](const char* utf8) { return Utf8ToGbk(utf8); };
  std::string out;
  auto put = [&](const std::string& s) {
    // Every lone line feed becomes CR LF.
    for (std::size_t i = 0; i < s.size(); ++i) {
      // The look back stays within one string, so a CR LF pair must be passed in a single call.
      if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
      out += s[i];
    }
  };
  const std::string name(security->name, strnlen(security->name, sizeof security->name));
  const std::string code(security->code, strnlen(security->code, sizeof security->code));
  put(Fmt("                  %s (%s)\n", name.c_str(), code.c_str()));
  put("\r\n");
  put(Fmt("%10s\t%8s\t%8s\t%8s\t%8s\t%15s\t", G("时间").c_str(), G("开盘").c_str(), G("最高").c_str(), G("最低").c_str(),
          G("收盘").c_str(), G("成交量").c_str()));
  for (formula_instance* f = m_head->next; f; f = f->next) {
    if (f->kind != FXT_KIND_INDEX) continue;
    tag_INDEXINFO* info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(0, (long)f->number) : nullptr;
    const std::string fn(f->name, strnlen(f->name, sizeof f->name));
    // The rows below use the same limit of 50 lines, which keeps headings and values of a formula
    // in step.
    for (int l = 0; l < f->lines && l < 50; ++l) {
      // 16 bytes are copied and the 17th stays NUL, as an engine name may fill its field.
      char ln[17] = {};
      if (info && l < info->lineCount) std::memcpy(ln, info->lines[l].name, 16);
      put(Fmt("%5s.%-6s\t", fn.c_str(), ln));
    }
  }
  put("\r\n");
  const bool days = IsDayBased(m_period);
  for (int i = 0; i < m_barCount; ++i) {
    const bar_record& b = Bars()[i];
    if (days) put(Fmt(" %04d/%02d/%02d\t", b.date / 10000, b.date / 100 % 100, b.date % 100));
    else {
      const int md = BarMonthDay(b.date), mi = BarMinute(b.date);
      put(Fmt(" %02d/%02d-%02d:%02d\t", md / 100, md % 100, mi / 60, mi % 60));
    }
    for (formula_instance* f = m_head; f; f = f->next) {
      if (f->kind == FXT_KIND_KLINE) {
        // Overlay bars are matched to the main bars by index, so a buffer shorter than the main
        // one counts as a gap too.
        if ((std::size_t)i >= f->barBuffer.size() || IsGapBar(f->barBuffer[(std::size_t)i])) {
          // An overlay without a bar on this date: blank columns.
          put(Fmt("%8s\t%8s\t%8s\t%8s\t%15s\t", " ", " ", " ", " ", " "));
          continue;
        }
        const bar_record& k = f->barBuffer[(std::size_t)i];
        put(Fmt("%8.3f\t%8.3f\t%8.3f\t%8.3f\t%15u\t", (double)k.open, (double)k.high, (double)k.low, (double)k.close,
                (unsigned)k.volume));
      } else if (f->kind == FXT_KIND_INDEX) {
        for (int l = 0; l < f->lines && l < 50; ++l) {
          const float* o = f->outputs[l];
          // A missing value still prints 11 blanks and a tab, so that later columns do not move
          // left.
          const bool there = o && i < f->capacity && !Missing(o[i]);
          put(there ? Fmt("%11.3f\t", (double)o[i]) : Fmt("%11s\t", " "));
        }
      }
    }
    put("\n");
  }
  CAtomicFile file;
  // Cleared so that an older error is not reported for this file, and saved after each step
  // because Abort may change it. A failure that sets no errno is shown as EIO.
  errno = 0;
  bool ok = file.Open(path);
  int saved = errno;
  if (ok) {
    ok = file.Write(out.data(), out.size()) && file.Commit();
    saved = errno;
  }
  if (!ok) {
    file.Abort();
    const std::string reason = std::strerror(saved ? saved : EIO);
    AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, ("文件创建错误!\n" + reason).c_str(), MB_ICONWARNING);
    return 0;
  }
  return 1;
}

// ---- tab bar ------------------------------------------------------------------------

std::vector<fxt_tab_item> CFxtUnit::TabItems(int mode) {
  std::vector<fxt_tab_item> items;
  if (mode == 0) {
    // This tab is there in any case, so a list of one item means no indicators; FillIndicatorTabs
    // relies on that.
    items.push_back({"全部", 33274, 0});
    for (int i = 0; i < g_OftenUseZbCount && i < 22; ++i) {
      const std::string& n = g_OftenUseZb[i];
      if (n.empty()) continue;
      // The list holds UTF-8 names and the engine wants GBK. A name the engine does not know is
      // looked up among the special charts, and one found in neither gets no tab.
      long number = g_CalcInterface ? g_CalcInterface->GetIndexNo(0, Utf8ToGbk(n).c_str()) : -1;
      if (number >= 0) {
        items.push_back({n, 1133, (int)number});
        continue;
      }
      for (int s = 0; s < g_SpecialChartCount; ++s)
        if (n == g_SpecialCharts[s].name) {
          items.push_back({n, 1134, s});
          break;
        }
    }
  } else {
    items.push_back({"管理", 34107, 0});
    items.push_back({"另存为", 34104, 0});
    const std::vector<std::string> names = g_FxtTemplateNames ? g_FxtTemplateNames() : std::vector<std::string>();
    // Template i gets command 34110 + i, so the third one sends 34112.
    for (std::size_t i = 0; i < names.size(); ++i) items.push_back({names[i], 34110 + (UINT)i, (int)i});
  }
  return items;
}

namespace {
// An indicator tab sends the chart message with the formula's number (the
// page relays it to its charts); the others are commands of the page.
void InsertTab(CSwitchEx* bar, int i, const fxt_tab_item& t) {
  if (t.command == 1133 || t.command == 1134) bar->InsertItem(i, t.text.c_str(), t.command, t.data, 0, 0, 0);
  else bar->InsertItem(i, t.text.c_str(), WM_COMMAND, (int)t.command, 0, 0, 0);
}
}  // namespace

void CFxtUnit::FillIndicatorTabs() {
  m_tabs = TabItems(0);
  // With only the first tab there is nothing to choose, and the bar is switched off for all charts
  // through the global.
  if (m_tabs.size() <= 1) g_FxtShowTab = 0;
  if (m_tabBar) {
    m_tabBar->DeleteAllItems();
    for (std::size_t i = 0; i < m_tabs.size(); ++i) InsertTab(m_tabBar, (int)i, m_tabs[i]);
  }
  SelectCurrentTab();
  if (m_tabBar) m_tabBar->ShowWindow(g_FxtShowTab ? SW_SHOW : SW_HIDE);
}

void CFxtUnit::FillTemplateTabs() {
  m_tabs = TabItems(1);
  if (m_tabBar) {
    m_tabBar->DeleteAllItems();
    for (std::size_t i = 0; i < m_tabs.size(); ++i) InsertTab(m_tabBar, (int)i, m_tabs[i]);
  }
  SelectCurrentTab();
  if (m_tabBar) m_tabBar->ShowWindow(g_FxtShowTab ? SW_SHOW : SW_HIDE);
}

void CFxtUnit::SelectCurrentTab() {
  if (!g_FxtShowTab) return;
  int sel = 0;
  if (m_tabMode == 0) {
    int w = m_activeWindow;
    // The main window or an index out of range falls back to the last window. Without windows w
    // becomes -1, which the loop condition catches.
    if (w <= 0 || w >= m_windowCount) w = m_windowCount - 1;
    const formula_instance* f = nullptr;
    for (int s = 0; w >= 0 && s < m_windows[w].slotCount && !f; ++s)
      if (m_windows[w].slot[s] && m_windows[w].slot[s]->kind == FXT_KIND_INDEX) f = m_windows[w].slot[s];
    if (f) {
      const std::string name = GbkToUtf8(std::string(f->name, strnlen(f->name, sizeof f->name))).substr(0, 50);
      // Both names are cut to 50 bytes before comparing. Without a match tab 0 stays selected;
      // with several the last one wins.
      for (std::size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].text.substr(0, 50) == name) sel = (int)i;
    }
  }
  m_tabSelected = sel;
  if (m_tabBar) m_tabBar->SetCurSel(sel);
}

void CFxtUnit::ArrangeTabBar() {
  // Once the switch exists, its selection overrides m_tabMode.
  if (m_tabSwitch) m_tabMode = std::clamp(m_tabSwitch->GetCurSel(), 0, 1);
  // Filling comes before the test of g_FxtShowTab, since FillIndicatorTabs may clear it.
  if (m_tabMode == 0) FillIndicatorTabs();
  else FillTemplateTabs();
  if (!owner) return;
  if (!g_FxtShowTab) {
    if (m_tabSwitch) m_tabSwitch->ShowWindow(SW_HIDE);
    if (m_tabBar) m_tabBar->ShowWindow(SW_HIDE);
    return;
  }
  if (!m_tabSwitch) {
    m_tabSwitch = new CSwitchEx(owner->GetSafeHwnd(), owner);
    m_tabSwitch->SetStyle(3);
    m_tabSwitch->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 18}, owner, 215);
    m_tabSwitch->InsertItem(0, "指标", 1159, 0, 0, 0, 0);
    m_tabSwitch->InsertItem(1, "模板", 1159, 1, 0, 0, 0);
    m_tabSwitch->SetCurSel(m_tabMode);
  }
  if (!m_tabBar) {
    m_tabBar = new CSwitchEx(owner->GetSafeHwnd(), owner);
    m_tabBar->SetStyle(2);
    m_tabBar->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 18}, owner, 214);
    // The fill above ran before this bar existed and only set m_tabs, so the new control has to be
    // filled now.
    if (m_tabMode == 0) FillIndicatorTabs();
    else FillTemplateTabs();
  }
  m_tabSwitch->SetWindowPos(nullptr, rect.left, rect.bottom, 60, 18, 0);
  // The bar lies just below the chart's rectangle, right of the 60 pixel switch; a chart narrower
  // than that gives width 0 and not a negative one.
  m_tabBar->SetWindowPos(nullptr, rect.left + 60, rect.bottom, std::max(0, RectWidth(rect) - 60), 18, 0);
  m_tabSwitch->ShowWindow(SW_SHOW);
  m_tabBar->ShowWindow(SW_SHOW);
}

// ---- settings handed from chart to chart -----------------------------------------

void CFxtUnit::LoadSharedSettings() {
  m_tabMode = std::clamp(g_FxtTabMode, 0, 1);
  LoadWindowRatios();
}

void CFxtUnit::SaveSharedSettings() {
  g_FxtTabMode = m_tabMode;
  // std::clamp needs a lower bound no greater than the upper one; with a page size of 10 both
  // become 20.
  if (m_barsShown && m_shownBars > 0)
    g_FxtScreenBars = std::clamp(m_shownBars, 20, std::max(20, g_BarPageSize));
}

int CFxtUnit::LoadWindowRatios() {
  // Element 0 is the ratio of the one-window arrangement; near 0 it means that no ratios were
  // saved, and the chart keeps its own.
  if (g_FxtWindowRatios[0] < 0.0001f) return 0;
  for (int n = 1; n <= kFxtMaxWindows; ++n)
    for (int i = 0; i < n; ++i) m_ratios[n][i] = g_FxtWindowRatios[n * (n - 1) / 2 + i];
  return 1;
}

void CFxtUnit::SaveWindowRatios() {
  // The index must match LoadWindowRatios: n = 2, i = 1 gives 2 * 1 / 2 + 1 = 2.
  for (int n = 1; n <= kFxtMaxWindows; ++n)
    for (int i = 0; i < n; ++i) g_FxtWindowRatios[n * (n - 1) / 2 + i] = (float)m_ratios[n][i];
}

void CFxtUnit::RememberSignalFormulas() {
  // Cleared first, so that a formula no longer shown is not restored later.
  std::memset(g_FxtSystemName, 0, sizeof g_FxtSystemName);
  std::memset(g_FxtColorKName, 0, sizeof g_FxtColorKName);
  const window_record& w = m_windows[0];
  for (int s = 0; s < w.slotCount; ++s) {
    const formula_instance* f = w.slot[s];
    if (!f || (f->kind != FXT_KIND_SYSTEM && f->kind != FXT_KIND_COLORK)) continue;
    char* dst = f->kind == FXT_KIND_SYSTEM ? g_FxtSystemName : g_FxtColorKName;
    // The first formula of each kind wins.
    if (dst[0]) continue;
    std::strncpy(dst, f->name, 13);
    // strncpy writes no NUL when the name has 13 bytes or more.
    dst[13] = 0;
  }
}

void CFxtUnit::RestoreSignalFormulas() {
  if (!g_CalcInterface || m_barCount <= 0) return;
  for (int group : {FXT_KIND_COLORK, FXT_KIND_SYSTEM}) {
    const char* name = group == FXT_KIND_COLORK ? g_FxtColorKName : g_FxtSystemName;
    if (!name[0]) continue;
    const long number = g_CalcInterface->GetIndexNo(group, name);
    // A remembered name the engine no longer knows is skipped without a message.
    if (number < 0 || !g_CalcInterface->GetIndexInfo(group, number)) continue;
    const window_record& w = m_windows[0];
    bool held = false;
    for (int s = 0; s < w.slotCount; ++s)
      held = held || (w.slot[s] && w.slot[s]->kind == group && w.slot[s]->number == number);
    // A formula that does not compile is refused there with its message.
    if (!held && !ShowSignalFormula(group, (int)number)) return;
  }
}

int CFxtUnit::UsesLocalDataOnly() const {
  // These two flags force local data in any period; the user's setting counts only for day-based
  // periods.
  if (isSz393 || isSz397) return 1;
  return IsDayBased(m_period) && g_FxtLocalData ? 1 : 0;
}

void CFxtUnit::ReleaseInteract() {
  RememberOverlays();
  CloseDataWindow();
  delete m_tabBar;
  // Pointers are set to null after each delete, so calling this twice does no harm to the
  // controls.
  m_tabBar = nullptr;
  delete m_tabSwitch;
  m_tabSwitch = nullptr;
  delete m_tipCtrl;
  m_tipCtrl = nullptr;
  // Only this chart writes the shared settings, so the others in a layout cannot overwrite them.
  if (unitIndex == 0 && !inLayout) {
    SaveSharedSettings();
    RememberSignalFormulas();
  }
}
