// The drawn-line store: line.dat round trips for every tool, the limit, the
// reserve rule, compaction and the dropping of intraday and bad periods, the
// fixed string fields of damaged records, and a short write that must keep
// the old file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/settings_file.h"
#include "platform/core/msgbox.h"
#include "tests/support/unprivileged.h"

#include <sys/stat.h>
#include "data/draw_line_store.h"

namespace {

namespace fs = std::filesystem;

// Exercises the store that keeps drawn lines in memory and in line.dat, a plain run of 298-byte
// packed records. The usual path is Load, which sets the folder and filters the records, then
// AddLine or DeleteLine, then Save, with a second store loading the folder to play the next start.
// Deleting only marks a line, and Compact removes it and renumbers the rest. Other tests write
// damaged, unreadable or read-only files by hand and check that Save does not destroy what the
// user had. Packed fields go through V because a reference cannot safely bind to an unaligned
// member.
template <class T> T V(T v) { return v; }   // packed fields by value

// Global because the store takes a plain function pointer, which cannot capture a test's state.
// SetUp clears it.
std::vector<std::string> g_messages;
int RecordMessage(HWND, const char* text, UINT) {
  g_messages.push_back(text ? text : "");
  return IDOK;
}

class DrawLineStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kv_line_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The trailing slash is needed, since file names are simply appended to the folder.
    folder_ = dir_.string() + "/";
    g_messages.clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Gives an empty string for a missing file as well as for an empty one, so a test that cares
  // about the difference also checks that the file exists.
  std::string ReadFile() const {
    std::ifstream in(folder_ + "line.dat", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& data) const {
    std::ofstream out(folder_ + "line.dat", std::ios::binary | std::ios::trunc);
    out.write(data.data(), (std::streamsize)data.size());
  }

  fs::path dir_;
  std::string folder_;
};

draw_line_record MakeLine(int tool, int period, const char* code, const char* pane, int seed) {
  draw_line_record r;
  // Zeroing the whole record gives unused bytes a known value, without which comparing records
  // with memcmp would mean nothing.
  std::memset(&r, 0, sizeof r);
  r.market = (uint8_t)(seed & 1);
  SetDrawLineCode(&r, code);
  SetDrawLinePane(&r, pane);
  r.period = (int16_t)period;
  r.tool = tool;
  r.time1 = 20260101 + seed;
  r.value1 = 10.5f + (float)seed;
  // The note text starts at byte 37, the same place as time2, and runs over the later anchors and
  // the pen fields. A record therefore fills either the text or those fields, never both.
  if (tool == 4118) {
    SetDrawLineText(&r, "注释" + std::to_string(seed));
    r.text_own_colour = 1;
    r.text_size = 12;
    r.text_colour = 0x00FF00;
  } else {
    r.time2 = 20260201 + seed;
    r.value2 = 11.25f;
    if (CDrawLineStore::GetToolPointCount(tool) == 3) {
      r.time3[0] = 20260301;
      r.value3[0] = 9.75f;
    }
    r.own_style = 1;
    r.pen_width = 2;
    r.pen_style = 1;
    r.colour = 0x123456;
  }
  return r;
}

// These offsets are the layout on disk, so moving a field makes existing files unreadable. There
// is no padding: code takes 8 bytes from 1, pane_name 10 from 9, and period 2 from 19, which puts
// tool at 21. The last field, deleted, is byte 297, which makes 298 bytes.
TEST(DrawLineRecord, LayoutOffsets) {
  EXPECT_EQ(offsetof(draw_line_record, code), 1u);
  EXPECT_EQ(offsetof(draw_line_record, pane_name), 9u);
  EXPECT_EQ(offsetof(draw_line_record, period), 19u);
  EXPECT_EQ(offsetof(draw_line_record, tool), 21u);
  EXPECT_EQ(offsetof(draw_line_record, index), 33u);
  EXPECT_EQ(offsetof(draw_line_record, time2), 37u);
  EXPECT_EQ(offsetof(draw_line_record, time3), 45u);
  EXPECT_EQ(offsetof(draw_line_record, value3), 85u);
  EXPECT_EQ(offsetof(draw_line_record, own_style), 125u);
  EXPECT_EQ(offsetof(draw_line_record, colour), 137u);
  EXPECT_EQ(offsetof(draw_line_record, text_own_colour), 273u);
  EXPECT_EQ(offsetof(draw_line_record, text_size), 285u);
  EXPECT_EQ(offsetof(draw_line_record, text_entry_width), 293u);
  EXPECT_EQ(offsetof(draw_line_record, deleted), 297u);
}

TEST(DrawLineRecord, PointCounts) {
  // Numbers that are no drawing tool give 0, including 4126 in the middle of the range, which is
  // why the round trip below skips it.
  struct { int tool, n; } cases[] = {{4105, 0}, {4106, 2}, {4118, 1}, {4122, 2}, {4123, 2}, {4124, 3},
                                      {4125, 3}, {4126, 0}, {4128, 3}, {4130, 2}, {4131, 0}, {0, 0}};
  for (auto c : cases) EXPECT_EQ(CDrawLineStore::GetToolPointCount(c.tool), c.n) << c.tool;
}

TEST_F(DrawLineStoreTest, RoundTripOfEveryTool) {
  CDrawLineStore s;
  s.SetMessageFn(&RecordMessage);
  s.Load(folder_);
  EXPECT_EQ(s.GetItemCount(), 0);
  std::vector<draw_line_record> in;
  int seed = 0;
  for (int tool = 4106; tool <= 4130; ++tool) {
    if (tool == 4126) continue;
    // The remainder runs through 0 to 11, the periods that survive a load, so no record of the 24
    // is dropped.
    draw_line_record r = MakeLine(tool, tool % 12, "600000", tool % 2 ? "STANDK" : "MACD", seed++);
    ASSERT_EQ(s.AddLine(&r), 1);
    // The store numbers lines by position. The expected copy needs the same number or the byte
    // comparison would fail.
    r.index = (int)in.size();
    in.push_back(r);
  }
  ASSERT_EQ(s.Save(), 1);
  EXPECT_EQ(ReadFile().size(), in.size() * 298);

  CDrawLineStore t;
  t.Load(folder_);
  ASSERT_EQ(t.GetItemCount(), (int)in.size());
  draw_line_record* rec = nullptr;
  t.GetLines(&rec);
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(std::memcmp(&rec[i], &in[i], 298), 0) << "tool " << in[i].tool;
    // Seed and position grow together, so tool 4118 at position 12 has the text ending in 12.
    if (in[i].tool == 4118) { EXPECT_EQ(DrawLineText(rec[i]), "注释" + std::to_string(i)); }
  }
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(DrawLineStoreTest, TrailingBytesIgnoredAndDeletedDropped) {
  std::string data;
  for (int i = 0; i < 3; ++i) {
    draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", i);
    r.index = i;
    if (i == 1) r.deleted = 1;
    data.append(reinterpret_cast<const char*>(&r), 298);
  }
  data.append(100, 'x');   // 994 bytes: three records and a remainder
  WriteFile(data);
  CDrawLineStore s;
  s.Load(folder_);
  ASSERT_EQ(s.GetItemCount(), 2);
  EXPECT_EQ(V(s.GetLine(0)->index), 0);
  // The third record moved up and was renumbered from 2 to 1. Its time1 shows that it is that
  // record and not the deleted one.
  EXPECT_EQ(V(s.GetLine(1)->index), 1);
  EXPECT_EQ(V(s.GetLine(1)->time1), 20260101 + 2);

  WriteFile(data.substr(0, 597));   // two records and one byte
  CDrawLineStore t;
  t.Load(folder_);
  EXPECT_EQ(t.GetItemCount(), 1);   // the second of the two is the deleted one
}

TEST_F(DrawLineStoreTest, BadPeriodsAndNegativeIndexesDroppedAtLoad) {
  std::string data;
  int periods[] = {0, 11, 12, 100, -1, 4};
  for (int i = 0; i < 6; ++i) {
    draw_line_record r = MakeLine(4107, periods[i], "000001", "STANDK", i);
    // The last record has a good period but a negative index, so it is the index alone that gets
    // it dropped.
    r.index = i == 5 ? -3 : i;
    data.append(reinterpret_cast<const char*>(&r), 298);
  }
  WriteFile(data);
  CDrawLineStore s;
  s.Load(folder_);
  ASSERT_EQ(s.GetItemCount(), 2);
  EXPECT_EQ(V(s.GetLine(0)->period), 0);
  EXPECT_EQ(V(s.GetLine(1)->period), 11);
  EXPECT_EQ(V(s.GetLine(1)->index), 1);
}

// A line.dat none of whose records could be a line (junk, bytes of another
// file) is kept as line.dat.bad and the store starts empty; the first new
// line then makes a new line.dat. One good record keeps the file in use.
TEST_F(DrawLineStoreTest, AFileOfJunkIsSetAsideAndKept) {
  // The list of files set aside belongs to the process, not to the store, so it is cleared before
  // and after to keep tests apart.
  ResetSettingsGuard();
  std::string junk(298 * 2, '\0');
  unsigned x = 12345;
  // A fixed-seed generator gives the same junk in every run. The unsigned product wraps, and the
  // top byte is taken.
  for (char& c : junk) c = (char)((x = x * 1103515245u + 12345u) >> 24);
  WriteFile(junk);
  CDrawLineStore s;
  s.Load(folder_);
  EXPECT_EQ(s.GetItemCount(), 0);
  std::ifstream bad(folder_ + "line.dat.bad", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(bad)), std::istreambuf_iterator<char>()), junk);
  EXPECT_EQ(SettingsFilesMovedAside(), std::vector<std::string>{folder_ + "line.dat.bad"});
  draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", 0);
  s.AddLine(&r);
  ASSERT_EQ(s.Save(), 1);
  EXPECT_EQ(ReadFile().size(), 298u);

  const draw_line_record good = MakeLine(4106, 4, "000001", "STANDK", 1);
  // Three whole records of which only the last is good. That one is enough to keep the file where
  // it is, so no second copy is set aside.
  WriteFile(junk + std::string(reinterpret_cast<const char*>(&good), 298));
  CDrawLineStore t;
  t.Load(folder_);
  EXPECT_EQ(t.GetItemCount(), 1);
  EXPECT_FALSE(fs::exists(folder_ + "line.dat.bad1"));
  ResetSettingsGuard();
}

