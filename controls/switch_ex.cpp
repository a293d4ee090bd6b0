/*
 * Lays out, paints and hit-tests a row of tabs kept in m_items, and turns clicks into posted
 * messages or a callback. Layout measures the texts with m_font, decides whether the arrows are
 * needed and stores unscrolled rectangles in m_savedTabs and m_savedLabels; ApplyOffset derives
 * from them the shown ones, which painting and hit tests use. Inserting or renaming a tab measures
 * nothing, so Layout or SetWindowPos must follow. A click passes through OnLButtonDown, SetCurSel
 * and NotifyItem. Hovering starts with a mouse move and ends when a polling timer finds the cursor
 * outside the window.
 */
#include "controls/switch_ex.h"

#include <QCursor>
#include <QString>
#include <cstdlib>

#include "common/draw_kit.h"
#include "common/state/main_window.h"

namespace {

const char kUpMark[] = "▲";

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::char_traits<char>::length(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void Shift(RECT* r, int dx) {
  r->left += dx;
  r->right += dx;
}

// A memory context with the bar's font, for measuring.
struct MeasureDC {
  CDC dc;
  explicit MeasureDC(CFont* font) {
    dc.CreateCompatibleDC(nullptr);
    if (font && !font->IsNull()) dc.SelectObject(font);
  }
};

}  // namespace

CSwitchEx::CSwitchEx(HWND hNotify, CWnd* callbackOwner) : m_notify(hNotify), m_callbackOwner(callbackOwner) {
  // A tab click switches its owner's list or page; the keyboard stays with
  // the owner (the grid's keys go on working after a tab is clicked).
  setFocusPolicy(Qt::NoFocus);
  m_font.CreateFont(15, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
}

CSwitchEx::~CSwitchEx() = default;

BOOL CSwitchEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("", style | WS_CHILD | WS_VISIBLE, rect, parent, id);
}

CSwitchEx& CSwitchEx::SetStyle(int style) {
  m_style = style;
  return *this;
}

// Needs m_background, m_fontHeight and m_fontFace set beforehand. The old font is deleted first
// because the same CFont object takes the new one.
void CSwitchEx::RecreateFont() {
  const bool dark = IsDarkColor(m_background);
  const int weight = (m_style == 0 && dark) ? FW_BOLD : FW_NORMAL;
  m_font.DeleteObject();
  m_font.CreateFont(m_fontHeight, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                    m_fontFace.c_str());
}

CSwitchEx& CSwitchEx::SetColorsAndFont(COLORREF background, COLORREF selectedFill, COLORREF normalFill,
                                       COLORREF selectedHoverFill, COLORREF frame, COLORREF text,
                                       COLORREF selectedText, COLORREF hoverText, COLORREF arrow, int fontHeight,
                                       const char* fontFace) {
  m_background = background;
  m_selectedFill = selectedFill;
  m_normalFill = normalFill;
  m_selectedHoverFill = selectedHoverFill;
  m_frame = frame;
  m_text = text;
  m_selectedText = selectedText;
  m_hoverText = hoverText;
  m_arrow = arrow;
  // m_flatFill has no parameter; it follows from the background and the style. For styles 1 and 2
  // the selectedText argument stored above is replaced here, so the caller's value has no effect
  // there.
  if (IsDarkColor(background)) {
    m_flatFill = 0x1C1C1C;
    if (m_style == 1 || m_style == 2) m_selectedText = 0xE0E000;
    if (m_style == 3) m_flatFill = 0x505050;
  } else {
    m_flatFill = 0xE6E6E6;
    if (m_style == 1 || m_style == 2) m_selectedText = 0x0000FA;
    if (m_style == 3) m_flatFill = 0xB4B4B4;
  }
  m_fontHeight = fontHeight;
  m_fontFace = fontFace ? fontFace : "Arial";
  RecreateFont();
  // Tabs hold their own copy of the text colour, taken when they were inserted, so a new default
  // must be copied into them; those coloured by SetItemColor keep theirs.
  for (Item& it : m_items)
    if (!it.colourOverride) it.colour = m_text;
  return *this;
}

void CSwitchEx::InsertItem(int index, const char* text, UINT message, int wParam, int lParam, int callback,
                           int repeat) {
  Item it;
  it.text = text ? text : "";
  it.message = message;
  it.wParam = wParam;
  it.lParam = lParam;
  it.callback = callback;
  it.repeat = repeat;
  it.colour = m_text;
  if (index < 0 || index > (int)m_items.size()) index = (int)m_items.size();
  m_items.insert(m_items.begin() + index, it);
}

void CSwitchEx::InsertItemWithTip(int index, const char* text, const char* tip, UINT message, int wParam,
                                  int lParam, int callback, int repeat) {
  // The index is settled here as well, because InsertItem clamps its own copy and the tip must go
  // to the same tab: with 3 tabs, -1 becomes 3 in both places.
  if (index < 0 || index > (int)m_items.size()) index = (int)m_items.size();
  InsertItem(index, text, message, wParam, lParam, callback, repeat);
  m_items[index].tip = tip ? tip : "";
}

CSwitchEx& CSwitchEx::SetItemText(int index, const char* text, const char* tip) {
  if (index < 0 || index >= (int)m_items.size()) return *this;
  m_items[index].text = text ? text : "";
  m_items[index].tip = tip ? tip : "";
  return *this;
}

std::string CSwitchEx::GetItemText(int index) const {
  if (index < 0 || index >= (int)m_items.size()) return std::string();
  return m_items[index].text;
}

CSwitchEx& CSwitchEx::SetItemColor(int index, COLORREF colour) {
  if (index < 0 || index >= (int)m_items.size()) return *this;
  m_items[index].colour = colour;
  m_items[index].colourOverride = 1;
  return *this;
}

void CSwitchEx::DeleteAllItems() {
  m_items.clear();
  m_savedLabels.clear();
  m_savedTabs.clear();
  m_lead[0] = m_lead[1] = 0;
  m_hover = -1;
}

CSwitchEx& CSwitchEx::SetCurSel(int index) {
  if (index == kNoSelection) {
    m_sel = kNoSelection;
  } else {
    if (index >= 0) m_sel = index;
    const int count = (int)m_items.size();
    // The unsigned compare sends a negative stored value to the last tab as well: after
    // kNoSelection, SetCurSel(-1) with 4 tabs turns -999 into 3. With no tabs the clamp is skipped
    // and an index of 5 is stored as it is.
    if (count > 0 && (unsigned)m_sel >= (unsigned)(count - 1)) m_sel = count - 1;
    if (m_sel <= 0) m_sel = 0;
  }
  Draw();
  return *this;
}

CSwitchEx& CSwitchEx::SetCallback(Callback callback) {
  m_callback = callback;
  return *this;
}

void CSwitchEx::SetWindowPos(CWnd* /*insertAfter*/, int x, int y, int cx, int cy, UINT /*flags*/) {
  Layout(0, 0, cx, cy);
  MoveWindow(x, y, cx, cy);
}

// Returns the last right edge relative to the bar, without scrolling or arrow space. In style 0
// neighbours overlap by s, so that their slanted sides cross. For a bar at 0 with h = 20 and text
// widths 40 and 30, s is 10, the tabs run 0 to 66 and 56 to 112, the labels 10 to 56 and 66 to
// 102, and the result is 112.
int CSwitchEx::CalcItemRects(CDC* dc) {
  const int h = m_bar.bottom - m_bar.top;
  const int s = h / 2;
  m_spacing = s;
  const int top = m_bar.bottom - h, bottom = m_bar.bottom;
  const int n = (int)m_items.size();
  int edge = m_bar.left;   // the last right edge
  bool moved = false;
  if (m_style == 0 || m_style == 4) {
    int e = m_bar.left + s;
    int x = m_bar.left;
    for (Item& it : m_items) {
      // The mark becomes part of the stored text, so its width is measured and GetItemText returns
      // it. The EndsWith test stops each new layout from adding another.
      if (m_style == 0 && it.callback && !EndsWith(it.text, kUpMark)) it.text += kUpMark;
      const int tw = dc->GetTextExtent(it.text).cx;
      if (m_style == 0) {
        e = e + tw + 2 * s - 4;
        it.tab = RECT{x, top, e, bottom};
        it.label = RECT{x + s, top, e - s, bottom};
      } else {
        e = e + tw + 2 * s;
        it.tab = RECT{x, top, e, bottom};
        it.label = RECT{x + s, top, e - 2 * s, bottom};
      }
      x = e - s;
      edge = e;
      moved = true;
    }
  } else {
    int prev = m_bar.left + 1;
    for (int i = 0; i < n; ++i) {
      Item& it = m_items[i];
      int right;
      // Tabs here are fitted to the bar, so in a bar that starts at 0 they do not bring up the
      // arrows. Style 2 clips at the right edge; otherwise the last tab takes the rounding rest: 3
      // tabs in 0 to 100 end at 34, 67 and 100.
      if (m_style == 2) {
        right = prev + dc->GetTextExtent(it.text).cx + 8;
        if (right > m_bar.right) right = m_bar.right;
      } else {
        right = (i == n - 1) ? m_bar.right : prev + (m_bar.right - m_bar.left) / n;
      }
      it.tab = RECT{prev, top, right, bottom};
      it.label = RECT{prev, top + 1, right - 1, bottom - 1};
      prev = right;
      edge = right;
      moved = true;
    }
  }
  return moved ? edge - m_bar.left : 0;
}

int CSwitchEx::GetTotalWidth() {
  if (m_items.empty()) return 0;
  // CalcItemRects writes into the tabs, so the shown rectangles are kept aside and put back;
  // otherwise measuring would undo the scroll offset and arrow space.
  std::vector<std::pair<RECT, RECT>> keep;
  for (const Item& it : m_items) keep.push_back({it.tab, it.label});
  MeasureDC m(&m_font);
  const int w = CalcItemRects(&m.dc);
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    m_items[i].tab = keep[i].first;
    m_items[i].label = keep[i].second;
  }
  return w;
}

