// The trend-navigation groups of the trend configuration (tend_std.cfg or
// the edition's): two levels, top groups and parent groups made from the
// ParentName values with their named groups below them in file order.
// Texts are UTF-8 in memory. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct group_record {
  std::string name;
  std::int32_t parent = -1;                // index in g_Groups, -1 for a top group
  std::vector<std::int32_t> children;      // indexes of the child groups
  std::vector<std::string> itemNames;      // Name%02d of its own section
  std::vector<std::string> itemTitles;     // Title%02d, the name when empty
  std::int32_t curItem = 0;                // the sub-page shown last
  std::int32_t tabPos = -1;                // position of its tab on the grid view's top bar, -1 none
  std::int32_t number = 0;                 // 1-based position in [GROUP]; 0 for a parent made from ParentName
  std::int32_t encrypted = 0;              // BENCRYPTED
  std::int32_t selected = 0;
  std::int32_t type = 0;                   // Type
};

struct group_link {
  std::string name, parentName;
  std::int32_t groupIndex = 0;
  std::int32_t childPosition = 0;
};

extern std::vector<group_record> g_Groups;
extern std::vector<group_link> g_GroupLinks;

// Rebuilds both vectors from the file; with enabled 0 (the trend navigation
// off, or a premium-only navigation outside the premium login) both stay
// empty. Counts come from the file and missing keys give their defaults.
void ReadGroupConfig(const std::string& file, int enabled);
// Clears every selected flag and sets the one of index when it is a group; returns index.
int SelectGroup(int index);
// The selected flag of group index; 0 out of range or without groups.
int IsGroupSelected(unsigned index);
// The record of group item (an index of g_Groups); null outside the table.
group_record* GetGroupItem(int item);
// The exit-time release of both vectors.
void ClearGroupConfig();
