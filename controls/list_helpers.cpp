// Rules of the filtered edit and the owner-drawn lists.
#include "controls/list_helpers.h"

#include <cctype>
#include <cstring>

#include "platform/gui/dc.h"

// The 31 characters that modes 2 to 4 draw on; a mode's exceptions are passed separately to
// InPunctuation. The space and the backtick are not in the set, so those modes keep them.
const char kFilterPunctuation[] = "~!@#$%^&*()_+|-=\\{}[]:\";'<>?,./";

namespace {
bool InPunctuation(unsigned ch, const char* except) {
  // Zero has to leave early: strchr also matches the terminating null, so it would count as
  // punctuation.
  if (ch == 0 || ch > 0x7F) return false;
  if (except && std::strchr(except, (int)ch)) return false;
  return std::strchr(kFilterPunctuation, (int)ch) != nullptr;
}
bool IsDigit(unsigned ch) { return ch >= '0' && ch <= '9'; }
bool IsHex(unsigned ch) { return IsDigit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'); }

// Whether a character stays in the text of the mode (for the leading run).
bool Keeps(int mode, unsigned ch) {
  switch (mode) {
    case 1: return IsDigit(ch);
    case 2: return !InPunctuation(ch, nullptr);
    case 3: return !InPunctuation(ch, "./");
    case 4: return !InPunctuation(ch, ".");
    case 5: return IsHex(ch);
    default: return true;
  }
}
}  // namespace

bool FilterEditAccepts(int mode, unsigned ch) {
  // Only printable ASCII is ever refused.
  if (ch < 0x20 || ch >= 0x7F) return true;
  return Keeps(mode, ch);
}

// Cuts at the first refused character instead of filtering, so in mode 1 the text "12a3" becomes
// "12" and the 3 is lost too.
std::string FilterEditText(int mode, const std::string& text) {
  if (mode < 1 || mode > 5) return text;
  size_t n = 0;
  while (n < text.size() && Keeps(mode, (unsigned char)text[n])) ++n;
  return text.substr(0, n);
}

COLORREF ColorListTextColor(int data) {
  static const COLORREF colours[6] = {RGB(0, 0, 0),   RGB(64, 0, 128), RGB(255, 0, 0),
                                      RGB(0, 0, 255), RGB(0, 0, 128),  RGB(128, 0, 0)};
  return data >= 0 && data <= 5 ? colours[data] : colours[0];
}

bool LineStyleSample(int data, line_sample* out) {
  // On false, out is left untouched.
  if (data < 0 || data > 14 || !out) return false;
  static const int styles[5] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  line_sample s;
  // Items 0 to 4 differ only in pen style and keep the default width 1 and margin 5; the later
  // items keep the default style.
  if (data <= 4) {
    s.penStyle = styles[data];
  } else if (data <= 6) {
    s.width = data - 4;   // 5 -> 1, 6 -> 2
  } else {
    s.width = data - 4;   // 7..14 -> 3..10
    // Integer division raises the margin every second item: 7 and 8 give 6, 9 and 10 give 7, 13
    // and 14 give 9.
    s.margin = 6 + (data - 7) / 2;
  }
  *out = s;
  return true;
}
