// Base data from hq_cache\base.dbf.
#include "data/base_data.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "data/gbbq_table.h"
#include "data/stock_table.h"
#include "libs/garth/garth.h"
#include "platform/core/path.h"

namespace {

// The financial columns in the order of finance[0..28] and their scale.
struct FinanceColumn {
  const char* name;
  // Multiplied into the number read from the file before it is stored.
  float scale;
};
// The position in this table is the index into finance, and LoadBaseDbf relies on it: entries 2
// and 3 are turned into growth rates against entries 26 and 16. Reordering the rows would break
// that.
const FinanceColumn kFinance[29] = {
    {"ZGB", 1.f},     {"GJG", 1.f},    {"FQRFRG", 1.f}, {"FRG", 1.f},   {"BG", 1.f},    {"HG", 1.f},
    {"ZGG", 1.f},     {"ZZC", 0.1f},   {"LDZC", 0.1f},  {"GDZC", 0.1f}, {"WXZC", 0.1f}, {"CQTZ", 0.1f},
    {"LDFZ", 0.1f},   {"CQFZ", 0.1f},  {"ZBGJJ", 0.1f}, {"JZC", 0.1f},  {"ZYSY", 0.1f}, {"ZYLY", 0.1f},
    {"QTLY", 0.1f},   {"YYLY", 0.1f},  {"TZSY", 0.1f},  {"BTSY", 0.1f}, {"YYWSZ", 0.1f}, {"SNSYTZ", 0.1f},
    {"LYZE", 0.1f},   {"SHLY", 0.1f},  {"JLY", 0.1f},   {"WFPLY", 0.1f}, {"TZMGJZ", 1.f}};

// The column's text, or false when the column is missing.
bool Text(DBFINFO* info, const char* column, std::string* out) {
  char buf[256];
  // A negative result means the column is missing, which is kept apart from a column that is there
  // but blank: the latter returns true with an empty text.
  if (GetFieldStr2(info, column, buf, sizeof buf) < 0) return false;
  std::string s(buf);
  std::size_t a = s.find_first_not_of(' ');
  std::size_t b = s.find_last_not_of(' ');
  *out = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  return true;
}

double Number(DBFINFO* info, const char* column, bool* present = nullptr) {
  std::string t;
  bool ok = Text(info, column, &t);
  if (present) *present = ok;
  if (!ok) return 0;
  double v = std::strtod(t.c_str(), nullptr);
  // Blank or non-numeric text reads as 0, and infinities and NaN are turned into 0 as well, so
  // they never reach the records.
  return std::isfinite(v) ? v : 0;
}

// Limits the value before the cast, since converting a double outside the range of long is
// undefined. Fractions are cut off towards zero.
long Integer(DBFINFO* info, const char* column, long lo, long hi) {
  double v = Number(info, column);
  if (v < (double)lo) return lo;
  if (v > (double)hi) return hi;
  return (long)v;
}

// Percentage change from previous to current. Previous comes unscaled from the file and is brought
// to the 0.1 scale of current here: 1000 and 150 give (150 - 100) * 100 / 100 = 50. With a
// negative base the size of current is the divisor: -1000 and 50 give 150 * 100 / 50 = 300. If
// either value is close to zero the result is 0.
float Growth(float previous, float current) {
  float p = previous * 0.1f;
  if (std::fabs(p) > 0.0001f && std::fabs(current) > 0.0001f) {
    float d = p >= 0.0001f ? p : std::fabs(current);
    return (current - p) * 100.f / d;
  }
  return 0.f;
}

template <class F>
void ForEachHome(CStockTable& t, F f) {
  int n = t.GetCount(10);
  for (int i = 0; i < n; ++i)
    if (security_record* s = t.GetStockByIndex(i)) f(*s);
}

}  // namespace

// Leaves float_shares and the finance values alone; LoadBaseDbf handles those.
void ResetSecurityBaseFields(CStockTable& t) {
  ForEachHome(t, [](security_record& s) {
    s.amount_factor = 1.0f;
    s.report_months = 12.0f;
    s.brief_arrival = 0;
    s.stat_arrival = 0;
    s.reserved216 = 0;
    s.reserved218 = 0;
    s.activity = 0;
  });
}

void ResetSecurityBaseFields() {
  if (g_StockTable) ResetSecurityBaseFields(*g_StockTable);
}

