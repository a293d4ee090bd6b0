// The trade detail list.
#include "units/panels/tick_unit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "data/trend_cache.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/ds_tables.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/panels/panel_settings.h"

namespace {
COLORREF C(int n) { return SchemeColor(n); }
constexpr COLORREF kPurple = 0xC000C0, kGrey = 0x808080;
// Both the page size and the row positions come from this height, so the rows counted as fitting
// are the rows drawn.
constexpr int kRowHeight = 18;
constexpr int kMaxPath = 260;

// A zero volume is kept, but a record without a time or a price is dropped.
bool Valid(const tick_record& t) { return t.time > 0 && t.price > 0 && t.volume >= 0; }
// The price as the drawing kit's price text shows it (without its blanks).
std::string PriceText(float price, int decimals) {
  // Only 0, 1, 3, 4 and 5 decimals are honoured; any other value, such as 6 or -1, gives two. The
  // text is used for measuring, so it must be as wide as the price drawn.
  const int places = decimals == 0 || decimals == 1 || (decimals >= 3 && decimals <= 5) ? decimals : 2;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, (double)price);
  return text;
}
// The direction is packed by category: category 3 holds it above a remainder of 10000 (10300 gives
// 1), category 2 in the high byte (0x0141 gives 1), the rest as the whole value. The unsigned
// casts keep values above 32767 from turning negative.
int Direction(const tick_record& t, int cls) {
  if (cls == 3) return (std::uint16_t)t.value / 10000;
  if (cls == 2) return ((std::uint16_t)t.value >> 8) & 0xFF;
  return (std::uint16_t)t.value;
}
std::string NameOf(const security_record* s) { return GbkToUtf8(FieldText(s->name, sizeof s->name)); }
}  // namespace

CTickUnit::CTickUnit(const unit_create_info* info) : CUnit(info) {}
CUnit* CreateTickUnit(const unit_create_info* info) { return new CTickUnit(info); }

security_record* CTickUnit::Current() {
  // The stored number is only a hint: the record found by it must still carry the stored market
  // and code, otherwise the table is searched by those two. Callers must handle null.
  if (stockNo == -1 || m_market < 0 || !g_StockTable) return nullptr;
  security_record* s = m_isDs ? g_StockTable->GetDsStock(stockNo - 10000) : g_StockTable->GetStockByIndex(stockNo);
  if (s && s->market == m_market && std::strncmp(s->code, m_code, sizeof m_code) == 0) return s;
  s = m_isDs ? g_StockTable->FindDsStock(m_market, m_code) : g_StockTable->FindStock(m_code, m_market);
  if (!s || s->market != m_market || std::strncmp(s->code, m_code, sizeof m_code) != 0) return nullptr;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0) return nullptr;
  // The number found is written back, so the next call succeeds at the direct lookup.
  stockNo = (std::int16_t)n;
  return s;
}

int CTickUnit::IsToday() const { return date <= 0 || date == g_ListDate; }

int CTickUnit::FirstPageCount() const { return style == TICK_BIG ? kTickPageTicks : 30; }

// Keeps the order of the remaining trades, which the minute searches rely on.
void CTickUnit::RemoveInvalid(std::vector<tick_record>& v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](const tick_record& t) { return !Valid(t); }), v.end());
}

void CTickUnit::SendFirst(security_record* s) {
  if (!g_HqProtocol) return;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  // The tag is set before the request is made. Its second part, 0, matches the answer number that
  // ProcessMsg hands to OnFirstAnswer; RequestOlder uses 1 and 2 in the same way.
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
  int sent = 0;
  if (!IsToday()) sent = g_HqProtocol->ReqHistoryTicks(s, date, 0, kTickPageTicks);
  else if (m_isDs) sent = g_HqProtocol->ReqDsTicks(s, 0, kTickPageTicks);
  else sent = g_HqProtocol->ReqTicks(s, 0, FirstPageCount(), 1);
  if (sent) ++requestsSent;
}

