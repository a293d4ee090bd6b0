// The chart's side of the trading module: the hooks, the online test, and
// the tooltip texts of the order and pre-set order icons and of the
// information-mine marks.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/gbk.h"
#include "units/zst/zst_hooks.h"

// Holds one shared set of hooks, built at the first call, and turns order, pre-set order and mine
// records into tooltip text. IsTradingOnline reads the hooks afresh at each call, while the text
// builders work from their arguments alone. The contract number and mine titles are cut at their
// field size and converted from GBK to UTF-8; the account is masked instead.
zst_hooks& ZstHooks() {
  static zst_hooks h;
  return h;
}

// An unset hook counts as offline. Bit 0 of the status must be set before the data hook is asked:
// status 2 gives 0 at once, status 3 goes on to the second test.
int IsTradingOnline() {
  const zst_hooks& h = ZstHooks();
  if (!h.tradingStatus) return 0;
  if (!(h.tradingStatus() & 1)) return 0;
  return h.tradingHasData && h.tradingHasData() ? 1 : 0;
}

// Looks at no more than 64 bytes. "12345678" becomes "****5678"; four characters or fewer come
// back unmasked, and null gives an empty string.
std::string MaskAccount(const char* account) {
  if (!account) return std::string();
  const std::string a(account, strnlen(account, 64));
  if (a.size() <= 4) return a;
  return std::string(a.size() - 4, '*') + a.substr(a.size() - 4);
}

namespace {

// Decimals outside 0 to 4 fall back to 2, so 12.5 with decimals 7 prints as "12.50".
std::string Price(float v, int decimals) {
  char b[48];
  std::snprintf(b, sizeof b, "%.*f", decimals < 0 || decimals > 4 ? 2 : decimals, (double)v);
  return b;
}

// A field may fill its array without a terminator, so the length is bounded by the array size.
std::string Text(const char* field, std::size_t size) { return GbkToUtf8(std::string(field, strnlen(field, size))); }

}  // namespace

std::string OrderTipText(const zst_order& o, int state, int decimals) {
  if (o.side != 0 && o.side != 1) return "信息未知";
  const bool buy = o.side == 0;
  const char* head = buy ? "委托[买入]" : "委托[卖出]";
  const char* gap = buy ? " " : "";
  const std::string account = MaskAccount(o.account);
  const std::string contract = Text(o.contract, sizeof o.contract);
  char clock[16];
  // 34230 seconds are 570 minutes, shown as 09:30. The remainder by 100 keeps the hour to two
  // digits.
  std::snprintf(clock, sizeof clock, "%02d:%02d", (o.seconds / 60) / 60 % 100, (o.seconds / 60) % 60);
  char b[600];
  // A full fill returns early, without the closing line about cancelling, and prints the ordered
  // quantity as the filled one.
  if (state == 3) {
    std::snprintf(b, sizeof b,
                  "%s\r\n成交状态: 全部成交%s\r\n资金帐号: %s\r\n合 同 号: %s\r\n成交时间: %s\r\n成交价格: %s\r\n委托数量: %ld\r\n"
                  "成交数量: %ld",
                  head, gap, account.c_str(), contract.c_str(), clock, Price(o.fillPrice, decimals).c_str(),
                  (long)o.ordered, (long)o.ordered);
    return b;
  }
  // The cancellable quantity is what is still open: 500 ordered and 200 filled leave 300. States
  // other than 2 and 3 take the unfilled text below.
  if (state == 2) {
    std::snprintf(b, sizeof b,
                  "%s\r\n成交状态: 部分成交%s\r\n资金帐号: %s\r\n合 同 号: %s\r\n成交时间: %s\r\n成交价格: %s\r\n委托数量: %ld\r\n"
                  "成交数量: %ld\r\n可撤数量: %ld",
                  head, gap, account.c_str(), contract.c_str(), clock, Price(o.fillPrice, decimals).c_str(),
                  (long)o.ordered, (long)o.filled, (long)(o.ordered - o.filled));
  } else {
    std::snprintf(b, sizeof b,
                  "%s\r\n成交状态: 未成交%s\r\n资金帐号: %s\r\n合 同 号: %s\r\n委托时间: %s\r\n委托价格: %s\r\n委托数量: %ld\r\n"
                  "成交数量: %ld\r\n可撤数量: %ld",
                  head, gap, account.c_str(), contract.c_str(), clock, Price(o.price, decimals).c_str(),
                  (long)o.ordered, 0L, (long)o.ordered);
  }
  return std::string(b) + "\r\n\r\n双击可提交撤单";
}

std::string PresetTipText(const zst_preset& p, int decimals) {
  char b[256];
  if (p.side == 0)
    std::snprintf(b, sizeof b, "预埋单[买入]\r\n委托价格: %s\r\n买入数量: %ld", Price(p.price, decimals).c_str(), (long)p.quantity);
  else
    std::snprintf(b, sizeof b, "预埋单[卖出]\r\n委托价格: %s\r\n卖出数量: %ld", Price(p.price, decimals).c_str(), (long)p.quantity);
  return std::string(b) + "\r\n\r\n双击可发送预埋单";
}

std::string MineTipText(const ext_info_title* titles, int count, int first, int n) {
  // The heading is returned alone when there are no titles or first is negative.
  std::string t = "实时信息地雷(双击标记或按16进入查看)\n";
  if (!titles || first < 0) return t;
  for (int k = 0; k < n && first + k < count; ++k) {
    if (k) t += "\r\n";
    // At most eight titles are listed; a ninth is replaced by a row of dots.
    if (k == 8) {
      t += "........";
      break;
    }
    t += Text(titles[first + k].text, sizeof titles[first + k].text);
  }
  return t;
}
