// The benchmarks' market of day files: `files` securities (half Shenzhen,
// half Shanghai, SCREEN-style codes) of `bars` rising-dated day bars each,
// written into a fresh per-user folder, loaded into g_StockTable with the
// formula engine made. The file count can be set by an environment variable.
#pragma once
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "platform/core/path.h"
#include "tests/data/stock_table_fixture.h"

namespace bench {

struct DayFileMarket {
  std::unique_ptr<kvtest::MarketCacheDir> dir;
  std::unique_ptr<CStockTable> table;
  std::vector<std::int16_t> scope;
  std::vector<std::string> paths;
  // bars per file; filesVariable names the environment variable of the file count (default 5,000).
  DayFileMarket(int bars, const char* filesVariable) {
    int files = 5000;
    if (const char* e = std::getenv(filesVariable)) files = std::clamp(std::atoi(e), 1, 10000);
    dir = std::make_unique<kvtest::MarketCacheDir>();
    g_HomePath = dir->Dir() + "/";
    std::filesystem::create_directories(ResolvePath(g_HomePath + "vipdoc\\sz\\lday"));
    std::filesystem::create_directories(ResolvePath(g_HomePath + "vipdoc\\sh\\lday"));
    std::vector<security_record> sz, sh;
    sh.push_back(kvtest::MakeSecurity(1, "999999", "INDEX", 3000.f));
    std::vector<day_file_record> recs((std::size_t)bars);
    for (int i = 0; i < files; ++i) {
      const bool shanghai = i % 2 == 1;
      char code[8];
      std::snprintf(code, sizeof code, shanghai ? "60%04d" : "00%04d", i / 2 + (shanghai ? 0 : 1));
      for (int k = 0; k < bars; ++k) {
        day_file_record& r = recs[(std::size_t)k];
        r.date = 20200101 + k;   // the dates only need to rise
        r.close = 1000 + (int)std::lround(200 * std::sin(k * (0.1 + 0.003 * (i % 17)) + i));
        r.open = k ? recs[(std::size_t)k - 1].close : r.close;
        r.high = std::max(r.open, r.close) + 5;
        r.low = std::min(r.open, r.close) - 5;
        r.volume = 100000;
        r.amount = 1e6f;
      }
      const std::string p = shanghai ? "sh" : "sz";
      const std::string path = ResolvePath(g_HomePath + "vipdoc\\" + p + "\\lday\\" + p + code + ".day");
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(recs.data(), sizeof(day_file_record), recs.size(), f);
        std::fclose(f);
      }
      paths.push_back(path);
      (shanghai ? sh : sz).push_back(kvtest::MakeSecurity(shanghai ? 1 : 0, code, "S", recs.back().close / 100.f));
    }
    dir->WriteTnf(0, sz);
    dir->WriteTnf(1, sh);
    g_ListDate = 20240105;
    g_ServerDate = 0;
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    table->Load(1);
    for (int i = 0; i < files; ++i) {
      const std::string name = std::filesystem::path(paths[(std::size_t)i]).filename().string();
      scope.push_back((std::int16_t)table->FindIndex(name.substr(2, 6).c_str(), i % 2 == 1 ? 1 : 0));
    }
    CreateCalcEngine();
  }
  ~DayFileMarket() {
    // The engine is left to the process's end: at exit its destructor would
    // store the formula library after the text converters are gone.
    g_CalcInterface = nullptr;
    g_StockTable = nullptr;
    table.reset();
    dir.reset();
  }
};

// The processor time of the whole process (every thread, user and system)
// in milliseconds: next to the wall time it shows the work a run does
// whatever the load of the machine.
inline double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

}  // namespace bench
