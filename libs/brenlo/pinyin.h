// Brenlo's pinyin initials of GBK texts: the short codes by which names of
// securities, sectors, funds and indicators are typed. Pure; any thread.
#pragma once
#include <string>

// The upper-case initials of a GBK text, at most maxLetters of them. Each
// Chinese character of GBK gives its initial (the first level of GB2312 by
// its runs, keeping 行 H, 重 C and 藏 Z as names read them; the rest from the
// generated table); ASCII and full-width letters give themselves upper-cased, digits
// and '*' (the mark before "ST") stand for themselves; anything else is
// skipped. Stops at the first NUL; null or maxLetters <= 0 give "".
std::string GetPYStr(const char* gbk, int maxLetters);
// GetPYStr into out (room for maxLetters + 1): the initials, NUL-terminated;
// returns their count. Null gbk or maxLetters <= 0 give "" (out null: 0).
int GetPYInitials(const char* gbk, int maxLetters, char* out);
