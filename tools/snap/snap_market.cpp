// The snapshots' market, clock and colours.
#include "tools/snap/snap_market.h"

#include <fstream>

#include "common/zip_reader.h"
#include "tools/quote-sim/sim_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "common/state/look_settings.h"
#include "data/trend_cache.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

namespace fs = std::filesystem;

namespace {

// Friday 5 January 2024, 10:30:00. Build uses the same day and minute for its simulated day, so
// the two must be changed together.
void FixedClock(SYSTEMTIME* t) {
  *t = SYSTEMTIME{2024, 1, 5, 5, 10, 30, 0, 0};
}

}  // namespace

void InstallSnapClock() { SetLocalClock(&FixedClock); }

// Overwrites the eleven extended colours without keeping the earlier values.
void InstallSnapListColours() {
  const COLORREF list[11] = {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0),   RGB(255, 60, 60),   RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0),   RGB(255, 255, 0),   RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
}

// Gives the stocks among the first 40 indexes one region for the lifetime of this object. The old
// regions are kept with pointers into the stock table, so the object must be destroyed before the
// table is.
SnapRegionOfFirst::SnapRegionOfFirst(std::int16_t region) {
  for (int i = 0; i < 40 && g_StockTable; ++i)
    if (security_record* s = g_StockTable->GetStockByIndex(i)) {
      m_saved.emplace_back(s, s->region);
      s->region = region;
    }
}

SnapRegionOfFirst::~SnapRegionOfFirst() {
  for (auto& [s, region] : m_saved) s->region = region;
}

// The colours are stored before the scheme objects are deleted and created again, so that the new
// objects are made with the new colours in place.
void InstallSnapScheme() {
  const COLORREF colors[21] = {
      RGB(0, 0, 0),       RGB(128, 0, 0),    RGB(96, 96, 96),   RGB(255, 50, 50),  RGB(0, 230, 230),
      RGB(230, 230, 230), RGB(0, 230, 0),    RGB(255, 255, 0),  RGB(128, 128, 255), RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(255, 255, 0),  RGB(255, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255),
      RGB(0, 255, 0),     RGB(0, 128, 255),  RGB(255, 128, 0),  RGB(200, 200, 0),  0, 0};
  for (int i = 0; i < 21; ++i) g_Colors[i] = colors[i];
  g_DrawKit.DeleteSchemeObjects();
  g_DrawKit.CreateSchemeObjects();
}

// Copies the day's prices and totals only. The order book stays zero here and is filled in by
// Build.
quote_record SnapQuoteOf(const SimSecurity& s) {
  quote_record q{};
  q.prev_close = (float)s.prevClose;
  q.open = (float)s.open;
  q.high = (float)s.high;
  q.low = (float)s.low;
  q.last = (float)s.last;
  q.volume = (std::uint32_t)s.volume;
  q.amount = (float)s.amount;
  return q;
}

