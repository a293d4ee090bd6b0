// The placeholder view: registration, lookups and its one painted title.
#include "pages/placeholder_view.h"

#include <cstring>

#include "common/draw_kit.h"
#include "common/state/look_settings.h"

// Shows a window with one line of text and keeps it listed in the open-view registry.
// OnInitialUpdate adds the view under its title, gaining the focus reports it as active, and the
// destructor takes it out again. Null names become empty strings.
CPlaceholderView::CPlaceholderView(const char* shortName, const char* title)
    : m_shortName(shortName ? shortName : ""), m_title(title ? title : "") {}

CPlaceholderView::~CPlaceholderView() {
  // A view that was never added, because OnInitialUpdate did not run or found no registry, is not
  // removed either.
  if (m_registered)
    if (IViewRegistry* reg = GetViewRegistry()) reg->RemoveView(this);
}

void CPlaceholderView::OnInitialUpdate() {
  if (IViewRegistry* reg = GetViewRegistry()) {
    reg->AddView(m_title.c_str(), this);
    m_registered = true;
  }
}

bool CPlaceholderView::IsKindOf(const char* shortName) const { return shortName && m_shortName == shortName; }

void CPlaceholderView::ActivateFrame() { ActivateViewFrame(this); }

void CPlaceholderView::CloseFrame() { CloseViewFrame(this); }

LRESULT CPlaceholderView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Answering 1 reports the background as erased; WM_PAINT fills the whole client area itself,
    // which avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT rc;
      GetClientRect(&rc);
      dc.FillSolidRect(&rc, g_Colors[0]);
      dc.SetBkMode(TRANSPARENT);
      CFont* old = g_DrawKit.SelectFont(&dc, 1);
      g_DrawKit.TextOutF(nullptr, &dc, 8, 8, g_Colors[9], "%s (%s)", m_title.c_str(), m_shortName.c_str());
      if (old) g_DrawKit.RestoreFont(&dc, old);
      return 0;
    }
    case WM_SETFOCUS:
      if (IViewRegistry* reg = GetViewRegistry()) reg->SetActive(1, this);
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