// Empties the list, then fills it from one source: a waiting answer, the cache when offline, or a
// new request, which leaves it empty until OnFirstAnswer. The view ends at the last trade; the
// first row and page size stay 0 until DrawAll works them out.
void CTickUnit::LoadTicks(int fromAnswer, int sendRequest) {
  quote = quote_record{};
  firstShown = pageSize = appended = totalCount = 0;
  buffer.clear();
  security_record* s = Current();
  if (s) {
    if (IsToday()) {
      g_StockTable->GetQuote(s, &quote);
      if (fromAnswer) {
        // The parser writes through a raw pointer, so the buffer gets its full size first and is
        // then cut to the count returned. A negative count gives an empty list.
        buffer.assign(kTickPageTicks, tick_record{});
        const int n = g_HqProtocol ? g_HqProtocol->ParseTicks(s, buffer.data(), kTickPageTicks, 1) : 0;
        buffer.resize((size_t)std::clamp(n, 0, kTickPageTicks));
      } else if (!g_Online) {
        buffer.assign(kTickBlockTicks, tick_record{});
        if (!ReadTickCache(s, buffer.data())) buffer.clear();
      } else if (sendRequest) {
        SendFirst(s);
      }
      // These totals are the baseline for pushed trades, which are differences of running totals.
      // With 5000 stored here, a pushed total of 5030 becomes a trade of 30.
      if (isIndex) {
        lastVolume = (int)std::lround(quote.amount * 0.0001);
        lastCount = 0;
      } else {
        lastVolume = (int)quote.volume;
        lastCount = (int)quote.trade_count;
      }
      lastPrice = quote.last;
    } else if (fromAnswer) {
      buffer.assign(kTickPageTicks, tick_record{});
      int prev = 0;
      const int n = g_HqProtocol ? g_HqProtocol->ParseHistoryTicks(s, buffer.data(), kTickPageTicks, &prev) : 0;
      buffer.resize((size_t)std::clamp(n, 0, kTickPageTicks));
      // The answer's value is the day's trade count (the simulator's and the
      // servers' alike); the day's previous close comes from the window that
      // shows the day.
      (void)prev;
      quote.prev_close = pastPrevClose;
    } else if (sendRequest) {
      SendFirst(s);
    }
  }
  // The counts below are taken after the removal, so they always match the buffer.
  RemoveInvalid(buffer);
  totalCount = (int)buffer.size();
  visibleCount = totalCount;
  lastShown = totalCount - 1;
}

void CTickUnit::OnFirstAnswer() {
  // Cleared before ContinueExport, which asks for an older page only while no request is out.
  pending = 0;
  answered = 1;
  LoadTicks(1, 1);
  if (exportPending) ContinueExport();
  Paint();
}

// Asks for the trades before those loaded, with the number already held as the offset. Returns 1
// only when a request went out; OnOlderAnswer then takes the result.
int CTickUnit::RequestOlder() {
  security_record* s = Current();
  if (!s || !g_Online || pending || exhausted || !g_HqProtocol) return 0;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  // 1 stands for today's trades and 2 for a past day; the number comes back with the answer and
  // selects the parser there.
  const int sub = IsToday() ? 1 : 2;
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, sub);
  int sent = 0;
  if (sub == 2) sent = g_HqProtocol->ReqHistoryTicks(s, date, totalCount, kTickPageTicks);
  else if (m_isDs) sent = g_HqProtocol->ReqDsTicks(s, totalCount, kTickPageTicks);
  else sent = g_HqProtocol->ReqTicks(s, totalCount, kTickPageTicks, 1);
  if (!sent) return 0;
  ++requestsSent;
  // Set only after a successful send, so a failed one does not block the next try.
  pending = 1;
  return 1;
}

void CTickUnit::OnOlderAnswer(int sub) {
  pending = 0;
  answered = 1;
  security_record* s = Current();
  std::vector<tick_record> page((size_t)kTickPageTicks);
  int n = 0;
  if (s && g_HqProtocol) {
    if (sub == 2) {
      int prev = 0;
      n = g_HqProtocol->ParseHistoryTicks(s, page.data(), kTickPageTicks, &prev);
    } else {
      n = g_HqProtocol->ParseTicks(s, page.data(), kTickPageTicks, 0);
    }
  }
  page.resize((size_t)std::clamp(n, 0, kTickPageTicks));
  RemoveInvalid(page);
  const int B = (int)page.size();
  // An empty page, also when the security can't be found, ends the paging: RequestOlder refuses
  // until a new load or another security clears the mark.
  if (B == 0) {
    exhausted = 1;
  } else {
    // The older trades go in front, which keeps the buffer oldest first.
    page.insert(page.end(), buffer.begin(), buffer.end());
    buffer.swap(page);
    totalCount += B;
    visibleCount = totalCount;
    // The old rows have moved down by B. With 1800 new trades, a first row of 0 and a page of 30,
    // the first row becomes 1800 and the view ends at 1799, just above it. With only 10 new trades
    // it ends at 29, so the page stays full.
    firstShown += B;
    // The page just above the one shown comes into view.
    lastShown = style == TICK_BIG ? std::max(firstShown, std::min(totalCount, pageSize)) - 1
                                  : std::max(firstShown, pageSize) - 1;
    if (lastShown < 0) lastShown = 0;
  }
  // A time sync that found no trade old enough is tried again now that the page is merged; it may
  // send the next request itself, which the export below then waits for.
  if (syncMinute >= 0) SyncTime(syncMinute);
  if (exportPending) ContinueExport();
  Paint();
}

