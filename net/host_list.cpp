// Host lists: the INI sections of connect.cfg and usercomm.ini, the protected
// host files and the choice of the primary host.
#include "net/host_list.h"

#include <cstdio>
#include <cstring>

#include "common/blowfish.h"
#include "common/globals.h"
#include "libs/brenlo/kiv_ini.h"
#include "net/proxy_settings.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"

// Moves host lists between INI files, protected files, the order-site handler and fixed-size
// host_list records. The readers follow one pattern: reset the list but keep its primary, limit
// the count to 0..kMaxHosts, then load the hosts. The primary is clamped against the new count, so
// it has to be handled after the count is known. At start-up the protected files are read before
// connect.cfg, and the results stay in the globals, where ReadHostLists can later copy the premium
// list over the quote list.
host_list g_HqHostList;
host_list g_DsHostList;
host_list g_L2HostList;
host_list g_VipHostList;
host_list g_DsProtectedHostList;
service_host g_ServiceHosts[4];
std::string g_ProtectedHostFileName = "kivcomte.dat";
std::string g_BrokerId = "kiv";

namespace {

// Null until a handler is installed; both trading paths test it before calling.
OrderSiteXmlFn g_orderSiteXml = nullptr;

std::string Num02(const char* prefix, int n) {
  char key[64];
  // Two digits are a minimum width: 7 gives "Port07" and 100 gives "Port100", so all 150 hosts
  // have distinct keys.
  std::snprintf(key, sizeof key, "%s%02d", prefix, n);
  return key;
}
std::string NumD(const char* prefix, int n) {
  char key[64];
  std::snprintf(key, sizeof key, "%s%d", prefix, n);
  return key;
}

// The result bounds every loop over the fixed arrays: -5 gives 0 and 200 gives 150.
int ClampCount(int n) { return n < 1 ? 0 : (n > kMaxHosts ? kMaxHosts : n); }

int ReadInt(const char* section, const std::string& key, int def, const std::string& file) {
  return (int)GetPrivateProfileInt(section, key.c_str(), def, file.c_str());
}
// readSize includes the terminator, so a size of 48 keeps at most 47 bytes of text.
void ReadText(const char* section, const std::string& key, char* out, unsigned readSize, const std::string& file) {
  GetPrivateProfileString(section, key.c_str(), "", out, readSize, file.c_str());
}
void WriteInt(const char* section, const std::string& key, int v, const std::string& file) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  WritePrivateProfileString(section, key.c_str(), buf, file.c_str());
}
void WriteText(const char* section, const std::string& key, const char* v, const std::string& file) {
  WritePrivateProfileString(section, key.c_str(), v, file.c_str());
}

// Clears every host of the list; the primary index stays as it was.
void ClearHosts(host_list* list) {
  // A caller that passes readPrimary 0 relies on the old index surviving the reset.
  const int primary = list->primary;
  *list = host_list{};
  list->primary = primary;
}

// list->count must already be set and clamped, since it alone decides how many keys are read and
// which array slots are filled.
void ReadHosts(host_list* list, const char* section, int defaultPort, bool withBranches, const std::string& file) {
  for (int i = 0; i < list->count; ++i) {
    const int n = i + 1;
    ReadText(section, Num02("HostName", n), list->name[i], 48, file);
    ReadText(section, Num02("IPAddress", n), list->address[i], 48, file);
    list->port[i] = (std::uint16_t)ReadInt(section, Num02("Port", n), defaultPort, file);
    list->weight[i] = ReadInt(section, Num02("Weight", n), 0, file);
    if (withBranches) ReadText(section, Num02("YYBIDS", n), list->extra[i], 98, file);
  }
}

// One list of the INI file: count, (primary), hosts.
void ReadIniList(host_list* list, const char* section, int defaultPort, bool withBranches, int readPrimary,
                 const std::string& file) {
  ClearHosts(list);
  list->count = ClampCount(ReadInt(section, "HostNum", 0, file));
  // An empty list gives primary -1 here, so users of the index have to check count first.
  if (readPrimary) list->primary = ClampPrimary(ReadInt(section, "PrimaryHost", 0, file), list->count);
  ReadHosts(list, section, defaultPort, withBranches, file);
}

void WriteHosts(const host_list* list, const char* section, const std::string& file) {
  // The second test guards the arrays because this list comes from the caller and its count was
  // not clamped here. Keys of hosts beyond the count stay in the file; HostNum keeps the next read
  // from reaching them.
  for (int i = 0; i < list->count && i < kMaxHosts; ++i) {
    const int n = i + 1;
    WriteText(section, Num02("HostName", n), list->name[i], file);
    WriteText(section, Num02("IPAddress", n), list->address[i], file);
    WriteInt(section, Num02("Port", n), list->port[i], file);
    // A host without weight has no key: remove one left from an earlier weight,
    // which would otherwise come back on the next read.
    if (list->weight[i] >= 1)
      WriteInt(section, Num02("Weight", n), list->weight[i], file);
    else
      WritePrivateProfileString(section, Num02("Weight", n).c_str(), nullptr, file.c_str());
  }
}

