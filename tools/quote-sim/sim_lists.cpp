// Securities list, financial data and capital-change answers.
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

using Body = std::vector<unsigned char>;

std::string ItemCode(const SimRequest& req, std::size_t off) {
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(off + i));
  return code;
}

// Answers a request that lists (market, code) keys from byte 4 on, 7 bytes
// each, with their count at byte 2: the answer starts with the count of known
// securities, and item() appends what one known security gets.
template <class Item>
void AnswerKeyList(CQuoteSim& s, const SimRequest& req, SimReply& r, Item item) {
  const int n = req.U16(2);
  Body b;
  PutU16(b, 0);
  int kept = 0;
  for (int i = 0; i < n && 4 + 7 * i + 7 <= (int)req.body.size(); ++i) {
    const int market = req.U8(4 + 7 * (std::size_t)i);
    const std::string code = ItemCode(req, 5 + 7 * (std::size_t)i);
    if (!s.Market().Find(market, code)) continue;
    item(b, market, code, kept);
    ++kept;
  }
  b[0] = (unsigned char)kept;
  b[1] = (unsigned char)(kept >> 8);
  r.Add(b);
}

}  // namespace

void RegisterListHandlers(CQuoteSim& sim) {
  // A market other than Shenzhen (0) and Shanghai (1), or a list page that
  // starts beyond the list, is no request of the terminal's.
  sim.SetHandler(1102, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    if (req.U16(2) > 1) {
      r.hangUp = true;
      return false;
    }
    Body b;
    PutU16(b, (int)s.Market().List(req.U16(2)).size());
    r.Add(b);
    return true;
  });
  sim.SetHandler(1104, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    if (req.U16(2) > 1) {
      r.hangUp = true;
      return false;
    }
    const std::vector<SimSecurity>& list = s.Market().List(req.U16(2));
    const int start = req.U16(4);
    if (start > (int)list.size()) {
      r.hangUp = true;
      return false;
    }
    int n = (int)list.size() - start;
    if (n < 0) n = 0;
    if (n > s.Options().listChunk) n = s.Options().listChunk;
    Body b;
    PutU16(b, n);
    for (int i = 0; i < n; ++i) s.Market().AppendListEntry(b, list[(std::size_t)(start + i)]);
    r.Add(b);
    return true;
  });
  sim.SetHandler(16, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    // 143 bytes an entry: the key, the tradable shares (10,000 shares), then
    // the record's base fields: region, industry, the date of the figures,
    // the listing date, 29 financial figures and the report's months. A stock
    // gets the figures of the base table in its units (money in 1,000 yuan:
    // the terminal writes them into its base table as they come); an index
    // only its key and the date.
    const std::map<std::string, SimFinance> table = MakeFinanceTable(s.Market(), s.Options().seed);
    AnswerKeyList(s, req, r, [&table](Body& b, int market, const std::string& code, int) {
      const auto it = table.find(std::to_string(market) + code);
      const SimFinance f = it != table.end() ? it->second : SimFinance{};
      PutU8(b, market);
      PutText(b, code, 6);
      PutF32(b, (float)f.tradable);
      PutU16(b, f.region);
      PutU16(b, f.industry);
      PutI32(b, kSimFinanceDate);
      PutI32(b, f.listingDate);
      for (int k = 0; k < 29; ++k) PutF32(b, (float)f.figures[k]);
      PutF32(b, (float)kSimReportMonths);
    });
    return true;
  });
  sim.SetHandler(15, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    // The ex-rights days of the day history (the bars before each trade at
    // the level before it), price kind 1: cash, rights price, bonus and
    // rights shares per 10 shares.
    const int today = s.Day().Date();
    AnswerKeyList(s, req, r, [&s, today](Body& b, int market, const std::string& code, int) {
      const SimSecurity* sec = s.Market().Find(market, code);
      const std::vector<SimCapitalEvent> events = sec ? SimCapitalEvents(*sec, today) : std::vector<SimCapitalEvent>{};
      PutU8(b, market);
      PutText(b, code, 6);
      PutU16(b, (int)events.size());
      for (const SimCapitalEvent& e : events) {
        PutU8(b, market);
        PutText(b, code, 6);
        PutU8(b, 0);   // the code's end
        PutI32(b, e.date);
        PutU8(b, 1);   // kind
        PutF32(b, e.cash);
        PutF32(b, e.rightsPrice);
        PutF32(b, e.bonus);
        PutF32(b, e.rights);   // 29 bytes a record
      }
    });
    return true;
  });
}
