// The day-statistics store.
#include "data/pkday_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"

CPkDayStore* g_PkDayStore = nullptr;

namespace {

constexpr long long kMaxRecords = (long long)kPkDayMaxBlocks * kPkDayPerBlock;
// Header and directory; a store that holds no data block yet is valid too
// (requiring a byte more rebuilt a fresh store, 18 MB, on every open).
constexpr long long kMinValidSize = (long long)kPkDayFirstData * kPkDayBlockSize;

const char* Prefix(int m) { return m == 0 ? "sz" : "sh"; }

std::int32_t CodeNumber(const char* text, std::size_t size) {
  std::string s(FieldText(text, size));
  return (std::int32_t)std::atol(s.c_str());
}

bool SeekTo(std::FILE* f, long long block) { return fseeko(f, (off_t)(block * kPkDayBlockSize), SEEK_SET) == 0; }

bool WriteAt(std::FILE* f, long long block, const void* data, std::size_t len) {
  return SeekTo(f, block) && std::fwrite(data, 1, len, f) == len;
}

// Inserts r by date: before the first stored record with a later date,
// over a stored record of the same date, or at the end.
void MergeByDate(std::vector<pkday_record>& v, const pkday_record& r) {
  auto it = std::find_if(v.begin(), v.end(), [&](const pkday_record& x) { return x.date >= r.date; });
  if (it != v.end() && it->date == r.date)
    *it = r;
  else
    v.insert(it, r);
}

}  // namespace

CPkDayStore::CPkDayStore() : m_zeroBlock((std::size_t)kPkDayBlockSize, 0) {
  std::memset(m_headers, 0, sizeof m_headers);
}

CPkDayStore::~CPkDayStore() {
  for (int m = 0; m < 2; ++m) {
    std::lock_guard<std::mutex> g(m_file[m].lock);
    CloseExchange(m);
  }
}

void CPkDayStore::CloseExchange(int m) {
  if (!m_file[m].fp) return;
  std::fclose(m_file[m].fp);
  m_file[m].fp = nullptr;
  WaitForAtomicWrite(m_file[m].name);   // a closed store is in place on disk
}

int CPkDayStore::Open() { return Open(g_HomePath); }

int CPkDayStore::Open(const std::string& homePath) {
  std::scoped_lock g(m_file[0].lock, m_file[1].lock);
  if (m_open) return 1;
  m_home = homePath;
  bool ok = true;
  for (int m = 0; m < 2; ++m) {
    m_file[m].name = m_home + "vipdoc\\" + Prefix(m) + "\\eday\\" + Prefix(m) + "pkday.ned";
    if (!OpenExchange(m)) ok = false;
  }
  m_open = ok;
  return ok ? 1 : 0;
}

bool CPkDayStore::OpenExchange(int m) {
  CloseExchange(m);
  WaitForAtomicWrite(m_file[m].name);   // a store rebuilt just before is in place
  std::string path = ResolvePath(m_file[m].name);
  m_file[m].fp = std::fopen(path.c_str(), "r+b");
  if (m_file[m].fp && LoadExchange(m)) return true;
  return Rebuild(m);
}

