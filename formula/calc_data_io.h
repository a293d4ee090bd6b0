// The terminal's side of the formula engine's data callback: CalcDataIO
// answers the engine and the outside modules with bars of every period,
// quotes, capital figures, finance figures, the securities, the sectors and
// a few small facts of the running terminal, each in the packed layout the
// modules know. ConvertToCalcRecords builds the engine's bar, quote and
// finance records; the chart and the screening build their input with it.
// UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/bar_record.h"
#include "data/records.h"
#include "libs/zeltar/calc_interface.h"

#pragma pack(push, 1)
// The quote of data type 102 (141 bytes; an index fills the first 77).
struct calc_quote_record {
  std::int32_t trades;
  float prev_close, open, high, low, last;
  std::int32_t open_positions;
  std::int32_t volume;
  std::int32_t last_volume;
  float amount;
  std::int32_t inner_volume;
  std::int32_t outer_volume;
  float tick_change;
  std::uint8_t direction;
  std::uint32_t settlement;
  std::uint32_t after_settlement;
  float bid_price[5];
  std::int32_t bid_volume[5];
  float ask_price[5];
  std::int32_t ask_volume[5];
};
// The brief quote of data type 104 (103 bytes; an index fills the first 83).
struct calc_brief_quote_record {
  std::int16_t trades;
  float prev_close, open, high, low, last;
  std::int32_t volume;
  std::int32_t last_volume;
  float amount;
  std::int32_t inner_volume;
  std::int32_t outer_volume;
  float tick_change;
  std::uint8_t direction;
  float bid1;
  float ask1;
  float bid_price[3];
  std::int32_t bid_volume[3];
  float ask_price[3];
  std::int32_t ask_volume[3];
};
// Data type 103: total and float shares in shares.
struct calc_capital_item {
  float total_shares;
  float float_shares;
};
// Data type 105 (201 bytes).
struct calc_finance_record {
  char name[9];
  std::int16_t volume_unit;
  std::int32_t avg_minute_volume;
  std::uint32_t after_avg[2];
  std::uint32_t zero23;
  std::uint32_t after_next[2];
  std::int16_t long_short_kind;
  float balance_value;
  float second_value;
  float first_value;
  float float_shares;
  std::int32_t listing_date;
  std::int16_t region;
  std::int16_t industry;
  float total_shares;
  std::uint32_t zero65[3];
  float b_shares;
  float h_shares;
  std::uint32_t zero85;
  float figures[21];
  std::uint32_t net_assets_per_share_raw;
  float return_on_equity;
  float undistributed_per_share;
  float annual_eps;
  float reserve_per_share;
  float net_assets_per_share;
  float equity_ratio;
};
// One security of data types 106 to 112 (15 bytes).
struct calc_security_item {
  std::uint8_t market;
  char code[6];
  char name[8];
};
// Data type 122 (96 bytes).
struct calc_env_record {
  std::uint8_t no_live_bar;
  std::int32_t list_date;
  std::uint8_t online;
  char level2_name[10];
  std::uint8_t level2_on;
  std::uint8_t comm_a;
  std::uint8_t comm_b;
  std::uint8_t pad19;
  char level2_user[50];
  std::uint8_t ds_connected;
  std::uint8_t right_h;
  std::int32_t server_date;
  std::int32_t local_time;
  std::int16_t comm_c;
  std::int16_t comm_d;
  std::uint8_t standalone_trading;
  std::uint8_t pad85[11];
};
// Data type 126 (78 bytes).
struct calc_security_info {
  char code[20];
  char name[40];
  std::int16_t market;
  std::int16_t decimals;
  std::uint8_t pad[14];
};
// Data type 127 (223 bytes).
struct calc_trade_account_record {
  std::uint8_t logged_in;
  std::int16_t branch_choice;
  char account[41];
  std::int16_t branch;
  std::uint8_t flag1;
  std::uint8_t flag2;
  char text1[51];
  char text2[21];
  char page_name[11];
  char status_text[26];
  std::int32_t status_number;
  char login_text[30];
  std::uint8_t pad[32];
};
// Data type 123 (57 bytes): the analysis chart of the active page, written
// by the chart when the page passes it message 5098.
struct calc_chart_state {
  std::uint8_t market;
  char code[20];             // at most 19 characters and a terminator
  float last;                // +21 the quote's last price
  float bid1;                // +25 best bid
  float ask1;                // +29 best ask
  float values[6];           // +33 the first six lines of the first indicator window at the last bar
};
// Data type 128 (32 bytes): the main window's and the active view's
// rectangles on the screen.
struct calc_window_rects {
  std::int32_t main[4];
  std::int32_t view[4];
};
#pragma pack(pop)
static_assert(sizeof(calc_chart_state) == 57 && offsetof(calc_chart_state, values) == 33);
static_assert(sizeof(calc_window_rects) == 32);
static_assert(sizeof(calc_quote_record) == 141);
static_assert(offsetof(calc_quote_record, direction) == 52 && offsetof(calc_quote_record, bid_price) == 61);
static_assert(offsetof(calc_quote_record, ask_volume) == 121);
static_assert(sizeof(calc_brief_quote_record) == 103);
static_assert(offsetof(calc_brief_quote_record, bid1) == 47 && offsetof(calc_brief_quote_record, ask_volume) == 91);
static_assert(sizeof(calc_capital_item) == 8);
static_assert(sizeof(calc_finance_record) == 201);
static_assert(offsetof(calc_finance_record, float_shares) == 49 && offsetof(calc_finance_record, total_shares) == 61);
static_assert(offsetof(calc_finance_record, figures) == 89 && offsetof(calc_finance_record, return_on_equity) == 177);
static_assert(offsetof(calc_finance_record, equity_ratio) == 197);
static_assert(sizeof(calc_security_item) == 15);
static_assert(sizeof(calc_env_record) == 96);
static_assert(offsetof(calc_env_record, level2_user) == 20 && offsetof(calc_env_record, server_date) == 72);
static_assert(offsetof(calc_env_record, standalone_trading) == 84);
static_assert(sizeof(calc_security_info) == 78 && offsetof(calc_security_info, market) == 60);
static_assert(sizeof(calc_trade_account_record) == 223 && offsetof(calc_trade_account_record, login_text) == 161);