TEST(DrawLineRecord, ThePlausibilityChecks) {
  const draw_line_record good = MakeLine(4106, 4, "600000", "STANDK", 0);
  EXPECT_TRUE(IsPlausibleDrawLine(good));
  // Period 100 counts as plausible although Load drops it, and a code may fill its eight bytes
  // without a terminator.
  EXPECT_TRUE(IsPlausibleDrawLine(MakeLine(4106, 100, "12345678", "ZST_PX", 0)));
  draw_line_record r = good;
  r.period = 12;
  EXPECT_FALSE(IsPlausibleDrawLine(r));
  r = good;
  r.deleted = 7;
  EXPECT_FALSE(IsPlausibleDrawLine(r));
  r = good;
  r.code[0] = 0;
  EXPECT_FALSE(IsPlausibleDrawLine(r));
  r = good;
  r.code[2] = '\x05';
  EXPECT_FALSE(IsPlausibleDrawLine(r));
  r = good;
  // An unterminated pane name is no sign of junk, because Load puts the terminator in.
  std::memset(r.pane_name, 'P', sizeof r.pane_name);   // cut at load
  EXPECT_TRUE(IsPlausibleDrawLine(r));
}

TEST_F(DrawLineStoreTest, IntradayLineLivesUntilTheNextStart) {
  CDrawLineStore s;
  s.Load(folder_);
  draw_line_record day = MakeLine(4106, 4, "000001", "STANDK", 0);
  draw_line_record zst = MakeLine(4106, 100, "000001", "ZST_PX", 1);
  s.AddLine(&day);
  s.AddLine(&zst);
  EXPECT_EQ(s.GetItemCount(), 2);
  ASSERT_EQ(s.Save(), 1);   // the running program still has it
  EXPECT_EQ(s.GetItemCount(), 2);
  CDrawLineStore t;
  t.Load(folder_);
  EXPECT_EQ(t.GetItemCount(), 1);
  EXPECT_EQ(V(t.GetLine(0)->period), 4);
}

