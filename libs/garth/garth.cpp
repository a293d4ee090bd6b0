// dBase table reading and writing.
#include "libs/garth/garth.h"

#include <cctype>
#include <cstring>
#include <ctime>

namespace {

constexpr int kFileHeader = 32;
constexpr int kFieldDescriptor = 32;
constexpr int kMaxFields = 1024;

std::uint32_t Le32(const unsigned char* p) {
  return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) | ((std::uint32_t)p[3] << 24);
}
std::uint16_t Le16(const unsigned char* p) { return (std::uint16_t)(p[0] | (p[1] << 8)); }

// Compares up to and including the terminator, so both names must end in NUL; a mere prefix does
// not match.
bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (std::toupper(ca) != std::toupper(cb)) return false;
    if (ca == 0) return true;
  }
}

// Leaves the file at its start, where OpenBase goes on to read the header. The -1 of a failed seek
// falls below OpenBase's minimum size.
long long FileLength(std::FILE* fp) {
  if (std::fseek(fp, 0, SEEK_END) != 0) return -1;
  long long n = std::ftell(fp);
  std::fseek(fp, 0, SEEK_SET);
  return n;
}

// Cuts to outSize - 1 bytes and adds a terminator: len 10 with outSize 5 copies 4 and returns 4.
int CopyOut(const char* src, int len, char* out, int outSize) {
  if (!out || outSize <= 0) return 0;
  int n = len < outSize - 1 ? len : outSize - 1;
  if (n > 0) std::memcpy(out, src, (size_t)n);
  out[n < 0 ? 0 : n] = 0;
  return n < 0 ? 0 : n;
}

}  // namespace

DBFINFO::~DBFINFO() { CloseBase(this); }

// Returns -1 when the file cannot be opened and -2 when its structure is refused. The info is
// closed first and filled only after all checks, so a failed open leaves it closed. The mode is
// ignored.
int OpenBase(DBFINFO* info, const char* path, int /*mode*/) {
  if (!info || !path) return -1;
  CloseBase(info);
  std::FILE* fp = std::fopen(path, "rb");
  if (!fp) return -1;
  long long size = FileLength(fp);
  unsigned char head[kFileHeader];
  if (size < kFileHeader + 1 || std::fread(head, 1, kFileHeader, fp) != (size_t)kFileHeader) {
    std::fclose(fp);
    return -2;
  }
  int version = head[0];
  long long count = Le32(head + 4);
  int headerLength = Le16(head + 8);
  int recordLength = Le16(head + 10);
  // The header must at least hold the terminator after the descriptors, lie
  // inside the file, and the record must hold its deletion flag.
  if (headerLength < kFileHeader + 1 || headerLength > size || recordLength < 1) {
    std::fclose(fp);
    return -2;
  }
  std::vector<unsigned char> desc((size_t)(headerLength - kFileHeader));
  if (std::fread(desc.data(), 1, desc.size(), fp) != desc.size()) {
    std::fclose(fp);
    return -2;
  }
  std::vector<DBFFIELD> fields;
  // Byte 0 of a record is its deletion flag, so the first field starts at 1.
  int offset = 1;
  bool terminated = false;
  for (size_t p = 0; p < desc.size();) {
    if (desc[p] == 0x0D) { terminated = true; break; }
    if (p + kFieldDescriptor > desc.size() || (int)fields.size() >= kMaxFields) break;
    const unsigned char* d = desc.data() + p;
    DBFFIELD f;
    std::memcpy(f.name, d, 11);
    // The descriptor's 11 name bytes need not hold a NUL; SameName relies on this one.
    f.name[11] = 0;
    f.type = (char)d[11];
    f.length = d[16];
    f.decimals = d[17];
    // Character columns longer than 255 keep the high byte in the decimals byte.
    if (f.type == 'C' && version != 0x8B && f.decimals > 0 && f.length + 256 * f.decimals <= recordLength) {
      // For example, length byte 44 and decimals byte 1 make 44 + 256 = 300, taken only if the
      // record is at least that long.
      f.length += 256 * f.decimals;
      f.decimals = 0;
    }
    f.offset = offset;
    // Every field must lie inside the record: the getters read at the field's offset without
    // checking again.
    if (f.length <= 0 || offset + f.length > recordLength) {
      std::fclose(fp);
      return -2;
    }
    offset += f.length;
    fields.push_back(f);
    p += kFieldDescriptor;
  }
  // A missing terminator is tolerated once at least one field was read.
  if (!terminated && fields.empty()) {
    std::fclose(fp);
    return -2;
  }
  // Counts the records really present: 1000 bytes with a header of 97 and records of 30 hold 30,
  // even if the header claims 50. The smaller number becomes recordCount.
  long long whole = (size - headerLength) / recordLength;
  info->fp = fp;
  info->version = version;
  info->headerRecordCount = (long)(count > 0x7FFFFFFF ? 0x7FFFFFFF : count);
  info->recordCount = (long)(count < whole ? count : whole);
  info->headerLength = headerLength;
  info->recordLength = recordLength;
  info->fields = std::move(fields);
  // 0 means no record read yet; the getters refuse until ReadDbf succeeds.
  info->current = 0;
  info->record.assign((size_t)recordLength, ' ');
  return 0;
}

