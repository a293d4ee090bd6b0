// CStockTable: every security of the two exchanges and of the extended
// markets with its current quote and side records, loaded from the cached
// market files of hq_cache and saved back at exit; lookups by stock number,
// by market and code and by key.
//
// Stock numbers: 0 .. sz_count-1 Shenzhen rows, sz_count .. sz_count+sh_count-1
// Shanghai rows, 10000 + p extended row p (only while g_DsEnabled), -1 none.
//
// One instance, g_StockTable, owned by the application. UI thread only: the
// answer parsers write quotes inside the main frame's synchronous answer
// handling, so the table has no lock. Rows never move between loads, so
// borrowed record pointers stay valid until the table is deleted.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "common/zeroed_allocator.h"
#include "data/records.h"

class CGbbqTable;
struct bar_record;
struct gbbq_record;
struct relation_record;

constexpr int kSpareRows = 600;          // local instruments, Shenzhen only
constexpr int kMaxListRecords = 5400;    // securities per exchange in a .tnf
constexpr int kMaxExchangeRows = 6000;
constexpr int kPkDayItemSize = 120;    // one day statistics item of ReadPkDayStats
constexpr int kMaxDsRecords = 19999;     // one below the reserved room
constexpr int kDsReserve = 20000;

// The pinyin initials a record keeps: the same for records of the securities
// list and of the extended markets ("180ETF" keeps all six characters).
constexpr int kPinyinInitials = 8;
// Fills the record's pinyin field from its name: the upper-case initials,
// at most kPinyinInitials of them (the pinyin hook when one is set, else the
// utility library's table). Null does nothing.
void SetPinyinInitials(security_record* r);

// A local instrument as the table takes it: code (6 characters) and name (8).
struct local_instrument_ref {
  char code[7] = {};
  char name[9] = {};
};

// What the table asks of the parts built around it. Every member may be empty.
struct StockTableHooks {
  // The local-instrument store: false when there is no store; else fills the
  // instruments (at most 600 are taken).
  std::function<bool(std::vector<local_instrument_ref>*)> localInstruments;
  // Runs once the home lists and quotes are in: the base data, the system
  // sectors, the combined indexes and the capital changes.
  std::function<void(class CStockTable&)> afterLoad;
  // After the extended codes were (re)loaded: the capital-change table
  // rebuilds its extended index.
  std::function<void(class CStockTable&)> afterDsLoad;
  // After the local instruments were appended again and the stock numbers
  // of rows moved (another count of instruments moves every Shanghai
  // number; a removed instrument moves the ones after it): what keeps stock
  // numbers takes the new ones from renumber (old number -> new number, -1
  // for a row that is gone). Not called when no number moved.
  std::function<void(const std::function<int(int)>& renumber)> rowsRenumbered;
  // Pinyin initials of a GBK name, upper case, at most max letters; null
  // uses the utility library's GetPYStr.
  std::function<std::string(const char* gbk, int max)> pinyin;
};
StockTableHooks& StockTableHooksRef();
// Installs the terminal's own hooks: the local instruments from
// g_LocalStockStore; after each load the base-data reset and base.dbf, the
// system sectors and combined-index sectors, then the capital changes; after
// the extended codes the capital-change table's extended index. The start-up
// calls it once before the first CStockTable::Load.
void InstallStockTableHooks();

class CStockTable {
public:
  CStockTable();
  // Saves the quotes (Save) and frees everything.
  ~CStockTable();
  CStockTable(const CStockTable&) = delete;
  CStockTable& operator=(const CStockTable&) = delete;

