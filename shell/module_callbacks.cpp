// The data and command callbacks of the outside modules.
#include "shell/module_callbacks.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "common/trading_time.h"
#include "net/batch_requester.h"
#include "shell/login_dlg.h"
#include "shell/main_frame.h"

#include "data/block_edit.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "shell/frame_messages.h"
#include "shell/link_opener.h"
#include "common/state/main_window.h"

// Answers outside modules that ask the terminal for data or tell it to act. Calculation requests
// are adapted and handed to the formula engine, while commands run through one switch that either
// answers at once or posts a message to a window and returns before it is handled. Securities
// arrive as packed 7-byte entries and are turned into stock-table indexes, which go into the
// shared lists here or into a background quote job. The two quote callbacks read the stock table
// directly and fill the caller's buffers. The callbacks take effect once they are registered at
// start-up.
std::int16_t g_ModuleStockList[kModuleStockListSize];
int g_ModuleStockCount = 0;
std::int16_t g_ModulePickList[kModulePickListSize];
int g_ModulePickCount = 0;
char g_ModuleCode[64];
std::int16_t g_ModuleMarket = 0;

namespace {

constexpr int kEntrySize = 7;   // byte market, char[6] code
constexpr int kMaxModuleEntries = 6000;   // the most securities a command reads
constexpr int kMaxModuleUrl = 4096;       // the longest link a module hands over
// This size also fixes how many bytes QuoteLookupCallback writes into the module's own buffer, so
// resizing security_record::name changes what callers must allocate.
constexpr std::size_t kModuleNameSize = sizeof(security_record::name);   // code or name, NUL-terminated
constexpr UINT kHomePageNavigate = 6055;     // UM_HOMEPAGE_NAVIGATE to a home-page view
constexpr int kModuleQuotesFetched = 4080;   // the batch job's message to the module's window

// The trading minutes of today so far, by the security's market sessions.
int ModuleTradeMinutes(const security_record* s) {
  trading_sessions ses{};
  if (s->market == 0 || s->market == 1) {
    GetDefaultSessions(s->market == 1 ? 1 : 0, &ses);
    return CurrentTradeMinute(ses);
  }
  // Markets other than 0 and 1 take their sessions from the security's time slot. Without one the
  // result is 0, which MarqueeQuoteCallback takes as "no volume ratio".
  ds_time_record* slot = g_StockTable ? g_StockTable->GetDsMarketSlot(s->ds_time_slot) : nullptr;
  if (!slot || !CopyMarketSessions(slot, &ses)) return 0;
  return CurrentTradeMinute(ses);
}

// The stock numbers of the known securities among the first n entries of data.
int FindEntries(const void* data, int dataLength, std::int16_t* out, int limit) {
  if (!data || dataLength < kEntrySize || !g_StockTable) return 0;
  const auto* p = static_cast<const unsigned char*>(data);
  // Integer division drops an incomplete last entry: 20 bytes give 2 entries and the remaining 6
  // bytes are not read.
  const int n = std::min(dataLength / kEntrySize, kMaxModuleEntries);
  int found = 0;
  for (int i = 0; i < n && found < limit; ++i) {
    // The seventh byte stays zero and ends the code, since the packed entry has no terminator of
    // its own.
    char code[7] = {};
    std::memcpy(code, p + i * kEntrySize + 1, 6);
    const int no = g_StockTable->FindIndex(code, p[i * kEntrySize]);
    // Unknown securities are skipped without using up the limit, and repeated ones are kept, so
    // out holds the hits in input order. It must have room for limit numbers.
    if (no >= 0) out[found++] = (std::int16_t)no;
  }
  return found;
}

void PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND main = GetMainWindowHandle()) PostMessage(main, message, wParam, lParam);
}

// Copies the eight bytes unchanged instead of converting a value; the assertion stops the build if
// the two sizes ever differ.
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
  // At most six characters are taken, so a longer code is cut and one without a terminator is
  // still read within bounds. A null code is passed on as null, not as an empty string.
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

