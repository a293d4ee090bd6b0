#include "common/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"

namespace {

bool IsUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = (unsigned char)s[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + (std::size_t)extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if (((unsigned char)s[i + (std::size_t)k] >> 6) != 2) return false;
    i += (std::size_t)extra + 1;
  }
  return true;
}

// The real path of an existing folder's entry `rel` ("/"-separated), with
// every existing part matched without regard to case: 1, or 0 when the
// name would leave the folder or a part on the way is a link, -1 when a part
// on the way is a file (the entry cannot be placed).
int TargetInside(const std::string& baseReal, const std::string& rel, std::string* out) {
  std::string at = baseReal;
  std::size_t pos = 0;
  while (pos <= rel.size()) {
    std::size_t end = rel.find('/', pos);
    if (end == std::string::npos) end = rel.size();
    const std::string part = rel.substr(pos, end - pos);
    const std::string next = ResolvePath(at + "/" + part);
    // ResolvePath keeps the parent as given and only picks a spelling of the
    // last part: anything else would mean the path left the folder.
    if (next.size() <= at.size() + 1 || next.compare(0, at.size() + 1, at + "/") != 0 ||
        next.find('/', at.size() + 1) != std::string::npos)
      return 0;
    struct stat st;
    if (::lstat(next.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode)) return 0;
      if (end < rel.size() && !S_ISDIR(st.st_mode)) return -1;
    }
    at = next;
    pos = end + 1;
  }
  *out = at;
  return 1;
}

std::uint32_t Le32(const unsigned char* p) {
  return (std::uint32_t)p[0] | (std::uint32_t)p[1] << 8 | (std::uint32_t)p[2] << 16 | (std::uint32_t)p[3] << 24;
}
std::uint16_t Le16(const unsigned char* p) { return (std::uint16_t)(p[0] | p[1] << 8); }

// The number of bytes in front of the archive (a self-extracting stub, or
// anything glued before it): the position of the end-of-directory record
// minus the directory's offset and size. 0 when the offsets already count
// from the file's start (an archive fixed with "zip -A"), when there is no
// such record, or when the record does not fit the file.
std::uint64_t BytesBeforeArchive(const std::string& real) {
  std::FILE* f = std::fopen(real.c_str(), "rb");
  if (!f) return 0;
  std::uint64_t result = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    // The record is 22 bytes followed by a comment of at most 65,535.
    const long tail = end < 22 + 65535 ? end : 22 + 65535;
    std::vector<unsigned char> buf((std::size_t)(tail > 0 ? tail : 0));
    if (tail >= 22 && std::fseek(f, end - tail, SEEK_SET) == 0 && std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
      for (long i = tail - 22; i >= 0; --i) {
        const unsigned char* r = buf.data() + i;
        if (Le32(r) != 0x06054b50u) continue;
        if ((long)Le16(r + 20) != tail - 22 - i) continue;   // the comment must end the file
        const std::uint64_t at = (std::uint64_t)(end - tail + i);
        const std::uint64_t dirSize = Le32(r + 12), dirOffset = Le32(r + 16);
        if (dirOffset == 0xFFFFFFFFu || dirSize == 0xFFFFFFFFu) break;   // zip64: not handled here
        if (dirOffset + dirSize < at) result = at - dirOffset - dirSize;
        break;
      }
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

int IsZipFile(const char* name) {
  if (!name) return 0;
  const std::size_t n = std::strlen(name);
  return n >= 4 && strcasecmp(name + n - 4, ".zip") == 0 ? 1 : 0;
}

int IsProgramFileName(const std::string& name) {
  std::string lower;
  for (char c : name) lower.push_back((char)(c >= 'A' && c <= 'Z' ? c + 32 : c));
  const std::size_t slash = lower.find_last_of("/\\");
  if (slash != std::string::npos) lower = lower.substr(slash + 1);
  if (lower.find(".so.") != std::string::npos) return 1;   // versioned libraries
  const std::size_t dot = lower.rfind('.');
  if (dot == std::string::npos) return 0;
  static const char* const kProgramEnds[] = {"exe", "dll", "so",  "dylib", "sh",  "bat", "cmd", "com", "scr", "ocx",
                                             "sys", "msi", "cpl", "py",    "pl",  "vbs", "js",  "jar", "ps1", "app"};
  const std::string ext = lower.substr(dot + 1);
  for (const char* e : kProgramEnds)
    if (ext == e) return 1;
  return 0;
}

bool NormalizeZipEntryName(const std::string& raw, std::string* out) {
  if (raw.empty()) return false;
  for (unsigned char c : raw)
    if (c < 0x20 || c == 0x7f) return false;
  std::string s = raw;
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s[0] == '/') return false;
  if (s.size() >= 2 && s[1] == ':') return false;   // a drive letter
  std::string result;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t end = s.find('/', pos);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    if (part.find(':') != std::string::npos) return false;
    if (!result.empty()) result += '/';
    result += part;
  }
  if (result.empty()) return false;
  if (out) *out = result;
  return true;
}

