// MB_ flags to a QMessageBox and its answer back to IDOK, IDYES ...
#include "platform/gui/msgbox_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QLayout>
#include <QPushButton>
#include <QTranslator>
#include <cstring>
#include <vector>
#include "platform/core/message.h"
#include "platform/gui/window.h"

namespace {

struct ButtonMap {
  QMessageBox::StandardButton button;
  int id;
};

// The buttons of each MB_ button set, in their order on the box.
std::vector<ButtonMap> ButtonsOf(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

struct button_text {
  QMessageBox::StandardButton button;
  const char* english;   // Qt's own source text, without its '&'
  const char* chinese;
};
const button_text kButtonTexts[] = {
    {QMessageBox::Ok, "OK", "确定"},
    {QMessageBox::Cancel, "Cancel", "取消"},
    {QMessageBox::Yes, "Yes", "是"},
    {QMessageBox::No, "No", "否"},
    {QMessageBox::YesToAll, "Yes to All", "全部是"},
    {QMessageBox::NoToAll, "No to All", "全部否"},
    {QMessageBox::Abort, "Abort", "中止"},
    {QMessageBox::Retry, "Retry", "重试"},
    {QMessageBox::Ignore, "Ignore", "忽略"},
    {QMessageBox::Close, "Close", "关闭"},
    {QMessageBox::Save, "Save", "保存"},
    {QMessageBox::SaveAll, "Save All", "全部保存"},
    {QMessageBox::Open, "Open", "打开"},
    {QMessageBox::Discard, "Discard", "放弃"},
    {QMessageBox::Help, "Help", "帮助"},
    {QMessageBox::Apply, "Apply", "应用"},
    {QMessageBox::Reset, "Reset", "重置"},
    {QMessageBox::RestoreDefaults, "Restore Defaults", "恢复默认值"},
};

// Qt asks its themes and dialogs for the standard buttons' texts through
// the translator; this one answers them in Chinese.
class CButtonTextTranslator : public QTranslator {
public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (!context || !source) return {};
    if (std::strcmp(context, "QPlatformTheme") != 0 && std::strcmp(context, "QGnomeTheme") != 0 &&
        std::strcmp(context, "QDialogButtonBox") != 0 && std::strcmp(context, "QMessageBox") != 0 &&
        std::strcmp(context, "QFileDialog") != 0 && std::strcmp(context, "QColorDialog") != 0 &&
        std::strcmp(context, "QFontDialog") != 0)
      return {};
    std::string plain;
    for (const char* p = source; *p; ++p)
      if (*p != '&') plain.push_back(*p);
    for (const button_text& b : kButtonTexts)
      if (plain == b.english) return QString::fromUtf8(b.chinese);
    if (plain == "Close without Saving") return QString::fromUtf8("不保存关闭");
    return {};
  }
};

}  // namespace

std::string StandardButtonText(int qtStandardButton) {
  for (const button_text& b : kButtonTexts)
    if ((int)b.button == qtStandardButton) return b.chinese;
  return {};
}

void InstallStandardButtonTexts() {
  static CButtonTextTranslator* s_translator = nullptr;
  if (s_translator || !QCoreApplication::instance()) return;
  s_translator = new CButtonTextTranslator(QCoreApplication::instance());
  QCoreApplication::installTranslator(s_translator);
}

QWidget* MessageBoxOwner() {
  if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) return w;
  if (QWidget* w = QApplication::activeWindow(); w && w->isVisible()) return w;
  // Without a window manager nothing may be active: the largest window shown.
  QWidget* best = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->isMinimized() && qobject_cast<QMessageBox*>(w) == nullptr &&
        (!best || w->width() * w->height() > best->width() * best->height()))
      best = w;
  return best;
}

