// The tab strip: tabs as skinned buttons, pages, regions and the background.
#include "controls/tab_strip.h"

#include <algorithm>

#include "controls/buffered_paint.h"
#include "controls/gdi_helper.h"
#include "controls/resource.h"

namespace {
// Colour key for every bitmap here: the buttons get it for painting and OutlineOf gets it for
// regions, so what is drawn and what belongs to the window shape agree.
constexpr COLORREF kTransparent = RGB(0, 255, 0);

// Along and Extent give a rectangle's start and length in the direction the tabs run, which lets
// one paging routine serve rows and columns.
int Along(const RECT& r, bool row) { return row ? r.left : r.top; }
int Extent(const RECT& r, bool row) { return row ? RectWidth(r) : RectHeight(r); }
}  // namespace

CTabStrip::CTabStrip() { Init(0, 0, 0, 0); }

CTabStrip::~CTabStrip() { m_tabs.clear(); }

// Must come before Create and AddTab: Create takes its control id from m_ownerId, and AddTab reads
// the mode and margins. Clearing m_tabs also destroys the button objects, so pointers from GetTab
// die here.
void CTabStrip::Init(int ownerId, int mode, int leftMargin, int topMargin) {
  m_tabs.clear();
  for (CBitmap& b : m_bitmaps) b.DeleteObject();
  m_pages.clear();
  m_curPage = -1;
  // Mode 1 is the gradient; equal start and end colours make it a flat grey until SetColors is
  // called.
  m_backgroundMode = 1;
  m_third = m_gradientStart = m_gradientEnd = 0xC0C0C0;
  m_gradientDirection = 0;
  std::fill(std::begin(m_textColors), std::end(m_textColors), 0);
  std::fill(std::begin(m_fontStyles), std::end(m_fontStyles), 0);
  std::fill(std::begin(m_fontHeights), std::end(m_fontHeights), 12);
  std::fill(std::begin(m_margins), std::end(m_margins), 0);
  m_overlap = 1;
  m_sideWidth = 0;
  m_leftMargin = leftMargin;
  m_topMargin = topMargin;
  m_mode = mode;
  m_ownerId = ownerId;
  m_redraw = 0;
  m_layoutSuspended = 0;
  m_curTab = -1;
  m_repeatIds.clear();
  m_backwardSize = m_forwardSize = SIZE{};
  m_backward.Init(kBackwardId, "", CSkinButton::kPush, 0, 1, kTransparent);
  m_forward.Init(kForwardId, "", CSkinButton::kPush, 0, 1, kTransparent);
}

BOOL CTabStrip::Create(CWnd* parent, const RECT& rect) {
  return CWnd::Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, (UINT)m_ownerId);
}

// The loaded bitmaps live only in this function, which is enough because the overload below makes
// its own copies before returning.
void CTabStrip::SetBitmaps(const UINT ids[12]) {
  CBitmap loaded[12];
  const CBitmap* ptrs[12] = {};
  for (int i = 0; i < 12; ++i)
    if (ids && ids[i] && LoadBitmapResource(&loaded[i], ids[i])) ptrs[i] = &loaded[i];
  SetBitmaps(ptrs);
}

// AddTab measures tabs from these bitmaps, so set them before adding tabs; here existing buttons
// get the new pictures but keep their rectangles.
void CTabStrip::SetBitmaps(const CBitmap* const bitmaps[12]) {
  for (int i = 0; i < 12; ++i) {
    m_bitmaps[i].DeleteObject();
    if (bitmaps && bitmaps[i] && !bitmaps[i]->IsNull()) m_bitmaps[i].CreateFromImage(bitmaps[i]->GetImage());
  }
  // Entries 9-11 are left out because they belong to the strip's background and are drawn by
  // Paint.
  const CBitmap* looks[9];
  for (int i = 0; i < 9; ++i) looks[i] = &m_bitmaps[i];
  for (auto& t : m_tabs) t->button->CopyBitmaps(looks);
}

