// CDialog: modal and modeless dialogs, their keys, and the data exchange.
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox_qt.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/msgbox.h"
#include "platform/gui/std_controls.h"

namespace {
// The string lives on the heap and is never freed, so it can still be used while other statics are
// destroyed at exit. Callers get a reference, which is how SetDialogMessageCaption changes the
// caption of later messages.
std::string& Caption() {
  static auto* s = new std::string("kivw");
  return *s;
}
// Empty until a CModalDialogHook is built. DoModal tests it before calling, since calling an empty
// std::function throws.
std::function<void(CDialog&)>& ModalHook() {
  static auto* h = new std::function<void(CDialog&)>;
  return *h;
}

// Text made only of blanks comes back empty, which the number parsers reject before converting.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Replaces only the first %1 and the first %2. A marker missing from the text is skipped, so a
// message with one number can pass an empty b.
std::string Replace2(std::string fmt, const std::string& a, const std::string& b) {
  size_t p = fmt.find("%1");
  if (p != std::string::npos) fmt.replace(p, 2, a);
  p = fmt.find("%2");
  if (p != std::string::npos) fmt.replace(p, 2, b);
  return fmt;
}

void Message(const std::string& text) { PlatformMessageBox(text, Caption(), MB_OK | MB_ICONEXCLAMATION); }

// The text of a control, whatever its kind.
std::string CtrlText(CWnd* w) {
  // Edits and combo boxes are tried first because their text is read through GetText; other
  // windows give their window text. A null w fails both casts and yields an empty string.
  if (auto* e = dynamic_cast<CEdit*>(w)) return e->GetText();
  if (auto* c = dynamic_cast<CComboBox*>(w)) return c->GetText();
  return w ? w->GetWindowText() : std::string();
}
void SetCtrlText(CWnd* w, const std::string& t) {
  if (auto* e = dynamic_cast<CEdit*>(w)) {
    e->SetText(t);
    return;
  }
  if (w) w->SetWindowText(t);
}
}  // namespace

void SetDialogMessageCaption(const std::string& caption) { Caption() = caption; }

// ---- parsing and messages ----
BOOL ParseDlgInt(const std::string& text, long long* out) {
  // Blanks are allowed only at the two ends: " 42 " gives 42, while "4 2" and "42px" stop strtoll
  // before the end of the text and are refused. *out is written only on success.
  std::string t = Trim(text);
  if (t.empty()) return FALSE;
  // strtoll reports overflow only through errno and never clears it, so a stale ERANGE would make
  // a good number fail.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == ERANGE || !end || *end != 0) return FALSE;
  if (out) *out = v;
  return TRUE;
}

