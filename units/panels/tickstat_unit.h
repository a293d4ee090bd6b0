// CTickstatUnit, the dragon-tiger watch "龙虎看盘" of one security with premium
// data: the day's trades split into big, medium and small orders, buys
// against sells, by volume or by number of trades, of all trades or of the
// active ones only, as stacked bars or a pie, with a table of the seven
// figures in units tall enough. The server's figures are asked for again at
// the first timer tick a minute after the last request. UI thread only.
#pragma once
#include <cstdint>

#include "pages/unit.h"

#pragma pack(push, 1)
// The day's figures of the dragon-tiger answer (122 bytes): volumes and trade
// counts of all, big and medium orders, each as active buy, active sell,
// other buy, other sell, undetermined (the fifth not used for big and medium).
struct lhkp_record {
  std::uint8_t head[2];
  float volume[3][5];          // +2  all, big, medium
  std::int32_t count[3][5];    // +62
};
#pragma pack(pop)
static_assert(sizeof(lhkp_record) == 122);

// The switches a new dragon-tiger unit opens with (the last destroyed unit's).
extern int g_LhkpBars;
extern int g_LhkpByVolume;
extern int g_LhkpAllTrades;
// The clock of the one-minute refresh: seconds of a monotonic clock (a
// test may set its own; null restores the steady clock).
using LhkpClockFn = double (*)();
void SetLhkpClock(LhkpClockFn fn);

class CTickstatUnit : public CUnit {
public:
  explicit CTickstatUnit(const unit_create_info* info);
  ~CTickstatUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Reads the answer into data (decode) or asks for the figures; nothing
  // without premium quotes, offline or for a security without premium data.
  void RequestLhkp(int decode);
  // The six shares (big, medium, small sells; small, medium, big buys) and their total.
  void ComputeShares();
  // The title of the current mode ("龙虎看盘(柱/成交量/按所有)" ...).
  const char* Title() const;
  // Darkening: each of red, green and blue times the factor (clamped to 0..1).
  static COLORREF Darken(COLORREF c, double factor);
  // The value text of the table ("%8.0f手", "%8.0f万手", "%d笔", "%8.1f万笔"), blanks trimmed.
  static std::string ValueText(double value, int byVolume);
  void Draw(CDC* dc);

  int answered = 0;
  lhkp_record data{};
  int showBars = 0, byVolume = 1, allTrades = 1;
  double shares[6] = {};
  double shareTotal = 0;
  COLORREF shadeColor[7] = {};
  int compact = 0;
  double lastRequest = -1;   // monotonic seconds of the last request; -1 before the first
  int requestsSent = 0;
  // What the last drawing showed: the bar columns' heights (sells, buys) and the slices drawn.
  int sellColumn = 0, buyColumn = 0, slicesDrawn = 0, tableShown = 0, headerShown = 0;

private:
  void Paint();
  void MakeShades();
  void DrawChart(CDC* dc);
  void DrawTable(CDC* dc);
  double Figure(int group, int k) const;
  COLORREF m_up = 0, m_down = 0, m_flat = 0;
  int m_shadesMade = 0;
};

CUnit* CreateTickstatUnit(const unit_create_info* info);
