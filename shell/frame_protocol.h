// The requests the main frame builds and the answers it reads itself (owner
// 0), as one table of replaceable entries over the protocol object, and the
// stores those answers fill: the status-window index quotes, the premium
// change list and the monitor-event store.
//
// Each entry of g_FrameProtocol starts with the protocol object's operation
// (g_HqProtocol); the extended-market table check is LoadDsCaches. Tests
// replace entries to feed synthetic answers.
// UI thread only.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/hq_protocol.h"
#include "net/monitor_event.h"
#include "net/quote_decoders.h"

// One record of the basic monitor-event answer (18 bytes).
inline constexpr int kMonitorBasicRecordSize = 18;

struct FrameProtocol {
  // Quote connection. Builders return 1 when the request was handed over.
  std::function<int(const stock_key7* items, int n)> ReqStockQuotes;        // codes 1313/1329
  std::function<int(quote_entry* out, int max)> ParseStockQuotes;           // entries read
  std::function<int(const stock_key7* items, int n)> ReqGridQuotes;         // codes 1315/1342
  std::function<int(grid_quote_entry* out, int max)> ParseGridQuotes;
  std::function<int()> ReqNoticeSerial;                                     // the quote keep-alive
  std::function<int(int* v1, int* v2)> CheckNoticeSerial;                   // 1: a newer serial
  std::function<int(const char* id)> ReqUrgentNotice;
  std::function<int()> SaveUrgentNotice;
  std::function<int(int kind, int start, int count)> ReqMonitorEvents;      // incremental kinds 0, 1
  std::function<int(int start)> ReqMonitorEventsBasic;
  // target null and n 0: the number of records in the answer; otherwise
  // copies at most n records to target and returns how many it copied.
  std::function<int(monitor_event* target, int n)> ParseMonitorEvents;
  // 18-byte records into buf (room for max), *next the next start position.
  std::function<int(unsigned char* buf, int max, int* next)> ParseMonitorEventsBasic;
  std::function<int(int brief, std::int16_t* numbers, int max)> ParseL2Quotes;
  std::function<int(const std::int16_t* list, int n, int flag)> ReqL2QuotesForIndexes;
  // Extended-market connection.
  std::function<int(const ds_key10* items, int n)> ReqDsQuotes;
  std::function<int(ds_key10* out, int max)> ParseDsQuotes;
  std::function<int()> ReqDsServerInfo;                                     // the extended keep-alive
  std::function<int()> ParseDsServerInfo;
  // 1 when the cached code or time table is older than the server's.
  std::function<int()> DsTablesOutOfDate;
  std::function<int(const char* name, const char* password)> ReqDsLogin;
  std::function<int()> ParseDsLogin;                                        // 1 accepted
};

extern FrameProtocol g_FrameProtocol;
// Puts every entry back to its start value.
void ResetFrameProtocol();

// Timer 5's count of 20-second ticks without an extended-market quote
// request, g_DsIdleCounter, is the protocol's (net/ds_records.h).

// Stores written by the frame's own answers.
inline constexpr int kStatusIndexQuotes = 10;
extern quote_entry g_StatusIndexQuotes[kStatusIndexQuotes];
extern int g_StatusIndexQuoteCount;
extern std::int16_t g_L2Changed[50];

// The monitor-event store, shared with the main-force monitor window and the
// big-order units: count records of capacity; g_MonitorNextPos[kind] is the
// start position of the next request of kind 0 and 1 (-1 at start).
extern std::unique_ptr<monitor_event[]> g_MonitorEvents;
extern std::int32_t g_MonitorEventCount;
extern std::int32_t g_MonitorEventCapacity;
extern std::int32_t g_MonitorNextPos[2];
// Frees the store and resets count, capacity and both start positions.
void ResetMonitorEvents();
// Makes room for extra more records (capacity count + extra + 1000 when it
// is short); false when the room cannot be had (the store is unchanged).
bool ReserveMonitorEvents(int extra);
