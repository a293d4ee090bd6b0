// Snapshots of the sector settings: the user sector page with a few sectors
// and the members of one, and the sector colour page with two bound lists.
#include <QImage>
#include <cstring>
#include <vector>

#include "controls/block_color_page.h"
#include "controls/block_page.h"
#include "controls/local_stock_pages.h"
#include "data/local_stock_store.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

namespace {

// Three user sectors (the favourites and the first one with members),
// unless the snapshot market has some already.
void PrepareSectors() {
  // Once this has run, the count is 3, so a second page in the same run returns here and neither
  // adds the sectors again nor rewrites their files.
  if (g_UserBlockCount > 0 || !g_StockTable) return;
  const char* const names[3][2] = {{"银行", "YH"}, {"科技龙头", "KJLT"}, {"长线", "CX"}};
  for (const auto& n : names) {
    user_block_entry e{};
    CopyGbkField(e.name, sizeof e.name, Utf8ToGbk(n[0]));
    // A limit of 4 takes all of "KJLT" but no terminator, so whatever follows it in the record
    // relies on the zeroing by e{}.
    std::strncpy(e.short_name, n[1], 4);
    g_UserBlocks[g_UserBlockCount++] = e;
  }
  std::vector<std::int16_t> members;
  for (const char* code : {"600000", "600004", "600006", "600008", "600010"})
    if (const int no = g_StockTable->FindIndex(code, 1); no >= 0) members.push_back((std::int16_t)no);
  WriteBlockFile(2, members.data(), (int)members.size());
  // The favourites get the first two codes found; the min keeps the count within the list when
  // fewer than two exist in the table.
  WriteBlockFile(0, members.data(), std::min<int>(2, (int)members.size()));
}

}  // namespace

// A non-zero colours picks the colour page, zero the user sector page. The picture has the
// dialog's own size, as width and height are ignored, and stays null when the dialog can't be
// created.
QImage SectorPage(int width, int height, int colours) {
  (void)width;
  (void)height;
  PrepareSectors();
  QImage img;
  if (colours) {
    // The colour table is global, so all of it is saved here and copied back before the return,
    // whether or not the page could be created.
    block_color_entry kept[kBlockColorSlots];
    std::memcpy(kept, g_BlockColors, sizeof kept);
    std::memset(g_BlockColors, 0, sizeof g_BlockColors);
    CopyGbkField(g_BlockColors[0].name, sizeof g_BlockColors[0].name, Utf8ToGbk("自选股"));
    g_BlockColors[0].color = RGB(255, 0, 255);
    CopyGbkField(g_BlockColors[1].name, sizeof g_BlockColors[1].name, Utf8ToGbk("银行"));
    g_BlockColors[1].color = RGB(0, 160, 255);
    // The slots after the two bound ones keep the empty names left by the memset and get a plain
    // grey.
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
  // The same number as the block file that PrepareSectors fills with up to five members.
  page.current = 2;   // 银行
  if (page.Create(CBlockPage::IDD, nullptr)) {
    page.UpdateWindow();
    img = page.grab().toImage();
    page.DestroyWindow();
  }
  return img;
}

// The combined-index page of the local instruments with two indexes.
QImage LocalInstrumentPage(int width, int height) {
  (void)width;
  (void)height;
  CLocalStockStore store;
  CLocalStockStore* kept = g_LocalStockStore;
  // The global points at a local object from here on, so it has to be put back before this
  // function returns, or it would dangle.
  g_LocalStockStore = &store;
  const char* const names[2][3] = {{"393001", "银行组合", "kivw"}, {"393002", "科技龙头", "kivw"}};
  for (const auto& n : names) {
    local_index_record r{};
    std::strncpy(r.code, n[0], 6);
    CopyGbkField(r.name, sizeof r.name, Utf8ToGbk(n[1]));
    std::strncpy(r.author, n[2], 30);
    CopyGbkField(r.description, sizeof r.description, Utf8ToGbk("流通股本加权的样本组合"));
    r.base_date = 20080808;
    r.base_value = 1000.f;
    std::vector<local_sample_record> samples;
    for (const char* code : {"600000", "600004", "600006"}) {
      local_sample_record s{};
      s.market = 1;
      std::memcpy(s.code, code, 6);
      samples.push_back(s);
    }
    store.AddIndex(&r, samples.data(), (int)samples.size());
  }
  QImage img;
  {
    CLocalIndexMngDlg page;
    if (page.Create(CLocalIndexMngDlg::IDD, nullptr)) {
      page.SelectRow(0);
      page.UpdateWindow();
      img = page.grab().toImage();
      page.DestroyWindow();
    }
  }
  // The higher index goes first, so removing it can't change which entry 0 means.
  store.DeleteIndex(1);
  store.DeleteIndex(0);
  g_LocalStockStore = kept;
  return img;
}
