// The server's sector files made from the simulated market: block.dat with
// the concept sectors and "含H股", relation.dat with the A+H pairs and the
// warrants' shares.
#include "tools/quote-sim/sim_sectors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "data/block.h"
#include "data/gbbq_table.h"
#include "platform/core/gbk.h"

namespace {

// The concept sectors: a name, the well-known stocks that belong to it and
// a share of the other stocks picked by their place in the list.
struct ConceptDef {
  const char* name;
  std::vector<const char*> known;   // "market digit + code"
};
const ConceptDef kConcepts[] = {
    {"大金融", {"1600000", "1600016", "1600030", "1600036", "1601318", "1601398", "1601939", "1601988", "0000001"}},
    {"白酒概念", {"0000858", "1600519"}},
    {"新能源车", {"0002594", "1600104"}},
    {"智能家居", {"0000333", "0000651"}},
    {"5G概念", {"0000063", "1600050"}},
    {"创新药", {"1600276"}},
    {"油气改革", {"1600028", "1601857"}},
    {"绿色电力", {"1600900"}},
    {"地产链", {"0000002", "1600048"}},
    {"人工智能", {"0002415", "0000063"}},
    {"央企改革", {"1600028", "1601857", "1600050", "1601398", "1601939", "1601988", "1600900"}},
    {"机场航运", {"1600009"}},
};

// A Shanghai stock must begin with 6, so a 58xxxx warrant fails. The length is tested before
// code[0] is read.
bool IsStock(const SimSecurity& s) {
  return !s.isIndex && s.code.size() == 6 && (s.market == 0 ? s.code[0] == '0' || s.code[0] == '3' : s.code[0] == '6');
}

// Copies the value's memory as it lies, so the argument's type fixes the field's width: an int16_t
// count takes two bytes, a plain int would take four.
template <class T>
void Append(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A key file node as it lies in the table (100 bytes).
#pragma pack(push, 1)
struct KeyNode {
  char name[64];
  // offset counts from the start of the data area, not of the file; the links are node indexes,
  // with -1 for none.
  std::int32_t type, dataPointer, length, offset, prev, next, parent, firstChild, inUse;
};
#pragma pack(pop)
static_assert(sizeof(KeyNode) == 100);

// The key file: header, node table, data. nodes[i].parent is an index of an
// earlier node; every node is the only child of its parent here.
struct KeyFileNode {
  const char* name;
  int type;
  std::string data;
  int parent;
};
// The header is 64 banner bytes and five 32-bit numbers, which makes the 84 of tableAt; another
// number there must raise tableAt too. With three nodes the data starts at 84 + 3 * 100 = 384.
std::string KeyFile(const std::vector<KeyFileNode>& nodes) {
  const std::int32_t tableAt = 84, count = (std::int32_t)nodes.size();
  const std::int32_t dataBase = tableAt + count * (std::int32_t)sizeof(KeyNode);
  std::string head(64, '\0');
  const char banner[] = "Registry ver:1.0 (1999-9-28)";
  std::memcpy(head.data(), banner, sizeof banner - 1);
  Append(head, tableAt);
  Append(head, dataBase);
  Append(head, count);
  Append(head, count);
  Append(head, count);
  std::string table, data;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    KeyNode n{};
    std::strncpy(n.name, nodes[i].name, sizeof n.name - 1);
    n.type = nodes[i].type;
    n.length = (std::int32_t)nodes[i].data.size();
    n.offset = (std::int32_t)data.size();
    n.prev = n.next = -1;
    n.parent = nodes[i].parent;
    n.firstChild = -1;
    // Only later nodes are searched, so a parent must come before its child. As prev and next stay
    // -1, a second child of the same parent could not be reached through the links.
    for (std::size_t k = i + 1; k < nodes.size(); ++k)
      if (nodes[k].parent == (int)i) {
        n.firstChild = (std::int32_t)k;
        break;
      }
    n.inUse = 1;
    Append(table, n);
    data += nodes[i].data;
  }
  return head + table + data;
}

// The text goes in at byte 17 and is cut so that the last byte of data is left alone; the zeroed
// record from Relation makes that byte the terminator.
void PutKind(relation_record& r, const char* utf8) {
  const std::string gbk = Utf8ToGbk(utf8);
  std::memcpy(r.data + 17, gbk.data(), std::min<std::size_t>(gbk.size(), sizeof r.data - 18));
}
relation_record Relation(int market, const std::string& code, const char* kind) {
  relation_record r{};
  r.market = (std::int16_t)market;
  std::memcpy(r.code, code.data(), std::min(code.size(), sizeof r.code - 1));
  PutKind(r, kind);
  return r;
}

}  // namespace

