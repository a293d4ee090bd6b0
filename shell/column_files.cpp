// col_other.dat, colwidth.dat, col_warn3.dat, col_tjwarn.dat, col_warn2.dat,
// col_warn_self.dat and user_fx.dat.
#include "shell/column_files.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/file_util.h"
#include "common/settings_file.h"
#include "common/globals.h"
#include "grid/hqgrid_unit.h"
#include "formula/warn_engine.h"

// The alert settings the column file carries, into the alert globals and back.
static void TakeWarnSettingsFromColumns() {
  const column_settings& c = g_ColumnSettings;
  // Defaults first, then the column file's values over them, so a setting the file does not carry
  // keeps its default.
  SetDefaultWarnSettings();
  // A raw copy sized by the target: the stored block has to keep the layout of the live structure
  // and be at least as large.
  std::memcpy(&g_RadarOptions, c.priceWarnParams, sizeof g_RadarOptions);
  // Needs the repeatWindow just copied, so it cannot move above the memcpy.
  RaiseBigVolumeRetention(g_RadarOptions.repeatWindow);
  // The live list is a fixed array, so entries beyond kConditionStockMax are dropped.
  g_ConditionStockCount = (int)std::min<std::size_t>(c.warnStocks.size(), (std::size_t)kConditionStockMax);
  if (g_ConditionStockCount > 0)
    std::memcpy(g_ConditionStocks, c.warnStocks.data(), sizeof(warn_condition_stock) * (std::size_t)g_ConditionStockCount);
  std::memcpy(g_FormulaConditions, c.conditionWarn, sizeof g_FormulaConditions);
  std::memcpy(&g_ConditionAlertOptions, c.radarOptions, sizeof g_ConditionAlertOptions);
  // The scope lives in two places during the run. g_WarnScope is set from the options here and
  // written back into them before a save.
  g_WarnScope = g_ConditionAlertOptions.scope;
  g_RadarCustomList.resize(c.selfWarns.size());
  if (!c.selfWarns.empty())
    std::memcpy(g_RadarCustomList.data(), c.selfWarns.data(), sizeof(radar_code_record) * c.selfWarns.size());
}

static void PutWarnSettingsIntoColumns() {
  column_settings& c = g_ColumnSettings;
  std::memcpy(c.priceWarnParams, &g_RadarOptions, sizeof g_RadarOptions);
  // Guards both ends: a negative count becomes 0 and cannot turn into a huge size in the resize.
  const int n = std::clamp(g_ConditionStockCount, 0, kConditionStockMax);
  c.warnStocks.resize((std::size_t)n);
  if (n > 0) std::memcpy(c.warnStocks.data(), g_ConditionStocks, sizeof(warn_condition_stock) * (std::size_t)n);
  std::memcpy(c.conditionWarn, g_FormulaConditions, sizeof g_FormulaConditions);
  // Has to come before the copy of the options, or the file would get the scope as it was loaded.
  g_ConditionAlertOptions.scope = g_WarnScope;
  std::memcpy(c.radarOptions, &g_ConditionAlertOptions, sizeof g_ConditionAlertOptions);
  c.selfWarns.resize(g_RadarCustomList.size());
  if (!g_RadarCustomList.empty())
    std::memcpy(c.selfWarns.data(), g_RadarCustomList.data(), sizeof(radar_code_record) * g_RadarCustomList.size());
}

// What the column files hold, between disk and use. ReadColumnFiles fills it and hands the alert
// part and the widths to the live globals; WriteColumnFiles collects those again before it saves.
column_settings g_ColumnSettings;

