// The extended-market server: login, server record, market list, code table,
// trading times, quotes, series, broker queues and data files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "data/records.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_ds.h"
#include "tools/quote-sim/sim_files.h"
#include "tools/quote-sim/sim_sectors.h"

#define CBlowfish SimBlowfish   // the simulator's own copy (sim_ds_cipher.cpp)
#include "common/blowfish.h"
#undef CBlowfish

namespace {

using Body = std::vector<unsigned char>;

template <class T>
void Append(Body& b, const T& v) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

void CopyText(char* dst, std::size_t room, const std::string& s) {
  std::memset(dst, 0, room);
  std::memcpy(dst, s.data(), std::min(s.size(), room - 1));
}

// The code text of a request at off (at most 8 characters, terminated).
std::string CodeAt(const SimRequest& req, std::size_t off) {
  std::string code;
  for (std::size_t i = 0; i < 8 && req.U8(off + i); ++i) code.push_back((char)req.U8(off + i));
  return code;
}

std::string NameAt(const SimRequest& req, std::size_t off, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n && req.U8(off + i); ++i) s.push_back((char)req.U8(off + i));
  return s;
}

struct HkName {
  const char* code;
  const char* name;
};
const HkName kHkStocks[] = {{"00001", "长和"},     {"00005", "汇丰控股"}, {"00700", "腾讯控股"}, {"00939", "建设银行"},
                            {"01398", "工商银行"}, {"02318", "中国平安"}, {"03988", "中国银行"}, {"00388", "香港交易所"}};

// The trading times of the markets: Hong Kong's stocks and indexes
// 09:30-12:00 and 13:00-16:00, its futures 09:15-12:00 and 13:00-16:30, the
// financial futures one session 09:30-15:00, the old market the exchanges' hours.
SimSessions Sessions(int count, int open1, int close1, int open2, int close2) {
  SimSessions s;
  s.count = count;
  s.open[0] = open1;
  s.close[0] = close1;
  s.open[1] = count > 1 ? open2 : 0;
  s.close[1] = count > 1 ? close2 : 0;
  return s;
}
const SimSessions kHkSessions = Sessions(2, 570, 720, 780, 960);
const SimSessions kHkFuturesSessions = Sessions(2, 555, 720, 780, 990);
const SimSessions kOneSession = Sessions(1, 570, 900, 0, 0);

}  // namespace

const char* const kSimDsFiles[3] = {"kivbase/hkcwdata.dat", "kivbase/hkwarrant.dat", "cfg/linktable.txt"};

SimDsTables::SimDsTables(std::uint32_t seed, int codeCount) {
  m_markets = {{27, "香港指数", "KZ", 2, 0, kHkSessions},      {31, "香港主板", "KH", 3, 2, kHkSessions},
               {38, "香港期货", "FH", 0, 3, kHkFuturesSessions}, {47, "中金所期货", "CZ", 1, 3, kOneSession},
               {5, "旧版市场", "OL", 2, 0, SimSessions{}}};
  std::uint32_t h = seed * 2654435761u + 17;
  auto next = [&h] {
    h = h * 1103515245u + 12345u;
    return (h >> 8) & 0xFFFF;
  };
  auto add = [&](int market, const std::string& code, const std::string& utf8, int category, double prevClose,
                 int decimals, bool extended) {
    SimDsSecurity d;
    d.sec.market = market;
    d.sec.code = code;
    d.sec.nameGbk = Utf8ToGbk(utf8).substr(0, 16);
    d.sec.decimals = decimals;
    d.sec.prevClose = prevClose;
    d.sec.isIndex = category == 0;
    d.category = category;
    for (std::size_t i = 0; i < m_markets.size(); ++i)
      if (m_markets[i].id == market) d.timeId = (int)i;
    d.extended = extended;
    m_secs.push_back(d);
  };
  add(27, "HSI", "恒生指数", 0, 20000 + next() % 3000, 2, false);
  add(27, "HSCEI", "国企指数", 0, 7000 + next() % 800, 2, false);
  add(38, "HSI2601", "恒指期货01", 3, 20000 + next() % 3000, 0, true);
  add(47, "IF2601", "沪深主连", 3, 3500 + next() % 400, 1, true);
  add(5, "OLD01", "旧市场品种", 1, 10, 2, false);   // its market is below 12: terminals drop it
  // Hong Kong stocks are category 2, the category whose broker queues the terminal shows.
  for (const HkName& k : kHkStocks) add(31, k.code, k.name, 2, 5 + next() % 400, 3, true);
  // The H shares of the A+H pairs start from the pairs' closes (tools/quote-sim/sim_sectors.cpp).
  for (SimDsSecurity& d : m_secs)
    for (const SimAhPair& p : SimAhPairs())
      if (d.sec.market == kSimKhMarket && d.sec.code == p.hCode) d.sec.prevClose = p.hClose;
  for (int i = 0; (int)m_secs.size() < codeCount; ++i) {
    char code[16], name[32];
    std::snprintf(code, sizeof code, "%05d", 1000 + i);
    std::snprintf(name, sizeof name, "港股%d", 1000 + i);
    add(31, code, name, 2, 1 + (next() % 2000) / 10.0, 3, true);
  }
  if ((int)m_secs.size() > codeCount && codeCount >= 0) m_secs.resize((std::size_t)codeCount);
}

