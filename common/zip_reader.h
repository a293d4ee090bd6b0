// Zip archives of the data and configuration updates: the archive is read
// through libzip; which entries are written, where, and with which
// attributes is decided here. The system reads archives, it never writes one.
#pragma once
#include <cstdint>
#include <string>

struct zip; // libzip's archive handle
struct zip_file;

// What one extraction may write. An archive whose entries (as announced or
// as they inflate) go past a limit is refused.
struct zip_limits {
  std::uint64_t maxEntryBytes = 64ull << 20;
  std::uint64_t maxTotalBytes = 256ull << 20;
  int maxEntries = 4096;
  // Programs and libraries (IsProgramFileName) are left in the archive.
  bool skipPrograms = true;
  // Each file is synced and renamed in place on the writer thread
  // (CAtomicFile::CommitLater): readers take it through ReadWholeFile.
  bool syncLater = false;
};

// The information of one entry.
struct zip_entry_info {
  std::string name;                  // as stored, UTF-8
  std::uint64_t size = 0;            // uncompressed, as announced
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  int method = 0;                    // 0 stored, 8 deflated
  std::uint32_t externalAttributes = 0;
  int madeBy = 0;                    // host system of the archiver (0 DOS, 3 Unix ...)
  bool directory = false;
  bool link = false;                 // a symbolic link entry (Unix mode S_IFLNK)
  bool readOnly = false;             // DOS read-only bit, or a Unix mode without write bits
};

// 1 when the last four characters of name are ".zip", without regard to case.
int IsZipFile(const char* name);

// 1 for names of programs, libraries and scripts (.exe, .dll, .so, .sh ...),
// which an update never places.
int IsProgramFileName(const std::string& name);

// The entry name as a relative path of "/"-separated parts inside the
// destination folder: "\" counts as a separator, "." and empty parts drop.
// False for names that would leave the folder: a ".." part, an absolute
// name, a drive letter, control characters, or nothing left.
bool NormalizeZipEntryName(const std::string& raw, std::string* out);

// Unpacks every entry of zipPath into destDir (a path in the program's "\"
// form; created when missing). *gotEmbwtCfg / *gotNewHostLst are set when
// "embwt.cfg" / "newhost.lst" were among the entries (any case). The archive
// is checked whole before anything is written: a name leaving the folder, a
// link entry, or sizes over the limits refuse it (result 0, nothing
// written). Programs and libraries are skipped. Each file is written to a temporary and renamed into place only
// when it inflated whole with its CRC; of the entry's attributes only the
// read-only bit is applied. An entry whose folder or file cannot be made
// (a file in the way, a locked file) is skipped and the others are still
// placed. 1 when the archive was read to its end, else 0 (an unreadable or
// damaged archive, an entry that did not inflate whole).
int ExtractZip(const char* zipPath, const char* destDir, int* gotEmbwtCfg, int* gotNewHostLst);
int ExtractZip(const char* zipPath, const char* destDir, const zip_limits& limits, int* gotEmbwtCfg,
               int* gotNewHostLst);

// Walks the entries of one archive. Failures return false; the reader
// throws nothing.
class CZipReader {
public:
  CZipReader() = default;
  ~CZipReader();
  CZipReader(const CZipReader&) = delete;
  CZipReader& operator=(const CZipReader&) = delete;

  bool Open(const std::string& path);   // a path in the program's form
  void Close();
  bool IsClosed() const { return m_archive == nullptr; }
  const std::string& GetFilePath() const { return m_path; }
  int EntryCount() const { return m_count; }

  bool GoToFirstFile();
  bool GoToNextFile();
  bool GetCurrentFileInfo(zip_entry_info* info) const;
  bool OpenCurrentFile();
  // Bytes delivered (0 at the end), -1 on a damaged entry.
  long long ReadCurrentFile(void* buffer, std::size_t length);
  // False when the entry was damaged (its CRC checked by libzip as it read).
  bool CloseCurrentFile();
  // libzip's text of the last failure.
  std::string LastError() const { return m_error; }

private:
  zip* m_archive = nullptr;
  zip_file* m_file = nullptr;
  std::string m_path;
  std::string m_error;
  int m_count = 0;
  int m_index = -1;
  bool m_readFailed = false;
};
