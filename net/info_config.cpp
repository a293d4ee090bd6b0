// The company and branch lists and the information trees.
#include "net/info_config.h"

#include <cstdio>
#include <cstring>

#include "platform/core/gbk.h"
#include "platform/core/profile.h"

// Loads the company and branch lists, some display settings and the information trees from a
// profile file into fixed-size records. ReadCompanyConfig refills this shared global, while
// ReadInfoTreeConfig fills a tree owned by the caller. Both limit the entry count before looping,
// build numbered keys with Key, and pass texts through Text and Put so that they fit their fields.
company_lists g_CompanyLists;

namespace {

// A text read into a buffer of size bytes (terminator included), whole GBK
// characters only.
std::string Text(const std::string& file, const char* section, const char* key, const char* def, int size) {
  std::string v = ProfileGetString(section, key, def, file);
  v.resize(GbkSafeLength(v, (std::size_t)size - 1));
  return v;
}

void Put(char* field, std::size_t fieldSize, const std::string& gbk) { CopyGbkField(field, fieldSize, gbk); }

std::string Key(const char* fmt, int n) {
  char k[64];
  std::snprintf(k, sizeof k, fmt, n);
  return k;
}

// Narrowing comes before the limits: 65537 becomes 1, and 40000 turns negative and yields 0. The
// result never exceeds max, which keeps the loops inside the arrays.
int ClampCount(int v, int max) {
  const std::int16_t s = (std::int16_t)v;   // the count is kept in 16 bits
  return s < 0 ? 0 : s > max ? max : s;
}

}  // namespace

void ReadCompanyConfig(const std::string& file) {
  company_lists& c = g_CompanyLists;
  // Clears everything first, so a shorter list leaves no entries of an earlier read behind.
  c = company_lists{};
  c.companyCount = (std::int16_t)ClampCount(ProfileGetInt("company", "company_num", 1, file), kMaxCompanies);
  for (int i = 0; i < c.companyCount; ++i) {
    c.companyId[i] = (std::int16_t)ProfileGetInt("company", Key("companyid_%02d", i + 1).c_str(), 0, file);
    Put(c.companyName[i], sizeof c.companyName[i],
        Text(file, "company", Key("companystr_%02d", i + 1).c_str(), "***", 28));
    c.companyMeta[i] = (std::int8_t)ProfileGetInt("company", Key("ismeta_%02d", i + 1).c_str(), 0, file);
  }
  c.branchCount = (std::int16_t)ClampCount(ProfileGetInt("branch", "branch_num", 1, file), kMaxCompanies);
  for (int i = 0; i < c.branchCount; ++i) {
    c.branchId[i] = (std::int16_t)ProfileGetInt("branch", Key("branchid_%02d", i + 1).c_str(), 0, file);
    Put(c.branchName[i], sizeof c.branchName[i], Text(file, "branch", Key("branchstr_%02d", i + 1).c_str(), "***", 28));
  }
  c.expandAllTree = ProfileGetInt("Gn", "ExpandAllTree", 1, file);
  c.rollSpeed[0] = ProfileGetInt("Gn", "rollinfo_slow", 0, file);
  // Key number n fills slot n - 1: rollinfo_slow2 goes to slot 1, rollinfo_slow5 to slot 4. Slot 0
  // came from the key without a number.
  for (int n = 2; n <= 5; ++n) c.rollSpeed[n - 1] = ProfileGetInt("Gn", Key("rollinfo_slow%d", n).c_str(), 0, file);
  Put(c.statusBarText, sizeof c.statusBarText, Text(file, "gn", "statusbar_show", "", 198));
}

void ReadInfoTreeConfig(const std::string& file, int treeNumber, info_tree* out, int userLevel) {
  if (!out) return;
  *out = info_tree{};
  const std::string section = Key("infotree_%d", treeNumber);
  const char* s = section.c_str();
  int n = ProfileGetInt(s, "node_num", 0, file);
  if (n < 0) n = 0;
  // The limit applies to nodes in the file, before filtering by level; skipped nodes do not make
  // room for higher-numbered ones.
  if (n > kMaxInfoNodes) n = kMaxInfoNodes;
  int kept = 0;
  for (int i = 1; i <= n; ++i) {
    const int level = (std::int16_t)ProfileGetInt(s, Key("nodeqx_%02d", i).c_str(), 0, file);
    // With userLevel 1 and node levels 0, 2, 1, the third node lands in slot 1 and the count ends
    // at 2.
    if (level > userLevel) continue;   // the next node takes the slot
    out->id[kept] = (std::int16_t)ProfileGetInt(s, Key("noderid_%02d", i).c_str(), 0, file);
    std::string name = Text(file, s, Key("nodestr_%02d", i).c_str(), "***", 48);
    // Added after Text has cut the name to at most 47 bytes, so that cut cannot remove the mark.
    if (level > 1) name += "*";
    Put(out->name[kept], sizeof out->name[kept], name);
    Put(out->url[kept], sizeof out->url[kept], Text(file, s, Key("nodeurl_%02d", i).c_str(), "", 198));
    out->openInBrowser[kept] = (std::int16_t)ProfileGetInt(s, Key("nodeopenie_%02d", i).c_str(), 0, file);
    Put(out->file[kept], sizeof out->file[kept], Text(file, s, Key("nodefile_%02d", i).c_str(), "", 48));
    out->level[kept] = (std::int16_t)level;
    ++kept;
  }
  out->count = (std::int16_t)kept;
}
