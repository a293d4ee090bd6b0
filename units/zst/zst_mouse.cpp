// The intraday chart's mouse: the cross-hair following the pointer, the
// tooltips over information-mine marks and order icons, the icon buttons,
// the right-button rubber band of an interval, the context menus, and the
// commands that send, set, copy, paste and cancel orders through the
// trading module. Every trading call checks that trading is online first;
// sending and cancelling ask for confirmation unless the setting is off.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/small_helpers.h"
#include "common/globals.h"
#include "controls/tip_ctrl.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/cursor.h"
#include "platform/gui/window.h"
#include "res/menus.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "units/zst/zst_hooks.h"
#include "common/state/look_settings.h"
#include "units/zst/zst_unit.h"

namespace {

// Turns mouse input into cross-hair moves, tips, selections and menu commands. OnMouse converts
// the point to unit coordinates, offers it to the drawn lines, then tests it against rectangles
// that the drawing code left behind, such as those DrawTradingIcons stores. A click stores the
// picked order or pre-set order in m_hotOrder or m_hotPreset, and OnCommand later acts on that
// index, so it checks the range again. A right drag lives in m_rightDrag, m_dragOrigin and
// m_dragCur from button down to button up. Menus return the chosen id, which is run here or posted
// to the view or main window.
bool In(const RECT& r, int x, int y) { return r.right > r.left && x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
// Leaves out the left and top edges as well: for a rectangle from x = 1 to 13, x = 1 passes In but
// not this test. Single clicks on order icons use this one, hovering and double clicks use In.
bool StrictlyIn(const RECT& r, int x, int y) { return r.right > r.left && x > r.left && x < r.right && y > r.top && y < r.bottom; }

// Line feeds stay, so a tip keeps its line breaks while the carriage returns before them
// disappear.
std::string NoCr(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != '\r') t += c;
  return t;
}

// The number of decimals is held to 0 to 4: 12.5 with 2 decimals gives "12.50", and a setting of 7
// prints 4.
std::string PriceText(float v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", std::clamp(decimals, 0, 4), (double)v);
  return b;
}

// TPM_RETURNCMD makes the menu return the chosen id instead of sending it, so the caller decides
// who gets the command; 0 means nothing was chosen.
const UINT kMenuFlags = TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD;

// The unit's own commands among those its menus offer.
bool OwnCommand(UINT id) { return id >= 34056 && id <= 34061; }

}  // namespace

// ---- tooltips ----

int CZstUnit::ShowMarkTip(int mark) {
  if (mark < 0 || mark >= m_mineMarkCount || !owner) return 0;
  const mine_mark& mk = m_mineMarks[(size_t)mark];
  if (!m_tip) {
    m_tip = std::make_unique<CTipCtrl>();
    m_tip->Create(owner, 1);
  }
  int x = MinuteToX(mk.minute, -1);
  // A mark in the last minute moves 8 pixels left. hitMark in OnMouse makes the same shift and
  // uses the same 14 x 18 box, so the tip belongs to the area that triggers it.
  if (x == m_plotRight) x -= 8;
  // MinuteToX works in unit coordinates, while the tip belongs to the owner window, so the unit's
  // position is added.
  RECT r{rect.left + x, rect.top + m_chartTop + 2, rect.left + x + 14, rect.top + m_chartTop + 20};
  const std::string text = MineTipText(m_mineTitles.data(), (int)m_mineTitles.size(), mk.first, mk.count);
  m_tip->AddToolAndActivate(owner, NoCr(text).c_str(), &r, 208);
  return 1;
}

int CZstUnit::ShowMineTip() {
  if (!owner) return 0;
  if (!m_tip) {
    m_tip = std::make_unique<CTipCtrl>();
    m_tip->Create(owner, 1);
  }
  // The mouse waits at the top left of the plot (in the owner's client
  // area), where moving it changes nothing; the first key only parks it.
  POINT park{m_plotLeft, 20};
  owner->ClientToScreen(&park);
  POINT now{};
  GetCursorPos(&now);
  if (now.x != park.x || now.y != park.y) {
    SetCursorPos(park.x, park.y);
    RECT none{};
    m_tip->AddToolAndActivate(owner, "", &none, 208);
    // Forgets the chosen mark while parking, so a call with the pointer already parked shows
    // nothing until m_hotMark is set again.
    m_hotMark = -1;
    return 1;
  }
  if (m_hotMark < 0 || m_hotMark >= m_mineMarkCount) return 0;
  const mine_mark& mk = m_mineMarks[(size_t)m_hotMark];
  if (!m_cursorOn) {
    m_cursorOn = 1;
    Paint();
  }
  int x = MinuteToX(mk.minute, -1);
  // Only a mark within the charted minutes moves the cross-hair; for others the tip still appears
  // at the mapped x.
  if (mk.minute >= m_axisSegments[0][0] && mk.minute <= m_axisSegments[std::max(0, m_axisSegmentCount - 1)][1]) {
    // Aims 3 pixels into the mark, but stays 5 pixels inside the right edge when that would reach
    // or pass it.
    x = x + 3 < m_plotRight ? x + 3 : m_plotRight - 5;
    ShowCursorAt(nullptr, x, m_priceMiddleY, 1);
    // Keeps the pointer at the parking point, so the next call passes the position test above and
    // goes straight to its mark.
    SetCursorPos(park.x, park.y);
  }
  RECT r{rect.left + x, rect.top + m_chartTop + 2, rect.left + x + 14, rect.top + m_chartTop + 20};
  const std::string text = MineTipText(m_mineTitles.data(), (int)m_mineTitles.size(), mk.first, mk.count);
  m_tip->AddToolAndActivate(owner, NoCr(text).c_str(), &r, 208);
  return 1;
}

