// A private temporary folder per test, removed with everything in it.
#pragma once
#include <string>

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder, ending in "/".
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + name; }
  // Writes a file below the folder (creating sub-folders); returns its path.
  std::string Put(const std::string& name, const std::string& data) const;
  // The bytes of a file below the folder ("" when missing).
  std::string Get(const std::string& name) const;

private:
  std::string m_path;
};
