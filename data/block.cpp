/*
 * Keeps the sector tables in memory and converts between stock numbers, fixed-size records and the
 * files they are stored in. A list number is the common address: it gives a short name, the short
 * name gives a .blk path, and the keys in that file are resolved to stock numbers through
 * g_StockTable. The securities table therefore has to be loaded before .blk files, system sectors
 * or local samples are read, and stock numbers are only meaningful against that table. The user
 * sector records in g_UserBlocks back the name and path lookups, so block.cfg is read before lists
 * 2 and up can be found.
 */
#include "data/block.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/settings_file.h"
#include "common/globals.h"
#include "common/registry_file.h"
#include "data/local_stock_store.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "common/app_msgbox.h"
#include "platform/core/path.h"

// The position is the identity of a user sector: entry n is list number n + 2, so moving an entry
// renumbers the list.
user_block_entry g_UserBlocks[kMaxUserBlocks] = {};
int g_UserBlockCount = 0;
system_block_entry g_SystemBlocks[kMaxSystemBlocks] = {};
int g_SystemBlockCount = 0;
std::vector<hk_block_entry> g_HkBlocks;
std::vector<local_index_block> g_LocalIndexBlocks;
block_color_entry g_BlockColors[kBlockColorSlots] = {};

// The short codes are not unique: SXBK, HBBK and HNBK each stand for more than one region. A
// region is identified by its position here, so the order must stay as it is.
const block_name_entry g_RegionNames[32] = {
    {"黑龙江", "HLJ"},    {"新疆板块", "XJBK"}, {"吉林板块", "JLBK"}, {"甘肃板块", "GSBK"},
    {"辽宁板块", "LLBK"}, {"青海板块", "QHBK"}, {"北京板块", "BJBK"}, {"陕西板块", "SXBK"},
    {"天津板块", "TJBK"}, {"广西板块", "GXBK"}, {"河北板块", "HBBK"}, {"广东板块", "GDBK"},
    {"河南板块", "HNBK"}, {"宁夏板块", "LXBK"}, {"山东板块", "SDBK"}, {"上海板块", "SHBK"},
    {"山西板块", "SXBK"}, {"深圳板块", "SZBK"}, {"湖北板块", "HBBK"}, {"福建板块", "FJBK"},
    {"湖南板块", "HNBK"}, {"江西板块", "JXBK"}, {"四川板块", "SCBK"}, {"安徽板块", "AHBK"},
    {"重庆板块", "CQBK"}, {"江苏板块", "JSBK"}, {"云南板块", "YNBK"}, {"浙江板块", "ZJBK"},
    {"贵州板块", "GZBK"}, {"海南板块", "HNBK"}, {"西藏板块", "XZBK"}, {"内蒙板块", "NMBK"},
};

const block_name_entry g_IndustryNames[52] = {
    {"金融行业", "JRHY"}, {"其它类一", "SSJG"}, {"钢铁行业", "GTHY"}, {"家具行业", "JJHY"},
    {"石油行业", "SYHY"}, {"公路桥梁", "GLQL"}, {"汽车制造", "QCZZ"}, {"交通运输", "JTYS"},
    {"医疗器械", "YLQX"}, {"酒店旅游", "JDLY"}, {"房地产业", "FDC"},  {"商业百货", "SYBH"},
    {"物资外贸", "WZWM"}, {"食品行业", "SPGY"}, {"纺织行业", "FZHY"}, {"电力行业", "DLHY"},
    {"农林牧渔", "NLMY"}, {"传媒娱乐", "CMYL"}, {"化工行业", "HGHY"}, {"煤炭行业", "MTHY"},
    {"建筑建材", "JZJC"}, {"水泥行业", "SNHY"}, {"家电行业", "JDHY"}, {"电子信息", "DZXX"},
    {"综合行业", "ZHHY"}, {"机械行业", "JXHY"}, {"化纤行业", "HXHY"}, {"农药化肥", "NYHF"},
    {"电器行业", "DQHY"}, {"摩托车", "MTC"},    {"开发区", "KFQ"},    {"自行车", "ZXC"},
    {"船舶制造", "CBZZ"}, {"生物制药", "SWZY"}, {"电子器件", "DZQJ"}, {"有色金属", "YSJS"},
    {"酿酒行业", "NJHY"}, {"造纸行业", "ZZHY"}, {"环保行业", "HBHY"}, {"陶瓷行业", "TCHY"},
    {"服装鞋类", "FZXL"}, {"供水供气", "GSGQ"}, {"发电设备", "FDSB"}, {"其它类二", "ZBHY"},
    {"纺织机械", "FZJX"}, {"印刷包装", "YSBZ"}, {"塑料制品", "SLZP"}, {"玻璃行业", "BLHY"},
    {"飞机制造", "FJZZ"}, {"其它类三", "GGCL"}, {"仪器仪表", "YQYB"}, {"其它类四", "QTHY"},
};

