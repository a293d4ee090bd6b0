// The securities table: loading and saving the cached market files, the
// lookups and the record copies (see stock_table.h).
#include "data/stock_table.h"

#include "common/settings_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <cstring>
#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/ini_cache.h"
#include "common/trading_time.h"
#include "data/list_helpers.h"
#include "libs/brenlo/pinyin.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"

// Keeps the securities of two home exchanges and of the extended markets as rows, with parallel
// arrays in which the same row number finds the quote, order levels and queue. Load fills each
// exchange from its cached files, appends local instruments to market 0, builds the code indexes
// and then takes the extended rows, which a worker reads ahead for a fresh table. Stock numbers
// run through market 0, then market 1, and start at 10000 for extended rows, so a change in market
// 0's row count renumbers market 1. Lookups go from a code through a hash index to a row; the
// record functions go back from a record to its row through ResolveRow. Save writes quotes and
// levels back.
CStockTable* g_StockTable = nullptr;
int g_Has887Codes = 0;
int g_DsLongNames = 0;
int g_BlockListsChanged = 0;
int g_TodayBarsDownloaded = 0;

// The static is made on the first call, so hooks can be set during start-up whatever order the
// global objects are built in.
StockTableHooks& StockTableHooksRef() {
  static StockTableHooks hooks;
  return hooks;
}

namespace {

bool HomeMarket(int m) { return m == 0 || m == 1; }
bool DsMarketNumber(int m) { return m >= 2 && m <= 63; }

// Changes only the ASCII letters a to z and does not depend on the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// The first n characters of a code (up to its NUL) packed into 64 bits, so
// that equal packed values mean equal truncated texts.
std::uint64_t PackCode(const char* code, int n, bool caseless) {
  // The first character lands in the lowest byte: "60" becomes 0x36 | 0x30 << 8 = 0x3036. n may be
  // at most 8, or the shift would pass the 64 bits. A null code packs to 0, as an empty one does.
  std::uint64_t v = 0;
  if (!code) return 0;
  for (int i = 0; i < n && code[i]; ++i) {
    char c = caseless ? Upper(code[i]) : code[i];
    // The cast to an unsigned byte comes first: a negative char would otherwise extend its sign
    // over the bytes above it.
    v |= (std::uint64_t)(std::uint8_t)c << (8 * i);
  }
  return v;
}

std::string CachePath(const char* name) { return g_PrivatePath + "hq_cache\\" + name; }

// An open cache file read straight into the table's own rows (no buffer in
// between, no copy).
class CRowFile {
public:
  explicit CRowFile(const std::string& winPath) : m_fp(std::fopen(ResolvePath(winPath).c_str(), "rb")) {
    // Without a stdio buffer the large block reads go directly to the destination.
    if (m_fp) std::setvbuf(m_fp, nullptr, _IONBF, 0);
  }
  ~CRowFile() {
    if (m_fp) std::fclose(m_fp);
  }
  // A copy would close the same FILE twice.
  CRowFile(const CRowFile&) = delete;
  CRowFile& operator=(const CRowFile&) = delete;
  bool ok() const { return m_fp != nullptr; }
  // Reads up to bytes at offset into dst; the count read (0 on any failure).
  std::size_t ReadAt(long long offset, void* dst, std::size_t bytes) {
    // Seeks on each call, so reads do not depend on the order they are made in. The count returned
    // can be short at the end of the file.
    if (!m_fp || bytes == 0 || std::fseek(m_fp, (long)offset, SEEK_SET) != 0) return 0;
    return std::fread(dst, 1, bytes, m_fp);
  }
  // Whole records of size `record` read from offset into dst, at most max;
  // the bytes of a last partial record are cleared again.
  std::size_t ReadRecords(long long offset, void* dst, std::size_t record, std::size_t max) {
    const std::size_t got = ReadAt(offset, dst, record * max);
    const std::size_t whole = got / record;
    // With records of 100 bytes, 250 bytes read count as 2 records and the last 50 are zeroed, so
    // row 2 looks as if it had never been read.
    if (got % record) std::memset(static_cast<char*>(dst) + whole * record, 0, got % record);
    return whole;
  }

private:
  std::FILE* m_fp;
};
std::string CachePath(const char* prefix, const char* suffix) {
  return g_PrivatePath + "hq_cache\\" + prefix + suffix;
}

// A field in a file may be filled to its last byte; the forced NUL lets later string calls stop
// inside the field.
void Terminate(char* field, std::size_t size) { field[size - 1] = 0; }
void SanitizeTexts(security_record* r) {
  Terminate(r->code, sizeof r->code);
  Terminate(r->name, sizeof r->name);
  Terminate(r->pinyin, sizeof r->pinyin);
}

// Copies up to the source's NUL, maxChars or dstSize - 1, whichever comes first. The field is
// cleared before, so the text is terminated and no bytes of an older, longer text remain behind
// it.
void CopyField(char* dst, std::size_t dstSize, const char* src, std::size_t maxChars) {
  std::memset(dst, 0, dstSize);
  std::size_t n = 0;
  while (n < maxChars && n + 1 < dstSize && src[n]) ++n;
  std::memcpy(dst, src, n);
}

}  // namespace

void SetPinyinInitials(security_record* r) {
  if (!r) return;
  auto& hook = StockTableHooksRef().pinyin;
  // One byte longer than the field, so a name without a NUL still ends before the conversion reads
  // it.
  char name[sizeof r->name + 1] = {};
  std::memcpy(name, r->name, sizeof r->name);
  if (!hook) {   // every extended record of a load: straight into the field
    char py[kPinyinInitials + 1];
    GetPYInitials(name, kPinyinInitials, py);
    CopyField(r->pinyin, sizeof r->pinyin, py, kPinyinInitials);
    return;
  }
  // A hook, when set, takes the place of the built-in conversion; its result is cut to the same
  // length.
  const std::string py = hook(name, kPinyinInitials);
  CopyField(r->pinyin, sizeof r->pinyin, py.c_str(), kPinyinInitials);
}

// Open addressing from a packed code (and market) to a row. The first row
// inserted under a key wins, as the first match of a scan would.
struct CStockTable::CodeIndex {
  struct Slot {
    std::uint64_t key;
    std::int32_t rowPlusOne;   // 0: empty, so that a fresh table is zero bytes
    // Part of the key, because the same code can exist in several markets. An index that searches
    // across markets stores 0 here for its rows.
    std::int32_t market;
  };
  zeroed_vector<Slot> slots;
  // Slot count minus one. The count is a power of two, so & mask is a cheap remainder: with 16
  // slots the mask is 15.
  std::size_t mask = 0;
  // Filled slots; Insert grows the table before they pass half of it.
  std::size_t used = 0;