// Only the last row is moved; DrawAll derives the first row from it. With first row 10 and a page
// of 30 the new last row is 29, not 9, so the top page is full. At the very top the view moves
// only when the older page arrives.
void CTickUnit::PageUp() {
  if (firstShown > 0) {
    lastShown = std::max(firstShown, pageSize) - 1;
    if (lastShown < 0) lastShown = 0;
  } else {
    RequestOlder();
  }
  Paint();
}

void CTickUnit::PageDown() {
  // The step is at least one row because the page size is 0 until a paint has set it. From last
  // row 190 of 200 with a page of 30, the view stops at 199.
  if (lastShown < visibleCount - 1) lastShown = std::min(visibleCount - 1, lastShown + std::max(1, pageSize));
  Paint();
}

// Builds a trade from a quote, which carries only running totals: the volume is the growth since
// *lastVolume, which is then moved to the new total.
tick_record PushedTrade(const security_record* s, const quote_record& q, bool isDs, const ds_time_record* dsMarketSlot, bool isIndex,
                        int decimals, int* lastVolume) {
  tick_record t{};
  if (isDs) {
    int shift = 0;
    t.time = (std::int16_t)MarketClockMinute(&shift, dsMarketSlot, s->market);
  } else {
    t.time = (std::int16_t)CurrentClockMinute(0);
  }
  t.price = PriceToScaled(s, q.last, decimals);
  const int total = isIndex ? (int)std::lround(q.amount * 0.0001) : (int)q.volume;
  // A total that falls, say from 5000 to 4900, gives a volume of 0, and the next trade is counted
  // from 4900.
  t.volume = std::max(0, total - *lastVolume);
  *lastVolume = total;
  return t;
}

// Appends a trade made from a pushed quote, for today's list only; pushes for other securities and
// quotes without a change are ignored.
void CTickUnit::OnPushed(int stockNumber) {
  if (!IsToday()) return;
  security_record* s = Current();
  if (!s) return;
  if (!g_Online && !m_isDs) return;
  // With g_DsOnline set, a security of the Ds table waits for its first answer; without it, its
  // pushes are dropped. Other securities pass this line either way.
  if (g_DsOnline ? (m_isDs && !answered) : m_isDs) return;
  if (g_StockTable->StockNumberOf(s) != stockNumber) return;
  quote_record q{};
  if (!g_StockTable->GetQuote(s, &q)) return;
  // Must run before PushedTrade, which overwrites the last volume compared here.
  if (!g_StockTable->IsQuoteChanged(s, &q, m_isDs, isIndex, lastPrice, lastVolume)) return;
  tick_record t = PushedTrade(s, q, m_isDs != 0, dsMarketSlot, isIndex != 0, decimals, &lastVolume);
  if (isIndex) lastCount = 0;
  lastPrice = q.last;
  if (isEtfOrLof) {
    float ref = 0;
    // The field holds the bits of a float, so they are copied rather than converted. The value is
    // stored in thousandths: 1.234 becomes 1234, which DrawRows divides again.
    std::memcpy(&ref, &q.ext2, sizeof ref);
    if (ref >= 0.0001f) t.third = (std::int32_t)(ref * 1000 + 0.5f);
    else if (s->market == 0 && (std::strncmp(s->code, "1599", 4) == 0 || std::strncmp(s->code, "16", 2) == 0))
      t.third = (std::int32_t)(q.index_average * 0.01f);
  } else {
    // The number of trades since the previous push, from the running count; a falling count gives
    // 0.
    t.third = std::max(0, (int)q.trade_count - lastCount);
    lastCount = (int)q.trade_count;
  }
  // Packed the way Direction unpacks it: direction 1 is stored as 10000 for category 3 and as 256
  // for category 2.
  const int dir = q.flags & 3;
  if (m_isDs && s->category == 3) t.value = (std::int16_t)(dir * 10000);
  else if (m_isDs && s->category == 2) t.value = (std::int16_t)(dir << 8);
  else if (isIndex) t.value = 2;
  else t.value = (std::int16_t)dir;
  // Taken before the trade is added: the view follows new trades only if it already ended at the
  // newest, so a reader further up keeps the place.
  const bool atNewest = lastShown == totalCount - 1;
  buffer.push_back(t);
  ++totalCount;
  ++appended;
  // During a replay the trade is stored but stays hidden; switching the replay off makes it
  // visible.
  if (replaying) return;
  firstShown = 0;
  pageSize = 0;
  visibleCount = totalCount;
  if (atNewest) lastShown = totalCount - 1;
  // A new trade drops a waiting time sync, so a later older page does not move the view to that
  // minute.
  syncMinute = -1;
  Paint();
}