// The index is the list type used by the callers: entry 15 is the favourites and entry 16 the
// condition stocks, the same 15 and 16 that the membership functions test for.
const char* const g_ListTypeNames[21] = {
    "上证Ａ股", "上证Ｂ股", "深证Ａ股", "深证Ｂ股", "上证债券", "深证债券", "深沪Ａ股",
    "深沪Ｂ股", "深沪债券", "深沪基金", "所有商品", "所有指数", "中小企业", "深沪权证",
    "创业板",   "自选股",   "条件股",   "三板证券", "板块指数", "A+H对照",  "定制品种",
};

namespace {

const char kBlockDatBanner[] = "Registry ver:1.0 (1999-9-28)";

// The text of a fixed field up to its first NUL (GBK bytes).
std::string FieldString(const char* field, std::size_t size) { return std::string(FieldText(field, size)); }

// Converted once on the first call and then shared. It is compared byte for byte with names from
// the sector records, which are GBK, so the UTF-8 literal itself would not match.
const std::string& FavouritesGbk() {
  static const std::string s = Utf8ToGbk("自选股");
  return s;
}
const std::string& ConditionGbk() {
  static const std::string s = Utf8ToGbk("条件股");
  return s;
}

void Warn(const char* utf8Text) { AppMessageBox(nullptr, utf8Text, MB_ICONWARNING); }

// Removes blanks, tabs, CR and LF at both ends.
std::string Trim(std::string s) {
  // Testing single bytes does not harm GBK text, because the second byte of a GBK character is
  // 0x40 or higher and cannot equal one of these four.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

}  // namespace

// Market 1 with code 600000 gives "1600000"; an extended-market security with market 31 and code
// 00700 gives "31#00700". The "#" is what lets a market number of more than one digit be read
// back. Without a securities table the plain form is used.
std::string BuildBlockKey(const security_record* s) {
  if (!s) return std::string();
  const std::string code = FieldString(s->code, sizeof s->code);
  char buf[48];
  if (g_StockTable && g_StockTable->IsDsCode(s->market, code.c_str()))
    std::snprintf(buf, sizeof buf, "%d#%s", (int)s->market, code.c_str());
  else
    std::snprintf(buf, sizeof buf, "%d%s", (int)s->market, code.c_str());
  return buf;
}

bool IsValidBlockShortName(const char* shortName) {
  if (!shortName) return false;
  const std::size_t n = std::strlen(shortName);
  if (n == 0 || n > 4) return false;
  // The cast matters for GBK bytes above 127: as negative char values they would be undefined
  // input for isalnum.
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isalnum((unsigned char)shortName[i])) return false;
  return true;
}

bool IsBlockShortNameUsed(const char* shortName, int exceptUserBlock) {
  if (!shortName) return false;
  // The two built-in lists have no entry in g_UserBlocks but do own ZXG.blk and TJG.blk, so their
  // names are tested apart from the loop. exceptUserBlock does not lift this ban.
  if (strcasecmp(shortName, "ZXG") == 0 || strcasecmp(shortName, "TJG") == 0) return true;
  for (int i = 0; i < g_UserBlockCount && i < kMaxUserBlocks; ++i) {
    if (i == exceptUserBlock) continue;
    const std::string s = FieldString(g_UserBlocks[i].short_name, sizeof g_UserBlocks[i].short_name);
    if (strcasecmp(s.c_str(), shortName) == 0) return true;
  }
  return false;
}

