// CPkDayStore: the day-statistics store, one file per exchange
// (vipdoc\<sz|sh>\eday\<sz|sh>pkday.ned under the home folder): a header
// block, a directory of 6,000 entries (one per security) and data blocks of
// 32 records of 96 bytes, each security's records in ascending date order.
// Each exchange's file is guarded by its own lock, held on every path of
// Open, ReadStock, WriteStock and MergeRecords, so any thread may call them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

constexpr int kPkDayBlockSize = 3072;
constexpr int kPkDayDirSize = 6000;          // directory entries
constexpr int kPkDayRecordSize = 96;
constexpr int kPkDayPerBlock = 32;           // records per data block
constexpr int kPkDayMaxBlocks = 761;         // blocks per entry (24,352 records)
constexpr int kPkDayFirstData = 1 + kPkDayDirSize;   // block number of the first data block

#pragma pack(push, 1)
// One day's statistics of one security (96 bytes). The statistics fields are
// read by the history statistics; the store uses the date and the code.
struct pkday_record {
  std::int32_t date;            // +0  YYYYMMDD
  std::uint8_t stats[60];       // +4  statistics fields
  char code[13];                // +64 code text, NUL-terminated
  std::uint8_t taken;           // +77 working field of the download's merge
  std::uint8_t bytes78[4];      // +78
  std::int32_t code_number;     // +82 working field of the download's merge
  std::uint8_t bytes86[10];     // +86
};
struct pkday_header {
  std::int32_t count;           // entries in use (at most 6,000)
  std::int32_t dir_size;        // 6000
  std::int32_t block_count;     // blocks in the file
  std::uint8_t zero[kPkDayBlockSize - 12];
};
struct pkday_entry {
  char code[16];                // +0    code text, NUL-terminated
  std::int32_t count;           // +16   records
  std::int32_t blocks_used;     // +20   data blocks used
  std::int32_t blocks[kPkDayMaxBlocks];   // +24 block numbers in record order
  std::int32_t code_number;     // +3068 atol of the code text
};
#pragma pack(pop)
static_assert(sizeof(pkday_record) == kPkDayRecordSize);
static_assert(offsetof(pkday_record, code) == 64 && offsetof(pkday_record, taken) == 77 &&
              offsetof(pkday_record, code_number) == 82);
static_assert(sizeof(pkday_header) == kPkDayBlockSize);
static_assert(sizeof(pkday_entry) == kPkDayBlockSize);
static_assert(offsetof(pkday_entry, blocks) == 24 && offsetof(pkday_entry, code_number) == 3068);

class CPkDayStore {
public:
  CPkDayStore();
  ~CPkDayStore();
  CPkDayStore(const CPkDayStore&) = delete;
  CPkDayStore& operator=(const CPkDayStore&) = delete;

  // Opens (or creates) both files below homePath (default g_HomePath) once;
  // later calls return 1. A file that is not a valid store is replaced by an
  // empty one. Returns 0 when a file cannot be opened or created.
  int Open();
  int Open(const std::string& homePath);
  // With out null: the security's number of records; otherwise its oldest
  // min(max, count) records. 0 for markets other than 0 and 1, unknown codes
  // or a store that is not open.
  int ReadStock(pkday_record* out, int market, const char* code, int max);
  // Stores all n records (ascending dates) of directory entry j (below the
  // entry count); more than 24,352 records keep the newest. 1/0.
  int WriteStock(int market, int j, const pkday_record* records, int n);
  // Merges downloaded days: each buffer holds the 96-byte records of one day
  // for many securities (a length that is not a whole number of records
  // reads the whole ones). All or nothing: the merge is written to a copy of
  // the file that replaces it only when every write succeeded. 1/0.
  int MergeRecords(int market, const void* const* buffers, const int* lengths, int k);

  // Called every 10 entries during a merge, without the lock held, so the
  // user interface stays responsive (the application installs its message
  // pump). A merge started from inside the pump returns 0.
  void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }
  // Entries in use in an exchange's directory (0 when not open).
  int EntryCount(int market);
  std::string FileName(int market) const { return (market == 0 || market == 1) ? m_file[market].name : std::string(); }

private:
  struct Exchange {
    std::mutex lock;
    std::FILE* fp = nullptr;
    std::vector<pkday_entry> dir;
    std::string name;
    bool merging = false;   // a merge runs (its pump may re-enter)
  };
  bool OpenExchange(int m);
  bool LoadExchange(int m);
  bool Rebuild(int m);
  void CloseExchange(int m);
  int FindEntry(int m, std::int32_t codeNumber) const;
  int ReadEntry(int m, int j, pkday_record* out, int max);
  bool WriteEntryLocked(int m, int j, const pkday_record* records, int n);
  bool WriteHeader(int m);
  pkday_header& Header(int m) { return m_headers[m]; }

  Exchange m_file[2];
  pkday_header m_headers[2];   // both headers (6,144 bytes)
  std::vector<pkday_record> m_work;
  std::vector<std::uint8_t> m_zeroBlock;
  bool m_open = false;
  std::string m_home;
  std::function<void()> m_pump;
};

// The one store, created by the application at start-up and deleted at exit.
extern CPkDayStore* g_PkDayStore;
