// Server-defined pages of hq_cache: grid pages (.dat) and text pages (.tat).
// Lines are GBK text; a section line begins with "#$#"; the header line
// after it holds "|"-separated column definitions "first&caption&type&width".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "common/app_msgbox.h"
#include "common/file_crypt.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "grid/hqgrid_unit.h"
#include "net/group_config.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"

// Reads the server-defined pages from disk, deciphers them where the group record says so, and
// turns one section of a page into columns and rows for the grid. LoadServerPage finds and reads
// the file and hands its bytes to LoadServerPageText, which parses the header through
// ParseColumnDef, collects the rows and passes them to SetRows. The cell getters split the stored
// row text again at each call, so m_PageRows and m_PageCodeColumn have to come from the same load.
// FindServerPagesOf runs the same parser on a private model, once per section, to locate a
// security. Text pages take a separate path that only cuts out the text between two markers.
grid_open_request g_GridOpenRequest;

namespace {
GridPageFilesUpdater g_pageFilesUpdater = nullptr;
}  // namespace

void SetGridPageFilesUpdater(GridPageFilesUpdater updater) { g_pageFilesUpdater = updater; }

// The page files' key: the nine characters and their terminating zero.
std::string g_GridPageKey = "mox_pe_dl";

void LoadGridPageKey(const std::string& connectCfg) {
  g_GridPageKey = ProfileGetString("Other", "GridPageKey", "mox_pe_dl", connectCfg);
  if (g_GridPageKey.empty()) g_GridPageKey = "mox_pe_dl";
}

