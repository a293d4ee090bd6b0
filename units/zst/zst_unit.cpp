// The intraday chart's data: construction, loading from the caches and the
// server, the answers, the live minute, the overlays and the value ranges.
#include "units/zst/zst_unit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/gbbq_table.h"
#include "data/history.h"
#include "data/auto_overlays.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "platform/gui/window.h"
#include "common/state/shell_state.h"
#include "controls/switch_ex.h"
#include "controls/tip_ctrl.h"
#include "units/zst/mine_cache.h"

namespace {

// Keeps one intraday chart's minutes, earlier days, overlays and side series in step with the
// quote table, the caches and the server. LoadData clears and refills them; what is not at hand is
// asked for under a sub number, and OnAnswer stores the reply where that number points.
// OnNewMinuteCheck and OnQuoteChanged then carry the last minute forward. Loading, answers and
// quote changes finish with RecalcRanges, which derives the axes from the minutes shown. The order
// source and the remembered overlays are file-wide, so charts share them.
ZstOrderSource g_orderSource = nullptr;

// The manual overlays carried from one main chart to the next.
struct overlay_memory {
  // Slots 0 to count - 1 are in use.
  std::int16_t count = 0;
  std::int16_t market[kZstMaxOverlays] = {};
  // Six characters of code and a terminating zero.
  char code[kZstMaxOverlays][7] = {};
};
overlay_memory g_overlayMemory;

CUnit* CreateZst(const unit_create_info* info) { return new CZstUnit(info); }

// The reference value of a past day's trend: its previous close in thousandths.
float RefPrice(int ref) { return (float)(ref / 1000.0); }

// Callers use g_HqProtocol right after this test, so the pointer is checked along with the flag.
bool Online() { return g_Online != 0 && g_HqProtocol != nullptr; }

}  // namespace

// One settings object for the whole program, returned by reference: a change made through it
// reaches each chart at its next read.
zst_settings& ZstSettings() {
  static zst_settings s;
  return s;
}

void SetZstOrderSource(ZstOrderSource source) { g_orderSource = source; }

int ZstSavedOverlayCount() { return g_overlayMemory.count; }

// Appends to the memory; a null security or a full memory is ignored. Duplicates are not looked
// for here, unlike in AddOverlay.
void ZstSaveOverlay(const security_record* s) {
  const int i = g_overlayMemory.count;
  if (!s || i < 0 || i >= kZstMaxOverlays) return;
  g_overlayMemory.market[i] = s->market;
  std::memcpy(g_overlayMemory.code[i], s->code, 6);
  g_overlayMemory.code[i][6] = 0;
  g_overlayMemory.count = (std::int16_t)(i + 1);
}

void ZstClearOverlayMemory() { g_overlayMemory = overlay_memory{}; }

void RegisterZstUnits() { RegisterUnitCreator(ZST_UNIT, &CreateZst); }

// ---- construction ----

CZstUnit::CZstUnit(const unit_create_info* info) : CUnit(info) {
  // The buffers get their full size once and are later refilled in place. The rest of the class
  // indexes up to these maxima without resizing, so they must not shrink.
  m_today.assign(kZstMaxMinutes, minute_record{});
  m_ratioSeries.assign(kZstMaxMinutes, 0.0f);
  m_orderFlow.assign(kZstMaxMinutes, minute_flow_record{});
  m_l2Stats.assign(kZstMaxMinutes, minute_order_record{});
  m_auction.assign(kZstMaxAuction, auction_point{});
  for (auto& o : m_overlay) o.assign(kZstMaxMinutes, minute_record{});
  for (auto& d : m_earlier) d.assign(kZstMaxMinutes, minute_record{});
  m_mineMarks.assign(kZstMaxMines, mine_mark{});
  m_dayMinutes = TotalTradeMinutes(sessions);
  m_quoteIsOld = g_ListNotCurrent;
  m_indLayer.SetIndicator(ZstSettings().indicator.c_str());
}

CZstUnit::~CZstUnit() {
  // Only a live main chart hands its overlays on: the first unit, outside a layout and a day
  // window, with a style below 50. With either of the two low automatic bits set there is nothing
  // manual to remember.
  if (style < 50 && date == 0 && !inDayWindow && unitIndex == 0 && !inLayout && (g_AutoOverlay[1] & 3) == 0) {
    // Wiping the memory first removes codes of a longer earlier list and leaves the seventh byte
    // of each code zero, which ends the six characters copied below.
    g_overlayMemory = overlay_memory{};
    g_overlayMemory.count = m_overlayCount;
    for (int i = 0; i < m_overlayCount; ++i)
      if (m_overlaySec[i]) {
        g_overlayMemory.market[i] = m_overlaySec[i]->market;
        std::memcpy(g_overlayMemory.code[i], m_overlaySec[i]->code, 6);
      }
  }
}

// Goes by m_paintStyle, not style. Styles 2 and 3 have the pane except on extended markets, and 5
// to 11 only with hasLevel2; style 4 gets none.
int CZstUnit::HasThirdPane() const {
  const int s = m_paintStyle;
  if (s == 1) return 1;
  if (s == 2 || s == 3) return isExtended ? 0 : 1;
  if (s >= 5 && s <= 11) return hasLevel2 ? 1 : 0;
  return 0;
}

// ---- overlays ----

void CZstUnit::CompactOverlays() {
  // Moves the used slots to the front in their order: A, empty, C becomes A, C with a count of 2.
  // Security, quote and minutes move together, since the three arrays share one index.
  int n = 0;
  for (int i = 0; i < kZstMaxOverlays; ++i) {
    // Slots at or past m_overlayCount count as empty even if they still hold a security.
    // ClearOverlays relies on this.
    if (i >= m_overlayCount || !m_overlaySec[i]) continue;
    if (n != i) {
      m_overlaySec[n] = m_overlaySec[i];
      m_overlayQuote[n] = m_overlayQuote[i];
      // Swapping avoids copying the minutes and leaves both buffers at full size. The stale
      // minutes left in the higher slot are wiped by the loop below or swapped further up.
      m_overlay[n].swap(m_overlay[i]);
    }
    ++n;
  }
  for (int i = n; i < kZstMaxOverlays; ++i) {
    m_overlaySec[i] = nullptr;
    m_overlayQuote[i] = quote_record{};
    std::fill(m_overlay[i].begin(), m_overlay[i].end(), minute_record{});
  }
  m_overlayCount = (std::int16_t)n;
}

// Returns 1 when added, 0 for null, the chart's own security, a duplicate or a full list. The new
// slot starts with zero minutes; a zero price in its first minute is what LoadData takes as not
// loaded yet.
int CZstUnit::AddOverlay(security_record* s) {
  if (!s || s == security || m_overlayCount >= kZstMaxOverlays) return 0;
  for (int i = 0; i < m_overlayCount; ++i)
    if (m_overlaySec[i] == s) return 0;
  const int i = m_overlayCount++;
  m_overlaySec[i] = s;
  m_overlayQuote[i] = quote_record{};
  std::fill(m_overlay[i].begin(), m_overlay[i].end(), minute_record{});
  return 1;
}

void CZstUnit::ClearOverlays() {
  // The zero count makes CompactOverlays treat each slot as empty and wipe it.
  m_overlayCount = 0;
  CompactOverlays();
}

