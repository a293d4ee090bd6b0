// The snapshot pages of the premium panels: the ten-level book in its two
// styles, the order queue, the three ranking lists, and the standard
// intraday page with its premium column. The fixture's quotes carry no
// deeper book, queue or rankings: the pages give the shown security a book
// of ten levels around its price, a queue per side and lists of the
// fixture's Shanghai stocks, with the premium rights of both exchanges for
// the time of the page.
#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <vector>

#include "common/code_rules.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "pages/unit.h"
#include "platform/core/path.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "units/panels/hq10_unit.h"
#include "units/panels/panel_settings.h"
#include "units/panels/queue_unit.h"
#include "units/panels/rank_units.h"
#include "units/panels/seat_unit.h"

namespace {

// The premium rights for the time of a page.
struct PremiumScope {
  int granted = g_ServerL2Granted, sh = g_L2PermSh, sz = g_L2PermSz;
  PremiumScope() {
    g_ServerL2Granted = 1;
    g_L2PermSh = 'A';
    g_L2PermSz = 'C';
  }
  ~PremiumScope() {
    g_ServerL2Granted = granted;
    g_L2PermSh = sh;
    g_L2PermSz = sz;
  }
};

int ShownStock() {
  if (!g_StockTable) return -1;
  int n = g_StockTable->FindIndex("600000", 1);
  if (n < 0) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(1, 0));
  return n;
}

// A book of ten levels around the security's price, with its averages and totals.
void GiveTenLevels(security_record* s, int step) {
  quote_record q{};
  quote_aux_record aux{};
  g_StockTable->GetQuote(s, &q, &aux);
  const float tick = s->price_decimals == 3 ? 0.001f : 0.01f;
  if (q.last < 0.0001f) q.last = q.prev_close > 0.0001f ? q.prev_close : 10.f;
  double bidSum = 0, askSum = 0, bidAmount = 0, askAmount = 0;
  for (int i = 0; i < 10; ++i) {
    const float bid = q.last - tick * (float)(i + 1), ask = q.last + tick * (float)i;
    const unsigned bv = 120u + 37u * (unsigned)i + (unsigned)(step * (i % 3 == 0 ? 40 : 0));
    const unsigned av = 90u + 53u * (unsigned)i + (unsigned)(step * (i % 4 == 1 ? 25 : 0));
    if (i < 5) {
      q.bid_price[i] = bid;
      q.ask_price[i] = ask;
      q.bid_volume[i] = bv;
      q.ask_volume[i] = av;
    } else {
      aux.bid_price[i - 5] = bid;
      aux.ask_price[i - 5] = ask;
      aux.bid_volume[i - 5] = bv;
      aux.ask_volume[i - 5] = av;
    }
    bidSum += bv;
    askSum += av;
    bidAmount += bid * bv;
    askAmount += ask * av;
  }
  aux.bid_total = (std::uint32_t)(bidSum * 6);
  aux.ask_total = (std::uint32_t)(askSum * 5);
  aux.bid_average = (float)(bidAmount / bidSum) - tick * 4;
  aux.ask_average = (float)(askAmount / askSum) + tick * 3;
  g_StockTable->SetQuote(s->market, s->position, &q, &aux);
}

void GiveQueue(security_record* s, int step) {
  quote_record q{};
  g_StockTable->GetQuote(s, &q);
  order_queue_record r{};
  r.stamp = (std::uint32_t)(100 + step);
  r.bid_price = q.bid_price[0];
  r.ask_price = q.ask_price[0];
  const std::uint16_t bids[] = {500, 300, 200, 100, 48, 12, 30, 5, 66, 20, 18, 7, 90, 3, 25};
  const std::uint16_t asks[] = {35, 12, 80, 9, 140, 22, 10, 61, 4, 15};
  if (step == 0) {
    r.bid_count = 15;
    std::copy(std::begin(bids), std::end(bids), r.bid_volumes);
    r.ask_count = 62;
    for (int i = 0; i < 50; ++i) r.ask_volumes[i] = asks[i % 10];
  } else {   // two orders dealt, one withdrawn, two joined; the ask head shrank
    const std::uint16_t later[] = {200, 100, 48, 30, 5, 66, 20, 18, 7, 90, 3, 25, 800, 40};
    r.bid_count = 14;
    std::copy(std::begin(later), std::end(later), r.bid_volumes);
    r.ask_count = 62;
    for (int i = 0; i < 50; ++i) r.ask_volumes[i] = asks[i % 10];
    r.ask_volumes[0] = 20;
  }
  g_StockTable->SetOrderQueue(s->market, s->position, &r);
}

