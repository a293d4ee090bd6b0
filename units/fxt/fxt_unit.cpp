// The analysis chart: construction, the formula instances and slots, and the
// message handling.
#include "units/fxt/fxt_unit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/local_index_calc.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "formula/pri_pack.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "common/state/main_window.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/shell_state.h"
#include "units/fxt/fxt_cursor_info.h"
#include "data/draw_line_store.h"
#include "units/fxt/his_day_wnd.h"
#include "units/fxt/period_stat_unit.h"
#include "data/draw_line_store.h"

int& g_BarPageSize = g_BarsPerPage;
int& g_MultiMinutes = g_MinNNum;
int& g_MultiDays = g_DayNNum;
int& g_FixedAdjustMode = g_FixedPointBackward;
int g_FxtScreenBars = 130;
int g_FxtPointInfo = 1;
int g_FxtGridLines = 1;
int g_FxtTitleArrows = 0;
int g_FxtIntervalCount = 1;
int g_FxtEqualDivisions = 8;

namespace {

constexpr UINT UM_INDEX_PARAM_CHANGED_MSG = 1139;   // a parameter changed in the indicator dialogs

const char* kDefaultWindowFormula[kFxtMaxWindows] = {"MA", "VOL", "MACD", "KDJ", "RSI", "BOLL", "WR", "DMI",
                                                     "CCI", "ROC", "OBV", "BIAS", "KDJ", "KDJ", "KDJ", "KDJ"};

void CopyName(char (&dst)[14], const char* src) {
  std::memset(dst, 0, sizeof dst);
  std::strncpy(dst, src, sizeof dst - 1);
}

}  // namespace

CFxtUnit::CFxtUnit(const unit_create_info* info) : CUnit(info) {
  m_period = m_ownPeriod = IsValidPeriod(g_DefPeriod) && g_DefPeriod >= 0 ? g_DefPeriod : kPeriodDay;
  m_periodIndex = PeriodToCommandIndex(m_period);
  m_periodCycleIndex = PeriodToCommandIndex2(m_period);
  for (int n = 1; n <= kFxtMaxWindows; ++n)
    for (int i = 0; i < n; ++i) m_ratios[n][i] = double(i + 3) / double(n + 2);
  LoadSharedSettings();
  // A chart of a layout opens at the count the layout kept; others at the
  // count the last chart closed with.
  m_screenBars = g_LayoutInitShowNum > 0 ? std::clamp(g_LayoutInitShowNum, 1, std::max(20, g_BarPageSize))
                                         : std::clamp(g_FxtScreenBars, 20, std::max(20, g_BarPageSize));
  m_wantedBars = m_screenBars + 3;
  m_shownBars = m_screenBars;
  for (int i = 0; i < kFxtMaxWindows; ++i) m_windowFormula[i] = kDefaultWindowFormula[i];
  formula_instance* k = AcquireFormula(FXT_KIND_KLINE, -1, -1);
  if (IsMultiChart()) {
    // A cell of a multi-chart page: the K-line with the main-chart indicator
    // over the first indicator window's formula, on the linear axis, the
    // K-line taking three quarters of the height. No marker series.
    m_windowCount = 2;
    m_axisMode = 0;
    m_ratios[2][0] = 0.75;
    m_ratios[2][1] = 1.0;
    AddToWindow(0, k);
    if (m_ownMainShown)
      if (formula_instance* ma = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[0].c_str(), -1)) AddToWindow(0, ma);
    if (formula_instance* f = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[1].c_str(), -1)) AddToWindow(1, f);
  } else {
    m_windowCount = 3;
    // Window 0: the K-line and the main-chart indicator; then the marker series.
    AddToWindow(0, k);
    if (formula_instance* ma = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[0].c_str(), -1)) AddToWindow(0, ma);
    for (int kind : {FXT_KIND_GBBQ, FXT_KIND_GGBW, FXT_KIND_FC, FXT_KIND_THUNDER})
      if (formula_instance* f = AcquireFormula((std::uint8_t)kind, 0, -1)) AddToWindow(0, f);
    for (int w = 1; w < m_windowCount; ++w) {
      formula_instance* f = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[w].c_str(), -1);
      if (!f) f = GetFormulaByName(FXT_KIND_INDEX, "KDJ", -1);
      if (f) AddToWindow(w, f);
    }
  }
  m_activeWindow = m_secondActiveWindow = m_windowCount - 1;
  for (int i = 0; i < kFxtMaxWindows; ++i) m_ownWindowFormula[i] = m_windowFormula[i];
  m_ownWindowCount = m_ownDefaultWindowCount = m_windowCount;
}

CFxtUnit::~CFxtUnit() {
  // Companions must never read the bars freed below.
  ClearFxtCursorInfo(this);
  ReleaseInteract();
  // A chart that never showed bars leaves the setting alone.
  FreeAllFormulas();
}

// ---- formula instances --------------------------------------------------------

formula_instance* CFxtUnit::FindFormula(int kind, int number, int stock) {
  // An instance made before the chart had its security (stock -1) is the chart's own.
  for (formula_instance* f = m_head; f; f = f->next)
    if (f->kind == kind && f->number == number && (f->stock == stock || (f->stock == -1 && stock == stockNo && stock >= 0)))
      return f;
  return nullptr;
}

