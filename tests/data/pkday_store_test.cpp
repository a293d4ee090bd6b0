// The day-statistics store: merging downloaded days, block layout, a full
// directory, damaged files and the all-or-nothing merge.
#include "data/pkday_store.h"

#include <cstring>

#include "platform/core/file_util.h"
#include "tests/data/hist_test_util.h"

namespace {

// Exercises a store that keeps one file per market, built of 3072-byte blocks: a header, 6000
// directory blocks with one entry each, then data blocks of 32 records of 96 bytes. Tests merge
// downloaded days through the fixture, read them back by code, and check sizes and bytes in the
// file itself. Many open a second store on the same folder to show that the state survives on disk
// and not just in memory.
pkday_record Rec(const char* code, int date, std::uint8_t tag = 0) {
  pkday_record r{};
  r.date = date;
  std::strncpy(r.code, code, sizeof r.code - 1);
  r.stats[0] = tag;
  return r;
}

class PkDayStoreTest : public histtest::TempDirTest {
protected:
  std::string File(int m) const { return Root() + (m ? "vipdoc/sh/eday/shpkday.ned" : "vipdoc/sz/eday/szpkday.ned"); }
  // Turns each day into a pointer and a length in bytes, the parallel arrays MergeRecords expects.
  // The pointers refer to the caller's vectors, which live until the call returns.
  static int Merge(CPkDayStore& s, int m, const std::vector<std::vector<pkday_record>>& days) {
    std::vector<const void*> bufs;
    std::vector<int> lens;
    for (const auto& d : days) {
      bufs.push_back(d.data());
      lens.push_back((int)(d.size() * sizeof(pkday_record)));
    }
    return s.MergeRecords(m, bufs.data(), lens.data(), (int)days.size());
  }
  // The buffer is sized to max, the same limit given to ReadStock, so the returned count stays
  // within it.
  static std::vector<int> DatesOf(CPkDayStore& s, int m, const char* code, int max = 1000) {
    std::vector<pkday_record> out((std::size_t)max);
    int n = s.ReadStock(out.data(), m, code, max);
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(out[(std::size_t)i].date);
    return d;
  }
};

TEST_F(PkDayStoreTest, FreshStoreHasHeaderAndDirectory) {
  CPkDayStore s;
  ASSERT_EQ(s.Open(Root()), 1);
  EXPECT_EQ(s.Open(Root()), 1);
  // The new store is synced and put in place by the writer thread; a reader
  // by other means waits for it.
  ASSERT_TRUE(FlushAtomicWrites());
  for (int m = 0; m < 2; ++m) {
    ASSERT_TRUE(std::filesystem::exists(File(m)));
    // One header block plus 6000 directory blocks, about 18 MB before any data is stored.
    EXPECT_EQ(std::filesystem::file_size(File(m)), 6001u * 3072u);
    std::int32_t h[3];
    std::memcpy(h, ReadBytes(File(m)).data(), sizeof h);
    // The header starts with the entries in use, the directory capacity and the number of blocks
    // in the file.
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 6000);
    EXPECT_EQ(h[2], 6001);
  }
  // A null buffer with a limit of 0 asks only for the number of records; an unknown market such as
  // 2 gives 0.
  EXPECT_EQ(s.ReadStock(nullptr, 0, "000001", 0), 0);
  EXPECT_EQ(s.ReadStock(nullptr, 2, "000001", 0), 0);
}

