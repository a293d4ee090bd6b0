// The column layouts of the quote lists, the column widths and the settings
// and stock lists of the alert engine: seven small binary files of the
// per-user folder, read at start-up over the built-in defaults and written
// when the main frame closes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kColumnTableCount = 9;
constexpr int kColumnWidthCount = 142;
constexpr int kWarnStockMax = 2000;

#pragma pack(push, 1)
// One stock of the price-alert list: the code at offset 0, the market byte at 7.
struct warn_stock_item {
  char code[7];
  std::uint8_t market;
  std::uint8_t rest[16];
};
// One entry of the condition-alert table.
struct condition_warn_entry {
  std::int32_t first;          // -1 by default
  std::uint8_t body[118];
  std::int32_t atOffset122;    // 5 by default
};
// A self-defined alert record.
struct self_warn_record {
  std::uint8_t bytes[24];
};
#pragma pack(pop)
static_assert(sizeof(warn_stock_item) == 24);
static_assert(sizeof(condition_warn_entry) == 126);
static_assert(sizeof(self_warn_record) == 24);

struct column_settings {
  std::vector<std::int32_t> tables[kColumnTableCount];   // column codes per list kind
  std::vector<float> widths;                              // kColumnWidthCount widths in character cells
  std::int32_t warnLayout[50];                            // the alert list layout
  std::vector<std::int32_t> warnLayout2;                  // the second alert list layout (not stored)
  std::int32_t priceWarnParams[45];                       // switches (int) and thresholds (float bits)
  std::vector<warn_stock_item> warnStocks;                // at most kWarnStockMax
  condition_warn_entry conditionWarn[20];
  std::uint8_t radarOptions[188];                         // byte 88 is the radar scope
  std::vector<self_warn_record> selfWarns;
  std::uint8_t userAnalysis[576];
};
extern column_settings g_ColumnSettings;

// Puts the built-in defaults in place.
void SetDefaultColumnSettings(column_settings* c);
// Defaults, then the seven files; missing files, wrong counts and short
// reads leave the defaults.
void ReadColumnFiles();
// Writes all seven files (each atomically). A file that cannot be written
// keeps its old bytes and its name goes into *failed (when given); 1 when
// every file was written, else 0.
int WriteColumnFiles(std::vector<std::string>* failed = nullptr);
// Releases the heap tables (the width table and the price-alert list).
void FreeColumnFiles();

// The price-alert parameter value at index i as a float / as an int.
float PriceWarnFloat(const column_settings& c, int i);
void SetPriceWarnFloat(column_settings* c, int i, float v);