formula_instance* CFxtUnit::AcquireFormula(int kind, int number, int stock) {
  if (stock == -1) stock = stockNo;
  if (kind != FXT_KIND_KLINE && number == -1) return nullptr;
  if (formula_instance* f = FindFormula(kind, number, stock)) {
    if (f->uses < 255) ++f->uses;
    return f;
  }
  auto* f = new formula_instance();
  f->kind = (std::uint8_t)kind;
  f->number = number;
  f->stock = (std::int16_t)stock;
  f->uses = 1;
  f->period = (std::uint8_t)m_period;
  switch (kind) {
    case FXT_KIND_SPECIAL:
      if (number >= 0 && number < g_SpecialChartCount) CopyName(f->name, g_SpecialCharts[number].name);
      f->lines = 1;
      break;
    case FXT_KIND_GBBQ: CopyName(f->name, "GBBQ"); f->lines = 2; break;
    case FXT_KIND_GGBW: CopyName(f->name, "GGBW"); f->lines = 2; break;
    case FXT_KIND_FC: CopyName(f->name, "FC"); f->lines = 2; break;
    case FXT_KIND_THUNDER: CopyName(f->name, "THUNDER"); f->lines = 3; break;
    case FXT_KIND_KLINE:
      f->flags |= 2;
      CopyName(f->name, m_overlayCount > 0 && m_head ? "OVERLAPK" : "STANDK");
      f->lines = 1;
      break;
    default:
      if (g_CalcInterface) {
        if (tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(kind, (long)number)) {
          char nm[15] = {};
          std::memcpy(nm, info->name, 14);
          CopyName(f->name, nm);
          const std::uint8_t fl = info->flags;
          f->flags = fl;
          f->lines = std::min<std::uint8_t>(info->lineCount, 50);
          if (info->axisFixed) f->flags |= 0x200;
          if (info->refLineCount) f->flags |= 0x100;
          if (fl & 0x20) f->flags |= 0x400;
          else if (fl & 0x40) f->flags |= 0x800;
          else if (fl & 0x80) f->flags |= 0x1000;
        }
      }
      break;
  }
  if (!m_head) {
    f->kind = FXT_KIND_KLINE;
    f->flags |= 2;
    m_head = f;
  } else {
    formula_instance* t = m_head;
    while (t->next) t = t->next;
    t->next = f;
  }
  return f;
}

namespace {
void FreeOutputs(formula_instance* f) {
  for (float*& p : f->outputs) {
    if (p) {
      if (f->kind == FXT_KIND_INDEX || f->kind == FXT_KIND_SYSTEM || f->kind == FXT_KIND_COLORK) {
        if (g_CalcInterface) g_CalcInterface->Freefloat(p);
      } else {
        delete[] p;
      }
    }
    p = nullptr;
  }
  f->barBuffer.clear();
  f->barBuffer.shrink_to_fit();
}
}  // namespace

int CFxtUnit::ReleaseFormula(formula_instance* f) {
  if (!f) return 1;
  if (f == m_head) return 0;
  if (f->uses > 0) --f->uses;
  if (f->uses > 0) return 1;
  formula_instance** p = &m_head;
  while (*p && *p != f) p = &(*p)->next;
  if (*p) *p = f->next;
  if (std::strcmp(f->name, "OVERLAPK") == 0 && m_overlayCount > 0) --m_overlayCount;
  FreeOutputs(f);
  delete f;
  return 1;
}

formula_instance* CFxtUnit::GetFormulaByName(int kind, const char* name, int stock) {
  if (!name) return nullptr;
  if (kind == FXT_KIND_KLINE && std::strcmp(name, "STANDK") == 0) return AcquireFormula(FXT_KIND_KLINE, -1, stock);
  // The special charts are the chart's own, whatever the engine's library holds under their names.
  for (int i = 0; i < g_SpecialChartCount; ++i)
    if (std::strcmp(g_SpecialCharts[i].name, name) == 0) return AcquireFormula(FXT_KIND_SPECIAL, i, stock);
  const std::string gbk = Utf8ToGbk(name);
  long number = g_CalcInterface ? g_CalcInterface->GetIndexNo(kind, gbk.c_str()) : -1;
  if (number < 0) {
    const bool main = m_windowFormula[0] == name;
    if (main) m_windowFormula[0] = "MA";
    number = g_CalcInterface ? g_CalcInterface->GetIndexNo(FXT_KIND_INDEX, main ? "MA" : "VOL") : -1;
    if (number < 0) number = 0;
    kind = FXT_KIND_INDEX;
  }
  return AcquireFormula(kind, (int)number, stock);
}

int CFxtUnit::AllocOutputs(formula_instance* f, int n) {
  if (!f) return 0;
  const int cap = std::max(0, n) + std::max(0, g_BarPageSize) + 250;
  if (f->kind == FXT_KIND_KLINE || f->kind == FXT_KIND_SPECIAL) {
    // The first cap bars kept, zero bars behind them (in place: a reload of
    // as many bars moves nothing).
    const std::size_t keep = std::min(f->barBuffer.size(), (std::size_t)cap);
    f->barBuffer.resize((std::size_t)cap);
    std::memset(f->barBuffer.data() + keep, 0, ((std::size_t)cap - keep) * sizeof(bar_record));
  } else if (f->kind == FXT_KIND_INDEX || f->kind == FXT_KIND_SYSTEM || f->kind == FXT_KIND_COLORK) {
    const int lines = std::min(std::max<int>(f->lines, 6), 50);
    const int engineCap = std::min(cap, 32767);
    // A reload of as many bars keeps the engine's buffers: they come back all
    // missing as new ones would (the engine fills again only what it wrote).
    bool reuse = g_CalcInterface != nullptr;
    for (int i = 0; i < 50 && reuse; ++i) reuse = (f->outputs[i] != nullptr) == (i < lines);
    for (int i = 0; i < lines && reuse; ++i) reuse = g_CalcInterface->Reusefloat(f->outputs[i], (short)engineCap) != nullptr;
    if (!reuse) {
      FreeOutputs(f);
      for (int i = 0; i < lines; ++i) f->outputs[i] = g_CalcInterface ? g_CalcInterface->Allocfloat((short)engineCap) : nullptr;
    }
  } else {
    FreeOutputs(f);
    for (int i = 0; i < f->lines && i < 50; ++i) {
      f->outputs[i] = new float[(std::size_t)cap];
      std::fill(f->outputs[i], f->outputs[i] + cap, 0.f);
    }
  }
  f->capacity = cap;
  f->bars = n;
  f->period = (std::uint8_t)m_period;
  return n;
}

