// scheme.dat: the colour schemes, their built-in colours and the
// distribution of the current one.
#include "shell/color_schemes.h"

#include <cstring>

#include "platform/core/gbk.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "shell/ini_document.h"

// Holds the table of colour schemes and moves it between scheme.dat, the built-in colours and the
// colours in use. ReadColorSchemes fills the table from the file or from the built-in set, and
// FormatColorSchemes turns it back into text, each scheme as hex digits with a checksum. A change
// to the table shows nowhere until DistributeCurrentScheme copies the current scheme out, so that
// call has to follow each load or edit. The names are copied separately into g_SchemeNames
// whenever the table is loaded.
scheme_table g_SchemeTable;
scheme_record g_CurrentScheme;
COLORREF g_ListColors[6];

namespace {

// Built-in colours by entry (rows) and type (columns 0..5); entries 19 and 20 are 0.
const COLORREF kBuiltIn[kSchemeColors][6] = {
    {0xFFFFFF, 0x0A0A0A, 0x000000, 0x0A0A0A, 0x5E0000, 0x000000},   // 0
    {0x808080, 0x000080, 0x0000A0, 0x464646, 0x6C6833, 0x000094},   // 1
    {0x808080, 0x0000C0, 0x0000C0, 0x7878FF, 0xC0C0C0, 0xADAAAD},   // 2
    {0x0000FF, 0x3C3CFF, 0x5454FF, 0x7878FF, 0x5B5BFF, 0x0041E6},   // 3
    {0x008000, 0xFFFF00, 0xFFFF54, 0xDCDC78, 0x00CE00, 0xDED794},   // 4
    {0x000000, 0xFFFFFF, 0xC0C0C0, 0xDCDCDC, 0xFFFFFF, 0xFFFBFF},   // 5
    {0x008000, 0x00C800, 0xFFFF54, 0xDCDC78, 0x00CE00, 0x00AE00},   // 6
    {0x000000, 0x00FFFF, 0xC0C0C0, 0x80FFFF, 0x00C8C8, 0x8CFBF7},   // 7
    {0xFF0000, 0xFFFF00, 0xFFFF00, 0xFFFF00, 0xFFFF00, 0xFFFF00},   // 8
    {0x000000, 0xE6E6E6, 0xC0C0C0, 0xDCDCDC, 0xC0C0C0, 0xC6C3C6},   // 9
    {0x80C000, 0x800040, 0x6A240A, 0x800040, 0x800040, 0x800040},   // 10
    {0xFF0000, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0xC6C3C6},   // 11
    {0x840000, 0xFFFFFF, 0xFAFAFA, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},   // 12
    {0xFF00FF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x31B6EF},   // 13
    {0x808080, 0xFF00FF, 0xFF00FF, 0xFF00FF, 0x8080FF, 0x8C59C6},   // 14
    {0x000080, 0x00FF00, 0x00FF00, 0x00FF00, 0x00D500, 0x008200},   // 15
    {0x008000, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xF4E202, 0x2159AD},   // 16
    {0xFFFF00, 0xFF0000, 0xFF0000, 0xFF0000, 0x808080, 0xA59631},   // 17
    {0x0A50E6, 0x00C8C8, 0x00C0C0, 0x00BEBE, 0x00C8C8, 0x52FFFF},   // 18
    {0, 0, 0, 0, 0, 0},                                             // 19
    {0, 0, 0, 0, 0, 0},                                             // 20
    {0xFFFFFF, 0x0A0A0A, 0x000000, 0x0A0A0A, 0x5E0000, 0x000000},   // 21
    {0xD2D2D2, 0x0A0A0A, 0x000080, 0x0A0A0A, 0x5E0000, 0x000000},   // 22
    {0xFA0000, 0x00BEBE, 0x00C0C0, 0x00BEBE, 0x00C8C8, 0xFF8000},   // 23
    {0x000000, 0xE6E6E6, 0xC0C0C0, 0xE6E6E6, 0xC0C0C0, 0xE6E6E6},   // 24
    {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x4000FF, 0x0000FF},   // 25
    {0x0000FF, 0x3C3CFF, 0x5454FF, 0x7878FF, 0x5B5BFF, 0x0041E6},   // 26
    {0x008000, 0x00E600, 0xFFFF54, 0xDCDC78, 0x00CE00, 0x00AE00},   // 27
    {0x000000, 0xE6E6E6, 0xC0C0C0, 0x96C8C8, 0xFFFFFF, 0xFFFBFF},   // 28
    {0x000000, 0xE6E6E6, 0xC0C0C0, 0xDCDC78, 0xC0C0C0, 0xDCE6F0},   // 29
    {0x3C78DC, 0x00C8C8, 0xC0C0C0, 0x00BEBE, 0x00C8C8, 0x52FFFF},   // 30
    {0x808000, 0xFFFF00, 0xFFFF00, 0xFFB4B4, 0xF4E202, 0x80C880},   // 31
    {0x000000, 0x00FFFF, 0x00C0C0, 0x00FFFF, 0xC0C0C0, 0xDCDCDC},   // 32
    {0xFFFFFF, 0x0A0A0A, 0x000000, 0x0A0A0A, 0x5E0000, 0x000000},   // 33
    {0x000000, 0xD2D2D2, 0xC0C0C0, 0xD2D2D2, 0xC0C0C0, 0xD2D2D2},   // 34
    {0xFFFFFF, 0x0A0A0A, 0x000000, 0x0A0A0A, 0x5E0000, 0x000000},   // 35
};

const char* const kBuiltInNames[7] = {"自定义", "绿白", "红黑", "红黑2", "汇金", "海蓝", "传统"};
// The column of kBuiltIn for each scheme of the table. Schemes 0 and 1 both use type 0, so the
// user's own scheme starts out with the colours of "绿白".
const int kBuiltInTypes[7] = {0, 0, 1, 2, 3, 4, 5};

const char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
  // Accepts lower-case digits too, although EncodeProfileStruct writes upper case; -1 marks any
  // other character.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The names the options pages and menus show.
void SyncSchemeNames() {
  // Runs over all slots, not just count, so that names left from a longer table are emptied.
  for (int i = 0; i < kMaxSchemes; ++i) g_SchemeNames[(std::size_t)i] = i < g_SchemeTable.count ? g_SchemeTable.names[i] : "";
}

void BuildBuiltInSchemes() {
  scheme_table& t = g_SchemeTable;
  // Resets the whole table first, so no name or colour of an earlier load stays behind in the
  // slots from 7 on.
  t = scheme_table();
  t.count = 7;
  t.current = 2;
  for (int i = 0; i < 7; ++i) {
    t.names[i] = kBuiltInNames[i];
    GetDefaultColorScheme(kBuiltInTypes[i], &t.schemes[i]);
  }
  SyncSchemeNames();
}

}  // namespace