namespace {

// Default column lists, one per table. The first five can be replaced by col_other.dat; the other
// four come from here on each load.
const std::int32_t kTable1[] = {0, 1, 14, 6, 25, 26, 11, 9, 46, 35, 3, 4, 5, 10,
                                15, 12, 2, 92, 98, 99, 50, 57, 59, 67, 68, 78, 100, 83};
const std::int32_t kTable2[] = {0, 1, 14, 6, 25, 26, 11, 9, 3, 4, 5, 10, 15, 12, 2, 13, 16, 18, 19, 20, 21, 22};
const std::int32_t kTable3[] = {0, 1, 6, 12, 14, 15, 4, 5, 3, 2, 25, 26};
const std::int32_t kTable4[] = {0, 1, 14, 6, 25, 26, 11, 46, 35, 18, 23, 24, 9, 12, 17, 107, 89, 3, 4, 5, 90, 108, 109, 19, 20};
const std::int32_t kTable5[] = {0, 1, 14, 6, 46, 12, 15, 4, 10, 5, 3, 2};
const std::int32_t kTable6[] = {0, 1, 6, 14, 110, 111, 112, 113, 114, 115, 116, 117, 118, 120, 126, 127, 129};
const std::int32_t kTable7[] = {0, 1, 6, 14, 119, 141, 120, 121, 122, 123, 124, 125};
const std::int32_t kTable8[] = {0, 1, 6, 14, 128, 139, 140};
const std::int32_t kTable9[] = {0, 1, 6, 14, 36, 130, 131, 132, 133, 136, 137, 138};

struct table_def {
  const std::int32_t* data;
  std::size_t count;
};
const table_def kTables[kColumnTableCount] = {
    {kTable1, std::size(kTable1)}, {kTable2, std::size(kTable2)}, {kTable3, std::size(kTable3)},
    {kTable4, std::size(kTable4)}, {kTable5, std::size(kTable5)}, {kTable6, std::size(kTable6)},
    {kTable7, std::size(kTable7)}, {kTable8, std::size(kTable8)}, {kTable9, std::size(kTable9)}};
// The lengths of the first five tables are part of the format of col_other.dat. A table that grows
// or shrinks makes the count test in ReadColumnFiles reject the files already written.
static_assert(std::size(kTable1) == 28 && std::size(kTable2) == 22 && std::size(kTable3) == 12);
static_assert(std::size(kTable4) == 25 && std::size(kTable5) == 12 && std::size(kTable6) == 17);
static_assert(std::size(kTable7) == 12 && std::size(kTable8) == 7 && std::size(kTable9) == 12);
constexpr int kStoredTables = 5;

// The array takes its size from kColumnWidthCount, so a missing number would not stop the build
// but leave a width of 0 at the end.
const float kWidths[kColumnWidthCount] = {
    6, 8, 8, 8, 8, 8, 8, 7, 7, 7, 9, 6, 8, 7, 7, 7, 8, 8, 7, 7, 7, 7, 7, 7, 7, 8, 8, 7, 7, 7, 7, 7, 7, 7, 7, 8,
    7, 11, 10, 11, 9, 9, 9, 9, 9, 9, 7, 7, 9, 9, 9, 9, 11, 10, 9, 9, 11, 11, 9, 13, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 9, 11, 11, 11, 11, 11, 10, 10, 10, 10, 11, 8, 11, 9, 9, 9, 8, 12, 8, 8, 9, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    10, 7, 7, 7, 9, 9, 9, 9, 9, 8, 9, 9, 9, 9, 9, 9, 9, 9, 10, 9, 11, 11, 11, 11, 11, 11, 10, 10, 9, 9, 8, 17, 9,
    9, 9, 8, 9, 8, 9, 9, 9, 12};

// Holds each number from 0 to 49 once. Its second element is not 0, which matters because
// ReadColumnFiles passes over a stored layout with a 0 there.
const std::int32_t kWarnLayout[50] = {0,  1,  14, 6,  12, 7,  8,  9,  11, 46, 36, 3,  2,  4,  5,  17, 10,
                                      15, 37, 13, 35, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26, 29, 30, 27,
                                      28, 31, 32, 33, 34, 38, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49};
const std::int32_t kWarnLayout2[37] = {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 84, 67,
                                       68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 85, 80, 81, 82, 83, 86};

// A file read whole, walked front to back; every read checks what is left.
class CReader {
public:
  explicit CReader(const std::string& winPath) { m_ok = ReadSettingsFile(winPath, &m_bytes, 16u << 20); }
  bool ok() const { return m_ok; }
  bool holdsBytes() const { return m_ok && !m_bytes.empty(); }   // an empty file holds nothing to lose
  // m_pos never goes past the end of the bytes, so the unsigned subtraction cannot wrap.
  std::size_t left() const { return m_bytes.size() - m_pos; }
  bool Read(void* out, std::size_t n) {
    // All or nothing: on a short file neither the target nor the position changes.
    if (left() < n) return false;
    std::memcpy(out, m_bytes.data() + m_pos, n);
    m_pos += n;
    return true;
  }
  // Copies up to n bytes over out (what a plain read of n bytes would do); returns the count.
  std::size_t ReadOver(void* out, std::size_t n) {
    // Takes what there is: with 3 bytes left and 8 asked for, 3 are copied and the other 5 of the
    // target keep their old values.
    std::size_t k = left() < n ? left() : n;
    std::memcpy(out, m_bytes.data() + m_pos, k);
    m_pos += k;
    return k;
  }
  bool ReadInt(std::int32_t* v) { return Read(v, 4); }

private:
  std::string m_bytes;
  std::size_t m_pos = 0;
  bool m_ok = false;
};

// Appends the bytes as they lie in memory, so the files have the machine's own byte order and
// structure layout, as CReader expects.
void Put(std::string* out, const void* p, std::size_t n) { out->append(static_cast<const char*>(p), n); }
void PutInt(std::string* out, std::int32_t v) { Put(out, &v, 4); }

void DefaultPriceWarnParams(column_settings* c) {
  // Slots not named below stay 0: 0, 14, 16, 17, 21 and those from 25 on.
  std::memset(c->priceWarnParams, 0, sizeof c->priceWarnParams);
  auto setInt = [&](int i, std::int32_t v) { c->priceWarnParams[i] = v; };
  setInt(1, 1);
  // Integers and floats share one array of 32-bit integers. A float is stored as its bit pattern,
  // so it has to go through SetPriceWarnFloat; setInt would convert 0.05 to 0.
  SetPriceWarnFloat(c, 2, 0.05f);
  setInt(3, 1);
  SetPriceWarnFloat(c, 4, 0.05f);
  setInt(5, 1);
  SetPriceWarnFloat(c, 6, 1500000.0f);
  setInt(7, 1);
  SetPriceWarnFloat(c, 8, 0.012f);
  setInt(9, 1);
  SetPriceWarnFloat(c, 10, 0.001f);
  for (int i : {11, 12, 13, 15, 18, 19, 20, 24}) setInt(i, 1);
  setInt(22, 5);
  setInt(23, 3);
}

void DefaultRadar(column_settings* c) {
  std::int32_t one = 1;
  // Sets only these four places. A caller that wants the rest at 0 clears the block first, as
  // SetDefaultColumnSettings does.
  std::memcpy(c->radarOptions + 0, &one, 4);
  std::memcpy(c->radarOptions + 4, &one, 4);
  c->radarOptions[8] = 0;
  c->radarOptions[88] = 0;
}

}  // namespace

