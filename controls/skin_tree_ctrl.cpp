// The pane trees' tree control and the row lookup.
#include "controls/skin_tree_ctrl.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTreeWidget>

// Shows a tree without borders or scroll bars and keeps its parent informed of paints. Create puts
// an event filter on the tree's viewport, and that filter counts each paint and posts a message to
// the parent. OnItemExpanding turns drawing off and OnItemExpanded turns it on again. Scrolling
// also turns it on, so a freeze that gets no OnItemExpanded ends at the next scroll.
class CSkinTreeCtrl::CPaintWatch : public QObject {
public:
  explicit CPaintWatch(CSkinTreeCtrl* tree) : m_tree(tree) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      // The count rises even when there is no parent to post to.
      ++m_tree->m_refreshes;
      if (CWnd* parent = m_tree->GetParent()) parent->PostMessage(UM_TREE_REFRESH_MSG, 0, 0);
    } else if (e->type() == QEvent::Wheel) {
      m_tree->setUpdatesEnabled(true);
    }
    // False passes the event on, so the tree still paints and scrolls.
    return false;
  }

private:
  CSkinTreeCtrl* m_tree;
};

CSkinTreeCtrl::CSkinTreeCtrl() = default;

// The watch has no Qt parent, so it is deleted here; its destructor also takes it off the
// viewport.
CSkinTreeCtrl::~CSkinTreeCtrl() { delete m_watch; }

BOOL CSkinTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CTreeCtrl::Create(style, rect, parent, id)) return FALSE;
  if (QTreeWidget* t = GetTree()) {
    // No border and no scroll bars: the pane's own bar stands beside the tree.
    t->setFrameShape(QFrame::NoFrame);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_watch = new CPaintWatch(this);
    t->viewport()->installEventFilter(m_watch);
    // With the tree as context object, the connection ends when the tree does.
    QObject::connect(t->verticalScrollBar(), &QScrollBar::valueChanged, t, [this] { setUpdatesEnabled(true); });
  }
  return TRUE;
}

void CSkinTreeCtrl::OnItemExpanding() { setUpdatesEnabled(false); }

void CSkinTreeCtrl::OnItemExpanded() {
  // Updates go on first, because Qt ignores update() while they are off.
  setUpdatesEnabled(true);
  Invalidate(TRUE);
  if (QTreeWidget* t = GetTree()) t->viewport()->update();
}

LRESULT CSkinTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_NCPAINT: return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
      const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
      setUpdatesEnabled(true);
      return r;
    }
    default: break;
  }
  return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// Counts rows from the top: with A expanded over A1 and A2, then B, row 2 is A2 and row 3 is B.
HTREEITEM GetTreeItemByRow(CTreeCtrl* tree, int row) {
  if (!tree || row < 0) return nullptr;
  int n = 0;
  for (HTREEITEM root = tree->GetRootItem(); root; root = tree->GetNextSiblingItem(root)) {
    if (n++ == row) return root;
    if (!(tree->GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED)) continue;
    for (HTREEITEM child = tree->GetChildItem(root); child; child = tree->GetNextSiblingItem(child)) {
      if (n++ == row) return child;
      if (!(tree->GetItemState(child, TVIS_EXPANDED) & TVIS_EXPANDED)) continue;
      for (HTREEITEM g = tree->GetChildItem(child); g; g = tree->GetNextSiblingItem(g))
        if (n++ == row) return g;
    }
  }
  return nullptr;
}