// Puts the first trade of the minute at the top of the narrow list, or the first later trade if
// the minute has none. With trades at 570, 570 and 572, minute 571 starts at the third.
void CTickUnit::SyncTime(int minute) {
  if (style == TICK_BIG) return;
  syncMinute = minute;
  int i = std::min(visibleCount, totalCount) - 1;
  while (i >= 0 && buffer[(size_t)i].time > minute) --i;
  // Nothing loaded reaches back that far. The minute stays in syncMinute, and OnOlderAnswer calls
  // here again.
  if (i < 0) {
    RequestOlder();
    return;
  }
  int start = i;
  if (buffer[(size_t)i].time == minute) {
    while (start > 0 && buffer[(size_t)start - 1].time == minute) --start;
  } else {
    start = i + 1 < visibleCount ? i + 1 : i;
  }
  // The view is set by its last row: start 100 with a page of 30 gives 129. Near the end of the
  // list the start lands lower than the top row.
  lastShown = std::min(visibleCount - 1, start + std::max(1, pageSize) - 1);
  syncMinute = -1;
  Paint();
}

void CTickUnit::ReplayTime(int minute) {
  if (!replaying) replaying = 1;
  replayMinute = (short)minute;
  if (totalCount > 0) {
    int found = -1;
    // The first trade after the replay minute (the one before it, if any, at or
    // before it); a minute before the first trade keeps one trade shown.
    for (int i = 0; i < totalCount; ++i)
      if (buffer[(size_t)i].time > minute && (i == 0 || buffer[(size_t)i - 1].time <= minute)) {
        found = i;
        break;
      }
    // The index of the first later trade is also the count of trades up to the minute: with 571,
    // 571 and 573, replaying 571 shows two. Without a later trade the whole list is visible.
    visibleCount = found >= 0 ? std::max(found, 1) : std::max(totalCount, 1);
    lastShown = visibleCount - 1;
  }
  Paint();
}

// Returns 1 when the export is accepted, not when the file is written: older pages may have to
// arrive first, and each answer carries the export on.
int CTickUnit::ExportToFile(const char* path, int mode, int coverMinute) {
  HWND hwnd = owner ? owner->GetSafeHwnd() : nullptr;
  if (!path || !*path || !Current()) return 0;
  if (std::strlen(path) >= (size_t)kMaxPath) {
    AppMessageBox(hwnd, (std::string("文件创建错误!\n") + std::strerror(ENAMETOOLONG)).c_str(), MB_ICONWARNING);
    return 0;
  }
  exportPath = path;
  exportMode = mode;
  coverUntil = coverMinute;
  exportPending = 1;
  ContinueExport();
  return 1;
}

// Writes the file once a trade after 06:00 (minute 360) and no later than coverUntil is loaded, or
// once nothing older can come. Otherwise it asks for one more page and is called again by the
// answer.
void CTickUnit::ContinueExport() {
  if (!exportPending) return;
  bool covered = false;
  for (const tick_record& t : buffer)
    if (t.time > 360 && t.time <= coverUntil) {
      covered = true;
      break;
    }
  // Offline nothing older can come: what is loaded is written at once.
  if (covered || exhausted || !g_Online) {
    WriteExportFile();
    return;
  }
  // If a request is already out, its answer leads back here.
  if (!pending) RequestOlder();
}

// The remainder of flags is the closing share in thousandths, the part above it the direction. For
// v = 10 and flags = 10300, c is 2 * 3 = 6 and delta is 4, so direction 1 gives "空开". The order of
// the tests matters: a volume of 0 meets the first two and takes "双开".
const char* CTickUnit::FuturesTradeNature(int v, int flags) {
  const int d = flags / 10000, r = flags % 10000;
  const long long c = 2LL * ((long long)v * r / 1000);
  const long long delta = v - c;
  if (d != 0 && d != 1) return " ";
  if (c == 0) return "双开";
  if (c == 2LL * v) return "双平";
  if (delta == 0) return d == 0 ? "多换" : "空换";
  if (delta > 0) return d == 0 ? "多开" : "空开";
  return d == 0 ? "空平" : "多平";
}

