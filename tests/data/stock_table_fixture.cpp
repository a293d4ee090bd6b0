// Generator of small market cache folders for the data tests.
#include "tests/data/stock_table_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include "common/globals.h"
#include "platform/core/file_util.h"

namespace kvtest {

namespace fs = std::filesystem;

// Builds the records of a small market in memory and writes them as the cache files the table
// loads. The Make functions fill zeroed records, Bytes turns a list of them into raw bytes, and
// the Write functions add headers and file names. MarketCacheDir owns the temporary folder and
// points the global g_PrivatePath at it, so only one should be alive at a time. Every read, write
// and existence check first finishes the table's queued writes, so that a test and the table see
// the same files.
security_record MakeSecurity(int market, const char* code, const char* nameGbk, float prevClose) {
  security_record r{};
  // Copies at most 8 characters; the ninth byte stays zero from r{} and ends a code of full
  // length.
  std::strncpy(r.code, code, 8);
  std::strncpy(r.name, nameGbk, 16);
  r.market = (std::int8_t)market;
  r.category = 1;
  r.price_decimals = 2;
  r.volume_unit = 100.f;
  r.prev_close = prevClose;
  r.position = 0x5A5A;   // the table sets the true position
  return r;
}

// Market, category and decimals are stored in one byte each, so values outside 0 to 255 would not
// survive the casts.
ds_code_record MakeDsCode(int marketId, const char* code, const char* nameGbk, int category, int decimals,
                          int timeId) {
  ds_code_record c{};
  c.category = (std::uint8_t)category;
  c.market_id = (std::uint8_t)marketId;
  c.decimals = (std::uint8_t)decimals;
  std::strncpy(c.code, code, 8);
  std::strncpy(c.name, nameGbk, 16);
  c.volume_unit = 1.f;
  c.amount_factor = 1.f;
  c.time_id = (std::int16_t)timeId;
  return c;
}

ds_market_record MakeDsMarket(int id, const char* longNameGbk, const char* shortName, int decimals) {
  ds_market_record m{};
  // Copying one byte less than the field holds keeps the last zero, so a long name is cut but
  // still ends.
  std::strncpy(m.long_name, longNameGbk, sizeof m.long_name - 1);
  m.market_id = (std::uint8_t)id;
  std::strncpy(m.short_name, shortName, sizeof m.short_name - 1);
  m.decimals = (std::uint8_t)decimals;
  return m;
}

// Takes two sessions in minutes from midnight. The third and fourth stay 0, and an open of 0 is
// where CopyMarketSessions stops.
ds_time_record MakeDsTime(int marketId, int open1, int close1, int open2, int close2, int dayBoundary) {
  ds_time_record t{};
  t.market_id = (std::uint8_t)marketId;
  t.key[0] = 1;
  t.open[0] = (std::int16_t)open1;
  t.close[0] = (std::int16_t)close1;
  t.open[1] = (std::int16_t)open2;
  t.close[1] = (std::int16_t)close2;
  t.day_boundary = (std::int16_t)dayBoundary;
  return t;
}

MarketCacheDir::MarketCacheDir() {
  std::string tmpl = (fs::temp_directory_path() / "kivw-table-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer with a
  // closing zero.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  m_dir = buf.data();
  fs::create_directories(m_dir + "/hq_cache");
  // The global ends in a separator while m_dir does not; File adds its own slash.
  g_PrivatePath = m_dir + "\\";
}

MarketCacheDir::~MarketCacheDir() {
  std::error_code ec;
  // The form with an error code does not throw, which a destructor must not do.
  fs::remove_all(m_dir, ec);
  g_PrivatePath.clear();
}

// A file that is missing reads as an empty string, so use Exists to tell the two apart.
std::string MarketCacheDir::Read(const std::string& rel) const {
  FlushAtomicWrites();   // a cache file the table created is in place first
  std::ifstream f(File(rel), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Replaces the whole file and creates the folders above it. Binary mode keeps each byte as given,
// line ends included.
void MarketCacheDir::Write(const std::string& rel, const std::string& bytes) const {
  FlushAtomicWrites();   // no queued write of the table lands over this one
  fs::create_directories(fs::path(File(rel)).parent_path());
  std::ofstream f(File(rel), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
}

bool MarketCacheDir::Exists(const std::string& rel) const {
  FlushAtomicWrites();
  return fs::exists(File(rel));
}

namespace {
// Copies the records' memory as it stands, so T has to be a plain record laid out as in the file.
// An empty list gives no bytes, which leaves ds_time.dat empty when no times are passed.
template <typename T>
std::string Bytes(const std::vector<T>& v) {
  return std::string((const char*)v.data(), v.size() * sizeof(T));
}
// Market 0 is "sz" and any other number "sh", so the security lists are szex.tnf and shex.tnf.
const char* Prefix(int market) { return market == 0 ? "sz" : "sh"; }
}  // namespace

void MarketCacheDir::WriteTnf(int market, const std::vector<security_record>& recs, int listDate) const {
  tnf_header h{};
  std::strcpy(h.server, "127.0.0.1");
  h.port = 7709;
  h.list_date = listDate;
  h.list_stamp = 202401050;
  std::string bytes((const char*)&h, sizeof h);
  bytes += Bytes(recs);
  Write(std::string("hq_cache/") + Prefix(market) + "ex.tnf", bytes);
}

// Quotes are matched by place: in the sample market entry i belongs to security i of the same
// exchange's list.
void MarketCacheDir::WriteQuotes(int market, const std::vector<quote_record>& quotes) const {
  Write(std::string("hq_cache/") + Prefix(market) + ".tcu", Bytes(quotes));
}

void MarketCacheDir::WriteTh2(int market, const std::vector<quote_aux_record>& aux,
                              const std::vector<order_queue_record>& queues) const {
  // All aux records come first and all order queues after them, not in pairs.
  Write(std::string("hq_cache/") + Prefix(market) + ".th2", Bytes(aux) + Bytes(queues));
}

// Writes all three tables on every call, so lists passed empty replace what an earlier call wrote.
void MarketCacheDir::WriteDsTables(const std::vector<ds_market_record>& markets,
                                   const std::vector<ds_time_record>& times,
                                   const std::vector<ds_code_record>& codes) const {
  Write("hq_cache/ds_mrk.dat", Bytes(markets));
  Write("hq_cache/ds_time.dat", Bytes(times));
  ds_code_header h{};
  std::strcpy(h.server_name, "DSHOST");
  // Both counts are taken from the lists, so the header always agrees with the records. The number
  // of times is kept here although the times have a file of their own.
  h.code_count = (std::int32_t)codes.size();
  h.time_count = (std::int32_t)times.size();
  Write("hq_cache/ds_code.dat", std::string((const char*)&h, sizeof h) + Bytes(codes));
}

// Each security has a different code prefix (000, 399, 002, 300, 200, 159), so one load meets
// several sorts of code.
std::vector<security_record> MarketCacheDir::SampleSz() {
  return {MakeSecurity(0, "000001", "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", 10.5f),   // 平安银行
          MakeSecurity(0, "399001", "\xC9\xEE\xD6\xA4\xB3\xC9\xD6\xB8", 9000.f),  // 深证成指
          MakeSecurity(0, "002001", "SME", 20.f), MakeSecurity(0, "300001", "CYB", 30.f),
          MakeSecurity(0, "200002", "BSHARE", 5.f), MakeSecurity(0, "159901", "ETF100", 3.f)};
}

std::vector<security_record> MarketCacheDir::SampleSh() {
  return {MakeSecurity(1, "999999", "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD", 3000.f),  // 上证指数
          MakeSecurity(1, "600000", "\xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0", 8.f),     // 浦发银行
          MakeSecurity(1, "510050", "50ETF", 2.5f), MakeSecurity(1, "900901", "BGU", 0.3f),
          MakeSecurity(1, "887001", "HZ887", 1.f)};
}

void MarketCacheDir::WriteSampleMarket(bool withDs) const {
  auto sz = SampleSz(), sh = SampleSh();
  WriteTnf(0, sz);
  WriteTnf(1, sh);
  for (int m = 0; m < 2; ++m) {
    const auto& recs = m == 0 ? sz : sh;
    std::vector<quote_record> q(recs.size());
    std::vector<quote_aux_record> aux(recs.size());
    std::vector<order_queue_record> queue(recs.size());
    for (std::size_t i = 0; i < recs.size(); ++i) {
      q[i].prev_close = 99.f;   // the load takes the list's previous close
      // One percent above the previous close: 10.5 for 000001 gives about 10.6.
      q[i].last = recs[i].prev_close * 1.01f;
      // Volume, bid total and queue count grow with the row, so a quote or order book read into
      // the wrong row shows: row 0 has 1000, 100 and 10, row 1 has 2000, 101 and 11.
      q[i].volume = (std::uint32_t)(1000 * (i + 1));
      aux[i].bid_total = (std::uint32_t)(100 + i);
      queue[i].bid_count = (std::uint16_t)(10 + i);
    }
    WriteQuotes(m, q);
    WriteTh2(m, aux, queue);
  }
  // Without this part no extended tables are written, and a test can supply its own.
  if (withDs) {
    // Market 5 and its code SKIP are there to be left out: a load keeps market 31 with its two
    // codes.
    WriteDsTables({MakeDsMarket(31, "\xB8\xDB\xB9\xC9", "KH", 0), MakeDsMarket(5, "LOW", "LO", 0)},
                  {MakeDsTime(31, 570, 720, 780, 960, 960)},
                  {MakeDsCode(31, "HSI", "\xBA\xE3\xC9\xFA\xD6\xB8\xCA\xFD", 5, 2, 0),   // 恒生指数
                   MakeDsCode(31, "00700", "\xCC\xDA\xD1\xB6\xBF\xD8\xB9\xC9", 2, 3, 0),  // 腾讯控股
                   MakeDsCode(5, "SKIP", "SKIP", 2, 2, 0)});
  }
}

}  // namespace kvtest
