// The user's local instruments: combined indexes ("393..."), external
// instruments imported from text files ("397...") and delisted instruments
// bound to a former code ("394..."), kept in lc\lcidx.lii, lc\lcext.lei and
// lc\lcpts.lpi of the per-user folder, and the combined table of all of them
// that the securities table appends to its Shenzhen part.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
// A combined index (lcidx.lii), 320 bytes.
struct local_index_record {
  std::int32_t computed;        // +0   1: the day file matches the definition, 0: stale
  char code[7];                 // +4   "393" + three characters
  char name[9];                 // +11  short name, GBK
  char author[32];              // +20
  std::int16_t sample_count;    // +52
  std::int16_t weighting;       // +54  0..6
  std::int32_t base_date;       // +56  YYYYMMDD, not before 19901219
  float base_value;             // +60
  std::int32_t skip_new_days;   // +64  first trading days of a new stock left out
  char description[200];        // +68
  std::uint8_t zero[52];        // +268
};
// An external instrument (lcext.lei), 320 bytes.
struct local_extern_record {
  char code[7];                 // +0   "397" + three characters
  char name[9];                 // +7
  std::int16_t date_format;     // +16  0..6, see ParseImportDate
  std::int16_t separator;       // +18  0 comma, 1 semicolon, 2 tab, 3 blank
  std::int32_t skip_lines;      // +20  leading lines to ignore
  std::int16_t columns[10];     // +24  0 skip, 1 date, 2 open, 3 high, 4 low, 5 close, 6 volume, 7 amount
  std::uint8_t zero[18];        // +44
  std::int16_t volume_scale;    // +62  0..4: divide the volume by 1, 10, 100, 1000, 10000
  char source_path[256];        // +64  the source text file
};
// A delisted instrument (lcpts.lpi), 320 bytes.
struct local_delisted_record {
  char code[7];                 // +0   "394" + three characters
  char name[9];                 // +7
  std::int16_t former_market;   // +16  0 Shenzhen, 1 Shanghai
  char former_code[7];          // +18
  std::uint8_t zero[295];       // +25
};
// One sample stock of a combined index (lc\<code>.cis), 16 bytes.
struct local_sample_record {
  std::int16_t market;          // +0   0 or 1
  char code[6];                 // +2   no terminator needed
  std::uint8_t zero[8];         // +8
};
// One entry of the table of all local instruments.
struct local_stock_entry {
  std::int32_t kind;            // 1 combined index, 2 external, 3 delisted
  char code[7];
  char name[9];
  std::int32_t position;        // position in the table
  std::int32_t list_index;      // index of the record in its own list
};
#pragma pack(pop)
static_assert(sizeof(local_index_record) == 320);
static_assert(sizeof(local_extern_record) == 320);
static_assert(sizeof(local_delisted_record) == 320);
static_assert(sizeof(local_sample_record) == 16);
static_assert(offsetof(local_index_record, sample_count) == 52);
static_assert(offsetof(local_index_record, base_date) == 56);
static_assert(offsetof(local_index_record, description) == 68);
static_assert(offsetof(local_extern_record, columns) == 24);
static_assert(offsetof(local_extern_record, volume_scale) == 62);
static_assert(offsetof(local_extern_record, source_path) == 64);
static_assert(offsetof(local_delisted_record, former_market) == 16);
static_assert(offsetof(local_delisted_record, former_code) == 18);

constexpr int kLocalListMax = 200;     // records per list read and kept
constexpr int kLocalTableMax = 600;    // entries of the combined table

// Parses a date of an import line. Formats: 0 "MM/DD/YYYY", 1 "DD/MM/YYYY",
// 2 "YYYY/MM/DD", 3 "MM-DD-YYYY", 4 "DD-MM-YYYY", 5 "YYYY-MM-DD", 6 "YYYYMMDD".
// Blanks around the text are ignored. YYYYMMDD, or 0 when the text does not fit.
int ParseImportDate(const char* text, int format);

// The local instruments. UI thread only. All file names lie under the per-user
// folder g_PrivatePath; the day files of imported and computed bars under the
// history root g_HomePath + "vipdoc\".
class CLocalStockStore {
public:
  CLocalStockStore();
  ~CLocalStockStore();
  CLocalStockStore(const CLocalStockStore&) = delete;
  CLocalStockStore& operator=(const CLocalStockStore&) = delete;

