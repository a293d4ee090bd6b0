// Brenlo's Base64 (RFC 4648 alphabet, with "=" padding). Pure functions.
#pragma once
#include <cstddef>
#include <string>

std::string Base64Encode(const void* data, std::size_t len);
// Decodes text, skipping white space; false on any other character outside
// the alphabet or a bad length (out is then cleared).
bool Base64Decode(const std::string& text, std::string* out);