void CFxtUnit::ReallocAllOutputs(int n) {
  m_barX.assign((std::size_t)std::max(0, n), 0);
  for (formula_instance* f = m_head; f; f = f->next) AllocOutputs(f, n);
}

void CFxtUnit::FreeAllFormulas() {
  formula_instance* f = m_head;
  while (f) {
    formula_instance* next = f->next;
    FreeOutputs(f);
    delete f;
    f = next;
  }
  m_head = nullptr;
  for (auto& w : m_windows) {
    w.slotCount = 0;
    std::fill(std::begin(w.slot), std::end(w.slot), nullptr);
  }
  m_barX.clear();
}

int CFxtUnit::ComputeFormula(formula_instance* f) {
  if (!f) return 0;
  if (f->kind == FXT_KIND_INDEX || f->kind == FXT_KIND_SYSTEM || f->kind == FXT_KIND_COLORK) {
    if (!g_CalcInterface || m_barCount <= 0) return 0;
    if (f->capacity < m_barCount + 1 || !f->outputs[0]) AllocOutputs(f, m_barCount);
    f->bars = m_barCount;
    if (g_CalcInterface->Calc(f->kind, f->number, f->outputs) < 0) return 0;
    return 1;
  }
  if (f->kind == FXT_KIND_SPECIAL) {
    if ((int)f->barBuffer.size() < m_barCount) AllocOutputs(f, m_barCount);
    if (m_barCount > 0) std::memcpy(f->barBuffer.data(), Bars(), (std::size_t)m_barCount * sizeof(bar_record));
    f->bars = m_barCount;
  }
  return 1;
}

int CFxtUnit::ComputeAllFormulas() {
  if (!security || m_barCount <= 0 || m_engineBars.empty()) return 0;
  if (g_CalcInterface) {
    const std::string code(security->code, strnlen(security->code, sizeof security->code));
    g_CalcInterface->InputData(code.c_str(), security->market, (short)m_period, m_engineBars.data(),
                               (short)std::min(m_barCount, 32767), 0, 0);
  }
  for (formula_instance* f = m_head; f; f = f->next) ComputeFormula(f);
  return 1;
}

int CFxtUnit::AddToWindow(int window, formula_instance* f) {
  if (!f || window < 0 || window >= kFxtMaxWindows) return 0;
  window_record& w = m_windows[window];
  if (w.slotCount >= kFxtMaxSlots) {
    ReleaseFormula(f);
    return 0;
  }
  w.slot[w.slotCount++] = f;
  return 1;
}

int CFxtUnit::ChoiceWindow(int number, int kind) const {
  // A main-chart indicator goes to the main window wherever it is chosen; any
  // other one replaces the selected indicator window's, or the first one's
  // while the main window (or nothing valid) is selected.
  if (kind == FXT_KIND_INDEX && g_CalcInterface)
    if (const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(kind, (long)number);
        info && (info->flags & ZELTAR_FLAG_MAIN) && !(info->flags & ZELTAR_FLAG_SPECIAL))
      return 0;
  if (m_activeWindow >= 1 && m_activeWindow < m_windowCount) return m_activeWindow;
  return m_windowCount > 1 ? 1 : 0;
}

void CFxtUnit::SetWindowFormula(int window, int number, int kind, int compute) {
  if (window < 0 || window >= m_windowCount || !g_CalcInterface) return;
  tag_INDEXINFO* info = kind == FXT_KIND_INDEX ? g_CalcInterface->GetIndexInfo(kind, (long)number) : nullptr;
  if (info && (info->flags & ZELTAR_FLAG_SPECIAL)) {
    // A special chart listed among the indicators: the chart draws it itself.
    char nm[15] = {};
    std::memcpy(nm, info->name, 14);
    for (int i = 0; i < g_SpecialChartCount; ++i)
      if (std::strcmp(g_SpecialCharts[i].name, nm) == 0) {
        kind = FXT_KIND_SPECIAL;
        number = i;
        info = nullptr;
      }
  }
  const bool main = info && (info->flags & ZELTAR_FLAG_MAIN);
  if (kind == FXT_KIND_INDEX && window == 0 && !main) return;
  m_mouseOn = m_keyCursor = 0;
  m_cursorBar = -1;
  window_record* w = &m_windows[window];
  int slot = 0;
  if (main) {
    w = &m_windows[0];
    window = 0;
    bool same = false;
    for (int i = w->slotCount - 1; i >= 1; --i) {
      formula_instance* f = w->slot[i];
      if (f && f->kind == FXT_KIND_INDEX && (f->flags & 1)) {
        same = same || f->number == number;
        RemoveFormula(0, f, 0);
      }
    }
    if (same) {
      m_windowFormula[0].clear();
      m_rangesDirty = 1;
      return;
    }
    slot = w->slotCount;
    if (slot >= kFxtMaxSlots) return;
  } else {
    slot = 0;
    if (w->slotCount > 0 && !ReleaseFormula(w->slot[0])) slot = w->slotCount;
    if (slot >= kFxtMaxSlots) return;
  }
  formula_instance* f = AcquireFormula(kind, number, -1);
  if (!f) return;
  w->slot[slot] = f;
  if (slot >= w->slotCount) w->slotCount = (std::uint16_t)(slot + 1);
  m_windowFormula[window] = GbkToUtf8(f->name);
  if (main) m_lastMainFormula = m_windowFormula[0];
  if (compute && m_barCount > 0) {
    AllocOutputs(f, m_barCount);
    ComputeAllFormulas();
    ComputeFormulaRange(f, m_firstShown);
    ComputeWindowRange(window);
  }
  m_rangesDirty = 1;
}

