// The trend-navigation groups.
#include "net/group_config.h"

#include <cstdio>

#include "platform/core/gbk.h"
#include "platform/core/profile.h"

// Turns the GROUP section and its numbered sub-sections into a two-level tree kept flat in
// g_Groups, where parents and children refer to each other by index. ReadGroupConfig collects one
// link per entry, then places the groups, then fills each from its own section. g_GroupLinks
// records where each entry landed, because parents made from ParentName shift the indexes away
// from the file positions. A pointer from GetGroupItem lasts only until the next read or clear.
std::vector<group_record> g_Groups;
std::vector<group_link> g_GroupLinks;

namespace {

// Counts beyond this are cut: sections are numbered with two digits.
constexpr int kMaxGroupEntries = 99;

std::string Key(const char* fmt, int n) {
  char k[64];
  std::snprintf(k, sizeof k, fmt, n);
  return k;
}

std::string Text(const std::string& file, const char* section, const std::string& key, const char* defUtf8) {
  std::string v = ProfileGetString(section, key.c_str(), "\x01", file);
  // The \x01 default marks a missing key, which an empty result could not do.
  if (v == "\x01") return defUtf8;
  // The 255 limit counts GBK bytes, so the cut comes before the conversion changes the length.
  v.resize(GbkSafeLength(v, 255));
  return GbkToUtf8(v);
}

int Count(const std::string& file, const char* section) {
  int n = ProfileGetInt(section, "Num", 0, file);
  return n < 0 ? 0 : n > kMaxGroupEntries ? kMaxGroupEntries : n;
}

}  // namespace

void ReadGroupConfig(const std::string& file, int enabled) {
  ClearGroupConfig();
  if (!enabled) return;
  const int n = Count(file, "GROUP");
  for (int i = 1; i <= n; ++i) {
    group_link link;
    link.name = Text(file, "GROUP", Key("Name%02d", i), "未知");
    link.parentName = Text(file, Key("GROUP%02d", i).c_str(), "ParentName", "");
    g_GroupLinks.push_back(std::move(link));
  }
  // Entries A without parent, then B and C under P, give g_Groups A, P, B, C at 0 to 3. B and C
  // both get groupIndex 1, with childPosition 0 and 1.
  for (std::size_t k = 0; k < g_GroupLinks.size(); ++k) {
    group_link& link = g_GroupLinks[k];
    group_record rec;
    rec.name = link.name;
    rec.number = (std::int32_t)k + 1;
    if (link.parentName.empty()) {
      link.groupIndex = (std::int32_t)g_Groups.size();
      g_Groups.push_back(std::move(rec));
      continue;
    }
    int parent = -1;
    for (std::size_t j = 0; j < k; ++j) {
      // Only the ParentName of earlier entries is compared, as their groupIndex is already set; a
      // top group with that name is not taken as the parent.
      if (g_GroupLinks[j].parentName == link.parentName) {
        parent = g_GroupLinks[j].groupIndex;
        break;
      }
    }
    if (parent < 0) {
      group_record top;
      top.name = link.parentName;
      top.number = 0;
      parent = (std::int32_t)g_Groups.size();
      // The child is pushed right after its parent, so its index is known before it exists.
      top.children.push_back(parent + 1);
      g_Groups.push_back(std::move(top));
      rec.parent = parent;
      g_Groups.push_back(std::move(rec));
      link.groupIndex = parent;
      link.childPosition = 0;
      continue;
    }
    rec.parent = parent;
    const std::int32_t index = (std::int32_t)g_Groups.size();
    g_Groups.push_back(std::move(rec));
    // The push above may move the vector's storage, so the parent is reached by index again.
    g_Groups[(std::size_t)parent].children.push_back(index);
    link.groupIndex = parent;
    link.childPosition = (std::int32_t)g_Groups[(std::size_t)parent].children.size() - 1;
  }
  for (std::size_t k = 0; k < g_GroupLinks.size(); ++k) {
    const group_link& link = g_GroupLinks[k];
    std::size_t target = (std::size_t)link.groupIndex;
    // For a child, groupIndex names the parent, and childPosition leads on to the child's own
    // record.
    if (!link.parentName.empty()) target = (std::size_t)g_Groups[target].children[(std::size_t)link.childPosition];
    group_record& g = g_Groups[target];
    const std::string section = Key("GROUP%02d", (int)k + 1);
    const char* s = section.c_str();
    g.encrypted = ProfileGetInt(s, "BENCRYPTED", 0, file);
    g.selected = 0;
    g.type = ProfileGetInt(s, "Type", 0, file);
    const int items = Count(file, s);
    for (int j = 1; j <= items; ++j) {
      std::string name = Text(file, s, Key("Name%02d", j), "未知");
      std::string title = Text(file, s, Key("Title%02d", j), "");
      if (title.empty()) title = name;
      g.itemNames.push_back(std::move(name));
      g.itemTitles.push_back(std::move(title));
    }
  }
}

int SelectGroup(int index) {
  for (group_record& g : g_Groups) g.selected = 0;
  if (index >= 0 && index < (int)g_Groups.size()) g_Groups[(std::size_t)index].selected = 1;
  return index;
}

int IsGroupSelected(unsigned index) {
  // A negative argument arrives as a huge unsigned value and fails this same test.
  if (index >= g_Groups.size()) return 0;
  return g_Groups[index].selected;
}

group_record* GetGroupItem(int item) {
  if (item < 0 || item >= (int)g_Groups.size()) return nullptr;
  return &g_Groups[(std::size_t)item];
}

void ClearGroupConfig() {
  // Swapping with an empty temporary also frees the storage, which clear() would keep.
  std::vector<group_link>().swap(g_GroupLinks);
  std::vector<group_record>().swap(g_Groups);
}
