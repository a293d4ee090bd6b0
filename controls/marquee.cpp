// The scrolling information control.
#include "controls/marquee.h"

#include <algorithm>
#include <cstring>

#include "platform/core/gbk.h"
#include "platform/gui/dc.h"

namespace {
// Draws a row of texts that moves left or changes screen by screen, and posts messages for clicks
// on an item or the close box. SetTimerWith starts the ticks; each one calls Step, which updates
// the offset, pause and first item and asks for a repaint. Paint and ItemAt work out positions
// separately from that shared state and from the items Lay builds, so a layout change has to be
// made in both or clicks hit the wrong item.
constexpr int kGap = 28;        // pixels between items
constexpr int kCloseWidth = 14;
constexpr int kFontHeight = 12;

// strnlen stops at the terminator or at n, so a field that fills its whole array can be read
// without one.
std::string Field(const char* p, std::size_t n) { return std::string(p, strnlen(p, n)); }
}  // namespace

CMarquee::CMarquee() {
  static const std::uint32_t kDefault[6] = {0, 0, 0x0000FF, 0x008000, 0x3C78DC, 0x808000};
  std::memcpy(m_colours, kDefault, sizeof m_colours);
  // Gives the window the same background that Paint fills with.
  SetBackgroundColor(m_back);
}

CMarquee::~CMarquee() {
  if (m_timerId) KillTimer(m_timerId);
}

// The window starts hidden and without size; Move places and shows it. The caller owns the result
// and returns it to DelMarquee, and null means the window couldn't be created.
CMarquee* NewMarquee(CWnd* parent, UINT id) {
  auto* m = new CMarquee();
  if (!m->Create("", WS_CHILD, RECT{0, 0, 0, 0}, parent, id)) {
    delete m;
    return nullptr;
  }
  return m;
}

void DelMarquee(CMarquee* m) {
  if (!m) return;
  // The window goes first, while the object that handles its messages is still whole.
  m->DestroyWindow();
  delete m;
}

void CMarquee::Move(int x, int y, int cx, int cy) {
  // A width or height of zero or less is the way to hide the control.
  if (cx <= 0 || cy <= 0) {
    ShowWindow(SW_HIDE);
    MoveWindow(0, 0, 0, 0);
    return;
  }
  MoveWindow(x, y, cx, cy);
  ShowWindow(SW_SHOW);
}

void CMarquee::NotifyClicks(HWND window, UINT message, int) {
  m_clickWnd = window;
  m_clickMsg = message;
}

void CMarquee::NotifyClose(HWND window, UINT message, int on) {
  m_closeWnd = window;
  m_closeMsg = message;
  m_closeOn = on;
}

void CMarquee::SetBackColor(std::uint32_t c) {
  m_back = c;
  SetBackgroundColor(c);
}

// An array parameter is only a pointer, so the caller must supply six values.
void CMarquee::SetItemColors(const std::uint32_t colours[6]) { std::memcpy(m_colours, colours, sizeof m_colours); }

void CMarquee::SetContentMode(int mode) { m_content = mode == kContentStocks ? kContentStocks : kContentText; }

// Counted in timer ticks, not milliseconds.
void CMarquee::SetPause(int factor) { m_pause = std::clamp(factor, 1, 50000); }

void CMarquee::SetInterval(const int* factor) {
  if (factor) m_interval = std::clamp(*factor, 1, 50000);
}

// Values outside 0 to 2 fall back to continuous scrolling.
void CMarquee::SetScrollStyle(int style) { m_style = style >= 0 && style <= 2 ? style : kScrollContinuous; }

void CMarquee::Show() {
  // Offset 0 puts the first item just beyond the right edge, so scrolling text enters from there.
  m_offset = 0;
  m_paused = 0;
  m_screenStart = 0;
  Invalidate(FALSE);
}

void CMarquee::SetTimerWith(std::uintptr_t id, int factor) {
  if (m_timerId) KillTimer(m_timerId);
  m_interval = std::clamp(factor, 1, 50000);
  m_timerId = id;
  // The period is four milliseconds per unit within 10 to 2000: factor 10 gives 40 ms, factor 1 is
  // raised from 4 to 10, and 1000 is cut from 4000 to 2000.
  SetTimer(id, (UINT)std::clamp(m_interval * 4, 10, 2000));
}

// A memory DC is enough for measuring, but its font must be the one Paint uses or the widths won't
// fit the drawn text. Empty texts are dropped, so an index into the result may differ from one
// into m_texts.
std::vector<CMarquee::laid_item> CMarquee::Lay() const {
  std::vector<laid_item> out;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont font;
  font.CreateSimple("宋体", kFontHeight);
  CFont* old = dc.SelectObject(&font);
  auto add = [&](std::string text, std::uint32_t colour) {
    if (text.empty()) return;
    // Measured before the text is moved into the item.
    const int w = dc.GetTextExtent(text).cx;
    out.push_back({std::move(text), colour, w});
  };
  if (m_content == kContentStocks) {
    for (const marquee_stock_item& s : m_stocks) {
      marquee_quote q;
      std::string text = GbkToUtf8(Field(s.name, sizeof s.name));
      std::uint32_t colour = m_colours[1];
      // Without a quote source or a quote the item shows the name alone in colour 1.
      if (m_quote && m_quote(s.stockNo, &q)) {
        text += " " + q.price + " " + q.change;
        colour = q.colour;
      }
      add(text, colour);
    }
  } else {
    for (const marquee_text_item& t : m_texts) add(GbkToUtf8(Field(t.text, sizeof t.text)), t.colour);
  }
  // The old font goes back before the local one is destroyed.
  dc.SelectObject(old);
  return out;
}

