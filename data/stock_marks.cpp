// mark.dat and the drawing of mark symbols.
#include "data/stock_marks.h"

#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/draw_kit.h"
#include "common/globals.h"
#include "data/records.h"
#include "platform/core/gbk.h"
#include "platform/core/profile.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"

namespace {

// Keeps a security's mark both in its record and in mark.dat, and draws it as a symbol.
// SetStockMark changes the record's byte before it writes the file, and SetStockMarkText goes
// through it first, then stores the note. The note is not cached: GetStockMarkText reads it from
// the file on each call. Drawing needs only the byte, and passes the area of a text mark to
// g_tipSink when one is set.
MarkTipAreaFn g_tipSink = nullptr;

const char* const kSymbols[7] = {"①", "②", "③", "④", "⑤", "⑥", "T"};

std::string MarkFile() { return g_PrivatePath + "mark.dat"; }

bool Markable(const security_record* s) { return s && s->market >= 0 && s->market <= 1 && s->position < 10000; }

// Market 1 with code 600000 gives "01600000". The precision stops the copy after 8 code
// characters.
std::string MarkKey(const security_record* s) {
  char key[32];
  std::snprintf(key, sizeof key, "%02d%.8s", (int)s->market, s->code);
  return key;
}

// The search resumes behind the inserted text, so a replacement is not scanned again. from must
// not be empty, or the loop would never end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// A mark that mark.dat could not take is told once; later failures stay
// quiet (a batch of marks gives one message) until a write succeeds again.
bool g_failureTold = false;

int Stored(bool written) {
  if (written) {
    g_failureTold = false;
    return 1;
  }
  if (!g_failureTold) {
    g_failureTold = true;
    AppMessageBox(nullptr, "标记文件mark.dat无法保存,原来的文件保持不变,这次的标记下次启动时将不再显示.",
                  MB_OK | MB_ICONWARNING);
  }
  return 0;
}

}  // namespace

void SetMarkTipAreaSink(MarkTipAreaFn sink) { g_tipSink = sink; }

// The remainder maps kind 1 to index 0 and kind 7 to 13 % 7 = 6, the "T"; larger kinds wrap around
// and stay inside the array.
const char* StockMarkSymbol(unsigned kind) { return kind == 0 ? "" : kSymbols[(kind + 6) % 7]; }

COLORREF ColorForKind(unsigned kind) {
  switch (kind) {
    case 2:
    case 5: return SchemeColor(3);
    case 3:
    case 6: return SchemeColor(14);
    default: return SchemeColor(31);
  }
}

int SetStockMark(security_record* s, std::uint8_t kind) {
  if (!Markable(s)) return 0;
  s->mark = kind;
  char value[8];
  std::snprintf(value, sizeof value, "%d", (int)kind);
  return Stored(ProfileWriteString("MARK", MarkKey(s).c_str(), value, MarkFile()));
}

int SetStockMarkText(security_record* s, const std::string& textUtf8) {
  if (!SetStockMark(s, 7)) return 0;
  // The pair CR LF has to go first; replacing single characters first would turn one line break
  // into two "#$".
  std::string stored = Replace(Replace(textUtf8, "\r\n", "#$"), "\n", "#$");
  stored = Replace(stored, "\r", "#$");
  return Stored(ProfileWriteString("TIP", MarkKey(s).c_str(), Utf8ToGbk(stored).c_str(), MarkFile()));
}

int GetStockMarkText(std::string* out, const security_record* s, int withHeading) {
  if (!out || !s || s->mark != 7) return 0;
  const std::string name(FieldText(s->name, sizeof s->name));
  char buf[1000];
  // The default is passed in GBK like the stored notes, since the conversion below applies to
  // either.
  GetPrivateProfileString("TIP", MarkKey(s).c_str(), name.c_str(), buf, sizeof buf, MarkFile().c_str());
  // A note cut off by the buffer may end in half a GBK character, so the length is trimmed before
  // converting.
  const std::string text = Replace(GbkToUtf8(std::string_view(buf, GbkSafeLength(buf, std::strlen(buf)))), "#$", "\r\n");
  if (withHeading)
    *out = GbkToUtf8(name) + "(" + std::string(FieldText(s->code, sizeof s->code)) + ")" +
           "标记文字(选中股票按Ctrl+Q修改)\r\n" + text;
  else
    *out = text;
  return 1;
}

SIZE DrawStockMarkIcon(const security_record* s, CDC* dc, int x, int y, int dx, int dy, CWnd* tipOwner) {
  SIZE size{0, 0};
  if (!s || s->mark == 0 || !dc) return size;
  CFont* old = g_DrawKit.SelectFont(dc, 2);
  g_DrawKit.TextOutF(&size, dc, x, y, ColorForKind(s->mark), "%s", StockMarkSymbol(s->mark));
  if (s->mark == 7 && g_tipSink) {
    // Measured while font 2 is still selected. A "T" of 8 by 16 at (100, 50) without offset gives
    // the area (90, 48) to (118, 68).
    const SIZE t = dc->GetTextExtent("T");
    const RECT area{x - 10 + dx, y - 2 + dy, x + t.cx + 10 + dx, y + t.cy + 2 + dy};
    g_tipSink(area, s, tipOwner);
  }
  g_DrawKit.RestoreFont(dc, old);
  return size;
}
