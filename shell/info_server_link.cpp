// The information link over the quote host.
#include "shell/info_server_link.h"

#include <cstring>

#include "common/state/shell_state.h"

// Keeps the titles of five groups, a plain and a rolling list for each, and a connected mark that
// counts only while g_Online is set. SetTitles replaces a list, and Titles returns a copy of it.
// For a rolling list a change is reported once, because reading it clears the mark.
bool CInfoServerLink::IsConnected() { return m_connected && g_Online; }

bool CInfoServerLink::Connect(const std::string& address, int port) {
  if (!g_Online) return false;
  m_connected = true;
  m_address = address;
  m_port = port;
  return true;
}

void CInfoServerLink::Disconnect() { m_connected = false; }

std::vector<ext_info_title> CInfoServerLink::Titles(int group, bool rolling, bool* fresh) {
  if (fresh) *fresh = false;
  if (group < 0 || group > 4) return {};
  if (!rolling) return m_top[group];
  if (fresh) *fresh = m_rollFresh[group];
  m_rollFresh[group] = false;
  return m_roll[group];
}

void CInfoServerLink::SetTitles(int group, bool rolling, const std::vector<std::string>& titlesGbk, int date) {
  if (group < 0 || group > 4) return;
  std::vector<ext_info_title> v;
  for (const std::string& t : titlesGbk) {
    if (v.size() >= 100) break;
    // Zeroed first, so that a cut text still ends in a zero byte and equal titles compare equal in
    // the memcmp below.
    ext_info_title r{};
    r.date = date;
    std::strncpy(r.text, t.c_str(), sizeof r.text - 1);
    v.push_back(r);
  }
  std::vector<ext_info_title>& into = rolling ? m_roll[group] : m_top[group];
  const bool same = into.size() == v.size() &&
                    (v.empty() || std::memcmp(into.data(), v.data(), v.size() * sizeof(ext_info_title)) == 0);
  into = std::move(v);
  if (rolling && !same) m_rollFresh[group] = true;
}

CInfoServerLink& FrameInfoServer() {
  static CInfoServerLink link;
  return link;
}
