// The caption-button dialog and its buttons.
#include "controls/caption_button_dlg.h"

#include <QCursor>

#include "controls/gdi_helper.h"
#include "platform/core/gbk.h"

namespace {
// The title-bar counterparts of the client mouse messages; WindowProc takes both sets, so a title
// click arriving by either route ends in the same handlers.
enum : UINT { kNcMouseMove = 0x00A0, kNcLButtonDown = 0x00A1, kNcLButtonDblClk = 0x00A3, kNcRButtonDown = 0x00A4 };
}

// ---- the button ---------------------------------------------------------------

void CCaptionButton::Create(const QImage& strip, int count, COLORREF mask, int type, CCaptionButtonDlg* owner,
                            BOOL checked, const std::string& text) {
  // Sets the fields directly instead of through SetVisible and SetState, so no layout or repaint
  // happens here; OnInitDialog does the layout once InitCaptionButtons returns. A second call
  // replaces the images.
  m_owner = owner;
  m_type = type;
  m_visible = TRUE;
  m_checked = type == kToggle ? checked : FALSE;
  // Images 4-7 are the checked half of a toggle button, so a checked one starts at 4, which
  // GetState still reports as kNormal.
  m_image = (type == kToggle && checked) ? 4 : 0;
  m_images.clear();
  // The strip is cut into count equal columns, and pixels left over by the division are ignored:
  // 130 pixels for 4 images give 32 each and drop the last 2. Without a strip the button shows its
  // text alone.
  if (!strip.isNull() && count > 0) {
    const int w = strip.width() / count;
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    for (int i = 0; i < count; ++i) {
      QImage img = strip.copy(i * w, 0, w, strip.height()).convertToFormat(QImage::Format_ARGB32);
      for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
          if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
      }
      m_images.push_back(img);
    }
  }
  m_text = text;
}

void CCaptionButton::SetState(int index) {
  if (m_type == kPush) {
    if (index < 0 || index > 3) return;
    m_image = index;
    return;
  }
  if (index < 0 || index > 7) return;
  // A state 0-3 moves to the checked half while the button is checked, whereas 4-7 is taken as it
  // stands: kHover on a checked button stores 5, and GetState turns that back into 1.
  m_image = index + (m_checked && index < 4 ? 4 : 0);
}

void CCaptionButton::SetChecked(BOOL on) {
  // The state is read before the flag changes and applied again after it, so a hovered button
  // stays hovered while its image moves between halves, such as from 1 to 5. A push button keeps
  // its image.
  const int state = GetState();
  m_checked = on;
  SetState(state);
}

void CCaptionButton::SetVisible(BOOL on) {
  m_visible = on;
  // The layout ignores visibility, so a hidden button keeps its place and the other one does not
  // move.
  if (m_owner) m_owner->LayoutCaptionButtons();
}

void CCaptionButton::Draw(CDC* dc) const {
  if (!dc || !m_visible) return;
  // An index beyond the images supplied, such as 4 with a four-image strip, skips the picture but
  // still draws the text.
  if (m_image >= 0 && m_image < (int)m_images.size()) {
    const QImage& img = m_images[(size_t)m_image];
    CBitmap bmp;
    // TransparentBlt leaves out one exact colour and knows no alpha, so pixels less than half
    // opaque are turned into magenta in a copy; the stored image stays as it is.
    QImage keyed = img.convertToFormat(QImage::Format_ARGB32);
    const COLORREF key = RGB(255, 0, 255);
    for (int y = 0; y < keyed.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
      for (int x = 0; x < keyed.width(); ++x)
        if (qAlpha(line[x]) < 128) line[x] = qRgb(255, 0, 255);
    }
    if (bmp.CreateFromImage(keyed)) {
      CDC src;
      src.CreateCompatibleDC(dc);
      CBitmap* old = src.SelectObject(&bmp);
      dc->TransparentBlt(m_rect.left, m_rect.top, keyed.width(), keyed.height(), &src, 0, 0, keyed.width(),
                         keyed.height(), key);
      src.SelectObject(old);
    }
  }
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* old = dc->SelectObject(&font);
  const int mode = dc->SetBkMode(TRANSPARENT);
  // A COLORREF holds blue in its high byte, so 0xD22C1A is red 0x1A, green 0x2C, blue 0xD2: a
  // strong blue.
  dc->SetTextColor(g_GdiHelper.GetOSVersion() == 7 ? RGB(255, 255, 255) : (COLORREF)0xD22C1A);
  RECT t{m_rect.left + 18, m_rect.top + 2, m_rect.right, m_rect.bottom - 2};
  dc->DrawText(m_text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc->SetBkMode(mode);
  dc->SelectObject(old);
}

// ---- the dialog ---------------------------------------------------------------

CCaptionButtonDlg::CCaptionButtonDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
  cursorPos = [this] {
    const QPoint g = QCursor::pos();
    RECT w;
    GetWindowRect(&w);
    return POINT{g.x() - w.left, g.y() - w.top};
  };
}