  // Loads both exchanges from g_PrivatePath + hq_cache (and the extended
  // codes while g_DsEnabled). Returns 1, or 0 after telling the user why
  // (the table is then partly filled and the start-up stops).
  int Load(int offline);
  // Writes the quotes back into the .tcu and .th2 files that exist (never
  // creating them) and, while extended markets are on, dshq.dat/dshqex.dat.
  // Each file is replaced atomically. The destructor calls it.
  void Save();
  // Appends the local instruments to the Shenzhen rows again from the loaded
  // count (market 0 only); sets g_BlockListsChanged.
  // When the rows were in use before (not while the table loads), what
  // keeps stock numbers is told how they moved (StockTableHooks::rowsRenumbered).
  void AppendLocalStocks(int market) { AppendLocalRows(market, true); }
  // (Re)reads hq_cache\ds_code.dat with ds_mrk.dat and ds_time.dat; records
  // already present keep their rows. 1/0.
  int LoadDsCodes();
  void SaveDsQuotes();
  // Reads the user's marks of every home security from mark.dat [MARK].
  void LoadMarks();

  // Lookups: null or -1 when nothing matches.
  security_record* GetStockByIndex(int stockNumber);
  security_record* GetStock(int market, int position);
  security_record* FindStock(const char* code, int market);
  security_record* FindStockAnyMarket(const char* code);
  int FindIndex(const char* code, int market);
  int FindIndexAnyMarket(const char* code);
  // FindIndex(s->code, s->market), answered from the row itself when s is
  // one of this table's rows (the first row of its code, as the lookup by
  // code gives); any other record is looked up by its code.
  int FindIndexOf(const security_record* s);
  int FindIndexByKey(const char* key);
  security_record* FindStockByKey(const char* key);
  security_record* FindDsStock(int market, const char* code);
  security_record* GetDsStock(int position);
  const char* GetStockName(int stockNumber);   // GBK bytes of the record's name
  int GetMarket(const security_record* s) const { return s ? s->market : 0; }
  int IsDsCode(int market, const char* code);
  int IsDsIndex(int stockNumber);
  int IsDsStock(const security_record* s) const;
  // Stock number of a record of this table, -1 for null.
  int StockNumberOf(const security_record* s) const;

  // Copies of a security's records; outputs are zero-filled first. 1/0.
  int GetQuote(const security_record* s, quote_record* out, quote_aux_record* aux = nullptr,
               ds_quote_record* ext = nullptr);
  // The table's own quote of a security (null when it has no row), valid
  // until the table is loaded again; the same previous-close fix as GetQuote.
  const quote_record* QuoteOf(const security_record* s);
  int GetQuoteByCode(quote_record* out, const char* code, int market, quote_aux_record* aux = nullptr,
                     ds_quote_record* ext = nullptr);
  int GetOrderQueue(const security_record* s, order_queue_record* out);
  int GetStockValue(const security_record* s, std::int32_t* out);
  int GetExtraRecords(const security_record* s, extra_brief_record* brief, extra_stat_record* stat);
  stock_stat_record* GetStatRecord(int market, int position);
  float GetPrevClose(const security_record* s);
  float GetLastPrice(const security_record* s);
  int GetDsQuote(const security_record* s, quote_record* out, ds_quote_record* ext = nullptr);

  // Writing records (the answer parsers). Positions may carry the 10000
  // offset for extended rows. Return 1 when stored.
  int SetQuote(int market, int position, const quote_record* q, const quote_aux_record* aux = nullptr);
  // Stores an extended quote: the record's prev_close, the quote with ext2
  // linking back to the record's own extended part (its stock number), and
  // the extended part when given.
  int SetDsQuote(security_record* s, const quote_record* q, const ds_quote_record* ext = nullptr);
  int SetOrderQueue(int market, int position, const order_queue_record* r);
  int SetExtraRecords(int market, int position, const extra_brief_record* brief, const extra_stat_record* stat);
  int SetStockValue(int market, int position, std::int32_t value);

  // Counts and lists.
  std::int16_t GetCount(int kind) const;
  // Stock numbers selected by class; scope 0 Shenzhen, 1 Shanghai, 3 both.
  int CollectByClassMask(int scope, int mask, std::int16_t* out, int max = kMaxExchangeRows);
  int GetDsMarketStocks(int dsMarketIndex, std::int16_t* out, int max);
  ds_time_record* GetDsMarketSlot(int i);
  void SumStockStats(int count, const std::int16_t* stockNumbers, float out[4]);
  int IsQuoteChanged(const security_record* s, const quote_record* q, int noPrice, int useAmount, float lastPrice,
                     int lastValue);

