// The quote grid's XML page in snap when the cache holds a page file that is
// not well formed: the page names the reason and its line, the tab bars stay.
#include <QImage>
#include <memory>

#include "common/globals.h"
#include "common/state/look_settings.h"
#include "grid/hqgrid_view.h"
#include "grid/xml_pages.h"
#include "platform/core/file_util.h"
#include "tools/quote-sim/sim_xmlpages.h"

QImage XmlGridBadFilePage(int width, int height) {
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  g_XmlNav = xml_navigation{};
  ParseXmlNavigation(SimXmlNavigation(), 0, &g_XmlNav, nullptr);
  // A row element that is never closed.
  WriteFileAtomic(g_PrivatePath + "hq_cache\\tend_std_zljk.xml",
                  "<?xml version=\"1.0\"?>\n<page title=\"主力监控\">\n<column field=\"code\" title=\"代码\"/>\n"
                  "<row code=\"600000\" market=\"1\">\n</page>\n");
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