void CTickUnit::WriteExportFile() {
  HWND hwnd = owner ? owner->GetSafeHwnd() : nullptr;
  const std::string path = exportPath;
  // The export is closed before any message box opens, so an answer handled while the box is up
  // finds nothing left to write.
  exportPending = 0;
  exportPath.clear();
  exportMode = 0;
  coverUntil = 0;
  security_record* s = Current();
  if (!s) return;
  const int cls = m_isDs ? s->category : 0;
  const bool futures = m_isDs && cls == 3;
  std::string text;
  char line[256];
  std::snprintf(line, sizeof line, "                  %d %s (%s)\r\n\r\n", IsToday() ? g_ListDate : date,
                NameOf(s).c_str(), s->code);
  text += line;
  std::snprintf(line, sizeof line, "%5s\t%8s\t%8s\t%s\t\r\n", "时间", "价格", "现量", m_isDs ? "增仓" : "笔数");
  text += line;
  for (const tick_record& t : buffer) {
    const int m = t.time;
    // The hour wraps at 24, so minute 1510 is written as 01:10.
    std::snprintf(line, sizeof line, "%02d:%02d\t%8.3f\t%8u\t%d\t", m / 60 % 24, m % 60,
                  ScaleToPrice(s, t.price, decimals), (unsigned)t.volume, (int)t.third);
    text += line;
    const int dir = Direction(t, cls);
    if (!isIndex && !futures) {
      if (dir == 0) text += "B\t";
      else if (dir == 1) text += "S\t";
    }
    if (futures) {
      // Passed unsigned, as the nature is computed from the packed direction and remainder.
      text += FuturesTradeNature(t.volume, (std::uint16_t)t.value);
      text += "\t";
    }
    text += "\r\n";
  }
  if (!WriteFileAtomic(path, Utf8ToGbk(text))) {
    // When errno is 0 the box shows the text for EIO instead of a message of success.
    AppMessageBox(hwnd, (std::string("文件创建错误!\n") + std::strerror(errno ? errno : EIO)).c_str(), MB_ICONWARNING);
    return;
  }
  if (AppMessageBox(hwnd, "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK) ShellOpen(path);
}

// Returns 1 for a key used or swallowed, 0 for Escape in the small style, and -1 for a key not
// handled here, which ProcessMsg passes on to CUnit.
int TradeListKey(int style, unsigned key, CWnd* owner, const std::function<void()>& pageUp,
                 const std::function<void()>& pageDown) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_ESCAPE:
      if (style == TICK_SMALL) return 0;
      if (owner) owner->PostMessage(WM_COMMAND, 33285, 0);
      return 1;
    case VK_UP: case VK_PRIOR:
      // Ctrl+Up, and Page Up in the small style, are swallowed without paging; the downward keys
      // follow the same rule.
      if (ctrl && key == VK_UP) return 1;
      if (style == TICK_SMALL && key == VK_PRIOR) return 1;
      pageUp();
      return 1;
    case VK_DOWN: case VK_NEXT:
      if (ctrl && key == VK_DOWN) return 1;
      if (style == TICK_SMALL && key == VK_NEXT) return 1;
      pageDown();
      return 1;
    default: return -1;
  }
}

