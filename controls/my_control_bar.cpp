// The resizable control bar: buttons, splitter drag, size commands, painting.
#include "controls/my_control_bar.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <algorithm>

#include "controls/buffered_paint.h"
#include "controls/gdi_helper.h"
#include "controls/resource.h"

namespace {
// Runs a bar docked at one side of a frame, or floating, whose size the user changes by dragging a
// splitter or by size commands. Dragging and commands only store a new docked width or height and
// then post a layout request; the frame's callback does the layout, and CalcFixedLayout reports
// the stored size. The dock side decides where the splitter, borders and buttons go, so the
// rectangle methods, painting and hit tests all start from it. Button options must be set before
// Create, since the buttons are made in WM_CREATE.
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(160, 160, 160);
constexpr UINT UM_BAR_RECALC = 0x0400 + 1224 + 7;   // private: the frame's layout at idle time
// Slot i here, kTips[i] and m_iconButtons[i] are the same button, so the three must keep one
// order. Slots 0 and 1 are hide and float; slots 2 to 7 exist only with the size buttons option.
constexpr UINT kButtonIds[8] = {1000, 1001, 1002, 1003, 1004, 1010, 1011, 1012};
// The buttons' tool tips.
const char* const kTips[8] = {"隐藏", "浮动", "1/3整屏", "2/3整屏", "整屏", "后退", "前进", "回到主页"};
// Icons of the size and navigation buttons in the image list.
constexpr int kSizeIcons[6] = {3, 4, 5, 6, 7, 8};

// Draws the built-in icon for one position of the image list; any number above 7 gives the home
// icon. The size icons fill 2, 5 or all 7 inner pixel rows from the bottom.
QImage Glyph(int which) {
  QImage img(13, 13, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setPen(QColor(0x40, 0x40, 0x40));
  switch (which) {
    case 0: p.drawLine(3, 3, 9, 9); p.drawLine(9, 3, 3, 9); break;                        // hide
    case 1: p.drawRect(2, 4, 8, 6); p.drawLine(4, 2, 10, 2); p.drawLine(10, 2, 10, 8); break;   // float
    case 2: p.drawRect(2, 2, 8, 8); p.drawLine(2, 4, 10, 4); break;                        // float (horizontal)
    case 3: p.drawRect(2, 2, 8, 8); p.fillRect(3, 8, 7, 2, QColor(0x40, 0x40, 0x40)); break;   // one third
    case 4: p.drawRect(2, 2, 8, 8); p.fillRect(3, 5, 7, 5, QColor(0x40, 0x40, 0x40)); break;   // two thirds
    case 5: p.drawRect(2, 2, 8, 8); p.fillRect(3, 3, 7, 7, QColor(0x40, 0x40, 0x40)); break;   // whole
    case 6: p.drawLine(8, 2, 4, 6); p.drawLine(4, 6, 8, 10); break;                        // back
    case 7: p.drawLine(4, 2, 8, 6); p.drawLine(8, 6, 4, 10); break;                        // forward
    default: p.drawLine(6, 2, 2, 6); p.drawLine(6, 2, 10, 6); p.drawRect(3, 6, 6, 4); break;   // home
  }
  return img;
}
}  // namespace

const std::vector<QImage>& CMyControlBar::DefaultIcons() {
  // Built on the first call and kept until the program ends, so bars may hold a pointer to it.
  static const std::vector<QImage> icons = [] {
    std::vector<QImage> v;
    for (int i = 0; i < 9; ++i) v.push_back(Glyph(i));
    return v;
  }();
  return icons;
}

CMyControlBar::CMyControlBar() {
  SetBackgroundColor(kFace);
  m_icons = &DefaultIcons();
}

CMyControlBar::~CMyControlBar() = default;

BOOL CMyControlBar::Create(CWnd* parent, UINT id, const char* title, int width, int height, DWORD style) {
  m_title = title ? title : "";
  m_dockedWidth = width;
  m_dockedHeight = height;
  // Without mouse tracking Qt reports moves only while a button is down, and the cursor would not
  // change over the splitter.
  setMouseTracking(true);
  // Only the child and visible styles are passed on. The rectangle is empty because the frame's
  // layout gives the bar its size.
  return CWnd::Create(m_title.c_str(), style & (WS_CHILD | WS_VISIBLE), RECT{}, parent, id);
}

// Takes effect only if called before Create, because WM_CREATE reads both values.
void CMyControlBar::SetButtonOptions(BOOL flat, BOOL sizeButtons) {
  m_flat = flat ? 1 : 0;
  m_sizeButtons = sizeButtons ? 1 : 0;
}

// The list is not copied or owned, so it must outlive its use here. Null selects the built-in
// icons. After creation only the float button picks up a new list, at the next LayoutButtons; the
// other icons are set once in WM_CREATE.
const std::vector<QImage>* CMyControlBar::SetImageList(const std::vector<QImage>* icons) {
  const std::vector<QImage>* old = m_icons;
  m_icons = icons;
  return old;
}

// Gives null for an unknown id and also for a button that was not created.
CMyButton* CMyControlBar::GetButton(UINT id) {
  for (int i = 0; i < 8; ++i)
    if (kButtonIds[i] == id) return m_iconButtons[i].get();
  return nullptr;
}

void CMyControlBar::SetDockSide(int side) {
  m_dockSide = side;
  // Floating leaves the last docked side alone, so OnFloatToggle can return the bar to it.
  if (IsDocked()) m_lastDockSide = side;
  RECT c;
  GetClientRect(&c);
  LayoutButtons();
  OnBarLayout(c.right, c.bottom);
  Invalidate(FALSE);
}

// The callback, when set, takes precedence over the parent's client area. With neither, the size
// is zero.
SIZE CMyControlBar::FrameClient() const {
  if (frameClientSize) return frameClientSize();
  if (CWnd* p = GetParent()) {
    RECT r;
    p->GetClientRect(&r);
    return SIZE{r.right, r.bottom};
  }
  return SIZE{};
}

SIZE CMyControlBar::Screen() const {
  if (screenSize) return screenSize();
  if (QScreen* s = QGuiApplication::primaryScreen()) return SIZE{s->size().width(), s->size().height()};
  return SIZE{1024, 768};
}

SIZE CMyControlBar::CalcFixedLayout(BOOL stretch, BOOL, int dockBarLength) const {
  // Stretching asks for 32767, in effect as long as the frame allows. Otherwise the length is the
  // dock bar's plus 4, so 600 gives 604.
  const int along = stretch ? 32767 : dockBarLength + 4;
  if (IsHorizontal()) return SIZE{along, m_dockedHeight};
  if (IsVertical()) return SIZE{m_dockedWidth, along};
  return SIZE{m_floatWidth, m_floatHeight};
}

// Leaves one pixel for the border on each side, and the splitter's width besides on the side that
// faces the frame's middle. The result meets GetSplitterRect exactly, so a change to one needs the
// same change in the other.
RECT CMyControlBar::GetInnerRect() const {
  RECT c;
  GetClientRect(&c);
  const int s = kSplitterWidth + 1;
  switch (m_dockSide) {
    case kDockTop: return RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - s};
    case kDockLeft: return RECT{c.left + 1, c.top + 1, c.right - s, c.bottom - 1};
    case kDockRight: return RECT{c.left + s, c.top + 1, c.right - 1, c.bottom - 1};
    case kDockBottom: return RECT{c.left + 1, c.top + s, c.right - 1, c.bottom - 1};
    default: return RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
  }
}

