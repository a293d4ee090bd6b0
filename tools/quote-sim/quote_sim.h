// A quote master server on loopback with deterministic synthetic data: the
// securities of both exchanges with GBK names and previous closes, quotes on
// a seeded random walk, and the session answers of a login. It speaks the
// answer framing of the terminal (stuffed magic, zlib bodies above a size).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/quote-sim/sim_market.h"

class SimDayModel;

// A fault the server plays on its n-th answer (counted from 1 over all its
// connections), for the terminal's own tests:
//   cut       sends half of the answer, then hangs up
//   stall     waits `seconds` before sending it
//   flipZlib  sends it compressed with one byte of the zlib stream flipped
//   oversize  sends a frame longer than any answer buffer in front of it
//   junk      sends bytes that hold no answer magic in front of it
struct SimFault {
  enum Kind { cut, stall, flipZlib, oversize, junk } kind = cut;
  int answer = 1;
  int seconds = 0;
};
// Reads "cut:N", "stall:N:SECONDS", "flip-zlib:N", "oversize:N" or "junk:N";
// false on any other text.
bool ParseSimFault(const std::string& text, SimFault* out);

// What a request code must look like for the server to take it: the
// connection that carries it ('Q' quote, 'D' extended markets) and the length
// of its body: `head` bytes, or with item > 0 a 16-bit count n at head - 2
// followed by n items of `item` bytes (minItems <= n, n <= maxItems when
// that is set, never more than a request holds). gate: 'L' a login, taken before any login; 'N' also taken on a
// notice connection (header kind 0, mode 0, no login); 'P' a speed-test probe, taken only on a
// connection of its own (header mode 0, no login); 0 needs a login.
struct SimBodyRule {
  unsigned short code = 0;
  char link = 'Q';
  int head = 2;
  int item = 0;
  int minItems = 0;
  char gate = 0;
  int maxItems = 0;
  bool Accepts(const std::vector<unsigned char>& body) const;
};
// The table of request codes (tools/quote-sim/sim_request_rules.cpp).
std::vector<SimBodyRule> SimRequestRules();

struct SimOptions {
  int port = 0;                    // 0: the system picks one (see CQuoteSim::Port)
  std::uint32_t seed = 1;          // the synthetic market and its random walk
  int date = 0;                    // the clock's date YYYYMMDD (0 today); the day traded is the
                                   // last weekday on or before it (SimTradingDate)
  int szCount = 300;               // securities per exchange
  int shCount = 300;
  int listChunk = 150;             // security-list entries per answer
  std::size_t compressAbove = 512; // bodies longer than this go compressed
  unsigned char optionBits = 0;    // server-information option byte 58
  int refuseLogin = 0;             // answer the login with a refusal
  int refuseService = 0;           // answer the server information with its refusal byte alone
  int premium = 0;                 // the server information grants premium quotes (byte 59 bit 0)
  int hkRight = 0;                 // and the Hong Kong right, also alone (byte 59 bit 1)
  int upgradeMode = 0;             // the client-version answer's upgrade mode: 0 none, else version 5.67 is offered
  std::string serverLink;          // the server information's link (bytes 89-158, GBK); when not
                                   // empty its open-link flag (byte 67) is set
  std::vector<SimFault> faults;
  bool bytewise = false;           // send every answer one byte at a time
  int clockMinute = -1;            // the trading day's clock (minutes after midnight); -1 the wall clock
  bool clockRuns = false;          // the clock moves on from clockMinute as time passes
  bool dayQuotes = false;          // the quote answers follow the trading day too (else a random walk)
  std::string filesDir;            // server files come from this folder (missing ones have size 0);
                                   // empty: synthetic files for every name
  std::string tendName = "tend_std";   // prefix of the server page files in the information archive
  std::int32_t probeLoad = 30;     // the probe answer: the server's load and capacity
  std::int32_t probeCapacity = 100;
  int probeDelayMs = 0;            // a pause before the probe answer
  // The connections this server takes: 0 both, 'Q' the quote connection
  // only, 'D' the extended-market connection only (the second server).
  char serves = 0;
  int dsCodeCount = 120;           // records of the extended-market code table
  std::int32_t dsTableVersion = 1; // the code and time versions of the server record
  int dsRefuseLogin = 0;           // refuse the extended-market login
  std::string dsLoginKey = "VORTEX58274916_MNQLB";   // the login block's key
  std::vector<SimMove> moves;      // scripted quote moves (SimMove)
  int warrants = 0;                // Shanghai warrants 580001.. after the other securities
  bool traceRequests = false;      // one line on standard error per request read, with the
                                   // wall-clock time in microseconds (start-up timing)
};

// One request as the server read it.
struct SimRequest {
  unsigned short code = 0;
  unsigned short reqId = 0;
  unsigned short tag = 0;
  unsigned char kind = 0;
  unsigned char mode = 0;
  std::vector<unsigned char> body;   // the whole body, code first
  // Little-endian reads of the body that yield 0 past its end.
  int U8(std::size_t off) const { return off < body.size() ? body[off] : 0; }
  int U16(std::size_t off) const { return U8(off) | (U8(off + 1) << 8); }
  std::int32_t I32(std::size_t off) const {
    return (std::int32_t)((unsigned)U16(off) | ((unsigned)U16(off + 2) << 16));
  }
};

