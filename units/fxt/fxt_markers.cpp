// The analysis chart's markers along the price window: capital changes,
// renames, diary entries and information mines (news titles of the
// information module, kept in the shared mine-title cache), the tip text of
// the point under the mouse, and the two interval marks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/tip_ctrl.h"
#include "data/stock_table.h"
#include "libs/pomrane/pomrane.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/fxt/fxt_unit.h"
#include "units/zst/mine_cache.h"

namespace {

// The mine titles of a whole history are asked with kind 1 and no dates.
constexpr int kMineRequestKind = 1;
// The cache key needs a date, and since the request covers the whole history, RequestMineTitles
// and OnMineTitles must both use this same constant or a stored answer is not found again.
constexpr int kMineCacheDate = 0;

// Counts the library's own missing-value mark as well as NaN and infinity as no value, so callers
// need one test before they format or compare a number.
bool Missing(float v) { return IsZeltarMissing(v) || !std::isfinite(v); }
// Tells the periods whose bars carry a plain yyyymmdd date. The bars of other periods pack month,
// day and minute into the date field, so comparing them with record dates would be meaningless.
bool IsDayBased(int p) { return p == 4 || p == 5 || p == 6 || p == 9 || p == 10 || p == 11; }

// The arguments go straight to snprintf, so a std::string has to be passed as c_str(), and each
// argument's type must fit its conversion.
template <typename... A>
std::string Fmt(const char* f, A... a) {
  // Output beyond 511 bytes is cut off. Tips that can grow, such as lists of records or titles,
  // are therefore joined from several calls.
  char buf[512];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// A fixed-size field may be filled to its last byte without a terminator, so the length is bounded
// by max before the bytes are converted.
std::string Gbk(const char* p, std::size_t max) { return GbkToUtf8(std::string(p, strnlen(p, max))); }

// Shared by the kinds whose four values are share counts in ten-thousands: tradable and total
// before the change, then tradable and total after it.
std::string CapitalText(const char* head, const gbbq_record& r) {
  // A date of 20240615 splits into 2024 by the division, 6 by 202406 % 100 and 15 by the last
  // remainder.
  const int y = r.date / 10000, m = r.date / 100 % 100, d = r.date % 100;
  return Fmt("%s:%04d/%02d/%02d\n上市前流通股本%5.3f万股\n上市前总股本%5.3f万股\n上市后流通股本%5.3f万股\n上市后总股本%5.3f万股",
             head, y, m, d, (double)r.v1, (double)r.v2, (double)r.v3, (double)r.v4);
}

}  // namespace

// The returned pointer refers to static text and must not be freed. A weekday outside 0 to 6 falls
// back to the first name instead of reading past the table.
const char* FxtWeekdayName(int date) {
  static const char* kNames[7] = {"日", "一", "二", "三", "四", "五", "六"};
  const int w = Weekday(date);
  return kNames[w >= 0 && w < 7 ? w : 0];
}

// The meaning of v1 to v4 changes with the record's kind, so each case picks its own fields. A
// kind without a case gives an empty string, which GetTipText takes as nothing to show.
std::string CapitalChangeText(const gbbq_record& r, bool cashPer100) {
  const int y = r.date / 10000, m = r.date / 100 % 100, d = r.date % 100;
  switch (r.kind) {
    case 1: {
      std::string t = Fmt("除权,除息:%04d/%02d/%02d", y, m, d);
      // With cashPer100 set, the stored amount is divided first: v1 = 250 is shown as 2.500. The
      // test on the next line still looks at the stored v1, not at the divided amount.
      const double cash = cashPer100 ? r.v1 / 100.0 : r.v1;
      // A single record can combine cash, a rights price, bonus shares and a rights ratio. The
      // small threshold leaves out the parts that are zero, so the tip lists just those that
      // apply.
      if (r.v1 > 0.0001f) t += Fmt("\n每10股派现金%5.3f元", cash);
      if (r.v2 > 0.0001f) t += Fmt("\n每股配股价%5.3f元", (double)r.v2);
      if (r.v3 > 0.0001f) t += Fmt("\n每10股送股比例%5.3f股", (double)r.v3);
      if (r.v4 > 0.0001f) t += Fmt("\n每10股配股比例%5.3f股", (double)r.v4);
      return t;
    }
    case 2: return CapitalText("送配股上市", r);
    case 3: return CapitalText("非流通股上市", r);
    case 5: return CapitalText("股本变化", r);
    case 6:
      // Here the price is in v2 and the amount in v3, unlike the share-count kinds, so CapitalText
      // cannot be used.
      return Fmt("增发新股:%04d/%02d/%02d\n增发价格%5.3f元\n增发额度%5.3f股", y, m, d, (double)r.v2, (double)r.v3);
    case 7: {
      return Fmt("回购:%04d/%02d/%02d\n回购前流通股本%5.3f万股\n回购前总股本%5.3f万股\n回购后流通股本%5.3f万股\n回购后总股本%5.3f万股",
                 y, m, d, (double)r.v1, (double)r.v2, (double)r.v3, (double)r.v4);
    }
    case 8: return CapitalText("增发新股上市", r);
    case 9: return CapitalText("转配股上市", r);
    case 10: return CapitalText("可转债上市", r);
    case 11: return Fmt("流通股扩股:%04d/%02d/%02d", y, m, d) + Fmt("\n扩股比例:%.3f倍", (double)r.v3);
    case 12: return Fmt("非流通股缩股:%04d/%02d/%02d", y, m, d) + Fmt("\n缩股比例:%.3f倍", (double)r.v3);
    // For the two warrant kinds v3 holds the number of warrants per ten shares and v1 the exercise
    // price.
    case 13:
      return Fmt("送认购权证:%04d/%02d/%02d", y, m, d) + Fmt("\n每10股送:%.3f份", (double)r.v3) +
             Fmt("\n行权价:%.3f", (double)r.v1);
    case 14:
      return Fmt("送认沽权证:%04d/%02d/%02d", y, m, d) + Fmt("\n每10股送:%.3f份", (double)r.v3) +
             Fmt("\n行权价:%.3f", (double)r.v1);
    default: return std::string();
  }
}

// ---- event markers ------------------------------------------------------------

namespace {

// A record belongs to bar j when the previous bar's date < its date <= bar
// j's date (bar 0: the same date).
bool Matches(const bar_record* bars, int j, int date) {
  // Bar 0 has no predecessor to bound the range, so an earlier record is dropped instead of piling
  // up on the first bar.
  if (j == 0) return date == bars[0].date;
  // The range is open on the left and closed on the right, so with ascending bars a date fits one
  // bar at most. With weekly bars dated 20240105 and 20240112, a record of 20240108 goes to the
  // second.
  return bars[j - 1].date < date && date <= bars[j].date;
}

// Capital changes and renames: output 0 = 1 on a bar with records, output 1
// the index of its first record. Records are in date order; each bar tries
// them from the last one matched.
template <typename R, typename DateOf>
void MarkByDate(formula_instance* f, const bar_record* bars, int n, const std::vector<R>& recs, DateOf dateOf) {
  // The caller has to allocate the outputs first; with too little capacity nothing is written.
  if (!f || !f->outputs[0] || !f->outputs[1] || f->capacity < n) return;
  std::fill(f->outputs[0], f->outputs[0] + n, 0.f);
  std::fill(f->outputs[1], f->outputs[1] + n, 0.f);
  // Staying on the matched record is enough, because its date no longer fits a later bar. With
  // records of June 1, June 1 and July 5, the June bar stores index 0, and the July bar starts at
  // 0, passes both and stores 2.
  std::size_t start = 0;
  for (int j = 0; j < n; ++j)
    for (std::size_t r = start; r < recs.size(); ++r)
      if (Matches(bars, j, dateOf(recs[r]))) {
        f->outputs[0][j] = 1.f;
        // Just the first index is kept. The tip walks on from it to find the other records of the
        // same bar.
        f->outputs[1][j] = (float)r;
        start = r;
        break;
      }
}

// Diary entries (oldest first): each bar tries them from the newest down to
// a lower bound that follows the last match; a date after the list date
// counts as the list date.
void MarkDiary(formula_instance* f, const bar_record* bars, int n, const std::vector<ext_ggbw_title>& recs) {
  if (!f || !f->outputs[0] || !f->outputs[1] || f->capacity < n) return;
  // Both outputs are cleared first, so a bar without an entry reads as unmarked even if an earlier
  // load had marked it.
  std::fill(f->outputs[0], f->outputs[0] + n, 0.f);
  std::fill(f->outputs[1], f->outputs[1] + n, 0.f);
  int lower = 0;
  for (int j = 0; j < n; ++j)
    for (int r = (int)recs.size() - 1; r >= lower; --r) {
      // Without this limit an entry written after the last trading day would match no bar. With a
      // list date of 20240607, an entry of 20240608 is treated as 20240607 and lands on that day's
      // bar.
      const int d = recs[(std::size_t)r].date > g_ListDate && g_ListDate > 0 ? g_ListDate : recs[(std::size_t)r].date;
      if (Matches(bars, j, d)) {
        // Because the search runs from the newest entry down, the latest of several entries on one
        // bar is the one stored.
        f->outputs[0][j] = 1.f;
        f->outputs[1][j] = (float)r;
        // The bound may still include entries already used. Their dates are not after this bar's
        // date, so they cannot match a later bar.
        lower = std::max(0, r - 1);
        break;
      }
    }
}

}  // namespace

void CFxtUnit::LoadEventMarks() {
  // The three lists are emptied before any early return, so a chart without a security cannot show
  // the records of the previous one.
  m_gbbq.clear();
  m_renames.clear();
  m_diary.clear();
  if (!security || !g_StockTable) return;
  std::vector<gbbq_record> g(500);
  const int n = g_StockTable->GetCapitalChanges(security, g.data(), (int)g.size(), 0);
  // The returned count is limited to the buffer's size; a negative result would otherwise turn
  // into a huge size in the cast.
  g.resize((std::size_t)std::clamp(n, 0, 500));
  // MarkByDate and the tip both rely on ascending dates. The stable sort keeps records of one day
  // in the order in which they were delivered.
  std::stable_sort(g.begin(), g.end(), [](const gbbq_record& a, const gbbq_record& b) { return a.date < b.date; });
  m_gbbq = std::move(g);
  std::vector<fxt_rename_record> p(100);
  // The table writes raw bytes into the vector, so fxt_rename_record must keep exactly the layout
  // that FindProfile delivers. The size passed is a number of records, not of bytes.
  const int np = g_StockTable->FindProfile(security, reinterpret_cast<char*>(p.data()), (int)p.size());
  p.resize((std::size_t)std::clamp(np, 0, 100));
  for (fxt_rename_record& r : p) {
    // Terminators are forced into the fixed text fields, because the bytes come from outside and
    // are later read as strings.
    r.oldName[8] = 0;
    r.reason[sizeof r.reason - 1] = 0;
  }
  std::stable_sort(p.begin(), p.end(), [](const fxt_rename_record& a, const fxt_rename_record& b) { return a.date < b.date; });
  m_renames = std::move(p);
  // Diary entries come from the information module. While it is not connected the list stays
  // empty, and the marker outputs are just cleared below.
  if (INFO_IsConnect()) {
    std::vector<ext_ggbw_title> d(100);
    char code[9] = {};
    // Six characters are copied into a zeroed buffer of nine, which leaves the code terminated.
    std::memcpy(code, security->code, 6);
    const int nd = INFO_GetGGBWTitle(security->market, code, d.data(), (short)d.size());
    d.resize((std::size_t)std::clamp(nd, 0, 100));
    for (ext_ggbw_title& e : d) e.text[sizeof e.text - 1] = 0;
    std::stable_sort(d.begin(), d.end(), [](const ext_ggbw_title& a, const ext_ggbw_title& b) { return a.date < b.date; });
    m_diary = std::move(d);
  }
  // The lists are kept even without bars; the marks need bars to be placed on, so this has to run
  // again once bars are there.
  if (m_barCount <= 0) return;
  const bool days = IsDayBased(m_period);
  window_record& w = m_windows[0];
  for (int s = 0; s < w.slotCount; ++s) {
    formula_instance* f = w.slot[s];
    // The marker kinds lie in one numeric range, from FXT_KIND_GBBQ to FXT_KIND_FC. The mine kind
    // inside that range is left out because BuildMineMarks fills it from its own titles.
    if (!f || f->kind < FXT_KIND_GBBQ || f->kind > FXT_KIND_FC || f->kind == FXT_KIND_THUNDER) continue;
    if (f->capacity < m_barCount || !f->outputs[0]) AllocOutputs(f, m_barCount);
    f->bars = m_barCount;
    // Clearing comes before the period test, so a change from daily to minute bars also removes
    // the old marks.
    for (int o = 0; o < f->lines && o < 50; ++o)
      if (f->outputs[o]) std::fill(f->outputs[o], f->outputs[o] + m_barCount, 0.f);
    if (!days) continue;
    if (f->kind == FXT_KIND_GBBQ) MarkByDate(f, Bars(), m_barCount, m_gbbq, [](const gbbq_record& r) { return r.date; });
    else if (f->kind == FXT_KIND_FC)
      MarkByDate(f, Bars(), m_barCount, m_renames, [](const fxt_rename_record& r) { return r.date; });
    else MarkDiary(f, Bars(), m_barCount, m_diary);
  }
}

// ---- information mines ------------------------------------------------------------

void CFxtUnit::RequestMineTitles() {
  // Old titles go first, so they cannot appear under another security. A cached answer is marked
  // at once; otherwise the request is sent and the answer comes back later through OnMineTitles.
  m_mineTitles.clear();
  if (!security || style > 100 || !INFO_IsConnect()) return;
  // Stock numbers from 0 to 5999 may be used as cache keys. Outside that range the cache is
  // neither read here nor written in OnMineTitles.
  if (stockNo >= 0 && stockNo < 6000 &&
      MineTitleCache().Get(stockNo, kMineRequestKind, kMineCacheDate, NowSeconds(), &m_mineTitles)) {
    BuildMineMarks();
    return;
  }
  char code[9] = {};
  std::memcpy(code, security->code, 6);
  long from = 0, to = 0;
  INFO_AskMineTitle(security->market, code, kMineRequestKind, &from, &to);
}

// Takes the answer to RequestMineTitles, stores it in the shared cache and rebuilds the marks. It
// returns 0 when the message does not concern this chart, and 1 after processing it.
int CFxtUnit::OnMineTitles(int code, int kind) {
  if (!security) return 0;
  // The message carries the code without its first two characters as a number: 600123 is compared
  // as 123. A code of 0 is accepted for whichever security is shown.
  if (code != 0 && (code != std::atoi(security->code + 2) || kind != 1)) return 0;
  if (!INFO_IsConnect()) return 0;
  const int n = INFO_GetMineNum();
  if (n > 0) {
    std::vector<ext_info_title> t((std::size_t)n);
    // The count is passed as a short, so it is limited to 32767 before the cast to keep it from
    // turning negative.
    const int got = INFO_GetMineTitle((short)std::min(n, 32767), t.data());
    t.resize((std::size_t)std::clamp(got, 0, n));
    for (ext_info_title& e : t) e.text[sizeof e.text - 1] = 0;
    // An answer to another kind of request is not ours.
    if (t.empty() || t[0].kind != CMineTitleCache::AnswerKind(kMineRequestKind)) t.clear();
    // This runs when titles were announced. With a count of zero the list stays as it was, and
    // that list is what goes into the cache below.
    m_mineTitles = std::move(t);
  }
  if (stockNo >= 0 && stockNo < 6000)
    MineTitleCache().Put(stockNo, kMineRequestKind, kMineCacheDate, NowSeconds(), m_mineTitles.data(),
                         (int)m_mineTitles.size());
  BuildMineMarks();
  return 1;
}

// Fills three outputs for each mine formula of the main window: 1 on a marked bar, the index of
// the bar's first title, and the number of its titles. The walk needs titles sorted from newest to
// oldest.
void CFxtUnit::BuildMineMarks() {
  if (style > 100) return;
  if (g_FxtActTogether) ShowMinePane(0, 0, -1);
  if (m_mineTitles.empty() || m_barCount <= 0) return;
  window_record& w = m_windows[0];
  const int count = (int)m_mineTitles.size();
  for (int s = 0; s < w.slotCount; ++s) {
    formula_instance* f = w.slot[s];
    if (!f || f->kind != FXT_KIND_THUNDER) continue;
    // Output 2 is checked as well, because this kind uses three outputs where the other markers
    // use two.
    if (f->capacity < m_barCount || !f->outputs[0] || !f->outputs[2]) AllocOutputs(f, m_barCount);
    f->bars = m_barCount;
    for (int o = 0; o < 3; ++o) std::fill(f->outputs[o], f->outputs[o] + m_barCount, 0.f);
    if (!IsDayBased(m_period)) continue;
    int t = 0;
    // The title index t moves on across bars and is never reset, so each title is counted at most
    // once. Titles older than bar 0 stay unassigned.
    for (int i = m_barCount - 1; i >= 0 && t < count; --i) {
      bool first = true;
      // A title goes to the latest bar dated no later than itself, the opposite direction from
      // Matches. With bars of 20240607 and 20240610, a title of 20240609 is marked on 20240607,
      // and one newer than the last bar goes on the last bar.
      while (t < count && m_mineTitles[(std::size_t)t].date >= Bars()[i].date) {
        if (first) {
          f->outputs[0][i] = 1.f;
          f->outputs[1][i] = (float)t;
          first = false;
        }
        f->outputs[2][i] += 1.f;
        ++t;
      }
    }
  }
  m_rangesDirty = 1;
}

void CFxtUnit::ShowMinePane(int showTitles, int showMemo, int index) {
  if (!security) return;
  // The pane callback is optional and is tested before use. Pane 4 is opened for the titles and
  // pane 6 for the memo; with both flags zero nothing is opened.
  if (showTitles && PageServices().showAuxPane) PageServices().showAuxPane(4);
  if (showMemo && PageServices().showAuxPane) PageServices().showAuxPane(6);
  // The pages of the information pane are the main frame's; without a frame
  // (the tests, a chart outside the program) there is nothing to fill.
  (void)index;
}

// ---- tips ---------------------------------------------------------------------------

int CFxtUnit::GetTipText(int x, int y) {
  // A result of 1 means that something was found under the point, even if its text is empty; 0
  // means no tip. Early returns leave m_tipText untouched, which is why UpdateHoverTip clears it
  // on 0.
  if (m_drawingTool) return 0;
  if (g_Online && (!m_barsShown || m_requestPending)) return 0;
  if (m_barCount <= 0 || m_shownBars <= 0 || m_barX.empty()) return 0;
  const int last = std::min(m_lastShown, m_barCount - 1);
  const int bar = std::clamp(m_firstShown + XToShownBar(x), 0, last);
  // The clamp above would give the empty room at the right to the last bar, so points beyond half
  // a body from that bar are refused here.
  if (x > m_barX[last] + m_barBody / 2) return 0;
  int wi = -1;
  for (int w = 0; w < m_windowCount; ++w) {
    const RECT& r = m_windows[w].frame;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
      wi = w;
      break;
    }
  }
  if (wi < 0) return 0;
  m_tipText.clear();
  window_record& win = m_windows[wi];
  const window_record& w0 = m_windows[0];
  // An icon can cover several narrow bars, so marks are searched over the bars between x - 4 and x
  // + 1 and not on one bar alone.
  const int r0 = std::max(0, XToBar(x - 4)), r1 = std::min(XToBar(x + 1), m_barCount - 1);
  // The strips cover the rows where DrawMarkerIcons puts its icons: the bottom one for capital
  // changes, renames and diary entries, the top one for mines.
  const bool bottomStrip = y >= w0.plot.bottom - 18 && y <= w0.frame.bottom;
  const bool topStrip = y >= w0.frame.top + 5 && y <= w0.plot.top + 10;
  auto sum0 = [&](const formula_instance* f) {
    double s = 0;
    for (int i = r0; i <= r1; ++i) s += f->outputs[0][i];
    return s;
  };
  auto firstMarked = [&](const formula_instance* f) {
    for (int i = r0; i <= r1; ++i)
      if (f->outputs[0][i] > 0.0001f) return i;
    return -1;
  };
  auto lastMarked = [&](const formula_instance* f) {
    for (int i = r1; i >= r0; --i)
      if (f->outputs[0][i] > 0.0001f) return i;
    return -1;
  };
  formula_instance* system = nullptr;
  formula_instance* colorK = nullptr;
  for (int s = 0; s < w0.slotCount; ++s) {
    formula_instance* f = w0.slot[s];
    if (f && f->kind == FXT_KIND_SYSTEM && !system) system = f;
    if (f && f->kind == FXT_KIND_COLORK && !colorK) colorK = f;
  }
  for (int s = 0; s < win.slotCount; ++s) {
    formula_instance* f = win.slot[s];
    if (!f) continue;
    // The lambdas above read output 0 without checks. A marker case must test this flag before it
    // calls them, including for an empty bar range.
    const bool markerReady = f->outputs[0] && f->capacity >= m_barCount && r0 <= r1;
    switch (f->kind) {
      case FXT_KIND_INDEX: {
        if (!f->outputs[0] || !g_CalcInterface) break;
        tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, (long)f->number);
        for (int l = 0; l < f->lines && l < 50; ++l) {
          const float* o = f->outputs[l];
          if (!o) continue;
          const float v = o[bar];
          // The first line within five pixels wins, so of two lines that cross here the one with
          // the lower slot or output number gives the tip.
          if (std::abs(ValueToY(wi, v, s) - y) > 5) continue;
          if (Missing(v)) return 1;   // an empty tip: the value is not there
          // Sixteen bytes are copied into seventeen zeroed ones, so a name that fills its field
          // still ends properly. Without index information the name stays blank.
          char ln[17] = {};
          if (info && l < info->lineCount) std::memcpy(ln, info->lines[l].name, 16);
          m_tipText = Fmt(decimals == 3 ? "%s(%s):%-6.3f" : "%s(%s):%-6.2f", Gbk(f->name, sizeof f->name).c_str(),
                          GbkToUtf8(ln).c_str(), (double)v);
          return 1;
        }
        break;
      }
      case FXT_KIND_GBBQ: {
        if (!markerReady || !bottomStrip || sum0(f) <= 0.0001) break;
        const int b = lastMarked(f);
        if (b < 0) break;
        // The divided cash amount applies to the flagged fund and Shanghai codes whose previous
        // close is above 50; at lower prices the stored amount is shown unchanged.
        const bool per100 = (isFundCode || isSh5Not50) && security && security->prev_close > 50;
        std::string t;
        int shown = 0;
        // Output 1 holds the bar's first record. Walking on until a date passes the bar's date
        // collects the rest, so a weekly bar with records 3 and 4 shows both.
        for (int r = (int)f->outputs[1][b]; r >= 0 && r < (int)m_gbbq.size(); ++r) {
          if (m_gbbq[(std::size_t)r].date > Bars()[b].date) break;
          const std::string one = CapitalChangeText(m_gbbq[(std::size_t)r], per100);
          if (one.empty()) continue;
          // The heading comes before the first piece and a blank line before each later one.
          // Records of an unknown kind were skipped without being counted, so they leave no gap.
          t += shown++ ? "\r\n\r\n" + one : "权息资料变动\n" + one;
        }
        if (t.empty()) break;
        m_tipText = t;
        return 1;
      }
      case FXT_KIND_THUNDER: {
        if (!markerReady || !f->outputs[2] || !topStrip || sum0(f) <= 0.0001 || m_mineTitles.empty()) break;
        const int b = firstMarked(f);
        if (b < 0) break;
        const int first = (int)f->outputs[1][b], total = (int)f->outputs[2][b];
        if (first < 0 || first >= (int)m_mineTitles.size()) break;
        std::string t = Fmt("历史信息地雷(双击标记或按16进入查看)\n%s", Gbk(m_mineTitles[(std::size_t)first].text, 138).c_str());
        int shown = 1;
        // At most eight titles are listed. With 12 on the bar, eight appear and a row of dots
        // follows; with exactly eight the loop ends before the dots are added.
        for (int k = first + 1; shown < total && k < (int)m_mineTitles.size(); ++k) {
          if (shown >= 8) {
            t += "\r\n........";
            break;
          }
          t += Fmt("\n%s", Gbk(m_mineTitles[(std::size_t)k].text, 138).c_str());
          ++shown;
        }
        m_tipText = t;
        return 1;
      }
      case FXT_KIND_GGBW: {
        if (!markerReady || !bottomStrip || sum0(f) <= 0.0001) break;
        const int b = firstMarked(f);
        const int r = b >= 0 ? (int)f->outputs[1][b] : -1;
        if (r < 0 || r >= (int)m_diary.size()) break;
        const ext_ggbw_title& e = m_diary[(std::size_t)r];
        m_tipText = Fmt("%s%4u/%02u/%02u/%s\r\n%s", "投资日记:", (unsigned)(e.date / 10000), (unsigned)(e.date / 100 % 100),
                        (unsigned)(e.date % 100), FxtWeekdayName(e.date), Gbk(e.text, sizeof e.text).c_str());
        return 1;
      }
      case FXT_KIND_FC: {
        if (!markerReady || !bottomStrip || sum0(f) <= 0.0001) break;
        const int b = lastMarked(f);
        const int r = b >= 0 ? (int)f->outputs[1][b] : -1;
        if (r < 0 || r >= (int)m_renames.size()) break;
        const fxt_rename_record& rr = m_renames[(std::size_t)r];
        // A record holds just the old name, so the new one is taken from the next record, or from
        // the security itself after the last. With old names A and B and current name C, the tips
        // read A to B and B to C.
        const std::string newName = r + 1 < (int)m_renames.size() ? Gbk(m_renames[(std::size_t)r + 1].oldName, 9)
                                                                   : (security ? Gbk(security->name, sizeof security->name) : "");
        std::string t = Fmt("更名:%d/%d/%d\n旧名:%s\n新名:%s", rr.date / 10000, rr.date / 100 % 100, rr.date % 100,
                            Gbk(rr.oldName, 9).c_str(), newName.c_str());
        const std::string reason = Gbk(rr.reason, sizeof rr.reason);
        if (!reason.empty()) t += "\n原因:" + reason;
        m_tipText = t;
        return 1;
      }
      case FXT_KIND_KLINE: {
        if (f->barBuffer.size() <= (std::size_t)bar) break;
        const bar_record& b = f->barBuffer[(std::size_t)bar];
        const int yh = ValueToY(wi, b.high, s), yl = ValueToY(wi, b.low, s);
        // Screen rows grow downward, so the high has the smaller y. The point must lie strictly
        // between the two rows, so a bar drawn flat gives no tip.
        if (!(y > yh && y < yl)) break;
        // This has to run before the text is built, because the tip of the chart's own K-line is
        // read from the strings it puts into g_FxtDataWindow.
        FillDataWindow(bar);
        const bool overlay = std::strcmp(f->name, "OVERLAPK") == 0;
        std::string t;
        if (overlay) {
          const security_record* os = g_StockTable ? g_StockTable->GetStockByIndex(f->stock) : nullptr;
          if (m_overlayCount > 0 && os) t += Gbk(os->name, sizeof os->name) + "\n";
          const bool minute = !IsDayBased(m_period);
          if (minute) {
            // The month and day come as one number and the time as minutes of the day: 615 and 570
            // are shown as month 6, day 15, 09:30.
            const int md = BarMonthDay(b.date), mi = BarMinute(b.date);
            t += Fmt("%d%s%d%s%02d:%02d", md / 100, "月", md % 100, "日", mi / 60, mi % 60);
          } else {
            t += Fmt("%04d/%02d/%02d", b.date / 10000, b.date / 100 % 100, b.date % 100);
          }
          const int dec = decimals;
          char fmt[160];
          // The first pass writes the number of decimals into a second format string: with dec =
          // 2, the doubled percent sign and %d become %6.2f, which the next call fills.
          std::snprintf(fmt, sizeof fmt, "\n开盘:%%6.%df\n最高:%%6.%df\n最低:%%6.%df\n收盘:%%6.%df\n", dec, dec, dec, dec);
          t += Fmt(fmt, (double)b.open, (double)b.high, (double)b.low, (double)b.close);
          t += Fmt("总量:%9d", b.volume);
        } else {
          if (m_overlayCount > 0 && security) t += Gbk(security->name, sizeof security->name) + "\n";
          const fxt_data_window& d = g_FxtDataWindow;
          t += Fmt("%s\n开盘:%s\n最高:%s\n最低:%s\n收盘:%s\n总量:%s\n换手:%s\n总额:%s\n涨跌:%s\n涨幅:%s", d.time.c_str(),
                   d.open.c_str(), d.high.c_str(), d.low.c_str(), d.close.c_str(), d.volume.c_str(), d.turnover.c_str(),
                   d.amount.c_str(), d.change.c_str(), d.changePercent.c_str());
        }
        m_tipText = t;
        return 1;
      }
      case FXT_KIND_SYSTEM:
      case FXT_KIND_COLORK: {
        // Signals of a trading system or a colour formula are tested against the main K-line held
        // by m_head, eight pixels outside its high or low. If both are present, the trading
        // system's name is shown.
        if (!system && !colorK) break;
        if (!f->outputs[0] || !f->outputs[1] || !m_head || bar >= (int)m_head->barBuffer.size()) break;
        const bar_record& b = m_head->barBuffer[(std::size_t)bar];
        const std::string name = Gbk(f->name, sizeof f->name);
        std::string colorText;
        if (colorK && g_CalcInterface)
          if (tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(FXT_KIND_COLORK, (long)colorK->number))
            colorText = Fmt("五彩K线:%s\r\n%s", Gbk(info->name, sizeof info->name).c_str(), Gbk(info->desc, sizeof info->desc).c_str());
        const int yh = ValueToY(0, b.high, 0), yl = ValueToY(0, b.low, 0);
        // Output 0 is the buy signal and output 1 the sell signal. A value counts as a signal from
        // just above 0.1 in size, with either sign.
        const float sell = f->outputs[1][bar], buy = f->outputs[0][bar];
        if (std::abs(y - (yh - 8)) < 6 && !Missing(sell) && std::fabs(sell) > 0.1f) {
          m_tipText = system ? Fmt("%s:%s", name.c_str(), "多头卖出") : colorText;
          return 1;
        }
        if (std::abs(y - (yl + 8)) < 6 && !Missing(buy) && std::fabs(buy) > 0.1f) {
          m_tipText = system ? Fmt("%s:%s", name.c_str(), "多头买入") : colorText;
          return 1;
        }
        break;
      }
      default: break;
    }
  }
  return 0;
}

