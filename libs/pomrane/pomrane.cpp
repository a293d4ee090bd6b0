// The information module's calls over the installed server.
#include "libs/pomrane/pomrane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/profile.h"

namespace {

// Relays the terminal's information calls to an installed server and holds the last answers for
// later collection. A mine request works in two steps: the asking call stores the server's answer
// and posts a message to the notify window, and the matching getter then copies records out. Diary
// entries and rolling or top titles are instead fetched from the server on every call. INFO_Init
// has to precede INFO_Connect, because it reads the host address and points both windows at the
// frame. The state is shared by all calls and no lock guards it.
IInfoServer* g_server = nullptr;
HWND g_notify = nullptr;
HWND g_eventWindow = nullptr;
UINT g_eventMessage = 0;
InfoPagePainter g_painter;
// Replaced only when a request is answered, so after a failed one the earlier titles can still be
// fetched. Installing a server or ending the module empties it; INFO_DisConnect does not.
std::vector<ext_info_title> g_lastTitles;
std::vector<stock_mine_info> g_lastCounts;
info_module_state g_state;

std::string CodeText(const char* code) {
  if (!code) return std::string();
  // Reads at most 9 bytes, so a code field without a terminator is not overrun.
  return std::string(code, strnlen(code, 9));
}

void Called(const char* name) {
  // Keeps the first 1000 names and drops later ones, which bounds the memory of a long session.
  if (g_state.calls.size() < 1000) g_state.calls.push_back(name);
}

// The primary host of [INFOHOST]: count 1..150, the primary clamped into it.
void ReadInfoHost(const std::string& file) {
  // Cleared first, so a missing file or a HostNum of 0 does not leave the host of an earlier start
  // in place.
  g_state.hostAddress.clear();
  g_state.hostPort = 0;
  if (file.empty()) return;
  const int count = ProfileGetInt("INFOHOST", "HostNum", 0, file);
  if (count <= 0) return;
  int primary = ProfileGetInt("INFOHOST", "PrimaryHost", 0, file);
  // PrimaryHost counts from 0 but the keys from 1: with HostNum 3, a value of 2 reads IPAddress03
  // and Port03, while 3 is out of range and falls back to IPAddress01.
  if (primary < 0 || primary >= std::min(count, 150)) primary = 0;
  char key[32];
  std::snprintf(key, sizeof key, "IPAddress%02d", primary + 1);
  std::string address = ProfileGetString("INFOHOST", key, "", file);
  // 48 characters and a terminator fit the 50-byte address field that INFO_GetStatus fills.
  if (address.size() > 48) address.resize(48);
  std::snprintf(key, sizeof key, "Port%02d", primary + 1);
  const int port = ProfileGetInt("INFOHOST", key, 7711, file);
  g_state.hostAddress = address;
  g_state.hostPort = port > 0 && port < 65536 ? port : 7711;
}

}  // namespace

const info_module_state& INFO_GetModuleState() { return g_state; }

void INFO_ResetModuleState() {
  // Only the recorded state goes; the installed server, the two windows, the painter and the last
  // answers stay.
  g_state = info_module_state();
}

int INFO_RegisterCallBack(INFO_CALC_DATA_IO calc, INFO_PLUGIN_COMMAND command) {
  g_state.calc = calc;
  g_state.command = command;
  Called("INFO_RegisterCallBack");
  return 1;
}

int INFO_Init(HWND frame, long tradeDate, const char* homePath, const char* privatePath, const char* connectCfg,
              char*, UINT message, int tradeModule) {
  Called("INFO_Init");
  if (!frame) return 0;
  g_state.frame = frame;
  g_state.tradeDate = tradeDate;
  g_state.homePath = homePath ? homePath : "";
  g_state.privatePath = privatePath ? privatePath : "";
  g_state.connectCfg = connectCfg ? connectCfg : "";
  g_state.eventMessage = message;
  g_state.tradeModule = tradeModule;
  g_state.initialised = 1;
  ReadInfoHost(g_state.connectCfg);
  INFO_SetEventWindow(frame, message);
  // Both windows start out as the frame, so a caller that wants another one must set it after
  // INFO_Init, and again after each further INFO_Init.
  INFO_SetNotifyWindow(frame);
  return 1;
}

void INFO_SetLoginName(const char* nameAndBranch, int userLevel, const char* recordName) {
  Called("INFO_SetLoginName");
  g_state.loginName = nameAndBranch ? std::string(nameAndBranch, strnlen(nameAndBranch, 80)) : std::string();
  g_state.userLevel = userLevel;
  g_state.recordName = recordName ? std::string(recordName, strnlen(recordName, 80)) : std::string();
}