// Fills out with up to max securities, five at most, and returns how many entries it used. On the
// saved path an entry can be null when its code is no longer found, so callers must check each
// one.
int CZstUnit::GetDefaultOverlays(security_record** out, int max) {
  max = std::clamp(max, 0, 5);
  if (!out || !g_StockTable) return 0;
  const std::uint8_t bits = g_AutoOverlay[1];
  // With both low bits clear the manual overlays come back from memory; otherwise the automatic
  // choice applies and the saved list is dropped.
  if ((bits & 3) == 0) {
    const int n = std::min<int>(std::clamp<int>(g_overlayMemory.count, 0, kZstMaxOverlays), max);
    for (int i = 0; i < n; ++i) out[i] = g_StockTable->FindStock(g_overlayMemory.code[i], g_overlayMemory.market[i]);
    return n;
  }
  g_overlayMemory.count = 0;
  return FindAutoOverlays(security, bits, out, max, true);
}

void CZstUnit::SetDefaultOverlays() {
  security_record* chosen[5] = {};
  int n = 0;
  // A past day takes no manual or automatic overlays, only the index of its market when the
  // setting asks for it. Markets other than 0 and 1 get none.
  if (date) {
    if (ZstSettings().historyIndexOverlay && security && g_StockTable) {
      security_record* idx = nullptr;
      if (security->market == 0) idx = g_StockTable->FindStock("399001", 0);
      else if (security->market == 1) idx = g_StockTable->FindStock("999999", 1);
      if (idx) chosen[n++] = idx;
    }
  } else {
    n = std::min(GetDefaultOverlays(chosen, 5), kZstMaxOverlays);
  }
  for (int i = 0; i < kZstMaxOverlays; ++i) {
    security_record* s = i < n ? chosen[i] : nullptr;
    // A slot whose security is unchanged keeps its quote and minutes, so a reload need not fetch
    // them again.
    if (m_overlaySec[i] == s) continue;
    m_overlaySec[i] = s;
    m_overlayQuote[i] = quote_record{};
    std::fill(m_overlay[i].begin(), m_overlay[i].end(), minute_record{});
  }
  // The count must be set before compacting, because CompactOverlays ignores slots beyond it.
  m_overlayCount = (std::int16_t)n;
  CompactOverlays();   // a saved code no longer in the list leaves no gap
}

void CZstUnit::LoadEarlierDaysLocal(int day) {
  // Walks back from the given day, newest first, and fills the slots from the end: with m_dayCount
  // 3 the day before goes to slot 2 and the oldest to slot 0. The slots thus stay in time order,
  // which BuildCalcRecords needs.
  if (!m_multiDay || m_dayCount <= 0 || !security || !g_StockTable) return;
  // The security's own trading days: a suspension is skipped.
  std::vector<bar_record> dayBars((std::size_t)kZstEarlierDayBars);
  int nb = ReadPeriodCache(security, security->market, dayBars.data(), (int)dayBars.size(), 4, 1000);
  // The day bars serve only to find trading dates; the bar file is read when the cache has none.
  if (nb <= 0) nb = g_StockTable->ReadBarFile(security, dayBars.data(), (int)dayBars.size(), 4, 1);
  dayBars.resize((std::size_t)std::clamp(nb, 0, (int)dayBars.size()));
  const int shown = std::min(m_dayCount, (int)std::size(m_earlierDate));
  for (int slot = shown - 1; slot >= 0; --slot) {
    day = EarlierDayBefore(dayBars, day);
    // The date is stored even if the minutes are missing, as LoadEarlierDays needs it for its
    // request and OnAnswer for parsing the reply.
    m_earlierDate[slot] = day;
    m_earlierMissing[slot] = 0;
    auto& e = m_earlier[(size_t)slot];
    int ref = 0;
    if (!ReadTrendCache(security, e.data(), day, &ref)) {
      m_earlierMissing[slot] = 1;
      continue;
    }
    m_earlierPrevClose[slot] = RefPrice(ref);
    const int n = std::min(m_dayMinutes, kZstMaxMinutes);
    for (int k = 0; k < n; ++k) {
      // Stamped like today's minutes (the minute's end), so both line up on the axis.
      e[(size_t)k].minute = (std::int16_t)BarEndMinute(k, 1, sessions);
      // Index volumes are scaled down by 100, the same step that LoadData applies to today's.
      if (isIndex) e[(size_t)k].volume /= 100;
      // A zero average takes the one before it; minute 0 has none before it and stays as read.
      if (k && e[(size_t)k].average < 0.0001f) e[(size_t)k].average = e[(size_t)k - 1].average;
    }
  }
}

// The local pass runs first and marks the slots it could not fill; only those are asked for. Each
// reply comes back to OnAnswer as sub 50 plus the slot.
void CZstUnit::LoadEarlierDays(int day) {
  if (!m_multiDay || m_dayCount <= 0 || !security) return;
  LoadEarlierDaysLocal(day);
  if (!Online() || isExtended) return;   // an extended market's past days are not asked for
  const int shown = std::min(m_dayCount, (int)std::size(m_earlierDate));
  for (int slot = shown - 1; slot >= 0; --slot) {
    if (!m_earlierMissing[slot]) continue;
    SendRequest(50 + slot);
    g_HqProtocol->ReqHistoryTrend(security, m_earlierDate[slot]);
  }
}

// ---- requests ----

void CZstUnit::SendRequest(int sub) {
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, sub);
}

// The kind doubles as the sub under which the answer returns. Kinds 6 and 7, 8 and 9, and 10 and
// 11 share a server call but keep their own sub. Other kinds ask for nothing.
void CZstUnit::RequestThirdPane(int kind) {
  if (!security || isExtended || !Online()) return;
  switch (kind) {
    case 2: SendRequest(2); g_HqProtocol->ReqVolumeRatio(security); break;
    case 3: SendRequest(3); g_HqProtocol->ReqBuySellForce(security); break;
    case 4: SendRequest(4); g_HqProtocol->ReqAuction(security, 0, 500); break;
    case 5: SendRequest(5); g_HqProtocol->ReqTotalBidAsk(security); break;
    case 6: case 7: SendRequest(kind); g_HqProtocol->ReqOrderFlow(security); break;
    case 8: case 9: SendRequest(kind); g_HqProtocol->ReqActiveTrades(security); break;
    case 10: case 11: SendRequest(kind); g_HqProtocol->ReqBigOrderCause(security); break;
    default: break;
  }
}

// The axis is centred on the previous close, or on the open when both flags are set and an open
// exists. Callers repair a missing previous close first, or the middle would be zero.
void CZstUnit::UpdateAxisMiddle() {
  m_axisMiddle = m_quote.prev_close;
  if (nameStartsN && m_centreOnOpen && m_quote.open > 0.0001f) m_axisMiddle = m_quote.open;
}

// Today's minutes after they arrived: minutes stamped, gaps carried forward.
void CZstUnit::FillTodayMinutes(int n) {
  for (int i = 0; i < n; ++i) m_today[(size_t)i].minute = (std::int16_t)BarEndMinute(i, 1, sessions);
  // With no previous close the open stands in. This comes before UpdateAxisMiddle, which reads it.
  if (m_quote.prev_close < 0.0001f && m_quote.open > 0.0001f) m_quote.prev_close = m_quote.open;
  UpdateAxisMiddle();
  if (n <= 0) return;
  // The first minute has no predecessor, so it falls back on the previous close. The loop below
  // depends on it being filled, as its values are carried on from here.
  minute_record& r0 = m_today[0];
  if (r0.price < 0.0001f) {
    r0 = minute_record{};
    r0.minute = (std::int16_t)BarEndMinute(0, 1, sessions);
    r0.price = r0.average = m_quote.prev_close;
  }
  if (r0.average < 0.0001f) r0.average = m_quote.prev_close;
  if (isIndex && m_isLeadIndex && ZstSettings().indexAvgLocal) RecomputeIndexAverage();
  if (isEtfOrLof && r0.fund_value < 0.0001f) {
    float v;
    // Copies the field's bytes into a float without a numeric conversion; a plain cast would
    // convert the number instead.
    std::memcpy(&v, &m_quote.index_average, sizeof v);
    r0.fund_value = v * 0.01f;
    if (r0.fund_value < 0.0001f) r0.fund_value = m_quote.prev_close;
  }
  for (int i = 1; i < n; ++i) {
    minute_record& r = m_today[(size_t)i];
    // The previous minute has already been repaired, so one price crosses a gap of any length: 10,
    // 0, 0 becomes 10, 10, 10.
    const minute_record& p = m_today[(size_t)i - 1];
    if (r.price < 0.0001f) {
      // The time stamp is kept across the reset; the volume and the other fields of an empty
      // minute become zero.
      const std::int16_t m = r.minute;
      r = minute_record{};
      r.minute = m;
      r.price = p.price;
      r.average = p.average;
    }
    if (r.average < 0.0001f) r.average = p.average;
    if (isEtfOrLof && r.fund_value < 0.0001f) r.fund_value = p.fund_value;
  }
}