std::string HomeFile(const char* name) { return g_HomePath + name; }
std::string UserCommIni() { return g_PrivatePath + "usercomm.ini"; }

// Without a handler the list ends up empty, and its primary becomes -1 when readPrimary is set.
// The hosts come from the XML file but the primary from usercomm.ini.
void ReadTradeFromXml(host_list* list, int vip, int readPrimary) {
  ClearHosts(list);
  if (g_orderSiteXml) {
    const std::string path = ResolvePath(HomeFile("eTrade.xml"));
    // A failing handler may have filled part of the list, so it is cleared again.
    if (!g_orderSiteXml(g_BrokerId.c_str(), path.c_str(), 1, vip, list)) ClearHosts(list);
    // The handler sets the count itself, so it is limited before anything indexes by it.
    list->count = ClampCount(list->count);
  }
  if (readPrimary)
    list->primary =
        ClampPrimary(ReadInt(vip ? "VIPWTHOST" : "WTHOST", "PrimaryHost", 0, UserCommIni()), list->count);
}

// The whole record is reset first, so settings other than the relays also return to their
// defaults. The first relay uses keys without a number, the others IP2 to IP10.
void ReadRelays(proxy_settings* s, const std::string& file) {
  *s = proxy_settings{};
  ReadText("KIVPROXY", "IP", s->relayIp[0], 49, file);
  ReadText("KIVPROXY", "Desc", s->relayDesc[0], 49, file);
  s->relayPort[0] = ReadInt("KIVPROXY", "Port", 443, file);
  for (int n = 2; n <= 10; ++n) {
    char ip[49];
    ReadText("KIVPROXY", NumD("IP", n), ip, sizeof ip, file);
    // Relays must be numbered without gaps: with IP, IP2 and IP4 present, only the first two are
    // loaded.
    if (!ip[0]) break;
    std::memcpy(s->relayIp[n - 1], ip, sizeof ip);
    ReadText("KIVPROXY", NumD("Desc", n), s->relayDesc[n - 1], 49, file);
    s->relayPort[n - 1] = ReadInt("KIVPROXY", NumD("Port", n), 443, file);
  }
}

// The caller opens and closes h. The count is clamped before the loop, as in the plain INI reader.
void ReadProtectedList(host_list* list, const char* section, int defaultPort, KIVINI_HANDLE h) {
  ClearHosts(list);
  int count = GetKIVProfileInt(section, "HostNum", 0, h);
  list->count = ClampCount(count);
  for (int i = 0; i < list->count; ++i) {
    const int n = i + 1;
    GetKIVProfileString(section, Num02("HostName", n).c_str(), "", list->name[i], 48, h);
    GetKIVProfileString(section, Num02("IPAddress", n).c_str(), "", list->address[i], 48, h);
    list->port[i] = (std::uint16_t)GetKIVProfileInt(section, Num02("Port", n).c_str(), defaultPort, h);
    list->weight[i] = GetKIVProfileInt(section, Num02("Weight", n).c_str(), 0, h);
  }
  // The files carry no primary index; one left beyond a shorter list is brought back inside it.
  if (list->count > 0 && list->primary >= list->count) list->primary = list->count - 1;
}

// The key names are parameters because the user server and its two backups share one section. A
// missing port gives 7715.
void ReadServiceHost(service_host* h, const char* section, const char* addrKey, const char* portKey,
                     KIVINI_HANDLE file) {
  *h = service_host{};
  GetKIVProfileString(section, addrKey, "", h->address, 48, file);
  h->port = (std::uint16_t)GetKIVProfileInt(section, portKey, 7715, file);
}

}  // namespace

int ClampPrimary(int primary, int count) {
  if (primary < 0) primary = 0;
  // This test comes second so that a count of 0 gives -1 whatever the input; with 5 hosts, 9
  // becomes 4.
  if (primary >= count) primary = count - 1;
  return primary;
}

void SetProtectedHostFileName(const std::string& name) {
  // An empty name restores the default, as otherwise the path would name only the home folder.
  g_ProtectedHostFileName = name.empty() ? std::string("kivcomte.dat") : name.substr(0, 19);
}

std::string GetProtectedHostPassword() { return GetCipherKey("ProtectedHosts", "glacier@hubs"); }

void SetOrderSiteXmlHandler(OrderSiteXmlFn fn) { g_orderSiteXml = fn; }

