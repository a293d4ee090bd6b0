// The owner-drawn lists.
#include "controls/owner_lists.h"

#include <algorithm>

#include "common/draw_kit.h"

namespace {
constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kWindowText = RGB(0, 0, 0);
constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);

// Scales the picture to 16 x 16 and turns its alpha into a colour key, since TransparentBlt leaves
// out one colour and knows no partial transparency. A pixel with alpha below 128 becomes magenta
// and is skipped; one with alpha 128 or more is copied at full strength. A null image draws
// nothing.
void DrawImage(CDC* dc, const QImage& image, int x, int y) {
  if (image.isNull()) return;
  QImage img = image.convertToFormat(QImage::Format_ARGB32).scaled(16, 16);
  for (int yy = 0; yy < 16; ++yy) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(yy));
    for (int xx = 0; xx < 16; ++xx)
      if (qAlpha(line[xx]) < 128) line[xx] = qRgb(255, 0, 255);
  }
  CBitmap bmp;
  if (!bmp.CreateFromImage(img)) return;
  CDC src;
  src.CreateCompatibleDC(dc);
  CBitmap* old = src.SelectObject(&bmp);
  dc->TransparentBlt(x, y, 16, 16, &src, 0, 0, 16, 16, RGB(255, 0, 255));
  // The bitmap leaves the DC before both are destroyed, as GDI does not delete a bitmap that is
  // still selected.
  src.SelectObject(old);
}
}  // namespace

// For both messages wParam holds the child's control id, which finds the child; the cast then asks
// whether it draws its own items. FALSE means that the message was not used, so the parent can go
// on with its own handling.
BOOL ReflectOwnerDraw(CWnd* parent, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!parent || (message != WM_DRAWITEM && message != WM_MEASUREITEM) || !lParam) return FALSE;
  auto* target = dynamic_cast<COwnerDrawItems*>(parent->GetDlgItem((UINT)wParam));
  if (!target) return FALSE;
  if (message == WM_DRAWITEM)
    target->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  else
    target->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
  return TRUE;
}

// ---- icon list ----------------------------------------------------------------

int CIconListBox::AddString(const std::string& text) {
  // Adds the item first, then measures the text on a memory DC, so no paint is needed to know the
  // width. The extent only grows here: a text 100 pixels wide asks for 148, which counts only if
  // m_extent is smaller.
  const int index = InsertString(GetCount(), text);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* old = dc.SelectObject(&font);
  const int w = (int)dc.GetTextExtent(text).cx + 48;
  dc.SelectObject(old);
  if (w > m_extent) m_extent = w;
  return index;
}

void CIconListBox::ResetContent() {
  RECT c;
  GetClientRect(&c);
  m_extent = c.right;
  CListBox::ResetContent();
}

// The stored height answers later WM_MEASUREITEM messages through MeasureItem; the loop brings the
// items already in the list to the same height.
void CIconListBox::SetItemHeight(int cy) {
  m_itemHeight = cy;
  for (int i = 0; i < GetCount(); ++i) CListBox::SetItemHeight(i, cy);
}

