// The pages snap renders: the standard quote page in its forms and the
// analysis chart with its volume and MACD windows.
#include "tools/snap/snap_pages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "controls/switch_ex.h"
#include "platform/gui/menu_track.h"
#include "platform/gui/ui_dispatcher.h"
#include "net/group_config.h"
#include "platform/core/file_util.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/sim_pages.h"
#include "tools/snap/snap_market.h"
#include "pages/com_view.h"
#include "pages/com_view2.h"
#include "data/grid_tabs.h"
#include "platform/core/path.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tools/quote-sim/sim_day.h"
#include "units/fxt/fxt_interact.h"
#include "units/fxt/fxt_unit.h"
#include "data/draw_line_store.h"
#include "units/panels/cb_unit.h"
#include "units/panels/cdp_unit.h"
#include "units/panels/hq10_unit.h"
#include "units/panels/hq_unit.h"
#include "units/panels/queue_unit.h"
#include "units/panels/rank_units.h"
#include "units/panels/seat_unit.h"
#include "units/panels/panel_settings.h"
#include "units/panels/premium_tick_units.h"
#include "units/panels/tick_unit.h"
#include "units/panels/tv_unit.h"
#include "units/panels/web_unit.h"
#include "platform/gui/web_view.h"
#include "units/zst/fjb_unit.h"
#include "units/zst/fsb_unit.h"
#include "units/zst/klist_unit.h"
#include "units/zst/mmp_unit.h"
#include "units/zst/zst_unit.h"

// snap_interval.cpp
QImage IntervalStatsPage(int width, int height, int tab);
QImage HistoryDayPage(int width, int height, int tab);
QImage LightningPage(int width, int height, int kind);
QImage Tick2Page(int width, int height, int kind);
QImage WtfbPage(int width, int height);
QImage TickstatPage(int width, int height, int kind);
QImage SectorPage(int width, int height, int colours);
// snap_ahgrid.cpp
QImage AhGridPage(int width, int height);
QImage LocalInstrumentPage(int width, int height);
QImage StockBlocksPage(int width, int height);
QImage BatchOperatePage(int width, int height);
// snap_marks.cpp
QImage MarkManagePage(int width, int height);
QImage GannSquarePage(int width, int height, int layout);
QImage ZstMinesPage(int width, int height);
QImage NuvikRatingPage(int tab);
QImage NuvikPopupPage(bool web);
// snap_infomods.cpp
QImage MulinfoLayoutPage(int width, int height, int showText);
QImage RmreportLayoutPage(int width, int height, int kind);
// snap_systest.cpp
QImage SysTestPage(int what);
// snap_indtest.cpp
QImage IndexTestPage(int what);
// snap_premium.cpp
QImage Hq10Page(int width, int height, int style);
QImage QueuePage(int width, int height);
QImage RankPage(int width, int height, int type);
QImage WithPremiumData(const std::function<QImage()>& render);
QImage SeatPage(int width, int height, int names);
// snap_rankings.cpp
QImage CompRankPage(int width, int height, int mode);
// snap_warrant.cpp
QImage WarrantBookPage(int width, int height);
QImage IndustryRankingPage(int width, int height);
QImage RadarPage(int width, int height);
QImage TrajectoryPage(int width, int height, int type);
// snap_bigorder.cpp
QImage BigOrderPanelPage(int width, int height);
QImage MonitorWindowPage(int width, int height);
QImage OnlineCountPage(int width, int height);
QImage AboutPage(int width, int height);
QImage TipPage(int width, int height);
QImage OrderPromptPage(int width, int height);
QImage ColorOptionsPage(int width, int height);
QImage RefreshHqPage(int width, int height);
QImage ResearchLookupPage(int width, int height);
QImage InvestPathPage(int width, int height);
QImage UpgradeNoticePage(int width, int height);
QImage ShortcutOptionsPage(int width, int height);
QImage NewVersionPage(int width, int height);
QImage InfoTreePage(int width, int height);
QImage ChartToolBarPage(int width, int height, int set);
QImage SystemStatusPage(int width, int height);
QImage TopFuncPage(int width, int height);
QImage ScrollBarPage(int width, int height);
QImage HistoryReportPage(int width, int height, int sortColumn);
QImage StrengthReportPage(int width, int height);
QImage PrintedReportPage(int width, int height);
QImage FundGridPage(int width, int height, int kind);
QImage FundHoldingsPage(int width, int height);
QImage HotSectorReportPage(int width, int height, int kind, int interval, int byRising);
QImage IntervalReportPage(int width, int height, int kind);
QImage ChartIntervalStatPage(int width, int height);
QImage XmlGridPage(int width, int height);
QImage XmlGridBadFilePage(int width, int height);

namespace {

// The analysis chart reads the local history: the simulator's day bars of the
// shown security go into its day file once, the chart unit and the formula
// engine are set up.
// The simulator's day bars of the Shanghai securities that want takes into
// their day files; the paths of the files written.
std::vector<std::string> WriteDayFiles(const std::function<bool(const std::string& code)>& want) {
  // The predicate picks securities by code, and a path is returned for each file attempted, so a
  // caller can delete them again. g_HomePath must be set before the call; PrepareCharts does that.
  std::vector<std::string> written;
  // PriceVolumePage and BidAskPage build their simulators from the same seed and counts. Changing
  // them here alone would give the day bars other securities or prices than the trades drawn on
  // those pages.
  SimMarket sim(20240105, 60, 60);
  // The last argument is the minute of the day: 10 * 60 + 30 = 630, which is 10:30, the time of
  // the fixed snapshot clock.
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  // The list asked for is that of market 1 alone. A predicate that accepts a Shenzhen code still
  // gets no file for it.
  for (const SimSecurity& sec : sim.List(1)) {
    if (!want(sec.code)) continue;
    std::vector<day_file_record> days;
    for (const SimBar& b : model.DayBars(sec)) {
      // The record starts zeroed, so fields that are not set below reach the file as zeros and not
      // as stray bytes, and two runs write the same file.
      day_file_record r{};
      r.date = b.date;
      r.open = b.open;
      r.high = b.high;
      r.low = b.low;
      r.close = b.close;
      // The day file stores the volume in 32 bits and the amount as a float, so both simulator
      // values are narrowed here.
      r.volume = (std::int32_t)b.volume;
      r.amount = (float)b.amount;
      days.push_back(r);
    }
    const std::string path = ResolvePath(g_HomePath + "vipdoc\\sh\\lday\\sh" + sec.code + ".day");
    std::error_code ec;
    // The overload with an error code does not throw. When the folder cannot be made, the open
    // below fails as well and the stream writes nothing, still without an exception.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a chart reads it. Truncation replaces the bars of an earlier run
    // instead of appending to them.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(days.data()), (std::streamsize)(days.size() * sizeof(day_file_record)));
    written.push_back(path);
  }
  return written;
}

// Does its work on the first call only, whichever page makes it. AnalysisChart and ComPage
// therefore choose g_CurrentCode before they call it: the code current at that moment is the one
// whose day file gets written, and a later change of code adds no file.
void PrepareCharts() {
  static bool done = false;
  if (done) return;
  done = true;
  // With the program marked offline the units answer from local files and caches, which is where
  // the fixture's data lies.
  g_Online = 0;
  // An empty program folder falls back to the per-user folder. This has to come before
  // WriteDayFiles, which builds its paths from g_HomePath.
  if (g_HomePath.empty()) g_HomePath = g_PrivatePath;
  // The shown security, and the Shanghai index for the overlay page.
  WriteDayFiles([](const std::string& code) { return code == g_CurrentCode || code == "999999"; });
  // Pages that are built from a page code or a layout text make their units by type, as in
  // UnitType=HQ_UNIT, and need a creator registered for it. The functions below that draw a single
  // unit construct its class directly and do not depend on this list.
  RegisterFxtUnit();
  RegisterUnitCreator(HQ_UNIT, CreateHqUnit);
  RegisterUnitCreator(LOWHQ_UNIT, CreateLowHqUnit);
  RegisterUnitCreator(CDP_UNIT, CreateCdpUnit);
  RegisterUnitCreator(TICK_UNIT, CreateTickUnit);
  RegisterUnitCreator(FJB_UNIT, CreateFjbUnit);
  RegisterUnitCreator(FSB_UNIT, CreateFsbUnit);
  RegisterUnitCreator(KLIST_UNIT, CreateKlistUnit);
  RegisterUnitCreator(MMP_UNIT, CreateMmpUnit);
  RegisterPremiumTickUnits();
  RegisterUnitCreator(HQ10_UNIT, CreateHq10Unit);
  RegisterUnitCreator(QUEUE_UNIT, CreateQueueUnit);
  RegisterUnitCreator(SCANCEL_UNIT, CreateScancelUnit);
  RegisterUnitCreator(TCANCEL_UNIT, CreateTcancelUnit);
  RegisterUnitCreator(WTRANK_UNIT, CreateWtrankUnit);
  RegisterUnitCreator(SEAT_UNIT, CreateSeatUnit);
  RegisterUnitCreator(CB_UNIT, CreateCbUnit);
  RegisterWebUnit();
  RegisterUnitCreator(TV_UNIT, CreateTvUnit);
  // Needed by the layout-grid page, whose text asks for an HQGRID_UNIT above the intraday chart.
  RegisterUnitCreator(HQGRID_UNIT, CreateHqgridUnit);
}

// The formula engine for the time of one page (the charts' indicators).
struct EngineScope {
  // The engine is global, and this object only brackets its life. Declare it before the chart or
  // view that calculates with it: locals are destroyed in reverse order, so the chart is gone
  // before the engine is deleted.
  EngineScope() { CreateCalcEngine(); }
  ~EngineScope() { DeleteCalcEngine(); }
};

// The analysis chart alone: candles with MA, VOL and MACD; setup (may be
// empty) changes the chart before it paints.
QImage AnalysisChart(int width, int height, const std::function<void(CFxtUnit&)>& setup = {}) {
  // The page does not keep the code that was current before. Pages drawn later set their own or go
  // on with this one.
  g_CurrentCode = "600000";
  if (g_StockTable && g_StockTable->FindIndex("600000", 1) < 0) {
    // A table without 600000 gives the first security of market 1 instead. If that market is empty
    // too, the code stays 600000 and the lookup below finds nothing.
    if (security_record* s = g_StockTable->GetStock(1, 0)) g_CurrentCode = s->code;
  }
  PrepareCharts();
  // Comes before the chart so that it outlives it, and stays alive through setup, which may add
  // formulas to the engine.
  EngineScope engine;
  unit_create_info info;
  info.unitType = FXT_UNIT;
  CFxtUnit chart(&info);
  // The order of the messages matters: the size first, then the security, then the request that
  // loads the bars. A setup callback relies on the bars being there, since it reads BarCount and
  // Bars.
  chart.ProcessMsg(WM_SIZE, 0, MAKELPARAM(width, height));
  // Without a table the security number is -1, which stands for no security.
  chart.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(g_StockTable ? g_StockTable->FindIndex(g_CurrentCode.c_str(), 1) : -1), 0);
  chart.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  // Runs between the load and the paint, so what it changes (bar count, window formulas, overlays,
  // marks) shows in the one paint that follows.
  if (setup) setup(chart);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, width, height);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    // While the scope lives, the unit's WM_PAINT draws into this memory DC instead of a window. It
    // ends with the block, before the bitmap is read.
    CUnitPaintScope scope(&dc);
    chart.ProcessMsg(WM_PAINT, 0, 0);
  }
  // The deep copy gives the returned image its own pixels, since the bitmap goes away when the
  // function returns.
  QImage img = bmp.GetImage().copy();
  // The bitmap is taken out of the DC while both still exist. Locals die in reverse order, so bmp
  // would otherwise be destroyed while still selected.
  dc.SelectObject(old);
  return img;
}