// Each picture goes into the middle slot of its state: k = 0, 1, 2 fills entries 2, 5 and 8, and
// the left and right slots stay empty. The new sizes move the page buttons at the next OnSize.
void CTabStrip::SetScrollBitmaps(const UINT backward[3], const UINT forward[3]) {
  auto apply = [](CSkinButton& button, const UINT ids[3], SIZE* size) {
    CBitmap loaded[3];
    const CBitmap* nine[9] = {};
    for (int k = 0; k < 3; ++k)
      if (ids && ids[k] && LoadBitmapResource(&loaded[k], ids[k])) nine[k * 3 + 2] = &loaded[k];
    button.CopyBitmaps(nine);
    *size = loaded[0].GetBitmapSize();
  };
  apply(m_backward, backward, &m_backwardSize);
  apply(m_forward, forward, &m_forwardSize);
}

void CTabStrip::SetScrollButtonSize(SIZE backward, SIZE forward) {
  m_backwardSize = backward;
  m_forwardSize = forward;
}

void CTabStrip::SetColors(COLORREF third, COLORREF start, COLORREF end) {
  m_third = third;
  m_gradientStart = start;
  m_gradientEnd = end;
}

// The negative form also stores the colours for tabs added later, and overwrites colours set for
// single tabs before it.
void CTabStrip::SetTabTextColors(COLORREF normal, COLORREF pressed, COLORREF hover, int index) {
  if (index >= (int)m_tabs.size()) return;
  if (index < 0) {
    m_textColors[0] = normal;
    m_textColors[1] = pressed;
    m_textColors[2] = hover;
    for (auto& t : m_tabs) t->button->SetTextColors(normal, pressed, hover);
    return;
  }
  m_tabs[index]->button->SetTextColors(normal, pressed, hover);
}

// AddTab refuses a duplicate id, so the first match is the only one.
int CTabStrip::IndexOfId(int id) const {
  for (size_t i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i]->id == id) return (int)i;
  return -1;
}

const tab_strip_entry* CTabStrip::GetTab(int index) const {
  return index >= 0 && index < (int)m_tabs.size() ? m_tabs[index].get() : nullptr;
}

// m_redraw is 0 while drawing is on and minus the nesting depth while it is off, so two
// suspensions give -2 and need two resumes.
void CTabStrip::SuspendDrawing() {
  --m_redraw;
  if (m_redraw < 0) setUpdatesEnabled(false);
}

void CTabStrip::ResumeDrawing() {
  // Never above 0: an extra resume must not cancel a later suspension.
  if (m_redraw < 0) ++m_redraw;
  if (m_redraw >= 0) {
    setUpdatesEnabled(true);
    Invalidate(TRUE);
  }
}

// Shares the m_redraw counter with SuspendDrawing, so the pair inside AddTab nests within an outer
// suspension (-1, -2, -1) and does not end it early. m_layoutSuspended is a plain flag that is
// cleared once the counter is back at 0.
void CTabStrip::EnableLayout(BOOL enable) {
  if (!enable) {
    m_layoutSuspended = 1;
    SuspendDrawing();
    return;
  }
  if (m_redraw < 0) ++m_redraw;
  if (m_redraw >= 0) {
    m_layoutSuspended = 0;
    // Lay out before updates are enabled, so the tabs appear once in their final places. This also
    // makes up for the Relayout calls AddTab skipped.
    Relayout();
    setUpdatesEnabled(true);
    Invalidate(TRUE);
  }
}

void CTabStrip::AddGroupValue(int id) {
  if (std::find(m_repeatIds.begin(), m_repeatIds.end(), id) == m_repeatIds.end()) m_repeatIds.push_back(id);
}