BOOL ParseDlgReal(const std::string& text, double* out) {
  std::string t = Trim(text);
  // strtod itself would accept "0x10", "inf" and "nan". This filter looks only at characters, so
  // "1-2" or "e" gets past it and is refused below, because strtod leaves text unread.
  if (t.empty()) return FALSE;
  // Only plain decimal numbers: no hexadecimal, infinity or NaN.
  for (char c : t)
    if (!(std::isdigit((unsigned char)c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return FALSE;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (errno == ERANGE || !end || *end != 0 || !std::isfinite(v)) return FALSE;
  if (out) *out = v;
  return TRUE;
}

// The digit count hides the noise of widening a float: 0.1f becomes 0.100000001490116 as a double
// with 15 digits, but prints as "0.1" with 6.
std::string FormatDlgReal(double v, bool isFloat) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", isFloat ? 6 : 15, v);
  return buf;
}

std::string DdvIntRangeMessage(long long minVal, long long maxVal) {
  return Replace2("请输入一个在 %1 和 %2 之间的整数。", std::to_string(minVal), std::to_string(maxVal));
}

std::string DdvRealRangeMessage(double minVal, double maxVal, bool isFloat) {
  return Replace2("请输入一个在 %1 和 %2 之间的数字。", FormatDlgReal(minVal, isFloat), FormatDlgReal(maxVal, isFloat));
}

// ---- CDataExchange ----
CWnd* CDataExchange::PrepareCtrl(UINT id) {
  // Stored before the lookup, so it is set even when no such control exists. DDV_MaxChars and Fail
  // have no id of their own and rely on it, which is why a DDV_ call must directly follow the DDX_
  // call of its control.
  m_idLastControl = id;
  return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
}

// The helpers test m_bFailed before they check anything, so the first failure of a pass shows its
// message and takes the focus, and the later helpers stay silent.
void CDataExchange::Fail() {
  m_bFailed = TRUE;
  if (!m_pDlgWnd) return;
  CWnd* w = m_pDlgWnd->GetDlgItem(m_idLastControl);
  if (!w) return;
  w->SetFocus();
  // Selects the whole text, so that typing replaces the refused entry.
  if (auto* e = dynamic_cast<CEdit*>(w)) e->SetSel(0, -1);
}

namespace {
// Shared by the integer DDX_Text overloads, with lo and hi as the limits of T. The text is parsed
// as long long and compared before the cast, so 3000000000 is refused for an int instead of
// wrapping. On failure the member keeps its old value. A missing control reads as empty text and
// therefore fails too.
template <typename T>
void TextInt(CDataExchange* dx, UINT id, T& value, long long lo, long long hi) {
  CWnd* w = dx->PrepareCtrl(id);
  if (dx->m_bFailed) return;
  if (!dx->m_bSaveAndValidate) {
    SetCtrlText(w, std::to_string(value));
    return;
  }
  long long v = 0;
  if (!ParseDlgInt(CtrlText(w), &v) || v < lo || v > hi) {
    Message("请输入一个整数。");
    dx->Fail();
    return;
  }
  value = (T)v;
}
template <typename T>
void TextReal(CDataExchange* dx, UINT id, T& value, bool isFloat) {
  CWnd* w = dx->PrepareCtrl(id);
  if (dx->m_bFailed) return;
  if (!dx->m_bSaveAndValidate) {
    SetCtrlText(w, FormatDlgReal((double)value, isFloat));
    return;
  }
  double v = 0;
  // A value such as 1e39 fits a double but not a float, so it is refused before the cast below.
  if (!ParseDlgReal(CtrlText(w), &v) || (isFloat && std::fabs(v) > 3.4028234e38)) {
    Message("请输入一个数字。");
    dx->Fail();
    return;
  }
  value = (T)v;
}
// Runs after DDX_Text has already stored the value. With limits 1 and 600, typing 700 leaves 700
// in the member, shows the range message and makes UpdateData return FALSE. Loading is not
// checked, so an out-of-range member is still displayed.
template <typename T>
void RangeInt(CDataExchange* dx, T value, T lo, T hi) {
  if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
  if (value < lo || value > hi) {
    Message(DdvIntRangeMessage((long long)lo, (long long)hi));
    dx->Fail();
  }
}
template <typename T>
void RangeReal(CDataExchange* dx, T value, T lo, T hi, bool isFloat) {
  if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
  if (value < lo || value > hi) {
    Message(DdvRealRangeMessage((double)lo, (double)hi, isFloat));
    dx->Fail();
  }
}
}  // namespace

void DDX_Text(CDataExchange* dx, UINT id, int& v) { TextInt(dx, id, v, INT32_MIN, INT32_MAX); }
void DDX_Text(CDataExchange* dx, UINT id, UINT& v) { TextInt(dx, id, v, 0, UINT32_MAX); }
void DDX_Text(CDataExchange* dx, UINT id, long& v) { TextInt(dx, id, v, LONG_MIN, LONG_MAX); }
void DDX_Text(CDataExchange* dx, UINT id, float& v) { TextReal(dx, id, v, true); }
void DDX_Text(CDataExchange* dx, UINT id, double& v) { TextReal(dx, id, v, false); }
void DDX_Text(CDataExchange* dx, UINT id, std::string& v) {
  CWnd* w = dx->PrepareCtrl(id);
  if (dx->m_bFailed) return;
  if (dx->m_bSaveAndValidate) v = CtrlText(w);
  else SetCtrlText(w, v);
}

void DDX_Check(CDataExchange* dx, UINT id, int& v) {
  auto* b = dynamic_cast<CButton*>(dx->PrepareCtrl(id));
  if (!b || dx->m_bFailed) return;
  if (dx->m_bSaveAndValidate) v = b->GetCheck();
  else b->SetCheck(v);
}

namespace {
// The radio buttons of the group that starts at firstId, in creation order.
std::vector<CButton*> RadioGroup(CDialog* dlg, UINT firstId) {
  // Stays empty when firstId has no control or that control is not a direct child of the dialog.
  std::vector<CButton*> group;
  CWnd* first = dlg ? dlg->GetDlgItem(firstId) : nullptr;
  if (!first) return group;
  bool in = false;
  for (QObject* o : dlg->children()) {
    auto* b = dynamic_cast<CButton*>(o);
    // Scans to the first button, then collects until a child that is no radio button or that
    // carries WS_GROUP. The first button itself skips that test, since it normally has WS_GROUP.
    // Any other child created between the buttons, such as a label, ends the group.
    if (!in) {
      if (o == first) in = true;
      else continue;
    } else if (!b || (b->GetButtonStyle() != BS_RADIOBUTTON && b->GetButtonStyle() != BS_AUTORADIOBUTTON) ||
               (b->GetStyleFlags() & WS_GROUP)) {
      break;
    }
    if (b) group.push_back(b);
  }
  return group;
}
}  // namespace

void DDX_Radio(CDataExchange* dx, UINT firstId, int& v) {
  dx->PrepareCtrl(firstId);
  if (dx->m_bFailed) return;
  std::vector<CButton*> g = RadioGroup(dx->m_pDlgWnd, firstId);
  if (dx->m_bSaveAndValidate) {
    // Stays -1 when nothing is checked; with the second of three buttons checked it becomes 1.
    v = -1;
    for (size_t i = 0; i < g.size(); ++i)
      if (g[i]->GetCheck() == BST_CHECKED) {
        v = (int)i;
        break;
      }
  } else {
    // An index outside the group, such as -1, matches no button and so clears them all.
    for (size_t i = 0; i < g.size(); ++i) g[i]->SetCheck((int)i == v ? BST_CHECKED : BST_UNCHECKED);
  }
}

void DDX_CBIndex(CDataExchange* dx, UINT id, int& v) {
  auto* c = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
  // A missing control, or one that is no combo box, leaves the member untouched and does not fail
  // the pass.
  if (!c || dx->m_bFailed) return;
  if (dx->m_bSaveAndValidate) v = c->GetCurSel();
  else c->SetCurSel(v);
}

void DDX_CBString(CDataExchange* dx, UINT id, std::string& v) {
  auto* c = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
  if (!c || dx->m_bFailed) return;
  if (dx->m_bSaveAndValidate) v = c->GetText();
  else c->SetEditText(v);
}

void DDX_LBIndex(CDataExchange* dx, UINT id, int& v) {
  auto* l = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
  if (!l || dx->m_bFailed) return;
  if (dx->m_bSaveAndValidate) v = l->GetCurSel();
  else l->SetCurSel(v);
}

void DDV_MinMaxInt(CDataExchange* dx, int v, int lo, int hi) { RangeInt(dx, v, lo, hi); }
void DDV_MinMaxUInt(CDataExchange* dx, UINT v, UINT lo, UINT hi) { RangeInt(dx, v, lo, hi); }
void DDV_MinMaxLong(CDataExchange* dx, long v, long lo, long hi) { RangeInt(dx, v, lo, hi); }
void DDV_MinMaxFloat(CDataExchange* dx, float v, float lo, float hi) { RangeReal(dx, v, lo, hi, true); }
void DDV_MinMaxDouble(CDataExchange* dx, double v, double lo, double hi) { RangeReal(dx, v, lo, hi, false); }

void DDV_MaxChars(CDataExchange* dx, const std::string& v, int maxChars) {
  if (dx->m_bFailed) return;
  CWnd* w = dx->m_pDlgWnd ? dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl) : nullptr;
  if (!dx->m_bSaveAndValidate) {
    if (auto* e = dynamic_cast<CEdit*>(w)) e->SetLimitText(maxChars);
    if (auto* c = dynamic_cast<CComboBox*>(w)) c->LimitText(maxChars);
    return;
  }
  // Counts UTF-16 units, not bytes: "确定" takes 6 bytes in UTF-8 but counts as 2 here.
  if ((int)QString::fromStdString(v).size() > maxChars) {
    Message(Replace2("请输入不多于 %1 个字符。", std::to_string(maxChars), ""));
    dx->Fail();
  }
}

// ---- CDialog ----
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  // The filter is installed on the application while the dialog is visible. Once the base
  // destructors run, the hideEvent override is no longer reached, so it is removed here.
  qApp->removeEventFilter(this);
  if (m_loop) m_loop->quit();
}