// User-drawn lines over the candles: a segment, a ray, a channel, the golden
// section, a Gann fan, an arc, a rectangle, a text note and the two marks.
QImage DrawnLinesChart(int width, int height) {
  // The store of drawn lines is global. It is emptied before the page, so no other lines show, and
  // again at the end, so these ten do not appear on later charts.
  g_DrawLineStore.SetLines(nullptr, 0);
  QImage img = AnalysisChart(width, height, [](CFxtUnit& c) {
    c.m_wantedBars = 90;
    const int n = c.BarCount();
    // The oldest anchor below lies 80 bars before the end, at b[n - 80]. With fewer bars that
    // index would be negative, so the chart is then drawn without lines.
    if (n < 80 || !c.security) return;
    const bar_record* b = c.Bars();
    // k1, k2 and k3 count bars back from the end, with 1 as the newest: of 200 bars, k = 80 is
    // b[120]. k3 = 0 means no third point, and colour 0 means the tool's own style, so black
    // cannot be asked for here.
    auto add = [&](int tool, int k1, float v1, int k2, float v2, int k3 = 0, float v3 = 0, COLORREF colour = 0) {
      draw_line_record r;
      std::memset(&r, 0, sizeof r);
      r.tool = tool;
      // A line is stored with its market, code, window name and period. They are taken from the
      // chart itself, so that the chart finds the lines to be its own when it paints.
      r.market = (uint8_t)c.security->market;
      SetDrawLineCode(&r, c.security->code);
      SetDrawLinePane(&r, "STANDK");
      r.period = (int16_t)c.m_period;
      // Anchors are kept as bar dates and not as indexes, so a line stays on its bars when the
      // number of loaded bars changes.
      r.time1 = b[n - k1].date;
      r.value1 = v1;
      // The text note has one anchor and is added with k2 = 0. Without this test b[n - 0] would
      // read one bar past the end of the array.
      if (tool != 4118) {
        r.time2 = b[n - k2].date;
        r.value2 = v2;
        r.time3[0] = k3 ? b[n - k3].date : 0;
        r.value3[0] = v3;
      }
      // The style flag has to be set along with the colour and the pen width; the calls that pass
      // no colour leave all three at zero.
      if (colour) {
        r.own_style = 1;
        r.colour = colour;
        r.pen_width = 2;
      }
      // The text and its yellow colour belong to the note alone. The other tools leave these
      // fields zero from the memset.
      if (tool == 4118) {
        SetDrawLineText(&r, "突破颈线");
        r.text_own_colour = 1;
        r.text_colour = RGB(255, 255, 0);
        r.text_size = 10;
      }
      // Adding a record passes its address, so r is filled completely before this call and is not
      // touched afterwards.
      g_DrawLineStore.AddLine(&r);
    };
    auto low = [&](int k) { return b[n - k].low; };
    auto high = [&](int k) { return b[n - k].high; };
    // From the low of 80 bars ago to the high of 50 bars ago: the line runs across 30 bars with
    // both ends on the candles themselves.
    add(4106, 80, low(80), 50, high(50), 0, 0, RGB(255, 128, 0));
    add(4130, 60, low(60), 40, low(40));
    // The one call with a third point: two lows, 75 and 45 bars back, give the base, and the high
    // of 60 bars ago gives the distance of the parallel line.
    add(4124, 75, low(75), 45, low(45), 60, high(60), RGB(0, 200, 255));
    add(4108, 70, low(70), 30, high(30));
    add(4117, 40, low(40), 20, high(20), 0, 0, RGB(200, 0, 200));
    add(4120, 30, low(30), 15, high(15));
    // The corners are moved 2% beyond the candles: a high of 10.00 becomes 10.20 and a low of 9.00
    // becomes 8.82, so the outline stays clear of the bars at its corners.
    add(4119, 25, high(25) * 1.02f, 10, low(10) * 0.98f, 0, 0, RGB(0, 255, 0));
    add(4118, 55, high(55) * 1.03f, 0, 0);
    // The two marks sit on a single bar, so the second point repeats the first bar and has the
    // value 0. Their price is shifted 1%, below the low here and above the high in the next call.
    add(4122, 12, low(12) * 0.99f, 12, 0);
    add(4123, 5, high(5) * 1.01f, 5, 0);
  });
  g_DrawLineStore.SetLines(nullptr, 0);
  return img;
}

// The analysis chart in one bar style (0..4; solid 1 fills the rising candles).
QImage BarStyleChart(int width, int height, int style, int solid) {
  // Bar style and solid candles are global settings of the user. Both are kept, changed for the
  // one chart and put back, so the charts after it look as before.
  const int oldStyle = g_BarStyle, oldSolid = g_SolidUpCandles;
  g_BarStyle = style;
  g_SolidUpCandles = solid;
  // The chart is created, painted and destroyed within this call, while the two globals hold the
  // values of the page.
  QImage img = AnalysisChart(width, height, [](CFxtUnit& c) { c.m_wantedBars = 90; });
  g_BarStyle = oldStyle;
  g_SolidUpCandles = oldSolid;
  return img;
}

// The drawing functions of the formula language: SAR dots over the candles,
// stick lines and icons in the second window, a band in the third.
QImage DrawingFunctionsChart(int width, int height) {
  return AnalysisChart(width, height, [](CFxtUnit& c) {
    c.m_wantedBars = 90;
    // The callback runs while AnalysisChart's engine is alive, so the pointer is normally set.
    // Without an engine the chart keeps its standard windows.
    if (!g_CalcInterface) return;
    // A negative number means the engine knows no such index; the main window then keeps the
    // formulas it had.
    const long sar = g_CalcInterface->GetIndexNo(0, "SAR");
    if (sar >= 0) c.SetWindowFormula(0, (int)sar, FXT_KIND_INDEX, 1);
    // Gives a formula text to the engine and shows it in a window. The number -1 names no existing
    // formula, and the number that comes back is what the window is set to. A negative result
    // leaves the window unchanged, and the error text is not reported.
    auto add = [&](int window, const char* name, const char* text) {
      ZeltarFormula f;
      f.name = name;
      f.text = text;
      std::string err;
      const long n = g_CalcInterface->SetFormula(0, -1, f, &err);
      if (n >= 0) c.SetWindowFormula(window, (int)n, FXT_KIND_INDEX, 1);
    };
    // Rising bars (C>O) get red sticks and the others cyan ones. Icon 1 stands 1% under the low
    // where the 5-bar average crosses above the 10-bar one, and icon 11 stands 1% over the high
    // where it crosses back below.
    add(1, "SNAPSTICK",
        "STICKLINE(C>O,C,O,0.6,0),COLORRED;STICKLINE(C<=O,C,O,0.6,-1),COLORCYAN;"
        "DRAWICON(CROSS(MA(C,5),MA(C,10)),L*0.99,1);DRAWICON(CROSS(MA(C,10),MA(C,5)),H*1.01,11);");
    // The band fills the space between the 5-bar and the 20-bar average, its colour telling which
    // of them is on top. Both averages are also plotted as lines, so the edges of the band can be
    // seen.
    add(2, "SNAPBAND", "DRAWBAND(MA(C,5),COLORRED,MA(C,20),COLORGREEN);M5:MA(C,5);M20:MA(C,20);");
  });
}

// The Shanghai index laid over the candles on the percent axis, with marks of
// capital changes and information mines and the tip over a mine.
QImage OverlayChart(int width, int height) {
  QImage img = AnalysisChart(width, height, [](CFxtUnit& c) {
    c.m_wantedBars = 90;
    // Without the index in the table the overlay and the percent axis are skipped together; the
    // marks below are still added.
    if (security_record* idx = g_StockTable ? g_StockTable->FindStock("999999", 1) : nullptr) {
      // The adding state is held around this one call and cleared at once, so the axis message
      // that follows meets the chart in its normal state.
      c.m_adding = 1;
      c.AddOverlaySlot(idx);
      c.m_adding = 0;
      c.ProcessMsg(UM_FXT_SET_AXIS_MODE, 3, 0);
    }
    const int n = c.BarCount();
    // The marks below reach back to bar n - 39, and sixty bars cover that with room to spare.
    if (n < 60) return;
    static const char* const kTitles[] = {"公司发布年度业绩预告", "董事会决议公告", "股东大会通知"};
    for (int k = 0; k < 3; ++k) {
      ext_info_title t{};
      t.kind = 2;
      // The titles are dated by bars 17 apart: n - 5, n - 22 and n - 39. Taking the date from a
      // bar guarantees that each title has a candle to stand on.
      t.date = c.Bars()[n - 5 - 17 * k].date;
      // One byte less than the field is copied, and the record was zeroed, so a long title is cut
      // but still ends with a zero.
      std::strncpy(t.text, Utf8ToGbk(kTitles[k]).c_str(), sizeof t.text - 1);
      c.m_mineTitles.push_back(t);
      if (k == 0) c.m_mineTitles.push_back(t);   // two titles on the newest mark
    }
    // The marks are derived from the titles, so they are built after the last title has been
    // added.
    c.BuildMineMarks();
    // Looks for the capital-change formula among the slots of the main window and raises its first
    // output on one bar, 30 from the end. A slot whose output array is missing is passed over,
    // which avoids writing through a null pointer.
    for (int s = 0; s < c.Window(0).slotCount; ++s)
      if (formula_instance* f = c.Window(0).slot[s]; f->kind == FXT_KIND_GBBQ && f->outputs[0]) f->outputs[0][n - 30] = 1;
  });
  // The chart remembers its overlay for the charts after it: the next pages
  // start without it.
  g_FxtOverlays = fxt_overlay_settings{};
  return img;
}