// Joins the outlines of the left and right end bitmaps with a full-height rectangle between them.
// With width 60 and ends of 8 and 10 pixels, the rectangle covers 8 to 50. Without either bitmap
// the outline is the plain rectangle.
void CTabStrip::OutlineOf(int width, int height, CRgn* out) const {
  const CBitmap& l = m_bitmaps[0];
  const CBitmap& r = m_bitmaps[1];
  const int lw = l.GetBitmapSize().cx, rw = r.GetBitmapSize().cx;
  if (l.IsNull() && r.IsNull()) {
    out->CreateRectRgn(0, 0, width, height);
    return;
  }
  // CombineRgn needs an existing target region, so an empty one is made first.
  out->CreateRectRgn(0, 0, 0, 0);
  CRgn part;
  if (!l.IsNull()) {
    BitmapToRegion(l, kTransparent, 0, 0, &part);
    out->CombineRgn(out, &part, RGN_OR);
  }
  if (!r.IsNull()) {
    BitmapToRegion(r, kTransparent, width - rw, 0, &part);
    out->CombineRgn(out, &part, RGN_OR);
  }
  // If the ends are wider than the tab, max makes the middle empty: width 10 with two ends of 8
  // gives 8 to 8.
  part.CreateRectRgn(lw, 0, std::max(lw, width - rw), height);
  out->CombineRgn(out, &part, RGN_OR);
}

// Builds and measures the tab apart from the strip, then inserts it and shifts the tabs behind it.
// The strip's lists change only after the window exists, so a failure leaves them as they were.
BOOL CTabStrip::AddTab(int position, int id, const char* text, const char* tip, int data) {
  if (IndexOfId(id) >= 0) return FALSE;
  auto entry = std::make_unique<tab_strip_entry>();
  entry->id = id;
  entry->data = data;
  entry->button = std::make_unique<CSkinButton>((UINT)id, text ? text : "", CSkinButton::kTab, 5, 1, kTransparent);
  CSkinButton& b = *entry->button;
  const CBitmap* looks[9];
  for (int i = 0; i < 9; ++i) looks[i] = &m_bitmaps[i];
  b.CopyBitmaps(looks);
  b.SetTooltipText(tip ? tip : "");
  b.SetTextColors(m_textColors[0], m_textColors[1], m_textColors[2]);
  b.SetFontSizes(m_fontHeights[0], m_fontHeights[1], m_fontHeights[2]);
  b.SetMargins(m_margins[0], m_margins[1], m_margins[2], m_margins[3], m_margins[4], m_margins[5]);
  b.SetFontStyles(m_fontStyles[0], m_fontStyles[1], m_fontStyles[2]);

  RECT client;
  GetClientRect(&client);
  int w, h;
  // A row tab is as wide as its text in the normal font plus both end bitmaps plus 4: text 40 with
  // ends 8 and 10 gives 62. A column tab takes its height from the normal middle bitmap instead.
  if (IsRow()) {
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    CFont font;
    const int style = m_fontStyles[0];
    font.CreateFont(m_fontHeights[0], 0, 0, 0, (style & 1) ? 600 : 400, (style & 2) ? 1 : 0, (style & 4) ? 1 : 0, 0,
                    DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, "宋体");
    CFont* old = screen.SelectObject(&font);
    const SIZE ext = screen.GetTextExtent(text ? text : "");
    // The font is destroyed at the end of this block and must not still be selected in the context
    // then.
    screen.SelectObject(old);
    w = ext.cx + m_bitmaps[0].GetBitmapSize().cx + m_bitmaps[1].GetBitmapSize().cx + 4;
    h = std::max(0, (int)client.bottom - m_topMargin);
  } else {
    w = std::max(0, (int)client.right - m_leftMargin);
    h = m_bitmaps[2].GetBitmapSize().cy;
  }
  if (!b.Create(text ? text : "", WS_CHILD | WS_VISIBLE, RECT{0, 0, w, h}, this, (UINT)id)) return FALSE;
  OutlineOf(w, h, &entry->region);

  SuspendDrawing();
  const int count = (int)m_tabs.size();
  if (position < 0 || position > count) position = count;
  // The selection is remembered by id because the insertion moves indices: with tab 2 selected,
  // inserting at 0 makes it tab 3.
  const int currentId = m_curTab >= 0 && m_curTab < count ? m_tabs[m_curTab]->id : 0;
  if (IsRow()) {
    // Neighbours share m_overlap pixels. With overlap 1, a previous right edge of 50 and width 62,
    // the new tab spans 49 to 111 and the later ones move by 61.
    const int x = position == 0 ? m_leftMargin : (int)m_tabs[position - 1]->rect.right - m_overlap;
    SetRect(&entry->rect, x, m_topMargin, x + w, m_topMargin + h);
    for (int i = position; i < count; ++i) OffsetRect(&m_tabs[i]->rect, w - m_overlap, 0);
  } else {
    const int y = position == 0 ? m_topMargin : (int)m_tabs[position - 1]->rect.bottom - m_overlap;
    int width = w;
    if ((m_mode == 2 && data) || m_mode == 3) width -= m_sideWidth;
    SetRect(&entry->rect, m_leftMargin, y, m_leftMargin + width, y + h);
    for (int i = position; i < count; ++i) OffsetRect(&m_tabs[i]->rect, 0, h - m_overlap);
  }
  b.MoveWindow(&entry->rect, FALSE);
  m_tabs.insert(m_tabs.begin() + position, std::move(entry));
  // The first tab becomes the selected one without a message to the parent.
  if (count == 0) {
    m_curTab = 0;
    m_tabs[0]->button->SetCheck(1);
  } else {
    m_curTab = IndexOfId(currentId);
  }
  if (!m_layoutSuspended) Relayout();
  ResumeDrawing();
  return TRUE;
}

