// Number, amount, volume and time texts of fixed look: volumes and amounts
// scaled into 万 (10^4) and 亿 (10^8), "--- " for a missing value, clock and
// date texts. The widths of the formats are part of the look (the texts are
// drawn right-aligned in fixed columns). Texts are UTF-8. Any thread.
#pragma once
#include <cstdint>
#include <string>

// The mark of a missing or out-of-range value: three dashes and a blank.
extern const char* const kMissingValue;

std::string FormatWanAmount(std::int32_t v);     // v already in units of 万
std::string FormatVolumeText(std::int32_t v);
std::string FormatVolumeShort(std::int32_t v);
std::string FormatAmount(double v);              // "--- " below 0 or above 1e15
std::string FormatAmountFloat(float v);
std::string FormatAmountSigned(double v);        // the sign stays in the text
std::string FormatAmountShort(float v);          // "--- " at or below 0 or above 1e16
std::string FormatWanFloat(float v);             // "" below 0

std::string FormatInt(int value, int width);     // width 2: %02d, 3: %03d, else %d
std::string FormatPrice3(float price);
std::string FormatPrice(float price, int decimals);   // 3 decimals or 2
// "%20.Nf" for kinds 0..5 (else 2 decimals), cut to 20 characters, finished
// with FormatValueSuffix (positive: value above 0.0001) and trimmed.
std::string FormatFixed(float value, int kind, int suffixKind);
// Finishes a number text in place within size bytes: suffix kind 1 appends
// "%%" (it prints as one percent sign where the text is used as a format),
// then the blanks at both ends are removed, then suffix kind 2 with positive
// set puts a '+' in front (the text is cut to fit).
void FormatValueSuffix(int suffixKind, int positive, char* text, int size);

// The text snprintf gives for "%<width>.<decimals>f" of the float, without
// its cost for the usual cases (decimals 0..5, width below 64); the result
// is cut to size - 1 bytes. Returns the length written.
int FormatFloatFixed(char* out, int size, float value, int decimals, int width);

// 0 when |a - b| < 0.00001, else 1 (a > b) or -1.
int CompareFloat(float a, float b);

std::string FormatClockMinutes(int minutes);     // "%02d:%02d", hours wrap at 24
std::string FormatSeconds(int seconds);          // "%02d:%02d:%02d", hours do not wrap
std::string FormatHhmmss(int hhmmss);
std::string FormatMonthDay(int yyyymmdd);        // "%02d/%02d"
std::string FormatDateWeekday(int yyyymmdd);     // "2024-01-05,五"
