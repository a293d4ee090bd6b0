// Announcements, F10 texts, server files in chunks and the after-hours day
// data, statistics and day quotes, from the simulated trading day.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "tools/quote-sim/sim_xmlpages.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_f10.h"
#include "tools/quote-sim/sim_files.h"
#include "tools/quote-sim/sim_fund.h"
#include "tools/quote-sim/sim_pages.h"
#include "tools/quote-sim/sim_sectors.h"
#include "tools/quote-sim/sim_series.h"

namespace {

using Body = std::vector<unsigned char>;

std::string CodeAt(const SimRequest& req, std::size_t off) {
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(off + i));
  return code;
}

// A terminated text field of the request (at most n bytes).
std::string NameAt(const SimRequest& req, std::size_t off, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n && req.U8(off + i); ++i) s.push_back((char)req.U8(off + i));
  return s;
}

// A text of `length` characters, the same for the same key.
std::string Text(const std::string& key, std::size_t length) {
  std::uint32_t h = 2166136261u;
  for (char c : key) h = (h ^ (unsigned char)c) * 16777619u;
  std::string s;
  static const char kWords[] = "market news of the day; ";
  for (std::size_t i = 0; i < length; ++i) s.push_back(kWords[(i + h) % (sizeof kWords - 1)]);
  return s;
}

// The size of a served file: 1 to 3 chunks and a bit.
std::size_t FileSize(const std::string& name) { return 1000 + Text(name, 1)[0] * 977u; }

void Counted16(Body& b, int value, const std::string& text) {
  PutU16(b, value);
  b.insert(b.end(), text.begin(), text.end());
}

void FlagText(Body& b, std::int32_t value, const std::string& text) {
  PutI32(b, value);
  PutU8(b, 1);
  PutText(b, text, 32);
}

}  // namespace