// Rebuilds the whole chart. A nonzero onAnswer means the reply to sub 0 is ready to be parsed;
// sendRequests allows server requests. Stored minutes are cleared first, so if nothing is at hand
// the chart stays empty until OnAnswer calls this again.
void CZstUnit::LoadData(int onAnswer, int sendRequests) {
  std::fill(m_today.begin(), m_today.end(), minute_record{});
  std::fill(m_ratioSeries.begin(), m_ratioSeries.end(), 0.0f);
  std::fill(m_orderFlow.begin(), m_orderFlow.end(), minute_flow_record{});
  std::fill(m_l2Stats.begin(), m_l2Stats.end(), minute_order_record{});
  m_quote = quote_record{};
  m_quoteAux = ds_quote_record{};
  // The earlier days survive an answer for the chart's own day, because that path does not load
  // them again.
  if (!onAnswer) {
    for (auto& d : m_earlier) std::fill(d.begin(), d.end(), minute_record{});
    std::fill(std::begin(m_earlierPrevClose), std::end(m_earlierPrevClose), 0.0f);
  }
  m_minuteCount = 0;
  m_shownCount = 0;
  if (!security || !g_StockTable) return;
  SetDefaultOverlays();
  zst_settings& cfg = ZstSettings();
  m_multiDay = 0;
  // The setting counts the chart's own day too: 5 gives four earlier days, 20 is cut to 10 and
  // gives nine. A setting of 1 is raised to one earlier day.
  m_dayCount = std::clamp(date ? cfg.histMultiDayCount : cfg.multiDayCount, 1, 10) - 1;
  if (m_dayCount < 1) m_dayCount = 1;
  if ((date ? cfg.histMultiDayOn : cfg.multiDayOn) && style <= 50) {
    m_fullDayAxis = 1;
    m_multiDay = 1;
    // Style 4 has no multi-day form here and falls back to style 0.
    if (style == 4) style = 0;
  }
  m_dayMinutes = TotalTradeMinutes(sessions);
  m_axisMiddle = 0;
  m_isLeadIndex = isIndex && (isShComposite || isSzComponent) ? 1 : 0;
  int n = 0;
  if (date) {
    // A past day has its full number of minutes, not just those up to the present one.
    n = std::min(m_dayMinutes, kZstMaxMinutes);
    if (onAnswer) {
      m_minuteCount = n;
      int ref = 0;
      g_HqProtocol->ParseHistoryTrend(security, m_today.data(), &ref, date, n);
      // The reference comes in thousandths: 12340 is a previous close of 12.34, which is also the
      // axis middle.
      const float pc = RefPrice(ref);
      m_quote.prev_close = pc;
      m_axisMiddle = pc;
      for (int i = 1; i < n; ++i)
        if (m_today[(size_t)i].price <= 0.0001f) m_today[(size_t)i].price = m_today[(size_t)i - 1].price;
    } else if (sendRequests && g_HqProtocol) {
      int ref = 0;
      // A cache hit fills the day at once. On a miss the count stays zero and the reply to sub 0
      // brings the minutes.
      if (ReadTrendCache(security, m_today.data(), date, &ref)) {
        m_minuteCount = n;
        const float pc = RefPrice(ref);
        m_quote.prev_close = pc;
        m_axisMiddle = pc;
      } else {
        SendRequest(0);
        g_HqProtocol->ReqHistoryTrend(security, date);
      }
    }
    // The days before the date of the multi-day view.
    if (!onAnswer) {
      if (sendRequests) LoadEarlierDays(date);
      else LoadEarlierDaysLocal(date);
    }
  } else {
    n = CurrentTradeMinute(sessions);
    if (n > kZstMaxMinutes) return;   // a day longer than the arrays: nothing shown
    g_StockTable->GetQuote(security, &m_quote, nullptr, &m_quoteAux);
    // An extended market's quote of another trading day is marked old (the title shows its date).
    if (isExtended) m_quoteIsOld = TodayTradeDate(dsMarketSlot) != QuoteDate() ? 1 : 0;
    if (!onAnswer) {
      bool fromCache = false;   // today's minutes from the local cache: so are the earlier days
      // The cache is tried only when offline or for the three flagged groups. A hit sets onAnswer,
      // which from here on means that the minutes are present, and so keeps the request below from
      // going out.
      if (!isExtended && (!Online() || isSz393 || isSz397 || isSz394)) {
        if (ReadTrendCache(security, m_today.data(), 0, nullptr)) {
          m_minuteCount = std::min(n, kTrendBlockMinutes);
          onAnswer = 1;
          m_todayLoaded = 1;
          fromCache = true;
        }
      }
      if (!onAnswer && Online() && sendRequests) {
        short c = (short)n;
        SendRequest(0);
        // c goes in as the minutes wanted and is read back as the minutes delivered. A return of 1
        // with c above zero is taken as data already in m_today; otherwise the minutes are
        // expected through OnAnswer.
        if (g_HqProtocol->ReqTrend(security, 0, &c, m_today.data(), &sessions) == 1 && c > 0) {
          m_minuteCount = c;
          onAnswer = 1;
          m_todayLoaded = 1;
        }
        if (m_isLeadIndex || (isIndex && style == 2)) {
          SendRequest(2);
          g_HqProtocol->ReqVolumeRatio(security);
        }
        if (style >= 3 && style <= 11) RequestThirdPane(style);
      }
      if (style >= 50) {
        // Compact charts draw no overlays: their minutes are neither read nor asked for.
      } else if (Online() && sendRequests) {
        // Overlays still without minutes.
        for (int j = 0; j < m_overlayCount; ++j) {
          security_record* o = m_overlaySec[j];
          // A price in the first minute means this overlay is loaded already.
          if (!o || m_overlay[(size_t)j][0].price >= 0.0001f) continue;
          trading_sessions os{};
          GetSecuritySessions(o, &os);
          // Overlay minutes are matched to the chart's by index, so index 120 must be the same
          // clock time in both. A security with other trading sessions is therefore left without
          // minutes.
          if (std::memcmp(&os, &sessions, sizeof os) != 0) continue;
          short c = (short)n;
          SendRequest(30 + j);
          if (g_HqProtocol->ReqTrend(o, 0, &c, m_overlay[(size_t)j].data(), &sessions) == 1 && c > 0) {
            for (int i = 0; i < c; ++i) m_overlay[(size_t)j][(size_t)i].minute = (std::int16_t)BarEndMinute(i, 1, sessions);
          }
        }
      } else {
        // Without the server the overlays take what the cache holds, again only where the first
        // minute is empty.
        for (int j = 0; j < m_overlayCount; ++j)
          if (m_overlaySec[j] && m_overlay[(size_t)j][0].price < 0.0001f)
            ReadTrendCache(m_overlaySec[j], m_overlay[(size_t)j].data(), 0, nullptr);
      }
      // Earlier days of the multi-day view: the cache, else the server.
      if (fromCache || !sendRequests) LoadEarlierDaysLocal(g_ListDate);
      else LoadEarlierDays(g_ListDate);
      LoadMineTitles();
      LoadTradeRecords();
    } else {
      // The parser is asked for at least one minute, though the count kept is n itself, which may
      // be zero before the open.
      g_HqProtocol->ParseTrend(security, m_today.data(), nullptr, std::min(std::max(n, 1), kZstMaxMinutes));
      m_minuteCount = n;
    }
    m_minuteCount = std::clamp(m_minuteCount, 0, kZstMaxMinutes);
    // An answer goes through FillTodayMinutes even with no minutes, since that also repairs the
    // previous close and the axis middle.
    if (onAnswer || m_minuteCount > 0) FillTodayMinutes(m_minuteCount);
    else UpdateAxisMiddle();
  }
  // Indexes: the server's volumes are amounts in 100s of 10,000.
  if (isIndex) {
    for (int i = 0; i < m_minuteCount; ++i) {
      minute_record& r = m_today[(size_t)i];
      // A volume this large is replaced by the minute before. That one is already divided, so it
      // is multiplied back first: 45 stored becomes 4500, and the next line makes it 45 again.
      if ((std::uint32_t)r.volume > 2100000000u) r.volume = i ? m_today[(size_t)i - 1].volume * 100 : 0;
      r.volume /= 100;
    }
  }
  // The ratio is the average volume per minute so far over the security's usual one. Volumes 100
  // and 300 with a usual 100 give 1.0, then 400 / 2 / 100 = 2.0.
  if (!isIndex && security->avg_minute_volume > 0) {
    double sum = 0;
    for (int i = 0; i < m_minuteCount; ++i) {
      sum += (std::uint32_t)m_today[(size_t)i].volume;
      m_ratioSeries[(size_t)i] = (float)(sum / (i + 1) / security->avg_minute_volume);
    }
    m_ratioCount = (std::int16_t)m_minuteCount;
  }
  // A zero base makes UpdateLiveMinute sum the earlier minutes itself, and -1 holds
  // OnNewMinuteCheck back until minutes have been loaded.
  m_volumeBeforeLast = 0;
  m_lastTradeMinute = -1;
  m_lastAuctionRefresh = -1;
  if (onAnswer) {
    if (!date && m_minuteCount > 0 && m_quote.last > 0.0001f) UpdateLiveMinute();
    std::uint32_t sum = 0;
    // The last minute stays out of the sum: UpdateLiveMinute sets its volume to the day's total
    // less this base.
    for (int i = 0; i + 1 < m_minuteCount; ++i) sum += (std::uint32_t)m_today[(size_t)i].volume;
    m_volumeBeforeLast = sum;
    m_lastTradeMinute = date ? m_dayMinutes : CurrentTradeMinute(sessions);
  }
  m_shownCount = m_minuteCount;
  if (style == 1) {
    BuildCalcRecords();
    m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
  }
  // Comes last because the ranges are taken from the finished minutes, ratios and overlays.
  RecalcRanges();
}