int ReadDbf(DBFINFO* info, long recno) {
  if (!info || !info->fp || recno < 1 || recno > info->recordCount) return -1;
  // Records count from 1: with a header of 97 and records of 30, record 3 starts at 97 + 2 * 30 =
  // 157.
  long long pos = (long long)info->headerLength + (long long)(recno - 1) * info->recordLength;
  if (std::fseek(info->fp, (long)pos, SEEK_SET) != 0) return -1;
  if (std::fread(info->record.data(), 1, info->record.size(), info->fp) != info->record.size()) return -1;
  info->current = recno;
  return 0;
}

int Skip(long n, DBFINFO* info) {
  if (!info || !info->fp) return -1;
  // Moves relative to the current record, so Skip(1) right after OpenBase reads the first one. A
  // target outside the table leaves the current record as it was.
  long target = info->current + n;
  if (target < 1 || target > info->recordCount) return -1;
  return ReadDbf(info, target) == 0 ? 0 : -1;
}

int FindField(const DBFINFO* info, const char* column) {
  if (!info || !column) return -1;
  // With duplicate column names the first one is found.
  for (size_t i = 0; i < info->fields.size(); ++i)
    if (SameName(info->fields[i].name, column)) return (int)i;
  return -1;
}

// Returns the bytes copied with the field's padding kept, -2 for an unknown column and -1 when no
// record has been read.
int GetFieldStr(DBFINFO* info, const char* column, char* out, int outSize) {
  if (out && outSize > 0) out[0] = 0;
  int i = FindField(info, column);
  if (i < 0) return -2;
  if (info->current < 1) return -1;
  const DBFFIELD& f = info->fields[(size_t)i];
  return CopyOut(info->record.data() + f.offset, f.length, out, outSize);
}

int GetFieldStr2(DBFINFO* info, const char* column, char* out, int outSize) {
  if (out && outSize > 0) out[0] = 0;
  int i = FindField(info, column);
  if (i < 0) return -2;
  if (info->current < 1) return -1;
  const DBFFIELD& f = info->fields[(size_t)i];
  const char* s = info->record.data() + f.offset;
  // Only trailing blanks and NULs go; the leading blanks of a right-aligned number stay.
  int len = f.length;
  while (len > 0 && (s[len - 1] == ' ' || s[len - 1] == 0)) --len;
  return CopyOut(s, len, out, outSize);
}

bool GetFieldString(DBFINFO* info, const char* column, std::string* out) {
  if (out) out->clear();
  int i = FindField(info, column);
  if (i < 0 || !info || info->current < 1) return false;
  const DBFFIELD& f = info->fields[(size_t)i];
  // Takes the full field width, with padding and any NUL bytes inside it.
  if (out) out->assign(info->record.data() + f.offset, (size_t)f.length);
  return true;
}

