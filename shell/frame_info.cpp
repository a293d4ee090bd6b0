// The information module's events and answers at the main window.
#include "shell/frame_info.h"

#include "common/global_objects.h"
#include "libs/pomrane/pomrane.h"
#include "libs/pomrane_ui/info_page_wnd.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "platform/gui/window.h"
#include "units/zst/zst_unit.h"

int g_InfoConnectState = 0;

void InstallFrameInfo(CMainFrame* frame) {
  if (!frame) return;
  INFO_SetEventWindow(frame->GetSafeHwnd(), UM_INFO_EVENT);
  INFO_SetNotifyWindow(frame->GetSafeHwnd());
  InstallInfoPageWindows();
}

int FrameInfoMessage(CMainFrame*, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == UM_INFO_EVENT && wParam >= 2 && wParam <= 4) {
    if (result) *result = 0;
    if (!g_MainFrameReady) return 1;
    static const int kState[] = {1, 0, 2};
    g_InfoConnectState = kState[wParam - 2];
    const int was = g_BroadcastMode;
    g_BroadcastMode = g_InfoConnectState;
    // The page in front shows or hides the icon at once.
    IViewRegistry* r = GetViewRegistry();
    IOpenView* v = r ? r->GetActiveView() : nullptr;
    if (was != g_BroadcastMode && v)
      if (CWnd* w = CWnd::FromHandle(v->GetViewHwnd())) w->Invalidate(FALSE);
    return 1;
  }
  if (UM_SEND_MINE != 0 && message == UM_SEND_MINE) {
    if (result) *result = 0;
    IViewRegistry* r = GetViewRegistry();
    IOpenView* v = r ? r->GetActiveView() : nullptr;
    if (v && v->GetViewHwnd()) ::SendMessage(v->GetViewHwnd(), message, wParam, lParam);
    return 1;
  }
  return 0;
}
