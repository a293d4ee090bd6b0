// Edit, button, static, combo box and list box over Qt widgets; the clipboard.
#include "platform/gui/std_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextBlock>

namespace {
// Text is UTF-8 in std::string and UTF-16 in QString. Passing the size keeps embedded zero
// characters, which a plain char pointer would cut off.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), (int)s.size()); }
std::string S(const QString& q) { return q.toStdString(); }
}  // namespace

// ---- CQtCtrl ----
CQtCtrl::CQtCtrl() = default;
CQtCtrl::~CQtCtrl() = default;

// Takes over w: as a child of this window it is deleted with it, and a second call deletes the
// widget hosted before. The widget fills the control from (0, 0), and a reversed rectangle gives
// size 0 instead of a negative one. Callers connect their signals before coming here.
BOOL CQtCtrl::CreateHosted(QWidget* w, const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_style = style;
  if (m_widget) delete m_widget.data();
  m_widget = w;
  w->setParent(this);
  w->setGeometry(0, 0, std::max<LONG>(0, rect.right - rect.left), std::max<LONG>(0, rect.bottom - rect.top));
  w->show();
  setFocusProxy(w);
  if (!CWnd::Create(text, style, rect, parent, id)) return FALSE;
  // The hosted widget is the tab stop (a policy set on this window would reach it through the proxy).
  w->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  return TRUE;
}

void CQtCtrl::resizeEvent(QResizeEvent* e) {
  CWnd::resizeEvent(e);
  if (m_widget) m_widget->setGeometry(0, 0, e->size().width(), e->size().height());
}

// Names QWidget's version directly, so Tab follows Qt's own focus chain whatever CWnd does with
// it.
bool CQtCtrl::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

// The control id goes into the low word and the code into the high word: id 100 with code 1 gives
// 0x00010064. The parent's handler runs before this returns, so callers bring the control into its
// final state first. Without a parent nothing is sent.
void CQtCtrl::NotifyCommand(UINT code) {
  if (CWnd* p = GetParent()) ::SendMessage(p->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

// Fills in the sender's fields; the caller sets code and whatever follows the header. The result
// is the parent's answer, or 0 when there is no parent or no header.
LRESULT CQtCtrl::NotifyParent(NMHDR* hdr) {
  CWnd* p = GetParent();
  if (!p || !hdr) return 0;
  hdr->hwndFrom = GetSafeHwnd();
  hdr->idFrom = GetDlgCtrlID();
  return ::SendMessage(p->GetSafeHwnd(), WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(hdr));
}

LRESULT CQtCtrl::NotifyParent(UINT code) {
  // The header lives on the stack, so the parent may use it only while it handles the message.
  NMHDR h;
  h.code = code;
  return NotifyParent(&h);
}

void CQtCtrl::SetFont(const QFont& f) {
  setFont(f);
  if (m_widget) m_widget->setFont(f);
}

// ---- CEdit ----
namespace {
// These casts give null for the other kind of edit and for a missing widget, which is how the
// CEdit methods choose their branch.
QLineEdit* Line(QWidget* w) { return qobject_cast<QLineEdit*>(w); }
QPlainTextEdit* Multi(QWidget* w) { return qobject_cast<QPlainTextEdit*>(w); }
}  // namespace

// Builds a QPlainTextEdit for ES_MULTILINE and a QLineEdit otherwise; password and alignment
// styles apply to the single line alone. In both cases a text change first copies the text to this
// window's title and then sends EN_CHANGE, so the title is up to date when the parent reacts.
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  QWidget* w;
  if (style & ES_MULTILINE) {
    auto* m = new QPlainTextEdit;
    m->setReadOnly(style & ES_READONLY);
    // ES_AUTOHSCROLL means long lines scroll sideways; without it they wrap at the widget's width.
    m->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    QObject::connect(m, &QPlainTextEdit::textChanged, this, [this, m] {
      setWindowTitle(m->toPlainText());
      NotifyCommand(EN_CHANGE);
    });
    w = m;
  } else {
    auto* l = new QLineEdit;
    l->setReadOnly(style & ES_READONLY);
    if (style & ES_PASSWORD) l->setEchoMode(QLineEdit::Password);
    if (style & ES_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (style & ES_CENTER) l->setAlignment(Qt::AlignCenter);
    QObject::connect(l, &QLineEdit::textChanged, this, [this](const QString& t) {
      setWindowTitle(t);
      NotifyCommand(EN_CHANGE);
    });
    w = l;
  }
  return CreateHosted(w, "", style, rect, parent, id);
}

std::string CEdit::GetText() const {
  if (auto* l = Line(GetWidget())) return S(l->text());
  if (auto* m = Multi(GetWidget())) return S(m->toPlainText());
  return {};
}

void CEdit::SetText(const std::string& t) {
  QWidget* w = GetWidget();
  // Blocking the signals keeps EN_CHANGE from the parent, but also skips the handler that updates
  // the title, so the title is set by hand below.
  QSignalBlocker block(w);
  if (auto* l = Line(w)) l->setText(Q(t));
  if (auto* m = Multi(w)) m->setPlainText(Q(t));
  setWindowTitle(Q(t));
}

LRESULT CEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) {
    const char* t = reinterpret_cast<const char*>(lParam);
    std::string s = t ? t : "";
    // Unlike SetText, this path leaves signals on, so a new text reaches the parent as EN_CHANGE.
    // Comparing first avoids a notification, and a cursor jump, when the text is already the same.
    if (GetText() != s) {
      if (auto* l = Line(GetWidget())) l->setText(Q(s));
      if (auto* m = Multi(GetWidget())) m->setPlainText(Q(s));
    }
    return TRUE;
  }
  // A multi-line edit with ES_WANTRETURN claims all keys, so Enter makes a new line; other edits
  // leave Enter to the dialog.
  if (message == WM_GETDLGCODE) return (m_style & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN) ? DLGC_WANTALLKEYS | DLGC_HASSETSEL : DLGC_HASSETSEL;
  return CQtCtrl::WindowProc(message, wParam, lParam);
}

