// Candidate search of the keyboard spirit: every table walked in its order
// with plain byte comparisons (MatchCodePattern), the securities by the
// pinyin initials their records keep. The securities are tested only where
// the spirit's index (data/kbd_wizard_index.h) says they may match, in row
// order, with the same tests as a walk over every row.
#include "data/kbd_wizard.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/small_helpers.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "data/industry_table.h"
#include "data/kbd_commands.h"
#include "data/kbd_wizard_index.h"
#include "data/stock_table.h"
#include "libs/brenlo/pinyin.h"
#include "platform/core/gbk.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "data/draw_line_store.h"
#include "data/fund_holdings.h"

// Match walks the tables in a fixed order and appends a candidate number for each hit until the
// caller's array is full, so with a small limit the later tables are cut off first. The range a
// number lies in tells its table, and the offset within the range tells the entry.
// DescribeKbdCandidate reverses this: it fetches the entry again from the global tables and fills
// the item that is later executed, the display line and the colour. A number therefore means the
// same entry just as long as those tables keep their order. It may also be refused there, for
// example when an indicator is disabled, since the search does not test that.
int g_KbdOftenUseIndicators = 22;
// Nonzero leaves out the home securities, the funds and the former names, and lets digits search
// the extended markets from two characters instead of five.
int g_KbdOnlyHk = 0;