// Rebuilds the shown rectangles from the saved ones, so repeated scrolling does not add up. Needs
// one saved rectangle per tab, as Layout leaves them. In style 0 a label's width plus m_spacing is
// the step to the next tab: a first label 46 wide and a spacing of 10 give an offset of 56 for
// m_firstVisible = 1.
void CSwitchEx::ApplyOffset() {
  const int n = (int)m_items.size();
  m_offset = 0;
  if (!m_scrolling) {
    m_firstVisible = 0;
  } else if (m_firstVisible >= 1 && m_firstVisible <= n - 1) {
    for (int i = 0; i < m_firstVisible; ++i)
      m_offset += (m_savedLabels[i].right - m_savedLabels[i].left) + m_spacing;
  }
  for (int i = 0; i < n; ++i) {
    m_items[i].tab = m_savedTabs[i];
    m_items[i].label = m_savedLabels[i];
    Shift(&m_items[i].tab, -m_offset);
    Shift(&m_items[i].label, -m_offset);
  }
}

void CSwitchEx::Layout(int left, int top, int right, int bottom) {
  m_bar = RECT{left, top, right, bottom};
  m_leftArrow = RECT{left, top, left + kArrowWidth, bottom};
  m_rightArrow = RECT{left + kArrowWidth, top, left + 2 * kArrowWidth, bottom};
  MeasureDC m(&m_font);
  const int width = CalcItemRects(&m.dc);
  // The width is taken before the arrow space is added, so the arrows cannot keep themselves
  // shown. A bar from 0 to 280 with 300 pixels of tabs starts scrolling; widened to 300 it stops,
  // and ApplyOffset resets m_firstVisible.
  if (width > right && !m_scrolling && right - left > 0) m_scrolling = 1;
  else if (width <= right && m_scrolling) m_scrolling = 0;
  if (m_scrolling)
    for (Item& it : m_items) {
      Shift(&it.tab, 2 * kArrowWidth);
      Shift(&it.label, 2 * kArrowWidth);
    }
  m_savedTabs.clear();
  m_savedLabels.clear();
  for (const Item& it : m_items) {
    m_savedTabs.push_back(it.tab);
    m_savedLabels.push_back(it.label);
  }
  ApplyOffset();
}