// Positions count UTF-16 units, not bytes of the UTF-8 text: 报价 has length 2 here but 6 bytes in
// GetText. A negative or too large end means the end of the text, so SetSel(0, -1) selects
// everything.
void CEdit::SetSel(int start, int end, BOOL) {
  if (auto* l = Line(GetWidget())) {
    int n = l->text().size();
    if (start < 0) {
      l->deselect();
      return;
    }
    if (end < 0 || end > n) end = n;
    // QLineEdit wants a start and a length. In a text of 5, SetSel(2, 4) passes (2, 2); an end
    // before the start gives length 0.
    l->setSelection(std::min(start, n), std::max(0, end - std::min(start, n)));
  } else if (auto* m = Multi(GetWidget())) {
    QTextCursor c = m->textCursor();
    int n = m->toPlainText().size();
    if (end < 0 || end > n) end = n;
    // The first call sets the anchor and the second drags the caret, so SetSel(3, 1) selects from
    // 1 to 3 with the caret at 1.
    c.setPosition(std::clamp(start, 0, n));
    c.setPosition(std::clamp(end, 0, n), QTextCursor::KeepAnchor);
    m->setTextCursor(c);
  }
}

// Without a selection both values are the cursor position; without a widget both are 0.
void CEdit::GetSel(int& start, int& end) const {
  start = end = 0;
  if (auto* l = Line(GetWidget())) {
    if (l->hasSelectedText()) {
      start = l->selectionStart();
      end = start + l->selectedText().size();
    } else {
      start = end = l->cursorPosition();
    }
  } else if (auto* m = Multi(GetWidget())) {
    QTextCursor c = m->textCursor();
    start = c.selectionStart();
    end = c.selectionEnd();
  }
}

// Both Qt calls replace the selected text, or insert at the cursor when nothing is selected.
// Signals stay on, so the parent gets EN_CHANGE.
void CEdit::ReplaceSel(const std::string& t) {
  if (auto* l = Line(GetWidget())) l->insert(Q(t));
  else if (auto* m = Multi(GetWidget())) m->insertPlainText(Q(t));
}