// Sector list of data types 107 to 112: a byte count, 100 names of 20 bytes,
// 100 member counts, then the members of every sector back to back.
constexpr int kCalcSectorMax = 100;
constexpr int kCalcSectorHeader = 1 + 20 * kCalcSectorMax + 2 * kCalcSectorMax;   // 2201

// Data types besides the periods 0..11.
enum CalcDataType : int {
  CALC_DAY_STATS = 31, CALC_QUOTE = 102, CALC_CAPITAL = 103, CALC_BRIEF_QUOTE = 104, CALC_FINANCE = 105,
  CALC_ALL_STOCKS = 106, CALC_SECTORS_FIRST = 107, CALC_SECTORS_LAST = 112, CALC_NAME_COLOUR = 120,
  CALC_LIMIT_PRICES = 121, CALC_ENVIRONMENT = 122, CALC_CHART_STATE = 123, CALC_ACTIVE_STOCK = 124,
  CALC_STOCK_NUMBER = 125, CALC_STOCK_INFO = 126, CALC_TRADE_ACCOUNT = 127, CALC_WINDOW_RECTS = 128,
  CALC_TRADE_MINUTE = 130
};

// The chart-state area of data type 123: zeroed by each query, filled by the
// analysis chart on message 5098 (UM_CHART_STATE) and copied to the caller.
constexpr unsigned kChartStateMessage = 5098;
extern calc_chart_state g_CalcChartState;

// The callback registered with the engine. See CalcDataIOFunc for the
// arguments; count -1 asks for the size a full answer needs. -1 for an
// unknown security; 0 for a missing buffer or an unknown type.
std::int32_t CalcDataIO(char* code, std::int16_t market, std::int16_t dataType, void* buffer, std::int16_t count,
                        tag_NTime from, tag_NTime to, std::uint8_t adjust, std::uintptr_t extra);
// The same callback for the trading module: it alone may read the trading
// account (data type 127); every other caller gets 0 for it.
std::int32_t CalcDataIOForTrading(char* code, std::int16_t market, std::int16_t dataType, void* buffer,
                                  std::int16_t count, tag_NTime from, tag_NTime to, std::uint8_t adjust,
                                  std::uintptr_t extra);
// Registers CalcDataIO as the engine's data callback (now and for an engine created later).
void InstallCalcDataIO();

// Types 0..11: count bar_records into calc_bar_records; 102 / 104: one
// quote_record; 105: one security_record. 0 when count < 1 or a pointer is
// null, else 1 (other types write nothing).
int ConvertToCalcRecords(const char* code, std::int16_t market, std::int16_t dataType, const void* source,
                         void* destination, std::int16_t count);
// Day-based periods: count bar_records at the start of buffer, which has room
// for count calc_bar_records, into calc_bar_records in place (as
// ConvertToCalcRecords converts them). 0 for a minute period, count < 1 or
// no buffer, else 1.
int ConvertDayBarsInPlace(const char* code, std::int16_t market, std::int16_t period, void* buffer, int count);
// The records of an exchange's .day file (int32 prices) at the start of
// buffer, which has room for count calc_bar_records, into day-period
// calc_bar_records in place: each price times scale in double, rounded to
// float; the two counts kept only with keepCounts; then as
// ConvertToCalcRecords converts a day bar. 0 for count < 1 or no buffer.
// fields (ZELTAR_FIELD_* bits) names the fields to fill: with no more than
// the close and the time, the others are left unset. closes (null: none)
// gets the count closes; with no more than the close and the time they go
// there instead of into the records (whose close is then left unset too).
int ConvertDayFileInPlace(const char* code, std::int16_t market, void* buffer, int count, double scale,
                          int keepCounts, std::uint32_t fields = ZELTAR_FIELD_ALL, float* closes = nullptr);
// One bar into the engine's layout (the rules of ConvertToCalcRecords).
void ConvertBar(const bar_record& b, int period, int securityClass, int isIndex, int market, calc_bar_record* out);
// Merges runs of rising and falling closes in place; the new count.
int MergeSameDirectionBars(int count, bar_record* bars);
// The day divisor of a day-based period for the size query: day 1, week 5,
// month 24, N days the N-day setting, quarter 72, year 288; 0 for minute periods.
int CalcPeriodDayDivisor(int period);
// The size query of bars: the estimate n limited by the time range, with now
// the server time (seconds since the epoch). 1: day-based periods.
int CalcBarSizeQuery(int n, int period, tag_NTime from, tag_NTime to, std::int64_t now);
