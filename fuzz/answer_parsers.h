// The answer readers of the series, premium, text and F10 answers and of the
// extended-market server as the fuzzers and the corpus replay test drive
// them: the bytes are the answer body in g_HqAnswerBuf and g_DsAnswerBuf
// (each reader gets it afresh), every reader runs with arrays of the sizes
// its callers give. Any bytes in, no crash, no read or write out of bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "fuzz/fuzz_entries.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"

namespace fuzz {

// Feeds one byte string as the answer body to a long run of protocol readers, first those that
// take a security, then the market-wide ones, the texts and the extended-market ones. The answer
// lambda rebuilds both global buffers and headers before each reader, so what one reader does to
// them cannot reach the next. Results are not checked; a run passes when no reader crashes. The
// globals and the static arrays make the function unfit for concurrent calls.
inline void RunSeriesAnswers(const std::uint8_t* data, std::size_t size) {
  const ReaderWorld& world = ReaderWorld::Get();
  // The clamp keeps the copy inside g_HqAnswerBuf. The same n goes to g_DsAnswerBuf, so that
  // buffer must not be the smaller one.
  const std::size_t n = std::min<std::size_t>(size, HQ_ANSWER_BUF_SIZE);
  auto answer = [&] {
    // Clearing the whole buffer removes the tail of a longer earlier input, so bytes past n read
    // as zero. The sizeof works only while both buffers are true arrays, not pointers.
    std::memset(g_HqAnswerBuf, 0, sizeof g_HqAnswerBuf);
    std::memset(g_DsAnswerBuf, 0, sizeof g_DsAnswerBuf);
    // An empty input may come with a null data pointer, which memcpy must not get even for 0
    // bytes.
    if (n) {
      std::memcpy(g_HqAnswerBuf, data, n);
      std::memcpy(g_DsAnswerBuf, data, n);
    }
    g_HqAnswerHeader = hq_answer_header{};
    g_HqAnswerHeader.unpacked_len = (std::uint16_t)n;
    g_DsAnswerHeader = hq_answer_header{};
    g_DsAnswerHeader.unpacked_len = (std::uint16_t)n;
  };
  g_Online = 1;
  SetAnswerKeys();
  CHqProtocol p;
  security_record local{};
  const security_record* one = world.Stock(0, "000001");
  const security_record* fund = world.Stock(1, "510050");
  const security_record* index = world.Stock(0, "399001");
  // Static storage keeps these large arrays off the stack; their contents survive from one input
  // to the next. Each size is repeated as a literal or constant in the calls below, so change both
  // together.
  static trend_point points[kTrendBlockMinutes + 16];
  static tick_record ticks[2000];
  static price_level levels[1000];
  static book_snapshot books[200];
  static bar_record bars[800];
  static tick_by_tick_record tbt[2000];
  static minute_flow_record flows[kTrendBlockMinutes];
  static minute_order_record orders[kTrendBlockMinutes];
  static auction_record auctions[100];
  static float ratios[kTrendBlockMinutes];
  static ranking_block ranks[9];
  static quote_record quote;
  // value is never reset between readers, so each one that takes it finds what an earlier one left
  // there.
  int value = 0;
  short count = 0, sv = 0;
  for (const security_record* s : {one, fund, index}) {
    if (!s) continue;
    // ParseMarketStats takes a writable record, so it gets this copy and the shared world's record
    // stays unchanged.
    local = *s;
    answer();
    p.ParseTrend(s, points, &quote, kTrendBlockMinutes);
    answer();
    p.ParseHistoryTrend(s, points, &value, 20200101, kTrendBlockMinutes);
    answer();
    // count goes in as the capacity of the array and the reader can overwrite it through the
    // pointer, so it is set again before each such call.
    count = kTrendBlockMinutes;
    p.ParseVolumeRatio(s, &count, ratios);
    answer();
    p.ParseTicks(s, ticks, 2000, 0);
    answer();
    p.ParseHistoryTicks(s, ticks, 2000, &value);
    answer();
    p.ParsePriceVolume(s, levels, 1000);
    answer();
    p.ParsePriceVolumeOfDay(s, levels, 1000, &value);
    answer();
    p.ParseBidAskDetail(s, books, 200);
    answer();
    p.ParseBidAskDetailOfDay(s, books, 200, &sv);
    // The same body is read under five period codes, up to 15 ParseBars runs per input with all
    // three securities present.
    for (int period : {0, 4, 5, 6, 10}) {
      answer();
      p.ParseBars(s, bars, period, 0, 800);
    }
    answer();
    p.ParseTickByTick(s, &value);
    answer();
    p.ParseTickByTickMore(s, tbt, 2000, &value);
    answer();
    p.ParseMarketStats(&local);
    answer();
    p.ParseDayData(s);
    answer();
    p.ParseDsBars(s, bars, 800, 4, 0x8000);
  }
  answer();
  p.ParseBuySellForce(kTrendBlockMinutes, points);
  answer();
  count = 100;
  p.ParseAuction(&count, auctions);
  answer();
  count = kTrendBlockMinutes;
  p.ParseTotalBidAsk(&count, flows);
  answer();
  count = kTrendBlockMinutes;
  p.ParseOrderFlow(&count, flows);
  answer();
  count = kTrendBlockMinutes;
  p.ParseBigOrderCause(&count, orders);
  answer();
  count = kTrendBlockMinutes;
  p.ParseActiveTrades(&count, orders);
  answer();
  // No capacity is passed here, so what the reader writes has to fit in the kTrendBlockMinutes
  // entries of orders.
  p.GetLhkpData(orders);
  static short numbers[400];
  for (int brief : {0, 1}) {
    answer();
    p.ParseL2Quotes(brief, numbers, 400);
  }
  answer();
  p.ParseRanking(ranks, 9);
  // The ranking readers get bare pointers without a length; these array sizes are the only room
  // they have.
  static unsigned char order[kOrderRankingSize], cancel[kCancelRankingSize], cancel2[kCancelRanking2Size];
  static unsigned char ind1[120], ind2[500];
  float total = 0;
  answer();
  p.ParseOrderRanking(order);
  answer();
  p.ParseCancelRanking(cancel);
  answer();
  p.ParseCancelRanking2(cancel2);
  answer();
  p.ParseIndustryRanking(&total, ind1, ind2);
  // 3200 bytes, 32 for each of the 100 events the calls below allow.
  static unsigned char events[100 * 32];
  answer();
  // A null destination with capacity 0 checks that the reader writes nothing when there is no
  // room.
  p.ParseMonitorEvents(nullptr, 0);
  answer();
  p.ParseMonitorEvents(events, 100);
  int next = 0;
  answer();
  p.ParseMonitorEventsBasic(events, 100, &next);
  online_count_answer online{};
  answer();
  p.ParseOnlineCount(&online);

  // Texts and F10.
  char status[4], text[64], big[4096];
  answer();
  p.GetAnswerFlagText(status, text);
  answer();
  p.GetAnswerText(big, sizeof big);
  answer();
  // A limit of 3 bytes forces the cut-off path for nearly any text, beside the roomy 4096-byte
  // call above.
  p.GetAnswerText(text, 3);
  answer();
  p.GetAnswerTextAfterDword(big, sizeof big);
  answer();
  p.ParseF10Titles();
  answer();
  p.ParseF10Index();
  static char f10[30721];
  answer();
  p.GetF10SearchText(f10, sizeof f10);
  short kind = 0;
  int length = 0;
  answer();
  p.ParseDayStats(&kind, &value, &length, big, sizeof big);
  answer();
  p.ParseDownloadList();

  // The extended-market server.
  answer();
  p.ParseDsLogin(big, sizeof big);
  ds_server_info info{};
  answer();
  p.ParseDsServerInfo(&info);
  answer();
  p.ParseDsMarkets();
  static ds_code_record codes[200];
  static ds_time_record times[200];
  answer();
  p.ParseDsCodes(codes, 200);
  answer();
  p.ParseDsTimes(times, 200);
  ds_quote_record dsq{};
  answer();
  p.ParseDsQuote(&quote, &dsq);
  static ds_key10 keys[200];
  answer();
  p.ParseDsQuotes(keys, 200);
  answer();
  p.ParseDsTicks(ticks, 2000);
  short a = 0;
  answer();
  p.ParseDsTickChart(ticks, 2000, &a, &value);
  answer();
  p.ParseDsTrend(points, kTrendBlockMinutes);
  answer();
  p.ParseDsHistoryTrend(points, kTrendBlockMinutes, &sv);
  answer();
  p.ParseDsPriceVolume(levels, 1000);
  static ds_broker_item q1[200], q2[200];
  answer();
  // The one capacity of 200 applies to both queues, so q1 and q2 must stay the same length.
  p.ParseDsBrokerQueue(q1, q2, 200);
  static unsigned char track[200 * 18];
  answer();
  p.ParseDsBrokerTrack(track, 200);
  answer();
  p.ParseDsF10Titles();
  answer();
  p.ParseDsF10Search(big, sizeof big);
  answer();
  p.ParseDsRanking(ranks, 9);
  answer();
  p.ParseDsFileInfo(status, text);
  static unsigned char chunk[30000];
  int have = 0;
  answer();
  // have starts at 0 for each input, while value still carries an earlier reader's result.
  p.ParseDsFileChunk(chunk, sizeof chunk, &have, &value);
  std::vector<ds_info_entry> items;
  answer();
  p.ParseDsInfoList(&items, 100);
  std::int32_t v32 = 0;
  answer();
  p.ParseDsInfoText(big, sizeof big, &v32);
}

}  // namespace fuzz
