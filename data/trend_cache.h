// Today's trends and trade details and those of past days, cached so that a
// chart opened again does not ask the server again; and the version maps of
// the reference data. Files below g_PrivatePath:
//   hq_cache\<sz|sh>.tfz   today's trends: a 5-byte index entry per loaded
//                          security ({uint8 flag, int32 offset}) and 6,240-byte blocks
//   hq_cache\<sz|sh>.tik   today's ticks: the same index, 2,880-byte blocks
//   zst_cache\<prefix><code>.zst   past days' trends, 6,508-byte records
//   zst_cache\histicache.htc       past days' ticks, sets appended; index in memory
//   hq_cache\gbbq.map, hq_cache\base.map   code and version per line
// The answer parsers write these files through the writers below; the chart
// units read them. UI thread only.
#pragma once
#include <cstdint>

#include "data/records.h"
#include "data/zst_records.h"

constexpr int kTrendIndexEntry = 5;
constexpr int kHistTrendRecord = 6508;   // date, reference value, block, 260 zero bytes
constexpr int kHistTickIndexSize = 1000;
constexpr int kHistTickMaxCount = 60000;   // more ticks than any day holds: a damaged entry

// Readers. ReadTrendCache: date 0 reads today's block from the .tfz file,
// another date the first .zst record of that date (reference value to
// *refValue). 1 when a block was copied into block (6,240 bytes), else 0.
int ReadTrendCache(const security_record* s, void* block, int date, int* refValue);
// Today's ticks from the .tik file into ticks (room for 180): the number of
// leading ticks whose time is non-zero; 0 when not cached.
int ReadTickCache(const security_record* s, void* ticks);
// A past day's ticks: -1 when the security has no stock number. With a
// buffer and max >= 1: min(count, max) ticks, 0 when not cached. Without a
// buffer: the cached count, or -1 when the day is not cached. An index entry
// whose block does not lie wholly in the file, or a block holding a tick no
// day can hold (time outside the day, negative price or volume), counts as
// not cached.
int ReadHistTickCache(const security_record* s, int date, void* ticks, int max);
// Marks the securities whose capital changes (gbbq.map) or base data
// (base.map) are current: their version is made negative.
void ReadDataVersionMaps(int nSz, int nSh, security_record* sz, security_record* sh);

// Writers (the answer parsers).
// Today's trend block (6,240 bytes): rewritten in place when cached, else
// appended with its index entry set. 1/0.
int WriteTrendCache(const security_record* s, const void* block);
// Today's ticks; more than 180 are cut to 180, the block zero-filled. 1/0.
int WriteTickCache(const security_record* s, const void* ticks, int count);
// A past day's trend; nothing when that date is already stored. 1/0.
int WriteHistTrendCache(const security_record* s, int date, int refValue, const void* block);
// A past day's ticks appended to histicache.htc with an index entry (the
// oldest of 1,000 entries is replaced). 1/0.
int WriteHistTickCache(const security_record* s, int date, const void* ticks, int count);

// A new security list was stored: the .tfz and .tik files of both exchanges
// are created as nSz / nSh zeroed index entries. 1/0.
// syncLater leaves the sync to the writer thread (WriteFileAtomicLater): the
// login, which waits for its files at its end.
int CreateTodayCaches(int nSz, int nSh, bool syncLater = false);
// Empties the in-memory index of histicache.htc (start-up, new list).
void ClearHistTickIndex();
