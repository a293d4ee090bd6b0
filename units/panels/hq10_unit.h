// CHq10Unit, the premium ten-level book of one Shanghai or Shenzhen
// security (HQ10_UNIT): the ten ask levels from 卖⑩ down to 卖①, the ten bid
// levels, and the average prices and total volumes of the whole book; a
// table of prices and volumes (optionally with the change of each level's
// volume since the book before) or a pillar style with a bar per level.
// Clicks on a price open the trading menu, a double click orders quickly.
// Indexes and extended-market securities are not shown. UI thread only.
#pragma once
#include <cstdint>

#include "pages/unit.h"
#include "units/panels/l2_draw.h"

// The book as the panel shows it (all fields 4 bytes wide; the series
// readers' book_snapshot is another record). Index 0 is the
// best level.
struct hq10_book {
  float prevClose;
  float last;
  float high;
  float low;
  float bidPrice[10];
  std::uint32_t bidVolume[10];
  float askPrice[10];
  std::uint32_t askVolume[10];
  float bidAverage;
  float askAverage;
  std::uint32_t bidTotal;
  std::uint32_t askTotal;
};
static_assert(sizeof(hq10_book) == 192);

class CHq10Unit : public CUnit {
public:
  explicit CHq10Unit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Loads the quote from the table; online, decodes the answer (decode) or
  // sends the request (send); takes the snapshot in every case.
  void LoadAndRequest(int decode, int send);
  void TakeBookSnapshot();
  void DrawAll(CDC* dc);
  void DrawBook(CDC* dc);
  // The price choice of the cell under p (unit coordinates): k for bid
  // level k, 10 + k for ask level k (k = 1..10); -1 outside every cell.
  int PriceChoiceAt(POINT p) const;
  // The trading items of a price choice on a new pop-up menu.
  static void InsertTradeItems(CMenu* menu, int choice);

  int noData = 1;
  quote_record quote{};
  quote_aux_record bookExt{};
  int answered = 0;
  hq10_book current{};
  RECT bidRect[10]{}, askRect[10]{};
  int newStock = 1;
  int hasSnapshotStock = 0;
  std::int16_t snapshotMarket = -1;
  char snapshotCode[7] = {};
  hq10_book latest{}, previous{}, lastDrawn{};
  int trend[4] = {2, 2, 2, 2};   // average bid, average ask, total bid, total ask: 0 rose, 1 fell, 2 none
  int requestsSent = 0;
  int handCursor = 0;
  l2_text_log log;
  int menuShown = 0;   // trading menus opened (for tests)

private:
  security_record* Current() const;
  void Paint();
  void DrawTitle(CDC* dc);
  void DrawTable(CDC* dc, int top);
  void DrawPillars(CDC* dc, int top);
  void DrawSummary(CDC* dc, int row);
  void DrawAverageMarker(CDC* dc, int x, int y, int bidSide, int outermost, float price);
  void TradeMenu(POINT p);
  POINT ToUnit(LPARAM lParam) const;
};

CUnit* CreateHq10Unit(const unit_create_info* info);
