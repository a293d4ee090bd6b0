// A snapshot of the batch dialog as a report hands it the rows on the
// screen (批量操作 of the report analysis view): ten A shares, three ticked.
#include <QImage>
#include <vector>

#include "data/stock_table.h"
#include "grid/batch_operate_dlg.h"

QImage BatchOperatePage(int width, int height) {
  (void)width;
  (void)height;
  if (!g_StockTable) return {};
  CBatchOperateDlg dlg;
  for (int i = 0; i < g_StockTable->GetCount(10) && dlg.stocks.size() < 10; ++i)
    if (const security_record* s = g_StockTable->GetStockByIndex(i); s && s->code[0] == '6') dlg.stocks.push_back((std::int16_t)i);
  if (dlg.stocks.empty()) return {};
  dlg.noRemove = 1;   // a report is no list to take securities out of
  dlg.listType = 6;
  QImage img;
  if (dlg.CreateModeless(nullptr)) {
    for (int row : {0, 2, 3}) dlg.List().SetCheck(row, TRUE);
    dlg.UpdateWindow();
    img = dlg.grab().toImage();
    dlg.DestroyWindow();
  }
  return img;
}
