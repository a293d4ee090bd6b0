// The analysis chart's indicator templates and formula commands: taking and
// applying a template, showing a template and coming back to the chart's own
// windows, choosing indicators, main-chart indicators, trading systems and
// colour K-lines, the fixed indicator commands, the formula editor behind
// the formula password, usage notes, parameters, removing signals, pan mode
// and the colour of the interval marks (pan mode is with the mouse).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "controls/password_dlg.h"
#include "formula/index_note_dlg.h"
#include "formula/index_param_dlg.h"
#include "formula/index_template_dlg.h"
#include "formula/pri_pack.h"
#include "formula/select_index_dlg.h"
#include "formula/template_commands.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"
#include "common/state/look_settings.h"
#include "units/fxt/fxt_unit.h"

// The order is tied to the command ids: SelectIndicator takes entry cmd - 33996, so 33996 is MACD,
// 34011 is entry 15, KDJ, and 34017 is entry 21, MCST. Moving a name changes what its menu command
// opens.
const char g_FixedFormulaNames[22][14] = {"MACD", "DMI", "DMA", "FSL", "TRIX", "BRAR", "CR",  "VR",
                                          "OBV",  "ASI", "EMV", "VOL-KIV", "RSI", "WR", "SAR", "KDJ",
                                          "CCI",  "ROC", "MTM", "BOLL", "PSY", "MCST"};

namespace {

// A fixed text field (GBK) cut after max bytes and trimmed, as UTF-8.
std::string FieldName(const char* field, std::size_t size, std::size_t max) {
  // The field may fill its whole size without a closing zero. Copying at most 63 bytes into a
  // zeroed 64-byte buffer leaves the terminator in place for TrimLine.
  char buf[64] = {};
  std::memcpy(buf, field, std::min(size, std::min(max, sizeof buf - 1)));
  TrimLine(buf);
  return GbkToUtf8(buf);
}

// The limit of 49 counts GBK bytes, so the text is converted before the cut and back to UTF-8
// afterwards.
std::string Cut49(const std::string& utf8) {
  std::string gbk = Utf8ToGbk(utf8);
  char buf[64] = {};
  const std::size_t n = GbkSafeLength(gbk, 49);
  std::memcpy(buf, gbk.data(), n);
  TrimLine(buf);
  return GbkToUtf8(buf);
}

bool IsSignalKind(int kind) { return kind == FXT_KIND_SYSTEM || kind == FXT_KIND_COLORK; }


}  // namespace

// ---- small helpers -------------------------------------------------------------

void CFxtUnit::Repaint() {
  // Drawn on the host now (or into the paint target a test gives).
  ProcessMsg(WM_PAINT, 0, 0);
}

// A ring of 16 numbers: the write position wraps from 15 to 0 and the count stops at 16, so a 17th
// removal overwrites the oldest entry.
void CFxtUnit::PushRemovedIndicator(int number) {
  m_removedRing[m_removedPos] = number;
  m_removedPos = (m_removedPos + 1) % 16;
  m_removedCount = std::min(m_removedCount + 1, 16);
}

// The pick holds window and slot indexes, not a pointer, and the windows may have changed since
// the click. Both indexes are therefore checked again here, and callers must expect null.
formula_instance* CFxtUnit::SelectedInstance() const {
  // The object picked with the mouse, when it is a formula of a window.
  if (!m_pick.active || m_pick.kind == 30 || m_pick.window < 0 || m_pick.window >= m_windowCount) return nullptr;
  const window_record& w = m_windows[m_pick.window];
  if (m_pick.slot < 0 || m_pick.slot >= w.slotCount) return nullptr;
  formula_instance* f = w.slot[m_pick.slot];
  return f && f != m_head && f->kind != FXT_KIND_KLINE ? f : nullptr;
}

