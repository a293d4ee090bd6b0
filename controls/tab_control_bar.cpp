// The tabbed control bar and its tab strip.
#include "controls/tab_control_bar.h"

#include <algorithm>

#include "common/draw_kit.h"
#include "controls/buffered_paint.h"
#include "controls/gdi_helper.h"
#include "controls/resource.h"
#include "platform/core/gbk.h"

namespace {
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);

// The longest start of a UTF-8 text whose GBK form has at most maxBytes bytes.
std::string CutToGbkBytes(const std::string& utf8, size_t maxBytes) {
  // The limit counts GBK bytes, so the UTF-8 length cannot stand in for it: four common Chinese
  // characters take 12 bytes in UTF-8 but 8 in GBK and fit a limit of 8 uncut.
  const std::string gbk = Utf8ToGbk(utf8);
  if (gbk.size() <= maxBytes) return utf8;
  return GbkToUtf8(std::string_view(gbk).substr(0, GbkSafeLength(gbk, maxBytes)));
}

// Pages may be plain Qt widgets; those that are not a CMsgTarget give null, and the callers then
// send them nothing.
HWND PageHandle(QWidget* w) {
  auto* t = dynamic_cast<CMsgTarget*>(w);
  return t ? t->GetSafeHwnd() : nullptr;
}
}  // namespace

// ---- the tab strip -----------------------------------------------------------

CMySwitchBar2::CMySwitchBar2() {
  for (int i = 0; i < 7; ++i) m_skin[i] = 0;
}
CMySwitchBar2::~CMySwitchBar2() = default;

int CMySwitchBar2::AddTab(const std::string& text) {
  if ((int)m_texts.size() >= kMaxTabs) return 0;
  m_texts.push_back(CutToGbkBytes(text, kTextBytes));
  Redraw();
  return 1;
}

std::string CMySwitchBar2::GetTabText(int index) const {
  return index >= 0 && index < (int)m_texts.size() ? m_texts[(size_t)index] : std::string();
}

void CMySwitchBar2::RemoveAllTabs() {
  m_texts.clear();
  m_sel = -1;
  Redraw();
}

// An index without a tab clears the selection to -1. No notification is sent, so CTabControlBar
// can set the selection while handling a click without starting another round.
void CMySwitchBar2::SetCurSel(int index) {
  m_sel = index >= 0 && index < (int)m_texts.size() ? index : -1;
  Redraw();
}

void CMySwitchBar2::SetLook(int look) {
  m_look = look;
  Redraw();
}

void CMySwitchBar2::SetAccountText(const std::string& text) {
  m_account = text;
  Redraw();
}

void CMySwitchBar2::SetSkinColors(const COLORREF colours[7]) {
  std::copy(colours, colours + 7, m_skin);
  m_skinSet = true;
}

int CMySwitchBar2::TabWidth() const {
  const int n = (int)m_texts.size();
  if (n == 0) return 0;
  RECT c;
  GetClientRect(&c);
  // Each tab gets an equal share of the strip, kept within the limits: 100 pixels for 10 tabs give
  // 10, raised to a minimum of 18. The std::max keeps the upper bound from falling below the lower
  // one, which std::clamp does not allow.
  return std::clamp((int)c.right / n, m_minWidth, std::max(m_minWidth, m_maxWidth));
}

int CMySwitchBar2::HitTest(int x) const {
  const int w = TabWidth();
  if (w <= 0 || x < 0) return -1;
  const int i = x / w;
  return i < (int)m_texts.size() ? i : -1;
}

// A visible strip is repainted before the call returns, so a click shows its new selection before
// the page switch begins; a hidden one just stays invalidated.
void CMySwitchBar2::Redraw() {
  if (!GetSafeHwnd() || !isVisible()) {
    Invalidate(FALSE);
    return;
  }
  Invalidate(FALSE);
  UpdateWindow();
}

