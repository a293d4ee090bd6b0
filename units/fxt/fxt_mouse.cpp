// The analysis chart and the mouse: the pointer's read-outs and cross-hair,
// tips, picking an object (a formula line, a K-line, a signal, a marker),
// dragging a formula to another window or onto the time axis (a new window),
// zooming and scrolling on the time axis, box zoom, pan mode, the window
// splitters, the double-click actions (one-window mode, the cross-hair) and
// the context menu. Points arrive in host coordinates and are used relative
// to the unit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "libs/pomrane/pomrane.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "res/cursors.h"
#include "res/menus.h"
#include "common/state/main_window.h"
#include "units/fxt/fxt_unit.h"
#include "units/fxt/point_info_dlg.h"

// Steps through 0 to 10 and chooses which default indicator a new window gets when no removed one
// is waiting. It is global, so the charts share the sequence.
int g_FxtRotation = 0;

namespace {

// Infinity and NaN are refused along with the library's missing mark, since converting them to a
// pixel row would give a meaningless hit test.
bool Missing(float v) { return IsZeltarMissing(v) || !std::isfinite(v); }
// A bit kept in panMode next to bit 0. Bit 0 says that pan mode is on, this one that a button is
// dragging in it, so clearing it ends the drag and leaves the mode on.
constexpr int kPanDrag = 0x10000;

void Cursor(UINT id) { SetCursor(LoadCursor(id)); }

// Commands of the chart's menus whose work is not in the chart yet: greyed,
// with the reason, until their part is built.
std::map<UINT, const char*>& GreyedCommands() {
  static std::map<UINT, const char*> m = {};
  return m;
}

// The window the chart's menus are tracked with: it greys what is not built
// and asks the real owner about the rest.
class CMenuRelay : public CWnd {
public:
  // Set just before a menu is tracked and cleared right after it. The handle is borrowed and never
  // destroyed here.
  HWND target = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // For this message wParam carries the command id and lParam a pointer to the CCmdUI object of
    // the menu item.
    if (message == WM_UPDATE_COMMAND_UI) {
      auto* ui = reinterpret_cast<CCmdUI*>(lParam);
      const UINT id = (UINT)wParam;
      if (ui && FxtMenuGreyReason(id)) {
        ui->Enable(FALSE);
        // Returning here keeps the question from the real owner, which could otherwise enable the
        // item again.
        return 1;
      }
      return target ? ::SendMessage(target, message, wParam, lParam) : 0;
    }
    // The owner has to see each popup open so that it can prepare the items, although the menu
    // belongs to the relay window.
    if (message == WM_INITMENUPOPUP && target) return ::SendMessage(target, message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A single relay serves the charts of the program, so its target must be set for each menu and
// must not be relied on afterwards.
CMenuRelay* MenuRelay() {
  static CMenuRelay* r = new CMenuRelay();   // lives as long as the program
  return r;
}

}  // namespace

// Returns the reason why a command is greyed, or nullptr when it may run. It is asked both while
// the menu is shown and again before the chosen command is posted.
const char* FxtMenuGreyReason(UINT id) {
  auto& m = GreyedCommands();
  auto it = m.find(id);
  if (it != m.end()) return it->second;
  return nullptr;
}

// Removing the id makes the command available from the next menu on. An id that is not listed is
// simply ignored.
void FxtMarkMenuCommandBuilt(UINT id) { GreyedCommands().erase(id); }

// ---- helpers ------------------------------------------------------------------

int CFxtUnit::WindowAt(int x, int y, int extendUp) const {
  // The right and bottom edges are excluded, so neighbouring frames do not share a pixel. With
  // extendUp above zero the areas overlap at the borders and the upper window wins, because it is
  // tested first.
  for (int w = 0; w < m_windowCount; ++w) {
    const RECT& r = m_windows[w].frame;
    if (x >= r.left && x < r.right && y >= r.top - extendUp && y < r.bottom) return w;
  }
  return -1;
}

namespace {
// Splits the unit into plot, time band and price axis, in coordinates relative to the unit.
// PriceAxis also covers the PeriodBox corner, so code that treats the corner differently has to
// test PeriodBox as well.
struct local_regions {
  int W, H, axis;
  bool TimeBand(int x, int y) const { return y >= H - kFxtTimeAxisHeight && y < H && x >= 0 && x < axis; }
  bool PriceAxis(int x, int y) const { return x >= axis && x < W && y >= 0 && y < H; }
  bool PeriodBox(int x, int y) const { return x >= axis && x < W && y >= H - kFxtTimeAxisHeight && y < H; }
};
}  // namespace

// ---- splitters ---------------------------------------------------------------

int CFxtUnit::HitTestSplitter(int x, int y) {
  (void)x;
  // The bottom edge of each window except the last is a splitter with a tolerance of five pixels.
  // The index found is also stored in m_ms, where EndSplitterDrag reads it, so a call during a
  // drag could change which splitter is being moved.
  for (int i = 0; i + 1 < m_windowCount; ++i)
    if (std::abs(m_windows[i].frame.bottom - y) <= 5) {
      m_ms.splitterIndex = i;
      return i;
    }
  m_ms.splitterIndex = -1;
  return -1;
}

// Turns the released row into a share of the height above the time axis and saves it, provided it
// stays between the neighbouring splitters. Otherwise the old layout remains.
void CFxtUnit::EndSplitterDrag() {
  const int h = RectHeight(localRect) - kFxtTimeAxisHeight;
  const int i = m_ms.splitterIndex;
  const int n = m_windowCount;
  m_ms.splitterDrag = 0;
  if (h > 0 && i >= 0 && i + 1 < n) {
    // With 400 pixels above the time axis and a release at row 300, the new ratio is 0.75.
    const double r = double(m_ms.splitterY) / h;
    // m_ratios holds one row per window count, with the bottom edge of window i as a share of the
    // height. The ratio at i - 1 is therefore the smaller limit and the one at i + 1 the larger,
    // although the latter lies lower on the screen.
    const double below = i > 0 ? m_ratios[n][i - 1] : -1.0;
    const double above = m_ratios[n][i + 1];
    if (r >= 0.0001 && r < above && (i == 0 || r > below)) {
      m_ratios[n][i] = r;
      m_layoutDirty = 1;
      SaveWindowRatios();
    }
  }
}

// Setting the mode to 1 also clears a drag bit that was left over. On leaving, the ranges are
// marked dirty because the drag has moved and scaled them by hand.
void CFxtUnit::SetPanMode(int on) {
  if (on) {
    m_ms.panMode = 1;
  } else {
    m_ms.panMode = 0;
    m_rangesDirty = 1;
  }
}

// ---- picking --------------------------------------------------------------------

int CFxtUnit::DrawnLinePartAt(int x, int y) {
  // The hit test selects what it finds: the selection stays as it was.
  const fxt_pick pick = m_pick;
  const fxt_draw_state draw = m_draw;
  // The result is 2 for an anchor of a drawn line, 1 for its body and 0 for neither; OnMouseMove
  // chooses the pointer shape from it.
  int part = 0;
  for (int w = 0; w < m_windowCount && !part; ++w)
    if (HitTestDrawLines(w, x, y) >= 0) part = m_draw.dragPart ? 2 : 1;
  // Selection and drawing state are put back after the search, so merely hovering neither selects
  // a line nor starts moving one.
  m_pick = pick;
  m_draw = draw;
  return part;
}

// Tests the title icon and the signal marks of one formula and fills m_pick on a hit. On a miss it
// returns 0 and leaves m_pick alone.
int CFxtUnit::HitTestSignal(int window, int slot, int bar, int x, int y) {
  window_record& w = m_windows[window];
  // A slot outside the window gives a null formula and ends in the refusal below.
  formula_instance* f = slot >= 0 && slot < w.slotCount ? w.slot[slot] : nullptr;
  if (!f || (f->kind != FXT_KIND_SYSTEM && f->kind != FXT_KIND_COLORK) || !m_head) return 0;
  // The formula's icon in the main window's title.
  const RECT& icon = f->kind == FXT_KIND_COLORK ? m_colorKIcon : m_systemIcon;
  if (window == 0 && PtInRect(&icon, POINT{x, y})) {
    m_pick = fxt_pick{1, 0, window, f->kind, slot, f->number, -1};
    return 1;
  }
  // A colour formula can be picked by its icon alone; past this line just the trading system's buy
  // and sell marks are tested.
  if (f->kind != FXT_KIND_SYSTEM || !f->outputs[0] || !f->outputs[1] || bar < 0 || bar >= m_barCount) return 0;
  const bar_record& b = Bars()[bar];
  const float buy = f->outputs[0][bar], sell = f->outputs[1][bar];
  // The buy mark is expected eight pixels below the low and the sell mark eight above the high,
  // the same places that GetTipText uses. The two must stay in step, or tip and pick would
  // disagree.
  const bool hit = (!Missing(buy) && std::fabs(buy) > 0.1f && std::abs(y - (ValueToY(0, b.low, 0) + 8)) <= 5) ||
                   (!Missing(sell) && std::fabs(sell) > 0.1f && std::abs(y - (ValueToY(0, b.high, 0) - 8)) <= 5);
  if (!hit) return 0;
  m_pick = fxt_pick{1, 0, window, FXT_KIND_SYSTEM, slot, f->number, -1};
  return 1;
}

// Finds the topmost object under the point and stores it in m_pick; the first hit wins, so the
// order of the tests decides what lies on top. It also changes the active window, so it is not a
// pure query.
int CFxtUnit::HitTestObject(int x, int y) {
  m_pick = fxt_pick{};
  // For choosing the active window the frames reach 16 pixels further up. The pick itself uses the
  // exact frames below.
  const int active = WindowAt(x, y, 16);
  if (active >= 0) {
    m_activeWindow = active;
    SelectCurrentTab();
  }
  const int wi = WindowAt(x, y);
  if (wi < 0 || m_barCount <= 0 || m_barX.empty()) return 0;
  window_record& w = m_windows[wi];
  const int bar = std::clamp(m_firstShown + XToShownBar(x), 0, m_barCount - 1);
  // The colour formula is looked up beforehand because a hit on the main K-line is passed on to
  // it.
  formula_instance* colorK = nullptr;
  for (int s = 0; s < m_windows[0].slotCount; ++s)
    if (m_windows[0].slot[s] && m_windows[0].slot[s]->kind == FXT_KIND_COLORK) colorK = m_windows[0].slot[s];
  // The signal icons of the title come before what is drawn under them.
  if (wi == 0 && (PtInRect(&m_systemIcon, POINT{x, y}) || PtInRect(&m_colorKIcon, POINT{x, y})))
    for (int s = 0; s < w.slotCount; ++s)
      if (w.slot[s] && (w.slot[s]->kind == FXT_KIND_SYSTEM || w.slot[s]->kind == FXT_KIND_COLORK) &&
          HitTestSignal(wi, s, bar, x, y))
        return 1;
  // A drawn line lies over what the window's formulas draw.
  if (HitTestDrawLines(wi, x, y) >= 0) return 1;
  for (int s = 0; s < w.slotCount; ++s) {
    formula_instance* f = w.slot[s];
    if (!f) continue;
    switch (f->kind) {
      case FXT_KIND_THUNDER:
        // For markers the pick's number is the index stored in output 1, here the first mine title
        // of the bar. A double-click hands it on to show that title.
        if (y >= w.plot.top - 13 && y <= w.plot.top + 2 && f->outputs[0] && f->capacity > bar && f->outputs[0][bar] > 0.0001f) {
          m_pick = fxt_pick{1, 0, wi, FXT_KIND_THUNDER, s, (int)f->outputs[1][bar], -1};
          return 1;
        }
        break;
      case FXT_KIND_SYSTEM:
      case FXT_KIND_COLORK:
        if (HitTestSignal(wi, s, bar, x, y)) return 1;
        break;
      case FXT_KIND_INDEX:
        for (int l = 0; l < f->lines && l < 50; ++l) {
          const float* o = f->outputs[l];
          if (!o || Missing(o[bar])) continue;
          if (std::abs(ValueToY(wi, o[bar], s) - y) <= 4) {
            // For an indicator the number is the output line that was hit, not the number of the
            // formula.
            m_pick = fxt_pick{1, 0, wi, FXT_KIND_INDEX, s, l, -1};
            return 1;
          }
        }
        break;
      case FXT_KIND_KLINE: {
        if ((int)f->barBuffer.size() <= bar) break;
        const bar_record& b = f->barBuffer[(std::size_t)bar];
        if (y >= ValueToY(wi, b.high, s) && y <= ValueToY(wi, b.low, s)) {
          // When a colour formula paints the main K-line, clicking the bar picks that formula, so
          // deleting or editing acts on the colouring. Otherwise the K-line itself is picked, with
          // its stock as the number.
          if (wi == 0 && s == 0 && colorK) {
            for (int k = 0; k < m_windows[0].slotCount; ++k)
              if (m_windows[0].slot[k] == colorK) m_pick = fxt_pick{1, 0, 0, FXT_KIND_COLORK, k, colorK->number, -1};
          } else {
            m_pick = fxt_pick{1, 0, wi, FXT_KIND_KLINE, s, f->stock, -1};
          }
          return 1;
        }
        break;
      }
      default: break;
    }
  }
  // The title strip: an output's name and value.
  if (y >= w.frame.top && y < w.frame.top + 16)
    for (int i = 0; i < w.titleCount; ++i)
      if (x >= w.titles[i].left && x < w.titles[i].right && w.titles[i].slot < w.slotCount) {
        // A title entry remembers its slot. The test above keeps an entry left from before a
        // removal from reading past the slots in use.
        const int s = w.titles[i].slot;
        m_pick = fxt_pick{1, 0, wi, w.slot[s]->kind, s, w.titles[i].line, -1};
        return 1;
      }
  // Below the plot: the capital-change, rename and diary marks.
  if (y > w.plot.bottom)
    for (int s = 0; s < w.slotCount; ++s) {
      formula_instance* f = w.slot[s];
      if (!f || (f->kind != FXT_KIND_GBBQ && f->kind != FXT_KIND_FC && f->kind != FXT_KIND_GGBW)) continue;
      // Just the bar under the pointer counts here, while the tip also looks at neighbouring bars.
      if (f->outputs[0] && f->capacity > bar && f->outputs[0][bar] > 0.0001f) {
        // The number is the index into the list that belongs to the marker: capital changes,
        // renames or diary entries.
        m_pick = fxt_pick{1, 0, wi, f->kind, s, (int)f->outputs[1][bar], -1};
        return 1;
      }
    }
  return 0;
}

// ---- windows --------------------------------------------------------------------

void CFxtUnit::SetWindowCount(int n, int fromDoubleClick) {
  // Grows or shrinks the set of windows. Growth restores the remembered formulas, shrinking
  // remembers them, and afterwards the formulas and ranges are computed anew. The main window
  // always remains, as the count is at least 1.
  n = std::clamp(n, 1, kFxtMaxWindows);
  // A count that does not come from a double-click ends the one-window mode.
  if (!fromDoubleClick) m_oneWindow = 0;
  m_windowCountSaved = m_windowCount;
  m_layoutDirty = 1;
  // Gives the indicator for a new window: the most recently removed one, or a default from the
  // rotation when the ring is empty. The rotation advances in both cases.
  auto takeRing = [&]() -> formula_instance* {
    g_FxtRotation = (g_FxtRotation + 1) % 11;
    if (m_removedCount > 0) {
      // Adding 15 modulo 16 steps back by one: position 4 becomes 3, and position 0 wraps to 15.
      m_removedPos = (m_removedPos + 15) % 16;
      --m_removedCount;
      return AcquireFormula(FXT_KIND_INDEX, m_removedRing[m_removedPos], -1);
    }
    return GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[std::min(1 + g_FxtRotation, kFxtMaxWindows - 1)].c_str(), -1);
  };
  auto fill = [&](int k, formula_instance* f) {
    if (!f) return;
    // The record is reset first, so no slots or titles of an earlier window at this place remain.
    m_windows[k] = window_record();
    if (!AddToWindow(k, f)) return;
    if (m_barCount > 0) {
      // The outputs need room for the bars before the computation at the end of the method writes
      // into them.
      AllocOutputs(f, m_barCount);
      if (f->kind == FXT_KIND_KLINE) LoadOverlayBars(f);
    }
  };
  if (n > m_windowCount) {
    const bool hadWindows = m_windowCount > 0;
    for (int k = m_windowCount; k < n; ++k) {
      formula_instance* f = nullptr;
      // On the first build there are no windows yet, and the indicators come from takeRing. Later
      // a window gets back the formula that was remembered for its place.
      if (hadWindows && !m_windowFormula[k].empty()) f = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[k].c_str(), -1);
      if (!f) f = takeRing();
      fill(k, f);
    }
    m_windowCount = n;
  } else {
    // Windows are taken from the bottom up, so the indexes of those still to be handled do not
    // shift. Window 0 is excluded.
    for (int k = m_windowCount - 1; k >= n && k > 0; --k) {
      window_record& w = m_windows[k];
      // The first formula's name is remembered for a later growth. Window 1 in one-window mode is
      // skipped, because it shows a borrowed indicator that would overwrite its own.
      if (w.slotCount > 0 && w.slot[0] && !(m_oneWindow && k == 1))
        m_windowFormula[k] = GbkToUtf8(std::string(w.slot[0]->name, strnlen(w.slot[0]->name, sizeof w.slot[0]->name)));
      // RemoveFormula can drop the window along with its last formula, so the count is tested
      // again in each round.
      while (w.slotCount > 0 && m_windowCount > k) {
        formula_instance* f = w.slot[w.slotCount - 1];
        if (f && f->kind == FXT_KIND_INDEX) {
          // The ring holds 16 numbers. When it is full the oldest is overwritten, while the count
          // stays at 16.
          m_removedRing[m_removedPos] = f->number;
          m_removedPos = (m_removedPos + 1) % 16;
          m_removedCount = std::min(m_removedCount + 1, 16);
        }
        const int before = m_windowCount;
        RemoveFormula(k, f, 0);
        // If neither the window count nor the last slot has changed, the formula was not removed,
        // and going on would loop forever.
        if (m_windowCount == before && w.slotCount > 0 && w.slot[w.slotCount - 1] == f) break;   // the head stays
      }
    }
    // The removals may already have lowered the count, so the smaller of the two values is taken.
    m_windowCount = std::max(1, std::min(m_windowCount, n));
  }
  // On entering the one-window mode this puts the enlarged indicator into window 1; on leaving it
  // puts back the one remembered for that window.
  if (!m_zoomFormula.empty() && m_windowCount > 1) {
    window_record& w1 = m_windows[1];
    const std::string name = m_oneWindow ? m_zoomFormula : m_windowFormula[1];
    formula_instance* f = GetFormulaByName(FXT_KIND_INDEX, name.c_str(), -1);
    if (f) {
      // The new formula is obtained before the old one is released, so a failed lookup leaves
      // window 1 as it was.
      if (w1.slotCount > 0) ReleaseFormula(w1.slot[0]);
      w1.slot[0] = f;
      if (w1.slotCount == 0) w1.slotCount = 1;
      if (m_barCount > 0) AllocOutputs(f, m_barCount);
    }
    if (!m_oneWindow) m_zoomFormula.clear();
  }
  if (m_barCount > 0) {
    // Values come first and ranges second, because the ranges are taken from the computed outputs.
    ComputeAllFormulas();
    for (int k = 0; k < m_windowCount; ++k)
      for (int s = 0; s < m_windows[k].slotCount; ++s) ComputeFormulaRange(m_windows[k].slot[s], m_firstShown);
  }
  // After shrinking, the active indexes may point past the last window and are pulled back.
  if (m_activeWindow >= m_windowCount) m_activeWindow = m_windowCount - 1;
  if (m_secondActiveWindow >= m_windowCount) m_secondActiveWindow = m_windowCount - 1;
  m_rangesDirty = 1;
  SelectCurrentTab();
}