// Writes the simulated market to files, loads them as the program's own stock table, then fills
// quotes and caches. It returns false when a list cannot be saved or loaded; the folder and the
// table pointer may be set by then, and the destructor clears up either way.
bool SnapMarket::Build(unsigned seed, int szCount, int shCount) {
  std::error_code ec;
  // One folder per run: snaps of several worktrees may run at once.
  m_folder = (fs::temp_directory_path() / ("kivw-snap-" + std::to_string(seed) + "-" + std::to_string(getpid()))).string();
  // Clears what an earlier process with the same seed and process number may have left behind.
  fs::remove_all(m_folder, ec);
  fs::create_directories(m_folder + "/hq_cache", ec);
  // Set before the lists are saved, so that files meant for the private folder land in this run's
  // own.
  g_PrivatePath = m_folder + "\\";
  SimMarket sim(seed, szCount, shCount);
  // The quotes and the minutes of the simulated day at the snapshot clock.
  SimDayModel day(seed, 20240105, 10 * 60 + 30);
  // The simulator and the day model hold callbacks that refer to each other, so both have to live
  // until the last use of either in this function.
  day.SetMembers([&sim](const SimSecurity& s, std::vector<SimSecurity>* members) { return sim.IndexMembers(s, members); });
  sim.SetDayStep([&day](SimSecurity& s) { s = day.QuoteAtClock(s); });
  for (int i = 0; i < 20; ++i) sim.Step();
  for (int m = 0; m < 2; ++m) {
    std::vector<security_record> recs;
    for (const SimSecurity& s : sim.List(m)) {
      std::vector<unsigned char> bytes;
      sim.AppendListEntry(bytes, s);
      security_list_entry e{};
      // Copies no more than either side holds: a shorter entry leaves the remaining fields zero, a
      // longer one is cut.
      std::memcpy(&e, bytes.data(), std::min(bytes.size(), sizeof e));
      security_record r{};
      DecodeSecurityEntry(&e, &r);
      r.market = (std::int8_t)m;
      // The position is the record's index in its market, taken before it is appended. The quotes
      // below are numbered in the same list order.
      r.position = (std::int16_t)recs.size();
      recs.push_back(r);
    }
    tnf_header head{};
    std::strncpy(head.server, "snap", sizeof head.server - 1);
    head.list_date = 20240105;
    if (!SaveSecurityListFile(m, head, recs.data(), (int)recs.size())) return false;
  }
  g_ListDate = 20240105;
  // The institutions' ratings of the day, as a premium login's update unpacks them.
  {
    const std::string zip = m_folder + "/hq_cache/jgdata.zip";
    std::ofstream(zip, std::ios::binary) << SimRatingArchive(sim, 20240105);
    ExtractZip(zip.c_str(), (m_folder + "/hq_cache/").c_str(), nullptr, nullptr);
  }
  m_table = std::make_unique<CStockTable>();
  // The global points at the table before Load runs, and it still does when Load fails, until the
  // destructor resets it.
  g_StockTable = m_table.get();
  if (!m_table->Load(1)) return false;
  // Sized from both markets' lists, and made before the trend and tick blocks are written.
  CreateTodayCaches((int)sim.List(0).size(), (int)sim.List(1).size());
  g_ListNotCurrent = 0;   // the list is of the snapshot day: the day runs
  for (int m = 0; m < 2; ++m) {
    int pos = 0;
    for (const SimSecurity& s : sim.List(m)) {
      quote_record q = SnapQuoteOf(s);
      for (int k = 0; k < 5; ++k) {
        q.bid_price[k] = (float)s.bid[k];
        q.ask_price[k] = (float)s.ask[k];
        q.bid_volume[k] = (std::uint32_t)s.bidVol[k];
        q.ask_volume[k] = (std::uint32_t)s.askVol[k];
      }
      if (s.isIndex) {
        // An index's book prices carry amounts: the composite's funds, bonds,
        // government bonds, warrants and the others.
        for (int k = 0; k < 5; ++k) q.bid_price[k] = q.ask_price[k] = 0;
        q.bid_price[0] = (float)s.classAmount[kSimFundAmount];
        q.bid_price[1] = (float)s.classAmount[kSimBondAmount];
        q.bid_price[2] = (float)s.classAmount[kSimDebtAmount];
        q.ask_price[0] = (float)s.classAmount[kSimWarrantAmount];
        q.ask_price[1] = (float)s.classAmount[kSimOtherAmount];
      }
      // The position moves on even when the record is not found below, so one missing stock does
      // not shift the quotes of those after it.
      m_table->SetQuote(m, pos++, &q);
      // Today's minutes so far and the past days' in the trend caches.
      security_record* rec = m_table->FindStock(s.code.c_str(), m);
      if (!rec) continue;
      const double div = PriceDivisor(s);
      // Builds one day's block with its first count minutes filled; the rest stay zero. Today
      // passes the minutes elapsed, past days the full day.
      auto block = [&](const SimTradingDay& d, int count) {
        std::vector<minute_record> b(kTrendBlockMinutes);
        std::int32_t last = d.prevClose;
        for (int k = 0; k < count && k < (int)d.minutes.size(); ++k) {
          const SimMinute& mm = d.minutes[(size_t)k];
          // A minute without trades repeats the last close, starting from the previous day's. With
          // a previous close of 1000 and no trade in the first two minutes, both show 1000.
          if (mm.tickCount) last = mm.close;
          minute_record& r = b[(size_t)k];
          r.minute = (std::int16_t)SimMinuteLabel(k);
          r.price = (float)(last / div);
          // The average is held in hundredths of a price unit, hence the extra 100: with a divisor
          // of 100, 101250 becomes 10.125.
          r.average = (float)(mm.average / (div * 100.0));
          // Indexes carry the amount in 100s of 10,000 yuan, as the server sends it.
          r.volume = s.isIndex ? (std::int32_t)(mm.amount / 1e6) : (std::int32_t)mm.volume;
        }
        return b;
      };
      // The temporary block lives until the end of this statement, so its data is valid only
      // during the call.
      WriteTrendCache(rec, block(day.Today(s), day.Elapsed()).data());
      // The newest page of today's trades in the tick cache (the trade list offline).
      {
        const std::vector<SimTick>& all = day.Today(s).ticks;
        const int visible = std::min(day.VisibleTicks(s), (int)all.size());
        std::vector<tick_record> page;
        // Takes the last kTickBlockTicks visible trades, oldest first. If a block held 100 and 250
        // were visible, it would run from 150 to 249; with only 40 visible it starts at 0.
        for (int i = std::max(0, visible - kTickBlockTicks); i < visible; ++i) {
          const SimTick& t = all[(size_t)i];
          tick_record r{};
          r.time = t.minute;
          r.price = (std::int32_t)std::llround(t.price * 1000.0 / div);
          r.volume = t.volume;
          r.third = t.trades;
          r.value = t.side;
          page.push_back(r);
        }
        if (!page.empty()) WriteTickCache(rec, page.data(), (int)page.size());
      }
      // A date for which the model has no day is left out of the cache.
      for (int past : SimPastDates(20240105, 10))
        if (const SimTradingDay* d = day.PastDay(s, past))
          WriteHistTrendCache(rec, past, (int)std::llround(d->prevClose * 1000.0 / div), block(*d, kSimDayMinutes).data());
    }
  }
  return true;
}

// Clears the global only if it still points to this table, so a market installed later is left
// alone. The folder name is empty when Build never ran, and then nothing is removed.
SnapMarket::~SnapMarket() {
  if (g_StockTable == m_table.get()) g_StockTable = nullptr;
  m_table.reset();
  std::error_code ec;
  if (!m_folder.empty()) fs::remove_all(m_folder, ec);
}
