// The data the screening workers read: a copy of the records and quotes of
// every security of a run, taken on the user-interface thread before the
// workers start, and a data callback for the workers' own formula engines
// that serves bars, quotes, finance and capital figures from that copy and
// from the local bar files. Nothing a worker reads is written by the
// user-interface thread while the run lasts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "data/records.h"
#include "libs/zeltar/calc_interface.h"

// One security as a run sees it.
struct screen_security {
  int stockNumber = -1;
  security_record sec{};
  quote_record quote{};
};

class CScreenSnapshot {
public:
  CScreenSnapshot() = default;
  ~CScreenSnapshot();
  CScreenSnapshot(const CScreenSnapshot&) = delete;
  CScreenSnapshot& operator=(const CScreenSnapshot&) = delete;

  // User-interface thread: copies the securities of the stock numbers (-1 and
  // unknown numbers are left out) and the Shanghai main index "999999", the
  // server date and time, the list date and the list-not-current switch, and
  // loads the capital-change table so that the workers only read it.
  // Returns the number of securities copied.
  int Take(const std::int16_t* stocks, int count);

  const screen_security* Find(int stockNumber) const;
  const screen_security* FindCode(const char* code, int market) const;
  int Count() const { return (int)m_items.size(); }

  // Any thread. The bars of a security as the data provider serves them
  // (count bars, -1 the size query; a time range for day-based periods;
  // adjust 1: forward adjustment for capital changes; extra 100: runs of
  // rising and falling closes merged), as engine records; the bar count.
  std::int32_t Bars(const screen_security& s, int period, void* buffer, int count, tag_NTime from, tag_NTime to,
                    std::uint8_t adjust, std::uintptr_t extra) const;
  // Up to max day bars, the newest last, with today's bar from the copied
  // quote; adjust 1 forward, 2 backward from the last bar. The bar count.
  int DayBars(const screen_security& s, bar_record* out, int max, int adjust) const;

  int Today() const { return m_today; }
  int ListDate() const { return m_listDate; }

private:
  int ReadBars(const screen_security& s, bar_record* out, int max, int kind, int multiplier) const;
  // The day file of a security of the two exchanges, opened in the folder
  // resolved when the copy was taken and kept open for this thread's next
  // read; false when it is not there under its plain name (the caller then
  // takes the table's reader).
  bool OpenDayFile(const screen_security& s) const;
  // The bars of the file OpenDayFile opened and today's bar from the copied
  // quote, the newest count of them, as engine records in buffer (extra 100:
  // runs merged); closes the file. The bar count.
  int ReadOpenDayFile(const screen_security& s, void* buffer, int count, std::uintptr_t extra) const;
  // The same for a time range or adjusted bars (adjusted: forward for
  // capital changes): the whole file and today's bar, then the range.
  int ReadOpenDayFileRange(const screen_security& s, void* buffer, int count, tag_NTime from, tag_NTime to,
                           bool adjusted, std::uintptr_t extra) const;
  // Bars all[0..t) of a day-based period cut to the range (the newest count
  // of it) and converted into buffer; all may be changed. The bar count.
  int ConvertDayRange(const screen_security& s, int period, bar_record* all, int t, void* buffer, int count,
                      tag_NTime from, tag_NTime to, std::uintptr_t extra) const;
  void CloseDayDirs();
  int m_dayDirFd[2] = {-1, -1};   // the resolved lday folders of Shenzhen and Shanghai, opened once
  struct code_slot {
    std::uint64_t key = 0;   // the market and the upper-case code
    int item = -1;           // -1: free
  };
  std::size_t CodeSlot(std::uint64_t key) const;
  std::vector<screen_security> m_items;
  std::vector<int> m_byNumber;        // stock number -> item, -1 for none
  std::vector<code_slot> m_byCode;    // market and code -> item, a power of two of slots
  std::size_t m_codeMask = 0;
  int m_today = 0, m_listDate = 0, m_listNotCurrent = 0;
  std::int64_t m_serverTime = 0;
};

// The snapshot the calling thread's engines read (null: none); a worker
// sets it before it computes and clears it when done.
void SetThreadScreenSnapshot(const CScreenSnapshot* snapshot);
// The bar fields (ZELTAR_FIELD_* bits) that this thread's next day-file
// reads fill in the engine's store: a screen whose formulas read only the
// closes (and the dates) has the rest of each bar left unset, and the closes
// too where the engine takes them in its own column (ZeltarInputCloseRoom).
// All of them unless set; a thread's snapshot change sets all of them again.
void SetThreadScreenFields(std::uint32_t fields);
const CScreenSnapshot* ThreadScreenSnapshot();

// The data callback of the workers' engines (CalcInterface::CloneForWorker):
// serves the periods 0..11, the quotes (102, 104), the finance record (105)
// and the share capital (103) from the thread's snapshot; -1 for a security
// outside it, 0 for every other data type.
std::int32_t ScreenDataIO(char* code, std::int16_t market, std::int16_t dataType, void* buffer, std::int16_t count,
                          tag_NTime from, tag_NTime to, std::uint8_t adjust, std::uintptr_t extra);