int CFxtUnit::RemoveFormula(int window, formula_instance* f, int force) {
  if (window < 0 || window >= m_windowCount || !f) return 0;
  window_record& w = m_windows[window];
  for (int i = 0; i < w.slotCount;) {
    if (w.slot[i] != f || (f == m_head && !force)) {
      ++i;
      continue;
    }
    if (!ReleaseFormula(f) && !force) return 0;
    for (int j = i; j + 1 < w.slotCount; ++j) w.slot[j] = w.slot[j + 1];
    w.slot[--w.slotCount] = nullptr;
  }
  if (w.slotCount == 0 && window > 0) {
    for (int j = window; j + 1 < m_windowCount; ++j) {
      m_windows[j] = m_windows[j + 1];
      m_windowFormula[j] = m_windowFormula[j + 1];
    }
    m_windows[m_windowCount - 1] = window_record();
    --m_windowCount;
    if (m_activeWindow >= m_windowCount) m_activeWindow = m_windowCount - 1;
    m_layoutDirty = 1;
  }
  return m_windows[0].slotCount;
}

// ---- messages ---------------------------------------------------------------

void CFxtUnit::TakeQuoteOfNewStock() {
  // The previous security's quote must not stand beside the new name.
  m_quote = quote_record{};
  if (g_StockTable && security) g_StockTable->GetQuote(security, &m_quote);
}

void CFxtUnit::Notify(int code) {
  if (owner) owner->SendMessage(UM_UNIT_NOTIFY, (WPARAM)code, (LPARAM)unitIndex);
}

void CFxtUnit::PublishChartData(int y, int bar, bool pointer) {
  ClearFxtCursorInfo(g_FxtCursorInfo.owner == this ? this : nullptr);
  g_FxtCursorInfo.owner = this;
  g_FxtCursorInfo.bars = m_barCount > 0 ? Bars() : nullptr;
  g_FxtCursorInfo.count = m_barCount;
  g_FxtCursorInfo.period = m_period;
  g_FxtCursorInfo.cursorBar = std::clamp(bar, -1, m_barCount - 1);
  g_FxtCursorInfo.cursorY = y;
  g_FxtCursorInfo.security = security;
  const window_record& w = m_windows[0];
  g_FxtCursorInfo.high = w.shownMax;
  g_FxtCursorInfo.low = w.shownMin;
  if (bar >= 0 && bar < m_barCount) g_FxtCursorInfo.closeY = ValueToY(0, Bars()[bar].close, 0);
  // The price the cross-hair stands on, for this security: the pointer's
  // height over the main window when the mouse moved it, else the close of
  // the cursor bar (the keys, the start, a new security, a new period).
  const int cursor = g_FxtCursorInfo.cursorBar;
  if (pointer && w.slotCount > 0 && y >= w.frame.top && y < w.frame.bottom) g_FxtCursorInfo.mousePrice = (float)YToValue(0, y);
  else g_FxtCursorInfo.mousePrice = cursor >= 0 && cursor < m_barCount ? Bars()[cursor].close : 0.f;
  g_FxtCursorInfo.highY = ValueToY(0, w.shownMax, 0);
  g_FxtCursorInfo.lowY = ValueToY(0, w.shownMin, 0);
  m_published = 1;
}

void CFxtUnit::Zoom(int in) {
  // Steps by the wanted bar count: {at least, zoom-in step, zoom-out step}.
  static const int kSteps[][3] = {{1700, 500, 1000}, {1200, 400, 500}, {800, 300, 400}, {500, 200, 300},
                                  {300, 100, 200},   {200, 50, 100},   {100, 40, 50},   {60, 20, 40},
                                  {40, 20, 20},      {20, 10, 20},     {10, 5, 10},     {0, 5, 5}};
  int n = m_wantedBars > 0 ? m_wantedBars : m_screenBars + 3;
  int step = 5;
  for (const auto& row : kSteps)
    if (n >= row[0]) {
      step = in ? row[1] : row[2];
      break;
    }
  if (in) {
    if (n <= 8) return;
    n = std::max(n - step, 8);
  } else {
    const int all = m_barCount + 3;
    if (g_Online && n >= all && !m_historyComplete && !UsesLocalHistory() && m_barCount < kFxtMaxBars) {
      // Every bar is on the screen: the next older page first, the next press widens.
      if (m_requestPending) return;
      if (LoadBars(0)) LayoutBars(1, 0);
      m_rangesDirty = 1;
      return;
    }
    if (n == all || (n >= all && m_barBody < 4)) return;
    // The screen widens up to the bars loaded, not past them: room for more
    // would squeeze the bars to the left and leave the right part of the
    // chart, where the newest bar belongs, empty (the next press asks for
    // the older page, or stops at the oldest bar). A screen that already
    // has room for more (a young stock) keeps widening.
    const int wider = std::min(n + step, kFxtMaxBars + 3);
    n = n < all ? std::min(wider, all) : wider;
  }
  m_wantedBars = n;
  m_screenBars = std::max(1, n - 3);
  m_rangesDirty = 1;
}

