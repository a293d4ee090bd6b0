// Session answers: logins, server information, message configuration,
// status message, urgent notice, notice serial, client version.
#include <cstring>
#include <ctime>

#include "platform/core/gbk.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

using Body = std::vector<unsigned char>;

void Fill(Body& b, std::size_t size) {
  if (b.size() < size) b.resize(size, 0);
}

void PutAt(Body& b, std::size_t off, const std::string& s, std::size_t field) {
  Fill(b, off + field);
  for (std::size_t i = 0; i + 1 < field && i < s.size(); ++i) b[off + i] = (unsigned char)s[i];
}

void PutU16At(Body& b, std::size_t off, int v) {
  Fill(b, off + 2);
  b[off] = (unsigned char)v;
  b[off + 1] = (unsigned char)(v >> 8);
}

void PutI32At(Body& b, std::size_t off, std::int32_t v) {
  Fill(b, off + 4);
  for (int i = 0; i < 4; ++i) b[off + i] = (unsigned char)((std::uint32_t)v >> (8 * i));
}

// The trading date of the simulated day (a weekend's is the Friday before),
// the server clock's time of day in now.
int TradeDate(const CQuoteSim& sim, std::tm* now) {
  const std::time_t t = std::time(nullptr);
  localtime_r(&t, now);
  return SimTradingDate(sim.Options().date);
}

}  // namespace

void RegisterSessionHandlers(CQuoteSim& sim) {
  sim.SetHandler(12, [](CQuoteSim& s, const SimRequest&, SimReply& r) {
    r.Add(Body{(unsigned char)(s.Options().refuseLogin ? 1 : 0)});
    r.opensSession = !s.Options().refuseLogin;
    return true;
  });
  sim.SetHandler(30, [](CQuoteSim& s, const SimRequest&, SimReply& r) {
    Body b;
    Fill(b, 52);
    b[0] = s.Options().refuseLogin ? 0 : 1;
    PutAt(b, 1, Utf8ToGbk(s.Options().refuseLogin ? "用户不存在" : "欢迎使用模拟行情"), 48);
    b[51] = 0;
    r.Add(b);
    r.opensSession = !s.Options().refuseLogin;
    return true;
  });
  sim.SetHandler(13, [](CQuoteSim& s, const SimRequest&, SimReply& r) {
    if (s.Options().refuseService) {   // the refusal byte alone
      r.Add(Body{1});
      return true;
    }
    std::tm now{};
    const int date = TradeDate(s, &now);
    // The server's clock is the simulated day's: a simulator started at
    // --clock 10:00 tells the terminal it is 10:00 (a standing clock at
    // second 0), whatever the hour of the machine.
    int minute = now.tm_hour * 60 + now.tm_min, second = now.tm_sec;
    if (s.Options().clockMinute >= 0) {
      // Minute and second of the simulated clock together: the terminal's
      // minute turns when the simulator's does.
      minute = s.Day().ClockMinute();
      second = s.Day().ClockSecond();
    }
    Body b;
    Fill(b, 159 + 10 * 2);
    PutU16At(b, 1, date / 10000);
    b[3] = (unsigned char)(date % 100);
    b[4] = (unsigned char)(date / 100 % 100);
    b[5] = (unsigned char)(minute % 60);
    b[6] = (unsigned char)(minute / 60);
    b[8] = (unsigned char)second;
    const int sessions[8] = {570, 690, 780, 900, 900, 900, 900, 900};
    for (int i = 0; i < 8; ++i) {
      PutU16At(b, 9 + 2 * i, sessions[i]);
      PutU16At(b, 25 + 2 * i, sessions[i]);
    }
    b[41] = 0;
    const std::int32_t stamp = (std::int32_t)(s.Options().seed % 1000) * 100 + 1;
    PutI32At(b, 42, date);
    PutI32At(b, 46, stamp);
    PutI32At(b, 50, date);
    PutI32At(b, 54, stamp);
    b[58] = s.Options().optionBits;
    // Premium quotes granted (bit 0) and the Hong Kong right (bit 1).
    b[59] = (unsigned char)((s.Options().premium ? 1 : 0) | (s.Options().hkRight ? 2 : 0));
    b[61] = 1;    // notice serial
    b[63] = 0;
    b[64] = 2;    // F10 providers
    b[65] = 1;    // urgent notice switch: code 10
    b[67] = s.Options().serverLink.empty() ? 0 : 1;
    PutAt(b, 68, Utf8ToGbk("模拟主站"), 21);
    if (!s.Options().serverLink.empty()) PutAt(b, 89, Utf8ToGbk(s.Options().serverLink), 70);
    PutAt(b, 159, "#" + Utf8ToGbk("资讯一"), 10);
    PutAt(b, 169, "#" + Utf8ToGbk("资讯二"), 10);
    r.Add(b);
    return true;
  });
  sim.SetHandler(2, [](CQuoteSim&, const SimRequest&, SimReply& r) {
    Body b;
    const char* titles[2] = {"交易所公告", "模拟主站消息"};
    PutU16At(b, 0, 2);
    for (int i = 0; i < 2; ++i) PutAt(b, 2 + 22 * i, Utf8ToGbk(titles[i]), 22);
    PutU16At(b, 2 + 44, 117);
    PutU16At(b, 2 + 46, 5);
    r.Add(b);
    return true;
  });
  sim.SetHandler(4062, [](CQuoteSim& s, const SimRequest&, SimReply& r) {
    std::tm now{};
    const int date = TradeDate(s, &now);
    Body b;
    Fill(b, 169);
    PutI32At(b, 0, date);
    PutAt(b, 4, Utf8ToGbk("模拟行情运行中"), 81);
    PutAt(b, 85, "http://127.0.0.1/", 84);
    r.Add(b);
    return true;
  });
  sim.SetHandler(4, [](CQuoteSim&, const SimRequest&, SimReply& r) {
    Body b;
    PutU16At(b, 0, 1);
    PutI32At(b, 2, 0);
    PutI32At(b, 6, 0);
    r.Add(b);
    return true;
  });
  const SimHandler notice = [](CQuoteSim& s, const SimRequest&, SimReply& r) {
    std::tm now{};
    const int date = TradeDate(s, &now);
    const std::string t1 = Utf8ToGbk("模拟"), t2 = Utf8ToGbk("主站通告"), t3 = Utf8ToGbk("这是模拟行情主站的通告。");
    Body b{1};
    PutI32At(b, 1, date);
    PutU16At(b, 5, (int)t1.size());
    PutU16At(b, 7, (int)t2.size());
    PutU16At(b, 9, (int)t3.size());
    b.insert(b.end(), t1.begin(), t1.end());
    b.insert(b.end(), t2.begin(), t2.end());
    b.insert(b.end(), t3.begin(), t3.end());
    r.Add(b);
    return true;
  };
  sim.SetHandler(5, notice);
  sim.SetHandler(10, notice);
  sim.SetHandler(4059, [](CQuoteSim& server, const SimRequest&, SimReply& r) {
    Body b;
    Fill(b, 178 + 2046);
    b[0] = 1;
    b[1] = 0;
    const int mode = server.Options().upgradeMode;
    b[53] = (unsigned char)mode;   // 0: no upgrade
    const float v = mode ? 5.67f : 5.66f;
    std::memcpy(&b[54], &v, 4);
    PutAt(b, 58, Utf8ToGbk(mode ? "模拟主站新版本" : "当前版本"), 120);
    PutAt(b, 178, Utf8ToGbk(mode ? "1.行情报价的列可以自由排列\r\n2.分析图增加筹码分布" : "无更新内容。"), 2046);
    r.Add(b);
    return true;
  });
}
