// The protocol object: the request builders and answer readers of the quote
// protocol, and the values that the session answers establish. The quote
// readers (net/quote_requests.cpp) store what they decode into g_StockTable.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/records.h"
#include "net/ds_records.h"
#include "net/hq_connection.h"
#include "net/quote_decoders.h"
#include "net/series_requests.h"
#include "net/text_requests.h"
#include "net/wire/answer_keys.h"

// Request codes of the session, list, financial, capital-change and quote requests.
enum HqRequestCode : unsigned short {
  HQ_MESSAGE_CONFIG = 2, HQ_NOTICE_SERIAL = 4, HQ_URGENT_NOTICE_OLD = 5, HQ_URGENT_NOTICE = 10,
  HQ_LOGIN = 12, HQ_SERVER_INFO = 13, HQ_CAPITAL_CHANGES = 15, HQ_FINANCE_DATA = 16, HQ_USER_LOGIN = 30,
  HQ_STOCK_QUOTE = 1311, HQ_STOCK_QUOTE_ETF = 1328, HQ_STOCK_QUOTES = 1313, HQ_STOCK_QUOTES_ETF = 1329,
  HQ_STOCK_COUNT = 1102, HQ_STOCK_LIST = 1104, HQ_CLIENT_VERSION = 4059, HQ_STATUS_MESSAGE = 4062,
  HQ_GRID_QUOTES = 1315, HQ_GRID_QUOTES_WIDE = 1342, HQ_SORTED_PAGE = 1316, HQ_SORTED_PAGE_WIDE = 1341,
  HQ_QUOTES_SINCE = 1318, HQ_QUOTES_SINCE_L2 = 1349, HQ_ORDER_QUEUE = 1319,
};
// The series, premium, monitor and popularity codes are in net/series_requests.h.

// Option bits and texts of the server-information answer, set at each login.
struct server_options {
  int online_popularity = 0;   // byte 58 bit 0
  int etf_quotes = 0;          // bit 3
  int wide_sorting = 0;        // bit 6
  int stamp_quotes = 0;        // bit 7
  int premium_granted = 0;     // byte 59 bit 0
  int hk_right_granted = 0;    // byte 59 bit 1: the Hong Kong right (letter "H") without a user check
  int f10_index = 0;           // byte 60 bit 0
  int command_switch = 0;      // byte 60 bit 1 (IsCommandUnavailable)
  int notice_serial = 0;       // byte 61, only grows within a session
  int f10_provider_choice = 0; // byte 63
  int f10_provider_count = 1;  // byte 64, 1..3
  char f10_providers[3][10] = {};
  int urgent_switch = 0;       // byte 65: code 10 over 5
  int open_link = 0;           // byte 67
  char server_name[21] = {};
  char link[71] = {};
};
extern server_options g_ServerOptions;

// The clock at the moment the server information arrived.
struct clock_sync {
  std::int32_t local_seconds = 0;    // local time of day
  std::int32_t server_seconds = 0;   // server time of day
  std::int32_t server_date = 0;      // YYYYMMDD
};
extern clock_sync g_ClockSync;
extern std::time_t g_ServerTime;       // the server's date and time, for the formula data callback
extern int g_SpeedMinutes;             // speed-ranking minutes; 5 unless the server sorts wide

// The status-bar message (code 4062).
struct status_message {
  std::int32_t end_date = 0;   // YYYYMMDD, 0 = none
  char text[81] = {};
  char link[84] = {};
};
extern status_message g_StatusMessage;

// The message kinds of the remote message configuration (code 2).
struct message_kind {
  int kind = 0;                // 117, or 124 for every other kind
  char title[18] = {};         // GBK, trailing blanks removed
};
inline constexpr int kMaxMessageKinds = 12;
extern message_kind g_MessageKinds[kMaxMessageKinds];
extern int g_MessageKindCount;
// The title of the urgent notice (GBK), kept for the main frame.
extern std::string g_UrgentTitle;