void CMySwitchBar2::Draw(CDC* dc, const RECT& c) {
  const int n = (int)m_texts.size();
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* oldFont = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  auto line = [&](int x1, int y1, int x2, int y2, COLORREF colour) {
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
  };
  if (m_look == kAccount) {
    g_GdiHelper.GradientFillRect(dc, c, 0xDADADA, 0xEBEBEB, FALSE);
    for (int y = 0; y < c.bottom; y += 2) dc->SetPixel(2, y, 0x404040);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->TextOut(6, 2, m_account);
  } else if (m_look == kSkinned) {
    // k[0] and k[1] shade the strip, k[2] and k[3] colour the selected and the other texts, k[4]
    // is the frame, and k[5] and k[6] shade a tab, in reverse order for the selected one.
    COLORREF k[7];
    for (int i = 0; i < 7; ++i)
      k[i] = m_skinSet ? m_skin[i]
                       : (COLORREF)g_GdiHelper.GetSkinValue(g_SkinModule, "IDR_COLOR", "CMySwitchBar2", i);
    g_GdiHelper.GradientFillRect(dc, c, k[0], k[1], FALSE);
    // Without tabs only the background shows.
    if (n > 0) {
      // Tabs are set two pixels apart here. For 300 pixels and 4 tabs this gives (300 - 8 + 2) / 4
      // = 73 and a step of 75, the same 75 that TabWidth gives HitTest when no limit applies.
      const int w = std::clamp((int)(c.right - 2 * n + 2) / n, m_minWidth, std::max(m_minWidth, m_maxWidth));
      for (int i = 0; i < n; ++i) {
        const int l = i * (w + 2), r = l + w;
        RECT tab{l, 0, r, c.bottom};
        if (i == m_sel) {
          line(l, 0, r, 0, 0x848484);
          line(l, 1, r, 1, 0x8D8D8D);
          line(l, 0, l, c.bottom, 0x848484);
          line(l + 1, 1, l + 1, c.bottom, 0x969696);
          line(l, c.bottom - 1, r, c.bottom - 1, 0xFAFAFA);
          line(l, c.bottom - 2, r, c.bottom - 2, 0xD7D7D7);
          line(r - 1, 0, r - 1, c.bottom, 0xD6D6D6);
          line(r - 2, 1, r - 2, c.bottom - 1, 0xF1F1F1);
          RECT in{l + 2, 2, r - 2, c.bottom - 2};
          if (in.right > in.left && in.bottom > in.top) g_GdiHelper.GradientFillRect(dc, in, k[6], k[5], FALSE);
          RECT t = tab;
          OffsetRect(&t, 0, 2);
          dc->SetTextColor(k[2]);
          dc->DrawText(m_texts[(size_t)i], &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        } else {
          CBrush frame(k[4]);
          dc->FrameRect(&tab, &frame);
          RECT in{l + 1, 1, r - 1, c.bottom - 1};
          if (in.right > in.left && in.bottom > in.top) g_GdiHelper.GradientFillRect(dc, in, k[5], k[6], FALSE);
          dc->SetTextColor(k[3]);
          dc->DrawText(m_texts[(size_t)i], &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
      }
    }
  } else {
    dc->FillSolidRect(&c, 0xD2D2D2);
    const int w = TabWidth();
    const int h = c.bottom;
    for (int i = 0; i < n; ++i) {
      // The selected tab draws its own left edge, so the separator in front of it is left out.
      if (i + 1 != m_sel) line((i + 1) * w - 1, 1, (i + 1) * w - 1, h - 4, kGrey);
      if (i == m_sel) {
        line(i * w + 1, 0, i * w + 1, h - 5, kGrey);
        RECT g{i * w + 2, 1, (i + 1) * w, h - 4};
        if (g.right > g.left && g.bottom > g.top) g_GdiHelper.GradientFillRect(dc, g, 0xA5A5A5, 0x808080, FALSE);
        line(i * w + 2, h - 4, (i + 1) * w, h - 4, kGrey);
      }
      RECT t{i * w + 3, 5, (i + 1) * w - 3, h - 3};
      dc->SetTextColor(i == m_sel ? (COLORREF)0x0000DC : RGB(0, 0, 0));
      dc->DrawText(m_texts[(size_t)i], &t, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  // font is a local, so it must be out of the DC before it is destroyed.
  dc->SelectObject(oldFont);
}

void CMySwitchBar2::OnPress(int x) {
  if (m_look == kAccount) return;
  // A strip without tabs ignores the click.
  const int i = HitTest(x);
  if (i < 0 || i == m_sel) return;
  SetCurSel(i);
  // Sent after SetCurSel because CTabControlBar reads the selection back from the strip; its page
  // switch is finished when this call returns.
  if (m_notify) ::SendMessage(m_notify, m_message, (WPARAM)i, 0);
}

LRESULT CMySwitchBar2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) { Draw(dc, c); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      OnPress(GET_X_LPARAM(lParam));
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the tabbed bar ---------------------------------------------------------

CTabControlBar::CTabControlBar() { ClearTabTable(); }

// The bar owns its pages. Deleting a page also takes it out of its Qt parent's child list, so the
// base destructor does not delete it again.
CTabControlBar::~CTabControlBar() {
  for (page_record& p : m_pages) delete p.window;
  m_pages.clear();
}

// The base window comes first, since the strip needs it as parent and as the receiver of
// UM_TAB_CLICKED. A caption already set is kept instead of title.
BOOL CTabControlBar::Create(CWnd* parent, UINT id, const char* title, int width, int height, DWORD style) {
  if (m_caption.empty() && title) m_caption = title;
  if (!CMyControlBar::Create(parent, id, title, width, height, style)) return FALSE;
  if (!m_strip.Create("", WS_CHILD | WS_VISIBLE, RECT{}, this, kStripId)) return FALSE;
  m_strip.SetNotify(GetSafeHwnd(), UM_TAB_CLICKED);
  m_strip.SetMinTabWidth(18);
  RECT c;
  GetClientRect(&c);
  OnBarLayout(c.right, c.bottom);
  return TRUE;
}

BOOL CTabControlBar::Create(const char* title, DWORD style, const RECT&, CWnd* parent, UINT id) {
  const SIZE s = GetPreferredSize();
  return Create(parent, id, title, s.cx, s.cy, style);
}

void CTabControlBar::ClearTabTable() { std::fill(std::begin(m_tabOfKind), std::end(m_tabOfKind), -1); }

// Returns 0 when there is no factory, it yields nothing or the window cannot be created; in the
// last case the page is deleted here, as no record owns it yet.
int CTabControlBar::AddPage(const char* title, const page_class& pageClass, BOOL web) {
  QWidget* page = pageClass.create ? pageClass.create() : nullptr;
  if (!page) return 0;
  page->setParent(this);
  if (auto* w = dynamic_cast<CWnd*>(page)) {
    if (!w->Create("", WS_CHILD | WS_VISIBLE, RECT{}, this, 0)) {
      delete page;
      return 0;
    }
  }
  return AddMadePage(title, page, web);
}

// Takes ownership of page, which must not be null. Page and tab are appended together, so one
// index serves both lists. The first page becomes active without SetActivePage and therefore gets
// no UM_PAGE_SHOWN here; later ones start hidden and disabled.
int CTabControlBar::AddMadePage(const char* title, QWidget* page, BOOL web) {
  page->setParent(this);
  page_record rec;
  rec.window = page;
  rec.title = CutToGbkBytes(title ? title : "", kTitleBytes);
  m_pages.push_back(rec);
  const int index = (int)m_pages.size() - 1;
  if (index > 0) {
    page->setEnabled(false);
    page->hide();
  } else {
    page->show();
  }
  // Must precede SetCurSel(0), which would otherwise find no tab and store -1.
  m_strip.AddTab(rec.title);
  if (web && index < kWebFlags) m_web[index] = 1;
  if (index == 0) {
    m_active = 0;
    m_strip.SetCurSel(0);
    UpdateNavButtons();
  }
  RECT c;
  GetClientRect(&c);
  OnBarLayout(c.right, c.bottom);
  return 1;
}

// A null page is replaced by an empty widget, so the tab still has one. A kind outside the table
// is not recorded, and a second page of the same kind takes over its entry.
int CTabControlBar::AddPage(const std::string& title, QWidget* page, int kind, bool flagged) {
  if (!AddMadePage(title.c_str(), page ? page : new QWidget, FALSE)) return -1;
  const int index = (int)m_pages.size() - 1;
  m_pages[(size_t)index].flagged = flagged;
  if (kind >= 0 && kind < kKinds) m_tabOfKind[kind] = index;
  return index;
}

QWidget* CTabControlBar::GetPage(int index) const {
  return index >= 0 && index < (int)m_pages.size() ? m_pages[(size_t)index].window : nullptr;
}

std::string CTabControlBar::GetPageTitle(int index) const {
  return index >= 0 && index < (int)m_pages.size() ? m_pages[(size_t)index].title : std::string();
}

bool CTabControlBar::IsFlagged(int tab) const {
  return tab >= 0 && tab < (int)m_pages.size() && m_pages[(size_t)tab].flagged;
}

// Returns the page's answer to UM_PAGE_SHOWN, or 0 when index is bad or already active.
LRESULT CTabControlBar::SetActivePage(int index) {
  if (index < 0 || index >= (int)m_pages.size() || index == m_active) return 0;
  if (QWidget* old = GetPage(m_active)) {
    old->setEnabled(false);
    old->hide();
  }
  QWidget* page = m_pages[(size_t)index].window;
  page->setEnabled(true);
  page->show();
  if (isVisible()) page->setFocus();
  // m_active has to change before the calls below: UpdateNavButtons tests it, and OnBarLayout
  // sizes just the active page, so a page gets its current size when it is shown.
  m_active = index;
  m_strip.SetCurSel(index);
  UpdateNavButtons();
  RECT c;
  GetClientRect(&c);
  OnBarLayout(c.right, c.bottom);
  const HWND h = PageHandle(page);
  return h ? ::SendMessage(h, UM_PAGE_SHOWN, 0, 0) : 0;
}

// Out-of-range tabs go to the nearest page: with 3 pages, 7 becomes 2 and -1 becomes 0. The empty
// test keeps std::clamp from getting an upper bound of -1.
void CTabControlBar::SetActiveTab(int tab) {
  if (m_pages.empty()) return;
  SetActivePage(std::clamp(tab, 0, (int)m_pages.size() - 1));
}

void CTabControlBar::RelayToPages(UINT message, WPARAM wParam, LPARAM lParam) {
  for (const page_record& p : m_pages)
    if (const HWND h = PageHandle(p.window)) ::SendMessage(h, message, wParam, lParam);
}

void CTabControlBar::UpdateNavButtons() {
  const bool web = IsWebPage(m_active);
  for (UINT id : {ID_BAR_BACK, ID_BAR_FORWARD, ID_BAR_HOME})
    if (CMyButton* b = GetButton(id)) b->EnableWindow(web ? TRUE : FALSE);
}

BOOL CTabControlBar::OnBarCommand(UINT id) {
  UINT message = 0;
  switch (id) {
    case ID_BAR_BACK: message = UM_WEB_BACK; break;
    case ID_BAR_FORWARD: message = UM_WEB_FORWARD; break;
    case ID_BAR_HOME: message = UM_WEB_HOME; break;
    default: return FALSE;
  }
  // Enabled only while the active page answers the navigation.
  if (!IsWebPage(m_active)) return TRUE;
  if (const HWND h = PageHandle(GetPage(m_active))) ::SendMessage(h, message, 0, 0);
  return TRUE;
}

void CTabControlBar::OnBarLayout(int cx, int cy) {
  const RECT in = GetInnerRect();
  const int ox = in.left, oy = in.top;
  RECT strip{}, pages{};
  auto box = [](int x, int y, int w, int h) { return RECT{x, y, x + std::max(w, 0), y + std::max(h, 0)}; };
  if (IsFloating()) {
    strip = box(1, cy - 21, cx - 1, 23);
    pages = box(1, 1, cx - 1, cy - 22);
  } else if (IsHorizontal()) {
    const bool gripper = GetShowGripper() != 0;
    if (GetCloseButtonRight()) {
      strip = box(1, cy - 25, cx - 15, 23);
      pages = gripper ? box(1, -1, cx - 16, cy - 24) : box(2, -1, cx - 4, cy - 24);
    } else {
      strip = gripper ? box(11, cy - 25, cx - 10, 23) : box(1, cy - 25, cx - 1, 23);
      pages = gripper ? box(12, -1, cx - 14, cy - 24) : box(0, 0, cx, cy - 24);
    }
  } else {
    strip = box(2, 2, cx - 25, 20);
    pages = box(2, 24, cx - 7, cy - 31);
  }
  // The layout above is in the bar's client coordinates, which start inside
  // its border and splitter.
  OffsetRect(&strip, ox, oy);
  OffsetRect(&pages, ox, oy);
  // The boxes may stick out of the inner area and are fitted here. For a floating bar of 400 by
  // 300 at origin 0, the strip first spans y 279 to 302 and moves up to 277 to 300.
  if (pages.top < in.top) pages.top = in.top;
  if (pages.bottom > in.bottom) pages.bottom = in.bottom;
  if (strip.bottom > in.bottom) OffsetRect(&strip, 0, in.bottom - strip.bottom);
  // In that example the pages end at 279 and are cut to 277. Vertical bars are left out, as their
  // strip lies above the pages and the cut would leave no page area.
  if (!IsVertical() && pages.bottom > strip.top) pages.bottom = strip.top;
  if (m_strip.GetSafeHwnd()) m_strip.MoveWindow(&strip, TRUE);
  if (QWidget* page = GetPage(m_active))
    page->setGeometry(pages.left, pages.top, std::max<int>(0, RectWidth(pages)), std::max<int>(0, RectHeight(pages)));
}

LRESULT CTabControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case UM_TAB_CLICKED:
      // The strip has already changed its selection, so the index is taken from there and not from
      // wParam.
      SetActivePage(m_strip.GetCurSel());
      Invalidate(FALSE);
      return 0;
    // Passed on with both parameters zero, unlike the group below; neither reaches the base class.
    case 6432:
      RelayToPages(message, 0, 0);
      return 0;
    case 6471:
    case 6472:
    case 6473:
    case 6480:
      RelayToPages(message, wParam, lParam);
      return 0;
    default: break;
  }
  return CMyControlBar::WindowProc(message, wParam, lParam);
}