// The sub number set by SendRequest decides which array the reply goes to. Subs from 100 up are
// ignored.
void CZstUnit::OnAnswer(int sub) {
  if (sub >= 100 || !security || !g_HqProtocol) return;
  if (sub == 0) {
    // Opens the way for OnQuoteChanged, which does nothing until the day's minutes have been
    // loaded.
    m_todayLoaded = 1;
    LoadData(1, 1);
    return;
  }
  const int n = m_minuteCount;
  if (sub == 2) {
    // Only an index takes its ratio from the server; for other securities LoadData has worked it
    // out from the volumes.
    if (isIndex) {
      // The count goes in as the minutes expected and comes back as those parsed. It is clamped
      // again afterwards because RecalcRanges and the layers index by it; the other series below
      // do the same.
      m_ratioCount = (std::int16_t)std::clamp(n, 0, kZstMaxMinutes);
      g_HqProtocol->ParseVolumeRatio(security, &m_ratioCount, m_ratioSeries.data());
      m_ratioCount = (std::int16_t)std::clamp<int>(m_ratioCount, 0, kZstMaxMinutes);
      m_ratioFromServer = 1;
    }
  } else if (sub == 3) {
    g_HqProtocol->ParseBuySellForce(std::clamp(n, 0, kZstMaxMinutes), m_today.data());
  } else if (sub == 4) {
    short c = 0;
    std::vector<auction_record> raw(kZstMaxAuction);
    g_HqProtocol->ParseAuction(&c, raw.data());
    m_auctionCount = (std::int16_t)std::clamp<int>(c, 0, kZstMaxAuction);
    // The raw records are copied byte for byte, so auction_record and auction_point must keep the
    // same layout.
    std::memcpy(m_auction.data(), raw.data(), sizeof(auction_point) * (size_t)m_auctionCount);
  } else if (sub == 5 || sub == 6 || sub == 7) {
    m_orderFlowCount = (std::int16_t)std::clamp(n, 0, kZstMaxMinutes);
    if (sub == 5) g_HqProtocol->ParseTotalBidAsk(&m_orderFlowCount, m_orderFlow.data());
    else g_HqProtocol->ParseOrderFlow(&m_orderFlowCount, m_orderFlow.data());
    m_orderFlowCount = (std::int16_t)std::clamp<int>(m_orderFlowCount, 0, kZstMaxMinutes);
    m_stickLayer.SetData(m_orderFlow.data(), m_orderFlowCount);
    m_tocCsLayer.SetData(m_orderFlow.data(), m_orderFlowCount);
  } else if (sub >= 8 && sub <= 11) {
    m_l2StatCount = (std::int16_t)std::clamp(n, 0, kZstMaxMinutes);
    if (sub <= 9) g_HqProtocol->ParseActiveTrades(&m_l2StatCount, m_l2Stats.data());
    else g_HqProtocol->ParseBigOrderCause(&m_l2StatCount, m_l2Stats.data());
    m_l2StatCount = (std::int16_t)std::clamp<int>(m_l2StatCount, 0, kZstMaxMinutes);
    m_iovLvolLayer.SetData(m_l2Stats.data(), m_l2StatCount);
    m_tnLtnLayer.SetData(m_l2Stats.data(), m_l2StatCount);
  } else if (sub >= 30 && sub <= 32) {
    const int i = sub - 30;
    // The overlay may have been removed since the request went out; its reply is then dropped.
    if (i < m_overlayCount && m_overlaySec[i]) {
      auto& o = m_overlay[(size_t)i];
      g_HqProtocol->ParseTrend(m_overlaySec[i], o.data(), nullptr, std::clamp(n, 1, kZstMaxMinutes));
      for (int k = 0; k < n && k < kZstMaxMinutes; ++k) {
        o[(size_t)k].minute = (std::int16_t)BarEndMinute(k, 1, sessions);
        if (k && o[(size_t)k].price <= 0.0001f) o[(size_t)k].price = o[(size_t)k - 1].price;
      }
    }
  } else if (sub >= 35 && sub <= 37) {
    const int i = sub - 35;
    if (i < m_overlayCount && m_overlaySec[i]) {
      auto& o = m_overlay[(size_t)i];
      int pc = 1000;
      g_HqProtocol->ParseHistoryTrend(m_overlaySec[i], o.data(), &pc, 0, std::min(m_dayMinutes, kZstMaxMinutes));
      // A past-day overlay gets its previous close here. RecalcRanges needs it to scale the
      // overlay and skips it while it is zero.
      m_overlayQuote[i].prev_close = RefPrice(pc);
      for (int k = 0; k < m_dayMinutes && k < kZstMaxMinutes; ++k) {
        o[(size_t)k].minute = (std::int16_t)BarEndMinute(k, 1, sessions);
        if (k && o[(size_t)k].price <= 0.0001f) o[(size_t)k].price = o[(size_t)k - 1].price;
      }
    }
  } else if (sub >= 50 && sub <= 59) {
    // The slot is the same one LoadEarlierDays added to 50, and m_earlierDate still holds the day
    // asked for.
    const int d = sub - 50;
    auto& e = m_earlier[(size_t)d];
    int ref = 0;
    g_HqProtocol->ParseHistoryTrend(security, e.data(), &ref, m_earlierDate[d], std::min(m_dayMinutes, kZstMaxMinutes));
    m_earlierPrevClose[d] = RefPrice(ref);
    for (int k = 0; k < m_dayMinutes && k < kZstMaxMinutes; ++k) {
      e[(size_t)k].minute = (std::int16_t)BarEndMinute(k, 1, sessions);   // as today's minutes
      if (isIndex) e[(size_t)k].volume /= 100;
      if (k && e[(size_t)k].price <= 0.0001f) e[(size_t)k].price = e[(size_t)k - 1].price;
    }
  }
  if (sub == 1 || style == 1) {
    BuildCalcRecords();
    m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
  }
  RecalcRanges();
}

