// CMainForceMonitorDlg, the floating main-force monitor window (dialog 11008
// "主力监控精灵"): the main frame's main-force events with the tabs "全部",
// "自选" and "当前", the arrow and page keys, the wheel, a double click that
// opens the event's security. Its place is kept in user.ini [DeepWarnDlg]
// (left, top), its size in memory. On close it posts UM_MODELESS_CLOSED to
// its parent, which destroys and deletes it. UI thread only.
#pragma once
#include <functional>

#include "platform/gui/dialog.h"
#include "units/panels/bigorder_list.h"

// Told the window's handle when it opens and null when it goes (the main
// frame polls the events while it is open). Set by the shell.
extern std::function<void(HWND)> g_MonitorWindowHook;

class CMainForceMonitorDlg : public CDialog {
public:
  enum : UINT { IDD = 11008, kTimerId = 256 };
  explicit CMainForceMonitorDlg(CWnd* parent = nullptr);
  ~CMainForceMonitorDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}   // Enter does not close the window
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  monitor_list_state state;
  // The size of the last closed window (0 until one closed).
  static int s_width, s_height;

private:
  void Rebuild();
  bool OnKey(UINT vk);
};