void CZstUnit::LoadPresetOrders() {
  // The old list, its rectangles and the selection go first. If a condition below fails, no icon
  // of a previous security is left to draw or to hit.
  m_presetCount = 0;
  m_presetOrders.clear();
  m_presetMarkRects.clear();
  m_hotPreset = -1;
  const zst_hooks& h = ZstHooks();
  if (!security || !h.presets || !IsTradingOnline() || inLayout || inDayWindow || date || style >= 50) return;
  m_presetOrders.assign(200, zst_preset{});
  // The count the hook returns is held to the 200 entries of the buffer, as later loops use it as
  // an index limit.
  m_presetCount = std::clamp(h.presets(security, m_presetOrders.data(), 200), 0, 200);
  // Empty rectangles never match a point; LayoutPresetOrderIcons fills them when the icons are
  // drawn.
  m_presetMarkRects.assign((size_t)m_presetCount, RECT{});
}

void CZstUnit::LayoutPresetOrderIcons() {
  // Starts from empty rectangles, so an early return or an icon without room leaves nothing that
  // can be clicked.
  m_presetMarkRects.assign((size_t)std::max(0, m_presetCount), RECT{});
  if (!ZstSettings().showOrderMarks || !CanMap()) return;
  // In the left column at their price rows; a collision moves the icon a
  // row of 6 pixels up or down (the way fixed at the first one), never out
  // of the price pane.
  const int maxSteps = std::max(1, (m_priceBottom - m_chartTop) / 6);
  for (int i = 0; i < m_presetCount; ++i) {
    const zst_preset& p = m_presetOrders[(size_t)i];
    // The price row is held inside the pane and rounded to the nearest multiple of 6, so that
    // collisions can be found by comparing tops: 100 becomes 103 / 6 * 6 = 102.
    int top = (std::min(m_priceBottom - 12, std::max(m_chartTop, PriceToY(p.price))) + 3) / 6 * 6;
    int dir = 0;
    bool placed = false;
    for (int step = 0; step <= maxSteps; ++step) {
      int hit = -1;
      for (int j = 0; j < i; ++j) {
        const RECT& r = m_presetMarkRects[(size_t)j];
        // Only an icon on exactly the same row counts as a collision. Icons are 12 pixels high and
        // rows 6, so neighbours may cover each other by half.
        if (r.right > r.left && r.left == 1 && r.top == top) {
          hit = j;
          break;
        }
      }
      if (hit < 0) {
        placed = true;
        break;
      }
      // y grows downwards, so the dearer order moves up by -6, and one with an equal or lower
      // price moves down.
      if (dir == 0) dir = p.price > m_presetOrders[(size_t)hit].price ? -6 : 6;
      top += dir;
      // Giving up leaves this order's rectangle empty: it is neither drawn nor hit, but it keeps
      // its index in m_presetOrders.
      if (top <= m_chartTop || top >= m_priceBottom) break;
    }
    if (placed) m_presetMarkRects[(size_t)i] = RECT{1, top, 13, top + 12};
  }
}