#pragma pack(push, 1)
// tmp\urgent.dat (2,175 bytes).
struct urgent_notice {
  char text1[91];              // 90 characters and terminator
  char title[31];              // 30 characters and terminator
  std::int32_t end_date;       // +122
  char text[2049];             // +126
};
// tmp\needautoup.dat (2,173 bytes).
struct new_version_record {
  std::uint8_t mode;           // upgrade mode
  float version;               // +1 newest version
  char text[120];              // +5
  char changes[2047];          // +125
  std::uint8_t flag;           // +2172
};
// One entry of the financial-data answer (143 bytes).
struct finance_entry {
  std::uint8_t market;
  char code[6];
  std::int32_t stamp;          // goes to security_record byte 20
  std::uint8_t data[132];      // goes to security_record bytes 80-211
};
// One 29-byte record of hq_cache\gbbq: market and code first.
struct capital_change_record {
  std::uint8_t market;
  char code[6];
  std::uint8_t rest[22];
};
// A host of the registered-user login answer (26 bytes).
struct user_host_entry {
  std::uint8_t bytes[26];
};
// An item of the list requests: 8-bit market and 6-character code.
struct stock_key7 {
  std::uint8_t market;
  char code[6];
};
// An item of the incremental requests: the key and the stamp of the quote held.
struct stock_key11 {
  std::uint8_t market;
  char code[6];
  std::uint32_t stamp;
};
#pragma pack(pop)
static_assert(sizeof(urgent_notice) == 2175 && offsetof(urgent_notice, end_date) == 122);
static_assert(sizeof(new_version_record) == 2173 && offsetof(new_version_record, changes) == 125);
static_assert(sizeof(finance_entry) == 143 && sizeof(capital_change_record) == 29);
static_assert(sizeof(security_list_entry) == 29 && sizeof(stock_key7) == 7 && sizeof(stock_key11) == 11);

// The security whose quotes the trading module follows, set by the main
// frame: each stored quote of it goes to target, and sent records that one did.
struct trade_follow {
  std::uint8_t market = 0;
  char code[7] = {};
  HWND target = nullptr;
  int sent = 0;
};
extern trade_follow g_TradeFollow;

// What the quote readers hand to the layers above once quotes are stored.
// Every member may be empty. UI thread.
struct HqQuoteHooks {
  // SendQuoteToTradeWindow: a quote of the followed security for its window.
  std::function<void(HWND target, const security_record* s, const quote_record* q)> sendToTradeWindow;
  // IsFundHoldingSecurity.
  std::function<int(const security_record* s)> isFundHolding;
  // IsStatusBarSecurity: one of the status bar's three securities.
  std::function<int(const security_record* s)> isStatusBarSecurity;
  // CMainFrame::RefreshStatusWnd, once after an answer that held a fund-holding
  // security or a security of the status bar.
  std::function<void()> refreshStatusWnd;
};
HqQuoteHooks& HqQuoteHooksRef();

// The one-byte keys of the scrambled answers: [0] order queues (1319),
// [1] tick-by-tick continuations, [2] incremental quotes (1318), [3] their
// premium form (1349). Zero (no scrambling) until the login sets them; the
// values agreed with the servers are kHqAnswerKeys, which SetAnswerKeys copies.
extern unsigned char g_AnswerKeys[4];
void SetAnswerKeys();

// Writes hq_cache\%sex.tnf of g_PrivatePath for market 0 ("sz") or 1 ("sh"):
// the header, then n records, replacing the file atomically. 1 when
// written; 0 for another market, n < 0, null records with n > 0, or a file
// that cannot be written. The login's list storing calls it.
int SaveSecurityListFile(int market, const tnf_header& head, const security_record* records, int n);

