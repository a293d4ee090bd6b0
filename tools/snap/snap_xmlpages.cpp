// The quote grid's XML pages in snap: the simulator's navigation and its
// first page over the snap market, shown from the page's tab (page mode 2).
#include <QImage>
#include <memory>
#include <string>

#include "common/globals.h"
#include "common/state/look_settings.h"
#include "grid/hqgrid_view.h"
#include "grid/xml_pages.h"
#include "net/group_config.h"
#include "platform/core/file_util.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/sim_xmlpages.h"

namespace {

// The first XML page of the simulator's navigation with content as its cached file.
QImage XmlPageOfFile(int width, int height, const std::string& content) {
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  g_XmlNav = xml_navigation{};
  ParseXmlNavigation(SimXmlNavigation(), 0, &g_XmlNav, nullptr);
  WriteFileAtomic(g_PrivatePath + "hq_cache\\tend_std_zljk.xml", content);
  QImage img;
  {
    auto view = std::make_unique<CHqgridView>();
    view->resize(width, height);
    view->Create("行情报价", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
    view->Grid()->SwitchList(-1, 6, 0, 0, 0);
    view->SendMessage(WM_COMMAND, kXmlGroupCommand + 0, 0);
    view->Invalidate();
    view->UpdateWindow();
    img = view->grab().toImage();
  }
  g_XmlNav = xml_navigation{};
  return img;
}

}  // namespace

QImage XmlGridPage(int width, int height) {
  SimMarket sim(20240105, 60, 60);
  return XmlPageOfFile(width, height, SimXmlServedFile(sim, "xml/tend_std_zljk.xml"));
}

// A cached page file that is not well formed (a row element never closed):
// the page names the reason and its line, the tab bars stay.
QImage XmlGridBadFilePage(int width, int height) {
  return XmlPageOfFile(width, height,
                       "<?xml version=\"1.0\"?>\n<page title=\"主力监控\">\n<column field=\"code\" title=\"代码\"/>\n"
                       "<row code=\"600000\" market=\"1\">\n</page>\n");
}
