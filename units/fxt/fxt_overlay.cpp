// Other securities' bars laid over the main bars of the analysis chart:
// chosen by the user, the market index or a warrant's underlying stock put
// on automatically, and the remembered list one chart hands to the next.
// Each overlay is a K-line slot of window 0 named "OVERLAPK" whose bars are
// aligned to the main bars by date.
#include <algorithm>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/trading_time.h"
#include "data/auto_overlays.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/gui/window.h"
#include "units/fxt/fxt_unit.h"

namespace {

// A record counts as a gap when every byte, padding included, holds the pattern FillGap writes, so
// both functions must keep the same byte value.
bool IsGapBar(const bar_record& b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&b);
  for (std::size_t i = 0; i < sizeof b; ++i)
    if (p[i] != 0x7A) return false;
  return true;
}

void FillGap(bar_record* b, std::size_t n) { std::memset(b, 0x7A, n * sizeof(bar_record)); }

}  // namespace

// None of these period codes is one that IsMinute in fxt_paint.cpp takes for minutes.
// LoadOverlayBars pairs bars by equal date alone, so a period added here needs dates that mean the
// same for both securities.
int CFxtUnit::OverlaysAllowed() const {
  return m_period == 4 || m_period == 5 || m_period == 6 || m_period == 10 || m_period == 11;
}

// Past the first check the buffer has one record for each main bar and starts as nothing but gaps.
// An unknown stock, the chart's own stock or an empty history then returns 0 and leaves a
// full-length row of gaps.
int CFxtUnit::LoadOverlayBars(formula_instance* f) {
  if (!f || m_barCount <= 0 || !g_StockTable) return 0;
  if (f->capacity < m_barCount || (int)f->barBuffer.size() < m_barCount) AllocOutputs(f, m_barCount);
  FillGap(f->barBuffer.data(), (std::size_t)m_barCount);
  f->bars = m_barCount;
  if (f->stock == stockNo) return 0;
  security_record* s = g_StockTable->GetStockByIndex(f->stock);
  if (!s) return 0;
  const int multiplier = GetPeriodMultiplier(m_period);
  // The count is held to at least 1 and then gets one more, so the buffer has room for two records
  // even when the history is empty.
  const int est = std::clamp(g_StockTable->GetHistoryBarCount(s, m_period, multiplier), 1, kFxtMaxBars) + 1;
  std::vector<bar_record> other((std::size_t)est);
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  int flag = 0;
  const int n = std::clamp(g_StockTable->ReadBars(s, other.data(), est, m_period, &q, &flag, multiplier), 0, est);
  if (n <= 0) return 0;
  if (g_AdjustMode != 0) g_StockTable->AdjustBars(s, other.data(), 0, n - 1, n, g_AdjustMode, m_period);
  // Both series run oldest first: walk them from the newest bar back.
  const bar_record* mine = Bars();
  int j = n - 1;
  // With main dates 0102, 0103, 0104 and other dates 0102, 0104, 0105, the walk drops 0105, copies
  // 0104, steps j down to 0102 for the main bar 0103, leaves that one a gap, and copies 0102. j
  // stays put after a match; the next older main date moves it on.
  for (int i = m_barCount - 1; i >= 0 && j >= 0; --i) {
    if (IsGapBar(mine[i])) continue;
    while (j >= 0 && other[(std::size_t)j].date > mine[i].date) --j;
    if (j >= 0 && other[(std::size_t)j].date == mine[i].date) f->barBuffer[(std::size_t)i] = other[(std::size_t)j];
  }
  f->bars = std::min(m_barCount, n);
  return f->bars;
}

int CFxtUnit::AddOverlaySlot(security_record* s) {
  // The caller must hold m_adding at 1 around the call, or nothing is added. Three overlays are
  // the limit.
  if (!s || !g_StockTable || !m_adding || m_overlayCount >= 3) return 0;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0) return 0;
  const window_record& w = m_windows[0];
  // The search starts at slot 0, so the main security's own K-line counts as a duplicate too.
  for (int i = 0; i < w.slotCount; ++i)
    if (w.slot[i] && w.slot[i]->kind == FXT_KIND_KLINE && w.slot[i]->stock == n) return 0;
  formula_instance* f = AcquireFormula(FXT_KIND_KLINE, -1, n);
  if (!f || f == m_head) return 0;
  std::memset(f->name, 0, sizeof f->name);
  std::strcpy(f->name, "OVERLAPK");
  if (!AddToWindow(0, f)) return 0;
  ++m_overlayCount;
  m_hasOverlay = 1;
  // With no main bars yet there is nothing to align to; OnBarsLoaded fills the overlay slots of
  // window 0 once they arrive.
  if (m_barCount > 0) {
    LoadOverlayBars(f);
    ComputeFormulaRange(f, m_firstShown);
  }
  m_rangesDirty = 1;
  return 1;
}

