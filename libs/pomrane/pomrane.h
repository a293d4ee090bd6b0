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
#pragma pack(push, 1)
// The colour scheme handed to the module (INFO_Scheme): the terminal's 40
// scheme colours, its three fonts and the menu colours.
struct tag_OP_Scheme_Color {
  std::uint32_t colors[40];   // COLORREF 0x00BBGGRR
};
struct tag_OP_Scheme_Font {
  struct face_entry {
    char face[40];
    std::int16_t size;
  } fonts[3];
};
struct tag_OP_Scheme_Menu {
  std::uint32_t colors[4];    // the first two: the menu background
};
// The information server the module is connected to (INFO_GetStatus).
struct info_status {
  char address[50];           // NUL-terminated
  std::uint16_t port;
  std::int32_t connected;     // 1 while connected
};
#pragma pack(pop)
static_assert(sizeof(tag_OP_Scheme_Color) == 160 && sizeof(tag_OP_Scheme_Font) == 126 &&
              sizeof(tag_OP_Scheme_Menu) == 16 && sizeof(info_status) == 56);
static_assert(sizeof(ext_ggbw_title) == 104 && offsetof(ext_ggbw_title, date) == 12 &&
              offsetof(ext_ggbw_title, text) == 24);

// What stands behind the module. A request of titles is answered with the
// titles to keep (their kind field already set by the server); the module
// then announces the answer to its notify window.
class IInfoServer {
public:
  virtual ~IInfoServer() = default;
  virtual bool IsConnected() = 0;
  // Opens the link to the information server at address:port (the host the
  // module read from its configuration; empty address: none configured).
  // False when it cannot. A server that is always there keeps its state.
  virtual bool Connect(const std::string& address, int port) { return IsConnected(); }
  virtual void Disconnect() {}
  // The newest titles of group 0..4: the rolling titles (rolling true, the
  // flag *fresh set when they changed since the last call) or the top titles.
  virtual std::vector<ext_info_title> Titles(int group, bool rolling, bool* fresh) { return {}; }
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

// The two callbacks the terminal hands to its modules: the data callback and
// the plug-in command callback.
typedef int (*INFO_CALC_DATA_IO)(const char* code, short market, short dataType, void* buf, short count,
                                 std::uint64_t time1, std::uint64_t time2, char restore, std::uint32_t stockNo);
typedef int (*INFO_PLUGIN_COMMAND)(const char* code, int market, void* data, int len, short command, int extra,
                                   std::intptr_t value);

// What the terminal told the module (INFO_RegisterCallBack, INFO_Init,
// INFO_SetLoginName, INFO_Scheme), and the order of its calls: every INFO_
// call that changes the module's state appends its name to calls.
struct info_module_state {
  INFO_CALC_DATA_IO calc = nullptr;
  INFO_PLUGIN_COMMAND command = nullptr;
  HWND frame = nullptr;
  long tradeDate = 0;
  std::string homePath, privatePath, connectCfg;
  UINT eventMessage = 0;
  int tradeModule = 0;
  int initialised = 0;
  std::string loginName;     // "name|branch" as given (GBK)
  int userLevel = 0;
  std::string recordName;
  int hasScheme = 0;
  tag_OP_Scheme_Color colors{};
  tag_OP_Scheme_Font fonts{};
  tag_OP_Scheme_Menu menu{};
  std::string hostAddress;   // the configured information host ([INFOHOST], the primary one)
  int hostPort = 0;
  std::vector<std::string> calls;
};
const info_module_state& INFO_GetModuleState();
// Forgets everything the terminal told the module (for a new start).
void INFO_ResetModuleState();

// Registers the terminal's callbacks; 1.
int INFO_RegisterCallBack(INFO_CALC_DATA_IO calc, INFO_PLUGIN_COMMAND command);
// Starts the module for the frame window: its events go to the frame as
// message (wParam the event), its answers too. connectCfg names the file
// whose [INFOHOST] section lists the information hosts (HostNum,
// IPAddress01, Port01 ..., PrimaryHost). text (may be null) is the terminal's
// message buffer, left as it is. 1; 0 without a window.
int INFO_Init(HWND frame, long tradeDate, const char* homePath, const char* privatePath, const char* connectCfg,
              char* text, UINT message, int tradeModule);
// The logged-in user: "name|branch", the user level and the login record's
// name (null texts count as empty).
void INFO_SetLoginName(const char* nameAndBranch, int userLevel, const char* recordName);
// The colour scheme of the module's pages (null records are left as they were).
void INFO_Scheme(const tag_OP_Scheme_Color* colors, const tag_OP_Scheme_Font* fonts, const tag_OP_Scheme_Menu* menu);
// Connects the information server (quiet 1: no message of the module's
// own on failure). On success event 0 (connected) is posted to the frame; 1
// when connected, 0 without a server, before INFO_Init or when it fails.
int INFO_Connect(int quiet);
// Closes the link to the information server (nothing when not connected).
void INFO_DisConnect();
// Ends the module: disconnects, forgets the frame and the last answers.
void INFO_Uninit();
// The server the module is connected to: its address and port, and whether
// it is connected; 1 when connected (out may be null), else 0 with out cleared.
int INFO_GetStatus(info_status* out);

// The rolling titles of group 0..4: at most max of them into out (room for
// max records); *fresh (may be null) 1 when the group changed since the last
// call, else 0. Returns the count; 0 without a connected server, for another
// group or without room.
short INFO_GetRollTitle(short group, short max, ext_info_title* out, short* fresh);
// The top titles of group 0..4, as INFO_GetRollTitle without the flag.
short INFO_GetTopTitle(short group, short max, ext_info_title* out);
// What the server calls when titles of a group (0..4) arrived: the
// registered message "RollInfoTitleOK" (rolling) or "TopInfoTitleOK" is
// posted to the notify window with wParam = group. Other groups: nothing.
void INFO_PostTitlesReady(int group, bool rolling);

// What the server calls when it dropped the link: "InfoDisconnect" is
// posted to the notify window (wParam and lParam 0).
void INFO_PostLinkLost();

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
