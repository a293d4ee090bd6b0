// Nuvik, the information pop-up library, as a host binds it: every entry
// point is looked up by name in libNuvik.so, so these are C functions with
// the argument lists the host calls them with. The library and the terminal
// both include this header; nothing else is shared between them.
#pragma once
#include <cstdint>

class QWidget;

extern "C" {

// The host's callbacks (I_RegisterCallBack): the data callback and the
// plug-in command callback, with the terminal's module argument lists.
typedef int (*NUVIK_DATA_CALLBACK)(const char* code, short market, short dataType, void* buf, short count,
                                   std::uint64_t time1, std::uint64_t time2, char restore, std::uint32_t stockNo);
typedef int (*NUVIK_COMMAND_CALLBACK)(const char* code, int market, void* data, int len, short command, int extra,
                                      std::intptr_t value);

// The data types the library asks for and the one command it sends.
enum : short { NUVIK_STOCK_NUMBER = 125, NUVIK_STOCK_INFO = 126, NUVIK_OPEN_SECURITY = 11 };
// The security information record of type 126: code at 0, name at 20,
// 16-bit market at 60; the buffer handed over has room for 80 bytes.
enum : int { NUVIK_INFO_SIZE = 80, NUVIK_INFO_NAME = 20, NUVIK_INFO_MARKET = 60 };

// The pop-up notice's style, passed by value (128 bytes).
#pragma pack(push, 1)
struct popup_style {
  std::uint32_t gradientFrom;   // COLORREF, left edge of the background
  std::uint32_t gradientTo;     // right edge
  std::uint32_t textBack;       // background of the text area
  std::uint32_t textColor;
  std::int16_t width, height;
  std::int16_t closeSeconds;    // 0 or less: stays until closed
  std::uint8_t icon;            // 0-4; others draw icon 0
  std::uint8_t secondLink;      // show the second link label
  char secondLinkText[104];     // NUL-terminated; empty keeps "[未知]"
};
#pragma pack(pop)
static_assert(sizeof(popup_style) == 128, "the pop-up style record is 128 bytes");

// Messages of the library's windows. The second link label posts
// UM_POPUP_SECOND_LINK to the notice's parent as a Qt event of type
// QEvent::User + UM_POPUP_SECOND_LINK.
enum : int { UM_POPUP_OPEN_DETAILS = 1280, UM_POPUP_SHOW_CONTENT = 1281, UM_JG_SHOW = 6042,
             UM_POPUP_SECOND_LINK = 10273 };

typedef int (*PFN_I_Init_Environment)(const char* homeFolder, const char* dataFolder, const char* configFile);
typedef void (*PFN_I_RegisterCallBack)(NUVIK_DATA_CALLBACK data, NUVIK_COMMAND_CALLBACK command);
typedef int (*PFN_I_HasJGData)(const char* code);
typedef void (*PFN_I_ShowJGDialog)(int stockNo);
typedef void (*PFN_I_ShowFunc)(void);
typedef int (*PFN_I_ProcessMsg)(void* unused, int type);
typedef int (*PFN_I_Exit)(void);
// parent: the host's window (a QWidget); the texts are GBK.
typedef void (*PFN_I_PopupWnd)(QWidget* parent, popup_style style, const char* title, const char* content,
                               const char* detailAddress);

}  // extern "C"