TEST_F(DrawLineStoreTest, LimitOfThirtyThousand) {
  CDrawLineStore s;
  s.SetMessageFn(&RecordMessage);
  s.Load(folder_);
  std::vector<draw_line_record> many(kDrawLineMax, MakeLine(4106, 4, "000001", "STANDK", 0));
  // Exactly the limit is still accepted; only the line after it is refused, with one message.
  ASSERT_EQ(s.SetLines(many.data(), kDrawLineMax), 1);
  EXPECT_EQ(s.GetItemCount(), 30000);
  draw_line_record one = MakeLine(4106, 4, "000001", "STANDK", 1);
  EXPECT_EQ(s.AddLine(&one), 0);
  EXPECT_EQ(s.GetItemCount(), 30000);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "不能再画新的线了!");
  s.DeleteLine(29999);
  // The deleted line keeps its slot until Compact, so without this call the store would still be
  // full.
  s.Compact();
  EXPECT_EQ(s.AddLine(&one), 1);
  EXPECT_EQ(s.GetItemCount(), 30000);
  EXPECT_EQ(V(s.GetLine(29999)->index), 29999);
  EXPECT_EQ(s.AddLine(nullptr), 0);
}

TEST_F(DrawLineStoreTest, ReserveGrowsTwoHundredBeyond) {
  CDrawLineStore s;
  EXPECT_EQ(s.Reserve(0), 0);
  EXPECT_EQ(s.Reserve(-5), 0);
  EXPECT_EQ(s.Reserve(1), 1);
  // A request beyond the capacity gets 200 more than asked for: 1 gives 201. Asking for 201 then
  // fits and changes nothing, while the 202nd line makes it 202 + 200 = 402.
  EXPECT_EQ(s.GetCapacity(), 201);
  EXPECT_EQ(s.Reserve(201), 1);
  EXPECT_EQ(s.GetCapacity(), 201);
  draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", 0);
  for (int i = 0; i < 201; ++i) ASSERT_EQ(s.AddLine(&r), 1);
  EXPECT_EQ(s.GetCapacity(), 201);
  ASSERT_EQ(s.AddLine(&r), 1);
  EXPECT_EQ(s.GetCapacity(), 402);
  EXPECT_EQ(V(s.GetLine(0)->time1), V(r.time1));   // the old records came along
}

