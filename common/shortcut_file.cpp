// Shortcut file.
#include "common/shortcut_file.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/global_objects.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"

namespace {

// The folder is joined without a separator, so g_PrivatePath must end with one.
std::string ShortcutPath() { return g_PrivatePath + "shortcut.dat"; }

}  // namespace

void LoadShortcuts() {
  std::string text;
  // Returns before the clear, so a failed read leaves the table as it was.
  if (!ReadSettingsFile(ShortcutPath(), &text, (std::size_t)16 << 20)) return;   // an unreadable file is guarded
  g_Shortcuts.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 255) line.resize(255);
    if (line.size() <= 4) continue;
    // Up to 4 fields split at "," or "|".
    std::string fields[4];
    int n = 0;
    std::size_t start = 0;
    // Runs one step past the last character to close the final field. "600,1,600000" gives "600",
    // "1" and "600000"; whatever follows a fourth field is dropped.
    for (std::size_t i = 0; i <= line.size() && n < 4; ++i) {
      if (i == line.size() || line[i] == ',' || line[i] == '|') {
        fields[n++] = line.substr(start, i - start);
        start = i + 1;
      }
    }
    shortcut_value v;
    // An absent or non-numeric market becomes 0, and only the low 8 bits are kept: 256 also gives
    // 0.
    v.market = (std::uint8_t)std::atoi(fields[1].c_str());
    // strncpy adds no NUL when the code has 6 or more characters, hence the next line.
    std::strncpy(v.code, fields[2].c_str(), 6);
    v.code[6] = 0;
    g_Shortcuts[GbkToUtf8(fields[0])] = v;
  }
}

bool SaveShortcuts() {
  std::string out;
  for (const auto& [key, v] : g_Shortcuts) {
    out += Utf8ToGbk(key);
    out += ',';
    out += std::to_string((int)v.market);
    out += ',';
    out.append(v.code, strnlen(v.code, sizeof v.code));
    out += "\r\n";
  }
  return WriteSettingsFile(ShortcutPath(), out);   // never over a file the start could not read
}