// The splitter lies on the edge opposite the dock side. A floating bar gets an empty rectangle,
// which no point hits and which is not painted.
RECT CMyControlBar::GetSplitterRect() const {
  RECT c;
  GetClientRect(&c);
  const int w = kSplitterWidth;
  switch (m_dockSide) {
    case kDockTop: return RECT{c.left + 1, c.bottom - 1 - w, c.right - 1, c.bottom - 1};
    case kDockLeft: return RECT{c.right - 1 - w, c.top + 1, c.right - 1, c.bottom - 1};
    case kDockRight: return RECT{c.left + 1, c.top + 1, c.left + 1 + w, c.bottom - 1};
    case kDockBottom: return RECT{c.left + 1, c.top + 1, c.right - 1, c.top + 1 + w};
    default: return RECT{};
  }
}

// Posting lets the current command or drag finish before the frame moves and resizes this bar.
void CMyControlBar::RequestLayout() { PostMessage(UM_BAR_RECALC, 0, 0); }

void CMyControlBar::LayoutButtons() {
  // Size messages and SetDockSide can come before the buttons exist, or on a bar without them.
  if (!m_buttons || !m_gripper || !m_iconButtons[0]) return;
  CMyButton* hide = m_iconButtons[0].get();
  CMyButton* flt = m_iconButtons[1].get();
  if (!IsDocked()) {
    m_close.ShowWindow(SW_HIDE);
    flt->ShowWindow(SW_HIDE);
    for (int i = 2; i < 8; ++i)
      if (m_iconButtons[i]) m_iconButtons[i]->ShowWindow(SW_HIDE);
    return;
  }
  m_close.ShowWindow(SW_SHOW);
  flt->ShowWindow(IsHorizontal() ? SW_SHOW : SW_HIDE);
  for (int i = 2; i < 8; ++i)
    if (m_iconButtons[i]) m_iconButtons[i]->ShowWindow(SW_SHOW);
  const RECT in = GetInnerRect();
  RECT a;
  if (IsHorizontal()) {
    if (m_closeRight)
      SetRect(&a, in.right - 13, in.top + 1, in.right - 1, in.top + 13);
    else
      SetRect(&a, in.left + 1, in.top + 1, in.left + 13, in.top + 13);
  } else {
    SetRect(&a, in.right - 17, in.top + 3, in.right - 1, in.top + 19);
  }
  // The close button and the hidden hide button share one place; only the close button is ever
  // shown.
  m_close.MoveWindow(&a, FALSE);
  hide->MoveWindow(&a, FALSE);
  RECT f = a;
  const std::vector<QImage>& icons = m_icons ? *m_icons : DefaultIcons();
  auto icon = [&](int i) { return i < (int)icons.size() ? icons[(size_t)i] : QImage(); };
  // On a horizontal bar the buttons run downwards in steps of 14. With the inner top at 1, close
  // starts at 2, float at 16 and the first size button at 30.
  if (IsHorizontal()) {
    OffsetRect(&f, 0, 14);
    flt->SetIcon(icon(2), 13, 13);
  } else {
    flt->SetIcon(icon(1), 13, 13);
    OffsetRect(&f, 14, 0);
  }
  flt->MoveWindow(&f, FALSE);
  RECT s = f;
  for (int i = 2; i < 8; ++i) {
    if (!m_iconButtons[i]) continue;
    if (IsHorizontal())
      OffsetRect(&s, 0, 14);
    else
      OffsetRect(&s, 14, 0);
    m_iconButtons[i]->MoveWindow(&s, FALSE);
  }
}

