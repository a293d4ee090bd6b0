// The menu tree page and the text page.
#include "controls/menu_tree_page.h"

#include <algorithm>

#include "controls/buffered_paint.h"

// Shows a menu as a tree and sends the chosen item's command to a target window, and also holds a
// plain page of title and text. SetMenu copies the menu into a tree of nodes, and Rebuild flattens
// the open part into rows that point into that tree. Layout then fits the scroll bar and the first
// shown row to the row count. Painting, mouse and keys work on row numbers, so a change to the
// tree must be followed by Rebuild before the rows are used again. Activate is the common end of
// double click and Enter.
CMenuTreePage::CMenuTreePage() {
  SetBackgroundColor(m_background);
  setFocusPolicy(Qt::StrongFocus);
}

CMenuTreePage::~CMenuTreePage() = default;

// Copies one menu level and recurses into submenus. A node's children are filled before the node
// is moved into the list, and row pointers are taken only later in Rebuild, so growth of the
// vectors cannot leave them dangling.
void CMenuTreePage::Fill(std::vector<node>& out, CMenu* menu, int depth) {
  if (!menu) return;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    const UINT state = menu->GetMenuState((UINT)i, MF_BYPOSITION);
    // For a submenu, GetMenuState puts the item count in the high byte, so a submenu of 8 items
    // yields 0x0800, the same bit as MF_SEPARATOR. The MF_POPUP test keeps such a branch from
    // being dropped.
    if ((state & MF_SEPARATOR) && !(state & MF_POPUP)) continue;
    node n;
    n.text = MenuTextStem(menu->GetMenuString((UINT)i, MF_BYPOSITION));
    n.depth = depth;
    if (CMenu* sub = menu->GetSubMenu(i)) {
      // Marks a branch. It also stops an empty submenu, which has no children to toggle, from
      // sending a command in Activate.
      n.id = (UINT)-1;
      Fill(n.children, sub, depth + 1);
    } else {
      n.id = menu->GetMenuItemID(i);
    }
    out.push_back(std::move(n));
  }
}

void CMenuTreePage::SetMenu(HMENU menu) {
  // The old rows point into these nodes, so nothing may read m_rows between here and Rebuild.
  m_roots.clear();
  Fill(m_roots, CMenu::FromHandle(menu), 0);
  m_first = 0;
  m_sel = m_roots.empty() ? -1 : 0;
  Rebuild();
}

void CMenuTreePage::SetColors(COLORREF background, COLORREF text, COLORREF selected) {
  m_background = background;
  m_text = text;
  m_selected = selected;
  SetBackgroundColor(background);
  Invalidate(FALSE);
}

// Rows are shown to three levels, depth 0 to 2; deeper nodes stay in the tree without a row.
void CMenuTreePage::Rebuild() {
  m_rows.clear();
  // Roots, the children of expanded roots, and their children when expanded.
  for (node& r : m_roots) {
    m_rows.push_back({&r});
    if (!r.expanded) continue;
    for (node& c : r.children) {
      m_rows.push_back({&c});
      if (!c.expanded) continue;
      for (node& g : c.children) m_rows.push_back({&g});
    }
  }
  // The selection is a row number, so it is cut back when the list shrinks. With no rows it
  // becomes -1.
  if (m_sel >= (int)m_rows.size()) m_sel = (int)m_rows.size() - 1;
  Layout();
  Invalidate(FALSE);
}

int CMenuTreePage::VisibleRows() const {
  RECT c;
  GetClientRect(&c);
  // Counts whole rows only, so a height of 100 gives 5 rows of 18. The minimum of 1 keeps the
  // paging sums valid before the page has a size.
  return std::max(1, (int)c.bottom / kRowHeight);
}

void CMenuTreePage::Layout() {
  RECT c;
  GetClientRect(&c);
  // The number of rows that do not fit is also the highest first row: 30 rows with 5 visible give
  // a range of 0 to 25.
  const int extra = (int)m_rows.size() - VisibleRows();
  if (extra > 0) {
    m_scroll.MoveWindow(c.right - kScrollWidth, 0, kScrollWidth, c.bottom);
    m_scroll.ShowWindow(SW_SHOW);
    m_scroll.SetRange(0, extra, FALSE);
  } else {
    m_scroll.ShowWindow(SW_HIDE);
    m_scroll.SetRange(0, 0, FALSE);
  }
  // Callers may set m_first out of range and rely on this clamp, as the mouse wheel does.
  m_first = std::clamp(m_first, 0, std::max(0, extra));
  m_scroll.SetPos(m_first, TRUE);
}

