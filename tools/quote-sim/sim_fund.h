// jjbase.zip: the fund base package of the data update, with the funds
// (jjbase.dat) and their main holdings (jjhold.dat), both enciphered, made
// from the simulated market so the fund analysis view has funds to list.
#pragma once
#include <string>

class SimMarket;

// Open-end, closed-end and money-market funds dated on the trading day; the
// holdings are stocks of both markets (the first closed-end fund carries
// the market's own listed fund code when there is one, so it opens), with
// one holding of a code no market knows.
std::string SimFundArchive(const SimMarket& market, int tradingDate);
// The two files' records as they are before enciphering.
void SimFundRecords(const SimMarket& market, int tradingDate, std::string* base, std::string* hold);