bool CPkDayStore::LoadExchange(int m) {
  std::FILE* f = m_file[m].fp;
  if (!f || fseeko(f, 0, SEEK_END) != 0) return false;
  long long size = ftello(f);
  pkday_header& h = Header(m);
  if (size < kMinValidSize || !SeekTo(f, 0) || std::fread(&h, sizeof h, 1, f) != 1) return false;
  long long blocks = size / kPkDayBlockSize;
  // A full directory (6,000 entries) is valid. Blocks past the header's count
  // (a write cut short before the header was updated) belong to no entry.
  if (h.dir_size != kPkDayDirSize || h.count < 0 || h.count > kPkDayDirSize || h.block_count < kPkDayFirstData ||
      h.block_count > blocks)
    return false;
  // Only the entries in use are read and kept; the rest of the directory is
  // free space on disk.
  std::vector<pkday_entry>& dir = m_file[m].dir;
  dir.assign((std::size_t)h.count, pkday_entry{});
  if (h.count > 0 && std::fread(dir.data(), sizeof(pkday_entry), (std::size_t)h.count, f) != (std::size_t)h.count)
    return false;
  if ((long long)h.block_count * kPkDayBlockSize < size) {
    std::fflush(f);
    if (ftruncate(fileno(f), (off_t)h.block_count * kPkDayBlockSize) != 0) return false;
  }
  for (int j = 0; j < h.count; ++j) {
    pkday_entry& e = m_file[m].dir[(std::size_t)j];
    e.code[sizeof e.code - 1] = 0;
    e.code_number = CodeNumber(e.code, sizeof e.code);
    // An entry never reaches past its block array or the file.
    e.blocks_used = std::clamp(e.blocks_used, 0, kPkDayMaxBlocks);
    for (int b = 0; b < e.blocks_used; ++b)
      if (e.blocks[b] < kPkDayFirstData || e.blocks[b] >= h.block_count) {
        e.blocks_used = b;
        break;
      }
    e.count = std::clamp(e.count, 0, e.blocks_used * kPkDayPerBlock);
  }
  return true;
}

bool CPkDayStore::Rebuild(int m) {
  CloseExchange(m);
  pkday_header& h = Header(m);
  std::memset(&h, 0, sizeof h);
  h.dir_size = kPkDayDirSize;
  h.block_count = kPkDayFirstData;
  m_file[m].dir.clear();
  CAtomicFile out;
  if (!out.Open(m_file[m].name) || !out.Write(&h, sizeof h)) return false;
  // The empty directory, a few entries at a time.
  static const std::vector<pkday_entry> kEmpty(100);
  for (int done = 0; done < kPkDayDirSize; done += (int)kEmpty.size())
    if (!out.Write(kEmpty.data(), (std::size_t)std::min<int>((int)kEmpty.size(), kPkDayDirSize - done) * sizeof(pkday_entry)))
      return false;
  // The empty store holds nothing yet: the writer thread syncs it and puts it
  // in place, and the store works on it at once through the temporary's
  // handle (the same file once renamed).
  m_file[m].fp = std::fopen(out.TempPath().c_str(), "r+b");
  if (!m_file[m].fp) return false;
  if (!out.CommitLater()) {
    CloseExchange(m);
    return false;
  }
  return true;
}

int CPkDayStore::EntryCount(int market) {
  if (market != 0 && market != 1) return 0;
  std::lock_guard<std::mutex> g(m_file[market].lock);
  return m_open && m_file[market].fp ? Header(market).count : 0;
}

int CPkDayStore::FindEntry(int m, std::int32_t codeNumber) const {
  const pkday_header& h = m_headers[m];
  for (int j = 0; j < h.count; ++j)
    if (m_file[m].dir[(std::size_t)j].code_number == codeNumber) return j;
  return -1;
}

int CPkDayStore::ReadEntry(int m, int j, pkday_record* out, int max) {
  const pkday_entry& e = m_file[m].dir[(std::size_t)j];
  int n = std::min(max, e.count);
  int got = 0;
  for (int b = 0; got < n && b < e.blocks_used; ++b) {
    int k = std::min(kPkDayPerBlock, n - got);
    if (!SeekTo(m_file[m].fp, e.blocks[b])) break;
    std::size_t r = std::fread(out + got, sizeof(pkday_record), (std::size_t)k, m_file[m].fp);
    got += (int)r;
    if ((int)r < k) break;
  }
  return got;
}

int CPkDayStore::ReadStock(pkday_record* out, int market, const char* code, int max) {
  if ((market != 0 && market != 1) || !code) return 0;
  std::lock_guard<std::mutex> g(m_file[market].lock);
  if (!m_open || !m_file[market].fp) return 0;
  int j = FindEntry(market, CodeNumber(code, 16));
  if (j < 0) return 0;
  if (!out) return m_file[market].dir[(std::size_t)j].count;
  if (max < 1) return 0;
  return ReadEntry(market, j, out, max);
}

