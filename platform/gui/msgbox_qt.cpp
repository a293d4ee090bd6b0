// MB_ flags to a QMessageBox and its answer back to IDOK, IDYES ...
#include "platform/gui/msgbox_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <vector>
#include "platform/core/message.h"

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

}  // namespace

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
  int def = DefaultMessageBoxResult(type);
  for (const ButtonMap& b : buttons) {
    if (b.id == def) box->setDefaultButton(b.button);
    if (b.id == IDCANCEL || buttons.size() == 1) box->setEscapeButton(b.button);
  }
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  return box;
}

int ShowQtMessageBox(const std::string& text, const std::string& caption, UINT type) {
  QPointer<QMessageBox> box = CreateQtMessageBox(text, caption, type, QApplication::activeWindow());
  box->exec();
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
  return result;
}

void InstallQtMessageBox() {
  SetMessageBoxBackend([](const std::string& text, const std::string& caption, UINT type) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return DefaultMessageBoxResult(type);
    IUiDispatcher* d = GetUiDispatcher();
    if (d->IsUiThread()) return ShowQtMessageBox(text, caption, type);
    int result = DefaultMessageBoxResult(type);
    d->RunSync([&] { result = ShowQtMessageBox(text, caption, type); });
    return result;
  });
}
