// The simulator's server pages and the archive that carries them.
#include "tools/quote-sim/sim_pages.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>

#include "platform/core/gbk.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/sim_sectors.h"

namespace {

std::string Gbk(const char* utf8) { return Utf8ToGbk(utf8); }

double Change(const SimSecurity& s) { return s.prevClose > 0 ? (s.last - s.prevClose) / s.prevClose * 100.0 : 0; }

// How a page orders its stocks: by the change (descending), by the volume
// (descending), by the net bought volume (outer - inner, descending or, for
// the outflow page, ascending).
enum class Rank { change, volume, inflow, outflow };

double RankValue(const SimSecurity& s, Rank rank) {
  switch (rank) {
    case Rank::change: return Change(s);
    case Rank::volume: return s.volume;
    case Rank::inflow: return s.outer - s.inner;
    case Rank::outflow: return s.inner - s.outer;
  }
  return 0;
}

// The stocks (no indexes) of the markets (0, 1, or -1 both), ranked.
std::vector<const SimSecurity*> Ranked(const SimMarket& market, int which, Rank rank) {
  std::vector<const SimSecurity*> out;
  for (int m = 0; m < 2; ++m)
    if (which < 0 || which == m)
      for (const SimSecurity& s : market.List(m))
        if (!s.isIndex) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(),
                   [rank](const SimSecurity* a, const SimSecurity* b) { return RankValue(*a, rank) > RankValue(*b, rank); });
  return out;
}

// "|"-separated rows of the first `count` ranked stocks, with the quotes the
// market has now: code, name, last price, change and volume in lots (the
// grid shows its own live columns for the first three).
std::string Rows(const SimMarket& market, int which, int count, Rank rank) {
  std::string out;
  int n = 0;
  for (const SimSecurity* s : Ranked(market, which, rank)) {
    if (n++ >= count) break;
    char line[256];
    std::snprintf(line, sizeof line, "%s|%s|%.*f|%.2f|%.0f\n", s->code.c_str(), s->nameGbk.c_str(), s->decimals,
                  s->last, Change(*s), s->volume);
    out += line;
  }
  return out;
}

// The rating page's rows (no code column): fixed opinions of the first
// `count` Shanghai stocks and a target price from their previous close.
std::string RatingRows(const SimMarket& market, int count) {
  std::string out;
  int n = 0;
  for (const SimSecurity& s : market.List(1)) {
    if (s.isIndex) continue;
    if (n++ >= count) break;
    unsigned h = 0;
    for (char c : s.code) h = h * 31 + (unsigned char)c;
    char line[256];
    std::snprintf(line, sizeof line, "%s|%s|%u|%.2f\n", s.nameGbk.c_str(),
                  Gbk(h % 3 == 0 ? "买入" : h % 3 == 1 ? "增持" : "中性").c_str(), 3 + h % 20,
                  s.prevClose * (1.1 + (h % 30) / 100.0));
    out += line;
  }
  return out;
}

void PutU16(std::string& b, unsigned v) {
  b.push_back((char)(v & 0xFF));
  b.push_back((char)((v >> 8) & 0xFF));
}
void PutU32(std::string& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

}  // namespace

std::string SimGroupConfig() {
  std::string t = "[GROUP]\r\nNum=4\r\n";
  t += "Name01=" + Gbk("涨幅排行") + "\r\nName02=" + Gbk("市场评论") + "\r\nName03=" + Gbk("资金流向") +
       "\r\nName04=" + Gbk("机构评级") + "\r\n";
  t += "[GROUP01]\r\nType=0\r\nNum=3\r\nName01=" + Gbk("沪市涨幅") + "\r\nTitle01=" + Gbk("上海市场涨幅排行") +
       "\r\nName02=" + Gbk("深市涨幅") + "\r\nTitle02=" + Gbk("深圳市场涨幅排行") + "\r\nName03=" + Gbk("两市成交") +
       "\r\n";
  t += "[GROUP02]\r\nType=1\r\nNum=1\r\nName01=" + Gbk("今日评论") + "\r\n";
  t += "[GROUP03]\r\nParentName=" + Gbk("专题") + "\r\nNum=2\r\nName01=" + Gbk("主力流入") + "\r\nName02=" +
       Gbk("主力流出") + "\r\n";
  t += "[GROUP04]\r\nParentName=" + Gbk("专题") + "\r\nNum=1\r\nName01=" + Gbk("评级汇总") + "\r\n";
  return t;
}

