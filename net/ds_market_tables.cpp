// The extended-market table files and lookups.
#include "net/ds_market_tables.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/gbbq_table.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "net/ds_records.h"
#include "net/services/ds_tables.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "platform/core/path.h"

// Keeps the extended-market tables as files in the cache folder and answers lookups over the
// markets and their groups. LoadDsCaches compares the cached header with g_DsTableHeader, which
// must be filled before the call, and either keeps the files or removes them for a new fetch.
// WriteDsCodes with fresh set starts the files that the Append functions extend; without it, it
// puts the current header over the placeholder. The category lookups walk the groups in
// g_GuiMarkets, while the H-share lookup goes through the stock table.
std::string g_DsOemName = "扩展行情";
int g_HasHkResearch = 0;
std::string g_DsLoginKey = kDsDefaultLoginKey;

void ReadDsMarketConfig(const std::string& file) {
  char name[49] = {};
  // The default is in GBK like the text of the file, because the result goes through GbkToUtf8.
  // The fallback on the next line covers an entry that is present but empty.
  GetPrivateProfileString("OEM", "DSOEMName", "\xC0\xA9\xD5\xB9\xD0\xD0\xC7\xE9", name, sizeof name, file.c_str());
  g_DsOemName = name[0] ? GbkToUtf8(name) : std::string("扩展行情");
  g_DsTabFirst = (int)GetPrivateProfileInt("OEM", "DSTabFirst", 0, file.c_str());
  g_HasHkMarket = (int)GetPrivateProfileInt("OEM", "HasHKMarket", 0, file.c_str());
  g_HasHkResearch = (int)GetPrivateProfileInt("OEM", "HasHKYSInfo", 0, file.c_str());
  g_DsMustInGui = (int)GetPrivateProfileInt("OEM", "MustInGUI", 0, file.c_str());
}

void ReadDsLoginKey(const std::string& connectCfg) {
  char key[57] = {};
  // At most 56 characters are kept, the last byte being the NUL.
  GetPrivateProfileString("Other", "DsLoginKey", kDsDefaultLoginKey, key, sizeof key, connectCfg.c_str());
  g_DsLoginKey = key[0] ? std::string(key) : std::string(kDsDefaultLoginKey);
}

int g_DsCodesChanged = 0;
int g_DsTimesChanged = 0;

std::string DsCachePath(const char* name) { return g_PrivatePath + "hq_cache\\" + name; }

namespace {

// Appends bytes to a file (created when missing and allowed); false on any failure.
bool AppendTo(const std::string& winPath, const void* data, std::size_t len, bool create) {
  // Append mode creates an absent file by itself, so the check has to come first.
  if (!create && !FileExists(winPath)) return false;
  std::FILE* f = std::fopen(ResolvePath(winPath).c_str(), "ab");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, len, f) == len;
  // Closing comes first in the expression, so the file is closed even after a short write.
  // Buffered bytes may fail only at that point, hence its result counts too.
  return std::fclose(f) == 0 && ok;
}

ds_code_header ReadCachedHeader() {
  ds_code_header h{};
  std::string bytes;
  // Anything but exactly one header's worth of bytes leaves h zeroed, which LoadDsCaches treats as
  // no match.
  if (ReadWholeFile(DsCachePath("ds_code.dat"), &bytes, sizeof h) && bytes.size() == sizeof h)
    std::memcpy(&h, bytes.data(), sizeof h);
  h.server_name[10] = 0;
  return h;
}

}  // namespace

