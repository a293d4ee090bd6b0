// CFjbUnit, the price-volume table "分价表" of one security for today or a
// past day: for every price traded the volume (indexes: the amount), a bar of
// it against the largest, and the share bought actively (竞买率). Filled from
// one answer, then kept current trade by trade from the pushed quotes.
// Styles 400 (the full table of blocks) and 401 (the narrow panel). All
// prices of the table are in one scale, thousandths as both answers carry
// them, for the answers, the pushes and the display alike. UI thread only.
#pragma once
#include <vector>

#include "net/series_records.h"
#include "units/zst/table_unit.h"

inline constexpr int FJB_BIG = 400;
inline constexpr int FJB_SMALL = 401;
inline constexpr int kFjbMaxLevels = 800;

struct fjb_level {
  std::int32_t key = 0;      // the price in thousandths
  std::int32_t volume = 0;   // indexes: the amount in units of 100
  std::int32_t buy = 0, sell = 0;
  float ratio = 0;           // buy × 100 / volume, 0..100
};

class CFjbUnit : public CTableUnit {
public:
  explicit CFjbUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DrawAll(CDC* dc);
  // The buy ratio of a level in percent: 0 for a negative result or 0/0,
  // 100 above 100 (also a positive buy volume over a zero volume).
  static float BuyRatio(double buy, double volume);
  // The table's price scale: a price as its key (thousandths, rounded) and back.
  static std::int32_t KeyOf(double price);
  static double PriceOfKey(std::int32_t key);

  quote_record quote{};
  std::vector<fjb_level> levels;   // highest price first, at most 800
  int first = 0, last = -1, rows = 0;
  std::int64_t baseline = 0;
  float indexLast = 0;
  std::int32_t maxVolume = 0;
  int requestsSent = 0;
  // Rows drawn in the last paint: level index, x and y of the row.
  struct drawn_row {
    int index, x, y;
  };
  std::vector<drawn_row> drawnRows;

  // Fills the table with n decoded levels (at most 800), sorted, the bottom shown.
  void TakeLevels(const price_level* in, int n);

private:
  void Load(int parse, int request);
  void Finish();
  void OnPushed(int stockNumber);
  void Paint();
  void DrawRow(CDC* dc, security_record* s, int i, int x0, int y, int W, int big);
};

CUnit* CreateFjbUnit(const unit_create_info* info);