std::string GetBlockShortName(int listNumber) {
  if (listNumber == 0) return "ZXG";
  if (listNumber == 1) return "TJG";
  // List number 5, for example, is g_UserBlocks[3]. The range checks below cover numbers under 2
  // as well as numbers past the last sector.
  const int n = listNumber - 2;
  if (n < 0 || n >= g_UserBlockCount || n >= kMaxUserBlocks) return std::string();
  return FieldString(g_UserBlocks[n].short_name, sizeof g_UserBlocks[n].short_name);
}

std::string GetBlockName(int listNumber) {
  if (listNumber == 0) return FavouritesGbk();
  if (listNumber == 1) return ConditionGbk();
  const int n = listNumber - 2;
  if (n < 0 || n >= g_UserBlockCount || n >= kMaxUserBlocks) return std::string();
  return FieldString(g_UserBlocks[n].name, sizeof g_UserBlocks[n].name);
}

int FindBlockListByName(const char* gbkName) {
  if (!gbkName) return -1;
  // The built-in names come first, so a user sector that bears one of them is not reached through
  // this lookup.
  if (FavouritesGbk() == gbkName) return 0;
  if (ConditionGbk() == gbkName) return 1;
  for (int i = 0; i < g_UserBlockCount && i < kMaxUserBlocks; ++i)
    if (FieldString(g_UserBlocks[i].name, sizeof g_UserBlocks[i].name) == gbkName) return i + 2;
  return -1;
}

std::string BlockFilePath(int listNumber) {
  const std::string shortName = GetBlockShortName(listNumber);
  // The short name may come straight from block.cfg, so it is checked again before it becomes part
  // of a path. This also turns the empty name of a list that does not exist into an empty path.
  if (!IsValidBlockShortName(shortName.c_str())) return std::string();
  return g_PrivatePath + "blocknew\\" + shortName + ".blk";
}

// The result 0 does not tell a missing file from an empty one; a caller that needs the difference
// tests for the file itself. Repeated keys are returned as often as they occur.
int ReadBlockFile(int listNumber, std::int16_t* out) {
  if (!out || !g_StockTable) return 0;
  const std::string path = BlockFilePath(listNumber);
  std::string text;
  if (path.empty() || !ReadSettingsFile(path, &text)) return 0;
  int count = 0;
  std::size_t pos = 0;
  while (pos < text.size() && count < kMaxListStocks) {
    std::size_t lf = text.find('\n', pos);
    // A last line without a line break runs to the end of the text; pos then becomes size + 1 and
    // ends the loop.
    if (lf == std::string::npos) lf = text.size();
    const std::string key = Trim(text.substr(pos, lf - pos));
    pos = lf + 1;
    // WriteBlockFile puts the line break before each key, so the first line of such a file is
    // empty and is skipped here.
    if (key.empty()) continue;
    const int n = g_StockTable->FindIndexByKey(key.c_str());
    if (n != -1) out[count++] = (std::int16_t)n;
  }
  return count;
}

int WriteBlockFile(int listNumber, const std::int16_t* stocks, int count) {
  const std::string path = BlockFilePath(listNumber);
  if (path.empty() || count < 0 || (count > 0 && !stocks)) return 0;
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (stocks[i] < 0 || !g_StockTable) continue;
    const security_record* s = g_StockTable->GetStockByIndex(stocks[i]);
    if (!s) continue;
    text += "\r\n";
    text += BuildBlockKey(s);
  }
  // With no usable stock number the text is empty and the list becomes an empty file, which still
  // counts as success.
  return WriteSettingsFile(path, text) ? 1 : 0;
}

