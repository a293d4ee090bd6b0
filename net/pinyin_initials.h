// Upper-case pinyin initials of a GBK text, for the securities list.
#pragma once
#include <string>
#include <string_view>

// At most maxLetters letters: ASCII letters upper-cased and digits kept;
// each GB2312 first-level character gives its initial; other characters are
// skipped. Any bytes are accepted.
std::string PinyinInitials(std::string_view gbk, int maxLetters);