// Builds a security_record from a list entry: all 250 bytes zeroed, code,
// lot size, name, average minute volume, decimals, previous close, the two
// version numbers, category 1 and the pinyin initials (SetPinyinInitials,
// 8 letters). Market and position are the caller's.
void DecodeSecurityEntry(const security_list_entry* entry, security_record* record);

// Stores the new-version record in tmp\needautoup.dat under the program
// folder (written atomically); 0 when it cannot be written. syncLater: the
// sync is left to the writer thread (WriteFileAtomicLater; the login, which
// waits for its files at its end).
int WriteAutoUpFlag(const new_version_record* record, bool syncLater = false);

// The one protocol object. Builders return 1 when the connection accepted
// the request (Send returned 0), else 0; readers read the newest answer of
// the quote connection (g_HqAnswerBuf) and bound every count by the caller's
// maximum and by the answer's length. UI thread only.
class CHqProtocol {
public:
  CHqProtocol() = default;
  ~CHqProtocol() = default;
  // 0 while the quote connection does not exist; 1 otherwise.
  int Init();

  // Login and session requests. Both logins start a session: the stored
  // notice serial goes back to 0, so a server with a lower serial than the
  // last one still has its urgent notices asked for.
  int ReqLogin(const char* account, const char* password);
  int ReqUserLogin(const char* name, const char* second);
  int ReqServerInfo();
  int ReqMessageConfig();
  int ReqStatusMessage();
  int ReqNoticeSerial();
  int ReqUrgentNotice(const char* id);
  int ReqClientVersion(const char* productId, float version);

  int IsLoginAccepted();
  // result: 1 byte; message: 49 bytes; flag: 1 byte. Keeps the host list.
  int GetUserLoginAnswer(char* result, char* message, char* flag);
  // *refused = the refusal byte (0: service granted). 1 when read, and for a
  // refusal of any length (then nothing else is read); 0 when an answer
  // without refusal is too short to hold the list dates.
  int ParseServerInfo(int* dateSz, int* dateSh, int* stampSz, int* stampSh, char* refused);
  int ParseMessageConfig();
  int ParseStatusMessage();
  // syncLater as WriteAutoUpFlag's, also for the two below.
  int SaveUrgentNotice(bool syncLater = false);
  int CheckNoticeSerial(int* value1, int* value2);
  // message: 128 bytes. 1 when the server accepts this client.
  int ParseClientVersion(char* message, int recordOff, bool syncLater = false);

  // Securities list, financial data, capital changes.
  int ReqStockCount(int market, int date);
  int ReqStockList(int market, int start);
  int ReqFinanceData(int n, const stock_key7* items);
  int ReqCapitalChanges(int n, const stock_key7* items);
  int GetStockCountAnswer();
  // Copies at most max entries; returns how many it copied.
  int GetStockListAnswer(security_list_entry* entries, int max);
  int ParseFinanceData(int nSz, int nSh, security_record* recordsSz, security_record* recordsSh);
  // Merges the answer into hq_cache\gbbq of g_PrivatePath; 1 when written.
  int SaveCapitalChanges(short* n, bool syncLater = false);
  static const capital_change_record* FindCapitalChanges(const capital_change_record* records, int count,
                                                         int market, const char* code, short* run);

  // Quotes. The list builders send at most what one request holds (292
  // key7 or 185 key11 items); in the stamp mode the quote builders send the
  // incremental request with the stamps of the quotes g_StockTable holds.
  int ReqStockQuote(const security_record* s);                  // 0 for null
  int ReqStockQuotes(const stock_key7* items, int n);
  int ReqQuotesSince(const stock_key11* items, int n);
  int ReqGridQuotes(const stock_key7* items, int n);
  int ReqSortedPage(int category, int column, int start, int count, int order);
  int ReqOrderQueue(const stock_key11* items, int n);           // premium: 0 while it is off
  // The readers decode into the caller's entries (at most max) and store
  // every whole item of a security g_StockTable knows into it; unknown
  // securities stay in the caller's array only. An item cut by the end of
  // the answer ends the reading and is not counted. They return the number
  // of entries filled; the incremental and order-queue readers unscramble
  // the answer in place first, so each reads an answer once.
  // ParseStockQuote: 1, or 0 for a null security; out (and in the stamp
  // mode out2) gets the quote.
  int ParseStockQuote(const security_record* s, quote_record* out, quote_aux_record* out2);
  int ParseStockQuotes(quote_entry* out, int max);
  int ParseQuotesSince(quote_entry* out, int max);
  int ParseGridQuotes(grid_quote_entry* out, int max);   // answers of 1315, 1316, 1341, 1342
  int ParseOrderQueue(order_queue_entry* out, int max);

