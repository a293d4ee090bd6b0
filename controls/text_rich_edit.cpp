// The text views' rich edit.
#include "controls/text_rich_edit.h"

#include <algorithm>
#include <cctype>

#include "platform/core/menu.h"
#include "common/state/look_settings.h"

// Gives the read-only text view its look and its right-click menu. The setters only store values,
// and ApplyFont pushes the stored font and the global text-view colours into the control, so a new
// font shows only after ApplyFont runs. WindowProc opens the menu when the right button is
// released and erases the background itself in the text-view colour.
int CTextRichEdit::FontCharset(const std::string& face, bool ntFamily) {
  std::string f = face;
  for (char& c : f) c = (char)std::tolower((unsigned char)c);
  return (ntFamily && f == "system") ? ANSI_CHARSET : DEFAULT_CHARSET;
}

void CTextRichEdit::ApplyFont() {
  setUpdatesEnabled(false);
  SetFontFace(m_font.face, m_font.height);
  SetReadOnly(TRUE);
  SetDefaultColor(g_TextViewColor);
  SetBackgroundColor(g_TextViewBkColor);
  setUpdatesEnabled(true);
  Invalidate(FALSE);
}

// The menu is loaded afresh for each click, so source names appended to it cannot pile up from one
// click to the next.
void CTextRichEdit::ShowMenu(POINT client) {
  if (m_menuType < 0) return;
  CNewMenu menu;
  if (!menu.LoadMenu(kContextMenu)) return;
  CMenu* sub = menu.GetSubMenu(m_menuType);
  if (!sub) return;
  // At most three names are added, with commands 33769, 33770 and 33771 in the order of m_sources.
  if (m_menuType == 3)
    for (size_t i = 0; i < m_sources.size() && i < 3; ++i)
      sub->AppendMenu(MF_STRING, kFirstSourceCommand + (UINT)i, m_sources[i].c_str());
  // The mouse message carries client coordinates, while TrackPopupMenu expects screen coordinates.
  ClientToScreen(&client);
  HWND target = m_target;
  if (!target)
    if (auto* top = dynamic_cast<CWnd*>(window())) target = top->GetSafeHwnd();
  sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, client.x, client.y, target);
}

LRESULT CTextRichEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_RBUTTONUP:
      ShowMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      break;
    case WM_ERASEBKGND: {
      CClientDC dc(this);
      RECT c;
      GetClientRect(&c);
      dc.FillSolidRect(&c, g_TextViewBkColor);
      return 1;
    }
    default: break;
  }
  return CRichEditCtrl::WindowProc(message, wParam, lParam);
}