bool CPkDayStore::WriteHeader(int m) { return WriteAt(m_file[m].fp, 0, &Header(m), sizeof(pkday_header)); }

bool CPkDayStore::WriteEntryLocked(int m, int j, const pkday_record* records, int n) {
  std::FILE* f = m_file[m].fp;
  if (!f || j < 0 || j >= (int)m_file[m].dir.size() || n < 0 || (n > 0 && !records)) return false;
  if (n > kMaxRecords) {
    records += n - kMaxRecords;
    n = (int)kMaxRecords;
  }
  pkday_entry& e = m_file[m].dir[(std::size_t)j];
  pkday_header& h = Header(m);
  int need = (n + kPkDayPerBlock - 1) / kPkDayPerBlock;
  bool added = false;
  std::vector<std::uint8_t> block((std::size_t)kPkDayBlockSize);
  // Data first, then the header, then the entry: an interrupted write never
  // leaves an entry pointing at blocks that were not written.
  for (int b = 0; b < need; ++b) {
    int k = std::min(kPkDayPerBlock, n - b * kPkDayPerBlock);
    std::fill(block.begin(), block.end(), 0);
    std::memcpy(block.data(), records + (std::size_t)b * kPkDayPerBlock, (std::size_t)k * sizeof(pkday_record));
    std::int32_t blk;
    if (b < e.blocks_used) {
      blk = e.blocks[b];
    } else {
      blk = h.block_count++;
      e.blocks[b] = blk;
      e.blocks_used = b + 1;
      added = true;
    }
    if (!WriteAt(f, blk, block.data(), block.size())) return false;
  }
  if (added && !WriteHeader(m)) return false;
  e.count = n;
  return WriteAt(f, 1 + j, &e, sizeof e) && std::fflush(f) == 0;
}

int CPkDayStore::WriteStock(int market, int j, const pkday_record* records, int n) {
  if (market != 0 && market != 1) return 0;
  std::lock_guard<std::mutex> g(m_file[market].lock);
  if (!m_open || !m_file[market].fp || j < 0 || j >= Header(market).count) return 0;
  return WriteEntryLocked(market, j, records, n) ? 1 : 0;
}

