// Snapshots of the sector settings: the user sector page with a few sectors
// and the members of one, and the sector colour page with two bound lists.
#include <QImage>
#include <cstring>
#include <vector>

#include "controls/block_color_page.h"
#include "controls/block_page.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

namespace {

// Three user sectors (the favourites and the first one with members),
// unless the snapshot market has some already.
void PrepareSectors() {
  if (g_UserBlockCount > 0 || !g_StockTable) return;
  const char* const names[3][2] = {{"银行", "YH"}, {"科技龙头", "KJLT"}, {"长线", "CX"}};
  for (const auto& n : names) {
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk(n[0]));
    std::strncpy(e.short_name, n[1], 4);
    g_UserBlocks[g_UserBlockCount++] = e;
  }
  std::vector<std::int16_t> members;
  for (const char* code : {"600000", "600004", "600006", "600008", "600010"})
    if (const int no = g_StockTable->FindIndex(code, 1); no >= 0) members.push_back((std::int16_t)no);
  WriteBlockFile(2, members.data(), (int)members.size());
  WriteBlockFile(0, members.data(), std::min<int>(2, (int)members.size()));
}

}  // namespace

QImage SectorPage(int width, int height, int colours) {
  (void)width;
  (void)height;
  PrepareSectors();
  QImage img;
  if (colours) {
    block_color_entry kept[kBlockColorSlots];
    std::memcpy(kept, g_BlockColors, sizeof kept);
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
    CopyGbkField(g_BlockColors[0].name, sizeof g_BlockColors[0].name, Utf8ToGbk("自选股"));
    g_BlockColors[0].color = RGB(255, 0, 255);
    CopyGbkField(g_BlockColors[1].name, sizeof g_BlockColors[1].name, Utf8ToGbk("银行"));
    g_BlockColors[1].color = RGB(0, 160, 255);
    for (int i = 2; i < kBlockColorSlots; ++i) g_BlockColors[i].color = RGB(192, 192, 192);
    CBlockColorPage page;
    if (page.Create(CBlockColorPage::IDD, nullptr)) {
      page.UpdateWindow();
      img = page.grab().toImage();
      page.DestroyWindow();
    }
    std::memcpy(g_BlockColors, kept, sizeof kept);
    return img;
  }
  CBlockPage page;
  page.current = 2;   // 银行
  if (page.Create(CBlockPage::IDD, nullptr)) {
    page.UpdateWindow();
    img = page.grab().toImage();
    page.DestroyWindow();
  }
  return img;
}
