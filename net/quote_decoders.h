// Decoders of the packed quotes: each reads one item of an answer body from
// a position, fills a record and advances the position by what it consumed.
#pragma once
#include <cstdint>

#include "data/records.h"

#pragma pack(push, 1)
// A caller's element of the quote answers (254 bytes).
struct quote_entry {
  std::uint8_t market;
  char code[6];
  char terminator;
  quote_record quote;          // +8
  quote_aux_record aux;        // +158
};
// A caller's element of the grid quote answers (177 bytes).
struct grid_quote_entry {
  std::uint8_t market;
  char code[6];
  char terminator;
  quote_record quote;          // +8
  std::int8_t flag;            // +158
  float prices[3];             // +159
  float rate;                  // +171
  std::uint16_t value;         // +175
};
// A caller's element of the order-queue answer (224 bytes).
struct order_queue_entry {
  std::uint8_t market;
  char code[6];
  char terminator;
  order_queue_record queue;    // +8
};
#pragma pack(pop)
static_assert(sizeof(quote_entry) == 254 && offsetof(quote_entry, aux) == 158);
static_assert(sizeof(grid_quote_entry) == 177 && offsetof(grid_quote_entry, rate) == 171);
static_assert(sizeof(order_queue_entry) == 224);

// The price decimals of a security: byte 9 of its record in g_StockTable
// (CStockTable::FindStock), 2 when the security is unknown or there is no
// table. UI thread.
int GetStockDecimals(const char* code, int market);

// All decoders read body[*pos ...] and never past len: a cut item (or one
// ending beyond the 16-bit position range) leaves the rest of the record as
// decoded so far, sets *pos to where reading stopped and returns 0; a whole
// item returns 1. A position outside the body reads nothing. UI thread
// (they read the securities table).

// The full quote: bytes 0-6 of the item are its market and code (used for
// the decimals and the index rule), the packed fields follow.
int DecodeQuote(const unsigned char* body, int len, quote_record* out, short* pos, int fiveLevels, int withTail);
// Market and code into the entry, then DecodeQuote from the same position.
int DecodeQuoteEntry(const unsigned char* body, int len, quote_entry* out, short* pos, int fiveLevels,
                     int withTail);
// The incremental quote with the deeper book; an all-zero entry while not logged in.
int DecodeQuoteSinceEntry(const unsigned char* body, int len, quote_entry* out, short* pos);
int DecodeGridQuoteEntry(const unsigned char* body, int len, grid_quote_entry* out, short* pos, int fiveLevels);
int DecodeOrderQueueEntry(const unsigned char* body, int len, order_queue_entry* out, short* pos);
