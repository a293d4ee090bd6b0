// The local caches and configuration files read back from disk, the update
// archives and the series answers, as the fuzzers and the corpus replay test
// drive them: any bytes in, no crash, no read or write out of bounds, no hang
// and no allocation the bytes alone decide.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/zip_reader.h"
#include "data/pkday_store.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "fuzz/file_readers.h"
#include "fuzz/fuzz_entries.h"
#include "libs/zeltar/zeltar_internal.h"
#include "net/group_config.h"
#include "net/series_decoders.h"

namespace fuzz {

// hq_cache\sz.tfz and sz.tik (index entries and blocks), a past day's trend
// file zst_cache\sz000001.zst and the tick sets of zst_cache\histicache.htc,
// and the marks of mark.dat.
inline void RunLocalCaches(const std::uint8_t* data, std::size_t size) {
  const ReaderWorld& world = ReaderWorld::Get();
  PutFile("hq_cache/sz.tfz", data, size);
  PutFile("hq_cache/sz.tik", data, size);
  PutFile("zst_cache/sz000001.zst", data, size);
  PutFile("zst_cache/histicache.htc", data, size);
  PutFile("mark.dat", data, size);
  static std::uint8_t block[kTrendBlockSize];
  static tick_record ticks[kTickBlockTicks + 8];
  for (const security_record* s : {world.Stock(0, "000001"), world.Stock(0, "399001"), world.Stock(1, "600000")}) {
    if (!s) continue;
    int ref = 0;
    ReadTrendCache(s, block, 0, &ref);
    ReadTickCache(s, ticks);
    int date = 0;
    if (size >= 4) std::memcpy(&date, data, 4);
    ReadTrendCache(s, block, date ? date : 20200101, &ref);
    ReadTrendCache(s, block, 20200102, nullptr);
  }
  // The tick sets: the file as it is, one set appended, read back.
  ClearHistTickIndex();
  const security_record* one = world.Stock(0, "000001");
  if (one) {
    const int count = (int)(size / sizeof(tick_record));
    ReadHistTickCache(one, 20200101, nullptr, 0);
    if (count > 0 && count <= kHistTickMaxCount && WriteHistTickCache(one, 20200101, data, count)) {
      std::vector<tick_record> back((std::size_t)count);
      ReadHistTickCache(one, 20200101, nullptr, 0);
      ReadHistTickCache(one, 20200101, back.data(), count);
      ReadHistTickCache(one, 20200101, back.data(), 1);
    }
    // A write into the today files keeps them readable.
    std::memset(block, 0x11, sizeof block);
    WriteTrendCache(one, block);
    ReadTrendCache(one, block, 0, nullptr);
    WriteTickCache(one, ticks, kTickBlockTicks + 8);
  }
  ClearHistTickIndex();
  if (g_StockTable) g_StockTable->LoadMarks();
}

// The day-statistics store of Shenzhen (vipdoc\sz\eday\szpkday.ned): the
// first 12 bytes are the header's count, directory size and block count, the
// next 6,144 the first two directory entries, the rest the first data blocks
// (at most 8); the rest of the directory is zero. Opened, read, written and
// merged into.
//
// Shanghai's file is made once and kept between runs (a valid store with no
// entries, so it is never rebuilt); Shenzhen's is made afresh each run as a
// sparse file: the bytes written where they go and the zero directory left
// as a hole, instead of writing 18 MB first.
inline void RunPkDayStore(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  static bool s_shanghai = false;
  const std::size_t block = (std::size_t)kPkDayBlockSize;
  const std::size_t dirEnd = (std::size_t)kPkDayFirstData * block;
  const std::string sz = PutFile("vipdoc/sz/eday/szpkday.ned", nullptr, 0);
  if (sz.empty()) return;
  if (!s_shanghai) {
    std::string sh(dirEnd + block, '\0');
    pkday_header h{};
    h.dir_size = kPkDayDirSize;
    h.block_count = kPkDayFirstData + 1;
    std::memcpy(sh.data(), &h, sizeof h);
    PutFile("vipdoc/sh/eday/shpkday.ned", reinterpret_cast<const std::uint8_t*>(sh.data()), sh.size());
    s_shanghai = true;
  }
  const std::size_t head = std::min<std::size_t>(size, 12);
  const std::size_t dir = std::min<std::size_t>(size - head, 2 * sizeof(pkday_entry));
  const std::size_t blocks = std::min<std::size_t>(size - head - dir, 8 * block);
  {
    const int fd = ::open(sz.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return;
    const bool ok = ::ftruncate(fd, (off_t)(dirEnd + blocks)) == 0 &&
                    (head == 0 || ::pwrite(fd, data, head, 0) == (ssize_t)head) &&
                    (dir == 0 || ::pwrite(fd, data + head, dir, (off_t)block) == (ssize_t)dir) &&
                    (blocks == 0 || ::pwrite(fd, data + head + dir, blocks, (off_t)dirEnd) == (ssize_t)blocks);
    ::close(fd);
    if (!ok) return;
  }
  CPkDayStore store;
  if (!store.Open()) return;
  static pkday_record out[kPkDayPerBlock * 8];
  for (const char* code : {"000001", "000002", "1", ""}) {
    store.ReadStock(nullptr, 0, code, 0);
    store.ReadStock(out, 0, code, kPkDayPerBlock * 8);
    store.ReadStock(out, 0, code, 1);
  }
  const int entries = store.EntryCount(0);
  // The data blocks as one day's downloaded records.
  const int n = (int)(blocks / sizeof(pkday_record));
  if (n > 0) {
    const void* bufs[1] = {data + head + dir};
    const int lens[1] = {(int)blocks};
    store.MergeRecords(0, bufs, lens, 1);
    std::vector<pkday_record> recs((std::size_t)std::min(n, 40));
    std::memcpy(recs.data(), data + head + dir, recs.size() * sizeof(pkday_record));
    if (entries > 0) store.WriteStock(0, 0, recs.data(), (int)recs.size());
  }
  store.ReadStock(out, 0, "000001", kPkDayPerBlock * 8);
}

// The trend-navigation groups (tend_std.cfg).
inline void RunGroupConfig(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  const std::string path = PutFile("tend_std.cfg", data, size);
  if (path.empty()) return;
  ReadGroupConfig(path, 1);
  for (int i = -1; i < (int)g_Groups.size() + 1 && i < 64; ++i) {
    SelectGroup(i);
    IsGroupSelected((unsigned)i);
    if (group_record* g = GetGroupItem(i)) {
      for (int c : g->children) GetGroupItem(c);
      GetGroupItem(g->parent);
    }
  }
  ClearGroupConfig();
}

// An update archive: its entries walked and read, then extracted (small
// limits) into a folder emptied afterwards; the bytes also as an entry name.
inline void RunZipReader(const std::uint8_t* data, std::size_t size) {
  ReaderWorld::Get();
  std::string norm;
  NormalizeZipEntryName(std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 512)), &norm);
  IsProgramFileName(norm);
  const std::string path = PutFile("update.zip", data, size);
  if (path.empty()) return;
  {
    CZipReader zip;
    if (zip.Open(path)) {
      static char buf[4096];
      int entries = 0;
      for (bool more = zip.GoToFirstFile(); more && entries < 64; more = zip.GoToNextFile(), ++entries) {
        zip_entry_info info;
        zip.GetCurrentFileInfo(&info);
        if (!zip.OpenCurrentFile()) continue;
        long long total = 0;
        for (long long got; total < (1 << 20) && (got = zip.ReadCurrentFile(buf, sizeof buf)) > 0;) total += got;
        zip.CloseCurrentFile();
      }
    }
  }
  const std::string dest = g_PrivatePath + "unzip/";
  zip_limits limits;
  limits.maxEntryBytes = 1 << 20;
  limits.maxTotalBytes = 4 << 20;
  limits.maxEntries = 64;
  int embwt = 0, hosts = 0;
  ExtractZip(path.c_str(), dest.c_str(), limits, &embwt, &hosts);
  std::error_code ec;
  std::filesystem::remove_all(dest, ec);
}

