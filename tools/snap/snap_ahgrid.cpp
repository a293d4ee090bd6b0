// Snapshot of the A+H list (AH对照): the Shanghai shares of the server's
// "含H股" sector with their Hong Kong shares of the simulated main board, the
// H prices at the snapshot clock and the premiums at the user's rate.
#include <QImage>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/block.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "net/hq_messages.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "common/state/look_settings.h"
#include "platform/core/path.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_ds.h"
#include "tools/quote-sim/sim_sectors.h"
#include "tools/snap/snap_market.h"

namespace {

void PutCacheFile(const char* name, const std::string& bytes) {
  std::ofstream(ResolvePath(g_PrivatePath + "hq_cache\\" + name), std::ios::binary | std::ios::trunc) << bytes;
}
std::string Bytes(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

}  // namespace

QImage AhGridPage(int width, int height) {
  if (!g_StockTable) return QImage();
  // The extended-market tables as the connect dialog keeps them.
  SimDsTables ds(1, 120);
  std::string markets, times, codes;
  for (const SimDsMarket& m : ds.Markets()) markets += Bytes(ds.MarketRecord(m));
  for (int i = 0; i < ds.TimeCount(); ++i) times += Bytes(ds.TimeRecord(i));
  for (const SimDsSecurity& s : ds.Securities()) codes += Bytes(ds.CodeRecord(s));
  ds_code_header head{};
  std::strncpy(head.server_name, "DSHOST", sizeof head.server_name - 1);
  head.code_count = (std::int32_t)ds.Securities().size();
  head.time_count = ds.TimeCount();
  PutCacheFile("ds_mrk.dat", markets);
  PutCacheFile("ds_time.dat", times);
  PutCacheFile("ds_code.dat", std::string(reinterpret_cast<const char*>(&head), sizeof head) + codes);
  // The server's sector files, of the snapshot market's codes (the 60 + 60 of snap).
  SimMarket codesOf(1, 60, 60);
  PutCacheFile("block.dat", SimBlockDat(codesOf));
  PutCacheFile("relation.dat", SimRelationDat(codesOf));
  const int keptEnabled = g_DsEnabled;
  g_DsEnabled = 1;
  g_StockTable->LoadDsCodes();
  LoadSystemBlocks();
  // The Hong Kong quotes at the snapshot clock.
  SimDayModel day(1, 20240105, 10 * 60 + 30);
  for (const SimDsSecurity& d : ds.Securities()) {
    security_record* r = g_StockTable->FindDsStock(d.sec.market, d.sec.code.c_str());
    if (!r) continue;
    const quote_record q = SnapQuoteOf(day.QuoteAtClock(d.sec));
    g_StockTable->SetDsQuote(r, &q);
  }
  g_DsOnline = 1;
  InstallSnapListColours();
  QImage img;
  {
    auto view = std::make_unique<CHqgridView>();
    view->resize(width, height);
    view->Create("行情报价", WS_CHILD, RECT{0, 0, width, height}, nullptr, 1);
    view->Grid()->SwitchList(-1, 19, 0, 0, 0);
    view->Grid()->m_PaintState = 2;
    view->Grid()->m_DrawMode = 2;
    view->Invalidate();
    view->UpdateWindow();
    img = view->grab().toImage();
  }
  g_DsOnline = 0;
  g_DsEnabled = keptEnabled;
  g_DsMarketCount = 0;
  return img;
}