// Finishes the drag of a picked formula. On the time axis it opens a further window, on another
// window it joins that one; elsewhere nothing changes and the result is 0. Drawn lines, kind 30,
// are excluded because their own code moves them.
int CFxtUnit::DropPick(int x, int y) {
  if (!m_pick.active || m_pick.kind == 30 || m_pick.window < 0 || m_pick.window >= m_windowCount) return 0;
  window_record& from = m_windows[m_pick.window];
  if (m_pick.slot < 0 || m_pick.slot >= from.slotCount || !from.slot[m_pick.slot]) return 0;
  formula_instance* f = from.slot[m_pick.slot];
  const local_regions g{RectWidth(localRect), RectHeight(localRect), RectWidth(localRect) - kFxtPriceAxisWidth};
  if (g.TimeBand(x, y)) {
    if (f->kind == FXT_KIND_KLINE) return 0;
    // Every window record is in use: no further window.
    if (m_windowCount >= kFxtMaxWindows) return 0;
    // The dragged indicator is pushed onto the ring and taken straight back below, so the new
    // window shows that same one. From position 3 the number is stored at 3, the position moves to
    // 4, and the step back reads 3 again.
    if (f->kind == FXT_KIND_INDEX) {
      m_removedRing[m_removedPos] = f->number;
      m_removedPos = (m_removedPos + 1) % 16;
      m_removedCount = std::min(m_removedCount + 1, 16);
    }
    g_FxtRotation = (g_FxtRotation + 1) % 11;
    formula_instance* nf = nullptr;
    if (m_removedCount > 0) {
      m_removedPos = (m_removedPos + 15) % 16;
      --m_removedCount;
      nf = AcquireFormula(FXT_KIND_INDEX, m_removedRing[m_removedPos], -1);
    } else {
      nf = GetFormulaByName(FXT_KIND_INDEX, m_windowFormula[std::min(1 + g_FxtRotation, kFxtMaxWindows - 1)].c_str(), -1);
    }
    if (!nf) return 0;
    const int k = m_windowCount;
    // The new window is prepared just past the current count. If adding the formula fails, the
    // count has not been raised and the record stays out of use.
    m_windows[k] = window_record();
    if (!AddToWindow(k, nf)) return 0;
    if (m_barCount > 0) {
      AllocOutputs(nf, m_barCount);
      ComputeAllFormulas();
      ComputeFormulaRange(nf, std::max(0, m_lastShown - m_shownBars + 1));
    }
    // The count is raised before ComputeWindowRange so that window k counts as present.
    m_windowCount = k + 1;
    ComputeWindowRange(k);
    m_layoutDirty = 1;
    // The source is removed last, after the new window has its formula. With Ctrl held it stays,
    // which makes a copy.
    if (!m_ms.copy) RemoveFormula(m_pick.window, f, 0);
    // Slot and window numbers may have shifted with the removal, so the pick no longer refers to a
    // known formula.
    m_pick = fxt_pick{};
    m_rangesDirty = 1;
    return 1;
  }
  const int t = WindowAt(x, y);
  if (t < 0 || t == m_pick.window || f->kind == FXT_KIND_KLINE) return 0;
  window_record& to = m_windows[t];
  // A window holds the same instance just once; dropping it a second time is refused.
  for (int s = 0; s < to.slotCount; ++s)
    if (to.slot[s] == f) return 0;
  if (to.slotCount > 49 || to.slotCount >= kFxtMaxSlots) return 0;
  // The same instance in one more slot.
  if (f->uses < 255) ++f->uses;
  if (!AddToWindow(t, f)) return 0;
  // The use count was raised and the new slot filled before this removal, so the instance stays
  // alive while it changes windows.
  if (!m_ms.copy) RemoveFormula(m_pick.window, f, 0);
  m_pick = fxt_pick{};
  m_rangesDirty = 1;
  return 1;
}