// Compacts the slots in place. With indicatorsOnly set, formulas other than plain indicators stay
// too: main-window slots of K-line, indicator, system become K-line, system, with a slotCount of
// 2.
void CFxtUnit::ClearWindowSlots(int window, int indicatorsOnly) {
  if (window < 0 || window >= kFxtMaxWindows) return;
  window_record& w = m_windows[window];
  int kept = 0;
  for (int i = 0; i < w.slotCount; ++i) {
    formula_instance* f = w.slot[i];
    // The K-line and the marker series of the main window stay.
    const bool keep = f && (f == m_head || (window == 0 && f->kind >= FXT_KIND_GBBQ) ||
                            (indicatorsOnly && f->kind != FXT_KIND_INDEX));
    if (keep) {
      w.slot[kept++] = f;
    } else if (f) {
      // The two shown pointers are plain copies of slot pointers, so they are cleared before the
      // window gives the instance up.
      if (f == m_systemShown) m_systemShown = nullptr;
      if (f == m_colorKShown) m_colorKShown = nullptr;
      ReleaseFormula(f);
    }
  }
  // The slots behind the kept ones still hold their old pointers after the compaction and must be
  // emptied.
  for (int i = kept; i < kFxtMaxSlots; ++i) w.slot[i] = nullptr;
  w.slotCount = (std::uint16_t)kept;
}

void CFxtUnit::BuildWindowsFromNames(int count, int withMain) {
  // Callers clear the windows first and put the wanted names into m_windowFormula; this turns the
  // names into instances, then sizes, computes and ranges them. The count is forced into 1 to
  // kFxtMaxWindows.
  count = std::clamp(count, 1, kFxtMaxWindows);
  for (int w = count; w < kFxtMaxWindows; ++w) ClearWindowSlots(w, 0);
  if (withMain && !m_windowFormula[0].empty()) {
    formula_instance* f = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[0].c_str(), -1);
    if (f && !AddToWindow(0, f)) f = nullptr;
  }
  for (int w = 1; w < count; ++w) {
    // A window that still holds something is left as it is, so a formula that survived an
    // indicators-only clear keeps its window and the name is not used.
    if (m_windows[w].slotCount > 0) continue;
    formula_instance* f = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[w].c_str(), -1);
    // A name the engine no longer knows, or an empty one that finds nothing, falls back to KDJ. If
    // that is missing as well, the window stays empty.
    if (!f) f = GetFormulaByName(FXT_KIND_INDEX, "KDJ", -1);
    if (f) AddToWindow(w, f);
  }
  m_windowCount = count;
  // The window count may just have shrunk, so both active indexes are pulled back inside it. With
  // 3 windows left, an active window of 5 becomes 2.
  m_activeWindow = std::clamp(m_activeWindow, 0, m_windowCount - 1);
  m_secondActiveWindow = std::clamp(m_secondActiveWindow, 0, m_windowCount - 1);
  m_layoutDirty = m_rangesDirty = 1;
  if (m_barCount > 0) {
    // The steps depend on each other: room for m_barCount + 1 values first, then the computing,
    // then the range of each formula, and last the range of the window that holds them.
    for (formula_instance* f = m_head; f; f = f->next)
      if (f->capacity < m_barCount + 1) AllocOutputs(f, m_barCount);
    ComputeAllFormulas();
    for (int w = 0; w < m_windowCount; ++w) {
      for (int i = 0; i < m_windows[w].slotCount; ++i) ComputeFormulaRange(m_windows[w].slot[i], m_firstShown);
      ComputeWindowRange(w);
    }
  }
}

// ---- templates -----------------------------------------------------------------

