// The information archive of the simulated server: each stock's information
// titles (the F10 title table of kind 5), the market's news lines, and the
// text of every item in parts of 2,048 bytes. The same request always gives
// the same answer; indices have no information items. Texts are GBK.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/sim_series.h"

// Named, not anonymous: its helpers share names with the other answer files.
namespace sim_news_archive {

using Body = std::vector<unsigned char>;

constexpr int kInfoKind = 5;
constexpr std::size_t kTitleEntry = 24, kTitleText = 18, kPart = 2048;
constexpr int kMarketNews = 8;

std::string Gbk(const std::string& utf8) { return Utf8ToGbk(utf8); }

const char* const kStockTitles[] = {"业绩预告", "董事会决议公告", "股东大会通知", "分红派息实施",
                                    "重大合同公告", "投资者关系活动", "澄清公告", "股份回购进展"};
const char* const kMarketTitles[] = {"两市成交额回升", "央行开展逆回购", "新股申购提示", "板块资金流向",
                                     "外资持续流入", "债市收益率下行", "期指升水收窄", "午后指数震荡"};

std::string CodeAt(const SimRequest& req, std::size_t off) {
  std::string code;
  for (std::size_t i = 0; i < 6; ++i) code.push_back((char)req.U8(off + i));
  return code;
}

// A stock's category: 1 + its place among the Shenzhen then Shanghai securities.
int CategoryOf(const SimMarket& m, const SimSecurity& s) {
  const auto& list = m.List(s.market);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].code == s.code) return 1 + (int)i + (s.market == 1 ? (int)m.List(0).size() : 0);
  return 0;
}

const SimSecurity* OfCategory(const SimMarket& m, int category) {
  if (category < 1) return nullptr;
  const std::size_t at = (std::size_t)category - 1, sz = m.List(0).size();
  if (at < sz) return &m.List(0)[at];
  if (at - sz < m.List(1).size()) return &m.List(1)[at - sz];
  return nullptr;
}

int ItemsOf(const SimSecurity& s) {
  if (s.isIndex) return 0;
  unsigned h = 0;
  for (char c : s.code) h = h * 31 + (unsigned char)c;
  return 5 + (int)(h % 4);
}

// The length of an item's text, 0 for no such item.
int TextLength(const SimMarket& m, int category, int item) {
  if (category == 0) return item >= 0 && item < kMarketNews ? 2500 + 300 * item : 0;
  const SimSecurity* s = OfCategory(m, category);
  return s && item >= 0 && item < ItemsOf(*s) ? 1200 + 1700 * item : 0;
}

std::string TitleOf(const SimMarket&, int category, int item) {
  if (category == 0) return kMarketTitles[item % kMarketNews];
  return kStockTitles[item % 8];
}

// The whole text of an item (GBK, exactly its length).
std::string TextOf(const SimMarket& m, int category, int item) {
  const int length = TextLength(m, category, item);
  if (length <= 0) return {};
  const SimSecurity* s = OfCategory(m, category);
  const std::string who = s ? s->code + " " + GbkToUtf8(s->nameGbk) : std::string("沪深两市");
  std::string text = Gbk("【" + TitleOf(m, category, item) + "】" + who + "\r\n");
  text += Gbk("详情: ") + "http://www.example.com/info/" + std::to_string(category) + "/" + std::to_string(item) + ".html\r\n";
  if (item == 0) text += Gbk("附件: ") + "file:///tmp/notice" + std::to_string(category) + ".txt\r\n";
  const std::string paragraph =
      Gbk("    本公司及董事会全体成员保证信息披露的内容真实、准确、完整,没有虚假记载、误导性陈述或重大遗漏。") +
      "\r\n";
  for (int n = 1; text.size() + paragraph.size() + 40 <= (std::size_t)length; ++n)
    text += paragraph;
  const std::string end = "-- " + std::to_string(category) + "/" + std::to_string(item) + " end --";
  while (text.size() + end.size() < (std::size_t)length) text += '.';
  text += end;
  text.resize((std::size_t)length, '.');
  return text;
}

void TitleEntry(Body& b, int category, int item, int hhmm, const std::string& titleGbk) {
  PutU16(b, category);
  PutU16(b, item);
  PutU16(b, hhmm);
  PutText(b, titleGbk.substr(0, kTitleText - 1), kTitleText);
}

void RegisterNewsHandlersOf(CQuoteSim& sim) {
  // F10 titles: kind 5 is the stock's information items; the other kinds the
  // table of twelve plain titles.
  sim.SetHandler(714, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const std::string code = CodeAt(req, 4);
    Body b;
    if (req.U16(2) != kInfoKind) {
      PutU8(b, 12);
      PutU8(b, 0);
      for (int i = 0; i < 12; ++i) PutText(b, "title " + std::to_string(i) + " " + code, kTitleEntry);
      r.Add(b);
      return true;
    }
    const SimSecurity* sec = s.Market().Find(0, code);
    if (!sec) sec = s.Market().Find(1, code);
    const int n = sec ? ItemsOf(*sec) : 0, category = sec ? CategoryOf(s.Market(), *sec) : 0;
    PutU8(b, n);
    PutU8(b, 0);
    for (int i = 0; i < n; ++i) TitleEntry(b, category, i, 1500 - 100 * i, Gbk(TitleOf(s.Market(), category, i)));
    r.Add(b);
    return true;
  });
  // News lines of category 0 from a start item: "item|HH:MM|title" each.
  sim.SetHandler(702, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    std::string lines;
    int n = 0;
    if (req.U16(2) == 0)
      for (int i = req.U16(4); i < kMarketNews; ++i, ++n) {
        char time[32];
        std::snprintf(time, sizeof time, "%02d:%02d", 14 - i / 2, (i % 2) * 30);
        lines += std::to_string(i) + "|" + time + "|" + Gbk(kMarketTitles[i]) + "\r\n";
      }
    Body b;
    PutU16(b, n);
    b.insert(b.end(), lines.begin(), lines.end());
    r.Add(b);
    return true;
  });
  // An item's text length and title.
  sim.SetHandler(710, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const int category = req.U16(2), item = req.U16(4);
    const int length = TextLength(s.Market(), category, item);
    Body b;
    PutI32(b, length);
    PutU8(b, length > 0 ? 1 : 0);
    PutText(b, length > 0 ? Gbk(TitleOf(s.Market(), category, item)) : std::string(), 32);
    r.Add(b);
    return true;
  });
  // A part of an item's text from an offset: at most 2,048 bytes.
  sim.SetHandler(706, [](CQuoteSim& s, const SimRequest& req, SimReply& r) {
    const std::string all = TextOf(s.Market(), req.U16(2), req.U16(4));
    const std::size_t at = std::min<std::size_t>((std::size_t)std::max(0, req.I32(6)), all.size());
    const std::string part = all.substr(at, kPart);
    Body b;
    PutU16(b, (int)part.size());
    b.insert(b.end(), part.begin(), part.end());
    r.Add(b);
    return true;
  });
}

}  // namespace sim_news_archive

void RegisterNewsHandlers(CQuoteSim& sim) { sim_news_archive::RegisterNewsHandlersOf(sim); }
