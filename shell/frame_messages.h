// Message and command numbers of the main frame: what the connections, the
// session thread, the pages and the dialogs send or post to it, and what it
// sends to them. Plain numbers, no Qt.
#pragma once
#include "common/state/sort_state.h"  // UM_QUOTE_LISTS_CHANGED
#include "net/session_thread.h"
#include "platform/core/win_types.h"

// To the main frame.
enum : UINT {
  UM_REQ_INDEX_QUOTES = 4046,   // wParam 0: the status-window indexes, 1: the fixed home indexes
  UM_RECONNECT = 6160,          // lParam 0 quote connection, 1 extended markets: the next background connect
  UM_CONNECT_DS = 6163,         // connect the extended markets (their connect dialog, mode 1)
  UM_RECONNECT_LATER = 6913,    // the server initialises today's data: reconnect in five minutes
  UM_LOCAL_DATA_CHECK = 2184,   // posted at the end of the frame's creation
  UM_TOOLBAR_SET = 5137,        // wParam: the tool bar's button set
  UM_INFO_EVENT = 6419,         // callback message of the information module
  UM_TRADE_FEEDBACK = 6752,     // callback message of the trading module
  UM_PLUGIN_COMMAND = 6434,     // work asked for by modules and plug-ins
  UM_MODELESS_CLOSED = 167,     // wParam: a modeless window of the frame that closed
};

// From the main frame to pages, windows and dialogs.
enum : UINT {
  UM_PAGE_REQUERY = 6161,       // posted to the active page: send the page's requests again
  UM_STOCK_L2_UPDATED = 2232,   // posted to every chart page: wParam = stock number with new premium records
  UM_UNIT_RESET_LIST = 137,     // posted when the monitor-event store grew or was rebuilt
  UM_RELOAD_LIST = 2132,        // sent to the active view after a full reconnect: reload its security list
  UM_LOGIN_CONNECT_FAILED = 4053,   // to the login dialog while it connects
  UM_LOGIN_TRY_NEXT_HOST = 4056,
  UM_DS_LINK_LOST = 6914,       // to the extended-market connect dialog
};

// Commands (WM_COMMAND wParam) of the frame's connection handling.
enum : UINT {
  ID_CONNECT_HQ = 33297,        // "连接行情主站": the full reconnect
  ID_DISCONNECT_HQ = 33298,     // "断开行情主站"
  ID_CLOSE_ALL_WINDOWS = 33046, // "关闭所有窗口"
  ID_CONNECT_INFO = 33305,      // connect the information server
  ID_SHOW_ROLL_INFO = 33335,    // the scrolling information bar in its own window
  ID_START_ALONG_PROGRAM = 33028,
  ID_OPEN_QE_INFO = 33027,
};

// Hot keys of the frame and the modifier bits they are registered with.
enum : UINT {
  HOTKEY_BOSS = 1001,           // hides and shows the terminal (user setting BOSSKEY)
  HOTKEY_WINDOW_SWITCH = 1002,  // the window-switch menu while Ctrl is held
  HOTKEY_MOD_ALT = 0x1, HOTKEY_MOD_CONTROL = 0x2, HOTKEY_MOD_SHIFT = 0x4,
};

// The frame's timers (WM_TIMER wParam) and their periods in milliseconds.
enum : UINT {
  TIMER_INDEX_QUOTES = 1,    // StatusRefreshTime seconds
  TIMER_MONITOR = 2,         // 4,000
  TIMER_CLOCK = 3,           // 3,000
  TIMER_SEND_KICK = 4,       // 100
  TIMER_WATCHDOG = 5,        // 20,000
  TIMER_ROLL_QUOTES = 6,     // 12,000
  TIMER_WATCH_LIST = 7,      // 5,000
  TIMER_IDLE = 8,            // 1,000
  TIMER_L2_LIST0 = 9,        // 6,000
  TIMER_L2_LIST1 = 10,       // 8,000
  TIMER_RECONNECT_ONCE = 11, // one-shot, 300,000 after UM_RECONNECT_LATER
  TIMER_RECONNECT_DELAY = 12,// one-shot: the random pause before a reconnect
  TIMER_WATCH_RETRY = 13,    // one-shot, 100: a watch-list chunk the connection did not take yet
  TIMER_INFO_RECONNECT = 14, // one-shot: the random pause before the information server is connected again
  TIMER_AUTO_HIDE = 27,      // 200
  TIMER_STRATEGY = 30,       // 5,000
  TIMER_WIZARD = 100,        // one-shot keyboard-spirit trigger
};
