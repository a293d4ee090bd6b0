// Full quote answers of one security and of a list.
#include "tools/quote-sim/quote_sim.h"

namespace {
using Body = std::vector<unsigned char>;
}

void RegisterQuoteHandlers(CQuoteSim& sim) {
  const SimHandler one = [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    std::string code;
    for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(4 + i));
    // Runs before the lookup, so the quote shows the market after the step; an unknown code still
    // costs a step.
    s.Market().Step();
    const SimSecurity* sec = s.Market().Find(req.U16(2) == 1 ? 1 : 0, code);
    if (!sec) return false;
    Body b;
    s.Market().AppendQuoteItem(b, *sec, true, req.code == 1328);
    r.Add(b);
    return true;
  };
  sim.SetHandler(1311, one);
  sim.SetHandler(1328, one);
  const SimHandler list = [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    // One step for the whole request, so all its quotes come from the same market state.
    s.Market().Step();
    const int n = req.U16(2);
    Body b(4, 0);
    int kept = 0;
    // Stops at the first entry that does not fit whole: a 20-byte body yields two entries even if
    // n is 5.
    for (int i = 0; i < n && 4 + 7 * i + 7 <= (int)req.body.size(); ++i) {
      std::string code;
      for (std::size_t k = 0; k < 6; ++k) code.push_back((char)req.U8(5 + 7 * (std::size_t)i + k));
      const SimSecurity* sec = s.Market().Find(req.U8(4 + 7 * (std::size_t)i), code);
      if (!sec) continue;
      s.Market().AppendQuoteItem(b, *sec, true, req.code == 1329);
      ++kept;
    }
    // Counts the quotes written, not those asked for.
    b[2] = (unsigned char)kept;
    b[3] = (unsigned char)(kept >> 8);
    r.Add(b);
    return true;
  };
  sim.SetHandler(1313, list);
  sim.SetHandler(1329, list);
}