int LoadDsCaches() {
  const ds_code_header cached = ReadCachedHeader();
  // The eleventh byte stays 0 and terminates a name that fills all ten.
  char server[11] = {};
  std::memcpy(server, g_DsTableHeader.server_name, 10);
  // An absent file (or the fresh header) has no server name and never
  // matches, not even a server that sends none.
  if (cached.server_name[0] && strcasecmp(cached.server_name, server) == 0) {
    const bool codes = cached.code_version != g_DsTableHeader.code_version ||
                       cached.code_count != g_DsTableHeader.code_count;
    const bool times = cached.time_version != g_DsTableHeader.time_version ||
                       cached.time_count != g_DsTableHeader.time_count;
    g_DsCodesChanged = codes ? 1 : 0;
    g_DsTimesChanged = times ? 1 : 0;
    // Only a full match keeps the files. If just the time table differs, the codes are dropped as
    // well and both flags become 1.
    if (!codes && !times) return 1;
  }
  // Another server, or tables of another version: everything is fetched again.
  g_DsCodesChanged = g_DsTimesChanged = 1;
  for (const char* f : {"ds_code.dat", "ds_time.dat", "dshq.dat", "dshqex.dat"}) RemoveFile(DsCachePath(f));
  return 0;
}

int WriteDsCodes(int fresh) {
  const std::string file = DsCachePath("ds_code.dat");
  if (fresh) {
    // The server name stays empty, so LoadDsCaches rejects this file until the real header is
    // written, and an interrupted fetch starts over.
    ds_code_header h{};
    h.code_version = -1;
    h.time_version = -1;
    if (!WriteFileAtomic(file, std::string_view((const char*)&h, sizeof h))) return 0;
    // The time file is emptied along with it, so that appended records do not follow old ones.
    return WriteFileAtomic(DsCachePath("ds_time.dat"), std::string_view()) ? 1 : 0;
  }
  std::string bytes;
  if (!ReadWholeFile(file, &bytes, (std::size_t)256 << 20) || bytes.size() < sizeof(ds_code_header)) return 0;
  // Only the header bytes at the front are replaced; the records appended behind them stay as they
  // are.
  std::memcpy(bytes.data(), &g_DsTableHeader, sizeof g_DsTableHeader);
  return WriteFileAtomic(file, bytes) ? 1 : 0;
}

int AppendDsCodes(int count, const ds_code_record* records) {
  if (count < 0 || (count > 0 && !records)) return 0;
  if (count == 0) return FileExists(DsCachePath("ds_code.dat")) ? 1 : 0;
  // Does not create the file: records must follow a header, which WriteDsCodes puts there first.
  return AppendTo(DsCachePath("ds_code.dat"), records, (std::size_t)count * sizeof *records, false) ? 1 : 0;
}

int AppendDsTimes(int count, const ds_time_record* records) {
  if (count < 0 || (count > 0 && !records)) return 0;
  // This file starts empty, without a header, so the first append may create it.
  return AppendTo(DsCachePath("ds_time.dat"), records, (std::size_t)count * sizeof *records, true) ? 1 : 0;
}

int WriteDsMarkets(const ds_market_record* records, int count) {
  if (count < 0 || (count > 0 && !records)) return 0;
  if (count > kMaxDsMarkets) count = kMaxDsMarkets;
  return WriteFileAtomic(DsCachePath("ds_mrk.dat"),
                         std::string_view((const char*)records, (std::size_t)count * sizeof *records))
             ? 1
             : 0;
}

int LoadDsMarkets() {
  // The configured groups first: groups built from an earlier list are not configuration.
  ReadGuiMarkets(g_HomePath + DsGroupFileName());
  return LoadDsMarketsFrom(DsCachePath("ds_mrk.dat"));
}

int LoadDsTimes(int count, ds_time_record* slots, std::int16_t* slotOfRecord) {
  return LoadDsTimesFrom(DsCachePath("ds_time.dat"), count, slots, slotOfRecord);
}

int GetDsMarketIndexByOrdinal(int n) {
  if (n < 0) return -1;
  int seen = 0;
  for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups; ++g)
    for (int k = 0; k < 64; ++k) {
      const int id = g_GuiMarkets[g].marketId[k];
      if (id == 0) continue;
      // Empty slots are not counted. With ids 5, 0, 7 in the first group and 9 in the second, n =
      // 2 selects 9. An id listed in two groups counts twice.
      if (seen++ == n) return FindDsMarket(id);
    }
  return -1;
}

