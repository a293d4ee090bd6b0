// CCdpUnit, the market statistics panel: the day's price limits, the market
// values and the server's CDP levels of a stock or fund; the limits and the
// statistics of the market of an index; the finance summary of a Hong Kong
// security. Keeps its security as stock number, market and code; the limits
// and totals are computed also while offline. UI thread only.
#pragma once
#include <string>
#include <vector>

#include "pages/unit.h"
#include "units/panels/market_totals.h"

class CCdpUnit : public CUnit {
public:
  explicit CCdpUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Refresh(int fromAnswer, int send);
  void DrawAll(CDC* dc);
  security_record* Current();

  quote_record quote{};
  ds_quote_record dsQuote{};
  market_totals totals{};
  float limitUp = 0, limitDown = 0;
  int hasAnswer = 0;
  int requestsSent = 0;
  // Labels drawn in the last paint, in order (checks of the rows).
  std::vector<std::string> drawnLabels;

private:
  void Paint();
  void DrawPanel(CDC* dc);
  void DrawDsPanel(CDC* dc);
  void Label(CDC* dc, int x, int y, COLORREF c, const std::string& t);
  char m_code[9] = {};
  int m_market = -1;
  int m_isDs = 0;
};

CUnit* CreateCdpUnit(const unit_create_info* info);