// Deletes the picked object. The result is 0 when there is no valid pick and 1 when the key was
// used, even if the formula had to stay.
int CFxtUnit::DeletePick() {
  if (!m_pick.active || m_pick.window < 0 || m_pick.window >= m_windowCount) return 0;
  if (m_pick.kind == 30) return OnDrawLineCommand(4126);   // the drawn lines delete their own
  const fxt_pick p = m_pick;
  // The pick is copied and cleared first, since the slot it names is about to disappear.
  m_pick = fxt_pick{};
  window_record& w = m_windows[p.window];
  if (p.slot < 0 || p.slot >= w.slotCount || !w.slot[p.slot]) return 1;
  formula_instance* f = w.slot[p.slot];
  // The head formula carries the bars that the rest of the chart reads, so it cannot be deleted.
  if (f == m_head) return 1;
  if (f->kind == FXT_KIND_SYSTEM) {
    // The chart keeps its own pointers to the shown signal formula. They are cleared before
    // RemoveFormula so that they do not outlive it.
    m_systemShown = nullptr;
    m_systemSignal = nullptr;
  } else if (f->kind == FXT_KIND_COLORK) {
    m_colorKShown = nullptr;
    m_colorKFlag = 0;
    m_colorKSignal = nullptr;
  } else if (f->kind == FXT_KIND_INDEX) {
    // Remembering the number lets the next added window bring this indicator back.
    PushRemovedIndicator(f->number);
  }
  RemoveFormula(p.window, f, 0);
  m_rangesDirty = 1;
  Repaint();
  return 1;
}