void ReadHostLists(host_list* hq, host_list* info, host_list* trade, host_list* vipTrade, host_list* ds,
                   proxy_settings* relays, int readPrimary, const std::string& file, int quotesFromL2,
                   int tradeFromXml) {
  if (hq) {
    ClearHosts(hq);
    hq->count = ClampCount(ReadInt("HQHOST", "HostNum", 0, file));
    ReadHosts(hq, "HQHOST", 7709, false, file);
    if (quotesFromL2) {
      // The assignment below copies the whole premium list, its primary included, so the quote
      // list's own index is saved and put back. g_L2HostList must have been loaded before.
      const int primary = hq->primary;
      *hq = g_L2HostList;
      hq->primary = primary;
    }
    // Clamping uses the count after a possible replacement: PrimaryHost 12 with a premium list of
    // 5 hosts becomes 4.
    if (readPrimary) hq->primary = ClampPrimary(ReadInt("HQHOST", "PrimaryHost", 0, file), hq->count);
  }
  if (info) ReadIniList(info, "INFOHOST", 7711, false, readPrimary, file);
  if (trade) {
    if (tradeFromXml)
      ReadTradeFromXml(trade, 0, readPrimary);
    else
      ReadIniList(trade, "WTHOST", 7708, true, readPrimary, file);
  }
  if (vipTrade) {
    if (tradeFromXml)
      ReadTradeFromXml(vipTrade, 1, readPrimary);
    else
      ReadIniList(vipTrade, "VIPWTHOST", 7708, false, readPrimary, file);
  }
  if (ds) ReadIniList(ds, "DSHOST", 7721, false, readPrimary, file);
  if (relays) ReadRelays(relays, file);
}

void WriteHostLists(const host_list* hq, const host_list* info, const host_list* trade, const host_list* vipTrade,
                    const host_list* ds, const proxy_settings* relays, int writePrimary, const std::string& file) {
  // An empty list writes nothing, so the hosts already in the file stay.
  if (hq && hq->count >= 1) {
    if (writePrimary) WriteInt("HQHOST", "PrimaryHost", hq->primary, file);
    WriteInt("HQHOST", "HostNum", hq->count, file);
    WriteHosts(hq, "HQHOST", file);
  }
  auto writeList = [&](const host_list* list, const char* section) {
    if (!list || list->count < 1) return;
    WriteInt(section, "HostNum", list->count, file);
    if (writePrimary) WriteInt(section, "PrimaryHost", list->primary, file);
    WriteHosts(list, section, file);
  };
  writeList(info, "INFOHOST");
  auto writeTrade = [&](const host_list* list, int vip) {
    if (!list || list->count < 1) return;
    if (g_orderSiteXml) {
      // The handler takes a non-const list, so it works on a copy and the caller's list cannot
      // change.
      host_list copy = *list;
      const std::string path = ResolvePath(HomeFile("eTrade.xml"));
      g_orderSiteXml(g_BrokerId.c_str(), path.c_str(), 0, vip, &copy);
    }
    // The primary is saved even when no handler is installed to write the hosts.
    if (writePrimary) WriteInt(vip ? "VIPWTHOST" : "WTHOST", "PrimaryHost", list->primary, UserCommIni());
  };
  writeTrade(trade, 0);
  writeTrade(vipTrade, 1);
  writeList(ds, "DSHOST");
  // Without a first address no relay key is written or removed, and the stored relays remain.
  if (relays && relays->relayIp[0][0]) {
    WriteText("KIVPROXY", "IP", relays->relayIp[0], file);
    WriteText("KIVPROXY", "Desc", relays->relayDesc[0], file);
    WriteInt("KIVPROXY", "Port", relays->relayPort[0], file);
    int n = 2;
    for (; n <= 10 && relays->relayIp[n - 1][0]; ++n) {
      WriteText("KIVPROXY", NumD("IP", n), relays->relayIp[n - 1], file);
      WriteText("KIVPROXY", NumD("Desc", n), relays->relayDesc[n - 1], file);
      WriteInt("KIVPROXY", NumD("Port", n), relays->relayPort[n - 1], file);
    }
    // The reader stops at the first missing address: remove one left from a
    // longer list so that it does not come back.
    if (n <= 10) WritePrivateProfileString("KIVPROXY", NumD("IP", n).c_str(), nullptr, file.c_str());
  }
}