void CFxtUnit::ApplyTemplate(const index_template* t, int withMain) {
  // The names go into the chart's own set, not straight into the shown windows. RestoreOwnWindows
  // then builds the windows from that set, so an applied template becomes what the chart comes
  // back to.
  if (!t || t->windowCount < 1 || t->windowCount > 10) return;
  const std::string main = FieldName(t->formula[0], 32, 31);
  if (!main.empty() && withMain) {
    m_ownWindowFormula[0] = Cut49(main);
    m_ownMainShown = 1;
  } else {
    m_ownMainShown = 0;
  }
  for (int w = 1; w < t->windowCount; ++w) m_ownWindowFormula[w] = Cut49(FieldName(t->formula[w], 32, 32));
  m_ownDefaultWindowCount = std::max<int>(1, t->windowCount);
  if (!inLayout) return;   // a chart of the standard page only keeps the names
  // RestoreOwnWindows returns at once while this flag is 0, so it has to be set even though no
  // template is being shown.
  m_templateActive = 1;
  m_ownWindowCount = m_ownDefaultWindowCount;
  // The template's period is taken over here only when m_templateIndex does not point at an
  // existing template.
  if (m_templateIndex < 0 || m_templateIndex >= g_IndexTemplateCount) SetPeriod(t->period, 0, 0, 1);
  RestoreOwnWindows();
}

void CFxtUnit::GetTemplate(index_template* out) const {
  // Takes the first plain indicator of each window. A window without one leaves its name empty,
  // which ShowTemplate reads as keeping the chart's own name there.
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  const int count = std::clamp(m_windowCount, 0, 10);
  for (int w = 0; w < count; ++w) {
    const window_record& r = m_windows[w];
    for (int i = 0; i < r.slotCount; ++i) {
      const formula_instance* f = r.slot[i];
      if (f && f->kind == FXT_KIND_INDEX) {
        // Up to 14 bytes of the name are copied into 15 zeroed ones, so a name that fills all 14
        // is still terminated.
        char nm[15] = {};
        std::memcpy(nm, f->name, 14);
        CopyGbkField(out->formula[w], 32, nm);
        break;
      }
    }
  }
  out->windowCount = (std::int16_t)count;
  out->period = (std::int16_t)m_period;
}

void CFxtUnit::ShowTemplate(int t, int makeDefault) {
  // Two ways through: without makeDefault the template is laid over the chart's own names, which
  // stay stored for the way back. With makeDefault it is written into those own names and
  // RestoreOwnWindows does the building.
  if (style == 101 || t < 0 || t >= g_IndexTemplateCount) return;
  const index_template& tp = g_IndexTemplates[t];
  const int count = std::clamp<int>(tp.windowCount, 1, 10);
  // Saved only when no template is active yet. Going from one template straight to another must
  // not store the first one's windows as the user's own.
  if (!m_templateActive) {
    // The windows as the user left them are what the chart comes back to.
    m_ownWindowCount = m_windowCount;
    for (int i = 0; i < kFxtMaxWindows; ++i) m_ownWindowFormula[i] = m_windowFormula[i];
    m_ownMainShown = 0;
    for (int i = 0; i < m_windows[0].slotCount; ++i) {
      const formula_instance* f = m_windows[0].slot[i];
      if (f && f->kind == FXT_KIND_INDEX && (f->flags & ZELTAR_FLAG_MAIN)) m_ownMainShown = 1;
    }
  }
  // Starting from the own names means an empty template field keeps the user's formula: if window
  // 2 has no name in the template, it shows m_ownWindowFormula[2].
  for (int i = 0; i < kFxtMaxWindows; ++i) m_windowFormula[i] = m_ownWindowFormula[i];
  const std::string main = FieldName(tp.formula[0], 32, 31);
  if (!main.empty()) m_windowFormula[0] = main;
  for (int w = 1; w < count; ++w) {
    const std::string nm = FieldName(tp.formula[w], 32, 31);
    if (!nm.empty()) m_windowFormula[w] = nm;
  }
  m_templateActive = 1;
  // Windows inside the new count lose their plain indicators but keep signals, and those beyond it
  // are emptied. This must come before the build, which skips windows that are not empty.
  for (int w = 0; w < kFxtMaxWindows; ++w) ClearWindowSlots(w, w < count ? 1 : 0);
  m_templateIndex = t;
  // A negative template period means no change. If the chart is still not on the template's period
  // after the first call, and not on its own one either, it goes back to its own.
  auto applyPeriod = [&] {
    if (tp.period >= 0 && tp.period != m_period) SetPeriod(tp.period, 1, 0, 0);
    if (tp.period >= 0 && m_period != tp.period && m_ownPeriod != m_period) SetPeriod(m_ownPeriod, 1, 0, 1);
  };
  if (makeDefault) {
    // With m_templateIndex also set to t, both indexes are valid when RestoreOwnWindows runs, and
    // it then does not switch back to the chart's own period.
    m_boundTemplateIndex = t;
    m_ownWindowFormula[0] = main;
    m_ownMainShown = main.empty() ? 0 : 1;
    // Copied from m_windowFormula rather than from the template, because the empty template names
    // have already been filled in there.
    for (int w = 1; w < count; ++w) m_ownWindowFormula[w] = m_windowFormula[w];
    m_ownWindowCount = m_ownDefaultWindowCount = count;
    applyPeriod();
    RestoreOwnWindows();
    return;
  }
  BuildWindowsFromNames(count, !main.empty());
  applyPeriod();
}