void CFxtUnit::MoveCursor(int delta) {
  if (m_barCount <= 0) return;
  if (m_mouseOn) {
    // The mouse's cross-hair becomes the keyboard's, on the bar under it, and moves from there.
    m_mouseOn = 0;
    m_keyCursor = 1;
    m_keyBar = std::clamp(m_firstShown + XToShownBar(m_mouseX), 0, m_barCount - 1) + delta;
  } else if (!m_keyCursor) {
    m_keyCursor = 1;
    m_keyBar = std::min(m_lastShown, m_barCount - 1);
  } else {
    m_keyBar += delta;
  }
  // Past the first bar loaded: the older page comes in front, and the
  // cursor stays on the first bar until it is there.
  const bool pastFirst = m_keyBar < 0;
  if (m_keyBar < 0) m_keyBar = 0;
  if (m_keyBar >= m_barCount) m_keyBar = m_barCount - 1;
  if (m_keyBar < m_firstShown || pastFirst) {
    if (m_keyBar < m_firstShown) ScrollBars(m_keyBar - m_firstShown, 1);
    if (pastFirst && m_firstShown == 0 && !m_historyComplete && !m_requestPending && g_Online && !UsesLocalHistory())
      LoadBars(0);
  } else if (m_keyBar > m_lastShown) {
    ScrollBars(m_keyBar - m_lastShown, 1);
  }
  FinishCursorMove();
}

void CFxtUnit::JumpCursor(int toEnd, int scroll) {
  if (m_barCount <= 0) return;
  // Ctrl: the oldest or the newest bars first.
  if (scroll) ScrollBars(toEnd ? m_barCount : -m_firstShown, 1);
  m_mouseOn = 0;
  m_keyCursor = 1;
  m_keyBar = toEnd ? std::min(m_lastShown, m_barCount - 1) : m_firstShown;
  FinishCursorMove();
}

void CFxtUnit::FinishCursorMove() {
  if (m_barCount <= 0 || !m_keyCursor) return;
  m_keyBar = std::clamp(m_keyBar, 0, m_barCount - 1);
  m_cursorBar = m_keyBar;
  m_cursorDate = Bars()[m_keyBar].date;
  if (!m_barX.empty() && m_keyBar < (int)m_barX.size()) m_keyX = m_barX[m_keyBar];
  m_keyY = ValueToY(0, Bars()[m_keyBar].close, 0);
  PublishChartData(m_keyY, m_keyBar);
  Notify(5);
  Notify(6);
  FillDataWindow(m_keyBar);
  RefreshDataWindow();
  // The cross-hair, the date and value boxes and the titles are drawn on the new bar now.
  Repaint();
}

int CFxtUnit::OnHistoryDay(int w) {
  // The bar: the mouse cross-hair's, else the keyboard's; the menu command
  // (w 1) starts the keyboard cursor at the last mouse position.
  int bar = -1;
  if (m_mouseOn && m_barCount > 0) {
    bar = std::clamp(m_firstShown + XToShownBar(m_mouseX), 0, m_barCount - 1);
  } else if (m_keyCursor && m_barCount > 0) {
    bar = std::clamp(m_keyBar, 0, m_barCount - 1);
  } else if (w == 1 && m_barCount > 0) {
    m_keyCursor = 1;
    m_keyBar = std::clamp(m_firstShown + XToShownBar(std::max(0, m_ms.lastX)), 0, m_barCount - 1);
    FinishCursorMove();
    bar = m_keyBar;
  }
  const HWND box = owner ? owner->GetSafeHwnd() : nullptr;
  if (bar < 0) {
    // Enter without a cursor: the intraday chart (or the lightning chart) of the security.
    if (w == 0 && !inLayout)
      if (HWND main = GetMainWindowHandle()) ::PostMessage(main, WM_COMMAND, g_FxtLightning ? 4338 : 4331, 0);
    return 1;
  }
  if (m_period != kPeriodDay) {
    AppMessageBox(box, "只能在日线上使用历史同步回忆功能!", MB_ICONWARNING);
    return 1;
  }
  const int date = Bars()[bar].date;
  if (date <= 19900100 || date > 20500101) return 1;
  // The window steps from this bar (message 5097): the keyboard cursor stands on it.
  m_mouseOn = 0;
  m_keyCursor = 1;
  m_keyBar = bar;
  PublishHistoryDayBar(bar);
  RunHistoryDayWindow(stockNo, date, owner);
  return 1;
}

int CFxtUnit::StepHistoryDay(int next) {
  // The history-day window's PageUp / PageDown: the keyboard cursor one day bar on.
  if (m_period != kPeriodDay || m_barCount <= 0) return -1;
  OnKeyDown(next == 1 ? VK_RIGHT : VK_LEFT, 8);
  if (!m_keyCursor) return -1;
  const int bar = std::clamp(m_keyBar, 0, m_barCount - 1);
  PublishHistoryDayBar(bar);
  return Bars()[bar].date;
}

void CFxtUnit::PublishHistoryDayBar(int bar) {
  // The window's figures tab reads the day's bar and the close before it.
  g_HisDayBar = Bars()[bar];
  g_HisDayPrevClose = bar > 0 ? Bars()[bar - 1].close : 0.0f;
}

void CFxtUnit::PlaceKeyCursor() {
  // The keyboard cross-hair stands on its bar's close wherever the bars are laid out now.
  if (!m_keyCursor || m_barCount <= 0 || m_barX.empty()) return;
  m_keyBar = std::clamp(m_keyBar, m_firstShown, std::max(m_firstShown, std::min(m_lastShown, m_barCount - 1)));
  m_keyBar = std::clamp(m_keyBar, 0, m_barCount - 1);
  m_cursorBar = m_keyBar;
  m_cursorDate = Bars()[m_keyBar].date;
  if (m_keyBar < (int)m_barX.size()) m_keyX = m_barX[m_keyBar];
  m_keyY = ValueToY(0, Bars()[m_keyBar].close, 0);
}

