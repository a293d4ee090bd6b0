// The report analysis view's history quotes report in snap: the simulator's
// day bars of the Shanghai securities in their day files, the report of the
// A shares for the last day of the calendar, by the day's change or by the close.
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/code_rules.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "grid/his_view.h"
#include "grid/history_report.h"
#include "grid/report_hot_sector.h"
#include "grid/report_interval.h"
#include "grid/strength_report.h"
#include "pages/unit.h"
#include "platform/core/path.h"
#include "platform/gui/window.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"
#include "units/fxt/interval_stat_dlg.h"

namespace {

void WriteShanghaiDayFiles() {
  static bool done = false;
  if (done) return;
  done = true;
  if (g_HomePath.empty()) g_HomePath = g_PrivatePath;
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  for (const SimSecurity& sec : sim.List(1)) {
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
}

}  // namespace

// sortColumn 2: by the day's change (the default order); 3: by the close, ascending.
QImage HistoryReportPage(int width, int height, int sortColumn) {
  WriteShanghaiDayFiles();
  // The list colours of the dark scheme, as the quote grid's page has them.
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  const int online = g_Online;
  g_Online = 0;
  CreateCalcEngine();
  QImage img;
  {
    unit_create_info info;
    CHistoryReport report(&info);
    report.SetRect(RECT{0, 0, width, height}, 0);
    report.SetDomain(-1, 6);
    if (!report.Calendar().empty() && report.ShownDate() != report.Calendar().back())
      report.SetDate(0, report.Calendar().back());
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, width, height);
    CBitmap* old = dc.SelectObject(&bmp);
    {
      CUnitPaintScope scope(&dc);
      report.ProcessMsg(WM_PAINT, 0, 0);
      if (sortColumn == 3) {
        // Two clicks on 收盘: descending, then ascending.
        int w = 0;
        const int x = report.GetColumnX(3, &w) + w / 2;
        report.OnLButtonDown(x, report.titleLineHeight + 3);
        report.OnLButtonDown(x, report.titleLineHeight + 3);
        report.ProcessMsg(WM_PAINT, 0, 0);
      }
    }
    img = bmp.GetImage().copy();
    dc.SelectObject(old);
  }
  DeleteCalcEngine();
  g_Online = online;
  return img;
}

// The history quotes report as 打印 puts it on a page: an A4 page at 100
// dots per inch, the report's picture fitted on it.
QImage PrintedReportPage(int width, int height) {
  const QImage report = HistoryReportPage(width, height, 2);
  const SIZE page{827, 1169};
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, page.cx, page.cy);
  CBitmap* old = dc.SelectObject(&bmp);
  dc.FillSolidRect(0, 0, page.cx, page.cy, RGB(255, 255, 255));
  DrawReportOnPage(&dc, page, report);
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

// The strength report of the A shares against the Shanghai composite.
QImage StrengthReportPage(int width, int height) {
  WriteShanghaiDayFiles();
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  const int online = g_Online;
  g_Online = 0;
  QImage img;
  {
    unit_create_info info;
    CStrengthReport report(&info);
    report.SetRect(RECT{0, 0, width, height}, 0);
    report.SetDomain(-1, 6);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, width, height);
    CBitmap* old = dc.SelectObject(&bmp);
    {
      CUnitPaintScope scope(&dc);
      report.ProcessMsg(WM_PAINT, 0, 0);
      // Sorted by 今日强, descending.
      int w = 0;
      const int x = report.GetColumnX(2, &w) + w / 2;
      report.OnLButtonDown(x, report.titleLineHeight + 3);
      report.ProcessMsg(WM_PAINT, 0, 0);
    }
    img = bmp.GetImage().copy();
    dc.SelectObject(old);
  }
  g_Online = online;
  return img;
}

