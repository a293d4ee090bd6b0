// Request codes and records of the extended-market server (the second
// connection): its quotes, broker queues, information items and the server
// record of its session answer. The server sends quotes, ticks, trend points
// and bars as raw records, not packed numbers.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/records.h"

enum DsRequestCode : unsigned short {
  DS_SERVER_INFO = 9200, DS_TIMES = 9203, DS_MARKETS = 9204, DS_CODES = 9205, DS_QUOTE = 9210, DS_QUOTES = 9211,
  DS_TICKS = 9212, DS_TREND = 9213, DS_BARS = 9215, DS_SORTED_PAGE = 9216, DS_PRICE_VOLUME = 9217,
  DS_BROKER_QUEUE = 9218, DS_HISTORY_TICKS = 9222, DS_HISTORY_TREND = 9223, DS_TICK_CHART = 9224,
  DS_RANKING = 9225, DS_LOGIN = 9300, DS_PROBE = 9301, DS_FILE_INFO = 9304, DS_FILE_CHUNK = 9305,
  DS_F10_TITLES = 9400, DS_F10_SEARCH = 9401, DS_INFO_LIST = 9414, DS_INFO_TEXT = 9415, DS_BROKER_TRACK = 9420,
};

inline constexpr int kDsCodeChars = 8;          // an extended code has at most 8 characters
inline constexpr int kDsLoginBlock = 80;        // the enciphered part of the login body
inline constexpr int kDsQuoteEntryShort = 160;  // market, code, quote
inline constexpr int kDsQuoteEntryLong = 300;   // ... and the extended part
inline constexpr int kDsTablePart = 500;        // code and time records asked for at a time
inline constexpr int kDsBrokerItemSize = 38;
inline constexpr int kDsBrokerTrackSize = 18;
inline constexpr int kDsInfoItemHead = 152;
// The login key agreed with the extended-market servers; connect.cfg [Other]
// DsLoginKey replaces it (CHqProtocol::SetDsLoginKey).
inline constexpr const char* kDsDefaultLoginKey = "VORTEX58274916_MNQLB";

#pragma pack(push, 1)
// An item of the extended-market quote requests: market byte and 9 code bytes.
struct ds_key10 {
  std::uint8_t market;
  char code[9];
};
// One broker-queue item (38 bytes), as sent.
struct ds_broker_item {
  std::uint8_t bytes[kDsBrokerItemSize];
};
// The server record of the session answer (32 bytes): its first 31 bytes are
// the table header of the server (ds_code_header: name, code and time
// versions, the record counts).
struct ds_server_info {
  ds_code_header head;          // +0
  std::uint8_t byte31;          // +31
};
// One information item (159 bytes) and its display text.
struct ds_info_item {
  std::uint8_t head[kDsInfoItemHead];   // +0 as sent: texts at 2 and 66, time value at 134
  std::int16_t textLength;              // +152
  char firstText;                       // +154 the first byte of the text
  std::uint8_t pad[4];
};
#pragma pack(pop)
static_assert(sizeof(ds_key10) == 10 && sizeof(ds_broker_item) == 38);
static_assert(sizeof(ds_server_info) == 32 && offsetof(ds_server_info, head.code_count) == 19);
static_assert(sizeof(ds_info_item) == 159);

// An information item with its display text: the time value, " - " and the text (GBK).
struct ds_info_entry {
  ds_info_item item{};
  std::string display;
  std::int32_t TimeValue() const;
  // The texts at bytes 2 (at most 63 characters) and 66 (at most 9).
  std::string Text1() const;
  std::string Text2() const;
};

// The header of the extended-market server now connected, taken from its
// server record (g_DsTableHeader), and the record itself.
extern ds_code_header g_DsTableHeader;
extern ds_server_info g_DsServerInfo;

// Ticks of the main frame's 20-second timer without an extended-market quote
// request; every quote-list and sorted-page builder resets it to 0.
extern std::atomic<int> g_DsIdleCounter;
