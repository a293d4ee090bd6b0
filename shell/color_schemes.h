// The colour schemes of scheme.dat in the per-user folder: up to 20 named
// schemes of 36 colours each, one of them current, and the distribution of
// the current scheme into the colour sets every view draws with.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/win_types.h"
#include "common/state/look_settings.h"   // scheme_record, color_scheme, g_Colors, g_ColorsExt

constexpr int kSchemeColors = 36;
constexpr int kMaxSchemes = 20;


struct scheme_table {
  int count = 0;
  int current = 2;
  std::string names[kMaxSchemes];   // UTF-8, at most 19 GBK bytes in the file
  scheme_record schemes[kMaxSchemes] = {};
};
extern scheme_table g_SchemeTable;

// The distributed current scheme.
extern scheme_record g_CurrentScheme;
extern COLORREF g_ListColors[6];           // entries 0, 4, 7, 5, 14, 15 for the list windows

// Fills the built-in colours of type 0..5 into out (entries 19 and 20 are 0);
// any other type leaves out unchanged.
void GetDefaultColorScheme(int type, scheme_record* out);
// Loads g_SchemeTable from scheme.dat: a missing file (or fewer than three
// schemes) gives the seven built-in schemes; a damaged entry gets the type-0
// colours alone; a current index out of range gives scheme 2.
void ReadColorSchemes();
// Stores g_SchemeTable into scheme.dat (one atomic write). False on failure
// and for a scheme.dat that could not be read at the start (it is kept).
bool WriteColorSchemes();
// The text WriteColorSchemes stores.
std::string FormatColorSchemes();
// Copies the current scheme into g_CurrentScheme, the look settings
// (ApplyColorScheme) and the list colours.
void DistributeCurrentScheme();

// The private-profile structure text of bytes: two upper-case hex digits per
// byte, then the checksum byte (sum of the bytes modulo 256) the same way.
std::string EncodeProfileStruct(const void* data, std::size_t size);
// Decodes such a text of exactly size bytes; false on a wrong length, a
// non-hex digit or a wrong checksum (out is left unchanged then).
bool DecodeProfileStruct(const std::string& text, void* out, std::size_t size);
