// Pomrane, the information module: the connection to the information
// server, the information-mine titles and diary entries of a security, and
// the information pages drawn into a window the caller gives. There is no
// information server on this machine: without one installed the module
// reports itself not connected and answers every list with nothing. A
// server (a test double, or a real client later) is installed with
// INFO_SetServer. The module's pages are drawn by a page painter, which its
// window part (pomrane_ui) installs. Everything here runs on the
// user-interface thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/message.h"

#pragma pack(push, 1)
// One information-mine title (156 bytes).
struct ext_info_title {
  std::int16_t icon;        // +0   0: the title has a type icon
  std::int16_t kind;        // +2   1 answers a request of kind 0, 2 one of kind 1
  char reserved4[6];        // +4
  std::int32_t date;        // +10  YYYYMMDD
  char reserved14[4];       // +14
  char text[138];           // +18  GBK, NUL-terminated
};
// One diary entry of a security (104 bytes).
struct ext_ggbw_title {
  char reserved0[12];       // +0
  std::int32_t date;        // +12  YYYYMMDD
  char reserved16[8];       // +16
  char text[80];            // +24  GBK, NUL-terminated
};
// The information-mine count of one security (8 bytes): asked with a count
// of 0, answered with the number of mines the server holds for it.
struct stock_mine_info {
  std::uint8_t market;
  char code[6];
  std::int8_t count;
};
#pragma pack(pop)
static_assert(sizeof(stock_mine_info) == 8);
static_assert(sizeof(ext_info_title) == 156 && offsetof(ext_info_title, date) == 10 &&
              offsetof(ext_info_title, text) == 18);
static_assert(sizeof(ext_ggbw_title) == 104 && offsetof(ext_ggbw_title, date) == 12 &&
              offsetof(ext_ggbw_title, text) == 24);

// What stands behind the module. A request of titles is answered with the
// titles to keep (their kind field already set by the server); the module
// then announces the answer to its notify window.
class IInfoServer {
public:
  virtual ~IInfoServer() = default;
  virtual bool IsConnected() = 0;
  // Titles of the security: kind 0 for the day range from..to, kind 1 all
  // dates. False when the server gives no answer.
  virtual bool AskMineTitles(int market, const std::string& code, int kind, long from, long to,
                             std::vector<ext_info_title>* out) = 0;
  virtual std::vector<ext_ggbw_title> DiaryEntries(int market, const std::string& code) = 0;
  // The mine counts of the asked securities; false when the server gives no answer.
  virtual bool AskMineCounts(const std::vector<stock_mine_info>& asked, std::vector<stock_mine_info>* out) {
    return false;
  }
  // Draws information page `page` into the window; false when it cannot.
  virtual bool ShowPage(HWND window, int page, int market, const std::string& code, int count,
                        const ext_info_title* titles, const ext_ggbw_title* entries, int selected) {
    return false;
  }
};

// Installs the server (not owned; null removes it and forgets the last answer).
void INFO_SetServer(IInfoServer* server);

// The window and message through which the module reports its events
// (null: nobody is told). Events: 2 the information broadcast is on and
// blinks, 3 it is off, 4 it is on and shows steadily.
void INFO_SetEventWindow(HWND window, UINT message);
// What the server calls to report an event: the message is posted with
// wParam = event, lParam 0. Events outside 0..99 are not passed on.
void INFO_PostEvent(int event);

// One page as INFO_ShowFunc was asked to show it.
struct info_page {
  int page = 0;        // 1 mine titles, 2 related information, 3 diary entries, 975 the broadcast
  int market = 0;
  std::string code;
  std::vector<ext_info_title> titles;
  std::vector<ext_ggbw_title> entries;
  int selected = -1;   // the title shown first, -1 none
};
// Draws a page into the window; false when it cannot. Null removes it.
using InfoPagePainter = std::function<bool(HWND window, const info_page& page)>;
void INFO_SetPagePainter(InfoPagePainter painter);
// The window that receives the registered message "SendMineMessage" when an
// answer of titles has arrived (null: nobody is told).
void INFO_SetNotifyWindow(HWND window);

// Nonzero while the information server is connected; 0 without a server.
int INFO_IsConnect();
// Asks for the mine titles of a security (kind 0: the dates *from..*to;
// kind 1 with zero dates: all dates). Nothing is returned at once: when the
// server answers, the titles become the last answer and "SendMineMessage"
// is posted to the notify window (wParam and lParam 0). Null code: nothing.
void INFO_AskMineTitle(short market, char* code, short kind, long* from, long* to);
// Asks for the mine counts of count securities, items being 7-byte records
// {market byte, 6-character code}. When the server answers, the counts
// become the last count answer and "HqMineInfoMesssage" is posted to the
// notify window. Null items or a count outside 1..6000: nothing.
void INFO_AskHqMineInfo(short count, const void* items7);
// Copies at most max entries of the last count answer; returns how many.
int INFO_GetHqMineInfo(stock_mine_info* out, int max);
// The number of titles of the last answer (0 when there was none).
int INFO_GetMineNum();
// Copies min(count, INFO_GetMineNum()) titles of the last answer into out
// (room for count records); returns how many were copied.
int INFO_GetMineTitle(short count, ext_info_title* out);
// Copies at most max diary entries of the security into out; returns how many.
short INFO_GetGGBWTitle(short market, char* code, ext_ggbw_title* out, short max);
// Draws information page `page` (1 mine titles, 2 related information, 3
// diary entries, 975 the information broadcast) of the security into the
// window: the server draws it, else the page painter with the given titles
// (count of them; a null block counts none) or entries. Returns 1 when
// something was drawn, 0 without a server, a window or a painter.
int INFO_ShowFunc(HWND window, short page, short reserved1, long reserved2, short market, char* code, short count,
                  ext_info_title* titles, ext_ggbw_title* entries, short selected, short reserved3);
