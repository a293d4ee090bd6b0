// The filtered edit field.
#include "controls/filter_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

// Keeps a field's text within the character set of its mode on two paths. Typed characters are
// tested one by one, by this Qt key filter or by the WM_CHAR branch; text that arrives whole is
// cut afterwards in OnUpdate. OnUpdate itself calls SetText, so m_updating stops it from being
// entered again.
class CFilterEdit::CKeyFilter : public QObject {
public:
  explicit CKeyFilter(CFilterEdit* edit) : m_edit(edit) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const QString t = static_cast<QKeyEvent*>(e)->text();
    // Keys without text, such as the arrows, must pass or the caret could not move; longer texts
    // are left to OnUpdate.
    if (t.size() != 1) return false;
    const unsigned ch = t.at(0).unicode();
    return !FilterEditAccepts(m_edit->m_mode, ch);   // eaten when refused
  }

private:
  CFilterEdit* m_edit;
};

CFilterEdit::CFilterEdit() = default;

CFilterEdit::~CFilterEdit() { delete m_keys; }

BOOL CFilterEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CEdit::Create(style, rect, parent, id)) return FALSE;
  if (auto* l = qobject_cast<QLineEdit*>(GetWidget())) {
    m_keys = new CKeyFilter(this);
    l->installEventFilter(m_keys);
    QObject::connect(l, &QLineEdit::textChanged, this, [this] { OnUpdate(); });
  }
  return TRUE;
}

void CFilterEdit::OnUpdate() {
  if (m_updating) return;
  const std::string text = GetText();
  const std::string kept = FilterEditText(m_mode, text);
  if (kept == text) return;
  int start = 0, end = 0;
  GetSel(start, end);
  m_updating = true;
  SetText(kept);
  m_updating = false;
  SetSel(start, end);   // the old selection again, the caret scrolled into view
}

LRESULT CFilterEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR) {
    if (!FilterEditAccepts(m_mode, (unsigned)wParam)) return 0;
    if (wParam >= 0x20 && wParam != 0x7F) {
      // A typed character goes in at the caret.
      std::string s;
      const unsigned c = (unsigned)wParam;
      // Writes the value as one to three UTF-8 bytes: 0x4E2D becomes E4 B8 AD.
      if (c < 0x80) {
        s.push_back((char)c);
      } else if (c < 0x800) {
        s.push_back((char)(0xC0 | (c >> 6)));
        s.push_back((char)(0x80 | (c & 0x3F)));
      } else {
        s.push_back((char)(0xE0 | (c >> 12)));
        s.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
        s.push_back((char)(0x80 | (c & 0x3F)));
      }
      ReplaceSel(s);
      return 0;
    }
  }
  const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
  // Checked after the base class has stored the new text, as OnUpdate reads it back with GetText.
  if (message == WM_SETTEXT) OnUpdate();
  return r;
}
