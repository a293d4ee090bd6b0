// The snapshot pages of the warrant order-book window (权证盘口王): the
// ten-level form on the fixture's 600000 with a book of ten levels around
// its price and three trades its volume made, the B and S marks beside the
// prices. No feed runs: the page hands the window its books itself.
#include <QImage>
#include <cstring>

#include "data/stock_table.h"
#include "net/session_thread.h"
#include "platform/gui/dc.h"
#include "units/panels/kqs_dlg.h"

namespace {

level10_book BookAround(float last, std::uint32_t volume, int step) {
  level10_book b{};
  b.last = last;
  b.price8 = last;
  b.price12 = last;
  b.volume = volume;
  for (int i = 0; i < 10; ++i) {
    b.askPrice[i] = last + 0.01f * (float)(i + 1);
    b.bidPrice[i] = last - 0.01f * (float)i;
    b.askVolume[i] = 90u + 53u * (unsigned)i + (unsigned)(step * 7);
    b.bidVolume[i] = 120u + 37u * (unsigned)i + (unsigned)(step * 5);
  }
  return b;
}

}  // namespace

QImage WarrantBookPage(int width, int height) {
  if (!g_StockTable) return QImage();
  const int no = g_StockTable->FindIndex("600000", 1);
  if (no < 0) return QImage();
  const int right = g_RightS;
  g_RightS = 1;
  CKqs2Dlg dlg;
  dlg.orderMarks = true;
  dlg.FollowSecurity(no);
  const security_record* s = dlg.shown;
  const float last = s && s->prev_close > 0.0001f ? s->prev_close : 10.f;
  // Four books: the first after the change makes no trade, each later one its volume's.
  const std::uint32_t volumes[4] = {50000, 50300, 51100, 51150};
  for (int i = 0; i < 4; ++i) {
    dlg.previous = dlg.current;
    dlg.current = BookAround(last + 0.01f * (float)(i % 2), volumes[i], i);
    dlg.tradeCount = KqsAddTrade(dlg.trades, dlg.tradeCount, dlg.previous, dlg.current, 630 + i);
  }
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bmp;
  bmp.CreateBitmap(width, height);
  CBitmap* old = mem.SelectObject(&bmp);
  dlg.Draw(&mem, width, height);
  mem.SelectObject(old);
  g_RightS = right;
  return bmp.GetImage().copy();
}
