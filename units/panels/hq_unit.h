// CHqUnit, the quote panel beside the charts: name and code, the book (five
// levels, ten with premium data), the latest price and the day's figures,
// class rows (fund values, bond interest, warrant values, share capital and
// earnings), the index panel with the market's turnover by category and the
// long/short block, and the table-driven panels of the extended markets.
// Clicks on a price open the trading menu, the right button the security
// menu. The unit keeps its security as stock number, market and code and
// looks the record up again whenever it needs it, so a reloaded table never
// leaves it reading a stale record. UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <memory>

#include "common/draw_helpers.h"
#include "data/gbbq_table.h"
#include "pages/unit.h"
#include "units/panels/hq_panel_values.h"
#include "units/panels/market_totals.h"

class CMenu;
class CTipCtrl;

// Messages of the panel besides the unit messages.
enum : UINT {
  UM_UNIT_NEXT_RELATED = 2263,
  UM_TOGGLE_TOP_VIEW = 2265,
  UM_SHOW_RATING_DIALOG = 6042,
  UM_SHOW_INDEX_CONTRIBUTION = 6043,
};
// Commands the panel sends.
enum : UINT {
  ID_TRADE_FLASH_BUY = 5080, ID_TRADE_FLASH_SELL = 5101, ID_TRADE_BUY = 5280, ID_TRADE_SELL = 5301,
  ID_TRADE_CANCEL_QUERY = 5322, ID_TRADE_GRID = 5325, ID_TRADE_ALERT_ORDER = 5350, ID_CAPITAL_DATA = 33768
};

// One text the panel drew (kept while recording, for checks of the layout).
struct hq_drawn_text {
  int x = 0, y = 0;
  COLORREF colour = 0;
  std::string text;
  int left = 0, right = 0;   // the pixels the text took in its row
};

class CHqUnit : public CUnit {
public:
  CHqUnit(const unit_create_info* info, int variant);
  ~CHqUnit() override;
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  void RequestQuote(int fromAnswer, int send);
  void ComputeValues();
  // Draws the whole panel into dc (unit coordinates, the unit's size).
  void DrawAll(CDC* dc);
  void DrawPanel(CDC* dc);
  void DrawBigPanel(CDC* dc);
  void DrawBigTitle(CDC* dc);
  void DrawIndexPanel(CDC* dc);
  void DrawDsPanel(CDC* dc);

  // The extended-market rows of the current security: the layout number
  // (1..8), the row and line steps; returns the entry count.
  int BuildDsRows(item_row* out, int max, int* layout, int* rowStep, int* lineStep);
  // The price choice under a point in unit coordinates: 0 the latest price,
  // 1..5 bid levels, 11..15 ask levels, -1 none.
  int PriceChoiceAt(POINT p) const;
  // Puts the trading items on top of the menu (each at position 0).
  static void InsertTradeItems(CMenu* menu, int choice, int withGridTrade);
  // The tooltip text over a point (unit coordinates); empty when none.
  std::string TooltipAt(POINT p) const;
  // The security as it is in the table now, or null (no security, or the
  // table no longer holds it).
  security_record* Current();

  // State (see the unit protocol of the quote panel).
  int replayOn = 0;
  std::int16_t replayMinute = 0;
  int valuesBlank = 1;
  quote_record quote{};
  quote_aux_record auxQuote{};
  ds_quote_record dsQuote{};
  quote_record szIndexQuotes[3]{};
  quote_record shIndexQuotes[3]{};
  hq_panel_values values{};
  hq_index_values indexValues{};
  int securityChanged = 1;
  security_record lastSecurity{};
  int hasLastSecurity = 0;
  hq_panel_values prevValues{}, prevValues2{};
  market_totals marketStats{};
  hq_trend_state trend{};
  RECT longShortRect{};
  int longShortShown = 0;
  int hasRating = 0;
  relation_record related[100]{};
  int relatedCount = 0;
  int variant = 0;
  RECT bidRects[5]{}, askRects[5]{};
  RECT lastPriceRect{}, relatedIconRect{}, ratingIconRect{}, contributionIconRect{}, topViewRect{};

  // Recording of drawn texts (tests and snapshots).
  int recordTexts = 0;
  std::vector<hq_drawn_text> drawn;
  // Counters of what the unit sent.
  int requestsSent = 0;
  // The tooltip text registered last (empty: none) and the cursor set last.
  std::string shownTip;
  int handCursor = 0;

private:
  void OnSetStockKeep(WPARAM wParam);
  void Paint();
  void ClearCells();
  void LoadQuote();
  void ParseDsAnswer();
  void OnLeftDown(POINT p);
  void OnHover(POINT p, LPARAM hostPoint);
  void OnDoubleClick(POINT p);
  void OnRightUp(POINT p);
  void NextRelated();
  void TrackTradeMenu(POINT p, int choice);
  POINT ToUnit(LPARAM lParam) const;
  bool CapitalAreaApplies() const;
  RECT CapitalArea() const;

  // Drawing helpers that also record.
  void Text(CDC* dc, int x, int y, COLORREF c, const std::string& t);
  void TextRight(CDC* dc, int x, int y, COLORREF c, int width, const std::string& t);
  void Price(CDC* dc, int x, int y, float value, float reference, int decimalsKind, int width, int suffix);
  void Number(CDC* dc, int x, int y, COLORREF c, float value, int decimalsKind, int width, int suffix);
  void HLine(CDC* dc, int y);
  void DrawTitle(CDC* dc, int codeX);
  void DrawClassRows(CDC* dc, int y, int x1, int x2, int fw, bool big);
  void DrawCurrentVolume(CDC* dc, int x, int y, int width);

  char m_code[9] = {};
  int m_market = -1;
  int m_isDs = 0;
  security_record m_sec{};   // the copy the drawing works on
  std::unique_ptr<CTipCtrl> m_tip;
};

CUnit* CreateHqUnit(const unit_create_info* info);
CUnit* CreateLowHqUnit(const unit_create_info* info);
