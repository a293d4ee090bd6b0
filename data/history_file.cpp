// Bar files: reading, grouping, merging and the page cache.
#include "data/history_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/file_util.h"
#include "platform/core/path.h"

namespace {

// Reads, combines and rewrites files made of fixed 32-byte bar records. The plain bar readers go
// through ReadFd, which derives the record count from the file length and fetches the newest
// records by position, while the page cache is read through a stdio handle because a 4-byte header
// precedes its records. MergeBarFile loads the old records, lets MergeBarSeries splice in the new
// bars and hands the result to an atomic replacement. WritePageCacheFile likewise builds its whole
// new image in memory first. No state is kept between calls, and merging relies on both series
// being ordered oldest first.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenRead(const std::string& winPath) { return FilePtr(std::fopen(ResolvePath(winPath).c_str(), "rb")); }

// A file opened for reading by its Windows path: the path as written (with
// "/" for "\") first, the case-insensitive lookup only when that fails.
class ReadFd {
public:
  explicit ReadFd(const std::string& winPath) {
    std::string p = winPath;
    for (char& c : p)
      if (c == '\\') c = '/';
    m_fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a missing name is worth the slower lookup; another failure, such as denied access,
    // leaves the descriptor negative and Ok() false.
    if (m_fd < 0 && errno == ENOENT) m_fd = ::open(ResolvePath(winPath).c_str(), O_RDONLY | O_CLOEXEC);
  }
  ~ReadFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  bool Ok() const { return m_fd >= 0; }
  long long Size() const {
    struct stat st;
    // Opening a directory read-only can succeed, so the type is checked here; the -1 falls below
    // one record and makes the callers return nothing.
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
  }
  // Reads whole records at offset; the number of whole records read.
  int Records(long long offset, void* out, int count) const {
    std::size_t want = (std::size_t)count * kBarRecordSize, got = 0;
    char* dst = static_cast<char*>(out);
    // pread may deliver less than asked, so the loop continues from the bytes already read. An
    // interrupted call is repeated; end of file or an error stops the loop, and the final division
    // drops a record that arrived only in part.
    while (got < want) {
      ssize_t n = ::pread(m_fd, dst + got, want - got, (off_t)(offset + (long long)got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += (std::size_t)n;
    }
    return (int)(got / kBarRecordSize);
  }

private:
  int m_fd = -1;
};

long long LengthOf(std::FILE* f) {
  // Leaves the position at the end of the file, so a caller must seek before it reads.
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long long n = std::ftell(f);
  return n;
}

// Reads up to `count` records starting at record `first`; returns records read.
int ReadRecords(std::FILE* f, long long offset, void* out, int count) {
  if (count <= 0 || std::fseek(f, (long)offset, SEEK_SET) != 0) return 0;
  std::size_t got = std::fread(out, kBarRecordSize, (std::size_t)count, f);
  return (int)got;
}

// Relative year of each record of a 5-minute series, counted back from its
// last record (which gets `base`): going backwards, a month-day that rises
// means the record lies in the year before.
std::vector<int> YearOffsets(const bar_record* s, int n, int base) {
  std::vector<int> off((std::size_t)(n > 0 ? n : 0));
  int y = base;
  for (int i = n - 1; i >= 0; --i) {
    // With month-days 1230, 1231, 0102 and base 0, the last record gets 0; 1231 is greater than
    // 0102, so it and 1230 before it get -1.
    if (i < n - 1 && BarMonthDay(s[i].date) > BarMonthDay(s[i + 1].date)) --y;
    off[(std::size_t)i] = y;
  }
  return off;
}

// Counts every month as 31 days and a year as 12 * 31 = 372, which keeps days in order across
// years without a calendar. 1231 in year -1 gives -372 + 341 + 31 = 0, and 0101 in year 0 gives 1.
// The keys serve for comparison, not as true day counts.
long long DayKey(int monthDay, int yearOffset) {
  return (long long)yearOffset * 372 + (monthDay / 100 - 1) * 31 + monthDay % 100;
}

}  // namespace

std::int32_t ClampToInt32(double v) {
  // NaN is the one value unequal to itself. It and the limits are handled before the cast, because
  // converting a double outside the int32 range is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return (std::int32_t)v;
}

std::int32_t AddVolume(std::int32_t a, long long b) {
  long long s = (long long)a + b;
  if (s > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (s < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return (std::int32_t)s;
}

long long BarFileRecordCount(const std::string& winPath) {
  long long size = FileSize(winPath);
  return size < 0 ? -1 : size / kBarRecordSize;
}

int ReadBarFileTail(const std::string& winPath, void* out, int max) {
  if (!out || max < 1) return 0;
  ReadFd f(winPath);
  if (!f.Ok()) return 0;
  long long len = f.Size();
  if (len < kBarRecordSize) return 0;
  long long n = len / kBarRecordSize;
  // A file of 100 bytes holds 3 whole records; with max 2 the read starts at (3 - 2) * 32 = 32 and
  // skips the oldest.
  long long k = n < max ? n : max;
  return f.Records((n - k) * kBarRecordSize, out, (int)k);
}

std::vector<bar_record> ReadBarFileAll(const std::string& winPath, int max) {
  std::vector<bar_record> v;
  ReadFd f(winPath);
  if (!f.Ok()) return v;
  long long len = f.Size();
  if (len < kBarRecordSize) return v;
  long long n = len / kBarRecordSize;
  long long k = (max >= 0 && n > max) ? max : n;
  v.resize((std::size_t)k);
  // The second resize cuts the vector to what was really read, so a short read leaves no zeroed
  // bars at the end.
  v.resize((std::size_t)f.Records((n - k) * kBarRecordSize, v.data(), (int)k));
  return v;
}

bool ReadLastBarRecord(const std::string& winPath, bar_record* out) {
  bar_record b{};
  if (ReadBarFileTail(winPath, &b, 1) != 1) return false;
  if (out) *out = b;
  return true;
}

int GroupMinuteBars(bar_record* bars, int n, int g) {
  if (!bars || n <= 0) return 0;
  if (g <= 1) return n;
  int groups = n / g;
  for (int k = 0; k < groups; ++k) {
    // The group is built in a copy and stored at index k, which is never beyond k * g, so no
    // record is overwritten before it has been read. With n = 10 and g = 3, records 0 to 8 become
    // bars 0 to 2 and record 9 is left out.
    bar_record acc = bars[k * g];
    for (int i = 1; i < g; ++i) {
      const bar_record& r = bars[k * g + i];
      if (r.high > acc.high) acc.high = r.high;
      if (r.low < acc.low) acc.low = r.low;
      acc.volume = AddVolume(acc.volume, r.volume);
      acc.amount += r.amount;
      acc.close = r.close;
      acc.date = r.date;
    }
    bars[k] = acc;
  }
  return groups;
}

std::vector<bar_record> MergeBarSeries(const std::vector<bar_record>& file, const bar_record* bars, int n,
                                       bool byMonthDay) {
  if (!bars || n <= 0) return file;
  std::vector<bar_record> out;
  if (file.empty()) return std::vector<bar_record>(bars, bars + n);
  const int nf = (int)file.size();
  std::vector<long long> kf((std::size_t)nf), kb((std::size_t)n);
  if (!byMonthDay) {
    for (int i = 0; i < nf; ++i) kf[(std::size_t)i] = file[(std::size_t)i].date;
    for (int i = 0; i < n; ++i) kb[(std::size_t)i] = bars[i].date;
  } else {
    // The downloaded bars end in year 0; the file ends in year 0 or -1,
    // whichever puts its last day nearer to the download's last day.
    std::vector<int> yb = YearOffsets(bars, n, 0);
    long long bLast = DayKey(BarMonthDay(bars[n - 1].date), 0);
    int fLastMd = BarMonthDay(file.back().date);
    long long d0 = DayKey(fLastMd, 0) - bLast, d1 = DayKey(fLastMd, -1) - bLast;
    // If the file ends on 1230 and the download on 0105, the keys are 371 and 5: d0 is 366 and d1
    // is -6, so the file is taken to end in the year before.
    int base = std::llabs(d1) < std::llabs(d0) ? -1 : 0;
    std::vector<int> yf = YearOffsets(file.data(), nf, base);
    for (int i = 0; i < nf; ++i) kf[(std::size_t)i] = DayKey(BarMonthDay(file[(std::size_t)i].date), yf[(std::size_t)i]);
    for (int i = 0; i < n; ++i) kb[(std::size_t)i] = DayKey(BarMonthDay(bars[i].date), yb[(std::size_t)i]);
  }
  out.reserve((std::size_t)nf + (std::size_t)n);
  if (kb.back() < kf.front()) {
    out.insert(out.end(), bars, bars + n);
    out.insert(out.end(), file.begin(), file.end());
  } else if (kf.back() < kb.front()) {
    out = file;
    out.insert(out.end(), bars, bars + n);
  } else {
    // Here the ranges overlap, or the download falls into a gap of the file. With file days 1 to 5
    // and a download of days 2 and 3, i stops after day 1 and j at day 4, giving 1, 2, 3, 4, 5.
    // File records inside the downloaded range are replaced even if the download has no bar for
    // that date.
    int i = 0;
    while (i < nf && kf[(std::size_t)i] < kb.front()) out.push_back(file[(std::size_t)i++]);
    out.insert(out.end(), bars, bars + n);
    int j = 0;
    while (j < nf && kf[(std::size_t)j] <= kb.back()) ++j;
    out.insert(out.end(), file.begin() + j, file.end());
  }
  return out;
}

MergeResult MergeBarFile(const std::string& winPath, const bar_record* bars, int n, bool byMonthDay) {
  std::vector<bar_record> file;
  if (FileExists(winPath)) {
    std::string bytes;
    // A file that exists but can't be read must stop the merge; treated as empty, it would be
    // replaced by the downloaded bars alone.
    if (!ReadWholeFile(winPath, &bytes)) return MergeResult::OpenFailed;
    file.resize(bytes.size() / kBarRecordSize);
    if (!file.empty()) std::memcpy(file.data(), bytes.data(), file.size() * kBarRecordSize);
  }
  std::vector<bar_record> merged = MergeBarSeries(file, bars, n, byMonthDay);
  CAtomicFile out;
  if (!out.Open(winPath)) return MergeResult::OpenFailed;
  if (!merged.empty() && !out.Write(merged.data(), merged.size() * kBarRecordSize)) return MergeResult::WriteFailed;
  if (!out.Commit()) return MergeResult::WriteFailed;
  return MergeResult::Ok;
}

int ReadPageCacheFile(const std::string& winPath, bar_record* out, int max, int page, int barsPerPage) {
  if (!out || max < 1 || page == 0 || barsPerPage < 1) return 0;
  FilePtr f = OpenRead(winPath);
  if (!f) return 0;
  long long len = LengthOf(f.get());
  std::int16_t head[2] = {0, 0};
  // The seek back to the start is needed because LengthOf has moved to the end.
  if (len < kPageCacheHeaderSize || std::fseek(f.get(), 0, SEEK_SET) != 0 ||
      std::fread(head, sizeof head, 1, f.get()) != 1)
    return 0;
  long long stored = head[0];
  long long bars = (len - kPageCacheHeaderSize) / kBarRecordSize;
  long long first;
  if (page == kPageCacheComplete && stored == kPageCacheComplete) {
    first = 0;
  } else if (page > 0 && stored >= page) {
    // This offset holds only while every page before the requested one has exactly barsPerPage
    // bars. For page 3 at 140 bars, first is 280 and reading starts at byte 4 + 280 * 32 = 8964.
    first = (long long)(page - 1) * barsPerPage;
  } else {
    return 0;
  }
  if (first >= bars) return 0;
  long long k = bars - first;
  if (k > max) k = max;
  return ReadRecords(f.get(), kPageCacheHeaderSize + first * kBarRecordSize, out, (int)k);
}

int WritePageCacheFile(const std::string& winPath, const bar_record* bars, int count, int page, int barsPerPage) {
  if (page == 0 || count < 0 || (count > 0 && !bars) || barsPerPage < 1) return 0;
  std::string old;
  std::int16_t stored = 0;
  // A missing or too short file leaves stored at 0, so only page 1 or a complete set can start a
  // cache.
  if (ReadWholeFile(winPath, &old) && old.size() >= (std::size_t)kPageCacheHeaderSize)
    std::memcpy(&stored, old.data(), sizeof stored);
  else
    old.clear();
  if (stored == kPageCacheComplete) return 0;
  std::string out;
  std::int16_t head[2] = {0, 0};
  if (page == kPageCacheComplete) {
    head[0] = kPageCacheComplete;
    out.assign((const char*)head, sizeof head);
  } else if (page == stored + 1) {
    // A short page marks the end of the history: page 3 with 60 of 140 bars sets the header to
    // 1000. An empty page does the same and adds no bars.
    head[0] = (std::int16_t)(count < barsPerPage ? kPageCacheComplete : page);
    // Whole records only: a torn tail of an earlier write is dropped.
    std::size_t keep = old.empty() ? 0 : (old.size() - kPageCacheHeaderSize) / kBarRecordSize * kBarRecordSize;
    out.assign((const char*)head, sizeof head);
    if (keep) out.append(old, kPageCacheHeaderSize, keep);
  } else {
    return 0;
  }
  if (count > 0) out.append((const char*)bars, (std::size_t)count * kBarRecordSize);
  return WriteFileAtomic(winPath, out) ? 1 : 0;
}