void CFxtUnit::RestoreOwnWindows() {
  // Does nothing when no template is active, so it can be called for each security without
  // rebuilding the windows.
  if (style == 101 || !m_templateActive) return;
  // Both indexes are valid when a template has just been made the default; the period chosen with
  // it is then kept. Otherwise the chart returns to m_ownPeriod.
  const bool bothValid = m_templateIndex >= 0 && m_templateIndex < g_IndexTemplateCount && m_boundTemplateIndex >= 0 &&
                         m_boundTemplateIndex < g_IndexTemplateCount;
  if (m_ownPeriod != m_period && !bothValid) SetPeriod(m_ownPeriod, 1, 0, 1);
  for (int i = 0; i < kFxtMaxWindows; ++i) m_windowFormula[i] = m_ownWindowFormula[i];
  const int count = std::clamp(m_ownWindowCount, 1, kFxtMaxWindows);
  for (int w = 0; w < kFxtMaxWindows; ++w) ClearWindowSlots(w, w < count ? 1 : 0);
  // Ends the template state, so that the next ShowTemplate saves the windows afresh.
  m_templateIndex = -1;
  m_templateActive = 0;
  BuildWindowsFromNames(count, m_ownMainShown);
}

void CFxtUnit::CheckTemplateBinding() {
  // A bound template is shown without becoming the default. The user's own windows therefore stay
  // stored, and they come back as soon as a security without a binding is checked.
  if (!security || stockNo < 0) return;
  if (g_TemplateBindingCount > 0) {
    const int t = FindBoundTemplate(security->market, std::string(FieldText(security->code, sizeof security->code)).c_str());
    if (t >= 0) {
      ShowTemplate(t, 0);
      return;
    }
  }
  RestoreOwnWindows();
}

int CFxtUnit::SaveAsTemplate() {
  // The dialog is given the address of this local, which stays alive through the modal call
  // because it is declared before the dialog.
  index_template t;
  GetTemplate(&t);
  CIndexTemplateDlg dlg(owner);
  dlg.SetTarget(1, 0);
  dlg.SetCurrentTemplate(&t);
  const int r = (int)dlg.DoModal();
  Repaint();
  return r;
}

// ---- signals ----------------------------------------------------------------------

int CFxtUnit::HasSignalIndicator() const {
  const window_record& w = m_windows[0];
  for (int i = 0; i < w.slotCount; ++i)
    if (w.slot[i] && IsSignalKind(w.slot[i]->kind)) return 1;
  return 0;
}

