// Opening a custom layout of nine units at 1280x800: the layout file read,
// the tree replayed, the nine units made by the factory and given their
// security and rectangle with their first data request (the units ask the
// protocol object, which is offline here: nothing leaves the process), and
// the first paint of the whole page. The baseline in this binary is the
// standard quote page building its nine-cell multi-stock page of intraday
// charts and painting it: the same number of units through the other host.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "common/draw_kit.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/grid_tabs.h"
#include "pages/com_view.h"
#include "pages/com_view2.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "tests/support/sample_market.h"
#include "units/panels/hq_unit.h"
#include "units/panels/tick_unit.h"
#include "units/zst/fjb_unit.h"
#include "units/zst/fsb_unit.h"
#include "units/zst/zst_unit.h"

namespace {

constexpr int kW = 1280, kH = 800;

const char* const kNine =
    "[DEAFULTGP]\r\nName=nine\r\nUnitNum=9\r\nGPSetCode_Code1=1_600000\r\n"
    "[STEP0]\r\nUnitType=ZST_UNIT\r\nUnitStyle=ZST_BIG\r\n"
    "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=66\r\nUnitType=ZST_UNIT\r\nUnitStyle=ZST_SMALL\r\n"
    "[STEP2]\r\nSplitWhich=1\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=HQ_UNIT\r\n"
    "[STEP3]\r\nSplitWhich=0\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=TICK_UNIT\r\nUnitStyle=TICK_SMALL\r\n"
    "[STEP4]\r\nSplitWhich=3\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=FJB_UNIT\r\nUnitStyle=FJB_SMALL\r\n"
    "[STEP5]\r\nSplitWhich=1\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=FSB_UNIT\r\nUnitStyle=FSB_SMALL\r\n"
    "[STEP6]\r\nSplitWhich=5\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=TICK_UNIT\r\nUnitStyle=TICK_BIG\r\n"
    "[STEP7]\r\nSplitWhich=2\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=FSB_UNIT\r\nUnitStyle=FSB_BIG\r\n"
    "[STEP8]\r\nSplitWhich=7\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=FJB_UNIT\r\nUnitStyle=FJB_BIG\r\n";

struct Fixture {
  std::unique_ptr<kvtest::SampleMarket> market;
  std::string dir;
  Fixture() {
    static int argc = 1;
    static char name[] = "layout_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    g_DrawKit.CreateSchemeObjects();
    market = std::make_unique<kvtest::SampleMarket>(200);
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivw-layout-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) dir = tmpl + "/";
    g_PrivatePath = dir;
    std::filesystem::create_directories(dir + "pad");
    std::ofstream(dir + "pad/nine.sp", std::ios::binary) << kNine;
    LoadPadPages();
    g_Online = 0;
    g_CurrentCode = "600000";
    g_CurrentMarket = 1;
    g_MultiNum = g_MultiNumSetting = 9;
    RegisterZstUnits();
    RegisterUnitCreator(HQ_UNIT, CreateHqUnit);
    RegisterUnitCreator(TICK_UNIT, CreateTickUnit);
    RegisterUnitCreator(FJB_UNIT, CreateFjbUnit);
    RegisterUnitCreator(FSB_UNIT, CreateFsbUnit);
  }
  ~Fixture() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_OpenNineUnitLayout(benchmark::State& state) {
  F();
  const int n = FindPadPage("nine");
  int units = 0;
  for (auto _ : state) {
    auto view = std::make_unique<CComView2>();
    view->resize(kW, kH);
    view->Create("定制版面", WS_CHILD, RECT{0, 0, kW, kH}, nullptr, 1);
    view->OnInitialUpdate();
    view->SwitchLayout(n, 1);
    QImage img = view->grab().toImage();
    benchmark::DoNotOptimize(img.pixel(kW / 2, kH / 2));
    units = view->table.unitCount;
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
  state.counters["units"] = units;
}
BENCHMARK(BM_OpenNineUnitLayout)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BaselineNineCellStandardPage(benchmark::State& state) {
  F();
  int units = 0;
  for (auto _ : state) {
    auto view = std::make_unique<CComView>();
    view->resize(kW, kH);
    view->Create("组合图", WS_CHILD, RECT{0, 0, kW, kH}, nullptr, 1);
    view->OnInitialUpdate();
    view->FillMultiStocks();
    view->SetPageCode(PAGE_MULTI_INTRADAY, 0, 0);
    view->BuildPage(0);
    QImage img = view->grab().toImage();
    benchmark::DoNotOptimize(img.pixel(kW / 2, kH / 2));
    units = view->table.unitCount;
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
  state.counters["units"] = units;
}
BENCHMARK(BM_BaselineNineCellStandardPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
