// The intraday chart's one entry point: the message dispatch, the keys, the
// third-pane kind switch, replay positions, overlays added and cleared, the
// indicator chooser and the hand-over of a selected interval.
#include <algorithm>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "controls/switch_ex.h"
#include "controls/tip_ctrl.h"
#include "data/stock_table.h"
#include "formula/select_index_dlg.h"
#include "pages/page_services.h"
#include "platform/gui/window.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "units/zst/interval_stats.h"
#include "units/zst/replay_dlg.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {

// The high bit of the key state means the key is down now. The low bit, a toggle such as Caps
// Lock's, is masked off. A filled keyState hook replaces the platform call.
bool KeyDown(int vk) {
  const zst_hooks& h = ZstHooks();
  const short s = h.keyState ? h.keyState(vk) : GetKeyState(vk);
  return (s & 0x8000) != 0;
}

// Posted, not sent, so the caller finishes its own message before the main window acts. Without a
// main window the message is dropped.
void PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND main = GetMainWindowHandle()) PostMessage(main, message, wParam, lParam);
}

}  // namespace

void CZstUnit::RemoveTips() {
  if (m_tip && owner) m_tip->RemoveTool(owner);
  if (m_tip2 && owner) m_tip2->RemoveTool(owner);
}

// Either flag asks for the pane to be opened. With both, page 4 is asked for first and page 6
// last. With neither, the pages are refreshed just when the pane already shows, so a change of
// chart does not open a pane the user has hidden.
void CZstUnit::ShowMinePanel(int showMine, int showAnnouncements, int title) {
  if (!security) return;
  const zst_hooks& h = ZstHooks();
  auto show = [](int pane) {
    if (PageServices().showAuxPane) PageServices().showAuxPane(pane);
  };
  if (showMine) {
    show(4);
    if (showAnnouncements) show(6);
  } else if (showAnnouncements) {
    show(6);
  } else if (!h.auxPaneVisible || !h.auxPaneVisible()) {
    return;   // the pane is hidden: nothing follows the chart
  }
  // At most six characters go into nine zeroed bytes, so the copy is terminated even when the
  // stored code fills its field without a terminator.
  char code[9] = {};
  std::memcpy(code, security->code, strnlen(security->code, 6));
  // The count travels as a short, hence the cap at 32767. The title index is checked against the
  // capped count: with 5 titles, 0 to 4 pass and 5 becomes -1, no title chosen.
  const int count = std::min<int>((int)m_mineTitles.size(), 32767);
  if (title < -1 || title >= count) title = -1;
  if (HWND page = h.auxPage ? h.auxPage(1) : nullptr)
    INFO_ShowFunc(page, 1, 0, 0, (short)market, code, (short)count, count ? m_mineTitles.data() : nullptr, nullptr,
                  (short)title, 0);
  if (HWND page = h.auxPage ? h.auxPage(2) : nullptr)
    INFO_ShowFunc(page, 2, 0, 0, (short)market, code, 0, nullptr, nullptr, -1, 0);
}

// Uses the same page as the mine titles but passes 975 where ShowMinePanel passes 1, and no title
// list. The pane is opened whether or not it was visible.
void CZstUnit::ShowBroadcast() {
  if (!security) return;
  const zst_hooks& h = ZstHooks();
  if (PageServices().showAuxPane) PageServices().showAuxPane(4);
  char code[9] = {};
  std::memcpy(code, security->code, strnlen(security->code, 6));
  if (HWND page = h.auxPage ? h.auxPage(1) : nullptr)
    INFO_ShowFunc(page, 975, 0, 0, (short)market, code, 0, nullptr, nullptr, -1, 0);
}

// Offline there is no answer to wait for, so the chart counts as ready. Online it is not ready
// from UM_UNIT_REQUEST, which clears m_todayLoaded, until that flag is set again.
int CZstUnit::DataReady() const { return !g_Online || m_todayLoaded; }

