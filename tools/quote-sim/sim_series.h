// The simulator's answers of the series requests (trends, sub-pane series,
// ticks, price levels, book snapshots, bars) and of the premium, ranking,
// monitor and popularity requests, all from the simulated trading day.
#pragma once
#include <cstdint>
#include <memory>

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

// The monitor event the simulator reports at a position (32 bytes).
void SimMonitorEvent(const SimMarket& market, int kind, int position, unsigned char out[32]);