void CEdit::SetLimitText(int maxChars) {
  // Zero or less restores 32767, QLineEdit's own default. A text already longer than the new limit
  // is cut by Qt. Multi-line edits take no limit here and report 0.
  if (auto* l = Line(GetWidget())) l->setMaxLength(maxChars > 0 ? maxChars : 32767);
}
int CEdit::GetLimitText() const {
  if (auto* l = Line(GetWidget())) return l->maxLength();
  return 0;
}
void CEdit::SetReadOnly(BOOL on) {
  if (auto* l = Line(GetWidget())) l->setReadOnly(on);
  if (auto* m = Multi(GetWidget())) m->setReadOnly(on);
}
BOOL CEdit::GetReadOnly() const {
  if (auto* l = Line(GetWidget())) return l->isReadOnly();
  if (auto* m = Multi(GetWidget())) return m->isReadOnly();
  return FALSE;
}
void CEdit::SetPasswordChar(char c) {
  // Just zero or non-zero counts: the masking character shown is the one of Qt's style, not c.
  if (auto* l = Line(GetWidget())) l->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}
int CEdit::GetLineCount() const {
  // Blocks are paragraphs, so a long line wrapped over three rows counts once, and an empty text
  // counts as 1.
  if (auto* m = Multi(GetWidget())) return m->document()->blockCount();
  return 1;
}

// ---- CButton ----
BOOL CButton::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  QString t = QString::fromUtf8(text ? text : "");
  QWidget* w;
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
      auto* c = new QCheckBox(t);
      c->setTristate((style & BS_TYPEMASK) == BS_3STATE || (style & BS_TYPEMASK) == BS_AUTO3STATE);
      w = c;
      break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto* r = new QRadioButton(t);
      r->setAutoExclusive(false);   // groups are ours (WS_GROUP), as in a dialog
      w = r;
      break;
    }
    case BS_GROUPBOX: w = new QGroupBox(t); break;
    default: {
      auto* b = new QPushButton(t);
      // With automatic defaults off, a push button is the default one solely through
      // BS_DEFPUSHBUTTON.
      b->setAutoDefault(false);
      b->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      w = b;
      break;
    }
  }
  if (auto* ab = qobject_cast<QAbstractButton*>(w)) {
    // Qt toggles a check box itself; a radio button of a group clears its siblings below.
    QObject::connect(ab, &QAbstractButton::clicked, this, [this, ab] {
      UINT type = m_style & BS_TYPEMASK;
      if (type == BS_CHECKBOX || type == BS_RADIOBUTTON) {   // not automatic: the click changes nothing
        // Qt has already flipped the button when clicked arrives, so flipping it once more
        // restores the old state; the parent decides what to show.
        QSignalBlocker b(ab);
        ab->setChecked(!ab->isChecked());
      }
      if (type == BS_AUTORADIOBUTTON) {
        QSignalBlocker b(ab);
        // Without Qt's exclusivity, clicking a checked radio button unchecks it. Setting it again
        // undoes that and clears the rest of its group before the parent hears of the click.
        SetCheck(BST_CHECKED);
      }
      NotifyCommand(BN_CLICKED);
    });
  }
  return CreateHosted(w, text, style, rect, parent, id);
}