QMessageBox* CreateQtMessageBox(const std::string& text, const std::string& caption, UINT type, QWidget* parent) {
  auto* box = new QMessageBox(parent);
  box->setWindowTitle(QString::fromStdString(caption));
  box->setTextFormat(Qt::PlainText);   // texts from files and the wire are never markup
  box->setText(QString::fromStdString(text));
  box->setIcon(IconOf(type));
  std::vector<ButtonMap> buttons = ButtonsOf(type);
  QMessageBox::StandardButtons set;
  for (const ButtonMap& b : buttons) set |= b.button;
  box->setStandardButtons(set);
  for (const ButtonMap& b : buttons)
    if (QAbstractButton* button = box->button(b.button)) button->setText(QString::fromStdString(StandardButtonText(b.button)));
  int def = DefaultMessageBoxResult(type);
  for (const ButtonMap& b : buttons) {
    if (b.id == def) box->setDefaultButton(b.button);
    if (b.id == IDCANCEL || buttons.size() == 1) box->setEscapeButton(b.button);
  }
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  return box;
}

// The keyboard goes back to the window that had it before a modal dialog
// or box, and its top-level window is active again, as an owner is when its
// dialog ends. Without a window manager nothing activates the owner (keys
// meant for the page went nowhere), and the focus may land on the bare
// top-level window; a window the dialog's work hid, another window that
// took over, or a focus the dialog's work moved elsewhere are left as they are.
void GiveKeyboardBack(QWidget* had) {
  if (!had || !had->isVisible() || !had->isEnabled()) return;
  QWidget* top = had->window();
  // A dialog opened over another modal window (the name dialog over the
  // sector settings) gives the keyboard back to that window; under any
  // other modal window the owner stays blocked.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != top) return;
  QWidget* active = QApplication::activeWindow();
  if (active && active != top) return;   // another window of the program took over
  if (!active) top->activateWindow();    // the owner is active again, as after a modal dialog
  // The window's own choice stands when the dialog's work gave the keyboard
  // to another of its windows; else the window that had it takes it back.
  QWidget* chosen = top->focusWidget();
  QWidget* to = chosen && chosen != top && chosen->isVisible() && chosen->isEnabled() ? chosen : had;
  if (QApplication::focusWidget() != to) to->setFocus(Qt::ActiveWindowFocusReason);
}

int ShowQtMessageBox(const std::string& text, const std::string& caption, UINT type) {
  const QPointer<QWidget> hadFocus = QApplication::focusWidget();
  QWidget* owner = MessageBoxOwner();
  QPointer<QMessageBox> box = CreateQtMessageBox(text, caption, type, owner);
  // Laid out, placed over its owner inside the screen and painted before
  // the loop starts, so it never shows in two places or half drawn.
  box->setWindowModality(Qt::ApplicationModal);
  box->ensurePolished();
  if (box->layout()) box->layout()->activate();
  box->adjustSize();
  PlaceTopLevel(box, owner ? owner->window() : nullptr);
  box->setAttribute(Qt::WA_Moved);
  ShowTopLevelPainted(box);
  if (box && box->isVisible() && !box->clickedButton()) box->exec();   // not answered while it came up
  if (!box) return DefaultMessageBoxResult(type);
  QAbstractButton* clicked = box->clickedButton();
  int result = 0;
  for (const ButtonMap& b : ButtonsOf(type))
    if (clicked && box->button(b.button) == clicked) result = b.id;
  if (!result) {
    // Closed without a button: Cancel when there is one, else the default.
    result = DefaultMessageBoxResult(type);
    for (const ButtonMap& b : ButtonsOf(type))
      if (b.id == IDCANCEL) result = IDCANCEL;
  }
  delete box.data();
  // The window the box came up over has the keyboard again.
  GiveKeyboardBack(hadFocus);
  return result;
}

void InstallQtMessageBox() {
  InstallStandardButtonTexts();
  SetMessageBoxBackend([](const std::string& text, const std::string& caption, UINT type) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return DefaultMessageBoxResult(type);
    IUiDispatcher* d = GetUiDispatcher();
    if (d->IsUiThread()) return ShowQtMessageBox(text, caption, type);
    int result = DefaultMessageBoxResult(type);
    d->RunSync([&] { result = ShowQtMessageBox(text, caption, type); });
    return result;
  });
}