namespace {
// A name may fill its slot without a NUL, so at most 24 bytes are read.
std::string SlotName(const char* name) { return std::string(name, strnlen(name, 24)); }
}  // namespace

std::string GetDsCategoryName(int marketId) {
  if (marketId == 0) return "";
  for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups; ++g)
    for (int k = 0; k < 64; ++k)
      if (g_GuiMarkets[g].marketId[k] == marketId) return SlotName(g_GuiMarkets[g].marketName[k]);
  return "";
}

std::string GetDsCategoryNameByIndex(int index) {
  if (index < 0) return "";
  for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups; ++g)
    for (int k = 0; k < 64; ++k) {
      const int id = g_GuiMarkets[g].marketId[k];
      // The first slot in group order whose id resolves to this index gives the name.
      if (id != 0 && FindDsMarket(id) == index) return SlotName(g_GuiMarkets[g].marketName[k]);
    }
  return "";
}

security_record* FindLinkedHShare(const security_record* s) {
  if (!s || !g_StockTable) return nullptr;
  const int kh = GetDsMarketIdByName("KH");
  if (kh < 0) return nullptr;
  std::vector<relation_record> related(100);
  const int n = g_StockTable->GetRelatedStocks(s, related.data(), (int)related.size());
  static const char kHShare[] = "H\xB9\xC9";   // "H股" in GBK
  for (int i = 0; i < n && i < (int)related.size(); ++i) {
    const relation_record& r = related[(size_t)i];
    char code[12] = {};
    std::memcpy(code, r.code, sizeof r.code);
    code[sizeof r.code - 1] = 0;
    if (!code[0]) continue;
    const char* kind = (const char*)r.data + 17;   // record byte 30
    // sizeof takes in the terminating NUL, so all four bytes must match and a longer text that
    // merely starts this way does not.
    if (strncmp(kind, kHShare, sizeof kHShare) != 0) continue;
    // The first H-share relation decides: later ones are not tried, even if this lookup finds
    // nothing.
    return g_StockTable->FindDsStock(kh, code);
  }
  return nullptr;
}

int GetDsTradeMinuteNow(const ds_time_record* rec, int mode) {
  trading_sessions ses{};
  CopyMarketSessions(rec, &ses);
  if (mode == 1) return TotalTradeMinutes(ses);
  SYSTEMTIME t{};
  GetLocalTimeAdjusted(&t);
  int m = t.wHour * 60 + t.wMinute;
  if (rec) {
    const int mi = FindDsMarket(rec->market_id);
    const int offset = mi >= 0 ? g_DsMarkets[mi].time_offset : 0;
    // Only a positive offset shifts the clock: 10:00 is 600, and an offset of 60 makes it 540.
    if (offset > 0) m -= offset;
    m += rec->hour_offset * 60;
    // Minutes after midnight are counted on from the day before while they lie within the
    // boundary. With a boundary of 1560, minute 60 becomes 1500, but minute 180 stays, as 1620 is
    // beyond it.
    if (rec->day_boundary >= m + 1440) m += 1440;
  }
  return TradeMinuteIndex(m, ses);
}

// An unknown index gives an empty text instead of null, so callers can use the result as a string
// directly.
const char* GetWarrantStyleName(int index) {
  switch (index) {
    case 0: return "美式";
    case 1: return "百慕大式";
    case 2: return "欧式";
    default: return "";
  }
}

// Puts and bear contracts have the even indexes 0 and 2, calls and bull contracts the odd ones 1
// and 3.
const char* GetWarrantKindName(int index) {
  switch (index) {
    case 0: return "认沽";
    case 1: return "认购";
    case 2: return "熊证";
    case 3: return "牛证";
    case 4: return "其它";
    default: return "";
  }
}