  // A number unique to the present rows of this table: a new table, a load,
  // the local instruments appended again and the extended codes (re)read
  // each give a new one, so that what is built from the codes, initials and
  // names of the rows (the keyboard spirit's index) knows to rebuild.
  // MarkRowsChanged gives one too, for a code, name or initials changed in
  // place.
  std::uint64_t ChangeStamp() const { return m_stamp; }
  void MarkRowsChanged();

  int DsCount() const { return (int)m_ds.size(); }
  const ds_code_header& DsHeader() const { return m_dsHeader; }
  // Rows read from the exchange's .tnf (local instruments not counted); 0 for other markets.
  int LoadedCount(int market) const;

  // Local history (data/history.cpp): bars of every period from the day and
  // 5-minute files, today's bar from the quote, period bars, adjustment.
  // Counts are bars written into out; 0 when nothing could be read.
  int ReadBarFile(const security_record* s, bar_record* out, int max, int kind, int multiplier);
  int ReadBars(const security_record* s, bar_record* out, int max, int kind, quote_record* quote, int* flag,
               int multiplier);
  // ReadBars with the quote, today's date and the list-not-current switch
  // given instead of read from the table and the globals: it reads only the
  // bar files and the code index, so worker threads may call it on copies of
  // the records while the table stays unchanged (no load or reload).
  int ReadBarsWithQuote(const security_record* s, bar_record* out, int max, int kind, const quote_record& quote,
                        int today, int listNotCurrent, int multiplier);
  // The bar of today from the quote after the n bars read from a file
  // (appended, or merged into a period bar that today belongs to); the new count.
  int AddQuoteBar(const security_record* s, bar_record* out, int n, int max, int kind, const quote_record& quote,
                  int today, int listNotCurrent);
  int MakePeriodBars(const bar_record* days, bar_record* out, int max, int nDays, int kind, const char* code,
                     int market, int multiplier);
  int GetHistoryBarCount(const security_record* s, int kind, int multiplier);
  int ReadRecentBars(const security_record* s, bar_record* out, int count, int kind, int skip, int multiplier);
  int ReadBarsBetween(const security_record* s, bar_record* out, int max, int fromDate, int toDate, int kind,
                      int multiplier);
  int AdjustBars(const security_record* s, bar_record* bars, int first, int last, int count, int mode, int kind);
  int MergeBars(bar_record* periods, int nPeriods, const bar_record* days, int nDays, int kind, int useLast,
                int securityClass);
  // Capital changes and reference data (data/history.cpp), forwarded to the
  // table's own CGbbqTable (created and loaded on first use).
  CGbbqTable* Gbbq();
  void GetCapitalSeries(const security_record* s, const bar_record* items, float* first, int count,
                        float defaultFirst);
  void GetCapitalSeriesEx(const security_record* s, const int* dates, float* first, float* second, int count,
                          float defaultFirst, float defaultSecond);
  void GetShareCapital(const security_record* s, int date, float* first, float* second, float defaultFirst,
                       float defaultSecond);
  int GetCapitalChanges(const security_record* s, gbbq_record* out, int max, int pricesOnly);
  int GetRecentCapitalChanges(gbbq_record* out, int max);
  int GetRelatedStocks(const security_record* s, relation_record* out, int max);
  int GetProfiles(char** out);
  int FindProfile(const security_record* s, char* out, int max);
  // Records of the security in the day-statistics store; 0 without the store.
  int GetPkDayCount(const security_record* s);
  // The newest stored day statistics of the security as 120-byte items of
  // thirty 4-byte fields (kPkDayItemSize, the date first), oldest first, and
  // a today item from the live quote and premium records when no stored day
  // is of the list date (the oldest item gives way when count is reached).
  // The number written; 0 for a null security or buffer or a count below 1.
  int ReadPkDayStats(const security_record* s, void* items, int count);
  // The statistics records of the home securities (data/history_stats.cpp):
  // with g_StatsDirty set, the history sums over the newest shortDays - 1
  // and longDays - 1 stored days (each count raised to at least 2), then
  // today's values from the premium records and the live quote, for each
  // exchange whose premium permission is granted. progress (may be empty)
  // gets each security before it is done (done, total, GBK name) and returns
  // non-zero to cancel; a cancelled pass keeps g_StatsDirty set and the
  // remaining securities as they were, and returns 0. Otherwise 1. UI thread.
  int CalcHistoryStats(int shortDays, int longDays,
                       const std::function<int(int done, int total, const char* name)>& progress = {});

private:
  void AppendLocalRows(int market, bool tell);
  struct Exchange;
  struct CodeIndex;
  struct DsRows;    // where extended rows are read into
  struct DsAhead;   // the extended rows read on a worker during a load
  static void AppendDsRows(const std::string& codeFile, const ds_code_header& head, const DsRows& into);
  static void ReadDsAhead(DsAhead& a);
  int LoadDsCodesFrom(DsAhead* ahead);
  Exchange& Ex(int m) { return *m_ex[m]; }
  const Exchange& Ex(int m) const { return *m_ex[m]; }
  bool LoadExchange(int m, int offline);
  void IndexExchange(int m);
  int HomeRow(int market, const char* code, bool caseless) const;
  int DsRow(int market, const char* code) const;
  bool ResolveRow(const security_record* s, int* market, int* row) const;
  const quote_record& RowQuote(int market, int row);

