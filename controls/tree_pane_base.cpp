// The tree panes' base window.
#include "controls/tree_pane_base.h"

#include <QKeyEvent>

#include "controls/kbd_wizard_wnd.h"

// Catches key presses in the children a pane watches and offers the typed character to the pane
// before the child sees it. The pane's own WM_CHAR messages take the same route through
// PreTranslateChar, which starts the keyboard lookup unless m_busy is set. One filter serves all
// watched children, and the pane deletes it.
class CTreePaneBase::CCharFilter : public QObject {
public:
  explicit CCharFilter(CTreePaneBase* pane) : m_pane(pane) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const QString t = static_cast<QKeyEvent*>(e)->text();
    // Keys without exactly one printable character, such as arrows, Enter or Backspace, go on to
    // the child.
    if (t.size() != 1 || !t.at(0).isPrint()) return false;
    return m_pane->PreTranslateChar(t.at(0).unicode()) != 0;
  }

private:
  CTreePaneBase* m_pane;
};

CTreePaneBase::CTreePaneBase() = default;

CTreePaneBase::~CTreePaneBase() { delete m_filter; }

void CTreePaneBase::WatchChild(QWidget* w) {
  if (!w) return;
  if (!m_filter) m_filter = new CCharFilter(this);
  w->installEventFilter(m_filter);
}

BOOL CTreePaneBase::PreTranslateChar(WPARAM ch) {
  if (m_busy) return FALSE;   // the open lookup takes the character itself
  // The lookup is handed the address of m_busy, the same flag that is tested above.
  return HandleWizardKey(WM_CHAR, ch, this, &m_busy) ? TRUE : FALSE;
}

LRESULT CTreePaneBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && PreTranslateChar(wParam)) return 0;
  return CWnd::WindowProc(message, wParam, lParam);
}