const std::vector<SimAhPair>& SimAhPairs() {
  static const std::vector<SimAhPair> pairs = {{"601318", "中国平安", "02318", 42.18, 36.45},
                                               {"601398", "工商银行", "01398", 5.21, 4.26},
                                               {"601939", "建设银行", "00939", 7.02, 5.33},
                                               {"601988", "中国银行", "03988", 4.13, 3.21}};
  return pairs;
}

// The order of the steps matters: missing pairs take over stocks first, so that the pricing and
// the sorting by code after it cover the newly placed ones too.
void SimPlaceAhShares(std::vector<SimSecurity>& shanghai, const std::function<bool(const std::string&)>& isKnown) {
  int stocks = 0;
  for (const SimSecurity& s : shanghai) stocks += IsStock(s);
  if (stocks < 50) return;
  // From the last stock backwards, the first free slot for each missing pair.
  std::size_t slot = shanghai.size();
  // slot carries over from pair to pair, so no position is taken twice; once it reaches 0, the
  // pairs still missing get no place.
  for (const SimAhPair& p : SimAhPairs()) {
    const bool listed = std::any_of(shanghai.begin(), shanghai.end(), [&](const SimSecurity& s) { return s.code == p.aCode; });
    if (listed) continue;
    while (slot > 0) {
      SimSecurity& s = shanghai[--slot];
      if (!IsStock(s) || isKnown(s.code)) continue;
      s.code = p.aCode;
      s.nameGbk = Utf8ToGbk(p.aName);
      break;
    }
  }
  // The pairs' prices, so that their premiums look like the market's.
  for (SimSecurity& s : shanghai)
    for (const SimAhPair& p : SimAhPairs())
      if (s.code == p.aCode) s.prevClose = s.last = s.open = s.high = s.low = p.aClose;
  // Codes in ascending order among the stocks that moved, as the list keeps them.
  std::vector<std::size_t> moved;
  // With no pair missing, slot is still the list's size and nothing moves. Otherwise the
  // well-known stocks passed over on the way are sorted too, while funds and indexes keep their
  // positions.
  for (std::size_t i = slot; i < shanghai.size(); ++i)
    if (IsStock(shanghai[i])) moved.push_back(i);
  std::vector<SimSecurity> sorted;
  for (std::size_t i : moved) sorted.push_back(shanghai[i]);
  std::stable_sort(sorted.begin(), sorted.end(), [](const SimSecurity& a, const SimSecurity& b) { return a.code < b.code; });
  for (std::size_t k = 0; k < moved.size(); ++k) shanghai[moved[k]] = sorted[k];
}

std::vector<SimSector> SimSystemSectors(const SimMarket& market) {
  std::vector<SimSector> out;
  auto find = [&](const char* key) -> const SimSecurity* {
    const int m = key[0] - '0';
    for (const SimSecurity& s : market.List(m))
      if (s.code == key + 1) return &s;
    return nullptr;
  };
  auto add = [](SimSector& sector, const SimSecurity* s) {
    // The known stocks are added first, so when a sector is full it is the picked ones that are
    // dropped.
    if (!s || (int)sector.members.size() >= kSystemBlockMembers) return;
    if (std::find(sector.members.begin(), sector.members.end(), s) == sector.members.end()) sector.members.push_back(s);
  };
  int n = 0;
  for (const ConceptDef& c : kConcepts) {
    SimSector sector;
    sector.name = c.name;
    for (const char* k : c.known) add(sector, find(k));
    // About one stock in eleven besides, a different share for every sector.
    for (int m = 0; m < 2; ++m) {
      int place = 0;
      for (const SimSecurity& s : market.List(m)) {
        if (!IsStock(s)) continue;
        // 7 and 11 share no factor, so each run of eleven stocks gives one pick: in market 0 the
        // first sector takes places 0, 11, 22 and the second 4, 15, 26, as 4 * 7 + 5 = 33.
        if ((place * 7 + n * 5 + m * 3) % 11 == 0) add(sector, &s);
        ++place;
      }
    }
    out.push_back(std::move(sector));
    ++n;
  }
  SimSector ah;
  ah.name = "含H股";
  for (const SimAhPair& p : SimAhPairs()) add(ah, find((std::string("1") + p.aCode).c_str()));
  out.push_back(std::move(ah));
  return out;
}