// Enlarges one indicator under the main window, or returns to the former set of windows. The mode
// flag and m_zoomFormula must be set before SetWindowCount, which reads both.
void CFxtUnit::SetOneWindowMode(int on, int window) {
  if (window < 0 || window >= m_windowCount) return;
  const window_record& w = m_windows[window];
  const std::string name = w.slotCount > 0 && w.slot[0]
                               ? GbkToUtf8(std::string(w.slot[0]->name, strnlen(w.slot[0]->name, sizeof w.slot[0]->name)))
                               : std::string();
  if (on) {
    // With two windows there is already just one indicator window, so the mode has nothing to
    // hide.
    if (m_oneWindow || m_windowCount <= 2) return;
    m_zoomedWindow = m_activeWindow;
    m_oneWindow = 1;
    m_zoomFormula = name;
    const int saved = m_windowCount;
    SetWindowCount(2, 1);
    // The former count is kept for the way back: with five windows the mode shows two, and leaving
    // it restores five.
    m_windowCountSaved = saved;
  } else {
    if (!m_oneWindow) return;
    m_oneWindow = 0;
    m_zoomFormula = name;
    // The formula shown alone goes back to its own window.
    if (m_zoomedWindow >= 2 && m_zoomedWindow < kFxtMaxWindows && !name.empty()) m_windowFormula[m_zoomedWindow] = name;
    // Read before the call, because SetWindowCount overwrites the saved count with the present
    // one, which is two here.
    const int saved = std::max(m_windowCountSaved, 1);
    SetWindowCount(saved, 1);
    // Cleared once more, because SetWindowCount clears it just when more than one window is left.
    m_zoomFormula.clear();
    if (m_zoomedWindow >= 0 && m_zoomedWindow < m_windowCount) m_activeWindow = m_zoomedWindow;
  }
}

// ---- mouse messages ---------------------------------------------------------------

namespace {
// The pointer held inside a part of the unit (unit coordinates) while a drag runs.
void HoldCursor(CFxtUnit* u, RECT r) {
  // The hold is recorded in unit coordinates even without an owner; the pointer itself is confined
  // just when there is one.
  u->m_ms.clip = 1;
  u->m_ms.clipRect = r;
  if (!u->owner) return;
  // ClipCursor works in screen coordinates, so the rectangle goes from the unit to the host window
  // and then to the screen.
  OffsetRect(&r, u->rect.left, u->rect.top);
  u->owner->ClientToScreen(&r);
  ClipCursor(&r);
}
void ReleaseCursorHold(CFxtUnit* u) {
  // The clip is lifted just when this unit has set it, so a hold made elsewhere is not cancelled.
  if (u->m_ms.clip) ClipCursor(nullptr);
  u->m_ms.clip = 0;
}
void RepaintUnit(CFxtUnit* u) {
  if (CDC* dc = u->BeginPaintDC()) {
    u->Paint(dc);
    u->EndPaintDC(dc);
  }
}
}  // namespace

namespace {
// A rubber band on the host in the inverting mode: drawn twice it is gone.
void XorLines(CFxtUnit* u, const POINT* pts, int n) {
  CDC* dc = u->BeginPaintDC();
  if (!dc) return;
  const int old = dc->SetROP2(R2_NOT);
  CPen pen(PS_SOLID, 1, 0);
  CPen* oldPen = dc->SelectObject(&pen);
  // The points are read in pairs, each pair being one separate line, so the eight points of a box
  // give four sides.
  for (int i = 0; i + 1 < n; i += 2) {
    dc->MoveTo(pts[i].x + u->rect.left, pts[i].y + u->rect.top);
    dc->LineTo(pts[i + 1].x + u->rect.left, pts[i + 1].y + u->rect.top);
  }
  // The old pen goes back before the local one is destroyed and before the drawing mode is
  // restored.
  if (oldPen) dc->SelectObject(oldPen);
  dc->SetROP2(old);
  u->EndPaintDC(dc);
}
void XorBox(CFxtUnit* u, POINT a, POINT b) {
  // The sides run around the box in one direction. LineTo leaves out its end point, so each corner
  // of a real box is inverted once and does not cancel itself.
  const POINT p[8] = {{a.x, a.y}, {b.x, a.y}, {b.x, a.y}, {b.x, b.y}, {b.x, b.y}, {a.x, b.y}, {a.x, b.y}, {a.x, a.y}};
  XorLines(u, p, 8);
}
void XorRow(CFxtUnit* u, int y, int width) {
  const POINT p[2] = {{0, y}, {width, y}};
  XorLines(u, p, 2);
}
}  // namespace