// The series decoders over the bytes as an answer body, from the start and
// from a few bytes in, in every mode they take.
inline void RunSeriesDecoders(const std::uint8_t* data, std::size_t size) {
  const int len = (int)std::min<std::size_t>(size, 1 << 16);
  static trend_point points[300];
  static tick_record ticks[300];
  static price_level levels[300];
  static book_snapshot books[64];
  static bar_record bars[300];
  static tick_by_tick_record tbt[300];
  static float ratios[300];
  static minute_flow_record flows[300];
  static minute_order_record orders[300];
  for (int start : {0, 1, 3}) {
    for (int flags = 0; flags < 4; ++flags) {
      const int a = flags & 1, b = (flags >> 1) & 1;
      const int decimals = flags == 3 ? 3 : 2;
      int pos = start;
      DecodeTrendPoints(data, len, points, 300, &pos, decimals, a, b);
      pos = start;
      DecodeTicks(data, len, ticks, 300, &pos, decimals, a, b);
      pos = start;
      DecodeBars(data, len, bars, 300, &pos, a, b);
      pos = start;
      DecodeRatioSeries(data, len, ratios, 300, &pos, a);
    }
    int pos = start;
    DecodePriceLevels(data, len, levels, 300, &pos, 2);
    pos = start;
    DecodeBidAskDetail(data, len, books, 64, &pos, 2);
    pos = start;
    DecodeTickByTick(data, len, tbt, 300, &pos);
    pos = start;
    DecodeForceSeries(data, len, points, 300, &pos);
    pos = start;
    DecodeTotalBidAsk(data, len, flows, 300, &pos);
    pos = start;
    DecodeOrderFlow(data, len, flows, 300, &pos);
    pos = start;
    DecodeBigOrderCause(data, len, orders, 300, &pos);
    pos = start;
    DecodeActiveTrades(data, len, orders, 300, &pos);
    pos = start;
    DecodeLhkp(data, len, orders, &pos);
    market_stats stats;
    pos = start;
    DecodeMarketStats(data, len, &stats, &pos, 2);
    pos = start;
    DecodeMarketStats(data, len, &stats, &pos, 3);
  }
}

// The formula library file with its folders (#FOLDER, #INFOLDER): read,
// written back and read again.
inline void RunFormulaLibrary(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<zeltar::LibraryEntry> entries;
  zeltar::FolderTree folders;
  std::string error;
  if (!zeltar::ParseLibrary(text, &entries, &error, &folders)) return;
  zeltar::CheckFormulaFolders(folders, entries, &error);
  const std::string again = zeltar::WriteLibrary(entries, &folders);
  std::vector<zeltar::LibraryEntry> back;
  zeltar::FolderTree backFolders;
  zeltar::ParseLibrary(again, &back, &error, &backFolders);
  zeltar::FolderTree merged;
  zeltar::MergeFolders(&merged, folders);
  zeltar::WriteFolders(merged);
}

}  // namespace fuzz
