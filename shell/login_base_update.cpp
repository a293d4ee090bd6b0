// The login's last steps on disk: the financial data of the securities into
// the base table hq_cache\base.dbf, and the change maps base.map and
// gbbq.map that tell the next login which securities are current.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/globals.h"
#include "libs/garth/garth.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "shell/login_dlg.h"

namespace {

// The financial columns in the order of security_record::finance.
const char* const kFinanceColumns[29] = {"ZGB",  "GJG",  "FQRFRG", "FRG",   "BG",    "HG",   "ZGG",   "ZZC",
                                         "LDZC", "GDZC", "WXZC",   "CQTZ",  "LDFZ",  "CQFZ", "ZBGJJ", "JZC",
                                         "ZYSY", "ZYLY", "QTLY",   "YYLY",  "TZSY",  "BTSY", "YYWSZ", "SNSYTZ",
                                         "LYZE", "SHLY", "JLY",    "WFPLY", "TZMGJZ"};

std::string Trimmed(const char* text) {
  std::string s(text);
  const std::size_t a = s.find_first_not_of(' ');
  const std::size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The text a security gives a column of the base table, or false for a
// column the login does not write (its text stays).
bool ColumnText(const security_record& r, const DBFFIELD& f, std::string* out) {
  auto number = [&](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::min(f.decimals, 15), std::isfinite(v) ? v : 0.0);
    *out = buf;
    return true;
  };
  const std::string name = f.name;
  if (name == "GPDM") {
    *out = std::string(r.code, strnlen(r.code, 6));
    return true;
  }
  if (name == "SC") return number(r.market);
  if (name == "LTAG") return number(r.float_shares);
  if (name == "GXRQ") return number(r.base_update_date);
  if (name == "SSDATE") return number(r.listing_date);
  if (name == "DY") return number(r.region);
  if (name == "HY") return number(r.industry);
  if (name == "ZBNB") return number(std::round(r.report_months));
  for (int i = 0; i < 29; ++i)
    if (name == kFinanceColumns[i]) return number(r.finance[i]);
  return false;
}

}  // namespace

int CLoginDlg::UpdateBaseDbf() {
  const std::string path = g_PrivatePath + "hq_cache\\base.dbf";
  WaitForAtomicWrite(path);   // the copy of the installation's table at the login's start
  const std::string file = ResolvePath(path);
  DBFINFO info;
  if (OpenBase(&info, file.c_str(), DBF_MODE_BINARY) != 0) return 0;
  std::vector<DbfColumn> columns;
  for (const DBFFIELD& f : info.fields) {
    // Only text and number columns can be written back as they were.
    if (f.type != 'C' && f.type != 'N' && f.type != 'F') return 0;
    columns.push_back({f.name, f.type == 'C' ? 'C' : 'N', f.length, f.decimals});
  }
  auto fill = [&](const security_record& r, std::vector<std::string>* row) {
    for (std::size_t c = 0; c < info.fields.size(); ++c) ColumnText(r, info.fields[c], &(*row)[c]);
  };
  std::vector<std::vector<std::string>> rows;
  for (int at = ReadDbf(&info, 1); at == 0; at = Skip(1, &info)) {
    if (IsDeleted(&info)) continue;
    std::vector<std::string> row(info.fields.size());
    char buf[256];
    for (std::size_t c = 0; c < info.fields.size(); ++c)
      if (GetFieldStr2(&info, info.fields[c].name, buf, sizeof buf) >= 0) row[c] = Trimmed(buf);
    if (GetFieldStr2(&info, "GPDM", buf, sizeof buf) >= 0) {
      const std::string code = Trimmed(buf);
      for (int m = 0; m < 2 && !code.empty(); ++m) {
        security_record* hit = nullptr;
        for (security_record& r : m_records[m])
          if (r.base_version > 0 && code == std::string(r.code, strnlen(r.code, 6))) {
            hit = &r;
            break;
          }
        if (!hit) continue;
        fill(*hit, &row);
        hit->base_version = (std::int16_t)-hit->base_version;   // written once; the map keeps its number
        break;
      }
    }
    rows.push_back(std::move(row));
  }
  CloseBase(&info);
  for (int m = 0; m < 2; ++m)
    for (security_record& r : m_records[m]) {
      if (r.base_version <= 0) continue;
      std::vector<std::string> row(info.fields.size());
      fill(r, &row);
      rows.push_back(std::move(row));
      r.base_version = (std::int16_t)-r.base_version;
    }
  // The table is built next to the old one, then replaces it in one step.
  const std::string built = file + ".new";
  std::string bytes;
  const bool ok = WriteDbfTable(built.c_str(), columns, rows) == 0 && ReadWholeFile(built, &bytes) &&
                  WriteFileAtomicLater(path, bytes);
  std::remove(built.c_str());
  return ok ? 1 : 0;
}

int CLoginDlg::WriteChangeMap(int baseMap) {
  std::string text;
  char line[32];
  for (int m = 0; m < 2; ++m)
    for (const security_record& r : m_records[m]) {
      const int number = baseMap ? r.base_version : r.gbbq_version;
      if (number == 0) continue;
      std::snprintf(line, sizeof line, "%-6s%-6d\r\n", std::string(r.code, strnlen(r.code, 6)).c_str(),
                    std::abs(number));
      text += line;
    }
  return WriteFileAtomicLater(g_PrivatePath + (baseMap ? "hq_cache\\base.map" : "hq_cache\\gbbq.map"), text) ? 1 : 0;
}