// Scrolls as little as possible. With 5 visible rows starting at 0, row 7 makes row 3 the first,
// so that rows 3 to 7 show.
void CMenuTreePage::EnsureVisible(int r) {
  if (r < 0) return;
  if (r < m_first) m_first = r;
  if (r >= m_first + VisibleRows()) m_first = r - VisibleRows() + 1;
  Layout();
}

std::string CMenuTreePage::GetRowText(int r) const {
  return r >= 0 && r < (int)m_rows.size() ? m_rows[(size_t)r].n->text : std::string();
}

UINT CMenuTreePage::GetRowCommand(int r) const { return r >= 0 && r < (int)m_rows.size() ? m_rows[(size_t)r].n->id : 0; }

// Rebuild clears the rows but not the nodes, so n stays valid. Row numbers after r may mean other
// nodes afterwards.
bool CMenuTreePage::Toggle(int r) {
  if (r < 0 || r >= (int)m_rows.size()) return false;
  node* n = m_rows[(size_t)r].n;
  if (n->children.empty()) return false;
  n->expanded = !n->expanded;
  Rebuild();
  return true;
}

namespace {
// The state the target's update rule gives a row's command.
class CTreeRowCmdUI : public CCmdUI {
public:
  void Enable(BOOL on) override {
    enabled = on;
    m_bEnableChanged = TRUE;
  }
  // A row shows no check or radio mark and keeps the text read from the menu, so these rulings are
  // dropped.
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(const char*) override {}
  BOOL enabled = TRUE;
};
}  // namespace

bool CMenuTreePage::IsRowEnabled(int r) const {
  if (r < 0 || r >= (int)m_rows.size()) return false;
  const node* n = m_rows[(size_t)r].n;
  // Only a real command with a target is put to the update rule; the rest count as enabled. Paint
  // asks this for each row it draws, so update handlers run on every repaint and should be quick.
  if (!n->children.empty() || !n->id || n->id == (UINT)-1 || !m_target) return true;
  CTreeRowCmdUI ui;
  ui.m_nID = n->id;
  ui.DoUpdate(m_target);
  return ui.enabled != FALSE;
}

void CMenuTreePage::Activate(int r) {
  if (r < 0 || r >= (int)m_rows.size()) return;
  // A toggled branch ends here, because the rebuild may have changed what row r stands for.
  if (Toggle(r)) return;
  if (!IsRowEnabled(r)) return;
  const UINT id = m_rows[(size_t)r].n->id;
  if (id && id != (UINT)-1 && m_target) ::SendMessage(m_target, WM_COMMAND, id, 0);
}

