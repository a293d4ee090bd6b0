// Tool bars, the status bar, the tabbed panes and the status rows.
#include "controls/frame_bars.h"
#include "controls/marquee.h"
#include "platform/core/path.h"

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "controls/buffered_paint.h"
#include "controls/resource.h"

// Draws and runs the frame's tool bars and the status bar with its two scrolling rows. A tool bar
// works out its rectangles from the button list on demand, so painting, hit testing and sizing
// share GetButtonRect, and a click ends as a WM_COMMAND posted to the target. The status bar
// builds its rows on WM_CREATE, places them in Layout by the flags in g_StatusRows, and gets their
// settings and items through StatusRollHooks on messages 7427 and 7428. Changing the flags does
// not move anything by itself: the bar is laid out again on WM_SIZE or 7427.
status_rows g_StatusRows;

namespace {
constexpr COLORREF kFace = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF kShadow = RGB(0xA0, 0xA0, 0xA0);
constexpr COLORREF kHilite = RGB(0xFF, 0xFF, 0xFF);
constexpr int kSeparator = 8;

}  // namespace

// ---- tool bars --------------------------------------------------------------

CMyToolBar::CMyToolBar() { SetBackgroundColor(kFace); }
CMyToolBar::~CMyToolBar() = default;

// Replaces the whole list with fresh buttons that carry just a command, so texts, labels and
// enabled flags have to be set again through Buttons() afterwards.
void CMyToolBar::SetButtons(const std::vector<UINT>& commands) {
  m_buttons.clear();
  for (UINT c : commands) {
    tool_button b;
    b.command = c;
    m_buttons.push_back(b);
  }
  SetColumns(m_columns);
}

void CMyToolBar::SetColumns(int n) {
  m_columns = n;
  // With n = 2 the buttons at index 1, 3 and 5 end their rows; a separator counts as a button
  // here. An n of 0 or less gives a single row.
  for (size_t i = 0; i < m_buttons.size(); ++i) m_buttons[i].wrapped = n > 0 && (i + 1) % (size_t)n == 0;
  Invalidate();
}

// Walks from the first button, because separators are narrower and each wrap sets x back. At the
// default 24 x 16 a button is 31 x 22, so in two columns index 2 starts at x 3, y 25. An index out
// of range gives an empty rectangle.
RECT CMyToolBar::GetButtonRect(int index) const {
  RECT r{0, 0, 0, 0};
  if (index < 0 || index >= (int)m_buttons.size()) return r;
  const int bw = m_buttonCx + 7, bh = m_buttonCy + 6;
  int x = kBorder, y = kBorder;
  const bool wrap = m_columns > 0;
  for (int i = 0; i <= index; ++i) {
    const int w = m_buttons[(size_t)i].command ? bw : kSeparator;
    if (i == index) SetRect(&r, x, y, x + w, y + bh);
    x += w;
    if (wrap && m_buttons[(size_t)i].wrapped) {
      x = kBorder;
      y += bh;
    }
  }
  return r;
}

SIZE CMyToolBar::CalcSize() const {
  SIZE s{2 * kBorder, 2 * kBorder + m_buttonCy + 6};
  // Takes the farthest right and bottom edges over all buttons, since rows with separators differ
  // in width; an empty bar keeps the starting size.
  for (int i = 0; i < (int)m_buttons.size(); ++i) {
    const RECT r = GetButtonRect(i);
    s.cx = std::max<LONG>(s.cx, r.right + kBorder);
    s.cy = std::max<LONG>(s.cy, r.bottom + kBorder);
  }
  return s;
}

int CMyToolBar::HitTest(POINT p) const {
  for (int i = 0; i < (int)m_buttons.size(); ++i) {
    const RECT r = GetButtonRect(i);
    // Separators are passed over, so they can be neither hot nor pressed.
    if (m_buttons[(size_t)i].command && PtInRect(&r, p)) return i;
  }
  return -1;
}

