// The top-function page.
#include "shell/top_func_view.h"

#include <QMdiSubWindow>
#include <cstdint>

#include "common/state/look_settings.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "shell/doc_templates.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"

namespace {
using PFN_ShowFunc = int (*)(void* view, int, int, int);
using PFN_ProcessMsg = std::intptr_t (*)(void* hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using PFN_GetCurrentGPInfo = int (*)(int* market, char* code);
using PFN_SetCurrentGPCode = int (*)(int market, const char* code);

// The module's entry points are held as untyped pointers. Nothing checks the cast, so the PFN type
// named at the call must match the function's real signature.
template <class F>
F Entry(void* p) {
  return reinterpret_cast<F>(p);
}
}  // namespace

CTopFuncView::CTopFuncView() : CPlaceholderView("TopFunc", kTitle) {}

CTopFuncView::~CTopFuncView() { m_destroying = true; }

// Climbs the parent widgets to the nearest MDI sub-window to set the title, since the view need
// not be its direct child.
void CTopFuncView::OnFirstUpdate() {
  OnInitialUpdate();
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      sub->setWindowTitle(QString::fromUtf8(kTitle));
      break;
    }
  if (!m_shown && g_Glimra.TopFunc_ShowFunc) {
    // Set before the call, so that a second first-update arriving while the module builds its
    // content does not start it again.
    m_shown = true;
    Entry<PFN_ShowFunc>(g_Glimra.TopFunc_ShowFunc)(this, 0, 0, 0);
  }
}

// Goes from the module's market and code through the securities table to a stock number. An empty
// code is not looked up and gives -1.
int CTopFuncView::GetModuleStock() {
  if (!g_Glimra.TopFunc_GetCurrentGPInfo || !g_StockTable) return -1;
  int market = -1;
  char code[260] = {};
  Entry<PFN_GetCurrentGPInfo>(g_Glimra.TopFunc_GetCurrentGPInfo)(&market, code);
  // Ends the text in the last byte, so the lookup stays inside the buffer even if the module
  // filled all 260 bytes.
  code[sizeof code - 1] = 0;
  security_record* s = code[0] ? g_StockTable->FindStock(code, market) : nullptr;
  return s ? g_StockTable->StockNumberOf(s) : -1;
}

int CTopFuncView::CallModule(const char* code, int market) {
  if (!g_Glimra.TopFunc_SetCurrentGPCode || !code) return 0;
  return Entry<PFN_SetCurrentGPCode>(g_Glimra.TopFunc_SetCurrentGPCode)(market, code);
}

LRESULT CTopFuncView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The module sees the message first, but its result is dropped: the switch below still decides
  // what the window returns.
  if (g_Glimra.TopFunc_ProcessMsg)
    Entry<PFN_ProcessMsg>(g_Glimra.TopFunc_ProcessMsg)(GetSafeHwnd(), message, wParam, lParam);
  switch (message) {
    // Claims the background as erased, because WM_PAINT fills the whole client area itself;
    // erasing as well would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      RECT rc;
      GetClientRect(&rc);
      dc.FillSolidRect(&rc, g_Colors[0]);
      return 0;
    }
    case UM_VIEW_COMMAND: return 1;
    case WM_SETFOCUS:
      if (IViewRegistry* reg = GetViewRegistry()) reg->SetActive(1, this);
      // Once the view is being torn down, a late focus message must not change the main frame's
      // tool bar.
      if (!m_destroying && g_MainFrame) g_MainFrame->SendMessage(UM_TOOLBAR_SET, kToolBarSet, 0);
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_DESTROY: m_destroying = true; break;
    default: break;
  }
  return CPlaceholderView::WindowProc(message, wParam, lParam);
}

// The first callback makes the view and the second runs its first update; the cast ignores a
// window of another class.
void CTopFuncView::Install() {
  SetViewFactory(
      "TopFunc", []() -> CWnd* { return new CTopFuncView(); },
      [](CWnd* v) {
        if (auto* t = dynamic_cast<CTopFuncView*>(v)) t->OnFirstUpdate();
      });
}
