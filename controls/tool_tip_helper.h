// CToolTipHelper: the program's tips over the symbols of text marks. Views
// register the screen areas where they drew a mark's symbol (with the
// security it belongs to); a mouse resting over one shows the mark's text
// in a two-part tip. g_MarkTips exists while the main frame does.
// UI thread only.
#pragma once
#include <string>
#include <vector>

#include "controls/tip_ctrl.h"

struct security_record;

// The text of a security's text mark (empty: none). The stock marks install it.
using StockMarkTextFn = std::string (*)(const security_record* security);
void SetStockMarkTextSource(StockMarkTextFn source);
std::string GetStockMarkText(const security_record* security);

class CToolTipHelper {
public:
  explicit CToolTipHelper(CWnd* owner);
  virtual ~CToolTipHelper();
  CToolTipHelper(const CToolTipHelper&) = delete;
  CToolTipHelper& operator=(const CToolTipHelper&) = delete;

  // 0 without an owner or when the tip cannot be made: an always-showing tip,
  // inactive, maximum width 440, two-part style, initial delay 500 ms, the
  // owner as a tool with an empty text.
  BOOL Create();
  BOOL AddTool(CWnd* wnd, const char* textUtf8, const RECT* rect, UINT id) { return m_tip.AddTool(wnd, textUtf8, rect, id); }
  void RelayEvent(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) { m_tip.RelayEvent(wnd, message, wParam, lParam); }

  // An area (client coordinates of wnd; a null window matches any) over a
  // mark of the security; a null security adds nothing.
  void AddHotArea(const RECT& r, const security_record* security, CWnd* wnd);
  // The tip follows the mouse over the areas (moves under 5 pixels on both axes are ignored).
  void OnMouseMove(POINT p, CWnd* wnd);
  // Drops every area of the window and every area without one.
  void RemoveHotAreas(CWnd* wnd);
  int GetHotAreaCount() const { return (int)m_areas.size(); }
  CTipCtrl& GetTip() { return m_tip; }

private:
  struct HotArea {
    CWnd* wnd;
    RECT rect;
    const security_record* security;
  };
  CTipCtrl m_tip;
  CWnd* m_owner;
  std::vector<HotArea> m_areas;
};

extern CToolTipHelper* g_MarkTips;
