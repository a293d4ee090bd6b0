// The information module's calls over the installed server.
#include "libs/pomrane/pomrane.h"

#include <algorithm>
#include <cstring>

namespace {

IInfoServer* g_server = nullptr;
HWND g_notify = nullptr;
HWND g_eventWindow = nullptr;
UINT g_eventMessage = 0;
InfoPagePainter g_painter;
std::vector<ext_info_title> g_lastTitles;
std::vector<stock_mine_info> g_lastCounts;

std::string CodeText(const char* code) {
  if (!code) return std::string();
  return std::string(code, strnlen(code, 9));
}

}  // namespace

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
  if (g_notify && IsWindow(g_notify)) PostMessage(g_notify, RegisterWindowMessage("SendMineMessage"), 0, 0);
}

void INFO_AskHqMineInfo(short count, const void* items7) {
  if (!items7 || count < 1 || count > 6000 || !g_server || !g_server->IsConnected()) return;
  std::vector<stock_mine_info> asked((std::size_t)count);
  const unsigned char* p = static_cast<const unsigned char*>(items7);
  for (short i = 0; i < count; ++i) {
    asked[(std::size_t)i].market = p[i * 7];
    std::memcpy(asked[(std::size_t)i].code, p + i * 7 + 1, 6);
    asked[(std::size_t)i].count = 0;
  }
  std::vector<stock_mine_info> out;
  if (!g_server->AskMineCounts(asked, &out)) return;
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
  if (n > 0) std::memcpy(out, g_lastTitles.data(), (std::size_t)n * sizeof(ext_info_title));
  return n;
}

short INFO_GetGGBWTitle(short market, char* code, ext_ggbw_title* out, short max) {
  if (!out || !code || max <= 0 || !g_server) return 0;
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
  const int n = count > 0 ? count : 0;
  if (titles && page != 3) p.titles.assign(titles, titles + n);
  if (entries && page == 3) p.entries.assign(entries, entries + n);
  for (ext_info_title& t : p.titles) t.text[sizeof t.text - 1] = 0;
  for (ext_ggbw_title& e : p.entries) e.text[sizeof e.text - 1] = 0;
  p.selected = selected >= 0 && selected < (int)p.titles.size() + (int)p.entries.size() ? selected : -1;
  return g_painter(window, p) ? 1 : 0;
}