void CFxtUnit::PlaceCursorAt(int x, int y) {
  m_mouseOn = 1;
  m_mouseX = x;
  m_mouseY = y;
  const int k = XToShownBar(x);
  const int bar = std::clamp(m_firstShown + k, 0, std::max(0, m_barCount - 1));
  if (m_barCount > 0) {
    m_cursorBar = bar;
    m_cursorDate = Bars()[bar].date;
    PublishChartData(y, bar, true);
    Notify(5);
    Notify(6);
  }
}

int g_FxtFavouritePos = 0;

int CFxtUnit::ToggleMainIndicator() {
  std::string name = !m_windowFormula[0].empty() ? m_windowFormula[0] : m_lastMainFormula;
  if (name.empty()) name = m_ownWindowFormula[0].empty() ? std::string("MA") : m_ownWindowFormula[0];
  const long number = g_CalcInterface ? g_CalcInterface->GetIndexNo(FXT_KIND_INDEX, Utf8ToGbk(name).c_str()) : -1;
  // Choosing the shown main-chart indicator again takes it off.
  if (number >= 0) ProcessMsg(1133, (WPARAM)number, 0);
  return 1;
}

int CFxtUnit::StepFavouriteIndicator(int step) {
  if (m_activeWindow <= 0 || m_activeWindow >= m_windowCount) m_activeWindow = m_windowCount - 1;
  const int n = std::clamp(g_OftenUseZbCount, 0, (int)(sizeof g_OftenUseZb / sizeof g_OftenUseZb[0]));
  if (n <= 0 || !g_CalcInterface) return 1;
  // The position stays while its indicator is drawn on the chart; otherwise
  // (the window was changed another way, or on another chart) it is taken
  // from what the active window shows, so the key moves one name on from it.
  auto name = [](const formula_instance* f) {
    char nm[15] = {};
    std::memcpy(nm, f->name, 14);
    return GbkToUtf8(nm);
  };
  g_FxtFavouritePos = std::clamp(g_FxtFavouritePos, 0, n - 1);
  bool drawn = false;
  for (int w = 0; w < m_windowCount && !drawn; ++w)
    for (int i = 0; i < m_windows[w].slotCount && !drawn; ++i)
      if (const formula_instance* f = m_windows[w].slot[i]; f && f->kind == FXT_KIND_INDEX)
        drawn = name(f) == g_OftenUseZb[g_FxtFavouritePos];
  if (!drawn) {
    const window_record& w = m_windows[m_activeWindow];
    for (int i = 0; i < w.slotCount; ++i) {
      const formula_instance* f = w.slot[i];
      if (!f || f->kind != FXT_KIND_INDEX) continue;
      const std::string shown = name(f);
      for (int k = 0; k < n; ++k)
        if (g_OftenUseZb[k] == shown) g_FxtFavouritePos = k;
      break;
    }
  }
  g_FxtFavouritePos = ((g_FxtFavouritePos + step) % n + n) % n;
  const long number = g_CalcInterface->GetIndexNo(FXT_KIND_INDEX, Utf8ToGbk(g_OftenUseZb[g_FxtFavouritePos]).c_str());
  if (number < 0) return 1;
  if (HWND host = owner ? owner->GetSafeHwnd() : nullptr) ::PostMessage(host, 1133, (WPARAM)number, 0);
  else ProcessMsg(1133, (WPARAM)number, 0);
  return 1;
}