void CZstUnit::DrawTradingIcons(CDC* dc, int ox, int oy) {
  // Cleared before the tests, because OnMouse clicks by these rectangles: a button that is not
  // drawn must not react.
  ClearRect(&m_buttonRects[23]);
  ClearRect(&m_buttonRects[24]);
  if (inLayout || inDayWindow || date || style >= 50 || !IsTradingOnline()) return;
  // The order-marks switch and, with the marks on, the pre-set order button.
  m_buttonRects[24] = RECT{1, 3, 13, 15};
  // Rectangles are kept relative to the unit, while drawing adds ox and oy. The frame ends at 12
  // because the right edge 13 of the rectangle is exclusive.
  g_DrawKit.DrawFrameEx(dc, ox + 1, oy + 3, ox + 12, oy + 14, g_Colors[9], PS_SOLID, 1);
  g_DrawKit.TextOutF(nullptr, dc, ox + 3, oy + 2, g_Colors[9], "%s", "B");
  if (!ZstSettings().showOrderMarks) return;
  m_buttonRects[23] = RECT{1, 18, 13, 30};
  g_DrawKit.DrawFrameEx(dc, ox + 1, oy + 18, ox + 12, oy + 29, g_Colors[18], PS_SOLID, 1);
  g_DrawKit.TextOutF(nullptr, dc, ox + 3, oy + 17, g_Colors[18], "%s", "Y");
  if (m_presetCount <= 0) return;
  LayoutPresetOrderIcons();
  for (int i = 0; i < m_presetCount; ++i) {
    const RECT& r = m_presetMarkRects[(size_t)i];
    if (r.right <= r.left) continue;
    // Side 0, a buy as in the confirmation text of OnCommand, takes colour 3; the other side takes
    // colour 6.
    const COLORREF c = m_presetOrders[(size_t)i].side == 0 ? g_Colors[3] : g_Colors[6];
    g_DrawKit.DrawFrameEx(dc, ox + r.left, oy + r.top, ox + r.right - 1, oy + r.bottom - 1, c, PS_SOLID, 1);
    dc->FillSolidRect(ox + r.left + 3, oy + r.top + 3, 6, 6, c);
    if (i == m_hotPreset)
      g_DrawKit.DrawDottedFrame(dc, ox + r.left - 1, oy + r.top - 1, ox + r.right, oy + r.bottom, g_Colors[18], 2);
  }
}

// ---- mouse ----