void CFxtUnit::RemoveSignals() {
  // The instances are gathered first and removed afterwards, so that RemoveFormula does not change
  // the slots while they are being walked.
  std::vector<formula_instance*> doomed;
  const window_record& w = m_windows[0];
  // Once a signal is met, everything behind it goes as well, apart from the head. With slots
  // K-line, indicator A, system, indicator B, the system and B are removed and A stays.
  bool from = false;
  for (int i = 0; i < w.slotCount; ++i) {
    formula_instance* f = w.slot[i];
    if (f && IsSignalKind(f->kind)) from = true;
    if (from && f && f != m_head) doomed.push_back(f);
  }
  for (formula_instance* f : doomed) {
    if (f->kind == FXT_KIND_COLORK) {
      m_colorKFlag = 0;
      m_colorKShown = nullptr;
      m_colorKSignal = nullptr;
    } else if (f->kind == FXT_KIND_SYSTEM) {
      m_systemShown = nullptr;
      m_systemSignal = nullptr;
    } else if (f->kind == FXT_KIND_INDEX) {
      // Only the numbers of plain indicators are remembered, and this is done before
      // RemoveFormula, while the instance can still be read.
      PushRemovedIndicator(f->number);
    }
    RemoveFormula(0, f, 0);
    m_rangesDirty = 1;
    Repaint();
  }
}

int CFxtUnit::ShowSignalFormula(int kind, int number) {
  tag_INDEXINFO* info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(kind, (long)number) : nullptr;
  if (!info) return 0;
  // Tested before anything is removed, so a formula that does not compile leaves the signal
  // already on the chart in place.
  if (info->state & ZELTAR_STATE_BADCOMPILE) {
    AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "公式编译未通过!", MB_OK | MB_ICONWARNING);
    return 0;
  }
  window_record& w = m_windows[0];
  // The main window shows one formula of a kind at a time, so the old one makes way first. A
  // system and a colour K-line can stand side by side, as their kinds differ.
  for (int i = 0; i < w.slotCount; ++i) {
    formula_instance* f = w.slot[i];
    if (f && f->kind == kind) {
      if (f == m_systemShown) m_systemShown = nullptr;
      if (f == m_colorKShown) m_colorKShown = nullptr;
      RemoveFormula(0, f, 0);
      break;
    }
  }
  if (kind == FXT_KIND_COLORK) m_colorKFlag = 1;
  bool held = false;
  for (int i = 0; i < w.slotCount; ++i) held = held || (w.slot[i] && w.slot[i]->kind == kind && w.slot[i]->number == number);
  if (!held) {
    formula_instance* f = AcquireFormula(kind, number, -1);
    if (f && AddToWindow(0, f)) {
      if (m_barCount > 0) {
        AllocOutputs(f, m_barCount);
        ComputeAllFormulas();
        // The range starts at the first bar on screen: with the last shown bar at 199 and 120 bars
        // shown, that is 80. With fewer bars than fit, the result would be negative and becomes 0.
        ComputeFormulaRange(f, std::max(0, m_lastShown - m_shownBars + 1));
        ComputeWindowRange(0);
      }
      if (kind == FXT_KIND_SYSTEM) m_systemShown = f;
      else m_colorKShown = f;
    }
  }
  m_rangesDirty = 1;
  if (kind == FXT_KIND_SYSTEM) m_systemSignal = info;
  else m_colorKSignal = info;
  Repaint();
  return 1;
}

// ---- choosing formulas --------------------------------------------------------

void CFxtUnit::SelectIndicator(int cmd, int atMenuWindow) {
  const int window = atMenuWindow == 1 ? m_secondActiveWindow : m_activeWindow;
  if (!g_CalcInterface) return;
  if (cmd == 34018) {
    std::string current;
    if (const formula_instance* sel = SelectedInstance()) current.assign(sel->name, strnlen(sel->name, 14));
    CSelectIndexDlg dlg(owner);
    dlg.SetFilter(0, m_periodIndex, current.c_str(), 0);
    // Cancelling, or a negative number, leaves the window as it was.
    if (dlg.DoModal() != IDOK || dlg.m_chosenNumber < 0) return;
    if (dlg.m_special) {
      SetWindowFormula(window, dlg.m_chosenNumber, FXT_KIND_SPECIAL, 1);
    } else {
      // The chosen values are written through the engine's own record before the formula is set,
      // into all 12 value entries of each parameter. The count is capped at kParamFields.
      if (tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, (long)dlg.m_chosenNumber)) {
        const int n = std::min<int>(info->paramCount, kParamFields);
        for (int k = 0; k < n; ++k)
          for (int p = 0; p < 12; ++p) info->params[k].value[p] = dlg.m_values[k];
      }
      SetWindowFormula(window, dlg.m_chosenNumber, FXT_KIND_INDEX, 1);
    }
    Repaint();
    return;
  }
  if (cmd >= 33996 && cmd <= 34017) {
    const char* name = g_FixedFormulaNames[cmd - 33996];
    // Looked up by name because the number belongs to the engine's formula list. If the formula is
    // not there, the window keeps what it has and the user is told.
    const long number = g_CalcInterface->GetIndexNo(0, name);
    if (number < 0 || !g_CalcInterface->GetIndexInfo(0, number)) {
      const std::string text = std::string("找不到指标 : ") + name;
      AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, text.c_str(), MB_OK | MB_ICONQUESTION);
      return;
    }
    SetWindowFormula(window, (int)number, FXT_KIND_INDEX, 1);
    Repaint();
  }
}

