// The user's marks on securities: six numbered symbols (kinds 1-6) and the
// text mark (kind 7, "T" with a note), kept in the mark byte of each
// security_record and in the user file mark.dat ([MARK] key "%02d%s" of
// market and code = kind; [TIP] the same key = the note with CR LF as "#$").
// Extended-market securities have no marks. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include "platform/core/win_types.h"

struct security_record;
class CDC;
class CWnd;

// Sets the kind and writes it to mark.dat at once (kind 0 is written as "0").
// Nothing for null or an extended-market security. 1 when the file took it;
// when it did not, the file keeps its old bytes, the mark stays for this run
// and the user is told (once, until a later write succeeds).
int SetStockMark(security_record* s, std::uint8_t kind);
// Kind 7 with its note (UTF-8; stored GBK, line breaks as "#$").
int SetStockMarkText(security_record* s, const std::string& textUtf8);
// 0 (out untouched) unless the kind is 7. Otherwise out = the note with CR LF
// (at most 999 bytes read; the name when the note is missing), with the
// heading flag preceded by "name(code)标记文字(选中股票按Ctrl+Q修改)\r\n"; 1.
int GetStockMarkText(std::string* out, const security_record* s, int withHeading);
// Draws the kind's symbol at (x, y) with draw-kit font 2 in ColorForKind and
// returns its extent (zero for null or kind 0). A text mark also registers a
// tip area around its "T", moved by (dx, dy), in tipOwner's coordinates.
SIZE DrawStockMarkIcon(const security_record* s, CDC* dc, int x, int y, int dx, int dy, CWnd* tipOwner);
// Kinds 2 and 5 the rise colour (scheme entry 3), 3 and 6 entry 14, any other
// the mark colour (entry 31).
COLORREF ColorForKind(unsigned kind);
// The symbol of a kind ("①".."⑥", "T"), UTF-8; "" for 0.
const char* StockMarkSymbol(unsigned kind);

// Where text-mark tip areas go (the main frame points it at its mark tips);
// null drops them.
using MarkTipAreaFn = void (*)(const RECT& area, const security_record* s, CWnd* owner);
void SetMarkTipAreaSink(MarkTipAreaFn sink);
