// The analysis chart's bars: loading from the local history or page by page
// from the quote server, trailing empty bars, the adjustment for capital
// changes, the up/down period merge, the engine's bars, the period and
// adjustment switches and the live last bar.
#include <algorithm>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/gui/window.h"
#include "common/state/shell_state.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/fxt/fxt_unit.h"

int g_FxtLocalDayData = 0;

namespace {
// Day bars asked for at once when the server's day bars make a quarter or year chart.
constexpr int kDaysForLongPeriods = 8000;
bool IsMinute(int p) { return (p >= 0 && p <= 3) || p == 7 || p == 8; }
int PageSize() { return std::clamp(g_BarPageSize, 1, 4000); }
constexpr int kMinuteSteps[4] = {1, 3, 6, 12};
}  // namespace

int CFxtUnit::ServerLacksPeriod() const {
  // Without the server's option the quarter and year bars are never asked
  // for (the request builder sends nothing): they are made from the day bars
  // on this machine instead.
  return security && !isExtended && market < 2 && !g_ServerOptions.etf_quotes &&
                 (m_period == kPeriodQuarter || m_period == kPeriodYear)
             ? 1
             : 0;
}

int CFxtUnit::UsesLocalHistory() const {
  if (!security) return 0;
  // A period the server does not serve: from the local day bars when there are any.
  if (ServerLacksPeriod() && g_StockTable && g_StockTable->GetHistoryBarCount(security, kPeriodDay, 1) > 1) return 1;
  if (security->market == 0 && (std::strncmp(security->code, "393", 3) == 0 || std::strncmp(security->code, "397", 3) == 0))
    return 1;
  return (!IsMinute(m_period) && g_FxtLocalDayData) ? 1 : 0;
}

void CFxtUnit::ResetSeries() {
  ClearFxtCursorInfo(this);
  m_barCount = 0;
  m_shownBars = 0;
  m_firstShown = m_lastShown = 0;
  m_historyComplete = 0;
  m_droppedBars = 0;
  m_barsShown = 0;
  m_requestPending = 0;
  m_cursorBar = -1;
  m_keyCursor = m_mouseOn = 0;
  m_wantedBars = m_screenBars + 3;
  m_unmerged.clear();
  m_unmergedCount = 0;
  m_rangesDirty = 1;
}

void CFxtUnit::EnsureCapacity(int n) {
  // Companions hold the address of the buffer that is about to move.
  ClearFxtCursorInfo(this);
  n = std::max(n, 1);
  const std::size_t want = (std::size_t)n + kFxtSpareBars;
  if (m_rawBars.size() < want) {
    std::vector<bar_record> nb(want);
    std::memset(nb.data(), 0, want * sizeof(bar_record));
    if (!m_rawBars.empty()) std::memcpy(nb.data(), m_rawBars.data(), m_rawBars.size() * sizeof(bar_record));
    m_rawBars.swap(nb);
  }
  if (m_head && m_head->barBuffer.size() < want) {
    // Zero bars behind the ones there (in place when the buffer has the room).
    const std::size_t have = m_head->barBuffer.size();
    m_head->barBuffer.resize(want);
    std::memset(m_head->barBuffer.data() + have, 0, (want - have) * sizeof(bar_record));
    m_head->capacity = (int)want;
  }
  for (formula_instance* f = m_head; f; f = f->next)
    if (f != m_head && f->capacity < (int)want - kFxtSpareBars + 1) AllocOutputs(f, n);
  if ((int)m_barX.size() < (int)want) m_barX.assign(want, 0);
}

int CFxtUnit::ApplyAdjust(bar_record* bars, int count) const {
  if (!g_StockTable || !security || count <= 0) return 0;
  int mode = g_AdjustMode;
  if (mode == 3) {
    // The fixed-date adjustment keeps its variant; an unknown variant leaves the bars as they are.
    if (g_FixedAdjustMode == 0) mode = 3;
    else if (g_FixedAdjustMode == 1) mode = 4;
    else return 0;
  }
  if (mode < 1 || mode > 4) return 0;
  g_StockTable->AdjustBars(security, bars, 0, count - 1, count, mode, m_period);
  return 1;
}

void CFxtUnit::ConvertEngineBars() {
  ClearFxtCursorInfo(this);
  m_engineBars.assign((std::size_t)m_barCount + kFxtSpareBars, calc_bar_record{});
  if (m_barCount > 0 && security)
    ConvertToCalcRecords(security->code, security->market, (std::int16_t)m_period, Bars(), m_engineBars.data(),
                         (std::int16_t)std::min(m_barCount, 32767));
}

