// CIniCache: reads an INI-style text file once into hash maps and answers
// integer lookups from memory (the marks file holds one key per security).
// In pass-through mode every lookup goes to the profile functions instead.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

class CIniCache {
public:
  // cached 1: Load reads the file into memory; 0: lookups go to GetPrivateProfileInt.
  explicit CIniCache(int cached);
  virtual ~CIniCache();
  CIniCache(const CIniCache&) = delete;
  CIniCache& operator=(const CIniCache&) = delete;

  // Reads and parses the file (Windows-style paths accepted). Returns 1 on
  // success; 0 in pass-through mode or when the file cannot be read (an empty
  // section map then remains, so every lookup gives its default). Any earlier
  // content is discarded first. UI thread only.
  int Load(const char* path);
  // The integer value of [section] key. Cached mode ignores file, compares
  // section and key without regard to case, and gives defaultValue for a
  // missing section, a missing key or an empty value.
  int GetInt(const char* section, const char* key, int defaultValue, const char* file);
  // The value text up to a "//" found after its first character, right-trimmed,
  // read as a decimal integer (0 without digits; clamped to the int range).
  static int ParseInt(const char* text);
  void Clear();

private:
  using KeyMap = std::unordered_map<std::string, std::string>;
  std::unique_ptr<std::unordered_map<std::string, std::unique_ptr<KeyMap>>> sections;
  int cached;
  std::string path;
};
