// The Qt message box: MB_ flags to buttons and icon, the answer back as an ID.
#include "platform/gui/msgbox_qt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include "platform/gui/gui_init.h"

namespace {

TEST(QtMessageBoxTest, FlagsChooseButtonsIconAndDefault) {
  struct Case {
    UINT type;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton def;
  } cases[] = {
      {MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok},
      {MB_OKCANCEL | MB_ICONQUESTION, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question, QMessageBox::Ok},
      {MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, QMessageBox::No},
      {MB_YESNOCANCEL | MB_ICONINFORMATION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Information, QMessageBox::Yes},
      {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Critical, QMessageBox::Ignore},
      {MB_RETRYCANCEL, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoIcon, QMessageBox::Retry},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QMessageBox> box(CreateQtMessageBox("<b>不能将TNF数据存盘</b>", "行情终端", c.type));
    EXPECT_EQ(box->standardButtons(), c.buttons) << std::hex << c.type;
    EXPECT_EQ(box->icon(), c.icon) << std::hex << c.type;
    EXPECT_EQ(box->defaultButton(), box->button(c.def)) << std::hex << c.type;
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8("行情终端"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);   // markup in a text is shown as it stands
  }
}

// Answers the next modal box by clicking one of its buttons.
void ClickLater(QMessageBox::StandardButton which) {
  QTimer::singleShot(0, [which] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->button(which)) box->button(which)->click();
  });
}

TEST(QtMessageBoxTest, InstalledBoxAnswersWithTheClickedButtonsId) {
  PlatformGuiInit();
  struct Case {
    UINT type;
    QMessageBox::StandardButton click;
    int id;
  } cases[] = {
      {MB_YESNO, QMessageBox::No, IDNO},
      {MB_YESNOCANCEL, QMessageBox::Cancel, IDCANCEL},
      {MB_OK, QMessageBox::Ok, IDOK},
      {MB_ABORTRETRYIGNORE, QMessageBox::Retry, IDRETRY},
  };
  for (const Case& c : cases) {
    ClickLater(c.click);
    EXPECT_EQ(PlatformMessageBox("text", "caption", c.type), c.id);
  }
}

TEST(QtMessageBoxTest, CallFromAWorkerShowsOnTheUiThread) {
  PlatformGuiInit();
  int result = 0;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = PlatformMessageBox("from a worker", "caption", MB_OKCANCEL);
    done = true;
  });
  // The box comes up when the UI thread runs its loop; answer it then.
  QTimer poll;
  QEventLoop loop;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->button(QMessageBox::Cancel)->click();
    if (done) loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  poll.start(5);
  loop.exec();
  worker.join();
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace

// Without a window manager the X server gives the keyboard to nobody when the
// focused box goes away; the box gives it back to the window it came up over
// (a settings dialog, whose next key opened nothing).
TEST(QtMessageBoxTest, TheWindowUnderTheBoxHasTheKeyboardAgain) {
  PlatformGuiInit();
  QDialog dialog;
  dialog.setWindowModality(Qt::ApplicationModal);
  auto* edit = new QLineEdit(&dialog);
  dialog.show();
  dialog.activateWindow();
  edit->setFocus();
  auto waitFor = [](const std::function<bool()>& cond) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
  };
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &dialog && QApplication::focusWidget() == edit; }));
  struct drop_on_hide : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide) QApplication::setActiveWindow(nullptr);
      return false;
    }
  } drop;
  QTimer::singleShot(0, [&drop] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    box->installEventFilter(&drop);
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(IDOK, ShowQtMessageBox("导入板块成功!", "", MB_ICONINFORMATION));
  EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &dialog && QApplication::focusWidget() == edit; }))
      << "the keyboard stayed with no window";
}
