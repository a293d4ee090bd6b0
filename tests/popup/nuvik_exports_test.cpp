// libNuvik.so as a host loads it: the exports' order and effects, the
// dialog made once, destroyed by I_ProcessMsg and I_Exit, and the pop-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "platform/core/module.h"
#include "popup/nuvik_api.h"
#include "popup/popup_wnd.h"
#include "popup/rating_dialog.h"
#include "tests/popup/fake_host.h"
#include "tests/popup/rating_files.h"

namespace fs = std::filesystem;

namespace {

// Local date as one number, yyyymmdd: 27 December 2026 gives (126 + 1900) * 10000 + (11 + 1) * 100
// + 27 = 20261227. The module is given no date by these tests, so a rating that must count as
// valid is written with the real day.
int Today() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// Several rounds, because handling one event can post further ones that a single pass might leave
// waiting.
void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// The entry points start as null so that TearDown can tell which of them SetUp reached before a
// failed assertion ended it.
struct nuvik {
  HMODULE handle = nullptr;
  PFN_I_Init_Environment init = nullptr;
  PFN_I_RegisterCallBack reg = nullptr;
  PFN_I_HasJGData has = nullptr;
  PFN_I_ShowJGDialog show = nullptr;
  PFN_I_ProcessMsg process = nullptr;
  PFN_I_Exit exit = nullptr;
  PFN_I_PopupWnd popup = nullptr;
  CRatingDialog* (*dialog)() = nullptr;
  CPopUpWnd* (*popupWindow)() = nullptr;
};

class NuvikExportsTest : public ::testing::Test {
protected:
  // Needs KIVW_BIN_DIR to name the folder of the built library. The module is loaded before the
  // files are written, and each test calls I_Init_Environment itself, so the state before that
  // call can be tested too.
  void SetUp() override {
    const char* bin = std::getenv("KIVW_BIN_DIR");
    ASSERT_TRUE(bin);
    n.handle = LoadModuleFrom(bin, "Nuvik");
    ASSERT_TRUE(n.handle) << GetModuleError();
    n.init = (PFN_I_Init_Environment)GetProcAddress(n.handle, "I_Init_Environment");
    n.reg = (PFN_I_RegisterCallBack)GetProcAddress(n.handle, "I_RegisterCallBack");
    n.has = (PFN_I_HasJGData)GetProcAddress(n.handle, "I_HasJGData");
    n.show = (PFN_I_ShowJGDialog)GetProcAddress(n.handle, "I_ShowJGDialog");
    n.process = (PFN_I_ProcessMsg)GetProcAddress(n.handle, "I_ProcessMsg");
    n.exit = (PFN_I_Exit)GetProcAddress(n.handle, "I_Exit");
    n.popup = (PFN_I_PopupWnd)GetProcAddress(n.handle, "I_PopupWnd");
    n.dialog = (CRatingDialog * (*)()) GetProcAddress(n.handle, "I_KvRatingDialog");
    n.popupWindow = (CPopUpWnd * (*)()) GetProcAddress(n.handle, "I_KvPopupWindow");
    for (void* p : {(void*)n.init, (void*)n.reg, (void*)n.has, (void*)n.show, (void*)n.process, (void*)n.exit,
                    (void*)n.popup, (void*)GetProcAddress(n.handle, "I_ShowFunc")})
      ASSERT_TRUE(p);
    m_dir = fs::current_path() / "data";
    fs::remove_all(m_dir);
    // One rating of today and one of 20060101, a date the store refuses, give I_HasJGData both a
    // code it must confirm and a code it must deny although the file holds it.
    WriteRatings(m_dir, {MakeRating("600000", 101, 5, Today()), MakeRating("000002", 101, 5, 20060101)});
    WriteInstitutions(m_dir, {MakeInstitution(101, "gx")});
    WriteDiagnoses(m_dir, "600000|101|n|" + std::to_string(Today()) + "|view");
  }
  // Runs after a failed SetUp as well, hence the null checks. The library is not unloaded here, so
  // a dialog or pop-up left behind would still be there for the next test; I_Exit destroys the
  // dialog, and a pop-up still reported afterwards is deleted by hand.
  void TearDown() override {
    if (n.exit) n.exit();
    if (n.popupWindow)
      if (CPopUpWnd* w = n.popupWindow()) delete w;
  }
  std::string Folder() const { return m_dir.string() + "/"; }
  nuvik n;
  fs::path m_dir;
};

TEST_F(NuvikExportsTest, RatingDataIsKnownOnlyAfterTheEnvironmentAndByValidDates) {
  EXPECT_EQ(n.has("600000"), 0) << "before I_Init_Environment";
  EXPECT_EQ(n.init("home/", Folder().c_str(), "connect.cfg"), 1);
  EXPECT_EQ(n.has("600000"), 1);
  EXPECT_EQ(n.has("000002"), 0) << "dated 20060101";
  EXPECT_EQ(n.has("000001"), 0);
  // The files are read once; a new environment reads them again.
  WriteRatings(m_dir, {MakeRating("000001", 101, 5, Today())});
  // 600000 is no longer in the file at this point; the answer still comes from the tables read
  // earlier.
  EXPECT_EQ(n.has("600000"), 1);
  n.init("home/", Folder().c_str(), "connect.cfg");
  EXPECT_EQ(n.has("600000"), 0);
  EXPECT_EQ(n.has("000001"), 1);
}

TEST_F(NuvikExportsTest, TheDialogIsMadeOnceShownForEachSecurityAndDestroyedByExitOrMessage) {
  n.init("home/", Folder().c_str(), "connect.cfg");
  n.reg(FakeData, FakeCommand);
  // The argument is an index into FakeSecurities, so 0 stands for 600000 and the tab title below
  // carries its name.
  n.show(0);
  Pump();
  CRatingDialog* d = n.dialog();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->TabText(4), "[浦发银行]评测和诊断");
  n.show(1);
  Pump();
  EXPECT_EQ(n.dialog(), d) << "one dialog, switched to the second security";
  EXPECT_EQ(d->TabText(4), "[平安银行]评测和诊断");
  // Message 1 must leave the dialog alone, while message 16 further down destroys it.
  EXPECT_EQ(n.process(nullptr, 1), 1);
  EXPECT_EQ(n.dialog(), d);
  n.process(nullptr, 16);
  EXPECT_EQ(n.dialog(), nullptr);
  EXPECT_EQ(n.exit(), 1) << "nothing left to destroy";
}

