// Request codes and answer shapes of the series, premium, monitor and
// popularity requests of CHqProtocol (net/hq_protocol.h declares the builders
// and readers).
#pragma once
#include <cstdint>
#include <string>

#include "data/bar_record.h"
#include "net/series_records.h"

struct trading_sessions;

enum HqSeriesCode : unsigned short {
  HQ_RANKING = 1205, HQ_RANKING_WIDE = 1343, HQ_MARKET_STATS = 1322,
  HQ_L2_BRIEF = 1390, HQ_L2_STAT = 1395,
  HQ_TREND = 1309, HQ_TREND_ETF = 1326, HQ_HISTORY_TREND = 4020, HQ_HISTORY_TREND_ETF = 4036,
  HQ_BUY_SELL_FORCE = 1307, HQ_VOLUME_RATIO = 1308, HQ_AUCTION = 1385, HQ_TOTAL_BID_ASK = 1380,
  HQ_ORDER_FLOW = 1381, HQ_BIG_ORDER_CAUSE = 1392, HQ_ACTIVE_TRADES = 1393, HQ_LHKP = 1394,
  HQ_TICKS = 1327, HQ_TICKS_ALT = 4037, HQ_HISTORY_TICKS = 4021, HQ_HISTORY_TICKS_ETF = 4038,
  HQ_PRICE_VOLUME = 1306, HQ_PRICE_VOLUME_OF_DAY = 4024, HQ_BID_ASK_DETAIL = 4013,
  HQ_BID_ASK_DETAIL_OF_DAY = 4023, HQ_BARS_EXTERNAL = 1323, HQ_BARS = 1324, HQ_BARS_ETF = 1325,
  HQ_TICK_BY_TICK = 1360, HQ_TICK_BY_TICK_FORWARD = 1361, HQ_TICK_BY_TICK_BACK = 1362,
  HQ_ORDER_RANKING = 1370, HQ_CANCEL_RANKING = 1371, HQ_CANCEL_RANKING2 = 1372, HQ_INDUSTRY_RANKING = 1373,
  HQ_MONITOR_EVENTS = 1379, HQ_MONITOR_EVENTS_BASIC = 4055, HQ_ONLINE_COUNT = 4051,
};

inline constexpr int kOrderRankingSize = 280;
inline constexpr int kCancelRankingSize = 320;
inline constexpr int kCancelRanking2Size = 200;
inline constexpr int kMonitorEventSize = 32;
inline constexpr int kMonitorEventBasicSize = 18;
inline constexpr int kMaxMonitorEvents = 100;   // per incremental answer
inline constexpr int kMaxAuctionRecords = 100;
inline constexpr int kRankingLists = 9;
inline constexpr int kRankingKept = 20;
inline constexpr int kPopularityLists = 4;
inline constexpr int kPopularityItems = 80;
inline constexpr int kTickCacheTicks = kTickBlockTicks;

// The popularity answer (code 4051) as the reader hands it over.
struct online_count_answer {
  std::int32_t values[3] = {};
  char server[22] = {};                              // terminated
  std::int16_t counts[kPopularityLists] = {};        // at most 80 each
  std::int16_t numbers[kPopularityLists][kPopularityItems] = {};   // stock numbers
  std::int32_t popularity[kPopularityLists][kPopularityItems] = {};
  std::string text;                                  // the closing text, GBK
};

// Set while the connection's debug mode (connect.cfg [Other] DebugMode) has
// edited a security's name: bar requests are then refused. UI thread.
extern int g_DebugNameEdited;

// Bars a bar request asks for at a time: the day chart's page, 140 x (1 + NetCondition).
int BarsPerRequest();