// ReadDbf and Skip also deliver deleted records, so a caller who wants only live ones must ask
// here.
int IsDeleted(const DBFINFO* info) {
  return info && info->current > 0 && !info->record.empty() && info->record[0] == '*';
}

// May be called on an info that is already closed. Emptying the fields makes later getters fail
// with an unknown column instead of reading an old record.
void CloseBase(DBFINFO* info) {
  if (!info) return;
  if (info->fp) std::fclose(info->fp);
  info->fp = nullptr;
  info->recordCount = info->headerRecordCount = 0;
  info->headerLength = info->recordLength = 0;
  info->fields.clear();
  info->record.clear();
  info->current = 0;
}

int WriteDbfTable(const char* path, const std::vector<DbfColumn>& columns,
                  const std::vector<std::vector<std::string>>& records) {
  // These limits keep both lengths within the header's 16 bits: 255 columns of 254 bytes give a
  // record of 64771, and the header takes 32 + 32 * 255 + 1 = 8193.
  if (!path || columns.empty() || columns.size() > 255) return -1;
  int recordLength = 1;
  for (const DbfColumn& c : columns) {
    if (c.name.empty() || c.name.size() > 10 || c.length < 1 || c.length > 254 || (c.type != 'C' && c.type != 'N'))
      return -1;
    recordLength += c.length;
  }
  int headerLength = kFileHeader + kFieldDescriptor * (int)columns.size() + 1;
  std::string out;
  out.reserve((size_t)headerLength + (size_t)recordLength * records.size() + 1);
  unsigned char head[kFileHeader] = {};
  head[0] = 0x03;
  std::time_t now = std::time(nullptr);
  std::tm tmv{};
  localtime_r(&now, &tmv);
  head[1] = (unsigned char)(tmv.tm_year % 100);
  head[2] = (unsigned char)(tmv.tm_mon + 1);
  head[3] = (unsigned char)tmv.tm_mday;
  std::uint32_t n = (std::uint32_t)records.size();
  // Lowest byte first, as Le32 reads it back.
  for (int i = 0; i < 4; ++i) head[4 + i] = (unsigned char)(n >> (8 * i));
  head[8] = (unsigned char)headerLength;
  head[9] = (unsigned char)(headerLength >> 8);
  head[10] = (unsigned char)recordLength;
  head[11] = (unsigned char)(recordLength >> 8);
  out.append((const char*)head, kFileHeader);
  for (const DbfColumn& c : columns) {
    unsigned char d[kFieldDescriptor] = {};
    for (size_t i = 0; i < c.name.size(); ++i) d[i] = (unsigned char)std::toupper((unsigned char)c.name[i]);
    d[11] = (unsigned char)c.type;
    d[16] = (unsigned char)c.length;
    // Text columns get 0 here because OpenBase may take a nonzero byte as the high part of their
    // length.
    d[17] = (unsigned char)(c.type == 'N' ? c.decimals : 0);
    out.append((const char*)d, kFieldDescriptor);
  }
  out.push_back('\x0D');
  for (const auto& rec : records) {
    out.push_back(' ');
    for (size_t i = 0; i < columns.size(); ++i) {
      const DbfColumn& c = columns[i];
      // A record with too few values is filled up with blank fields; surplus values are ignored.
      std::string v = i < rec.size() ? rec[i] : std::string();
      // Must come before the padding, whose unsigned length would otherwise wrap around.
      if (v.size() > (size_t)c.length) v.resize((size_t)c.length);
      std::string pad((size_t)c.length - v.size(), ' ');
      // In a column of length 5, "12" becomes "   12" as a number and "12   " as text.
      out += c.type == 'N' ? pad + v : v + pad;
    }
  }
  // The end mark does not count as a record: records here are at least 2 bytes long, so OpenBase's
  // division drops it.
  out.push_back('\x1A');
  std::FILE* fp = std::fopen(path, "wb");
  if (!fp) return -1;
  bool ok = std::fwrite(out.data(), 1, out.size(), fp) == out.size();
  // fclose writes out the buffered rest, so a full disk may show only here.
  ok = (std::fclose(fp) == 0) && ok;
  return ok ? 0 : -1;
}