// A result of 1 says only that the file was opened; an empty section or an unknown kind gives 1
// too. When the open fails, the function returns before touching any global, so earlier values
// stay. The broker file wins when both flags are set.
int ReadProtectedHostLists(int kind, int useBrokerFile, int useBackupFile, const char* password) {
  const std::string name = useBrokerFile ? "qscomte.dat" : (useBackupFile ? "kivcomte.dbk" : g_ProtectedHostFileName);
  const std::string path = ResolvePath(g_HomePath + name);
  KIVINI_HANDLE h = OpenKivIni(path.c_str(), password);
  if (!h) return 0;
  switch (kind) {
    case 1: ReadProtectedList(&g_VipHostList, "VIPHOST", 7709, h); break;
    case 2: ReadProtectedList(&g_L2HostList, "L2HOST", 7709, h); break;
    case 3:
      ReadServiceHost(&g_ServiceHosts[0], "USERHOST", "IPAddress", "Port", h);
      ReadServiceHost(&g_ServiceHosts[1], "USERHOST", "BakIPAddress", "BakPort", h);
      ReadServiceHost(&g_ServiceHosts[2], "USERHOST", "BakIPAddress2", "BakPort2", h);
      break;
    case 4: ReadServiceHost(&g_ServiceHosts[3], "FHOST", "IPAddress", "Port", h); break;
    case 6: ReadProtectedList(&g_DsProtectedHostList, "DSHOST", 7721, h); break;
    default: break;
  }
  // Each case ends in a break, so the handle is closed for every kind.
  CloseKivIni(h);
  return 1;
}

void ReadStartupHostLists(const std::string& connectCfg) {
  std::string password = GetProtectedHostPassword();
  int okUser = ReadProtectedHostLists(3, 0, 0, password.c_str());
  int okL2 = ReadProtectedHostLists(2, 0, 0, password.c_str());
  // The count is tested as well because a file that opens may still hold no premium hosts.
  if (!okUser || !okL2 || g_L2HostList.count < 1) {
    // Both sections are read again even if only one failed. If the backup does not open either,
    // whatever the first reads loaded remains.
    ReadProtectedHostLists(3, 0, 1, password.c_str());
    ReadProtectedHostLists(2, 0, 1, password.c_str());
  }
  ReadProtectedHostLists(1, 1, 0, password.c_str());
  // The protected reads are finished here; the INI reads below need no password.
  std::fill(password.begin(), password.end(), '\0');
  // Has to follow the premium reads, including the backup, because the index is clamped against
  // the count they left.
  g_L2HostList.primary = ClampPrimary(ReadInt("OTHERHOST", "L2PrimaryHost", 0, connectCfg), g_L2HostList.count);
  ReadHostLists(&g_HqHostList, nullptr, nullptr, nullptr, &g_DsHostList, nullptr, 1, connectCfg, 0, 0);
}

int GetPrimaryQuoteHost(std::string* address, int* port, int next) {
  const std::string file = HomeFile("connect.cfg");
  const int count = ClampCount(ReadInt("HQHOST", "HostNum", 0, file));
  // Leaving here also keeps the modulo below from dividing by zero.
  if (count < 1) return 0;
  int primary = ClampPrimary(ReadInt("HQHOST", "PrimaryHost", 0, file), count);
  // Wraps at the end: with 3 hosts and primary 2, next gives 0 and so reads IPAddress01. A single
  // host is its own successor, and the new index is not saved.
  if (next) primary = (primary + 1) % count;
  char addr[50];
  ReadText("HQHOST", Num02("IPAddress", primary + 1), addr, sizeof addr, file);
  if (address) *address = addr;
  if (port) *port = (std::uint16_t)ReadInt("HQHOST", Num02("Port", primary + 1), 7709, file);
  return 1;
}

int ReadIniStringList(char* out, const char* keyPrefix, const char* section, const char* countKey, int max,
                      const std::string& file) {
  if (!out || max < 1) return 0;
  int count = ReadInt(section, countKey, 0, file);
  // A missing count is read as 0 and so becomes max, which means the returned count can include
  // empty entries.
  if (count < 1 || count > max) count = max;
  for (int i = 1; i <= count; ++i) {
    char* entry = out + (i - 1) * 30;
    ReadText(section, Num02(keyPrefix, i), entry, 30, file);
    // Falls back from a key such as Name01 to Name1; from 10 on both spellings are the same.
    if (!entry[0]) ReadText(section, NumD(keyPrefix, i), entry, 30, file);
    for (int k = 0; k < 30 && entry[k]; ++k)
      if ((unsigned char)entry[k] < 32) {
        entry[k] = 0;
        break;
      }
  }
  return count;
}

void WriteIniStringList(const char* list, const char* keyPrefix, const char* section, const char* countKey,
                        int count, const std::string& file) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", count);
  WritePrivateProfileString(section, countKey, buf, file.c_str());
  // A null list writes only the count and leaves the entries in the file as they are.
  for (int i = 1; i <= count && list; ++i) {
    // The extra zero byte terminates an entry that fills all 30 bytes.
    char entry[31] = {};
    std::memcpy(entry, list + (i - 1) * 30, 30);
    WriteText(section, Num02(keyPrefix, i), entry, file);
  }
}