TEST_F(PkDayStoreTest, MergeInsertsReplacesAndAppendsByDate) {
  {
    CPkDayStore s;
    ASSERT_EQ(s.Open(Root()), 1);
    // The record with an empty code makes no entry, so two entries result from the first day.
    ASSERT_EQ(Merge(s, 1, {{Rec("600000", 20240103), Rec("600004", 20240103), Rec("", 20240103)},
                           {Rec("600000", 20240105), Rec("600000", 20240106)}}),
              1);
    EXPECT_EQ(DatesOf(s, 1, "600000"), (std::vector<int>{20240103, 20240105}));   // the first of a day only
    EXPECT_EQ(DatesOf(s, 1, "600004"), (std::vector<int>{20240103}));
    EXPECT_EQ(s.EntryCount(1), 2);
    // An older day goes in date order, a stored day is replaced.
    ASSERT_EQ(Merge(s, 1, {{Rec("600000", 20240102)}, {Rec("600000", 20240105, 7)}, {Rec("600004", 20240110)}}), 1);
    EXPECT_EQ(DatesOf(s, 1, "600000"), (std::vector<int>{20240102, 20240103, 20240105}));
    pkday_record out[3];
    ASSERT_EQ(s.ReadStock(out, 1, "600000", 3), 3);
    EXPECT_EQ(out[2].stats[0], 7);
    EXPECT_EQ(DatesOf(s, 1, "600004"), (std::vector<int>{20240103, 20240110}));
    // The markets do not mix: a code stored under 1 is not found under 0.
    EXPECT_EQ(DatesOf(s, 0, "600000"), std::vector<int>{});
  }
  // Everything is still there after reopening.
  CPkDayStore s;
  ASSERT_EQ(s.Open(Root()), 1);
  EXPECT_EQ(DatesOf(s, 1, "600000"), (std::vector<int>{20240102, 20240103, 20240105}));
  EXPECT_EQ(s.ReadStock(nullptr, 1, "600004", 0), 2);
}

TEST_F(PkDayStoreTest, RecordsFillBlocksOf32) {
  CPkDayStore s;
  ASSERT_EQ(s.Open(Root()), 1);
  std::vector<std::vector<pkday_record>> days;
  // These are plain rising numbers, not calendar dates (the last is 20230200); the order by number
  // is what counts here.
  for (int i = 0; i < 100; ++i) days.push_back({Rec("000001", 20230101 + i)});
  ASSERT_EQ(Merge(s, 0, days), 1);
  EXPECT_EQ(s.ReadStock(nullptr, 0, "000001", 0), 100);
  // A limit below the stored count returns the oldest records, here the first ten of 100.
  std::vector<int> ten = DatesOf(s, 0, "000001", 10);
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten.front(), 20230101);
  EXPECT_EQ(ten.back(), 20230110);
  // 100 records: 4 blocks, the last holding 4 records and zeros.
  EXPECT_EQ(std::filesystem::file_size(File(0)), (6001u + 4u) * 3072u);
  std::string bytes = ReadBytes(File(0));
  // 100 records are 3 * 32 + 4, so the fourth data block holds records 96 to 99 in slots 0 to 3,
  // and slot 4 must be zero.
  const char* last = bytes.data() + (6001 + 3) * 3072;
  pkday_record r;
  std::memcpy(&r, last + 3 * 96, 96);
  EXPECT_EQ(r.date, 20230101 + 99);
  std::memcpy(&r, last + 4 * 96, 96);
  EXPECT_EQ(r.date, 0);

  // 33 records of one security: two blocks.
  std::vector<pkday_record> recs;
  for (int i = 0; i < 33; ++i) recs.push_back(Rec("000002", 20230101 + i));
  // WriteStock takes an entry index and does not create entries, so this merge makes entry 1
  // first.
  ASSERT_EQ(Merge(s, 0, {{recs[0]}}), 1);
  ASSERT_EQ(s.WriteStock(0, 1, recs.data(), 33), 1);
  // 33 records need two blocks, and the one block from the merge is used again: 4 + 2 = 6 data
  // blocks, not 7.
  EXPECT_EQ(std::filesystem::file_size(File(0)), (6001u + 6u) * 3072u);
  EXPECT_EQ(DatesOf(s, 0, "000002").size(), 33u);
  EXPECT_EQ(s.WriteStock(0, 2, recs.data(), 1), 0);   // no such entry
}