bool CSwitchEx::GetItemRects(int index, RECT* tab, RECT* label) const {
  if (index < 0 || index >= (int)m_items.size()) return false;
  if (tab) *tab = m_items[index].tab;
  if (label) *label = m_items[index].label;
  return true;
}

// Tabs of styles 0 and 4 overlap, and the leftmost match wins. The narrowed form splits the
// overlap instead: at h = 20, style 0 tabs of 0 to 66 and 56 to 112 become 5 to 61 and 61 to 107,
// and PtInRect leaves out the right edge.
int CSwitchEx::HitTest(POINT p, bool narrowed) const {
  const int h = m_bar.bottom - m_bar.top;
  for (int i = 0; i < (int)m_items.size(); ++i) {
    RECT r = m_items[i].tab;
    if (narrowed && m_style == 0) {
      r.left += h / 4;
      r.right -= h / 4;
    } else if (narrowed && m_style == 4) {
      r.right -= h / 2;
    }
    if (PtInRect(&r, p)) return i;
  }
  return -1;
}

// Acts on the tab in m_sel, so SetCurSel must run first; a lone tab is used whatever m_sel says. A
// message is posted, while the callback runs inside the click.
void CSwitchEx::NotifyItem(int selectionBefore) {
  const int n = (int)m_items.size();
  const int index = n == 1 ? 0 : m_sel;
  if (index < 0 || index >= n) return;
  const Item& it = m_items[index];
  if (!it.callback) {
    if (it.message != 0) ::PostMessage(m_notify, it.message, (WPARAM)(std::intptr_t)it.wParam, (LPARAM)it.lParam);
    return;
  }
  if (!m_callback) return;
  const RECT r = it.tab;
  // No owner of its own: the callback gets the application's main window.
  CWnd* owner = m_callbackOwner ? m_callbackOwner : CWnd::FromHandle(GetMainWindowHandle());
  // The item reference points into m_items and is not read after this call, which matters if the
  // callback rebuilds the tabs. A selection made by the callback is overwritten below.
  m_callback(this, owner, r.left, r.top, r.right, r.bottom, it.message, it.wParam, it.lParam);
  m_sel = selectionBefore;   // a menu tab does not stay selected
}

