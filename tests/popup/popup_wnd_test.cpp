// The pop-up window's own rules: which addresses open, the mixed-case
// content, the close button, the auto-close and the second link's event.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include "popup/popup_wnd.h"

namespace {

TEST(PopupAddress, OnlyHttpAndHttpsWithAHostAndNoCredentialsOpen) {
  // The schemes http and https pass in either case of letters. The refused rows each break one
  // rule: another scheme, a user and password, no host, a space in the host, a control character,
  // or nothing at all.
  struct {
    const char* address;
    bool opens;
  } cases[] = {{"http://example.com/x", true},   {"HTTPS://example.com", true},   {"ftp://example.com", false},
               {"file:///etc/passwd", false},     {"javascript:alert(1)", false},  {"http://user:pw@example.com", false},
               {"http:///nohost", false},         {"http://exa mple.com", false},  {"http://example.com/\x01", false},
               {"", false}};
  for (auto c : cases) EXPECT_EQ(IsOpenableAddress(c.address), c.opens) << c.address;
  std::vector<std::string> opened;
  // The hook stands in for the real opener, so no browser starts during the test. It captures a
  // local vector by reference and is therefore reset before the function returns.
  g_NuvikOpenAddress = [&](const std::string& a) {
    opened.push_back(a);
    return true;
  };
  EXPECT_FALSE(OpenAddress("ftp://example.com"));
  EXPECT_TRUE(OpenAddress("https://example.com"));
  // The ftp address is missing from the list: it was refused before the hook was called.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com"});
  g_NuvikOpenAddress = nullptr;
}

class PopupWindowTest : public ::testing::Test {
protected:
  // Builds and shows a pop-up under m_parent. A window that is expected to delete itself is held
  // by its test in a QPointer, which turns null at that moment; otherwise the test deletes it.
  CPopUpWnd* Make(const std::string& content, const std::string& details, int seconds = 0, int second = 0) {
    popup_style s{};
    s.width = 320;
    s.height = 220;
    s.closeSeconds = (std::int16_t)seconds;
    s.secondLink = (std::uint8_t)second;
    std::strcpy(s.secondLinkText, "more");
    auto* w = new CPopUpWnd(&m_parent, s, "t", content, details);
    w->show();
    w->ShowContent();
    return w;
  }
  QWidget m_parent;
};

TEST_F(PopupWindowTest, MixedCaseHttpAndFtpAreShownAsText) {
  for (const char* c : {"Http://example.com", "ftp://example.com"}) {
    CPopUpWnd* w = Make(c, "");
    EXPECT_FALSE(w->ShowsWebAddress()) << c;
    delete w;
  }
}

TEST_F(PopupWindowTest, TheCloseButtonClosesOnlyWhenPressAndReleaseAreOnIt) {
  QPointer<CPopUpWnd> w = Make("text", "https://example.com/d");
  const QPoint c = w->CloseRect().center();
  // The close button's state goes from 1 with the mouse over it to 2 while pressed, and the window
  // closes on the release, provided that lands on the button too.
  QTest::mouseMove(w, c);
  EXPECT_EQ(w->CloseState(), 1);
  QTest::mousePress(w, Qt::LeftButton, {}, c);
  EXPECT_EQ(w->CloseState(), 2);
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 100));
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible()) << "released away from the button";
  QTest::mousePress(w, Qt::LeftButton, {}, c);
  QTest::mouseRelease(w, Qt::LeftButton, {}, c);
  QCoreApplication::processEvents();
  // processEvents() need not deliver deferred deletions when no event loop is running, so they are
  // sent explicitly; without this the pointer could stay set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull()) << "closed and deleted";
}

TEST_F(PopupWindowTest, ItClosesByItselfAfterItsSecondsAndTheSecondLinkTellsTheParent) {
  // Installed on the parent, this counts the second link's event, whose type is QEvent::User plus
  // UM_POPUP_SECOND_LINK. Returning false lets the event travel on to the parent.
  struct catcher : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Type((int)QEvent::User + (int)UM_POPUP_SECOND_LINK)) ++seen;
      return false;
    }
  } c;
  m_parent.installEventFilter(&c);
  // Closes after one second, with the second link switched on.
  QPointer<CPopUpWnd> w = Make("text", "", 1, 1);
  ASSERT_TRUE(w->SecondLink()->isVisibleTo(w));
  EXPECT_EQ(w->SecondLink()->text().toStdString(), "more");
  QTest::mouseClick(w->SecondLink(), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(c.seen, 1);
  QElapsedTimer t;
  t.start();
  // Polls until the window has deleted itself, usually well before the limit; the five seconds
  // leave room for a slow machine and keep a window that never closes from hanging the test.
  while (w && t.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(w.isNull()) << "closed after one second";
}

}  // namespace