  std::unique_ptr<Exchange> m_ex[2];
  std::vector<security_record> m_ds;
  zeroed_vector<quote_record> m_dsQuotes;
  zeroed_vector<ds_quote_record> m_dsQuotesEx;
  std::unique_ptr<CodeIndex> m_dsIndex;      // {market, code up to 8} exact
  std::unique_ptr<CodeIndex> m_dsAnyIndex;   // code up to 8, any case, any market
  ds_time_record m_dsTimeSlots[200] = {};
  ds_code_header m_dsHeader = {};
  std::shared_ptr<CGbbqTable> m_gbbq;   // data/history.cpp
  std::uint64_t m_stamp = 0;
};

extern CStockTable* g_StockTable;

// Wrappers on g_StockTable (null when there is no table).
security_record* FindStockByKey(const char* key);
int IsDsStock(const security_record* s);
int IsDsStock(CStockTable* table, const security_record* s);
// 1 for an index that is not a local special index.
int IsRealIndex(const security_record* s);
float GetLastPrice(const security_record* s);
// "%s - %s" of the category name and the extended market's name (UTF-8);
// empty for categories outside 0..15 or a market missing from the table.
std::string GetDsStockTypeText(const security_record* s);
// Re-reads the extended markets: the interface groups of hkmarket.dat,
// l2market.dat or dsmarket.dat (home folder, by the Hong Kong rights), the
// broker seats once, and the codes; when the codes fail, deletes the
// extended-market caches. Then asks the main window for the index quotes
// (4046) and flags the sector lists for reloading.
void ReloadDsMarkets();
// The home-folder file of the extended-market groups for the current rights.
std::string DsGroupFileName();
struct trading_sessions;
// The trading sessions of a security: an extended-market security takes its
// market's trading-time slot, a Shanghai one g_Sessions2, any other
// g_Sessions. Never fails (null gives g_Sessions).
void GetSecuritySessions(const security_record* s, trading_sessions* out);

// Data-layer flags kept with the table.
extern int g_Has887Codes;          // a loaded code begins "887"
extern int g_DsLongNames;          // an extended name is longer than 8 characters
extern int g_BlockListsChanged;    // the grids reload their lists
extern int g_TodayBarsDownloaded;  // cleared by every load