  // Further quote requests: premium extra records, rankings, market
  // statistics (net/extra_quote_requests.cpp).
  int ReqL2Quotes(const stock_key11* items, int n, int brief);  // premium: 0 while it is off
  int ReqRanking(int category, int count);
  int ReqMarketStats(const security_record* s);
  // Stores the extra records of every known security; with numbers, their
  // stock numbers (at most max) and returns how many, else the entries read.
  int ParseL2Quotes(int brief, short* numbers, int max);
  // Fills at most maxBlocks (9) blocks of at most 20 known securities each; 1.
  int ParseRanking(ranking_block* out, int maxBlocks = 9);
  int ParseMarketStats(security_record* s);   // 1, 0 for null or a cut answer

  // Intraday series (net/series_requests.cpp). The readers fill at most the
  // capacity the caller gives (max, or *count / *max on entry) and return
  // what the comments say; counts beyond the body are never read.
  int ReqTrend(const security_record* s, int quoteFlag, short* count, trend_point* cacheOut,
               const trading_sessions* sessions);
  int ReqHistoryTrend(const security_record* s, int date);
  int ReqBuySellForce(const security_record* s);
  int ReqVolumeRatio(const security_record* s);
  int ReqTotalBidAsk(const security_record* s);
  int ReqOrderFlow(const security_record* s);
  int ReqBigOrderCause(const security_record* s);
  int ReqActiveTrades(const security_record* s);
  int ReqLhkpData(const security_record* s);
  int ReqAuction(const security_record* s, int a, int b);
  // Points decoded (labels set on all of out, up to max); today's 240 go to the .tfz file.
  int ParseTrend(const security_record* s, trend_point* out, quote_record* quote, int max = kTrendBlockMinutes);
  int ParseHistoryTrend(const security_record* s, trend_point* out, int* value, int date,
                        int max = kTrendBlockMinutes);
  int ParseBuySellForce(int max, trend_point* out);
  int ParseVolumeRatio(const security_record* s, short* count, float* out);
  int ParseAuction(short* count, auction_record* out);   // at most 100
  int ParseTotalBidAsk(short* max, minute_flow_record* out);
  int ParseOrderFlow(short* max, minute_flow_record* out);
  int ParseBigOrderCause(short* max, minute_order_record* out);
  int ParseActiveTrades(short* max, minute_order_record* out);
  int GetLhkpData(minute_order_record* out);

  // Ticks, price levels, book snapshots and bars.
  int ReqTicks(const security_record* s, int start, int count, int alternative);
  int ReqHistoryTicks(const security_record* s, int date, int start, int count);
  int ReqPriceVolume(const security_record* s);
  int ReqPriceVolumeOfDay(const security_record* s, int date);
  int ReqBidAskDetail(const security_record* s, int start, int count);
  int ReqBidAskDetailOfDay(const security_record* s, int date, int start, int count);
  // Bars from local data when it can (the count of bars in out), else the
  // request: 0 when sent, -1 when it could not be sent; 0 for what cannot be asked.
  int ReqBars(const security_record* s, int skip, int count, int period, int multiplier, bar_record* out);
  int ParseTicks(const security_record* s, tick_record* out, int max, int cache);
  int ParseHistoryTicks(const security_record* s, tick_record* out, int max, int* value);
  int ParsePriceVolume(const security_record* s, price_level* out, int max);
  int ParsePriceVolumeOfDay(const security_record* s, price_level* out, int max, int* value);
  int ParseBidAskDetail(const security_record* s, book_snapshot* out, int max);
  int ParseBidAskDetailOfDay(const security_record* s, book_snapshot* out, int max, short* value);
  int ParseBars(const security_record* s, bar_record* out, int period, int skip, int max);
  int SaveTickCache(int market, const security_record* s, int stockNumber, int n, const tick_record* ticks);