void CFxtUnit::TakePage(const bar_record* page, int d) {
  // The older bars go in front of the ones already there, directly behind the new ones.
  const int have = m_barCount;
  d = std::clamp(d, 0, kFxtMaxBars - have);
  EnsureCapacity(have + d);
  bar_record* k = m_head->barBuffer.data();
  std::memmove(k + d, k, (std::size_t)have * sizeof(bar_record));
  std::memmove(m_rawBars.data() + d, m_rawBars.data(), (std::size_t)have * sizeof(bar_record));
  if (d > 0) {
    std::memcpy(k, page, (std::size_t)d * sizeof(bar_record));
    std::memcpy(m_rawBars.data(), page, (std::size_t)d * sizeof(bar_record));
  }
  m_barCount = have + d;
  if (m_barCount >= kFxtMaxBars) m_historyComplete = 1;
  if (have == 0) {
    // Empty trailing bars of the first page are dropped; the next request skips them.
    while (m_barCount >= 1) {
      const bar_record& b = k[m_barCount - 1];
      if (b.open + b.high + b.low + b.close >= 0.0001f) break;
      --m_barCount;
      ++m_droppedBars;
    }
  }
  m_lastShown = have == 0 ? std::max(0, m_barCount - 1) : m_lastShown + d;
  m_firstShown += have == 0 ? 0 : d;
  if (m_cursorBar >= 0 && have > 0) m_cursorBar += d;
  if (m_keyBar >= 0 && have > 0) m_keyBar += d;
}

int CFxtUnit::DoRequest() {
  if (!g_HqProtocol || !security) return -1;
  if (m_barCount + m_droppedBars >= kFxtMaxBars) {
    m_historyComplete = 1;
    return -1;
  }
  m_requestPending = 1;
  m_pendingTicks = 0;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  if (IsMultiChart()) {
    // A multi-chart cell shows the quote in its header: asked for before the bars.
    if (market >= 2 || isExtended) {
      // The extended server's single quote (9210).
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 105);
      g_HqProtocol->ReqDsQuote(security);
    } else {
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 103);
      g_HqProtocol->ReqStockQuote(security);
    }
  }
  if (ServerLacksPeriod()) {
    // The server's day bars, made into the period here; all of them in one request.
    if (m_barCount > 0) {
      m_historyComplete = 1;
      m_requestPending = 0;
      return -1;
    }
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 100);
    std::vector<bar_record> days((std::size_t)kDaysForLongPeriods);
    std::memset(days.data(), 0, days.size() * sizeof(bar_record));
    const int g = g_HqProtocol->ReqBars(security, 0, kDaysForLongPeriods, kPeriodDay, 1, days.data());
    if (g >= 1) {
      TakeDaysAsPeriod(days.data(), std::min(g, kDaysForLongPeriods));
      m_requestPending = 0;
      m_barsShown = 1;
      m_wantedBars = m_wantedBars != 0 ? std::min(m_wantedBars, m_barCount + 3) : m_screenBars + 2;
      return std::max(1, m_barCount);
    }
    if (g < 0) {
      m_historyComplete = 1;
      m_requestPending = 0;
    }
    return g;
  }
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, m_barCount == 0 ? 100 : 101);
  const int page = PageSize();
  std::vector<bar_record> tmp((std::size_t)page);
  std::memset(tmp.data(), 0, tmp.size() * sizeof(bar_record));
  const int g = g_HqProtocol->ReqBars(security, m_barCount + m_droppedBars, page, m_period, GetPeriodMultiplier(m_period),
                                      tmp.data());
  if (g >= 1) {
    // Served at once from local data.
    const int d = std::min(g, page);
    TakePage(tmp.data(), d);
    if (d < page) m_historyComplete = 1;
    m_requestPending = 0;
    m_barsShown = 1;
    m_wantedBars = m_wantedBars != 0 ? std::min(m_wantedBars, m_barCount + 3) : m_screenBars + 2;
    return g;
  }
  if (g < 0) {
    m_historyComplete = 1;
    m_requestPending = 0;
  }
  return g;
}

