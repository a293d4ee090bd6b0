// A worker's copy of the engine: the same formulas and parameter values,
// its own input and buffers, its own data callback, no edits, no file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

#include "libs/zeltar/calc_interface.h"

namespace {

// Closes run through start + (i * 7) % 11, so Bars(n, 10) begins 10, 17, 13, 20 and repeats after
// 11 bars. The day wraps after 28, so longer series repeat dates.
std::vector<calc_bar_record> Bars(int n, float start) {
  std::vector<calc_bar_record> v((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    calc_bar_record& b = v[(std::size_t)i];
    std::memset(&b, 0, sizeof b);
    b.year = 2023;
    b.month = 1;
    b.day = (std::uint8_t)(1 + i % 28);
    const float c = start + (float)((i * 7) % 11);
    b.open = b.high = b.low = b.close = c;
    b.volume = 1000;
  }
  return v;
}

// Follows the callback's two-step protocol: a count of -1 asks how many bars there are, any other
// count has the buffer filled with at most 30 of them. Types other than 4 get no data.
std::int32_t FakeIO(char*, std::int16_t, std::int16_t type, void* buffer, std::int16_t count, tag_NTime, tag_NTime,
                    std::uint8_t, std::uintptr_t) {
  if (type != 4) return 0;
  if (count == -1) return 30;
  const auto bars = Bars(30, 50);
  const int n = std::min<int>(count, 30);
  std::memcpy(buffer, bars.data(), sizeof(calc_bar_record) * (std::size_t)n);
  return n;
}

// Replaces the engine's input with bars before calculating. One output line gets a buffer and the
// other 49 pointers stay null. The values are copied out before the buffer goes back to the engine
// that allocated it.
std::vector<float> Ma(CalcInterface& e, const std::vector<calc_bar_record>& bars) {
  e.InputData("600000", 1, 4, bars.data(), (short)bars.size(), 0, 0);
  const long ma = e.GetIndexNo(0, "MA");
  float* out[50] = {};
  out[0] = e.Allocfloat((short)bars.size());
  EXPECT_EQ(e.Calc(0, ma, out), 0);
  std::vector<float> v(out[0], out[0] + bars.size());
  e.Freefloat(out[0]);
  return v;
}

TEST(WorkerClone, SameFormulasOwnInputAndCallback) {
  CalcInterface main;
  tag_INDEXINFO* info = main.GetIndexInfo(0, main.GetIndexNo(0, "MA"));
  ASSERT_NE(info, nullptr);
  tag_INDEXPARAM p;
  std::memcpy(&p, &info->params[0], sizeof p);
  p.value[5] = 3;   // MA1 of 3 bars in the day slot
  std::memcpy(&info->params[0], &p, sizeof p);
  // Cloned after the parameter edit, so the comparison below also covers a value changed at run
  // time, not just the built-in defaults.
  auto clone = main.CloneForWorker(&FakeIO);
  const auto bars = Bars(40, 10);
  const auto want = Ma(main, bars);
  // Read between the two runs: the main engine's own run sets its input, so an earlier reading
  // would not isolate what the clone's run does.
  const auto a = main.GetData();
  EXPECT_EQ(Ma(*clone, bars), want);
  EXPECT_EQ(main.GetData(), a);   // the clone's input is its own
  // Its own callback: the main engine has none.
  EXPECT_EQ(clone->InputDataInfo("600000", 1, 4, (short)-1, 0, 0), 30);
  EXPECT_EQ(main.InputDataInfo("600000", 1, 4, (short)-1, 0, 0), 0);
  // The callback's 30 bars have replaced the 40 that Ma put in.
  EXPECT_EQ(clone->GetDataCount(), 30);
  // Records and notes are its own copies.
  EXPECT_NE(clone->GetIndexInfo(0, 0L), main.GetIndexInfo(0, 0L));
  EXPECT_STREQ(clone->GetIndexInfo(0, 0L)->name, main.GetIndexInfo(0, 0L)->name);
  // Several clones on threads at once give the same answer.
  std::vector<std::vector<float>> got(4);
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<CalcInterface>> clones;
  // All clones are made here before the first thread starts, so no copy is taken from the main
  // engine while a calculation runs.
  for (int t = 0; t < 4; ++t) clones.push_back(main.CloneForWorker());
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread touches just its own clone and its own slot of got, and bars is only read, so
      // no lock is needed; got is read after the joins.
      for (int k = 0; k < 20; ++k) got[(std::size_t)t] = Ma(*clones[(std::size_t)t], bars);
    });
  for (auto& th : threads) th.join();
  for (const auto& g : got) EXPECT_EQ(g, want);
}

TEST(WorkerClone, RefusesEditsAndWritesNoFile) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/zeltar_clone_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  {
    CalcInterface main;
    ASSERT_EQ(main.Init(dir.c_str(), (dir + "/").c_str(), "", ""), 1);
    auto clone = main.CloneForWorker();
    ZeltarFormula f;
    f.group = 1;
    f.name = "NEWONE";
    f.text = "C>O;";
    std::string err;
    EXPECT_EQ(clone->SetFormula(1, -1, f, &err), -1);
    EXPECT_EQ(clone->DeleteFormula(0, 0), 0);
    EXPECT_EQ(clone->RestoreBuiltins(-1), 0);
    EXPECT_EQ(clone->SaveFormulas(), 0);
    // Destroyed before the check, so that a file written by the clone's destructor would be
    // noticed too.
    clone.reset();
    EXPECT_FALSE(std::filesystem::exists(dir + "/zeltar.fml"));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