// Shared by DoModal and Create. The window is created hidden, tied to its owner, initialised
// through WM_INITDIALOG, placed and only then shown. The state of an earlier run is reset first,
// so the same object can be opened again.
BOOL CDialog::CreateWindowAndInit(CWnd* parent, bool modal) {
  m_modal = modal;
  m_ended = false;
  m_result = 0;
  m_pParentWnd = parent ? parent : m_pParentWnd;
  QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
  QRect over = area;
  if (m_pParentWnd) {
    RECT pr;
    m_pParentWnd->GetWindowRect(&pr);
    // An owner with an empty rectangle cannot be centred on, so the screen area stays in use.
    if (!IsRectEmpty(&pr)) over = QRect(pr.left, pr.top, pr.right - pr.left, pr.bottom - pr.top);
  }
  // On a 1024 x 768 area the default 320 x 200 dialog starts at x = (1024 - 320) / 2 = 352 and y =
  // (768 - 200) / 2 = 284.
  int x = over.left() + (over.width() - m_size.cx) / 2, y = over.top() + (over.height() - m_size.cy) / 2;
  RECT r{x, y, x + m_size.cx, y + m_size.cy};
  if (!CWnd::Create(m_title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, r, nullptr, 0)) return FALSE;
  if (m_pParentWnd) {
    // setParent moves the widget to (0, 0) of its new parent, so the position is saved and put
    // back.
    QPoint pos = this->pos();
    setParent(m_pParentWnd->window(), Qt::Dialog);   // stays above its owner, still its own window
    move(pos);
  } else {
    setWindowFlags(Qt::Dialog);
  }
  setFocusPolicy(Qt::NoFocus);
  // Has to be set before the window is shown; Qt ignores a change of modality on a visible window
  // until it is hidden and shown again.
  if (modal) setWindowModality(Qt::ApplicationModal);
  // Compared with the position after WM_INITDIALOG to tell whether initialisation moved the
  // dialog.
  const QRect before = geometry();
  BOOL focusFirst = (BOOL)SendMessage(WM_INITDIALOG, 0, 0);
  // OnInitDialog may already have called EndDialog. The window is then never shown, and DoModal
  // skips both the hook and the loop and returns the stored result.
  if (m_ended) return TRUE;
  // Centred on the owner (or the screen) at the size initialisation gave it,
  // unless initialisation placed it itself; inside the screen either way.
  if (geometry().topLeft() == before.topLeft()) PlaceTopLevel(this, m_pParentWnd);
  else KeepTopLevelOnScreen(this);
  // The request holds for one creation and is ignored for a modal dialog, which would otherwise
  // block the application without being visible.
  if (m_stayHidden && !modal) {
    m_stayHidden = false;
    return TRUE;
  }
  m_stayHidden = false;
  ShowTopLevelPainted(this);
  // The first control of the tab order takes the keyboard. (Stepping on from
  // the focus would skip it when the window system already gave it the focus
  // while the dialog came up.)
  if (focusFirst) {
    // The focus chain is a ring, so the walk stops when it comes back to the dialog.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
      if (w->window() == this && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
        w->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
  return TRUE;
}


namespace {

// Keys typed right after the key that ends a modal dialog come in one burst
// with it and are taken by the dialog's loop before it returns: they belong
// to the window that has the keyboard once the dialog is gone (the page an
// Escape after Escape leaves), so they wait and go there then, in order.
class CKeysAfterEnd : public QObject {
public:
  // Both pointers are borrowed: m_ended points at the dialog's own flag, so the filter notices
  // EndDialog without being told. The dialog must outlive this object.
  CKeysAfterEnd(const bool* ended, const QWidget* dialog) : m_ended(ended), m_dialog(dialog) {}
  struct key {
    QEvent::Type type;
    int code;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
  };
  std::vector<key> held;

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Nothing is held until the dialog has ended. Qt hands a key first to the window object and
    // then to a widget; taking only the widget's event avoids holding the same key twice.
    if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !*m_ended || !o->isWidgetType())
      return false;
    // Another modal window runs now (the one under this dialog, or one opened
    // after it ended): the key is that window's.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_dialog) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->type() == QEvent::KeyRelease) {
      // The release of the key that ended the dialog is nobody's.
      bool pressed = false;
      // If Escape ended the dialog, its press is not in held and its release is dropped. A Return
      // typed after it is held as press and release.
      for (const key& h : held) pressed = pressed || (h.type == QEvent::KeyPress && h.code == k->key());
      if (!pressed) return true;
    }
    held.push_back(key{k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat()});
    return true;
  }

private:
  const bool* m_ended;
  const QWidget* m_dialog;
};