namespace {

// The results array with its limit: Add reports false once it is full.
struct Results {
  std::int32_t* out;
  int max;
  int count = 0;
  // False also comes back from the call that fills the last slot, and that entry is stored: with
  // max 2 the second Add returns false and count is 2. Callers can thus stop at once without
  // losing a hit.
  bool Add(int n) {
    if (count >= max) return false;
    out[count++] = n;
    return count < max;
  }
  bool Full() const { return count >= max; }
};

// Whether text begins with the pattern (L characters, '?' and the sound pairs).
bool Begins(const char* text, const char* pattern, unsigned L) { return MatchCodePattern(text, pattern, L) == 0; }

// Whether the pattern occurs anywhere in text.
bool Contains(const char* text, std::size_t textLength, const char* pattern, unsigned L) {
  // Written as a sum because both values are unsigned: a pattern longer than the text gives no
  // round at all, where textLength - L would wrap. Six characters and L = 3 give the starts 0 to
  // 3.
  for (std::size_t at = 0; at + L <= textLength; ++at)
    if (MatchCodePattern(text + at, pattern, L) == 0) return true;
  return false;
}

// Copies a fixed-size field up to its first NUL or its full size, as a full field need not have a
// terminator.
std::string Field(const char* p, std::size_t n) { return std::string(p, strnlen(p, n)); }

// Step 2: commands, pages, indicators, special charts, lists and sectors.
bool FullSearch(const char* pattern, unsigned L, Results& r) {
  // In this function false means the results are full, and Match then ends the whole search. Add
  // stands last in each condition so that it runs just for a hit.
  for (int i = 0; i < 6; ++i)
    if (Begins(g_ChartStyleKeys[i].key, pattern, L) && !r.Add(kKbdChartStyle + i)) return false;
  for (int i = 0; i < kKbdCommandCount && g_KbdCommands[i].key[0]; ++i) {
    const kbd_command& c = g_KbdCommands[i];
    if (!Begins(c.key, pattern, L)) continue;
    // Commands 301 to 322 are the indicator entries, and the first g_KbdOftenUseIndicators of them
    // are offered. At 22 none is dropped; at 10, command 311 gives 11 > 10 and is skipped.
    if (c.kind == 2 && c.command >= 301 && c.command <= 322 && c.command - 300 > g_KbdOftenUseIndicators) continue;
    if (!r.Add(kKbdCommand + i)) return false;
  }
  for (std::size_t i = 0; i < g_PadPages.size(); ++i)
    if (Begins(g_PadPages[i].entry.key, pattern, L) && !r.Add(kKbdPadPage + (int)i)) return false;
  if (g_CalcInterface) {
    const long n = g_CalcInterface->GetIndexNum(0);
    // The limit keeps the last indicator at 20000 + 8799 = 28799, just below kKbdDsRanking.
    for (long i = 0; i < n && i < 8800; ++i) {
      const tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, i);
      if (!info) continue;
      const std::string name = Field(info->name, sizeof info->name);
      // Either the name itself or its pinyin initials may match; one formula is added once even
      // when both do.
      if (Begins(name.c_str(), pattern, L) || Begins(GetPYStr(name.c_str(), 5).c_str(), pattern, L))
        if (!r.Add(kKbdIndicator + (int)i)) return false;
    }
  }
  for (int i = 0; i < g_SpecialChartCount; ++i)
    if (Begins(g_SpecialCharts[i].name, pattern, L) && !r.Add(kKbdSpecialChart + i)) return false;
  if (Begins("ZXG", pattern, L) && !r.Add(kKbdFavourites)) return false;
  if (Begins("TJG", pattern, L) && !r.Add(kKbdConditionStocks)) return false;
  for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups; ++g)
    for (int id : g_GuiMarkets[g].marketId) {
      if (id <= 0) continue;
      char text[16];
      // A market has two typed keys: id 31 is ".631" for its quote list and "831" for its ranking.
      std::snprintf(text, sizeof text, ".%d", 600 + id);
      if (Begins(text, pattern, L) && !r.Add(kKbdDsQuoteList + id)) return false;
      // The two numbers are built differently: the quote list holds the market id, the ranking the
      // position in g_DsMarkets, which is why the id has to be looked up.
      const int index = FindDsMarket(id);
      std::snprintf(text, sizeof text, "%d", 800 + id);
      if (g_DsConnected && index >= 0 && Begins(text, pattern, L) && !r.Add(kKbdDsRanking + index)) return false;
    }
  const int users = std::min(g_UserBlockCount, kMaxUserBlocks);
  for (int i = 0; i < users && i < 9; ++i) {
    // Keys "51" to "59" stand for the first nine user blocks, block 0 being "51". The loop after
    // this one finds blocks by their short names.
    const char key[3] = {'5', (char)('1' + i), 0};
    if (Begins(key, pattern, L) && !r.Add(kKbdSector + i)) return false;
  }
  for (int i = 0; i < users; ++i) {
    const std::string shortName = Field(g_UserBlocks[i].short_name, sizeof g_UserBlocks[i].short_name);
    if (Begins(shortName.c_str(), pattern, L) && !r.Add(kKbdSector + i)) return false;
  }
  // From here on each kind of sector has its own span of ids: regions from 400, industries from
  // 500, system sectors from 600, local index blocks from 700, CSRC industries from 800.
  // SectorName splits an id by the same spans, so both must change together.
  for (int n = 0; n < 32; ++n)
    if (Begins(g_RegionNames[n].short_code, pattern, L) && !r.Add(kKbdSector + 400 + n)) return false;
  for (int n = 0; n < 52; ++n)
    if (Begins(g_IndustryNames[n].short_code, pattern, L) && !r.Add(kKbdSector + 500 + n)) return false;
  for (int n = 0; n < g_SystemBlockCount && n < kMaxSystemBlocks; ++n) {
    const std::string py = GetPYStr(Field(g_SystemBlocks[n].name, sizeof g_SystemBlocks[n].name).c_str(), 5);
    if (Begins(py.c_str(), pattern, L) && !r.Add(kKbdSector + 600 + n)) return false;
  }
  // The limit of 100 ends the ids at 799, before the CSRC industries begin.
  for (std::size_t n = 0; n < g_LocalIndexBlocks.size() && n < 100; ++n) {
    const std::string py = GetPYStr(Field(g_LocalIndexBlocks[n].name, sizeof g_LocalIndexBlocks[n].name).c_str(), 5);
    if (Begins(py.c_str(), pattern, L) && !r.Add(kKbdSector + 700 + (int)n)) return false;
  }
  if (g_IndustryTable)
    for (std::size_t n = 0; n < g_IndustryTable->industries.size() && n < 200; ++n) {
      const std::string py = GetPYStr(g_IndustryTable->GetIndustryName((int)n), 5);
      if (Begins(py.c_str(), pattern, L) && !r.Add(kKbdSector + 800 + (int)n)) return false;
    }
  return true;
}