void CSwitchEx::OnMouseMove(POINT p) {
  // The first move after the mouse was outside starts the timer that later finds out that it has
  // left.
  if (m_mouseOut) {
    m_mouseOut = 0;
    SetTimer(kHoverTimer, 100);
  }
  const int i = HitTest(p, true);
  if (i < 0) {
    setToolTip(QString());
    return;
  }
  if (i != m_hover && !m_items[i].tip.empty()) {
    setToolTip(QString::fromStdString(m_items[i].tip));
    m_hover = i;
    Draw();
  }
}

void CSwitchEx::OnLButtonDown(POINT p) {
  if (!PtInRect(&m_bar, p)) return;
  const int n = (int)m_items.size();
  // The arrows are tested before the tabs and a press on them ends here, because scrolled tabs can
  // lie beneath them. The right arrow works while the last tab still reaches the bar's right edge.
  if (m_scrolling) {
    const bool inLeft = PtInRect(&m_leftArrow, p), inRight = PtInRect(&m_rightArrow, p);
    if (inLeft || inRight) {
      if (inLeft && m_firstVisible > 0) {
        --m_firstVisible;
        ApplyOffset();
        Draw();
      } else if (inRight && n > 0 && m_items[n - 1].tab.right >= m_bar.right && m_firstVisible < n - 1) {
        ++m_firstVisible;
        ApplyOffset();
        Draw();
      }
      return;
    }
  }
  // A lone tab acts as a push button: each click notifies, whatever its repeat flag.
  if (n == 1) {
    NotifyItem(m_sel);
    Draw();
    return;
  }
  const int i = HitTest(p, false);
  if (i < 0) return;
  const Item& it = m_items[i];
  if (i == m_sel && it.repeat == 0 && !it.callback) return;
  // The old selection is read before SetCurSel changes it, so that NotifyItem can restore it after
  // a menu callback. The tab is drawn as selected while the callback runs; the last Draw shows the
  // restored state.
  const int before = m_sel;
  SetCurSel(i);
  NotifyItem(before);
  Draw();
}

