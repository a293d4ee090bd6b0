// The tips over text marks.
#include "controls/tool_tip_helper.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Shows the text of a security's mark when the mouse moves over an area registered for it. Views
// add areas with AddHotArea and drop them with RemoveHotAreas; OnMouseMove searches them in the
// order they were added, gets the text from the installed source function and drives the tip.
// Areas keep plain record pointers, so the records must outlive them.
CToolTipHelper* g_MarkTips = nullptr;

namespace {
StockMarkTextFn g_markText = nullptr;
// Half of INT_MIN is far from real mouse positions, so the first move is taken, and the
// subtraction in OnMouseMove does not overflow.
POINT g_lastMouse{INT_MIN / 2, INT_MIN / 2};   // the last position a helper looked at
}  // namespace

void SetStockMarkTextSource(StockMarkTextFn source) { g_markText = source; }

std::string GetStockMarkText(const security_record* security) {
  return (g_markText && security) ? g_markText(security) : std::string();
}

CToolTipHelper::CToolTipHelper(CWnd* owner) : m_owner(owner) {}

CToolTipHelper::~CToolTipHelper() = default;

BOOL CToolTipHelper::Create() {
  if (!m_owner) return FALSE;
  if (!m_tip.Create(m_owner, 1, TTS_ALWAYSTIP)) return FALSE;
  m_tip.Activate(FALSE);
  // These values replace the width of 500 and the delay of 150 ms set by CTipCtrl::Create, so they
  // must follow it.
  m_tip.SetMaxTipWidth(440);
  m_tip.SetStyle(1);
  m_tip.SetDelayTime(TTDT_INITIAL, 500);
  m_tip.AddTool(m_owner, "", nullptr, 0);
  return TRUE;
}

void CToolTipHelper::AddHotArea(const RECT& r, const security_record* security, CWnd* wnd) {
  if (!security) return;
  m_areas.push_back(HotArea{wnd, r, security});
}

void CToolTipHelper::RemoveHotAreas(CWnd* wnd) {
  m_areas.erase(std::remove_if(m_areas.begin(), m_areas.end(),
                               [&](const HotArea& a) { return a.wnd == wnd || a.wnd == nullptr; }),
                m_areas.end());
}

void CToolTipHelper::OnMouseMove(POINT p, CWnd* wnd) {
  // From (100, 100), a move to (104, 103) is ignored and one to (105, 100) is handled. The last
  // position is shared by all helpers and windows.
  if (std::abs(p.x - g_lastMouse.x) < 5 && std::abs(p.y - g_lastMouse.y) < 5) return;
  g_lastMouse = p;
  for (const HotArea& a : m_areas) {
    if ((a.wnd && a.wnd != wnd) || !PtInRect(&a.rect, p)) continue;
    const std::string text = GetStockMarkText(a.security);
    // An area without a text does not end the search, so one beneath it can still show its own.
    if (text.empty()) continue;
    m_tip.UpdateTipText(text.c_str(), wnd, 0);
    m_tip.Activate(TRUE);
    m_tip.Update();
    return;
  }
  m_tip.UpdateTipText("", wnd, 0);
  m_tip.Update();
  m_tip.Pop();
}
