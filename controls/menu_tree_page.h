// CMenuTreePage: a pane page that shows a menu's items as a tree (each
// submenu a branch) and carries out an item on a double click or Enter by
// sending its command to the target window. The tree is drawn by the page
// itself with the program's own vertical scroll bar beside it; rows count as
// the left-pane trees count them (roots, the children of expanded roots and
// their children when expanded). Typed letters and digits open the keyboard
// lookup, as in every tree pane (the tree panes' base). UI thread only.
#pragma once
#include <string>
#include <vector>

#include "controls/my_scroll_bar.h"
#include "controls/tree_pane_base.h"
#include "platform/core/menu.h"

class CMenuTreePage : public CTreePaneBase {
public:
  static constexpr int kRowHeight = 18;
  static constexpr int kIndent = 16;
  static constexpr int kScrollWidth = 16;

  CMenuTreePage();
  ~CMenuTreePage() override;

  // Fills the tree from the menu's items (separators left out).
  void SetMenu(HMENU menu);
  // Where commands go (the main window).
  void SetTarget(HWND target) { m_target = target; }
  void SetColors(COLORREF background, COLORREF text, COLORREF selected);

  int GetRowCount() const { return (int)m_rows.size(); }
  // The text and command of a shown row ((UINT)-1 for a branch); "" / 0 beyond the rows.
  std::string GetRowText(int row) const;
  UINT GetRowCommand(int row) const;
  int GetSelectedRow() const { return m_sel; }
  int GetFirstRow() const { return m_first; }
  // Expands or collapses the branch of a row; returns whether the row is a branch.
  bool Toggle(int row);
  // Whether the row's command is enabled at the target as its menu item
  // would be (the target's update-UI rule; a command nobody rules on and a
  // branch are enabled). A disabled row is drawn grey and does nothing.
  bool IsRowEnabled(int row) const;
  // Carries out the row: a branch toggles, an enabled item sends WM_COMMAND
  // to the target.
  void Activate(int row);
  CMyScrollBar& ScrollBar() { return m_scroll; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  struct node {
    std::string text;
    UINT id = 0;
    int depth = 0;
    bool expanded = false;
    std::vector<node> children;
  };
  struct row {
    node* n;
  };
  void Fill(std::vector<node>& out, CMenu* menu, int depth);
  void Rebuild();
  void Layout();
  int VisibleRows() const;
  void EnsureVisible(int row);
  void Paint(CDC* dc, const RECT& client);

  std::vector<node> m_roots;
  std::vector<row> m_rows;
  CMyScrollBar m_scroll;
  HWND m_target = nullptr;
  int m_first = 0;
  int m_sel = -1;
  COLORREF m_background = RGB(0xFF, 0xFF, 0xFF), m_text = RGB(0, 0, 0), m_selected = RGB(0xCC, 0xDD, 0xF4);

public:
  // The text colour of a disabled row.
  static constexpr COLORREF kDisabledText = RGB(0x80, 0x80, 0x80);
};

// A pane page that shows a title and a line of text (the auxiliary pane's
// web pages without a browser show their address this way).
class CTextPage : public CWnd {
public:
  void SetTexts(const std::string& titleUtf8, const std::string& lineUtf8);
  const std::string& GetTitle() const { return m_title; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  std::string m_title, m_line;
};
