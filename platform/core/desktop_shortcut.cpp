// Desktop shortcuts as XDG desktop entries.
#include "platform/core/desktop_shortcut.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/core/file_util.h"

namespace {

// A value of a desktop entry: no line breaks, backslashes escaped.
std::string EntryValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n' || c == '\r') continue;
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// The target as one quoted argument of Exec (the desktop entry quoting rules).
std::string ExecQuoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n' || c == '\r') continue;
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  // Inside a string value the backslashes are escaped once more.
  return EntryValue(out);
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

}  // namespace

std::string DesktopFolder() {
  if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d) {
    std::string s = d;
    if (s.back() != '/') s += '/';
    return s;
  }
  if (const char* h = std::getenv("HOME"); h && *h) {
    std::string s = h;
    if (s.back() != '/') s += '/';
    return s + "Desktop/";
  }
  return {};
}

std::string DesktopShortcutPath(const std::string& name) {
  const std::string folder = DesktopFolder();
  if (folder.empty() || !IsPlainName(name)) return {};
  return folder + name + ".desktop";
}

int CreateDesktopShortcut(const std::string& target, const std::string& linkPath) {
  if (target.empty() || linkPath.empty()) return 0;
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
  std::string name = linkPath.substr(linkPath.find_last_of('/') + 1);
  if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) name.resize(name.size() - 8);
  std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  entry += "Name=" + EntryValue(name) + "\n";
  entry += "Exec=" + ExecQuoted(target) + "\n";
  if (!folder.empty()) entry += "Path=" + EntryValue(folder) + "\n";
  entry += "Terminal=false\n";
  if (!WriteFileAtomic(linkPath, entry)) return 0;
  // Desktops run only entries that are marked executable.
  chmod(linkPath.c_str(), 0755);
  return 1;
}

int DeleteDesktopShortcut(const std::string& name) {
  const std::string path = DesktopShortcutPath(name);
  if (!path.empty()) unlink(path.c_str());
  return 1;
}
