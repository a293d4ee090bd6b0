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

struct SimOptions {
  int port = 0;                    // 0: the system picks one (see CQuoteSim::Port)
  std::uint32_t seed = 1;          // the synthetic market and its random walk
  int date = 0;                    // trading date YYYYMMDD; 0 = today
  int szCount = 300;               // securities per exchange
  int shCount = 300;
  int listChunk = 150;             // security-list entries per answer
  std::size_t compressAbove = 512; // bodies longer than this go compressed
  unsigned char optionBits = 0;    // server-information option byte 58
  int refuseLogin = 0;             // answer the login with a refusal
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
  void Add(std::vector<unsigned char> b) { bodies.push_back(std::move(b)); }
};

class CQuoteSim;
// A request-code handler: fills reply; false leaves the request unanswered.
using SimHandler = std::function<bool(CQuoteSim& sim, const SimRequest& req, SimReply& reply)>;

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

  SimMarket& Market() { return *m_market; }
  const SimOptions& Options() const { return m_options; }
  // Requests answered so far, by code (any thread).
  int RequestCount(unsigned short code) const;

  // The frames the server would send for one reply (also used to record
  // answer streams for the fuzz corpus and the benchmarks).
  std::vector<unsigned char> Frames(const SimRequest& req, const SimReply& reply) const;
  // Answers one request as the server would; false when no handler takes it.
  bool Answer(const SimRequest& req, SimReply* reply);

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  SimOptions m_options;
  std::unique_ptr<SimMarket> m_market;
  std::map<unsigned short, SimHandler> m_handlers;
  int m_port = 0;
};

// The handlers of each family, registered by the constructor.
void RegisterSessionHandlers(CQuoteSim& sim);
void RegisterListHandlers(CQuoteSim& sim);
void RegisterQuoteHandlers(CQuoteSim& sim);
void RegisterIncrementalHandlers(CQuoteSim& sim);   // 1318, 1349, 1319
void RegisterGridHandlers(CQuoteSim& sim);          // 1315, 1342, 1316, 1341
