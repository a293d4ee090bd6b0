// Garth: a small dBase (III/IV) table library. Opens a .dbf table, walks its
// records in file order and hands out column texts by column name. Also
// writes simple tables (character and numeric columns) for tools and tests.
//
// Texts are the bytes stored in the table (GBK in our tables); numeric
// columns come back as the stored text, right-justified with leading blanks.
// Every length in a table's header is checked against the file size, so a
// damaged table is refused or read only as far as it is whole.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define DBF_MODE_BINARY 0x8000   // the open mode callers pass; tables are always read as binary

struct DBFFIELD {
  char name[12] = {};     // upper-case as stored, NUL-terminated
  char type = 'C';        // 'C' character, 'N' numeric, 'F' float, 'D' date, 'L' logical, ...
  int offset = 0;         // within the record, after the deletion flag
  int length = 0;
  int decimals = 0;
};

// The handle of an open table. Plain data to the caller; fill it with
// OpenBase and release it with CloseBase (the destructor closes it too).
struct DBFINFO {
  DBFINFO() = default;
  ~DBFINFO();
  DBFINFO(const DBFINFO&) = delete;
  DBFINFO& operator=(const DBFINFO&) = delete;

  std::FILE* fp = nullptr;
  int version = 0;
  long recordCount = 0;      // records wholly inside the file (may be below the header's count)
  long headerRecordCount = 0;
  int headerLength = 0;
  int recordLength = 0;
  std::vector<DBFFIELD> fields;
  long current = 0;          // 1-based number of the current record, 0 before the first
  std::vector<char> record;  // the current record's bytes (recordLength)
};

// Opens the table at path (a plain file-system path). Returns 0 on success,
// -1 when the file cannot be opened, -2 when its header is not a dBase table
// header or disagrees with the file. mode is accepted for compatibility.
int OpenBase(DBFINFO* info, const char* path, int mode);
// Positions on record number recno (1-based). 0 on success, -1 when there is
// no such record or it cannot be read.
int ReadDbf(DBFINFO* info, long recno);
// Moves n records forward (negative: backward). 0 on success, -1 when the move
// leaves the table (past the last record or before the first); the position
// then stays where it was.
int Skip(long n, DBFINFO* info);
// The current record's text in the named column (case-insensitive name),
// copied into out (at most outSize-1 bytes, NUL-terminated). Returns the
// length copied, or -1 when there is no current record, -2 when the column
// does not exist (out then holds "").
int GetFieldStr(DBFINFO* info, const char* column, char* out, int outSize);
// The same; the stored text with trailing blanks and NULs removed. Negative
// when the column does not exist (-2) or there is no current record (-1).
int GetFieldStr2(DBFINFO* info, const char* column, char* out, int outSize);
// std::string forms: false when the column is missing or no record is current.
bool GetFieldString(DBFINFO* info, const char* column, std::string* out);
// Index of the column, or -1.
int FindField(const DBFINFO* info, const char* column);
// 1 when the current record carries the deletion mark '*'.
int IsDeleted(const DBFINFO* info);
void CloseBase(DBFINFO* info);

// Writing: a table with the given columns (type 'C' or 'N', length 1..254)
// and records given as one text per column (cut to the column's length;
// numeric texts are right-justified, character texts blank-padded).
// Returns 0 on success, -1 on a bad column or a file error.
struct DbfColumn {
  std::string name;   // at most 10 characters
  char type = 'C';
  int length = 10;
  int decimals = 0;
};
int WriteDbfTable(const char* path, const std::vector<DbfColumn>& columns,
                  const std::vector<std::vector<std::string>>& records);