// For derived classes to place their own content. It is called after the buttons are placed, on a
// size change and on a change of dock side.
void CMyControlBar::OnBarLayout(int, int) {}

// For derived classes to handle commands the bar does not know. FALSE passes the command on to
// CWnd.
BOOL CMyControlBar::OnBarCommand(UINT) { return FALSE; }

// Switching off goes to the one-third size, not to the size the bar had before.
void CMyControlBar::SetFullSize(BOOL full) { OnSizeCommand(full ? ID_BAR_WHOLE : ID_BAR_THIRD); }

void CMyControlBar::ReapplyFullSize() {
  // The whole size is worked out from the frame's size at that moment, so it has to be computed
  // again after the frame changes.
  if (m_fullSize) OnSizeCommand(ID_BAR_WHOLE);
}

// Changes only the dimension across the dock side: height for a horizontal bar, width for a
// vertical one. An unknown id changes nothing and requests no layout.
void CMyControlBar::OnSizeCommand(UINT id) {
  const SIZE frame = FrameClient();
  const bool horizontal = IsHorizontal();
  const bool vertical = IsVertical();
  switch (id) {
    case ID_BAR_THIRD:
      m_fullSize = 0;
      // Like a drag, a size command never goes below the minimum.
      if (horizontal) m_dockedHeight = std::max(m_defaultHeight, m_minHeight);
      // A frame 1200 wide gives (1200 + 30) / 3 = 410.
      if (vertical) m_dockedWidth = std::max((int)(frame.cx + 30) / 3, m_minWidth);
      break;
    case ID_BAR_TWO_THIRDS:
      m_fullSize = 0;
      if (horizontal) m_dockedHeight = std::max(Screen().cx >= 1024 ? 420 : 305, m_minHeight);
      // A frame 1200 wide gives (2400 - 104) / 3 = 765 after integer division.
      if (vertical) m_dockedWidth = std::max((int)(2 * frame.cx - 104) / 3, m_minWidth);
      break;
    case ID_BAR_WHOLE:
      m_fullSize = 1;
      if (horizontal) m_dockedHeight = frame.cy - 15;
      if (vertical) m_dockedWidth = frame.cx - 15;
      break;
    default: return;
  }
  RequestLayout();
}