std::vector<std::pair<std::string, std::string>> SimPageFiles(const SimMarket& market, const std::string& prefix) {
  // The page's own change and volume, then the grid's live columns of the
  // same stocks (day's change, rise speed, volume ratio, turnover,
  // amplitude, the book, open, high, low, previous close).
  const std::string header = "$ZQDM&&C&6|$ZQJC&&C&8|$ZJCJ&&F&8|ZF&" + Gbk("涨幅%") + "&F&8|CJ&" + Gbk("成交(手)") +
                             "&F&10|$QRSD&&F&8|$ZANGSU&&F&7|$LIANGB&&F&8|$J_HSL&&F&7|$ZEF&&F&7|$ZGJM&&F&7"
                             "|$ZDJM&&F&7|$JRKP&&F&8|$ZGCJ&&F&8|$ZDCJ&&F&8|$ZRSP&&F&8\n";
  std::string rank = Gbk("服务器排行页\n");
  rank += "#$#" + Gbk("沪市涨幅") + "\n" + header + Rows(market, 1, 20, Rank::change);
  rank += "#$#" + Gbk("深市涨幅") + "\n" + header + Rows(market, 0, 20, Rank::change);
  rank += "#$#" + Gbk("两市成交") + "\n" + header + Rows(market, -1, 20, Rank::volume);
  std::string text = Gbk("#$#今日市场评论\r\n\r\n"
                         "两市今日震荡整理, 成交温和放大。\r\n"
                         "权重板块小幅走强, 题材股分化明显。\r\n"
                         "操作上建议控制仓位, 关注业绩确定的品种。\r\n"
                         "#$#往日评论\r\n昨日两市小幅收高。\r\n");
  std::string flow;
  flow += "#$#" + Gbk("主力流入") + "\n" + header + Rows(market, -1, 15, Rank::inflow);
  flow += "#$#" + Gbk("主力流出") + "\n" + header + Rows(market, -1, 15, Rank::outflow);
  std::string rating = "#$#" + Gbk("评级汇总") + "\n" + "MC&" + Gbk("名称") + "&C&8|PJ&" + Gbk("评级") +
                       "&C&6|JG&" + Gbk("机构数") + "&F&6|MB&" + Gbk("目标价") + "&F&8\n" + RatingRows(market, 12);
  return {{prefix + "01.dat", rank}, {prefix + "02.tat", text}, {prefix + "03.dat", flow}, {prefix + "04.dat", rating}};
}

std::string SimZipArchive(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out, central;
  for (const auto& [name, data] : files) {
    const std::uint32_t crc = (std::uint32_t)crc32(0L, reinterpret_cast<const Bytef*>(data.data()), (uInt)data.size());
    const std::uint32_t offset = (std::uint32_t)out.size();
    // Local header: stored, no descriptor, a fixed date (2024-01-05).
    PutU32(out, 0x04034b50);
    PutU16(out, 10);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, (44 << 9) | (1 << 5) | 5);
    PutU32(out, crc);
    PutU32(out, (std::uint32_t)data.size());
    PutU32(out, (std::uint32_t)data.size());
    PutU16(out, (unsigned)name.size());
    PutU16(out, 0);
    out += name;
    out += data;
    PutU32(central, 0x02014b50);
    PutU16(central, 20);
    PutU16(central, 10);
    PutU16(central, 0);
    PutU16(central, 0);
    PutU16(central, 0);
    PutU16(central, (44 << 9) | (1 << 5) | 5);
    PutU32(central, crc);
    PutU32(central, (std::uint32_t)data.size());
    PutU32(central, (std::uint32_t)data.size());
    PutU16(central, (unsigned)name.size());
    PutU16(central, 0);
    PutU16(central, 0);
    PutU16(central, 0);
    PutU16(central, 0);
    PutU32(central, 0);
    PutU32(central, offset);
    central += name;
  }
  const std::uint32_t centralOffset = (std::uint32_t)out.size();
  out += central;
  PutU32(out, 0x06054b50);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, (unsigned)files.size());
  PutU16(out, (unsigned)files.size());
  PutU32(out, (std::uint32_t)central.size());
  PutU32(out, centralOffset);
  PutU16(out, 0);
  return out;
}

std::string SimInfoArchive(const SimMarket& market, const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> files = {{"tend_std.cfg", SimGroupConfig()}};
  for (auto& f : SimPageFiles(market, prefix)) files.push_back(std::move(f));
  // The related securities go to hq_cache with the rest of the archive.
  if (std::string relations = SimRelationDat(market); !relations.empty()) files.push_back({"relation.dat", relations});
  return SimZipArchive(files);
}