LRESULT CZstUnit::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  const int hx = GET_X_LPARAM(lParam), hy = GET_Y_LPARAM(lParam);
  // hx and hy are in the owner's client area, x and y relative to this unit. The stored rectangles
  // use the latter, m_lastMouse the former.
  const int x = hx - rect.left, y = hy - rect.top;
  const bool inPlot = x >= m_plotLeft && x <= m_plotRight && y >= m_chartTop && y <= m_chartBottom;
  // Pre-set orders react, and orders can be clicked, when offline or once today's data is loaded;
  // before that the handlers below leave them alone.
  const bool offlineOrLoaded = !g_Online || m_todayLoaded;
  auto hitOrder = [&](bool strict) {
    for (int i = 0; i < m_orderCount && i < (int)m_orderMarkRects.size(); ++i)
      if (strict ? StrictlyIn(m_orderMarkRects[(size_t)i], x, y) : In(m_orderMarkRects[(size_t)i], x, y)) return i;
    return -1;
  };
  auto hitPreset = [&](bool strict) {
    for (int i = 0; i < m_presetCount && i < (int)m_presetMarkRects.size(); ++i)
      if (strict ? StrictlyIn(m_presetMarkRects[(size_t)i], x, y) : In(m_presetMarkRects[(size_t)i], x, y)) return i;
    return -1;
  };
  auto hitMark = [&]() {
    for (int k = 0; k < m_mineMarkCount; ++k) {
      const mine_mark& mk = m_mineMarks[(size_t)k];
      // Marks before the first charted minute have no place on the axis and cannot be hit.
      if (mk.minute < m_axisSegments[0][0]) continue;
      int mx = MinuteToX(mk.minute, -1);
      if (mx == m_plotRight) mx -= 8;
      if (In(RECT{mx, m_chartTop + 2, mx + 14, m_chartTop + 20}, x, y)) return k;
    }
    return -1;
  };
  auto screen = [&](int ux, int uy) {
    POINT p{rect.left + ux, rect.top + uy};
    if (owner) owner->ClientToScreen(&p);
    return p;
  };

  // The drawn lines get left-button and move messages first; one they take never reaches the
  // cross-hair, the buttons or the orders below.
  if (style < 50 && (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_MOUSEMOVE) &&
      DrawLineMouse(message, x, y))
    return 1;
  switch (message) {
    case WM_MOUSEMOVE: {
      if (style >= 50) return CUnit::ProcessMsg(message, wParam, lParam);
      m_cursorSlotSet = 0;
      const POINT pt{hx, hy};
      // Windows can send a move message without a change of position. Ignoring it keeps the
      // current tip and cross-hair as they are.
      if (pt.x == m_lastMouse.x && pt.y == m_lastMouse.y) return 1;
      // (0, 0) stands for no earlier position, so the first move only records where the pointer
      // is.
      if (m_lastMouse.x == 0 && m_lastMouse.y == 0) {
        m_lastMouse = pt;
        return 1;
      }
      // A move that starts in the column where ShowMineTip parks the pointer is only recorded, so
      // one small movement does not at once replace the tip chosen by key.
      if (m_lastMouse.x == m_plotLeft) {
        m_lastMouse = pt;
        return 1;
      }
      m_lastMouse = pt;
      if (inPlot) {
        ShowCursorAt(nullptr, x, y, 1);
      } else {
        // Leaving the plot ends a right drag that has not drawn its band yet. Once m_dragCur is
        // set, the drag continues outside.
        if (m_rightDrag && !(m_dragCur.x + m_dragCur.y > 0)) {
          m_rightDrag = 0;
          Paint();
        }
        HideCursor(nullptr);
      }
      if (owner) {
        // Marks win over pre-set orders and those over orders. Each hit returns at once, so over
        // an icon neither the band nor the pointer shape is updated.
        const int mark = hitMark();
        if (mark >= 0) return ShowMarkTip(mark);
        const int p = offlineOrLoaded ? hitPreset(false) : -1;
        const int o = p < 0 ? hitOrder(false) : -1;
        if (p >= 0 || o >= 0) {
          if (!m_tip2) {
            m_tip2 = std::make_unique<CTipCtrl>();
            m_tip2->Create(owner, 1);
          }
          const RECT& ur = p >= 0 ? m_presetMarkRects[(size_t)p] : m_orderMarkRects[(size_t)o];
          RECT r{rect.left + ur.left, rect.top + ur.top, rect.left + ur.right, rect.top + ur.bottom};
          const std::string text = p >= 0 ? PresetTipText(m_presetOrders[(size_t)p], decimals)
                                          : OrderTipText(m_orders[(size_t)o], GetOrderState(o), decimals);
          m_tip2->AddToolAndActivate(owner, NoCr(text).c_str(), &r, 205);
          return 1;
        }
      }
      // Only horizontal distance counts, since the band selects a span of time. A movement of 10
      // pixels or less is still treated as a plain right click.
      if (m_rightDrag && std::abs(x - m_dragOrigin.x) > 10) {
        CDC* dc = BeginPaintDC();
        if (dc) {
          const int oldRop = dc->SetROP2(R2_XORPEN);
          // With XOR, pixels of g_Colors[0] turn into g_Colors[9], and drawing the same lines
          // again restores them. The band can therefore be moved without repainting the chart.
          CPen pen(PS_SOLID, 1, g_Colors[0] ^ g_Colors[9]);
          CPen* oldPen = dc->SelectObject(&pen);
          auto band = [&](POINT a, POINT b) {
            const int l = rect.left + std::min(a.x, b.x), r = rect.left + std::max(a.x, b.x);
            const int t = rect.top + std::min(a.y, b.y), btm = rect.top + std::max(a.y, b.y);
            DrawLine(dc, l, t, r, t);
            DrawLine(dc, r, t, r, btm);
            DrawLine(dc, r, btm, l, btm);
            DrawLine(dc, l, btm, l, t);
          };
          // Erases the previous band by drawing it a second time; m_dragCur must still hold the
          // old corner here and is updated only after the new band is drawn.
          if (m_dragCur.x + m_dragCur.y > 0) band(m_dragOrigin, m_dragCur);
          band(m_dragOrigin, POINT{x, y});
          // The pen is local, so it has to leave the DC before it is destroyed.
          if (oldPen) dc->SelectObject(oldPen);
          dc->SetROP2(oldRop);
          EndPaintDC(dc);
        }
        m_dragCur = POINT{x, y};
      }
      // The new-listing and forum icons explain themselves.
      const bool newListing = nameStartsN && In(m_buttonRects[25], x, y), forum = In(m_buttonRects[21], x, y);
      if ((newListing || forum) && owner) {
        if (!m_tip) {
          m_tip = std::make_unique<CTipCtrl>();
          m_tip->Create(owner, 1);
        }
        const RECT& ur = m_buttonRects[newListing ? 25 : 21];
        RECT r{rect.left + ur.left, rect.top + ur.top, rect.left + ur.right, rect.top + ur.bottom};
        m_tip->AddToolAndActivate(owner, newListing ? "点击切换分时图中轴方式(昨收盘/今开盘)" : "点击打开苇航股吧", &r, 208);
      }
      bool hand = g_BroadcastMode != 0 && In(m_buttonRects[22], x, y);
      if (IsTradingOnline() && (In(m_buttonRects[23], x, y) || In(m_buttonRects[24], x, y))) hand = true;
      for (int i = 0; i < 20 && !hand; ++i) hand = In(m_buttonRects[i], x, y);
      if (In(m_brokerButtonRect, x, y)) hand = true;
      SetCursor(LoadCursor(hand ? IDC_HAND : IDC_ARROW));
      return 1;
    }
    case WM_LBUTTONDOWN: {
      if (In(m_buttonRects[20], x, y)) {
        if (owner) owner->SendMessage(WM_COMMAND, 4021, 0);
        return CUnit::ProcessMsg(message, wParam, lParam);
      }
      if (g_BroadcastMode != 0 && In(m_buttonRects[22], x, y)) {
        ShowBroadcast();
        return CUnit::ProcessMsg(message, wParam, lParam);
      }
      if (nameStartsN && In(m_buttonRects[25], x, y)) {
        m_centreOnOpen = m_centreOnOpen ? 0 : 1;
        // The new middle must be known before the records and ranges are rebuilt from it, and
        // Paint comes last. For style 1 the indicator layer is given the records again, as
        // BuildCalcRecords has just changed them.
        UpdateAxisMiddle();
        if (style == 1) {
          BuildCalcRecords();
          m_indLayer.SetData(m_calcRecords.data(), m_calcCount, security);
        }
        RecalcRanges();
        Paint();
        return CUnit::ProcessMsg(message, wParam, lParam);
      }
      if (IsTradingOnline() && In(m_buttonRects[23], x, y)) {
        OnCommand(34057, 0);
        return CUnit::ProcessMsg(message, wParam, lParam);
      }
      if (IsTradingOnline() && In(m_buttonRects[24], x, y)) {
        ZstSettings().showOrderMarks = ZstSettings().showOrderMarks ? 0 : 1;
        Paint();
        return CUnit::ProcessMsg(message, wParam, lParam);
      }
      HWND main = GetMainWindowHandle();
      // Button i posts command 2301 + i, so the last one posts 2320. The click then continues with
      // the tests below instead of returning.
      for (int i = 0; i < 20; ++i)
        if (In(m_buttonRects[i], x, y) && main) PostMessage(main, WM_COMMAND, (WPARAM)(2301 + i), 0);
      if (In(m_brokerButtonRect, x, y)) {
        if (main) PostMessage(main, WM_COMMAND, 2300, 0);
        return CUnit::ProcessMsg(message, wParam, lParam);
      }
      if (In(m_buttonRects[21], x, y)) {
        if (main) PostMessage(main, WM_COMMAND, 33622, 0);
        return CUnit::ProcessMsg(message, wParam, lParam);
      }
      if (m_menuCaptionShown && x > m_plotRight && y > m_chartBottom) {
        Paint();
        CMenu menu;
        if (menu.LoadMenu(IDR_MENU_SHARED)) {
          CMenu* sub = menu.FindPopupByText(date ? "<RIGHT24>" : "<RIGHT23>");
          if (sub && date) {
            // The index overlay of a past day is the history-day window's switch: greyed elsewhere.
            if (!inDayWindow) sub->EnableMenuItem(33232, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
            else if (ZstSettings().historyIndexOverlay) sub->CheckMenuItem(33232, MF_BYCOMMAND | MF_CHECKED);
            // The multi-day sub-menu: one day to ten days.
            if (CMenu* days = sub->FindPopupByText("多日分时图")) {
              days->AppendMenu(MF_STRING, 5070, "当日分时图\tAlt+1");
              for (int d = 2; d <= 10; ++d) {
                char t[48];
                // The key is the last digit of the day count, so ten days get Alt+0. The ids run
                // on from 5070 for one day: 2 days is 5071 and 10 days is 5079.
                std::snprintf(t, sizeof t, "最近%d日\tAlt+%d", d, d % 10);
                days->AppendMenu(MF_STRING, (std::uintptr_t)(5069 + d), t);
              }
            }
          }
          if (sub) {
            const POINT p = screen(m_plotRight, m_chartBottom);
            // A past day's commands go to the view; today's to the view when
            // it takes them (the ten-level switches are the page's), else to
            // the main window.
            const HWND view = owner ? owner->GetSafeHwnd() : nullptr;
            if (view) {
              const UINT cmd = (UINT)sub->TrackPopupMenu(TPM_RIGHTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, view);
              CCmdUI probe;
              probe.m_nID = cmd;
              if (cmd) PostMessage(date || !main || probe.DoUpdate(view) ? view : main, WM_COMMAND, cmd, 0);
            }
          }
        }
        return 1;
      }
      // While online and still waiting for today's data, a click selects nothing and leaves the
      // present selection alone.
      if (g_Online && !m_todayLoaded) return 1;
      // An order is tried before a pre-set order, and picking one clears the other, so a single
      // click leaves at most one selected. A click beside both clears the selection and repaints
      // only if there was one.
      const int o = hitOrder(true);
      const int p = o < 0 ? hitPreset(true) : -1;
      if (o >= 0) {
        m_hotOrder = o;
        m_hotPreset = -1;
        Paint();
      } else if (p >= 0) {
        m_hotPreset = p;
        m_hotOrder = -1;
        Paint();
      } else if (m_hotOrder >= 0 || m_hotPreset >= 0) {
        m_hotOrder = m_hotPreset = -1;
        Paint();
      }
      return 1;
    }
    case WM_LBUTTONUP:
      return 1;
    case WM_LBUTTONDBLCLK: {
      const int mark = hitMark();
      if (mark >= 0) {
        // The flag is raised just for this call, so the message handler can tell a double click
        // from other senders of the same message.
        m_mineByUser = 1;
        ProcessMsg(UM_ZST_SHOW_MINE, (WPARAM)m_mineMarks[(size_t)mark].first, 0);
        m_mineByUser = 0;
        return 1;
      }
      if (offlineOrLoaded) {
        const int o = hitOrder(false);
        if (o >= 0) {
          const int state = GetOrderState(o);
          // States 1 and 2 are the ones OnCommand accepts for cancelling. A double click on an
          // order in another state does nothing, but is still consumed and does not switch the
          // cross-hair.
          if (state == 1 || state == 2) {
            m_hotOrder = o;
            OnCommand(34061, 0);
          }
          return 1;
        }
        const int p = hitPreset(false);
        if (p >= 0) {
          // The selection is set first because command 34056 takes its order from m_hotPreset.
          m_hotPreset = p;
          OnCommand(34056, 0);
          return 1;
        }
      }
      if (x > m_plotRight && y < m_chartBottom && !inLayout && !inDayWindow) {
        if (HWND main = GetMainWindowHandle()) PostMessage(main, WM_COMMAND, 4330, 0);
        return 1;
      }
      if (inPlot) {
        // Both flags get the same new value, the opposite of the old m_cursorOn. The position is
        // stored too, so that Paint can place the cross-hair where the click was.
        m_cursorOn = m_cursorShown = m_cursorOn ? 0 : 1;
        m_cursorX = x;
        m_cursorY = y;
        Paint();
      }
      return 1;
    }
    case WM_RBUTTONDOWN:
      // (0, 0) means that no band has been drawn; the move and button-up handlers test the sum of
      // both coordinates for this.
      m_dragCur = POINT{0, 0};
      m_dragOrigin = POINT{x, y};
      m_rightDrag = 1;
      return 1;
    case WM_RBUTTONUP: {
      const POINT sp = screen(x, y);
      const HWND view = owner ? owner->GetSafeHwnd() : nullptr;
      const HWND main = GetMainWindowHandle();
      auto track = [&](CMenu* sub, HWND target) {
        if (!sub || !target) return;
        const UINT cmd = (UINT)sub->TrackPopupMenu(kMenuFlags, sp.x, sp.y, target);
        if (!cmd) return;
        // The unit's own commands run at once, while the selection they use is still the one the
        // menu was opened for. The others are posted and handled after this handler returns.
        if (OwnCommand(cmd)) OnCommand(cmd, 0);
        else PostMessage(target, WM_COMMAND, cmd, 0);
      };
      // The chart menu: the view's commands go to the view, the rest to the
      // main window (the view is asked first, as a command is routed).
      auto trackRouted = [&](CMenu* sub) {
        if (!sub || !view) return;
        const UINT cmd = (UINT)sub->TrackPopupMenu(kMenuFlags, sp.x, sp.y, view);
        if (!cmd) return;
        if (OwnCommand(cmd)) {
          OnCommand(cmd, 0);
          return;
        }
        CCmdUI probe;
        probe.m_nID = cmd;
        const bool viewTakes = probe.DoUpdate(view) != 0;
        PostMessage(viewTakes || !main ? view : main, WM_COMMAND, cmd, 0);
      };
      const bool wasDrag = m_rightDrag != 0;
      // Cleared before a menu opens, so that moves after it do not continue the band.
      m_rightDrag = 0;
      // Needs a drawn band wider than 10 pixels: from x = 100, releasing at 111 opens the interval
      // menu, while 110 goes on as a plain right click.
      if (wasDrag && m_dragCur.x + m_dragCur.y > 0 && std::abs(m_dragCur.x - m_dragOrigin.x) > 10) {
        Paint();   // the band goes with the picture
        CMenu menu;
        if (menu.LoadMenu(IDR_MENU_CHART)) track(menu.FindPopupByText("<右键框>"), view);
        return 1;
      }
      // A chart of a past day offers the interval menu above but no order, line or chart menu.
      if (date) return 1;
      m_hotOrder = m_hotPreset = -1;
      if (offlineOrLoaded) {
        const int o = hitOrder(true);
        const int p = o < 0 ? hitPreset(true) : -1;
        if (o >= 0) m_hotOrder = o;
        if (p >= 0) m_hotPreset = p;
        if (o >= 0 || p >= 0) Paint();
      }
      if (m_hotOrder >= 0 || m_hotPreset >= 0) {
        CMenu menu;
        if (menu.LoadMenu(IDR_MENU_ORDER)) {
          // A selected pre-set order decides first, so GetOrderState is asked only when m_hotOrder
          // holds a valid index.
          const char* which = m_hotPreset >= 0 ? "<PRESET>" : (GetOrderState(m_hotOrder) == 3 ? "<FILLED>" : "<ORDER>");
          track(menu.FindPopupByText(which), main ? main : view);
        }
        return 1;
      }
      // A drawn line under the point: selected, and its own menu.
      if (style < 50 && HitTestDrawLines(x, y) >= 0) {
        m_dl.lineMovable = 0;   // the right button holds nothing
        Paint();
        CMenu menu;
        CMenu* sub = menu.LoadMenu(IDR_MENU_CHART) ? menu.FindPopupByText("<画线工具>") : nullptr;
        if (sub && view) {
          const UINT cmd = (UINT)sub->TrackPopupMenu(kMenuFlags, sp.x, sp.y, view);
          if (cmd) OnDrawLineCommand((int)cmd);
        }
        return 1;
      }
      if (IsLevel2Enabled() && m_paintStyle == 1 && y > m_volumeBottom) {
        CMenu menu;
        if (!menu.LoadMenu(IDR_MENU_SHARED)) return 1;
        CMenu* sub = menu.FindPopupByText("<RIGHT31>");
        if (!sub) return 1;
        m_indNameCount = 0;
        // Names that are empty or unknown to the calculation engine are skipped without using a
        // number. Command 35301 + k therefore matches m_indNames[k], with no gaps and at most 22
        // entries.
        for (int i = 0; i < g_OftenUseZbCount && i < 22 && m_indNameCount < 22; ++i) {
          const std::string name = g_OftenUseZb[i].substr(0, 13);
          if (name.empty() || !g_CalcInterface || !g_CalcInterface->GetIndexInfo(0, name.c_str())) continue;
          std::memset(m_indNames[m_indNameCount], 0, sizeof m_indNames[m_indNameCount]);
          std::memcpy(m_indNames[m_indNameCount], name.data(), name.size());
          sub->InsertMenu((UINT)(m_indNameCount + 2), MF_BYPOSITION | MF_STRING, (std::uintptr_t)(35301 + m_indNameCount),
                          GbkToUtf8(name).c_str());
          ++m_indNameCount;
        }
        track(sub, view);
        return 1;
      }
      CMenu menu;
      if (!menu.LoadMenu(IDR_MENU_SHARED)) return 1;
      CMenu* sub = menu.FindPopupByText(inLayout ? "<RIGHT12>" : "<RIGHT8>");
      if (!sub) return 1;
      const zst_settings& cfg = ZstSettings();
      // The code is a fixed-size field that may have no terminator, so its length is taken within
      // the array. Only codes of 5 or 6 characters get the trading entries.
      const size_t codeLen = security ? strnlen(security->code, sizeof security->code) : 0;
      if (cfg.tradingMenu && !cfg.tradeQueryOnly && security && !isIndex && (codeLen == 5 || codeLen == 6)) {
        UINT pos = 0;
        // pos counts up from 0, so the entries land above the menu's own in the order of these
        // calls; id 0 inserts a separator.
        auto add = [&](UINT id, const char* text) {
          if (id) sub->InsertMenu(pos++, MF_BYPOSITION | MF_STRING, id, text);
          else sub->InsertMenu(pos++, MF_BYPOSITION | MF_SEPARATOR);
        };
        add(5091, "闪电买入\t21");
        add(5102, "闪电卖出\t23");
        add(0, nullptr);
        if (IsTradingOnline() && cfg.showOrderMarks) {
          add(34060, "粘贴委托单");
          add(34057, "设置预埋单");
          add(0, nullptr);
          if (m_copiedOrder == -1) sub->EnableMenuItem(34060, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
        }
        add(5280, "普通买入\t221");
        add(5301, "普通卖出\t223");
        add(5322, "撤单查询\t22");
        if (cfg.relatedInfoMenu) add(5402, "相关资讯");
        add(0, nullptr);
      }
      trackRouted(sub);
      return 1;
    }
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

// ---- commands ----

namespace {

int RefuseOffline() {
  // Callers write "return RefuseOffline(), 1", which shows the message, drops the 0 and reports
  // the command as handled.
  AppMessageBox(GetMainWindowHandle(), "苇航交易系统尚未登录!不能使用此功能", MB_ICONWARNING);
  return 0;
}

bool Confirm(const std::string& text) {
  // With the setting off this counts as a yes, so the caller sends or cancels without a question.
  if (!ZstSettings().confirmChartOrders) return true;
  return AppMessageBox(GetMainWindowHandle(), text.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

LRESULT CZstUnit::OnCommand(WPARAM wParam, LPARAM) {
  const UINT id = (UINT)LOWORD(wParam);
  const zst_hooks& h = ZstHooks();
  const std::string name = security ? std::string(security->name, strnlen(security->name, sizeof security->name)) : "";
  if (id >= 4105 && id <= 4151) return OnDrawLineCommand((int)id);
  switch (id) {
    case 34056: {
      // The index may be out of date after LoadPresetOrders has rebuilt the list, so it is checked
      // against the present count before use.
      if (m_hotPreset < 0 || m_hotPreset >= m_presetCount) return 1;
      if (!IsTradingOnline() || !h.chartOrder) return RefuseOffline(), 1;
      if (g_StockTable && security) g_StockTable->GetQuote(security, &m_quote, nullptr, &m_quoteAux);
      // A copy, because the question below runs a message loop: what is sent stays what was shown,
      // even if the list is reloaded meanwhile.
      const zst_preset p = m_presetOrders[(size_t)m_hotPreset];
      const std::string price = PriceText(p.price, decimals), qty = std::to_string(p.quantity);
      if (!Confirm(std::string("确认发送此预埋单?\r\n") + (p.side == 0 ? "买入" : "卖出") + " 价格: " + price + " 数量: " + qty))
        return 1;
      // Price and quantity go out as the very texts shown in the question, so rounding cannot make
      // the two differ.
      h.chartOrder(p.side == 0 ? 0 : 1, -1, market, security, name.c_str(), price.c_str(), qty.c_str(), 1);
      return 1;
    }
    case 34057:
      if (!IsTradingOnline() || !h.chartOrder) return RefuseOffline(), 1;
      // The login check may refuse, so the pane is opened and the order form called only after it
      // has passed.
      if (h.checkLogin && !h.checkLogin(GetMainWindowHandle())) return 1;
      if (PageServices().showAuxPane) PageServices().showAuxPane(9);
      h.chartOrder(5, 0, market, security, "", "", "", 0);
      return 1;
    case 34059:
      // Remembers the index, not the order's values. Pasting reads m_orders at that time, which is
      // why 34060 checks the range again.
      if (m_hotOrder >= 0) m_copiedOrder = m_hotOrder;
      return 1;
    case 34060: {
      if (m_copiedOrder < 0 || m_copiedOrder >= m_orderCount) {
        AppMessageBox(GetMainWindowHandle(), "请先选中一个委托单,点右键选择[复制委托单],再进行粘贴", MB_ICONEXCLAMATION);
        Paint();
        return 1;
      }
      if (!IsTradingOnline() || !h.chartOrder) return RefuseOffline(), 1;
      const zst_order& o = m_orders[(size_t)m_copiedOrder];
      const std::string price = PriceText(o.price, decimals), qty = std::to_string(o.ordered);
      h.chartOrder(o.side == 0 ? 0 : 1, -1, market, security, name.c_str(), price.c_str(), qty.c_str(), 2);
      return 1;
    }
    case 34061: {
      if (m_hotOrder < 0 || m_hotOrder >= m_orderCount) return 1;
      // The state is read again here, because the command can also come from a menu opened for an
      // order whose state has changed since.
      const int state = GetOrderState(m_hotOrder);
      if (state != 1 && state != 2) return 1;   // nothing left to cancel
      if (!IsTradingOnline() || !h.cancelOrder) return RefuseOffline(), 1;
      const zst_order& o = m_orders[(size_t)m_hotOrder];
      // The contract number is a fixed-size field in GBK: it is cut at its terminator or its full
      // size, then converted for the message box.
      const std::string contract = GbkToUtf8(std::string(o.contract, strnlen(o.contract, sizeof o.contract)));
      if (!Confirm("确认撤销此委托单?\r\n合 同 号: " + contract)) return 1;
      h.cancelOrder(GetMainWindowHandle(), o);
      return 1;
    }
    default:
      Paint();
      return 1;
  }
}