// ---- the live minute ----

void CZstUnit::UpdateLiveMinute() {
  // Writes the latest quote into the last minute, index n - 1, and leaves the other minutes'
  // prices alone. m_quote and m_minuteCount must be current before the call.
  const int n = std::min(m_minuteCount, kZstMaxMinutes);
  if (n < 1) return;   // nothing of the day yet: no minute to write
  minute_record& r = m_today[(size_t)n - 1];
  r.minute = (std::int16_t)BarEndMinute(n - 1, 1, sessions);
  // Without a last price the minute before is used, or the previous close in the first minute. It
  // goes into m_quote as well, so later readers see the same price.
  if (m_quote.last < 0.0001f) m_quote.last = n >= 2 ? m_today[(size_t)n - 2].price : m_quote.prev_close;
  r.price = m_quote.last;
  for (int i = 0; i < m_overlayCount; ++i) {
    security_record* o = m_overlaySec[i];
    // An overlay without loaded minutes or a previous close is passed over; a lone price at the
    // end would make no line.
    if (!o || m_overlay[(size_t)i][0].price < 0.0001f || m_overlayQuote[i].prev_close < 0.0001f) continue;
    trading_sessions os{};
    GetSecuritySessions(o, &os);
    if (std::memcmp(&os, &sessions, sizeof os) != 0) continue;
    minute_record& orr = m_overlay[(size_t)i][(size_t)n - 1];
    orr.minute = r.minute;
    float last = m_overlayQuote[i].last;
    if (last < 0.0001f) last = n >= 2 ? m_overlay[(size_t)i][(size_t)n - 2].price : m_overlayQuote[i].prev_close;
    orr.price = last;
  }
  if (isEtfOrLof) {
    float iopv;
    // The field's bytes are read as a float, not converted. If there is no positive value, the
    // fund value of the minute before is carried on.
    std::memcpy(&iopv, &m_quote.ext2, sizeof iopv);
    r.fund_value = iopv > 0.0001f ? iopv : (n > 1 ? m_today[(size_t)n - 2].fund_value : 0.0f);
  } else {
    r.fund_value = 0;
  }
  // An index uses only the first bid and ask volume; other securities add up five levels.
  if (isIndex) {
    r.bid_total = (std::int32_t)m_quote.bid_volume[0];
    r.ask_total = (std::int32_t)m_quote.ask_volume[0];
  } else {
    std::uint32_t b = 0, a = 0;
    for (int k = 0; k < 5; ++k) {
      b += m_quote.bid_volume[k];
      a += m_quote.ask_volume[k];
    }
    r.bid_total = (std::int32_t)b;
    r.ask_total = (std::int32_t)a;
  }
  if (isIndex) {
    if (m_quote.ask_price[2] > 0.0001f) r.average = (float)(m_quote.prev_close / m_quote.ask_price[2] * r.average);
    if (r.average < 0.1f && n > 1) r.average = m_today[(size_t)n - 2].average;
    // Replaces the averages of the whole series, the one just set included.
    if (m_isLeadIndex && ZstSettings().indexAvgLocal) RecomputeIndexAverage();
  } else {
    const float avg = GetAveragePrice(security, &m_quote);
    r.average = avg > 0.0001f ? avg : (n > 1 ? m_today[(size_t)n - 2].average : m_quote.prev_close);
  }
  // The base is the volume of all minutes before this one. Zero means it is not known yet, so it
  // is summed here.
  std::uint32_t base = m_volumeBeforeLast;
  if (base == 0)
    for (int i = 0; i + 1 < n; ++i) base += (std::uint32_t)m_today[(size_t)i].volume;
  // An index is measured by amount in units of 10,000, matching its stored minutes: 1,234,567
  // becomes 123. Other securities use the traded volume.
  const std::uint32_t total = isIndex ? (std::uint32_t)std::max(0.0, std::trunc(m_quote.amount * 0.0001)) : m_quote.volume;
  // A total of 1500 over a base of 1200 leaves 300 for this minute. A total below the base gives
  // 0, where the unsigned subtraction would wrap to a huge number.
  r.volume = (std::int32_t)(total > base ? total - base : 0);
  if (!isIndex && security && security->avg_minute_volume > 0)
    m_ratioSeries[(size_t)n - 1] = (float)((double)m_quote.volume / n / security->avg_minute_volume);
  else if (isIndex && m_ratioFromServer) {
    // For an index the quote's stamp field is stored as the ratio, and only once a server series
    // exists for it to extend.
    m_ratioSeries[(size_t)n - 1] = m_quote.stamp;
    m_ratioCount = (std::int16_t)n;
  }
}

// Gives each minute the volume-weighted price since the open. Volumes 100 at 10 and 300 at 12 give
// 10, then 4600 / 400 = 11.5. Until there is volume the average is the previous close, which
// avoids dividing by zero.
void CZstUnit::RecomputeIndexAverage() {
  double sv = 0, spv = 0;
  for (int i = 0; i < m_minuteCount; ++i) {
    minute_record& r = m_today[(size_t)i];
    sv += (std::uint32_t)r.volume;
    spv += (double)(std::uint32_t)r.volume * r.price;
    r.average = sv > 0.0001 ? (float)(spv / sv) : m_quote.prev_close;
  }
}

// On a turn of the minute this fixes the volume base for the new one. It must run before
// OnQuoteChanged for the same push: that call refreshes m_quote, and the base would then swallow
// the new minute's first trades.
void CZstUnit::OnNewMinuteCheck() {
  if (date || !security) return;
  const int m = CurrentTradeMinute(sessions);
  if (m_lastTradeMinute != -1 && m > m_lastTradeMinute) {
    m_lastTradeMinute = m;
    // The new minute starts from the volume the chart had taken in: a push
    // that arrives with the turn carries the new minute's first trades,
    // which the quote table holds already.
    const quote_record& q = m_quote;
    m_volumeBeforeLast = isIndex ? (std::uint32_t)std::max(0.0, std::trunc(q.amount * 0.0001)) : q.volume;
    // Styles 4 to 11 show server series, which are asked for again at each new minute.
    if (style >= 4 && style <= 11) RequestThirdPane(style);
  }
}