void CFxtUnit::ChooseMainFormula(int cmd) {
  if (m_barChartMode == 2 && cmd == 33036) return;
  // An unknown command gives -1 and ends the method below; 0 stands for a plain indicator.
  const int kind = cmd == 33035 ? FXT_KIND_SYSTEM : cmd == 33036 ? FXT_KIND_COLORK : cmd == 33253 ? 0 : -1;
  if (kind < 0 || !g_CalcInterface) return;
  std::string current;
  const window_record& w = m_windows[0];
  // The first signal found in the main window supplies the name handed to the dialog as the
  // current one.
  for (int i = 0; i < w.slotCount && current.empty(); ++i)
    if (w.slot[i] && IsSignalKind(w.slot[i]->kind)) current.assign(w.slot[i]->name, strnlen(w.slot[i]->name, 14));
  CSelectIndexDlg dlg(owner);
  dlg.SetFilter(kind, m_periodIndex, current.c_str(), 1);
  if (dlg.DoModal() != IDOK || dlg.m_chosenNumber < 0 || dlg.m_special) return;
  // Systems and colour K-lines go into the main window through ShowSignalFormula, which checks the
  // compile state itself. A plain indicator goes on to the check below and into the active window.
  if (kind != 0) {
    ShowSignalFormula(kind, dlg.m_chosenNumber);
    return;
  }
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, (long)dlg.m_chosenNumber);
  if (!info) return;
  if (info->state & ZELTAR_STATE_BADCOMPILE) {
    AppMessageBox(owner ? owner->GetSafeHwnd() : nullptr, "公式编译未通过!", MB_OK | MB_ICONWARNING);
    return;
  }
  SetWindowFormula(m_activeWindow, dlg.m_chosenNumber, FXT_KIND_INDEX, 1);
  Repaint();
}

// ---- commands on one formula -----------------------------------------------------

int CFxtUnit::EditFormula(formula_instance* f) {
  if (!f || !g_CalcInterface) return 0;
  tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(f->kind, (long)f->number);
  if (!info) return 0;
  // A formula with no password skips the prompt. With one, a prompt that does not end in OK
  // returns 0 before the editor opens.
  if (info->password[0]) {
    // The prompt compares with the password as the engine stores it.
    CPasswordDlg dlg(owner);
    dlg.m_label = GbkToUtf8(std::string(FieldText(info->name, sizeof info->name)));
    dlg.SetStoredBlock(info->password);
    if (dlg.DoModal() != IDOK) return 0;
  }
  if (!g_CalcInterface->PopupDlg(f->kind, (long)f->number, m_periodIndex)) return 0;
  m_rangesDirty = 1;
  // Must come before the computing: the edited formula may have more lines than before, and its
  // outputs have to be enlarged first.
  RefreshFormulaInfo(f);
  if (m_barCount > 0) {
    ComputeAllFormulas();
    ComputeFormulaRange(f, std::max(0, m_lastShown - m_shownBars + 1));
    // The same instance can sit in more than one window, so each window that holds it gets its
    // range again.
    for (int w = 0; w < m_windowCount; ++w)
      for (int i = 0; i < m_windows[w].slotCount; ++i)
        if (m_windows[w].slot[i] == f) ComputeWindowRange(w);
  }
  Repaint();
  return 1;
}