// Works in three passes: clear float_shares, copy the rows of the file into the matching records,
// then derive and tidy values over the whole table. Returns 0, with a message and the records
// untouched, when the file cannot be opened; otherwise 1, even if no row matched.
int LoadBaseDbf(CStockTable& t, const std::string& dbfPath) {
  DBFINFO info;
  if (OpenBase(&info, ResolvePath(dbfPath).c_str(), DBF_MODE_BINARY) != 0) {
    AppMessageBox(nullptr, "打开base.dbf文件失败!", MB_OK | MB_ICONWARNING);
    return 0;
  }
  // A float_shares above zero marks a record as already filled during the read below, so values
  // from an earlier load must go first.
  ForEachHome(t, [](security_record& s) { s.float_shares = 0; });
  for (int r = ReadDbf(&info, 1); r == 0; r = Skip(1, &info)) {
    std::string code;
    if (!Text(&info, "GPDM", &code) || code.empty()) continue;
    bool hasMarket = false;
    long market = (long)Number(&info, "SC", &hasMarket);
    // Without the SC column the lookup gets -1 as the market, not the 0 that Number returns for a
    // missing column.
    if (!hasMarket) market = -1;
    security_record* s = t.FindStock(code.c_str(), (int)market);
    // The first row with a positive LTAG wins and later duplicates are skipped; a row where it is
    // zero can still be replaced by a later one.
    if (!s || s->float_shares >= 0.0001f) continue;
    s->float_shares = (float)Number(&info, "LTAG");
    s->base_update_date = (std::int32_t)Integer(&info, "GXRQ", INT_MIN, INT_MAX);
    s->listing_date = (std::int32_t)Integer(&info, "SSDATE", INT_MIN, INT_MAX);
    s->region = (std::int16_t)Integer(&info, "DY", -32768, 32767);
    s->industry = (std::int16_t)Integer(&info, "HY", -32768, 32767);
    float months = (float)Number(&info, "ZBNB");
    // A missing, blank, zero or negative ZBNB counts as a full year of 12 months.
    s->report_months = months < 0.0001f ? 12.0f : months;
    for (int i = 0; i < 29; ++i) s->finance[i] = (float)Number(&info, kFinance[i].name) * kFinance[i].scale;
  }
  CloseBase(&info);
  ForEachHome(t, [](security_record& s) {
    // Entries 2 and 3 hold the previous figures until here and the growth in percent afterwards.
    // This needs entries 26 and 16 already scaled, so it comes after the rows are read.
    s.finance[2] = Growth(s.finance[2], s.finance[26]);
    s.finance[3] = Growth(s.finance[3], s.finance[16]);
    if (s.float_shares < 0.0001f) s.float_shares = 0;
    if (s.finance[0] < 0.0001f) s.finance[0] = 0;
    int cls = GetSecurityClass(s.market, s.code);
    if ((cls >= 2 && cls <= 5) || (cls >= 13 && cls <= 16)) {
      // Bonds and repurchases: region .. report_months (offsets 80 to 211).
      char* bytes = reinterpret_cast<char*>(&s);
      // Clears by offset and so depends on the field order of security_record: a field placed
      // between region and brief_arrival is wiped too. It comes last so that the growth rates just
      // computed are cleared as well.
      std::memset(bytes + offsetof(security_record, region), 0,
                  offsetof(security_record, brief_arrival) - offsetof(security_record, region));
    }
  });
  return 1;
}

int LoadBaseDbf() {
  if (!g_StockTable) return 0;
  return LoadBaseDbf(*g_StockTable, g_PrivatePath + "hq_cache\\base.dbf");
}

void LoadTableBaseData(CStockTable& t) {
  // The reset must come first, because it sets report_months to 12 and would overwrite the value
  // loaded from the file.
  ResetSecurityBaseFields(t);
  LoadBaseDbf(t, g_PrivatePath + "hq_cache\\base.dbf");
}

void LoadTableReferenceData(CStockTable& t) {
  LoadTableBaseData(t);
  t.Gbbq();
}

void LoadTableDsReferenceData(CStockTable& t) {
  CGbbqTable* g = t.Gbbq();
  g->RebuildDsIndex();
  g->LoadHkReferenceData();
}