  // Premium, monitor and popularity requests (net/premium_requests.cpp).
  int ReqTickByTick(const security_record* s, int value);
  int ReqTickByTickMore(const security_record* s, int value, int count, int forward);
  int ReqOrderRanking(int a, int b);
  int ReqCancelRanking(int a, int b);
  int ReqCancelRanking2(int a, int b);
  int ReqIndustryRanking(int a);
  int ReqMonitorEvents(int kind, int start, int count);
  int ReqMonitorEventsBasic(int start);
  int ReqOnlineCount();
  int ParseTickByTick(const security_record* s, int* value);
  int ParseTickByTickMore(const security_record* s, tick_by_tick_record* out, int max, int* value);
  // The ranking blocks, copied as sent: 1; an answer shorter than its block
  // is dropped (0, out unchanged).
  int ParseOrderRanking(unsigned char out[kOrderRankingSize]);
  int ParseCancelRanking(unsigned char out[kCancelRankingSize]);
  int ParseCancelRanking2(unsigned char out[kCancelRanking2Size]);
  int ParseIndustryRanking(float* total, unsigned char out1[120], unsigned char out2[500]);
  // 32-byte events into out (at most max and 100); with out null, how many
  // the answer holds (at most 100).
  int ParseMonitorEvents(void* out, int max);
  // 18-byte events (at most max); *next the next start position.
  int ParseMonitorEventsBasic(unsigned char* out, int max, int* next);
  int ParseOnlineCount(online_count_answer* out);

  // Texts, F10, server files and after-hours downloads (net/text_requests.cpp).
  int ReqNewsList(int category, int start);
  int ReqNewsText(int category, int item);
  int ReqNewsTextPart(int category, int item, int offset);
  int ReqFileInfo(const char* name);                       // at most 39 characters are sent
  int ReqFileChunk(const char* name, int offset);          // at most 99 characters are sent
  int ReqF10Catalog(const char* code, int kind);
  int ReqF10Text(const char* code, int length, int offset, int alternative);
  int ReqF10Titles(const char* code, int kind);
  int ReqF10Index(const char* code, int kind, int value);
  int ReqF10Search(const security_record* s, int kind, int value, const char* text, int a, int b, int c);
  int ReqDayData(const security_record* s, int from, int to, int n);
  int ReqDayStats(int a, int b, int c, int d);
  int ReqDownloadList(const stock_key7* items, int n);
  // The 32-bit value at byte 0; status (1 byte) and text (33 bytes) when given.
  int GetAnswerFlagText(char* status, char* text);
  // The 16-bit (or 32-bit) value at byte 0; out (room for outSize bytes)
  // receives the text that follows, cut to fit, always terminated.
  int GetAnswerText(char* out, int outSize);
  int GetAnswerTextAfterDword(char* out, int outSize);
  int ParseF10Titles();                                    // the count, 0..40
  int ParseF10Index();
  // The text's length (1..30,720), 0 with out untouched otherwise.
  int GetF10SearchText(char* out, int outSize);
  int ParseDayData(const security_record* s);
  int ParseDayStats(short* kind, int* value, int* length, void* out, int outSize);
  int ParseDownloadList();                                 // the entries read

