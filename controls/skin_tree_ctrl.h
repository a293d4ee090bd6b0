// CSkinTreeCtrl: the tree control of the left-pane trees. It has no border
// and no scroll bars of its own (the panes show the program's own scroll bar
// beside it), tells its parent before every paint (UM_TREE_REFRESH, posted)
// and freezes its drawing while a branch expands. GetTreeItemByRow finds the
// item shown on a row, so that a pane can turn a scroll-bar position into a
// first visible item. UI thread only.
#pragma once
#include "platform/gui/tree_ctrl.h"

inline constexpr UINT UM_TREE_REFRESH_MSG = 2174;   // the panes' UM_TREE_REFRESH

class CSkinTreeCtrl : public CTreeCtrl {
public:
  CSkinTreeCtrl();
  ~CSkinTreeCtrl() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // TVN_ITEMEXPANDING and TVN_ITEMEXPANDED as the parent reflects them:
  // drawing off, then the whole window invalidated and drawing on again.
  void OnItemExpanding();
  void OnItemExpanded();
  // Paints announced to the parent so far.
  int GetRefreshCount() const { return m_refreshes; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  class CPaintWatch;
  CPaintWatch* m_watch = nullptr;
  int m_refreshes = 0;
  friend class CPaintWatch;
};

// The item shown on row (from 0): each root, then the children of an
// expanded root, and within an expanded child its children; deeper levels
// are not counted. Null when the tree has fewer rows.
HTREEITEM GetTreeItemByRow(CTreeCtrl* tree, int row);
