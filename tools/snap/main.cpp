// snap: renders pages of a fixture market into PNG files.
//   snap [[--out] DIR] [--size WxH] [--seed N] [--page NAME]... [--list] [--check] [--shard K/N]
// Everything is offscreen and deterministic: the simulator's market from the
// seed, a fixed clock, the dark standard scheme. --check fails when a page
// came out empty or of one colour.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/gui/web_view.h"
#include "platform/core/msgbox.h"
#include "tools/snap/snap_market.h"
#include "tools/snap/snap_pages.h"
#include "units/zst/zst_unit.h"

namespace {

bool OneColour(const QImage& img) {
  if (img.isNull()) return true;
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != first) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "snap";
  int width = 1280, height = 800;
  unsigned seed = 20240105;
  bool list = false, check = false, outGiven = false;
  int shard = 1, shards = 1;
  std::set<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) out = argv[++i], outGiven = true;
    else if (a == "--size" && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    else if (a == "--seed" && i + 1 < argc) seed = (unsigned)std::strtoul(argv[++i], nullptr, 10);
    else if (a == "--page" && i + 1 < argc) only.insert(argv[++i]);
    else if (a == "--list") list = true;
    else if (a == "--check") check = true;
    else if (a == "--shard" && i + 1 < argc) {
      // Every N-th page from the K-th: the test run draws the pages in parts side by side.
      if (std::sscanf(argv[++i], "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 1 || shard > shards) {
        std::fprintf(stderr, "snap: --shard wants K/N with 1 <= K <= N\n");
        return 2;
      }
    }
    else if (!a.empty() && a[0] != '-' && !outGiven) { out = a; outGiven = true; }
    else {
      std::fprintf(stderr, "usage: snap [[--out] DIR] [--size WxH] [--seed N] [--page NAME]... [--list] [--check] [--shard K/N]\n");
      return 2;
    }
  }
  if (list) {
    for (const snap_page& p : SnapPages()) std::printf("%-16s %s\n", p.name.c_str(), p.about.c_str());
    return 0;
  }
  if (width < 200 || height < 150 || width > 8000 || height > 8000) {
    std::fprintf(stderr, "snap: size out of range\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  PrepareWebEngine();
  QApplication app(argc, argv);
  SetMessageBoxBackend([](const std::string& text, const std::string&, UINT type) {
    std::fprintf(stderr, "snap: message: %s\n", text.c_str());
    return DefaultMessageBoxResult(type);
  });
  InstallSnapClock();
  InstallSnapScheme();
  RegisterZstUnits();
  SnapMarket market;
  if (!market.Build(seed, 60, 60)) {
    std::fprintf(stderr, "snap: the fixture market did not load\n");
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  int failed = 0, written = 0;
  int index = 0;
  for (const snap_page& p : SnapPages()) {
    if (index++ % shards != shard - 1) continue;
    if (!only.empty() && !only.count(p.name)) continue;
    const QImage img = p.render(width, height);
    const std::string file = out + "/" + p.name + ".png";
    if (img.isNull() || !img.save(QString::fromStdString(file), "PNG")) {
      std::fprintf(stderr, "snap: %s not written\n", file.c_str());
      ++failed;
      continue;
    }
    ++written;
    if (check && OneColour(img)) {
      std::fprintf(stderr, "snap: %s is of one colour\n", p.name.c_str());
      ++failed;
    }
    std::printf("%s\n", file.c_str());
  }
  if (written == 0) ++failed;
  return failed ? 1 : 0;
}