void CMyControlBar::OnFloatToggle() {
  // A bar at whole size stays docked until another size command clears the flag.
  if (m_fullSize) return;
  CWnd* frame = GetParent();
  if (!IsDocked()) {
    // Dock again where the bar was.
    if (isWindow() && frame) {
      // Qt hides a widget when its parent or window flags change, so show must follow here and in
      // the floating branch.
      setParent(frame, Qt::Widget);
      show();
    }
    SetDockSide(m_lastDockSide);
    RequestLayout();
    return;
  }
  // Taken before SetDockSide overwrites it, so that the next toggle docks the bar on this side
  // again.
  const int side = m_dockSide;
  SetDockSide(kFloating);
  m_lastDockSide = side;
  const SIZE screen = Screen();
  // Centres the bar on the screen: 1920 wide with a float width of 400 gives a left edge of 760.
  const int left = (screen.cx - m_floatWidth) / 2, top = (screen.cy - m_floatHeight) / 2;
  if (frame) {
    // The frame stays the parent, so GetParent still finds it when the bar docks again.
    setParent(frame, Qt::Tool);
    setGeometry(left, top, m_floatWidth, m_floatHeight);
    show();
  }
  RequestLayout();
}

void CMyControlBar::BeginTrack(POINT p) {
  // With the capture, moves and the release still arrive when the pointer leaves the narrow
  // splitter.
  SetCapture();
  m_tracking = 1;
  const RECT s = GetSplitterRect();
  // The drag is measured from the splitter's middle, not from the point pressed, so the band's
  // middle follows the pointer.
  m_trackStart = IsHorizontal() ? (s.top + s.bottom) / 2 : (s.left + s.right) / 2;
  m_trackNow = m_trackStart;
  (void)p;
  ShowTrackBand();
  Invalidate(FALSE);
}

void CMyControlBar::ShowTrackBand() {
  QWidget* frame = parentWidget();
  if (!frame) return;
  // The band belongs to the frame because it has to move outside the bar. It is made on the first
  // drag and reused.
  if (!m_band) m_band = new QRubberBand(QRubberBand::Line, frame);
  const RECT s = GetSplitterRect();
  QRect r(s.left, s.top, RectWidth(s), RectHeight(s));
  // The splitter is in the bar's coordinates and the band in the frame's, so the rectangle is
  // mapped before the drag distance is added.
  r.translate(mapTo(frame, QPoint(0, 0)));
  if (IsHorizontal())
    r.translate(0, m_trackNow - m_trackStart);
  else
    r.translate(m_trackNow - m_trackStart, 0);
  m_band->setGeometry(r);
  m_band->show();
  m_band->raise();
}

// Ends the drag and, with commit, turns the distance moved into a new size. Without a drag it does
// nothing, so a second call has no effect.
void CMyControlBar::EndTrack(bool commit) {
  if (!m_tracking) return;
  // Cleared before ReleaseCapture, which brings WM_CAPTURECHANGED; that handler would otherwise
  // cancel the drag being finished here.
  m_tracking = 0;
  if (m_band) m_band->hide();
  ReleaseCapture();
  Invalidate(FALSE);
  if (!commit) return;
  const int d = m_trackNow - m_trackStart;
  const SIZE frame = FrameClient();
  if (IsHorizontal()) {
    const int old = m_dockedHeight;
    // Moving the splitter away from the docked edge enlarges the bar. A drag of +50 takes a size
    // of 200 to 250 at the top or left, but to 150 at the bottom or right.
    int size = m_dockSide == kDockTop ? old + d : old - d;
    size = std::min(size, old + (int)frame.cy);
    // The minimum is applied last, so it wins over the upper limit.
    m_dockedHeight = std::max(size, m_minHeight);
  } else if (IsVertical()) {
    const int old = m_dockedWidth;
    int size = m_dockSide == kDockLeft ? old + d : old - d;
    size = std::min(size, old + (int)frame.cx);
    m_dockedWidth = std::max(size, m_minWidth);
  }
  RequestLayout();
}

