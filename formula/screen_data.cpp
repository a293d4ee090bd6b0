// The screening workers' copy of the market and their data callback.
#include "formula/screen_data.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/code_rules.h"
#include "common/globals.h"
#include "data/gbbq_table.h"
#include "data/history.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/path.h"

namespace {

thread_local const CScreenSnapshot* t_snapshot = nullptr;

// The day file a thread opened for a size query, kept open for the read
// that follows it; the room of the reads that do not go straight into the
// engine's store is kept from one file to the next.
struct day_file_cache {
  const CScreenSnapshot* snapshot = nullptr;
  const screen_security* security = nullptr;
  int fd = -1;
  long long records = 0;   // whole records in the file when it was opened
  std::vector<bar_record> bars;
  day_file_cache() = default;
  day_file_cache(const day_file_cache&) = delete;
  day_file_cache& operator=(const day_file_cache&) = delete;
  ~day_file_cache() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    snapshot = nullptr;
    security = nullptr;
    records = 0;
  }
};
thread_local day_file_cache t_dayFile;
thread_local std::uint32_t t_fields = ZELTAR_FIELD_ALL;

// Reads up to records whole records from record first on; the number read.
int ReadRecords(int fd, bar_record* out, long long records, long long first = 0) {
  const long long want = records * (long long)sizeof(bar_record);
  const long long at = first * (long long)sizeof(bar_record);
  long long got = 0;
  while (got < want) {
    const ssize_t r = ::pread(fd, reinterpret_cast<char*>(out) + got, (std::size_t)(want - got), (off_t)(at + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += r;
  }
  return (int)(got / (long long)sizeof(bar_record));
}

constexpr long long kMaxDayFileBytes = 32LL << 20;

// The price scale of an exchange's day file as DayFileToMemory applies it
// (0.01, 0.001 for three decimals, repurchases always 0.01), for the read
// that converts the file in one pass; false for closed-end funds, whose early
// bars it scales once more: they take DayFileToMemory itself.
bool PlainDayFileScale(const security_record& s, double* scale) {
  char code[16] = {};
  std::memcpy(code, s.code, sizeof s.code);
  const int cls = GetSecurityClass(s.market, code);
  if (cls == kClassSzClosedFund || cls == kClassShFund) return false;
  const bool repo = cls == kClassSzRepo || cls == kClassShRepo;
  *scale = 1.0 / (repo ? 100.0 : GetPriceDecimals(const_cast<security_record*>(&s)) == 3 ? 1000.0 : 100.0);
  return true;
}

bool IsMinutePeriod(int p) { return (p >= 0 && p <= 3) || p == 7 || p == 8; }
bool IsDayPeriod(int p) { return p == 4 || p == 5 || p == 6 || p == 9 || p == 10 || p == 11; }

bool IsUnset(const tag_NTime& t) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&t);
  for (int i = 0; i < 7; ++i)
    if (b[i]) return false;
  return true;
}
int DateOf(const tag_NTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

std::uint64_t CodeKey(const char* code, int market) {
  std::uint64_t k = (std::uint64_t)(std::uint8_t)market;
  for (int i = 0; i < 6 && code[i]; ++i) {
    unsigned char c = (unsigned char)code[i];
    if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 32);
    k |= (std::uint64_t)c << (8 * (i + 1));
  }
  return k;
}

}  // namespace

void SetThreadScreenSnapshot(const CScreenSnapshot* snapshot) {
  if (snapshot != t_snapshot) t_dayFile.Close();
  t_snapshot = snapshot;
  t_fields = ZELTAR_FIELD_ALL;
}

void SetThreadScreenFields(std::uint32_t fields) { t_fields = fields; }
const CScreenSnapshot* ThreadScreenSnapshot() { return t_snapshot; }

CScreenSnapshot::~CScreenSnapshot() { CloseDayDirs(); }