  static std::size_t Hash(std::uint64_t key, int market) {
    // The whole finalizer of MurmurHash3: codes differ in their last
    // characters, the high bytes of the key, and every bit must reach the
    // low bits the mask keeps (half of it left runs of codes in long chains).
    std::uint64_t h = key ^ ((std::uint64_t)(std::uint32_t)market * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return (std::size_t)h;
  }
  // Drops all entries and takes the first power of two that is at least twice the rows: 5000 rows
  // give 16384 slots. Inserting that many rows then needs no growth.
  void Reset(std::size_t rows) {
    std::size_t cap = 16;
    while (cap < rows * 2) cap <<= 1;
    AssignZeroed(slots, cap);   // zero bytes: every slot empty
    PrefaultBlock(slots.data(), cap * sizeof(Slot));   // inserts land all over it
    mask = cap - 1;
    used = 0;
  }
  // Asks for the cache line where an insert or find of the key begins: a
  // load inserts every row, each at a random place of a large table.
  void Prefetch(std::uint64_t key, int market) const {
    if (!slots.empty()) __builtin_prefetch(&slots[Hash(key, market) & mask], 1);
  }
  // Inserts the row under its key; when the key is there already, keeps the
  // first row and returns it (-1 when the row was inserted).
  int Insert(std::uint64_t key, int market, int row) {
    if (slots.empty()) Reset(16);
    // With 32 slots the 17th insert gives 34 > 32 and grows the table to 64. The free slots are
    // also what ends the probe loops, which have no other stop on a missing key.
    if ((used + 1) * 2 > slots.size()) {   // keep at least half the slots free
      zeroed_vector<Slot> old;
      old.swap(slots);
      Reset(old.size());
      // Each key occurs once in the old table, so the order of reinsertion cannot change which row
      // a key stands for. Rows go back in as rowPlusOne - 1.
      for (const Slot& s : old)
        if (s.rowPlusOne) Insert(s.key, s.market, s.rowPlusOne - 1);
    }
    // Linear probing: a taken slot with another key sends the search to the next one, and the mask
    // wraps it from the last slot to the first.
    for (std::size_t i = Hash(key, market) & mask;; i = (i + 1) & mask) {
      Slot& s = slots[i];
      if (!s.rowPlusOne) {
        s = Slot{key, row + 1, market};
        ++used;
        return -1;
      }
      if (s.key == key && s.market == market) return s.rowPlusOne - 1;
    }
  }
  int Find(std::uint64_t key, int market) const {
    if (slots.empty()) return -1;
    for (std::size_t i = Hash(key, market) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots[i];
      // An empty slot proves the key is absent, since Insert would have used it. This holds
      // because entries are never removed singly.
      if (!s.rowPlusOne) return -1;
      if (s.key == key && s.market == market) return s.rowPlusOne - 1;
    }
  }
};

// The rows of one home exchange. All arrays share the row number: rows from the list file come
// first, local instruments follow up to count, and the rest of the vectors is spare room for more
// of them.
struct CStockTable::Exchange {
  zeroed_vector<security_record> sec;
  zeroed_vector<quote_record> quotes;
  zeroed_vector<quote_aux_record> aux;
  zeroed_vector<order_queue_record> queues;
  zeroed_vector<std::int32_t> values;
  zeroed_vector<extra_brief_record> brief;
  zeroed_vector<extra_stat_record> stat;
  zeroed_vector<stock_stat_record> stats;
  int loaded = 0;       // rows from the .tnf
  int count = 0;        // rows in use (local instruments included)
  // Counted over the rows of the list file only; local instruments are not examined.
  int indexCount = 0;
  bool quotesLoaded = false;   // .tcu read or created: safe to save
  // Plays the same part for the .th2 file as quotesLoaded does for the .tcu.
  bool th2Loaded = false;
  CodeIndex caseless;   // first 6 characters, any case
  CodeIndex exact;      // first 6 characters, exact
  // Lets FindIndexOf answer for a row of the table without hashing its code.
  std::vector<std::int32_t> firstOfCode;   // per row: the first row of its exact code
  bool Valid(int row) const { return row >= 0 && row < count; }
};

namespace {
// One counter for all tables, so two tables never get the same stamp.
std::atomic<std::uint64_t> g_stamps{0};
}

// Call it when rows are added, replaced or renumbered: a reader that kept an older stamp can then
// see that what it derived from the rows is out of date.
void CStockTable::MarkRowsChanged() { m_stamp = ++g_stamps; }

CStockTable::CStockTable() {
  MarkRowsChanged();
  m_ex[0] = std::make_unique<Exchange>();
  m_ex[1] = std::make_unique<Exchange>();
  m_dsIndex = std::make_unique<CodeIndex>();
  m_dsAnyIndex = std::make_unique<CodeIndex>();
  // Lookups hand out pointers straight into this vector; the reserved room lets rows be appended
  // without moving the ones already there.
  m_ds.reserve(kDsReserve);
  // What the code rules read of the table goes through the global table.
  CodeRulesData& d = CodeRuleData();
  // The global pointer is tested on each call and not captured, so these lookups follow a replaced
  // table and answer "not found" while there is none.
  d.findStock = [](const char* code, int market) {
    return g_StockTable ? g_StockTable->FindStock(code, market) : nullptr;
  };
  d.findDsStock = [](int market, const char* code) {
    return g_StockTable ? g_StockTable->FindDsStock(market, code) : nullptr;
  };
  d.getStockByIndex = [](int n) { return g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr; };
  d.findIndex = [](const char* code, int market) {
    return g_StockTable ? g_StockTable->FindIndex(code, market) : -1;
  };
  d.getQuote = [](const security_record* s, quote_record* out) {
    return g_StockTable ? g_StockTable->GetQuote(s, out) : 0;
  };
}

// Destroying the table writes files, so the globals Save reads must still be alive at that time.
CStockTable::~CStockTable() { Save(); }

namespace {
// Per market id, the price decimals its instruments take from the market
// (0: each code's own), -1 for a market the table does not keep.
using DsMarketDecimals = std::array<std::int16_t, 256>;

DsMarketDecimals KeptDsMarkets() {
  DsMarketDecimals d;
  d.fill(-1);
  for (int i = g_DsMarketCount - 1; i >= 0; --i) d[g_DsMarkets[i].market_id] = g_DsMarkets[i].decimals;   // the first wins
  return d;
}

// The markets the market list keeps when no user-interface group leaves one
// out: a guess for a worker, checked against the list once it is read.
DsMarketDecimals GuessDsMarkets(const std::string& file) {
  DsMarketDecimals d;
  d.fill(-1);
  std::string bytes;
  // A file that cannot be read leaves each market at -1, and the guess then matches only a market
  // list that keeps none.
  if (!ReadWholeFile(file, &bytes, sizeof(ds_market_record) * kMaxDsMarkets)) return d;
  int kept = 0;
  for (std::size_t i = 0; i < bytes.size() / sizeof(ds_market_record) && kept < kMaxDsMarkets; ++i) {
    ds_market_record m;
    std::memcpy(&m, bytes.data() + i * sizeof m, sizeof m);
    if (m.market_id < 12 || m.long_name[0] == 0) continue;
    // The first record of an id sets its decimals. A repeated id still counts towards the limit of
    // kept markets.
    if (d[m.market_id] < 0) d[m.market_id] = m.decimals;
    ++kept;
  }
  return d;
}
}  // namespace

// Where AppendDsRows finds its settings and puts its rows. The pointers lead either into the table
// itself or into a DsAhead; apart from the decimals nothing is owned here.
struct CStockTable::DsRows {
  DsMarketDecimals markets;
  const std::int16_t* slotOf;   // kDsTimeSlots entries
  std::vector<security_record>* rows;
  CodeIndex* index;
  CodeIndex* anyIndex;
  bool* longNames;
};

// The worker's private result. It keeps the header, market decimals and time slots the rows were
// built from beside the rows, because LoadDsCodesFrom compares those with what it reads itself
// before it takes the rows.
struct CStockTable::DsAhead {
  std::string codeFile, marketFile, timeFile;
  bool ready = false;   // the header and the time file were read
  ds_code_header head{};
  DsMarketDecimals markets{};
  ds_time_record slots[kDsTimeSlots] = {};
  std::int16_t slotOf[kDsTimeSlots] = {};
  std::vector<security_record> rows;
  std::unique_ptr<CodeIndex> index = std::make_unique<CodeIndex>(), anyIndex = std::make_unique<CodeIndex>();
  zeroed_vector<quote_record> quotes;
  zeroed_vector<ds_quote_record> quotesEx;
  bool longNames = false;
};

// Returns 0 as soon as one exchange fails, with marks and extended codes left unread. The offline
// flag only chooses the text of the message for a missing list file.
int CStockTable::Load(int offline) {
  // A fresh table reads the extended markets' code list on a worker while
  // the exchanges load. It is taken where the list is read otherwise, once
  // the market and time files it assumed are found as they were then.
  std::unique_ptr<DsAhead> ahead;
  std::thread worker;
  // Only for an empty table: a reload appends to the rows it has, and swapping in the worker's
  // rows would drop those.
  if (g_DsEnabled && m_ds.empty()) {
    ahead = std::make_unique<DsAhead>();
    ahead->codeFile = CachePath("ds_code.dat");
    ahead->marketFile = CachePath("ds_mrk.dat");
    ahead->timeFile = CachePath("ds_time.dat");
    // The worker gets a bare pointer. It stays valid because ahead is declared before the thread
    // and the join guard, and so is destroyed after both.
    worker = std::thread([a = ahead.get()] { ReadDsAhead(*a); });
  }
  // Joins on the early returns too. Destroying a std::thread that is still joinable would end the
  // program, and the worker would go on writing into a freed record.
  struct Join {
    std::thread& t;
    ~Join() {
      if (t.joinable()) t.join();
    }
  } join{worker};
  for (int m = 0; m < 2; ++m)
    if (!LoadExchange(m, offline)) return 0;
  // Needs the list date that LoadExchange has just taken from the file header, so it comes after
  // both exchanges.
  g_ListNotCurrent = (g_ServerDate != g_ListDate) ? 1 : 0;
  if (auto& after = StockTableHooksRef().afterLoad) after(*this);
  LoadMarks();
  // The worker must have finished before its record is read below.
  if (worker.joinable()) worker.join();
  if (g_DsEnabled) LoadDsCodesFrom(ahead.get());
  return 1;
}

// Loads one exchange in a fixed order: list, quotes, order levels and queues, local rows, index.
// The list file must exist; the other two are created when missing. A failure shows a message box
// and returns false.
bool CStockTable::LoadExchange(int m, int offline) {
  MarkRowsChanged();
  const char* prefix = m == 0 ? "sz" : "sh";
  Exchange& ex = Ex(m);
  const std::string tnf = CachePath(prefix, "ex.tnf");
  const long long len = FileSize(tnf);
  if (len < 0) {
    const char* text = !offline ? "初始化数据没有取得!"
                       : g_LoginMode == kLoginModeStandaloneTrading
                           ? "初始化文件不存在,必须先连接一次行情后才能使用独立交易方式!\r\n\r\n首次登录的客户请采用行情+交易方式登录."
                           : "初始化文件不存在,不能脱机运行,必须先连接一次行情后才能脱机运行!";
    AppMessageBox(nullptr, text, MB_ICONWARNING);
    return false;
  }
  // The division drops a partial last record: a header and 10.5 records give 10. A file shorter
  // than its header gives 0 or less, which the test below turns into an error.
  long long n = (len - (long long)sizeof(tnf_header)) / (long long)sizeof(security_record);
  tnf_header head{};
  // The spare rows for local instruments count towards the limit as well, so n alone may not use
  // it up.
  if (n > 0 && n + kSpareRows <= kMaxExchangeRows) {
    // Rows and their side records start as untouched zero pages; the list is
    // read straight into its rows.

    AssignZeroed(ex.sec, (std::size_t)n + kSpareRows);
    PrefaultBlock(ex.sec.data(), (std::size_t)n * sizeof(security_record));
    CRowFile f(tnf);
    if (f.ReadAt(0, &head, sizeof head) != sizeof head) {
      n = 0;
    } else {
      const long long got = (long long)f.ReadRecords((long long)sizeof head, ex.sec.data(), sizeof(security_record),
                                                     (std::size_t)n);
      if (got < n) n = got;   // the file shrank under us
    }
  }
  // Catches a row count out of range from the file length as well as an n set to 0 by a header or
  // list that could not be read.
  if (n <= 0 || n + kSpareRows > kMaxExchangeRows) {
    AssignZeroed(ex.sec, 0);
    AppMessageBox(nullptr, "存盘数据出错,请用数据维护工具清除出错数据!", MB_ICONWARNING);
    return false;
  }
  const int rows = (int)n + kSpareRows;
  ex.loaded = ex.count = (int)n;
  g_ListDate = head.list_date;
  g_TodayBarsDownloaded = 0;
  // Done before any code or name is used as a string. The market byte is set from the file the row
  // came from, whatever the record held.
  for (int i = 0; i < ex.loaded; ++i) {
    SanitizeTexts(&ex.sec[i]);
    ex.sec[i].market = (std::int8_t)m;
  }
  // A first code that is not six characters long is taken as a sign that the records do not have
  // the expected layout.
  if (m == 0 && strnlen(ex.sec[0].code, sizeof ex.sec[0].code) != 6) {
    AppMessageBox(nullptr, "错误：数据结构格式不正确!", MB_ICONERROR);
    return false;
  }
  ex.indexCount = 0;
  for (int i = 0; i < ex.loaded; ++i) {
    if (IsIndexSecurity(&ex.sec[i])) ++ex.indexCount;
    if (HasCodePrefix887(ex.sec[i].code)) g_Has887Codes = 1;
  }

  // Quotes: hq_cache\%s.tcu, N records; created zeroed when missing (the
  // writer thread syncs a new file to disk: the start does not wait for it).
  AssignZeroed(ex.quotes, (std::size_t)rows);
  PrefaultBlock(ex.quotes.data(), (std::size_t)n * sizeof(quote_record));   // read, or prev_close set below
  const std::string tcu = CachePath(prefix, ".tcu");
  // A cache file created by an earlier load may still be on its way to disk.
  WaitForAtomicWrite(tcu);
  CRowFile qf(FileExists(tcu) ? tcu : std::string());
  if (qf.ok()) {
    // A quote file with fewer records than the list leaves the remaining rows at zero.
    qf.ReadRecords(0, ex.quotes.data(), sizeof(quote_record), (std::size_t)n);
  } else if (!WriteFileAtomicLater(tcu, std::string_view((const char*)ex.quotes.data(), (std::size_t)n * sizeof(quote_record)))) {
    AppMessageBox(nullptr, "文件创建错误!", MB_ICONWARNING);
    return false;
  }
  // From here on Save may replace the quote file.
  ex.quotesLoaded = true;

  // Order-book levels and queues: hq_cache\%s.th2, the aux block then the
  // queue block. A file saved with the local instruments holds R > N rows per
  // block; its queue block then starts at R aux records.
  AssignZeroed(ex.aux, (std::size_t)rows);
  AssignZeroed(ex.queues, (std::size_t)rows);
  const std::string th2 = CachePath(prefix, ".th2");
  WaitForAtomicWrite(th2);
  constexpr std::size_t kRow2 = sizeof(quote_aux_record) + sizeof(order_queue_record);
  const long long th2Len = FileSize(th2);
  CRowFile tf(th2Len >= 0 && FileExists(th2) ? th2 : std::string());
  if (tf.ok()) {
    PrefaultBlock(ex.aux.data(), (std::size_t)n * sizeof(quote_aux_record));
    PrefaultBlock(ex.queues.data(), (std::size_t)n * sizeof(order_queue_record));
    const std::size_t size = std::min<std::size_t>((std::size_t)th2Len, (std::size_t)rows * kRow2);
    std::size_t blockRows = (std::size_t)n;
    // With 3000 list rows and a file of exactly 3010 whole rows, the queue block starts after 3010
    // level records, not 3000. A size that is no multiple of a row pair keeps the list's count.
    if (size % kRow2 == 0 && size / kRow2 > blockRows) blockRows = size / kRow2;
    const std::size_t auxBytes = std::min(size, blockRows * sizeof(quote_aux_record));
    // A file cut short inside the level block gives only the whole records it still has.
    const std::size_t take = std::min<std::size_t>((std::size_t)n, auxBytes / sizeof(quote_aux_record));
    tf.ReadRecords(0, ex.aux.data(), sizeof(quote_aux_record), take);
    const std::size_t qoff = blockRows * sizeof(quote_aux_record);
    // A file that ends within the level block, or right behind it, has no queues to read; those
    // rows stay zero.
    if (size > qoff) {
      const std::size_t qtake = std::min<std::size_t>((std::size_t)n, (size - qoff) / sizeof(order_queue_record));
      tf.ReadRecords((long long)qoff, ex.queues.data(), sizeof(order_queue_record), qtake);
    }
  } else {
    CAtomicFile f;   // the empty rows as the file keeps them: the levels, then the queues
    if (!f.Open(th2) || !f.Write(ex.aux.data(), (std::size_t)n * sizeof(quote_aux_record)) ||
        !f.Write(ex.queues.data(), (std::size_t)n * sizeof(order_queue_record)) || !f.CommitLater()) {
      AppMessageBox(nullptr, "文件创建错误!", MB_ICONWARNING);
      return false;
    }
  }
  ex.th2Loaded = true;

  // These side records are not read from a cache here; each load starts them at zero.
  AssignZeroed(ex.values, (std::size_t)rows);
  AssignZeroed(ex.brief, (std::size_t)rows);
  AssignZeroed(ex.stat, (std::size_t)rows);
  AssignZeroed(ex.stats, (std::size_t)rows);

  for (int i = 0; i < ex.loaded; ++i) {
    // For home markets the position is the row itself. ResolveRow and GetStock find the side
    // records through it, so it must be right before a record is used.
    ex.sec[i].position = (std::int16_t)i;
    // The list's previous close replaces the one from the quote file, so this has to come after
    // the quotes are read.
    ex.quotes[i].prev_close = ex.sec[i].prev_close;
  }
  // Comes before the indexing, which covers all rows up to count. The index is built once on a
  // first load, because AppendLocalRows leaves an empty index alone.
  AppendLocalRows(m, false);   // a new table: nothing holds its numbers yet
  IndexExchange(m);
  return true;
}

// Rebuilds both code indexes and the first-row table from the rows. It has to run again when rows
// or codes change, or lookups return rows that now hold another security.
void CStockTable::IndexExchange(int m) {
  Exchange& ex = Ex(m);
  ex.caseless.Reset((std::size_t)ex.count);
  ex.exact.Reset((std::size_t)ex.count);
  ex.firstOfCode.assign((std::size_t)ex.count, 0);
  // A row's slots are asked for 16 rows early, to give the memory time to arrive before the insert
  // needs it.
  constexpr int kAhead = 16;
  for (int i = 0; i < ex.count; ++i) {
    if (i + kAhead < ex.count) {
      ex.caseless.Prefetch(PackCode(ex.sec[i + kAhead].code, 6, true), m);
      ex.exact.Prefetch(PackCode(ex.sec[i + kAhead].code, 6, false), m);
    }
    ex.caseless.Insert(PackCode(ex.sec[i].code, 6, true), m, i);
    const int first = ex.exact.Insert(PackCode(ex.sec[i].code, 6, false), m, i);
    // If rows 5 and 9 carry the same code, both get 5 here; a code seen for the first time gets
    // its own row.
    ex.firstOfCode[(std::size_t)i] = first >= 0 ? first : i;
  }
}

// Replaces the local instruments behind market 0's list rows with those the hook gives. For market
// 1 it only sets the stamp and the changed flag. With tell set, holders of stock numbers are told
// how to translate them.
void CStockTable::AppendLocalRows(int market, bool tell) {
  MarkRowsChanged();
  g_BlockListsChanged = 1;
  if (market != 0) return;
  Exchange& ex = Ex(0);
  if (ex.sec.empty()) return;
  auto& hook = StockTableHooksRef().localInstruments;
  std::vector<local_instrument_ref> list;
  // Without a hook, or when it fails, the local rows stay as they were.
  if (!hook || !hook(&list)) return;
  // The rows before: the instruments' codes and where Shanghai begins.
  const int oldCount = ex.count, loaded = ex.loaded, shCount = Ex(1).count;
  std::vector<std::string> oldCodes;
  for (int i = loaded; i < oldCount && i < (int)ex.sec.size(); ++i)
    oldCodes.emplace_back(ex.sec[(std::size_t)i].code, strnlen(ex.sec[(std::size_t)i].code, sizeof ex.sec[0].code));
  // Starts again right behind the list rows, so the new list overwrites the old local rows and
  // does not add to them.
  ex.count = ex.loaded;
  for (const local_instrument_ref& li : list) {
    // The vectors are not enlarged here: instruments beyond the spare rows are left out.
    if (ex.count >= (int)ex.sec.size()) break;
    security_record& r = ex.sec[ex.count];
    CopyField(r.code, sizeof r.code, li.code, 6);
    CopyField(r.name, sizeof r.name, li.name, 8);
    r.market = 0;
    r.category = 1;
    r.position = (std::int16_t)ex.count;
    ex.quotes[ex.count].prev_close = r.prev_close;
    ++ex.count;
  }
  // On a first load the index is still empty and LoadExchange builds it next. On a later call it
  // must be rebuilt here, since the codes of the local rows have changed.
  if (!ex.caseless.slots.empty()) IndexExchange(0);
  // Old stock number -> new one: an instrument keeps its code, Shanghai its row.
  std::vector<int> local(oldCodes.size(), -1);
  // A different count alone is enough, since it shifts all numbers of market 1.
  bool moved = ex.count != oldCount;
  for (std::size_t k = 0; k < oldCodes.size(); ++k) {
    for (int i = loaded; i < ex.count; ++i)
      if (oldCodes[k] == std::string(ex.sec[(std::size_t)i].code, strnlen(ex.sec[(std::size_t)i].code, sizeof ex.sec[0].code))) {
        local[k] = i;
        break;
      }
    moved = moved || local[k] != loaded + (int)k;
  }
  auto& renumbered = StockTableHooksRef().rowsRenumbered;
  if (!tell || !moved || !renumbered) return;
  const int newCount = ex.count;
  // With 100 list rows and local rows going from 1 to 2, number 50 stays, 100 goes through
  // local[0], and 101, the first of market 1, becomes 102. Numbers from 10000 stay; others beyond
  // the old rows give -1. The values are captured by copy, so the function can outlive this call.
  renumbered([=](int n) {
    if (n < 0) return -1;
    if (n < loaded || n >= 10000) return n;
    if (n < oldCount) return local[(std::size_t)(n - loaded)];
    if (n < oldCount + shCount) return n - oldCount + newCount;
    return -1;
  });
}

// Writes count rows, local instruments included, which is why a .th2 file can hold more rows per
// block than the list has when it is next loaded.
void CStockTable::Save() {
  for (int m = 0; m < 2; ++m) {
    const Exchange& ex = Ex(m);
    const char* prefix = m == 0 ? "sz" : "sh";
    const std::size_t rows = (std::size_t)ex.count;
    const std::string tcu = CachePath(prefix, ".tcu");
    WaitForAtomicWrite(tcu);   // one created at the load is in place first
    // A table whose load stopped before the quotes keeps the flag false; without the test its
    // empty rows would replace the saved ones. A file that is gone is not made anew.
    if (ex.quotesLoaded && FileExists(tcu))
      WriteFileAtomic(tcu, std::string_view((const char*)ex.quotes.data(), rows * sizeof(quote_record)));
    const std::string th2 = CachePath(prefix, ".th2");
    WaitForAtomicWrite(th2);
    if (ex.th2Loaded && FileExists(th2)) {
      CAtomicFile f;
      // Commit is reached only when both blocks were written in full.
      if (f.Open(th2) && f.Write(ex.aux.data(), rows * sizeof(quote_aux_record)) &&
          f.Write(ex.queues.data(), rows * sizeof(order_queue_record)))
        f.Commit();
    }
  }
  if (g_DsEnabled) SaveDsQuotes();
}

void CStockTable::SaveDsQuotes() {
  // Quotes are stored by row without a code, so nothing is written unless both arrays match the
  // rows in number.
  if (m_ds.empty() || m_dsQuotes.size() != m_ds.size() || m_dsQuotesEx.size() != m_ds.size()) return;
  WriteFileAtomic(CachePath("dshq.dat"),
                  std::string_view((const char*)m_dsQuotes.data(), m_dsQuotes.size() * sizeof(quote_record)));
  WriteFileAtomic(CachePath("dshqex.dat"),
                  std::string_view((const char*)m_dsQuotesEx.data(), m_dsQuotesEx.size() * sizeof(ds_quote_record)));
}

void CStockTable::LoadMarks() {
  const int home = Ex(0).count + Ex(1).count;
  if (home <= 0) return;
  const std::string path = g_PrivatePath + "mark.dat";
  // One that is there but cannot be read is noted (the start names it) and
  // never written during the run.
  if (IsSettingsFileGuarded(path) || !FileExists(path)) return;
  CIniCache ini(1);
  if (!ini.Load(path.c_str())) return;
  char key[32];
  for (int m = 0; m < 2; ++m)
    for (int i = 0; i < Ex(m).count; ++i) {
      security_record& r = Ex(m).sec[i];
      // Two digits for the market and then the code: 600000 in market 1 is looked up as
      // "01600000".
      std::snprintf(key, sizeof key, "%02d%s", m, r.code);
      int v = ini.GetInt("MARK", key, 0, path.c_str());
      // The mark is one byte, so the value is clamped first: -5 becomes 0 and 300 becomes 255,
      // where a plain cast would wrap.
      r.mark = (std::uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// Appends the code file's records to the given rows and indexes. It serves the worker, on its
// private rows, and the table, on rows that may already exist; a code already present takes only
// its new time slot.
void CStockTable::AppendDsRows(const std::string& codeFile, const ds_code_header& head, const DsRows& into) {
  std::vector<security_record>& rows = *into.rows;
  CodeIndex& index = *into.index;
  CodeIndex& anyIndex = *into.anyIndex;
  CRowFile file(FileExists(codeFile) ? codeFile : std::string());
  // Sized on first use only. On a reload the index keeps its entries, which is how codes already
  // in the table are recognised.
  if (index.slots.empty()) {
    index.Reset(kDsReserve);
    anyIndex.Reset(kDsReserve);
  }
  // The code records are read a block at a time (at most one record more
  // than the table takes, as a whole read would).
  constexpr std::size_t kBlock = 512;
  std::vector<ds_code_record> block(kBlock);
  if (head.code_count > 0 && rows.capacity() > rows.size()) {
    const std::size_t expect = std::min<std::size_t>((std::size_t)head.code_count, rows.capacity() - rows.size());
    PrefaultBlock(rows.data() + rows.size(), expect * sizeof(security_record));
  }
  constexpr std::size_t kAhead = 16;
  std::size_t read = 0;
  // Counts the records read, including those passed over because their market is not kept.
  const std::size_t limit = (std::size_t)kMaxDsRecords + 1;
  while (read < limit && (int)rows.size() < kMaxDsRecords) {
    const std::size_t want = std::min(kBlock, limit - read);
    const std::size_t got = file.ReadRecords((long long)(sizeof head + read * sizeof(ds_code_record)), block.data(),
                                             sizeof(ds_code_record), want);
    read += got;
    for (std::size_t i = 0; i < got; ++i) {
      if ((int)rows.size() >= kMaxDsRecords) break;
      if (i + kAhead < got) {
        const ds_code_record& next = block[i + kAhead];
        index.Prefetch(PackCode(next.code, 8, false), (std::int8_t)next.market_id);
        anyIndex.Prefetch(PackCode(next.code, 8, true), 0);
      }
      const ds_code_record& c = block[i];
      const int decimals = into.markets[c.market_id];
      // A market that is not kept has -1 here, and its codes get no row at all.
      if (decimals < 0) continue;
      // The row is appended before its code is known to be new, and is taken off again below when
      // the code turns out to be a repeat.
      security_record& r = *InitIndexPair(&rows.emplace_back());   // no region, no industry
      CopyField(r.code, sizeof r.code, c.code, 8);
      const std::int16_t slot =
          (c.time_id >= 0 && c.time_id < kDsTimeSlots) ? into.slotOf[c.time_id] : (std::int16_t)-1;
      const int existing = index.Insert(PackCode(r.code, 8, false), (std::int8_t)c.market_id, (int)rows.size() - 1);
      if (existing >= 0) {   // a code given again: the row keeps its record, takes the new trading times
        rows.pop_back();
        rows[(std::size_t)existing].ds_time_slot = slot;
        continue;
      }
      CopyField(r.name, sizeof r.name, c.name, 16);
      // A record without a name shows its code, and the initials below are then made from that.
      if (!r.name[0]) CopyField(r.name, sizeof r.name, r.code, 16);
      r.market = (std::int8_t)c.market_id;
      r.category = c.category;
      // Decimals set for the market override the code's own; a market value of 0 leaves the
      // code's.
      r.ds_decimals = decimals ? (std::uint8_t)decimals : c.decimals;
      r.volume_unit = c.volume_unit;
      r.amount_factor = c.amount_factor;
      r.ds_time_slot = slot;
      SetPinyinInitials(&r);
      if (strnlen(r.name, sizeof r.name) > 8) *into.longNames = true;
      // The size already includes this row, so the first row gets 10000, the second 10001.
      r.position = (std::int16_t)(10000 + rows.size() - 1);
      // Stored without case and under market 0, so a search over all markets needs a single probe.
      // Of equal codes in several markets the first row stays.
      anyIndex.Insert(PackCode(r.code, 8, true), 0, (int)rows.size() - 1);
    }
    // Fewer records than asked for means the end of the file.
    if (got < want) break;
  }
}

namespace {
// Every extended row's quote, zero but for its link to the row.
void NewDsQuotes(std::size_t rows, zeroed_vector<quote_record>* quotes, zeroed_vector<ds_quote_record>* quotesEx) {
  AssignZeroed(*quotes, rows);
  AssignZeroed(*quotesEx, rows);
  PrefaultBlock(quotes->data(), rows * sizeof(quote_record));   // every row takes its link
  for (std::size_t i = 0; i < rows; ++i) (*quotes)[i].ext2 = (std::uint32_t)(10000 + i);
}
}  // namespace

// Works on its own record only and not on the table. Any early return leaves ready false, and
// LoadDsCodesFrom then reads the files itself.
void CStockTable::ReadDsAhead(DsAhead& a) {
  CRowFile file(FileExists(a.codeFile) ? a.codeFile : std::string());
  if (file.ReadAt(0, &a.head, sizeof a.head) != sizeof a.head) return;
  a.markets = GuessDsMarkets(a.marketFile);
  if (!LoadDsTimesFrom(a.timeFile, a.head.time_count, a.slots, a.slotOf)) return;
  a.rows.reserve(kDsReserve);
  AppendDsRows(a.codeFile, a.head, DsRows{a.markets, a.slotOf, &a.rows, a.index.get(), a.anyIndex.get(), &a.longNames});
  NewDsQuotes(a.rows.size(), &a.quotes, &a.quotesEx);
  a.ready = true;
}

int CStockTable::LoadDsCodes() { return LoadDsCodesFrom(nullptr); }

int CStockTable::LoadDsCodesFrom(DsAhead* ahead) {
  MarkRowsChanged();
  const std::string codeFile = CachePath("ds_code.dat");
  ds_code_header head;
  {
    CRowFile file(FileExists(codeFile) ? codeFile : std::string());
    // A missing or short file ends the call here, with the header, market list, quotes and time
    // slots still as they were.
    if (file.ReadAt(0, &head, sizeof head) != sizeof head) return 0;
  }
  m_dsHeader = head;
  LoadDsMarketsFrom(CachePath("ds_mrk.dat"));
  m_dsQuotes.clear();
  m_dsQuotesEx.clear();
  std::int16_t slotOf[kDsTimeSlots];
  std::memset(m_dsTimeSlots, 0, sizeof m_dsTimeSlots);
  if (!LoadDsTimesFrom(CachePath("ds_time.dat"), m_dsHeader.time_count, m_dsTimeSlots, slotOf)) {
    // Rows loaded by an earlier call stay; their quotes start again from zero
    // so that every extended row keeps a quote to read and write.
    AssignZeroed(m_dsQuotes, m_ds.size());
    AssignZeroed(m_dsQuotesEx, m_ds.size());
    for (std::size_t i = 0; i < m_ds.size(); ++i) m_dsQuotes[i].ext2 = (std::uint32_t)(10000 + i);
    return 0;
  }
  const DsMarketDecimals kept = KeptDsMarkets();
  // The worker's rows hold decimals and time slots already worked out, so they are taken only when
  // everything they came from is equal. One market with other decimals is enough to read the codes
  // again.
  const bool taken = ahead && ahead->ready && m_ds.empty() && std::memcmp(&ahead->head, &head, sizeof head) == 0 &&
                     ahead->markets == kept && std::memcmp(ahead->slots, m_dsTimeSlots, sizeof m_dsTimeSlots) == 0 &&
                     std::memcmp(ahead->slotOf, slotOf, sizeof slotOf) == 0;
  if (taken) {
    // Swapping moves no rows. The indexes hold row numbers and not addresses, so they fit the rows
    // in their new place.
    m_ds.swap(ahead->rows);
    m_dsIndex.swap(ahead->index);
    m_dsAnyIndex.swap(ahead->anyIndex);
    m_dsQuotes.swap(ahead->quotes);
    m_dsQuotesEx.swap(ahead->quotesEx);
    g_DsLongNames = ahead->longNames ? 1 : 0;
  } else {
    bool longNames = false;
    // On a reload this adds only new codes to the existing rows. The quotes made after it start
    // from zero for old and new rows alike.
    AppendDsRows(codeFile, head, DsRows{kept, slotOf, &m_ds, m_dsIndex.get(), m_dsAnyIndex.get(), &longNames});
    g_DsLongNames = longNames ? 1 : 0;
    NewDsQuotes(m_ds.size(), &m_dsQuotes, &m_dsQuotesEx);
  }
  // Called once rows and quotes agree in number, so the hook can read and set quotes.
  if (auto& after = StockTableHooksRef().afterDsLoad) after(*this);
  return 1;
}

// ---- lookups ---------------------------------------------------------------

int CStockTable::HomeRow(int market, const char* code, bool caseless) const {
  // Only the first six characters count, so a longer text finds the row of its first six.
  const Exchange& ex = Ex(market);
  return (caseless ? ex.caseless : ex.exact).Find(PackCode(code, 6, caseless), market);
}

int CStockTable::DsRow(int market, const char* code) const {
  // Extended codes keep their case and eight characters, unlike the case-blind search of home
  // codes.
  return m_dsIndex->Find(PackCode(code, 8, false), market);
}

// With 3000 rows in market 0 and 2000 in market 1, number 2999 is the last row of market 0, 3000
// is row 0 of market 1 and 5000 gives null. The pointer leads into the table's own row.
security_record* CStockTable::GetStockByIndex(int n) {
  const int sz = Ex(0).count, sh = Ex(1).count;
  if (n < 0) return nullptr;
  if (n < sz) return &Ex(0).sec[n];
  if (n >= 10000) return g_DsEnabled ? GetDsStock(n) : nullptr;   // extended numbers only while the extended markets are on
  if (n < sz + sh) return &Ex(1).sec[n - sz];
  return nullptr;
}

security_record* CStockTable::GetStock(int market, int position) {
  if (HomeMarket(market)) return Ex(market).Valid(position) ? &Ex(market).sec[position] : nullptr;
  // The market is only checked for its range here; the position alone picks the extended row.
  if (g_DsEnabled && market >= 0 && market < kMaxDsMarkets) return GetDsStock(position);
  return nullptr;
}

// Home codes match in any case, extended ones exactly. A market outside 0 to 63, or an extended
// one while those are off, falls through to a search over all markets.
security_record* CStockTable::FindStock(const char* code, int market) {
  if (!code) return nullptr;
  if (HomeMarket(market)) {
    int row = HomeRow(market, code, true);
    return row >= 0 ? &Ex(market).sec[row] : nullptr;
  }
  if (DsMarketNumber(market) && g_DsEnabled) return FindDsStock(market, code);
  return FindStockAnyMarket(code);
}

security_record* CStockTable::FindStockAnyMarket(const char* code) {
  if (!code) return nullptr;
  for (int m = 0; m < 2; ++m) {
    int row = HomeRow(m, code, true);
    if (row >= 0) return &Ex(m).sec[row];
  }
  // Packing keeps eight characters, so a longer code would match the row of its first eight.
  if (strnlen(code, 9) > 8) return nullptr;
  int row = m_dsAnyIndex->Find(PackCode(code, 8, true), 0);
  return row >= 0 ? &m_ds[row] : nullptr;
}

// Unlike FindStock, compares home codes with their case, and returns the stock number, or -1 when
// nothing is found.
int CStockTable::FindIndex(const char* code, int market) {
  if (!code) return -1;
  if (HomeMarket(market)) {
    int row = HomeRow(market, code, false);
    if (row < 0) return -1;
    // Market 1 is numbered behind all rows of market 0, local instruments included.
    return market == 0 ? row : Ex(0).count + row;
  }
  if (market >= 0 && market < 64 && g_DsEnabled) {
    security_record* r = FindDsStock(market, code);
    return r ? r->position : -1;
  }
  return FindIndexAnyMarket(code);
}

int CStockTable::FindIndexOf(const security_record* s) {
  if (!s) return -1;
  if (HomeMarket(s->market)) {
    const Exchange& ex = Ex(s->market);
    const int p = s->position;
    // The address test shows that s is the table's own row and not a copy, whose position may be
    // out of date. A copy goes the long way through its code at the end.
    if (ex.Valid(p) && &ex.sec[(std::size_t)p] == s && (std::size_t)p < ex.firstOfCode.size()) {
      const int row = ex.firstOfCode[(std::size_t)p];
      return s->market == 0 ? row : Ex(0).count + row;
    }
  } else if (g_DsEnabled && s->market >= 0 && s->market < 64) {
    // Extended codes are unique within their market (a repeated code keeps
    // its first row), so a row of the table is the one its code finds.
    const int p = s->position - 10000;
    if (p >= 0 && p < (int)m_ds.size() && &m_ds[(std::size_t)p] == s) return s->position;
  }
  return FindIndex(s->code, s->market);
}

int CStockTable::FindIndexAnyMarket(const char* code) {
  if (!code) return -1;
  for (int m = 0; m < 2; ++m) {
    const Exchange& ex = Ex(m);
    int row = HomeRow(m, code, false);
    if (row < 0) continue;
    // The index compares six characters only: "6000001" finds the row of "600000", differs in the
    // seventh character here and needs the scan over the full codes.
    if (std::strncmp(ex.sec[row].code, code, 8) != 0) {
      row = -1;   // a longer code than the home rows hold: compare them all
      for (int i = 0; i < ex.count && row < 0; ++i)
        if (std::strncmp(ex.sec[i].code, code, 8) == 0) row = i;
      if (row < 0) continue;
    }
    return m == 0 ? row : Ex(0).count + row;
  }
  if (!g_DsEnabled) return -1;
  // Goes through the markets in ascending order, so of equal codes the one in the lowest market is
  // returned.
  for (int market = 0; market < 64; ++market) {
    int row = DsRow(market, code);
    if (row >= 0) return m_ds[row].position;
  }
  return -1;
}

namespace {
// Splits "27#HSI" or "1600000" into market and code; false for a malformed key.
bool ParseKey(const char* key, int* market, char code[9]) {
  if (!key || !key[0]) return false;
  const char* hash = std::strchr(key, '#');
  const char* c;
  if (hash) {
    int m = 0, digits = 0;
    for (const char* p = key; p < hash; ++p) {
      // Only digits may stand before the '#', and at most three of them, which also keeps the
      // number small.
      if (*p < '0' || *p > '9' || ++digits > 3) return false;
      m = m * 10 + (*p - '0');
    }
    if (!digits) return false;
    *market = m;
    c = hash + 1;
  } else {
    // Without a '#' the first digit is the market: "1600000" is code 600000 in market 1. Markets
    // from 10 on therefore need the '#' form.
    if (key[0] < '0' || key[0] > '9') return false;
    *market = key[0] - '0';
    c = key + 1;
  }
  // Home codes are 6 characters; extended codes keep up to 8.
  CopyField(code, 9, c, HomeMarket(*market) ? 6 : 8);
  // "27#" has a market but no code and is refused.
  return code[0] != 0;
}
}  // namespace

int CStockTable::FindIndexByKey(const char* key) {
  int market;
  char code[9];
  // market and code are set only when the parse succeeds, so they must not be read otherwise.
  return ParseKey(key, &market, code) ? FindIndex(code, market) : -1;
}

security_record* CStockTable::FindStockByKey(const char* key) {
  int market;
  char code[9];
  return ParseKey(key, &market, code) ? FindStock(code, market) : nullptr;
}

security_record* CStockTable::FindDsStock(int market, const char* code) {
  if (!code || market < 0 || market > 255) return nullptr;
  int row = DsRow(market, code);
  return row >= 0 ? &m_ds[row] : nullptr;
}

security_record* CStockTable::GetDsStock(int position) {
  // Takes a stock number or a plain row: 10005 and 5 both give row 5.
  if (position >= 10000) position -= 10000;
  if (position < 0 || position >= (int)m_ds.size()) return nullptr;
  return &m_ds[position];
}

const char* CStockTable::GetStockName(int n) {
  security_record* r = GetStockByIndex(n);
  return r ? r->name : nullptr;
}

// Judges by the market and position in the record, so a copy of a row passes as well.
int CStockTable::IsDsStock(const security_record* s) const {
  if (!s || !g_DsEnabled || !DsMarketNumber(s->market)) return 0;
  return (s->position >= 10000 && s->position < 10000 + (int)m_ds.size()) ? 1 : 0;
}

int CStockTable::IsDsCode(int market, const char* code) {
  if (!g_DsEnabled || !DsMarketNumber(market)) return 0;
  return IsDsStock(FindDsStock(market, code));
}

int CStockTable::IsDsIndex(int n) { return (g_DsEnabled && n >= 10000 && n < 10000 + (int)m_ds.size()) ? 1 : 0; }

// Gives the number of the record's own row, where FindIndexOf gives the first row with the same
// code.
int CStockTable::StockNumberOf(const security_record* s) const {
  int market, row;
  if (!ResolveRow(s, &market, &row)) return -1;
  if (market == 0) return row;
  if (market == 1) return Ex(0).count + row;
  return 10000 + row;
}

// Market and row of a record by its market byte and position; false when
// they name no row of this table (extended rows only while extended markets are on).
bool CStockTable::ResolveRow(const security_record* s, int* market, int* row) const {
  if (!s) return false;
  if (HomeMarket(s->market)) {
    if (!Ex(s->market).Valid(s->position)) return false;
    *market = s->market;
    *row = s->position;
    return true;
  }
  if (!g_DsEnabled) return false;
  // An extended row is reported as market 2 whatever its real market is. Callers need only tell
  // home from extended and must take the real market from the record.
  const int p = s->position - 10000;
  if (p < 0 || p >= (int)m_ds.size()) return false;
  *market = 2;
  *row = p;
  return true;
}

// ---- record copies -----------------------------------------------------------

int CStockTable::GetQuote(const security_record* s, quote_record* out, quote_aux_record* aux, ds_quote_record* ext) {
  // Each output is written once: the record, or zero bytes.
  int market, row;
  if (!ResolveRow(s, &market, &row)) {
    if (out) *out = quote_record{};
    if (aux) *aux = quote_aux_record{};
    if (ext) *ext = ds_quote_record{};
    return 0;
  }
  const bool home = HomeMarket(market);
  // Reading through RowQuote can also fill in the row's own previous close.
  if (out) *out = RowQuote(market, row);
  if (aux) *aux = home ? Ex(market).aux[row] : quote_aux_record{};
  if (ext) *ext = home ? ds_quote_record{} : m_dsQuotesEx[row];
  return 1;
}

// Returns the table's own quote, not a copy: a later update shows through it, and it must not be
// kept across a load that rebuilds the array.
const quote_record* CStockTable::QuoteOf(const security_record* s) {
  int market, row;
  return ResolveRow(s, &market, &row) ? &RowQuote(market, row) : nullptr;
}

// The quote of a resolved row; a row of category 4 without a previous close
// takes its quote's.
const quote_record& CStockTable::RowQuote(int market, int row) {
  const bool home = HomeMarket(market);
  security_record& own = home ? Ex(market).sec[row] : m_ds[row];
  const quote_record& q = home ? Ex(market).quotes[row] : m_dsQuotes[row];
  // This writes to the table during a read. It applies only while the row has no previous close of
  // its own, so a value already there is kept.
  if (own.prev_close < 0.0001f && own.category == 4) own.prev_close = q.prev_close;
  return q;
}

int CStockTable::GetQuoteByCode(quote_record* out, const char* code, int market, quote_aux_record* aux,
                                ds_quote_record* ext) {
  security_record* s = FindStock(code, market);
  if (!s) {
    if (out) *out = quote_record{};
    if (aux) *aux = quote_aux_record{};
    if (ext) *ext = ds_quote_record{};
    return 0;
  }
  return GetQuote(s, out, aux, ext);
}

// Queues are kept for home markets only; an extended record gives 0 and a zeroed output.
int CStockTable::GetOrderQueue(const security_record* s, order_queue_record* out) {
  if (out) *out = order_queue_record{};
  int market, row;
  if (!ResolveRow(s, &market, &row) || !HomeMarket(market)) return 0;
  if (out) *out = Ex(market).queues[row];
  return 1;
}

int CStockTable::GetStockValue(const security_record* s, std::int32_t* out) {
  if (out) *out = 0;
  int market, row;
  if (!ResolveRow(s, &market, &row) || !HomeMarket(market)) return 0;
  if (out) *out = Ex(market).values[row];
  return 1;
}

int CStockTable::GetExtraRecords(const security_record* s, extra_brief_record* brief, extra_stat_record* stat) {
  if (brief) *brief = extra_brief_record{};
  if (stat) *stat = extra_stat_record{};
  int market, row;
  if (!ResolveRow(s, &market, &row) || !HomeMarket(market)) return 0;
  if (brief) *brief = Ex(market).brief[row];
  if (stat) *stat = Ex(market).stat[row];
  return 1;
}

// Gives the stored record itself, so what the caller writes stays in the table. Null for extended
// markets and for rows not in use.
stock_stat_record* CStockTable::GetStatRecord(int market, int position) {
  if (!HomeMarket(market) || !Ex(market).Valid(position)) return nullptr;
  return &Ex(market).stats[position];
}

// Reads the quote's value, which can differ from the one in the security's own row. 0 stands for
// an unknown record as well as for a missing close.
float CStockTable::GetPrevClose(const security_record* s) {
  int market, row;
  if (!ResolveRow(s, &market, &row)) return 0.f;
  return HomeMarket(market) ? Ex(market).quotes[row].prev_close : m_dsQuotes[row].prev_close;
}

float CStockTable::GetLastPrice(const security_record* s) {
  int market, row;
  if (!ResolveRow(s, &market, &row)) return 0.f;
  return HomeMarket(market) ? Ex(market).quotes[row].last : m_dsQuotes[row].last;
}

int CStockTable::GetDsQuote(const security_record* s, quote_record* out, ds_quote_record* ext) {
  if (out) *out = quote_record{};
  if (ext) *ext = ds_quote_record{};
  int market, row;
  // The reverse of the home-only readers: a home record gives 0 and zeroed outputs.
  if (!ResolveRow(s, &market, &row) || HomeMarket(market)) return 0;
  if (out) *out = m_dsQuotes[row];
  if (ext) *ext = m_dsQuotesEx[row];
  return 1;
}

// ---- writing records -------------------------------------------------------

int CStockTable::SetQuote(int market, int position, const quote_record* q, const quote_aux_record* aux) {
  if (!q) return 0;
  if (HomeMarket(market)) {
    Exchange& ex = Ex(market);
    if (!ex.Valid(position)) return 0;
    const security_record& r = ex.sec[position];
    // These rows do not accept a quote here, and 0 tells the caller so. The two character tests
    // come first and spare most rows the full check.
    if (market == 0 && r.code[0] == '3' && r.code[1] == '9' && IsSzSpecialIndex(&r)) return 0;
    ex.quotes[position] = *q;
    // Without new levels the stored ones stay.
    if (aux) ex.aux[position] = *aux;
    return 1;
  }
  if (g_DsEnabled && position >= 10000 && market >= 0 && market < kMaxDsMarkets) {
    security_record* r = GetDsStock(position);
    // Extended rows keep no order levels, so aux is not used on this path.
    return r ? SetDsQuote(r, q, nullptr) : 0;
  }
  return 0;
}

int CStockTable::SetDsQuote(security_record* s, const quote_record* q, const ds_quote_record* ext) {
  if (!s || !q) return 0;
  const int p = s->position - 10000;
  // Refuses to write while the quotes do not match the rows in number, when p might lie outside
  // the quote array.
  if (p < 0 || p >= (int)m_ds.size() || m_dsQuotes.size() != m_ds.size()) return 0;
  // An extended row follows the previous close of its quotes; SetQuote leaves a home row's own
  // value alone.
  m_ds[p].prev_close = q->prev_close;
  m_dsQuotes[p] = *q;
  // The copy has just overwritten the link to the row, so it is set again: row 5 gets 10005.
  m_dsQuotes[p].ext2 = (std::uint32_t)(10000 + p);
  if (ext) m_dsQuotesEx[p] = *ext;
  return 1;
}

int CStockTable::SetOrderQueue(int market, int position, const order_queue_record* r) {
  if (!r || !HomeMarket(market) || !Ex(market).Valid(position)) return 0;
  Ex(market).queues[position] = *r;
  return 1;
}

int CStockTable::SetExtraRecords(int market, int position, const extra_brief_record* brief,
                                 const extra_stat_record* stat) {
  if (!HomeMarket(market) || !Ex(market).Valid(position)) return 0;
  // Either record may be null, and its stored part then stays as it is.
  if (brief) Ex(market).brief[position] = *brief;
  if (stat) Ex(market).stat[position] = *stat;
  return 1;
}

int CStockTable::SetStockValue(int market, int position, std::int32_t value) {
  if (!HomeMarket(market) || !Ex(market).Valid(position)) return 0;
  Ex(market).values[position] = value;
  return 1;
}

// ---- counts and lists ------------------------------------------------------

int CStockTable::LoadedCount(int market) const { return market == 0 || market == 1 ? Ex(market).loaded : 0; }

std::int16_t CStockTable::GetCount(int kind) const {
  switch (kind) {
    case 0: return (std::int16_t)Ex(0).count;
    // indexCount leaves out local instruments, so they are counted among the non-index rows here.
    case 3: return (std::int16_t)(Ex(0).count - Ex(0).indexCount);
    case 4: return (std::int16_t)Ex(1).count;
    case 7: return (std::int16_t)(Ex(1).count - Ex(1).indexCount);
    case 10: return (std::int16_t)(Ex(0).count + Ex(1).count);
    case 11: return (std::int16_t)(m_ds.size() & 0xFFFF);
    default: return 0;
  }
}

namespace {
// Gives classes of the two markets a shared bit, so one mask selects from both: 0x1 takes class 0
// in market 0 and class 11 in market 1. Classes not listed share 0x40.
unsigned ClassBit(int market, int cls) {
  if (market == 0) {
    switch (cls) {
      case 0: return 0x1;
      case 7: return 0x2;
      case 6: case 20: return 0x4;
      case 2: return 0x8;
      case 3: return 0x10;
      case 1: return 0x20;
      case 8: return 0x80;
      case 21: return 0x100;
      case 9: return 0x400;
      default: return 0x40;
    }
  }
  switch (cls) {
    case 11: return 0x1;
    case 18: return 0x2;
    case 17: return 0x4;
    case 13: return 0x8;
    case 14: return 0x10;
    case 12: return 0x20;
    default: return 0x40;
  }
}
}  // namespace

int CStockTable::CollectByClassMask(int scope, int mask, std::int16_t* out, int max) {
  if (!out || max <= 0) return 0;
  int n = 0;
  for (int m = 0; m < 2; ++m) {
    // A scope of 0 or 1 takes that market, 3 takes both, and any other value gives an empty list.
    if (!(scope == 3 || scope == m)) continue;
    const Exchange& ex = Ex(m);
    const int base = m == 0 ? 0 : Ex(0).count;
    for (int i = 0; i < ex.count && n < max; ++i) {
      const security_record& r = ex.sec[i];
      const bool realIndex = IsRealIndex(&r) != 0;
      bool take;
      // 0 and 153 are compared as whole values before the bits are looked at: 0 takes all but the
      // real indexes, 153 only those. As bits 153 would be 0x80, 0x10, 0x8 and 0x1, so that
      // combination cannot be asked for.
      if (mask == 0) take = !realIndex;
      else if (mask == 153) take = realIndex;
      else take = !realIndex && (ClassBit(m, GetSecurityClass(m, r.code)) & (unsigned)mask);
      if (take) out[n++] = (std::int16_t)(base + i);
    }
  }
  return n;
}

int CStockTable::GetDsMarketStocks(int dsMarketIndex, std::int16_t* out, int max) {
  if (!out || dsMarketIndex < 0 || dsMarketIndex >= g_DsMarketCount) return 0;
  // The id is unsigned, while a row keeps its market in a signed byte. The rows are cast back
  // before comparing, or id 200 would be read as -56 and never match.
  const int id = g_DsMarkets[dsMarketIndex].market_id;
  int n = 0;
  for (std::size_t i = 0; i < m_ds.size() && n < max; ++i)
    if ((std::uint8_t)m_ds[i].market == id) out[n++] = m_ds[i].position;
  return n;
}

ds_time_record* CStockTable::GetDsMarketSlot(int i) {
  return (i >= 0 && i < kDsTimeSlots) ? &m_dsTimeSlots[i] : nullptr;
}

void CStockTable::SumStockStats(int count, const std::int16_t* nums, float out[4]) {
  if (!out) return;
  // The sums are cleared first, so a null list gives zeros and not the caller's old values.
  out[0] = out[1] = out[2] = out[3] = 0.f;
  if (!nums) return;
  const int sz = Ex(0).count, sh = Ex(1).count;
  for (int i = 0; i < count; ++i) {
    const int n = nums[i];
    // Only home rows have these statistics; extended and negative numbers add nothing.
    if (n < 0 || n >= sz + sh) continue;
    const stock_stat_record& st = n < sz ? Ex(0).stats[n] : Ex(1).stats[n - sz];
    out[0] += st.values[20];
    out[1] += st.values[24];
    out[2] += st.values[25];
    out[3] += st.values[30];
  }
}

// Compares a quote with the price and value the caller noted earlier. lastValue is a volume, or
// with useAmount an amount in units of 10,000, and must be kept in the same unit from call to
// call.
int CStockTable::IsQuoteChanged(const security_record* s, const quote_record* q, int noPrice, int useAmount,
                                float lastPrice, int lastValue) {
  if (!s || !q) return 0;
  auto diff = [&](float a, float b) { return a > b ? a - b : b - a; };
  // In this mode a quote without a price is no change. More volume or amount is one; a new price
  // alone counts only in market 1 and for codes of market 0 that begin with 4.
  if (g_ServerOption80) {
    if (q->last < 0.0001f) return 0;
    // The amount is cut to whole units of 10,000: 25,005,000 becomes 2500, so a rise within the
    // same unit is not seen.
    if (useAmount && (int)(q->amount * 0.0001) > lastValue) return 1;
    if (!useAmount && (long long)q->volume > lastValue) return 1;
    if (s->market == 1 || (s->market == 0 && s->code[0] == '4'))
      return diff(q->last, lastPrice) > 0.0001f ? 1 : 0;
    return 0;
  }
  if (useAmount)
    return (diff(q->last, lastPrice) >= 0.0001f || (int)(q->amount * 0.0001) > lastValue) ? 1 : 0;
  if ((long long)q->volume > lastValue) return 1;
  // With equal volume a new price counts only if the caller allows it and had already noted a
  // volume and a price. A volume below the noted one is no change.
  if (!noPrice && (long long)q->volume == lastValue && lastValue > 0 && lastPrice > 0.0001f &&
      diff(q->last, lastPrice) >= 0.0001f)
    return 1;
  return 0;
}

// ---- wrappers on the global table -----------------------------------------------

security_record* FindStockByKey(const char* key) { return g_StockTable ? g_StockTable->FindStockByKey(key) : nullptr; }
int IsDsStock(const security_record* s) { return g_StockTable ? g_StockTable->IsDsStock(s) : 0; }
int IsDsStock(CStockTable* table, const security_record* s) { return table ? table->IsDsStock(s) : 0; }
// Leaves out the special indexes of market 0, so class lists treat those like other securities.
int IsRealIndex(const security_record* s) { return (IsIndexSecurity(s) && !IsSzSpecialIndex(s)) ? 1 : 0; }
float GetLastPrice(const security_record* s) { return g_StockTable ? g_StockTable->GetLastPrice(s) : 0.f; }

std::string GetDsStockTypeText(const security_record* s) {
  static const char* const kCategories[16] = {"综合", "国内", "香港", "期货", "外汇", "指数", "外股", "定制",
                                              "风云", "DDE",  "",     "",     "",     "",     "",     "保留"};
  // The table has 16 texts, so a higher category must not reach it. Categories 10 to 14 have an
  // empty text and give just the separator and the market name.
  if (!s || s->category > 15) return std::string();
  const int i = FindDsMarket((std::uint8_t)s->market);
  if (i < 0) return std::string();
  const ds_market_record& m = g_DsMarkets[i];
  return std::string(kCategories[s->category]) + " - " + GbkToUtf8(FieldText(m.long_name, sizeof m.long_name));
}

std::string DsGroupFileName() {
  if (g_HkL2Perm) return g_HkEditionSwitch ? "hkmarket.dat" : "l2market.dat";
  return "dsmarket.dat";
}

void ReloadDsMarkets() {
  // The market list is read before the codes, because LoadDsCodes keeps only codes of markets in
  // that list.
  ReadGuiMarkets(g_HomePath + DsGroupFileName());
  if (!g_BrokerSeatsLoaded) LoadBrokerSeatsFrom(g_PrivatePath + "hq_cache\\");
  if (g_StockTable && !g_StockTable->LoadDsCodes()) {
    // When the load fails, the cached codes, times and quotes are deleted together, since the
    // quotes fit the rows only by position.
    for (const char* f : {"ds_code.dat", "ds_time.dat", "dshq.dat", "dshqex.dat"}) RemoveFile(CachePath(f));
  }
  constexpr UINT kReqIndexQuotes = 4046;   // the main frame's index-quote request
  // SendMessage returns only after the window has handled the request, so the new rows must be
  // complete before this line.
  if (HWND main = GetMainWindowHandle()) SendMessage(main, kReqIndexQuotes, 0, 0);
  g_BlockListsChanged = 1;
}

// An extended security takes the sessions of its own time slot. Home market 1 uses g_Sessions2;
// market 0 and a null security use g_Sessions.
void GetSecuritySessions(const security_record* s, trading_sessions* out) {
  if (!out) return;
  if (s && g_StockTable && g_StockTable->IsDsStock(s)) {
    CopyMarketSessions(g_StockTable->GetDsMarketSlot(s->ds_time_slot), out);
    return;
  }
  *out = (s && s->market != 0) ? g_Sessions2 : g_Sessions;
}