void CMyControlBar::PaintBar(CDC* dc, const RECT& c) {
  dc->FillSolidRect(&c, kFace);
  // Borders on the three outer sides, the splitter raised on the fourth.
  CPen pen(PS_SOLID, 1, kShadow);
  CPen* old = dc->SelectObject(&pen);
  // The side with the splitter gets no border line: a bar docked at the top has none at the
  // bottom. A floating bar has all four.
  const bool top = m_dockSide != kDockBottom, bottom = m_dockSide != kDockTop;
  const bool left = m_dockSide != kDockRight, right = m_dockSide != kDockLeft;
  if (top) { dc->MoveTo(c.left, c.top); dc->LineTo(c.right, c.top); }
  if (bottom) { dc->MoveTo(c.left, c.bottom - 1); dc->LineTo(c.right, c.bottom - 1); }
  if (left) { dc->MoveTo(c.left, c.top); dc->LineTo(c.left, c.bottom); }
  if (right) { dc->MoveTo(c.right - 1, c.top); dc->LineTo(c.right - 1, c.bottom); }
  dc->SelectObject(old);
  const RECT s = GetSplitterRect();
  if (!IsRectEmpty(&s)) dc->Draw3dRect(&s, kHighlight, kShadow);

  // The title strip: a gradient in the skin's control-bar colours.
  RECT in = GetInnerRect();
  in.left += 1;
  in.top += 1;
  // A bar too small for a title strip ends here with only its borders and splitter drawn.
  if (in.right <= in.left || in.bottom <= in.top) return;
  COLORREF c0 = (COLORREF)g_GdiHelper.GetSkinValue(g_SkinModule, "IDR_COLOR", "CONTROLBAR_BK", 0);
  COLORREF c1 = (COLORREF)g_GdiHelper.GetSkinValue(g_SkinModule, "IDR_COLOR", "CONTROLBAR_BK", 1);
  // Two zero colours are taken as a skin without an entry, and built-in blues are used.
  if (c0 == 0 && c1 == 0) {
    c0 = RGB(0xF4, 0xF7, 0xFC);
    c1 = RGB(0xD6, 0xE0, 0xF0);
  }
  RECT strip{in.left, in.top, in.right, std::min<LONG>(in.top + kTitleHeight, in.bottom)};
  g_GdiHelper.GradientFillRect(dc, strip, c0, c1, FALSE);
  if (strip.bottom < in.bottom) {
    CPen line(PS_SOLID, 1, RGB(0xB4, 0xB4, 0xB4));
    CPen* o = dc->SelectObject(&line);
    dc->MoveTo(in.left, strip.bottom);
    dc->LineTo(in.right, strip.bottom);
    dc->SelectObject(o);
  }
  // Painted after the gradient and the line, so it covers their first two pixels along the whole
  // left edge.
  dc->FillSolidRect(in.left, in.top, 2, RectHeight(in), kFace);
}

