// Readers of the answer layouts that the quote connection and the
// extended-market connection share: each takes the body of either.
#pragma once

class CAnswerReader;
struct ranking_block;

// A file's state: the value (at 0), the status byte (at 4) and, with status 1,
// its 32-byte text (text holds 33). Returns the value.
int ReadFlagText(const CAnswerReader& a, char* status, char* text);

// The F10 search text (length at 10, text at 12): out gets at most outSize - 1
// bytes, terminated. Returns the length the server gave, 0 for none or a
// length out of range.
int ReadF10SearchText(const CAnswerReader& a, char* out, int outSize);

// An F10 table of entrySize-byte entries (count at 0, entries at 2), at most
// kF10MaxEntries and what the body holds; sets g_F10Count. Returns the count.
int ReadF10Table(const CAnswerReader& a, unsigned char* table, int entrySize);

// The ranking lists (count a list at 0, then 15-byte entries list by list)
// into out[0..maxBlocks), keeping the securities the table knows; on the
// quote connection only those with a previous close. Returns 1, 0 without out.
int ReadRankingBlocks(const CAnswerReader& a, ranking_block* out, int maxBlocks, bool extendedMarket);