int CFxtUnit::AddOverlay() {
  if (m_barChartMode != 0) return 0;
  HWND h = owner ? owner->GetSafeHwnd() : nullptr;
  if (!OverlaysAllowed()) {
    AppMessageBox(h, "当前周期不支持叠加!", MB_ICONWARNING);
    return 0;
  }
  if (!PageServices().selectStock || !g_StockTable) return 0;
  const int chosen = PageServices().selectStock(stockNo);
  security_record* s = chosen >= 0 ? g_StockTable->GetStockByIndex(chosen) : nullptr;
  if (!s) return 0;
  if (g_StockTable->GetHistoryBarCount(s, m_period, GetPeriodMultiplier(m_period)) < 2)
    AppMessageBox(h, "本地数据不全,若需要完整的叠加信息,请先用[数据下载]功能补充日线数据", MB_ICONWARNING);
  const window_record& w = m_windows[0];
  // AddOverlaySlot makes the same test, but here it comes before the question about the axis, so a
  // duplicate choice does not ask it.
  for (int i = 0; i < w.slotCount; ++i)
    if (w.slot[i] && w.slot[i]->kind == FXT_KIND_KLINE && w.slot[i]->stock == chosen) return 0;
  bool percent = false;
  if (m_axisMode != 3) percent = AppMessageBox(h, "是否换成百分比坐标 ?", MB_YESNO | MB_ICONQUESTION) == IDYES;
  m_adding = 1;
  const int added = AddOverlaySlot(s);
  m_adding = 0;
  if (percent) ProcessMsg(UM_FXT_SET_AXIS_MODE, 3, 0);
  return added;
}

int CFxtUnit::GetOverlayCandidates(security_record** out, int max) {
  fxt_overlay_settings& o = g_FxtOverlays;
  const std::uint8_t bits = g_AutoOverlay[0];
  max = std::clamp(max, 0, 5);
  if (!g_StockTable || !out) return 0;
  // With both low bits clear the remembered codes are looked up afresh; otherwise the automatic
  // choice is used and the remembered list is emptied. The result counts entries, not hits:
  // ApplyOverlays passes over null ones.
  if ((bits & 3) == 0) {
    const int n = std::min<int>(std::clamp<int>(o.count, 0, 5), max);
    for (int i = 0; i < n; ++i) {
      char code[8] = {};
      std::memcpy(code, o.codes[i], 6);
      o.securities[i] = g_StockTable->FindStock(code, o.markets[i]);
      out[i] = o.securities[i];
    }
    return n;
  }
  o.count = 0;
  return FindAutoOverlays(security, bits, out, max, false);
}