void CFxtUnit::TakeDaysAsPeriod(const bar_record* days, int n) {
  m_historyComplete = 1;
  if (n <= 0 || !g_StockTable || !security || m_barCount > 0) return;
  std::vector<bar_record> bars((std::size_t)n + 1);
  const std::string code(security->code, strnlen(security->code, sizeof security->code));
  const int made = g_StockTable->MakePeriodBars(days, bars.data(), n, n, m_period, code.c_str(), security->market, 1);
  TakePage(bars.data(), std::clamp(made, 0, n));
}

void CFxtUnit::ExpirePendingRequest() {
  m_requestPending = 0;
  m_pendingTicks = 0;
  if (m_barCount > 0) m_barsShown = 1;
}

int CFxtUnit::LoadBars(int first) {
  MergeBars(0);
  Notify(4);
  if (!security || !g_StockTable || !m_head) return 0;
  const bool local = !g_Online || UsesLocalHistory();
  if (local || (!m_barsShown && !first)) {
    ClearFxtCursorInfo(this);
    m_barCount = 0;
    m_firstShown = m_lastShown = 0;
    m_historyComplete = 0;
    m_droppedBars = 0;
    m_cursorBar = -1;
    m_threeDecimals = GetPriceDecimals(security) == 3 ? 1 : 0;
  }
  if (local) {
    if (!first) return 0;
    const int n = std::clamp(g_StockTable->GetHistoryBarCount(security, m_period, GetPeriodMultiplier(m_period)), 1,
                             kFxtMaxBars);
    m_rawBars.clear();
    ReallocAllOutputs(n);
    EnsureCapacity(n);
    int today = 0;
    m_quote = quote_record{};
    int g = g_StockTable->ReadBars(security, m_head->barBuffer.data(), n, m_period, &m_quote, &today,
                                   GetPeriodMultiplier(m_period));
    g = std::clamp(g, 0, n);
    // A period without local bars still shows the security's quote.
    if (m_quote.prev_close < 0.0001f) g_StockTable->GetQuote(security, &m_quote);
    std::memcpy(m_rawBars.data(), m_head->barBuffer.data(), (std::size_t)g * sizeof(bar_record));
    m_barsShown = 1;
    m_barCount = g;
    m_historyComplete = 1;
    while (m_barCount >= 1) {
      const bar_record& b = m_head->barBuffer[m_barCount - 1];
      if (b.open + b.high + b.low + b.close >= 0.0001f) break;
      --m_barCount;
    }
    m_lastShown = std::max(0, m_barCount - 1);
    AfterLoad();
    ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0);
    // Nothing older than today's bar on this machine: said once for the security and period.
    const int key = stockNo * 16 + m_period;
    if (g_Online && ServerLacksPeriod() && m_barCount <= 1 && !IsMultiChart() && key != m_periodNote) {
      m_periodNote = key;
      const std::string name = PeriodName(m_period, "");
      AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr,
                    ("本主站不提供" + name + "数据," + name +
                     "由本机的日线生成.\n本机还没有这个品种的日线数据,请先用\"盘后数据下载\"下载日线.")
                        .c_str(),
                    MB_ICONINFORMATION);
    }
    return 1;
  }
  if (first && ServerLacksPeriod()) {
    // The day bars of a quarter or year chart arrived (not written to the day cache: not one of its pages).
    std::vector<bar_record> days((std::size_t)kDaysForLongPeriods);
    std::memset(days.data(), 0, days.size() * sizeof(bar_record));
    const int got = g_HqProtocol && m_barCount == 0
                        ? g_HqProtocol->ParseBars(security, days.data(), kPeriodDay, -1, kDaysForLongPeriods)
                        : 0;
    TakeDaysAsPeriod(days.data(), std::clamp(got, 0, kDaysForLongPeriods));
    m_requestPending = 0;
    AfterLoad();
    return 1;
  }
  if (first) {
    // A page arrived.
    const int page = PageSize();
    std::vector<bar_record> tmp((std::size_t)page);
    std::memset(tmp.data(), 0, tmp.size() * sizeof(bar_record));
    const int got = g_HqProtocol ? g_HqProtocol->ParseBars(security, tmp.data(), m_period, m_barCount + m_droppedBars, page) : 0;
    const int d = std::clamp(got, 0, page);
    TakePage(tmp.data(), d);
    if (d < page) m_historyComplete = 1;
    m_requestPending = 0;
    AfterLoad();
    return 1;
  }
  if (m_historyComplete) return 0;
  const int g = DoRequest();
  if (g < 0) return 0;
  if (g >= 1) AfterLoad();
  return 1;
}

