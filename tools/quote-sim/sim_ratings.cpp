// jgdata.zip: the institutions' ratings (jggrade.dat, enciphered), their
// names (jgname.dat) and diagnoses (jgdn.dat, enciphered) of the simulated
// stocks, dated on and before the trading day, so that the terminal's
// rating dialog and quote panel have something to show for the day.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/blowfish.h"
#include "platform/core/gbk.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/sim_pages.h"

namespace {

const char kKey[] = "VAULTA19980624_MPQRZ";
const char* const kInstitutions[] = {"申银证券研究所", "国信证券", "中金研究部", "华泰证券", "海通研究所"};
const char* const kViews[] = {
    "公司主营业务稳定增长,现金流充裕,维持评级.",
    "行业景气度回升,公司产能释放在即,上调盈利预测.",
    "估值处于历史低位,分红率较高,具备防御价值.",
    "短期业绩承压,但长期竞争力未变,建议逢低关注."};

void Encipher(std::string* bytes) {
  CBlowfish fish(kKey, (short)std::strlen(kKey));
  fish.Encrypt(bytes->data(), (unsigned)(bytes->size() / 8 * 8));
}

void Put32(std::string* out, std::int32_t v) { out->append((const char*)&v, 4); }

void PutFixed(std::string* out, const std::string& text, std::size_t size) {
  std::string f = text.substr(0, size - 1);
  f.resize(size, '\0');
  out->append(f);
}

// The date `back` calendar days before YYYYMMDD (days of the month only; the
// month and year roll back as needed).
int DaysBefore(int date, int back) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int y = date / 10000, m = date / 100 % 100, d = date % 100;
  while (back-- > 0) {
    if (--d >= 1) continue;
    if (--m < 1) {
      m = 12;
      --y;
    }
    d = days[m - 1] + (m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
  }
  return y * 10000 + m * 100 + d;
}

}  // namespace

std::string SimRatingArchive(const SimMarket& market, int tradingDate) {
  std::string grades, names, diagnoses;
  for (int i = 0; i < 5; ++i) {
    Put32(&names, 101 + i);
    PutFixed(&names, Utf8ToGbk(kInstitutions[i]), 21);
  }
  // The first stocks (not the indexes) of each market: two ratings each, a
  // diagnosis for every other one.
  int n = 0;
  for (int mk = 0; mk < 2; ++mk) {
    int taken = 0;
    for (const SimSecurity& s : market.List(mk)) {
      if (s.isIndex || s.prevClose <= 0 || taken >= 6) continue;
      ++taken;
      for (int k = 0; k < 2; ++k, ++n) {
        const int date = DaysBefore(tradingDate, k == 0 ? n % 3 : 5 + n % 20);
        PutFixed(&grades, s.code, 7);
        Put32(&grades, 101 + (n % 5));
        Put32(&grades, 1 + (n * 3 + k) % 5);
        Put32(&grades, date);
        char target[24];
        std::snprintf(target, sizeof target, "%.2f", s.prevClose * (1.1 + 0.05 * (n % 4)));
        PutFixed(&grades, target, 21);
        float eps[3] = {(float)(s.prevClose / 20), (float)(s.prevClose / 17), k ? 0.0f : (float)(s.prevClose / 15)};
        grades.append((const char*)eps, sizeof eps);
      }
      if (taken % 2 == 1) {
        char head[64];
        std::snprintf(head, sizeof head, "%s|%d|sim|%d|", s.code.c_str(), 101 + taken % 5, DaysBefore(tradingDate, taken % 4));
            diagnoses += head + Utf8ToGbk(kViews[taken % 4]);
      }
    }
  }
  Encipher(&grades);
  Encipher(&diagnoses);
  return SimZipArchive({{"jggrade.dat", grades}, {"jgname.dat", names}, {"jgdn.dat", diagnoses}});
}