namespace {

const COLORREF kDarkList[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                                RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                                RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};

// Paints a report object into a picture of its size; click, when set, runs
// between a first and a second paint (header clicks).
QImage PaintReport(CGridBase& report, int width, int height, const std::function<void()>& click) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(nullptr, width, height);
  CBitmap* old = dc.SelectObject(&bmp);
  {
    CUnitPaintScope scope(&dc);
    report.ProcessMsg(WM_PAINT, 0, 0);
    if (click) {
      click();
      report.ProcessMsg(WM_PAINT, 0, 0);
    }
  }
  QImage img = bmp.GetImage().copy();
  dc.SelectObject(old);
  return img;
}

}  // namespace

// The hot-sector report of one kind: today (interval 0) or over the last
// ten trading days of the calendar, sorted by 涨股比 when byRising is set.
QImage HotSectorReportPage(int width, int height, int kind, int interval, int byRising) {
  WriteShanghaiDayFiles();
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = kDarkList[i];
  // The fixture's Shanghai securities spread over eight regions and six industries.
  if (g_StockTable)
    for (int i = 0; i < kGridRows; ++i)
      if (security_record* s = g_StockTable->GetStockByIndex(i); s && s->market == 1 && !IsIndexSecurity(s)) {
        s->region = (std::int16_t)(i % 8 + 1);
        s->industry = (std::int16_t)(i % 6 + 1);
      }
  const int online = g_Online;
  g_Online = 0;
  QImage img;
  {
    unit_create_info info;
    CHotSectorReport report(&info);
    report.SetRect(RECT{0, 0, width, height}, 0);
    report.SetKind(kind);
    if (interval) {
      const std::vector<int> cal = ReadShanghaiCalendar();
      if (cal.size() > 11) report.SetDate(cal[cal.size() - 11], cal[cal.size() - 2]);
    }
    img = PaintReport(report, width, height, [&] {
      if (!byRising) return;
      int w = 0;
      const int x = report.GetColumnX(8, &w) + w / 2;
      report.OnLButtonDown(x, report.titleLineHeight + 3);
    });
  }
  g_Online = online;
  return img;
}

// The interval report of the A shares over the last twenty trading days, by kind.
QImage IntervalReportPage(int width, int height, int kind) {
  WriteShanghaiDayFiles();
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = kDarkList[i];
  const int online = g_Online;
  g_Online = 0;
  QImage img;
  {
    unit_create_info info;
    const std::vector<int> cal = ReadShanghaiCalendar();
    g_IntervalStart = cal.size() > 21 ? cal[cal.size() - 21] : 0;
    g_IntervalEnd = cal.empty() ? 0 : cal.back();
    CIntervalReport report(&info);
    report.SetRect(RECT{0, 0, width, height}, 0);
    report.SetKindDirect(kind);
    report.SetDomain(-1, 6);
    img = PaintReport(report, width, height, nullptr);
  }
  g_IntervalStart = g_IntervalEnd = 0;
  g_Online = online;
  return img;
}

// The analysis chart's interval statistics dialog: the last twenty day bars of 600000.
QImage ChartIntervalStatPage(int, int) {
  security_record* s = g_StockTable ? g_StockTable->FindStock("600000", 1) : nullptr;
  if (!s) return QImage();
  SimMarket sim(20240105, 60, 60);
  SimDayModel model(20240105, 20240105, 10 * 60 + 30);
  const SimSecurity* sec = sim.Find(1, "600000");
  if (!sec) return QImage();
  const double div = PriceDivisor(*sec);
  std::vector<bar_record> bars;
  for (const SimBar& b : model.DayBars(*sec)) {
    bar_record r{};
    r.date = b.date;
    r.open = (float)(b.open / div);
    r.high = (float)(b.high / div);
    r.low = (float)(b.low / div);
    r.close = (float)(b.close / div);
    r.volume = (std::int32_t)b.volume;
    r.amount = (float)b.amount;
    bars.push_back(r);
  }
  const int n = (int)bars.size();
  if (n < 21) return QImage();
  CIntervalStatDlg dlg;
  dlg.SetData(s, bars.data(), n, n - 21, n - 1, 4);
  QImage img;
  if (dlg.Create(CIntervalStatDlg::IDD, nullptr)) {
    dlg.UpdateWindow();
    img = dlg.grab().toImage();
    dlg.EndDialog(IDCANCEL);
  }
  return img;
}