void CMyToolBar::DrawButton(CDC* dc, int index, const RECT& r, bool hot, bool pressed) {
  const tool_button& b = m_buttons[(size_t)index];
  if (!b.command) {
    const int x = (r.left + r.right) / 2;
    dc->FillSolidRect(x, r.top + 2, 1, r.bottom - r.top - 4, kShadow);
    return;
  }
  if (hot || pressed) dc->Draw3dRect(&r, pressed ? kShadow : kHilite, pressed ? kHilite : kShadow);
  RECT t = r;
  if (pressed) OffsetRect(&t, 1, 1);
  dc->SetTextColor(b.enabled ? RGB(0, 0, 0) : kShadow);
  // Without an image: the button's label, else the first two characters of the text.
  std::string label = b.label;
  // The lead byte gives the length of each UTF-8 character, so two whole characters are taken and
  // none is split; substr stops at the end if the last one is incomplete.
  for (size_t i = 0, chars = 0; b.label.empty() && i < b.text.size() && chars < 2; ++chars) {
    size_t n = 1;
    const unsigned char c = (unsigned char)b.text[i];
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    label += b.text.substr(i, n);
    i += n;
  }
  // A label too wide for one line takes two, broken after its middle character.
  std::vector<std::size_t> starts;   // byte offsets of the characters
  for (std::size_t i = 0; i < label.size();) {
    starts.push_back(i);
    const unsigned char c = (unsigned char)label[i];
    i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  }
  if (starts.size() < 2 || (int)dc->GetTextExtent(label).cx <= t.right - t.left - 2) {
    dc->DrawText(label, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  // An odd character goes to the upper line: of 5 characters the cut falls at starts[3], three
  // above and two below.
  const std::size_t cut = starts[(starts.size() + 1) / 2];
  const int mid = (t.top + t.bottom) / 2;
  RECT upper{t.left, t.top, t.right, mid}, lower{t.left, mid, t.right, t.bottom};
  dc->DrawText(label.substr(0, cut), &upper, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  dc->DrawText(label.substr(cut), &lower, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT CMyToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Worked out for every message, but a point only in the mouse cases, which alone use it.
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    // Nothing is erased, because WM_PAINT fills the whole client area itself; erasing first would
    // flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) {
        dc->FillSolidRect(&c, kFace);
        dc->SetBkMode(TRANSPARENT);
        for (int i = 0; i < (int)m_buttons.size(); ++i) DrawButton(dc, i, GetButtonRect(i), i == m_hot, i == m_pressed);
      });
      return 0;
    case WM_MOUSEMOVE: {
      const int h = HitTest(p);
      if (h != m_hot) {
        m_hot = h;
        Invalidate(FALSE);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      m_hot = -1;
      Invalidate(FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      m_pressed = HitTest(p);
      Invalidate(FALSE);
      return 0;
    case WM_LBUTTONUP: {
      const int was = m_pressed;
      m_pressed = -1;
      Invalidate(FALSE);
      // The release must be over the button that was pressed. The match with HitTest also keeps
      // the index valid if the list was replaced in between. The command is posted, so its handler
      // runs after this message is done.
      if (was >= 0 && was == HitTest(p) && m_buttons[(size_t)was].enabled && m_target)
        ::PostMessage(m_target, WM_COMMAND, m_buttons[(size_t)was].command, 0);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

int CImageToolBar::SetImageLists(int cx, UINT normalId, UINT hotId, UINT disabledId) {
  const UINT ids[3] = {normalId, hotId, disabledId};
  if (cx <= 0) return 0;
  for (int k = 0; k < 3; ++k) {
    // An id of 0 leaves that list as it is; DrawButton uses the normal list for a hot or disabled
    // state without images.
    if (!ids[k]) continue;
    const std::string_view bytes = SearchResourceData(ResourceIdName(ids[k]).c_str(), RT_BITMAP);
    QImage img;
    if (bytes.empty() || !img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), (int)bytes.size()))
      return 0;
    if (img.width() < cx) return 0;
    // Converted first, so that the mask colour is read from the same pixels the list is made of.
    img = img.convertToFormat(QImage::Format_RGB32);
    // The mask is the first stored pixel: the bottom-left one of the bitmap.
    m_masks[k] = PixelToColor(img.pixel(0, img.height() - 1));
    if (!m_images[k].CreateFromImage(img)) return 0;
  }
  // Reached only when every list asked for was made, so a failure leaves the image width and
  // button size as they were.
  m_imageCx = cx;
  // The height is raised to cx but not lowered: cx 24 turns a height of 16 into 24, while cx 16
  // leaves 20 alone.
  SetButtonSize(cx, m_buttonCy < cx ? cx : m_buttonCy);
  return 1;
}

void CImageToolBar::DrawButton(CDC* dc, int index, const RECT& r, bool hot, bool pressed) {
  const tool_button& b = m_buttons[(size_t)index];
  // Disabled wins over hot, so a disabled button under the mouse keeps its disabled image.
  const int which = !b.enabled ? 2 : (hot ? 1 : 0);
  const int use = HasImages(which) ? which : 0;
  // Separators, and buttons without even a normal image, are drawn by the base class, which falls
  // back to the text.
  if (!b.command || !HasImages(use) || b.command == 0) {
    CMyToolBar::DrawButton(dc, index, r, hot, pressed);
    return;
  }
  if (hot || pressed) dc->Draw3dRect(&r, pressed ? kShadow : kHilite, pressed ? kHilite : kShadow);
  // Images are numbered in button order, separators skipped.
  int image = 0;
  // For the commands A, 0, B, button B has index 2 but image 1.
  for (int i = 0; i < index; ++i) image += m_buttons[(size_t)i].command ? 1 : 0;
  CDC src;
  src.CreateCompatibleDC(dc);
  CBitmap* old = src.SelectObject(&m_images[use]);
  const SIZE bs = m_images[use].GetBitmapSize();
  // A button beyond the end of the strip gets no image: a strip 48 wide with images 16 wide serves
  // images 0 to 2.
  if ((image + 1) * m_imageCx <= bs.cx) {
    const int x = r.left + (r.right - r.left - m_imageCx) / 2 + (pressed ? 1 : 0);
    const int y = r.top + (r.bottom - r.top - bs.cy) / 2 + (pressed ? 1 : 0);
    dc->TransparentBlt(x, y, m_imageCx, bs.cy, &src, image * m_imageCx, 0, m_imageCx, bs.cy, m_masks[use]);
  }
  src.SelectObject(old);
}

// ---- status rows ------------------------------------------------------------

int GetStatusBarsHeight() {
  // Gives 0, 24 or 48. The locked flag is not looked at here, so Layout tests it before using the
  // height.
  return (g_StatusRows.row1Shown ? kStatusRowHeight : 0) +
         (g_StatusRows.row2Shown && g_StatusRows.row2Supported ? kStatusRowHeight : 0);
}

void ApplyStatusBarSetting() {
  if (g_StatusRows.locked) return;
  g_StatusRows.row1Shown = g_StatusRows.setting;
  // Without support for the slow row its flag keeps its value, whatever the setting.
  if (g_StatusRows.row2Supported) g_StatusRows.row2Shown = g_StatusRows.setting;
}

void SyncStatusBarSetting() {
  if (g_StatusRows.locked) return;
  // The way back from ApplyStatusBarSetting: one row still open is enough for the setting to count
  // as on.
  g_StatusRows.setting = (g_StatusRows.row1Shown || g_StatusRows.row2Shown) ? 1 : 0;
}

// ---- status bar -------------------------------------------------------------

status_roll_hooks& StatusRollHooks() {
  // Made at the first call, so the hooks can be set before a status bar exists.
  static status_roll_hooks h;
  return h;
}

// The picture at the left of the scrolling rows.
class CMyStatusBar::LogoWnd : public CWnd {
public:
  CBitmap one, two;   // one row open, both rows open
  // Points at one of the two bitmaps above and is chosen in Layout; while it is null only the face
  // colour is painted.
  CBitmap* shown = nullptr;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      RECT c;
      GetClientRect(&c);
      dc.FillSolidRect(&c, kFace);
      if (shown && !shown->IsNull()) {
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(shown);
        const SIZE sz = shown->GetBitmapSize();
        dc.BitBlt(0, 0, sz.cx, sz.cy, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
      }
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

CMyStatusBar::CMyStatusBar() { SetBackgroundColor(kFace); }
CMyStatusBar::~CMyStatusBar() {
  // After WM_DESTROY both pointers are already null; the logo window is kept until here.
  DelMarquee(m_fast);
  DelMarquee(m_slow);
  m_fast = m_slow = nullptr;
  delete m_logo;
}

void CMyStatusBar::Layout() {
  RECT c;
  GetClientRect(&c);
  LayoutMarquees();
  // The status window sits 2 pixels below the top (below the rows when they show).
  int top = c.top + 2;
  const bool rows = !g_StatusRows.locked && (g_StatusRows.row1Shown || g_StatusRows.row2Shown);
  if (rows) {
    // With c.top 0, one row puts the status window at 2 + 24 = 26 and both rows put it at 2 + 48 -
    // 1 = 49.
    top += GetStatusBarsHeight();
    if (g_StatusRows.row1Shown && g_StatusRows.row2Shown && g_StatusRows.row2Supported) top -= 1;
  }
  // A bar lower than its rows would give a negative height, so it is held at 0.
  m_status.MoveWindow(c.left, top, c.right - c.left, std::max<LONG>(c.bottom - top, 0));
  if (m_logo) {
    const bool both = g_StatusRows.row1Shown && g_StatusRows.row2Shown && g_StatusRows.row2Supported;
    int bottom = c.top;
    // The logo spans the open rows: 24 pixels for one, 48 - 2 = 46 for both. With the rows closed
    // or locked, bottom stays at c.top and the logo is hidden.
    if (rows) bottom = c.top + GetStatusBarsHeight() - (both ? 2 : 0);
    m_logo->shown = both ? &m_logo->two : &m_logo->one;
    m_logo->MoveWindow(c.left, c.top, 44, std::max<LONG>(0, bottom - c.top));
    m_logo->ShowWindow(bottom > c.top ? SW_SHOW : SW_HIDE);
    m_logo->Invalidate(FALSE);
  }
}

void CMyStatusBar::LayoutMarquees() {
  RECT c;
  GetClientRect(&c);
  const int w = m_logoWidth;
  const bool on = !g_StatusRows.locked;
  // The slow row lies on top, from 2 to 24, and moves the fast one down to 24 to 46; without it
  // the fast row takes the upper place. A closed row is shrunk to nothing and not deleted, so it
  // can be opened again.
  const bool slowOn = on && g_StatusRows.row2Supported && g_StatusRows.row2Shown;
  if (m_slow) {
    if (slowOn) m_slow->Move(c.left + w, c.top + 2, c.right - c.left - w, 22);
    else m_slow->Move(0, 0, 0, 0);
  }
  if (m_fast) {
    if (on && g_StatusRows.row1Shown)
      m_fast->Move(c.left + w, c.top + (slowOn ? 24 : 2), c.right - c.left - w, 22);
    else
      m_fast->Move(0, 0, 0, 0);
  }
}

int CMyStatusBar::CreateRolls() {
  // The logo shows when its pictures are there (both with the slow row).
  auto* logo = new LogoWnd();
  const bool one = logo->one.LoadFromFile(ResolvePath(logoFolder + "roll_logo.bmp"));
  const bool two = logo->two.LoadFromFile(ResolvePath(logoFolder + "roll_logo2.bmp"));
  // Created without WS_VISIBLE, since Layout decides when it shows. If a picture is missing the
  // bar goes on without a logo, and a width of 0 gives the rows the full width.
  if (one && (!g_StatusRows.row2Supported || two) && logo->Create("", WS_CHILD, RECT{0, 0, 44, 0}, this, kLogoId)) {
    m_logo = logo;
    m_logoWidth = 44;
  } else {
    delete logo;
  }
  static const std::uint32_t kColours[6] = {0, 0, RGB(255, 0, 0), RGB(0, 128, 0), RGB(220, 120, 60), RGB(0, 128, 128)};
  auto make = [&](UINT id, UINT click, UINT close) -> CMarquee* {
    CMarquee* m = NewMarquee(this, id);
    if (!m) return nullptr;
    m->SetModeA(1);
    m->NotifyClicks(GetSafeHwnd(), click, 0);
    if (g_StatusRows.row2Supported) m->NotifyClose(GetSafeHwnd(), close, 1);
    m->SetBackColor(RGB(250, 250, 250));
    m->SetSecondColor(RGB(0, 128, 128));
    m->SetItemColors(kColours);
    return m;
  };
  // Each row has its own click and close numbers, so the parent, to which WindowProc passes them
  // on, can tell the rows apart.
  m_fast = make(kFastId, 7429, 7431);
  if (!m_fast) return 0;
  if (g_StatusRows.row2Supported) {
    m_slow = make(kSlowId, 7430, 7432);
    if (!m_slow) return 0;
  }
  // Posted, not called, so that settings and items are asked for after WM_CREATE has returned.
  // 7428 goes out twice, for the texts (0) and the securities (1).
  PostMessage(7427, 0, 0);
  PostMessage(7428, 0, 0);
  PostMessage(7428, 1, 0);
  return 1;
}

void CMyStatusBar::RefreshStatusWnd() {
  if (m_status.GetSafeHwnd()) m_status.Invalidate(FALSE);
}

LRESULT CMyStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      RECT r{0, 0, 0, 0};
      // Returning -1 from WM_CREATE makes the creation of the whole bar fail; the same goes for
      // the rows below.
      if (!m_status.Create("", WS_CHILD | WS_VISIBLE, r, this, CMyStatusWnd::kControlId)) return -1;
      if (!g_StatusRows.locked && !CreateRolls()) return -1;
      Layout();
      return 0;
    }
    case WM_SIZE:
      Layout();
      return 0;
    case 7427: {   // apply the [Roll] settings
      Layout();
      const status_roll_hooks& h = StatusRollHooks();
      // A hook that is not set is skipped, which leaves the rows without settings or items.
      if (h.apply) {
        if (m_fast) h.apply(m_fast, 0, kFastTimer);
        if (m_slow) h.apply(m_slow, 1, kSlowTimer);
      }
      return 0;
    }
    case 7428: {   // refill the items
      const status_roll_hooks& h = StatusRollHooks();
      if (h.fill) {
        if (m_fast) h.fill(m_fast, 0, wParam);
        if (m_slow) h.fill(m_slow, 1, wParam);
      }
      return 0;
    }
    case 7429: case 7430: case 7431: case 7432:
      if (CWnd* p = GetParent()) p->PostMessage(message, wParam, lParam);
      return 0;
    case WM_DESTROY:
      // The rows go before the base class handles the message, and the null pointers keep Layout
      // and the destructor from using them again.
      DelMarquee(m_fast);
      DelMarquee(m_slow);
      m_fast = m_slow = nullptr;
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