void CZstUnit::OnQuoteChanged() {
  // Past days do not move, and before the first load a quote would write a single minute into an
  // empty day.
  if (date || !m_todayLoaded || !security || !g_StockTable) return;
  g_StockTable->GetQuote(security, &m_quote, nullptr, &m_quoteAux);
  // The current minute, never beyond the arrays.
  m_minuteCount = std::clamp(CurrentTradeMinute(sessions), 0, kZstMaxMinutes);
  if (m_quote.prev_close < 0.0001f && m_quote.open > 0.0001f) m_quote.prev_close = m_quote.open;
  UpdateAxisMiddle();
  for (int i = 0; i < m_overlayCount; ++i) {
    if (!m_overlaySec[i]) continue;
    // The overlay's previous close comes from here; UpdateLiveMinute skips an overlay that has
    // none.
    g_StockTable->GetQuote(m_overlaySec[i], &m_overlayQuote[i]);
    quote_record& q = m_overlayQuote[i];
    if (q.prev_close < 0.0001f && q.open > 0.0001f) q.prev_close = q.open;
  }
  // Minutes between the last one written and now carry the last price on.
  for (int i = 1; i + 1 < m_minuteCount; ++i) {
    minute_record& r = m_today[(size_t)i];
    if (r.price < 0.0001f) {
      r.minute = (std::int16_t)BarEndMinute(i, 1, sessions);
      r.price = m_today[(size_t)i - 1].price;
      r.average = m_today[(size_t)i - 1].average;
    }
  }
  UpdateLiveMinute();
  // During a replay the shown count is left alone, so a push does not jump to the present.
  if (!m_replayOn) m_shownCount = m_minuteCount;
  if (style == 1) {
    BuildCalcRecords();
    m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
  }
  RecalcRanges();
}

// ---- the indicator input ----

void CZstUnit::BuildCalcRecords() {
  // Lines the minutes up as one series of bars, oldest first: the earlier days from slot 0 on,
  // then today. The indicator layer takes this as its input.
  m_calcRecords.assign((size_t)kZstMaxCalc, calc_bar_record{});
  int k = 0;
  auto add = [&](const minute_record& r, int yyyymmdd) {
    // Once the array is full, further minutes are dropped.
    if (k >= kZstMaxCalc) return;
    calc_bar_record& c = m_calcRecords[(size_t)k++];
    c.year = (std::int16_t)(yyyymmdd / 10000);
    c.month = (std::uint8_t)(yyyymmdd / 100 % 100);
    c.day = (std::uint8_t)(yyyymmdd % 100);
    c.hour = (std::uint8_t)(r.minute / 60);
    c.minute = (std::uint8_t)(r.minute % 60);
    // A minute has a single price, so open, high, low and close are equal. Volume and amount also
    // share one value.
    c.open = c.high = c.low = c.close = r.price;
    c.volume = c.amount = (float)(std::uint32_t)r.volume;
  };
  if (m_multiDay)
    for (int d = 0; d < m_dayCount && d < kZstMaxDays; ++d)
      for (int i = 0; i < m_dayMinutes && i < kZstMaxMinutes; ++i) add(m_earlier[(size_t)d][(size_t)i], m_earlierDate[d]);
  // Today's date is the server's when the clock has been synchronised, otherwise the list's.
  const int today = date ? date : (g_ClockSync.server_date ? g_ClockSync.server_date : g_ListDate);
  for (int i = 0; i < m_minuteCount; ++i) add(m_today[(size_t)i], today);
  m_calcCount = k;
}

// ---- ranges ----