LRESULT CMyControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE: {
      if (!m_buttons) return 0;
      for (int i = 0; i < 8; ++i) {
        // The skipped slots stay null, so code that goes over slots 2 to 7 has to test each one.
        if (i >= 2 && !m_sizeButtons) continue;
        m_iconButtons[i] = std::make_unique<CMyButton>();
        // Returning -1 from WM_CREATE makes the creation of the bar fail.
        if (!m_iconButtons[i]->Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 13, 13}, this, kButtonIds[i])) return -1;
        m_iconButtons[i]->SetFlat(m_flat != 0 || i >= 2);
        m_iconButtons[i]->setToolTip(QString::fromUtf8(kTips[i]));
      }
      m_iconButtons[0]->ShowWindow(SW_HIDE);
      const std::vector<QImage>& icons = m_icons ? *m_icons : DefaultIcons();
      auto icon = [&](int k) { return k < (int)icons.size() ? icons[(size_t)k] : QImage(); };
      m_iconButtons[0]->SetIcon(icon(0), 13, 13);
      for (int i = 2; i < 8; ++i)
        if (m_iconButtons[i]) m_iconButtons[i]->SetIcon(icon(kSizeIcons[i - 2]), 13, 13);
      {
        // The scope covers the picture loading in this block, so the names are looked up in the
        // skin module.
        CResourceScope skin(g_SkinModule);
        m_close.Init(ID_BAR_CLOSE_BUTTON, "", CSkinButton::kPush, 0, 1, RGB(0, 255, 0));
        const char* names[9] = {nullptr, nullptr, "IDB_CONTROLBAR_CLOSEBT_N", nullptr, nullptr,
                                "IDB_CONTROLBAR_CLOSEBT_D", nullptr, nullptr, "IDB_CONTROLBAR_CLOSEBT_O"};
        m_close.LoadBitmapsByName(names);
        // Loaded only to learn whether the skin has the normal picture; the bitmap itself is not
        // used.
        CBitmap probe;
        if (!LoadSkinBitmap(names[2], &probe)) {
          // Without the skin the close button draws its cross itself.
          m_close.SetBackgroundColor(kFace);
          m_close.SetFocusPainter([](CSkinButton*, CDC* dc, const RECT& r) {
            CPen pen(PS_SOLID, 1, RGB(0x40, 0x40, 0x40));
            CPen* o = dc->SelectObject(&pen);
            dc->MoveTo(r.left + 3, r.top + 3);
            dc->LineTo(r.right - 3, r.bottom - 3);
            // LineTo leaves out its end point, hence the uneven offsets. In a 16 pixel square both
            // strokes cover 3 to 12.
            dc->MoveTo(r.right - 4, r.top + 3);
            dc->LineTo(r.left + 2, r.bottom - 3);
            dc->SelectObject(o);
          });
        }
      }
      if (!m_close.Create("", WS_CHILD | WS_VISIBLE, RECT{}, this, ID_BAR_CLOSE_BUTTON)) return -1;
      m_close.SetTooltipText("隐藏");
      LayoutButtons();
      return 0;
    }
    case WM_SIZE: {
      const int cx = LOWORD((std::uintptr_t)lParam), cy = HIWORD((std::uintptr_t)lParam);
      LayoutButtons();
      OnBarLayout(cx, cy);
      Invalidate(FALSE);
      return 0;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) { PaintBar(dc, c); });
      return 0;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      switch (id) {
        case ID_BAR_HIDE:
          ShowWindow(SW_HIDE);
          // The layout is only posted, so onHidden below runs before the frame has closed the gap.
          RequestLayout();
          if (onHidden) onHidden();
          return 0;
        case ID_BAR_FLOAT: OnFloatToggle(); return 0;
        case ID_BAR_THIRD:
        case ID_BAR_TWO_THIRDS:
        case ID_BAR_WHOLE: OnSizeCommand(id); return 0;
        default:
          // The bar's own ids are handled above, so a derived class sees only the others.
          if (OnBarCommand(id)) return 0;
          break;
      }
      break;
    }
    case UM_SKINBUTTON_CLICKED:
      if ((UINT)lParam == ID_BAR_CLOSE_BUTTON) {
        // Posted so that the bar is hidden after the button has finished with its click. It takes
        // the same path as a hide command from elsewhere.
        PostMessage(WM_COMMAND, ID_BAR_HIDE, m_iconButtons[0] ? (LPARAM)m_iconButtons[0]->GetSafeHwnd() : 0);
        return 0;
      }
      break;
    case UM_BAR_RECALC:
      if (onRecalcLayout) onRecalcLayout();
      return 0;
    case WM_MOUSEMOVE: {
      if (m_tracking) {
        // During a drag only the band moves; the bar's size changes on release.
        m_trackNow = Along(p);
        ShowTrackBand();
        return 0;
      }
      const RECT s = GetSplitterRect();
      if (IsDocked() && PtInRect(&s, p))
        setCursor(IsHorizontal() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
      else
        unsetCursor();
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const RECT s = GetSplitterRect();
      if (IsDocked() && !m_tracking && PtInRect(&s, p)) BeginTrack(p);
      return 0;   // a docked bar is never dragged by its client area
    }
    case WM_LBUTTONDBLCLK: {
      const RECT s = GetSplitterRect();
      // A double click on the splitter is ignored. A floating bar has no splitter, so a double
      // click anywhere on its client area docks it.
      if (!PtInRect(&s, p)) PostMessage(WM_COMMAND, ID_BAR_FLOAT, 0);
      return 0;
    }
    case WM_LBUTTONUP:
      if (m_tracking) {
        // The release point counts, even if no move was reported for it.
        m_trackNow = Along(p);
        EndTrack(true);
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // Capture taken away while dragging: the size stays.
      if (m_tracking) EndTrack(false);
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
