// Reading the sector-index configuration and the industry list: files
// without line feeds (read in 254-character pieces) beside the baseline of
// the same entries in ordinary lines; both grow linearly with the size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/industry_table.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  static const std::string dir = [] {
    std::string d = (fs::temp_directory_path() / ("kivw-bench-ind-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(d + "hq_cache");
    return d;
  }();
  return dir;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

// bytes of kivindex.cfg and incon.dat: without line feeds, or (lines set)
// the same entries in lines of 254 characters, as many pieces as lines.
void MakeFiles(std::size_t bytes, bool lines) {
  std::string cfg, incon = "#ZJHHY\n";
  auto line = [lines](std::string text) {
    text.resize(253, ' ');
    return text + (lines ? '\n' : ' ');
  };
  const std::string cfgLine = line("Idx|880301|1|12|x|3"), inconLine = line("A01|Farming");
  while (cfg.size() < bytes) cfg += cfgLine;
  while (incon.size() < bytes) incon += inconLine;
  Write(Folder() + "hq_cache/kivindex.cfg", cfg);
  Write(Folder() + "incon.dat", incon);
}

void Load(benchmark::State& state, bool lines) {
  const std::size_t bytes = (std::size_t)state.range(0);
  MakeFiles(bytes, lines);
  for (auto _ : state) {
    CIndustryTable t(Folder(), Folder());
    t.Load();
    benchmark::DoNotOptimize(t.GetIndexCfgCount());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes * 2);
  state.SetComplexityN((int64_t)bytes);
}

void BM_LoadWithoutLineFeeds(benchmark::State& state) { Load(state, false); }
BENCHMARK(BM_LoadWithoutLineFeeds)->RangeMultiplier(4)->Range(256 << 10, 4 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Baseline: the same entries in ordinary lines.
void BM_LoadBaselineLines(benchmark::State& state) { Load(state, true); }
BENCHMARK(BM_LoadBaselineLines)->RangeMultiplier(4)->Range(256 << 10, 4 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