// ---- CZipReader ----------------------------------------------------------

CZipReader::~CZipReader() { Close(); }

bool CZipReader::Open(const std::string& path) {
  Close();
  int err = 0;
  const std::string real = ResolvePath(path);
  zip* za = zip_open(real.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) {
    // Bytes in front of the archive whose offsets count from the archive's
    // own start: the archive is read from behind them.
    const std::uint64_t before = BytesBeforeArchive(real);
    if (before > 0) {
      zip_error_t e;
      zip_error_init(&e);
      zip_source_t* src = zip_source_file_create(real.c_str(), before, -1, &e);
      if (src) {
        za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &e);
        if (!za) zip_source_free(src);
      }
      zip_error_fini(&e);
    }
  }
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    m_error = zip_error_strerror(&e);
    zip_error_fini(&e);
    return false;
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  if (n < 0 || n > 65535 * 16) {
    zip_discard(za);
    m_error = "too many entries";
    return false;
  }
  m_archive = za;
  m_path = path;
  m_count = (int)n;
  m_index = -1;
  return true;
}

void CZipReader::Close() {
  if (m_file) {
    zip_fclose(m_file);
    m_file = nullptr;
  }
  if (m_archive) {
    zip_discard(m_archive);   // read only: nothing to write back
    m_archive = nullptr;
  }
  m_path.clear();
  m_count = 0;
  m_index = -1;
}

bool CZipReader::GoToFirstFile() {
  if (!m_archive || m_count == 0) return false;
  if (m_file) CloseCurrentFile();
  m_index = 0;
  return true;
}

bool CZipReader::GoToNextFile() {
  if (!m_archive || m_index < 0) return false;
  if (m_file) CloseCurrentFile();
  if (m_index + 1 >= m_count) {
    m_index = -1;
    return false;
  }
  ++m_index;
  return true;
}

bool CZipReader::GetCurrentFileInfo(zip_entry_info* info) const {
  if (!m_archive || m_index < 0 || !info) return false;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_archive, (zip_uint64_t)m_index, ZIP_FL_ENC_RAW, &st) != 0) return false;
  *info = zip_entry_info{};
  std::string name = st.valid & ZIP_STAT_NAME && st.name ? st.name : "";
  info->name = IsUtf8(name) ? name : GbkToUtf8(name);
  info->size = st.valid & ZIP_STAT_SIZE ? st.size : 0;
  info->compressedSize = st.valid & ZIP_STAT_COMP_SIZE ? st.comp_size : 0;
  info->crc = st.valid & ZIP_STAT_CRC ? st.crc : 0;
  info->method = st.valid & ZIP_STAT_COMP_METHOD ? (int)st.comp_method : 0;
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(m_archive, (zip_uint64_t)m_index, 0, &opsys, &attr) == 0) {
    info->externalAttributes = attr;
    info->madeBy = opsys;
  }
  info->directory = !name.empty() && (name.back() == '/' || name.back() == '\\');
  const std::uint32_t mode = attr >> 16;
  if (opsys == ZIP_OPSYS_UNIX && mode) {
    info->link = (mode & S_IFMT) == S_IFLNK;
    if ((mode & S_IFMT) == S_IFDIR) info->directory = true;
    info->readOnly = (mode & 0222) == 0;
  }
  if (attr & 0x01) info->readOnly = true;   // the DOS read-only bit
  if (attr & 0x10) info->directory = true;  // the DOS folder bit
  return true;
}

bool CZipReader::OpenCurrentFile() {
  if (!m_archive || m_index < 0) return false;
  if (m_file) CloseCurrentFile();
  m_file = zip_fopen_index(m_archive, (zip_uint64_t)m_index, 0);
  m_readFailed = false;
  if (!m_file) {
    m_error = zip_strerror(m_archive);
    return false;
  }
  return true;
}

long long CZipReader::ReadCurrentFile(void* buffer, std::size_t length) {
  if (!m_file) return -1;
  if (!buffer || length == 0) return 0;
  const zip_int64_t n = zip_fread(m_file, buffer, length);
  if (n < 0) {
    m_error = zip_file_strerror(m_file);
    m_readFailed = true;
    return -1;
  }
  return n;
}