void CFxtUnit::RefreshFormulaInfo(formula_instance* f) {
  if (!f || !g_CalcInterface) return;
  if (f->kind != FXT_KIND_INDEX && f->kind != FXT_KIND_SYSTEM && f->kind != FXT_KIND_COLORK) return;
  const tag_INDEXINFO* now = g_CalcInterface->GetIndexInfo(f->kind, (long)f->number);
  if (!now) return;
  const std::string before(f->name, strnlen(f->name, sizeof f->name));
  // Clearing the whole field first leaves no tail of a longer old name, and the copy stops one
  // byte short to keep the closing zero.
  std::memset(f->name, 0, sizeof f->name);
  std::memcpy(f->name, now->name, std::min(sizeof f->name - 1, sizeof now->name));
  const int lines = std::min<int>(now->lineCount, 50);
  // Going from 3 lines to 5 raises the count before AllocOutputs runs; going from 5 to 3 changes
  // just the count. New outputs hold no results yet, so the callers compute afterwards.
  if (lines > f->lines) {
    f->lines = (std::uint8_t)lines;
    if (m_barCount > 0) AllocOutputs(f, m_barCount);
  }
  f->lines = (std::uint8_t)lines;
  // A renamed formula keeps its windows: they are saved and restored by name.
  const std::string after = GbkToUtf8(std::string(f->name, strnlen(f->name, sizeof f->name)));
  if (before == f->name) return;
  // Only windows whose first slot holds this formula take the new name.
  for (int w = 0; w < m_windowCount; ++w)
    if (m_windows[w].slotCount > 0 && m_windows[w].slot[0] == f) m_windowFormula[w] = after;
}

void CFxtUnit::OnFormulasChanged() {
  // All instances are brought up to date before the one common computing run, since their names,
  // line counts and outputs may have changed.
  for (formula_instance* f = m_head; f; f = f->next) RefreshFormulaInfo(f);
  m_rangesDirty = 1;
  if (m_barCount > 0) {
    ComputeAllFormulas();
    for (formula_instance* f = m_head; f; f = f->next) ComputeFormulaRange(f, m_firstShown);
    for (int w = 0; w < m_windowCount; ++w) ComputeWindowRange(w);
  }
  Repaint();
}

void CFxtUnit::ShowFormulaNote(const formula_instance* f) {
  if (!f) return;
  CIndexNoteDlg dlg(owner);
  // A special formula is looked up as kind 0 with the last argument set to 1, which tells it from
  // a plain indicator of the same number.
  if (f->kind == FXT_KIND_SPECIAL) dlg.SetIndexByNumber(0, f->number, 1);
  else dlg.SetIndexByNumber(f->kind, f->number, 0);
  dlg.DoModal();
}

void CFxtUnit::OnSelectionCommand(int cmd) {
  // The formula picked with the mouse comes first; without one, the command falls to the indicator
  // of the window in m_secondActiveWindow.
  switch (cmd) {
    case 33064:
      if (formula_instance* sel = SelectedInstance()) ShowFormulaNote(sel);
      else OnFormulaCommand(33064);
      break;
    case 33255:
      if (formula_instance* sel = SelectedInstance()) EditFormula(sel);
      else OnFormulaCommand(33255);
      break;
  }
}

