// Readers of the extended-market list and trading-time files.
#include <cstring>
#include "net/services/ds_tables.h"
#include "platform/core/file_util.h"

namespace {
// Loads two binary tables of fixed-size records: the extended-market list into g_DsMarkets and the
// trading times into slots the caller owns. Both loaders take the file as one byte string and copy
// each record out before using it. Loading the markets also completes g_GuiMarkets, so
// ReadGuiMarkets has to run first when configured groups are wanted: with a group count of 0 the
// loader builds groups from the markets instead.
void CopyText(char* dst, std::size_t room, const char* src, std::size_t srcSize) {
  std::size_t n = strnlen(src, srcSize);
  if (n > room - 1) n = room - 1;
  std::memset(dst, 0, room);
  std::memcpy(dst, src, n);
}

// The groups the user interface shows, completed from the kept markets.
void BuildGuiGroupsFromMarkets() {
  const int kept = g_DsMarketCount < 16 ? g_DsMarketCount : 16;
  if (g_GuiMarketCount > 0) {
    if (g_GuiMarketCount >= 15) return;
    gui_market_group& extra = g_GuiMarkets[g_GuiMarketCount];
    std::memset(&extra, 0, sizeof extra);
    std::memcpy(extra.name, "\xC6\xE4\xCB\xFC\xC6\xB7\xD6\xD6", 8);   // "其它品种" in GBK
    int n = 0;
    // g_GuiMarketCount is raised after this loop, so IsMarketInGuiGroups still looks at the
    // earlier groups alone and not at the one being filled.
    for (int i = 0; i < kept && n < 63; ++i) {
      const ds_market_record& m = g_DsMarkets[i];
      if (IsMarketInGuiGroups(m.market_id)) continue;
      extra.marketId[n] = m.market_id;
      CopyText(extra.marketName[n], sizeof extra.marketName[n], m.long_name, sizeof m.long_name);
      ++n;
    }
    if (n > 0) ++g_GuiMarketCount;
    else std::memset(&extra, 0, sizeof extra);
    return;
  }
  std::memset(g_GuiMarkets, 0, sizeof g_GuiMarkets);
  for (int i = 0; i < kept; ++i) {
    gui_market_group& grp = g_GuiMarkets[i];
    const ds_market_record& m = g_DsMarkets[i];
    CopyText(grp.name, sizeof grp.name, m.long_name, sizeof m.long_name);
    grp.marketId[0] = m.market_id;
    CopyText(grp.marketName[0], sizeof grp.marketName[0], m.long_name, sizeof m.long_name);
  }
  g_GuiMarketCount = kept;
}
}  // namespace

int LoadDsMarketsFrom(const std::string& file) {
  g_DsMarketCount = 0;
  std::memset(g_DsMarkets, 0, sizeof g_DsMarkets);
  std::string bytes;
  if (!ReadWholeFile(file, &bytes, sizeof(ds_market_record) * kMaxDsMarkets)) return 0;
  std::size_t n = bytes.size() / sizeof(ds_market_record);
  for (std::size_t i = 0; i < n && g_DsMarketCount < kMaxDsMarkets; ++i) {
    ds_market_record m;
    std::memcpy(&m, bytes.data() + i * sizeof m, sizeof m);
    // Terminates both names, since the file may fill the fields to their last byte and later
    // lookups compare them as strings.
    m.long_name[sizeof m.long_name - 1] = 0;
    m.short_name[sizeof m.short_name - 1] = 0;
    if (m.market_id < 12 || m.long_name[0] == 0) continue;
    if (g_DsMustInGui && g_GuiMarketCount > 0 && !IsMarketInGuiGroups(m.market_id)) continue;
    g_DsMarkets[g_DsMarketCount++] = m;
  }
  BuildGuiGroupsFromMarkets();
  return 1;
}

int LoadDsTimesFrom(const std::string& file, int count, ds_time_record* slots, std::int16_t* slotOfRecord) {
  if (!slots) return 0;
  if (count > kDsTimeSlots) count = kDsTimeSlots;
  if (count < 0) count = 0;
  if (slotOfRecord)
    for (int i = 0; i < kDsTimeSlots; ++i) slotOfRecord[i] = -1;
  std::string bytes;
  if (!ReadWholeFile(file, &bytes, sizeof(ds_time_record) * (std::size_t)count)) return 0;
  int n = (int)(bytes.size() / sizeof(ds_time_record));
  for (int i = 0; i < n; ++i) {
    ds_time_record r;
    std::memcpy(&r, bytes.data() + (std::size_t)i * sizeof r, sizeof r);
    // A first close of 900 with no second open gives a second session from 900 to 900.
    if (r.open[1] == 0) {
      r.open[1] = r.close[0];
      r.close[1] = r.close[0];
    }
    auto empty = [](const ds_time_record& t) {
      return t.market_id == 0 && t.key[0] == 0 && t.key[1] == 0 && t.key[2] == 0 && t.key[3] == 0 &&
             t.day_boundary == 0;
    };
    int found = -1;
    // Matching slots are searched before empty ones, so reading a record again replaces its old
    // entry instead of adding a second. The slots are not cleared here, and of two records with
    // the same id and key the later one is kept.
    for (int s = 0; s < kDsTimeSlots && found < 0; ++s)
      if (!empty(slots[s]) && slots[s].market_id == r.market_id && std::memcmp(slots[s].key, r.key, 4) == 0)
        found = s;
    for (int s = 0; s < kDsTimeSlots && found < 0; ++s)
      if (empty(slots[s])) found = s;
    if (found < 0) continue;
    slots[found] = r;
    if (slotOfRecord) slotOfRecord[i] = (std::int16_t)found;
  }
  return 1;
}