int CFxtUnit::OnMouseMove(CDC* dc, int x, int y, int flags) {
  (void)dc;
  // Windows may send a move message without a move. Returning early avoids needless repainting.
  if (x == m_ms.lastX && y == m_ms.lastY) return 1;
  const bool prevSet = m_ms.lastX > 0 && m_ms.lastY > 0;
  m_ms.lastX = x;
  m_ms.lastY = y;
  const local_regions g{RectWidth(localRect), RectHeight(localRect), RectWidth(localRect) - kFxtPriceAxisWidth};
  const int barUnder = m_barCount > 0 ? std::clamp(m_firstShown + XToShownBar(x), 0, m_barCount - 1) : 0;
  // The modes are tested in order of priority: drawing tool, held line, pan mode, dragged formula,
  // axes, splitter and finally plain hovering. Each earlier one returns before the later ones can
  // act.
  if (m_drawingTool) {
    m_tipText.clear();
    DrawLineMouseMove(x, y);
    return 1;
  }
  if (DrawLineMouseMove(x, y)) return 1;   // a drawn line held with the button
  if (m_ms.panMode & 1) {
    Cursor(IDC_SIZEALL);
    if (m_ms.panMode & kPanDrag) {
      // The window count can change during a drag, so the remembered window is limited to those
      // that exist.
      const int wi = std::clamp(m_ms.pressWindow, 0, std::max(0, m_windowCount - 1));
      window_record& w = m_windows[wi];
      const double v = YToValue(wi, y);
      if (m_ms.leftDown) {
        // Scrolling by the difference brings the pressed bar back under the pointer.
        ScrollBars(m_ms.pressBar - barUnder, 0);
        // In the main window the vertical shift applies in axis modes 0, 1, 2 and 5; the indicator
        // windows can be shifted in each mode.
        const bool shiftable = wi > 0 || m_axisMode == 0 || m_axisMode == 1 || m_axisMode == 2 || m_axisMode == 5;
        if (shiftable && std::fabs(v - m_ms.pressValue) > 0.0001) {
          // The range moves by the distance between the pressed value and the one now under the
          // pointer. Pressed at 10.0 and now at 10.5, the range drops by 0.5, so the pointer's row
          // shows 10.0 again.
          const double d = m_ms.pressValue - v;
          w.max += d;
          w.min += d;
          w.shownMax += d;
          w.shownMin += d;
        }
      } else if (m_ms.rightDown) {
        m_wantedBars += barUnder - m_ms.pressBar;
        // Beyond the loaded bars the number is fixed at the bar count plus 3, which leaves a
        // little room; the lower limit is 20.
        if (m_wantedBars > m_barCount) m_wantedBars = m_barCount + 3;
        if (m_wantedBars <= 20) m_wantedBars = 20;
        LayoutBars(0, 0);
        // A vertical move takes effect after the value has changed by more than one percent. It
        // then scales by 1.03 or 0.97, while the upper limit is multiplied by the counterpart,
        // 0.97 or 1.03.
        if (std::fabs(v - m_ms.pressValue) > std::fabs(m_ms.pressValue) * 0.01) {
          const double k = v > m_ms.pressValue ? 1.03 : 0.97;
          w.scale *= k;
          w.shownScale *= k;
          w.max *= 2 - k;
          w.shownMax *= 2 - k;
          // The scale has changed, so the reference value is read again; otherwise the old
          // distance would trigger another step at the next move.
          m_ms.pressValue = YToValue(wi, y);
        }
        m_ms.pressBar = std::clamp(m_firstShown + XToShownBar(x), 0, std::max(0, m_barCount - 1));
      }
      ComputeAllAxisTicks();
      RepaintUnit(this);
    }
    return 1;
  }
  // A picked formula being dragged: moved, or copied with Ctrl, wherever it goes.
  if (m_ms.leftDown && m_pick.active && m_pick.dragging) {
    const int over = WindowAt(x, y);
    if (m_pick.kind == FXT_KIND_INDEX && over != m_pick.window) {
      // Ctrl is read while moving, so the last move outside the source window decides whether the
      // drop copies or moves.
      m_ms.copy = (flags & MK_CONTROL) ? 1 : 0;
      Cursor(m_ms.copy ? IDC_CROSS : IDC_SIZEALL);
    } else {
      Cursor(IDC_HAND);
    }
    return 1;
  }
  if (g.TimeBand(x, y)) {
    m_mouseOn = 0;
    Cursor(IDC_SIZEWE);
    if (m_ms.timeAxisDrag) {
      const int d = barUnder - m_ms.pressBar;
      if (m_ms.leftDown) {
        // The zoom acts when the pointer's side and the change in bars agree. If they disagree,
        // the pointer has turned back and the press point is set anew, so that the other direction
        // can start from here.
        const int side = x - m_ms.pressPoint.x;
        if (d != 0 && ((side > 0 && d > 0) || (side < 0 && d < 0))) {
          m_wantedBars = std::clamp(m_wantedBars + d, 20, std::max(20, m_barCount + 10));
          LayoutBars(1, 0);
          ComputeAllAxisTicks();
          RepaintUnit(this);
        } else if ((side > 0 && d < 0) || (side < 0 && d > 0)) {
          m_ms.pressPoint = POINT{x, y};
        }
      } else if (m_ms.rightDown && d != 0) {
        // The right button scrolls instead of zooming. The pressed bar is read again afterwards,
        // because another bar now lies under the pointer.
        ScrollBars(-d, 1);
        m_ms.pressBar = std::clamp(m_firstShown + XToShownBar(x), 0, std::max(0, m_barCount - 1));
        RepaintUnit(this);
      }
    }
    return 1;
  }
  if (m_ms.boxDrag) {
    // Below 11 pixels in both directions no box is drawn, so a slightly shaky click does not flash
    // one.
    if (std::abs(x - m_ms.boxOrigin.x) >= 11 || std::abs(y - m_ms.boxOrigin.y) >= 11) {
      if (m_ms.boxXor) XorBox(this, m_ms.boxOrigin, m_ms.boxCorner);   // the previous box off
      m_ms.boxCorner = POINT{x, y};
      XorBox(this, m_ms.boxOrigin, m_ms.boxCorner);
      m_ms.boxXor = 1;
      m_ms.boxShown = 1;
    }
  }
  if (g.PriceAxis(x, y) || g.PeriodBox(x, y)) {
    m_tipText.clear();
    // A repaint is needed just on the first move into the axis, while a cross-hair or read-out is
    // still on the screen.
    const bool shown = m_mouseOn || m_ms.pointerX > 0;
    m_mouseOn = 0;
    m_ms.pointerX = m_ms.pointerY = -1;
    if (shown) RepaintUnit(this);   // the cross-hair and the read-outs go
    return 1;
  }
  // During a drag the left side is true and HitTestSplitter is not called, so the index of the
  // held splitter cannot change.
  if (m_ms.splitterDrag || HitTestSplitter(x, y) >= 0) {
    Cursor(IDC_SIZENS);
    if (m_ms.splitterDrag) {
      const int width = RectWidth(localRect) - kFxtPriceAxisWidth;
      // Inverting the old row again removes it; this must use the old y, before the new one is
      // stored.
      if (m_ms.splitterXor) XorRow(this, m_ms.splitterY, width);
      m_ms.splitterY = y;
      XorRow(this, y, width);
      m_ms.splitterXor = 1;
    }
  } else {
    Cursor(IDC_ARROW);
    // Over a drawn line the pointer tells that it can be taken: by an anchor
    // or as a whole.
    if (const int part = DrawnLinePartAt(x, y)) Cursor(part == 2 ? IDCUR_MOVE_ANCHOR : IDCUR_LINE);
    UpdateHoverTip(x, y);
  }
  (void)prevSet;
  // Moving the mouse takes over from the keyboard cursor: the cross-hair stays on but now follows
  // the pointer.
  if (m_keyCursor) {
    m_keyCursor = 0;
    m_mouseOn = 1;
  }
  if (x >= 0 && y >= 0 && x < g.axis && y < g.H - kFxtTimeAxisHeight) {
    // The cross-hair (when on) follows the pointer; the companions are
    // told the bar under the pointer either way.
    if (m_mouseOn) {
      PlaceCursorAt(x, y);
    } else if (m_barCount > 0) {
      PublishChartData(y, barUnder, true);
      Notify(5);
      Notify(6);
    }
    m_cursorValue = (float)YToValue(std::max(0, WindowAt(x, y)), y);
    // The data window's strings are filled before RefreshDataWindow shows them.
    FillDataWindow(barUnder);
    PublishCursor(x, barUnder);
    RefreshDataWindow();
    // The position is kept for the read-outs, and a value above zero later tells the axis branch
    // that something has to be wiped.
    m_ms.pointerX = x;
    m_ms.pointerY = y;
    // The read-outs, the titles and the cross-hair are drawn with the picture;
    // a rubber band on the screen stays until its drag ends.
    if (!m_ms.boxDrag && !m_ms.splitterDrag) RepaintUnit(this);
  } else {
    m_mouseOn = 0;
  }
  return 1;
}

