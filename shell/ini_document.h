// A whole INI file held in memory: read once, looked up many times, changed
// and written back in one atomic write. Used for the settings files that are
// read and written key by key at start and exit (user.ini, scheme.dat).
// Lookups follow the Windows profile rules: section and key names compare
// without case, the first section and key of a name win, blanks around a
// value and one pair of enclosing double quotes are removed.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CIniDocument {
public:
  CIniDocument() = default;
  // Reads the file (a Windows-style path); a missing or unreadable file gives
  // an empty document and false. A file that is there but cannot be read is
  // guarded for the run (common/settings_file.h): Save will not replace it. Lines that no profile reader would take
  // (control or NUL bytes, text that is neither a section, a key, a comment
  // nor blank) are dropped, so the next Save writes a clean file.
  bool Load(const std::string& winPath);
  // Load for a file of the user's settings (user.ini, syscomm.ini): a file
  // whose bytes fail IniBytesLookDamaged, or larger than an INI file of ours
  // gets, is set aside (SetDamagedSettingsFileAside) and the document stays
  // empty (false), so the defaults are used and the user's bytes are kept.
  bool LoadUserFile(const std::string& winPath);
  // Parses bytes already in memory (same rules as Load).
  void Parse(std::string_view bytes);

  bool HasKey(const char* section, const char* key) const;
  // The value as stored (GBK bytes), or def when missing.
  std::string GetString(const char* section, const char* key, const char* def) const;
  // The value cut to at most maxBytes bytes without splitting a GBK character.
  std::string GetText(const char* section, const char* key, const char* def, std::size_t maxBytes) const;
  // Win32 integer rules: leading sign and digits ("0x" hex too); a present
  // value without digits gives 0; a missing key gives def. Values beyond the
  // 32-bit range are clamped to it.
  int GetInt(const char* section, const char* key, int def) const;

  void SetString(const char* section, const char* key, std::string_view value);
  void SetInt(const char* section, const char* key, int value);
  // Removes a key (no-op when missing).
  void RemoveKey(const char* section, const char* key);

  // The file text with "\r\n" line ends.
  std::string Serialize() const;
  // Atomic write of Serialize(); false (old file untouched) on failure and
  // for a file that is there but could not be read during this run.
  bool Save(const std::string& winPath) const;

private:
  struct Line {
    enum Kind { kBlank, kComment, kSection, kKey } kind = kBlank;
    std::string text;   // the raw line for blanks and comments
    std::string name;   // section name or key name
    std::string value;  // raw value of a key line (after '=')
  };
  int FindSection(const char* section) const;
  int FindKey(int sectionLine, const char* key) const;
  std::vector<Line> m_lines;
};

// True for bytes that are no INI text of any editor: a NUL byte anywhere
// (GBK, UTF-8 and ASCII text never hold one), or more suspect bytes than 2
// and one in a hundred: control bytes (other than tab, CR, LF and one
// end-of-file mark 0x1A at the end) and the invalid sequences of the text
// read as GBK or as UTF-8, whichever reading has fewer. A few stray bytes
// are tolerated (a line with a control byte is dropped), as is any size up
// to the reader's limit.
bool IniBytesLookDamaged(std::string_view bytes);
// The largest settings INI file taken (16 MB): a larger one is not ours.
inline constexpr std::size_t kMaxSettingsIniBytes = 16u << 20;

// Win32 integer parse of a profile value (see CIniDocument::GetInt).
int ParseProfileInt(std::string_view value);