void ReadBlockConfig() {
  // Cleared before the read, so a missing file leaves no sectors rather than those of an earlier
  // load.
  g_UserBlockCount = 0;
  std::string bytes;
  if (!ReadSettingsFile(g_PrivatePath + "block.cfg", &bytes, sizeof(user_block_entry) * kMaxUserBlocks)) return;
  // The division drops an incomplete record at the end: 40 bytes give 2 records of 19 bytes and
  // the last 2 bytes are ignored.
  const int n = (int)(bytes.size() / sizeof(user_block_entry));
  for (int i = 0; i < n && i < kMaxUserBlocks; ++i) {
    std::memcpy(&g_UserBlocks[i], bytes.data() + i * sizeof(user_block_entry), sizeof(user_block_entry));
    // Fields read from the file are always terminated in memory.
    g_UserBlocks[i].name[sizeof g_UserBlocks[i].name - 1] = 0;
    g_UserBlocks[i].short_name[sizeof g_UserBlocks[i].short_name - 1] = 0;
  }
  g_UserBlockCount = n < kMaxUserBlocks ? n : kMaxUserBlocks;
}

int WriteBlockConfig() {
  // The count is brought into 0 .. kMaxUserBlocks so that the view below cannot reach past the
  // array.
  const int n = g_UserBlockCount < 0 ? 0 : (g_UserBlockCount > kMaxUserBlocks ? kMaxUserBlocks : g_UserBlockCount);
  std::string_view data((const char*)g_UserBlocks, (std::size_t)n * sizeof(user_block_entry));
  if (!WriteSettingsFile(g_PrivatePath + "block.cfg", data)) {
    Warn("不能将板块配置文件存盘!");
    return 0;
  }
  return 1;
}

void ReadBlockColors(block_color_entry table[kBlockColorSlots], COLORREF favouritesColour, COLORREF otherColour) {
  std::memset(table, 0, sizeof(block_color_entry) * kBlockColorSlots);
  // The copied bytes carry no NUL; the memset above supplies it.
  std::memcpy(table[0].name, FavouritesGbk().data(), FavouritesGbk().size());
  table[0].color = favouritesColour;
  for (int i = 1; i < kBlockColorSlots; ++i) table[i].color = otherColour;
  std::string bytes;
  // The size limit passed here is the size of the table, which keeps the copy inside it. A shorter
  // file replaces only the front: 36 bytes set slots 0 and 1, and the other slots keep their
  // defaults.
  if (ReadSettingsFile(g_PrivatePath + "block.clr", &bytes, sizeof(block_color_entry) * kBlockColorSlots))
    std::memcpy(table, bytes.data(), bytes.size());
  for (int i = 0; i < kBlockColorSlots; ++i) table[i].name[sizeof table[i].name - 1] = 0;
}

int WriteBlockColors(const block_color_entry table[kBlockColorSlots]) {
  std::string_view data((const char*)table, sizeof(block_color_entry) * kBlockColorSlots);
  if (!WriteSettingsFile(g_PrivatePath + "block.clr", data)) {
    Warn("不能将板块颜色配置存盘!");
    return 0;
  }
  return 1;
}

// Everything is cleared first and g_SystemBlockCount is set last, so each early return leaves the
// table empty.
void LoadSystemBlocks() {
  std::memset(g_SystemBlocks, 0, sizeof g_SystemBlocks);
  g_SystemBlockCount = 0;
  CRegistryFile file(kBlockDatBanner);
  const std::string path = g_PrivatePath + "hq_cache\\block.dat";
  if (!FileExists(path) || file.Load(path.c_str(), 0) != 0) return;
  char countBytes[2] = {};
  if (file.GetValue("Block\\", countBytes, sizeof countBytes) != 0) return;
  std::int16_t count = 0;
  std::memcpy(&count, countBytes, 2);
  if (count <= 0) return;
  if (count > kMaxSystemBlocks) count = kMaxSystemBlocks;
  // Zero-filled, so a record that GetValue does not fill has a count of 0 and adds no members.
  std::vector<char> buf((std::size_t)count * sizeof(block_dat_record), 0);
  file.GetValue("Block\\Val", buf.data(), (int)buf.size());
  for (int i = 0; i < count; ++i) {
    block_dat_record rec;
    // Copied out into a record of its own because buf is a plain byte buffer.
    std::memcpy(&rec, buf.data() + (std::size_t)i * sizeof rec, sizeof rec);
    system_block_entry& e = g_SystemBlocks[i];
    std::memcpy(e.name, rec.name, 8);
    e.name[8] = 0;
    int members = rec.count;
    // Only the upper bound needs a limit; with a negative count the loop below does not run.
    if (members > kSystemBlockMembers) members = kSystemBlockMembers;
    for (int k = 0; k < members && g_StockTable; ++k) {
      char code[7] = {};
      std::memcpy(code, rec.members[k].code, 6);
      const int n = g_StockTable->FindIndexAnyMarket(code);
      // Members without a security are skipped, so e.count can end up smaller than the count in
      // the record. It starts at 0 through the memset above.
      if (n != -1) e.stocks[e.count++] = (std::int16_t)n;
    }
  }
  g_SystemBlockCount = count;
}

