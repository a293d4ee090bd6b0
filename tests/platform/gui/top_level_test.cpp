// Top-level windows offscreen: dialogs centred on their owner or the screen
// and kept inside it, message boxes over the modal window in front with the
// Chinese button texts, pop-ups painted by the time they are shown.
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <memory>

#include "platform/gui/gui_init.h"
#include "platform/gui/std_controls.h"

namespace {

// Shows dialogs, message boxes and a pop-up, and checks where they land, what their buttons say
// and whether they are painted. Positions are measured while a window is up, from a modal hook or
// a zero-delay timer, and compared after the modal call has returned. Area and Inside give the
// usable part of the primary screen that placed windows must stay in. PlatformGuiInit comes first
// in each test, before the first window is made.
QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

bool Inside(const QRect& r) { return Area().contains(r); }

// A dialog that takes its real size only in its initialisation, as the
// skinned ones do.
class GrowingDlg : public CDialog {
public:
  // The dialog starts at 120 by 80 and keeps its real size in m_final until initialisation.
  explicit GrowingDlg(CWnd* owner, QSize size) : CDialog(9100, owner), m_final(size) { SetInitialSize(120, 80); }
  BOOL OnInitDialog() override {
    // A position worked out from the initial size would be off centre, so placing the dialog has
    // to take this later size into account.
    resize(m_final);
    return CDialog::OnInitDialog();
  }
  // Filled by the hook while the dialog is up, and read after DoModal.
  QRect shown;
  QSize size;
  QSize m_final;
};

class OwnerWnd : public CWnd {};

TEST(TopLevelTest, DialogsAreCentredOnTheirOwnerAndKeptInsideTheScreen) {
  PlatformGuiInit();
  struct Case {
    QRect owner;   // empty: no owner
    QSize dialog;
  } cases[] = {
      {QRect(), QSize(300, 200)},                  // the screen's centre
      {QRect(0, 0, 420, 300), QSize(560, 470)},    // larger than its owner at the corner
      {QRect(200, 150, 700, 500), QSize(300, 200)},
      {QRect(Area().right() - 100, Area().bottom() - 60, 300, 200), QSize(400, 300)},   // owner partly off the screen
  };
  for (const Case& c : cases) {
    // Declared before the dialog, so the owner is destroyed after it. It stays null when the case
    // has no owner.
    std::unique_ptr<OwnerWnd> owner;
    if (!c.owner.isEmpty()) {
      owner = std::make_unique<OwnerWnd>();
      ASSERT_TRUE(owner->Create("owner", WS_POPUP, RECT{0, 0, 10, 10}, nullptr));
      // The real geometry is set through Qt and replaces the small rectangle given to Create.
      owner->setGeometry(c.owner);
      owner->show();
    }
    GrowingDlg dlg(owner.get(), c.dialog);
    CModalDialogHook hook([&](CDialog& d) {
      static_cast<GrowingDlg&>(d).shown = d.frameGeometry();
      static_cast<GrowingDlg&>(d).size = d.size();
      d.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    ASSERT_EQ(hook.Count(), 1);
    EXPECT_EQ(dlg.size, c.dialog);
    EXPECT_TRUE(Inside(dlg.shown)) << dlg.shown.x() << "," << dlg.shown.y() << " " << dlg.shown.width() << "x" << dlg.shown.height() << " in " << Area().width() << "x" << Area().height();
    const QRect over = c.owner.isEmpty() ? Area() : c.owner;
    // Centring is checked only where the centred dialog fits the screen. The second owner has its
    // centre at (209, 149); a 560 by 470 dialog there would start at (-71, -86), so that case
    // checks only that the dialog stays inside.
    if (Area().contains(QRect(QPoint(over.center().x() - c.dialog.width() / 2, over.center().y() - c.dialog.height() / 2),
                              c.dialog))) {
      // A few pixels are allowed because the halves are rounded to whole numbers.
      EXPECT_LE((dlg.shown.center() - over.center()).manhattanLength(), 4) << dlg.shown.x() << "," << dlg.shown.y();
    }
  }
}

TEST(TopLevelTest, APlacedDialogStaysWhereItWasPutWhenOnTheScreen) {
  PlatformGuiInit();
  class PlacedDlg : public CDialog {
  public:
    BOOL OnInitDialog() override {
      // A move during initialisation counts as a chosen place, which must not be replaced by
      // centring.
      move(40, 30);
      return CDialog::OnInitDialog();
    }
  } dlg;
  QPoint at;
  CModalDialogHook hook([&](CDialog& d) {
    at = d.pos();
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
  EXPECT_EQ(at, QPoint(40, 30));
}

TEST(TopLevelTest, StandardButtonsReadInChinese) {
  PlatformGuiInit();
  const struct {
    UINT type;
    QMessageBox::StandardButton button;
    const char* text;
  } cases[] = {
      {MB_OK, QMessageBox::Ok, "确定"},       {MB_OKCANCEL, QMessageBox::Cancel, "取消"},
      {MB_YESNO, QMessageBox::Yes, "是"},     {MB_YESNO, QMessageBox::No, "否"},
      {MB_RETRYCANCEL, QMessageBox::Retry, "重试"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<QMessageBox> box(CreateQtMessageBox("下载数据?", "KivW", c.type));
    ASSERT_NE(box->button(c.button), nullptr);
    EXPECT_EQ(box->button(c.button)->text().toStdString(), c.text);
  }
  // Every standard button of the program's Qt dialogs, not only the boxes.
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
  // Qt can put an ampersand in a button text to mark its shortcut key; it is removed before
  // comparing.
  EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text().remove('&').toStdString(), "确定");
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), "取消");
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove('&').toStdString(), "是");
  EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text().remove('&').toStdString(), "否");
}

TEST(TopLevelTest, ABoxOverAModalDialogComesUpOverItEveryTime) {
  PlatformGuiInit();
  GrowingDlg dlg(nullptr, QSize(420, 300));
  std::vector<QRect> boxes;
  CModalDialogHook hook([&](CDialog& d) {
    d.move(30, 20);   // the dialog at a corner, as without a window manager
    // Two rounds show that the second box is placed just like the first.
    for (int i = 0; i < 2; ++i) {
      // Queued before the call below, which blocks until the box is answered. The timer fires
      // inside the box's own loop, when the box is the active modal widget.
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        boxes.push_back(box->frameGeometry());
        box->button(QMessageBox::Ok)->click();
      });
      PlatformMessageBox("请选择登录方式!", "KivW", MB_OK);
    }
    d.EndDialog(IDOK);
  });
  dlg.DoModal();
  ASSERT_EQ(boxes.size(), 2u);
  // The corner the hook moved the dialog to, with the dialog's full size; its centre is (239,
  // 169).
  const QRect owner(30, 20, 420, 300);
  for (const QRect& b : boxes) {
    EXPECT_TRUE(Inside(b));
    EXPECT_LE((b.center() - owner.center()).manhattanLength(), 10) << b.x() << "," << b.y();
  }
  EXPECT_EQ(boxes[0], boxes[1]);
}

