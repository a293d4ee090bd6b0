// The server pages the simulator offers: the trend-navigation group
// configuration (tend_std.cfg) and its page files (grid pages .dat, a text
// page .tat) built from the simulated market, packed with the information
// archive zhb.zip that the after-login update fetches and unpacks into
// hq_cache. Texts are GBK, as the terminal reads them from disk.
#pragma once
#include <string>
#include <utility>
#include <vector>

class SimMarket;

// tend_std.cfg: groups 涨幅排行 (a grid page of three sub-pages), 市场评论 (a
// text page) and, under the parent 专题, 资金流向 (two sub-pages) and 机构评级
// (one sub-page without a code column).
std::string SimGroupConfig();
// The page files by name (<prefix>01.dat, <prefix>02.tat, ...): the grid
// pages rank the market's stocks by its quotes as they are now (涨幅 by the
// change, 成交 by the volume, 资金流向 by the net bought volume) and carry
// their change and volume, so a page agrees with every quote of the day;
// the prefix is the trend-navigation name of the terminal's edition
// ("tend_std" by default).
std::vector<std::pair<std::string, std::string>> SimPageFiles(const SimMarket& market,
                                                                const std::string& prefix = "tend_std");
// A zip archive of stored entries (names and bytes).
std::string SimZipArchive(const std::vector<std::pair<std::string, std::string>>& files);
// zhb.zip: the group configuration (as tend_std.cfg, the name the terminal
// takes it from) and the page files of the prefix.
std::string SimInfoArchive(const SimMarket& market, const std::string& prefix = "tend_std");
// jgdata.zip: the institutions' ratings, names and diagnoses of the first
// stocks of each market, dated on and before the trading day.
std::string SimRatingArchive(const SimMarket& market, int tradingDate);
