// Trend and tick caches and the version maps.
#include "data/trend_cache.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"

namespace {

// Closes the file on every return path, so the functions below can leave early after any failed
// step.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr Open(const std::string& winPath, const char* mode) {
  return FilePtr(std::fopen(ResolvePath(winPath).c_str(), mode));
}

// Leaves the file position at the end; ReadAt and WriteAt seek for themselves, so they can follow
// it directly. -1 on failure, which the range checks of the callers turn down.
long long SizeOf(std::FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  return ftello(f);
}

// A short read counts as a failure, so a caller never takes a partly filled buffer for a block.
bool ReadAt(std::FILE* f, long long off, void* out, std::size_t len) {
  return fseeko(f, (off_t)off, SEEK_SET) == 0 && std::fread(out, 1, len, f) == len;
}
bool WriteAt(std::FILE* f, long long off, const void* data, std::size_t len) {
  return fseeko(f, (off_t)off, SEEK_SET) == 0 && std::fwrite(data, 1, len, f) == len;
}

bool HomeMarket(const security_record* s) { return s && (s->market == 0 || s->market == 1); }

std::string TodayFile(int market, const char* ext) {
  return g_PrivatePath + "hq_cache\\" + MarketPrefix(market) + "." + ext;
}

// The code becomes part of a file name in HistTrendFile, so path separators, a colon, ".." and
// control characters are refused. The cast to unsigned lets bytes from 0x80 up pass.
bool SafeCode(std::string_view code) {
  if (code.empty() || code.find("..") != std::string_view::npos) return false;
  for (char c : code)
    if ((unsigned char)c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// An empty result means the code can't name a file; both callers test for it before opening
// anything.
std::string HistTrendFile(const security_record* s) {
  std::string code(FieldText(s->code, sizeof s->code));
  if (!SafeCode(code)) return {};
  return g_PrivatePath + "zst_cache\\" + MarketPrefix(s->market) + code + ".zst";
}

std::string HistTickFile() { return g_PrivatePath + "zst_cache\\histicache.htc"; }

// The security's slot in the exchange's index: its position, when it lies
// among the loaded securities (local instruments are never cached).
int IndexSlot(const security_record* s) {
  if (!HomeMarket(s) || !g_StockTable) return -1;
  int p = s->position;
  // The index holds LoadedCount entries; a slot beyond them would read or overwrite block bytes as
  // if they were an entry.
  if (p < 0 || p >= g_StockTable->LoadedCount(s->market)) return -1;
  return p;
}

struct IndexEntry {
  std::uint8_t flag = 0;
  std::int32_t offset = 0;
};

// Entries are 5 bytes without padding, unlike IndexEntry in memory, so the fields are taken from
// raw bytes. Slot 3 lies at bytes 15 to 19: the flag at 15, the offset at 16.
bool ReadEntry(std::FILE* f, int slot, IndexEntry* e) {
  unsigned char raw[kTrendIndexEntry];
  if (!ReadAt(f, (long long)slot * kTrendIndexEntry, raw, sizeof raw)) return false;
  e->flag = raw[0];
  std::memcpy(&e->offset, raw + 1, 4);
  return true;
}

// Reads a block of the security from a today file; false when not cached.
bool ReadTodayBlock(const security_record* s, const char* ext, void* out, std::size_t len) {
  int slot = IndexSlot(s);
  if (slot < 0 || !out) return false;
  FilePtr f = Open(TodayFile(s->market, ext), "rb");
  if (!f) return false;
  long long size = SizeOf(f.get());
  IndexEntry e;
  if (!ReadEntry(f.get(), slot, &e) || e.flag != 1) return false;
  // Blocks start where the index ends: with 1,000 loaded securities at byte 5,000. A smaller
  // offset would point into the index itself.
  long long first = (long long)g_StockTable->LoadedCount(s->market) * kTrendIndexEntry;
  // The sum is formed in 64 bits, so a damaged large offset can't wrap round and pass. A failed
  // SizeOf (-1) fails here too.
  if (e.offset < first || e.offset + (long long)len > size) return false;
  return ReadAt(f.get(), e.offset, out, len);
}

// Opens with "r+b", which does not create a file: nothing is cached until CreateTodayCaches has
// laid down the index.
int WriteTodayBlock(const security_record* s, const char* ext, const void* block, std::size_t len) {
  int slot = IndexSlot(s);
  if (slot < 0 || !block) return 0;
  FilePtr f = Open(TodayFile(s->market, ext), "r+b");
  if (!f) return 0;
  long long size = SizeOf(f.get());
  long long first = (long long)g_StockTable->LoadedCount(s->market) * kTrendIndexEntry;
  if (size < first) return 0;   // not this list's index
  IndexEntry e;
  if (!ReadEntry(f.get(), slot, &e)) return 0;
  // The old place is reused when the whole block lies between the index and the end of the file;
  // otherwise the block is appended and the entry set anew. With 1,000 securities and an empty
  // .tfz file the first block goes to 5,000, the next to 11,240.
  bool inPlace = e.flag == 1 && e.offset >= first && e.offset + (long long)len <= size;
  long long off = inPlace ? e.offset : size;
  // The entry stores a 32-bit offset, so a block that would end beyond that range is not written.
  if (off > INT32_MAX - (long long)len) return 0;
  if (!WriteAt(f.get(), off, block, len)) return 0;
  if (!inPlace) {
    unsigned char raw[kTrendIndexEntry] = {1};
    std::int32_t o = (std::int32_t)off;
    std::memcpy(raw + 1, &o, 4);
    // The block is in before the entry points at it.
    if (std::fflush(f.get()) != 0 || !WriteAt(f.get(), (long long)slot * kTrendIndexEntry, raw, sizeof raw)) return 0;
  }
  // Buffered bytes may fail to reach the file only now, so the flush decides the result.
  return std::fflush(f.get()) == 0 ? 1 : 0;
}

// Where one day's set of ticks lies in histicache.htc: count is in ticks, offset in bytes. Stock
// -1 marks an unused entry.
struct HistTickEntry {
  std::int32_t stock = -1;
  std::int32_t date = 0;
  std::int32_t count = 0;
  std::int32_t offset = 0;
};
// A ring: g_histTickNext is the entry written next, which is the oldest one once the ring is full.
// It lives in memory alone, so sets in the file from an earlier run are not found again.
std::array<HistTickEntry, kHistTickIndexSize> g_histTicks;
int g_histTickNext = 0;

const HistTickEntry* FindHistTicks(int stock, int date) {
  // The newest set of a day wins.
  for (int k = 0; k < kHistTickIndexSize; ++k) {
    // Walks backwards from the entry written last. The added 2,000 keeps the dividend positive:
    // with g_histTickNext 0 and k 0 it is 1,999, which gives entry 999.
    const HistTickEntry& e = g_histTicks[(std::size_t)((g_histTickNext - 1 - k + 2 * kHistTickIndexSize) % kHistTickIndexSize)];
    if (e.stock == stock && e.date == date && e.stock >= 0) return &e;
  }
  return nullptr;
}

// The tick ring is keyed by this number, which holds for the current list; after a new list the
// ring has to be emptied with ClearHistTickIndex.
int StockNumber(const security_record* s) {
  if (!s || !g_StockTable) return -1;
  return g_StockTable->FindIndex(s->code, s->market);
}

}  // namespace

// For date 0 refValue is left untouched, as the today file stores no reference value. A past date
// is searched from the start of the security's own file.
int ReadTrendCache(const security_record* s, void* block, int date, int* refValue) {
  if (!s || !block) return 0;
  if (date == 0) return ReadTodayBlock(s, "tfz", block, kTrendBlockSize) ? 1 : 0;
  std::string path = HistTrendFile(s);
  if (path.empty()) return 0;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return 0;
  // The condition leaves out an incomplete record at the end, such as a broken-off append.
  for (std::size_t off = 0; off + kHistTrendRecord <= bytes.size(); off += kHistTrendRecord) {
    std::int32_t d;
    // Record layout: date at 0, reference value at 4, block at 8. The block ends at 6,248 and 260
    // zero bytes fill the record to 6,508.
    std::memcpy(&d, bytes.data() + off, 4);
    if (d != date) continue;
    if (refValue) std::memcpy(refValue, bytes.data() + off + 4, 4);
    std::memcpy(block, bytes.data() + off + 8, kTrendBlockSize);
    return 1;
  }
  return 0;
}

int ReadTickCache(const security_record* s, void* ticks) {
  if (!ReadTodayBlock(s, "tik", ticks, kTickBlockSize)) return 0;
  const tick_record* t = static_cast<const tick_record*>(ticks);
  int n = 0;
  while (n < kTickBlockTicks) {
    std::int16_t time;
    // The time is the first field of the packed record, so its two bytes are copied from the
    // record's start. WriteTickCache fills unused records with zeros, which makes time 0 the end
    // mark; a full block has none and gives 180.
    std::memcpy(&time, &t[n], 2);
    if (time == 0) break;
    ++n;
  }
  return n;
}

int ReadHistTickCache(const security_record* s, int date, void* ticks, int max) {
  int stock = StockNumber(s);
  if (stock < 0) return -1;
  const HistTickEntry* e = FindHistTicks(stock, date);
  // The same pair of results serves each kind of "not cached" below: 0 for a caller with a buffer,
  // -1 for one that asks for the count.
  if (!e) return ticks ? 0 : -1;
  // The entry must name a block that lies wholly in the file; anything else
  // is a damaged cache and counts as no cache (the day is asked again).
  if (e->count <= 0 || e->count > kHistTickMaxCount || e->offset < 0) return ticks ? 0 : -1;
  FilePtr f = Open(HistTickFile(), "rb");
  if (!f) return ticks ? 0 : -1;
  const long long size = SizeOf(f.get());
  // Computed in 64 bits, because the offset may be close to the 32-bit limit; 60,000 ticks add
  // 960,000 bytes.
  const long long end = (long long)e->offset + (long long)e->count * (long long)sizeof(tick_record);
  if (size < 0 || end > size) return ticks ? 0 : -1;
  // The count comes from the entry and the file size; the ticks themselves are not examined here,
  // so a later call with a buffer can still give 0.
  if (!ticks) return e->count;
  if (max < 1) return 0;
  const int n = e->count < max ? e->count : max;
  if (fseeko(f.get(), e->offset, SEEK_SET) != 0) return 0;
  if ((int)std::fread(ticks, sizeof(tick_record), (std::size_t)n, f.get()) != n) return 0;
  // Every tick of the block must be one a day can hold.
  const unsigned char* p = static_cast<const unsigned char*>(ticks);
  for (int i = 0; i < n; ++i) {
    tick_record t;
    std::memcpy(&t, p + (std::size_t)i * sizeof(tick_record), sizeof t);
    // Minutes of a day run from 0 to 1,439. One bad tick rejects the whole set, and the buffer is
    // zeroed so that the caller keeps none of it.
    if (t.time < 0 || t.time >= 24 * 60 || t.price < 0 || t.volume < 0) {
      std::memset(ticks, 0, (std::size_t)n * sizeof(tick_record));
      return 0;
    }
  }
  return n;
}

int WriteTrendCache(const security_record* s, const void* block) {
  return WriteTodayBlock(s, "tfz", block, kTrendBlockSize);
}

int WriteTickCache(const security_record* s, const void* ticks, int count) {
  if (!ticks || count < 0) return 0;
  // Zeros after the last tick give ReadTickCache its end mark and wipe older ticks when the block
  // is rewritten in place. With 3 ticks the fourth has time 0; a count of 0 stores an empty block.
  unsigned char block[kTickBlockSize] = {};
  int n = count < kTickBlockTicks ? count : kTickBlockTicks;
  std::memcpy(block, ticks, (std::size_t)n * sizeof(tick_record));
  return WriteTodayBlock(s, "tik", block, sizeof block);
}

int WriteHistTrendCache(const security_record* s, int date, int refValue, const void* block) {
  // Date 0 means today to ReadTrendCache, so a record stored under it could never be read back.
  if (!s || !block || date == 0) return 0;
  std::string path = HistTrendFile(s);
  if (path.empty()) return 0;
  int ref = 0;
  std::vector<unsigned char> probe((std::size_t)kTrendBlockSize);
  // A date already stored counts as success and keeps its first record, even if the new block
  // differs.
  if (ReadTrendCache(s, probe.data(), date, &ref)) return 1;   // one record per date
  MakeDirs(g_PrivatePath + "zst_cache");
  FilePtr f = Open(path, "ab");
  if (!f) return 0;
  // Starts out as zeros, which supplies the 260 bytes after the block.
  std::vector<unsigned char> rec((std::size_t)kHistTrendRecord, 0);
  std::memcpy(rec.data(), &date, 4);
  std::memcpy(rec.data() + 4, &refValue, 4);
  std::memcpy(rec.data() + 8, block, kTrendBlockSize);
  bool ok = std::fwrite(rec.data(), 1, rec.size(), f.get()) == rec.size();
  // The flush stands first in the condition so that it runs even after a short write.
  ok = std::fflush(f.get()) == 0 && ok;
  return ok ? 1 : 0;
}

int WriteHistTickCache(const security_record* s, int date, const void* ticks, int count) {
  int stock = StockNumber(s);
  if (stock < 0 || !ticks || count <= 0) return 0;
  MakeDirs(g_PrivatePath + "zst_cache");
  FilePtr f = Open(HistTickFile(), "ab");
  if (!f) return 0;
  // Taken before the write: in append mode the set starts at the present end of the file.
  long long off = SizeOf(f.get());
  if (off < 0 || off > INT32_MAX) return 0;
  std::size_t len = (std::size_t)count * sizeof(tick_record);
  // The ring is changed after the bytes are out, so a failed write leaves no entry pointing at an
  // incomplete set.
  if (std::fwrite(ticks, 1, len, f.get()) != len || std::fflush(f.get()) != 0) return 0;
  HistTickEntry& e = g_histTicks[(std::size_t)g_histTickNext];
  e = HistTickEntry{stock, date, count, (std::int32_t)off};
  // After entry 999 the next is 0, whose older set stays in the file but can no longer be found.
  g_histTickNext = (g_histTickNext + 1) % kHistTickIndexSize;
  return 1;
}

// A zeroed entry has flag 0, which means not cached, so replacing the files drops all of today's
// blocks. Three securities give 15 bytes. The counts must match LoadedCount of each market, from
// which the block functions work out where the index ends. A failed file does not stop the others
// from being written.
int CreateTodayCaches(int nSz, int nSh, bool syncLater) {
  int ok = 1;
  for (int m = 0; m < 2; ++m) {
    int n = m == 0 ? nSz : nSh;
    if (n < 0) n = 0;
    std::string zeros((std::size_t)n * kTrendIndexEntry, '\0');
    for (const char* ext : {"tfz", "tik"})
      if (!(syncLater ? WriteFileAtomicLater(TodayFile(m, ext), zeros) : WriteFileAtomic(TodayFile(m, ext), zeros))) ok = 0;
  }
  return ok;
}

void ClearHistTickIndex() {
  g_histTicks.fill(HistTickEntry{});
  g_histTickNext = 0;
}

namespace {

// Every record of both lists under its code: a code may stand in both
// markets (and a list may hold it twice), and each record keeps a version of
// its own.
using code_records = std::unordered_map<std::string, std::vector<security_record*>>;
// The map points into the caller's arrays, so these must neither move nor go away while it is in
// use. A null list adds nothing.
void AddRecords(code_records* byCode, int n, security_record* recs) {
  if (!recs) return;
  for (int i = 0; i < n; ++i) (*byCode)[std::string(FieldText(recs[i].code, sizeof recs[i].code))].push_back(&recs[i]);
}

// A line holds a code in its first six bytes and a version after them. When a record's version
// equals the line's, it is negated to mark the data as current: "600000 12" turns 12 into -12.
// Another version is left as it is, as are records the file does not name. A file that can't be
// read changes nothing.
void ReadVersionMap(const std::string& path, bool gbbq, int nSz, int nSh, security_record* sz, security_record* sh) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return;
  code_records byCode;
  AddRecords(&byCode, nSz, sz);
  AddRecords(&byCode, nSh, sh);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // Six bytes or fewer leave no room for a version after the code.
    if (line.size() <= 6) continue;
    std::string code = line.substr(0, 6);
    // Shorter codes are padded with blanks to six bytes; the fifth byte being blank tells a
    // four-character code.
    if (code[4] == ' ') code.resize(4);
    errno = 0;
    long v = std::strtol(line.c_str() + 6, nullptr, 10);
    // Versions are 16-bit in the record; without this test the cast below could make a larger
    // number equal by chance, as 65,548 would become 12.
    if (v < INT16_MIN || v > INT16_MAX) continue;
    const auto found = byCode.find(code);
    if (found == byCode.end()) continue;
    for (security_record* r : found->second) {
      // The version is reached by its byte offset and copied with memcpy, so one loop serves both
      // fields and needs no aligned address.
      char* version = reinterpret_cast<char*>(r) +
                      (gbbq ? offsetof(security_record, gbbq_version) : offsetof(security_record, base_version));
      std::int16_t current;
      std::memcpy(&current, version, sizeof current);
      if (current == (std::int16_t)v) {
        std::int16_t neg = (std::int16_t)-v;
        std::memcpy(version, &neg, sizeof neg);
      }
    }
  }
}

}  // namespace

void ReadDataVersionMaps(int nSz, int nSh, security_record* sz, security_record* sh) {
  ReadVersionMap(g_PrivatePath + "hq_cache\\gbbq.map", true, nSz, nSh, sz, sh);
  ReadVersionMap(g_PrivatePath + "hq_cache\\base.map", false, nSz, nSh, sz, sh);
}
