// Reading the trading-session times of KivW.Ini [TIME].
#include "common/trading_time.h"
#include "platform/core/profile.h"

namespace {
void ReadTable(const char* prefix, trading_sessions* s, const std::string& file) {
  static const char* const suffix[6] = {"QSK", "QSS", "HSK", "HSS", "YSK", "YSS"};
  std::int16_t* fields[6] = {&s->open1, &s->close1, &s->open2, &s->close2, &s->open3, &s->close3};
  for (int i = 0; i < 6; ++i) {
    std::string key = std::string(prefix) + suffix[i];
    const int v = (int)GetPrivateProfileInt("TIME", key.c_str(), *fields[i], file.c_str());
    // A minute of the day; anything else keeps the value in force.
    if (v >= 0 && v <= 24 * 60) *fields[i] = (std::int16_t)v;
  }
  s->open4 = s->close3;
  s->close4 = s->close3;
}
}  // namespace

void ReadTradingTimes(const std::string& iniFile) {
  ReadTable("SZ", &g_Sessions, iniFile);
  ReadTable("SH", &g_Sessions2, iniFile);
}