// The rows one step tests, in row order: those the index marked, or every
// row when there is no index (the walk over every row).
class RowSet {
public:
  // The index is borrowed and must outlive the set. With null, Mark does nothing and ForEach
  // visits all rows.
  explicit RowSet(const CKbdWizardIndex* index) : m_index(index) {}
  void Mark(CKbdWizardIndex::Field field, const char* typed, unsigned length) {
    if (!m_index) return;
    // One bit per row, rounded up to whole words: 65 rows need two.
    m_bits.resize(((std::size_t)m_index->Rows(field) + 63) / 64);
    m_index->Mark(field, typed, length, &m_bits);
  }
  // fn(row) for the rows below count; stops when fn returns false (and
  // returns false then).
  template <class F>
  bool ForEach(int count, F fn) const {
    if (!m_index) {
      for (int i = 0; i < count; ++i)
        if (!fn(i)) return false;
      return true;
    }
    for (std::size_t w = 0; w < m_bits.size() && (int)(w * 64) < count; ++w)
      for (std::uint64_t b = m_bits[w]; b; b &= b - 1) {
        // Bit 3 of word 1 is row 67.
        const int i = (int)(w * 64) + __builtin_ctzll(b);
        // The last word may hold bits at or above count; those after this one are higher still, so
        // the walk is complete.
        if (i >= count) return true;
        if (!fn(i)) return false;
      }
    return true;
  }

private:
  const CKbdWizardIndex* m_index;
  std::vector<std::uint64_t> m_bits;
};

// The funds of the fund table (hq_cache\jjbase.dat) in memory: whole records only.
int FundCount() {
  // The count and the bytes are kept apart, so the smaller of the two decides; a cut-off last
  // record is not counted and a negative count gives 0.
  const std::size_t whole = g_Funds.size() / kFundRecordSize;
  return g_FundCount < 0 ? 0 : (int)std::min<std::size_t>((std::size_t)g_FundCount, whole);
}
// No range check: n must be at least 0 and below FundCount(). The pointer holds until g_Funds is
// changed or resized.
const char* FundRecord(int n) { return reinterpret_cast<const char*>(g_Funds.data()) + (std::size_t)n * kFundRecordSize; }