void CScreenSnapshot::CloseDayDirs() {
  for (int& fd : m_dayDirFd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int CScreenSnapshot::Take(const std::int16_t* stocks, int count) {
  CloseDayDirs();
  m_items.clear();
  m_byNumber.clear();
  m_byCode.clear();
  m_codeMask = 0;
  m_today = g_ServerDate;
  m_listDate = g_ListDate;
  m_listNotCurrent = g_ListNotCurrent;
  m_serverTime = (std::int64_t)g_ServerTime;
  t_dayFile.Close();
  if (!g_StockTable) return 0;
  g_StockTable->Gbbq();   // loaded here: the workers only read it
  for (int m = 0; m < 2; ++m) {
    const std::string p = m == 0 ? "sz" : "sh";
    const std::string dir = ResolvePath(g_HomePath + "vipdoc\\" + p + "\\lday");
    if (!dir.empty()) m_dayDirFd[m] = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // The index by stock number: one slot per number up to the largest asked
  // for and the main index's; by code: open addressing over twice the room.
  const int index999 = g_StockTable->FindIndex("999999", 1);
  int top = index999;
  if (stocks)
    for (int i = 0; i < count; ++i) top = std::max(top, (int)stocks[i]);
  m_byNumber.assign((std::size_t)std::max(top + 1, 0), -1);
  std::size_t slots = 16;
  while (slots < 2 * ((std::size_t)std::max(count, 0) + 1)) slots *= 2;
  m_byCode.assign(slots, code_slot{});
  m_codeMask = slots - 1;
  m_items.reserve((std::size_t)std::max(count, 0) + 1);
  auto add = [&](int number) {
    if (number < 0 || number > top || m_byNumber[(std::size_t)number] >= 0) return;
    security_record* s = g_StockTable->GetStockByIndex(number);
    if (!s) return;
    const int item = (int)m_items.size();
    screen_security& it = m_items.emplace_back();
    it.stockNumber = number;
    g_StockTable->GetQuote(s, &it.quote);
    it.sec = *s;
    m_byNumber[(std::size_t)number] = item;
    // The first of equal codes is kept.
    const std::uint64_t key = CodeKey(it.sec.code, it.sec.market);
    for (std::size_t h = CodeSlot(key);; h = (h + 1) & m_codeMask) {
      code_slot& c = m_byCode[h];
      if (c.item < 0) {
        c.key = key;
        c.item = item;
        break;
      }
      if (c.key == key) break;
    }
  };
  if (stocks)
    for (int i = 0; i < count; ++i) add(stocks[i]);
  add(index999);
  return (int)m_items.size();
}

std::size_t CScreenSnapshot::CodeSlot(std::uint64_t key) const {
  return (std::size_t)((key * 0x9E3779B97F4A7C15ull) >> 32) & m_codeMask;
}

const screen_security* CScreenSnapshot::Find(int stockNumber) const {
  if (stockNumber < 0 || (std::size_t)stockNumber >= m_byNumber.size()) return nullptr;
  const int item = m_byNumber[(std::size_t)stockNumber];
  return item < 0 ? nullptr : &m_items[(std::size_t)item];
}

const screen_security* CScreenSnapshot::FindCode(const char* code, int market) const {
  if (!code || m_byCode.empty()) return nullptr;
  const std::uint64_t key = CodeKey(code, market);
  for (std::size_t h = CodeSlot(key);; h = (h + 1) & m_codeMask) {
    const code_slot& c = m_byCode[h];
    if (c.item < 0) return nullptr;
    if (c.key == key) return &m_items[(std::size_t)c.item];
  }
}

int CScreenSnapshot::ReadBars(const screen_security& s, bar_record* out, int max, int kind, int multiplier) const {
  if (!g_StockTable) return 0;
  return g_StockTable->ReadBarsWithQuote(&s.sec, out, max, kind, s.quote, m_today, m_listNotCurrent, multiplier);
}

bool CScreenSnapshot::OpenDayFile(const screen_security& s) const {
  day_file_cache& c = t_dayFile;
  if (c.fd >= 0 && c.snapshot == this && c.security == &s) return true;
  c.Close();
  const int m = s.sec.market;
  if ((m != 0 && m != 1) || m_dayDirFd[m] < 0 || !g_StockTable) return false;
  const std::size_t len = strnlen(s.sec.code, sizeof s.sec.code);
  if (len == 0 || len > 6) return false;
  // "sz000001.day": only letters and digits go into the name. Opened without
  // waiting, so that something other than a file under that name (a pipe)
  // cannot hold the worker; it is then refused as not regular.
  char name[16] = {'s', m == 0 ? 'z' : 'h'};
  for (std::size_t i = 0; i < len; ++i) {
    const char ch = s.sec.code[i];
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'))) return false;
    name[2 + i] = ch;
  }
  std::memcpy(name + 2 + len, ".day", 5);
  const int fd = ::openat(m_dayDirFd[m], name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDayFileBytes) {
    ::close(fd);
    return false;
  }
  c.fd = fd;
  c.records = (long long)st.st_size / (long long)sizeof(bar_record);
  c.snapshot = this;
  c.security = &s;
  return true;
}

int CScreenSnapshot::ReadOpenDayFile(const screen_security& s, void* buffer, int count, std::uintptr_t extra) const {
  day_file_cache& c = t_dayFile;
  int n = 0;
  // The records are packed: the fields are read in place only where they lie
  // on their natural bounds (the engine's store does).
  const bool aligned = reinterpret_cast<std::uintptr_t>(buffer) % alignof(std::int32_t) == 0;
  double scale = 0;
  if ((long long)count >= c.records + 1 && aligned && extra != 100 && PlainDayFileScale(s.sec, &scale)) {
    // The file and today's bar fit: read straight into the engine's store
    // and converted there in one pass (the records grow from 32 to 35 bytes
    // in place). Today's bar is decided on the last bar as the table's
    // reader converts it.
    auto* bars = static_cast<bar_record*>(buffer);
    n = ReadRecords(c.fd, bars, c.records);
    c.Close();
    const int index = IsIndexSecurity(&s.sec);
    bar_record last[2] = {};
    if (n > 0) {
      std::memcpy(&last[0], &bars[n - 1], sizeof last[0]);
      DayFileToMemory(last, 1, scale, index != 0);   // the scale DayFileToMemory takes (no closed-end fund here)
    }
    const int withToday =
        g_StockTable->AddQuoteBar(&s.sec, last, n > 0 ? 1 : 0, 2, 4, s.quote, m_today, m_listNotCurrent);
    const bool today = withToday == (n > 0 ? 2 : 1);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    // Today's bar lies beyond the file's records: stored first.
    if (today && !ConvertToCalcRecords(s.sec.code, s.sec.market, 4, &last[n > 0 ? 1 : 0],
                                       out + (std::size_t)n * sizeof(calc_bar_record), 1))
      return 0;
    // The closes go straight into the engine's column when it offers the
    // room (the file's prices are whole numbers: every close is finite); a
    // read for the closes alone then leaves them unset in the records.
    int room = 0;
    float* closes = ZeltarInputCloseRoom(&room);
    if (room < n) closes = nullptr;
    if (n > 0 &&
        !ConvertDayFileInPlace(s.sec.code, s.sec.market, buffer, n, scale, index, t_fields, closes))
      return 0;
    if (closes) ZeltarInputClosesGiven(n);
    n += today ? 1 : 0;
    return n;
  }
  if ((long long)count >= c.records + 1 && aligned) {
    // The file and today's bar fit: read straight into the engine's store,
    // converted there (the records grow from 32 to 35 bytes in place).
    auto* bars = static_cast<bar_record*>(buffer);
    n = ReadRecords(c.fd, bars, c.records);
    c.Close();
    DayFileToMemory(&s.sec, bars, n);
    const long long room = (long long)count * (long long)sizeof(calc_bar_record) / (long long)sizeof(bar_record);
    n = g_StockTable->AddQuoteBar(&s.sec, bars, n, (int)std::min<long long>(room, INT_MAX), 4, s.quote, m_today,
                                  m_listNotCurrent);
    if (extra == 100) n = MergeSameDirectionBars(n, bars);
    if (n <= 0) return 0;
    return ConvertDayBarsInPlace(s.sec.code, s.sec.market, 4, buffer, n) ? n : 0;
  }
  // Fewer bars asked for than the file holds: the newest of the whole file,
  // as a read without a range gives them.
  return ReadOpenDayFileRange(s, buffer, count, tag_NTime{}, tag_NTime{}, false, extra);
}

int CScreenSnapshot::DayBars(const screen_security& s, bar_record* out, int max, int adjust) const {
  if (!out || max < 1 || !g_StockTable) return 0;
  int n = std::clamp(ReadBars(s, out, max, 4, 1), 0, max);
  if (n > 0 && adjust && !IsIndexSecurity(&s.sec))
    g_StockTable->Gbbq()->AdjustBars(&s.sec, out, 0, n - 1, n, adjust, 4);
  return n;
}

std::int32_t CScreenSnapshot::Bars(const screen_security& s, int period, void* buffer, int count, tag_NTime from,
                                   tag_NTime to, std::uint8_t adjust, std::uintptr_t extra) const {
  if (!g_StockTable) return 0;
  const int mult = GetPeriodMultiplier(period);
  const bool adjusted = adjust && IsDayPeriod(period) && !IsIndexSecurity(&s.sec);
  const bool plain = IsUnset(from) && IsUnset(to) && !adjusted;
  if (period == 4 && OpenDayFile(s)) {
    // The day file opened once for the size query and the read after it. The
    // size is that of the file and today's bar (the read may give one less),
    // as the table's count of the file's records gives it.
    if (count == -1)
      return CalcBarSizeQuery((int)std::min<long long>(t_dayFile.records + 1, INT_MAX), period, from, to,
                              m_serverTime);
    if (count < 1 || !buffer) {
      t_dayFile.Close();
      return 0;
    }
    if (plain) return ReadOpenDayFile(s, buffer, count, extra);
    return ReadOpenDayFileRange(s, buffer, count, from, to, adjusted, extra);
  }
  if (count == -1) {
    const int n = g_StockTable->GetHistoryBarCount(&s.sec, period, mult);
    return CalcBarSizeQuery(n, period, from, to, m_serverTime);
  }
  if (count < 0 || !buffer || period == 7 || period == 8) return 0;
  if (plain) {
    // No range: the newest count bars, read straight into place.
    std::vector<bar_record> area((std::size_t)count + 1);
    int n = std::clamp(ReadBars(s, area.data(), count, period, mult), 0, count);
    if (extra == 100) n = MergeSameDirectionBars(n, area.data());
    if (n <= 0) return 0;
    return ConvertToCalcRecords(s.sec.code, s.sec.market, (std::int16_t)period, area.data(), buffer, (std::int16_t)n)
               ? n
               : 0;
  }
  const int cap = std::max(g_StockTable->GetHistoryBarCount(&s.sec, period, mult), 0) + 1;
  std::vector<bar_record> all((std::size_t)cap);
  int t = 0;
  if (IsDayPeriod(period) && adjust && !IsIndexSecurity(&s.sec)) {
    // Adjusted periods are built from the adjusted days.
    const int capDays = std::max(g_StockTable->GetHistoryBarCount(&s.sec, 4, 1), 0) + 1;
    std::vector<bar_record> days((std::size_t)capDays);
    const int nd = DayBars(s, days.data(), capDays, 1);
    if (period == 4) {
      all.assign(days.begin(), days.begin() + nd);
      t = nd;
    } else {
      t = g_StockTable->MakePeriodBars(days.data(), all.data(), cap, nd, period, s.sec.code, s.sec.market, mult);
    }
  } else {
    t = std::clamp(ReadBars(s, all.data(), cap, period, mult), 0, cap);
  }
  if (IsMinutePeriod(period)) {
    std::vector<bar_record> area((std::size_t)count + 1);
    int n = std::min(count, t);
    std::copy(all.begin() + (t - n), all.begin() + t, area.begin());
    if (extra == 100) n = MergeSameDirectionBars(n, area.data());
    if (n <= 0) return 0;
    return ConvertToCalcRecords(s.sec.code, s.sec.market, (std::int16_t)period, area.data(), buffer,
                                (std::int16_t)n)
               ? n
               : 0;
  }
  return ConvertDayRange(s, period, all.data(), t, buffer, count, from, to, extra);
}

int CScreenSnapshot::ConvertDayRange(const screen_security& s, int period, bar_record* all, int t, void* buffer,
                                     int count, tag_NTime from, tag_NTime to, std::uintptr_t extra) const {
  // The bars dated in the range, the newest count of them. A last day that
  // is no trading day (a weekend, a holiday) ends the range with the bar
  // before it, not with the one after.
  const int fromDate = IsUnset(from) ? 0 : DateOf(from);
  const int toDate = IsUnset(to) ? 99991231 : DateOf(to);
  int i = 0;
  while (i < t && all[i].date < fromDate) ++i;
  if (i >= t || all[i].date > toDate) return 0;
  int j = i;
  while (j + 1 < t && all[j + 1].date <= toDate) ++j;
  const int start = std::max(i, j - count + 1);
  int n = std::clamp(j - start + 1, 0, count);
  if (extra == 100) n = MergeSameDirectionBars(n, all + start);
  if (n <= 0) return 0;
  return ConvertToCalcRecords(s.sec.code, s.sec.market, (std::int16_t)period, all + start, buffer, (std::int16_t)n)
             ? n
             : 0;
}

int CScreenSnapshot::ReadOpenDayFileRange(const screen_security& s, void* buffer, int count, tag_NTime from,
                                          tag_NTime to, bool adjusted, std::uintptr_t extra) const {
  // The whole file and today's bar, as the table's reader gives them,
  // adjusted forward for capital changes when asked; then the range. With no
  // range only the newest count records: a forward adjustment moves each day
  // bar by the changes after it alone.
  day_file_cache& c = t_dayFile;
  const bool newest = IsUnset(from) && IsUnset(to) && extra != 100;
  const long long skip = newest ? std::max(0LL, c.records - (long long)count) : 0;
  c.bars.resize((std::size_t)(c.records - skip) + 1);
  int n = ReadRecords(c.fd, c.bars.data(), c.records - skip, skip);
  c.Close();
  DayFileToMemory(&s.sec, c.bars.data(), n);
  n = g_StockTable->AddQuoteBar(&s.sec, c.bars.data(), n, (int)c.bars.size(), 4, s.quote, m_today, m_listNotCurrent);
  if (n > 0 && adjusted) g_StockTable->Gbbq()->AdjustBars(&s.sec, c.bars.data(), 0, n - 1, n, 1, 4);
  return ConvertDayRange(s, 4, c.bars.data(), n, buffer, count, from, to, extra);
}

std::int32_t ScreenDataIO(char* code, std::int16_t market, std::int16_t dataType, void* buffer, std::int16_t count,
                          tag_NTime from, tag_NTime to, std::uint8_t adjust, std::uintptr_t extra) {
  const CScreenSnapshot* snap = t_snapshot;
  if (!snap || !code) return -1;
  char code6[7] = {};
  std::memcpy(code6, code, strnlen(code, 6));
  const screen_security* s = snap->FindCode(code6, market);
  if (!s) return -1;
  if (from.year != 0 && from.year < 1990) from.year = 1990;
  if (to.year != 0 && to.year < 1990) to.year = 1990;
  if (dataType >= 0 && dataType <= 11) return snap->Bars(*s, dataType, buffer, count, from, to, adjust, extra);
  switch (dataType) {
    case CALC_QUOTE:
    case CALC_BRIEF_QUOTE: {
      if (!buffer) return 0;
      return ConvertToCalcRecords(s->sec.code, s->sec.market, dataType, &s->quote, buffer, 1);
    }
    case CALC_FINANCE:
      if (!buffer) return 0;
      return ConvertToCalcRecords(s->sec.code, s->sec.market, dataType, &s->sec, buffer, 1);
    case CALC_CAPITAL: {
      if (!buffer || !g_StockTable || count < 1) return 0;
      auto* items = static_cast<calc_capital_item*>(buffer);
      const float ltag = s->sec.float_shares, zgb = s->sec.finance[0];
      const auto* dates = reinterpret_cast<const std::int32_t*>(extra);
      const int n = extra == 0 ? 1 : (int)count;
      for (int k = 0; k < n; ++k) {
        float a = ltag, b = zgb;
        const int date = extra == 0 ? (IsUnset(from) ? snap->ListDate() : DateOf(from)) : dates[k];
        g_StockTable->GetShareCapital(&s->sec, date, &a, &b, ltag, zgb);
        items[k] = {b * 10000.f, a * 10000.f};
      }
      return 1;
    }
    default: return 0;
  }
}
