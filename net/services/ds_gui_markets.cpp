// The extended-market groups of the user interface and the Hong Kong broker
// seat tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
#include "net/services/ds_tables.h"
#include "platform/core/file_util.h"
#include "platform/core/profile.h"

// Keeps the market groups the user interface shows and two maps that lead from a broker seat to a
// company's names. Both come from text: the groups from numbered profile keys, the seats and
// companies from delimited lines that pass through Lines and Split. A group's ids and slot names
// are parallel arrays joined by index. A seat refers to its company by id, so FindBrokerSeat needs
// both maps filled to answer.
gui_market_group g_GuiMarkets[kMaxGuiMarketGroups];
int g_GuiMarketCount = 0;
int g_DsMustInGui = 0;
int g_BrokerSeatsLoaded = 0;

namespace {

struct broker_seat {
  std::uint16_t value;
  std::int32_t companyId;
};
struct broker_company {
  char shortName[21];
  char fullName[61];
};
std::map<std::int32_t, broker_seat> g_seats;
std::map<std::int32_t, broker_company> g_companies;

// Splits text at any of the delimiters into at most max fields (empty fields kept).
int Split(const std::string& text, const char* delims, std::string* fields, int max) {
  int n = 0;
  std::size_t start = 0;
  // Stops after max fields and drops the rest: with max 3, "7,8|9,10" gives 7, 8 and 9. Entries
  // past the returned count keep what they held, and empty text still gives one empty field.
  while (n < max) {
    std::size_t e = text.find_first_of(delims, start);
    fields[n++] = text.substr(start, e == std::string::npos ? std::string::npos : e - start);
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return n;
}

void CopyCut(char* dst, std::size_t room, const std::string& src) {
  std::memset(dst, 0, room);
  // Cuts at room - 1 bytes so that the zero fill leaves a terminator.
  std::memcpy(dst, src.data(), src.size() < room - 1 ? src.size() : room - 1);
}

// The file's lines, each cut to 255 characters, without their line ends.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t e = bytes.find('\n', start);
    std::string line = bytes.substr(start, e == std::string::npos ? std::string::npos : e - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() > 255) line.resize(255);
    out.push_back(line);
    if (e == std::string::npos) break;
    start = e + 1;
  }
  return out;
}

}  // namespace

int ReadGuiMarkets(const std::string& file) {
  std::memset(g_GuiMarkets, 0, sizeof g_GuiMarkets);
  g_GuiMarketCount = 0;
  char key[32];
  int g = 0;
  for (; g < kMaxGuiMarketGroups; ++g) {
    gui_market_group& grp = g_GuiMarkets[g];
    std::snprintf(key, sizeof key, "GUIMarket%02d", g + 1);
    char name[31] = {};
    GetPrivateProfileString("GUISet", key, "", name, sizeof name, file.c_str());
    // The first missing name ends the list, so with GUIMarket03 absent a GUIMarket04 is not read.
    if (!name[0]) break;
    CopyCut(grp.name, sizeof grp.name, name);
    std::string fields[64];
    char list[1600] = {};
    std::snprintf(key, sizeof key, "GUIMarketSet%02d", g + 1);
    GetPrivateProfileString("GUISet", key, "", list, sizeof list, file.c_str());
    int n = list[0] ? Split(list, ",", fields, 64) : 0;
    // Empty fields keep their place: "12,,14" fills slots 0 to 2 with 12, 0 and 14, which keeps
    // the names below lined up with their ids.
    for (int i = 0; i < n; ++i) grp.marketId[i] = std::atoi(fields[i].c_str());
    std::memset(list, 0, sizeof list);
    std::snprintf(key, sizeof key, "GUIMarketName%02d", g + 1);
    GetPrivateProfileString("GUISet", key, "", list, sizeof list, file.c_str());
    n = list[0] ? Split(list, ",", fields, 64) : 0;
    for (int i = 0; i < n; ++i) CopyCut(grp.marketName[i], sizeof grp.marketName[i], fields[i]);
  }
  g_GuiMarketCount = g;
  return g;
}

bool IsMarketInGuiGroups(int marketId) {
  // 0 marks an unused slot and would otherwise match a group that has one free.
  if (marketId == 0) return false;
  for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups; ++g)
    for (int i = 0; i < 64; ++i)
      if (g_GuiMarkets[g].marketId[i] == marketId) return true;
  return false;
}

void LoadBrokerSeatsFrom(const std::string& dir) {
  std::string bytes;
  if (!ReadWholeFile(dir + "brkseat.dat", &bytes)) return;
  g_seats.clear();
  std::string f[3];
  for (const std::string& line : Lines(bytes)) {
    for (auto& s : f) s.clear();
    int n = Split(line, ",|", f, 3);
    if (n < 3) continue;
    int seat = std::atoi(f[2].c_str());
    if (seat < 0) continue;
    g_seats[seat] = broker_seat{(std::uint16_t)std::atoi(f[1].c_str()), std::atoi(f[0].c_str())};
  }
  g_BrokerSeatsLoaded = 1;
  bytes.clear();
  if (!ReadWholeFile(dir + "brkcomp.dat", &bytes)) return;
  g_companies.clear();
  for (const std::string& line : Lines(bytes)) {
    // Split leaves unused fields alone, so without this a short line would take over names from
    // the line before.
    for (auto& s : f) s.clear();
    int n = Split(line, ",|", f, 3);
    // An empty line splits into one empty field that atoi turns into 0; the test keeps it from
    // becoming company 0.
    int id = (n >= 1 && !line.empty()) ? std::atoi(f[0].c_str()) : -1;
    if (id < 0) continue;
    broker_company c;
    CopyCut(c.shortName, sizeof c.shortName, f[1]);
    CopyCut(c.fullName, sizeof c.fullName, f[2]);
    g_companies[id] = c;
  }
}

int FindBrokerSeat(int seat, char* shortName, char* fullName) {
  auto s = g_seats.find(seat);
  if (s == g_seats.end()) return 0;
  auto c = g_companies.find(s->second.companyId);
  if (c == g_companies.end()) return 0;
  if (shortName) std::memcpy(shortName, c->second.shortName, sizeof c->second.shortName);
  if (fullName) std::memcpy(fullName, c->second.fullName, sizeof c->second.fullName);
  return 1;
}
