// The simulator's extended markets: a market list (ids from 12 up, and one
// old market below 12 that terminals must drop), a code table, trading
// times, quotes and series of their securities from the simulated trading
// day in each market's own sessions (Hong Kong 09:30-12:00 and 13:00-16:00),
// broker queues and the three data files of the Hong Kong market. The
// extended-market login is taken only when its block deciphers with the
// agreed key.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

class CQuoteSim;
class SimDayModel;

struct SimDsMarket {
  int id = 0;
  std::string longName;    // UTF-8
  std::string shortName;
  int decimals = 3;
  int columnKind = 0;      // the grid's column set for the market: 2 shares, 3 futures, 0 the main set
  SimSessions sessions;    // its trading times; its securities' days follow them
};

struct SimDsSecurity {
  SimSecurity sec;         // market = the extended market id; prices as the day model walks them
  int category = 1;
  int timeId = 0;          // index of the market's trading-time record
  bool extended = true;    // quotes carry the extended part
};

// The table of one seed: markets, then securities in the order of the code table.
class SimDsTables {
public:
  SimDsTables(std::uint32_t seed, int codeCount);
  const std::vector<SimDsMarket>& Markets() const { return m_markets; }
  const std::vector<SimDsSecurity>& Securities() const { return m_secs; }
  const SimDsSecurity* Find(int market, const std::string& code) const;
  // The 64-byte market, code and 26-byte time records as the server sends them.
  std::vector<unsigned char> MarketRecord(const SimDsMarket& m) const;
  std::vector<unsigned char> CodeRecord(const SimDsSecurity& s) const;
  std::vector<unsigned char> TimeRecord(int index) const;
  int TimeCount() const { return (int)m_markets.size(); }

private:
  std::vector<SimDsMarket> m_markets;
  std::vector<SimDsSecurity> m_secs;
};

// The names of the three data files the Hong Kong market offers.
extern const char* const kSimDsFiles[3];

void RegisterDsHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