// Push buttons and group boxes have no check state and report BST_UNCHECKED.
int CButton::GetCheck() const {
  if (auto* c = qobject_cast<QCheckBox*>(GetWidget())) {
    switch (c->checkState()) {
      case Qt::Checked: return BST_CHECKED;
      case Qt::PartiallyChecked: return BST_INDETERMINATE;
      default: return BST_UNCHECKED;
    }
  }
  if (auto* r = qobject_cast<QRadioButton*>(GetWidget())) return r->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  return BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
  if (auto* c = qobject_cast<QCheckBox*>(GetWidget())) {
    // Changes made by code stay silent, so setting a state does not look like a user's action.
    QSignalBlocker b(c);
    c->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
  } else if (auto* r = qobject_cast<QRadioButton*>(GetWidget())) {
    QSignalBlocker b(r);
    r->setChecked(check == BST_CHECKED);
    if (check == BST_CHECKED && (m_style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
      // Clear the other automatic radio buttons of the group (siblings between WS_GROUP marks).
      CWnd* p = GetParent();
      if (!p) return;
      std::vector<CButton*> group;
      bool inMine = false;
      // Walks the siblings in the order they were added. A WS_GROUP button starts a new group: it
      // drops what was collected, or ends the walk once this button has been seen. With A
      // (WS_GROUP), B, C (WS_GROUP), D, checking B collects A and B, stops at C and clears A.
      for (QObject* o : p->children()) {
        auto* b2 = dynamic_cast<CButton*>(o);
        if (!b2) continue;
        if (b2->m_style & WS_GROUP) {
          if (inMine) break;
          group.clear();
        }
        if (b2 == this) inMine = true;
        group.push_back(b2);
      }
      for (CButton* b2 : group)
        if (b2 != this && (b2->m_style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          if (auto* r2 = qobject_cast<QRadioButton*>(b2->GetWidget())) {
            QSignalBlocker bb(r2);
            r2->setChecked(false);
          }
    }
  }
}

void CButton::Click() {
  if (!isEnabled()) return;
  // Qt's click() emits clicked, so this runs the same handler as the mouse, notification included.
  if (auto* ab = qobject_cast<QAbstractButton*>(GetWidget())) ab->click();
}

LRESULT CButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A button has a text and a group box a title; at most one of the two casts succeeds. A null
  // pointer sets an empty text.
  if (message == WM_SETTEXT) {
    const char* t = reinterpret_cast<const char*>(lParam);
    if (auto* ab = qobject_cast<QAbstractButton*>(GetWidget())) ab->setText(QString::fromUtf8(t ? t : ""));
    if (auto* g = qobject_cast<QGroupBox*>(GetWidget())) g->setTitle(QString::fromUtf8(t ? t : ""));
    return TRUE;
  }
  // Tells the dialog's keyboard handling which kind of button this is, above all whether it is the
  // default one. Check boxes and group boxes answer plain DLGC_BUTTON.
  if (message == WM_GETDLGCODE) {
    UINT type = m_style & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    return DLGC_BUTTON;
  }
  return CQtCtrl::WindowProc(message, wParam, lParam);
}

// ---- CStatic ----
BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* l = new QLabel(QString::fromUtf8(text ? text : ""));
  Qt::Alignment a = Qt::AlignVCenter;
  // The low two bits of the style are read as the alignment; whatever is neither centre nor right
  // is drawn to the left.
  a |= (style & 3) == SS_CENTER ? Qt::AlignHCenter : (style & 3) == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  l->setAlignment(a);
  return CreateHosted(l, text, style, rect, parent, id);
}

void CStatic::SetTextColor(COLORREF c) {
  if (auto* l = qobject_cast<QLabel*>(GetWidget())) {
    QPalette p = l->palette();
    // COLORREF keeps red in the lowest byte while QRgb keeps blue there, so the channels are taken
    // out one by one.
    p.setColor(QPalette::WindowText, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    l->setPalette(p);
  }
}

LRESULT CStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) {
    const char* t = reinterpret_cast<const char*>(lParam);
    if (auto* l = qobject_cast<QLabel*>(GetWidget())) l->setText(QString::fromUtf8(t ? t : ""));
    return TRUE;
  }
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return CQtCtrl::WindowProc(message, wParam, lParam);
}

