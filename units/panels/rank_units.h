// The premium market-wide top-ten lists of the Shanghai market, one family
// of units with one design: CScancelUnit (SCANCEL_UNIT, cancelled orders
// with their order price), CTcancelUnit (TCANCEL_UNIT, cancelled volume) and
// CWtrankUnit (WTRANK_UNIT, ordered and traded volume). Each shows an upper
// list of the sell side and a lower list of the buy side; a click on a name
// opens that security, a double click elsewhere shows one list over the
// whole unit. Refreshed on the host's 25-second unit timer. The lists of a
// type live in one store shared by every unit of that type. UI thread only.
#pragma once
#include <cstdint>

#include "pages/unit.h"
#include "units/panels/l2_draw.h"

// The stores of the three types, as the answers carry them: the upper
// (sell) list of ten entries, then the lower (buy) list.
extern unsigned char g_ScancelLists[320];
extern unsigned char g_TcancelLists[200];
extern unsigned char g_WtrankLists[280];

// One entry read out of a store: the code always terminated.
struct rank_entry {
  char code[7] = {};
  float first = 0;    // the volume (cancellations) or the ordered volume
  float second = 0;   // the order price (SCANCEL_UNIT) or the traded volume
};
// Entry i (0..9) of list 0 (upper) or 1 (lower) of a unit type's store;
// false for another type or index.
bool ReadRankEntry(int unitType, int list, int i, rank_entry* out);

class CRankListUnit : public CUnit {
public:
  CRankListUnit(const unit_create_info* info, int type);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void RequestRanking(int decode, int send);
  void DrawAll(CDC* dc);
  void DrawRanking(CDC* dc);
  // The entry index of the name cell under p (unit coordinates): 0..9 upper,
  // 10..19 lower, -1 none.
  int NameCellAt(POINT p) const;

  int shown = 1;
  int mode = 0;   // 0 both lists, 1 the upper list alone, 2 the lower list alone
  std::int16_t rankParam = 1;
  std::int16_t rankMarket = 1;
  int answered = 0;
  RECT upperRect[10]{}, lowerRect[10]{};
  int type = SCANCEL_UNIT;
  int requestsSent = 0;
  l2_text_log log;

private:
  security_record* Current() const;
  void Paint();
  void DrawList(CDC* dc, int list, int height, int rowHeight, int columnWidth, const int* columns, int top);
};

CUnit* CreateScancelUnit(const unit_create_info* info);
CUnit* CreateTcancelUnit(const unit_create_info* info);
CUnit* CreateWtrankUnit(const unit_create_info* info);