int CFxtUnit::OnLButtonDown(CDC* dc, int x, int y, int flags) {
  (void)dc;
  (void)flags;
  const local_regions g{RectWidth(localRect), RectHeight(localRect), RectWidth(localRect) - kFxtPriceAxisWidth};
  // A press starts just one kind of drag. The tests run from drawn line and pan mode through time
  // axis and splitter to an object, and what remains begins a box.
  m_ms.leftDown = 1;
  m_ms.pressBar = 0;
  m_ms.copy = 0;
  // A box left from an earlier drag is wiped by a repaint before the new press starts anything.
  if (m_ms.boxShown) {
    m_ms.boxShown = 0;
    RepaintUnit(this);
  }
  const int barUnder = m_barCount > 0 ? std::clamp(m_firstShown + XToShownBar(x), 0, m_barCount - 1) : 0;
  m_ms.pressPoint = POINT{x, y};
  // A drawing tool places its points; a press on a drawn line holds it.
  if (!(m_ms.panMode & 1) && DrawLineButtonDown(x, y)) {
    // The pointer is kept inside the window of the line being moved or drawn, because its points
    // belong to that window's scale.
    if (!m_drawingTool && m_pick.kind == 30 && m_pick.window >= 0 && m_pick.window < m_windowCount)
      HoldCursor(this, m_windows[m_pick.window].frame);
    else if (m_drawingTool && m_draw.pane >= 0 && m_draw.pane < m_windowCount)
      HoldCursor(this, m_windows[m_draw.pane].frame);
    if (!m_drawingTool) RepaintUnit(this);
    return 1;
  }
  if (m_ms.panMode & 1) {
    m_ms.pressWindow = std::max(0, WindowAt(x, y));
    m_ms.panMode |= kPanDrag;
    m_ms.pressBar = barUnder;
    m_ms.pressValue = YToValue(m_ms.pressWindow, y);
    // The pressed bar and value are the fixed points of the drag; OnMouseMove shifts the picture
    // so that they stay under the pointer.
    HoldCursor(this, m_windows[m_ms.pressWindow].frame);
    return 1;
  }
  if (g.TimeBand(x, y)) {
    m_ms.pressBar = barUnder;
    m_ms.timeAxisDrag = 1;
    HoldCursor(this, RECT{0, g.H - kFxtTimeAxisHeight, g.axis, g.H});
    if (!m_mouseOn && !m_keyCursor) m_cursorBar = -1;
    return 1;
  }
  if (HitTestSplitter(x, y) >= 0) {
    m_ms.splitterDrag = 1;
    m_ms.splitterXor = 0;
    m_ms.splitterY = y;
    Cursor(IDC_SIZENS);
    return 1;
  }
  if (HitTestObject(x, y)) {
    // A picked formula may be dropped on another window or on the time axis, so the pointer is
    // held in the whole unit and not in one window.
    m_pick.dragging = 1;
    HoldCursor(this, localRect);
    RepaintUnit(this);
    return 1;
  }
  // HitTestObject has just cleared the pick, and this repaint shows it. It also comes before any
  // box is drawn, since a repaint would upset the inverted lines.
  RepaintUnit(this);
  const int w = WindowAt(x, y);
  if (w >= 0) {
    HoldCursor(this, m_windows[w].frame);
  }
  m_ms.boxDrag = 1;
  m_ms.boxXor = 0;
  m_ms.boxOrigin = m_ms.boxCorner = POINT{x, y};
  return 1;
}

int CFxtUnit::OnLButtonUp(CDC* dc, int x, int y, int flags) {
  (void)dc;
  (void)flags;

  // The pointer is released first, so none of the returns below can leave it confined.
  ReleaseCursorHold(this);
  int result = 1;
  if (DrawLineButtonUp(x, y)) {
    m_ms.leftDown = 0;
    return 1;
  }
  // The branches exclude one another, so a release ends exactly one drag.
  if (m_ms.panMode & kPanDrag) {
    m_ms.panMode &= ~kPanDrag;
    Cursor(IDC_ARROW);
  } else if (m_ms.timeAxisDrag) {
    m_ms.timeAxisDrag = 0;
    Cursor(IDC_ARROW);
  } else if (m_ms.splitterDrag) {
    // The last row is inverted away with its old position before splitterY takes the release
    // point, which EndSplitterDrag then reads.
    if (m_ms.splitterXor) XorRow(this, m_ms.splitterY, RectWidth(localRect) - kFxtPriceAxisWidth);
    m_ms.splitterXor = 0;
    m_ms.splitterY = y;
    EndSplitterDrag();
    Cursor(IDC_ARROW);
    RepaintUnit(this);
  } else if (m_ms.boxDrag) {
    m_ms.boxDrag = 0;
    m_ms.boxShown = 0;
    if (m_ms.boxXor) {
      // The stored corner is where the box was last drawn and can differ from the release point,
      // so the box is erased with it.
      XorBox(this, m_ms.boxOrigin, m_ms.boxCorner);
      m_ms.boxXor = 0;
    }
    const int x1 = m_ms.boxOrigin.x, x2 = x;
    // Just a box drawn from left to right and wider than 10 pixels zooms. One drawn the other way
    // is removed without effect, and so is one of fewer than five bars.
    if (x2 - x1 > 10 && m_barCount > 0) {
      const int b1 = std::clamp(m_firstShown + XToShownBar(x1), 0, m_barCount - 1);
      const int b2 = std::clamp(m_firstShown + XToShownBar(x2), 0, m_barCount - 1);
      if (b2 - b1 + 1 >= 5) {
        const int n = b2 - b1 + 1;
        if (b2 >= m_barCount - 1) {
          // The newest bar boxed: four more bars before the boxed ones, and the spare room at the right.
          const int first = std::max(0, b1 - 4);
          m_lastShown = m_barCount - 1;
          // With 500 bars and bars 480 to 499 boxed, first is 476, and 499 - 476 + 1 + 3 gives 27
          // wanted bars.
          m_wantedBars = m_lastShown - first + 1 + 3;
        } else {
          m_lastShown = std::max(0, b2 - 1);
          m_wantedBars = n;
        }
        m_cursorBar = -1;
        LayoutBars(1, 0);
        ComputeAllAxisTicks();
        RepaintUnit(this);
      }
    }
  } else if (m_pick.active && m_pick.dragging && m_pick.kind != 30) {
    if (DropPick(x, y)) RepaintUnit(this);
    else result = 1;
  }
  // The drag flags are cleared on this common path, but the pick itself stays selected unless the
  // drop has used it up.
  m_pick.dragging = 0;
  m_ms.leftDown = 0;
  m_ms.copy = 0;
  return result;
}