void BuildLocalBlocks() {
  g_LocalIndexBlocks.clear();
  if (!g_LocalStockStore) return;
  const local_index_record* recs = nullptr;
  const int n = g_LocalStockStore->GetIndexes(&recs);
  // The vector was just cleared, so every element is value-initialised: the names are all zero
  // bytes and the 8 bytes copied below are terminated.
  g_LocalIndexBlocks.resize(n);
  for (int i = 0; i < n; ++i) {
    local_index_block& b = g_LocalIndexBlocks[i];
    std::memcpy(b.name, recs[i].name, 8);   // the record's short name holds at most 8 bytes
    b.name[10] = 0;
    const local_sample_record* samples = nullptr;
    int count = 0;
    // The entry stays, with its name and no stocks, so that index i still matches the index in the
    // store.
    if (!g_LocalStockStore->ReadSamples(i, &samples, &count)) continue;
    for (int k = 0; k < count && k < kMaxListStocks; ++k) {
      char code[7] = {};
      std::memcpy(code, samples[k].code, 6);
      b.stocks.push_back(g_StockTable ? (std::int16_t)g_StockTable->FindIndex(code, samples[k].market)
                                      : (std::int16_t)-1);
    }
  }
}

int LoadHkBlocks() {
  // Acts as a cache: a loaded table is not read again, while an empty one is tried again on the
  // next call.
  if (!g_HkBlocks.empty()) return (int)g_HkBlocks.size();
  std::string text;
  if (!ReadWholeFile(g_PrivatePath + "hq_cache\\hkblock.dat", &text)) return 0;
  for (const std::string& line : SplitTextLines(text, 255)) {
    if (line.empty() || line[0] != '#') continue;
    hk_block_entry e{};
    // At most 20 bytes, which leaves the last byte of header[21] as its NUL. The line "#ABC" with
    // its line break gives the header "ABC" plus LF and the name "ABC".
    const std::string header = line.substr(1, 20);
    std::memcpy(e.header, header.data(), header.size());
    std::string name = header;
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
    std::memcpy(e.name, name.data(), name.size());
    g_HkBlocks.push_back(e);
  }
  return (int)g_HkBlocks.size();
}

std::vector<std::string> SplitTextLines(const std::string& text, std::size_t maxLen) {
  // Lines as a text-mode reader with a (maxLen + 1)-byte buffer sees them: CR LF
  // becomes LF, each piece ends after its LF or after maxLen bytes.
  std::string t;
  t.reserve(text.size());
  // Only a CR directly before an LF is dropped; a lone CR stays in the text.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) t += text[i];
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t lf = t.find('\n', pos);
    std::size_t end = lf == std::string::npos ? t.size() : lf + 1;
    // With maxLen 5, the text "abcde" plus LF comes out as two pieces, "abcde" and the LF alone.
    // maxLen must be at least 1, since pos would not advance otherwise.
    if (end - pos > maxLen) end = pos + maxLen;
    out.push_back(t.substr(pos, end - pos));
    pos = end;
  }
  return out;
}