std::string EncodeProfileStruct(const void* data, std::size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(size * 2 + 2);
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
    sum += p[i];
  }
  // Only the low byte of the sum is kept. The bytes 12 and FF add up to 111 hex, so the text is
  // "12FF11".
  out += kHex[(sum >> 4) & 15];
  out += kHex[sum & 15];
  return out;
}

bool DecodeProfileStruct(const std::string& text, void* out, std::size_t size) {
  // The exact length is checked first; the loop below relies on it when it reads two digits per
  // byte and two more for the checksum.
  if (text.size() != size * 2 + 2) return false;
  std::string bytes(size, '\0');
  unsigned sum = 0;
  // Runs one step past the data: the pair at i == size is the checksum, which is compared and not
  // stored.
  for (std::size_t i = 0; i <= size; ++i) {
    int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    unsigned b = (unsigned)(hi * 16 + lo);
    if (i < size) {
      bytes[i] = (char)b;
      sum += b;
    } else if ((sum & 0xFF) != b) {
      return false;
    }
  }
  // The bytes are collected aside and copied only after the checksum matched, so a damaged text
  // never leaves out half filled.
  std::memcpy(out, bytes.data(), size);
  return true;
}

void GetDefaultColorScheme(int type, scheme_record* out) {
  if (type < 0 || type > 5 || !out) return;
  for (int e = 0; e < kSchemeColors; ++e) out->colors[e] = kBuiltIn[e][type];
}