  // The extended-market server (net/ds_requests.cpp): builders of codes
  // 9200-9420 go to g_DsConnection, readers read g_DsAnswerBuf. Every reader
  // takes the capacity of the caller's array and never reads a count beyond
  // what the answer's body holds.
  int ReqDsLogin(const char* user, const char* password, int a = 0, int b = 0);
  int ReqDsServerInfo();
  int ReqDsMarkets();
  int ReqDsCodes(int start, int count);
  int ReqDsTimes(int start, int count);
  int ReqDsQuote(const security_record* s);
  int ReqDsQuotes(const ds_key10* items, int n);       // at most what one request holds
  int ReqDsSortedPage(int category, int column, int start, int count, int order);
  int ReqDsTicks(const security_record* s, int start, int count);
  int ReqDsHistoryTicks(const security_record* s, int date, int start, int count);
  int ReqDsTickChart(const security_record* s, int date, int start, int count);
  int ReqDsTrend(const security_record* s);
  int ReqDsHistoryTrend(const security_record* s, int date);
  int ReqDsBars(const security_record* s, int period, int multiplier, int skip, int count);   // 0 sent, -1 not
  int ReqDsPriceVolume(const security_record* s);
  int ReqDsBrokerQueue(const security_record* s, int a, int b);
  int ReqDsBrokerTrack(int a);
  int ReqDsF10Titles(const char* code, int kind, int value);
  int ReqDsF10Search(const security_record* s, int kind, int value, const char* text, int a, int b, int c);
  int ReqDsRanking(int category, int count);
  int ReqDsFileInfo(const char* name);
  int ReqDsFileChunk(const char* name, int length, int offset);
  int ReqDsInfoList(const char* text1, const char* text2, int a, int b, int c, int d);
  int ReqDsInfoText(const ds_info_entry& item, int value);
  // 1 accepted (clock offset and session key set), 0 refused: message (room
  // for messageSize bytes) gets the server's text.
  int ParseDsLogin(char* message, int messageSize);
  // 1 with the 32-byte server record copied (g_DsServerInfo and
  // g_DsTableHeader too); 0 for an answer too short to hold it.
  int ParseDsServerInfo(ds_server_info* out);
  // Writes the market list (at most 64 records) to hq_cache\ds_mrk.dat; 0
  // for a count of 0 or less, or when the file cannot be written.
  int ParseDsMarkets();
  int ParseDsCodes(ds_code_record* out, int max);
  int ParseDsTimes(ds_time_record* out, int max);
  // One entry from byte 0; 1 when whole. out2 (when given) gets the extended part.
  int ParseDsQuote(quote_record* out, ds_quote_record* out2);
  // Stores every whole entry; keys of the first max go to keys. Returns the keys written.
  int ParseDsQuotes(ds_key10* keys, int max);
  int ParseDsTicks(tick_record* out, int max);
  int ParseDsTickChart(tick_record* out, int max, short* a, int* b);
  int ParseDsTrend(trend_point* out, int max);
  int ParseDsHistoryTrend(trend_point* out, int max, short* value);
  // flags: bits 0-14 the skip of the request, bit 15 set keeps the bars out of the period cache.
  int ParseDsBars(const security_record* s, bar_record* out, int max, int period, int flags);
  int ParseDsPriceVolume(price_level* out, int max);
  int ParseDsBrokerQueue(ds_broker_item* out1, ds_broker_item* out2, int max);
  int ParseDsBrokerTrack(unsigned char* out, int max);   // 18-byte records
  int ParseDsF10Titles();                                 // into g_F10Index, 0..40
  int ParseDsF10Search(char* out, int outSize);
  int ParseDsRanking(ranking_block* out, int maxBlocks = 9);
  // The server's size; status the check flag, text (33 bytes) the MD5 text.
  int ParseDsFileInfo(char* status, char* text);
  // The chunk's length as announced (0..30,000; -1 for more than that);
  // out (room for outSize) gets what came of it; *value the offset echoed.
  int ParseDsFileChunk(unsigned char* out, int outSize, int* have, int* value);
  // Appends at most max whole items; returns the number appended.
  int ParseDsInfoList(std::vector<ds_info_entry>* items, int max);
  int ParseDsInfoText(char* out, int outSize, std::int32_t* value);
  // The login block's extras: the trading-login flag and the premium user level.
  void SetDsLoginExtras(int tradingLogin, int userLevel) {
    m_dsTradingLogin = tradingLogin ? 1 : 0;
    m_dsUserLevel = userLevel;
  }
  // The key the login block is enciphered with (at most 56 characters); an
  // empty text keeps the agreed one.
  void SetDsLoginKey(const std::string& key);
  const std::string& DsLoginKey() const { return m_dsLoginKey; }

