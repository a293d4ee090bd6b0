// GBK <-> UTF-8 conversion at the file and wire boundary (glibc iconv).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Bytes that do not convert become '?'; never throws.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
// The GBK text of a fixed-size, NUL-terminated field: stops at the first NUL
// or at fieldSize, whichever comes first.
std::string_view FieldText(const char* field, std::size_t fieldSize);
// Copies a GBK text into a fixed field of fieldSize bytes, NUL-terminated and
// zero-filled, never cutting a two-byte character in half. Returns the bytes copied.
std::size_t CopyGbkField(char* field, std::size_t fieldSize, std::string_view gbk);
// The longest prefix of gbk with at most maxBytes bytes that ends on a character boundary.
std::size_t GbkSafeLength(std::string_view gbk, std::size_t maxBytes);