TEST_F(DrawLineStoreTest, DeleteCompactAndSetLines) {
  CDrawLineStore s;
  s.Load(folder_);
  for (int i = 0; i < 5; ++i) {
    draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", i);
    s.AddLine(&r);
  }
  s.DeleteLine(1);
  s.DeleteLine(3);
  s.DeleteLine(99);   // beyond the count: nothing
  EXPECT_EQ(s.GetItemCount(), 5);   // marked, still in place
  s.Compact();
  ASSERT_EQ(s.GetItemCount(), 3);
  int want[] = {0, 2, 4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(V(s.GetLine(i)->time1), 20260101 + want[i]);
    EXPECT_EQ(V(s.GetLine(i)->index), i);
  }
  draw_line_record* block = nullptr;
  s.GetLines(&block);
  // Index 3 is past the count but inside the block, which held five lines before, so it may be
  // read.
  EXPECT_EQ(V(block[3].tool), 0);   // freed tail zeroed

  // An index of -1 marks every line as deleted.
  s.DeleteLine(-1);
  s.Compact();
  EXPECT_EQ(s.GetItemCount(), 0);
  ASSERT_EQ(s.Save(), 1);
  EXPECT_TRUE(fs::exists(folder_ + "line.dat"));
  EXPECT_EQ(ReadFile().size(), 0u);

  int cap = s.GetCapacity();
  draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", 0);
  s.AddLine(&r);
  EXPECT_EQ(s.SetLines(nullptr, 0), 1);
  EXPECT_EQ(s.GetItemCount(), 0);
  EXPECT_EQ(s.GetCapacity(), cap);   // the block stays
}

// Without a Load the store has no folder to write to, so Save reports failure.
TEST_F(DrawLineStoreTest, SaveBeforeLoadWritesNothing) {
  CDrawLineStore s;
  draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", 0);
  s.AddLine(&r);
  EXPECT_EQ(s.Save(), 0);
  EXPECT_FALSE(fs::exists(folder_ + "line.dat"));
}

TEST_F(DrawLineStoreTest, SaveIntoAMissingFolderFails) {
  CDrawLineStore s;
  s.Load("/proc/kivw-no-such-folder/");
  draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", 0);
  s.AddLine(&r);
  EXPECT_EQ(s.Save(), 0);
}