// Special chart `number` in the volume window, the main-chart mode in window 0.
QImage SpecialChartPage(int width, int height, int number) {
  // AnalysisChart does the whole drawing; the number chooses the special chart that replaces the
  // volume in window 1, while window 0 keeps its candles.
  return AnalysisChart(width, height, [number](CFxtUnit& c) {
    // Number 5, the 四度空间 chart, gets 60 bars and the others 90, which leaves more width for each
    // of its bars.
    c.m_wantedBars = number == 5 ? 60 : 90;
    c.SetWindowFormula(1, number, FXT_KIND_SPECIAL, 1);
    // These ratios are changed after the chart got its size, so the layout may already be
    // computed. The dirty flag makes the chart compute it again with the new values.
    c.m_ratios[3][0] = 0.45;
    c.m_ratios[3][1] = 0.85;
    c.m_layoutDirty = 1;
  });
}

// The trade list of 600000 alone, from the tick cache: the narrow list
// under the quote panel (style 301) or the full page of column groups (300).
QImage TickListPage(int width, int height, int style, int pagesBack) {
  PrepareCharts();
  // The narrow style is held to 240 pixels and both styles to a height of 560: a page of 1280 x
  // 800 gives a list of 240 x 560, or 1280 x 560 for the full page.
  const int w = style == TICK_SMALL ? std::min(width, 240) : width, h = std::min(height, 560);
  int n = g_StockTable ? g_StockTable->FindIndex("600000", 1) : -1;
  // When 600000 is missing, the first security of market 1 takes its place. Without a table n
  // stays -1, and the list is drawn with no security.
  if (n < 0 && g_StockTable) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(1, 0));
  unit_create_info info;
  info.unitType = TICK_UNIT;
  info.style = style;
  CTickUnit list(&info);
  list.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  list.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  // The request comes after the size and the security, since it loads the trades of the security
  // set just before.
  list.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    // The keys for older pages are sent after the first paint and inside the same scope. No
    // further WM_PAINT follows them, so what the list draws in answer to a key has to land in this
    // bitmap, and it does so only while the scope lives.
    CUnitPaintScope scope(&dc);
    list.ProcessMsg(WM_PAINT, 0, 0);
    for (int i = 0; i < pagesBack; ++i) list.ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  }
  // The image is taken once the scope has ended, and as a copy, because the bitmap does not
  // outlive the function.
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

// The price-volume table of 600000 from the snapshot day's trades so far:
// the narrow panel (style 401) or the full table of blocks (400).
QImage PriceVolumePage(int width, int height, int style) {
  PrepareCharts();
  // The narrow panel is cut to 240 pixels, while the table of blocks keeps the full width. Neither
  // is drawn higher than 560.
  const int w = style == FJB_SMALL ? std::min(width, 240) : width, h = std::min(height, 560);
  int n = g_StockTable ? g_StockTable->FindIndex("600000", 1) : -1;
  if (n < 0 && g_StockTable) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(1, 0));
  security_record* rec = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
  unit_create_info info;
  info.unitType = FJB_UNIT;
  info.style = style;
  CFjbUnit table(&info);
  table.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  table.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  // A missing security leaves the table without a quote and without levels; it is painted all the
  // same.
  if (rec) {
    // The quote goes straight into the table, and no UM_UNIT_REQUEST is sent on this page: the
    // levels are worked out here from the simulator's trades and handed over below.
    g_StockTable->GetQuote(rec, &table.quote);
    SimMarket sim(20240105, 60, 60);
    SimDayModel model(20240105, 20240105, 10 * 60 + 30);
    // The simulator is searched by the code of the record that was actually found, so a substitute
    // for 600000 gets its own trades. A code it does not know leaves the levels empty.
    if (const SimSecurity* sec = sim.Find(1, rec->code)) {
      // Keyed by the price, so trades at one price fall into one level whatever their order in
      // time. The map also keeps the levels sorted from the lowest price up.
      std::map<std::int32_t, price_level> by;
      const std::vector<SimTick>& ticks = model.Today(*sec).ticks;
      // Two limits apply: the trades visible at 10:30 and the number that exist. The first keeps
      // the later trades of the day out, the second keeps the index inside the vector.
      for (int i = 0; i < model.VisibleTicks(*sec) && i < (int)ticks.size(); ++i) {
        // The price becomes whole thousandths. With a divisor of 100, a tick price of 1023 is
        // 10.23 and the key 10230. Rounding matters because the floating product can end just
        // below the whole number, and truncating it would split one price into two levels.
        price_level& l = by[(std::int32_t)std::llround(ticks[(size_t)i].price * 1000.0 / PriceDivisor(*sec))];
        l.price = (std::int32_t)std::llround(ticks[(size_t)i].price * 1000.0 / PriceDivisor(*sec));
        l.volume += ticks[(size_t)i].volume;
        // The volume is also counted by side: values[1] takes trades with a side other than zero,
        // values[0] those with zero. Together the two add up to the volume of the level.
        l.values[ticks[(size_t)i].side ? 1 : 0] += ticks[(size_t)i].volume;
      }
      std::vector<price_level> levels;
      // Walking the map gives ascending prices, so the table receives its levels in that order
      // without a sort.
      for (const auto& [key, l] : by) levels.push_back(l);
      // Passes a pointer and a count. The vector is local to this block, so it lives through this
      // call but not until the paint below.
      table.TakeLevels(levels.data(), (int)levels.size());
    }
  }
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    // The table paints after the levels were handed over, in the same memory DC arrangement as the
    // other single units.
    CUnitPaintScope scope(&dc);
    table.ProcessMsg(WM_PAINT, 0, 0);
  }
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

// The per-minute trade table of 600000 from today's trend cache: the narrow
// list (style 501) or the full table of blocks (500).
QImage MinuteTradesPage(int width, int height, int style) {
  PrepareCharts();
  // The same limits as for the trade list: 240 pixels for the narrow style and 560 for the height
  // of both.
  const int w = style == FSB_SMALL ? std::min(width, 240) : width, h = std::min(height, 560);
  int n = g_StockTable ? g_StockTable->FindIndex("600000", 1) : -1;
  // Falls back to the first security of market 1, as the other tables do, so that the page is not
  // blank when the market was built without 600000.
  if (n < 0 && g_StockTable) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(1, 0));
  unit_create_info info;
  info.unitType = FSB_UNIT;
  info.style = style;
  CFsbUnit table(&info);
  table.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  table.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  // Here the request itself fetches the data, the minutes from the trend cache. Sent before the
  // security is set, it would have nothing to load.
  table.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    table.ProcessMsg(WM_PAINT, 0, 0);
  }
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

// The daily-bar report of 600000 from the local day file (as offline).
QImage DayBarsPage(int width, int height) {
  PrepareCharts();
  // PrepareCharts wrote the file of the code that was current at its first call, and that need not
  // have been 600000. Writing it again makes this page independent of the pages drawn before; an
  // existing file is simply replaced.
  WriteDayFiles([](const std::string& code) { return code == "600000"; });
  // The key hint and volume colours of the scheme's extended part, for this page only.
  struct ExtColours {
    // Has to hold as many entries as g_ColorsExt, because the constructor copies the whole global
    // array into it.
    COLORREF saved[11];
    ExtColours() {
      std::copy(std::begin(g_ColorsExt), std::end(g_ColorsExt), saved);
      // Fills the two colours in when both are still zero, so a scheme that has set either of them
      // is left as it is.
      if (!g_ColorsExt[7] && !g_ColorsExt[9]) {
        g_ColorsExt[7] = g_Colors[5];
        g_ColorsExt[9] = g_Colors[18];
      }
    }
    // Puts the whole array back when the page returns, on every path out of the function, so the
    // borrowed colours do not reach later pages.
    ~ExtColours() { std::copy(std::begin(saved), std::end(saved), g_ColorsExt); }
  } colours;
  const int h = std::min(height, 700);
  int n = g_StockTable ? g_StockTable->FindIndex("600000", 1) : -1;
  if (n < 0 && g_StockTable) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(1, 0));
  // No style is given here, unlike the other tables: this report has one form, and it uses the
  // whole width of the page.
  unit_create_info info;
  info.unitType = KLIST_UNIT;
  CKlistUnit table(&info);
  table.ProcessMsg(WM_SIZE, 0, MAKELPARAM(width, h));
  table.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  table.ProcessMsg(UM_HQ_ANSWER, 0, 0);   // offline: the answer is the local day file
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, width, h);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    table.ProcessMsg(WM_PAINT, 0, 0);
  }
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

// The detailed bid/ask table of 600000 from the snapshot day's trades so far
// with the book after each: the narrow panel (style 701) or the full table (700).
QImage BidAskPage(int width, int height, int style) {
  PrepareCharts();
  // The narrow panel takes 240 pixels at most and the full table the whole width, both up to 560
  // high.
  const int w = style == MMP_SMALL ? std::min(width, 240) : width, h = std::min(height, 560);
  int n = g_StockTable ? g_StockTable->FindIndex("600000", 1) : -1;
  if (n < 0 && g_StockTable) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(1, 0));
  security_record* rec = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr;
  unit_create_info info;
  info.unitType = MMP_UNIT;
  info.style = style;
  CMmpUnit table(&info);
  table.ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  table.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  // Without a record there is neither quote nor trades, and the unit paints itself empty.
  if (rec) {
    g_StockTable->GetQuote(rec, &table.quote);
    SimMarket sim(20240105, 60, 60);
    SimDayModel model(20240105, 20240105, 10 * 60 + 30);
    if (const SimSecurity* sec = sim.Find(1, rec->code)) {
      // A reference into the model, so the model has to stay alive while the loop reads the day;
      // both live in the same block.
      const SimTradingDay& day = model.Today(*sec);
      const double div = PriceDivisor(*sec);
      // The smaller of the trades visible at 10:30 and the trades that exist. It is the end of the
      // loop below and keeps every index inside the day.
      const int visible = std::min(model.VisibleTicks(*sec), (int)day.ticks.size());
      // Takes the last 40 visible trades: with 100 visible, i runs from 60 to 99. With fewer than
      // 40 it starts at 0 and takes what there is.
      for (int i = std::max(0, visible - 40); i < visible; ++i) {
        const SimTick& t = day.ticks[(size_t)i];
        std::int32_t bid[10], ask[10], bidVol[10], askVol[10];
        // The third argument counts trades and is not an index: i + 1 gives the book as it stands
        // after trade i, so a row shows its trade with the book it left behind. Ten levels a side
        // come back, and the first five are used.
        model.BookAfter(*sec, day, i + 1, bid, ask, bidVol, askVol);
        book_snapshot r{};
        r.time = t.minute;
        // Simulator prices are whole numbers scaled by the divisor of the security. Trade, bids
        // and asks are divided by the same value, or the book would not match the price beside it.
        r.price = (float)(t.price / div);
        r.volume = t.volume;
        for (int l = 0; l < 5; ++l) {
          r.bid_price[l] = (float)(bid[l] / div);
          r.bid_volume[l] = bidVol[l];
          r.ask_price[l] = (float)(ask[l] / div);
          r.ask_volume[l] = askVol[l];
        }
        r.value = t.side;
        // Records are appended from the oldest trade to the newest, the order in which the last
        // one is the newest.
        table.records.push_back(r);
      }
      // The newest record becomes the last one shown. Without trades the count is 0, and this
      // gives -1.
      table.last = table.Count() - 1;
    }
  }
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    table.ProcessMsg(WM_PAINT, 0, 0);
  }
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