// The answers to one request: each body becomes one frame (status 2 on all
// but the last when more is set by the handler).
struct SimReply {
  std::vector<std::vector<unsigned char>> bodies;
  bool moreThanOne = false;
  bool corruptCompressed = false;   // send the body as a broken zlib stream
  bool opensSession = false;        // a login handler accepted the login
  bool hangUp = false;              // the request asks beyond what the server holds
  void Add(std::vector<unsigned char> b) { bodies.push_back(std::move(b)); }
};

class CQuoteSim;
// A request-code handler: fills reply; false leaves the request unanswered.
using SimHandler = std::function<bool(CQuoteSim& sim, const SimRequest& req, SimReply& reply)>;

// A listening TCP socket on the loopback address (port 0: a free one, told
// through *boundPort); -1 when it cannot be made.
int SimListenLoopback(int port, int* boundPort);

class CQuoteSim {
public:
  explicit CQuoteSim(const SimOptions& options);
  ~CQuoteSim();
  CQuoteSim(const CQuoteSim&) = delete;
  CQuoteSim& operator=(const CQuoteSim&) = delete;

  // Binds 127.0.0.1 and starts accepting on a thread of its own. False when
  // the port cannot be bound.
  bool Start();
  void Stop();
  int Port() const { return m_port; }

  // The request-code table: later codes add their handlers here.
  void SetHandler(unsigned short code, SimHandler handler);
  // Plays a fault on the answer `after` answers from now (1: the next one).
  // Any thread.
  void AddFault(SimFault fault, int after = 1);
  // Adds or replaces the body rule of a code (a test's own codes).
  void SetRule(const SimBodyRule& rule) { m_rules[rule.code] = rule; }
  const SimBodyRule* Rule(unsigned short code) const;

  SimMarket& Market() { return *m_market; }
  // The simulated trading day (its date and clock); any thread, as the handlers.
  SimDayModel& Day() { return *m_day; }
  const SimMarket& Market() const { return *m_market; }
  const SimOptions& Options() const { return m_options; }
  // Requests answered so far, by code (any thread).
  int RequestCount(unsigned short code) const;

  // The frames the server would send for one reply (also used to record
  // answer streams for the fuzz corpus and the benchmarks).
  std::vector<unsigned char> Frames(const SimRequest& req, const SimReply& reply) const;
  // Answers one request as the server would; false when no handler takes it.
  bool Answer(const SimRequest& req, SimReply* reply);

private:
  void Serve(int fd);
  bool SendAnswer(int fd, const SimRequest& req, const SimReply& reply);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  SimOptions m_options;
  std::unique_ptr<SimMarket> m_market;
  std::shared_ptr<SimDayModel> m_day;
  std::map<unsigned short, SimHandler> m_handlers;
  std::map<unsigned short, SimBodyRule> m_rules;
  int m_port = 0;
};

// The handlers of each family, registered by the constructor.
void RegisterSessionHandlers(CQuoteSim& sim);
void RegisterListHandlers(CQuoteSim& sim);
void RegisterQuoteHandlers(CQuoteSim& sim);
void RegisterIncrementalHandlers(CQuoteSim& sim);   // 1318, 1349, 1319
void RegisterGridHandlers(CQuoteSim& sim);          // 1315, 1342, 1316, 1341
void RegisterProbeHandlers(CQuoteSim& sim);         // 21, 9301
// The series, premium, ranking, monitor and popularity codes (sim_series.h).
std::shared_ptr<class SimDayModel> RegisterDayHandlers(CQuoteSim& sim);
// The comprehensive ranking lists (1205, 1343, 9225; sim_rankings.cpp), over
// the day model: registered after the day handlers.
void RegisterRankingHandlers(CQuoteSim& sim, const std::shared_ptr<class SimDayModel>& model);
// The extended markets (tools/quote-sim/sim_ds.h).
void RegisterDsHandlers(CQuoteSim& sim, const std::shared_ptr<class SimDayModel>& model);
// The premium order queues and the cancellation and order rankings
// (sim_premium_queue.cpp; 1319, 1370-1372).
void RegisterPremiumQueueHandlers(CQuoteSim& sim);
// The single orders waiting at the best bid (side 0) or ask (1) of the
// security's book, head first; they add up to the level's volume.
std::vector<int> SimOrderQueue(const SimSecurity& s, int side);
// The premium deeper book: the volume of level 6 + k of a side (0 bid, 1
// ask), and the totals of all ten levels of each side (sim_incremental.cpp).
double SimDeepVolume(const SimSecurity& s, int side, int k);
void SimBookTotals(const SimSecurity& s, double* bid, double* ask);
// One list of a ranking answer (code 1370, 1371 or 1372; upper 1 the sell
// side): at most ten stocks of the market, largest first; volumes in shares.
struct SimRankEntry {
  std::string code;
  double first = 0;    // the volume ranked
  double second = 0;   // the order price (1371) or the traded volume (1370)
};
std::vector<SimRankEntry> SimRankList(const SimMarket& market, int listMarket, int code, int upper);