TEST_F(DrawLineStoreTest, ShortWriteKeepsTheOldFile) {
  CDrawLineStore s;
  s.Load(folder_);
  for (int i = 0; i < 3; ++i) {
    draw_line_record r = MakeLine(4106, 4, "000001", "STANDK", i);
    s.AddLine(&r);
  }
  ASSERT_EQ(s.Save(), 1);
  std::string before = ReadFile();
  ASSERT_EQ(before.size(), 3u * 298);
  for (int i = 0; i < 100; ++i) {
    draw_line_record r = MakeLine(4107, 5, "600000", "STANDK", i);
    s.AddLine(&r);
  }
  // A full disk: writes beyond 1000 bytes fail.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Crossing the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
  // lets the write fail with an error that Save can handle.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  // Only the soft limit is lowered, so it can be raised again without privileges. The old 894
  // bytes fit below 1000, while the 103 records need 30694.
  lim.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  int saved = s.Save();
  // Limit and handler are put back before the checks, so a failing check can still write its
  // report.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(s.GetItemCount(), 103);   // nothing lost in memory either
  for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "line.dat");   // no temporary left
  EXPECT_EQ(s.Save(), 1);
  EXPECT_EQ(ReadFile().size(), 103u * 298);
}

// A line.dat that cannot be read (mode 000 for a user without rights to it)
// is never replaced by the lines of the run, and the save says it failed.
TEST_F(DrawLineStoreTest, AnUnreadableFileIsNeverReplaced) {
  // Root can read a file whatever its mode, so the load has to run unprivileged. The folder is
  // opened to everyone, which leaves the file's own mode as the only obstacle.
  WriteFile(std::string(2 * 298, 'L'));
  ::chmod(dir_.c_str(), 0777);
  ::chmod((folder_ + "line.dat").c_str(), 0);
  const std::string folder = folder_;
  const std::string result = RunUnprivileged([folder] {
    ResetSettingsGuard();
    // Line count, save result and number of noted files are joined into one string, the only thing
    // the callback returns.
    CDrawLineStore s;
    s.Load(folder);
    std::string r = std::to_string(s.GetItemCount());
    draw_line_record rec = MakeLine(4106, 4, "000001", "STANDK", 0);
    s.AddLine(&rec);
    r += " save=" + std::to_string(s.Save());
    r += " noted=" + std::to_string(UnreadableSettingsFiles().size());
    return r;
  });
  ::chmod((folder_ + "line.dat").c_str(), 0644);
  EXPECT_EQ(result, "0 save=0 noted=1");
  EXPECT_EQ(ReadFile(), std::string(2 * 298, 'L'));
  for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().filename(), "line.dat");
}