void CZstUnit::RecalcRanges() {
  // Only shown minutes count, so during a replay the axes follow the part played so far. The steps
  // build on each other: prices set the half range, the average is checked against it, and only
  // then may the average widen it.
  const int shown = std::clamp(m_shownCount, 0, kZstMaxMinutes);
  double hi = m_quote.high > 0.0001f ? m_quote.high : m_quote.prev_close;
  double lo = m_quote.low > 0.0001f ? m_quote.low : m_quote.prev_close;
  // In a replay the day's high and low would widen the axis for prices not reached yet, so the
  // search starts from the first minute.
  if (m_replayOn && shown > 0) hi = lo = m_today[0].price;
  m_maxVolume = 30;
  m_maxExtra = 30;
  m_minExtra = shown > 0 ? (int)m_today[0].fund_value : 0;
  unsigned maxExtra = 30, minExtra = (unsigned)std::max(0, m_minExtra);
  auto scan = [&](std::vector<minute_record>& recs, int count) {
    for (int i = 0; i < count; ++i) {
      minute_record& r = recs[(size_t)i];
      if (r.price > 0.0001f) {
        hi = std::max(hi, (double)r.price);
        lo = std::min(lo, (double)r.price);
      }
      if (isEtfOrLof && r.fund_value > 0.0001f) {
        hi = std::max(hi, (double)r.fund_value);
        lo = std::min(lo, (double)r.fund_value);
      }
      // Read as a signed number such a volume could be negative. It is zeroed in the record
      // itself, so later readers see 0 too.
      if ((std::uint32_t)r.volume > 2000000000u) r.volume = 0;
      m_maxVolume = std::max(m_maxVolume, (int)r.volume);
    }
  };
  scan(m_today, shown);
  if (m_multiDay)
    for (int d = 0; d < m_dayCount; ++d)
      if (m_earlierPrevClose[d] >= 0.0001f) scan(m_earlier[(size_t)d], std::min(m_dayMinutes, kZstMaxMinutes));
  // Leaves a tenth of headroom above the tallest bar: 1000 gives 1100.
  m_maxVolume = (int)(m_maxVolume * 1.1);
  const int span = std::max(100, (int)maxExtra - (int)minExtra);
  m_minExtra = std::max(0, (int)(minExtra - span * 0.3));
  m_maxExtra = (int)(span * 0.3 + maxExtra);

  const double mid = m_axisMiddle;
  // The axis is symmetric about its middle, so the larger distance counts: high 10.5 and low 9.8
  // around 10 give 0.5.
  m_halfRange = std::max(std::fabs(hi - mid), std::fabs(lo - mid));
  // A quiet day still gets some height: 1 percent of the middle for an index with a previous close
  // above 1000, otherwise 0.4 percent, which is 0.04 at 10.
  const double least = (isIndex && m_quote.prev_close > 1000) ? mid * 0.01 : mid * 0.004;
  m_halfRange = std::max(m_halfRange, least);
  for (int j = 0; j < m_overlayCount; ++j) {
    security_record* o = m_overlaySec[j];
    if (!o || m_overlay[(size_t)j][0].price <= 0.0001f) continue;
    trading_sessions os{};
    GetSecuritySessions(o, &os);
    if (std::memcmp(&os, &sessions, sizeof os) != 0) continue;
    const double ref = date ? m_overlayQuote[j].prev_close : (g_StockTable ? g_StockTable->GetPrevClose(o) : 0);
    if (ref < 0.0001) continue;
    for (int i = 0; i < shown; ++i) {
      const double p = m_overlay[(size_t)j][(size_t)i].price;
      if (p <= 0.0001) continue;
      // The overlay is drawn by its relative change. A price of 22 on a reference of 20 is 11 on
      // an axis centred on 10, a distance of 1. A missing reference is skipped above, as it would
      // divide by zero.
      m_halfRange = std::max(m_halfRange, std::fabs(p * mid / ref - mid));
    }
  }
  if (g_LimitAxis && security)
    m_halfRange = std::max(m_halfRange, (double)CalcLimitPrice(security, m_quote.prev_close, 1) - mid);
  // Average-line spikes are taken out before the average widens the range.
  bool spike = false;
  // An average more than three half ranges from the middle is a spike: with 10 and 0.5, anything
  // outside 8.5 to 11.5. The test uses the range before the average widens it, or a spike would
  // justify itself.
  for (int i = 0; i < shown; ++i)
    if (std::fabs(m_today[(size_t)i].average - mid) > 3 * m_halfRange) spike = true;
  if (spike && shown > 0) {
    if (std::fabs(m_today[0].average - mid) > 3 * m_halfRange) m_today[0].average = (float)m_quote.prev_close;
    // Each spike takes the average before it, which is already repaired, so a run of spikes
    // becomes a flat line. The first minute takes the previous close.
    for (int i = 1; i < shown; ++i)
      if (std::fabs(m_today[(size_t)i].average - mid) > 3 * m_halfRange)
        m_today[(size_t)i].average = m_today[(size_t)i - 1].average;
  }
  if (!isIndex || m_isLeadIndex)
    for (int i = 0; i < shown; ++i)
      if (m_today[(size_t)i].average > 0.0001f)
        m_halfRange = std::max(m_halfRange, std::fabs(m_today[(size_t)i].average - mid));
  if (!g_LimitAxis) m_halfRange = std::max(m_halfRange, decimals == 2 ? 0.07 : 0.007);

  double absMax = 0;
  // The small starting values keep the span above zero when the ratios are all zero.
  m_ratioMax = 0.01;
  m_ratioMin = -0.01;
  for (int i = 0; i < shown; ++i) {
    const double v = m_ratioSeries[(size_t)i];
    absMax = std::max(absMax, std::fabs(v));
    m_ratioMax = std::max(m_ratioMax, v);
    m_ratioMin = std::min(m_ratioMin, v);
  }
  m_ratioAbsMax = (m_isLeadIndex && absMax != 0) ? 3 * absMax : 3;
  // Adds a sixteenth of the span at each end: 3 and -1 become 3.25 and -1.25.
  const double widen = (m_ratioMax - m_ratioMin) / 16;
  m_ratioMax += widen;
  m_ratioMin -= widen;

  std::uint32_t ba = 4;
  // The last shown minute is left out of this maximum.
  for (int i = 0; i + 1 < shown; ++i)
    ba = std::max({ba, (std::uint32_t)m_today[(size_t)i].bid_total, (std::uint32_t)m_today[(size_t)i].ask_total});
  // The limit of 2.0e9 keeps the value within an int before the cast; the other ranges below that
  // are cast use it too.
  m_maxBidAsk = RoundUp4((int)std::min<double>(ba * 1.05, 2.0e9));

  // These read a field by its byte offset through memcpy, since an offset such as 10 need not be
  // aligned for a four-byte type. The offsets used below depend on the layout of
  // minute_flow_record.
  auto u32 = [](const void* p, int off) {
    std::uint32_t v;
    std::memcpy(&v, (const unsigned char*)p + off, 4);
    return v;
  };
  auto f32 = [](const void* p, int off) {
    float v;
    std::memcpy(&v, (const unsigned char*)p + off, 4);
    return v;
  };
  // No more than the shown minutes are read, even if the server sent more; the statistics below
  // are limited the same way.
  const int flows = std::clamp<int>(m_orderFlowCount, 0, shown);
  std::uint32_t stick = 4;
  double flowMax = 4, cancelBuy = 0, cancelSell = 0, cancelMax = 4;
  for (int i = 0; i < flows; ++i) {
    const void* r = &m_orderFlow[(size_t)i];
    stick = std::max({stick, u32(r, 10), u32(r, 18)});
    for (int off : {22, 30, 26, 34}) flowMax = std::max(flowMax, std::trunc((double)std::fabs(f32(r, off))));
    // These two series are running totals, so the range must cover the sum and not the largest
    // minute. Values of 5, -2 and 7 reach 12, as only positive ones are added.
    if (f32(r, 26) > 0) cancelBuy += f32(r, 26);
    if (f32(r, 34) > 0) cancelSell += f32(r, 34);
    cancelMax = std::max({cancelMax, cancelBuy, cancelSell});
  }
  m_maxOrderStick = RoundUp4((int)std::min<double>(stick * 1.05, 2.0e9));
  m_stickLayer.SetValueRange(m_maxOrderStick, 0, 5);
  m_orderFlowRange = RoundUp4((int)std::min<double>(flowMax * 1.05, 2.0e9));
  // This pane has bars above and below zero, so its range is symmetric; the totals in the next
  // pane start at zero.
  m_tocCsLayer.SetRange(m_orderFlowRange, -m_orderFlowRange, 6);
  m_cancelSumRange = cancelMax * 1.05;
  m_tocCsLayer.SetRange(m_cancelSumRange, 0, 7);

  const int stats = std::clamp<int>(m_l2StatCount, 0, shown);
  // Each series number gets its own maximum over both of its lines. The floor of 4 keeps an empty
  // pane from having a zero range.
  double c10 = 4, c11 = 4, a8 = 4, a9 = 4;
  for (int i = 0; i < stats; ++i) {
    const minute_order_record& r = m_l2Stats[(size_t)i];
    c10 = std::max({c10, TradeSeriesA(r, 10), TradeSeriesB(r, 10)});
    c11 = std::max({c11, TradeSeriesA(r, 11), TradeSeriesB(r, 11)});
    a8 = std::max({a8, TradeSeriesA(r, 8), TradeSeriesB(r, 8)});
    a9 = std::max({a9, TradeSeriesA(r, 9), TradeSeriesB(r, 9)});
  }
  m_causeRange10 = RoundUp4((int)std::min(c10 * 1.05, 2.0e9));
  m_causeRange11 = RoundUp4((int)std::min(c11 * 1.05, 2.0e9));
  m_activeRange8 = a8 * 1.05;
  m_activeRange9 = a9 * 1.05;
  m_tnLtnLayer.SetRange(m_causeRange10, 0, 10);
  m_tnLtnLayer.SetRange(m_causeRange11, 0, 11);
  m_iovLvolLayer.SetRange(m_activeRange8, 0, 8);
  m_iovLvolLayer.SetRange(m_activeRange9, 0, 9);

  m_auctionMaxDev = 0;
  m_auctionMaxVolume = 0;
  for (int i = 0; i < m_auctionCount && i < kZstMaxAuction; ++i) {
    // Auction prices are measured from the same middle as the chart but keep a range of their own
    // and do not widen m_halfRange.
    m_auctionMaxDev = std::max(m_auctionMaxDev, std::fabs(m_auction[(size_t)i].price - mid));
    m_auctionMaxVolume = std::max(m_auctionMaxVolume, (int)std::min<std::uint32_t>((std::uint32_t)m_auction[(size_t)i].volume, 2000000000u));
  }
  m_auctionMaxVolume = (int)(m_auctionMaxVolume * 1.1);
  ReadAlertPrices();
  m_indLayer.GetValueRange(&m_indMax, &m_indMin);
}

// ---- orders ----

int CZstUnit::GetOrderState(int i) const {
  // Gives 1 for nothing filled, 2 for a partial fill and 3 for a full one. 0 marks an index out of
  // range or more filled than ordered. OrderTipText takes these numbers as its state.
  if (i < 0 || i >= m_orderCount || m_orders.empty()) return 0;
  const zst_order& o = m_orders[(size_t)i];
  if (o.filled > o.ordered) return 0;
  if (o.filled == 0) return 1;
  return o.filled == o.ordered ? 3 : 2;
}