int Match(const char* pattern, int fullSearch, int maxResults, std::int32_t* results, bool useIndex) {
  // A null or empty pattern, or no room for results, gives 0 and leaves the array untouched.
  if (!pattern || !*pattern || !results || maxResults <= 0) return 0;
  Results r{results, maxResults};
  const unsigned L = (unsigned)std::strlen(pattern);
  CStockTable* table = g_StockTable;

  // 1. The user's shortcut text.
  if (table) {
    // The shortcut has to equal the whole typed text; there are no wildcards or prefixes in this
    // step.
    const auto it = g_Shortcuts.find(pattern);
    if (it != g_Shortcuts.end()) {
      const int n = table->FindIndex(it->second.code, it->second.market);
      // FindIndex gives a stock number: below 10000 it is the home row and serves as the
      // candidate, while 10005 is extended row 5 and becomes 35005.
      if (n >= 0 && !r.Add(n < 10000 ? n : kKbdDsStock + (n - 10000))) return r.count;
    }
  }
  // 2. Commands, pages, indicators, charts and sectors.
  if (fullSearch && !FullSearch(pattern, L, r)) return r.count;
  if (!table) return r.count;
  // The first character alone decides between the code search and the initials search.
  const bool digit = pattern[0] >= '0' && pattern[0] <= '9';
  // Zero here switches off both extended-market steps, 3 and 5.
  const int dsCount = g_DsEnabled ? table->DsCount() : 0;
  const CKbdWizardIndex* index = useIndex ? CKbdWizardIndex::For(table) : nullptr;
  using F = CKbdWizardIndex;

  // 3. Extended-market securities by code.
  if (dsCount && L >= (digit && !g_KbdOnlyHk ? 5u : 2u)) {
    RowSet rows(index);
    rows.Mark(F::kDsCode, pattern, L);
    const bool more = rows.ForEach(dsCount, [&](int i) {
      const security_record* s = table->GetDsStock(i);
      // The index says where a match is possible, so the row is still tested. The result is false
      // just when a hit filled the array; a row without a hit lets the walk go on. The other row
      // functions below work the same way.
      return !(s && Contains(s->code, strnlen(s->code, sizeof s->code), pattern, L) && !r.Add(kKbdDsStock + i));
    });
    if (!more) return r.count;
  }

  // 4. Securities of the two exchanges.
  if (!g_KbdOnlyHk) {
    const int home = table->GetCount(10);
    if (digit) {
      // Short codes are completed first, so that the likely security heads the list: "0001"
      // becomes "000001" and "519" becomes "600519". For other lengths the buffer stays empty and
      // this pass is left out.
      char completed[16] = {};
      if (L == 4) std::snprintf(completed, sizeof completed, "00%s", pattern);
      if (L == 3) std::snprintf(completed, sizeof completed, "600%s", pattern);
      if (completed[0]) {
        RowSet rows(index);
        rows.Mark(F::kHomeCode, completed, 6);
        const bool more = rows.ForEach(home, [&](int i) {
          const security_record* s = table->GetStockByIndex(i);
          return !(s && MatchCodePattern(s->code, completed, 6) == 0 && !r.Add(i));
        });
        if (!more) return r.count;
      }
      RowSet rows(index);
      // One digit is compared with the first character of the code, as nearly any code would
      // contain it; two or more may stand anywhere in it.
      if (L >= 2) rows.Mark(F::kHomeCodeWindow, pattern, L);
      else rows.Mark(F::kHomeCode, pattern, 1);
      const bool more = rows.ForEach(home, [&](int i) {
        const security_record* s = table->GetStockByIndex(i);
        if (!s) return true;
        // These rows were added by the completed code above and would otherwise be listed twice,
        // as with "000", which also occurs in 600000.
        if (completed[0] && MatchCodePattern(s->code, completed, 6) == 0) return true;
        const bool hit = L >= 2 ? Contains(s->code, strnlen(s->code, 6), pattern, L) : s->code[0] == pattern[0];
        return !(hit && !r.Add(i));
      });
      if (!more) return r.count;
      // Funds by code.
      if (fullSearch)
        for (int n = 0; n < FundCount(); ++n) {
          const char* rec = FundRecord(n);
          if (Contains(rec, strnlen(rec, 7), pattern, L) && !r.Add(kKbdFund + n)) return r.count;
        }
    } else {
      // With a single typed character pattern[1] is the terminator, so the read stays inside the
      // string.
      const bool st = (pattern[0] == 'S' || pattern[0] == 's') && (pattern[1] == 'T' || pattern[1] == 't');
      // Lets "ST" find the names that begin with "*ST" as well.
      const std::string starred = std::string("*") + pattern;
      RowSet rows(index);
      // Each test in the row function below needs its Mark here: a row no Mark has set is not
      // visited, so a new test without one would find nothing in the indexed search yet work in
      // the plain walk.
      rows.Mark(F::kHomePinyin, pattern, L);
      if (st) rows.Mark(F::kHomePinyin, starred.c_str(), L + 1);
      if (L > 2) rows.Mark(F::kHomePinyinAfterN, pattern, L);
      rows.Mark(F::kHomeName, pattern, L);
      const bool more = rows.ForEach(home, [&](int i) {
        const security_record* s = table->GetStockByIndex(i);
        if (!s) return true;
        char py[9];
        // Eight initials can fill the field, so they get a terminator of their own before patterns
        // of any length are compared with them.
        std::memcpy(py, s->pinyin, 8);
        py[8] = 0;
        if (st && MatchCodePattern(py, starred.c_str(), L + 1) == 0 && !r.Add(i)) return false;
        // Three ways to hit: the initials, the initials after a leading N (typed "ABC" finds
        // "NABC"), and the bytes of the name itself. The N form needs more than two characters.
        const bool hit = MatchCodePattern(py, pattern, L) == 0 ||
                         (L > 2 && py[0] == 'N' && MatchCodePattern(py + 1, pattern, L) == 0) ||
                         MatchCodePattern(s->name, pattern, L) == 0;
        return !(hit && !r.Add(i));
      });
      if (!more) return r.count;
      // Funds by the initials of their names.
      if (fullSearch)
        for (int n = 0; n < FundCount(); ++n) {
          // A fund record starts with 7 bytes of code, followed by 17 bytes of name.
          const std::string py = GetPYStr(Field(FundRecord(n) + 7, 17).c_str(), 9);
          if (MatchCodePattern(py.c_str(), pattern, L) == 0 && !r.Add(kKbdFund + n)) return r.count;
        }
      // Former names of the profile file.
      char* profiles = nullptr;
      const int nProfiles = table->GetProfiles(&profiles);
      // The limit of 5000 keeps the numbers below 15000, where the commands begin.
      for (int n = 0; profiles && n < nProfiles && n < 5000; ++n) {
        // A record has 64 bytes: the market in byte 0, the code in bytes 1 to 7, the former name
        // in bytes 8 to 63.
        const char* rec = profiles + 64 * n;
        const std::string former = Field(rec + 8, 56);
        const std::string py = GetPYStr(former.c_str(), 5);
        if (MatchCodePattern(py.c_str(), pattern, L) != 0 && !(st && MatchCodePattern(py.c_str(), starred.c_str(), L + 1) == 0))
          continue;
        const std::string code = Field(rec + 1, 7);
        const security_record* now = table->FindStock(code.c_str(), (unsigned char)rec[0]);
        // Offered if the security still exists under another name now; with an unchanged name it
        // would repeat the current one.
        if (now && Field(now->name, sizeof now->name) != former && !r.Add(kKbdFormerName + n)) return r.count;
      }
    }
  }

  // 5. Extended-market securities by initials.
  if (dsCount) {
    RowSet rows(index);
    // Patterns are cut to the eight initials a record can hold, so a longer one still matches on
    // its first eight. The bound also lets the field be compared without a terminated copy.
    rows.Mark(F::kDsPinyin, pattern, std::min(L, 8u));
    // The result is not needed: this is the last step, and r.count is right whether or not the
    // array filled up.
    rows.ForEach(dsCount, [&](int i) {
      const security_record* s = table->GetDsStock(i);
      return !(s && MatchCodePattern(s->pinyin, pattern, std::min(L, 8u)) == 0 && !r.Add(kKbdDsStock + i));
    });
  }
  return r.count;
}

}  // namespace