CCaptionButtonDlg::~CCaptionButtonDlg() = default;

BOOL CCaptionButtonDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_inRepaint = 0;
  // The buttons must have their texts before the layout, which derives their widths from them.
  InitCaptionButtons();
  LayoutCaptionButtons();
  return TRUE;
}

POINT CCaptionButtonDlg::CursorInWindow() const { return cursorPos ? cursorPos() : POINT{}; }

void CCaptionButtonDlg::LayoutCaptionButtons() {
  if (!m_hasTitle) return;
  RECT w;
  GetClientRect(&w);
  const caption_metrics& m = m_metrics;
  // Centres the button height in the caption, rounding up: with the defaults (22 - 16 + 1) / 2 =
  // 3.
  const int o = (m.caption - m.buttonY + 1) / 2;
  // The slot starts at the rightmost system button and moves left past those present. With the
  // defaults and a client width of 400 its right edge is 398, and 380 after the system-menu shift.
  RECT slot{w.right - m.buttonX - m.frameX - 2, m.frameY + o, w.right - m.frameX - 2, m.frameY + o + m.buttonY};
  if (m_sysMenu) OffsetRect(&slot, -m.buttonX, 0);
  if (m_minMaxBox) OffsetRect(&slot, -2 * m.buttonX, 0);
  // Counts 7 pixels per GBK byte, so a Chinese character takes 14 and an ASCII one 7, plus one
  // system-button width. Two Chinese characters give 4 * 7 + 18 = 46.
  auto width = [&](const CCaptionButton& b) { return (int)Utf8ToGbk(b.GetText()).size() * 7 + m.buttonX; };
  m_button1.m_rect = RECT{slot.right - width(m_button1), slot.top, slot.right, slot.bottom};
  const int r2 = m_button1.m_rect.left - 2;
  m_button2.m_rect = RECT{r2 - width(m_button2), slot.top, r2, slot.bottom};
  RepaintButtons();
}

void CCaptionButtonDlg::RepaintButtons() {
  if (!m_hasTitle || isMinimized() || !isVisible()) return;
  m_inRepaint = 1;
  CClientDC dc(this);
  for (const CCaptionButton* b : {&m_button1, &m_button2})
    if (b->IsCreated() && b->IsVisible()) {
      // The background is filled first because the image and text are drawn transparently and
      // would otherwise mix with the previous look.
      dc.FillSolidRect(&b->m_rect, GetBackgroundColor());
      b->Draw(&dc);
    }
  m_inRepaint = 0;
}

CCaptionButton* CCaptionButtonDlg::HitButton(POINT p) {
  for (CCaptionButton* b : {&m_button1, &m_button2})
    if (b->IsCreated() && b->IsVisible() && PtInRect(&b->m_rect, p)) return b;
  return nullptr;
}

void CCaptionButtonDlg::OnTitleMouseMove(POINT p) {
  CCaptionButton* b = HitButton(p);
  if (!b || !b->IsEnabled() || b->GetState() == CCaptionButton::kHover) return;
  b->SetState(CCaptionButton::kHover);
  // The timer polls every 50 ms for the cursor leaving the button; OnTimerTick then restores the
  // normal look.
  SetTimer(b == &m_button1 ? kTimer1 : kTimer2, 50);
  RepaintButtons();
}