void CZstUnit::LoadTradeRecords() {
  // The counts are reset before the early return, so a chart that shows no orders does not keep
  // those of the security before.
  m_orderCount = 0;
  m_position = 0;
  m_hotOrder = -1;
  if (inLayout || inDayWindow || date || style >= 50 || !g_orderSource || !security) return;
  m_orders.assign(3000, zst_order{});
  // The source gets room for 3000 orders; clamping its answer keeps later loops inside the array.
  m_orderCount = std::clamp(g_orderSource(security, m_orders.data(), 3000), 0, 3000);
  m_orderMarkRects.assign((size_t)m_orderCount, RECT{});
}

void CZstUnit::LayoutOrderIcons() {
  // An empty rectangle means not drawn, so skipped orders need no further mark. The array stays
  // parallel to m_orders.
  m_orderMarkRects.assign((size_t)m_orderCount, RECT{});
  if (!ZstSettings().showOrderMarks || !CanMap()) return;
  // Moves are bounded: at most one step per 6-pixel row of the pane, so the
  // walk always ends; an icon without a free cell is not drawn.
  const int maxSteps = std::max(1, (m_priceBottom - m_chartTop) / 6);
  for (int i = 0; i < m_orderCount; ++i) {
    const zst_order& o = m_orders[(size_t)i];
    if (o.side < 0 || o.side > 1) continue;
    if (GetOrderState(i) == 3 && ZstSettings().hideFilledOrders) continue;
    int x = std::max(m_plotLeft, MinuteToX(o.seconds / 60, -1));
    int y = std::max(m_chartTop, PriceToY(o.price));
    // Positions snap to a 6-pixel grid, so 100 becomes 103 / 6 * 6 = 102. The collision test below
    // compares corners for equality and works only on snapped positions.
    int left = (std::min(m_plotRight - 13, x) + 3) / 6 * 6;
    int top = (std::min(m_priceBottom - 12, y) + 3) / 6 * 6;
    int dir = 0;   // fixed at the first collision
    bool placed = false;
    for (int step = 0; step <= maxSteps; ++step) {
      int hit = -1;
      // Only orders placed before this one are checked, so earlier orders keep their cells and
      // later ones give way.
      for (int j = 0; j < i; ++j) {
        const RECT& r = m_orderMarkRects[(size_t)j];
        if (r.right > r.left && r.left == left && r.top == top) {
          hit = j;
          break;
        }
      }
      if (hit < 0) {
        placed = true;
        break;
      }
      // The dearer order moves up and the others down, which keeps the icons in the order of their
      // prices.
      if (dir == 0) dir = o.price > m_orders[(size_t)hit].price ? -6 : 6;
      top += dir;
      // An icon pushed out of the price pane is given up and keeps its empty rectangle.
      if (top <= m_chartTop || top >= m_priceBottom) break;
    }
    if (placed) m_orderMarkRects[(size_t)i] = RECT{left, top, left + 12, top + 12};
  }
}

// ---- information mines ----

void CZstUnit::LoadMineTitles() {
  if (!security) return;
  // The old titles and marks go before anything can return, so those of another day or security do
  // not linger while an answer is awaited.
  m_mineTitles.clear();
  m_mineMarkCount = 0;
  m_hotMark = -1;
  if (style >= 50 || !INFO_IsConnect()) return;
  const int day = date ? date : g_ListDate;
  // A cached answer is used at once. Otherwise the day's titles are asked for and the marks are
  // built in OnMineTitles.
  if (MineTitleCache().Get(stockNo, 0, day, NowSeconds(), &m_mineTitles)) {
    BuildMineMarks();
    return;
  }
  long from = day, to = day;
  // The zero-filled array ends the six copied characters.
  char code[9] = {};
  std::memcpy(code, security->code, 6);
  INFO_AskMineTitle((short)market, code, 0, &from, &to);
}

int CZstUnit::OnMineTitles(int code, int ignore) {
  if (!security) return 0;
  // The answer is named by the number after the first two characters of the code: 002345 gives
  // 2345. Code 0 fits any chart.
  if (code != 0 && code != std::atoi(security->code + 2)) return 0;
  if (ignore) return 0;
  if (!INFO_IsConnect()) return 0;
  const int n = INFO_GetMineNum();
  m_mineTitles.clear();
  if (n > 0) {
    m_mineTitles.resize((size_t)n);
    const int got = INFO_GetMineTitle((short)std::min(n, 32767), m_mineTitles.data());
    // Fewer titles than announced may be delivered; the list is cut to those really filled.
    m_mineTitles.resize((size_t)std::clamp(got, 0, n));
    // The first title's kind tells which request was answered; a list of another kind is dropped
    // whole.
    if (m_mineTitles.empty() || m_mineTitles[0].kind != CMineTitleCache::AnswerKind(0)) m_mineTitles.clear();
  }
  // Stored even when empty, under the same day that LoadMineTitles looks up. Stock numbers outside
  // 0 to 5999 are not cached.
  if (stockNo >= 0 && stockNo < 6000)
    MineTitleCache().Put(stockNo, 0, date ? date : g_ListDate, NowSeconds(), m_mineTitles.data(), (int)m_mineTitles.size());
  BuildMineMarks();
  Paint();
  return 1;
}

void CZstUnit::BuildMineMarks() {
  // Gathers the titles into one mark per minute. Times outside trading are moved to a minute that
  // the axis has.
  m_mineMarkCount = 0;
  if (m_mineTitles.empty()) return;
  const int first = sessions.open1;
  const int total = TotalTradeMinutes(sessions);
  const int last = total > 0 ? BarEndMinute(total - 1, 1, sessions) : first;
  for (size_t j = 0; j < m_mineTitles.size() && m_mineMarkCount < kZstMaxMines; ++j) {
    const ext_info_title& t = m_mineTitles[j];
    std::int32_t hhmmss;
    // The time and the kind are copied out by byte offset, so they depend on the layout of
    // ext_info_title.
    std::memcpy(&hhmmss, (const unsigned char*)&t + 14, 4);
    std::int16_t kind;
    std::memcpy(&kind, (const unsigned char*)&t + 108, 2);
    // 93015 gives 9 * 60 + 30 = 570; the seconds are dropped.
    int m = hhmmss / 10000 * 60 + hhmmss / 100 % 100;
    // News from before the open lands on the first minute, and news from after the close on the
    // last.
    if (m < first) m = first;
    if (m > last) m = last;
    // A time within a break moves to the opening of the next session. Equal close2 and open3 mean
    // that there is no second break.
    if (m >= sessions.close1 && m < sessions.open2) m = sessions.open2;
    else if (sessions.close2 != sessions.open3 && m >= sessions.close2 && m < sessions.open3) m = sessions.open3;
    int k = 0;
    for (; k < m_mineMarkCount; ++k)
      if (m_mineMarks[(size_t)k].minute == m) break;
    // A further title for the same minute only raises the count; first keeps the index of the
    // minute's first title.
    if (k < m_mineMarkCount) {
      ++m_mineMarks[(size_t)k].count;
      continue;
    }
    mine_mark& mk = m_mineMarks[(size_t)m_mineMarkCount++];
    mk.minute = (std::int16_t)m;
    mk.count = 1;
    mk.first = (std::int16_t)j;
    mk.flag = t.icon == 0 ? 1 : 0;
    // A kind outside 0 to 5 is treated as 0.
    mk.kind = kind >= 0 && kind <= 5 ? kind : 0;
  }
  // Asked for by a key or a double click: the titles open in the information pane.
  if (m_mineByUser) ProcessMsg(UM_ZST_SHOW_MINE, 0, 0);
  // The information panes follow the chart (when they show).
  if (ZstSettings().actTogether) ShowMinePanel(0, 0, -1);
}