void INFO_Scheme(const tag_OP_Scheme_Color* colors, const tag_OP_Scheme_Font* fonts, const tag_OP_Scheme_Menu* menu) {
  Called("INFO_Scheme");
  if (colors) g_state.colors = *colors;
  if (fonts) {
    g_state.fonts = *fonts;
    // A face name may fill all 40 bytes, so the last one is forced to NUL, in the module's copy
    // and not in the caller's record.
    for (auto& f : g_state.fonts.fonts) f.face[sizeof f.face - 1] = 0;
  }
  if (menu) g_state.menu = *menu;
  g_state.hasScheme = 1;
}

int INFO_Connect(int) {
  Called("INFO_Connect");
  if (!g_server || !g_state.initialised) return 0;
  // A true result from Connect is not enough: the server must also report itself connected before
  // event 0 is posted.
  if (!g_server->Connect(g_state.hostAddress, g_state.hostPort) || !g_server->IsConnected()) return 0;
  INFO_PostEvent(0);
  return 1;
}

void INFO_DisConnect() {
  Called("INFO_DisConnect");
  if (!g_server || !g_server->IsConnected()) return;
  g_server->Disconnect();
}

void INFO_Uninit() {
  Called("INFO_Uninit");
  // Disconnecting comes before the windows are forgotten, so whatever the server posts from inside
  // Disconnect still reaches them.
  if (g_server && g_server->IsConnected()) g_server->Disconnect();
  g_state.initialised = 0;
  g_state.frame = nullptr;
  g_eventWindow = nullptr;
  g_notify = nullptr;
  g_lastTitles.clear();
  g_lastCounts.clear();
}

int INFO_GetStatus(info_status* out) {
  const int on = INFO_IsConnect();
  if (out) {
    // Clearing first means that a caller sees an empty address and port 0 when there is no
    // connection.
    std::memset(out, 0, sizeof *out);
    if (on) {
      std::snprintf(out->address, sizeof out->address, "%s", g_state.hostAddress.c_str());
      out->port = (std::uint16_t)g_state.hostPort;
      out->connected = 1;
    }
  }
  return on;
}

void INFO_SetServer(IInfoServer* server) {
  g_server = server;
  g_lastTitles.clear();
  g_lastCounts.clear();
}

void INFO_SetNotifyWindow(HWND window) { g_notify = window; }

void INFO_SetEventWindow(HWND window, UINT message) {
  g_eventWindow = window;
  g_eventMessage = message;
}

void INFO_PostEvent(int event) {
  // IsWindow turns away a handle whose window has since been destroyed. The message is posted, not
  // sent, so the receiver does not run inside this call.
  if (event < 0 || event > 99 || !g_eventWindow || !g_eventMessage || !IsWindow(g_eventWindow)) return;
  PostMessage(g_eventWindow, g_eventMessage, (WPARAM)event, 0);
}

void INFO_SetPagePainter(InfoPagePainter painter) { g_painter = std::move(painter); }

int INFO_IsConnect() { return g_server && g_server->IsConnected() ? 1 : 0; }

void INFO_AskMineTitle(short market, char* code, short kind, long* from, long* to) {
  if (!code || !g_server || !g_server->IsConnected()) return;
  std::vector<ext_info_title> titles;
  if (!g_server->AskMineTitles(market, CodeText(code), kind, from ? *from : 0, to ? *to : 0, &titles)) return;
  // Texts from the server end inside their field whatever it sent.
  for (ext_info_title& t : titles) t.text[sizeof t.text - 1] = 0;
  g_lastTitles = std::move(titles);
  // The receiver must register exactly the same string, since RegisterWindowMessage gives equal
  // strings the same number.
  if (g_notify && IsWindow(g_notify)) PostMessage(g_notify, RegisterWindowMessage("SendMineMessage"), 0, 0);
}

void INFO_AskHqMineInfo(short count, const void* items7) {
  if (!items7 || count < 1 || count > 6000 || !g_server || !g_server->IsConnected()) return;
  std::vector<stock_mine_info> asked((std::size_t)count);
  const unsigned char* p = static_cast<const unsigned char*>(items7);
  for (short i = 0; i < count; ++i) {
    // Records lie 7 bytes apart without padding: for i = 2 the market is p[14] and the code p[15]
    // to p[20]. The code has no terminator on either side.
    asked[(std::size_t)i].market = p[i * 7];
    std::memcpy(asked[(std::size_t)i].code, p + i * 7 + 1, 6);
    asked[(std::size_t)i].count = 0;
  }
  std::vector<stock_mine_info> out;
  if (!g_server->AskMineCounts(asked, &out)) return;
  // The answer is held to the same 6000 records that a request may ask for.
  if (out.size() > 6000) out.resize(6000);
  g_lastCounts = std::move(out);
  if (g_notify && IsWindow(g_notify)) PostMessage(g_notify, RegisterWindowMessage("HqMineInfoMesssage"), 0, 0);
}