// A host that sets the environment again (a new session) while the dialog
// is open: the dialog goes on with the tables it was made with (their store
// was freed under it), the question answers from the new files.
TEST_F(NuvikExportsTest, AnOpenDialogKeepsItsTablesWhenTheEnvironmentIsSetAgain) {
  n.init("home/", Folder().c_str(), "connect.cfg");
  n.reg(FakeData, FakeCommand);
  n.show(0);
  Pump();
  CRatingDialog* d = n.dialog();
  ASSERT_TRUE(d);
  // Counts the rows of the list that is visible at the moment, as the other tabs' lists are
  // hidden. The result stays -1 when no list is visible, which keeps that case apart from an empty
  // list.
  const auto shownRows = [d] {
    int rows = -1;
    for (QTreeWidget* t : d->findChildren<QTreeWidget*>())
      if (t->isVisible()) rows = t->topLevelItemCount();
    return rows;
  };
  EXPECT_EQ(shownRows(), 1);
  WriteRatings(m_dir, {MakeRating("000001", 101, 5, Today())});
  // Two calls in a row, so that the open dialog's tables have to outlive more than one replacement
  // of the store.
  n.init("home/", Folder().c_str(), "connect.cfg");
  n.init("home/", Folder().c_str(), "connect.cfg");
  EXPECT_EQ(n.has("600000"), 0);
  EXPECT_EQ(n.has("000001"), 1);
  // 600000 has gone from the new file, so the single row expected below can only come from the
  // tables the dialog was made with.
  n.show(0);
  Pump();
  EXPECT_EQ(n.dialog(), d);
  EXPECT_EQ(d->TabText(4), "[浦发银行]评测和诊断");
  EXPECT_EQ(shownRows(), 1) << "the dialog's own tables";
  n.exit();
  EXPECT_EQ(n.dialog(), nullptr);
  n.show(0);   // a new dialog, on the new tables
  Pump();
  ASSERT_TRUE(n.dialog());
  EXPECT_EQ(n.dialog()->TabText(4), "[浦发银行]评测和诊断");
}

TEST_F(NuvikExportsTest, APopUpSitsAtItsParentsCornerOnceAtATimeWithItsLinkBand) {
  QWidget parent;
  parent.setGeometry(100, 100, 800, 600);
  parent.show();
  popup_style style{};
  style.width = 300;
  style.height = 200;
  style.icon = 7;
  n.popup(&parent, style, "title", "plain text http://example.com/a", "");
  Pump();
  CPopUpWnd* w = n.popupWindow();
  ASSERT_TRUE(w);
  // The parent's 800 by 600 less the pop-up's 300 by 200 gives the point (500, 400) inside the
  // parent, which puts the pop-up in its bottom right corner. The point is mapped to the screen
  // because the pop-up's geometry is in screen coordinates.
  EXPECT_EQ(w->geometry(), QRect(parent.mapToGlobal(QPoint(800 - 300, 600 - 200)), QSize(300, 200)));
  EXPECT_EQ(w->LinkBand(), 0) << "no details and no second link";
  // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the extra 1.
  EXPECT_EQ(w->ContentRect().bottom(), 200 - CPopUpWnd::kBottomEdge - 1);
  EXPECT_EQ(w->Icon(), 0) << "icon 7 draws icon 0";
  // The content contains an address but does not start with one, so it is shown as text with a
  // link in it and not as a web page.
  EXPECT_FALSE(w->ShowsWebAddress());
  EXPECT_NE(w->TextPane()->toHtml().indexOf("href=\"http://example.com/a\""), -1) << "addresses become links";
  n.popup(&parent, style, "second", "x", "");
  EXPECT_EQ(n.popupWindow(), w) << "one at a time";
  // The pointer must be empty again after the close, since a new pop-up is refused while one is
  // open.
  w->close();
  Pump();
  EXPECT_EQ(n.popupWindow(), nullptr);
  style.secondLink = 1;
  // The scheme in capitals still counts as a web address. The second link's text was left zeroed
  // in the style, and the link then shows the fallback label checked at the end.
  n.popup(&parent, style, "again", "HTTP://example.com/page", "https://example.com/details");
  Pump();
  ASSERT_TRUE(n.popupWindow());
  EXPECT_EQ(n.popupWindow()->LinkBand(), 25);
  EXPECT_TRUE(n.popupWindow()->ShowsWebAddress());
  EXPECT_TRUE(n.popupWindow()->DetailsLink()->isVisibleTo(n.popupWindow()));
  EXPECT_EQ(n.popupWindow()->SecondLink()->text().toStdString(), "[未知]");
}

}  // namespace