  // Reads the three lists (with markStale every computed flag is cleared) and
  // rebuilds the table. Missing or malformed files give empty lists. 1 always
  // (the table is allocated at construction).
  int Load(int markStale);

  // Clears the computed flag of every combined index in memory (their day
  // files no longer match once new day bars arrive); it is written with the
  // next save of the combined list.
  void MarkIndexesStale();

  // The table (combined indexes, then externals, then delisted, in file order).
  int GetTable(const local_stock_entry** out) const;
  int GetTotalCount() const;
  int GetExternals(const local_extern_record** out) const;
  int GetExternalCount() const { return (int)m_extern.records.size(); }
  int GetIndexes(const local_index_record** out) const;
  int GetIndexCount() const { return (int)m_index.records.size(); }
  // The combined index record for the computation to set its flag and base
  // date in place (saved with the next SaveIndexes); null for a bad index.
  local_index_record* IndexRecord(int index) {
    return index >= 0 && index < (int)m_index.records.size() ? &m_index.records[(std::size_t)index] : nullptr;
  }
  int GetDelisted(const local_delisted_record** out) const;
  int GetDelistedCount() const { return (int)m_delisted.records.size(); }

  // The delisted record whose code equals the first 6 characters of code, or null.
  const local_delisted_record* FindDelisted(const char* code) const;
  // 1 when a record other than the one at `except` (-1 for none) has the code.
  int IsDelistedCodeUsed(const char* code, int except) const;
  int IsExternalCodeUsed(const char* code, int except) const;
  int IsIndexCodeUsed(const char* code, int except) const;

  // Editing: each changes the list in memory and saves it; 1 when saved.
  // Adding to a full list (200 records) or a bad index gives 0 and changes nothing.
  int AddDelisted(const local_delisted_record* rec);
  int AddExternal(const local_extern_record* rec);
  int UpdateDelisted(const local_delisted_record* rec, int index);
  int UpdateExternal(const local_extern_record* rec, int index);
  int DeleteDelisted(int index);
  int DeleteExternal(int index);
  // The sample file is written first and the sample count stored in the
  // record; when it cannot be written the list stays unchanged (0).
  int AddIndex(const local_index_record* rec, const local_sample_record* samples, int count);
  int UpdateIndex(const local_index_record* rec, int index, const local_sample_record* samples, int count);
  // Also deletes the sample file.
  int DeleteIndex(int index);

  // Writes a list whole (atomically). A list that never had records read or
  // added writes nothing and gives 0. Saving the externals and the combined
  // indexes reloads the store (Load(0)); saving the delisted list does not.
  int SaveDelisted();
  int SaveExternal();
  int SaveIndexes();
  // Writes the three lists, then reloads once; 1 when all three were written.
  int SaveAll();

  // Imports the day bars of external instrument `index` from its source file
  // into its day file and tells the user the outcome; an index outside the
  // list imports every external instrument without messages. 1 on success.
  int ImportExternal(int index);
  // The sample list of combined index `index` (lc\<code>.cis). 1 when read;
  // *out stays valid until the next call.
  int ReadSamples(int index, const local_sample_record** out, int* count);
  // Writes the sample file of rec's code; when oldRec names another code its
  // sample file is deleted. 1 on success.
  int WriteSamples(const local_sample_record* samples, int count, const local_index_record* rec,
                   const local_index_record* oldRec);
  int DeleteSamples(int index);

  // The day file of a local Shenzhen code in the history root
  // ("vipdoc\sz\lday\sz<code>.day"); empty for a code that is not six
  // letters or digits.
  static std::string DayFilePath(const char* code);
  // The sample file of a combined index code; empty for a bad code.
  static std::string SampleFilePath(const char* code);

private:
  template <class R>
  struct List {
    std::vector<R> records;
    bool hasBuffer = false;   // something was read or added
  };
  template <class R>
  static void ReadList(List<R>* list, const char* fileName);
  template <class R>
  static int SaveList(const List<R>& list, const char* fileName);
  void RebuildTable();
  int ImportOne(const local_extern_record& rec);

  std::vector<local_stock_entry> m_table;   // capacity 600
  List<local_delisted_record> m_delisted;
  List<local_extern_record> m_extern;
  List<local_index_record> m_index;
  std::vector<local_sample_record> m_samples;   // work buffer of ReadSamples
};

// The one store; null means no local instruments. Created and loaded by the
// application's start-up before the securities table.
extern CLocalStockStore* g_LocalStockStore;