void CMenuTreePage::Paint(CDC* dc, const RECT& c) {
  dc->FillSolidRect(&c, m_background);
  CFont font;
  font.CreateSimple("宋体", 12);
  CFont* old = dc->SelectObject(&font);
  dc->SetBkMode(TRANSPARENT);
  const int right = m_scroll.IsWindowVisible() ? c.right - kScrollWidth : c.right;
  // Goes on while the top of a row is inside the client area, so a last row that is cut off is
  // drawn too, though VisibleRows does not count it.
  for (int i = m_first, y = 0; i < (int)m_rows.size() && y < c.bottom; ++i, y += kRowHeight) {
    const node* n = m_rows[(size_t)i].n;
    RECT r{0, y, right, y + kRowHeight};
    if (i == m_sel) dc->FillSolidRect(&r, m_selected);
    const int x = 4 + n->depth * kIndent;
    CPen pen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
    CPen* op = dc->SelectObject(&pen);
    const int my = y + kRowHeight / 2;
    // The box is 9 pixels wide and centred on the row: for y = 0 the middle is 9 and the box
    // covers 5 to 13. The null brush lets the selection colour show through.
    if (!n->children.empty()) {
      // A box with a minus or plus sign.
      CGdiObject* ob = dc->SelectStockObject(NULL_BRUSH);
      dc->Rectangle(x, my - 4, x + 9, my + 5);
      dc->SelectObject(ob);
      dc->MoveTo(x + 2, my);
      dc->LineTo(x + 7, my);
      if (!n->expanded) {
        dc->MoveTo(x + 4, my - 2);
        dc->LineTo(x + 4, my + 3);
      }
    } else {
      dc->FillSolidRect(x + 3, my - 1, 3, 3, RGB(0x40, 0x70, 0xC0));
    }
    // The pen is taken out of the DC before it is destroyed at the end of this pass.
    dc->SelectObject(op);
    RECT t{x + 13, y, right - 2, y + kRowHeight};
    dc->SetTextColor(IsRowEnabled(i) ? m_text : kDisabledText);
    dc->DrawText(n->text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  dc->SelectObject(old);
}

LRESULT CMenuTreePage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE:
      m_scroll.Create(this, 1);
      m_scroll.SetNotify(CMyScrollBar::kVertical, GetSafeHwnd(), UM_VSCROLLBAR, 0);
      m_scroll.SetColorScheme(0, 0, RGB(0xF0, 0xF0, 0xF0), 0);
      m_scroll.ShowWindow(SW_HIDE);
      return 0;
    case WM_SIZE: Layout(); return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) { Paint(dc, c); });
      return 0;
    case UM_VSCROLLBAR:
      // The bar already stands at this position, so only the rows need redrawing.
      m_first = (int)wParam;
      Invalidate(FALSE);
      return 0;
    case WM_MOUSEWHEEL: {
      const short delta = (short)HIWORD(wParam);
      // Only the wheel's direction counts, three rows a message; Layout brings the result back
      // into range.
      m_first += delta < 0 ? 3 : -3;
      Layout();
      Invalidate(FALSE);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int r = m_first + p.y / kRowHeight;
      if (r < (int)m_rows.size()) {
        m_sel = r;
        const node* n = m_rows[(size_t)r].n;
        const int x = 4 + n->depth * kIndent;
        // The clickable width is 12 pixels, a little more than the 9 of the box. At depth 1 that
        // is x from 20 to 31.
        if (p.x >= x && p.x < x + 12) Toggle(r);
        Invalidate(FALSE);
      }
      SetFocus();
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const int r = m_first + p.y / kRowHeight;
      if (r < (int)m_rows.size()) {
        m_sel = r;
        Activate(r);
        Invalidate(FALSE);
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_UP: if (m_sel > 0) --m_sel; EnsureVisible(m_sel); Invalidate(FALSE); return 0;
        case VK_DOWN: if (m_sel + 1 < (int)m_rows.size()) ++m_sel; EnsureVisible(m_sel); Invalidate(FALSE); return 0;
        case VK_RETURN: Activate(m_sel); return 0;
        case VK_LEFT:
        case VK_RIGHT:
          if (m_sel >= 0 && m_sel < (int)m_rows.size()) {
            node* n = m_rows[(size_t)m_sel].n;
            // Left acts only on an open branch and Right only on a closed one; otherwise the key
            // does nothing.
            if (!n->children.empty() && n->expanded == (wParam == VK_LEFT)) Toggle(m_sel);
          }
          return 0;
        default: break;
      }
      break;
    default: break;
  }
  // Typed characters: the tree panes' keyboard lookup.
  return CTreePaneBase::WindowProc(message, wParam, lParam);
}

void CTextPage::SetTexts(const std::string& title, const std::string& line) {
  m_title = title;
  m_line = line;
  Invalidate(FALSE);
}

// Paints the title on one line at the top and wraps the second text in the space from y = 26 down.
// The paint fills the whole client area, so erasing first is not needed.
LRESULT CTextPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT:
      PaintBuffered(this, [this](CDC* dc, const RECT& c) {
        dc->FillSolidRect(&c, RGB(0xFF, 0xFF, 0xFF));
        CFont font;
        font.CreateSimple("宋体", 12);
        CFont* old = dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0x20, 0x40, 0x80));
        RECT t{8, 6, c.right - 8, 24};
        dc->DrawText(m_title, &t, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        dc->SetTextColor(RGB(0x60, 0x60, 0x60));
        RECT l{8, 26, c.right - 8, c.bottom - 4};
        dc->DrawText(m_line, &l, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        dc->SelectObject(old);
      });
      return 0;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
