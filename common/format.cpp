// Number, amount and time texts (see format.h).
#include "common/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include "common/text_util.h"
#include "common/trading_time.h"

const char* const kMissingValue = "--- ";

namespace {

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A text past 127 bytes is cut rather than refused: vsnprintf returns the length it would have
// needed, so that count is held to what the buffer carries. A formatting error gives an empty
// string.
std::string Printf(const char* fmt, ...) {
  char buf[128];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return std::string();
  return std::string(buf, (std::size_t)n < sizeof buf ? (std::size_t)n : sizeof buf - 1);
}

// Widened before the sign is turned, because -2147483648 has no positive counterpart in 32 bits.
long long Abs(std::int32_t v) { return v < 0 ? -(long long)v : (long long)v; }

// "%6d" (then the unit) as printf writes it: right-aligned in 6 characters.
std::string Width6(std::int32_t v, const char* unit) {
  char digits[16];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
  const std::size_t n = (std::size_t)(r.ptr - digits);
  // Compared before subtracting: n is unsigned, so 6 - n would wrap for a longer number.
  std::string text(n < 6 ? 6 - n : 0, ' ');
  text.append(digits, n);
  text += unit;
  return text;
}

}  // namespace

// The input already counts 万, so 10000 of them make one 亿. Decimals are given up as the size
// grows: 12345 gives "  1.23亿", 123450 gives "  12.3亿".
std::string FormatWanAmount(std::int32_t v) {
  const long long a = Abs(v);
  if (a < 10000) return Printf("%4d万", v);
  if (a < 100000) return Printf("%6.2f亿", v * 0.0001);
  if (a < 1000000) return Printf("%6.1f亿", v * 0.0001);
  return Printf("%6.0f亿", v * 0.0001);
}

std::string FormatVolumeText(std::int32_t v) {
  const long long a = Abs(v);
  if (a < 100000) return Width6(v, "");
  if (a < 1000000) return Printf("%7.1f万", v * 0.0001);
  // Integer division drops the remainder: 1239999 becomes 123 and prints as "   123万", while the
  // tiers on either side round through printf.
  if (a < 100000000) return Width6(v / 10000, "万");
  return Printf("%7.2f亿", v * 0.00000001);
}

std::string FormatVolumeShort(std::int32_t v) {
  if (Abs(v) < 100000) return Printf("%7d", v);
  return Printf("%7d万", v / 10000);
}

std::string FormatAmount(double v) {
  // NaN needs its own test, since every comparison with it is false and it would otherwise reach
  // the last return.
  if (std::isnan(v) || v < 0 || std::fabs(v) > 1e15) return kMissingValue;
  const double a = std::fabs(v);
  if (a < 10000) return Printf("%7.2f", v);
  if (a < 100000000) return Printf("%7.1f万", v * 0.0001);
  return Printf("%7.2f亿", v * 0.00000001);
}

std::string FormatAmountFloat(float v) {
  // NaN passes this test and is caught in FormatAmount.
  if (v < 0) return kMissingValue;
  return FormatAmount(v);
}

std::string FormatAmountSigned(double v) {
  const double a = std::fabs(v);
  // The bound turns away the infinities and doubles near the type's limit. Negative amounts go on,
  // with the tier chosen by magnitude: -25000 prints as "   -2.5万".
  if (std::isnan(v) || a > 1e300) return kMissingValue;
  if (a < 10000) return Printf("%7.2f", v);
  if (a < 100000000) return Printf("%7.1f万", v * 0.0001);
  return Printf("%7.2f亿", v * 0.00000001);
}

std::string FormatAmountShort(float v) {
  // Written as !(v > 0) so that NaN is refused together with zero and the negatives.
  if (!(v > 0) || std::fabs(v) > 1e16f) return kMissingValue;
  const double a = std::fabs((double)v);
  if (a < 10000) return Printf("%6.1f", (double)v);
  if (a < 100000000) return Printf("%5.0f万", v * 0.0001);
  if (a < 100000000000.0) return Printf("%6.1f亿", v * 0.00000001);
  return Printf("%6.0f亿", v * 0.00000001);
}

std::string FormatWanFloat(float v) {
  if (v < 0) return std::string();
  const float scaled = v * 0.0001f;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%9.0f万", (double)scaled);
  TrimBlanks(buf);
  return buf;
}

std::string FormatInt(int value, int width) {
  if (width == 2) return Printf("%02d", value);
  if (width == 3) return Printf("%03d", value);
  return Printf("%d", value);
}

std::string FormatPrice3(float price) { return Printf("%.3f", (double)price); }

std::string FormatPrice(float price, int decimals) {
  return decimals == 3 ? Printf("%.3f", (double)price) : Printf("%.2f", (double)price);
}

