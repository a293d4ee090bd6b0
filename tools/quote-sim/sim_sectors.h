// The server's sector files: block.dat (the concept sectors and "含H股", the
// A shares with a Hong Kong share) and relation.dat (each such A share with
// its H share of the Hong Kong main board, each warrant with its share),
// both made from the simulated market so every member is a listed security.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/quote-sim/sim_market.h"

// An A share of Shanghai and its H share in the extended market "KH".
struct SimAhPair {
  const char* aCode;
  const char* aName;   // UTF-8
  const char* hCode;
  double aClose;       // the previous closes the day starts from: yuan
  double hClose;       // and Hong Kong dollars, the A share at a premium as on the market
};
// The pairs the simulator knows; their H shares are stocks of the extended
// market "KH" of every seed (sim_ds_market.cpp).
const std::vector<SimAhPair>& SimAhPairs();
// The market id of the Hong Kong main board, "KH", in the extended market list.
constexpr int kSimKhMarket = 31;

// Gives the A shares of the pairs a place in a Shanghai list that does not
// reach their codes: the last stocks before the closing fund, not one whose
// name is a well-known stock's (isKnown), take their codes and names; their
// previous closes become the pairs' (a listed one's too). Lists of fewer
// than 50 stocks stay as they are. Called while the list is built.
void SimPlaceAhShares(std::vector<SimSecurity>& shanghai, const std::function<bool(const std::string&)>& isKnown);

// The concept sectors of block.dat: name (UTF-8) and its members, market
// digit and code, in stored order; every member is a stock of the market.
struct SimSector {
  std::string name;
  std::vector<const SimSecurity*> members;
};
std::vector<SimSector> SimSystemSectors(const SimMarket& market);

// hq_cache\block.dat as the server gives it: the key file with the sector
// count under "Block" and the sector records under "Block\Val".
std::string SimBlockDat(const SimMarket& market);
// hq_cache\relation.dat: one group per pair ("A股", "H股") and one per
// warrant ("权证", then its share "A股").
std::string SimRelationDat(const SimMarket& market);
// The bytes of a served file the sectors make ("block.dat", "relation.dat"),
// or empty for any other name.
std::string SimSectorServedFile(const SimMarket& market, const std::string& name);