void GiveRankings() {
  std::memset(g_ScancelLists, 0, sizeof g_ScancelLists);
  std::memset(g_TcancelLists, 0, sizeof g_TcancelLists);
  std::memset(g_WtrankLists, 0, sizeof g_WtrankLists);
  std::vector<security_record*> stocks;
  for (int k = 0; stocks.size() < 20; ++k) {
    security_record* s = g_StockTable->GetStock(1, k);
    if (!s) break;
    if (!IsIndexSecurity(s)) stocks.push_back(s);
  }
  for (int list = 0; list < 2; ++list)
    for (int i = 0; i < 10; ++i) {
      if ((std::size_t)(list * 10 + i) >= stocks.size()) continue;
      security_record* s = stocks[(std::size_t)(list * 10 + i)];
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      const float volume = 1000000.f - 70000.f * (float)i + 3300.f * (float)list;
      const float price = q.last > 0.0001f ? q.last * (list == 0 ? 1.01f : 0.99f) : 10.f;
      unsigned char* a = g_ScancelLists + (list * 10 + i) * 16;
      std::memcpy(a, s->code, 6);
      std::memcpy(a + 8, &volume, 4);
      std::memcpy(a + 12, &price, 4);
      unsigned char* b = g_TcancelLists + (list * 10 + i) * 10;
      std::memcpy(b, s->code, 6);
      std::memcpy(b + 6, &volume, 4);
      unsigned char* c = g_WtrankLists + (list * 10 + i) * 14;
      const float traded = volume * 0.4f;
      std::memcpy(c, s->code, 6);
      std::memcpy(c + 6, &volume, 4);
      std::memcpy(c + 10, &traded, 4);
    }
}

QImage Paint(CUnit& unit, int w, int h, int paints) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  dc.SelectObject(&bmp);
  for (int i = 0; i < paints; ++i) {
    CUnitPaintScope scope(&dc);
    unit.ProcessMsg(WM_PAINT, 0, 0);
  }
  return bmp.GetImage().copy();
}

}  // namespace

// The ten-level book: style 0 the table with volume changes, 1 the pillars.
QImage Hq10Page(int width, int height, int style) {
  PremiumScope rights;
  const int w = std::min(width, 260), h = std::min(height, 430);
  const int n = ShownStock();
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
  if (!s) return QImage();
  g_HqPillarBook = style;
  g_HqShowBookChanges = style == 0;
  unit_create_info info;
  info.unitType = HQ10_UNIT;
  CHq10Unit unit(&info);
  unit.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  GiveTenLevels(s, 0);
  unit.ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  unit.answered = 1;
  Paint(unit, w, h, 1);
  GiveTenLevels(s, 1);   // a later book: changes and trends
  unit.ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
  QImage img = Paint(unit, w, h, 1);
  g_HqPillarBook = g_HqShowBookChanges = 0;
  return img;
}

QImage QueuePage(int width, int height) {
  PremiumScope rights;
  const int w = std::min(width, 260), h = std::min(height, 300);
  const int n = ShownStock();
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
  if (!s) return QImage();
  GiveTenLevels(s, 0);
  unit_create_info info;
  info.unitType = QUEUE_UNIT;
  CQueueUnit unit(&info);
  unit.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  GiveQueue(s, 0);
  unit.ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  Paint(unit, w, h, 1);
  GiveQueue(s, 1);   // the queue moved: dealt, withdrawn and joined orders
  unit.ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  return Paint(unit, w, h, 1);
}

QImage RankPage(int width, int height, int type) {
  PremiumScope rights;
  const int w = std::min(width, 260), h = std::min(height, 400);
  const int n = ShownStock();
  if (n < 0) return QImage();
  GiveRankings();
  // The names in the lists' colour of the dark scheme (its grid part).
  if (!g_ColorsExt[8]) g_ColorsExt[8] = RGB(230, 230, 0);
  std::unique_ptr<CUnit> unit;
  unit_create_info info;
  info.unitType = type;
  unit.reset(type == SCANCEL_UNIT ? CreateScancelUnit(&info)
                                  : type == TCANCEL_UNIT ? CreateTcancelUnit(&info) : CreateWtrankUnit(&info));
  unit->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  unit->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  return Paint(*unit, w, h, 1);
}

