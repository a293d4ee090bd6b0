// CTableUnit, what the table units of a chart page (price-volume table,
// per-minute trades, daily-bar list, bid/ask detail) share: the security they
// show kept by its code and market, found again in the securities table when
// the table was reloaded or reordered, and whether the day shown is today.
// UI thread only.
#pragma once
#include "pages/unit.h"

class CTableUnit : public CUnit {
public:
  explicit CTableUnit(const unit_create_info* info) : CUnit(info) {}
  // The record of the security shown, found by its code and market (the stock
  // number is brought up to date); null without a security or when the
  // securities table no longer holds it.
  security_record* Current();

protected:
  // UM_UNIT_SET_STOCK: the base takes the stock number and its flags, the
  // unit keeps the security's code and market (the record pointer is not
  // kept: Current() finds it). Always 1.
  LRESULT SetStock(WPARAM wParam, LPARAM lParam);
  // 1 for the current trading day (no date, or the date of the list).
  int IsToday() const;
  int IsDs() const { return m_isDs; }

private:
  char m_code[9] = {};
  int m_market = -1;
  int m_isDs = 0;
};