int CFxtUnit::OnRButtonDown(CDC* dc, int x, int y) {
  (void)dc;
  const local_regions g{RectWidth(localRect), RectHeight(localRect), RectWidth(localRect) - kFxtPriceAxisWidth};
  // The right button zooms in pan mode, scrolls on the time axis and otherwise draws a box.
  // OnContextMenu ends each of these.
  m_ms.rightDown = 1;
  m_ms.pressBar = 0;
  m_ms.pressPoint = POINT{x, y};
  const int barUnder = m_barCount > 0 ? std::clamp(m_firstShown + XToShownBar(x), 0, m_barCount - 1) : 0;
  if (m_ms.panMode & 1) {
    m_ms.pressWindow = std::max(0, WindowAt(x, y));
    m_ms.panMode |= kPanDrag;
    m_ms.pressBar = barUnder;
    m_ms.pressValue = YToValue(m_ms.pressWindow, y);
    return 1;
  }
  if (g.TimeBand(x, y)) {
    m_ms.pressBar = barUnder;
    m_ms.timeAxisDrag = 1;
    HoldCursor(this, RECT{0, g.H - kFxtTimeAxisHeight, g.axis, g.H});
    return 1;
  }
  const int w = WindowAt(x, y);
  if (w >= 0) {
    HoldCursor(this, m_windows[w].frame);
  }
  m_ms.boxDrag = 1;
  // Set at once, unlike with the left button, so the next left press repaints if the box was not
  // ended by the menu.
  m_ms.boxShown = 1;
  m_ms.boxXor = 0;
  m_ms.boxOrigin = m_ms.boxCorner = POINT{x, y};
  return 1;
}

int CFxtUnit::OnLButtonDblClk(CDC* dc, int x, int y) {
  (void)dc;
  const local_regions g{RectWidth(localRect), RectHeight(localRect), RectWidth(localRect) - kFxtPriceAxisWidth};
  // The pick comes from the press that came before the double-click, so no new hit test is needed
  // for the marker cases.
  if (m_pick.active && m_pick.kind == FXT_KIND_THUNDER) {
    ProcessMsg(UM_ZST_SHOW_MINE, (WPARAM)m_pick.number, 0);
    return 1;
  }
  if (m_pick.active && m_pick.kind == FXT_KIND_GGBW) {
    ShowMinePane(0, 1, m_pick.number);
    RepaintUnit(this);
    return 1;
  }
  if (g.PriceAxis(x, y) && !g.PeriodBox(x, y)) {
    // A chart of a custom layout keeps its own page.
    if (HWND main = GetMainWindowHandle(); main && !inLayout)
      ::PostMessage(main, WM_COMMAND, g_FxtLightning ? 4338 : 4331, 0);
    return 1;
  }
  const int w = WindowAt(x, y);
  if (w < 0) return 1;
  if (w > 0) {
    // With more than two windows the double-click enlarges the indicator; in one-window mode it
    // brings the others back.
    if (!m_oneWindow && m_windowCount > 2) SetOneWindowMode(1, w);
    else if (m_oneWindow) SetOneWindowMode(0, w);
    RepaintUnit(this);
    return 1;
  }
  // The main window.
  const int bar = m_barCount > 0 ? std::clamp(m_firstShown + XToShownBar(x), 0, m_barCount - 1) : -1;
  const bool onKline = bar >= 0 && y >= ValueToY(0, Bars()[bar].high, 0) && y <= ValueToY(0, Bars()[bar].low, 0);
  if (onKline) {
    // The cursor is placed on the bar first, so the message below acts on the bar that was
    // clicked.
    PlaceCursorAt(x, y);
    RepaintUnit(this);
    ProcessMsg(1142, 0, 0);
    return 1;
  }
  if (m_mouseOn || m_keyCursor) {
    // A second double-click takes the cross-hair away through the same path as the Escape key, so
    // both ways stay alike.
    ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0);
  } else {
    if (!m_dataWindow) OpenDataWindow();
    PlaceCursorAt(x, y);
  }
  RepaintUnit(this);
  return 1;
}

// Gives the position of the submenu for a point, 100 or 101 for the two signal formulas, or -1
// when no menu fits. Through HitTestObject it also selects what lies there.
int CFxtUnit::ClassifyPoint(int x, int y) {
  const local_regions g{RectWidth(localRect), RectHeight(localRect), RectWidth(localRect) - kFxtPriceAxisWidth};
  // Tested before the price axis, which covers the same corner and would otherwise claim it.
  if (g.PeriodBox(x, y)) return 5;
  for (int w = 0; w < m_windowCount; ++w) {
    const RECT& f = m_windows[w].frame;
    if (y >= f.top && y < f.bottom && g.PriceAxis(x, y)) return 4;
    if (!(x >= f.left && x < f.right && y >= f.top && y < f.bottom)) continue;
    m_secondActiveWindow = w;
    // Where nothing is hit, the main window has submenu 1 and the indicator windows have submenu
    // 0.
    if (!HitTestObject(x, y)) return w == 0 ? 1 : 0;
    switch (m_pick.kind) {
      case 30: return 6;
      case FXT_KIND_GBBQ:
      case FXT_KIND_GGBW:
      case FXT_KIND_FC: return 1;
      case FXT_KIND_SYSTEM: return 100;
      case FXT_KIND_COLORK: return 101;
      case FXT_KIND_KLINE: {
        const formula_instance* k = m_windows[w].slot[m_pick.slot];
        // An overlaid K-line is told from the chart's own by its formula name and has a menu of
        // its own.
        if (w == 0 && k && std::strcmp(k->name, "OVERLAPK") == 0) return 7;
        if (w == 0) return 1;
        return 2;
      }
      default: return 2;
    }
  }
  return -1;
}

