// The frame's protocol entries and the stores of its own answers.
#include "shell/frame_protocol.h"

#include <cstring>
#include <new>

#include "net/batch_requester.h"
#include "net/ds_market_tables.h"

// Binds the frame's requests and answer parsers to the protocol object through a table of
// callables, and holds the stores that the answers fill. The table is filled during static
// initialisation, and each call then goes through whatever entry is in place at that moment.
// Monitor events follow a fixed order: reserve room, write records past the current count, then
// raise the count.
FrameProtocol g_FrameProtocol;
quote_entry g_StatusIndexQuotes[kStatusIndexQuotes];
int g_StatusIndexQuoteCount = 0;
std::int16_t g_L2Changed[50];
std::unique_ptr<monitor_event[]> g_MonitorEvents;
std::int32_t g_MonitorEventCount = 0;
std::int32_t g_MonitorEventCapacity = 0;
std::int32_t g_MonitorNextPos[2] = {-1, -1};

// The lambdas read g_HqProtocol when called, not when the table is built, so the table can be
// filled before that object exists and survives its replacement. While the pointer is null, those
// entries return 0.
void ResetFrameProtocol() {
  FrameProtocol p;
  p.ReqStockQuotes = [](const stock_key7* items, int n) {
    return g_HqProtocol ? g_HqProtocol->ReqStockQuotes(items, n) : 0;
  };
  p.ParseStockQuotes = [](quote_entry* out, int max) {
    return g_HqProtocol ? g_HqProtocol->ParseStockQuotes(out, max) : 0;
  };
  p.ReqGridQuotes = [](const stock_key7* items, int n) {
    return g_HqProtocol ? g_HqProtocol->ReqGridQuotes(items, n) : 0;
  };
  p.ParseGridQuotes = [](grid_quote_entry* out, int max) {
    return g_HqProtocol ? g_HqProtocol->ParseGridQuotes(out, max) : 0;
  };
  p.ReqNoticeSerial = [] { return g_HqProtocol ? g_HqProtocol->ReqNoticeSerial() : 0; };
  p.CheckNoticeSerial = [](int* a, int* b) { return g_HqProtocol ? g_HqProtocol->CheckNoticeSerial(a, b) : 0; };
  p.ReqUrgentNotice = [](const char* id) { return g_HqProtocol ? g_HqProtocol->ReqUrgentNotice(id) : 0; };
  p.SaveUrgentNotice = [] { return g_HqProtocol ? g_HqProtocol->SaveUrgentNotice() : 0; };
  p.ReqMonitorEvents = [](int kind, int start, int count) {
    return g_HqProtocol ? g_HqProtocol->ReqMonitorEvents(kind, start, count) : 0;
  };
  p.ReqMonitorEventsBasic = [](int start) { return g_HqProtocol ? g_HqProtocol->ReqMonitorEventsBasic(start) : 0; };
  p.ParseMonitorEvents = [](monitor_event* target, int n) {
    return g_HqProtocol ? g_HqProtocol->ParseMonitorEvents(target, n) : 0;
  };
  p.ParseMonitorEventsBasic = [](unsigned char* buf, int max, int* next) {
    return g_HqProtocol ? g_HqProtocol->ParseMonitorEventsBasic(buf, max, next) : 0;
  };
  p.ParseL2Quotes = [](int brief, std::int16_t* numbers, int max) {
    return g_HqProtocol ? g_HqProtocol->ParseL2Quotes(brief, numbers, max) : 0;
  };
  p.ReqL2QuotesForIndexes = [](const std::int16_t* list, int n, int flag) {
    return ReqL2QuotesForIndexes(list, n, flag);
  };
  p.ReqDsQuotes = [](const ds_key10* items, int n) { return g_HqProtocol ? g_HqProtocol->ReqDsQuotes(items, n) : 0; };
  p.ParseDsQuotes = [](ds_key10* out, int max) { return g_HqProtocol ? g_HqProtocol->ParseDsQuotes(out, max) : 0; };
  p.ReqDsServerInfo = [] { return g_HqProtocol ? g_HqProtocol->ReqDsServerInfo() : 0; };
  p.ParseDsServerInfo = [] { return g_HqProtocol ? g_HqProtocol->ParseDsServerInfo(nullptr) : 0; };
  // Inverts the result: a nonzero LoadDsCaches gives 0, so no reconnect is started for the tables.
  p.DsTablesOutOfDate = [] { return LoadDsCaches() ? 0 : 1; };
  p.ReqDsLogin = [](const char* name, const char* password) {
    return g_HqProtocol ? g_HqProtocol->ReqDsLogin(name, password) : 0;
  };
  p.ParseDsLogin = [] {
    char message[256];
    return g_HqProtocol ? g_HqProtocol->ParseDsLogin(message, sizeof message) : 0;
  };
  g_FrameProtocol = std::move(p);
}

namespace {
// Must stay below g_FrameProtocol: within one source file globals are constructed in order, and
// this constructor assigns to that table.
struct InitProtocol {
  InitProtocol() { ResetFrameProtocol(); }
} g_initProtocol;
}  // namespace

// Capacity has to fall with the pointer, because ReserveMonitorEvents judges by capacity alone and
// would otherwise report room without an array.
void ResetMonitorEvents() {
  g_MonitorEvents.reset();
  g_MonitorEventCount = 0;
  g_MonitorEventCapacity = 0;
  g_MonitorNextPos[0] = g_MonitorNextPos[1] = -1;
}

// With count 200, capacity 1100 and extra 950, need is 1150, so the new capacity becomes 2150. The
// count stays 200 until the caller has written its records.
bool ReserveMonitorEvents(int extra) {
  if (extra < 0) return false;
  const long long need = (long long)g_MonitorEventCount + extra;
  if (need <= g_MonitorEventCapacity) return true;
  const long long cap = need + 1000;
  // Keeps the byte size within a signed 32-bit range, which also makes the later narrowing of cap
  // lossless.
  if (cap > 0x7FFFFFFF / (long long)sizeof(monitor_event)) return false;
  std::unique_ptr<monitor_event[]> grown(new (std::nothrow) monitor_event[(size_t)cap]);
  if (!grown) return false;
  std::memset(grown.get(), 0, (size_t)cap * sizeof(monitor_event));
  if (g_MonitorEventCount > 0)
    std::memcpy(grown.get(), g_MonitorEvents.get(), (size_t)g_MonitorEventCount * sizeof(monitor_event));
  // Frees the old array, so pointers into the store taken before this call are dangling
  // afterwards.
  g_MonitorEvents = std::move(grown);
  g_MonitorEventCapacity = (std::int32_t)cap;
  return true;
}