std::string SimBlockDat(const SimMarket& market) {
  const std::vector<SimSector> sectors = SimSystemSectors(market);
  std::string records;
  for (const SimSector& sector : sectors) {
    block_dat_record r{};
    const std::string name = Utf8ToGbk(sector.name);
    // Eight bytes hold four Chinese characters in GBK; a longer name is cut, and the zeroed record
    // pads a shorter one such as "5G概念", which takes six.
    std::memcpy(r.name, name.data(), std::min<std::size_t>(name.size(), 8));
    r.count = (std::int16_t)sector.members.size();
    for (std::size_t i = 0; i < sector.members.size(); ++i) {
      // Six bytes are read without a length check, which holds because members come from IsStock
      // or from a match with a six-digit code.
      std::memcpy(r.members[i].code, sector.members[i]->code.data(), 6);
      // Despite its name, this field carries the market number.
      r.members[i].unused = (std::uint8_t)sector.members[i]->market;
    }
    Append(records, r);
  }
  const std::int16_t count = (std::int16_t)sectors.size();
  std::string countBytes;
  Append(countBytes, count);
  // The last number of each node is its parent's place in this list. The two count bytes come
  // first in the data, so the records of "Val" start at offset 2.
  return KeyFile({{"Root", 0, "", -1}, {"Block", 4, countBytes, 0}, {"Val", 65, records, 1}});
}

std::string SimRelationDat(const SimMarket& market) {
  std::vector<std::vector<relation_record>> groups;
  const std::vector<SimSecurity>& sh = market.List(1);
  for (const SimAhPair& p : SimAhPairs()) {
    const bool listed = std::any_of(sh.begin(), sh.end(), [&](const SimSecurity& s) { return s.code == p.aCode; });
    if (listed) groups.push_back({Relation(1, p.aCode, "A股"), Relation(kSimKhMarket, p.hCode, "H股")});
  }
  // A warrant (58xxxx) and its share: the Shanghai stocks taken in turn.
  std::vector<const SimSecurity*> shares;
  for (const SimSecurity& s : sh)
    if (IsStock(s)) shares.push_back(&s);
  int w = 0;
  for (const SimSecurity& s : sh) {
    if (s.isIndex || s.code.compare(0, 2, "58") != 0 || shares.empty()) continue;
    // Steps of seven through the shares, wrapping round: with ten shares the warrants take places
    // 0, 7, 4, 1. The test for empty shares above keeps the modulo from dividing by zero.
    const SimSecurity* share = shares[(std::size_t)(w * 7) % shares.size()];
    groups.push_back({Relation(1, s.code, "权证"), Relation(1, share->code, "A股")});
    ++w;
  }
  if (groups.empty()) return std::string();
  std::string out;
  Append(out, (std::int16_t)groups.size());
  // The group sizes all come before the first record, hence the separate loops: two groups of two
  // give the numbers 2, 2, 2 and then four records.
  for (const auto& g : groups) Append(out, (std::int16_t)g.size());
  for (const auto& g : groups)
    for (const relation_record& r : g) Append(out, r);
  return out;
}

std::string SimSectorServedFile(const SimMarket& market, const std::string& name) {
  if (name == "block.dat") return SimBlockDat(market);
  if (name == "relation.dat") return SimRelationDat(market);
  return std::string();
}
