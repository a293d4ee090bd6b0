// The fund analysis view's grid in snap: the simulator's fund base package
// over the snap market, the open-end funds and the held stocks.
#include <QImage>
#include <QPainter>

#include "common/state/look_settings.h"
#include "data/fund_holdings.h"
#include "grid/jj_grid_unit.h"
#include "grid/jj_hold_dlg.h"
#include "pages/unit.h"
#include "platform/gui/window.h"
#include "tools/quote-sim/sim_fund.h"
#include "tools/quote-sim/sim_market.h"

namespace {

// Fills the global fund tables from the simulator. The old tables are freed before the new bytes
// go in, and each count is the package's length divided by its record size, so it stays in step
// with the bytes stored. Callers pair this with FreeFundHoldings at the end, so no fund data
// carries over to the next page.
void LoadSimFunds() {
  SimMarket sim(20240105, 60, 60);
  std::string base, hold;
  SimFundRecords(sim, 20240105, &base, &hold);
  FreeFundHoldings();
  g_Funds.assign(base.begin(), base.end());
  g_FundCount = (int)(base.size() / kFundRecordSize);
  g_FundHoldings.assign(hold.begin(), hold.end());
  g_FundHoldingCount = (int)(hold.size() / kFundHoldingRecordSize);
}

}  // namespace

// The holdings dialog of the first open-end fund: its ten holdings and the pie.
QImage FundHoldingsPage(int width, int height) {
  LoadSimFunds();
  std::vector<fund_base> funds;
  std::vector<fund_hold> holds;
  ReadFundTables(&funds, &holds);
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  out.fill(QColor(0x40, 0x40, 0x40));
  // Without a fund the page is still returned, as the plain grey background.
  if (!funds.empty()) {
    CJjHoldDlg dlg;
    dlg.m_mode = 0;
    dlg.m_code = funds[0].code;
    dlg.m_totalNet = funds[0].totalNet;
    dlg.m_caption = "南方积配主要持有下列股票";
    if (dlg.CreateModeless(nullptr)) {
      QPainter p(&out);
      p.drawImage(16, 16, dlg.grab().toImage());
    }
  }
  FreeFundHoldings();
  return out;
}

QImage FundGridPage(int width, int height, int kind) {
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  // These colours are set for good: the page does not put the earlier ones back.
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  LoadSimFunds();
  QImage img;
  {
    unit_create_info info;
    CJjGridUnit grid(&info);
    grid.SetRect(RECT{0, 0, width, height}, 0);
    grid.SetKind(kind);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(nullptr, width, height);
    CBitmap* old = dc.SelectObject(&bmp);
    {
      CUnitPaintScope scope(&dc);
      // A first paint runs before the header click below, and the second paint then draws the grid
      // as the click left it. For other kinds the second paint only repeats the first.
      grid.ProcessMsg(WM_PAINT, 0, 0);
      if (kind == 3) {   // by the total shares held, descending
        int w = 0;
        // The middle of the column: a left edge of 200 and a width of 80 give x = 240.
        const int x = grid.GetColumnX(3, &w) + w / 2;
        grid.OnLButtonDown(x, grid.titleLineHeight + 3);
      }
      grid.ProcessMsg(WM_PAINT, 0, 0);
    }
    // The deep copy is needed because the bitmap dies with this block, while the image is
    // returned.
    img = bmp.GetImage().copy();
    dc.SelectObject(old);
  }
  FreeFundHoldings();
  return img;
}