void RegisterTextHandlers(CQuoteSim& sim, const std::shared_ptr<SimDayModel>& model) {
  // Announcement lists and texts: item i of a category is 3,000 + 500 i characters long.
  sim.SetHandler(702, [](CQuoteSim&, const SimRequest& req, SimReply& r) {
    std::string list;
    for (int i = 0; i < 10; ++i) list += "item " + std::to_string(req.U16(4) + i) + "\r\n";
    Body b;
    Counted16(b, 10, list);
    r.Add(b);
    return true;
  });
  auto newsLength = [](const SimRequest& req) { return (std::size_t)(3000 + 500 * (req.U16(4) % 8)); };
  sim.SetHandler(710, [newsLength](CQuoteSim&, const SimRequest& req, SimReply& r) {
    Body b;
    FlagText(b, (std::int32_t)newsLength(req), "news " + std::to_string(req.U16(4)));
    r.Add(b);
    return true;
  });
  sim.SetHandler(706, [newsLength](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const std::string all = Text("news" + std::to_string(req.U16(2)) + "/" + std::to_string(req.U16(4)), newsLength(req));
    const std::size_t at = std::min<std::size_t>((std::size_t)std::max(0, req.I32(6)), all.size());
    const std::string part = all.substr(at, 2048);
    Body b;
    Counted16(b, (int)part.size(), part);
    r.Add(b);
    return true;
  });
  // Server files: their size and MD5 text, then chunks of at most 30,000
  // bytes; from the files folder when there is one, else synthetic. The
  // name must end within its field and be a plain relative name; a file
  // the server does not have, or will not give, has size 0. A chunk request
  // must name such a file and ask from an offset within it (its end gives
  // an empty part) for 1 to 30,000 bytes: anything else is hung up on.
  auto terminatedName = [](const SimRequest& req, std::size_t off, std::size_t field, std::string* name) {
    *name = NameAt(req, off, field);
    return name->size() < field && SimServedNameOk(*name);
  };
  // The archives of the server pages are made from the quotes when their
  // size and digest are asked for (709), and their chunks (1721) come from
  // that copy, so a download in progress stays whole while the market moves.
  auto pageArchives = std::make_shared<std::map<std::string, std::string>>();
  auto served = [pageArchives](CQuoteSim& s, const std::string& name, bool fresh) {
    std::string all;
    if (s.Options().filesDir.empty()) {
      const bool info = name == "zhb.zip", pages = name == s.Options().tendName + ".zip";
      if (info || pages) {
        auto it = pageArchives->find(name);
        if (fresh || it == pageArchives->end()) {
          s.Market().Step();   // the quotes as they are now
          // The information archive carries the server pages and their
          // configuration; the trend-navigation package of the data update
          // the page files alone.
          const std::string zip = info ? SimInfoArchive(s.Market(), s.Options().tendName)
                                       : SimZipArchive(SimPageFiles(s.Market(), s.Options().tendName));
          it = pageArchives->insert_or_assign(name, zip).first;
        }
        return it->second;
      }
      if (name == "jjbase.zip") {
        auto it = pageArchives->find(name);
        if (it == pageArchives->end()) it = pageArchives->insert_or_assign(name, SimFundArchive(s.Market(), s.Day().Date())).first;
        return it->second;
      }
      if (name == "jgdata.zip") {
        auto it = pageArchives->find(name);
        if (it == pageArchives->end()) it = pageArchives->insert_or_assign(name, SimRatingArchive(s.Market(), s.Day().Date())).first;
        return it->second;
      }
      if (std::string xml = SimXmlServedFile(s.Market(), name); !xml.empty()) return xml;
      if (std::string sectors = SimSectorServedFile(s.Market(), name); !sectors.empty()) return sectors;
      return Text(name, FileSize(name));
    }
    if (!SimReadServedFile(s.Options().filesDir, name, &all)) all.clear();
    return all;
  };
  sim.SetHandler(709, [served, terminatedName](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    std::string name;
    const std::string all = terminatedName(req, 2, 40, &name) ? served(s, name, true) : std::string();
    Body b;
    if (all.empty()) {
      PutI32(b, 0);
      PutU8(b, 0);
      PutText(b, "", 32);
    } else {
      FlagText(b, (std::int32_t)all.size(), SimMd5Text(all));
    }
    r.Add(b);
    return true;
  });
  sim.SetHandler(1721, [served, terminatedName](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    std::string name;
    const std::string all = terminatedName(req, 10, 100, &name) ? served(s, name, false) : std::string();
    const std::int32_t at = req.I32(2), want = req.I32(6);
    if (all.empty() || at < 0 || (std::size_t)at > all.size() || want < 1 || want > 30000) {
      r.hangUp = true;
      return false;
    }
    const std::string part = all.substr((std::size_t)at, (std::size_t)want);
    Body b;
    PutI32(b, (std::int32_t)part.size());
    b.insert(b.end(), part.begin(), part.end());
    r.Add(b);
    return true;
  });
  // F10: a catalogue flag, texts by offset and length, titles, index entries, a search.
  // The catalogue's value is the length of the security's F10 text.
  sim.SetHandler(711, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    Body b;
    FlagText(b, (std::int32_t)SimF10Text(s, CodeAt(req, 4)).size(), "F10 " + CodeAt(req, 4));
    r.Add(b);
    return true;
  });
  const SimHandler f10Text = [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const std::string all = SimF10Text(s, CodeAt(req, 8));
    const std::size_t at = std::min<std::size_t>((std::size_t)std::max(0, req.I32(2)), all.size());
    const std::string part = all.substr(at, std::min(req.U16(6), 8000));
    Body b;
    Counted16(b, (int)part.size(), part);
    r.Add(b);
    return true;
  };
  sim.SetHandler(707, f10Text);
  sim.SetHandler(715, f10Text);
  auto table = [&sim](unsigned short code, std::size_t entry) {
    sim.SetHandler(code, [entry](CQuoteSim&, const SimRequest& req, SimReply& r) {
      const int n = 12;
      Body b;
      PutU8(b, n);
      PutU8(b, 0);
      for (int i = 0; i < n; ++i) PutText(b, "title " + std::to_string(i) + " " + CodeAt(req, 4), entry);
      r.Add(b);
      return true;
    });
  };
  table(714, 24);
  table(719, 152);
  sim.SetHandler(720, [](CQuoteSim&, const SimRequest& req, SimReply& r) {
    const std::string found = "found " + NameAt(req, 12, 78) + " in " + CodeAt(req, 4);
    Body b(10, 0);
    PutU16(b, (int)found.size());
    b.insert(b.end(), found.begin(), found.end());
    r.Add(b);
    return true;
  });
  // After-hours: the bars of a date range in the local files' form (the
  // request's kind: 4 day bars, 0 five-minute bars), a statistics blob, the
  // day quotes of a list.
  sim.SetHandler(4040, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    SimSecurity* sec = s.Market().Find(req.U16(2) == 1 ? 1 : 0, CodeAt(req, 4));
    if (!sec) return false;
    const int from = req.I32(10), to = req.I32(14), kind = req.U16(18) == 0 ? 0 : 4;
    // A five-minute bar carries month and day only: its year is the trading
    // day's, or the year before for a later month and day.
    const int today = model->Date();
    const auto dateOf = [kind, today](const SimBar& bar) {
      if (kind == 4) return (int)bar.date;
      const int monthDay = (int)(bar.date & 0xFFFF), year = today / 10000;
      return (monthDay > today % 10000 ? year - 1 : year) * 10000 + monthDay;
    };
    Body bars;
    for (const SimBar& bar : kind == 4 ? model->DayBars(*sec) : model->Bars(*sec, 0, 1)) {
      if (dateOf(bar) < from || dateOf(bar) > to) continue;
      PutI32(bars, bar.date);
      for (std::int32_t v : {bar.open, bar.high, bar.low, bar.close}) PutI32(bars, v);
      PutF32(bars, (float)bar.amount);
      PutI32(bars, (std::int32_t)bar.volume);
      PutU16(bars, bar.up);
      PutU16(bars, bar.down);
    }
    Body b;
    PutU16(b, kind);
    PutI32(b, (std::int32_t)bars.size());
    b.insert(b.end(), bars.begin(), bars.end());
    r.Add(b);
    return true;
  });
  // Day statistics (4043): sim_trajectory.cpp.
  sim.SetHandler(4029, [model](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    Body b(2, 0);
    int n = 0;
    for (int i = 0; i < req.U16(2); ++i) {
      const std::size_t off = 4 + 7 * (std::size_t)i;
      SimSecurity* sec = s.Market().Find(req.U8(off), CodeAt(req, off + 1));
      if (!sec) continue;
      const SimSecurity q = model->QuoteAtClock(*sec);
      const double div = PriceDivisor(q);
      PutU8(b, q.market);
      PutText(b, q.code, 6);
      const double close = std::round(q.last * div);
      PutPacked(b, close);
      for (double v : {q.open, q.high, q.low}) PutPacked(b, std::round(v * div) - close);
      PutPacked(b, q.volume);
      PutF32(b, (float)q.amount);
      ++n;
    }
    b[0] = (unsigned char)n;
    b[1] = (unsigned char)(n >> 8);
    r.Add(b);
    return true;
  });
  RegisterNewsHandlers(sim);   // the information archive's titles, news lines and texts over the ones above
}
