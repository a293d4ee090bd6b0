// Settings files that were there but could not be read stay untouched.
#include "common/settings_file.h"

#include <algorithm>
#include <utility>

#include "common/app_msgbox.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"

namespace {

// Note adds to given and resolved together, so an index means the same file in both. The two
// counters mark how far each list was told, which works because the lists only grow until
// ResetSettingsGuard.
struct guard_state {
  std::vector<std::string> given;      // as the callers named them
  std::vector<std::string> resolved;   // the real paths, compared
  std::size_t told = 0;   // how many of them the user was told of
  // Damaged files kept under another name: (as the callers named them, the new name).
  std::vector<std::pair<std::string, std::string>> movedAside;
  std::size_t toldMoved = 0;
};

guard_state& Guard() {
  static guard_state g;
  return g;
}

bool IsThere(const std::string& winPath) { return FileExists(winPath) || DirExists(winPath); }

// Files are compared by their resolved path, so one file named in two ways is noted, and told,
// once.
void Note(const std::string& winPath) {
  guard_state& g = Guard();
  const std::string real = ResolvePath(winPath);
  if (std::find(g.resolved.begin(), g.resolved.end(), real) != g.resolved.end()) return;
  g.resolved.push_back(real);
  g.given.push_back(winPath);
}

std::string FileName(const std::string& winPath) {
  const std::size_t cut = winPath.find_last_of("\\/");
  return cut == std::string::npos ? winPath : winPath.substr(cut + 1);
}

}  // namespace

bool ReadSettingsFile(const std::string& winPath, std::string* out, std::size_t maxBytes) {
  if (!out) return false;
  if (ReadWholeFile(winPath, out, maxBytes)) return true;
  out->clear();
  // A missing file is not noted, so a later save can still create it.
  if (!winPath.empty() && IsThere(winPath)) Note(winPath);
  return false;
}

void NoteDamagedSettingsFile(const std::string& winPath) {
  if (!winPath.empty()) Note(winPath);
}

std::string SetDamagedSettingsFileAside(const std::string& winPath) {
  if (winPath.empty()) return std::string();
  // Only a regular file is moved; anything else is guarded where it is.
  const std::string aside = FileExists(winPath) ? MoveFileAside(winPath) : std::string();
  if (aside.empty()) {
    Note(winPath);
    return std::string();
  }
  // The lines kept from the damaged file would otherwise outlive it. The path is not noted, which
  // leaves it open for the next save.
  ProfileForget(winPath);
  Guard().movedAside.emplace_back(winPath, aside);
  return aside;
}

std::vector<std::string> SettingsFilesMovedAside() {
  std::vector<std::string> out;
  for (const auto& m : Guard().movedAside) out.push_back(m.second);
  return out;
}

bool IsSettingsFileGuarded(const std::string& winPath) {
  if (winPath.empty()) return false;
  const guard_state& g = Guard();
  // A file noted once stays guarded for the run, even if it becomes readable again.
  if (std::find(g.resolved.begin(), g.resolved.end(), ResolvePath(winPath)) != g.resolved.end()) return true;
  if (!IsThere(winPath)) return false;
  std::string probe;
  // Catches a file that became unreadable after the start. Only the success of the read counts;
  // the content is dropped.
  if (ReadWholeFile(winPath, &probe, 1)) return false;
  Note(winPath);
  return true;
}

bool WriteSettingsFile(const std::string& winPath, std::string_view data) {
  if (IsSettingsFileGuarded(winPath) || IsReadOnlyFile(winPath)) return false;
  return WriteFileAtomic(winPath, data);
}

bool WriteSettingsFileLater(const std::string& winPath, std::string_view data) {
  if (IsSettingsFileGuarded(winPath) || IsReadOnlyFile(winPath)) return false;
  const bool ok = WriteFileAtomicLater(winPath, data);
  ProfileForget(winPath);   // its kept lines are read again (from the new content)
  return ok;
}

// The guard is asked first, so a guarded file counts as done and does not reach the failed list. A
// read-only file does reach it, although no write is tried.
bool SaveSettingsFile(const std::string& winPath, std::string_view data, std::vector<std::string>* failed) {
  if (IsSettingsFileGuarded(winPath)) return true;
  if (!IsReadOnlyFile(winPath) && WriteFileAtomic(winPath, data)) return true;
  if (failed) failed->push_back(FileName(winPath));
  return false;
}

int TellUnsavedSettings(const std::vector<std::string>& failed) {
  if (failed.empty()) return 0;
  std::string names;
  for (const std::string& n : failed) {
    names.push_back('\n');
    names.append(n);
  }
  const std::string text = "以下设置文件无法保存,原来的文件保持不变:" + names;
  AppMessageBox(nullptr, text.c_str(), MB_OK | MB_ICONWARNING);
  return 1;
}

std::vector<std::string> UnreadableSettingsFiles() { return Guard().given; }

// Each list is told from its counter on: with told at 2 and three files in given, only the third
// is named. Both parts share one message box.
int TellUnreadableSettings() {
  guard_state& g = Guard();
  std::string text;
  if (g.told < g.given.size()) {
    std::string names;
    for (std::size_t i = g.told; i < g.given.size(); ++i) {
      names.push_back('\n');
      names.append(FileName(g.given[i]));
    }
    // Moved on before the box is shown, so a call made while it is open would not name the same
    // files again.
    g.told = g.given.size();
    text = "以下设置文件无法读取,本次使用默认设置运行,退出时不会改写这些文件:" + names;
  }
  if (g.toldMoved < g.movedAside.size()) {
    std::string names;
    for (std::size_t i = g.toldMoved; i < g.movedAside.size(); ++i)
      names += "\n" + FileName(g.movedAside[i].first) + " -> " + FileName(g.movedAside[i].second);
    g.toldMoved = g.movedAside.size();
    if (!text.empty()) text += "\n\n";
    text += "以下设置文件已损坏,无法读取,原文件已改名保留,本次使用默认设置运行:" + names;
  }
  if (text.empty()) return 0;
  AppMessageBox(nullptr, text.c_str(), MB_OK | MB_ICONWARNING);
  return 1;
}

// Lists and counters go back together; a counter left above the size of its emptied list would
// keep new entries from being told.
void ResetSettingsGuard() {
  guard_state& g = Guard();
  g.given.clear();
  g.resolved.clear();
  g.told = 0;
  g.movedAside.clear();
  g.toldMoved = 0;
}