LRESULT CTickUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_UNIT_SET_STOCK) {
    // The base class runs first, because stockNo and security are read right after it.
    CUnit::ProcessMsg(message, wParam, lParam);
    std::memset(m_code, 0, sizeof m_code);
    m_market = -1;
    m_isDs = 0;
    answered = pending = exhausted = 0;
    if (stockNo != -1 && security) {
      // One byte less than the array is copied, so the cleared last byte ends the code.
      std::memcpy(m_code, security->code, sizeof m_code - 1);
      m_market = security->market;
      m_isDs = stockNo >= 10000 ? 1 : 0;
    }
    // The pointer is not kept; later uses find the record by code and market through Current().
    security = nullptr;
    return 1;
  }
  // Without a security only painting is handled here, so the cases below can rely on a stock
  // number.
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      // A paint with wParam 1 loads the list first; its lParam becomes the wParam of the request,
      // where 0 allows sending.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_KEYDOWN: {
      const int r = TradeListKey(style, (unsigned)wParam, owner, [this] { PageUp(); }, [this] { PageDown(); });
      return r >= 0 ? r : CUnit::ProcessMsg(message, wParam, lParam);
    }
    case UM_STOCK_PUSHED: OnPushed((int)(std::int16_t)wParam); return 1;
    case UM_UNIT_SET_REPLAY:
      replaying = wParam == 1 ? 1 : 0;
      if (!replaying) {
        // Ending the replay brings back all trades, including those pushed while it ran.
        visibleCount = totalCount;
        lastShown = totalCount - 1;
        Paint();
      }
      return 1;
    case UM_UNIT_GET_REPLAY: return replaying;
    case UM_HQ_ANSWER:
      if (wParam == 0) OnFirstAnswer();
      else if (wParam == 1 || wParam == 2) OnOlderAnswer((int)wParam);
      else Paint();
      return 1;
    case UM_UNIT_REQUEST: {
      pending = 1;
      exhausted = 0;
      answered = 0;
      // LoadTicks returns nothing, so the counter tells whether a request really went out.
      const int sentBefore = requestsSent;
      LoadTicks(0, wParam == 0 ? 1 : 0);
      // Offline, or when the request did not go out, nothing answers: nothing stays pending.
      if (!g_Online || requestsSent == sentBefore) pending = 0;
      return 1;
    }
    case UM_UNIT_SYNC_TIME: SyncTime((int)wParam); return 1;
    case UM_UNIT_REPLAY_TIME: ReplayTime((int)wParam); return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CTickUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

// Decides for each row whether the trade count is drawn. A count above 0 shows it; without one it
// depends on the market or on Level2, so rows of one list can differ.
int CTickUnit::ShowsCount(const security_record* s, const tick_record& t) const {
  if (m_isDs || inLayout || !IsToday() || isIndex || isEtfOrLof) return 0;
  if (s->market == 0 && std::strncmp(s->code, "150", 3) == 0) return 0;
  return t.third > 0 || s->market == 0 || IsLevel2Enabled();
}