int CFxtUnit::ServedTodayBars(int c) const {
  // The server sends the bar in progress once it has a trade: on a bar's
  // first minute, and before the open, the newest bar it sent is the one
  // before (yesterday's closing bar at first). Taking that one for the bar
  // in progress would write the day's volume, less the wrong bars, over a
  // complete bar; the live bar appends the bar in progress after it instead
  // (before the open the first bar of the day, with the auction's trade).
  if (c < 1 || m_barCount < 1 || (int)m_rawBars.size() < m_barCount) return c;
  const int len = MinuteBarLength();
  const int end = (int)(m_rawBars[(std::size_t)m_barCount - 1].date >> 16);
  if (end == BarEndMinute(c - 1, len, sessions)) return c;
  if (c == 1) return 0;
  return end == BarEndMinute(c - 2, len, sessions) ? c - 1 : c;
}

int CFxtUnit::MinuteBarLength() const {
  if (m_period == 7) return 1;
  if (m_period == 8) return std::max(1, g_MultiMinutes);
  return m_period >= 0 && m_period <= 3 ? 5 * kMinuteSteps[m_period] : 1;
}

void CFxtUnit::AfterLoad() {
  m_liveBarUntraded = false;   // bars as served: the last one's prices are its trades'
  if (m_lastShown > m_barCount - 1) m_lastShown = std::max(0, m_barCount - 1);
  if (m_barCount > 0) {
    bar_record* k = m_head->barBuffer.data();
    std::memcpy(k, m_rawBars.data(), (std::size_t)m_barCount * sizeof(bar_record));
    if (g_AdjustMode != 0) ApplyAdjust(k, m_barCount);
  }
  MergeBars(1);
  ConvertEngineBars();
  if (security) {
    trading_sessions ts = sessions;
    m_todayBars = IsMinute(m_period) ? ServedTodayBars(CurrentBarCount(m_period, ts, g_MultiMinutes)) : 0;
  }
  m_head->bars = m_barCount;
  for (formula_instance* f = m_head->next; f; f = f->next)
    if (f->capacity < m_barCount + 1) AllocOutputs(f, m_barCount);
  if ((int)m_barX.size() < m_barCount) m_barX.assign((std::size_t)m_barCount + kFxtSpareBars, 0);
  if (m_keyBar >= m_barCount || m_keyBar < m_lastShown - m_shownBars) m_keyBar = std::max(m_barCount - 1, 0);
  ComputeAllFormulas();
  m_rangesDirty = 1;
  OnBarsLoaded();
}

void CFxtUnit::MergeBars(int apply) {
  if (m_barChartMode == 0 || !m_head) return;
  bar_record* k = m_head->barBuffer.data();
  if (apply) {
    if (m_barCount <= 0) return;
    m_unmerged.assign(k, k + m_barCount);
    m_unmergedCount = m_barCount;
    std::swap(m_firstShown, m_savedFirst);
    std::swap(m_lastShown, m_savedLast);
    m_barCount = MergeSameDirectionBars(m_barCount, k);
    m_lastShown = std::clamp(m_lastShown, 0, std::max(0, m_barCount - 1));
  } else if (m_unmergedCount > 0) {
    std::memset(k, 0, (std::size_t)m_barCount * sizeof(bar_record));
    std::memcpy(k, m_unmerged.data(), (std::size_t)m_unmergedCount * sizeof(bar_record));
    m_barCount = m_unmergedCount;
    m_unmerged.clear();
    m_unmergedCount = 0;
    std::swap(m_firstShown, m_savedFirst);
    std::swap(m_lastShown, m_savedLast);
  }
}

int CFxtUnit::SetPeriod(int period, int reload, int redraw, int remember) {
  if (g_Online && m_requestPending && m_pendingTicks <= 30) return 0;
  if (period < 0 || !IsValidPeriod(period)) return 0;
  if (remember) m_ownPeriod = period;
  m_period = period;
  m_periodIndex = PeriodToCommandIndex(period);
  m_periodCycleIndex = PeriodToCommandIndex2(period);
  PublishChartData(0, m_lastShown);
  Notify(7);
  if (!reload || !security) return 1;
  // The cross-hair stood on a bar of the other period.
  m_keyCursor = m_mouseOn = 0;
  m_cursorBar = -1;
  if (!g_Online || UsesLocalHistory()) {
    LoadBars(1);
    LayoutBars(1, 0);
    m_rangesDirty = 1;
  } else {
    ClearFxtCursorInfo(this);
    m_barCount = m_wantedBars = m_shownBars = 0;
    m_historyComplete = m_barsShown = 0;
    m_droppedBars = 0;
    m_rawBars.clear();
    m_wantedBars = m_screenBars + 3;
    if (!LoadBars(0)) return 0;
  }
  PublishChartData(0, m_lastShown);
  Notify(3);
  return 1;
}