// ---- owner drawing of list items ----
namespace {
// Paints an item through the parent's WM_DRAWITEM into a bitmap, then onto the view.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
  // The control is the delegate's QObject parent, so the two are deleted together. itemHeight
  // points at the control's own field instead of copying it, so a height set later is used at the
  // next layout.
  OwnerDrawDelegate(CQtCtrl* ctrl, UINT ctlType, int* itemHeight) : QStyledItemDelegate(ctrl), m_ctrl(ctrl), m_type(ctlType), m_height(itemHeight) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CWnd* parent = m_ctrl->GetParent();
    QRect r = option.rect;
    if (!parent || r.isEmpty()) return;
    // The bitmap is declared before the context, so it outlives the context that draws on it.
    CBitmap bmp;
    bmp.CreateBitmap(r.width(), r.height());
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bmp);
    // The parent draws in view coordinates, and this shift moves the item to the bitmap's corner.
    // For an item at (0, 40), a point drawn at (0, 40) lands on pixel (0, 0).
    dc.SetViewportOrg(-r.left(), -r.top());
    DRAWITEMSTRUCT dis;
    dis.CtlType = m_type;
    dis.CtlID = m_ctrl->GetDlgCtrlID();
    dis.itemID = (UINT)index.row();
    dis.itemState = ((option.state & QStyle::State_Selected) ? (UINT)ODS_SELECTED : 0u) |
                    ((option.state & QStyle::State_HasFocus) ? (UINT)ODS_FOCUS : 0u) |
                    (!(option.state & QStyle::State_Enabled) ? (UINT)ODS_DISABLED : 0u);
    dis.hwndItem = m_ctrl->GetSafeHwnd();
    dis.pDC = &dc;
    // QRect's right() and bottom() are the last pixels inside, while a RECT ends one past them: an
    // item 200 wide at 0 has right() 199 and gets 200 here.
    SetRect(&dis.rcItem, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    // The same role that SetItemData writes, so the parent sees the value it stored; an item
    // without one gives 0.
    dis.itemData = index.data(Qt::UserRole).value<qulonglong>();
    ::SendMessage(parent->GetSafeHwnd(), WM_DRAWITEM, m_ctrl->GetDlgCtrlID(), reinterpret_cast<LPARAM>(&dis));
    // The shift is reset and the context given up before the finished image is read and painted at
    // the item's place.
    dc.SetViewportOrg(0, 0);
    dc.DeleteDC();
    painter->drawImage(r.topLeft(), bmp.GetImage());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    int h = *m_height;
    // No fixed height was set, so the parent is asked through WM_MEASUREITEM. The field starts
    // with Qt's own height, which stands if the parent leaves it alone.
    if (h <= 0) {
      MEASUREITEMSTRUCT mis;
      mis.CtlType = m_type;
      mis.CtlID = m_ctrl->GetDlgCtrlID();
      mis.itemID = (UINT)index.row();
      mis.itemHeight = (UINT)s.height();
      if (CWnd* p = m_ctrl->GetParent()) ::SendMessage(p->GetSafeHwnd(), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
      h = (int)mis.itemHeight;
    }
    // At least one pixel, so a measured height of 0 or less cannot give an item without height.
    return QSize(s.width(), std::max(1, h));
  }

private:
  CQtCtrl* m_ctrl;
  UINT m_type;
  int* m_height;
};
}  // namespace

// ---- CComboBox ----
namespace {
QComboBox* Combo(QWidget* w) { return qobject_cast<QComboBox*>(w); }
class HostedCombo : public QComboBox {
public:
  explicit HostedCombo(CComboBox* owner) : m_owner(owner) {}
  void showPopup() override {
    // Sent before the list opens, so the parent can still fill it; CBN_CLOSEUP below follows once
    // the list is closed.
    m_owner->NotifyCommand(CBN_DROPDOWN);
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    m_owner->NotifyCommand(CBN_CLOSEUP);
  }

private:
  CComboBox* m_owner;
};
}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* c = new HostedCombo(this);
  // The low two bits hold the kind of combo box; all but CBS_DROPDOWNLIST get an edit field.
  c->setEditable((style & 3) != CBS_DROPDOWNLIST);
  // Keeps Qt from adding typed text to the list when Enter is pressed.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMaxVisibleItems(16);
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) c->setItemDelegate(new OwnerDrawDelegate(this, ODT_COMBOBOX, &m_itemHeight));
  // Qt emits activated for a choice made by the user and not for one made by code, so SetCurSel
  // causes no notification.
  QObject::connect(c, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
    NotifyCommand(CBN_SELENDOK);
    NotifyCommand(CBN_SELCHANGE);
  });
  if (c->isEditable())
    QObject::connect(c, &QComboBox::editTextChanged, this, [this](const QString& t) {
      setWindowTitle(t);
      NotifyCommand(CBN_EDITCHANGE);
    });
  // A combo box's rectangle includes the drop-down part; the control shows its edit height.
  RECT r = rect;
  if ((style & 3) != CBS_SIMPLE) {
    const int edit = c->sizeHint().height();
    // A rectangle 200 high with an edit height of 25 becomes 25 high; one that is already lower
    // keeps its height.
    if (edit > 0 && r.bottom - r.top > edit) r.bottom = r.top + edit;
  }
  return CreateHosted(c, "", style, r, parent, id);
}

int CComboBox::AddString(const std::string& t) {
  QComboBox* c = Combo(GetWidget());
  if (!c) return CB_ERR;
  QSignalBlocker b(c);
  if (m_style & CBS_SORT) {
    // Stops at the first item not less than t, so a duplicate goes in front of its equal. The
    // comparison goes by character code: "B" sorts before "a".
    int i = 0;
    while (i < c->count() && c->itemText(i) < Q(t)) ++i;
    c->insertItem(i, Q(t));
    return i;
  }
  c->addItem(Q(t));
  if (c->count() == 1 && !c->isEditable()) c->setCurrentIndex(-1);   // a new list has no selection
  return c->count() - 1;
}