TEST_F(PkDayStoreTest, FullDirectoryStaysValid) {
  {
    CPkDayStore s;
    ASSERT_EQ(s.Open(Root()), 1);
    std::vector<pkday_record> day;
    // Codes 100000 to 106000 are 6001 securities, one more than the directory holds.
    for (int i = 0; i < 6001; ++i) day.push_back(Rec(std::to_string(100000 + i).c_str(), 20240102));
    // The merge still reports success when a security is dropped for lack of room.
    ASSERT_EQ(Merge(s, 0, {day}), 1);
    EXPECT_EQ(s.EntryCount(0), 6000);
    EXPECT_EQ(s.ReadStock(nullptr, 0, "106000", 0), 0);   // no room: dropped
  }
  CPkDayStore s;
  ASSERT_EQ(s.Open(Root()), 1);
  EXPECT_EQ(s.EntryCount(0), 6000);
  // The first and last entries that fit are both readable after reopening.
  EXPECT_EQ(DatesOf(s, 0, "100000"), (std::vector<int>{20240102}));
  EXPECT_EQ(DatesOf(s, 0, "105999"), (std::vector<int>{20240102}));
}

// A store with no data block yet (header and directory only) is kept as it
// is when opened again, not rebuilt (18 MB written) on every open.
TEST_F(PkDayStoreTest, StoreWithoutDataBlocksIsNotRebuiltOnOpen) {
  {
    CPkDayStore s;
    ASSERT_EQ(s.Open(Root()), 1);
  }
  for (int m = 0; m < 2; ++m) {
    std::string bytes = ReadBytes(File(m));
    ASSERT_EQ(bytes.size(), 6001u * 3072u);
    bytes[100] = 'K';   // a mark in the header's unused bytes: a rebuild would clear it
    WriteBytes(File(m), bytes);
  }
  // A second round catches an open that keeps the file once but alters it so that the next open
  // rebuilds it.
  for (int round = 0; round < 2; ++round) {
    CPkDayStore s;
    ASSERT_EQ(s.Open(Root()), 1);
    for (int m = 0; m < 2; ++m) {
      const std::string bytes = ReadBytes(File(m));
      ASSERT_EQ(bytes.size(), 6001u * 3072u) << m;
      EXPECT_EQ(bytes[100], 'K') << m;
    }
  }
  CPkDayStore s;
  ASSERT_EQ(s.Open(Root()), 1);
  // The first data block can still be added to a file that was kept this way.
  ASSERT_EQ(Merge(s, 0, {{Rec("000001", 20240102)}}), 1);
  EXPECT_EQ(DatesOf(s, 0, "000001"), std::vector<int>{20240102});
}

TEST_F(PkDayStoreTest, DamagedFiles) {
  {
    CPkDayStore s;
    ASSERT_EQ(s.Open(Root()), 1);
    // 600000 takes directory block 1 and 600001 block 2; the damage below relies on this order.
    ASSERT_EQ(Merge(s, 1, {{Rec("600000", 20240102), Rec("600001", 20240102)}}), 1);
  }
  std::string good = ReadBytes(File(1));
  // Extra bytes at the end cost nothing, while a header that contradicts the file makes the store
  // start over with 0 entries. The header numbers are little-endian: b[4] alters the directory
  // size, and b[8] and b[9] turn the block count into 0x7F7F = 32639, far more than the file has.
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    int entries;   // after opening
    std::vector<int> dates600001;
  } cases[] = {
      {"torn_tail", [](std::string& b) { b += std::string(100, 'x'); }, 2, {20240102}},
      {"unreferenced_block", [](std::string& b) { b += std::string(3072, 'x'); }, 2, {20240102}},
      {"bad_dir_size", [](std::string& b) { b[4] = 1; }, 0, {}},
      {"block_count_past_file", [](std::string& b) { b[8] = 0x7F; b[9] = 0x7F; }, 0, {}},
      {"short", [](std::string& b) { b.resize(1000); }, 0, {}},
      // An entry claiming blocks outside the file reads only what is inside.
      {"entry_past_blocks",
       [](std::string& b) {
         std::int32_t huge[3] = {50000, 5000, 99999};
         // Block 2 is the entry of 600001, whose numbers begin 16 bytes in. The entry itself still
         // counts, so 2 entries remain, but no record can be read from it.
         std::memcpy(&b[3072 * 2 + 16], huge, sizeof huge);
       },
       2, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from the undamaged bytes, so the damage does not add up.
    std::string bytes = good;
    c.damage(bytes);
    WriteBytes(File(1), bytes);
    CPkDayStore s;
    ASSERT_EQ(s.Open(Root()), 1) << c.name;
    EXPECT_EQ(s.EntryCount(1), c.entries) << c.name;
    EXPECT_EQ(DatesOf(s, 1, "600001"), c.dates600001) << c.name;
    // The store takes new days after any damage.
    EXPECT_EQ(Merge(s, 1, {{Rec("600001", 20240103)}}), 1) << c.name;
    // The new day must be last whether the older one survived or the entry had to be made again.
    EXPECT_EQ(DatesOf(s, 1, "600001").back(), 20240103) << c.name;
  }
}

