// The road to the institutions' ratings: with the rating files that a
// premium login's update brought, the quote panel of a rated security shows
// its P icon; a click on it opens 机构评测和诊断 on that security, 18 in the
// keyboard spirit opens it too, and 分析 on another security's row opens
// that security's chart in the terminal.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <ctime>

#include "pages/com_view.h"
#include "platform/core/gbk.h"
#include "tests/popup/rating_files.h"
#include "tests/support/road_fixture.h"
#include "units/panels/hq_unit.h"

namespace {

using road::RoadTest;

int Today() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

std::string Enciphered(const std::string& plain) { return ::Enciphered(plain); }

class RoadRatingsTest : public RoadTest {
protected:
  void PrepareInstallation() override {
    std::vector<rating_record> rs = {MakeRating("000001", 1, 5, Today(), "15.20"),
                                     MakeRating("000002", 2, 4, Today(), "9.80"),
                                     MakeRating("600000", 1, 3, Today(), "11.00")};
    WriteFile("Z0002/hq_cache/jggrade.dat",
              Enciphered(std::string((const char*)rs.data(), rs.size() * sizeof(rating_record))));
    std::vector<institution_record> is = {MakeInstitution(1, Utf8ToGbk("国信证券").c_str()),
                                          MakeInstitution(2, Utf8ToGbk("华泰证券").c_str())};
    WriteFile("Z0002/hq_cache/jgname.dat", std::string((const char*)is.data(), is.size() * sizeof(institution_record)));
    WriteFile("Z0002/hq_cache/jgdn.dat",
              Enciphered("000001|1|n|" + std::to_string(Today()) + "|" + Utf8ToGbk("经营稳健,维持买入.")));
  }
  CHqUnit* Panel() const {
    CComView* page = ActiveChartPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->table.unitCount; ++i)
      if (page->table.unitTypes[i] == HQ_UNIT && page->table.units[i])
        return dynamic_cast<CHqUnit*>(page->table.units[i]);
    return nullptr;
  }
  // The library's dialog: a top-level window of its title, visible.
  static QWidget* RatingDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == QString::fromUtf8("机构评测和诊断")) return w;
    return nullptr;
  }
  static std::string SecurityTab() {
    QWidget* d = RatingDialog();
    QTabBar* tabs = d ? d->findChild<QTabBar*>() : nullptr;
    return tabs && tabs->count() == 5 ? tabs->tabText(4).toStdString() : std::string();
  }
};

TEST_F(RoadRatingsTest, ThePanelsIconAndTheSpiritOpenTheRatingsAndAnalyseOpensASecurity) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Home);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "000001"; }));
  ASSERT_TRUE(WaitFor([&] {
    CHqUnit* p = Panel();
    return p && p->hasRating && p->ratingIconRect.right > 0;
  })) << "the quote panel of a rated security shows no rating icon";
  CHqUnit* panel = Panel();
  const RECT r = panel->rect, icon = panel->ratingIconRect;
  Click(ActiveChartPage(), QPoint(r.left + (icon.left + icon.right) / 2, r.top + (icon.top + icon.bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return SecurityTab() == "[平安银行]评测和诊断"; }))
      << "a click on the icon opened no rating dialog of the security";
  QWidget* dialog = RatingDialog();
  QTreeWidget* own = nullptr;
  for (QTreeWidget* t : dialog->findChildren<QTreeWidget*>())
    if (t->isVisible()) own = t;
  ASSERT_TRUE(own);
  EXPECT_EQ(own->topLevelItemCount(), 1);
  EXPECT_EQ(own->topLevelItem(0)->text(2).toStdString(), "买入");
  dialog->hide();
  FrameWidget()->activateWindow();

  // 18 in the spirit (机构评测和诊断): the dialog again, on the shown security.
  Click(ActiveChartPage(), QPoint(r.left - 200, r.top + 100));
  Type("1");
  AwaitSpirit();
  Type("8");
  std::vector<std::string> lines;
  Then([&] { lines = SpiritLines(); });
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return RatingDialog() != nullptr; })) << "18 in the spirit opened no rating dialog; the spirit listed " << (lines.empty() ? "" : lines[0]) << "; dialogs " << dialogTitles.size();

  Idle();   // the dialog takes the security it was opened for

  // All ratings, the row of 万科A, 分析: the terminal shows 000002.
  dialog = RatingDialog();
  EXPECT_EQ(SecurityTab(), "[平安银行]评测和诊断");
  QTabBar* tabs = dialog->findChild<QTabBar*>();
  tabs->setCurrentIndex(1);
  QTreeWidget* all = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (QTreeWidget* t : dialog->findChildren<QTreeWidget*>())
      if (t->isVisible() && t->topLevelItemCount() == 3) all = t;
    return all != nullptr;
  })) << "所有评测 lists no three ratings: " << [&] {
    std::string v;
    for (QTreeWidget* t : dialog->findChildren<QTreeWidget*>())
      v += std::to_string(t->isVisible()) + ":" + std::to_string(t->topLevelItemCount()) + " ";
    return v + " tab " + std::to_string(tabs->currentIndex());
  }();
  for (int i = 0; i < all->topLevelItemCount(); ++i)
    if (all->topLevelItem(i)->text(0) == QString::fromUtf8("万科A")) all->setCurrentItem(all->topLevelItem(i));
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("分析")) b->click();
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002"; })) << "分析 opened no chart of 000002; active "
                                                               << ActiveCode();
  EXPECT_EQ(SecurityTab(), "[万科A]评测和诊断");
}

// The dialog closes as a window does: its 关闭 button, Esc and its close
// box each hide it, and the keys typed afterwards reach the terminal, not
// the hidden dialog. Shown again, the dialog has the keyboard (it stayed
// behind the main window, so Esc went to the terminal instead).
TEST_F(RoadRatingsTest, TheRatingsDialogClosesByKeyAndMouseAndGivesTheKeysBack) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Home);
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "000001"; }));
  const auto openBySpirit = [&] {
    Type("1");
    AwaitSpirit();
    Type("8");
    Key(Qt::Key_Return);
  };
  QPointer<QWidget> first;
  for (const char* how : {"关闭", "Esc", "close box"}) {
    openBySpirit();
    ASSERT_TRUE(WaitFor([&] { return SecurityTab() == "[平安银行]评测和诊断"; }))
        << "18 opened no rating dialog before " << how;
    QWidget* d = RatingDialog();
    if (!first) first = d;
    EXPECT_EQ(d, first.data()) << "a second dialog was made";
    AwaitActive(d);
    if (std::string(how) == "Esc") {
      Key(Qt::Key_Escape);
    } else if (std::string(how) == "关闭") {
      QPushButton* close = nullptr;
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("关闭")) close = b;
      ASSERT_NE(close, nullptr);
      Click(close, close->rect().center());
    } else {
      Then([d] { d->close(); });   // as the caption's close box asks
    }
    ASSERT_TRUE(WaitFor([&] { return RatingDialog() == nullptr; })) << how << " left the dialog open; the focus is on "
        << (FocusWidget() ? FocusWidget()->metaObject()->className() : "nothing") << " of window "
        << (FocusWidget() ? FocusWidget()->window()->windowTitle().toStdString() : "");
    EXPECT_FALSE(first.isNull()) << how << " destroyed the dialog";
    Then([this] { FrameWidget()->activateWindow(); });   // the window system gives the keyboard back
  }
  // Keys typed now open the terminal's spirit and go to a security.
  Type("600000");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "600000"; })) << "the keys did not reach the terminal";
  EXPECT_EQ(RatingDialog(), nullptr);
}

}  // namespace