// A negative index appends and one past the count fails. The sort style is not consulted, so the
// caller's place is kept.
int CComboBox::InsertString(int index, const std::string& t) {
  QComboBox* c = Combo(GetWidget());
  if (!c || index > c->count()) return CB_ERR;
  QSignalBlocker b(c);
  int at = index < 0 ? c->count() : index;
  int cur = c->currentIndex();
  c->insertItem(at, Q(t));
  // Qt selects the first item put into an empty combo box; if nothing was selected before, that is
  // undone.
  if (cur < 0) c->setCurrentIndex(-1);
  return at;
}

int CComboBox::DeleteString(int index) {
  QComboBox* c = Combo(GetWidget());
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  QSignalBlocker b(c);
  c->removeItem(index);
  return c->count();
}

void CComboBox::ResetContent() {
  if (QComboBox* c = Combo(GetWidget())) {
    QSignalBlocker b(c);
    c->clear();
  }
}

int CComboBox::GetCount() const {
  QComboBox* c = Combo(GetWidget());
  return c ? c->count() : 0;
}

int CComboBox::GetCurSel() const {
  QComboBox* c = Combo(GetWidget());
  return c && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
  QComboBox* c = Combo(GetWidget());
  if (!c) return CB_ERR;
  QSignalBlocker b(c);
  // An index out of range, such as -1, clears the selection and the edit text, and returns CB_ERR
  // even though the clearing worked.
  if (index < 0 || index >= c->count()) {
    c->setCurrentIndex(-1);
    if (c->isEditable()) c->setEditText(QString());
    return CB_ERR;
  }
  c->setCurrentIndex(index);
  return index;
}

std::string CComboBox::GetLBText(int index) const {
  QComboBox* c = Combo(GetWidget());
  return c && index >= 0 && index < c->count() ? S(c->itemText(index)) : std::string();
}

// Compares whole texts without regard to case, starting after startAfter and wrapping round. With
// 3 items and startAfter = 1 the order is 2, 0, 1, so the starting item comes last; -1 starts at
// 0. An empty list skips the loop, and with it the division by zero.
int CComboBox::FindStringExact(int startAfter, const std::string& t) const {
  QComboBox* c = Combo(GetWidget());
  if (!c) return CB_ERR;
  int n = c->count();
  for (int k = 1; k <= n; ++k) {
    int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
    if (c->itemText(i).compare(Q(t), Qt::CaseInsensitive) == 0) return i;
  }
  return CB_ERR;
}

// Searches in the same circular order but matches the beginning of the text, then selects the hit
// through SetCurSel, without notifying the parent.
int CComboBox::SelectString(int startAfter, const std::string& prefix) {
  QComboBox* c = Combo(GetWidget());
  if (!c) return CB_ERR;
  int n = c->count();
  for (int k = 1; k <= n; ++k) {
    int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
    if (c->itemText(i).startsWith(Q(prefix), Qt::CaseInsensitive)) return SetCurSel(i);
  }
  return CB_ERR;
}

int CComboBox::SetItemData(int index, std::uintptr_t data) {
  QComboBox* c = Combo(GetWidget());
  if (!c || index < 0 || index >= c->count()) return CB_ERR;
  c->setItemData(index, QVariant::fromValue<qulonglong>(data), Qt::UserRole);
  return 0;
}

std::uintptr_t CComboBox::GetItemData(int index) const {
  QComboBox* c = Combo(GetWidget());
  // The error value is CB_ERR widened to all one bits, so an item storing that very value cannot
  // be told from a bad index.
  if (!c || index < 0 || index >= c->count()) return (std::uintptr_t)CB_ERR;
  return (std::uintptr_t)c->itemData(index, Qt::UserRole).value<qulonglong>();
}

BOOL CComboBox::SetItemHeight(int index, int cy) {
  if (cy <= 0) return FALSE;
  if (index >= 0) m_itemHeight = cy;
  return TRUE;
}
int CComboBox::GetItemHeight(int index) const {
  if (index < 0) return height();
  // Until a height is set, an item counts as one line of the control's font plus 2 pixels.
  return m_itemHeight > 0 ? m_itemHeight : fontMetrics().height() + 2;
}