const SimDsSecurity* SimDsTables::Find(int market, const std::string& code) const {
  for (const SimDsSecurity& s : m_secs)
    if (s.sec.market == market && s.sec.code == code) return &s;
  return nullptr;
}

std::vector<unsigned char> SimDsTables::MarketRecord(const SimDsMarket& m) const {
  ds_market_record r{};
  CopyText(r.long_name, sizeof r.long_name, Utf8ToGbk(m.longName));
  r.market_id = (std::uint8_t)m.id;
  CopyText(r.short_name, sizeof r.short_name, m.shortName);
  r.decimals = (std::uint8_t)m.decimals;
  r.byte0 = (std::uint8_t)m.columnKind;
  Body b;
  Append(b, r);
  return b;
}

std::vector<unsigned char> SimDsTables::CodeRecord(const SimDsSecurity& s) const {
  ds_code_record r{};
  r.category = (std::uint8_t)s.category;
  r.market_id = (std::uint8_t)s.sec.market;
  r.decimals = (std::uint8_t)s.sec.decimals;
  CopyText(r.code, sizeof r.code, s.sec.code);
  CopyText(r.name, sizeof r.name, s.sec.nameGbk);
  r.volume_unit = s.category == 0 ? 1.0f : 100.0f;
  r.amount_factor = 1.0f;
  r.time_id = (std::int16_t)s.timeId;
  Body b;
  Append(b, r);
  return b;
}

std::vector<unsigned char> SimDsTables::TimeRecord(int index) const {
  ds_time_record r{};
  const SimDsMarket& m = m_markets[(std::size_t)index];
  r.market_id = (std::uint8_t)m.id;
  r.key[0] = (std::uint8_t)index;
  // A market of one session leaves the second empty: the terminal gives it
  // a zero-length one at the first close.
  for (int i = 0; i < m.sessions.count && i < 4; ++i) {
    r.open[i] = (std::int16_t)m.sessions.open[i];
    r.close[i] = (std::int16_t)m.sessions.close[i];
  }
  r.day_boundary = (std::int16_t)m.sessions.close[std::max(0, m.sessions.count - 1)];
  Body b;
  Append(b, r);
  return b;
}