HWND GetModuleTargetWindow(short which) {
  if (which == 2) return GetMainWindowHandle();
  if (which != 1) return nullptr;
  IViewRegistry* views = GetViewRegistry();
  if (!views) return nullptr;
  // Searching from the end makes the last grid in the registry win when several are open.
  for (int i = views->GetViewCount() - 1; i >= 0; --i) {
    IOpenView* v = views->GetViewAt(i);
    if (v && v->IsKindOf("Grid")) return v->GetViewHwnd();
  }
  return nullptr;
}

bool IsModuleTreeLink(const std::string& url) {
  for (const char* prefix : {"http://treeid/", "http://www.treeid/"}) {
    const std::size_t n = std::strlen(prefix);
    if (url.size() < n) continue;
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i)
      same = std::tolower((unsigned char)url[i]) == (unsigned char)prefix[i];
    if (same) return true;
  }
  return false;
}

int ModuleCommandCallback(const char* code, int market, void* data, int dataLength, short command, int target,
                          std::intptr_t value) {
  // Code, market and an empty stock list are set for every command, before the switch, so the list
  // filled by command 14 counts as empty again as soon as another command arrives.
  std::memset(g_ModuleCode, 0, sizeof g_ModuleCode);
  if (code) std::memcpy(g_ModuleCode, code, strnlen(code, sizeof g_ModuleCode - 1));
  g_ModuleMarket = (std::int16_t)market;
  g_ModuleStockCount = 0;
  // A module names at most a list's worth of securities: no more is read.
  if (!data || dataLength < 0) dataLength = 0;
  // Caps the length at 6000 * 7 = 42,000 bytes. Together with the reset to 0 for null data, this
  // lets the cases below test dataLength alone.
  dataLength = std::min(dataLength, kMaxModuleEntries * kEntrySize);
  char code6[7] = {};
  std::memcpy(code6, g_ModuleCode, strnlen(g_ModuleCode, 6));
  switch (command) {
    case 14: {
      if (dataLength < kEntrySize) return 0;
      g_ModuleStockCount = FindEntries(data, dataLength, g_ModuleStockList, kModuleStockListSize);
      // The count sits above the low 16 bits and the command in them: 3 securities give 3 * 65536
      // + 14 = 196622. The message carries a pointer to the global array, which outlives this call
      // but is overwritten by the next command 14.
      PostToMain(UM_PLUGIN_COMMAND, (WPARAM)g_ModuleStockCount * 65536 + 14, (LPARAM)g_ModuleStockList);
      return 1;
    }
    case 15: {
      HWND main = GetMainWindowHandle();
      if (!main || !g_MainFrameReady || dataLength <= 0) return 1;
      const char* text = static_cast<const char*>(data);
      // The text ends at the first NUL, at dataLength or at 4096 characters, whichever comes
      // first, so the module need not terminate it.
      const std::string url(text, strnlen(text, (std::size_t)std::min(dataLength, kMaxModuleUrl)));
      if (!IsModuleTreeLink(url)) {
        if (g_MainFrame && g_MainFrame->AuxPane().IsFullSize()) {
          AppMessageBox(main, "独立交易方式和交易全屏状态下,不能使用此功能", MB_OK | MB_ICONINFORMATION);
          return 1;
        }
        // A module's address is opened only as a web address (http or https).
        if (NormaliseWebAddress(url).empty()) return 1;
      }
      OpenLink(main, url, 1);
      return 1;
    }
    case 31: {
      const security_record* s = g_StockTable ? g_StockTable->FindStock(code6, market) : nullptr;
      if (!s) return 1;
      return IsInFavourites(s) ? 1 : 0;
    }
    case 32:
      if (g_StockTable) AddToFavourites(g_StockTable->FindIndex(code6, market), 1);
      return 1;
    case 35: return g_MainFrame && g_MainFrame->AuxPane().IsFullSize() ? 1 : 0;
    case 36:
      if (IViewRegistry* views = GetViewRegistry())
        for (int i = 0; i < views->GetViewCount(); ++i) {
          IOpenView* v = views->GetViewAt(i);
          if (v && v->IsKindOf("HomePage") && v->GetViewHwnd()) PostMessage(v->GetViewHwnd(), kHomePageNavigate, 0, 0);
        }
      return 1;
    case 37:
      if (HWND login = RunningLoginWindow()) PostMessage(login, WM_COMMAND, 2, 0);
      return 1;
    case 38: PostToMain(WM_COMMAND, 5404, 0); return 1;
    case 39:
      // Cleared before the length check, so a call without data leaves an empty pick list and not
      // the previous one.
      g_ModulePickCount = 0;
      if (dataLength < kEntrySize) return 0;
      g_ModulePickCount = FindEntries(data, dataLength, g_ModulePickList, kModulePickListSize);
      return 1;
    case 40: {
      std::vector<std::int16_t> list((std::size_t)kMaxModuleEntries);
      const int count = FindEntries(data, dataLength, list.data(), kMaxModuleEntries);
      HWND window = GetModuleTargetWindow((short)target);
      // No job is added without a target window, a requester or at least one known security; the
      // module gets 1 in those cases too.
      if (window && g_BatchRequester && count > 0)
        g_BatchRequester->AddJob(window, kModuleQuotesFetched, target, 0, 0, list.data(), count, 1);
      return 1;
    }
    // The cast to unsigned short keeps a negative command from filling the upper bits of wParam:
    // -1 arrives as 65535.
    default: PostToMain(UM_PLUGIN_COMMAND, (WPARAM)(unsigned short)command, (LPARAM)value); return 1;
  }
}