bool CSwitchEx::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_SIZE: {
      const int x = LOWORD(wParam), y = HIWORD(wParam);
      Layout(x, y, x + LOWORD((std::uintptr_t)lParam), y + HIWORD((std::uintptr_t)lParam));
      return true;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return true;
    case WM_LBUTTONDOWN:
      OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return true;
    default:
      return false;
  }
}

LRESULT CSwitchEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (HandleMessage(message, wParam, lParam, &r)) return r;
  switch (message) {
    case WM_CREATE:
      setToolTip(QString());   // one tip for the whole bar, its text set per tab
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    // Polls whether the cursor has left the window and then posts WM_MOUSELEAVE, whose handler
    // clears the highlight and sets m_mouseOut so that the next move restarts the timer.
    case WM_TIMER:
      if (wParam == kHoverTimer) {
        RECT w;
        GetWindowRect(&w);
        const QPoint c = QCursor::pos();
        if (!PtInRect(&w, POINT{c.x(), c.y()})) {
          KillTimer(kHoverTimer);
          PostMessage(WM_MOUSELEAVE);
        }
      }
      return 0;
    case WM_MOUSELEAVE:
      KillTimer(kHoverTimer);
      m_hover = -1;
      m_mouseOut = 1;
      Draw();
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// Paints at once instead of invalidating, so a change is on screen before the caller goes on, for
// example before a menu callback.
void CSwitchEx::Draw() {
  if (m_items.empty()) return;
  CClientDC dc(this);
  Paint(&dc);
}

void CSwitchEx::Paint(CDC* target) {
  if (m_items.empty() || !target) return;
  RECT client;
  GetClientRect(&client);
  // Layout may be ahead of the window's real size, as in SetWindowPos, so the bitmap covers the
  // larger of the two.
  const int w = client.right > m_bar.right ? client.right : m_bar.right;
  const int h = client.bottom > m_bar.bottom ? client.bottom : m_bar.bottom;
  if (w <= 0 || h <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(target);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(target, w, h);
  CBitmap* oldBmp = mem.SelectObject(&bmp);
  CFont* oldFont = mem.SelectObject(&m_font);
  mem.SetBkMode(TRANSPARENT);

  CBrush bg(m_background), normal(m_normalFill), selected(m_selectedFill), selectedHover(m_selectedHoverFill),
      flat(m_flatFill), arrowBrush(m_arrow);
  CPen framePen(PS_SOLID, 1, m_frame);
  const int n = (int)m_items.size();
  const bool hasSel = m_sel >= 0 && m_sel < n;
  auto textColour = [&](int i) { return i == m_hover ? m_hoverText : m_items[i].colour; };

  if (m_style == 0 || m_style == 4) {
    mem.FillRect(&m_bar, &bg);
    CPen* oldPen = mem.SelectObject(&framePen);
    auto shape = [&](const Item& it, CBrush* fill) {
      CBrush* oldBrush = mem.SelectObject(fill);
      if (m_style == 0) {
        const POINT pts[4] = {{it.tab.left, it.tab.top}, {it.tab.right, it.tab.top},
                              {it.label.right, it.label.bottom}, {it.label.left, it.label.bottom}};
        mem.Polygon(pts, 4);
      } else {
        const POINT pts[5] = {{it.tab.left, it.tab.top + 3}, {it.tab.left + 3, it.tab.top},
                              {it.label.right, it.label.top}, {it.tab.right, it.tab.bottom},
                              {it.tab.left, it.tab.bottom}};
        mem.Polygon(pts, 5);
      }
      if (oldBrush) mem.SelectObject(oldBrush);
    };
    auto text = [&](const Item& it, COLORREF c, int dx) {
      mem.SetTextColor(c);
      RECT r = it.label;
      if (m_style == 0) {
        mem.DrawText(it.text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      } else {
        r.bottom += 1;
        r.left += dx;
        mem.DrawText(it.text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
    };
    for (int i = 0; i < n; ++i) {
      const Item& it = m_items[i];
      if (it.label.right > m_bar.right) break;
      shape(it, &normal);
      text(it, textColour(i), 0);
    }
    // The selected tab is drawn again after the others so that it lies over its neighbours'
    // slanted sides. The line then covers its top frame edge in style 0 and its bottom one in
    // style 4.
    if (hasSel && m_items[m_sel].label.right <= m_bar.right) {
      const Item& it = m_items[m_sel];
      shape(it, m_sel == m_hover ? &selectedHover : &selected);
      if (m_style == 0) {
        g_DrawKit.DrawLineEx(&mem, it.label.left, it.label.top, it.label.right, it.label.top, m_background,
                             PS_SOLID, 1);
      } else {
        g_DrawKit.DrawLineEx(&mem, it.tab.left, it.tab.bottom - 1, it.tab.right, it.tab.bottom - 1, m_selectedFill,
                             PS_SOLID, 1);
      }
      text(it, m_selectedText, 1);
    }
    if (oldPen) mem.SelectObject(oldPen);
  } else {
    mem.FillRect(&m_bar, m_style == 2 ? &flat : &bg);
    CBrush frameBrush(m_frame);
    mem.FrameRect(&m_bar, &frameBrush);
    for (int i = 0; i < n; ++i) {
      const Item& it = m_items[i];
      g_DrawKit.DrawLineEx(&mem, it.tab.right - 1, it.tab.top, it.tab.right - 1, it.tab.bottom, m_frame, PS_SOLID, 1);
      mem.FillRect(&it.label, m_style == 2 ? &flat : &normal);
      // A label this close to the right edge may belong to a clipped tab, so its text is left out.
      if (m_style == 2 && it.label.right >= m_bar.right - 3) continue;
      mem.SetTextColor(textColour(i));
      RECT r = it.label;
      mem.DrawText(it.text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (hasSel) {
      const Item& it = m_items[m_sel];
      mem.FillRect(&it.label, &bg);
      RECT inner = it.label;
      InflateRect(&inner, -1, -1);
      mem.FillRect(&inner, &flat);
      if (!(m_style == 2 && it.label.right >= m_bar.right - 3)) {
        mem.SetTextColor(m_selectedText);
        RECT r = it.label;
        mem.DrawText(it.text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
    }
  }

  // Drawn last, so that the arrow area covers tabs scrolled to the left.
  if (m_scrolling) {
    RECT area{m_bar.left, m_bar.top, m_bar.left + 2 * kArrowWidth, m_bar.bottom};
    mem.FillRect(&area, &bg);
    CBrush arrowFrame(m_arrow);
    mem.FrameRect(&area, &arrowFrame);
    CPen arrowPen(PS_SOLID, 1, m_arrow);
    CPen* oldPen = mem.SelectObject(&arrowPen);
    CBrush* oldBrush = mem.SelectObject(&arrowBrush);
    const int midY = (m_leftArrow.top + m_leftArrow.bottom) / 2;
    const POINT left[3] = {{m_leftArrow.left + 3, midY}, {m_leftArrow.right - 3, m_leftArrow.top + 3},
                           {m_leftArrow.right - 3, m_leftArrow.bottom - 3}};
    const POINT right[3] = {{m_rightArrow.right - 3, midY}, {m_rightArrow.left + 3, m_rightArrow.top + 3},
                            {m_rightArrow.left + 3, m_rightArrow.bottom - 3}};
    mem.Polygon(left, 3);
    mem.Polygon(right, 3);
    if (oldBrush) mem.SelectObject(oldBrush);
    if (oldPen) mem.SelectObject(oldPen);
  }

  target->BitBlt(0, 0, w, h, &mem, 0, 0, SRCCOPY);
  if (oldFont) mem.SelectObject(oldFont);
  // bmp is destroyed before mem, so it has to be selected out first: GDI does not delete a bitmap
  // that is still selected into a DC.
  if (oldBmp) mem.SelectObject(oldBmp);
}
