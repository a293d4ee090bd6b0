// Brenlo's enciphered INI files: an INI text (sections, key=value lines)
// stored enciphered under a password, so the host files an edition ships
// with cannot be read or edited with a text editor. The reader opens a file
// once, deciphers and checks it, and answers lookups from memory.
//
// File layout (all numbers little-endian):
//   0  char[4]  "BRKI"
//   4  uint8    format version, 1
//   5  uint8[3] zero
//   8  uint8[8] nonce, fresh for every write
//  16  uint32   length of the INI text
//  20  uint8[12] the first 12 bytes of MD5(password, nonce, text): tells a
//               wrong password or a damaged file from a good one
//  32  ...      the text, enciphered with XTEA (32 rounds) in counter mode
//               under MD5(password); the counter block is nonce + block number
// Section and key names compare without regard to case. The text's bytes are
// returned as stored (GBK in the terminal's files).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

using KIVINI_HANDLE = std::uintptr_t;

// Opens and deciphers the file at path (a plain file-system path). Returns a
// handle, or 0 when the file is missing, is not such a file, is damaged or
// the password is wrong. The caller closes the handle. Any thread; a handle
// may be shared between threads.
KIVINI_HANDLE OpenKivIni(const char* path, const char* password);
// Copies the value of [section] key (lpDefault when missing; "" for a null
// default) into out, at most size-1 bytes and a terminator. Surrounding
// blanks are removed. Returns the bytes copied. An unknown handle or a null
// out gives 0 (out untouched when null or size < 1).
std::uint32_t GetKIVProfileString(const char* section, const char* key, const char* lpDefault, char* out,
                                  std::uint32_t size, KIVINI_HANDLE h);
// The leading decimal integer of the value (optional sign), the default when
// the key is missing or empty or the handle unknown; a value without digits is 0.
int GetKIVProfileInt(const char* section, const char* key, int nDefault, KIVINI_HANDLE h);
// Releases the handle; an unknown or 0 handle is ignored.
void CloseKivIni(KIVINI_HANDLE h);

// Enciphers an INI text into the file at path (written to a temporary beside
// it, then renamed). Returns 1 on success, 0 on failure. For the tools that
// make an edition's protected files, and for tests.
int WriteKivIni(const char* path, const char* password, const std::string& iniText);