int CFxtUnit::ApplyOverlays(int interactive) {
  if (m_barChartMode != 0) return 0;
  HWND h = owner ? owner->GetSafeHwnd() : nullptr;
  if (!OverlaysAllowed()) {
    if (interactive) AppMessageBox(h, "当前周期不支持叠加!", MB_ICONWARNING);
    return 0;
  }
  security_record* cand[5] = {};
  const int n = GetOverlayCandidates(cand, 5);
  const bool automatic = (g_AutoOverlay[0] & 3) != 0;
  fxt_overlay_settings& o = g_FxtOverlays;
  if (automatic) {
    // The automatic set depends on the main security, so an unchanged count is enough to stop here
    // only when the security is also unchanged.
    if (m_overlayCount >= n && o.lastMain == security) return 0;
    window_record& w = m_windows[0];
    // Going from the last slot down keeps the indices still to be visited right even if a removal
    // closes up the row. Stopping at 1 spares the main bars in slot 0.
    for (int s = w.slotCount - 1; s >= 1; --s)
      if (w.slot[s] && w.slot[s]->kind == FXT_KIND_KLINE) RemoveFormula(0, w.slot[s], 0);
    o.count = 0;
  } else if (m_overlayCount >= n) {
    return 0;
  }
  bool percent = false;
  int added = 0;
  for (int i = 0; i < n && m_overlayCount < 3; ++i) {
    if (!cand[i] || cand[i] == security) continue;
    m_adding = 1;
    const int ok = AddOverlaySlot(cand[i]);
    m_adding = 0;
    if (!ok) continue;
    ++added;
    if (interactive && m_axisMode != 3 && !percent)
      percent = AppMessageBox(h, "是否换成百分比坐标 ?", MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  if (automatic) {
    o.lastMain = security;
    o.axisMode = (std::int16_t)m_axisMode;
  }
  // In automatic mode o.axisMode has just been made equal to m_axisMode, so the second branch acts
  // for the remembered list alone and brings back the axis mode RememberOverlays stored.
  if (percent) ProcessMsg(UM_FXT_SET_AXIS_MODE, 3, 0);
  else if (added && o.axisMode != m_axisMode && o.axisMode >= 0 && o.axisMode <= 5)
    ProcessMsg(UM_FXT_SET_AXIS_MODE, (WPARAM)o.axisMode, 0);
  if (!automatic && m_overlayCount == 0) ProcessMsg(UM_FXT_SET_AXIS_MODE, 0, 0);
  return added;
}

void CFxtUnit::RemoveOverlays() {
  window_record& w = m_windows[0];
  for (int s = w.slotCount - 1; s >= 1; --s)
    if (w.slot[s] && w.slot[s]->kind == FXT_KIND_KLINE) RemoveFormula(0, w.slot[s], 0);
  m_hasOverlay = 0;
  ProcessMsg(UM_FXT_SET_AXIS_MODE, 0, 0);
  // Emptying the remembered list keeps the next ApplyOverlays from putting the same securities
  // back.
  g_FxtOverlays.count = 0;
}

void CFxtUnit::RememberOverlays() {
  if ((g_AutoOverlay[0] & 3) != 0 || m_overlayCount <= 0 || !g_StockTable) return;
  fxt_overlay_settings& o = g_FxtOverlays;
  o.axisMode = (std::int16_t)m_axisMode;
  o.count = 0;
  const window_record& w = m_windows[0];
  for (int s = 1; s < w.slotCount && o.count < 5; ++s) {
    const formula_instance* f = w.slot[s];
    if (!f || f->kind != FXT_KIND_KLINE) continue;
    security_record* r = g_StockTable->GetStockByIndex(f->stock);
    if (!r) continue;
    // The count grows only after the stock was found, so the three arrays stay free of holes. Code
    // and market are what GetOverlayCandidates uses to find the security again.
    const int i = o.count++;
    o.securities[i] = r;
    o.markets[i] = r->market;
    std::memset(o.codes[i], 0, sizeof o.codes[i]);
    std::memcpy(o.codes[i], r->code, 6);
  }
}

int CFxtUnit::OnAddOverlayMessage() {
  HWND h = owner ? owner->GetSafeHwnd() : nullptr;
  if ((g_AutoOverlay[0] & 3) != 0) {
    // The automatic overlays stay unless the user drops them for a chosen one.
    if (AppMessageBox(h, "是否删除自动叠加的股票?", MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    RemoveOverlays();
    // From here on GetOverlayCandidates reads the remembered list, which RemoveOverlays has just
    // emptied.
    g_AutoOverlay[0] = 0;
  }
  if (m_overlayCount >= 3) {
    AppMessageBox(h, "最多只能叠加三只品种!", MB_ICONWARNING);
    return 0;
  }
  return AddOverlay();
}

void CFxtUnit::OnBarsLoaded() {
  // Overlays belong to the security and the period they were made for.
  if (m_overlayStock != stockNo || !OverlaysAllowed() || m_barChartMode != 0) {
    window_record& w = m_windows[0];
    for (int s = w.slotCount - 1; s >= 1; --s)
      if (w.slot[s] && w.slot[s]->kind == FXT_KIND_KLINE) RemoveFormula(0, w.slot[s], 0);
    m_hasOverlay = 0;
    m_overlayStock = stockNo;
  }
  ApplyOverlays(0);
  const window_record& w = m_windows[0];
  for (int s = 1; s < w.slotCount; ++s)
    if (w.slot[s] && w.slot[s]->kind == FXT_KIND_KLINE) {
      // Slots that were kept need this as well as new ones, since their bars were aligned to the
      // main bars of an earlier load.
      LoadOverlayBars(w.slot[s]);
      ComputeFormulaRange(w.slot[s], m_firstShown);
    }
  LoadEventMarks();
  // The titles are asked once per security and period; later pages of bars
  // only place the marks again.
  const int key = stockNo * 16 + m_period;
  // The key stays unique while period codes are below 16: stock 100 with period 5 gives 1605, and
  // stock 101 starts at 1616.
  if (key != m_mineRequestKey) {
    m_mineRequestKey = key;
    RequestMineTitles();
  } else {
    BuildMineMarks();
  }
  RestoreSignalFormulas();
}
