// A screening plug-in: selects the securities whose code ends in a digit
// below a limit and that have at least a number of bars of the chosen
// period in the terminal's data; over a date range, those whose last digit
// lies between the first and the last day of the range. The terminal finds
// it in its plugin folder and calls the four entry points below.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

#pragma pack(push, 1)
struct xg_time {
  std::int16_t year;
  std::uint8_t month, day, hour, minute, second, reserved;
};
struct xg_param {
  char name[14];
  std::int32_t minimum, maximum, value;
  std::uint8_t unused[4];
};
struct xg_info {
  char name[80];
  char designer[30];
  char target[130];
  char notes[300];
  std::int16_t paramCount;
  xg_param params[4];
};
#pragma pack(pop)
static_assert(sizeof(xg_info) == 662);

using data_io = std::int32_t (*)(char* code, std::int16_t market, std::int16_t dataType, void* buffer,
                                 std::int16_t count, xg_time from, xg_time to, std::uint8_t adjust,
                                 std::uintptr_t extra);
data_io g_io = nullptr;

int LastDigit(const char* security) {
  const std::size_t n = strnlen(security, 9);
  if (n == 0) return -1;
  const char c = security[n - 1];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

[[maybe_unused]] void Copy(char* out, std::size_t room, const char* s) {
  std::strncpy(out, s, room - 1);
  out[room - 1] = 0;
}

}  // namespace

#define XG_EXPORT extern "C" __attribute__((visibility("default")))

XG_EXPORT void GetCopyRightInfo(xg_info* info) {
  std::memset(info, 0, sizeof *info);
#ifdef XG_BROKEN
  // Every string filled to its last byte, and too many parameters.
  std::memset(info, 'X', offsetof(xg_info, paramCount));
  info->paramCount = 9;
  for (xg_param& p : info->params) {
    std::memset(p.name, 'P', sizeof p.name);
    p.minimum = 0;
    p.maximum = 100;
    p.value = 50;
  }
#else
  Copy(info->name, sizeof info->name, "Tail digit");
  Copy(info->designer, sizeof info->designer, "kivw");
  Copy(info->target, sizeof info->target, "A shares by the last digit of the code");
  Copy(info->notes, sizeof info->notes, "Selects codes ending below the limit with enough bars.");
  info->paramCount = 2;
  Copy(info->params[0].name, sizeof info->params[0].name, "Bars");
  info->params[0].minimum = 0;
  info->params[0].maximum = 2000;
  info->params[0].value = 10;
  Copy(info->params[1].name, sizeof info->params[1].name, "Digit below");
  info->params[1].minimum = 0;
  info->params[1].maximum = 10;
  info->params[1].value = 5;
#endif
}

XG_EXPORT void RegisterDataInterface(data_io io) { g_io = io; }

XG_EXPORT std::int32_t InputInfoThenCalc1(char* security, std::int16_t market, std::int32_t* params,
                                          std::int32_t period, std::int32_t count, std::int32_t exact,
                                          std::int32_t reserved) {
  if (!g_io || !security || !params || count != 2000 || reserved != 0) return 0;
  // Unused parameters arrive as 0.
  if (params[2] != 0 || params[3] != 0) return 0;
  const int d = LastDigit(security);
  if (d < 0 || d >= params[1]) return 0;
  char code[9] = {};
  std::memcpy(code, security, strnlen(security, 8));
  std::vector<unsigned char> bars(35u * 2000u);
  const std::int32_t n = g_io(code, market, (std::int16_t)period, bars.data(), 2000, xg_time{}, xg_time{},
                              (std::uint8_t)exact, 0);
  return n >= params[0] ? 1 : 0;
}

#ifndef XG_BROKEN
XG_EXPORT std::int32_t InputInfoThenCalc2(char* security, std::int16_t market, std::int32_t* params,
                                          std::int32_t period, xg_time from, xg_time to, std::int32_t exact,
                                          std::int32_t reserved) {
  if (!g_io || !security || reserved != 0) return 0;
  if (from.hour || from.minute || from.second || to.hour || to.minute || to.second) return 0;
  const int d = LastDigit(security);
  return d >= from.day && d <= to.day ? 1 : 0;
}
#endif