int INFO_GetHqMineInfo(stock_mine_info* out, int max) {
  if (!out || max <= 0) return 0;
  const int n = std::min<int>(max, (int)g_lastCounts.size());
  if (n > 0) std::memcpy(out, g_lastCounts.data(), (std::size_t)n * sizeof(stock_mine_info));
  return n;
}

int INFO_GetMineNum() { return (int)g_lastTitles.size(); }

int INFO_GetMineTitle(short count, ext_info_title* out) {
  if (!out || count <= 0) return 0;
  const int n = std::min<int>(count, (int)g_lastTitles.size());
  // A plain copy is enough, because the texts were terminated when the answer was stored. Copying
  // does not use the titles up, so they can be fetched again.
  if (n > 0) std::memcpy(out, g_lastTitles.data(), (std::size_t)n * sizeof(ext_info_title));
  return n;
}

short INFO_GetGGBWTitle(short market, char* code, ext_ggbw_title* out, short max) {
  if (!out || !code || max <= 0 || !g_server) return 0;
  // This needs an installed server but not a connected one, unlike the title requests.
  std::vector<ext_ggbw_title> entries = g_server->DiaryEntries(market, CodeText(code));
  const int n = std::min<int>(max, (int)entries.size());
  for (int i = 0; i < n; ++i) {
    out[i] = entries[(std::size_t)i];
    out[i].text[sizeof out[i].text - 1] = 0;
  }
  return (short)n;
}

int INFO_ShowFunc(HWND window, short page, short, long, short market, char* code, short count,
                  ext_info_title* titles, ext_ggbw_title* entries, short selected, short) {
  if (!g_server || !window) return 0;
  if (g_server->ShowPage(window, page, market, CodeText(code), count, titles, entries, selected)) return 1;
  if (!g_painter) return 0;
  info_page p;
  p.page = page;
  p.market = market;
  p.code = CodeText(code);
  // A negative count becomes 0, which keeps the ranges copied below valid.
  const int n = count > 0 ? count : 0;
  if (titles && page != 3) p.titles.assign(titles, titles + n);
  if (entries && page == 3) p.entries.assign(entries, entries + n);
  for (ext_info_title& t : p.titles) t.text[sizeof t.text - 1] = 0;
  for (ext_ggbw_title& e : p.entries) e.text[sizeof e.text - 1] = 0;
  // At most one of the two lists is filled, so the sum is the length of the list shown: with 5
  // titles, 0 to 4 are kept and 5 becomes -1.
  p.selected = selected >= 0 && selected < (int)p.titles.size() + (int)p.entries.size() ? selected : -1;
  return g_painter(window, p) ? 1 : 0;
}

namespace {

short CopyTitles(short group, short max, ext_info_title* out, bool rolling, short* fresh) {
  // Written before the checks, so a refused call reports 0 and not whatever the caller's variable
  // held.
  if (fresh) *fresh = 0;
  if (!out || max <= 0 || group < 0 || group > 4 || !g_server || !g_server->IsConnected()) return 0;
  bool isFresh = false;
  std::vector<ext_info_title> titles = g_server->Titles(group, rolling, &isFresh);
  const int n = std::min<int>(max, (int)titles.size());
  for (int i = 0; i < n; ++i) {
    out[i] = titles[(std::size_t)i];
    out[i].text[sizeof out[i].text - 1] = 0;
  }
  if (fresh) *fresh = isFresh ? 1 : 0;
  return (short)n;
}

}  // namespace

short INFO_GetRollTitle(short group, short max, ext_info_title* out, short* fresh) {
  return CopyTitles(group, max, out, true, fresh);
}

short INFO_GetTopTitle(short group, short max, ext_info_title* out) { return CopyTitles(group, max, out, false, nullptr); }

void INFO_PostTitlesReady(int group, bool rolling) {
  if (group < 0 || group > 4 || !g_notify || !IsWindow(g_notify)) return;
  // The group travels in wParam, so the receiver knows which one to fetch with INFO_GetRollTitle
  // or INFO_GetTopTitle.
  PostMessage(g_notify, RegisterWindowMessage(rolling ? "RollInfoTitleOK" : "TopInfoTitleOK"), (WPARAM)group, 0);
}

void INFO_PostLinkLost() {
  if (g_notify && IsWindow(g_notify)) PostMessage(g_notify, RegisterWindowMessage("InfoDisconnect"), 0, 0);
}