float PriceWarnFloat(const column_settings& c, int i) {
  float f;
  // Copies the bits instead of casting the pointer, which the language's aliasing rules do not
  // allow.
  std::memcpy(&f, &c.priceWarnParams[i], 4);
  return f;
}

void SetPriceWarnFloat(column_settings* c, int i, float v) { std::memcpy(&c->priceWarnParams[i], &v, 4); }

void SetDefaultColumnSettings(column_settings* c) {
  for (int t = 0; t < kColumnTableCount; ++t) c->tables[t].assign(kTables[t].data, kTables[t].data + kTables[t].count);
  c->widths.assign(kWidths, kWidths + kColumnWidthCount);
  std::memcpy(c->warnLayout, kWarnLayout, sizeof c->warnLayout);
  c->warnLayout2.assign(kWarnLayout2, kWarnLayout2 + 37);
  DefaultPriceWarnParams(c);
  c->warnStocks.clear();
  c->warnStocks.reserve(kWarnStockMax);
  std::memset(c->conditionWarn, 0, sizeof c->conditionWarn);
  // Cleared memory is not the default for these entries: first has to be -1 and atOffset122 has to
  // be 5.
  for (condition_warn_entry& e : c->conditionWarn) {
    e.first = -1;
    e.atOffset122 = 5;
  }
  std::memset(c->radarOptions, 0, sizeof c->radarOptions);
  DefaultRadar(c);
  c->selfWarns.clear();
  std::memset(c->userAnalysis, 0, sizeof c->userAnalysis);
}

