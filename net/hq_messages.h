// Message numbers of the connections and the process-wide values that the
// connections share with the login, the main frame and the dialogs.
#pragma once
#include <atomic>
#include <cstdint>

#include "net/wire/hq_frame.h"
#include "platform/core/message.h"
#include "common/state/shell_state.h"

// wParam = connection index (0 quote, 1 extended markets), lParam 0. Sent
// synchronously from the connection's receive thread.
inline constexpr UINT UM_HQ_ANSWER = 4045;
// Posted when a connect ended: lParam = connection index, wParam 1 ok, 0 failed,
// 10 proxy not reached, 11/12/13 proxy reached (SOCKS4, SOCKS5, HTTP).
inline constexpr UINT UM_HQ_CONNECT_RESULT = 2334;
// Sent by Close of connection 0 to the main frame while g_MainFrameReady is set.
inline constexpr UINT UM_HQ_DISCONNECTED = 4044;
// Posted to the receiver of the connection's answers when an answer could not
// be read (its compressed body does not unpack, its length does not match):
// wParam = connection index, lParam = unreadable answers in a row. After
// kUnreadableAnswerLimit of them the connection is closed as a lost link.
inline constexpr UINT UM_HQ_BAD_ANSWER = 4071;
inline constexpr int kUnreadableAnswerLimit = 5;

// The values that the next CHqConnection::Send copies into the request
// header; set by the requester right before it calls a builder. UI thread.
extern unsigned short g_ReqId;
extern unsigned short g_ReqTag;
extern unsigned char g_ProtocolMode;   // starts as 1

// The answer buffers: the body (unpacked, at offset 0, the rest zero) and a
// copy of the header of the newest answer of each connection. Written by the
// connection's receive thread, read on the UI thread while it handles
// UM_HQ_ANSWER (or, for blocking tools, after the answer arrived).
extern unsigned char g_HqAnswerBuf[HQ_ANSWER_BUF_SIZE];
extern hq_answer_header g_HqAnswerHeader;
extern unsigned char g_DsAnswerBuf[HQ_ANSWER_BUF_SIZE];
extern hq_answer_header g_DsAnswerHeader;

// Byte counters of the whole process (both connections).
extern std::atomic<std::uint64_t> g_BytesIn;
extern std::atomic<std::uint64_t> g_BytesOut;

// Receivers of connection messages: g_AnswerWnd gets UM_HQ_ANSWER (the login
// dialog while it runs, then the main frame; null from the frame's close on);
// g_ConnectDlg is the dialog that is connecting; while g_DsConnectDlg is set
// every answer of connection 1 goes to it. g_MainFrameWnd receives
// UM_HQ_DISCONNECTED.
extern std::atomic<HWND> g_AnswerWnd;
extern std::atomic<HWND> g_ConnectDlg;
extern std::atomic<HWND> g_DsConnectDlg;
extern std::atomic<HWND> g_MainFrameWnd;

// Link state shared with the shell: the extended-market online flag and the
// reconnect states of the two connections. The quote connection's online
// flag g_Online and the frame-ready flag g_MainFrameReady are the shell's
// (common/state/shell_state.h).
extern std::atomic<int> g_DsOnline;
extern std::atomic<int> g_HqReconnectState;
extern std::atomic<int> g_DsReconnectState;
