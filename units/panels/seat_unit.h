// CSeatUnit, the broker queue ("经纪席位") of one Hong Kong stock of the
// extended markets (SEAT_UNIT): which broker seats wait at the best bid and
// the best ask, up to 40 entries a side, seat numbers or separator entries
// that mark a further price step; shown by number or by the broker's short
// name after the switch at the top. A tip names the broker, a double click
// asks the main window for the seat's tracking window. UI thread only.
#pragma once
#include <cstdint>
#include <memory>

#include "net/ds_records.h"
#include "pages/unit.h"
#include "units/panels/l2_draw.h"

class CTipCtrl;

// Posted to the main window with the seat number (-1 none) as wParam.
inline constexpr UINT UM_SHOW_BROKER_TRACK = 6044;

// The seat the broker-seat tracking window follows (drawn highlighted), and
// whether every seat unit shows brokers' short names instead of numbers.
extern int g_TrackedSeat;
extern int g_SeatShowNames;

// The seat number of a broker entry (its leading digits); -1 for a
// separator or an empty entry (first character a blank, '+', '-' or the end).
int SeatNumberOf(const ds_broker_item& e);
// The entry's text, at most 37 bytes: the record's last byte is always the end.
std::string SeatEntryText(const ds_broker_item& e);

class CSeatUnit : public CUnit {
public:
  explicit CSeatUnit(const unit_create_info* info);
  ~CSeatUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void LoadAndRequest(int decode, int send);
  void DrawAll(CDC* dc);
  // The entry index under p (unit coordinates): 0..39 bid side, 40..79 ask side, -1 none.
  int SeatCellAt(POINT p) const;

  quote_record quote{};
  ds_quote_record dsQuote{};
  ds_broker_item bidSeats[40]{};
  ds_broker_item askSeats[40]{};
  RECT seatCell[80]{};
  RECT toggleRect{};
  int answered = 0;
  int requestsSent = 0;
  std::string shownTip;
  l2_text_log log;

private:
  security_record* Current() const;
  bool Handles() const;
  void Paint();
  void ClearLists();
  std::unique_ptr<CTipCtrl> m_tip;
};

CUnit* CreateSeatUnit(const unit_create_info* info);
