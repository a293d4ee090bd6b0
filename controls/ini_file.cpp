// The INI accessor and the remembered window places.
#include "controls/ini_file.h"

#include <cstdio>

#include "platform/core/profile.h"

// Reads and writes single values through the profile functions, passing the file name and section
// on each call, so no file stays open between calls. The window-place functions set both on a
// local accessor, then go key by key.
int CIniFile::GetInt(const char* key, int def, const char* section) const {
  return (int)GetPrivateProfileInt(Section(section), key, def, m_path.c_str());
}

BOOL CIniFile::WriteInt(int value, const char* key, const char* section) const {
  // Room for the longest 32-bit value: -2147483648 takes 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileString(Section(section), key, text, m_path.c_str());
}

void CIniFile::GetString(std::string& out, const char* key, const char* def, const char* section) const {
  char buf[1000];
  buf[0] = 0;
  GetPrivateProfileString(Section(section), key, def ? def : "", buf, sizeof buf, m_path.c_str());
  out = buf;
}

void LoadWindowPlace(const std::string& iniPath, const char* section, window_place* place, bool withWidth) {
  if (!place) return;
  CIniFile ini;
  ini.SetFileName(iniPath);
  ini.SetSection(section ? section : "");
  place->left = ini.GetInt("left", place->left);
  place->top = ini.GetInt("top", place->top);
  if (withWidth) place->width = ini.GetInt("width", place->width);
}

BOOL SaveWindowPlace(const std::string& iniPath, const char* section, const window_place& place, bool withWidth) {
  CIniFile ini;
  ini.SetFileName(iniPath);
  ini.SetSection(section ? section : "");
  BOOL ok = ini.WriteInt(place.left, "left");
  // The write stands left of && so that it runs even when the one before failed; the result still
  // ends up FALSE.
  ok = ini.WriteInt(place.top, "top") && ok;
  if (withWidth) ok = ini.WriteInt(place.width, "width") && ok;
  return ok;
}