int QuoteLookupCallback(const char* code, short market, char* nameOut, float* lastPrice, float* previousClose) {
  char code6[kModuleNameSize] = {};
  if (code) std::memcpy(code6, code, strnlen(code, sizeof code6 - 1));
  const security_record* s = g_StockTable && code ? g_StockTable->FindStock(code6, market) : nullptr;
  if (nameOut) {
    // The whole zero-padded buffer is copied, so nameOut is terminated even for a null code. For a
    // known security it is then cleared and refilled, leaving no rest of the code behind a shorter
    // name.
    std::memcpy(nameOut, code6, sizeof code6);
    if (s) {
      std::memset(nameOut, 0, kModuleNameSize);
      std::memcpy(nameOut, s->name, strnlen(s->name, std::min(sizeof s->name, kModuleNameSize - 1)));
    }
  }
  // Starts zeroed, so both prices come out as 0 when the security was not found.
  quote_record q{};
  if (s) g_StockTable->GetQuoteByCode(&q, s->code, s->market);
  if (lastPrice) *lastPrice = q.last;
  if (previousClose) *previousClose = q.prev_close;
  return 1;
}

int MarqueeQuoteCallback(const char* code, short market, module_marquee_quote* out) {
  if (!out) return 1;
  // Every early return below relies on this clearing: an unknown security leaves all fields 0, an
  // index leaves turnover and volumeRatio 0.
  std::memset(out, 0, sizeof *out);
  char code6[kModuleNameSize] = {};
  if (code) std::memcpy(code6, code, strnlen(code, sizeof code6 - 1));
  security_record* s = g_StockTable && code ? g_StockTable->FindStock(code6, market) : nullptr;
  if (!s) return 1;
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  out->decimals = (std::int16_t)GetPriceDecimals(s);
  out->last = q.last;
  out->previousClose = q.prev_close;
  // Going through an unsigned 32-bit number keeps large volumes such as 3,000,000,000 positive. A
  // float holds whole numbers exactly only up to 16,777,216, so larger ones may be rounded.
  out->volume = (float)(std::uint32_t)q.volume;
  if (IsIndexSecurity(s)) return 1;
  // With volume 50,000, volume_unit 100 and float_shares 10,000 this gives 5,000,000 / 1,000,000 =
  // 5.
  if (s->float_shares > 1) out->turnover = out->volume * s->volume_unit / (s->float_shares * 100);
  const int minutes = ModuleTradeMinutes(s);
  // A volume of 48,000 after 120 minutes is 400 a minute; against an average of 200 the ratio is
  // 2. Both checks prevent a division by zero, for instance before trading has begun.
  if (minutes > 0 && s->avg_minute_volume > 0) out->volumeRatio = out->volume / (float)minutes / (float)s->avg_minute_volume;
  return 1;
}

void InstallModuleCallbacks() {
  SetModuleCallbacks(&ModuleCalcDataIO, &ModuleCommandCallback);
  // The trading module gets its own data callback, so account data stays out of the one registered
  // for the other modules.
  SetTradingCalcCallback(&ModuleCalcDataIOForTrading);
}