// A pop-up that paints itself red.
class RedPopup : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      RECT r;
      GetClientRect(&r);
      dc.FillSolidRect(&r, RGB(255, 0, 0));
      // Returning here keeps the base class from handling the message after the red fill.
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(TopLevelTest, APopUpIsPaintedByTheTimeItIsShown) {
  PlatformGuiInit();
  RedPopup w;
  ASSERT_TRUE(w.Create("正在计算，请稍等...", WS_POPUP, RECT{100, 100, 300, 230}, nullptr));
  // A computation follows at once and lets no event through.
  w.ShowWindow(SW_SHOWNA);
  // No events are processed between showing and grabbing, so the red can only come from painting
  // done within ShowWindow.
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(w.winId()).toImage();
  ASSERT_FALSE(shot.isNull());
  // The points are in the window's 200 by 130 coordinates and are scaled to the size of the grab:
  // in one 400 pixels wide, x = 100 is read at 200.
  for (QPoint p : {QPoint(5, 5), QPoint(100, 60), QPoint(190, 120)})
    EXPECT_EQ(shot.pixelColor(p.x() * shot.width() / 200, p.y() * shot.height() / 130).rgb() & 0xFFFFFF, 0xFF0000u)
        << p.x() << "," << p.y();
}

}  // namespace
