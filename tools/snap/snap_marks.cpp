// A snapshot of the 标记管理 window: three numbered marks and a text mark,
// the caller's security selected.
#include <QImage>
#include <utility>
#include <vector>

#include "controls/mark_manage_dlg.h"
#include "data/records.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"

// The marks are set on the shared stock table, so each security's old mark number is kept first
// and put back after the picture.
QImage MarkManagePage(int width, int height) {
  (void)width;
  (void)height;
  if (!g_StockTable) return {};
  const std::pair<const char*, int> marks[] = {{"600000", 1}, {"600004", 3}, {"000001", 6}, {"600006", 7}};
  std::vector<std::pair<security_record*, std::uint8_t>> kept;
  for (const auto& [code, kind] : marks) {
    // Codes beginning with 6 are looked up in market 1 and the rest in market 0: 600004 in 1,
    // 000001 in 0.
    const int market = code[0] == '6' ? 1 : 0;
    security_record* s = g_StockTable->GetStockByIndex(g_StockTable->FindIndex(code, market));
    if (!s) continue;
    kept.push_back({s, s->mark});
    if (kind == 7) SetStockMarkText(s, "年报前后再看\r\n关注分红");
    else SetStockMark(s, (std::uint8_t)kind);
  }
  QImage img;
  {
    // The inner block destroys the dialog before the marks change back.
    CMarkManageDlg dlg;
    dlg.current = g_StockTable->FindIndex("600004", 1);
    if (dlg.CreateModeless(nullptr)) {
      dlg.UpdateWindow();
      img = dlg.grab().toImage();
      dlg.DestroyWindow();
    }
  }
  for (auto& [s, mark] : kept) SetStockMark(s, mark);
  return img;
}
