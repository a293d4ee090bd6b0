// What the intraday chart reaches outside its layer: the formula chooser, the keyboard state, and the
// trading module (status, the chart-order entry, the day's orders and
// pre-set orders, cancelling). The shell (or the interval statistics beside
// the chart) fills the hooks; an empty hook is what a missing module does:
// no dialog, no trading. UI thread only.
#pragma once
#include <functional>
#include <string>

#include "platform/core/message.h"
#include "units/zst/zst_unit.h"

struct zst_hooks {
  // The formula chooser preset with the current indicator: IDOK with the
  // chosen formula's name and group (default: the program's chooser dialog).
  std::function<int(const char* current, std::string* name, int* group)> selectIndicator;
  // GetKeyState (default: the platform's).
  std::function<short(int vk)> keyState;
  // The trading module. status: its status query (bit 0 logged in); hasData:
  // the module holds data; chartOrder: the chart-order entry (action 0 buy,
  // 1 sell, 5 pre-set; mode 1 send a pre-set order, 2 paste, 0 otherwise);
  // cancelOrder: hands an order to the module to cancel, 1 when it took it;
  // presets: the security's pre-set orders; checkLogin: CheckTradeLogin.
  std::function<int()> tradingStatus;
  std::function<int()> tradingHasData;
  std::function<int(int action, int second, int market, security_record* s, const char* name, const char* price,
                    const char* quantity, int mode)>
      chartOrder;
  std::function<int(HWND owner, const zst_order& order)> cancelOrder;
  std::function<int(const security_record* s, zst_preset* out, int max)> presets;
  std::function<int(HWND owner)> checkLogin;
  // The main window's information pane: the window of its page 1..3
  // (CMainFrame::GetAuxPage; null without one) and whether the pane shows.
  std::function<HWND(int which)> auxPage;
  std::function<int()> auxPaneVisible;
};
zst_hooks& ZstHooks();

// 1 when the trading module reports a login and holds data.
int IsTradingOnline();
// The account number with all but its last four characters masked ("****1234").
std::string MaskAccount(const char* account);
// The tooltip texts of an order icon and of a pre-set order icon (UTF-8,
// with "\r\n" line ends as the tip control gets them).
std::string OrderTipText(const zst_order& o, int state, int decimals);
std::string PresetTipText(const zst_preset& p, int decimals);
// The tooltip of an information-mine mark: its titles from the first one.
std::string MineTipText(const ext_info_title* titles, int count, int first, int n);