int MatchWizardInput(const char* pattern, int fullSearch, int maxResults, std::int32_t* results) {
  return Match(pattern, fullSearch, maxResults, results, true);
}

// Runs the same steps without the index, testing every row. Its list equals that of
// MatchWizardInput as long as the index marks all rows that can match, which makes it a check on
// the index.
int MatchWizardInputByWalk(const char* pattern, int fullSearch, int maxResults, std::int32_t* results) {
  return Match(pattern, fullSearch, maxResults, results, false);
}

namespace {

// The size n counts GBK bytes; the field is cut at its NUL before the conversion.
std::string Utf8Of(const char* gbk, std::size_t n) { return GbkToUtf8(Field(gbk, n)); }

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  // Text beyond 255 bytes is cut off, and the buffer stays terminated.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

void SetItem(kbd_item* item, int kind, const std::string& text) {
  item->kind = kind;
  // A text too long for the item is cut to fit and stays terminated.
  std::snprintf(item->text, sizeof item->text, "%s", text.c_str());
}

// "%-7s %s" with the width counted in display columns of the GBK text.
std::string Padded(const std::string& gbkKey, int width, const std::string& utf8Rest) {
  // A Chinese character takes two columns and two GBK bytes but three bytes in UTF-8, so the GBK
  // size gives the width. Two such characters at width 7 get three blanks, then the separating
  // one. A longer key is not cut.
  std::string key = GbkToUtf8(gbkKey);
  for (int w = (int)gbkKey.size(); w < width; ++w) key.push_back(' ');
  return key + " " + utf8Rest;
}

// Information title n (1-based) of a command key "71".."79" or ".7<n>"; -1
// when the key is no information key.
int InfoTitleNumber(const char* key) {
  // "71" gives 1 and ".712" gives 12; ".701" gives 1 because atoi skips the leading zero. A lone
  // "7" or ".7" fails at the terminator.
  if (key[0] == '7' && key[1] >= '1' && key[1] <= '9' && !key[2]) return key[1] - '0';
  if (key[0] == '.' && key[1] == '7' && key[2] >= '0' && key[2] <= '9') return std::atoi(key + 2);
  return -1;
}

std::string SectorName(int id) {
  if (id == -2) return "自选股";
  if (id == -1) return "条件股";
  std::string name;
  // Names held as GBK fields are converted; region and industry names are taken as they stand. An
  // id in a gap such as 432 to 499, or past the end of its table, gives an empty string, which the
  // caller reads as no such sector.
  if (id >= 0 && id < 400 && id < g_UserBlockCount) name = Utf8Of(g_UserBlocks[id].name, sizeof g_UserBlocks[id].name);
  else if (id >= 400 && id < 432) name = g_RegionNames[id - 400].name;
  else if (id >= 500 && id < 552) name = g_IndustryNames[id - 500].name;
  else if (id >= 600 && id < 700 && id - 600 < g_SystemBlockCount)
    name = Utf8Of(g_SystemBlocks[id - 600].name, sizeof g_SystemBlocks[id - 600].name);
  else if (id >= 700 && id < 800 && (std::size_t)(id - 700) < g_LocalIndexBlocks.size())
    name = Utf8Of(g_LocalIndexBlocks[(std::size_t)(id - 700)].name, sizeof g_LocalIndexBlocks[0].name);
  else if (id >= 800 && id < 1000 && g_IndustryTable && (std::size_t)(id - 800) < g_IndustryTable->industries.size())
    name = GbkToUtf8(g_IndustryTable->GetIndustryName(id - 800));
  else
    return "";
  return name + "[板块]";
}

}  // namespace