// A page drawn with the premium rights and the shown share's ten levels and
// queue (the standard intraday page with its premium column).
QImage WithPremiumData(const std::function<QImage()>& render) {
  PremiumScope rights;
  const int n = ShownStock();
  security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
  if (!s) return QImage();
  GiveTenLevels(s, 0);
  GiveQueue(s, 0);
  return render();
}

namespace {

// A Hong Kong stock in the snapshot's table: the extended-market files of
// one market with one stock, loaded while the page is drawn.
security_record* LoadHongKongStock() {
  const std::string dir = ResolvePath(g_PrivatePath + "hq_cache\\");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  ds_market_record m{};
  std::strncpy(m.long_name, "\xB8\xDB\xB9\xC9", sizeof m.long_name - 1);   // 港股
  m.market_id = 31;
  std::strncpy(m.short_name, "KH", sizeof m.short_name - 1);
  m.decimals = 3;
  ds_time_record t{};
  t.market_id = 31;
  t.key[0] = 1;
  t.open[0] = 570;
  t.close[0] = 720;
  t.open[1] = 780;
  t.close[1] = 960;
  t.day_boundary = 960;
  ds_code_header h{};
  std::strcpy(h.server_name, "DSHOST");
  h.code_count = 1;
  h.time_count = 1;
  ds_code_record c{};
  c.category = 2;
  c.market_id = 31;
  c.decimals = 3;
  std::strncpy(c.code, "00700", 8);
  std::strncpy(c.name, "\xCC\xDA\xD1\xB6\xBF\xD8\xB9\xC9", 16);   // 腾讯控股
  c.volume_unit = 1.f;
  c.amount_factor = 1.f;
  auto write = [&](const char* name, const void* a, std::size_t na, const void* b, std::size_t nb) {
    std::ofstream f(ResolvePath(g_PrivatePath + "hq_cache\\" + name), std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(a), (std::streamsize)na);
    if (b) f.write(static_cast<const char*>(b), (std::streamsize)nb);
  };
  write("ds_mrk.dat", &m, sizeof m, nullptr, 0);
  write("ds_time.dat", &t, sizeof t, nullptr, 0);
  write("ds_code.dat", &h, sizeof h, &c, sizeof c);
  g_DsEnabled = 1;
  if (!g_StockTable || !g_StockTable->LoadDsCodes()) return nullptr;
  return g_StockTable->FindDsStock(31, "00700");
}

}  // namespace

// The broker seats of a Hong Kong stock: the queue at the best bid and ask
// with a separator for the next price step; names 1 shows the switch's other state.
QImage SeatPage(int width, int height, int names) {
  const int w = std::min(width, 300), h = std::min(height, 160);
  security_record* s = LoadHongKongStock();
  if (!s) return QImage();
  quote_record q{};
  q.prev_close = 380.f;
  q.last = 382.4f;
  q.bid_price[0] = 382.2f;
  q.ask_price[0] = 382.4f;
  g_StockTable->SetDsQuote(s, &q);
  unit_create_info info;
  info.unitType = SEAT_UNIT;
  CSeatUnit unit(&info);
  unit.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)g_StockTable->StockNumberOf(s), 0);
  g_StockTable->GetDsQuote(s, &unit.quote, &unit.dsQuote);
  auto put = [](ds_broker_item& e, const char* t) { std::strncpy(reinterpret_cast<char*>(e.bytes), t, 37); };
  const char* const bids[] = {"1001", "1012", "1023", "1034", "1045", "1056", "+1", "1067", "1078", "1089", "1100"};
  const char* const asks[] = {"1301", "1312", "1323", "1334", "1345", "+1", "1356", "1367", "1378"};
  for (std::size_t i = 0; i < std::size(bids); ++i) put(unit.bidSeats[i], bids[i]);
  for (std::size_t i = 0; i < std::size(asks); ++i) put(unit.askSeats[i], asks[i]);
  const int savedNames = g_SeatShowNames, savedTracked = g_TrackedSeat;
  g_SeatShowNames = names;
  g_TrackedSeat = 1034;
  QImage img = Paint(unit, w, h, 1);
  g_SeatShowNames = savedNames;
  g_TrackedSeat = savedTracked;
  g_DsEnabled = 0;
  return img;
}