void CComboBox::ShowDropDown(BOOL show) {
  // Goes through HostedCombo's overrides, so the parent gets the same notifications as when the
  // user opens or closes the list.
  if (QComboBox* c = Combo(GetWidget())) show ? c->showPopup() : c->hidePopup();
}
BOOL CComboBox::GetDroppedState() const {
  QComboBox* c = Combo(GetWidget());
  return c && c->view() && c->view()->isVisible();
}
void CComboBox::SetDroppedWidth(int cx) {
  if (QComboBox* c = Combo(GetWidget())) c->view()->setMinimumWidth(cx);
}

std::string CComboBox::GetText() const {
  QComboBox* c = Combo(GetWidget());
  if (!c) return {};
  return S(c->isEditable() ? c->currentText() : (c->currentIndex() >= 0 ? c->itemText(c->currentIndex()) : QString()));
}

void CComboBox::SetEditText(const std::string& t) {
  QComboBox* c = Combo(GetWidget());
  if (!c) return;
  QSignalBlocker b(c);
  if (c->isEditable()) c->setEditText(Q(t));
  else SetCurSel(FindStringExact(-1, t));
}

void CComboBox::LimitText(int maxChars) {
  // A drop-down list has no line edit, so the call does nothing there.
  if (QComboBox* c = Combo(GetWidget()); c && c->lineEdit()) c->lineEdit()->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

LRESULT CComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) {
    const char* t = reinterpret_cast<const char*>(lParam);
    SetEditText(t ? t : "");
    return TRUE;
  }
  // While the list is open it claims all keys, so Enter and Escape reach it instead of the dialog.
  if (message == WM_GETDLGCODE) return GetDroppedState() ? DLGC_WANTALLKEYS | DLGC_WANTARROWS : DLGC_WANTARROWS;
  return CQtCtrl::WindowProc(message, wParam, lParam);
}

// ---- CListBox ----
namespace {
QListWidget* List(QWidget* w) { return qobject_cast<QListWidget*>(w); }
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  auto* l = new QListWidget;
  // When both styles are given, LBS_EXTENDEDSEL wins over LBS_MULTIPLESEL.
  l->setSelectionMode((style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                      : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                  : QAbstractItemView::SingleSelection);
  // Lets Qt measure one item and use its size for the rest, so items of different heights are not
  // possible here.
  l->setUniformItemSizes(true);
  if (style & LBS_OWNERDRAWFIXED) l->setItemDelegate(new OwnerDrawDelegate(this, ODT_LISTBOX, &m_itemHeight));
  QObject::connect(l, &QListWidget::itemSelectionChanged, this, [this] {
    // The style is read when the signal comes, not when connecting, since CreateHosted stores it
    // only at the end.
    if (m_style & LBS_NOTIFY) NotifyCommand(LBN_SELCHANGE);
  });
  QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    if (m_style & LBS_NOTIFY) NotifyCommand(LBN_DBLCLK);
  });
  return CreateHosted(l, "", style, rect, parent, id);
}

int CListBox::AddString(const std::string& t) {
  QListWidget* l = List(GetWidget());
  if (!l) return LB_ERR;
  QSignalBlocker b(l);
  if (m_style & LBS_SORT) {
    // The same ordering as in the combo box: before the first item that is not less, with capitals
    // ahead of small letters.
    int i = 0;
    while (i < l->count() && l->item(i)->text() < Q(t)) ++i;
    l->insertItem(i, Q(t));
    return i;
  }
  l->addItem(Q(t));
  return l->count() - 1;
}

int CListBox::InsertString(int index, const std::string& t) {
  QListWidget* l = List(GetWidget());
  if (!l || index > l->count()) return LB_ERR;
  QSignalBlocker b(l);
  int at = index < 0 ? l->count() : index;
  l->insertItem(at, Q(t));
  return at;
}

int CListBox::DeleteString(int index) {
  QListWidget* l = List(GetWidget());
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  QSignalBlocker b(l);
  // takeItem hands the item over to the caller, so it must be deleted here or it would leak.
  delete l->takeItem(index);
  return l->count();
}

