// Host lists of every server kind (quote, information, trading, extended
// markets, premium, VIP), the single service hosts, and their readers and
// writers over connect.cfg, usercomm.ini and the protected host files.
// All functions run on the user-interface thread.
#pragma once
#include <cstdint>
#include <string>

struct proxy_settings;

constexpr int kMaxHosts = 150;

// One list of up to 150 hosts; copied whole, by value, between the dialogs
// and the globals. Texts are GBK, NUL-terminated.
struct host_list {
  std::int32_t count = 0;     // 0..150
  std::int32_t primary = 0;   // 0..count-1; -1 after clamping an empty list
  char name[kMaxHosts][50] = {};
  char address[kMaxHosts][50] = {};
  std::uint16_t port[kMaxHosts] = {};
  std::int32_t weight[kMaxHosts] = {};   // 0..100 for the speed test's ranking; 0 = none
  char extra[kMaxHosts][100] = {};       // trading lists: branch ids of the site (YYBIDS%02d)
};

extern host_list g_HqHostList;            // connect.cfg [HQHOST]
extern host_list g_DsHostList;            // connect.cfg [DSHOST]
extern host_list g_L2HostList;            // protected [L2HOST]; primary from [OTHERHOST] L2PrimaryHost
extern host_list g_VipHostList;           // qscomte.dat [VIPHOST]
extern host_list g_DsProtectedHostList;   // protected [DSHOST], for users with the "H" right

// A single service host: 48 significant characters and a port.
struct service_host {
  char address[49] = {};
  std::uint16_t port = 0;
};
// 0 the user server, 1 and 2 its backups ([USERHOST]); 3 the FHOST server.
extern service_host g_ServiceHosts[4];

// The protected host file of the edition, "kivcomte.dat" unless l2plugin.cfg
// [Version] Level2_SepcComte names another (at most 19 characters).
extern std::string g_ProtectedHostFileName;
void SetProtectedHostFileName(const std::string& name);
// The broker id used with the order-site definitions (connect.cfg [UserHost] QSID).
extern std::string g_BrokerId;

// The password of the protected host files: the settings' "ProtectedHosts"
// cipher key (common/blowfish.h), built in "glacier@hubs".
std::string GetProtectedHostPassword();

// The order-site XML reader (outside library): read 1 fills list from the
// eTrade.xml at path, read 0 writes list into it; vip 0 the ordinary sites,
// 1 the VIP ones. Returns 1 on success. Installed by the shell; without one
// the trading lists from XML read as empty and are not written.
using OrderSiteXmlFn = int (*)(const char* brokerId, const char* path, int read, int vip, host_list* list);
void SetOrderSiteXmlHandler(OrderSiteXmlFn fn);

// Fills each non-null list (and the relay part of a non-null proxy record)
// from the INI file named by file (a Windows-style path). readPrimary reads
// the primary indexes; quotesFromL2 replaces the quote list by a copy of
// g_L2HostList (primary still from [HQHOST]); tradeFromXml takes the trading
// lists from eTrade.xml of the home folder (primaries from usercomm.ini).
void ReadHostLists(host_list* hq, host_list* info, host_list* trade, host_list* vipTrade, host_list* ds,
                   proxy_settings* relays, int readPrimary, const std::string& file, int quotesFromL2,
                   int tradeFromXml);
// The reverse; null pointers and empty lists are skipped. The trading lists
// go to eTrade.xml (and their primaries to usercomm.ini), never to the INI file.
void WriteHostLists(const host_list* hq, const host_list* info, const host_list* trade, const host_list* vipTrade,
                    const host_list* ds, const proxy_settings* relays, int writePrimary, const std::string& file);

// Reads one section of a protected host file: the home folder's qscomte.dat
// (useBrokerFile), kivcomte.dbk (useBackupFile) or g_ProtectedHostFileName.
// kind 1 [VIPHOST] -> g_VipHostList, 2 [L2HOST] -> g_L2HostList, 3 [USERHOST]
// -> g_ServiceHosts[0..2], 4 [FHOST] -> g_ServiceHosts[3], 6 [DSHOST] ->
// g_DsProtectedHostList; other kinds read nothing. Returns 0 when the file
// cannot be opened (missing, damaged or wrong password), else 1.
int ReadProtectedHostLists(int kind, int useBrokerFile, int useBackupFile, const char* password);

// The start-up order of the host sources: [USERHOST] and [L2HOST] from the
// protected file (both again from kivcomte.dbk when either read failed or the
// premium list is empty), [VIPHOST] from qscomte.dat, the premium primary from
// connect.cfg [OTHERHOST] L2PrimaryHost, then the quote and extended-market
// lists of connect.cfg with their primaries.
void ReadStartupHostLists(const std::string& connectCfg);

// The primary host of connect.cfg [HQHOST] (next 0) or the one after it (next
// 1), read afresh. 1 on success; 0 when the list is empty (outputs untouched).
int GetPrimaryQuoteHost(std::string* address, int* port, int next);

// Numbered text lists: entry i (1-based) of keyPrefix%02d (or keyPrefix%d)
// occupies 30 bytes of out, which holds max * 30 bytes. A missing count or
// one outside 1..max reads max entries. Returns the count.
int ReadIniStringList(char* out, const char* keyPrefix, const char* section, const char* countKey, int max,
                      const std::string& file);
void WriteIniStringList(const char* list, const char* keyPrefix, const char* section, const char* countKey,
                        int count, const std::string& file);

// Clamps a primary index read from a file: below 0 -> 0, at or above count -> count - 1.
int ClampPrimary(int primary, int count);
