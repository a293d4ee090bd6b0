// The pages snap renders: the standard quote page in its forms.
#include "tools/snap/snap_pages.h"

#include <QWidget>
#include <memory>

#include "common/global_objects.h"
#include "data/stock_table.h"
#include "pages/com_view.h"
#include "pages/page_services.h"

namespace {

// The standard quote page of the first Shanghai share with a page code.
QImage ComPage(int code, int width, int height, int multiPeriod) {
  g_CurrentCode = "600000";
  g_CurrentMarket = 1;
  if (g_StockTable && g_StockTable->FindIndex("600000", 1) < 0) {
    if (security_record* s = g_StockTable->GetStock(1, 0)) g_CurrentCode = s->code;
  }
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

}  // namespace

const std::vector<snap_page>& SnapPages() {
  static const std::vector<snap_page> pages = {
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
