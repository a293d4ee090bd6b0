// The pages snap renders: the standard quote page in its forms and the
// analysis chart with its volume and MACD windows.
#include "tools/snap/snap_pages.h"

#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "pages/page_services.h"
#include "platform/core/path.h"
#include "platform/gui/dc.h"
#include "shell/services/look_settings.h"
#include "shell/services/shell_state.h"
#include "tools/quote-sim/sim_day.h"
#include "units/fxt/fxt_unit.h"

namespace {

// The analysis chart reads the local history: the simulator's day bars of the
// shown security go into its day file once, the chart unit and the formula
// engine are set up.
void PrepareCharts() {
  static bool done = false;
  if (done) return;
  done = true;
  g_Online = 0;
  if (g_HomePath.empty()) g_HomePath = g_PrivatePath;
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  for (const SimSecurity& sec : sim.List(1)) {
      if (sec.code != g_CurrentCode) continue;
      std::vector<day_file_record> days;
      for (const SimBar& b : model.DayBars(sec)) {
        day_file_record r{};
        r.date = b.date;
        r.open = b.open;
        r.high = b.high;
        r.low = b.low;
        r.close = b.close;
        r.volume = (std::int32_t)b.volume;
        r.amount = (float)b.amount;
        days.push_back(r);
      }
      const std::string path = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh" + sec.code + ".day");
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
    }
  RegisterFxtUnit();
}

// The formula engine for the time of one page (the charts' indicators).
struct EngineScope {
  EngineScope() { CreateCalcEngine(); }
  ~EngineScope() { DeleteCalcEngine(); }
};

// The analysis chart alone: candles with MA, VOL and MACD.
QImage AnalysisChart(int width, int height) {
  g_CurrentCode = "600000";
  if (g_StockTable && g_StockTable->FindIndex("600000", 1) < 0) {
    if (security_record* s = g_StockTable->GetStock(1, 0)) g_CurrentCode = s->code;
  }
  PrepareCharts();
  EngineScope engine;
  unit_create_info info;
  info.unitType = FXT_UNIT;
  CFxtUnit chart(&info);
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(width, height));
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(g_StockTable ? g_StockTable->FindIndex(g_CurrentCode.c_str(), 1) : -1), 0);
  chart.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, width, height);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    chart.ProcessMsg(WM_PAINT, 0, 0);
  }
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

// The standard quote page of the first Shanghai share with a page code.
QImage ComPage(int code, int width, int height, int multiPeriod) {
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  if (g_StockTable && g_StockTable->FindIndex("600000", 1) < 0) {
    if (security_record* s = g_StockTable->GetStock(1, 0)) g_CurrentCode = s->code;
  }
  PrepareCharts();
  EngineScope engine;
  auto view = std::make_unique<CComView>();
  view->resize(width, height);
  view->Create("组合图", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->multiPeriod = multiPeriod;
  view->OnInitialUpdate();
  if (PageModeOf(code) == PAGE_MULTI_INTRADAY || PageModeOf(code) == PAGE_MULTI_ANALYSIS) {
    g_MultiNum = g_MultiNumSetting;
    view->FillMultiStocks();
  }
  view->SetPageCode(code, 0, 0);
  view->BuildPage(0);
  view->Invalidate();
  view->UpdateWindow();
  return view->grab().toImage();
}

// The quote grid page over 深沪Ａ股 (list type 6), sorted by 涨幅% when sorted.
QImage GridPage(int width, int height, int sorted) {
  // The list colours of the dark scheme: background, line, -, captions, sort
  // arrow, rise, fall, level, code and name, volume, amount.
  const COLORREF list[11] = {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0),   RGB(255, 60, 60),   RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0),   RGB(255, 255, 0),   RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  auto view = std::make_unique<CHqgridView>();
  view->resize(width, height);
  view->Create("行情报价", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->Grid()->SwitchList(-1, 6, sorted, 14, 1);
  if (sorted) view->Grid()->SortLocalRows();
  view->Grid()->m_PaintState = 2;
  view->Grid()->m_DrawMode = 2;
  view->Invalidate();
  view->UpdateWindow();
  return view->grab().toImage();
}

}  // namespace

const std::vector<snap_page>& SnapPages() {
  static const std::vector<snap_page> pages = {
      {"grid", "quote grid: 深沪Ａ股 in the main column set", [](int w, int h) { return GridPage(w, h, 0); }},
      {"grid-sorted", "quote grid: 深沪Ａ股 sorted by 涨幅% descending", [](int w, int h) { return GridPage(w, h, 1); }},
      {"fxt-analysis", "analysis chart: day candles with MA, the VOL and MACD windows",
       [](int w, int h) { return AnalysisChart(w, h); }},
      {"com-analysis", "standard quote page: analysis chart, quote panel and trade list",
       [](int w, int h) { return ComPage(0x20101, w, h, 0); }},
      {"com-intraday", "standard quote page: intraday chart with the index chart panel",
       [](int w, int h) { return ComPage(0x10601, w, h, 0); }},
      {"com-ticks", "standard quote page: the trade list over the whole page",
       [](int w, int h) { return ComPage(0x30000, w, h, 0); }},
      {"com-multi", "standard quote page: nine intraday charts of consecutive securities",
       [](int w, int h) { return ComPage(0x70000, w, h, 0); }},
      {"com-periods", "standard quote page: one security in six periods",
       [](int w, int h) { return ComPage(0x80000, w, h, 1); }},
  };
  return pages;
}
