// CMarquee: the scrolling information control. It scrolls a row of text
// items (titles, notices, the server's status message) or security items
// (name, price and change from a quote callback) from right to left:
// continuously, pausing after each screen, or screen by screen. A click on
// an item posts (kind, position or stock number) to the window named for
// clicks; its close mark posts the close message. NewMarquee/DelMarquee make
// and free one. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/window.h"

#pragma pack(push, 1)
// A text item (528 bytes): kind 2, its position in the title list (from 1; 0
// for the notice and status items), NUL-terminated GBK text and link.
struct marquee_text_item {
  std::int32_t kind = 2;
  std::int32_t position = 0;
  char text[256] = {};
  char link[256] = {};
  char reserved[4] = {};
  std::uint32_t colour = 0;   // COLORREF
};
// A security item (46 bytes).
struct marquee_stock_item {
  std::int16_t market = 0;
  char code[20] = {};
  char name[20] = {};   // GBK, up to 8 characters
  std::int32_t stockNo = -1;
};
#pragma pack(pop)
static_assert(sizeof(marquee_text_item) == 528 && sizeof(marquee_stock_item) == 46);

// What a security item shows: its price text, change text and colour (COLORREF).
struct marquee_quote {
  std::string price, change;
  std::uint32_t colour = 0;
};
using MarqueeQuoteFn = std::function<bool(int stockNo, marquee_quote* out)>;

class CMarquee : public CWnd {
public:
  enum : int { kContentText = 1, kContentStocks = 2 };
  enum : int { kScrollContinuous = 0, kScrollPauseScreen = 1, kScrollSwitchScreen = 2 };
  CMarquee();
  ~CMarquee() override;

  void SetModeA(int on) { m_modeA = on; }
  void Move(int x, int y, int cx, int cy);
  void NotifyClicks(HWND window, UINT message, int reserved);
  void SetQuoteCallback(MarqueeQuoteFn fn) { m_quote = std::move(fn); }
  void SetBackColor(std::uint32_t c);
  void SetItemColors(const std::uint32_t colours[6]);
  void SetSecondColor(std::uint32_t c) { m_second = c; }
  void SetContentMode(int mode);
  void SetFlagB(int on) { m_flagB = on; }
  void SetPause(int factor);
  void SetInterval(const int* factor);
  void SetScrollStyle(int style);
  void ClearTextItems() { m_texts.clear(); }
  void ClearStockItems() { m_stocks.clear(); }
  void AddTextItem(const marquee_text_item& item) { m_texts.push_back(item); }
  void AddStockItem(const marquee_stock_item& item) { m_stocks.push_back(item); }
  // Starts the items from the right edge again.
  void Show();
  // Starts the scrolling timer (the interval factor paces it: factor x 4 ms, 10 to 2000 ms).
  void SetTimerWith(std::uintptr_t id, int factor);
  void NotifyClose(HWND window, UINT message, int on);

  // What it holds and shows (for the frame and tests).
  int ContentMode() const { return m_content; }
  int ScrollStyle() const { return m_style; }
  int PauseFactor() const { return m_pause; }
  int IntervalFactor() const { return m_interval; }
  std::uintptr_t TimerId() const { return m_timerId; }
  const std::vector<marquee_text_item>& TextItems() const { return m_texts; }
  const std::vector<marquee_stock_item>& StockItems() const { return m_stocks; }
  // The texts of the items in the order shown (UTF-8).
  std::vector<std::string> ShownTexts() const;
  int Offset() const { return m_offset; }
  // One step of the scroll (what the timer does).
  void Step();
  // The item under a client x (-1 none) and the close mark's rectangle.
  int ItemAt(int x) const;
  RECT CloseRect() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  struct laid_item {
    std::string text;
    std::uint32_t colour;
    int width;
  };
  std::vector<laid_item> Lay() const;
  int TotalWidth() const;
  void Paint(CDC* dc);

  int m_modeA = 0, m_flagB = 0;
  HWND m_clickWnd = nullptr;
  UINT m_clickMsg = 0;
  HWND m_closeWnd = nullptr;
  UINT m_closeMsg = 0;
  int m_closeOn = 0;
  MarqueeQuoteFn m_quote;
  std::uint32_t m_back = 0xFAFAFA, m_second = 0x808000;
  std::uint32_t m_colours[6] = {};
  int m_content = kContentText;
  int m_pause = 50, m_interval = 16, m_style = kScrollContinuous;
  std::uintptr_t m_timerId = 0;
  int m_offset = 0;     // x of the first item, from the right edge leftwards
  int m_paused = 0;     // steps left to wait
  int m_screenStart = 0;
  std::vector<marquee_text_item> m_texts;
  std::vector<marquee_stock_item> m_stocks;
};

// A marquee as a child of parent with the control id (hidden until moved); null on failure.
CMarquee* NewMarquee(CWnd* parent, UINT id);
// Destroys and frees it (null is ignored).
void DelMarquee(CMarquee* m);