namespace {

// Strips bytes up to the space from both ends, which also removes the CR of a CRLF line. The cast
// to unsigned char matters: with a signed char, GBK bytes from 0x80 up would compare as negative
// and be cut off as blanks.
std::string TrimBlanks(const std::string& s) {
  std::size_t a = 0, e = s.size();
  while (a < e && (unsigned char)s[a] <= ' ') ++a;
  while (e > a && (unsigned char)s[e - 1] <= ' ') --e;
  return s.substr(a, e - a);
}

// Gives at least one field, since an empty string yields a single empty one. Fields come back
// trimmed, and once max is reached the rest of the text is dropped: "a|b|c" with max 2 gives "a"
// and "b".
std::vector<std::string> Split(const std::string& s, char sep, std::size_t max) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (out.size() < max) {
    std::size_t q = s.find(sep, p);
    out.push_back(TrimBlanks(s.substr(p, q == std::string::npos ? std::string::npos : q - p)));
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return out;
}

// Copies at most max bytes and a NUL (the caption fields are max + 1 bytes).
void CopyBounded(char* dst, const std::string& src, std::size_t max) {
  std::size_t n = src.size() < max ? src.size() : max;
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// Deciphers a whole file in memory with g_GridPageKey. The buffer that DecryptBuffer hands back is
// released here with delete[] after the copy.
bool Decipher(const std::string& raw, std::string* plain) {
  CFileCrypt crypt;
  char* out = nullptr;
  int outLen = 0;
  // The key length counts the terminating zero as well, so the default nine-character key is
  // passed as 10 bytes.
  if (!crypt.DecryptBuffer(raw.data(), (int)raw.size(), &out, &outLen, g_GridPageKey.c_str(),
                           (int)g_GridPageKey.size() + 1) || !out)
    return false;
  plain->assign(out, (std::size_t)outLen);
  delete[] out;
  return true;
}

}  // namespace

void CHqgridModel::ShowPageError(const std::string& text) {
  AppMessageBox(nullptr, text.c_str(), MB_ICONWARNING);
}

// The result is reset first, so a caller that gets false still sees a plain group with number 0.
bool CHqgridModel::GetPageGroup(int page, grid_page_group* out) {
  *out = grid_page_group{};
  if (page < 0 || page >= 100) return false;
  const group_record* g = GetGroupItem(page);
  if (!g) return false;
  out->type = g->type;
  out->encrypted = g->encrypted;
  out->number = g->number;
  return true;
}

// The number is padded to two digits: 7 with the default prefix and ".dat" gives "tend_std07.dat"
// in hq_cache. No separator is added after g_PrivatePath, so that path must already end with one.
std::string CHqgridModel::PageFileName(int number, const char* ext) const {
  char name[160];
  std::snprintf(name, sizeof name, "hq_cache\\%s%02d%s", m_PagePrefix.c_str(), number, ext);
  return g_PrivatePath + name;
}

// Splits "first&caption&type&width" and returns 0 when fewer than four parts are found.
// "PE&Ratio&F&8" gives field text "PE", caption "Ratio", data type 1 and width 9. Columns that are
// not built in keep id -1 here; LoadServerPageText numbers them later.
int CHqgridModel::ParseColumnDef(page_column_def* def, const char* text) const {
  *def = page_column_def{};
  std::string t(text, strnlen(text, kGridColumnDefMax));
  std::vector<std::string> parts = Split(t, '&', 4);
  if (parts.size() < 4) return 0;
  // A "$" column takes its caption from the code catalogue and ignores the one in the page. An
  // unknown code leaves the id at -1 and shows the code itself as caption.
  if (!parts[0].empty() && parts[0][0] == '$') {
    def->builtin = 1;
    char cap[31 + 1];
    int id = -1;
    LookupColumnCode(parts[0].c_str(), cap, &id);
    CopyBounded(def->caption, cap, kGridPageCaptionMax);
    def->columnId = id;
  } else if (!parts[0].empty() && parts[0][0] == '^') {
  } else {
    def->fieldText = parts[0];
    CopyBounded(def->caption, parts[1], kGridPageCaptionMax);
  }
  char k = parts[2].empty() ? 0 : parts[2][0];
  def->dataType = k == 'D' ? 2 : k == 'F' ? 1 : 0;
  // The width digits are read in a wide type: a page may carry any number.
  long long w = std::strtoll(parts[3].c_str(), nullptr, 10);
  // A width of 120 or more means fitting the caption: 150 with a six-byte caption gives 7. Smaller
  // widths get one extra character, and the lower clamp keeps the value within 16 bits.
  if (w >= 120) w = (long long)std::strlen(def->caption) + 1;
  else w = w < INT16_MIN ? INT16_MIN : w + 1;
  def->width = (std::int16_t)w;
  return 1;
}

// m_PageLoaded is cleared first, so every early return leaves the page marked as not loaded.
// m_ListType is read only after the updater has returned, so the page is chosen by its value at
// that moment.
void CHqgridModel::LoadServerPage() {
  m_PageLoaded = 0;
  if (g_pageFilesUpdater && !g_GridDebugMode) g_pageFilesUpdater();
  m_PageCodeColumn = -1;
  int page = m_ListType - 100;
  if (page < 0 || page >= 100) return;
  // A text page, a parent page without a file of its own and a missing
  // file show an empty page, not the rows of the list shown before.
  auto empty = [this] {
    m_PageDefs.clear();
    m_PageRows.clear();
    m_PageAlign.clear();
    m_Columns.clear();
    SetRows(nullptr, 0);
  };
  grid_page_group g;
  if (!GetPageGroup(page, &g) || g.type == 1 || g.number <= 0) return empty();
  std::string raw;
  if (!ReadWholeFile(PageFileName(g.number, ".dat"), &raw)) return empty();
  if (g.encrypted) {
    std::string plain;
    if (!Decipher(raw, &plain)) {
      ShowPageError("数据处理失败");
      return;
    }
    raw.swap(plain);
  }
  LoadServerPageText(raw.data(), raw.size());
}

// Walks the text line by line, skips to section m_SectorId, takes its first line as the header and
// the following ones as rows. The rows vector grows in step with m_PageRows, so an entry's index
// in the loaded list is also its data row.
void CHqgridModel::LoadServerPageText(const char* data, std::size_t length) {
  m_PageLoaded = 0;
  m_PageCodeColumn = -1;
  m_PageDefs.clear();
  m_PageRows.clear();
  m_PageAlign.clear();
  std::vector<std::int16_t> rows;
  int section = -1;
  bool inSection = false, headerDone = false;
  int lineNo = 0;
  std::size_t p = 0;
  while (p < length) {
    std::size_t e = p;
    while (e < length && data[e] != '\n') ++e;
    std::string line(data + p, e - p);
    p = e + 1;
    ++lineNo;
    // Leaving the loop here still publishes the columns and rows gathered so far.
    if (line.size() > (std::size_t)kGridPageLineMax) break;   // reading stops at an overlong line
    if (line.compare(0, 3, "#$#") == 0) {
      ++section;
      // The marker after the wanted section ends the reading. With m_SectorId 1 the first marker
      // gives section 0, the second opens the section and the third stops the loop.
      if (inSection) break;
      inSection = section == m_SectorId;
      continue;
    }
    if (!inSection) continue;
    if (!headerDone) {
      headerDone = true;
      std::vector<std::string> fields = Split(TrimBlanks(line), '|', kGridMaxPageColumns);
      // Split never returns an empty list, so a blank header shows up as one empty field and is
      // turned into no fields here.
      if (fields.size() == 1 && fields[0].empty()) fields.clear();
      if (fields.empty()) {
        ShowPageError("无配置信息");
        return;
      }
      for (std::size_t i = 0; i < fields.size(); ++i) {
        page_column_def def;
        if (!ParseColumnDef(&def, fields[i].c_str())) {
          char msg[64];
          std::snprintf(msg, sizeof msg, "配置文件第%d行数据有错误!", lineNo);
          ShowPageError(msg);
          // The definitions before the bad one are kept and the rows are still read, so the page
          // comes up with fewer columns. Stopping here also keeps each definition's position equal
          // to its index in m_PageDefs.
          break;
        }
        def.position = (std::int32_t)i;
        // Built-in id 0 marks the column holding the security code; if several columns carry it,
        // the last one wins.
        if (def.columnId == 0 && def.builtin) m_PageCodeColumn = (int)i;
        m_PageAlign.push_back(def.dataType ? 2 : 0);
        m_PageDefs.push_back(def);
      }
      continue;
    }
    std::string row = TrimBlanks(line);
    if (row.empty()) continue;
    if ((int)m_PageRows.size() >= kGridMaxRows) continue;   // the grid holds 6,000 rows: the rest are dropped
    // With a code column, a row stays only if its code is found in the stock table. Rows that are
    // too short or unknown are dropped before they reach m_PageRows, so they use up no row index.
    if (m_PageCodeColumn >= 0) {
      std::vector<std::string> f = Split(row, '|', kGridMaxPageColumns);
      if ((int)f.size() <= m_PageCodeColumn) continue;
      security_record* s = g_StockTable ? g_StockTable->FindStockAnyMarket(f[m_PageCodeColumn].c_str()) : nullptr;
      if (!s) continue;
      // Put the market digit in front of the code field.
      std::size_t pos = 0;
      // The field count was checked above, so each of these separators exists. For "x|600000|5"
      // with code column 1 and market 1, pos is 2 and end is 8, and the row becomes "x|1600000|5".
      // GetPageRowStock relies on that leading digit.
      for (int k = 0; k < m_PageCodeColumn; ++k) pos = row.find('|', pos) + 1;
      std::size_t end = row.find('|', pos);
      std::string field = TrimBlanks(row.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      row = row.substr(0, pos) + (char)('0' + s->market) + field +
            (end == std::string::npos ? std::string() : row.substr(end));
    }
    m_PageRows.push_back(row);
    int k = (int)m_PageRows.size() - 1;
    int st = GetPageRowStock(k);
    // Rows without a stock are stored as -(k + 1), so data row 0 becomes -1 and cannot be confused
    // with stock number 0. The limit of 6,000 rows keeps these values within 16 bits.
    rows.push_back((std::int16_t)(st < 0 ? -(k + 1) : st));
  }
  // Configured columns are numbered after the built-in ones by position: the third column of a
  // page gets 142 + 2 = 144.
  for (page_column_def& d : m_PageDefs)
    if (!d.builtin) d.columnId = kGridBuiltinColumns + d.position;
  m_Columns.clear();
  for (const page_column_def& d : m_PageDefs) m_Columns.push_back(d.columnId);
  SetRows(rows.data(), (int)rows.size());
  m_PageLoaded = 1;
}

namespace {
// The grid's reading of a page, without its messages: a lookup over every
// page shows no box for a broken one.
class CPageScan : public CHqgridModel {
public:
  void ShowPageError(const std::string&) override {}
};
}  // namespace

std::vector<server_page_hit> FindServerPagesOf(int stockNumber, const std::string& prefix) {
  std::vector<server_page_hit> out;
  // Negative entries in m_Rows stand for page rows without a stock, so a negative number would
  // match those instead of a security.
  if (stockNumber < 0) return out;
  CPageScan scan;
  scan.m_PagePrefix = prefix;
  for (int page = 0; page < 100; ++page) {
    grid_page_group g;
    if (!scan.GetPageGroup(page, &g) || g.type == 1 || g.number <= 0) continue;
    std::string raw;
    if (!ReadWholeFile(scan.PageFileName(g.number, ".dat"), &raw)) continue;
    if (g.encrypted) {
      std::string plain;
      if (!Decipher(raw, &plain)) continue;
      raw.swap(plain);
    }
    // One pass per section, as the grid loads one sub-page at a time.
    int sections = 0;
    // Counts markers at line starts, as the loader does, and looks at no more than the first 18
    // sections of a page.
    for (std::size_t p = 0; p < raw.size() && sections < 18;) {
      if (raw.compare(p, 3, "#$#") == 0) ++sections;
      const std::size_t e = raw.find('\n', p);
      if (e == std::string::npos) break;
      p = e + 1;
    }
    for (int sub = 0; sub < sections; ++sub) {
      scan.m_SectorId = sub;
      scan.LoadServerPageText(raw.data(), raw.size());
      // Only the first match in a section is reported, so a security listed twice there gives one
      // hit. Index 4 is returned as row 5.
      const auto at = std::find(scan.m_Rows.begin(), scan.m_Rows.end(), (std::int16_t)stockNumber);
      if (at != scan.m_Rows.end())
        out.push_back({page, sub, (int)(at - scan.m_Rows.begin()) + 1, (int)scan.m_Rows.size()});
    }
  }
  return out;
}

// Undoes the prefix added while loading: "1600000" is split into market 1 and code "600000" for
// the lookup. Returns -1 when the page has no code column, the row is out of range or the field is
// shorter than two bytes.
int CHqgridModel::GetPageRowStock(int dataRow) const {
  if (m_PageCodeColumn < 0 || dataRow < 0 || dataRow >= (int)m_PageRows.size()) return -1;
  std::vector<std::string> f = Split(m_PageRows[dataRow], '|', kGridMaxPageColumns);
  if ((int)f.size() <= m_PageCodeColumn) return -1;
  const std::string& c = f[m_PageCodeColumn];
  if (c.size() < 2) return -1;
  int market = c[0] - '0';
  std::string code = c.substr(1, 6);
  return g_StockTable ? g_StockTable->FindIndex(code.c_str(), market) : -1;
}

// length is the size of out including the NUL, so at most length - 1 bytes of text are copied. A
// row or field that does not exist gives an empty string.
void CHqgridModel::GetPageCellText(char* out, int length, int dataRow, int field) const {
  if (length <= 0) return;
  out[0] = 0;
  if (dataRow < 0 || dataRow >= (int)m_PageRows.size() || field < 0) return;
  std::vector<std::string> f = Split(m_PageRows[dataRow], '|', kGridMaxPageColumns);
  if ((int)f.size() <= field) return;
  CopyBounded(out, f[field], (std::size_t)length - 1);
}

// The no-value marker is returned only for a missing row or field. A field that is present goes
// through atof, so "12.5%" gives 12.5 while empty or non-numeric text gives 0.
float CHqgridModel::GetPageCellValue(int dataRow, int field) const {
  if (dataRow < 0 || dataRow >= (int)m_PageRows.size() || field < 0) return REPORT_NO_VALUE;
  std::vector<std::string> f = Split(m_PageRows[dataRow], '|', kGridMaxPageColumns);
  if ((int)f.size() <= field) return REPORT_NO_VALUE;
  return (float)std::atof(f[field].c_str());
}

// Returns 0 when no page is selected, the file cannot be read or deciphering fails. A page past
// the last marker returns 1 with empty text, so callers must check the text too.
int CHqgridModel::LoadTextPage(const std::string& path, int page, std::string* text) {
  text->clear();
  if (m_ListType < 100) return 0;
  std::string raw;
  if (!ReadWholeFile(path, &raw)) return 0;
  grid_page_group g;
  if (GetPageGroup(m_ListType - 100, &g) && g.encrypted) {
    // Deciphered in memory: the plain text never reaches the disk.
    std::string plain;
    if (!Decipher(raw, &plain)) {
      ShowPageError("数据处理失败");
      return 0;
    }
    raw.swap(plain);
  }
  // The text between the (page + 1)-th and the (page + 2)-th "#$#".
  std::size_t pos = 0;
  // page counts from 0, and markers are found anywhere in the text, not only at line starts. For
  // "#$#A#$#B#$#C" and page 1, pos ends up at "B" and the text stops before the third marker; the
  // last page runs to the end of the file.
  for (int k = 0; k <= page; ++k) {
    pos = raw.find("#$#", pos);
    if (pos == std::string::npos) return 1;
    pos += 3;
  }
  std::size_t end = raw.find("#$#", pos);
  *text = raw.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  return 1;
}