void FormatValueSuffix(int suffixKind, int positive, char* text, int size) {
  if (!text || size <= 0) return;
  text[size - 1] = 0;
  if (suffixKind == 1) {
    std::size_t len = std::strlen(text);
    // Three bytes: both percent signs and the closing zero. When they do not fit, the text stays
    // without a suffix.
    if ((int)len + 2 < size) std::memcpy(text + len, "%%", 3);
  }
  TrimBlanks(text);
  if (suffixKind == 2 && positive && size >= 2) {
    std::size_t len = std::strlen(text);
    // With size 4 and "123", len drops from 3 to 2 and the result is "+12".
    if ((int)len + 1 >= size) len = (std::size_t)size - 2;   // the last character gives way
    std::memmove(text + 1, text, len);
    text[0] = '+';
    text[len + 1] = 0;
  }
}

std::string FormatFixed(float value, int kind, int suffixKind) {
  // "%20.<kind>f" (kind 0..5, else 2), written by the digit writer: a grid
  // repaint formats thousands of these.
  char buf[64];
  FormatFloatFixed(buf, (int)sizeof buf, value, (kind >= 0 && kind < 6) ? kind : 2, 20);
  // Width 20 guarantees at least 20 characters before this point, so the cut only shortens longer
  // numbers. The rest of the 64 bytes leaves room for the suffix.
  buf[20] = 0;   // cut to 20 characters
  FormatValueSuffix(suffixKind, value > 0.0001f ? 1 : 0, buf, (int)sizeof buf);
  TrimBlanks(buf);
  return buf;
}

int CompareFloat(float a, float b) {
  // The tolerance is absolute. From 128 upward neighbouring floats lie further apart than this, so
  // there only identical values compare as equal.
  if (std::fabs(a - b) < 0.00001f) return 0;
  return a > b ? 1 : -1;
}

// 1500 minutes are 25 hours, which wrap to "01:00".
std::string FormatClockMinutes(int m) { return Printf("%02d:%02d", (m / 60) % 24, m % 60); }

std::string FormatSeconds(int s) { return Printf("%02d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60); }

std::string FormatHhmmss(int t) { return Printf("%02d:%02d:%02d", t / 10000, (t % 10000) / 100, t % 100); }

std::string FormatMonthDay(int d) { return Printf("%02d/%02d", (d / 100) % 100, d % 100); }

std::string FormatDateWeekday(int d) {
  static const char* const kDays[7] = {"日", "一", "二", "三", "四", "五", "六"};
  // Weekday's result indexes the table directly, so it must be 0 (Sunday) to 6; 20240105 gives 5.
  return Printf("%04d-%02d-%02d,%s", d / 10000, (d / 100) % 100, d % 100, kDays[Weekday(d)]);
}

int FormatFloatFixed(char* out, int size, float value, int decimals, int width) {
  if (!out || size <= 0) return 0;
  // A float times 10^decimals (decimals <= 5) is exact in a double, so the
  // rounding below is the one of printf: to the nearest, ties to even.
  static const double kScale[] = {1, 10, 100, 1000, 10000, 100000};
  const double v = (double)value;
  // Whatever the digit writer cannot hold goes to snprintf. Below 1e12, scaling by at most 100000
  // stays under 1e17 and fits 64 bits. Negative decimals count as 0 here, where printf would take
  // a negative precision as absent and write six.
  if (decimals < 0 || decimals > 5 || width < 0 || width >= 64 || !std::isfinite(v) || std::fabs(v) >= 1e12) {
    const int n = std::snprintf(out, (std::size_t)size, "%*.*f", std::max(width, 0), std::max(decimals, 0), v);
    return n < 0 ? 0 : std::min(n, size - 1);
  }
  const double scaled = std::nearbyint(std::fabs(v) * kScale[decimals]);
  std::uint64_t units = (std::uint64_t)scaled;
  // Digits are collected last first and reversed below. For -1.5 with 2 decimals and width 8,
  // units is 150, this holds "05.1-" and the text becomes "   -1.50".
  char digits[40];
  int n = 0;
  for (int i = 0; i < decimals; ++i) {
    digits[n++] = (char)('0' + units % 10);
    units /= 10;
  }
  if (decimals > 0) digits[n++] = '.';
  // A do loop, so that a value below 1 still gets its zero before the point.
  do {
    digits[n++] = (char)('0' + units % 10);
    units /= 10;
  } while (units);
  // Taken from the sign bit, not from v < 0, so a negative zero keeps its minus as in printf.
  if (std::signbit(v)) digits[n++] = '-';
  char text[72];
  int len = 0;
  for (int pad = width - n; pad > 0; --pad) text[len++] = ' ';
  while (n > 0) text[len++] = digits[--n];
  const int copy = std::min(len, size - 1);
  std::memcpy(out, text, (std::size_t)copy);
  out[copy] = 0;
  return copy;
}