void ReadColumnFiles() {
  column_settings& c = g_ColumnSettings;
  // Everything starts from the defaults, and each block below replaces only what its file
  // supplies. This also empties the two lists that are filled with push_back, so a second load
  // does not double them.
  SetDefaultColumnSettings(&c);

  // A file that is there but holds a count or a length its format does not
  // allow is kept as it is for the run (the start names it): the defaults
  // that stand in for it are not written over it at the exit.
  {
    CReader r(g_PrivatePath + "col_other.dat");
    int t = 0;
    for (; r.ok() && t < kStoredTables; ++t) {
      std::int32_t n;
      // Stops at the first table that does not fit, since the position of the next one is then
      // unknown. If the third is too short, t stays 2: tables 0 and 1 come from the file, 2 to 4
      // keep their defaults.
      if (!r.ReadInt(&n) || n != (std::int32_t)kTables[t].count) break;
      // Read into a separate vector, so a file that ends inside a table does not spoil the
      // default.
      std::vector<std::int32_t> v(kTables[t].count);
      if (!r.Read(v.data(), v.size() * 4)) break;
      c.tables[t] = std::move(v);
    }
    // A missing or empty file is not damage: the defaults apply and the exit may write the file
    // anew.
    if (r.holdsBytes() && t < kStoredTables) NoteDamagedSettingsFile(g_PrivatePath + "col_other.dat");
  }
  {
    CReader r(g_PrivatePath + "colwidth.dat");
    std::int32_t n;
    std::vector<float> w(kColumnWidthCount);
    // The tests run left to right, so n is compared only after it was read, and the defaults are
    // replaced only by a full set of widths.
    if (r.ok() && r.ReadInt(&n) && n == kColumnWidthCount && r.Read(w.data(), w.size() * 4))
      c.widths = std::move(w);
    else if (r.holdsBytes())
      NoteDamagedSettingsFile(g_PrivatePath + "colwidth.dat");
  }
  {
    CReader r(g_PrivatePath + "Col_warn3.dat");
    std::int32_t layout[50];
    const bool whole = r.ok() && r.Read(layout, sizeof layout);
    if (r.holdsBytes() && !whole) NoteDamagedSettingsFile(g_PrivatePath + "Col_warn3.dat");
    // A layout whose second element is 0 is passed over and the defaults stay, without the file
    // being noted as damaged.
    if (whole && layout[1] != 0) {
      std::int32_t params[45];
      std::int32_t count = 0;   // none when the file ends after the parameters
      // A file that ends right after the layout also fails here, as the parameters are required;
      // only the count behind them may be absent.
      if (!r.Read(params, sizeof params)) {
        NoteDamagedSettingsFile(g_PrivatePath + "Col_warn3.dat");
      } else if (r.ReadInt(&count) &&
                 (count < 0 || r.left() / sizeof(warn_stock_item) < (std::size_t)std::min(count, kWarnStockMax))) {
        // A count the file cannot hold: bytes of something else. Kept for the
        // user as Col_warn3.dat.bad; the run has the default warnings.
        SetDamagedSettingsFileAside(g_PrivatePath + "Col_warn3.dat");
      } else {
        // Nothing was taken over before this point, so layout, parameters and stocks come from the
        // file together or not at all. The test above asks for room for min(count, kWarnStockMax)
        // items: a count of 5 with room for 3 is refused, while a larger count than the limit is
        // cut here.
        if (count > kWarnStockMax) count = kWarnStockMax;
        std::memcpy(c.warnLayout, layout, sizeof layout);
        std::memcpy(c.priceWarnParams, params, sizeof params);
        for (std::int32_t i = 0; i < count; ++i) {
          warn_stock_item item;
          if (!r.Read(&item, sizeof item)) break;
          c.warnStocks.push_back(item);
        }
      }
    }
  }
  {
    CReader r(g_PrivatePath + "col_tjwarn.dat");
    // The file counts only if all 20 entries are there; a shorter one leaves the defaults in
    // place.
    condition_warn_entry table[20];
    if (r.ok() && r.Read(table, sizeof table))
      std::memcpy(c.conditionWarn, table, sizeof table);
    else if (r.holdsBytes())
      NoteDamagedSettingsFile(g_PrivatePath + "col_tjwarn.dat");
  }
  {
    c.warnLayout2.assign(kWarnLayout2, kWarnLayout2 + 37);
    DefaultRadar(&c);
    CReader r(g_PrivatePath + "col_warn2.dat");
    // Any length is accepted: a short file changes the start of the block and the rest keeps its
    // defaults.
    if (r.ok()) r.ReadOver(c.radarOptions, sizeof c.radarOptions);
  }
  {
    CReader r(g_PrivatePath + "col_warn_self.dat");
    // The file has no count. Whole records are read until less than one is left, and a partial
    // record at the end is ignored.
    self_warn_record rec;
    while (r.ok() && r.Read(&rec, sizeof rec)) c.selfWarns.push_back(rec);
  }
  {
    CReader r(g_PrivatePath + "user_fx.dat");
    if (r.ok()) r.ReadOver(c.userAnalysis, sizeof c.userAnalysis);
  }
  // Runs after the last file is read, because it copies from several of the blocks filled above.
  TakeWarnSettingsFromColumns();
  // The grids' live column widths: the defaults, or colwidth.dat's 142.
  std::copy(std::begin(g_DefaultColumnWidths), std::end(g_DefaultColumnWidths), std::begin(g_ColumnWidths));
  // Copies only a full set, so g_ColumnWidths is not overrun and keeps the defaults set just
  // before otherwise.
  if (c.widths.size() == (std::size_t)kColumnWidthCount) std::copy(c.widths.begin(), c.widths.end(), std::begin(g_ColumnWidths));
}