// Clears the tabs and pages together, since page entries hold tab indices. Bitmaps, default
// colours and the ids from AddGroupValue stay.
void CTabStrip::RemoveAllTabs() {
  for (auto& t : m_tabs) t->button->DestroyWindow();
  m_tabs.clear();
  m_pages.clear();
  m_curTab = -1;
  m_curPage = -1;
  ShowPageButtons();
  Invalidate(TRUE);
}

// Splits the tabs into pages using their unpaged rectangles. Afterwards m_curPage is -1 without
// pages and a valid index otherwise, which the other layout steps rely on.
void CTabStrip::ComputePages() {
  const bool row = IsRow();
  RECT client;
  GetClientRect(&client);
  const int start = row ? m_leftMargin : m_topMargin;
  const int areaEdge = row ? m_area.left : m_area.top;
  const int stripEnd = row ? client.right : client.bottom;
  // Before the strip has a size nothing could fit, so all tabs go on one page.
  const bool unsized = stripEnd <= 0;
  m_pages.clear();
  const int n = (int)m_tabs.size();
  int first = 0;
  int x = start;
  int i = 0;
  while (i < n) {
    const int ext = Extent(m_tabs[i]->rect, row);
    if (!unsized && x + ext > areaEdge) {
      // At the first overflow, test whether the tabs fit if the space of the page buttons is used
      // too. With overlap 1, three tabs of 40, the buttons at 90 and the strip ending at 120, the
      // tabs end at 118 and stay on one page.
      if (m_pages.empty()) {
        // All the rest up to the strip's far edge makes one page of everything.
        int y = x;
        int end = x + ext;
        for (int k = i; k < n; ++k) {
          end = y + Extent(m_tabs[k]->rect, row);
          y = end - m_overlap;
        }
        if (end <= stripEnd) break;
      }
      // A tab too long for an empty page gets a page to itself; moving on to the next tab here
      // keeps the loop from running forever.
      if (i == first) {
        m_pages.push_back({first, first, ext});
        first = i + 1;
        x = start;
        ++i;
      } else {
        // Tab i is not consumed: it is tried again at the start of the next page. The width adds
        // back the overlap taken off after the last tab, so two tabs of 40 with overlap 1 give 78
        // + 1 = 79.
        m_pages.push_back({first, i - 1, x + m_overlap - start});
        first = i;
        x = start;
      }
      continue;
    }
    x += ext - m_overlap;
    ++i;
  }
  // The tabs left over form the last page, or the single page when the loop ended early or nothing
  // overflowed.
  if (first < n) {
    int width = 0, y = start;
    for (int k = first; k < n; ++k) {
      width = y + Extent(m_tabs[k]->rect, row) - start;
      y += Extent(m_tabs[k]->rect, row) - m_overlap;
    }
    m_pages.push_back({first, n - 1, width});
  }
  if (m_pages.empty())
    m_curPage = -1;
  else if (m_curPage < 0)
    m_curPage = 0;
  else if (m_curPage >= (int)m_pages.size())
    m_curPage = (int)m_pages.size() - 1;
}

