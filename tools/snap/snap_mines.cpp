// The intraday chart with everything around its information mines in snap:
// the marks of today's titles on the time axis, the information-broadcast
// icon, the left column's web and broker buttons, and below the chart the
// information pane's page of the titles with the one of the 10:00 mark
// selected, as a double click opens it.
#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "common/global_objects.h"
#include "data/stock_table.h"
#include "libs/pomrane/pomrane.h"
#include "libs/pomrane_ui/info_page_wnd.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/zst/mine_cache.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {

// An information server with a handful of titles of the day.
class SnapInfoServer : public IInfoServer {
public:
  bool IsConnected() override { return true; }
  bool AskMineTitles(int, const std::string&, int kind, long, long, std::vector<ext_info_title>* out) override {
    static const struct {
      const char* text;
      int hhmmss;
    } kTitles[] = {{"公司发布年度业绩预增公告", 93512},   {"董事会关于回购股份的决议", 100002},
                   {"控股股东增持计划实施进展", 100040}, {"午间公告:签订重大合同", 121500},
                   {"机构调研纪要摘要", 134500}};
    for (const auto& k : kTitles) {
      ext_info_title t{};
      t.kind = (std::int16_t)(kind == 0 ? 1 : 2);
      t.date = 20240105;
      std::memcpy(reinterpret_cast<unsigned char*>(&t) + 14, &k.hhmmss, 4);
      std::strncpy(t.text, Utf8ToGbk(k.text).c_str(), sizeof t.text - 1);
      out->push_back(t);
    }
    return true;
  }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override { return {}; }
};

}  // namespace

QImage ZstMinesPage(int width, int height) {
  if (!g_StockTable) return QImage();
  security_record* s = g_StockTable->FindStock("600000", 1);
  if (!s) return QImage();
  const int paneHeight = 180, chartHeight = std::max(200, height - paneHeight);
  SnapInfoServer server;
  INFO_SetServer(&server);
  InstallInfoPageWindows();
  MineTitleCache().Clear();
  CWnd pane;
  pane.Create("资讯", WS_VISIBLE, RECT{0, 0, width, paneHeight}, nullptr);
  zst_hooks& hooks = ZstHooks();
  const zst_hooks savedHooks = hooks;
  hooks.auxPage = [&pane](int which) { return which == 1 ? pane.GetSafeHwnd() : nullptr; };
  zst_settings& cfg = ZstSettings();
  const zst_settings savedCfg = cfg;
  cfg.webButtons = {"个股资讯", "研究报告", "股吧论坛"};
  cfg.brokerButton = "券商服务";
  cfg.actTogether = 0;
  g_BroadcastMode = 2;

  unit_create_info info{};
  info.unitType = ZST_UNIT;
  CZstUnit unit(&info);
  unit.ClearOverlays();
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)g_StockTable->StockNumberOf(s), 0);
  unit.ProcessMsg(WM_SIZE, 0, (LPARAM)((chartHeight << 16) | width));
  unit.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  unit.ProcessMsg(UM_SEND_MINE, 0, 0);   // the module's answer of the titles asked for
  // The pane as a double click on the 10:00 mark opens it.
  int selected = -1;
  for (int k = 0; k < unit.m_mineMarkCount; ++k)
    if (unit.m_mineMarks[(size_t)k].minute == 600) selected = unit.m_mineMarks[(size_t)k].first;
  unit.ShowMinePanel(1, 0, selected);

  QImage out(width, chartHeight + paneHeight, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::black);
  {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(width, chartHeight);
    CBitmap* old = mem.SelectObject(&bmp);
    {
      CUnitPaintScope scope(&mem);
      unit.ProcessMsg(WM_PAINT, 0, 0);
    }
    mem.SelectObject(old);
    QPainter p(&out);
    p.drawImage(0, 0, bmp.GetImage());
    if (CInfoPageWnd* page = FindInfoPageWnd(pane.GetSafeHwnd())) p.drawImage(0, chartHeight, page->GetSurfaceImage());
  }
  g_BroadcastMode = 0;
  cfg = savedCfg;
  hooks = savedHooks;
  INFO_SetPagePainter(nullptr);
  INFO_SetServer(nullptr);
  MineTitleCache().Clear();
  return out;
}
