// The data and command callbacks of the outside modules.
#include "shell/module_callbacks.h"

#include <cstring>
#include <string>

#include "data/block_edit.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "shell/frame_messages.h"
#include "shell/link_opener.h"
#include "common/state/main_window.h"

std::int16_t g_ModuleStockList[kModuleStockListSize];
int g_ModuleStockCount = 0;
std::int16_t g_ModulePickList[kModulePickListSize];
int g_ModulePickCount = 0;
char g_ModuleCode[64];
std::int16_t g_ModuleMarket = 0;

namespace {

constexpr int kEntrySize = 7;   // byte market, char[6] code

// The stock numbers of the known securities among the first n entries of data.
int FindEntries(const void* data, int dataLength, std::int16_t* out, int limit) {
  if (!data || dataLength < kEntrySize || !g_StockTable) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  const int n = dataLength / kEntrySize;
  int found = 0;
  for (int i = 0; i < n && found < limit; ++i) {
    char code[7] = {};
    std::memcpy(code, p + i * kEntrySize + 1, 6);
    const int no = g_StockTable->FindIndex(code, p[i * kEntrySize]);
    if (no >= 0) out[found++] = (std::int16_t)no;
  }
  return found;
}

void PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND main = GetMainWindowHandle()) PostMessage(main, message, wParam, lParam);
}

tag_NTime ToTime(std::uint64_t v) {
  tag_NTime t;
  static_assert(sizeof t == sizeof v);
  std::memcpy(&t, &v, sizeof t);
  return t;
}

}  // namespace

int ModuleCalcDataIO(const char* code, short market, short dataType, void* buf, short count, std::uint64_t time1,
                     std::uint64_t time2, char restore, std::uint32_t stockNo) {
  char code6[7] = {};
  if (code) std::memcpy(code6, code, strnlen(code, 6));
  return CalcDataIO(code ? code6 : nullptr, market, dataType, buf, count, ToTime(time1), ToTime(time2),
                    (std::uint8_t)restore, stockNo);
}

int ModuleCalcDataIOForTrading(const char* code, short market, short dataType, void* buf, short count,
                               std::uint64_t time1, std::uint64_t time2, char restore, std::uint32_t stockNo) {
  char code6[7] = {};
  if (code) std::memcpy(code6, code, strnlen(code, 6));
  return CalcDataIOForTrading(code ? code6 : nullptr, market, dataType, buf, count, ToTime(time1), ToTime(time2),
                              (std::uint8_t)restore, stockNo);
}

int ModuleCommandCallback(const char* code, int market, void* data, int dataLength, short command, int,
                          std::intptr_t value) {
  std::memset(g_ModuleCode, 0, sizeof g_ModuleCode);
  if (code) std::memcpy(g_ModuleCode, code, strnlen(code, sizeof g_ModuleCode - 1));
  g_ModuleMarket = (std::int16_t)market;
  g_ModuleStockCount = 0;
  if (dataLength < 0) dataLength = 0;
  char code6[7] = {};
  std::memcpy(code6, g_ModuleCode, strnlen(g_ModuleCode, 6));
  switch (command) {
    case 14: {
      if (!data || dataLength < kEntrySize) return 0;
      g_ModuleStockCount = FindEntries(data, dataLength, g_ModuleStockList, kModuleStockListSize);
      PostToMain(UM_PLUGIN_COMMAND, (WPARAM)g_ModuleStockCount * 65536 + 14, (LPARAM)g_ModuleStockList);
      return 1;
    }
    case 15:
      if (data && dataLength > 0 && GetMainWindowHandle())
        OpenLink(GetMainWindowHandle(), std::string(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), (std::size_t)dataLength)), 1);
      return 1;
    case 31: {
      const security_record* s = g_StockTable ? g_StockTable->FindStock(code6, market) : nullptr;
      if (!s) return 1;
      constexpr COLORREF kNone = 0xFFFFFFFFu;
      return (IsInFavourites(s) || GetBlockColorOf(s, kNone, -1) != kNone) ? 1 : 0;
    }
    case 32:
      if (g_StockTable) AddToFavourites(g_StockTable->FindIndex(code6, market), 1);
      return 1;
    case 38: PostToMain(WM_COMMAND, 5404, 0); return 1;
    case 39:
      g_ModulePickCount = 0;
      if (!data || dataLength < kEntrySize) return 0;
      g_ModulePickCount = FindEntries(data, dataLength, g_ModulePickList, kModulePickListSize);
      return 1;
    default: PostToMain(UM_PLUGIN_COMMAND, (WPARAM)(unsigned short)command, (LPARAM)value); return 1;
  }
}

void InstallModuleCallbacks() {
  SetModuleCallbacks(&ModuleCalcDataIO, &ModuleCommandCallback);
  SetTradingCalcCallback(&ModuleCalcDataIOForTrading);
}
