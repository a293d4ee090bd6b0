// The frame's protocol entries and the stores of its own answers.
#include "shell/frame_protocol.h"

#include <cstring>
#include <new>

#include "data/stock_table.h"
#include "net/services/server_state.h"

FrameProtocol g_FrameProtocol;
std::atomic<int> g_DsIdleCounter{0};
quote_entry g_StatusIndexQuotes[kStatusIndexQuotes];
int g_StatusIndexQuoteCount = 0;
std::int16_t g_L2Changed[50];
std::unique_ptr<monitor_event[]> g_MonitorEvents;
std::int32_t g_MonitorEventCount = 0;
std::int32_t g_MonitorEventCapacity = 0;
std::int32_t g_MonitorNextPos[2] = {-1, -1};

namespace {

constexpr unsigned short kCodeStockQuotes = 1313, kCodeStockQuotesEtf = 1329;

// The quote-list request: code, 16-bit count, 7-byte items.
int SendStockQuotes(const stock_key7* items, int n) {
  if (!g_HqProtocol || !items || n <= 0) return 0;
  if (n > 400) n = 400;   // 4 + 7n stays inside one request slot
  unsigned char body[4 + 7 * 400];
  const unsigned short code = g_EtfFeature ? kCodeStockQuotesEtf : kCodeStockQuotes;
  StoreU16(body, code);
  StoreU16(body + 2, (unsigned short)n);
  std::memcpy(body + 4, items, (size_t)n * sizeof(stock_key7));
  return g_HqProtocol->SendBody(body, 4 + 7 * n, code);
}

// The quote-list answer: 16-bit count at byte 2, packed entries from byte 4;
// each known security's quote goes into the securities table.
int ReadStockQuotes(quote_entry* out, int max) {
  if (!out || max <= 0) return 0;
  const int len = g_HqAnswerHeader.unpacked_len;
  if (len < 4) return 0;
  int n = LoadU16(g_HqAnswerBuf + 2);
  if (n > max) n = max;
  short pos = 4;
  int read = 0;
  for (int i = 0; i < n && pos < len; ++i) {
    std::memset(&out[i], 0, sizeof out[i]);
    if (!DecodeQuoteEntry(g_HqAnswerBuf, len, &out[i], &pos, 1, g_EtfFeature)) break;
    ++read;
    if (!g_StockTable) continue;
    char code[7] = {};
    std::memcpy(code, out[i].code, 6);
    security_record* s = g_StockTable->FindStock(code, out[i].market);
    if (s) g_StockTable->SetQuote(out[i].market, s->position, &out[i].quote, &out[i].aux);
  }
  return read;
}

}  // namespace

void ResetFrameProtocol() {
  FrameProtocol p;
  p.ReqStockQuotes = SendStockQuotes;
  p.ParseStockQuotes = ReadStockQuotes;
  p.ReqNoticeSerial = [] { return g_HqProtocol ? g_HqProtocol->ReqNoticeSerial() : 0; };
  p.CheckNoticeSerial = [](int* a, int* b) { return g_HqProtocol ? g_HqProtocol->CheckNoticeSerial(a, b) : 0; };
  p.ReqUrgentNotice = [](const char* id) { return g_HqProtocol ? g_HqProtocol->ReqUrgentNotice(id) : 0; };
  p.SaveUrgentNotice = [] { return g_HqProtocol ? g_HqProtocol->SaveUrgentNotice() : 0; };
  // Not offered by the protocol object of this build: nothing is sent or read.
  p.ReqGridQuotes = [](const stock_key7*, int) { return 0; };
  p.ParseGridQuotes = [](grid_quote_entry*, int) { return 0; };
  p.ReqMonitorEvents = [](int, int, int) { return 0; };
  p.ReqMonitorEventsBasic = [](int) { return 0; };
  p.ParseMonitorEvents = [](monitor_event*, int) { return 0; };
  p.ParseMonitorEventsBasic = [](unsigned char*, int, int*) { return 0; };
  p.ParseL2Quotes = [](int, std::int16_t*, int) { return 0; };
  p.ReqL2QuotesForIndexes = [](const std::int16_t*, int, int) { return 0; };
  p.ReqDsQuotes = [](const ds_key10*, int) { return 0; };
  p.ParseDsQuotes = [](ds_key10*, int) { return 0; };
  p.ReqDsServerInfo = [] { return 0; };
  p.ParseDsServerInfo = [] { return 0; };
  p.DsTablesOutOfDate = [] { return 0; };
  p.ReqDsLogin = [](const char*, const char*) { return 0; };
  p.ParseDsLogin = [] { return 0; };
  g_FrameProtocol = std::move(p);
}

namespace {
struct InitProtocol {
  InitProtocol() { ResetFrameProtocol(); }
} g_initProtocol;
}  // namespace

void ResetMonitorEvents() {
  g_MonitorEvents.reset();
  g_MonitorEventCount = 0;
  g_MonitorEventCapacity = 0;
  g_MonitorNextPos[0] = g_MonitorNextPos[1] = -1;
}

bool ReserveMonitorEvents(int extra) {
  if (extra < 0) return false;
  const long long need = (long long)g_MonitorEventCount + extra;
  if (need <= g_MonitorEventCapacity) return true;
  const long long cap = need + 1000;
  if (cap > 0x7FFFFFFF / (long long)sizeof(monitor_event)) return false;
  std::unique_ptr<monitor_event[]> grown(new (std::nothrow) monitor_event[(size_t)cap]);
  if (!grown) return false;
  std::memset(grown.get(), 0, (size_t)cap * sizeof(monitor_event));
  if (g_MonitorEventCount > 0)
    std::memcpy(grown.get(), g_MonitorEvents.get(), (size_t)g_MonitorEventCount * sizeof(monitor_event));
  g_MonitorEvents = std::move(grown);
  g_MonitorEventCapacity = (std::int32_t)cap;
  return true;
}