void CListBox::ResetContent() {
  if (QListWidget* l = List(GetWidget())) {
    QSignalBlocker b(l);
    l->clear();
  }
}
int CListBox::GetCount() const {
  QListWidget* l = List(GetWidget());
  return l ? l->count() : 0;
}
int CListBox::GetCurSel() const {
  QListWidget* l = List(GetWidget());
  if (!l) return LB_ERR;
  // Goes by the selected items, not by Qt's current row, which can exist without being selected.
  auto sel = l->selectedItems();
  if (sel.isEmpty()) return LB_ERR;
  return l->row(sel.first());
}
int CListBox::SetCurSel(int index) {
  QListWidget* l = List(GetWidget());
  if (!l) return LB_ERR;
  QSignalBlocker b(l);
  // The old selection goes first, so an invalid index such as -1 leaves nothing selected and
  // returns LB_ERR.
  l->clearSelection();
  if (index < 0 || index >= l->count()) return LB_ERR;
  l->setCurrentRow(index);
  // Moving the current row does not select it in every selection mode, so the item is selected
  // explicitly.
  l->item(index)->setSelected(true);
  return index;
}
int CListBox::GetSel(int index) const {
  QListWidget* l = List(GetWidget());
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  return l->item(index)->isSelected() ? 1 : 0;
}
int CListBox::SetSel(int index, BOOL select) {
  QListWidget* l = List(GetWidget());
  if (!l) return LB_ERR;
  QSignalBlocker b(l);
  // Index -1 addresses all items at once, selecting or deselecting them. Signals are blocked, so
  // the parent gets no LBN_SELCHANGE.
  if (index == -1) {
    for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
    return 0;
  }
  if (index < 0 || index >= l->count()) return LB_ERR;
  l->item(index)->setSelected(select);
  return 0;
}
int CListBox::GetSelCount() const { return (int)GetSelItems().size(); }
// Rows are visited from the top, so the indexes come out in ascending order.
std::vector<int> CListBox::GetSelItems() const {
  std::vector<int> v;
  if (QListWidget* l = List(GetWidget()))
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->isSelected()) v.push_back(i);
  return v;
}
std::string CListBox::GetText(int index) const {
  QListWidget* l = List(GetWidget());
  return l && index >= 0 && index < l->count() ? S(l->item(index)->text()) : std::string();
}
int CListBox::SetItemData(int index, std::uintptr_t data) {
  QListWidget* l = List(GetWidget());
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
  return 0;
}
std::uintptr_t CListBox::GetItemData(int index) const {
  QListWidget* l = List(GetWidget());
  if (!l || index < 0 || index >= l->count()) return (std::uintptr_t)LB_ERR;
  return (std::uintptr_t)l->item(index)->data(Qt::UserRole).value<qulonglong>();
}
int CListBox::GetTopIndex() const {
  QListWidget* l = List(GetWidget());
  if (!l || l->count() == 0) return 0;
  // Looks up the item 2 pixels inside the view's top left corner, which is the first visible one
  // even if partly scrolled away.
  QListWidgetItem* it = l->itemAt(2, 2);
  return it ? l->row(it) : 0;
}
int CListBox::SetTopIndex(int index) {
  QListWidget* l = List(GetWidget());
  if (!l || index < 0 || index >= l->count()) return LB_ERR;
  // Near the end of the list Qt cannot scroll far enough, so GetTopIndex may then return a smaller
  // index.
  l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
  return 0;
}
int CListBox::SetItemHeight(int, int cy) {
  if (cy <= 0) return LB_ERR;
  m_itemHeight = cy;
  // The owner-draw delegate reads the height through its pointer, but Qt asks for sizes again only
  // on a new layout.
  if (QListWidget* l = List(GetWidget())) l->doItemsLayout();
  return 0;
}
int CListBox::GetItemHeight(int) const { return m_itemHeight > 0 ? m_itemHeight : fontMetrics().height() + 2; }

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Claims arrows and characters, so the list moves and searches by typing instead of the dialog
  // using those keys.
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS;
  return CQtCtrl::WindowProc(message, wParam, lParam);
}

// ---- clipboard ----
BOOL SetClipboardText(const std::string& t) {
  QClipboard* c = QGuiApplication::clipboard();
  if (!c) return FALSE;
  c->setText(Q(t));
  return TRUE;
}
std::string GetClipboardText() {
  QClipboard* c = QGuiApplication::clipboard();
  return c ? S(c->text()) : std::string();
}
BOOL IsClipboardTextAvailable() {
  QClipboard* c = QGuiApplication::clipboard();
  // Reads the text itself, so an empty text or content without text counts as not available.
  return c && !c->text().isEmpty();
}
