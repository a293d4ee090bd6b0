// quote-sim: a quote master server with synthetic data on 127.0.0.1.
//   quote-sim [--port N] [--port-file F] [--seed S] [--date YYYYMMDD]
//             [--count N] [--list-chunk N] [--compress-above N] [--options BITS]
// --port 0 (the default) lets the system pick a port; the port is printed on
// standard output and, with --port-file, written to that file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/quote-sim/quote_sim.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  SimOptions o;
  std::string portFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto num = [&](int* out) {
      if (!v) return false;
      *out = std::atoi(v);
      ++i;
      return true;
    };
    int n = 0;
    if (a == "--port" && num(&o.port)) continue;
    if (a == "--port-file" && v) { portFile = v; ++i; continue; }
    if (a == "--seed" && num(&n)) { o.seed = (std::uint32_t)n; continue; }
    if (a == "--date" && num(&o.date)) continue;
    if (a == "--count" && num(&n)) { o.szCount = o.shCount = n < 100 ? 100 : n; continue; }
    if (a == "--list-chunk" && num(&o.listChunk)) continue;
    if (a == "--compress-above" && num(&n)) { o.compressAbove = (std::size_t)(n < 0 ? 0 : n); continue; }
    if (a == "--options" && num(&n)) { o.optionBits = (unsigned char)n; continue; }
    std::fprintf(stderr, "usage: quote-sim [--port N] [--port-file F] [--seed S] [--date YYYYMMDD] [--count N]\n"
                         "                 [--list-chunk N] [--compress-above N] [--options BITS]\n");
    return 2;
  }
  CQuoteSim sim(o);
  if (!sim.Start()) {
    std::fprintf(stderr, "quote-sim: cannot listen on port %d\n", o.port);
    return 1;
  }
  std::printf("%d\n", sim.Port());
  std::fflush(stdout);
  if (!portFile.empty()) {
    const std::string tmp = portFile + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
      std::fprintf(f, "%d\n", sim.Port());
      std::fclose(f);
      std::rename(tmp.c_str(), portFile.c_str());
    }
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) pause();
  sim.Stop();
  return 0;
}