int CPkDayStore::MergeRecords(int market, const void* const* buffers, const int* lengths, int k) {
  if ((market != 0 && market != 1) || k < 0 || (k > 0 && (!buffers || !lengths))) return 0;
  std::unique_lock<std::mutex> g(m_file[market].lock);
  Exchange& x = m_file[market];
  if (!m_open || !x.fp || x.merging) return 0;

  // The downloaded records, their code numbers and per buffer the records of
  // each code in order (the first not yet taken is the one merged).
  struct Day {
    std::vector<pkday_record> recs;
    std::vector<std::int32_t> code;
    std::vector<char> taken;
    std::unordered_map<std::int32_t, std::vector<int>> byCode;
    std::unordered_map<std::int32_t, std::size_t> cursor;
  };
  std::vector<Day> days((std::size_t)k);
  for (int b = 0; b < k; ++b) {
    Day& d = days[(std::size_t)b];
    int n = (buffers[b] && lengths[b] > 0) ? lengths[b] / kPkDayRecordSize : 0;
    d.recs.resize((std::size_t)n);
    if (n) std::memcpy(d.recs.data(), buffers[b], (std::size_t)n * kPkDayRecordSize);
    d.code.resize((std::size_t)n);
    d.taken.assign((std::size_t)n, 0);
    for (int i = 0; i < n; ++i) {
      std::string_view text = FieldText(d.recs[(std::size_t)i].code, sizeof d.recs[0].code);
      if (text.empty()) {
        d.taken[(std::size_t)i] = 1;
        continue;
      }
      d.code[(std::size_t)i] = CodeNumber(d.recs[(std::size_t)i].code, sizeof d.recs[0].code);
      d.byCode[d.code[(std::size_t)i]].push_back(i);
    }
  }
  auto takeFirst = [](Day& d, std::int32_t code) -> const pkday_record* {
    auto it = d.byCode.find(code);
    if (it == d.byCode.end()) return nullptr;
    std::size_t& c = d.cursor[code];
    while (c < it->second.size() && d.taken[(std::size_t)it->second[c]]) ++c;
    if (c >= it->second.size()) return nullptr;
    int i = it->second[c++];
    d.taken[(std::size_t)i] = 1;
    return &d.recs[(std::size_t)i];
  };

  // Work on a copy of the file; it replaces the store only when complete.
  std::string target = ResolvePath(x.name);
  std::string temp = target + ".merge-tmp";
  std::error_code ec;
  std::fflush(x.fp);
  WaitForAtomicWrite(x.name);   // a rebuilt store is in place before it is copied
  std::filesystem::copy_file(target, temp, std::filesystem::copy_options::overwrite_existing, ec);
  std::FILE* work = ec ? nullptr : std::fopen(temp.c_str(), "r+b");
  if (!work) {
    std::filesystem::remove(temp, ec);
    return 0;
  }
  std::FILE* original = x.fp;
  x.fp = work;
  x.merging = true;

  bool ok = true;
  pkday_header& h = Header(market);
  for (int j = 0; ok && j < h.count; ++j) {
    if (j % 10 == 0 && j > 0) {
      g.unlock();
      if (m_pump)
        m_pump();
      else
        PumpMessages();
      g.lock();
    }
    const pkday_entry& e = x.dir[(std::size_t)j];
    m_work.resize((std::size_t)e.count);
    m_work.reserve((std::size_t)e.count + (std::size_t)k + 60);
    if (ReadEntry(market, j, m_work.data(), e.count) != e.count) {
      ok = false;
      break;
    }
    bool merged = false;
    for (Day& d : days)
      if (const pkday_record* r = takeFirst(d, e.code_number)) {
        MergeByDate(m_work, *r);
        merged = true;
      }
    if (merged) ok = WriteEntryLocked(market, j, m_work.data(), (int)m_work.size());
  }
  for (std::size_t b = 0; ok && b < days.size(); ++b) {
    Day& d = days[b];
    for (std::size_t i = 0; ok && i < d.recs.size() && h.count < kPkDayDirSize; ++i) {
      if (d.taken[i]) continue;
      d.taken[i] = 1;
      // A second record of a code within one day, after its entry exists.
      if (FindEntry(market, d.code[i]) >= 0) continue;
      int j = h.count;
      if (x.dir.size() <= (std::size_t)j) x.dir.resize((std::size_t)j + 1);
      pkday_entry& e = x.dir[(std::size_t)j];
      e = pkday_entry{};
      std::string_view code = FieldText(d.recs[i].code, 6);
      std::memcpy(e.code, code.data(), code.size());
      e.code_number = d.code[i];
      m_work.assign(1, d.recs[i]);
      for (std::size_t b2 = b + 1; b2 < days.size(); ++b2)
        if (const pkday_record* r = takeFirst(days[b2], e.code_number)) MergeByDate(m_work, *r);
      ++h.count;
      ok = WriteEntryLocked(market, j, m_work.data(), (int)m_work.size()) && WriteHeader(market);
    }
  }
  if (ok) ok = std::fflush(work) == 0 && fsync(fileno(work)) == 0;
  ok = (std::fclose(work) == 0) && ok;
  x.fp = nullptr;
  if (ok) ok = RenameFile(temp, target);
  x.merging = false;
  if (ok) {
    std::fclose(original);
    x.fp = std::fopen(target.c_str(), "r+b");
    return x.fp ? 1 : 0;
  }
  // The store on disk is untouched: go back to it.
  std::filesystem::remove(temp, ec);
  x.fp = original;
  if (!LoadExchange(market)) {
    CloseExchange(market);
  }
  return 0;
}
