// The server's XML grid pages.
#include "tools/quote-sim/sim_xmlpages.h"

#include <algorithm>

#include "tools/quote-sim/sim_market.h"

// Builds the XML texts by served name. The navigation is a fixed text whose item names are also
// the names in the page table; a page is put together on request from its table row and the
// market's securities. A new page therefore needs both an item here and a row in the table, under
// the same name.
std::string SimXmlNavigation() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<tend>
  <category key="zlxx" name="主力动向">
    <group name="主力动向">
      <item name="zljk" text="主力监控" tip="主力监控 沪深重点个股"/>
      <item name="rmgg" text="热门个股" tip="热门个股 今日成交活跃"/>
    </group>
  </category>
  <category key="qsgd" name="券商观点">
    <group name="晨会推荐">
      <item name="chtj" text="晨会推荐" tip="晨会推荐 今日关注"/>
    </group>
    <group name="评级汇总">
      <item name="pjhz" text="评级汇总" tip="评级汇总 机构评级"/>
    </group>
  </category>
</tend>
)";
}

namespace {

struct sim_xml_page {
  const char* name;
  const char* title;
  int market;     // the market the rows come from
  int first;      // the first security taken
  int count;
  const char* note;   // the text column's value
};
const sim_xml_page kSimXmlPages[] = {{"zljk", "主力监控", 1, 1, 12, "增仓"},
                               {"rmgg", "热门个股", 0, 1, 10, "活跃"},
                               {"chtj", "晨会推荐", 1, 4, 6, "买入"},
                               {"pjhz", "评级汇总", 0, 3, 8, "增持"}};

// Writes the column heads, then one row for each security taken. A row gives only market, code and
// the note, not the prices the columns name.
std::string SimXmlPageText(const SimMarket& market, const sim_xml_page& p) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<page title=\"";
  out += p.title;
  out += "\">\n"
         "  <column field=\"code\" title=\"代码\"/>\n"
         "  <column field=\"name\" title=\"名称\"/>\n"
         "  <column field=\"last\" title=\"现价\"/>\n"
         "  <column field=\"change\" title=\"涨跌\"/>\n"
         "  <column field=\"percent\" title=\"涨幅\"/>\n"
         "  <column field=\"volume\" title=\"总量\"/>\n"
         "  <column field=\"amount\" title=\"金额\"/>\n"
         "  <column field=\"text\" title=\"评级\"/>\n";
  int n = 0;
  for (const SimSecurity& s : market.List(p.market)) {
    // Indices are passed over before counting, so first and count refer to other securities only.
    if (s.isIndex) continue;
    // With first 1 and count 12, the first security is skipped and the second leaves n at 2. The
    // 13th leaves it at 13 and is still written; the 14th makes it 14 and ends the loop, which
    // gives 12 rows. A shorter market just gives fewer.
    if (n++ < p.first) continue;
    if (n > p.first + p.count) break;
    out += "  <row market=\"" + std::to_string(s.market) + "\" code=\"" + s.code + "\" t1=\"" + p.note + "\"/>\n";
  }
  out += "</page>\n";
  return out;
}

}  // namespace

std::string SimXmlServedFile(const SimMarket& market, const std::string& name) {
  if (name == "xml/tend_std.xml") return SimXmlNavigation();
  for (const sim_xml_page& p : kSimXmlPages)
    if (name == std::string("xml/tend_std_") + p.name + ".xml") return SimXmlPageText(market, p);
  return std::string();
}