// A gap follows the last item as well: three items of 50 give 3 * 78 = 234.
int CMarquee::TotalWidth() const {
  int w = 0;
  for (const laid_item& i : Lay()) w += i.width + kGap;
  return w;
}

std::vector<std::string> CMarquee::ShownTexts() const {
  std::vector<std::string> out;
  for (const laid_item& i : Lay()) out.push_back(i.text);
  return out;
}

RECT CMarquee::CloseRect() const {
  RECT c;
  GetClientRect(&c);
  // Without the close box this has no width and sits at the right edge, so callers can always take
  // its left side as the end of the text area.
  if (!m_closeOn) return RECT{c.right, 0, c.right, 0};
  return RECT{c.right - kCloseWidth, c.top, c.right, c.bottom};
}

void CMarquee::Step() {
  RECT c;
  GetClientRect(&c);
  // At least 1, because the pause test below divides by it.
  const int area = std::max<int>(1, CloseRect().left - c.left);
  if (m_paused > 0) {
    --m_paused;
    return;
  }
  if (m_style == kScrollSwitchScreen) {
    // A screen stays for the pause; then the first item that did not fit leads.
    m_paused = m_pause;
    const std::vector<laid_item> items = Lay();
    if (items.empty()) return;
    int x = 4, i = m_screenStart;
    // Measures how many items fit. With area 200 and items of 80, the first two end at 84 and 192,
    // the third would end at 300, so i stops at 2 and item 2 leads the next screen.
    for (; i < (int)items.size() && x + items[(size_t)i].width <= area; ++i) x += items[(size_t)i].width + kGap;
    // Reaching the end of the list, or fitting no item at all, goes back to item 0.
    m_screenStart = (i >= (int)items.size() || i == m_screenStart) ? 0 : i;
    Invalidate(FALSE);
    return;
  }
  ++m_offset;
  // With area 300 and total 234 the offset runs to 534 and then restarts at 0.
  if (m_offset > area + TotalWidth()) m_offset = 0;   // everything went by: again from the right
  // Tested after the wrap, so the pause comes at each full area width and also at offset 0.
  if (m_style == kScrollPauseScreen && m_offset % area == 0) m_paused = m_pause;
  Invalidate(FALSE);
}

// Gives an index into Lay's items, or -1 for a gap, empty space or the close box. With area 300
// and offset 120 a first item of width 50 covers x 180 to 229, and 230 to 257 is the gap.
int CMarquee::ItemAt(int x) const {
  RECT c;
  GetClientRect(&c);
  if (x >= CloseRect().left) return -1;
  const int area = CloseRect().left - c.left;
  const std::vector<laid_item> items = Lay();
  int left = m_style == kScrollSwitchScreen ? 4 : area - m_offset;
  for (int i = m_style == kScrollSwitchScreen ? m_screenStart : 0; i < (int)items.size(); ++i) {
    if (x >= left && x < left + items[(size_t)i].width) return i;
    left += items[(size_t)i].width + kGap;
  }
  return -1;
}

void CMarquee::Paint(CDC* dc) {
  RECT c;
  GetClientRect(&c);
  dc->FillSolidRect(&c, m_back);
  const RECT close = CloseRect();
  const int area = close.left - c.left;
  CFont font;
  font.CreateSimple("宋体", kFontHeight);
  CFont* old = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  const std::vector<laid_item> items = Lay();
  int left = m_style == kScrollSwitchScreen ? 4 : area - m_offset;
  const int top = c.top + (c.bottom - c.top - kFontHeight) / 2 - 1;
  for (int i = m_style == kScrollSwitchScreen ? m_screenStart : 0; i < (int)items.size() && left < area; ++i) {
    const laid_item& it = items[(size_t)i];
    // An item that has left on the left isn't drawn, but its width still moves the next one along.
    if (left + it.width > 0) {
      dc->SetTextColor(it.colour);
      RECT r{left, c.top, std::min<LONG>(left + it.width, area), c.bottom};
      // DT_NOPREFIX keeps an & in a name as a plain character.
      dc->DrawText(it.text, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    left += it.width + kGap;
  }
  (void)top;
  if (m_closeOn) {
    // Drawn after the items with its own fill, so the cross stands on a clear background.
    dc->FillSolidRect(&close, m_back);
    dc->SetTextColor(m_second);
    RECT r = close;
    dc->DrawText(std::string("×"), &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
  dc->SelectObject(old);
}

LRESULT CMarquee::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      // Timers with other ids go on to the base class.
      if (wParam == m_timerId) {
        Step();
        return 0;
      }
      break;
    // Reports the background as erased, since Paint fills the whole area itself; this avoids
    // flicker at each step.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      // CPaintDC also marks the area as painted; without it WM_PAINT would keep coming.
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam);
      if (m_closeOn && x >= CloseRect().left) {
        // Posted, not sent: this handler finishes before the receiver acts on the click.
        if (m_closeWnd) ::PostMessage(m_closeWnd, m_closeMsg, 0, 0);
        return 0;
      }
      const int i = ItemAt(x);
      if (i < 0 || !m_clickWnd) return 0;
      if (m_content == kContentStocks) {
        // wParam 3 tells the receiver that lParam is a stock number; for texts 2 goes with the
        // item's position.
        if (i < (int)m_stocks.size()) ::PostMessage(m_clickWnd, m_clickMsg, 3, (LPARAM)m_stocks[(size_t)i].stockNo);
      } else {
        // The shown items are the non-empty ones, in order.
        int shown = -1;
        // Counts only non-empty texts until it reaches the clicked one: for "A", "", "B" a click
        // on shown item 1 finds "B" and posts its position.
        for (const marquee_text_item& t : m_texts)
          if (t.text[0] && ++shown == i) {
            ::PostMessage(m_clickWnd, m_clickMsg, 2, (LPARAM)t.position);
            break;
          }
      }
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