void CFxtUnit::UpdateHoverTip(int x, int y) {
  if (!GetTipText(x, y)) m_tipText.clear();
  if (!owner) return;
  if (!m_tipCtrl) {
    m_tipCtrl = new CTipCtrl();
    if (!m_tipCtrl->Create(owner, 1)) return;
  }
  std::string t = m_tipText;
  // The texts mix \r\n with plain \n. Removing the carriage returns leaves one form of line break
  // and makes the comparison below reliable.
  t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
  // The control gets new text just when it has changed, so moving along one bar does not set the
  // same tip again and again.
  if (t != m_shownTip) {
    m_shownTip = t;
    m_tipCtrl->ShowTip(owner, t);
  }
  // The point is relative to the unit, and the owner expects its own coordinates, so the unit's
  // origin is added back.
  m_tipCtrl->RelayEvent(owner, WM_MOUSEMOVE, 0, MAKELPARAM(x + rect.left, y + rect.top));
}

// ---- marker icons --------------------------------------------------------------

void CFxtUnit::DrawMarkerIcons(CDC* dc) {
  if (!dc || m_barCount <= 0 || !m_barsShown || m_barX.empty()) return;
  const window_record& w = m_windows[0];
  // In a window lower than 50 pixels the icon rows would run into each other and into the title,
  // so none are drawn.
  if (w.frame.bottom - w.frame.top < 50) return;
  const int last = std::min(m_lastShown, m_barCount - 1);
  const int bottomY = w.frame.bottom - 24, topY = std::max(w.frame.top + 22, w.plot.top - 6);   // below the title line
  for (int s = 0; s < w.slotCount; ++s) {
    const formula_instance* f = w.slot[s];
    if (!f || f->kind < FXT_KIND_GBBQ || f->kind > FXT_KIND_FC || !f->outputs[0] || f->capacity < m_barCount) continue;
    for (int i = m_firstShown; i <= last; ++i) {
      // Written as a negated comparison, the test also skips NaN, which a plain check for small
      // values would let through.
      if (!(f->outputs[0][i] > 0.0001f)) continue;
      const int x = m_barX[(std::size_t)i];
      switch (f->kind) {
        case FXT_KIND_GBBQ:
          dc->FillSolidRect(x - 4, bottomY - 4, 9, 9, kFxtMarkGbbq);
          break;
        case FXT_KIND_FC:
          // Two rows per step grow toward the middle: widths 1, 3, 5, 7 and 9 from the top and
          // from the bottom meet on row bottomY and form a diamond.
          for (int k = 0; k <= 4; ++k) {
            dc->FillSolidRect(x - k, bottomY - 4 + k, 2 * k + 1, 1, kFxtMarkRename);
            dc->FillSolidRect(x - k, bottomY + 4 - k, 2 * k + 1, 1, kFxtMarkRename);
          }
          break;
        case FXT_KIND_GGBW:
          // Five steps of two rows each, from 1 to 9 pixels wide, form a triangle with its tip at
          // the top.
          for (int k = 0; k <= 4; ++k) dc->FillSolidRect(x - k, bottomY - 4 + 2 * k, 2 * k + 1, 2, kFxtMarkDiary);
          break;
        case FXT_KIND_THUNDER: {
          // Output 2 counts the bar's titles; more than one adds a ring around the disc.
          const bool several = f->outputs[2] && f->outputs[2][i] > 1;
          CBrush brush(kFxtMarkMine);
          CPen pen(PS_SOLID, 1, kFxtMarkMine);
          CBrush* oldBrush = dc->SelectObject(&brush);
          CPen* oldPen = dc->SelectObject(&pen);
          dc->Ellipse(x - 4, topY - 4, x + 5, topY + 5);
          if (several) {
            // With an empty brush the larger ellipse is just an outline; a filled one would paint
            // over the disc.
            dc->SelectStockObject(NULL_BRUSH);
            dc->Ellipse(x - 6, topY - 6, x + 7, topY + 7);
          }
          // The old objects go back before the local pen and brush are destroyed, since GDI
          // objects must not be deleted while selected.
          dc->SelectObject(oldPen);
          dc->SelectObject(oldBrush);
          break;
        }
        default: break;
      }
    }
  }
}

// ---- interval marks -------------------------------------------------------------------

void CFxtUnit::DrawIntervalMarks(CDC* dc) {
  if (!dc || m_barX.empty()) return;
  const int last = std::min(m_lastShown, m_barCount - 1);
  for (int mark : m_intervalMark) {
    // A negative mark is one that is not set. Marks scrolled out of view are skipped but keep
    // their bar, so they appear again after scrolling back.
    if (mark < 0 || mark < m_firstShown || mark > last) continue;
    // Unlike the icons above, these lines are drawn in host coordinates, so the unit's origin is
    // added to each point. The 16 pixels at the top leave the title strip free.
    const int x = m_barX[(std::size_t)mark] + rect.left;
    for (int w = 0; w < m_windowCount; ++w)
      g_DrawKit.DrawDottedLine(dc, x, m_windows[w].frame.top + 16 + rect.top, x, m_windows[w].frame.bottom + rect.top,
                               g_Colors[11], 4);
  }
}
