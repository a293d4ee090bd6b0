// The fund analysis view's grid in snap: the simulator's fund base package
// over the snap market, the open-end funds and the held stocks.
#include <QImage>

#include "common/state/look_settings.h"
#include "data/fund_holdings.h"
#include "grid/jj_grid_unit.h"
#include "pages/unit.h"
#include "platform/gui/window.h"
#include "tools/quote-sim/sim_fund.h"
#include "tools/quote-sim/sim_market.h"

QImage FundGridPage(int width, int height, int kind) {
  const COLORREF list[11] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(96, 96, 96),   RGB(192, 192, 192),
                             RGB(255, 255, 0), RGB(255, 60, 60), RGB(0, 230, 0),    RGB(230, 230, 230),
                             RGB(230, 230, 0), RGB(255, 255, 0), RGB(0, 230, 230)};
  for (int i = 0; i < 11; ++i) g_ColorsExt[i] = list[i];
  SimMarket sim(20240105, 60, 60);
  std::string base, hold;
  SimFundRecords(sim, 20240105, &base, &hold);
  FreeFundHoldings();
  g_Funds.assign(base.begin(), base.end());
  g_FundCount = (int)(base.size() / kFundRecordSize);
  g_FundHoldings.assign(hold.begin(), hold.end());
  g_FundHoldingCount = (int)(hold.size() / kFundHoldingRecordSize);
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
      grid.ProcessMsg(WM_PAINT, 0, 0);
      if (kind == 3) {   // by the total shares held, descending
        int w = 0;
        const int x = grid.GetColumnX(3, &w) + w / 2;
        grid.OnLButtonDown(x, grid.titleLineHeight + 3);
      }
      grid.ProcessMsg(WM_PAINT, 0, 0);
    }
    img = bmp.GetImage().copy();
    dc.SelectObject(old);
  }
  FreeFundHoldings();
  return img;
}