int CFxtUnit::OnKeyDown(int key, LPARAM lParam) {
  switch (key) {
    case VK_TAB: return MainFrameFlag() ? 1 : ToggleMainIndicator();
    case VK_MULTIPLY: return StepFavouriteIndicator(1);
    case VK_DIVIDE: return StepFavouriteIndicator(-1);
    case VK_SPACE: return MarkIntervalBar();
    case VK_RETURN:
      if (GetKeyState(VK_SHIFT) & 0x8000) return 0;
      return OnHistoryDay(0);
    case VK_LEFT:
    case VK_RIGHT: {
      // Ctrl moves 4 bars a press (40 for a repeated press).
      const int repeat = std::clamp((int)(lParam & 0xFFFF), 1, 100);
      const int step = (GetKeyState(VK_CONTROL) & 0x8000) ? 4 * (9 * repeat - 8) : 1;
      MoveCursor(key == VK_LEFT ? -step : step);
      return 1;
    }
    case VK_UP:
    case VK_DOWN:
      // A mouse cross-hair stays on its bar: the keyboard's takes it over for the new layout.
      if (m_mouseOn && m_barCount > 0) {
        m_keyBar = std::clamp(m_firstShown + XToShownBar(m_mouseX), 0, m_barCount - 1);
        m_mouseOn = 0;
        m_keyCursor = 1;
        m_cursorBar = m_keyBar;
        m_cursorDate = Bars()[m_keyBar].date;
      }
      Zoom(key == VK_UP ? 1 : 0);
      Repaint();
      return 1;
    case VK_HOME:
    case VK_END: JumpCursor(key == VK_END, (GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0); return 1;
    case VK_PRIOR: ScrollBars(-std::max(1, m_shownBars / 2), 1); return 1;
    case VK_NEXT: ScrollBars(std::max(1, m_shownBars / 2), 1); return 1;
    case VK_ESCAPE:
      // Without a cursor the key is the host's: back to the page before.
      CloseDataWindow();
      m_intervalMark[0] = m_intervalMark[1] = -1;
      if (!m_keyCursor && !m_mouseOn) return 0;
      m_keyCursor = m_mouseOn = 0;
      m_cursorBar = -1;
      return 1;
    case VK_F8:
      // The previous period with Shift (or lParam 1: the multi-stock page's '['), else the next.
      ProcessMsg(WM_CHAR, (lParam == 1 || (GetKeyState(VK_SHIFT) & 0x8000)) ? '[' : ']', 0);
      return 1;
  }
  return 0;
}

LRESULT CFxtUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (stockNo < 0 || !security) {
    if (message == WM_PAINT) {
      CDC* dc = BeginPaintDC();
      if (dc) {
        Paint(dc);
        EndPaintDC(dc);
      }
      return 1;
    }
    if (message == UM_FXT_SET_PERIOD) return SetPeriod((int)wParam, 0, 0, 1);
    if (message == 5098) FillChartState();   // nothing to tell: the area stays zero
    // An empty cell of a multi-chart page keeps its mark for the security it gets.
    if (message == UM_UNIT_SET_SELECTED) m_unitFlag = (int)wParam;
    if (message == 5090) return m_unitFlag != 0 ? 1 : 0;
    const LRESULT r = CUnit::ProcessMsg(message, wParam, lParam);
    if (message == UM_UNIT_SET_STOCK) {
      ResetSeries();
      TakeQuoteOfNewStock();
      m_liveStock = -1;
      if (stockNo >= 0 && security && style != 101) CheckTemplateBinding();
    }
    return r;
  }
  if (LRESULT r = 0; HandleInteractMessage(message, wParam, lParam, &r)) return r;
  switch (message) {
    case WM_SIZE:
      m_layoutDirty = m_rangesDirty = 1;
      return CUnit::ProcessMsg(message, wParam, lParam);
    case WM_PAINT: {
      // The first paint of a page asks for the bars first.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      CDC* dc = BeginPaintDC();
      if (dc) {
        Paint(dc);
        EndPaintDC(dc);
      }
      return 1;
    }
    case WM_KEYDOWN:
      // A multi-chart cell takes only the zoom keys and the period key.
      if (IsMultiChart() && wParam != VK_UP && wParam != VK_DOWN && wParam != VK_F8)
        return CUnit::ProcessMsg(message, wParam, lParam);
      if (m_barsShown && OnKeyDown((int)wParam, lParam)) return 1;
      return CUnit::ProcessMsg(message, wParam, lParam);
    case WM_CHAR:
      if (m_barsShown && (wParam == '[' || wParam == ']')) {
        m_periodCycleIndex = wParam == '[' ? (m_periodCycleIndex + 11) % 12 : (m_periodCycleIndex + 1) % 12;
        SetPeriod(PeriodFromCommandIndex2(m_periodCycleIndex), 1, 1, 1);
        Repaint();
        return 1;
      }
      return CUnit::ProcessMsg(message, wParam, lParam);
    case WM_TIMER:
      if (m_requestPending && ++m_pendingTicks > 30) ExpirePendingRequest();
      if (m_barsShown) ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
      return 1;
    case WM_COMMAND:
      if (wParam >= 4220 && wParam <= 4222) return SetBarChartMode((int)wParam - 4220);
      if (LOWORD(wParam) >= 4105 && LOWORD(wParam) <= 4151) return OnDrawLineCommand((int)LOWORD(wParam));
      // The template menu of the analysis page.
      if (LOWORD(wParam) >= 34104 && LOWORD(wParam) <= 34129) return OnTemplateCommand((int)LOWORD(wParam));
      return CUnit::ProcessMsg(message, wParam, lParam);
    case UM_FXT_SET_PERIOD:
      // The host names the period; the bars of it come with the request that follows.
      if (wParam > 255 || !IsValidPeriod((int)wParam)) return CUnit::ProcessMsg(message, wParam, lParam);
      if (m_templateIndex < 0) m_ownPeriod = (int)wParam;
      m_period = (int)wParam;
      m_periodIndex = PeriodToCommandIndex(m_period);
      m_periodCycleIndex = PeriodToCommandIndex2(m_period);
      PublishChartData(m_keyY, m_firstShown);
      Notify(7);
      return CUnit::ProcessMsg(message, wParam, lParam);
    case 1124: return SetPeriod((int)wParam, 1, 1, 1);
    case UM_FXT_SET_AXIS_MODE:
      m_axisMode = std::clamp((int)wParam, 0, 5);
      m_rangesDirty = 1;
      return 1;
    case 1133:
    case 1134:
      // A chosen indicator (the keyboard spirit, the tabs, the menus) is drawn at once.
      SetWindowFormula(ChoiceWindow((int)wParam, message == 1134 ? FXT_KIND_SPECIAL : FXT_KIND_INDEX), (int)wParam,
                       message == 1134 ? FXT_KIND_SPECIAL : FXT_KIND_INDEX, 1);
      Repaint();
      return 1;
    case 1142: return OnHistoryDay((int)wParam);
    case 1143: return OnIntervalStat((int)wParam);
    case 5097: return StepHistoryDay((int)wParam);
    case 1149: {
      // The cursor stood on a bar of the other prices; the chart shows the new ones at once.
      if (m_keyCursor || m_mouseOn) ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0);
      const int r = SetAdjustMode((int)wParam);
      Repaint();
      return r;
    }
    case UM_FXT_SET_INDEX: {
      const int number = (int)wParam;
      SetWindowFormula(ChoiceWindow(number, FXT_KIND_INDEX), number, FXT_KIND_INDEX, 1);
      return 1;
    }
    case UM_UNIT_SET_STOCK: {
      const LRESULT r = CUnit::ProcessMsg(message, wParam, lParam);
      ResetSeries();
      TakeQuoteOfNewStock();
      m_liveStock = -1;
      if (style != 101) CheckTemplateBinding();
      return r;
    }
    case UM_UNIT_SET_SELECTED: m_unitFlag = (int)wParam; return 1;
    case 5090: return m_unitFlag != 0 ? 1 : 0;
    case 5098:
      FillChartState();
      CUnit::ProcessMsg(message, wParam, lParam);
      return 1;
    case 1155: return SaveAsTemplate();
    case 1156: ShowTemplate((int)wParam, (int)lParam); return 1;
    case 1157: RestoreOwnWindows(); return 1;
    case 1135:
      if (wParam == 0) {
        RemoveSignals();
        return 1;
      }
      return ShowSignalFormula(wParam == 1 ? FXT_KIND_SYSTEM : FXT_KIND_COLORK, (int)lParam);
    case 1126: ChooseMainFormula((int)wParam); return 1;
    case 1128:
      if (SelectedInstance()) ShowParamDialog();
      else OnFormulaCommand(1128);
      return 1;
    case 1129: SelectIndicator((int)wParam, 1); return 1;
    case 1130: SelectIndicator(34018, 0); return 1;
    case 1131: ChooseMarkColor(); return 1;
    case 1136: OnSelectionCommand(33255); return 1;
    case 1137: OnSelectionCommand(33064); return 1;
    case 1138: RemoveSignals(); return 1;
    case 2136: OnFormulasChanged(); return 1;
    case UM_INDEX_PARAM_CHANGED_MSG:
      m_rangesDirty = 1;
      ComputeAllFormulas();
      Repaint();
      return 1;
    case UM_UNIT_REQUEST: {
      if (g_Online && !UsesLocalHistory()) {
        m_requestPending = 1;
        m_historyComplete = 0;
        m_barsShown = 0;
        if (wParam == 0) {
          LoadBars(0);
        } else {
          ResetSeries();
        }
      } else {
        m_barsShown = 1;
        // A combined index whose day file no longer matches its samples is computed first when the user agrees.
        if (security && security->market == 0 && std::strncmp(security->code, "393", 3) == 0)
          AskRefresh(std::string(FieldText(security->code, sizeof security->code)).c_str());
        LoadBars(1);
      }
      return 1;
    }
    case UM_HQ_ANSWER: {
      const int sub = (int)wParam;
      if (sub == 103 || sub == 105) {
        // The quote a multi-chart cell asks for before its bars: into the securities table.
        if (sub == 103 && g_HqProtocol) {
          quote_record q{};
          quote_aux_record aux{};
          g_HqProtocol->ParseStockQuote(security, &q, &aux);
        } else if (sub == 105 && g_HqProtocol) {
          // The reader stores the quote into the extended security's record.
          quote_record q{};
          ds_quote_record ext{};
          g_HqProtocol->ParseDsQuote(&q, &ext);
        }
        return 1;
      }
      if (sub == 100 || sub == 101 || sub == 106 || sub == 107) {
        const bool newSeries = !m_barsShown || (!m_requestPending && m_barCount > 0);
        if (!m_requestPending && m_barCount > 0) {
          m_requestPending = 1;
          m_historyComplete = 0;
          m_barsShown = 0;
          m_barCount = 0;
          m_wantedBars = m_screenBars + 3;
        }
        LoadBars(1);
        m_barsShown = 1;
        m_requestPending = 0;
        if (newSeries && g_StockTable) {
          // A new series starts from the quote the table holds now.
          g_StockTable->GetQuote(security, &m_quote);
          UpdateLiveBar(0);
        }
        ProcessMsg(WM_PAINT, 0, 0);   // the bars that came are shown at once
      }
      return 1;
    }
    case UM_UNIT_QUOTE_CHANGED:
    case UM_STOCK_PUSHED:
      if (message == UM_STOCK_PUSHED && (std::int16_t)wParam != stockNo) return 1;
      if (m_barsShown && g_StockTable) {
        const quote_record before = m_quote;
        g_StockTable->GetQuote(security, &m_quote);
        if (!g_ListNotCurrent) UpdateLiveBar(0);
        // A new quote is shown at once, unless the mouse holds a band or a
        // drag on the screen that a repaint would wipe out.
        const bool quiet = !m_ms.leftDown && !m_ms.rightDown && !m_pick.dragging && !m_ms.boxShown && !m_ms.boxXor &&
                           !m_ms.splitterXor && !m_draw.bandN && !m_draw.moved && !m_drawingTool;
        if (quiet && std::memcmp(&before, &m_quote, sizeof before) != 0) Repaint();
      }
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

namespace {
CUnit* CreateFxtUnit(const unit_create_info* info) { return new CFxtUnit(info); }
}  // namespace

void RegisterFxtUnit() {
  RegisterUnitCreator(FXT_UNIT, &CreateFxtUnit);
  // The custom layouts read and write a chart's windows as a template.
  PageServices().applyChartTemplate = [](CUnit* u, int windows, int period, const std::vector<std::string>& names) {
    auto* chart = dynamic_cast<CFxtUnit*>(u);
    if (!chart || windows < 1 || windows > 10) return;
    index_template t{};
    t.windowCount = (std::int16_t)windows;
    t.period = (std::int16_t)period;
    for (std::size_t w = 0; w < names.size() && w < 10; ++w)
      std::snprintf(t.formula[w], sizeof t.formula[w], "%.*s", 31, names[w].c_str());
    chart->ApplyTemplate(&t, 1);
  };
  PageServices().getChartTemplate = [](CUnit* u, int* windows, std::vector<std::string>* names) {
    auto* chart = dynamic_cast<CFxtUnit*>(u);
    if (!chart || !windows || !names) return false;
    index_template t{};
    chart->GetTemplate(&t);
    *windows = std::clamp<int>(t.windowCount, 0, 10);
    names->clear();
    for (int w = 0; w < *windows; ++w) names->push_back(std::string(t.formula[w], strnlen(t.formula[w], sizeof t.formula[w])));
    return true;
  };
}