// A damaged line.dat (shorter than a record, records the load drops, a torn
// tail) is not written over by a save of a run that changed no line: the
// exit leaves it for the user and says nothing. A line drawn in the run is
// saved as before. One without a single record that could be a line is kept
// as line.dat.bad (the start names it).
TEST_F(DrawLineStoreTest, AnUnchangedRunLeavesADamagedFileAlone) {
  draw_line_record bad = MakeLine(4106, 4, "000001", "STANDK", 1);
  bad.period = 40;   // no such period: dropped at load
  draw_line_record good = MakeLine(4106, 4, "000001", "STANDK", 2);
  const std::string badRec(reinterpret_cast<const char*>(&bad), sizeof bad);
  const std::string goodRec(reinterpret_cast<const char*>(&good), sizeof good);
  struct line_damage {
    const char* what;
    std::string bytes;
    // Number of lines the load keeps.
    int kept;
    // True where the bytes must turn up in line.dat.bad instead of staying in line.dat.
    bool setAside = false;
  };
  const line_damage cases[] = {
      {"shorter than a record", std::string(151, 'x'), 0},
      {"a record of a bad period", badRec, 0, true},
      {"a good record and a torn tail", goodRec + goodRec.substr(0, 100), 1},
      {"a good record after a bad one", badRec + goodRec, 1},
  };
  for (const line_damage& c : cases) {
    // Removes the copy from the case before, so that the next one is set aside under the same name
    // and old bytes cannot pass for new ones.
    fs::remove(folder_ + "line.dat.bad");
    WriteFile(c.bytes);
    CDrawLineStore s;
    s.Load(folder_);
    EXPECT_EQ(c.kept, s.GetItemCount()) << c.what;
    // Save reports success although it leaves the damaged bytes alone, since there was no change
    // to store.
    EXPECT_EQ(1, s.Save()) << c.what;
    std::ifstream aside(folder_ + "line.dat.bad", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    EXPECT_EQ(c.bytes, c.setAside ? kept : ReadFile()) << c.what << ": a run without changes lost the file's bytes";
    draw_line_record mine = MakeLine(4106, 4, "600000", "STANDK", 3);
    s.AddLine(&mine);
    ASSERT_EQ(1, s.Save()) << c.what;
    // Once a line is drawn the file is rewritten with good records only. The torn case goes from
    // 398 bytes to 2 * 298 = 596.
    EXPECT_EQ((std::size_t)(c.kept + 1) * sizeof mine, ReadFile().size()) << c.what;
  }
}

// A line.dat the user made read-only is not replaced by a line drawn in the
// run: the save fails (the exit says so) and the file keeps its bytes.
TEST_F(DrawLineStoreTest, AReadOnlyFileIsNotReplaced) {
  draw_line_record first = MakeLine(4106, 4, "000001", "STANDK", 1);
  const std::string bytes(reinterpret_cast<const char*>(&first), sizeof first);
  WriteFile(bytes);
  // Renaming a new file over this one needs only write access to the folder, so the store has to
  // respect the file's own mode for the save to fail.
  fs::permissions(folder_ + "line.dat", fs::perms::owner_read);
  CDrawLineStore s;
  s.Load(folder_);
  ASSERT_EQ(1, s.GetItemCount());
  draw_line_record mine = MakeLine(4106, 4, "600000", "STANDK", 3);
  s.AddLine(&mine);
  EXPECT_EQ(0, s.Save());
  EXPECT_EQ(bytes, ReadFile());
  fs::permissions(folder_ + "line.dat", fs::perms::owner_read | fs::perms::owner_write);
  // The failed save kept the drawn line in memory, so the same store can write both records once
  // the file is writable.
  EXPECT_EQ(1, s.Save());
  EXPECT_EQ(2 * sizeof mine, ReadFile().size());
}

TEST_F(DrawLineStoreTest, UnterminatedFieldsFromTheFile) {
  draw_line_record r = MakeLine(4118, 4, "000001", "STANDK", 0);
  std::memset(r.code, 'A', sizeof r.code);
  std::memset(r.pane_name, 'B', sizeof r.pane_name);
  // Fills the whole 201-byte text field, leaving no terminator. Load must cut it to 200
  // characters, and the pane name to nine, or reading them would run on into the next fields.
  std::memset(reinterpret_cast<char*>(&r) + 37, 'C', 201);
  std::string data(reinterpret_cast<const char*>(&r), 298);
  WriteFile(data);
  CDrawLineStore s;
  s.Load(folder_);
  ASSERT_EQ(s.GetItemCount(), 1);
  const draw_line_record& g = *s.GetLine(0);
  EXPECT_EQ(V(g.pane_name[9]), 0);
  // An eight-character code fills the field: compared within its 8 bytes.
  EXPECT_TRUE(DrawLineCodeIs(g, "AAAAAAAA"));
  EXPECT_FALSE(DrawLineCodeIs(g, "AAAAAAA"));
  EXPECT_FALSE(DrawLineCodeIs(g, "AAAAAAAAA"));
  EXPECT_FALSE(DrawLinePaneIs(g, "BBBBBBBBBB"));   // ten never fits with its terminator
  EXPECT_TRUE(DrawLinePaneIs(g, "BBBBBBBBB"));
  EXPECT_EQ(DrawLineText(g), std::string(200, 'C'));
  EXPECT_FALSE(DrawLinePaneIs(g, nullptr));
}

TEST(DrawLineRecord, TextIsCutAtTwoHundredBytesOnACharacter) {
  draw_line_record r;
  std::memset(&r, 0, sizeof r);
  std::string longText = "a";
  for (int i = 0; i < 120; ++i) longText += "字";   // 241 bytes in GBK
  SetDrawLineText(&r, longText);
  // Each character takes two bytes in GBK: 1 + 2 * 99 = 199 fits, and one more would make 201. The
  // returned text is UTF-8 with three bytes a character, hence 1 + 99 * 3 below.
  EXPECT_EQ(strnlen(reinterpret_cast<const char*>(&r) + 37, 201), 199u);   // "a" and 99 whole characters
  std::string got = DrawLineText(r);
  EXPECT_EQ(got, longText.substr(0, 1 + 99 * 3));
  // Byte 237 is 37 + 200, the last of the field, and stays zero as the terminator.
  EXPECT_EQ(reinterpret_cast<const char*>(&r)[237], 0);
}

}  // namespace
