// The report analysis view's history quotes report in snap: the simulator's
// day bars of the Shanghai securities in their day files, the report of the
// A shares for the last day of the calendar, by the day's change or by the close.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "grid/history_report.h"
#include "grid/strength_report.h"
#include "pages/unit.h"
#include "platform/core/path.h"
#include "platform/gui/window.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_market.h"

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