// Stored rectangles ignore paging; this shifts them so the current page begins at the margin. If
// page 0 is 79 wide with overlap 1, page 1 shifts by -78, bringing a tab stored at 78 to 0.
RECT CTabStrip::GetShownRect(int index) const {
  RECT r{};
  if (index < 0 || index >= (int)m_tabs.size()) return r;
  r = m_tabs[index]->rect;
  if (m_tabs.empty() || m_curPage < 0) return r;
  const bool row = IsRow();
  int shift = (row ? m_leftMargin : m_topMargin) - Along(m_tabs[0]->rect, row);
  for (int p = 0; p < m_curPage; ++p) shift -= m_pages[p].width - m_overlap;
  if (row)
    OffsetRect(&r, shift, 0);
  else
    OffsetRect(&r, 0, shift);
  return r;
}

void CTabStrip::ApplyPositions() {
  for (int i = 0; i < (int)m_tabs.size(); ++i) {
    CSkinButton& b = *m_tabs[i]->button;
    const RECT r = GetShownRect(i);
    b.MoveWindow(&r, FALSE);
    // The m_curPage test comes first because m_pages must not be indexed with -1.
    const bool onPage = m_curPage >= 0 && i >= m_pages[m_curPage].first && i <= m_pages[m_curPage].last;
    b.ShowWindow(onPage ? SW_SHOW : SW_HIDE);
  }
}

void CTabStrip::ShowPageButtons() {
  const int n = (int)m_pages.size();
  if (n < 2) {
    m_backward.ShowWindow(SW_HIDE);
    m_forward.ShowWindow(SW_HIDE);
    return;
  }
  m_backward.ShowWindow(m_curPage > 0 ? SW_SHOW : SW_HIDE);
  m_forward.ShowWindow(m_curPage < n - 1 ? SW_SHOW : SW_HIDE);
}

// Gives each button on the current page its window region. Tabs on other pages are handled when
// OnClicked turns to them.
void CTabStrip::ComputeRegions() {
  if (m_curPage < 0 || m_curPage >= (int)m_pages.size()) return;
  const page_entry& page = m_pages[m_curPage];
  for (int i = page.first; i <= page.last; ++i) m_tabs[i]->covered = 0;
  if (m_curTab - 1 >= page.first && m_curTab <= page.last) m_tabs[m_curTab - 1]->covered = 1;
  const bool row = IsRow();
  for (int i = page.first; i <= page.last; ++i) {
    tab_strip_entry& t = *m_tabs[i];
    // Cut a copy: the stored outline must stay whole for the next selection.
    CRgn rgn;
    rgn.CreateRectRgn(0, 0, 0, 0);
    rgn.CombineRgn(&t.region, nullptr, RGN_COPY);
    // Column tabs keep their whole outline; only row tabs are cut by a neighbour.
    if (row) {
      // Left of the selected tab each tab lies under its right neighbour,
      // right of it under its left one; the selected tab shows whole.
      if (i < m_curTab && i + 1 <= page.last) {
        CRgn cut;
        cut.CreateRectRgn(0, 0, 0, 0);
        cut.CombineRgn(&m_tabs[i + 1]->region, nullptr, RGN_COPY);
        // Brings the neighbour's outline into this tab's coordinates: with width 62 and overlap 1
        // the right neighbour starts at 61.
        cut.OffsetRgn(RectWidth(t.rect) - m_overlap, 0);
        rgn.CombineRgn(&rgn, &cut, RGN_DIFF);
      } else if (i > m_curTab && i - 1 >= page.first) {
        CRgn cut;
        cut.CreateRectRgn(0, 0, 0, 0);
        cut.CombineRgn(&m_tabs[i - 1]->region, nullptr, RGN_COPY);
        // The left neighbour starts its own width less the overlap before this tab, so its width
        // counts here, not this tab's.
        cut.OffsetRgn(-(RectWidth(m_tabs[i - 1]->rect) - m_overlap), 0);
        rgn.CombineRgn(&rgn, &cut, RGN_DIFF);
      }
    }
    t.button->SetWindowRgn(&rgn, TRUE);
  }
}

