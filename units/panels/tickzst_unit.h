// CTickzstUnit, the lightning chart "闪电图" of one security: one point per
// trade instead of one per minute (price line, running average, a volume bar
// per trade), minutes without trades keeping their place on the time axis,
// up to nine earlier trading days in front of today, zoom by Home / End and a
// selection drag, a cross-hair whose trade minute goes to the page's trade
// lists on Enter. Trades come with the trade-detail requests, page by page
// from the newest; pushed quotes append trades. UI thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "net/series_records.h"
#include "pages/page_services.h"
#include "pages/unit.h"
#include "platform/gui/dc.h"

// Shared by every lightning chart (pages/page_services.h): g_TickChartMultiDay,
// g_TickChartDays (earlier days, 1..9) and g_LimitAxis (the price axis
// reaches the day's price limits).

inline constexpr int kTickChartPage = 1000;   // trades asked for at a time
inline constexpr int kTickChartSlots = 10;    // earlier days kept (slot 10 the newest)
inline constexpr int kTickChartAll = 9999999; // points per window: all

// One point of the time axis: a trade, or a trading minute without trades (trade -1).
struct tick_chart_point {
  std::uint32_t flags = 0;   // bit 0 a time mark (grid line), bit 1 the time label is written here
  std::int32_t date = 0;
  std::int32_t minute = 0;
  std::int32_t trade = -1;
  std::int32_t price = 0;    // scaled as the trades
  std::int32_t volume = 0;
  std::int16_t direction = 0;
  std::int32_t average = 0;
  std::int32_t openInterest = 0;
};

class CTickzstUnit : public CUnit {
public:
  explicit CTickzstUnit(const unit_create_info* info);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // One earlier trading day.
  struct day_slot {
    std::vector<tick_record> ticks;   // oldest first
    float prevClose = -1000000.f;     // unknown until the day's first page
    int value2 = 0;
    int date = 0;
    int complete = 0;
  };

  // Builds the points of the included days and today, the window and the scale.
  void BuildPoints();
  // The marks of the time axis for the unit's sessions (minutes; -1 unused).
  void BuildTimeMarks();
  // 1 when minute carries a grid line (a session boundary or a mark).
  int IsMarkMinute(int minute) const;
  // The chart into dc (the unit's size).
  void DrawChart(CDC* dc);
  // Pixel mapping of the shown window (valid after a drawing).
  int XOfIndex(int i) const;
  int IndexAtX(int x) const;
  int MinuteAtX(int x) const;
  int PriceToY(double price) const;
  int VolumeToY(double value) const;
  // Zoom in (Home) or out (End) around the cursor or the last shown point.
  void Zoom(bool in);
  // Moves the cursor s points (negative: left).
  void MoveCursor(int s);
  // Loads today: from the current answer or by sending the first request.
  void LoadTicks(int fromAnswer, int sendRequest);
  // Earlier days included (0 while several days are off).
  int IncludedDays() const;
  security_record* Current();

  // Today.
  std::vector<tick_record> ticks;   // oldest first
  double reference = 0;             // previous close, or the last price without one
  double halfRange = 0;
  double maxVolume = 0;
  double oiMax = 0, oiMin = 0;
  quote_record quote{};
  int appended = 0;
  int lastVolume = 0, lastCount = 0;
  float lastPrice = 0;
  // Points.
  std::vector<tick_chart_point> points;   // all
  std::vector<tick_chart_point> shown;    // the window
  // Cursor.
  int cursorOn = 0, cursorDrawn = 0, cursorX = -1, cursorY = -1, cursorIndex = -1;
  // Load state.
  int answered = 0;
  int requesting = -1;   // -1 none, 0 today, 1..10 an earlier day's slot
  int todayComplete = 0;
  int requestsSent = 0;
  int quoteRequests = 0;   // the own quote asked for before today's first page (custom layouts)
  // Several days.
  int multiDay = 0;
  day_slot daySlots[kTickChartSlots + 1];   // 1..10 used
  int timeMarks[9];
  // Window.
  int firstShown = 0, perWindow = kTickChartAll, followNewest = 1;
  int hostFlag = 0;
  int dragging = 0, dragStartX = 0, dragX = 0, dragStartY = 0, dragY = 0;
  // The mouse over the plot: its time and value are marked on the axis
  // strips (-1: the mouse is not over the plot), and the cross-hair it moves
  // has its horizontal line at the mouse (-1: at the trade's price, as the
  // keys put it).
  int markX = -1, markY = -1, cursorAtY = -1;
  int lastMouseX = -1, lastMouseY = -1;
  // The value at a height of the plot: a price in the price area (isPrice 1),
  // a volume below it.
  double ValueAtY(int y, int* isPrice) const;
  // The chart as last drawn, without its cross-hair: a cursor move copies it
  // back and draws the cross-hair over it in XOR instead of drawing the chart again.
  CBitmap chartCache;
  int chartDraws = 0;    // full drawings of the chart
  int cursorDraws = 0;   // cross-hairs drawn over the kept picture
  // The pen of a volume bar (the price step with DiffVolColor) and the
  // colours of the "成" and "交" of the title's legend.
  int VolumePen(size_t shownIndex) const;
  static void LegendColors(COLORREF* rise, COLORREF* fall);
  // Plot geometry of the last drawing.
  int plotTop = 0, plotBottom = 0, plotLeft = 0, plotRight = 0, priceBottom = 0, priceMiddle = 0;
  int priceLines = 1, volumeLines = 1;
  double step = 1;
  int shownPlusOne = 1;

private:
  void Paint();
  // The kept picture with the cross-hair at the cursor (the whole paint when none is kept).
  void ShowCursor();
  void SendFirst(security_record* s);
  void RequestMore();
  void OnFirstAnswer();
  void OnPageAnswer(int sub);
  void OnPushed(int stockNumber);
  void OnMultiDayChanged();
  void BuildDayDates();
  void RequestSlot(int k);
  void ResetWindow();
  void DrawFrame(CDC* dc);
  void DrawAxes(CDC* dc);
  void DrawLines(CDC* dc);
  void DrawCursorMarks(CDC* dc);
  // The time of shown point i (at x) and the value at y in boxes on the time and right strips.
  void DrawAxisMarks(CDC* dc, int i, int x, int y);
  void OnKey(WPARAM key);
  double PrevCloseOf(int date) const;
  int IsFutures() const;

  char m_code[9] = {};
  int m_market = -1;
  int m_isDs = 0;
};

CUnit* CreateTickzstUnit(const unit_create_info* info);
