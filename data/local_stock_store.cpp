/*
 * Keeps three lists of fixed-size records (local indexes, external securities, delisted
 * securities), each stored as one binary file in the user folder, and a combined table built from
 * them. Load reads the files and rebuilds the table. An edit changes one list in memory and writes
 * its file; index and external saves then reload all three lists, while a delisted save does not.
 * The samples of an index live in a file of their own named by its code, written before the index
 * record is stored. Importing turns an external record's text source into a binary day file.
 */
#include "data/local_stock_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/settings_file.h"
#include "common/globals.h"
#include "data/bar_record.h"
#include "data/history_file.h"
#include "platform/core/file_util.h"
#include "common/app_msgbox.h"
#include "platform/core/path.h"

CLocalStockStore* g_LocalStockStore = nullptr;

namespace {

const char kIndexFile[] = "lc\\lcidx.lii";
const char kExternFile[] = "lc\\lcext.lei";
const char kDelistedFile[] = "lc\\lcpts.lpi";

// Copies a field into a fixed char array, always terminated.
template <std::size_t N>
void CopyField(char (&dst)[N], const char* src, std::size_t maxLen) {
  // The zero fill supplies the terminator, because the copy below stops at N - 1 bytes at the
  // latest.
  std::memset(dst, 0, N);
  if (!src) return;
  std::size_t n = 0;
  while (n < maxLen && n < N - 1 && src[n]) ++n;
  std::memcpy(dst, src, n);
}

// The text of a fixed field up to its first NUL.
std::string FieldString(const char* field, std::size_t size) {
  // The scan is bounded by size because a completely filled field has no NUL to stop at.
  std::size_t n = 0;
  while (n < size && field[n]) ++n;
  return std::string(field, n);
}

// A local code names a file: six letters or digits and nothing else, so a
// record's code can never reach outside its folder.
bool IsSafeCode(const std::string& code) {
  if (code.size() != 6) return false;
  // The unsigned type matters: isalnum is undefined for negative values, which a plain char can
  // give for bytes from 0x80 up.
  for (unsigned char c : code)
    if (!std::isalnum(c)) return false;
  return true;
}

int ShowBox(const char* text, UINT type) { return AppMessageBox(nullptr, text, type); }

// The n-th field (from 1) of a line split at sep; empty when there are fewer fields.
std::string DelimitedField(const std::string& line, char sep, int n) {
  // Steps over n - 1 separators. Neighbouring separators enclose an empty field, so "a,,c" split
  // at a comma gives "a", "" and "c"; runs of spaces are not merged either.
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    std::size_t p = line.find(sep, start);
    if (p == std::string::npos) return std::string();
    start = p + 1;
  }
  std::size_t end = line.find(sep, start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Gives the date as the number YYYYMMDD, or 0 when the text does not have the shape the format
// asks for. ImportOne drops a line whose date comes back as 0.
int ParseImportDate(const char* text, int format) {
  if (!text) return 0;
  std::string s(text);
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Reads len digits starting at from. It fails on a non-digit or past the end of the text, and
  // sets out only on success.
  auto digits = [&](int from, int len, int* out) {
    int v = 0;
    for (int i = from; i < from + len; ++i) {
      if (i >= (int)s.size() || !std::isdigit((unsigned char)s[i])) return false;
      v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
  };
  int y = 0, m = 0, d = 0;
  // Format 6 is eight digits without separators, which already read as the wanted number:
  // "20240315" gives 20240315.
  if (format == 6) {
    if (s.size() != 8 || !digits(0, 8, &y)) return 0;
    return y;
  }
  if (format < 0 || format > 5) return 0;
  // Formats 0 to 2 use a slash and 3 to 5 a dash, with the same three field orders in each group.
  const char sep = format <= 2 ? '/' : '-';
  // Only a minimum length is asked for, so text after the date is ignored: "2024-03-15 09:30" in
  // format 5 gives 20240315.
  if (s.size() < 10) return 0;
  const bool yearFirst = (format == 2 || format == 5);
  if (yearFirst) {
    // YYYY?MM?DD: separators at places 5 and 8 (counted from 1).
    if (s[4] != sep || s[7] != sep) return 0;
    if (!digits(0, 4, &y) || !digits(5, 2, &m) || !digits(8, 2, &d)) return 0;
  } else {
    // MM?DD?YYYY or DD?MM?YYYY: separators at places 3 and 6.
    if (s[2] != sep || s[5] != sep) return 0;
    int a = 0, b = 0;
    if (!digits(0, 2, &a) || !digits(3, 2, &b) || !digits(6, 4, &y)) return 0;
    // Formats 0 and 3 put the month first, 1 and 4 the day: "03/15/2024" in format 0 and
    // "15/03/2024" in format 1 both give 20240315.
    const bool monthFirst = (format == 0 || format == 3);
    m = monthFirst ? a : b;
    d = monthFirst ? b : a;
  }
  return y * 10000 + m * 100 + d;
}

// RebuildTable refuses entries beyond this capacity, so filling the table does not move its
// storage.
CLocalStockStore::CLocalStockStore() { m_table.reserve(kLocalTableMax); }

CLocalStockStore::~CLocalStockStore() = default;

// Replaces a list by the contents of its file. A missing or empty file, or one whose length is no
// multiple of the record size, leaves the list empty and hasBuffer as it was; only a successful
// read sets it.
template <class R>
void CLocalStockStore::ReadList(List<R>* list, const char* fileName) {
  const std::string path = g_PrivatePath + fileName;
  std::string bytes;
  const long long len = FileSize(path);
  if (len <= 0 || len % (long long)sizeof(R) != 0 || !ReadSettingsFile(path, &bytes, sizeof(R) * kLocalListMax)) {
    list->records.clear();
    return;
  }
  const std::size_t count = std::min<std::size_t>(bytes.size() / sizeof(R), kLocalListMax);
  list->records.resize(count);
  if (count) std::memcpy(list->records.data(), bytes.data(), count * sizeof(R));
  // Leaves room for 20 more records before an append has to move the storage.
  list->records.reserve(count + 20);
  list->hasBuffer = true;
}

template <class R>
int CLocalStockStore::SaveList(const List<R>& list, const char* fileName) {
  // hasBuffer is set by a successful read or by adding a record. Without it nothing is written and
  // the save counts as failed.
  if (!list.hasBuffer) return 0;
  // The records go out as they lie in memory, so the struct layout is the file format: changing a
  // field changes the files, and the records must stay plain data.
  std::string_view data((const char*)list.records.data(), list.records.size() * sizeof(R));
  return WriteSettingsFile(g_PrivatePath + fileName, data) ? 1 : 0;   // never over a list that could not be read
}

// Returns 1 even when files are missing, since a list that cannot be read simply becomes empty.
// The stale marking has to follow the index read, which would otherwise overwrite it.
int CLocalStockStore::Load(int markStale) {
  ReadList(&m_extern, kExternFile);
  ReadList(&m_index, kIndexFile);
  if (markStale) MarkIndexesStale();
  ReadList(&m_delisted, kDelistedFile);
  RebuildTable();
  return 1;
}

void CLocalStockStore::MarkIndexesStale() {
  // Cleared in memory only; the file changes when the index list is next saved.
  for (auto& r : m_index.records) r.computed = 0;
}

// Lists the indexes as kind 1, then externals as 2, then delisted as 3. position is the place in
// this table, list_index the place in the source list: with 2 indexes and 3 externals, the second
// external has position 3 and list_index 1.
void CLocalStockStore::RebuildTable() {
  m_table.clear();
  auto add = [this](int kind, const char* code, const char* name, int listIndex) {
    // A full table drops what comes later, so the delisted securities are the first to be left
    // out.
    if ((int)m_table.size() >= kLocalTableMax) return;
    local_stock_entry e{};
    e.kind = kind;
    CopyField(e.code, code, 6);
    CopyField(e.name, name, 8);
    e.position = (int)m_table.size();
    e.list_index = listIndex;
    m_table.push_back(e);
  };
  // Record fields may lack their terminator: copy at most the field's text.
  for (int i = 0; i < (int)m_index.records.size(); ++i) {
    const auto& r = m_index.records[i];
    add(1, FieldString(r.code, sizeof r.code).c_str(), FieldString(r.name, sizeof r.name).c_str(), i);
  }
  for (int i = 0; i < (int)m_extern.records.size(); ++i) {
    const auto& r = m_extern.records[i];
    add(2, FieldString(r.code, sizeof r.code).c_str(), FieldString(r.name, sizeof r.name).c_str(), i);
  }
  for (int i = 0; i < (int)m_delisted.records.size(); ++i) {
    const auto& r = m_delisted.records[i];
    add(3, FieldString(r.code, sizeof r.code).c_str(), FieldString(r.name, sizeof r.name).c_str(), i);
  }
}

// The pointer leads to the store's own table, whose entries are rewritten by each Load.
int CLocalStockStore::GetTable(const local_stock_entry** out) const {
  if (out) *out = m_table.data();
  return (int)m_table.size();
}

// Counts the lists rather than the table, so the table's limit does not apply to this number.
int CLocalStockStore::GetTotalCount() const {
  return (int)(m_index.records.size() + m_extern.records.size() + m_delisted.records.size());
}

// The pointer refers to the store's own records. Saving an index or external change reloads all
// three lists, so callers must fetch it again afterwards; the same holds for the two getters
// below.
int CLocalStockStore::GetExternals(const local_extern_record** out) const {
  if (out) *out = m_extern.records.data();
  return (int)m_extern.records.size();
}

int CLocalStockStore::GetIndexes(const local_index_record** out) const {
  if (out) *out = m_index.records.data();
  return (int)m_index.records.size();
}

int CLocalStockStore::GetDelisted(const local_delisted_record** out) const {
  if (out) *out = m_delisted.records.data();
  return (int)m_delisted.records.size();
}

// Returns the first record whose code agrees in the first six characters. The pointer lasts only
// until the delisted list is changed or reloaded.
const local_delisted_record* CLocalStockStore::FindDelisted(const char* code) const {
  if (!code) return nullptr;
  for (const auto& r : m_delisted.records)
    if (std::strncmp(r.code, code, 6) == 0) return &r;
  return nullptr;
}

namespace {
// except is the row being edited, which may keep its own code; -1 leaves out no row. The
// comparison respects case and is bounded by the field size, as a stored code may lack its
// terminator.
template <class R>
int CodeUsed(const std::vector<R>& records, const char* code, int except) {
  if (!code) return 0;
  for (int i = 0; i < (int)records.size(); ++i)
    if (i != except && std::strncmp(records[i].code, code, sizeof records[i].code) == 0) return 1;
  return 0;
}
}  // namespace

int CLocalStockStore::IsDelistedCodeUsed(const char* code, int except) const {
  return CodeUsed(m_delisted.records, code, except);
}
int CLocalStockStore::IsExternalCodeUsed(const char* code, int except) const {
  return CodeUsed(m_extern.records, code, except);
}
int CLocalStockStore::IsIndexCodeUsed(const char* code, int except) const {
  return CodeUsed(m_index.records, code, except);
}

int CLocalStockStore::AddDelisted(const local_delisted_record* rec) {
  if (!rec || (int)m_delisted.records.size() >= kLocalListMax) return 0;
  m_delisted.records.push_back(*rec);
  // Lets the first record be saved even though no file could be read before.
  m_delisted.hasBuffer = true;
  return SaveDelisted();
}

int CLocalStockStore::AddExternal(const local_extern_record* rec) {
  if (!rec || (int)m_extern.records.size() >= kLocalListMax) return 0;
  m_extern.records.push_back(*rec);
  m_extern.hasBuffer = true;
  return SaveExternal();
}

int CLocalStockStore::UpdateDelisted(const local_delisted_record* rec, int index) {
  // An index in range implies a non-empty list, for which hasBuffer is already set, so updates and
  // deletions need not set it.
  if (!rec || index < 0 || index >= (int)m_delisted.records.size()) return 0;
  m_delisted.records[index] = *rec;
  return SaveDelisted();
}

int CLocalStockStore::UpdateExternal(const local_extern_record* rec, int index) {
  if (!rec || index < 0 || index >= (int)m_extern.records.size()) return 0;
  m_extern.records[index] = *rec;
  return SaveExternal();
}

int CLocalStockStore::DeleteDelisted(int index) {
  if (index < 0 || index >= (int)m_delisted.records.size()) return 0;
  // Deleting the last record saves an empty file, which ReadList later turns into an empty list
  // again.
  m_delisted.records.erase(m_delisted.records.begin() + index);
  return SaveDelisted();
}

int CLocalStockStore::DeleteExternal(int index) {
  if (index < 0 || index >= (int)m_extern.records.size()) return 0;
  m_extern.records.erase(m_extern.records.begin() + index);
  return SaveExternal();
}

// The sample file is written first, so a failed write leaves the index list as it was. Works on a
// copy of the record because sample_count is taken from count, not from the caller.
int CLocalStockStore::AddIndex(const local_index_record* rec, const local_sample_record* samples, int count) {
  if (!rec || (int)m_index.records.size() >= kLocalListMax) return 0;
  local_index_record r = *rec;
  if (!WriteSamples(samples, count, &r, nullptr)) return 0;
  r.sample_count = (std::int16_t)count;
  m_index.records.push_back(r);
  m_index.hasBuffer = true;
  return SaveIndexes();
}

int CLocalStockStore::UpdateIndex(const local_index_record* rec, int index, const local_sample_record* samples,
                                  int count) {
  if (!rec || index < 0 || index >= (int)m_index.records.size()) return 0;
  local_index_record r = *rec;
  // The stored record is passed while it still holds the former code, so that WriteSamples can
  // remove the sample file left under that code.
  if (!WriteSamples(samples, count, &r, &m_index.records[index])) return 0;
  r.sample_count = (std::int16_t)count;
  m_index.records[index] = r;
  return SaveIndexes();
}

int CLocalStockStore::DeleteIndex(int index) {
  if (index < 0 || index >= (int)m_index.records.size()) return 0;
  // Must come before the erase: the sample file is found through the record's code, and afterwards
  // this index would mean the next record or none. A failed removal does not stop the deletion.
  DeleteSamples(index);
  m_index.records.erase(m_index.records.begin() + index);
  return SaveIndexes();
}

// No reload follows here: the edited records stay in memory, and the combined table is rebuilt at
// the next Load.
int CLocalStockStore::SaveDelisted() { return SaveList(m_delisted, kDelistedFile); }

int CLocalStockStore::SaveExternal() {
  // The result is kept from before the reload, since Load returns 1 in any case. After a failed
  // write the reload brings back what the file holds.
  const int ok = SaveList(m_extern, kExternFile);
  Load(0);
  return ok;
}

int CLocalStockStore::SaveIndexes() {
  const int ok = SaveList(m_index, kIndexFile);
  Load(0);
  return ok;
}

int CLocalStockStore::SaveAll() {
  // All three lists are written before the one reload: reloading after the
  // first would read the older files of the others back over their records.
  const int a = SaveList(m_delisted, kDelistedFile);
  const int b = SaveList(m_extern, kExternFile);
  const int c = SaveList(m_index, kIndexFile);
  Load(0);
  // All three saves have run by now, so one failure does not hold back the others. A list without
  // hasBuffer also makes the result 0.
  return a && b && c;
}

std::string CLocalStockStore::DayFilePath(const char* code) {
  // Reading up to seven characters lets an overlong code be refused instead of shortened:
  // "1234567" fails the six-character test. Callers take the empty path as a refusal.
  const std::string c = code ? FieldString(code, 7) : std::string();
  if (!IsSafeCode(c)) return std::string();
  return g_HomePath + "vipdoc\\sz\\lday\\sz" + c + ".day";
}

std::string CLocalStockStore::SampleFilePath(const char* code) {
  const std::string c = code ? FieldString(code, 7) : std::string();
  if (!IsSafeCode(c)) return std::string();
  return g_PrivatePath + "lc\\" + c + ".cis";
}

// Reads the samples of one index into m_samples, which all calls share, so a returned pointer is
// good only until the next successful call. On failure the outputs are null and 0; an empty sample
// file counts as a failure too.
int CLocalStockStore::ReadSamples(int index, const local_sample_record** out, int* count) {
  if (out) *out = nullptr;
  if (count) *count = 0;
  if (index < 0 || index >= (int)m_index.records.size()) return 0;
  const std::string path = SampleFilePath(m_index.records[index].code);
  if (path.empty()) return 0;
  std::string bytes;
  const long long len = FileSize(path);
  if (len <= 0 || len % (long long)sizeof(local_sample_record) != 0 || !ReadWholeFile(path, &bytes)) return 0;
  const std::size_t n = bytes.size() / sizeof(local_sample_record);
  m_samples.resize(n);
  if (n) std::memcpy(m_samples.data(), bytes.data(), n * sizeof(local_sample_record));
  if (out) *out = m_samples.data();
  if (count) *count = (int)n;
  return 1;
}

// Writes the sample file for rec's code; a count of 0 writes an empty file. oldRec is the record
// being replaced, or null for a new index.
int CLocalStockStore::WriteSamples(const local_sample_record* samples, int count, const local_index_record* rec,
                                   const local_index_record* oldRec) {
  if (!rec || count < 0 || (count > 0 && !samples)) return 0;
  const std::string path = SampleFilePath(rec->code);
  if (path.empty()) return 0;
  std::string_view data((const char*)samples, (std::size_t)count * sizeof(local_sample_record));
  if (!WriteFileAtomic(path, count ? data : std::string_view())) return 0;
  // The former file is removed only after the new one is written, so a failed write loses no
  // samples. With an unchanged code both paths are the same file, which must stay.
  if (oldRec && std::strncmp(oldRec->code, rec->code, sizeof rec->code) != 0) {
    const std::string oldPath = SampleFilePath(oldRec->code);
    if (!oldPath.empty()) RemoveFile(oldPath);
  }
  return 1;
}

int CLocalStockStore::DeleteSamples(int index) {
  if (index < 0 || index >= (int)m_index.records.size()) return 0;
  const std::string path = SampleFilePath(m_index.records[index].code);
  return !path.empty() && RemoveFile(path) ? 1 : 0;
}

// Reads the whole source, turns each usable line into a bar, fills in missing prices, then sorts
// the bars and writes them out. Any failure before the write leaves the target as it was.
int CLocalStockStore::ImportOne(const local_extern_record& rec) {
  const std::string source = FieldString(rec.source_path, sizeof rec.source_path);
  const std::string target = DayFilePath(rec.code);
  if (source.empty() || target.empty()) return 0;
  std::string text;
  if (!ReadWholeFile(source, &text) || text.empty()) return 0;
  const std::size_t lines = (std::size_t)std::count(text.begin(), text.end(), '\n');
  if (lines == 0) return 0;

  static const char kSeparators[4] = {',', ';', '\t', ' '};
  // A separator or scale outside its table falls back to the comma and to 1.
  const char sep = (rec.separator >= 0 && rec.separator <= 3) ? kSeparators[rec.separator] : ',';
  static const int kScales[5] = {1, 10, 100, 1000, 10000};
  const int scale = (rec.volume_scale >= 0 && rec.volume_scale <= 4) ? kScales[rec.volume_scale] : 1;

  // Indexed by field kind, not by column: it records which of the kinds 1 to 7 the source
  // supplies, so that missing prices can be derived below.
  bool has[8] = {};
  for (int k = 0; k < 10; ++k)
    if (rec.columns[k] >= 1 && rec.columns[k] <= 7) has[rec.columns[k]] = true;

  std::vector<day_file_record> bars;
  bars.reserve(lines + 300);
  std::size_t pos = 0;
  long long lineNo = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) break;   // a last line without its line feed is not read
    std::string line = text.substr(pos, lf - pos);
    pos = lf + 1;
    ++lineNo;
    // Removes the carriage return of a CRLF line end, which would otherwise stay in the last
    // field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    day_file_record b{};
    bool valid = true;
    for (int k = 1; k <= 10 && valid; ++k) {
      // columns[k - 1] says what the line's k-th field holds: 1 date, 2 open, 3 high, 4 low, 5
      // close, 6 volume, 7 amount. Other values skip the field.
      const int kind = rec.columns[k - 1];
      if (kind <= 0 || kind > 7) continue;
      const std::string f = DelimitedField(line, sep, k);
      const double v = std::atof(f.c_str());
      switch (kind) {
        case 1:
          b.date = ParseImportDate(f.c_str(), rec.date_format);
          // A line without a readable date is dropped, which also removes headings not covered by
          // skip_lines.
          if (b.date == 0) valid = false;
          break;
        // Prices are kept in hundredths, with a half added for rounding: 12.34 is passed on as
        // about 1234.5.
        case 2: b.open = ClampToInt32(v * 100 + 0.5); break;
        case 3: b.high = ClampToInt32(v * 100 + 0.5); break;
        case 4: b.low = ClampToInt32(v * 100 + 0.5); break;
        case 5: b.close = ClampToInt32(v * 100 + 0.5); break;
        case 6: b.volume = ClampToInt32(v / scale + 0.5); break;
        case 7: b.amount = (float)v; break;
      }
    }
    // lineNo starts at 1 and counts blank and invalid lines too, so skip_lines = 2 drops the first
    // two lines whatever they hold.
    if (!valid || lineNo <= rec.skip_lines) continue;
    // The close must be settled first, as the open falls back to it, and the low and high are then
    // derived from both. A source with only a close of 1000 gets 1000 for all four prices.
    if (!has[5]) b.close = has[2] ? b.open : has[3] ? b.high : has[4] ? b.low : 0;
    if (!has[2]) b.open = b.close;
    // Prices are compared as unsigned numbers, as the day files keep them.
    auto umin = [](std::int32_t a, std::int32_t c) { return (std::uint32_t)a < (std::uint32_t)c ? a : c; };
    auto umax = [](std::int32_t a, std::int32_t c) { return (std::uint32_t)a > (std::uint32_t)c ? a : c; };
    if (!has[4]) b.low = umin(b.open, b.close);
    // A supplied low is widened as well: low 1010 with open 1000 and close 1020 becomes 1000. The
    // high is treated the same way below.
    b.low = umin(umin(b.low, b.open), b.close);
    if (!has[3]) b.high = umax(b.open, b.close);
    b.high = umax(umax(b.high, b.open), b.close);
    bars.push_back(b);
  }
  if (bars.empty()) return 0;
  // The day file runs from the oldest day to the newest with one bar a day,
  // whatever order the source has: sorted by date, the last line of a date
  // standing for it.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const day_file_record& a, const day_file_record& c) { return a.date < c.date; });
  // Compacts in place; kept is the number of bars retained and cannot pass i, so no unread bar is
  // overwritten. Dates 20240102, 20240103, 20240103 leave two bars, the third replacing the
  // second.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    if (kept > 0 && bars[kept - 1].date == bars[i].date)
      bars[kept - 1] = bars[i];
    else
      bars[kept++] = bars[i];
  }
  bars.resize(kept);
  // The target is not read beforehand, so bars it already held are not merged in.
  std::string_view data((const char*)bars.data(), bars.size() * sizeof(day_file_record));
  return WriteFileAtomic(target, data) ? 1 : 0;
}

// An index outside the list means importing all records: no message is shown, and an empty list
// gives 1. A valid index imports one record and reports the outcome in a message box.
int CLocalStockStore::ImportExternal(int index) {
  if (index < 0 || index >= (int)m_extern.records.size()) {
    int ok = 1;
    // ImportOne runs for each record even after a failure, and a single failure makes the result
    // 0.
    for (const auto& r : m_extern.records) ok &= ImportOne(r);
    return ok;
  }
  if (ImportOne(m_extern.records[index])) {
    ShowBox("导入成功!", MB_ICONINFORMATION);
    return 1;
  }
  ShowBox("数据转换失败,数据源或者目标文件访问失败,或者数据内容和格式不合要求!", MB_ICONERROR);
  return 0;
}