TEST_F(PkDayStoreTest, FailedMergeLeavesTheStoreUntouched) {
  CPkDayStore s;
  ASSERT_EQ(s.Open(Root()), 1);
  ASSERT_EQ(Merge(s, 1, {{Rec("600000", 20240102)}}), 1);
  std::string before = ReadBytes(File(1));
  // A folder that is not empty stands where the merge wants its temporary file, so it cannot be
  // opened for writing or simply removed, and the merge fails.
  std::filesystem::create_directories(File(1) + ".merge-tmp/blocker");
  EXPECT_EQ(Merge(s, 1, {{Rec("600000", 20240103)}}), 0);
  EXPECT_EQ(ReadBytes(File(1)), before);
  // Reading through the same store shows that memory, too, still has the old state.
  EXPECT_EQ(DatesOf(s, 1, "600000"), (std::vector<int>{20240102}));
  std::filesystem::remove_all(File(1) + ".merge-tmp");
  // The failure leaves nothing behind in the store: the same merge works once the way is clear.
  EXPECT_EQ(Merge(s, 1, {{Rec("600000", 20240103)}}), 1);
  EXPECT_EQ(DatesOf(s, 1, "600000"), (std::vector<int>{20240102, 20240103}));
}

TEST_F(PkDayStoreTest, OddBufferLengthsAndThePump) {
  CPkDayStore s;
  ASSERT_EQ(s.Open(Root()), 1);
  int pumped = 0;
  // The pump runs in the middle of a merge, so a callback may read from the store but gets 0 if it
  // starts another merge.
  s.SetPump([&] {
    ++pumped;
    EXPECT_EQ(s.ReadStock(nullptr, 0, "000001", 0), s.ReadStock(nullptr, 0, "000001", 0));   // lock is free
    const void* none[1] = {nullptr};
    int len[1] = {0};
    EXPECT_EQ(s.MergeRecords(0, none, len, 1), 0);   // no nested merge
  });
  std::vector<pkday_record> day = {Rec("000001", 20240102), Rec("000002", 20240102)};
  const void* bufs[2] = {day.data(), day.data()};
  // 146 bytes hold one whole 96-byte record, so 000001 is stored and 000002, cut off after 50
  // bytes, is not.
  int lens[2] = {96 + 50, -5};   // one whole record and a tail; a negative length reads nothing
  ASSERT_EQ(s.MergeRecords(0, bufs, lens, 2), 1);
  EXPECT_EQ(s.ReadStock(nullptr, 0, "000001", 0), 1);
  EXPECT_EQ(s.ReadStock(nullptr, 0, "000002", 0), 0);
  std::vector<pkday_record> many;
  for (int i = 0; i < 12; ++i) many.push_back(Rec(std::to_string(300001 + i).c_str(), 20240102));
  ASSERT_EQ(Merge(s, 0, {many}), 1);
  ASSERT_EQ(Merge(s, 0, {{Rec("000001", 20240103)}}), 1);   // 13 entries: pumped at the tenth
  // Adding twelve securities to a store with one entry did not reach the pump; walking the 13
  // stored entries reaches it once.
  EXPECT_EQ(pumped, 1);
  // Having no buffers at all counts as success, and the null arrays are not read.
  EXPECT_EQ(s.MergeRecords(0, nullptr, nullptr, 0), 1);
}

}  // namespace