namespace {

// The server's copy of a data file: from the files folder when there is one,
// else synthetic (the financial data exactly two chunks long).
std::string DsFile(const CQuoteSim& s, const std::string& name) {
  std::string all;
  if (!s.Options().filesDir.empty()) {
    if (!SimReadServedFile(s.Options().filesDir, name, &all)) all.clear();
    return all;
  }
  std::size_t size = 0;
  if (name == kSimDsFiles[0]) size = 60000;
  else if (name == kSimDsFiles[1]) size = 1234;
  else if (name == kSimDsFiles[2]) size = 500;
  for (std::size_t i = 0; i < size; ++i) all.push_back((char)('a' + (i * 7 + s.Options().seed) % 26));
  return all;
}

// The average volume per trading minute of the security's last five past
// days (the base of the volume ratio 量比), in the quote's volume units; 0
// without past days.
std::uint32_t AvgMinuteVolume(SimDayModel& model, const SimSecurity& s) {
  std::int64_t volume = 0;
  std::int64_t minutes = 0;
  for (int date : SimPastDates(model.Date(), 5)) {
    const SimTradingDay* day = model.PastDay(s, date);
    if (!day) continue;
    for (const SimMinute& m : day->minutes) volume += m.volume;
    minutes += (std::int64_t)day->minutes.size();
  }
  return minutes > 0 ? (std::uint32_t)std::max<std::int64_t>(1, volume / minutes) : 0;
}

// The quote record of a security at the clock (raw, 150 bytes) and its extended part.
void QuoteRecords(SimDayModel& model, const SimDsSecurity& d, quote_record* q, ds_quote_record* ext) {
  const SimSecurity c = model.QuoteAtClock(d.sec);
  std::memset(q, 0, sizeof *q);
  q->trade_count = (std::uint32_t)c.tradeCount;
  q->prev_close = (float)d.sec.prevClose;
  q->open = (float)c.open;
  q->high = (float)c.high;
  q->low = (float)c.low;
  q->last = (float)c.last;
  q->volume = (std::uint32_t)c.volume;
  q->last_volume = (std::uint32_t)c.lastVolume;
  q->amount = (float)c.amount;
  q->inner_volume = (std::uint32_t)c.inner;
  q->outer_volume = (std::uint32_t)c.outer;
  for (int k = 0; k < 5; ++k) {
    q->bid_price[k] = (float)c.bid[k];
    q->ask_price[k] = (float)c.ask[k];
    q->bid_volume[k] = (std::uint32_t)c.bidVol[k];
    q->ask_volume[k] = (std::uint32_t)c.askVol[k];
  }
  std::memset(ext, 0, sizeof *ext);
  if (!d.extended) return;
  q->ext2 = 1;   // an extended part follows
  ext->prev_settlement = (float)d.sec.prevClose;
  ext->year_high = (float)(d.sec.prevClose * 1.4);
  ext->year_low = (float)(d.sec.prevClose * 0.7);
  ext->trade_unit = d.category == 3 ? 1 : 500;
  // The rise speed (涨速%, a float): the change of the last five minutes.
  const double before = model.PriceMinutesBefore(d.sec, 5);
  const float speed = before > 0 && c.last > 0 ? (float)((c.last - before) / before * 100.0) : 0.f;
  std::memcpy(&ext->value105, &speed, sizeof speed);
  ext->value109 = AvgMinuteVolume(model, d.sec);
}

void AppendEntry(Body& b, SimDayModel& model, const SimDsSecurity& d) {
  quote_record q;
  ds_quote_record ext;
  QuoteRecords(model, d, &q, &ext);
  char key[10] = {};
  key[0] = (char)d.sec.market;
  std::memcpy(key + 1, d.sec.code.data(), std::min<std::size_t>(d.sec.code.size(), 8));
  b.insert(b.end(), key, key + 10);
  Append(b, q);
  if (q.ext2) Append(b, ext);
}

// The first bytes of the series answers: market byte and the 9-byte code.
void Echo(Body& b, const SimRequest& req, std::size_t marketOff) {
  b.push_back((unsigned char)req.U8(marketOff));
  for (std::size_t i = 0; i < 9; ++i) b.push_back(i < 8 ? (unsigned char)req.U8(marketOff + 1 + i) : 0);
}

void PadTo(Body& b, std::size_t size) {
  if (b.size() < size) b.resize(size, 0);
}

// One minute of a trend answer: label, price, average, volume and three
// values the simulator leaves 0.
void AppendMinute(Body& b, const SimMinute& m, float price, float average) {
  Append(b, (std::int16_t)m.label);
  Append(b, price);
  Append(b, average);
  Append(b, (std::int32_t)m.volume);
  Append(b, (std::int32_t)0);
  Append(b, (std::int32_t)0);
  Append(b, 0.0f);
}

// The ticks [from, to) of a day: minute, price in thousandths, volume, side.
void AppendTicks(Body& b, const std::vector<SimTick>& ticks, int from, int to, double div) {
  for (int i = from; i < to; ++i) {
    const SimTick& t = ticks[(size_t)i];
    Append(b, (std::int16_t)t.minute);
    Append(b, (std::int32_t)std::lround(t.price / div * 1000));
    Append(b, (std::int32_t)t.volume);
    Append(b, (std::int32_t)t.side);
    Append(b, (std::int16_t)0);
  }
}

}  // namespace

void RegisterDsHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model) {
  auto tables = std::make_shared<SimDsTables>(sim.Options().seed, sim.Options().dsCodeCount);
  for (const SimDsMarket& m : tables->Markets()) model->SetSessions(m.id, m.sessions);
  // Login: the 80-byte block deciphered with the agreed key must carry a
  // user name and the protocol version 1.02.
  sim.SetHandler(9300, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    unsigned char blk[80];
    for (int i = 0; i < 80; ++i) blk[i] = (unsigned char)req.U8(2 + (std::size_t)i);
    SimBlowfish cipher;
    cipher.SetKey(s.Options().dsLoginKey.c_str(), (short)s.Options().dsLoginKey.size());
    cipher.Decrypt(blk, 80);
    float version = 0;
    std::memcpy(&version, blk + 71, 4);
    const bool named = blk[0] != 0 && std::memchr(blk, 0, 50) != nullptr && std::memchr(blk + 50, 0, 20) != nullptr;
    Body b;
    if (s.Options().dsRefuseLogin || !named || std::fabs(version - 1.02f) > 1e-4f) {
      b = {0, 0, 0};
      const std::string text = Utf8ToGbk(s.Options().dsRefuseLogin ? "扩展行情用户未授权" : "登录数据错误");
      b.insert(b.end(), text.begin(), text.end());
      b.push_back(0);
      r.Add(b);
      return true;
    }
    b.assign(183, 0);
    b[0] = 1;
    const int minute = model->ClockMinute();
    b[57] = (unsigned char)(minute % 60);
    b[58] = (unsigned char)(minute / 60);
    b[60] = (unsigned char)model->ClockSecond();
    const std::string key = "SIMDS" + std::to_string(s.Options().seed) + "KEY";
    std::memcpy(b.data() + 143, key.data(), std::min<std::size_t>(key.size(), 39));
    r.Add(b);
    r.opensSession = true;
    return true;
  });
  // The server record: name, code and time versions, the record counts.
  sim.SetHandler(9200, [tables](CQuoteSim& s, const SimRequest&, SimReply& r) {
    ds_code_header h{};
    CopyText(h.server_name, sizeof h.server_name, "SIMDS");
    h.code_version = s.Options().dsTableVersion;
    h.time_version = s.Options().dsTableVersion;
    h.code_count = (std::int32_t)tables->Securities().size();
    h.time_count = tables->TimeCount();
    Body b;
    Append(b, h);
    PadTo(b, 32);
    r.Add(b);
    return true;
  });
  sim.SetHandler(9204, [tables](CQuoteSim&, const SimRequest&, SimReply& r) {
    Body b;
    PutU16(b, (int)tables->Markets().size());
    for (const SimDsMarket& m : tables->Markets()) {
      const Body rec = tables->MarketRecord(m);
      b.insert(b.end(), rec.begin(), rec.end());
    }
    r.Add(b);
    return true;
  });
  // Code and time records from a start, at most 500 and what is left.
  auto part = [tables](bool codes) {
    return [tables, codes](CQuoteSim&, const SimRequest& req, SimReply& r) {
      const int total = codes ? (int)tables->Securities().size() : tables->TimeCount();
      const int start = std::clamp(req.I32(2), 0, total);
      const int n = std::clamp(std::min(req.U16(6), 500), 0, total - start);
      Body b;
      PutI32(b, start);
      PutU16(b, n);
      for (int i = start; i < start + n; ++i) {
        const Body rec = codes ? tables->CodeRecord(tables->Securities()[(size_t)i]) : tables->TimeRecord(i);
        b.insert(b.end(), rec.begin(), rec.end());
      }
      r.Add(b);
      return true;
    };
  };
  sim.SetHandler(9205, part(true));
  sim.SetHandler(9203, part(false));
  sim.SetHandler(9210, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const SimDsSecurity* d = tables->Find(req.U8(2), CodeAt(req, 3));
    if (!d) return false;
    Body b;
    AppendEntry(b, *model, *d);
    r.Add(b);
    return true;
  });
  sim.SetHandler(9211, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const int n = req.U16(2);
    Body b(2, 0);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      const std::size_t off = 4 + 10 * (std::size_t)i;
      const SimDsSecurity* d = tables->Find(req.U8(off), CodeAt(req, off + 1));
      if (!d) continue;
      AppendEntry(b, *model, *d);
      ++kept;
    }
    b[0] = (unsigned char)kept;
    b[1] = (unsigned char)(kept >> 8);
    r.Add(b);
    return true;
  });
  // Today's trend: the visible minutes of the day.
  sim.SetHandler(9213, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const SimDsSecurity* d = tables->Find(req.U8(2), CodeAt(req, 3));
    if (!d) return false;
    const SimTradingDay& day = model->Today(d->sec);
    const double div = model->Divisor(d->sec);
    const int n = model->Elapsed(d->sec);
    Body b;
    Echo(b, req, 2);
    PutU16(b, n);
    for (int k = 0; k < n; ++k) {
      const SimMinute& m = day.minutes[(size_t)k];
      const float price = (float)(m.close / div);
      float average = (float)(m.average / 100.0 / div);
      if (!(average > 0)) average = price;
      AppendMinute(b, m, price, average);
    }
    r.Add(b);
    return true;
  });
  // Today's ticks from a start counted from the newest, at most count.
  sim.SetHandler(9212, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const SimDsSecurity* d = tables->Find(req.U8(2), CodeAt(req, 3));
    if (!d) return false;
    const SimTradingDay& day = model->Today(d->sec);
    const int visible = model->VisibleTicks(d->sec);
    const int start = std::clamp(req.I32(12), 0, visible);
    const int n = std::clamp(req.U16(16), 0, visible - start);
    Body b;
    Echo(b, req, 2);
    PadTo(b, 14);
    PutU16(b, n);
    const double div = model->Divisor(d->sec);
    AppendTicks(b, day.ticks, visible - start - n, visible - start, div);
    r.Add(b);
    return true;
  });
  // Bars: the newest count after skip, oldest first.
  sim.SetHandler(9215, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const SimDsSecurity* d = tables->Find(req.U8(2), CodeAt(req, 3));
    if (!d) return false;
    const std::vector<SimBar> bars = model->Bars(d->sec, req.U16(12), std::max(1, req.U16(14)));
    const int total = (int)bars.size();
    const int skip = std::clamp(req.I32(16), 0, total);
    const int n = std::clamp(req.U16(20), 0, total - skip);
    Body b;
    Echo(b, req, 2);
    PadTo(b, 18);
    PutU16(b, n);
    const double div = model->Divisor(d->sec);
    for (int i = total - skip - n; i < total - skip; ++i) {
      const SimBar& x = bars[(size_t)i];
      Append(b, x.date);
      Append(b, (float)(x.open / div));
      Append(b, (float)(x.high / div));
      Append(b, (float)(x.low / div));
      Append(b, (float)(x.close / div));
      Append(b, (float)x.amount);
      Append(b, (std::int32_t)x.volume);
      Append(b, (std::int16_t)0);
      Append(b, (std::int16_t)0);
    }
    r.Add(b);
    return true;
  });
  // A past day's trend (one of the days with minutes): the value at 14 is
  // the day's previous close in the price unit, then the 240 points.
  sim.SetHandler(9223, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const SimDsSecurity* d = tables->Find(req.U8(6), CodeAt(req, 7));
    if (!d) return false;
    const SimTradingDay* day = model->PastDay(d->sec, req.I32(2));
    const double div = model->Divisor(d->sec);
    Body b;
    Echo(b, req, 6);
    PadTo(b, 14);
    Append(b, (std::int16_t)(day ? std::min<std::int32_t>(day->prevClose, 32767) : 0));
    PadTo(b, 18);
    const int n = day ? (int)day->minutes.size() : 0;
    PutU16(b, n);
    for (int k = 0; k < n; ++k) {
      const SimMinute& m = day->minutes[(size_t)k];
      AppendMinute(b, m, (float)(m.close / div), (float)(m.average / 100.0 / div));
    }
    r.Add(b);
    return true;
  });
  // A past day's ticks (9222) and its tick chart (9224), from a start counted
  // from the newest, at most count.
  auto pastTicks = [tables, model](bool chart) {
    return [tables, model, chart](CQuoteSim&, const SimRequest& req, SimReply& r) {
      const SimDsSecurity* d = tables->Find(req.U8(6), CodeAt(req, 7));
      if (!d) return false;
      const SimTradingDay* day = model->PastDay(d->sec, req.I32(2));
      const int all = day ? (int)day->ticks.size() : 0;
      const int start = std::clamp(req.I32(16), 0, all);
      const int n = std::clamp(std::min(req.U16(20), 2000), 0, all - start);
      Body b;
      Echo(b, req, 6);
      PadTo(b, 14);
      if (chart) {
        Append(b, (std::int16_t)1);
        PadTo(b, 18);
        Append(b, (std::int32_t)all);
        PadTo(b, 26);
      }
      PutU16(b, n);
      const double div = model->Divisor(d->sec);
      if (day) AppendTicks(b, day->ticks, all - start - n, all - start, div);
      r.Add(b);
      return true;
    };
  };
  sim.SetHandler(9222, pastTicks(false));
  sim.SetHandler(9224, pastTicks(true));
  // A sorted page of one market (category = the market id): by change when
  // the column is 14, else by code; order 1 descending.
  sim.SetHandler(9216, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    std::vector<std::pair<double, const SimDsSecurity*>> rows;
    for (const SimDsSecurity& d : tables->Securities()) {
      if (d.sec.market != req.U8(2)) continue;
      double key = 0;
      if (req.U16(3) == 14) {
        const SimSecurity q = model->QuoteAtClock(d.sec);
        key = d.sec.prevClose > 0 ? (q.last - d.sec.prevClose) / d.sec.prevClose : 0;
      }
      rows.emplace_back(key, &d);
    }
    const bool desc = req.U16(9) == 1;
    std::stable_sort(rows.begin(), rows.end(), [desc](const auto& a, const auto& b) {
      if (a.first != b.first) return desc ? a.first > b.first : a.first < b.first;
      return a.second->sec.code < b.second->sec.code;
    });
    const int start = std::clamp(req.U16(5), 0, (int)rows.size());
    const int n = std::clamp(std::min(req.U16(7), 100), 0, (int)rows.size() - start);
    Body b;
    PutU16(b, n);
    for (int i = start; i < start + n; ++i) AppendEntry(b, *model, *rows[(size_t)i].second);
    r.Add(b);
    return true;
  });
  // The broker tracking list: five records.
  sim.SetHandler(9420, [](CQuoteSim&, const SimRequest& req, SimReply& r) {
    Body b;
    PutI32(b, 5);
    for (int i = 0; i < 5; ++i) {
      unsigned char rec[18] = {};
      const std::int16_t seat = (std::int16_t)(req.U16(6) + i);
      std::memcpy(rec, &seat, 2);
      b.insert(b.end(), rec, rec + 18);
    }
    r.Add(b);
    return true;
  });
  // Prices traded today with their volumes.
  sim.SetHandler(9217, [tables, model](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const SimDsSecurity* d = tables->Find(req.U8(2), CodeAt(req, 3));
    if (!d) return false;
    const SimTradingDay& day = model->Today(d->sec);
    std::map<std::int32_t, std::int32_t> levels;
    const int visible = model->VisibleTicks(d->sec);
    for (int i = 0; i < visible; ++i) levels[day.ticks[(size_t)i].price] += day.ticks[(size_t)i].volume;
    Body b;
    Echo(b, req, 2);
    PutU16(b, (int)levels.size());
    const double div = model->Divisor(d->sec);
    for (const auto& [price, volume] : levels) {
      Append(b, (std::int32_t)std::lround(price / div * 1000));
      Append(b, volume);
      Append(b, (std::int32_t)0);
      Append(b, (std::int32_t)0);
    }
    r.Add(b);
    return true;
  });
  // Broker queues: ten seats on the bid side, eight on the ask side, each
  // entry the seat number as text; "+1" marks the next price step.
  sim.SetHandler(9218, [tables](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const SimDsSecurity* d = tables->Find(req.U8(4), CodeAt(req, 5));
    if (!d) return false;
    Body b;
    Echo(b, req, 4);
    b.push_back(0);
    b.push_back(11);
    b.push_back(9);
    for (int side = 0; side < 2; ++side) {
      const int seats = side ? 8 : 10, step = side ? 5 : 6;
      for (int i = 0, k = 0; i < seats; ++i, ++k) {
        unsigned char item[38] = {};
        if (i == step) {
          std::memcpy(item, "+1", 2);
          b.insert(b.end(), item, item + 38);
          std::memset(item, 0, sizeof item);
        }
        std::snprintf(reinterpret_cast<char*>(item), sizeof item, "%d", 1000 + 11 * k + 300 * side);
        b.insert(b.end(), item, item + 38);
      }
    }
    r.Add(b);
    return true;
  });
  // Data files: size, check flag and MD5 text; chunks from an offset.
  sim.SetHandler(9304, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const std::string all = DsFile(s, NameAt(req, 2, 40));
    Body b;
    PutI32(b, (std::int32_t)all.size());
    PutU8(b, all.empty() ? 0 : 1);
    PutText(b, all.empty() ? std::string() : SimMd5Text(all), 33);
    r.Add(b);
    return true;
  });
  sim.SetHandler(9305, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const std::string all = DsFile(s, NameAt(req, 10, 40));
    const std::size_t at = std::min<std::size_t>((std::size_t)std::max(0, req.I32(2)), all.size());
    const std::size_t want = (std::size_t)std::clamp(req.I32(6), 0, 30000);
    const std::string piece = all.substr(at, want);
    Body b;
    PutI32(b, (std::int32_t)at);
    PutU16(b, (int)piece.size());
    b.insert(b.end(), piece.begin(), piece.end());
    r.Add(b);
    return true;
  });
}
