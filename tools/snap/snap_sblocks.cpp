// A snapshot of the 所属板块 window: 600000 in a region, an industry, two
// concept sectors, the favourites, a user sector and two server page sections.
#include <QImage>
#include <cstring>
#include <vector>

#include "controls/stock_blocks_dlg.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

QImage StockBlocksPage(int width, int height) {
  (void)width;
  (void)height;
  if (!g_StockTable) return {};
  const int pf = g_StockTable->FindIndex("600000", 1);
  security_record* s = g_StockTable->GetStockByIndex(pf);
  if (!s) return {};
  // The sectors of the fixture: the security's own region and industry,
  // two concept sectors, the favourites and one user sector.
  const std::int16_t keepRegion = s->region, keepIndustry = s->industry;
  s->region = 9;
  s->industry = 11;
  system_block_entry keptSystem[2];
  std::memcpy(keptSystem, g_SystemBlocks, sizeof keptSystem);
  const int keptSystemCount = g_SystemBlockCount;
  const char* const concepts[2] = {"融资融券", "上证50"};
  for (int k = 0; k < 2; ++k) {
    system_block_entry& b = g_SystemBlocks[k];
    b = system_block_entry{};
    CopyGbkField(b.name, sizeof b.name, Utf8ToGbk(concepts[k]));
    for (const char* code : {"600000", "600004", "600006"})
      if (const int no = g_StockTable->FindIndex(code, 1); no >= 0 && b.count < kSystemBlockMembers) b.stocks[b.count++] = (std::int16_t)no;
  }
  g_SystemBlockCount = 2;
  const int keptUserCount = g_UserBlockCount;
  if (g_UserBlockCount == 0) {
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk("银行"));
    std::strncpy(e.short_name, "YH", 4);
    g_UserBlocks[g_UserBlockCount++] = e;
  }
  const std::int16_t member = (std::int16_t)pf;
  WriteBlockFile(0, &member, 1);
  WriteBlockFile(2, &member, 1);
  // Two sections of the server's 涨幅排行 page that list it.
  SetStockPageSource(stock_page_source{[](int) {
                                         stock_block_line a{"涨幅排行", "沪市涨幅", -3, 20, 0, 0, 1};
                                         stock_block_line b{"涨幅排行", "两市成交", -3, 20, 0, 2, 4};
                                         return std::vector<stock_block_line>{a, b};
                                       },
                                       nullptr});
  QImage img;
  {
    CStockBlocksDlg dlg;
    dlg.stock = pf;
    if (dlg.CreateModeless(nullptr)) {
      dlg.UpdateWindow();
      img = dlg.grab().toImage();
      dlg.DestroyWindow();
    }
  }
  SetStockPageSource(stock_page_source{});
  s->region = keepRegion;
  s->industry = keepIndustry;
  std::memcpy(g_SystemBlocks, keptSystem, sizeof keptSystem);
  g_SystemBlockCount = keptSystemCount;
  g_UserBlockCount = keptUserCount;
  return img;
}