// Draws the trades from..to, both included. With rows above 0 they wrap into column groups: at 20
// rows, the row with index 45 is in group 2, at row 5. With rows 0 they run down a single column.
void CTickUnit::DrawRows(CDC* dc, security_record* s, int groupWidth, int y0, int rows, int from, int to, int W) {
  const int cls = m_isDs ? s->category : 0;
  const bool futures = m_isDs && cls == 3;
  // Futures have five columns on a grid of elevenths, the others use ninths. DrawAll places its
  // headings with the same fractions, so both must change together.
  const int px = futures ? 2 * W / 11 + 12 : 2 * W / 9 + 4, pw = futures ? 2 * W / 11 + 14 : 3 * W / 9;
  const int vx = futures ? 4 * W / 11 + 4 : 5 * W / 9 - 3, vw = futures ? 3 * W / 11 : 3 * W / 9 + 5;
  const int rx = futures ? 6 * W / 11 + 3 : 8 * W / 9 - 3, rw = futures ? 3 * W / 11 : W / 9;
  const float prev = quote.prev_close;
  int prevMinute = 0;
  // Starts from the trade above the page, so the first row follows the same time rule as the rest.
  if (from > 0 && from - 1 < totalCount) prevMinute = buffer[(size_t)from - 1].time;
  for (int i = from, row = 0; i <= to && i < totalCount; ++i) {
    const tick_record& t = buffer[(size_t)i];
    if (!Valid(t)) continue;
    // The shown time does not run backwards: a trade at 571 after one at 572 is shown as 09:32.
    const int minute = std::max<int>(t.time, prevMinute);
    prevMinute = minute;
    const int group = rows > 0 ? row / rows : 0;
    const int x = group * groupWidth;
    const int y = y0 + (rows > 0 ? row % rows : row) * kRowHeight;
    // Counted apart from i, so a skipped record leaves no empty row.
    ++row;
    drawnRows.push_back({i, x, y});
    const int dir = Direction(t, cls);
    const bool count = ShowsCount(s, t);
    // Rows with a count move price and volume left to make room for it.
    const int shiftP = count ? 14 : 0, shiftV = count ? (style == TICK_BIG ? 22 : 24) : 0;
    SIZE timeSize{};
    g_DrawKit.TextOutF(&timeSize, dc, x + 3, y, C(9), "%02d:%02d", minute / 60 % 24, minute % 60);
    const float price = (float)ScaleToPrice(s, t.price, decimals);
    if (isEtfOrLof && t.third > 0) {
      SIZE sz{};
      g_DrawKit.DrawPrice(&sz, dc, x + px - shiftP + 4, y, price, prev, decimals, 0, 0);
      // Only the thousandths are printed: 1234 appears as "/234", while colour and sign come from
      // comparing the full 1.234 with the price.
      const float ref = (float)(t.third / 1000.0);
      const int digits = t.third % 1000;
      const int rxp = x + px - shiftP + sz.cx + 5;
      if (ref < price) g_DrawKit.TextOutF(nullptr, dc, rxp, y, C(3), "/%03d +", digits);
      else if (ref > price) g_DrawKit.TextOutF(nullptr, dc, rxp, y, C(6), "/%03d -", digits);
      else g_DrawKit.TextOutF(nullptr, dc, rxp, y, C(5), "/%03d", digits);
    } else {
      // A price wider than its column (an index of five digits with two
      // decimals) moves right until it keeps clear of the time before it.
      int priceX = x + px - shiftP;
      const int clear = x + 3 + (int)timeSize.cx + 4;
      const int wide = (int)dc->GetTextExtent(PriceText(price, decimals)).cx;
      // The price is right-aligned in pw. With a left limit of 42, a width of 70 and pw = 60,
      // priceX becomes 52, and the text starts at 52 + 60 - 70 = 42.
      if (priceX + pw - wide < clear) priceX = clear + wide - pw;
      g_DrawKit.DrawPrice(nullptr, dc, priceX, y, price, prev, decimals, pw, 0);
    }
    std::string vol;
    int volX = x + vx - shiftV, volW = vw;
    if (isIndex) {
      // Index volumes are kept in units of 10000, as PushedTrade stores them, so they are scaled
      // back here.
      vol = FormatAmountShort((float)t.volume * 10000.f);
      volW = 4 * W / 9;
    } else if (m_isDs && IsDsFhMarket(s)) {
      vol = FormatAmountShort((float)t.volume * 100.f);
    } else {
      vol = FormatVolumeText(t.volume);
    }
    COLORREF vc = C(18);
    // With the B/S letters switched off, the volume's colour shows the direction and the number
    // moves right into the free space.
    if (!g_TickShowBS && !futures) {
      vc = dir == 0 ? C(3) : dir == 1 ? C(6) : C(18);
      volX += W / 18;
    } else if (!(m_isDs && IsDsFhMarket(s)) && IsHighlightVolume(t.volume, s)) {
      vc = kPurple;
    }
    // For category 2 the low byte of value is a character, drawn at the left of the volume column.
    if (cls == 2 && m_isDs) g_DrawKit.TextOutF(nullptr, dc, volX, y, C(9), "%c", (char)(t.value & 0xFF));
    g_DrawKit.TextOutRightF(nullptr, dc, volX, y, vc, volW, "%s", vol.c_str());
    if (g_TickShowBS && t.volume > 0 && !isIndex && !futures && !count) {
      if (dir == 0) g_DrawKit.TextOutRightF(nullptr, dc, x + rx - shiftV, y, C(3), rw, "B");
      else if (dir == 1) g_DrawKit.TextOutRightF(nullptr, dc, x + rx - shiftV, y, C(6), rw, "S");
    }
    if (count) {
      if (g_TickShowBS && t.volume > 0) {
        if (dir == 0) g_DrawKit.TextOutRightF(nullptr, dc, x + rx - shiftV, y, C(3), rw, "B");
        else if (dir == 1) g_DrawKit.TextOutRightF(nullptr, dc, x + rx - shiftV, y, C(6), rw, "S");
      }
      // The column has room for three digits; other counts appear as dashes.
      if (t.third >= 0 && t.third <= 999) g_DrawKit.TextOutRightF(nullptr, dc, x + rx, y, kGrey, rw, "%2d", (int)t.third);
      else g_DrawKit.TextOutRightF(nullptr, dc, x + rx, y, kGrey, rw, "--- ");
    }
    if (futures) {
      const int flags = (std::uint16_t)t.value;
      const int r = flags % 10000;
      // The same sum as delta in FuturesTradeNature, so the number and the nature beside it agree:
      // volume 10 and remainder 300 give 4.
      const int delta = t.volume - 2 * (int)((long long)t.volume * r / 1000);
      const COLORREF fc = dir == 0 ? C(3) : dir == 1 ? C(6) : C(5);
      g_DrawKit.TextOutRightF(nullptr, dc, x + rx - 5, y, fc, rw, "%d", delta);
      CFont* old = g_DrawKit.SelectFont(dc, 4);
      g_DrawKit.TextOutRightF(nullptr, dc, x + 8 * W / 11, y, fc, 3 * W / 11, "%s", FuturesTradeNature(t.volume, flags));
      g_DrawKit.RestoreFont(dc, old);
    }
  }
}

void CTickUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  drawnRows.clear();
  // The bar colour shows that the view does not end at the newest trade, which also happens in a
  // replay.
  const bool behind = totalCount >= 1 && lastShown != totalCount - 1;
  g_DrawKit.FillBar(dc, 0, 0, w, h, behind ? 10 : 6);
  security_record* s = Current();
  if (!s) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  const bool futures = m_isDs && s->category == 3;
  if (h >= 20) {
    if (style != TICK_BIG) {
      const int W = w;
      if (visibleCount >= 1) {
        int y0 = 1;
        pageSize = (h - 1) / kRowHeight;
        if (futures) {
          CFont* f = g_DrawKit.SelectFont(dc, 4);
          g_DrawKit.TextOutF(nullptr, dc, 3, 1, C(9), "时间");
          g_DrawKit.TextOutRightF(nullptr, dc, 2 * W / 11 + 12, 1, C(9), 2 * W / 11 + 14, "价格");
          g_DrawKit.TextOutRightF(nullptr, dc, 4 * W / 11 + 4, 1, C(9), 3 * W / 11, "现量");
          g_DrawKit.TextOutRightF(nullptr, dc, 6 * W / 11 + 3, 1, C(9), 3 * W / 11, "增仓");
          g_DrawKit.TextOutRightF(nullptr, dc, 8 * W / 11, 1, C(9), 3 * W / 11, "性质");
          g_DrawKit.RestoreFont(dc, f);
          // The futures headings take the first row, so the trades start lower and the page is
          // shorter.
          y0 = 19;
          pageSize = (h - 20) / kRowHeight;
        }
        pageSize = std::max(pageSize, 1);
        // Needs at least one visible trade: with none, the upper limit would be below the lower
        // one, which std::clamp does not allow.
        lastShown = std::clamp(lastShown, 0, visibleCount - 1);
        // The last row leads and the first follows: 199 with a page of 22 gives 178. Paging relies
        // on both values.
        firstShown = std::max(0, lastShown - pageSize + 1);
        DrawRows(dc, s, 0, y0, 0, firstShown, lastShown, W);
      }
    } else {
      const int W = std::max(120, g_FixedWidth);
      SIZE title{};
      g_DrawKit.TextOutF(&title, dc, 18, 3, C(7), "%6s %8s 分时成交明细", s->code, NameOf(s).c_str());
      g_DrawKit.TextOutF(nullptr, dc, title.cx + 42, 3, g_ColorsExt[7], "  Up/PageUp:上翻 Down/PageDown:下翻");
      // As many groups as fit, at least one, share the full width: w = 1000 and W = 200 give 1000
      // / 209 = 4 groups of 249.
      const int N = std::max(1, w / (W + 9)), gw = (w - 1) / N;
      DrawLine(dc, 0, 26, w, 26);
      DrawLine(dc, N * gw, 26, N * gw, h);
      for (int g = 0; g < N; ++g) {
        const int x = g * gw;
        g_DrawKit.TextOutF(nullptr, dc, x + 3, 28, C(9), "时间");
        g_DrawKit.TextOutRightF(nullptr, dc, x + (futures ? 2 * W / 11 + 12 : 2 * W / 9 + 4), 28, C(9),
                                futures ? 2 * W / 11 + 14 : 3 * W / 9, "价格");
        g_DrawKit.TextOutRightF(nullptr, dc, x + (futures ? 4 * W / 11 + 4 : 5 * W / 9 - 3), 28, C(9),
                                futures ? 3 * W / 11 : 3 * W / 9 + 5, "现量");
        if (futures) {
          g_DrawKit.TextOutRightF(nullptr, dc, x + 6 * W / 11 + 3, 28, C(9), 3 * W / 11, "增仓");
          g_DrawKit.TextOutRightF(nullptr, dc, x + 8 * W / 11, 28, C(9), 3 * W / 11, "性质");
        }
        DrawLine(dc, x + gw, 26, x + gw, h);
      }
      DrawLine(dc, 0, 48, w, 48);
      const int rows = std::max(1, (h - 52) / kRowHeight);
      // A page spans all groups: h = 700 gives 36 rows, and with 4 groups 144 trades.
      pageSize = rows * N;
      if (visibleCount >= 1) {
        lastShown = std::clamp(lastShown, 0, visibleCount - 1);
        firstShown = std::max(0, lastShown - pageSize + 1);
        DrawRows(dc, s, gw, 52, rows, firstShown, lastShown, W);
      }
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}