// The order matters: the later steps read the pages and the current page that ComputePages
// settles.
void CTabStrip::Relayout() {
  ComputePages();
  ShowPageButtons();
  ApplyPositions();
  ComputeRegions();
}

void CTabStrip::OnSize(int cx, int cy) {
  if (IsRow()) {
    const int fw = m_forwardSize.cx, fh = m_forwardSize.cy;
    const int bw = m_backwardSize.cx, bh = m_backwardSize.cy;
    // Page buttons sit at the right end with one-pixel gaps. At cx 300 and 16-pixel buttons,
    // forward spans 283 to 299, backward 266 to 282, and m_area starts at 265, where ComputePages
    // stops a page.
    SetRect(&m_forwardRect, cx - 1 - fw, m_topMargin, cx - 1, m_topMargin + fh);
    SetRect(&m_backwardRect, m_forwardRect.left - 1 - bw, m_topMargin, m_forwardRect.left - 1, m_topMargin + bh);
    SetRect(&m_area, m_backwardRect.left - 1, m_topMargin, cx, m_backwardRect.bottom);
    for (auto& t : m_tabs) {
      const int h = std::max(0, cy - m_topMargin);
      if (RectHeight(t->rect) != h) {
        t->rect.bottom = t->rect.top + h;
        OutlineOf(RectWidth(t->rect), h, &t->region);
      }
    }
  } else {
    const int bw = m_backwardSize.cx, fw = m_forwardSize.cx;
    // The free width is split into three equal gaps. For cx 100, no margin and 16-pixel buttons
    // the gap is 22, so backward spans 22 to 38 and forward 60 to 76.
    int s = (cx - m_leftMargin - bw - fw) / 3;
    if (s < 0) s = 0;
    SetRect(&m_backwardRect, m_leftMargin + s, cy - 1 - m_backwardSize.cy, m_leftMargin + s + bw, cy - 1);
    SetRect(&m_forwardRect, m_backwardRect.right + s, cy - 1 - m_forwardSize.cy, m_backwardRect.right + s + fw, cy - 1);
    SetRect(&m_area, m_leftMargin + 1, m_backwardRect.top - 1, cx - 1, cy);
    for (auto& t : m_tabs) {
      const bool narrowed = (m_mode == 2 && t->data) || m_mode == 3;
      // Column tabs follow the strip's width, so their outlines are rebuilt on every size change;
      // row tabs need it only when their height changes.
      t->rect.right = t->rect.left + (narrowed ? cx - m_sideWidth : cx);
      OutlineOf(RectWidth(t->rect), RectHeight(t->rect), &t->region);
    }
  }
  m_backward.MoveWindow(&m_backwardRect, FALSE);
  m_forward.MoveWindow(&m_forwardRect, FALSE);
  // Comes last because paging reads m_area and the tab rectangles set above.
  Relayout();
}

// Selects without telling the parent and without turning to the tab's page. It needs computed
// pages, so it returns FALSE for tabs added under EnableLayout(FALSE) to a strip that has not been
// laid out yet.
BOOL CTabStrip::SelectTab(int index, int id) {
  if (m_tabs.empty() || m_pages.empty()) return FALSE;
  if (index < 0) index = IndexOfId(id);
  if (index < 0 || index >= (int)m_tabs.size()) return FALSE;
  const int previous = m_curTab;
  m_curTab = index;
  for (int i = 0; i < (int)m_tabs.size(); ++i) m_tabs[i]->button->SetCheck(i == index ? 1 : 0);
  const page_entry& page = m_pages[std::max(0, m_curPage)];
  auto onPage = [&](int i) { return i >= page.first && i <= page.last; };
  if (onPage(index) || onPage(previous)) ComputeRegions();
  return TRUE;
}

