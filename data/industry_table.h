// CIndustryTable: the CSRC industry classification (incon.dat in the program
// folder), the sector-index configuration (hq_cache\kivindex.cfg) and the
// market rules (hq_cache\hqrule.dat: the ChiNext price-limit ratio).
// Names are GBK bytes as stored in the files. UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/records.h"

struct industry_entry {
  std::int32_t number = 0;     // the industry number ("A01" -> 1001), above 0
  std::int32_t position = 0;   // index in the industry list
  char code[10] = {};          // as written in the file
  char name[50] = {};          // blanks and tabs at both ends removed
};
static_assert(sizeof(industry_entry) == 68);

struct index_cfg_entry {
  char code[30] = {};          // field 2: the index security's code in the Shanghai list
  char name[30] = {};          // field 1
  std::int16_t kind = 0;       // field 3: 1 industry, 2 CSRC industry, 3 region, 4 system sector
  std::int32_t number = 0;     // field 4, for kinds other than 4
  char text[30] = {};          // field 5, for kind 4: the system sector's name
  std::int16_t flags = 0;      // field 6
};

class CIndustryTable {
public:
  CIndustryTable();
  // homePath holds incon.dat, dataPath holds hq_cache\ (defaults: g_HomePath, g_PrivatePath).
  CIndustryTable(const std::string& homePath, const std::string& dataPath);
  virtual ~CIndustryTable();

  // Reads incon.dat and kivindex.cfg; a missing file leaves its part empty.
  void Load();
  // limit_ratio from hqrule.dat [RULE] CYBZDRatio (default "0.10").
  void LoadRules();
  // The CSRC industry of a security's industry value (its first four digits
  // after rounding), or null.
  const industry_entry* FindIndustry(float value) const;
  int FindIndustryIndex(float value) const;   // its position, or -1
  // The entry's name, or "空" (GBK) for a position outside the list.
  const char* GetIndustryName(int position) const;
  int GetIndexCfgCount() const { return (int)index_cfg.size(); }
  // Entry i; the caller stays below GetIndexCfgCount().
  const index_cfg_entry* GetIndexCfg(int i) const { return &index_cfg[(std::size_t)i]; }
  // 1 when the security belongs to the group the entry stands for; 0 for a
  // null argument or a kind outside 1..4. Kind 2 maps the CSRC industry value
  // (finance[1], base-data column GJG) with FindIndustry.
  int MatchIndexCfg(const security_record* s, const index_cfg_entry* e) const;
  bool RulesLoaded() const { return m_rulesLoaded; }

  float limit_ratio = 0.1f;
  std::vector<industry_entry> industries;
  std::map<int, industry_entry> industry_map;
  std::vector<index_cfg_entry> index_cfg;

private:
  std::string HomePath() const;
  std::string DataPath() const;
  bool m_useGlobalPaths;
  std::string m_home, m_data;
  bool m_rulesLoaded = false;
};

// The industry number of an incon.dat code: a leading upper-case letter
// becomes its value minus 55 in decimal ("A01" -> 1001, "C37" -> 1237).
int IndustryNumberOfCode(const char* code);

// The one table, created by the application at start-up (null before).
extern CIndustryTable* g_IndustryTable;

// Whether a security (by stock number) is in the system sector of that name;
// the sectors install it. Without one, kind-4 entries match nothing.
using SystemBlockTest = int (*)(const char* name, int stockNumber);
void SetSystemBlockTest(SystemBlockTest test);