int CFxtUnit::OnContextMenu(POINT p) {
  // The point arrives in host coordinates, while the hit tests need it relative to the unit.
  const int x = p.x - rect.left, y = p.y - rect.top;
  ReleaseCursorHold(this);
  m_ms.rightDown = 0;
  // The button was used for panning or for the time axis, so its release ends the drag and opens
  // no menu.
  if ((m_ms.panMode & 1) || m_ms.timeAxisDrag) {
    m_ms.panMode &= ~kPanDrag;
    m_ms.timeAxisDrag = 0;
    m_ms.pressBar = 0;
    return 0;
  }
  int sub;
  // A box dragged more than 10 pixels to the right asks for the interval menu, and its two edges
  // become the interval marks. A narrower one counts as a plain right click.
  const bool box = m_ms.boxDrag && x - m_ms.boxOrigin.x > 10;
  if (box) {
    sub = 3;
    if (m_barCount > 0) {
      m_intervalMark[0] = std::clamp(m_firstShown + XToShownBar(m_ms.boxOrigin.x), 0, m_barCount - 1);
      m_intervalMark[1] = std::clamp(m_firstShown + XToShownBar(x), 0, m_barCount - 1);
    }
  } else {
    sub = ClassifyPoint(x, y);
    // The line under the right button is selected for its menu, not held.
    if (m_pick.active && m_pick.kind == 30) m_pick.dragging = 0;
  }
  // The box is inverted away before the menu appears, and its flags are cleared even when no menu
  // follows.
  if (m_ms.boxXor) XorBox(this, m_ms.boxOrigin, m_ms.boxCorner);
  m_ms.boxXor = 0;
  m_ms.boxDrag = 0;
  m_ms.boxShown = 0;
  m_lastMenu = sub;
  if (sub == -1) return -1;
  if (m_pick.active && m_pick.kind == FXT_KIND_THUNDER) return 1;
  CNewMenu menu;
  if (!menu.LoadMenu(IDR_MENU_CHART)) return -1;
  // Both signal formulas share submenu 2, which is adapted below.
  const int pos = sub >= 100 ? 2 : sub;
  CMenu* popup = menu.GetSubMenu(pos);
  if (!popup) return -1;
  if (sub == 100) {
    // The menu is loaded anew for each call, so items appended or deleted here do not carry over
    // to the next one.
    popup->AppendMenu(MF_STRING, 33254, "删除交易系统指示");
    popup->AppendMenu(MF_STRING, 33255, "修改交易系统公式");
  } else if (sub == 101) {
    popup->AppendMenu(MF_STRING, 33254, "删除五彩K线");
    popup->DeleteMenu(33255, MF_BYCOMMAND);
  }
  // The hook for template names may be unset; then the list is empty and the submenu stays as
  // loaded.
  const std::vector<std::string> templates = g_FxtTemplateNames ? g_FxtTemplateNames() : std::vector<std::string>();
  if (!templates.empty())
    if (CMenu* t = popup->GetSubMenu(4)) {
      t->AppendMenu(MF_SEPARATOR);
      // Up to 100 names get consecutive commands, 34110 to 34209, so the receiver can work out the
      // index from the id.
      for (std::size_t i = 0; i < templates.size() && i < 100; ++i) t->AppendMenu(MF_STRING, 34110 + (UINT)i, templates[i]);
    }
  RepaintUnit(this);
  // The page hosting the chart takes the chart's commands (its command
  // table relays them to the chart); the main window when there is no page.
  HWND target = owner ? owner->GetSafeHwnd() : nullptr;
  if (!target) target = GetMainWindowHandle();
  CMenuRelay* relay = MenuRelay();
  relay->target = target;
  POINT screen = p;
  if (owner) owner->ClientToScreen(&screen);
  // With TPM_RETURNCMD the choice comes back as a value and no command is sent by the menu. Zero
  // means that it was closed without a choice.
  const UINT cmd = (UINT)popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y,
                                               relay->GetSafeHwnd());
  relay->target = nullptr;
  // The command is posted, so it runs after this method has finished with the menu and the unit's
  // state.
  if (cmd && target && !FxtMenuGreyReason(cmd)) ::PostMessage(target, WM_COMMAND, cmd, 0);
  return 1;
}

// ---- the entry from ProcessMsg ------------------------------------------------------

int CFxtUnit::HandleInteractMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The halves of lParam are cast to short to keep their sign: 0xFFFB means -5, which occurs when
  // the pointer is left of the host window.
  auto local = [&](int* x, int* y) {
    *x = (short)LOWORD((std::uintptr_t)lParam) - rect.left;
    *y = (short)HIWORD((std::uintptr_t)lParam) - rect.top;
  };
  int x = 0, y = 0;
  LRESULT r = 1;
  if (IsMultiChart()) {
    // A multi-chart cell leaves the mouse to its page, has no tab bars and a
    // fixed pair of windows; its keys are filtered by the message handler.
    switch (message) {
      case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: case WM_CONTEXTMENU: case WM_SIZE: case WM_KEYDOWN: case 1145: case 1159:
        // Zero tells the caller that the message was not handled here.
        return 0;
      default: break;
    }
  }
  // The tab bar follows the unit's rectangle: laid out at the first paint after a size.
  if (message == WM_SIZE) m_tabLayoutPending = 1;
  // The tab bar is laid out at the paint because one size change may follow another; the flag is
  // cleared first so the work is done once.
  if (message == WM_PAINT && m_tabLayoutPending && owner && (g_FxtShowTab || m_tabBar)) {
    m_tabLayoutPending = 0;
    ArrangeTabBar();
  }
  switch (message) {
    case WM_MOUSEMOVE:
      if (!m_barsShown) break;
      local(&x, &y);
      r = OnMouseMove(nullptr, x, y, (int)wParam);
      break;
    case WM_LBUTTONDOWN:
      if (!m_barsShown) break;
      local(&x, &y);
      r = OnLButtonDown(nullptr, x, y, (int)wParam);
      break;
    case WM_LBUTTONUP:
      // Unlike the press, the release is handled even when no bars are shown, so a drag that has
      // begun can always end.
      local(&x, &y);
      r = OnLButtonUp(nullptr, x, y, (int)wParam);
      break;
    case WM_LBUTTONDBLCLK:
      if (!m_barsShown) break;
      local(&x, &y);
      r = OnLButtonDblClk(nullptr, x, y);
      break;
    case WM_RBUTTONDOWN:
      if (!m_barsShown) break;
      local(&x, &y);
      r = OnRButtonDown(nullptr, x, y);
      break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      // The point is passed on in host coordinates, as OnContextMenu subtracts the unit's origin
      // itself.
      r = OnContextMenu(POINT{(short)LOWORD((std::uintptr_t)lParam), (short)HIWORD((std::uintptr_t)lParam)});
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) != 33263) return 0;
      // Bit 0 alone decides the direction of the toggle, whether or not a drag is running.
      SetPanMode(m_ms.panMode & 1 ? 0 : 1);
      if (!(m_ms.panMode & 1)) RepaintUnit(this);
      break;
    case 1145:
      SetWindowCount((int)wParam, (int)lParam);
      RepaintUnit(this);
      break;
    case UM_FXT_ADD_OVERLAY:
      r = OnAddOverlayMessage();
      RepaintUnit(this);
      break;
    case UM_UNIT_CLEAR_OVERLAYS:
      RemoveOverlays();
      RepaintUnit(this);
      break;
    case UM_UNIT_AUTO_OVERLAYS:
      r = ApplyOverlays(1);
      RepaintUnit(this);
      break;
    case UM_ZST_SHOW_MINE:
      ShowMinePane(1, 0, (int)wParam);
      RepaintUnit(this);
      break;
    case 1159:
      // Other values leave the tab mode alone, but the tab bar is still arranged anew.
      if (lParam == 0 && (wParam == 0 || wParam == 1)) m_tabMode = (int)wParam;
      ArrangeTabBar();
      RepaintUnit(this);
      break;
    case 5136:
      if (wParam == 1) CloseDataWindow();
      else ProcessMsg(WM_KEYDOWN, VK_ESCAPE, 0);
      break;
    case WM_KEYDOWN:
      // Just the Delete key is taken here; other keys return 0 so that the caller can deal with
      // them.
      if (wParam != VK_DELETE || !m_barsShown) return 0;
      r = DeletePick();
      break;
    default:
      // The message number is tested for zero first, so that a message 0 is not mistaken for an
      // answer while no number is set.
      if (UM_SEND_MINE != 0 && message == UM_SEND_MINE) {
        r = OnMineTitles((int)wParam, (int)lParam);
        RepaintUnit(this);
        break;
      }
      return 0;
  }
  // The pointer may be null when the caller does not need the value. Returning 1 reports the
  // message as handled, whatever r holds.
  if (result) *result = r;
  return 1;
}