// Many cases call this method again directly, so a nested request or mode change has finished
// before the outer case goes on. UM_SEND_MINE, UM_REQ_FLZL and UM_REREAD_GGBW are compared ahead
// of the switch. The test against 0 keeps an unset id from matching WM_NULL, which is message 0.
LRESULT CZstUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (UM_SEND_MINE != 0 && message == UM_SEND_MINE) return OnMineTitles((int)wParam, (int)lParam);
  // Without a security only the background is painted.
  if ((stockNo < 0 || !security) && message != UM_UNIT_SET_STOCK && message != WM_SIZE) {
    // UM_UNIT_SET_STOCK skips this branch, or an empty chart could not be given its first
    // security. WM_SIZE skips it so that the rectangle is already right when the security comes.
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  if (UM_REQ_FLZL != 0 && message == UM_REQ_FLZL) {
    // The related information of the security in the information pane's second page.
    const zst_hooks& h = ZstHooks();
    // A zero wParam means refresh if visible; any other value opens the pane first.
    if (!wParam && (!h.auxPaneVisible || !h.auxPaneVisible())) return 1;
    if (wParam && PageServices().showAuxPane) PageServices().showAuxPane(5);
    if (!isExtended && security)
      if (HWND page = h.auxPage ? h.auxPage(2) : nullptr) {
        char code[9] = {};
        std::memcpy(code, security->code, strnlen(security->code, 6));
        INFO_ShowFunc(page, 2, 0, 0, (short)market, code, 0, nullptr, nullptr, -1, 0);
      }
    return 1;
  }
  if (UM_REREAD_GGBW != 0 && message == UM_REREAD_GGBW) {
    // The security's diary entries read again, shown in the pane's third page.
    const zst_hooks& h = ZstHooks();
    char code[9] = {};
    std::memcpy(code, security->code, strnlen(security->code, 6));
    // The entries are read before the visibility test below, so the member list is current even
    // when the pane is hidden. The count is clamped to the buffer's 350 entries, and a negative
    // result counts as none.
    m_ggbwTitles.assign(350, ext_ggbw_title{});
    m_ggbwTitleCount = std::clamp<int>(INFO_GetGGBWTitle((short)market, code, m_ggbwTitles.data(), 350), 0, 350);
    if (!wParam && (!h.auxPaneVisible || !h.auxPaneVisible())) return 1;
    // Just the value 1 opens the pane. Another nonzero value sends the entries to the page without
    // opening it.
    if (wParam == 1 && PageServices().showAuxPane) PageServices().showAuxPane(6);
    if (!isExtended)
      if (HWND page = h.auxPage ? h.auxPage(3) : nullptr)
        INFO_ShowFunc(page, 3, 0, 0, (short)market, code, (short)m_ggbwTitleCount, nullptr, m_ggbwTitles.data(), -1, 0);
    return 1;
  }
  switch (message) {
    case UM_ZST_SHOW_MINE:
      ShowMinePanel(1, 0, (int)wParam);
      Paint();
      return 1;
    case UM_TRADE_FEEDBACK:
      // The records are read anew: an index copied before names another order now.
      LoadTradeRecords();
      LoadPresetOrders();
      m_copiedOrder = -1;
      Paint();
      return 1;
    case WM_SIZE: {
      if (style >= 50) return CUnit::ProcessMsg(message, wParam, lParam);
      // The units' own packing, not the platform's: the position is in wParam and the size in
      // lParam. The position is read as signed, so a unit may start left of or above its owner's
      // origin.
      const int x = (int)(std::int16_t)LOWORD(wParam), y = (int)(std::int16_t)HIWORD(wParam);
      const int w = (int)LOWORD(lParam), h = (int)HIWORD(lParam);
      BuildTabs();
      if (m_switchBarShown) {
        // The tab bar takes the bottom 18 pixels. With y 0 and h 300 the chart ends at 282 and the
        // bar starts there; below 18 the chart's height stays 0 instead of turning negative.
        rect = RECT{x, y, x + w, y + std::max(0, h - 18)};
        if (m_switchBar) {
          m_switchBar->SetWindowPos(nullptr, rect.left, rect.bottom, w + 1, 18, 0);
          m_switchBar->ShowWindow(SW_SHOW);
        }
      } else {
        if (m_switchBar) m_switchBar->ShowWindow(SW_HIDE);
        rect = RECT{x, y, x + w, y + h};
      }
      localRect = RECT{0, 0, RectWidth(rect), RectHeight(rect)};
      return 1;
    }
    case WM_PAINT:
      // wParam 1 asks for the data again before painting, and lParam becomes the request's wParam,
      // where 0 makes LoadData's second argument 1.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      // A rubber band being drawn stays on the screen until the button is up.
      if (m_rightDrag && m_dragCur.x + m_dragCur.y > 0 && std::abs(m_dragCur.x - m_dragOrigin.x) > 10)
        return CUnit::ProcessMsg(message, wParam, lParam);
      Paint();
      return 1;
    case WM_KEYDOWN:
      if (style >= 50) return CUnit::ProcessMsg(message, wParam, lParam);
      return OnKeyDown(wParam, lParam);
    case WM_CHAR:
      if (style >= 50) return 1;
      // OnSwitchMode steps forward for 0 and backward for 1, so '/' goes to the next kind and '*'
      // to the previous one.
      if (wParam == '/') return ProcessMsg(UM_ZST_SWITCH_MODE, 0, 0);
      if (wParam == '*') return ProcessMsg(UM_ZST_SWITCH_MODE, 1, 0);
      if (wParam == ';') {
        if (owner) PostMessage(owner->GetSafeHwnd(), WM_COMMAND, 33234, 0);
        return 1;
      }
      return CUnit::ProcessMsg(message, wParam, lParam);
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return OnMouse(message, wParam, lParam);
    case UM_UNIT_REQUEST:
      // Cleared before LoadData so that DataReady reports an online chart as not ready while the
      // day is being fetched, which holds off OnSwitchMode.
      m_todayLoaded = 0;
      BuildTabs();
      LoadData(0, wParam == 0 ? 1 : 0);
      LoadPresetOrders();
      m_copiedOrder = -1;
      return 1;
    case UM_HQ_ANSWER:
      OnAnswer((int)wParam);
      Paint();
      return 1;
    case UM_STOCK_PUSHED:
      // The pushed index is compared as a signed 16-bit number. Pushes for other securities end
      // here without a repaint.
      if ((std::int16_t)wParam != stockNo || stockNo < 0) return 1;
      OnNewMinuteCheck();
      OnQuoteChanged();
      Paint();
      return 1;
    case UM_UNIT_QUOTE_CHANGED:
      OnQuoteChanged();
      Paint();
      return 1;
    case WM_TIMER: {
      if (wParam == 17476) {
        // Titles are polled just for today's chart, once its data is in and the information
        // connection is up.
        if (!date && style < 50 && m_todayLoaded && INFO_IsConnect()) LoadMineTitles();
        return 1;
      }
      if (wParam == 17477) {
        // The broadcast icon blinks.
        if (g_BroadcastMode == 1) {
          m_broadcastOn = m_broadcastOn ? 0 : 1;
          Paint();
        }
        return 1;
      }
      // Other timer ids drive the clock of today's chart. A chart of a past date, or one whose
      // last trade minute is still -1, has nothing to advance.
      if (m_lastTradeMinute == -1 || date) return 1;
      const int t = NowHhmmss();
      const int m = CurrentTradeMinute(sessions);
      bool refresh = false;
      if (m > m_lastTradeMinute) {
        OnNewMinuteCheck();
        // A new minute takes precedence over the auction refresh, and both share the one
        // recalculation and repaint below.
        refresh = true;
      } else if (style == 4 && t - m_lastAuctionRefresh > 15) {
        m_lastAuctionRefresh = t;
        refresh = true;
        RequestThirdPane(4);
      }
      if (refresh) {
        OnQuoteChanged();
        Paint();
      }
      return 1;
    }
    case UM_UNIT_SETTINGS_CHANGED:
      if (style == 1) {
        // The records are rebuilt before the layer gets their pointer and count, and the ranges
        // follow once both are current. The other places that change kind 1 keep the same order.
        BuildCalcRecords();
        m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
      }
      RecalcRanges();
      Paint();
      return 1;
    case UM_UNIT_SET_SELECTED: m_isActiveUnit = (int)wParam; return 1;
    case 5090: return m_isActiveUnit != 0;
    case UM_FXT_ADD_OVERLAY: return OnAddOverlay();
    case UM_UNIT_CLEAR_OVERLAYS:
      if (!m_overlayCount) return 1;
      // Both the chart's overlays and the remembered ones must go, or the remembered ones could
      // come back. The multi-day message is then used for its reload and repaint.
      ClearOverlays();
      ZstClearOverlayMemory();
      return ProcessMsg(UM_UNIT_MULTIDAY_CHANGED, 0, 0);
    case UM_UNIT_MULTIDAY_CHANGED:
      // Today's charts follow the page's multi-day switches. The page counts
      // the earlier days beside today ("最近3日" is 2); the chart counts
      // the days it shows.
      if (!date) {
        ZstSettings().multiDayOn = g_MultiDayOn;
        // 2 earlier days become 3 shown days; 12 would give 13 and is held at 10. A chart of a
        // past date leaves these settings alone.
        ZstSettings().multiDayCount = std::clamp(g_MultiDayCount + 1, 1, 10);
      }
      ProcessMsg(UM_UNIT_REQUEST, 0, 0);
      Paint();
      return 1;
    case UM_UNIT_AUTO_OVERLAYS:
      // Set before the request, so that the load already finds the new overlays in place.
      SetDefaultOverlays();
      ProcessMsg(UM_UNIT_REQUEST, 0, 0);
      Paint();
      return CUnit::ProcessMsg(message, wParam, lParam);
    case UM_UNIT_SELECT_INDICATOR:
      // 0 means the chosen formula could not be found, and the base class is then not told. A
      // cancelled dialog returns 1 and still goes on to it.
      if (!OnSelectIndicator()) return 0;
      return CUnit::ProcessMsg(message, wParam, lParam);
    case UM_UNIT_PICK_INDICATOR: {
      const int i = (int)wParam;
      if (i >= 0 && i < m_indNameCount) {
        // The name is read up to 13 characters because a full entry may lack a terminator. An
        // index outside the list changes nothing.
        ZstSettings().indicator = std::string(m_indNames[i], strnlen(m_indNames[i], 13));
        m_indLayer.SetIndicator(ZstSettings().indicator.c_str());
        if (style == 1) {
          BuildCalcRecords();
          m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
        }
        RecalcRanges();
      }
      return CUnit::ProcessMsg(message, wParam, lParam);
    }
    case UM_UNIT_SET_REPLAY: return ZstSetReplay(*this, (int)wParam);
    case UM_UNIT_GET_REPLAY: return m_replayOn != 0 ? 1 : 0;
    case UM_REPLAY_STEP: return ZstReplayStep(*this, (int)wParam);
    case UM_UNIT_INTERVAL_STAT:
      OnIntervalStat(wParam);
      return CUnit::ProcessMsg(message, wParam, lParam);
    case UM_UNIT_SET_STOCK:
      // The base class goes first, since the indicator layer below is given the security as it
      // stands after this call.
      CUnit::ProcessMsg(message, wParam, lParam);
      // These indexes point into the previous security's orders, so they must not outlive it.
      m_hotOrder = m_hotPreset = m_copiedOrder = -1;
      RemoveTips();
      m_ratioFromServer = 0;
      m_ratioCount = m_orderFlowCount = m_l2StatCount = m_auctionCount = 0;
      m_calcCount = 0;
      // Counts and layers are emptied together so that no layer draws the previous security's
      // records. Nothing is requested here; the new data needs a separate UM_UNIT_REQUEST.
      m_stickLayer.SetData(nullptr, 0);
      m_tocCsLayer.SetData(nullptr, 0);
      m_iovLvolLayer.SetData(nullptr, 0);
      m_tnLtnLayer.SetData(nullptr, 0);
      m_indLayer.SetData(nullptr, 0, security);
      m_auctionMaxDev = 0;
      m_auctionMaxVolume = 0;
      m_cursorX = m_cursorY = 0;
      m_cursorShown = 0;
      m_selStart = m_selEnd = -1;
      return 1;
    case UM_ZST_SWITCH_MODE: return OnSwitchMode(wParam);
    case UM_UNIT_MOUSE_LEAVE:
      if (m_rightDrag) {
        // Leaving the unit abandons the drag without using its interval, and the repaint removes
        // the band.
        m_rightDrag = 0;
        Paint();
      }
      HideCursor(nullptr);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

// ---- keys ----

LRESULT CZstUnit::OnKeyDown(WPARAM vk, LPARAM lParam) {
  const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
  switch (vk) {
    case VK_TAB:
      // The main frame's window-switch menu has the Tab key then.
      if (MainFrameFlag()) return CUnit::ProcessMsg(WM_KEYDOWN, vk, lParam);
      // The switch applies to a single-day chart of today. In the other cases the key is still
      // taken but does nothing.
      if (!date && !m_multiDay && !isExtended) {
        m_fullDayAxis = m_fullDayAxis ? 0 : 1;
        Paint();
      }
      return 1;
    case VK_RETURN:
      if (shift) {
        // Raised just around the call, which runs to its end before returning, so the flag marks
        // this one request as the user's.
        m_mineByUser = 1;
        ProcessMsg(UM_ZST_SHOW_MINE, 0, 0);
        m_mineByUser = 0;
        return 1;
      }
      if (!m_cursorShown) {
        if (!inLayout && !inDayWindow) PostToMain(WM_COMMAND, 4330, 0);
        return 1;
      }
      if (m_multiDay) {
        std::uint8_t day = 0;
        short minute = 0;
        XToDayMinute(m_cursorX, &day, &minute);
        // Day 0 is today. Enter on an earlier day is swallowed, because the notification carries a
        // minute but no day.
        if (day) return 1;
      }
      if ((m_cursorX || m_cursorY) && owner) owner->SendMessage(UM_UNIT_NOTIFY, 1, (LPARAM)XToMinute(m_cursorX));
      return 1;
    case VK_ESCAPE:
      RemoveTips();
      m_selStart = m_selEnd = -1;
      if (m_cursorShown) {
        m_cursorOn = m_cursorShown = 0;
        m_cursorX = m_cursorY = 0;
        Paint();
        return 1;
      }
      // 1 tells the caller that Escape closed the cursor. 0 says there was none to close, leaving
      // the key free for another use.
      return 0;
    case VK_SPACE:
      OnKeyboardSelection();
      return CUnit::ProcessMsg(WM_KEYDOWN, vk, lParam);
    case VK_END:
    case VK_HOME:
      // The first argument is the direction: 0 left, 1 right, 2 Home, 3 End. The second is the
      // step, which Ctrl raises from 1 to 5 for the arrows.
      MoveCursorByKey(vk == VK_END ? 3 : 2, 0);
      return CUnit::ProcessMsg(WM_KEYDOWN, vk, lParam);
    case VK_LEFT:
    case VK_RIGHT:
      if (shift) {
        if (m_mineMarkCount > 0 && m_fullDayAxis) {
          // Left moves to higher mark numbers and Right to lower ones, both wrapping. With 4 marks
          // Left goes 0, 1, 2, 3, 0; with none chosen (-1) Left starts at 0 and Right at 3.
          if (vk == VK_LEFT) m_hotMark = (m_hotMark == -1 || m_hotMark >= m_mineMarkCount - 1) ? 0 : m_hotMark + 1;
          else m_hotMark = m_hotMark <= 0 ? m_mineMarkCount - 1 : m_hotMark - 1;
          ShowMineTip();
        }
      } else {
        MoveCursorByKey(vk == VK_LEFT ? 0 : 1, ctrl ? 5 : 1);
      }
      return CUnit::ProcessMsg(WM_KEYDOWN, vk, lParam);
    case VK_UP:
    case VK_DOWN:
      if (ctrl && owner) {
        int cmd;
        // The command is 5070 plus a number of earlier days. With 3 of them shown, Up sends 5072
        // and Down 5074. A single-day chart sends 5070 or 5071, and the clamp stops Down at 5079.
        if (vk == VK_UP) cmd = m_dayCount + 5069;
        else cmd = m_multiDay ? m_dayCount + 5071 : 5071;
        if (vk == VK_UP && !m_multiDay) cmd = 5070;
        owner->SendMessage(WM_COMMAND, (WPARAM)std::clamp(cmd, 5070, 5079), 0);
      }
      return CUnit::ProcessMsg(WM_KEYDOWN, vk, lParam);
    case VK_DELETE:
      // A selected user line goes with Delete.
      if (m_dl.lineSelected) return OnDrawLineCommand(4126);
      return CUnit::ProcessMsg(WM_KEYDOWN, vk, lParam);
    default: return CUnit::ProcessMsg(WM_KEYDOWN, vk, lParam);
  }
}

// Works as a two-press selection: the first press stores the start, the second the end, and then
// the statistics open. A press with both already set starts over.
void CZstUnit::OnKeyboardSelection() {
  // The cursor already counts from the chart's left edge; the mouse position has to be brought to
  // the same origin.
  const int x = m_cursorOn ? m_cursorX : m_lastMouse.x - rect.left;
  if (m_selStart == -1) {
    m_selStart = x;
    m_selEnd = -1;
  } else if (m_selEnd == -1) {
    m_selEnd = x;
  } else {
    m_selStart = x;
    m_selEnd = -1;
  }
  DrawSelectionMarks(nullptr);
  // After the first press the end is still -1, so the method stops here with the mark left on the
  // screen for the second press.
  if (m_selStart <= 0 || m_selEnd <= 0) return;
  if (!g_Online) {
    AppMessageBox(GetMainWindowHandle(), "请先连接行情主站!", MB_ICONSTOP);
  } else if (!isExtended) {
    std::uint8_t endDay = 0, startDay = 0;
    short endMinute = 0, startMinute = 0;
    // The ends may be picked in either order. Presses at 300 and then 120 give 120 as the start,
    // since time runs from left to right.
    XToDayMinute(std::max(m_selStart, m_selEnd), &endDay, &endMinute);
    XToDayMinute(std::min(m_selStart, m_selEnd), &startDay, &startMinute);
    RunIntervalStatDlg(this, stockNo, date ? date : g_ListDate, endDay, endMinute - 1, startDay, startMinute - 1);
  }
  m_selStart = m_selEnd = -1;
  Paint();
}

// wParam 0 takes the interval of the right-button drag; another value takes the whole span on the
// axis.
void CZstUnit::OnIntervalStat(WPARAM wParam) {
  if (!g_Online) {
    AppMessageBox(GetMainWindowHandle(), "请先连接行情主站!", MB_ICONSTOP);
    return;
  }
  if (isExtended) {
    AppMessageBox(GetMainWindowHandle(), "扩展行情不支持分时统计!", MB_ICONEXCLAMATION);
    return;
  }
  interval_stat_args r;
  if (wParam == 0) {
    std::uint8_t endDay = 0, startDay = 0;
    short endMinute = 0, startMinute = 0;
    XToDayMinute(std::max(m_dragCur.x, m_dragOrigin.x), &endDay, &endMinute);
    XToDayMinute(std::min(m_dragCur.x, m_dragOrigin.x), &startDay, &startMinute);
    r.endDay = endDay;
    r.endMinute = endMinute;
    r.startDay = startDay;
    r.startMinute = startMinute;
  } else {
    r.endDay = 0;
    // Days count backward from today as 0, so the oldest day shown has the number m_dayCount.
    r.startDay = m_multiDay ? m_dayCount : 0;
    // The whole span gets a margin of 30 on each side, and the call below adds 1 more. An axis
    // from 570 to 900 is passed on as 539 to 931. With no segments the index stays at 0.
    r.startMinute = m_axisSegments[0][0] - 30;
    r.endMinute = m_axisSegments[std::max(0, m_axisSegmentCount - 1)][1] + 30;
  }
  RunIntervalStatDlg(this, stockNo, date ? date : g_ListDate, r.endDay, r.endMinute + 1, r.startDay, r.startMinute - 1);
}

// Splits a position into a day, 0 for today and higher for older ones, and the end minute of the
// bar there. Either output may be null.
void CZstUnit::XToDayMinute(int x, std::uint8_t* day, short* minute) const {
  // TradeMinuteIndex counts from 1 and the arrays from 0. The clamp keeps a position outside the
  // plot on the first or last slot.
  const int i = std::clamp(TradeMinuteIndex(XToMinute(x), sessions) - 1, 0, kZstMaxMinutes - 1);
  const int w = std::max(1, m_plotRight - m_plotLeft);
  // Earlier days fill the left of the plot, oldest first; -1 stands for today. With 2 earlier days
  // of 240 minutes in 720 slots, a plot 720 wide starting at 50 has its border at 530. Position
  // 300 gives d = 249 * 720 / (240 * 720) = 1, hence day 2 - 1 = 1; position 100 gives d = 0, day
  // 2.
  int d = -1;
  if (m_multiDay && m_dayMinutes > 0 && x < m_dayCount * m_dayMinutes * w / std::max(1, m_slotCount) + m_plotLeft)
    d = std::clamp((x - m_plotLeft - 1) * m_slotCount / (m_dayMinutes * w), 0, m_dayCount - 1);
  int m;
  if (d >= 0) {
    m = m_earlier[(size_t)d][(size_t)i].minute;
    // A slot without a stored minute takes its time from the trading sessions.
    if (m <= 0) m = BarEndMinute(i, 1, sessions);
    if (day) *day = (std::uint8_t)(m_dayCount - d);
  } else {
    m = BarEndMinute(i, 1, sessions);
    if (day) *day = 0;
  }
  // The first bar is moved back 30 minutes, so an interval starting there also reaches back before
  // it: 571 becomes 541.
  if (i == 0) m -= 30;
  if (minute) *minute = (short)m;
}

// Falls back in steps: the stored date of an earlier day, then the chart's own date, then the list
// date. A day out of range or without a stored date takes the later steps.
int CZstUnit::GetDayDate(int day) const {
  if (m_multiDay && day >= 0 && day < kZstMaxDays && m_earlierDate[day] > 0) return m_earlierDate[day];
  if (date) return date;
  return g_ListDate;
}

// ---- the third-pane kind ----

LRESULT CZstUnit::OnSwitchMode(WPARAM wParam) {
  if (date || style >= 50 || !DataReady()) return 1;
  const int tabs = (int)m_tabTexts.size();
  // A chart placed without a style (-1, a layout's unit) shows the first kind.
  int kind = std::max(0, style);
  if (!m_switchBarShown || tabs == 0) {
    // Without tabs the four kinds 0 to 3 go round: back from 0 gives 3, forward from 3 gives 0.
    kind = wParam == 1 ? (kind - 1 < 0 ? 3 : kind - 1) : (kind + 1) % 4;
  } else {
    int k = -1;
    if (m_switchBar) k = m_switchBar->GetCurSel();
    // A tab that differs from the current kind was picked on the bar and is taken as it is. If
    // they agree, the call came from a key, and the kind steps round the tabs: of 6, forward from
    // 5 gives 0.
    if (k >= 0 && k <= 11 && k < tabs && k != kind) kind = k;
    else kind = wParam == 1 ? (kind - 1 < 0 ? tabs - 1 : kind - 1) : (kind + 1) % tabs;
  }
  style = std::max(0, kind);
  // Kind 4 is shown for a single day, so the multi-day view is switched off first. The style is
  // already set at this point because the nested message reloads and repaints with it.
  if (style == 4 && m_multiDay) {
    g_MultiDayOn = 0;
    g_MultiDayCount = 1;
    ProcessMsg(UM_UNIT_MULTIDAY_CHANGED, 0, 0);
  }
  // Kind 1 is computed here from the chart's own records; the other kinds need data from the
  // server, which is asked for just when online.
  if (style == 1) {
    BuildCalcRecords();
    m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
    RecalcRanges();
  } else if (g_Online && !isExtended) {
    RequestThirdPane(style);
  }
  RecalcRanges();
  Paint();
  return 1;
}

// ---- overlays ----

LRESULT CZstUnit::OnAddOverlay() {
  // With no saved overlay, the ones on the chart can come from the automatic setting. The user has
  // to agree to drop them before adding one; any other answer leaves everything as it was.
  if (ZstSavedOverlayCount() == 0 && (g_AutoOverlay[1] & 3)) {
    if (AppMessageBox(GetMainWindowHandle(), "是否删除自动叠加的股票?", MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
    g_AutoOverlay[1] = 0;
    ClearOverlays();
    ZstClearOverlayMemory();
    Paint();
  }
  if (m_overlayCount >= kZstMaxOverlays) {
    AppMessageBox(GetMainWindowHandle(), "最多只能叠加三只品种!", MB_ICONEXCLAMATION);
    return 1;
  }
  // A negative index, from a cancelled choice or an empty service, leads to a null record and ends
  // quietly.
  const int chosen = PageServices().selectStock ? PageServices().selectStock(stockNo) : -1;
  security_record* s = chosen >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(chosen) : nullptr;
  if (!s) return 1;
  trading_sessions os{};
  GetSecuritySessions(s, &os);
  // Overlays share this chart's minute axis, so the sessions must match byte for byte. The
  // structure is zeroed first so that fields left unfilled do not hold random bytes.
  if (std::memcmp(&os, &sessions, sizeof os) != 0) {
    AppMessageBox(GetMainWindowHandle(), "选择的品种与当前品种的开收市时间不一致,不能叠加!", MB_ICONSTOP);
    return 1;
  }
  if (AddOverlay(s)) {
    // Remembered just after the chart has accepted it; the request then loads the data with the
    // new overlay included.
    ZstSaveOverlay(s);
    ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    Paint();
  }
  return 1;
}

// ---- the indicator of kind 1 ----

LRESULT CZstUnit::OnSelectIndicator() {
  const zst_hooks& h = ZstHooks();
  std::string name;
  int group = 0;
  if (h.selectIndicator) {
    if (h.selectIndicator(ZstSettings().indicator.c_str(), &name, &group) != IDOK) return 1;
  } else {
    if (!g_CalcInterface) return 1;
    // The formula chooser on the one-minute period, the current indicator preselected.
    CSelectIndexDlg dlg(owner);
    dlg.SetFilter(0, 7, ZstSettings().indicator.c_str(), 0);
    if (dlg.DoModal() != IDOK || dlg.m_chosenNumber < 0) return 1;
    // A special formula is passed on by its group alone, with the name left empty, so the group
    // test below must come before the name lookup.
    if (dlg.m_special) {
      group = ZELTAR_GROUP_SPECIAL;
    } else {
      const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, (long)dlg.m_chosenNumber);
      if (!info) return 0;
      name.assign(info->name, strnlen(info->name, sizeof info->name));
    }
  }
  if (group == ZELTAR_GROUP_SPECIAL) {
    AppMessageBox(nullptr, "分时图不支持特殊画线!", MB_ICONEXCLAMATION);
    return 1;
  }
  // The name is looked up before the setting changes, also when it came from the hook, so an
  // unknown formula leaves the current indicator in force.
  if (!g_CalcInterface || !g_CalcInterface->GetIndexInfo(0, name.c_str())) return 0;
  ZstSettings().indicator = name.substr(0, 13);
  m_indLayer.SetIndicator(ZstSettings().indicator.c_str());
  if (style == 1) {
    BuildCalcRecords();
    m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
  }
  RecalcRanges();
  return 1;
}
