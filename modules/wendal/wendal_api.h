// The trading module Wendal as the terminal binds it: every entry point is
// looked up by name in libWendal.so, so these are C functions with the
// argument lists the terminal calls them with. The module and the terminal
// both include this header; nothing else is shared between them.
#pragma once
#include <cstdint>

extern "C" {

// Callbacks the terminal hands to its modules (TC_RegisterCallBack): the data
// callback and the plug-in command callback.
typedef int (*KV_CALC_DATA_IO)(const char* code, short market, short dataType, void* buf, short count,
                               std::uint64_t time1, std::uint64_t time2, char restore, std::uint32_t stockNo);
typedef int (*KV_PLUGIN_COMMAND)(const char* code, int market, void* data, int len, short command, int extra,
                                 std::intptr_t value);

// Status bits of TC_GetJyStatus.
enum : int { TC_STATUS_LOGGED_IN = 1, TC_STATUS_LOCKED = 2, TC_STATUS_RECONNECTING = 8 };

// Size of the enciphered account block handed to TC_Login.
enum : int { TC_ACCOUNT_BLOCK_SIZE = 800, TC_TEXT_SIZE = 256 };

typedef int (*PFN_TC_Init_Environment)(void* reserved);
// loginRecord may be null before the login; returns 1 when the module is ready.
typedef int (*PFN_TC_Init_Environ)(const void* loginRecord, const char* homePath, const char* privatePath,
                                   const char* connectCfg, const char* resLibName, int reserved);
typedef int (*PFN_TC_RegisterCallBack)(KV_CALC_DATA_IO calc, KV_PLUGIN_COMMAND command);
// 0 when the trading login failed; TC_GetLoginRet then tells why.
typedef int (*PFN_TC_Login)(int a, int b, const void* accountBlock, std::intptr_t dialogValue);
// Fills buf (size bytes, NUL-terminated) with the last login failure text; returns its length.
typedef int (*PFN_TC_GetLoginRet)(char* buf, int size);
typedef int (*PFN_TC_GetJyStatus)(int a, int b, int c);
typedef int (*PFN_VI_DiZazavIz)(int direction, int second, int market, const void* security, const char* name,
                                const char* price, const char* quantity, int orderKind);
// out: capacity in *outLen, bytes written out; non-zero on success.
typedef int (*PFN_TC_DoRevuvGN)(int function, const void* in, int inLen, void* out, int* outLen, int reserved);
typedef int (*PFN_TC_CreateAll)(void* parent, int reserved);
typedef int (*PFN_TC_ArrangeWnd)(int state);
typedef int (*PFN_TC_PreTransMsg)(const void* msg);
typedef int (*PFN_TC_BeforeHideWT)(void);
typedef int (*PFN_TC_GetRightInfo)(int* userLevel, unsigned char* rights, char* text, int textSize);
typedef int (*PFN_TC_GetVersion)(char* buf, int size);
typedef int (*PFN_TC_GetClientInfo)(void* out);
typedef void* (*PFN_TC_GetDlg)(int kind);
typedef int (*PFN_TC_Uninit)(void);
typedef int (*PFN_TC_SetFeedBackMsg)(void* frame, unsigned message);
// user and password: TC_TEXT_SIZE bytes each.
typedef int (*PFN_TC_GetL2Info)(char* user, char* password);
typedef int (*PFN_TC_AfterStatusChange)(int state);
typedef int (*PFN_TC_CallExtrenURL)(const char* link);
typedef int (*PFN_TC_DoGridJy)(int market, const void* security, const char* name, const char* price,
                               const char* empty, void* localBuf, int reserved);
typedef int (*PFN_TC_GetExternRevuvCfg)(void* out);
typedef int (*PFN_TC_GetYmdData)(void* out);

}  // extern "C"