int WriteColumnFiles(std::vector<std::string>* failed) {
  // A list of its own, so that the result speaks for this call alone even when the caller's list
  // already holds names.
  std::vector<std::string> unsaved;
  // Both this and the widths below must be collected before anything is written; without them the
  // files would get the values from the last load back.
  PutWarnSettingsIntoColumns();
  // The widths the user gave the grids' columns during the run.
  g_ColumnSettings.widths.assign(std::begin(g_ColumnWidths), std::end(g_ColumnWidths));
  const column_settings& c = g_ColumnSettings;
  std::string out;
  for (int t = 0; t < kStoredTables; ++t) {
    // The file keeps each table at its fixed length.
    std::vector<std::int32_t> v = c.tables[t];
    // Pads with 0 or cuts to the built-in length, the only count the reader accepts.
    v.resize(kTables[t].count, 0);
    PutInt(&out, (std::int32_t)v.size());
    Put(&out, v.data(), v.size() * 4);
  }
  SaveSettingsFile(g_PrivatePath + "col_other.dat", out, &unsaved);

  // With fewer widths than the format needs, colwidth.dat is not written and stays as it was.
  if (c.widths.size() >= (std::size_t)kColumnWidthCount) {
    out.clear();
    PutInt(&out, kColumnWidthCount);
    Put(&out, c.widths.data(), kColumnWidthCount * 4);
    SaveSettingsFile(g_PrivatePath + "colwidth.dat", out, &unsaved);
  }

  out.clear();
  Put(&out, c.warnLayout, sizeof c.warnLayout);
  Put(&out, c.priceWarnParams, sizeof c.priceWarnParams);
  // The same limit the reader applies, so the count written always matches the items that follow
  // it.
  std::size_t n = c.warnStocks.size() > (std::size_t)kWarnStockMax ? (std::size_t)kWarnStockMax : c.warnStocks.size();
  PutInt(&out, (std::int32_t)n);
  Put(&out, c.warnStocks.data(), n * sizeof(warn_stock_item));
  SaveSettingsFile(g_PrivatePath + "col_warn3.dat", out, &unsaved);

  SaveSettingsFile(g_PrivatePath + "col_tjwarn.dat",
                   std::string_view(reinterpret_cast<const char*>(c.conditionWarn), sizeof c.conditionWarn), &unsaved);
  SaveSettingsFile(g_PrivatePath + "col_warn2.dat",
                   std::string_view(reinterpret_cast<const char*>(c.radarOptions), sizeof c.radarOptions), &unsaved);
  out.clear();
  // Written without a count, as the reader takes the number of records from the length of the
  // file.
  Put(&out, c.selfWarns.data(), c.selfWarns.size() * sizeof(self_warn_record));
  SaveSettingsFile(g_PrivatePath + "col_warn_self.dat", out, &unsaved);
  SaveSettingsFile(g_PrivatePath + "user_fx.dat",
                   std::string_view(reinterpret_cast<const char*>(c.userAnalysis), sizeof c.userAnalysis), &unsaved);
  // Appended, so names the caller collected from other saves are kept; a null list is allowed and
  // only the result tells then.
  if (failed) failed->insert(failed->end(), unsaved.begin(), unsaved.end());
  return unsaved.empty() ? 1 : 0;
}

void FreeColumnFiles() {
  // Swapping with an empty vector gives the memory back, which clear() would not promise. A later
  // WriteColumnFiles fills all three again from the live globals, so the order of the two calls
  // does not lose data.
  std::vector<float>().swap(g_ColumnSettings.widths);
  std::vector<warn_stock_item>().swap(g_ColumnSettings.warnStocks);
  std::vector<self_warn_record>().swap(g_ColumnSettings.selfWarns);
}
