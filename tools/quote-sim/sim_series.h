// The simulator's answers of the series requests (trends, sub-pane series,
// ticks, price levels, book snapshots, bars) and of the premium, ranking,
// monitor and popularity requests, all from the simulated trading day.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/quote-sim/sim_day.h"

class CQuoteSim;

// Registers the handlers of both families over one day model (seed, date
// and clock of the simulator's options) and returns that model.
std::shared_ptr<SimDayModel> RegisterDayHandlers(CQuoteSim& sim);
void RegisterSeriesHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
void RegisterPremiumHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
// The detailed bid/ask answers: one book snapshot per trade of the day (sim_bidask.cpp).
void RegisterBidAskHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
// The tick-by-tick trades and the dragon-tiger figures of the day (sim_premium_ticks.cpp), over the above.
void RegisterPremiumTickHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
// The size class of a trade (lots): 2 big, 1 medium, 0 small.
int SimOrderSize(std::int32_t volume);
// Announcements, F10, server files and the after-hours downloads (sim_texts.cpp).
void RegisterTextHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
// 714 (kind 5), 702, 710, 706 from the information archive (sim_news.cpp).
void RegisterNewsHandlers(CQuoteSim& sim);

// The fast order-book feed of the warrant order-book windows (sim_warrant.cpp; 1396).
void RegisterWarrantHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
// The main-force statistics of trades (sim_trajectory.cpp): active buys and
// sells (lots, side 0 bought at the ask), the big trades (200 lots and more)
// by class (0 below 280 lots, 1 from 280) and side, their counts.
struct SimMainForce {
  std::int64_t active[2] = {};
  std::int64_t volume[2][2] = {};
  std::int64_t trades[2][2] = {};
  std::int64_t total = 0, count = 0;
};
SimMainForce SimMainForceOf(const SimTick* ticks, int n);
// The 52-byte premium brief record of the security's first n trades
// (request 1390): the big trades, the trades of each side and the day's
// orders of each side, which leave the book's totals waiting.
std::vector<unsigned char> SimBriefRecord(const SimSecurity& s, const SimTick* ticks, int n, std::uint32_t stamp);
// The 126-byte premium statistics record of the trades so far (request 1395).
std::vector<unsigned char> SimStatRecord(const SimMainForce& m);
// The 96-byte stored day statistics of one security's day: from the day's
// trades when it has them, else from its bar.
std::vector<unsigned char> SimDayStatRecord(const SimSecurity& s, const SimBar& bar, const SimTradingDay* day);
// 1395 and 4043 over the day model.
void RegisterTrajectoryHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);

// The monitor event the simulator reports at a position (32 bytes).
void SimMonitorEvent(const SimMarket& market, int kind, int position, unsigned char out[32]);

// The main-force events of the day (sim_bigorder.cpp): feed 0 the big trades
// (kind 3), feed 1 the minute events (kinds 4-7, 10, 11), oldest first.
struct SimBigOrderEvent {
  const SimSecurity* sec = nullptr;
  int minuteIndex = 0;     // 0 .. 239: sent once the clock passed it
  int second = 0;          // second of the day
  int kind = 0, side = 0;
  float first = 0;         // price (yuan) or the move's fraction / ratio
  float second2 = 0;       // shares traded (kind 3)
  std::int32_t lots = 0;   // lots traded (kind 3)
};
std::vector<SimBigOrderEvent> SimBigOrderEvents(const SimMarket& market, SimDayModel& model, int feed);
// The 32-byte record of an event at a position of its feed.
void SimBigOrderRecord(const SimBigOrderEvent& e, int position, unsigned char out[32]);
// 1379 and 4055 over the day's events; registered after the premium handlers.
void RegisterBigOrderHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model);