void CFxtUnit::OnFormulaCommand(int cmd) {
  // The inner max keeps the upper bound at 0 when there are no windows, because std::clamp must
  // not be given a bound of -1 below its lower one.
  const int wi = std::clamp(m_secondActiveWindow, 0, std::max(0, m_windowCount - 1));
  window_record& w = m_windows[wi];
  formula_instance* target = nullptr;
  // The loop runs to the end, so with several plain indicators in the window the last one is the
  // target.
  for (int i = 0; i < w.slotCount; ++i)
    if (w.slot[i] && w.slot[i]->kind == FXT_KIND_INDEX) target = w.slot[i];
  if (!target) return;
  switch (cmd) {
    case 1128: {
      CIndexParamDlg dlg(owner);
      dlg.SetIndex(0, target->number, m_periodIndex, owner);
      dlg.DoModal();
      break;
    }
    case 33064: ShowFormulaNote(target); break;
    case 33254:
      // The number is stored before RemoveFormula, after which target must not be read again.
      PushRemovedIndicator(target->number);
      RemoveFormula(wi, target, 0);
      m_rangesDirty = 1;
      Repaint();
      break;
    case 33255:
      EditFormula(target);
      if (wi < m_windowCount) ComputeWindowRange(wi);
      Repaint();
      break;
  }
}

void CFxtUnit::ShowParamDialog() {
  formula_instance* sel = SelectedInstance();
  if (!sel) return;
  const int kind = sel->kind;
  // Special formulas and marker series get no parameter dialog; only plain indicators, systems and
  // colour K-lines pass.
  if (kind != FXT_KIND_INDEX && !IsSignalKind(kind)) return;
  CIndexParamDlg dlg(owner);
  dlg.SetIndex(kind, sel->number, m_periodIndex, owner);
  dlg.DoModal();
}

void CFxtUnit::ChooseMarkColor() {
  PumpMessages();
  // The selection is dropped before the dialog opens, so it is gone even if the user cancels.
  m_pick = fxt_pick{};
  CColorDialog dlg(g_Colors[11], 0, owner);
  if (dlg.DoModal() != IDOK) return;
  // g_Colors is shared, so the new colour reaches whatever else reads entry 11.
  g_Colors[11] = dlg.GetColor();
  if (owner) {
    ProcessMsg(WM_PAINT, 2, 0);
    ProcessMsg(WM_PAINT, 0, 0);
  }
}

int CFxtUnit::OnTemplateCommand(int cmd) {
  // Returns 1 for each command that belongs here, even when a dialog is cancelled or nothing
  // changes, and 0 for the rest. The ids 33996 to 34017 must stay in step with
  // g_FixedFormulaNames.
  switch (cmd) {
    case 34018:
    case 33996: case 33997: case 33998: case 33999: case 34000: case 34001: case 34002: case 34003:
    case 34004: case 34005: case 34006: case 34007: case 34008: case 34009: case 34010: case 34011:
    case 34012: case 34013: case 34014: case 34015: case 34016: case 34017:
      SelectIndicator(cmd, 0);
      return 1;
    case 33253: case 33035: case 33036: ChooseMainFormula(cmd); return 1;
    case 33038: RemoveSignals(); return 1;
    case 33064: case 33255: OnSelectionCommand(cmd); return 1;
    case 33045: ShowParamDialog(); return 1;
    case 33254: OnFormulaCommand(cmd); return 1;
    case kCmdSaveTemplate: SaveAsTemplate(); return 1;
    case kCmdBindTemplate: {
      const int t = RunTemplateBinding(owner, security);
      if (t >= 0) {
        // Shown with makeDefault 0, so the chart's own windows stay stored. The template menu
        // commands further down pass 1 and replace them.
        ShowTemplate(t, 0);
        Repaint();
      }
      return 1;
    }
    case kCmdUnbindTemplate:
      // This takes away the binding alone; the windows on screen are not rebuilt here.
      if (security) RemoveSecurityBindings(security->market, std::string(FieldText(security->code, sizeof security->code)).c_str());
      return 1;
    case kCmdTemplateManager: RunTemplateManager(owner); return 1;
  }
  if (cmd >= (int)kCmdTemplateFirst && cmd <= (int)kCmdTemplateLast) {
    // The offset from the first id is the template index, so kCmdTemplateFirst + 2 shows template
    // 2. An id in the range but past the last template is taken without effect.
    if (cmd - (int)kCmdTemplateFirst < g_IndexTemplateCount) {
      ShowTemplate(cmd - (int)kCmdTemplateFirst, 1);
      Repaint();
    }
    return 1;
  }
  return 0;
}