// Sends one key per pass of the event loop and then schedules itself for the rest. The receiver is
// looked up anew for each key, because the previous one may have moved the focus or closed a
// window.
void ReplayKeysAfterEnd(std::shared_ptr<std::vector<CKeysAfterEnd::key>> keys, QPointer<QWidget> home) {
  if (keys->empty()) return;
  QTimer::singleShot(0, [keys, home] {
    if (keys->empty()) return;
    const CKeysAfterEnd::key k = keys->front();
    // Removed before it is sent: handling the key may run a nested event loop, and the list must
    // not still contain it then.
    keys->erase(keys->begin());
    QWidget* to = QApplication::focusWidget();
    if (!to) to = QApplication::activeModalWidget();
    if (!to) to = QApplication::activeWindow();
    // The last resort when Qt reports no focus and no active window; home is the widget that had
    // the focus before the dialog and is null if it has been deleted.
    if (!to && home) to = home->window()->focusWidget() ? home->window()->focusWidget() : home.data();
    if (to) {
      QKeyEvent e(k.type, k.code, k.modifiers, k.text, k.autoRepeat);
      QApplication::sendEvent(to, &e);
    }
    ReplayKeysAfterEnd(keys, home);
  });
}

}  // namespace

std::intptr_t CDialog::DoModal() {
  // A QPointer turns null if the widget is deleted while the dialog runs, so the restores below
  // never use a dangling pointer.
  const QPointer<QWidget> hadFocus = QApplication::focusWidget();
  if (!CreateWindowAndInit(m_pParentWnd, true)) return -1;
  if (!m_ended && ModalHook()) {
    // Called through a copy, so the hook may replace or clear ModalHook() without destroying the
    // function that is running.
    auto hook = ModalHook();
    hook(*this);
  }
  auto after = std::make_shared<std::vector<CKeysAfterEnd::key>>();
  // Tested again because the hook may have ended the dialog. No loop existed for EndDialog to quit
  // at that time, so entering one now would wait forever.
  if (!m_ended) {
    CKeysAfterEnd keys(&m_ended, this);
    // Qt runs the filter installed last first, so this one sees keys before the dialog's own
    // filter does.
    qApp->installEventFilter(&keys);
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The loop is a local object; the pointer is cleared so that a later EndDialog or the
    // destructor does not reach it.
    m_loop = nullptr;
    qApp->removeEventFilter(&keys);
    *after = std::move(keys.held);
  }
  hide();
  DestroyWindow();
  m_modal = false;
  GiveKeyboardBack(hadFocus.data());
  // The window system's own choice may come with the next activation event.
  QTimer::singleShot(0, [hadFocus] { GiveKeyboardBack(hadFocus.data()); });
  // Scheduled after the focus has been given back, so the held keys find the window the user
  // returns to.
  ReplayKeysAfterEnd(after, hadFocus);
  return m_result;
}

