// CIniFile: an accessor of one INI-style file with a default section, over
// the profile functions. Pop-up windows keep their last position in the
// per-user user.ini with it, each in a section named after the window
// ("DeepWarnDlg", "KQSDlg", "KQS2Dlg", "WarnGPDlg", "TJWarnGPDlg" with "left"
// and "top"; "movinginfo" also with "width"). A missing file, section or key
// gives the default; nothing is reported. UI thread.
#pragma once
#include <string>

#include "platform/core/win_types.h"

class CIniFile {
public:
  CIniFile() = default;
  virtual ~CIniFile() = default;

  void SetFileName(const std::string& path) { m_path = path; }
  void SetSection(const std::string& section) { m_section = section; }
  const std::string& GetFileName() const { return m_path; }
  const std::string& GetSection() const { return m_section; }

  // The key of section (the default section when null).
  int GetInt(const char* key, int def, const char* section = nullptr) const;
  // Writes the value as "%d" text; FALSE when the file cannot be written.
  BOOL WriteInt(int value, const char* key, const char* section = nullptr) const;
  // At most 999 bytes of the value (a 1000-byte buffer); a null default is "".
  void GetString(std::string& out, const char* key, const char* def = nullptr, const char* section = nullptr) const;

private:
  const char* Section(const char* section) const { return section ? section : m_section.c_str(); }
  std::string m_path;
  std::string m_section;
};

// A pop-up window's remembered place in user.ini: "left", "top" and, for
// windows that keep it ("movinginfo"), "width". Missing keys leave the
// given values as they are.
struct window_place {
  int left = 0;
  int top = 0;
  int width = 0;
};
void LoadWindowPlace(const std::string& iniPath, const char* section, window_place* place, bool withWidth);
BOOL SaveWindowPlace(const std::string& iniPath, const char* section, const window_place& place, bool withWidth);