bool DescribeKbdCandidate(int n, bool letterMode, kbd_item* item, std::string* line, int* colour) {
  // With valid pointers, a false result leaves a blank item, an empty line and the colour as the
  // caller had it, because each branch makes its checks before writing.
  if (!item || !line || !colour) return false;
  *item = kbd_item{};
  line->clear();
  CStockTable* table = g_StockTable;
  // The left column shows what the user is typing: initials in letter mode, else the code.
  const auto homeLine = [&](const security_record* s, const std::string& rest) {
    const std::string code = letterMode ? Field(s->pinyin, sizeof s->pinyin) : Field(s->code, sizeof s->code);
    return Padded(code, 7, rest);
  };
  if (n >= 0 && n < 10000) {
    const security_record* s = table ? table->GetStockByIndex(n) : nullptr;
    if (!s) return false;
    // The text is the market digit and the code, such as "1600000", the form ExecuteKbdChoice
    // takes apart for kind 0.
    SetItem(item, 0, std::string(1, s->market ? '1' : '0') + Field(s->code, sizeof s->code));
    *line = homeLine(s, Utf8Of(s->name, sizeof s->name));
    *colour = 3;
    return true;
  }
  if (n >= kKbdFormerName && n < 15000) {
    char* profiles = nullptr;
    const int count = table ? table->GetProfiles(&profiles) : 0;
    // The profiles are fetched anew, so a number from an earlier search may lie past their end.
    if (!profiles || n - kKbdFormerName >= count) return false;
    const char* rec = profiles + 64 * (n - kKbdFormerName);
    const std::string code = Field(rec + 1, 7), former = Field(rec + 8, 56);
    const security_record* s = table->FindStock(code.c_str(), (unsigned char)rec[0]);
    if (!s) return false;
    // The item names the security as it is now; the old name appears in the line alone, so the
    // choice leads to today's security.
    SetItem(item, 0, std::string(1, s->market ? '1' : '0') + Field(s->code, sizeof s->code));
    *line = Padded(letterMode ? GetPYStr(former.c_str(), 5) : code, 7, GbkToUtf8(former) + "(旧名)");
    *colour = 3;
    return true;
  }
  // Number 15268, the closing entry of the table, belongs to no range: commands end at 15267 and
  // custom pages start at 15269.
  if (n >= kKbdCommand && n < kKbdCommand + kKbdCommandCount) {
    const kbd_command& c = g_KbdCommands[n - kKbdCommand];
    if (!c.key[0]) return false;
    SetItem(item, 2, c.key);
    const int title = InfoTitleNumber(c.key);
    // These table lines hold no title, so it is taken from g_InfoTitles, where title 1 is element
    // 0. Title 0 or one past the loaded titles shows the placeholder.
    if (title >= 0)
      *line = std::string(c.key) + "   " +
              (title >= 1 && title <= g_InfoTitleCount && title <= 20 ? g_InfoTitles[(std::size_t)title - 1] : "空消息项");
    else
      *line = c.line;
    *colour = 2;
    return true;
  }
  if (n >= kKbdPadPage && n < kKbdIndicator) {
    const std::size_t i = (std::size_t)(n - kKbdPadPage);
    if (i >= g_PadPages.size()) return false;
    SetItem(item, 2, g_PadPages[i].entry.key);
    *line = std::string(g_PadPages[i].entry.key) + "  " + g_PadPages[i].name;
    *colour = 2;
    return true;
  }
  if (n >= kKbdIndicator && n < kKbdDsRanking) {
    const tag_INDEXINFO* info = g_CalcInterface ? g_CalcInterface->GetIndexInfo(0, (long)(n - kKbdIndicator)) : nullptr;
    // The same state test as in FindVisibleIndicator, so a formula shown here also resolves when
    // it is picked.
    if (!info || (info->state & (ZELTAR_STATE_DELETED | ZELTAR_STATE_DISABLED))) return false;
    SetItem(item, 1, Field(info->name, sizeof info->name));
    *line = Padded(Field(info->name, sizeof info->name), 7, Utf8Of(info->desc, sizeof info->desc));
    *colour = 1;
    return true;
  }
  if (n >= kKbdDsRanking && n < kKbdDsQuoteList) {
    const int index = n - kKbdDsRanking;
    if (index >= g_DsMarketCount || index >= kMaxDsMarkets) return false;
    const ds_market_record& m = g_DsMarkets[index];
    // The item carries the position and the line the typed key: position 2 with market id 31 gives
    // the text "2" and a line starting with "831".
    SetItem(item, 8, std::to_string(index));
    *line = Printf("%-7d %s综合排名", 800 + m.market_id, Utf8Of(m.short_name, sizeof m.short_name).c_str());
    *colour = 0;
    return true;
  }
  if (n >= kKbdDsQuoteList && n < kKbdChartStyle) {
    const int id = n - kKbdDsQuoteList;
    std::string group;
    // The first group containing the market supplies the name. When no group has it the name stays
    // blank and the line is still shown.
    for (int g = 0; g < g_GuiMarketCount && g < kMaxGuiMarketGroups && group.empty(); ++g)
      for (int m : g_GuiMarkets[g].marketId)
        if (m == id) group = Utf8Of(g_GuiMarkets[g].name, sizeof g_GuiMarkets[g].name);
    SetItem(item, 6, std::to_string(id));
    *line = Printf(".%-7d %s", 600 + id, group.c_str());
    *colour = 0;
    return true;
  }
  if (n >= kKbdChartStyle && n < kKbdChartStyle + 6) {
    const chart_style_key& k = g_ChartStyleKeys[n - kKbdChartStyle];
    SetItem(item, 5, k.key);
    *line = Printf("%-7s %s", k.key, k.text);
    *colour = 5;
    return true;
  }
  if (n >= kKbdFavourites && n <= kKbdSector + 999) {
    // 30000 becomes -2, 30001 becomes -1, and 30002 becomes sector id 0.
    const int id = n == kKbdFavourites ? -2 : n == kKbdConditionStocks ? -1 : n - kKbdSector;
    const std::string name = SectorName(id);
    if (name.empty()) return false;
    SetItem(item, 3, std::to_string(id));
    *line = name;
    *colour = 0;
    return true;
  }
  if (n >= kKbdSpecialChart && n < kKbdDsStock) {
    const int i = n - kKbdSpecialChart;
    if (i >= g_SpecialChartCount || g_SpecialCharts[i].hidden) return false;
    SetItem(item, 4, g_SpecialCharts[i].name);
    *line = Printf("%-7s %s", g_SpecialCharts[i].name, g_SpecialCharts[i].description);
    *colour = 4;
    return true;
  }
  if (n >= kKbdDsStock && n < kKbdFund) {
    const security_record* s = table ? table->GetDsStock(n - kKbdDsStock) : nullptr;
    if (!s) return false;
    // Market 31 with code ABC gives kind 51 and text "31ABC"; the two-digit form matters because
    // ExecuteKbdChoice skips exactly two characters to reach the code.
    SetItem(item, 20 + s->market, Printf("%02d%s", (int)s->market, Field(s->code, sizeof s->code).c_str()));
    *line = Padded(Field(s->code, sizeof s->code), 6, Utf8Of(s->name, sizeof s->name));
    *colour = 5;
    return true;
  }
  // The last range has no fixed upper end; the number of funds in memory limits it.
  if (n >= kKbdFund && n - kKbdFund < FundCount()) {
    const char* rec = FundRecord(n - kKbdFund);
    const std::string code = Field(rec, 7), name = Field(rec + 7, 17);
    if (code.empty()) return false;
    SetItem(item, 7, code);
    *line = letterMode ? Padded(GetPYStr(name.c_str(), 9), 9, GbkToUtf8(name)) : Padded(code, 6, GbkToUtf8(name));
    *colour = 0;
    return true;
  }
  return false;
}