BOOL CDialog::CreateChild(CWnd* parent, const RECT& r) {
  m_modal = false;
  m_ended = false;
  m_pParentWnd = parent;
  // The template id serves as the control id in the parent. The result of WM_INITDIALOG is not
  // used, so creating a child dialog does not move the focus here.
  if (!CWnd::Create(m_title.c_str(), WS_CHILD, r, parent, m_nIDTemplate)) return FALSE;
  SendMessage(WM_INITDIALOG, 0, 0);
  return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  return CreateWindowAndInit(parent, false);
}

// Only records the result, hides the window and asks the loop to stop. DoModal destroys the window
// after its loop has returned, so code following this call still runs with the window in place.
// m_loop is null for a modeless dialog and during initialisation or the hook.
void CDialog::EndDialog(int result) {
  m_result = result;
  m_ended = true;
  hide();
  if (m_loop) m_loop->quit();
}

BOOL CDialog::UpdateData(BOOL save) {
  // Each pass starts with a fresh exchange object, so an earlier failure does not carry over.
  // Members exchanged before a failing check keep their new values.
  CDataExchange dx(this, save);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

// No data exchange takes place here, so edits still in the controls do not reach the members.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Without an override nothing can fail, so UpdateData returns TRUE and OnOK ends the dialog.
void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::GotoDlgCtrl(CWnd* ctrl) {
  if (!ctrl) return;
  ctrl->SetFocus();
  if (auto* e = dynamic_cast<CEdit*>(ctrl)) e->SetSel(0, -1);
}
void CDialog::NextDlgCtrl() { focusNextPrevChild(true); }
void CDialog::PrevDlgCtrl() { focusNextPrevChild(false); }

void CDialog::SetDlgItemText(UINT id, const std::string& t) { SetCtrlText(GetDlgItem(id), t); }
std::string CDialog::GetDlgItemText(UINT id) const { return CtrlText(GetDlgItem(id)); }
void CDialog::SetDlgItemInt(UINT id, int v, BOOL isSigned) {
  // With isSigned FALSE the bits are shown as unsigned: -1 is written as "4294967295".
  SetDlgItemText(id, isSigned ? std::to_string(v) : std::to_string((UINT)v));
}
int CDialog::GetDlgItemInt(UINT id, BOOL* ok, BOOL isSigned) const {
  long long v = 0;
  // The unsigned range goes up to 4294967295, which does not fit the int returned; the caller
  // casts the result back to UINT. As 0 is also returned on failure, only *ok tells the two apart.
  BOOL good = ParseDlgInt(GetDlgItemText(id), &v) && (isSigned ? (v >= INT32_MIN && v <= INT32_MAX) : (v >= 0 && v <= UINT32_MAX));
  if (ok) *ok = good;
  return good ? (int)v : 0;
}
void CDialog::CheckDlgButton(UINT id, UINT check) {
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id))) b->SetCheck((int)check);
}
UINT CDialog::IsDlgButtonChecked(UINT id) const {
  auto* b = dynamic_cast<CButton*>(GetDlgItem(id));
  return b ? (UINT)b->GetCheck() : 0;
}
void CDialog::CheckRadioButton(UINT firstId, UINT lastId, UINT checkId) {
  for (UINT id = firstId; id <= lastId; ++id)
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(id))) {
      b->SetCheck(id == checkId ? BST_CHECKED : BST_UNCHECKED);
    }
  // Covers a checkId outside firstId..lastId, which the loop does not reach.
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(checkId))) b->SetCheck(BST_CHECKED);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
      // An lParam of 0 means the command comes from no control, as with Escape. From a control
      // only a click counts, so another notification sent with the id IDOK does not close the
      // dialog.
      if (lParam == 0 || HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
          OnOK();
          return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
          OnCancel();
          return 0;
        }
      }
      // Other commands end here and are not passed to CWnd::WindowProc; a derived dialog has to
      // handle its own before calling this method.
      return 0;
    case WM_CLOSE: OnCancel(); return 0;
    case WM_NEXTDLGCTL:
      // With lParam set, wParam is the handle of the control to focus. Otherwise 0 means the next
      // tab stop and anything else the previous one.
      if (lParam) GotoDlgCtrl(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
      else focusNextPrevChild(wParam == 0);
      return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

bool CDialog::focusNextPrevChild(bool next) {
  // The tab stops in focus-chain (creation) order: visible, enabled widgets that take the tab.
  std::vector<QWidget*> stops;
  // Widgets with a focus proxy are left out, because they pass the focus on to another widget.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() && isAncestorOf(w) && !w->focusProxy())
      stops.push_back(w);
  if (stops.empty()) return false;
  QWidget* cur = focusWidget();
  int at = -1;
  // The focus may sit on an inner widget of a stop, so a stop containing the focused widget counts
  // as the current one.
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == cur || (cur && stops[i]->isAncestorOf(cur))) at = (int)i;
  int n = (int)stops.size();
  // Adding n - 1 steps back without going negative. With three stops, going back from 0 gives (0 +
  // 2) % 3 = 2, and going forward from 2 gives 0. With no current stop the move starts at the
  // first or the last one.
  int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
  stops[(size_t)to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void CDialog::showEvent(QShowEvent* e) {
  // Installed on the application so that the dialog sees a key before the focused control does,
  // and only while it is visible. Qt keeps a single entry for a filter installed twice.
  qApp->installEventFilter(this);
  CWnd::showEvent(e);
}

void CDialog::hideEvent(QHideEvent* e) {
  qApp->removeEventFilter(this);
  CWnd::hideEvent(e);
}

namespace {
// The CWnd below the dialog that holds w (w itself when it is one).
CWnd* OwningCtrl(QWidget* w, QWidget* dlg) {
  for (QWidget* p = w; p && p != dlg; p = p->parentWidget())
    if (auto* c = dynamic_cast<CWnd*>(p)) return c;
  return nullptr;
}
}  // namespace

// Returns true when the dialog has used up the key and false to let it go on to the widget. The
// control's answer to WM_GETDLGCODE decides which keys it keeps for itself.
bool CDialog::HandleDialogKey(QWidget* target, int key, Qt::KeyboardModifiers mods) {
  CWnd* ctrl = OwningCtrl(target, this);
  LRESULT code = ctrl ? ::SendMessage(ctrl->GetSafeHwnd(), WM_GETDLGCODE, 0, 0) : 0;
  bool multiLine = qobject_cast<QPlainTextEdit*>(target) || qobject_cast<QTextEdit*>(target);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // A multi-line Qt editor keeps Enter for its line breaks, unless its control reports
      // DLGC_HASSETSEL.
      if ((code & DLGC_WANTALLKEYS) || (multiLine && !(code & DLGC_HASSETSEL))) return false;
      if (auto* b = dynamic_cast<CButton*>(ctrl); b && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        b->Click();   // Enter on a push button presses it
        return true;
      }
      CWnd* def = GetDlgItem(m_defId);
      // A disabled default button swallows Enter. If no control has the default id, the command is
      // still sent, so Enter works without an OK button.
      if (def && !def->IsWindowEnabled()) return true;
      SendMessage(WM_COMMAND, MAKEWPARAM(m_defId, BN_CLICKED), def ? reinterpret_cast<LPARAM>(def->GetSafeHwnd()) : 0);
      return true;
    }
    case Qt::Key_Escape:
      if (code & DLGC_WANTALLKEYS) return false;
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Qt moves the focus between its own widgets; an own-drawn window gets the tab as a key unless it gives it up.
      if (!ctrl || (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) return false;
      if (dynamic_cast<CQtCtrl*>(ctrl)) {
        // A control on a panel window of the dialog (the parameter fields of
        // an indicator): Qt's move stops at the panel, which keeps the tabs
        // of its own drawing, and the key was lost; the dialog moves on.
        CWnd* holder = nullptr;
        for (QWidget* p = ctrl->parentWidget(); p && p != this && !holder; p = p->parentWidget())
          holder = dynamic_cast<CWnd*>(p);
        if (!holder || dynamic_cast<CDialog*>(holder) || dynamic_cast<CQtCtrl*>(holder)) return false;
      }
      // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both go backwards.
      focusNextPrevChild(!(key == Qt::Key_Backtab || (mods & Qt::ShiftModifier)));
      return true;
    default: return false;
  }
}

bool CDialog::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  // The filter sees the keys of the whole application; those for other windows, such as a dialog
  // opened above this one, pass through unchanged.
  if (!w || w->window() != this || !isVisible()) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  return HandleDialogKey(w, k->key(), k->modifiers());
}

// The installed function captures this, so the object must stay alive while it is the current
// hook. Dialogs are counted even when fn is empty.
CModalDialogHook::CModalDialogHook(std::function<void(CDialog&)> fn) : m_fn(std::move(fn)) {
  m_prev = ModalHook();
  ModalHook() = [this](CDialog& d) {
    ++m_count;
    if (m_fn) m_fn(d);
  };
}

// Puts back what was current at construction, so nested hooks have to be destroyed in reverse
// order of creation, as local objects are.
CModalDialogHook::~CModalDialogHook() { ModalHook() = m_prev; }
