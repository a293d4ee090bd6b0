// The broker-seat tracking request of the main window.
#include "shell/broker_track.h"

#include "common/app_msgbox.h"
#include "common/state/view_registry.h"
#include "net/ds_market_tables.h"
#include "net/hq_messages.h"
#include "net/services/server_state.h"
#include "platform/gui/window.h"
#include "units/panels/seat_unit.h"

int ShowBrokerTrack(HWND owner, int seat) {
  if (g_DsOnline.load() == 0) {
    AppMessageBox(owner, ("没有连接" + g_DsOemName + "，请先连接!").c_str(), MB_ICONWARNING);
    return 0;
  }
  if (!g_HkL2Perm) {
    AppMessageBox(owner, "实时港股才有经纪席位追踪功能!", MB_ICONWARNING);
    return 0;
  }
  // The tracking window's list is not part of this terminal yet: the seat is
  // followed in the seat units.
  g_TrackedSeat = seat;
  IViewRegistry* reg = GetViewRegistry();
  if (IOpenView* v = reg ? reg->GetActiveView() : nullptr)
    if (CWnd* w = CWnd::FromHandle(v->GetViewHwnd())) w->InvalidateRect(nullptr, FALSE);
  return 1;
}