void CIconListBox::DrawItem(DRAWITEMSTRUCT* dis) {
  // An item id of -1, which Windows sends for an empty list, ends here as well, so GetText is not
  // asked for an item that does not exist.
  if (!dis || !dis->pDC || (int)dis->itemID < 0) return;
  CDC* dc = dis->pDC;
  const RECT r = dis->rcItem;
  dc->FillSolidRect(&r, (dis->itemState & ODS_SELECTED) ? m_selBack : m_back);
  std::string text = GetText((int)dis->itemID);
  if (text.size() > 255) text.resize(255);
  RECT t = r;
  if (m_showIcons && GetCount() > 0 && m_images) {
    const int icon = IconListIcon(dis->itemData);
    // The icon is centred in the row: a row 20 pixels high puts it 2 pixels below the top. An
    // index outside the image list draws no icon.
    if (icon >= 0 && icon < (int)m_images->size())
      DrawImage(dc, (*m_images)[(size_t)icon], r.left, r.top + (RectHeight(r) - 16) / 2);
    // The text moves right even when the item has no valid icon, so that all rows stay aligned
    // while icons are on.
    t.left += 18;
  }
  dc->SetBkMode(TRANSPARENT);
  // The mark colour wins over the normal text colour whether or not the item is selected;
  // selection changes only the background.
  dc->SetTextColor(IconListMarked(dis->itemData) ? m_mark : m_text);
  dc->DrawText(text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (dis->itemState & ODS_FOCUS) dc->DrawFocusRect(&r);
}

LRESULT CIconListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      const int cx = LOWORD((std::uintptr_t)lParam);
      // A wider window raises the extent, but a narrower one leaves it; only ResetContent takes it
      // back. The message still goes on to the list box.
      if (cx > m_extent) m_extent = cx;
      break;
    }
    case WM_MOUSEWHEEL: {
      // The wheel moves the selection as the arrow keys do.
      const short delta = (short)HIWORD(wParam);
      // Only the sign of the delta counts, so -120 and -240 both become one Down key.
      const UINT vk = delta < 0 ? VK_DOWN : VK_UP;
      SendMessage(WM_KEYDOWN, vk, 0);
      SendMessage(WM_KEYUP, vk, 0);
      const int sel = GetCurSel();
      if (vk == VK_DOWN && sel + 1 < GetCount()) SetCurSel(sel + 1);
      if (vk == VK_UP && sel > 0) SetCurSel(sel - 1);
      return 0;
    }
    case WM_MOUSEMOVE: return 0;   // never reaches the list box
    default: break;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}

// ---- colour list --------------------------------------------------------------

void CColorListBox::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->pDC || (int)dis->itemID < 0) return;
  CDC* dc = dis->pDC;
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  dc->FillSolidRect(&dis->rcItem, selected ? kColorListSelectedFill : kWindow);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(selected ? kColorListSelectedText : ColorListTextColor((int)dis->itemData));
  RECT t = dis->rcItem;
  // Shifts the whole rectangle, not just its top, so the vertically centred text sits 2 pixels
  // lower than the exact middle.
  OffsetRect(&t, 0, 2);
  dc->DrawText(GetText((int)dis->itemID), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- line-style combo ---------------------------------------------------------

void CLineStyleCombo::DrawItem(DRAWITEMSTRUCT* dis) {
  if (!dis || !dis->pDC) return;
  CDC* dc = dis->pDC;
  // A disabled combo gets the line alone, without background fill or focus rectangle.
  if (!IsWindowEnabled()) {
    DrawLineSample(dis, FALSE);
    return;
  }
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  if (dis->itemAction & ODA_DRAWENTIRE) {
    dc->FillSolidRect(&dis->rcItem, selected ? kHighlight : kWindow);
    dc->SetTextColor(selected ? kHighlightText : kWindowText);
    DrawLineSample(dis, selected ? TRUE : FALSE);
  }
  if (dis->itemState & ODS_FOCUS) dc->DrawFocusRect(&dis->rcItem);
}

void CLineStyleCombo::DrawLineSample(DRAWITEMSTRUCT* dis, BOOL) {
  if (!dis || !dis->pDC) return;
  if (GetCurSel() < 0 || GetCount() <= 0) return;
  const RECT& r = dis->rcItem;
  if (r.right - r.left < 5) return;
  line_sample s;
  if (!LineStyleSample((int)dis->itemData, &s)) return;
  // The line runs through the middle of the item, at y = 8 for an item from 0 to 16. The margin
  // shortens it at both ends, and the item's own rectangle is the clip, so a thick pen cannot
  // paint over the neighbouring items.
  const int y = (r.top + r.bottom) / 2;
  g_DrawKit.DrawClippedLine(dis->pDC, r.left + s.margin, y, r.right - s.margin, y, r.left, r.top, r.right, r.bottom,
                            RGB(0, 0, 0), R2_COPYPEN, s.penStyle, s.width);
}