bool CZipReader::CloseCurrentFile() {
  if (!m_file) return false;
  const int rc = zip_fclose(m_file);
  m_file = nullptr;
  return rc == 0 && !m_readFailed;
}

// ---- ExtractZip ----------------------------------------------------------

int ExtractZip(const char* zipPath, const char* destDir, int* gotEmbwtCfg, int* gotNewHostLst) {
  return ExtractZip(zipPath, destDir, zip_limits{}, gotEmbwtCfg, gotNewHostLst);
}

int ExtractZip(const char* zipPath, const char* destDir, const zip_limits& limits, int* gotEmbwtCfg,
               int* gotNewHostLst) {
  if (gotEmbwtCfg) *gotEmbwtCfg = 0;
  if (gotNewHostLst) *gotNewHostLst = 0;
  if (!zipPath || !destDir) return 0;
  CZipReader reader;
  if (!reader.Open(zipPath)) return 0;
  if (reader.EntryCount() > limits.maxEntries) return 0;

  // The whole directory is checked before the first byte is written.
  struct planned {
    zip_entry_info info;
    std::string rel;
  };
  std::vector<planned> plan;
  std::uint64_t total = 0;
  for (bool ok = reader.GoToFirstFile(); ok; ok = reader.GoToNextFile()) {
    planned p;
    if (!reader.GetCurrentFileInfo(&p.info)) return 0;
    if (p.info.link) return 0;
    if (!NormalizeZipEntryName(p.info.name, &p.rel)) return 0;
    if (!p.info.directory) {
      if (p.info.method != ZIP_CM_STORE && p.info.method != ZIP_CM_DEFLATE) return 0;
      if (p.info.size > limits.maxEntryBytes) return 0;
      total += p.info.size;
      if (total > limits.maxTotalBytes) return 0;
    }
    plan.push_back(std::move(p));
  }

  const std::string destWin = WithTrailingBackslash(destDir);
  if (!MakeDirs(destWin)) return 0;
  std::string base = ResolvePath(destWin);
  while (base.size() > 1 && base.back() == '/') base.pop_back();

  int result = 1;
  std::uint64_t written = 0;
  std::vector<char> buf(16384);
  int index = 0;
  for (bool ok = reader.GoToFirstFile(); ok; ok = reader.GoToNextFile(), ++index) {
    const planned& p = plan[(std::size_t)index];
    std::string target;
    // A folder or file that cannot be made here (a file where a folder
    // belongs, a locked file) is skipped; the rest of the package is still
    // applied and counts as extracted. A link on the way is refused.
    const int inside = TargetInside(base, p.rel, &target);
    if (inside < 0) continue;
    if (inside == 0) {
      result = 0;
      continue;
    }
    if (p.info.directory) {
      MakeDirs(target);
      continue;
    }
    if (limits.skipPrograms && IsProgramFileName(p.rel)) continue;
    const std::size_t slash = target.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(target.substr(0, slash))) continue;
    if (!reader.OpenCurrentFile()) return 0;   // a damaged archive stops the extraction
    CAtomicFile out;
    if (!out.Open(target)) {
      reader.CloseCurrentFile();
      continue;
    }
    std::uint64_t got = 0;
    bool good = true;
    for (;;) {
      const long long n = reader.ReadCurrentFile(buf.data(), buf.size());
      if (n < 0) {
        good = false;
        break;
      }
      if (n == 0) break;
      got += (std::uint64_t)n;
      written += (std::uint64_t)n;
      // More than announced, or past the caps: a bomb, refused.
      if (got > p.info.size || got > limits.maxEntryBytes || written > limits.maxTotalBytes) {
        good = false;
        break;
      }
      if (!out.Write(buf.data(), (std::size_t)n)) {
        good = false;
        break;
      }
    }
    if (!reader.CloseCurrentFile()) good = false;
    if (!good || got != p.info.size) {
      out.Abort();
      return 0;
    }
    // Of the attributes only the read-only bit is taken.
    if (limits.syncLater) {
      if (!out.SetMode(p.info.readOnly ? 0444 : 0644) || !out.CommitLater()) continue;
    } else {
      if (!out.Commit()) continue;
      ::chmod(target.c_str(), p.info.readOnly ? 0444 : 0644);
    }
    if (gotEmbwtCfg && strcasecmp(p.rel.c_str(), "embwt.cfg") == 0) *gotEmbwtCfg = 1;
    if (gotNewHostLst && strcasecmp(p.rel.c_str(), "newhost.lst") == 0) *gotNewHostLst = 1;
  }
  return result;
}
