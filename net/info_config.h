// The information configuration file of the edition (kivinfo.ini unless
// connect.cfg names another): the company and branch lists with the tree
// options, and the information trees. Texts stay GBK in the fixed fields.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>

constexpr int kMaxCompanies = 30;
constexpr int kMaxInfoNodes = 100;

struct company_lists {
  std::int16_t companyCount = 0;              // 0..30
  std::int16_t companyId[kMaxCompanies] = {};
  char companyName[kMaxCompanies][30] = {};
  std::int8_t companyMeta[kMaxCompanies] = {};
  std::int16_t branchCount = 0;               // 0..30
  std::int16_t branchId[kMaxCompanies] = {};
  char branchName[kMaxCompanies][30] = {};
  std::int32_t expandAllTree = 1;             // [Gn] ExpandAllTree
  std::int32_t rollSpeed[5] = {};             // [Gn] rollinfo_slow, rollinfo_slow2..5
  char statusBarText[198] = {};               // [gn] statusbar_show
};
extern company_lists g_CompanyLists;

// One information tree; the caller owns it.
struct info_tree {
  std::int16_t count = 0;                     // nodes kept, 0..100
  std::int16_t id[kMaxInfoNodes] = {};
  char name[kMaxInfoNodes][50] = {};          // "*" appended for nodes above level 1
  char url[kMaxInfoNodes][200] = {};
  std::int16_t openInBrowser[kMaxInfoNodes] = {};
  char file[kMaxInfoNodes][50] = {};
  std::int16_t level[kMaxInfoNodes] = {};
};

// Fills g_CompanyLists from the file (missing file or keys: the defaults,
// one company and one branch named "***").
void ReadCompanyConfig(const std::string& file);
// Fills out with tree [infotree_<treeNumber>] of the file; nodes that need a
// level above userLevel are left out. out null: nothing.
void ReadInfoTreeConfig(const std::string& file, int treeNumber, info_tree* out, int userLevel);