  // Settings of the builders that the shell fills in.
  void SetUserLevel(int level) { m_userLevel = level; }
  void SetBrokerNumber(int number) { m_brokerNumber = number; }   // -1: off
  void SetAutoUpKind(int kind) { m_autoUpKind = kind; }           // connect.cfg WhichAutoUpInfo
  // The edition that sets PelmVkVersion names itself in the client-version request.
  void SetPelmEdition(int on) { m_pelmEdition = on ? 1 : 0; }
  // The premium login mode: the two bytes of the user communication module's
  // level query (the first is the server-information level), whether the
  // premium engine is present, and the premium upgrade id of l2plugin.cfg
  // (at most 10 characters are sent). on = 0 ends the mode.
  void SetPremiumLogin(int on, const unsigned char level[2], int enginePresent, const char* upgradeId);

  // The host list of the last registered-user login answer.
  int GetUserHostCount() const { return m_userHostCount; }
  const user_host_entry* GetUserHosts() const { return m_userHosts.get(); }

  // Hands a built body to the connection of its code (g_HqConnection below
  // 9000, g_DsConnection for 9200-9420): 1 when accepted.
  int SendBody(const void* body, int len, unsigned short code);

private:
  int SendKeyList(unsigned short code, int headerLen, const void* items, int itemSize, int n);
  unsigned char m_buf[2068] = {};
  stock_key11 m_scratch[10240 / sizeof(stock_key11)] = {};   // the stamp mode's item list
  int m_userLevel = 1;
  int m_brokerNumber = -1;
  int m_autoUpKind = 2;
  int m_pelmEdition = 0;
  int m_premiumLogin = 0;
  int m_premiumEngine = 0;
  unsigned char m_premiumLevel[2] = {};
  char m_premiumUpgradeId[11] = {};
  int m_dsTradingLogin = 0;
  int m_dsUserLevel = 0;
  std::string m_dsLoginKey = kDsDefaultLoginKey;
  int m_userHostCount = 0;
  std::unique_ptr<user_host_entry[]> m_userHosts;
};

extern CHqProtocol* g_HqProtocol;

// Drives the transfer of one market's securities list: the count answer
// starts it, every list answer appends at the received position. It ends on
// the announced count, and also when an answer brings no entry (a server
// that has no more), never storing more than the count.
class CStockListTransfer {
public:
  // 0 when count is not positive.
  int Begin(int market, int count);
  // Reads the list answer; returns the start index of the next request, or
  // -1 when the transfer is over (complete or stopped short).
  int OnAnswer(CHqProtocol& protocol);
  int Market() const { return m_market; }
  int Count() const { return m_count; }
  int Received() const { return m_received; }
  bool Complete() const { return m_count > 0 && m_received == m_count; }
  security_list_entry* Entries() { return m_entries.get(); }
  // Decodes the received entries (at most max) into records of this market
  // with DecodeSecurityEntry; returns how many.
  int Decode(security_record* out, int max) const;

private:
  int m_market = 0;
  int m_count = 0;
  int m_received = 0;
  std::unique_ptr<security_list_entry[]> m_entries;
};