// Either pointer may be null. Without a selection the index is -1 and the id 0.
void CTabStrip::GetCurTab(int* index, int* id) const {
  if (index) *index = m_curTab;
  if (id) *id = m_curTab >= 0 && m_curTab < (int)m_tabs.size() ? m_tabs[m_curTab]->id : 0;
}

// Page buttons and tabs report through the same path, and the page ids are tested first, so a tab
// must not use kBackwardId or kForwardId. Turning a page leaves the selection alone and sends
// nothing to the parent.
void CTabStrip::OnClicked(int id) {
  if (id == kBackwardId || id == kForwardId) {
    const int page = m_curPage + (id == kForwardId ? 1 : -1);
    if (page < 0 || page >= (int)m_pages.size()) return;
    SuspendDrawing();
    m_curPage = page;
    ApplyPositions();
    ShowPageButtons();
    ComputeRegions();
    ResumeDrawing();
    return;
  }
  const int index = IndexOfId(id);
  if (index < 0) return;
  const bool repeat = std::find(m_repeatIds.begin(), m_repeatIds.end(), id) != m_repeatIds.end();
  if (index == m_curTab && !repeat) {
    // Keep the selected tab shown checked.
    m_tabs[index]->button->SetCheck(1);
    return;
  }
  // Read the old selection before SelectTab overwrites it. For a repeated click on a group id,
  // previous and new are the same tab.
  int prevIndex = 0, prevId = 0;
  GetCurTab(&prevIndex, &prevId);
  SelectTab(index, -1);
  tab_change_record rec{m_ownerId, prevIndex, prevId, index, id};
  // SendMessage returns only after the parent has handled it, so a record on the stack is enough;
  // the parent must copy what it wants to keep.
  if (CWnd* parent = GetParent()) parent->SendMessage(UM_TABSTRIP_SELCHANGE, 0, (LPARAM)&rec);
}

void CTabStrip::OnDrawBackground(CDC*, const RECT&) {}

// In mode 0 the end bitmaps keep their width and stretch in height, and the middle one fills what
// is left between them, if anything. Any other mode paints the gradient. The tabs are child
// windows and paint themselves.
void CTabStrip::Paint(CDC* dc, const RECT& c) {
  if (m_backgroundMode == 0) {
    const SIZE l = m_bitmaps[9].GetBitmapSize(), r = m_bitmaps[10].GetBitmapSize();
    if (!m_bitmaps[9].IsNull()) g_GdiHelper.DrawBitmapStretched(dc, &m_bitmaps[9], 0, 0, l.cx, c.bottom);
    if (!m_bitmaps[10].IsNull())
      g_GdiHelper.DrawBitmapStretched(dc, &m_bitmaps[10], c.right - r.cx, 0, r.cx, c.bottom);
    if (!m_bitmaps[11].IsNull() && c.right - l.cx - r.cx > 0)
      g_GdiHelper.DrawBitmapStretched(dc, &m_bitmaps[11], l.cx, 0, c.right - l.cx - r.cx, c.bottom);
  } else {
    g_GdiHelper.GradientFillRect(dc, c, m_gradientStart, m_gradientEnd, m_gradientDirection);
  }
  OnDrawBackground(dc, c);
}

LRESULT CTabStrip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Created without WS_VISIBLE; ShowPageButtons shows them once there are two or more pages.
      m_backward.Create("", WS_CHILD, RECT{0, 0, m_backwardSize.cx, m_backwardSize.cy}, this, kBackwardId);
      m_forward.Create("", WS_CHILD, RECT{0, 0, m_forwardSize.cx, m_forwardSize.cy}, this, kForwardId);
      return 0;
    case WM_SIZE:
      OnSize(LOWORD((std::uintptr_t)lParam), HIWORD((std::uintptr_t)lParam));
      return 0;
    // Reports the background as erased, since Paint draws it in the buffer and a separate erase
    // would flicker.
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) { Paint(dc, c); });
      return 0;
    case UM_SKINBUTTON_CLICKED:
      // lParam carries the id of the clicked button.
      OnClicked((int)lParam);
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