bool CCaptionButtonDlg::OnTitleButtonDown(POINT p) {
  CCaptionButton* b = HitButton(p);
  if (!b || !b->IsEnabled() || b->m_pressed) return false;
  b->SetState(CCaptionButton::kPressed);
  b->m_pressed = 1;
  RepaintButtons();
  // With the capture the release reaches this window even when the cursor has left it, so
  // WM_LBUTTONUP can end the press.
  SetCapture();
  return true;
}

void CCaptionButtonDlg::OnTimerTick(UINT id) {
  CCaptionButton* b = id == kTimer1 ? &m_button1 : &m_button2;
  if (!b->IsCreated() || !b->IsVisible() || !b->IsEnabled() || b->GetState() == CCaptionButton::kNormal) return;
  const POINT p = CursorInWindow();
  // While the cursor stays on the button the timer keeps running. Once it has left, the look
  // returns to normal but m_pressed stays set, so dragging back with the left button held shows
  // the pressed look again.
  if (PtInRect(&b->m_rect, p)) return;
  KillTimer(id);
  b->SetState(CCaptionButton::kNormal);
  RepaintButtons();
}

LRESULT CCaptionButtonDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hasTitle) return CDialog::WindowProc(message, wParam, lParam);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const bool nc = message == kNcMouseMove || message == kNcLButtonDown || message == kNcLButtonDblClk ||
                  message == kNcRButtonDown;
  if (nc) {
    // The title bar's messages carry the screen position.
    RECT w;
    GetWindowRect(&w);
    p.x -= w.left;
    p.y -= w.top;
  }
  const bool inTitle = p.y >= 0 && p.y < m_metrics.caption;
  switch (message) {
    case WM_PAINT: {
      // The base class paints first; buttons drawn before it could be covered.
      const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
      RepaintButtons();
      return r;
    }
    case WM_SIZE: {
      const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
      // The buttons are placed from the right edge, so a new width moves them.
      LayoutCaptionButtons();
      return r;
    }
    case kNcMouseMove:
      OnTitleMouseMove(p);
      return 0;
    case kNcLButtonDown:
      if (OnTitleButtonDown(p)) return 0;
      break;
    case kNcLButtonDblClk:
    case kNcRButtonDown:
      // A double or right click on a button stops here, so the base class does not treat it as one
      // on the title bar.
      if (HitButton(p)) return 0;
      break;
    case WM_MOUSEMOVE: {
      if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == MK_LBUTTON) {
        for (CCaptionButton* b : {&m_button1, &m_button2}) {
          if (b->IsCreated() && b->IsVisible() && b->IsEnabled() && b->m_pressed && PtInRect(&b->m_rect, p) &&
              b->GetState() != CCaptionButton::kPressed) {
            b->SetState(CCaptionButton::kPressed);
            SetTimer(b == &m_button1 ? kTimer1 : kTimer2, 50);
            RepaintButtons();
          }
        }
        // While a press is pending, moves with only the left button held go no further, so the
        // other button does not light up.
        if (m_button1.m_pressed || m_button2.m_pressed) return 0;
      }
      if (inTitle) OnTitleMouseMove(p);
      break;
    }
    case WM_LBUTTONDOWN:
      if (inTitle && OnTitleButtonDown(p)) return 0;
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      if (inTitle && HitButton(p)) return 0;
      break;
    case WM_LBUTTONUP: {
      ReleaseCapture();
      CCaptionButton* hit = HitButton(p);
      // Must be worked out before the flags are cleared: a button fires only if the press began on
      // it and the release is on it too.
      const bool fire = hit && hit->IsEnabled() && hit->m_pressed;
      // Every release ends every press, so a later release without a press fires nothing.
      m_button1.m_pressed = m_button2.m_pressed = 0;
      if (fire) {
        // The pressed look ends before the handler runs, so a handler that takes long or opens a
        // dialog does not leave the button drawn as pressed.
        hit->SetState(CCaptionButton::kHover);
        RepaintButtons();
        if (hit == &m_button1)
          OnCaptionButton1();
        else
          OnCaptionButton2();
        return 0;
      }
      break;
    }
    case WM_TIMER:
      if (wParam == kTimer1 || wParam == kTimer2) {
        OnTimerTick((UINT)wParam);
        return 0;
      }
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