// The standard quote page of the first Shanghai share with a page code.
QImage ComPage(int code, int width, int height, int multiPeriod) {
  // Code and market are set together, since the view takes the security to show from these
  // globals.
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  if (g_StockTable && g_StockTable->FindIndex("600000", 1) < 0) {
    // The day file follows this choice when PrepareCharts runs for the first time, so the code
    // must be settled before that call.
    if (security_record* s = g_StockTable->GetStock(1, 0)) g_CurrentCode = s->code;
  }
  PrepareCharts();
  // Declared ahead of the view, so the view and its charts are destroyed first and never meet a
  // deleted engine.
  EngineScope engine;
  auto view = std::make_unique<CComView>();
  view->resize(width, height);
  view->Create("组合图", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  // Has to be set before the page is built: with page code 0x80000 it decides between one security
  // in several periods and several securities in one period.
  view->multiPeriod = multiPeriod;
  view->OnInitialUpdate();
  // The multi-stock pages fill their cells from the current block; the
  // multi-period page keeps the current security.
  if (PageModeOf(code) == PAGE_MULTI_INTRADAY || (PageModeOf(code) == PAGE_MULTI_ANALYSIS && !multiPeriod)) {
    // The working count is taken from the user's setting just before the cells are filled.
    // MultiAnalysisPage relies on this when it sets the setting to 4.
    g_MultiNum = g_MultiNumSetting;
    view->FillMultiStocks();
  }
  // The cells got their securities above, so the units that BuildPage creates for this code find
  // them already chosen.
  view->SetPageCode(code, 0, 0);
  view->BuildPage(0);
  view->Invalidate();
  view->UpdateWindow();
  // The picture is made while the view still exists; the view goes first on return, and the engine
  // after it.
  return view->grab().toImage();
}

// The multi-stock page of analysis charts: four cells (2 x 2) of the
// securities after the current one, each with its day bars for the time of
// the page.
QImage MultiAnalysisPage(int width, int height) {
  // Called for its order: it writes the files of the current code and the index and sets
  // g_HomePath, which WriteDayFiles needs. Called later, by ComPage, it would come too late for
  // the extra files.
  PrepareCharts();
  const int saved = g_MultiNumSetting;
  // ComPage copies this setting to g_MultiNum, which is how the four cells reach the page.
  g_MultiNumSetting = 4;
  std::vector<std::string> extra = WriteDayFiles([](const std::string& code) {
    // The two codes left out are those whose files PrepareCharts wrote once for the later pages.
    // Were they in this list, the loop below would delete them, and no later call would write them
    // again.
    return code != g_CurrentCode && code != "999999";
  });
  QImage img = ComPage(0x80000, width, height, 0);
  for (const std::string& p : extra) {
    std::error_code ec;
    // Files are removed without an exception when one is already gone. They exist for this page
    // only, so other pages do not depend on whether this one was drawn before them.
    std::filesystem::remove(p, ec);
  }
  g_MultiNumSetting = saved;
  // The working count has to go back as well, because ComPage changed it along with the setting.
  g_MultiNum = g_MultiNumSetting;
  return img;
}

// The quote grid page over 深沪Ａ股 (list type 6), sorted by 涨幅% when sorted.
QImage GridPage(int width, int height, int sorted) {
  // The list colours go in before the view is made, so its first paint already uses them.
  InstallSnapListColours();
  auto view = std::make_unique<CHqgridView>();
  view->resize(width, height);
  view->Create("行情报价", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  // List type 6 with column 14 as the sort column; the flag says whether the sort applies.
  view->Grid()->SwitchList(-1, 6, sorted, 14, 1);
  // No server sorts the rows here, so the grid orders the ones it holds. This must follow
  // SwitchList, which fills the list.
  if (sorted) view->Grid()->SortLocalRows();
  view->Grid()->m_PaintState = 2;
  view->Grid()->m_DrawMode = 2;
  view->Invalidate();
  view->UpdateWindow();
  return view->grab().toImage();
}

// The quote grid page with the related-securities panel on its right: the
// panel on the first row's security, showing the region that holds it.
QImage GridPanelPage(int width, int height) {
  InstallSnapListColours();
  // The fixture's securities carry no region: the first forty go into 黑龙江.
  const SnapRegionOfFirst region40(1);
  // The region object above is declared before the view, so the view is destroyed first and the
  // securities get their own regions back after that.
  auto view = std::make_unique<CHqgridView>();
  view->resize(width, height);
  view->Create("行情报价", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->Grid()->SwitchList(-1, 6, 0, 0, 0);
  // Opens the panel after the list is there, since the panel takes its security from a row of the
  // grid.
  view->SendMessage(UM_GRID_RIGHT_PANEL, 1, 0);
  // The current row is set before the timer message, which makes the panel follow it. Sending the
  // message by hand replaces the wait for a real timer; this function runs no event loop.
  view->Grid()->curRow = 0;
  view->SendMessage(WM_TIMER, 30584, 0);
  // The tab is chosen after the panel has its security, so that it shows the region of that
  // security.
  view->RelatedPanel()->ProcessMsg(UM_GLHQ_SELECT_TAB, 1, 0);
  view->Grid()->m_PaintState = 2;
  view->Grid()->m_DrawMode = 2;
  view->Invalidate();
  view->UpdateWindow();
  // The picture is taken before the panel is closed again by the next message.
  QImage img = view->grab().toImage();
  view->SendMessage(UM_GRID_RIGHT_PANEL, 0, 0);
  return img;
}

// The quote grid with the default tabs after the user chose 地区板块/黑龙江
// from the menu of its 板块▲ tab: the region's securities, 板块▲ lit.
QImage GridSectorTabPage(int width, int height) {
  InstallSnapListColours();
  // The fixture's securities carry no region: the first forty go into 黑龙江.
  const SnapRegionOfFirst region40(1);
  // A copy of the user's tabs, because the global list is cleared and filled with the defaults for
  // this page and set back at the end.
  const std::vector<grid_tab> tabs = g_GridTabs;
  g_GridTabs.clear();
  AddDefaultGridTabs(g_GridTabs, 0);
  // The menu's choice comes as a posted command, as in the program.
  IUiDispatcher* before = GetUiDispatcher();
  // The page brings its own dispatcher, because the menu's command is posted and has to be
  // delivered by the Qt event loop. The one installed before is remembered and put back at the
  // end.
  auto posts = std::make_unique<CQtDispatcher>();
  SetUiDispatcher(posts.get());
  InstallQtMenuTracker();
  auto view = std::make_unique<CHqgridView>();
  view->resize(width, height);
  view->Create("行情报价", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->Grid()->SwitchList(-1, 6, 0, 0, 0);
  if (CSwitchEx* bar = view->Grid()->TabBar()) {
    // Stays -1 when no tab has this caption; the click is then left out, and the grid is drawn
    // with its first list.
    int at = -1;
    for (int i = 0; i < bar->GetItemCount(); ++i)
      if (bar->GetItemText(i) == "板块▲") at = i;
    RECT tab{};
    if (at >= 0 && bar->GetItemRects(at, &tab, nullptr)) {
      // The script answers the menu in place of a user. It has to exist before the click, since
      // the menu is opened and tracked inside that SendMessage call.
      CMenuScript script;
      script.ChoosePath("地区板块/黑龙江");
      ::SendMessage(bar->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                    MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
      // Several rounds are run, because handling one posted message can post another, and a single
      // round might leave the later one waiting.
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
  }
  view->Grid()->m_PaintState = 2;
  view->Grid()->m_DrawMode = 2;
  view->Invalidate();
  view->UpdateWindow();
  QImage img = view->grab().toImage();
  // The view is destroyed before the dispatcher its windows post to, and the global pointer is set
  // back right after.
  view.reset();
  posts.reset();
  SetUiDispatcher(before);
  g_GridTabs = tabs;
  return img;
}

// The quote grid view on a server page of the simulator's configuration:
// the grid page 涨幅排行 at its first sub-page, or the text page 市场评论.
QImage ServerPage(int width, int height, int text) {
  // The files are written once in a run and then serve both server pages, so the second call goes
  // straight to reading them.
  static bool written = false;
  if (!written) {
    written = true;
    SimMarket sim(20240105, 60, 60);
    WriteFileAtomic(g_PrivatePath + "tend_std.cfg", SimGroupConfig());
    // The simulator names the page files, and they go into the cache folder, where the grid finds
    // them without a server.
    for (const auto& [name, bytes] : SimPageFiles(sim)) WriteFileAtomic(g_PrivatePath + "hq_cache\\" + name, bytes);
  }
  // Read on every call and not just the first, because the configuration is cleared again at the
  // end of this function.
  ReadGroupConfig(g_PrivatePath + "tend_std.cfg", 1);
  InstallSnapListColours();
  g_TextViewColor = RGB(230, 230, 230);
  g_TextViewBkColor = RGB(0, 0, 0);
  auto view = std::make_unique<CHqgridView>();
  view->resize(width, height);
  view->Create("行情报价", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  // The grid starts on an ordinary list and is then moved to the server page by a command, the way
  // a user gets there.
  view->Grid()->SwitchList(-1, 6, 0, 0, 0);
  view->SendMessage(WM_COMMAND, text ? 7102 : 7101, 0);
  view->Grid()->m_PaintState = 2;
  view->Grid()->m_DrawMode = 2;
  view->Invalidate();
  view->UpdateWindow();
  QImage img = view->grab().toImage();
  // The view shows a page of the configuration, so it is destroyed before the configuration is
  // cleared.
  view.reset();
  ClearGroupConfig();
  return img;
}

// A quote panel (variant 0 full, 1 low) of a security drawn alone; big selects
// the big layout. The market statistics unit when cdp is set.
QImage PanelPage(const char* code, int market, int variant, int big, int cdp, int width, int height) {
  // A panel is at most 260 pixels wide; the low variant is held to a height of 260 and the full
  // one to 460, whatever the size asked for.
  const int w = std::min(width, 260), h = std::min(height, variant ? 260 : 460);
  int n = g_StockTable ? g_StockTable->FindIndex(code, market) : -1;
  // A code missing from the table is replaced by the first security of the same market, so an
  // index page may then show a share.
  if (n < 0 && g_StockTable) n = g_StockTable->StockNumberOf(g_StockTable->GetStock(market, 0));
  // The fixture's quotes carry no book and its records no capital: give the
  // shown security a book around its price and some capital, and the
  // Shanghai composite its market statistics.
  if (security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(n) : nullptr) {
    quote_record q{};
    quote_aux_record aux{};
    // Quote and auxiliary record are read together and written back together, so the fields that
    // are not changed here survive.
    g_StockTable->GetQuote(s, &q, &aux);
    const bool index = IsIndexSecurity(s);
    // The book is invented only when the best bid is zero and there is a price to build it around.
    // Once written, the bid is no longer zero, so a second page of the same share leaves its
    // figures as they are.
    if (!index && q.bid_price[0] < 0.0001f && q.last > 0.0001f) {
      // The price step follows the decimals of the security: 0.001 with three, otherwise 0.01.
      const float tick = s->price_decimals == 3 ? 0.001f : 0.01f;
      for (int i = 0; i < 5; ++i) {
        // Bids start one step under the last price and asks at the price itself. At 10.00 the bids
        // are 9.99 down to 9.95 and the asks 10.00 up to 10.04, so the two sides never cross.
        q.bid_price[i] = q.last - tick * (float)(i + 1);
        q.ask_price[i] = q.last + tick * (float)i;
        // The volumes differ from level to level, bids 120, 157, 194, 231, 268 and asks 90, 143,
        // 196, 249, 302, so a row drawn in the wrong place can be recognised.
        q.bid_volume[i] = 120u + 37u * (unsigned)i;
        q.ask_volume[i] = 90u + 53u * (unsigned)i;
      }
      q.last_volume = 35;
      // Derived from the day's volume and not fixed, so the outer part can never exceed the total.
      q.outer_volume = q.volume / 2;
      q.ext1 = q.volume / 7;
      s->finance[0] = 280000.f;
      s->float_shares = 200000.f;
      s->finance[15] = 1500000.f;
      s->finance[26] = 240000.f;
      s->report_months = 9;
      // Goes into the shared table, since the unit reads its quote from there. The changes stay
      // for the pages drawn afterwards.
      g_StockTable->SetQuote(s->market, s->position, &q, &aux);
    } else if (index && q.bid_volume[0] == 0) {
      // For an index the book fields carry market statistics, so the numbers here are counts and
      // amounts and need no relation to the index level. The zero test keeps figures that are
      // already present.
      q.bid_volume[0] = 612;
      q.ask_volume[0] = 318;
      q.bid_price[0] = 52000.f;
      q.bid_price[1] = 8100.f;
      q.bid_price[2] = 3300.f;
      q.ask_price[0] = 1200.f;
      g_StockTable->SetQuote(s->market, s->position, &q, &aux);
    }
  }
  // The second rise, fall and level colours of the scheme's grid part.
  if (!g_ColorsExt[5] && !g_ColorsExt[6] && !g_ColorsExt[7]) {
    // Filled in when the three colours are all unset. Unlike in DayBarsPage, they are not put back
    // afterwards.
    g_ColorsExt[5] = g_Colors[3];
    g_ColorsExt[6] = g_Colors[6];
    g_ColorsExt[7] = g_Colors[5];
  }
  // A global that the unit reads, so it is set before the unit is made and returned to 0 after the
  // paint.
  g_HqBigLayout = big;
  std::unique_ptr<CUnit> unit;
  unit_create_info info;
  // The flag for the statistics unit wins over variant, which then affects the height of the
  // picture alone.
  if (cdp) unit = std::make_unique<CCdpUnit>(&info);
  else unit = std::make_unique<CHqUnit>(&info, variant);
  unit->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
  unit->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  unit->ProcessMsg(UM_UNIT_REQUEST, 1, 0);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, w, h);
  dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    unit->ProcessMsg(WM_PAINT, 0, 0);
  }
  g_HqBigLayout = 0;
  // Copied before the bitmap and the DC are destroyed on return.
  return bmp.GetImage().copy();
}

// One intraday chart over the whole picture: the security, its style, the
// multi-day view with its earlier days, overlays by code.
QImage ZstPage(int width, int height, const char* code, int market, int style, int days,
               std::vector<std::pair<const char*, int>> overlays = {}, void (*decorate)(CZstUnit&) = nullptr) {
  // No EngineScope here: an engine is made when none exists, and it is left in place for the pages
  // that follow.
  if (!g_CalcInterface) CreateCalcEngine();
  RegisterZstUnits();
  security_record* s = g_StockTable ? g_StockTable->FindStock(code, market) : nullptr;
  // An unknown code falls back to the first security of the same market, as in PanelPage.
  if (!s && g_StockTable) s = g_StockTable->GetStock(market, 0);
  zst_settings& cfg = ZstSettings();
  cfg.auctionTab = 1;
  // The count includes today: 4 gives today and three earlier days, while 1 switches the multi-day
  // view off. These are global settings, so they are made before the unit is created and returned
  // to fixed values at the end.
  cfg.multiDayOn = days > 1 ? 1 : 0;
  cfg.multiDayCount = days;
  unit_create_info info{};
  info.unitType = ZST_UNIT;
  info.style = style;
  CZstUnit unit(&info);
  unit.ClearOverlays();   // no overlays carried over from the page before
  // The security is set before the overlays are added, so they are laid over a chart that already
  // has its main security.
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(g_StockTable ? g_StockTable->StockNumberOf(s) : -1), 0);
  for (auto& [oc, om] : overlays)
    if (g_StockTable) unit.AddOverlay(g_StockTable->FindStock(oc, om));
  // The size travels in one value, the height in the upper 16 bits and the width in the lower: 800
  // x 600 is (600 << 16) | 800.
  unit.ProcessMsg(WM_SIZE, 0, (LPARAM)((height << 16) | width));
  // Loads the quote and the minutes. The auction fixture below needs the previous close, so it has
  // to come after this message.
  unit.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  if (style == 4) {
    // The call auction is asked of the server: a fixture of 40 matches
    // around the previous close between 09:15 and 09:25.
    const float pc = unit.m_quote.prev_close;
    for (int j = 0; j < 40; ++j) {
      auction_point& a = unit.m_auction[(size_t)j];
      // Matches are 15 seconds apart, counted from 09:15, which is minute 555. The last one, j =
      // 39, lies 585 seconds on: minute 564 and second 45, or 09:24:45, still inside the auction.
      const int s15 = j * 15;
      a.minute = (std::int16_t)(555 + s15 / 60);
      a.seconds = (std::uint8_t)(s15 % 60);
      // A sine wave of at most 0.4% around the previous close: with 10.00 it stays between 9.96
      // and 10.04. Volumes lie between 200 and 599. No random numbers are used, so the picture
      // repeats.
      a.price = pc * (1.0f + 0.004f * (float)std::sin(j * 0.4));
      a.volume = (std::uint32_t)(200 + (j * 53) % 400);
      // Matches 0, 3, 6 and so on get -1, and the others 1, so both directions appear in the
      // column.
      a.direction = j % 3 == 0 ? -1 : 1;
    }
    unit.m_auctionCount = 40;
    // The ranges were worked out by the request before these matches existed. Without a new
    // calculation the column would be scaled without them.
    unit.RecalcRanges();
  }
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(width, height);
  CBitmap* old = mem.SelectObject(&bmp);
  {
    // One scope covers both paints, so the second one draws over the first in the same bitmap.
    CUnitPaintScope scope(&mem);
    unit.ProcessMsg(WM_PAINT, 0, 0);
    if (decorate) {
      // Set after the first paint has laid the chart out, drawn by the second.
      decorate(unit);
      unit.ProcessMsg(WM_PAINT, 0, 0);
    }
  }
  mem.SelectObject(old);
  // The three settings go back to the single-day form without the auction column, not to the
  // values found on entry.
  cfg.multiDayOn = 0;
  cfg.multiDayCount = 1;
  cfg.auctionTab = 0;
  return bmp.GetImage().copy();
}

}  // namespace

// A custom layout page of the fixture market: the layout file written into
// the per-user folder, the page made, the layout opened from the list.
QImage LayoutPage(int width, int height, const std::string& fileText) {
  // Code, market and the prepared units come first, since the units of the layout load their
  // security as soon as the layout is opened.
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  PrepareCharts();
  EngineScope engine;
  MakeDirs(g_PrivatePath + "pad\\");
  const std::string path = g_PrivatePath + "pad\\snap.sp";
  // The layout exists for the program only as a file in the pad folder, so the text is written
  // there and the list of layouts is read again to pick it up.
  WriteFileAtomic(path, fileText);
  LoadPadPages();
  auto view = std::make_unique<CComView2>();
  view->resize(width, height);
  view->Create("定制版面", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->OnInitialUpdate();
  // A text that does not load gives a negative number; the view is then drawn without a layout
  // instead of failing.
  const int n = FindPadPage("snap");
  if (n >= 0) view->SwitchLayout(n, 1);
  view->Invalidate();
  view->UpdateWindow();
  QImage img = view->grab().toImage();
  // The view is destroyed while its layout is still listed. After that the file is removed and the
  // list read again, so snap is not offered on later pages.
  view.reset();
  RemoveFile(path);
  LoadPadPages();
  return img;
}

// A custom layout with its splitter bar being dragged: the dotted guide
// where the mouse is (the picture as the screen shows it, not a fresh paint).
QImage LayoutDragPage(int width, int height, const std::string& fileText) {
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  PrepareCharts();
  // As in LayoutPage, declared before the view, whose charts calculate with the engine while the
  // layout is open and dragged.
  EngineScope engine;
  MakeDirs(g_PrivatePath + "pad\\");
  const std::string path = g_PrivatePath + "pad\\snap.sp";
  WriteFileAtomic(path, fileText);
  LoadPadPages();
  auto view = std::make_unique<CComView2>();
  view->resize(width, height);
  view->Create("定制版面", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->OnInitialUpdate();
  const int n = FindPadPage("snap");
  if (n >= 0) view->SwitchLayout(n, 1);
  view->Invalidate();
  view->UpdateWindow();
  // Builds and paints the layout completely before the drag. It is also the result when the layout
  // has no splitter bar.
  QImage img = view->grab().toImage();
  if (!view->tree.bars.empty()) {
    // A copy of the rectangle, so the points below stay the same while the messages work on the
    // layout.
    const RECT bar = view->tree.bars[0].rect;
    const int x = (bar.left + bar.right) / 2, y = (bar.top + bar.bottom) / 2;
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    // The press comes after a move to the same point, the middle of the bar, so the view has seen
    // the mouse there before the button goes down.
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + width / 6, y));
    // A second move with the button held makes the view take its guide away from the first place.
    // With a width of 1000 the guide ends 200 pixels right of the bar, with no trace at 166.
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + width / 5, y));
    // Reads the surface as it stands. A grab would paint the view anew, and the guide, drawn
    // outside the normal paint, would be lost.
    img = view->GetSurfaceImage().copy();
    // No button release is sent: losing the focus ends the drag before the view is destroyed.
    view->SendMessage(WM_KILLFOCUS, 0, 0);
  }
  view.reset();
  RemoveFile(path);
  LoadPadPages();
  return img;
}

// Four units: the intraday chart over the trade list on the left, the
// analysis chart over the quote panel on the right.
const char* const kFourUnits =
    "[DEAFULTGP]\r\nName=snap\r\nUnitNum=4\r\nGPSetCode_Code1=1_600000\r\n"
    "[STEP0]\r\nUnitType=ZST_UNIT\r\nUnitStyle=ZST_BIG\r\n"
    "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=45\r\nUnitType=FXT_UNIT\r\nUnitStyle=FXT_BIG\r\nFXPeriod=5\r\n"
    "[STEP2]\r\nSplitWhich=0\r\nHowToSplit=-1\r\nSplitRatio=35\r\nUnitType=TICK_UNIT\r\nUnitStyle=TICK_SMALL\r\n"
    "[STEP3]\r\nSplitWhich=1\r\nHowToSplit=-1\r\nSplitRatio=35\r\nUnitType=HQ_UNIT\r\n";
// Nine units in three columns; the seventh is a kind no layout places and
// the eighth one the user has no right to (blank with a notice), the ninth a blank unit.
const char* const kNineUnits =
    "[DEAFULTGP]\r\nName=snap\r\nUnitNum=9\r\nGPSetCode_Code1=1_600000\r\n"
    "[STEP0]\r\nUnitType=ZST_UNIT\r\nUnitStyle=ZST_BIG\r\n"
    "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=66\r\nUnitType=FXT_UNIT\r\nUnitStyle=FXT_BIG\r\nFXPeriod=5\r\n"
    "[STEP2]\r\nSplitWhich=1\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=HQ_UNIT\r\n"
    "[STEP3]\r\nSplitWhich=0\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=TICK_UNIT\r\nUnitStyle=TICK_SMALL\r\n"
    "[STEP4]\r\nSplitWhich=3\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=FJB_UNIT\r\nUnitStyle=FJB_SMALL\r\n"
    "[STEP5]\r\nSplitWhich=1\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=FSB_UNIT\r\nUnitStyle=FSB_SMALL\r\n"
    "[STEP6]\r\nSplitWhich=5\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=HISK_UNIT\r\n"
    "[STEP7]\r\nSplitWhich=2\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=HQ10_UNIT\r\n"
    "[STEP8]\r\nSplitWhich=7\r\nHowToSplit=-1\r\nSplitRatio=50\r\n";

// A custom layout with a web page unit showing a local page of the program
// folder beside the quote panel; the picture is taken once the engine has
// loaded and drawn the page (a blank unit without the engine).
QImage WebLayoutPage(int width, int height) {
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  // Must come before the path below is formed, because it fills an empty g_HomePath.
  PrepareCharts();
  const std::string page = g_HomePath + "snap_web.htm";
  WriteFileAtomic(page,
                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>个股资料</title></head>"
                  "<body style=\"background:#101820;color:#e0e0e0;font-family:sans-serif\">"
                  "<h2 style=\"color:#ffcc33\">浦发银行 600000 个股资料</h2>"
                  "<p>本地页面: 程序目录下的网页单元内容。</p><ul><li><a style=\"color:#66ccff\" href=\"#a\">公司概况</a></li>"
                  "<li><a style=\"color:#66ccff\" href=\"#b\">财务分析</a></li></ul></body></html>");
  // A file address needs an absolute path without dot parts. On systems whose paths begin with a
  // slash, the two slashes here and that one make the usual three.
  const std::string url = "file://" + std::filesystem::absolute(std::filesystem::path(ResolvePath(page))).lexically_normal().string();
  // Built at run time, unlike the constant layouts above, because the address of the page depends
  // on the folder of the run.
  const std::string text = "[DEAFULTGP]\r\nName=snap\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
                           "[STEP0]\r\nUnitType=WEB_UNIT\r\nUrl=" + url + "\r\n"
                           "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=35\r\nUnitType=HQ_UNIT\r\n";
  EngineScope engine;
  MakeDirs(g_PrivatePath + "pad\\");
  const std::string path = g_PrivatePath + "pad\\snap.sp";
  WriteFileAtomic(path, text);
  LoadPadPages();
  auto view = std::make_unique<CComView2>();
  view->resize(width, height);
  view->Create("定制版面", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
  view->OnInitialUpdate();
  const int n = FindPadPage("snap");
  if (n >= 0) view->SwitchLayout(n, 1);
  // The other layout pages are grabbed without being shown; the web engine draws its page for a
  // visible window.
  view->show();
  // The engine loads and paints on the event loop: wait for it, within a limit.
  QElapsedTimer t;
  t.start();
  // Looks through the child widgets of the view for a browser that has finished at least one load.
  // The list is fetched again on each call, so a browser created later is found too.
  auto loaded = [&] {
    for (QWidget* w : view->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<CWebBrowser2*>(w); b && b->LoadsFinished() > 0) return true;
    return false;
  };
  while (WebEngineAvailable() && !loaded() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // A finished load does not mean the page is on the surface yet, so events run for another 700
  // milliseconds. The first wait ends after 30 seconds at the latest, and without the engine both
  // loops are skipped.
  const qint64 painted = t.elapsed() + 700;
  while (WebEngineAvailable() && t.elapsed() < painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  view->Invalidate();
  view->UpdateWindow();
  QImage img = view->grab().toImage();
  // The browser holds the page open, so the view goes first, then both files, and the list of
  // layouts is read again last.
  view.reset();
  RemoveFile(path);
  RemoveFile(page);
  LoadPadPages();
  return img;
}

// The table is built on the first call and then shared by reference. An entry holds a name, a
// description and the function that draws it for a width and height. Nothing is drawn until such a
// function is called, so a page must not count on another one having run before it.
const std::vector<snap_page>& SnapPages() {
  static const std::vector<snap_page> pages = {
      {"grid", "quote grid: 深沪Ａ股 in the main column set", [](int w, int h) { return GridPage(w, h, 0); }},
      {"grid-sorted", "quote grid: 深沪Ａ股 sorted by 涨幅% descending", [](int w, int h) { return GridPage(w, h, 1); }},
      {"grid-related-panel", "quote grid: 深沪Ａ股 with the related-securities panel on the right (a region)",
       [](int w, int h) { return GridPanelPage(w, h); }},
      {"grid-sector-tab", "quote grid: 黑龙江 chosen from the menu of the 板块▲ tab, which stays lit over it",
       [](int w, int h) { return GridSectorTabPage(w, h); }},
      {"grid-server-page", "quote grid: the server page 涨幅排行 with its sub-page bar (沪市涨幅)",
       [](int w, int h) { return ServerPage(w, h, 0); }},
      {"grid-text-page", "quote grid: the text page 市场评论 in the text pane", [](int w, int h) { return ServerPage(w, h, 1); }},
      {"fxt-analysis", "analysis chart: day candles with MA, the VOL and MACD windows",
       [](int w, int h) { return AnalysisChart(w, h); }},
      {"fxt-forward-adjusted", "analysis chart after 前复权 (Ctrl+V): the title reads (日线.前复权)",
       [](int w, int h) {
         // The mode is global and would outlive the page. It starts from 0, so the message in the
         // callback always switches from unadjusted prices, whatever was set before.
         const int before = g_AdjustMode;
         g_AdjustMode = 0;
         QImage img = AnalysisChart(w, h, [](CFxtUnit& c) { c.ProcessMsg(1149, 1, 0); });
         g_AdjustMode = before;
         return img;
       }},
      {"fxt-overlay", "analysis chart: the Shanghai index overlaid on the percent axis, capital-change and mine marks",
       [](int w, int h) { return OverlayChart(w, h); }},
      {"fxt-candles-solid", "analysis chart: candles with filled rising bodies",
       [](int w, int h) { return BarStyleChart(w, h, 0, 1); }},
      {"fxt-candles-hollow", "analysis chart: candles with hollow rising bodies",
       [](int w, int h) { return BarStyleChart(w, h, 0, 0); }},
      {"fxt-us-bars", "analysis chart: US bars with open and close ticks",
       [](int w, int h) { return BarStyleChart(w, h, 1, 0); }},
      {"fxt-close-line", "analysis chart: the close line",
       [](int w, int h) { return BarStyleChart(w, h, 2, 0); }},
      {"fxt-close-dots", "analysis chart: the close line with a dot on each close",
       [](int w, int h) { return BarStyleChart(w, h, 3, 0); }},
      {"fxt-tower", "analysis chart: the tower line",
       [](int w, int h) { return BarStyleChart(w, h, 4, 0); }},
      {"fxt-point-figure", "analysis chart: the main chart as crosses and circles (圈叉图)",
       [](int w, int h) { return AnalysisChart(w, h, [](CFxtUnit& c) { c.SetBarChartMode(2); }); }},
      {"fxt-drawn-lines", "analysis chart: user-drawn lines (segment, ray, channel, golden section, Gann fan, arc, "
       "rectangle, note, marks)",
       [](int w, int h) { return DrawnLinesChart(w, h); }},
      {"fxt-drawing", "analysis chart: SAR dots, stick lines, icons and a band from formulas",
       [](int w, int h) { return DrawingFunctionsChart(w, h); }},
      {"fxt-equvol", "analysis chart: 等量图 (EQUVOL) in the second window",
       [](int w, int h) { return SpecialChartPage(w, h, 0); }},
      {"fxt-equk", "analysis chart: 等量Ｋ线 (EQUK)", [](int w, int h) { return SpecialChartPage(w, h, 1); }},
      {"fxt-can", "analysis chart: 压缩图 (CAN)", [](int w, int h) { return SpecialChartPage(w, h, 2); }},
      {"fxt-ox", "analysis chart: 圈叉图 (OX)", [](int w, int h) { return SpecialChartPage(w, h, 3); }},
      {"fxt-oxhl", "analysis chart: 高低圈叉图 (OXHL)", [](int w, int h) { return SpecialChartPage(w, h, 4); }},
      {"fxt-tpo", "analysis chart: 四度空间 (TPO)", [](int w, int h) { return SpecialChartPage(w, h, 5); }},
      {"fxt-tbl", "analysis chart: 新三价线 (TBL)", [](int w, int h) { return SpecialChartPage(w, h, 6); }},
      {"fxt-tow", "analysis chart: 宝塔线 (TOW)", [](int w, int h) { return SpecialChartPage(w, h, 7); }},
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
      {"com-multi-analysis", "standard quote page: four analysis charts (K-line over VOL) of consecutive securities",
       MultiAnalysisPage},
      {"tick-small", "trade list: the narrow list under the quote panel, newest trade at the bottom",
       [](int w, int h) { return TickListPage(w, h, TICK_SMALL, 0); }},
      {"tick-big", "trade list: the full page of column groups with its title",
       [](int w, int h) { return TickListPage(w, h, TICK_BIG, 0); }},
      {"tick-paged", "trade list: the narrow list a page back (the darker background of an older page)",
       [](int w, int h) { return TickListPage(w, h, TICK_SMALL, 1); }},
      {"fjb-small", "price-volume table: the narrow panel, a bar and the volume per price",
       [](int w, int h) { return PriceVolumePage(w, h, FJB_SMALL); }},
      {"fjb-big", "price-volume table: the full table of blocks with the buy ratio (竞买率)",
       [](int w, int h) { return PriceVolumePage(w, h, FJB_BIG); }},
      {"fsb-small", "per-minute trades: the narrow list, the live minute at the bottom",
       [](int w, int h) { return MinuteTradesPage(w, h, FSB_SMALL); }},
      {"fsb-big", "per-minute trades: the full table of blocks with change, percent and average",
       [](int w, int h) { return MinuteTradesPage(w, h, FSB_BIG); }},
      {"klist", "daily-bar report (日线报表): day bars in blocks of 700 pixels with change, amplitude and turnover",
       DayBarsPage},
      {"mmp-small", "detailed bid/ask (详细买卖盘): the narrow panel, five lines a trade with its book",
       [](int w, int h) { return BidAskPage(w, h, MMP_SMALL); }},
      {"mmp-big", "detailed bid/ask (详细买卖盘): the full table, a trade between its five asks and five bids",
       [](int w, int h) { return BidAskPage(w, h, MMP_BIG); }},
      {"panel-stock", "quote panel: a Shanghai share, standard layout",
       [](int w, int h) { return PanelPage("600000", 1, 0, 0, 0, w, h); }},
      {"panel-low", "quote panel: the low variant without the book",
       [](int w, int h) { return PanelPage("600000", 1, 1, 0, 0, w, h); }},
      {"panel-big", "quote panel: the big layout",
       [](int w, int h) { return PanelPage("600000", 1, 0, 1, 0, w, h); }},
      {"panel-index", "quote panel: 上证指数 with the category rows",
       [](int w, int h) { return PanelPage("999999", 1, 0, 0, 0, w, h); }},
      {"panel-index-big", "quote panel: 上证指数 in the big layout",
       [](int w, int h) { return PanelPage("999999", 1, 0, 1, 0, w, h); }},
      {"panel-cdp", "market statistics unit: limits, market values and CDP levels",
       [](int w, int h) { return PanelPage("600000", 1, 0, 0, 1, w, h); }},
      {"hq10-table", "ten-level book: the table with the volume changes since the book before, averages and totals",
       [](int w, int h) { return Hq10Page(w, h, 0); }},
      {"hq10-pillar", "ten-level book: the pillar style, a bar per level", [](int w, int h) { return Hq10Page(w, h, 1); }},
      {"queue", "order queue: 卖① and 买① with dealt, withdrawn and joined orders marked",
       [](int w, int h) { return QueuePage(w, h); }},
      {"rank-scancel", "cancellation ranking: 委卖撤单 and 委买撤单 with the order price",
       [](int w, int h) { return RankPage(w, h, SCANCEL_UNIT); }},
      {"rank-tcancel", "cancellation ranking by volume: 委卖撤单 and 委买撤单",
       [](int w, int h) { return RankPage(w, h, TCANCEL_UNIT); }},
      {"rank-wtrank", "order ranking: 委卖排名 and 委买排名 with ordered and traded volume",
       [](int w, int h) { return RankPage(w, h, WTRANK_UNIT); }},
      {"seat", "broker seats: the queue of a Hong Kong stock at the best bid and ask, by number",
       [](int w, int h) { return SeatPage(w, h, 0); }},
      {"com-premium", "standard quote page of a share with premium data: the ten-level book and the order queue",
       [](int w, int h) { return WithPremiumData([=] { return ComPage(0x10101, w, h, 0); }); }},
      {"zst-volume", "intraday chart: price, average and volume panes",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 0, 1); }},
      {"zst-indicator", "intraday chart: the indicator pane (MACD)",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 1, 1); }},
      {"zst-ratio", "intraday chart: the volume-ratio pane",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 2, 1); }},
      {"zst-force", "intraday chart: bid and ask force",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 3, 1); }},
      {"zst-auction", "intraday chart: the call-auction column",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 4, 1); }},
      {"zst-overlay", "intraday chart: two overlaid securities",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 0, 1, {{"999999", 1}, {"000001", 0}}); }},
      {"zst-multiday", "intraday chart: today and three earlier days",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 0, 4); }},
      {"zst-index", "intraday chart of the Shanghai composite",
       [](int w, int h) { return ZstPage(w, h, "999999", 1, 0, 1); }},
      {"zst-cursor", "intraday chart: the cross at 10:10 with the data window, axis boxes and the volume-ratio strip",
       [](int w, int h) {
         // The callback runs after the first paint of ZstPage, when the plot's left edge and slot
         // width are known. Slot 40 from the open at 09:30 is 10:10.
         return ZstPage(w, h, "600000", 1, 2, 1, {}, [](CZstUnit& u) {
           // The cross on the price line of the 40th minute.
           const int x = u.m_plotLeft + (int)(40 * u.m_slotWidth);
           u.m_cursorOn = u.m_cursorShown = 1;
           u.m_cursorX = x;
           // The height is asked of the price line at the same x, so the cross lies on the curve
           // and not beside it.
           u.m_cursorY = u.PriceYAtX(x);
         });
       }},
      {"zst-multiday-indicator", "intraday chart: today and the day before with the indicator pane (MACD) under both",
       [](int w, int h) { return ZstPage(w, h, "600000", 1, 1, 2); }},
      {"zst-index-cursor", "intraday chart of the Shenzhen component index: the data window and the axis box at 10:10",
       [](int w, int h) {
         // An index has its own form of the data window, so the cross is repeated here at the same
         // minute with market 0.
         return ZstPage(w, h, "399001", 0, 0, 1, {}, [](CZstUnit& u) {
           const int x = u.m_plotLeft + (int)(40 * u.m_slotWidth);
           u.m_cursorOn = u.m_cursorShown = 1;
           u.m_cursorX = x;
           u.m_cursorY = u.PriceYAtX(x);
         });
       }},
      {"zst-first-minute-cursor", "intraday chart: the cross-hair on the day's first minute, its time box at the plot's left edge",
       [](int w, int h) {
         return ZstPage(w, h, "600000", 1, 0, 1, {}, [](CZstUnit& u) {
           // One slot from the edge is the first minute, the case in which a time box centred on
           // the cross would reach beyond the plot.
           const int x = u.m_plotLeft + (int)u.m_slotWidth;
           u.m_cursorOn = u.m_cursorShown = 1;
           u.m_cursorX = x;
           u.m_cursorY = u.PriceYAtX(x);
         });
       }},
      {"zst-mines", "intraday chart: information-mine marks, the broadcast icon, the web and broker buttons, "
       "and the information pane with the titles of the 10:00 mark",
       [](int w, int h) { return ZstMinesPage(w, h); }},
      {"zst-small", "intraday chart: the compact form",
       [](int w, int h) { return ZstPage(w / 3, h / 3, "600000", 1, 51, 1); }},
      {"zst-interval-stats", "interval statistics of a past day: the value boxes and the pie",
       [](int w, int h) { return IntervalStatsPage(w, h, 0); }},
      {"zst-interval-big", "interval statistics: the large trades",
       [](int w, int h) { return IntervalStatsPage(w, h, 1); }},
      {"zst-interval-levels", "interval statistics: the volume by price",
       [](int w, int h) { return IntervalStatsPage(w, h, 2); }},
      {"fxt-history-day", "history-day window (历史同步回忆): a past day's intraday chart and the 分钟 tab",
       [](int w, int h) { return HistoryDayPage(w, h, 1); }},
      {"fxt-history-day-figures", "history-day window: the 数值 tab with the day's prices, change and capital",
       [](int w, int h) { return HistoryDayPage(w, h, 3); }},
      {"fxt-gann-square", "Gann square (江恩正方) from 600000's price, the column layout",
       [](int w, int h) { return GannSquarePage(w, h, 0); }},
      {"fxt-gann-spiral", "Gann square: the spiral layout", [](int w, int h) { return GannSquarePage(w, h, 1); }},
      {"tickzst", "lightning chart (闪电图): every trade of 600000 until 10:30, the average line and a volume bar per trade",
       [](int w, int h) { return LightningPage(w, h, 0); }},
      {"tickzst-zoomed", "lightning chart: Home twice, a quarter of the trades", [](int w, int h) { return LightningPage(w, h, 1); }},
      {"tickzst-cursor", "lightning chart: the cross-hair on a trade with its info panel and value boxes",
       [](int w, int h) { return LightningPage(w, h, 2); }},
      {"tickzst-diffvol", "lightning chart with DiffVolColor: the bars in the colour of the price step, the cross-hair in XOR",
       [](int w, int h) { return LightningPage(w, h, 3); }},
      {"layout-drag-guide", "custom layout: a splitter bar dragged, its dotted guide where the mouse is",
       [](int w, int h) { return LayoutDragPage(w, h, kFourUnits); }},
      {"tick2-small", "tick-by-tick list (逐笔成交明细): the narrow list, trades to the second with the step marks",
       [](int w, int h) { return Tick2Page(w, h, 0); }},
      {"tick2-big", "tick-by-tick list: the full page of column groups", [](int w, int h) { return Tick2Page(w, h, 1); }},
      {"wtfb", "buy-ratio curve (委托分布): the sell and buy lobes of 600000's book with the buy ratio",
       [](int w, int h) { return WtfbPage(w, h); }},
      {"tickstat-bars", "dragon-tiger watch (龙虎看盘): big, medium and small orders as bars, with the table",
       [](int w, int h) { return TickstatPage(w, h, 0); }},
      {"tickstat-pie", "dragon-tiger watch: the pie", [](int w, int h) { return TickstatPage(w, h, 1); }},
      {"layout-four", "custom layout: four units (intraday chart, trade list, analysis chart, quote panel)",
       [](int w, int h) { return LayoutPage(w, h, kFourUnits); }},
      {"layout-nine", "custom layout: nine units in three columns, two kinds blank with their notice, one blank unit",
       [](int w, int h) { return LayoutPage(w, h, kNineUnits); }},
      {"layout-web", "custom layout: a web page unit showing a local page of the program folder, the quote panel",
       [](int w, int h) { return WebLayoutPage(w, h); }},
      {"layout-mulinfo", "custom layout: the multi-information unit (600000's titles and the market news) and the quote panel",
       [](int w, int h) { return MulinfoLayoutPage(w, h, 0); }},
      {"layout-mulinfo-text", "custom layout: the multi-information unit showing a title's text, its address a link",
       [](int w, int h) { return MulinfoLayoutPage(w, h, 1); }},
      {"layout-hot-sectors", "custom layout: the hot-sector report (热门板块分析) of the industries, ranked by the average change",
       [](int w, int h) { return RmreportLayoutPage(w, h, 3); }},
      {"layout-grid", "custom layout: a quote grid of 上证Ａ股 above the intraday chart of 600000",
       [](int w, int h) {
         // The list colours of the dark scheme, as the grid page has them.
         const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                                    RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                                    RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
         // Written before the layout is opened, because LayoutPage sets no list colours itself.
         // They are not put back afterwards.
         for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
         return LayoutPage(w, h,
                           "[DEAFULTGP]\r\nName=snap\r\nCmdNum=1\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n"
                           "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nGPType=0\r\n"
                           "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=-1\r\nSplitRatio=45\r\nUnitType=ZST_UNIT\r\n");
       }},
      {"nuvik-ratings", "机构评测和诊断: all ratings of the day, the first row's diagnoses below",
       [](int, int) { return NuvikRatingPage(1); }},
      {"nuvik-ratings-latest", "机构评测和诊断: the latest diagnoses", [](int, int) { return NuvikRatingPage(2); }},
      {"nuvik-ratings-security", "机构评测和诊断: everything about 600000",
       [](int, int) { return NuvikRatingPage(4); }},
      {"nuvik-popup", "a pop-up notice with its text, an address as a link, 查看详情 and a second link",
       [](int, int) { return NuvikPopupPage(false); }},
      {"nuvik-popup-web", "a pop-up notice whose content is a web address", [](int, int) { return NuvikPopupPage(true); }},
      {"com-cost-distribution", "standard quote page: analysis chart with the cost distribution (成本分布) beside it",
       [](int w, int h) { return ComPage(0x20A01, w, h, 0); }},
      {"warrant-book", "warrant order book (权证盘口王): ten levels of 600000 with its B/S marks and three trades",
       [](int, int) { return WarrantBookPage(280, 500); }},
      {"comp-rank", "comprehensive ranking window (综合排名): nine lists of 深沪Ａ股",
       [](int w, int h) { return CompRankPage(w, h, 1); }},
      {"comp-rank-row", "comprehensive ranking window: the one-row layout (1行4列)",
       [](int w, int h) { return CompRankPage(w, h, 2); }},
      {"panel-industry-ranking", "industry turnover ranking (行业成交额排名): ten industries and the first one's shares",
       [](int, int) { return IndustryRankingPage(188, 300); }},
      {"panel-radar", "market radar (市场雷达): the alert engine's radar events of a morning, the third row selected",
       [](int, int) { return RadarPage(300, 340); }},
      {"panel-trajectory", "main-force trajectory (主力轨迹图): average buys and sells, net sums over 60, 10 days and the day",
       [](int, int) { return WithPremiumData([] { return TrajectoryPage(420, 300, ZLGJT_UNIT); }); }},
      {"panel-wind-vane", "main-force wind vane (主力风向标): the three dials and the table of volumes",
       [](int, int) { return WithPremiumData([] { return TrajectoryPage(300, 420, ZLFXB_UNIT); }); }},
      {"panel-bigorder", "big-order panel (主力监控精灵) of the intraday page: the day's main-force events to 10:30",
       [](int, int) { return BigOrderPanelPage(188, 340); }},
      {"monitor-window", "main-force monitor window (主力监控精灵): the same events, the newest at the bottom",
       [](int, int) { return MonitorWindowPage(320, 300); }},
      {"online-count", "online popularity window (在线人气): the server's counts and four lists",
       [](int, int) { return OnlineCountPage(640, 420); }},
      {"options-colours", "系统设置: the colour page (配色) with the built-in schemes, 红黑 chosen",
       [](int, int) { return ColorOptionsPage(504, 362); }},
      {"options-shortcuts", "系统设置: the shortcut page (快捷键) with two of the user's shortcuts",
       [](int, int) { return ShortcutOptionsPage(392, 292); }},
      {"sector-page", "sector settings: the user sector page (用户板块管理) with the members of 银行",
       [](int w, int h) { return SectorPage(w, h, 0); }},
      {"sector-colours", "sector settings: the sector colour page (用户板块颜色) with two bound lists",
       [](int w, int h) { return SectorPage(w, h, 1); }},
      {"local-instruments", "local instruments (定制品种管理): the combined-index page with two indexes",
       [](int w, int h) { return LocalInstrumentPage(w, h); }},
      {"stock-blocks", "所属板块: the sectors of 600000 by kind (region, industry, concepts, favourites, a user sector), then the server pages listing it",
       StockBlocksPage},
      {"batch-operate", "批量操作 from a report: the rows on the screen (批量操作本屏股票), three ticked",
       BatchOperatePage},
      {"mark-manage", "标记管理: the marked securities by code (numbered marks and a text mark with its note)",
       MarkManagePage},
      {"shell-about", "about dialog (关于本系统): title, versions, risk notice, memory and disk", AboutPage},
      {"shell-tips", "tip of the day (每日一帖): the second line of Tips.dat", TipPage},
      {"shell-system-status", "system status (系统状态): the state of the program and its connections", SystemStatusPage},
      {"shell-top-func", "top-function page (深度分析功能) hosting its module's window", TopFuncPage},
      {"shell-scroll-bar", "scrolling information (滚动资讯) in its own window: titles and the notice", ScrollBarPage},
      {"shell-order-prompt", "order prompt (盘面下单提示): the follow sell order after a warrant's complete buy fill",
       [](int, int) { return OrderPromptPage(420, 260); }},
      {"shell-refresh-quotes", "quote refresh (刷新行情): two of five chunks answered", [](int, int) { return RefreshHqPage(360, 160); }},
      {"shell-research-lookup", "research-report lookup (研究报告查询) with two codes typed",
       [](int, int) { return ResearchLookupPage(380, 160); }},
      {"shell-invest-path", "个人理财: the program-path dialog asking for the investment program",
       [](int, int) { return InvestPathPage(420, 160); }},
      {"shell-upgrade-notice", "the upgrade dialog (升级提示) of an installation whose client-version check is off",
       [](int, int) { return UpgradeNoticePage(380, 190); }},
      {"shell-new-version", "the new-version window (新版本提示) with the server's version 5.67 and its changes",
       [](int, int) { return NewVersionPage(490, 360); }},
      {"shell-info-tree", "the information tree of the function-tree pane: 外挂资讯 and 财经视频 grey as in their menu",
       [](int, int) { return InfoTreePage(180, 260); }},
      {"shell-toolbar-analysis", "the analysis page's left tool bar: its buttons by name, what 分析周期, 窗口个数 and 复权处理 drop down",
       [](int, int) { return ChartToolBarPage(480, 560, 2); }},
      {"shell-toolbar-quote", "the quote page's left tool bar: what 分类股票, 股票排名 and 综合排名 drop down",
       [](int, int) { return ChartToolBarPage(520, 580, 0); }},
      {"shell-toolbar-intraday", "the intraday page's left tool bar: its buttons by name, what 多日分时图 drops down",
       [](int, int) { return ChartToolBarPage(300, 560, 1); }},
      {"report-history", "报表分析: the history quotes report of the A shares for the last day, by the day's change",
       [](int w, int h) { return HistoryReportPage(w, h, 2); }},
      {"report-history-close", "报表分析: the history quotes report sorted by the close, ascending",
       [](int w, int h) { return HistoryReportPage(w, h, 3); }},
      {"report-history-printed", "报表分析 printed (打印): the history quotes report fitted on an A4 page",
       [](int w, int h) { return PrintedReportPage(w, h); }},
      {"report-strength", "报表分析: the strength report of the A shares against 上证指数, by 今日强",
       [](int w, int h) { return StrengthReportPage(w, h); }},
      {"fund-open", "基金分析: the open-end funds of the fund base package with their chief stocks",
       [](int w, int h) { return FundGridPage(w, h, 0); }},
      {"fund-held-stocks", "基金分析: the stocks the funds hold, by the total shares held",
       [](int w, int h) { return FundGridPage(w, h, 3); }},
      {"fund-holdings", "基金持股: the first open-end fund's holdings with their share of its net value and the pie",
       FundHoldingsPage},
      {"report-hot-sectors", "报表分析: the hot-sector report of the regions today, by 均涨幅",
       [](int w, int h) { return HotSectorReportPage(w, h, 2, 0, 0); }},
      {"report-hot-sectors-interval", "报表分析: the hot sectors of the industries over ten days, by 涨股比",
       [](int w, int h) { return HotSectorReportPage(w, h, 3, 1, 1); }},
      {"report-interval", "报表分析: the interval report of the A shares over twenty days, by 涨跌幅度",
       [](int w, int h) { return IntervalReportPage(w, h, 0); }},
      {"report-interval-turnover", "报表分析: the interval report ranked by 换手率",
       [](int w, int h) { return IntervalReportPage(w, h, 1); }},
      {"chart-interval-stat", "分析图的区间统计: the figures of the last twenty day bars of 600000",
       ChartIntervalStatPage},
      {"grid-xml-page", "行情报价: the XML page 主力监控 of the 主力动向 tab, its rows with their quotes",
       XmlGridPage},
      {"grid-xml-bad-file", "行情报价: an XML page whose cached file is not well formed, its reason and line in the page",
       XmlGridBadFilePage},
      {"systest", "交易系统测试: the moving-average system over six securities, the figures of each and their average",
       [](int, int) { return SysTestPage(0); }},
      {"systest-search", "交易系统测试: the best-parameter search, each security's best and the best over all",
       [](int, int) { return SysTestPage(1); }},
      {"systest-trades", "交易系统测试: the trade list (个股明细) of the first security", [](int, int) { return SysTestPage(2); }},
      {"systest-chart", "交易系统测试: the performance chart (绩效图) of every closing trade, averages and amounts",
       [](int, int) { return SysTestPage(3); }},
      {"systest-chart-cross", "交易系统测试: the performance chart with the crosshair and the tip of a date",
       [](int, int) { return SysTestPage(4); }},
      {"indtest", "探索最佳指标: the first trading systems over one security, each one's best by 总收益最大化",
       [](int, int) { return IndexTestPage(0); }},
      {"indtest-ratio", "探索最佳指标: the same by 盈亏系数最大化", [](int, int) { return IndexTestPage(1); }},
      {"grid-ah", "quote grid: the AH对照 list, its A shares with their Hong Kong shares and the premiums", AhGridPage},
      {"systest-formula", "条件选股测试: the first condition formula's signal days over six securities and their statistics",
       [](int, int) { return SysTestPage(5); }},
  };
  // The vector is static and constant, so the reference stays valid for the rest of the run.
  return pages;
}