int CFxtUnit::SetAdjustMode(int kind) {
  if (kind < 0 || kind > 3) return 0;
  if (kind == 3 && g_FixedAdjustMode != 0 && g_FixedAdjustMode != 1) return 0;   // unknown fixed-date variant
  MergeBars(0);
  if (g_AdjustMode < 0) g_AdjustMode = 0;
  if (kind == 0 || g_AdjustMode == kind) g_AdjustMode = 0;
  else g_AdjustMode = kind;
  if (m_barCount > 0 && !m_rawBars.empty()) {
    bar_record* k = m_head->barBuffer.data();
    std::memcpy(k, m_rawBars.data(), (std::size_t)m_barCount * sizeof(bar_record));
    if (g_AdjustMode) ApplyAdjust(k, m_barCount);
  }
  MergeBars(1);
  ConvertEngineBars();
  ComputeAllFormulas();
  m_rangesDirty = 1;
  return 1;
}

void CFxtUnit::UpdateLiveBar(int force) {
  if (m_barCount < 1 || m_quote.prev_close < 0.001f || !security) return;
  if (g_AdjustMode == 2 || (g_AdjustMode == 3 && g_FixedAdjustMode == 1)) return;
  const trading_sessions ts = sessions;
  const int c = CurrentBarCount(m_period, ts, g_MultiMinutes);
  const int B = BarsPerDay(m_period, ts, g_MultiMinutes);
  const quote_record& q = m_quote;
  MergeBars(0);
  bool changed = false;
  bool appended = false;
  // The volume of today's bars before bar `last`, and the day's volume in the bars' unit.
  const auto volumeBefore = [&](int last) {
    double S = 0;
    for (int i = std::max(0, m_barCount - m_todayBars); i < last; ++i) S += (std::uint32_t)m_head->barBuffer[i].volume;
    return S;
  };
  const auto dayVolume = [&] {
    if (IsIndexSecurity(security)) return q.amount * 0.01;
    if (IsIndexOrStockType(security->market, security->code)) return (double)(std::int64_t)(q.volume * (double)security->volume_unit);
    return (double)q.volume;
  };
  if (IsMinute(m_period)) {
    if (c > B || c < m_todayBars) {
      MergeBars(1);
      return;
    }
    if (c > m_todayBars) {
      // The spare room is used up: grow the buffers before the new bar.
      if (m_barCount + 1 > (int)m_head->barBuffer.size() - 1 || m_barCount + 1 > (int)m_rawBars.size() - 1)
        EnsureCapacity(m_barCount + kFxtSpareBars);
      const int len = MinuteBarLength();
      bar_record nb{};
      const float p = q.last >= 0.0001f ? q.last : q.prev_close;
      nb.open = nb.high = nb.low = nb.close = p;
      SYSTEMTIME t{};
      GetLocalTimeAdjusted(&t);
      nb.date = MakeMinuteDate(t.wMonth * 100 + t.wDay, BarEndMinute(m_todayBars, len, ts));
      m_head->barBuffer[m_barCount] = nb;
      m_rawBars[m_barCount] = nb;
      ++m_barCount;
      ++m_todayBars;
      // Appended before the minute's first trade, the bar stands at the last
      // price of the bar before; its first trade opens it.
      m_liveBarUntraded = dayVolume() - volumeBefore(m_barCount - 1) <= 0;
      appended = changed = true;
    } else {
      bar_record& b = m_head->barBuffer[m_barCount - 1];
      double A = 0;
      for (int i = std::max(0, m_barCount - m_todayBars); i < m_barCount - 1; ++i) A += m_head->barBuffer[i].amount;
      double v = dayVolume() - volumeBefore(m_barCount - 1);
      if (v < 0) v = 0;
      const std::int32_t nv = (std::int32_t)v;
      if (m_liveBarUntraded && nv > 0 && q.last > 0.001f) {
        b.open = b.high = b.low = q.last;
        m_liveBarUntraded = false;
      }
      if (q.last > 0.001f) {
        b.high = std::max(b.high, q.last);
        b.low = std::min(b.low, q.last);
        b.close = q.last;
      }
      changed = nv != b.volume;
      b.volume = nv;
      b.amount = (float)std::max(0.0, q.amount - A);
      m_rawBars[m_barCount - 1] = b;
    }
  } else {
    if (m_liveStock != stockNo || m_period == kPeriodDay) {
      m_liveStock = stockNo;
      m_liveVolume = q.volume;
      m_liveAmount = q.amount;
    }
    if (m_period == kPeriodDay && Bars()[m_barCount - 1].date != g_ListDate && g_ListDate > 0 &&
        Bars()[m_barCount - 1].date < g_ListDate) {
      if (m_barCount + 1 > (int)m_head->barBuffer.size() - 1 || m_barCount + 1 > (int)m_rawBars.size() - 1)
        EnsureCapacity(m_barCount + kFxtSpareBars);
      bar_record nb{};
      nb.date = g_ListDate;
      nb.open = nb.high = nb.low = nb.close = q.last >= 0.001f ? q.last : q.prev_close;
      m_head->barBuffer[m_barCount] = nb;
      ++m_barCount;
      appended = true;
    }
    bar_record& b = m_head->barBuffer[m_barCount - 1];
    const std::int32_t oldVolume = b.volume;
    const bool all = q.last > 0.001f && q.open > 0.001f && q.high > 0.001f && q.low > 0.001f;
    if (m_period == kPeriodDay) {
      if (all) {
        b.open = q.open;
        b.high = q.high;
        b.low = q.low;
        b.close = q.last;
      }
      b.high = std::max({b.high, b.open, b.close});
      b.low = std::min({b.low, b.open, b.close});
      b.volume = (!IsIndexSecurity(security) && IsIndexOrStockType(security->market, security->code))
                     ? (std::int32_t)(q.volume * (double)security->volume_unit)
                     : (std::int32_t)q.volume;
      b.amount = q.amount;
    } else {
      if (all) {
        b.high = std::max({b.high, q.high, q.last});
        b.low = std::min({b.low, q.low, q.last});
        b.close = q.last;
      }
      if (q.volume > m_liveVolume) {
        // The quote counts lots; the bars count shares, or lots where the
        // period's bars are kept in trading units.
        const double delta = (double)(q.volume - m_liveVolume);
        const bool plain = IsIndexSecurity(security) || !IsIndexOrStockType(security->market, security->code);
        const int cls = GetSecurityClass(security->market, security->code);
        const bool warrant = cls == 1 || cls == 12;
        if (VolumeIsInLots(cls, m_period))
          b.volume += (warrant || plain) ? (std::int32_t)(std::int64_t)(delta / 100)
                                         : (std::int32_t)(delta * security->volume_unit * 0.01);
        else
          b.volume += plain ? (std::int32_t)delta : (std::int32_t)(delta * security->volume_unit);
        m_liveVolume = q.volume;
      }
      b.amount += q.amount - m_liveAmount;
      m_liveAmount = q.amount;
    }
    m_rawBars[m_barCount - 1] = b;
    changed = force || b.volume != oldVolume || appended;
  }
  MergeBars(1);
  if (changed) {
    // The newest bar was the last one shown: the bar appended now is. Told by
    // the last bar shown alone (the shown range may be reset meanwhile by a
    // page of bars that came in and is not laid out yet).
    const bool atEnd = appended && m_lastShown >= m_barCount - 2;
    const bool inView = atEnd || m_firstShown + m_shownBars + 1 >= m_barCount;
    m_head->bars = m_barCount;
    ConvertEngineBars();
    for (formula_instance* f = m_head->next; f; f = f->next)
      if (f->capacity < m_barCount + 1) AllocOutputs(f, m_barCount);
    if ((int)m_barX.size() < m_barCount) m_barX.assign((std::size_t)m_barCount + kFxtSpareBars, 0);
    ComputeAllFormulas();
    if (inView) {
      if (appended) {
        if (atEnd) m_lastShown = m_barCount - 1;
        LayoutBars(1, 1);
        ScrollBars(1, 1);
      }
      for (formula_instance* f = m_head; f; f = f->next) ComputeFormulaRange(f, m_firstShown);
      for (int w = 0; w < m_windowCount; ++w) ComputeWindowRange(w);
      ComputeAllAxisTicks();
    }
  }
}
