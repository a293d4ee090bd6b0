// The request codes the server takes, with the connection that carries each
// and the length its body must have. One line per code: a handler registered
// for a code that is missing here is never reached (the server hangs up).
#include <algorithm>

#include "net/wire/hq_frame.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

// A body of exactly len bytes on the quote connection; gate as in SimBodyRule.
constexpr SimBodyRule Fixed(unsigned short code, int len, char gate = 0) { return {code, 'Q', len, 0, 0, gate}; }
// head bytes, the last two a 16-bit count n, then n items of item bytes.
constexpr SimBodyRule Items(unsigned short code, int head, int item, int minItems = 0, int maxItems = 0) {
  return {code, 'Q', head, item, minItems, 0, maxItems};
}
// The same on the extended-market connection.
constexpr SimBodyRule DsFixed(unsigned short code, int len, char gate = 0) { return {code, 'D', len, 0, 0, gate}; }
constexpr SimBodyRule DsItems(unsigned short code, int head, int item, int minItems = 0) {
  return {code, 'D', head, item, minItems, 0};
}

const SimBodyRule kRules[] = {
    // Session: the logins, then what a logged-in terminal asks.
    Fixed(12, 38, 'L'), Fixed(30, 32, 'L'), Fixed(13, 3), Fixed(2, 2), Fixed(4, 2), Fixed(4062, 2),
    Fixed(5, 2), Fixed(10, 56, 'N'), Fixed(4059, 32, 'N'),
    // The speed-test probes, each on a connection of its own.
    Fixed(21, 2, 'P'), DsFixed(9301, 2, 'P'),
    // Securities lists, financial data, capital changes.
    Fixed(1102, 8), Fixed(1104, 6), Items(16, 4, 7, 0, 100), Items(15, 4, 7, 0, 100),
    // Quotes.
    Fixed(1311, 10), Fixed(1328, 10), Items(1313, 4, 7), Items(1329, 4, 7), Items(1315, 4, 7),
    Items(1342, 12, 7), Fixed(1316, 12), Fixed(1341, 20), Items(1318, 4, 11), Items(1349, 4, 11),
    Items(1319, 4, 11), Fixed(1322, 10), Fixed(1205, 4), Fixed(1343, 12), Items(1390, 4, 11),
    Items(1395, 4, 11),
    // Intraday series, ticks, bars and the day's details.
    Fixed(1306, 10), Fixed(1307, 10), Fixed(1308, 10), Fixed(1309, 14), Fixed(1326, 14), Fixed(1323, 14),
    Fixed(1324, 18), Fixed(1325, 18), Fixed(1327, 14), Fixed(4037, 14), Fixed(1380, 10), Fixed(1381, 10),
    Fixed(1385, 18), Fixed(1392, 10), Fixed(1393, 10), Fixed(1394, 10), Fixed(4013, 14), Fixed(4020, 13),
    Fixed(4036, 13), Fixed(4021, 18), Fixed(4038, 18), Fixed(4023, 18), Fixed(4024, 14),
    // Premium and monitor requests.
    Fixed(1360, 16), Fixed(1361, 16), Fixed(1362, 16), Fixed(1370, 10), Fixed(1371, 10), Fixed(1372, 10),
    Fixed(1373, 8), Fixed(1379, 12), Fixed(4051, 4), Fixed(4055, 14),
    // The fast order-book feed, on a reader's connection of its own.
    Fixed(1396, 10, 'N'),
    // Texts, F10, server files and downloads.
    Fixed(702, 6), Fixed(706, 10), Fixed(707, 14), Fixed(715, 14), Fixed(709, 42), Fixed(710, 6),
    Fixed(711, 10), Fixed(714, 10), Fixed(719, 14), Fixed(720, 104), Fixed(1721, 110), Items(4029, 4, 7),
    Fixed(4040, 20), Fixed(4043, 16),
    // The extended markets.
    DsFixed(9300, 82, 'L'), DsFixed(9200, 2), DsFixed(9203, 8), DsFixed(9204, 2), DsFixed(9205, 8),
    DsFixed(9210, 12), DsItems(9211, 4, 10, 1), DsFixed(9212, 18), DsFixed(9213, 12), DsFixed(9215, 22),
    DsFixed(9216, 11), DsFixed(9217, 12), DsFixed(9218, 14), DsFixed(9222, 22), DsFixed(9223, 16),
    DsFixed(9224, 22), DsFixed(9225, 12), DsFixed(9304, 42), DsFixed(9305, 50), DsFixed(9400, 14),
    DsFixed(9401, 104), DsFixed(9414, 92), DsFixed(9415, 74), DsFixed(9420, 8),
};

}  // namespace

bool SimBodyRule::Accepts(const std::vector<unsigned char>& body) const {
  const std::size_t len = body.size();
  if (item <= 0) return len == (std::size_t)head;
  if (head < 2 || len < (std::size_t)head) return false;
  const std::size_t n = body[(std::size_t)head - 2] | ((std::size_t)body[(std::size_t)head - 1] << 8);
  std::size_t most = (std::size_t)(HQ_MAX_REQUEST_BODY - head) / (std::size_t)item;
  if (maxItems > 0) most = std::min(most, (std::size_t)maxItems);
  return n >= (std::size_t)minItems && n <= most && len == (std::size_t)head + n * (std::size_t)item;
}

std::vector<SimBodyRule> SimRequestRules() { return std::vector<SimBodyRule>(std::begin(kRules), std::end(kRules)); }