void ReadColorSchemes() {
  CIniDocument ini;
  ini.Load(g_PrivatePath + "scheme.dat");
  scheme_record type0;
  GetDefaultColorScheme(0, &type0);
  int num = ini.GetInt("Color", "SchemeNum", 0);
  // A missing file reads as 0 schemes and lands here as well. From here on the table has at least
  // three schemes, which makes index 2 a valid fallback below.
  if (num < 3) {
    BuildBuiltInSchemes();
    return;
  }
  scheme_table& t = g_SchemeTable;
  t = scheme_table();
  t.count = num > kMaxSchemes ? kMaxSchemes : num;
  t.current = ini.GetInt("Color", "CurrentScheme", 2);
  // Tested against the capped count: a file with 25 schemes and current 22 keeps 20 of them and
  // falls back to 2.
  if (t.current < 0 || t.current >= t.count) t.current = 2;
  for (int n = 0; n < t.count; ++n) {
    std::string i = std::to_string(n);
    t.names[n] = GbkToUtf8(ini.GetText("Color", ("SchemeName" + i).c_str(), Utf8ToGbk("无名方案").c_str(), 19));
    std::string hex = ini.GetString("Color", ("Scheme" + i).c_str(), "");
    // A failed decode replaces this one scheme; its name and the other schemes stay as read.
    if (!DecodeProfileStruct(hex, &t.schemes[n], sizeof(scheme_record))) t.schemes[n] = type0;
  }
  SyncSchemeNames();
}

bool WriteColorSchemes() { return WriteSettingsFile(g_PrivatePath + "scheme.dat", FormatColorSchemes()); }

std::string FormatColorSchemes() {
  const scheme_table& t = g_SchemeTable;
  CIniDocument ini;
  ini.SetInt("Color", "SchemeNum", t.count);
  ini.SetInt("Color", "CurrentScheme", t.current);
  for (int n = 0; n < t.count && n < kMaxSchemes; ++n) {
    std::string i = std::to_string(n);
    std::string name = Utf8ToGbk(t.names[n]);
    // Cut after the conversion, because the limit counts GBK bytes: ten two-byte characters make
    // 20 bytes, one more than the 19 allowed.
    name.resize(GbkSafeLength(name, 19));
    ini.SetString("Color", ("SchemeName" + i).c_str(), name);
    ini.SetString("Color", ("Scheme" + i).c_str(), EncodeProfileStruct(&t.schemes[n], sizeof(scheme_record)));
  }
  return ini.Serialize();
}

void DistributeCurrentScheme() {
  const scheme_table& t = g_SchemeTable;
  // Falls back to scheme 0 here, while a load falls back to scheme 2.
  int cur = (t.current >= 0 && t.current < t.count) ? t.current : 0;
  if (t.count <= 0) GetDefaultColorScheme(0, &g_CurrentScheme);
  else g_CurrentScheme = t.schemes[cur];
  ApplyColorScheme(g_CurrentScheme);
  const COLORREF* c = g_CurrentScheme.colors;
  // The order is fixed by the readers of g_ListColors and is not ascending: g_ListColors[2] is
  // entry 7 and g_ListColors[3] is entry 5.
  const int listEntries[6] = {0, 4, 7, 5, 14, 15};
  for (int i = 0; i < 6; ++i) g_ListColors[i] = c[listEntries[i]];
}
