// The rating and diagnosis dialog over written files and a host of four
// securities: the tabs' filters, the cells, sorting, 分析 and the text pane.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <filesystem>

#include "popup/rating_dialog.h"
#include "tests/popup/fake_host.h"
#include "tests/popup/rating_files.h"

namespace fs = std::filesystem;

namespace {

// A fixed day, so that which rows count as latest does not depend on the clock.
constexpr int kToday = 20261227;

class RatingDialogTest : public ::testing::Test {
protected:
  // The order matters: the files come first, then the store that reads them, then the dialog,
  // which is given pointers to both the store and the host.
  void SetUp() override {
    m_dir = fs::current_path() / "data";
    fs::remove_all(m_dir);
    WriteRatings(m_dir, {
                            MakeRating("600000", 101, 5, kToday, "15.00", 0.8f, 0.9f, 0.0001f),
                            MakeRating("600000", 102, 0, 20261223, "9.50"),       // four days ago, no rating
                            MakeRating("000001", 101, 1, 20261226, "120.00"),
                            MakeRating("999999", 101, 3, kToday),                 // the host does not know it
                            MakeRating("000002", 103, 7, 20060101),               // never listed
                        });
    WriteInstitutions(m_dir, {MakeInstitution(101, Utf8ToGbk("国信证券").c_str()),
                              MakeInstitution(102, Utf8ToGbk("华泰证券").c_str())});
    // The records follow each other without a separator: the last six characters before the next
    // bar are the next record's code. Institution 109 has no entry in the names file, which makes
    // its diagnosis the orphan.
    WriteDiagnoses(m_dir, "600000|101|n|20261226|" + Utf8ToGbk("增长稳定") + "600000|109|n|20261226|orphan" +
                              "000001|102|n|20261101|" + Utf8ToGbk("估值偏低"));
    m_store = std::make_unique<CRatingStore>(m_dir.string() + "/", kToday, kRatingBuiltinKey);
    m_host.data = FakeData;
    m_host.command = FakeCommand;
    // The list is shared by the whole process and would still hold the commands of an earlier
    // test.
    FakeCommands().clear();
    m_dialog = std::make_unique<CRatingDialog>(m_store.get(), &m_host);
  }
  // One column of a tab from top to bottom, so a single comparison checks the number of rows,
  // their order and their text.
  std::vector<std::string> Column(int tab, int column) {
    std::vector<std::string> v;
    for (int r = 0; r < m_dialog->RowCount(tab); ++r) v.push_back(m_dialog->CellText(tab, r, column));
    return v;
  }
  fs::path m_dir;
  // Members are destroyed in reverse order, so the dialog goes before the host and the store it
  // points to. Keep it declared last.
  std::unique_ptr<CRatingStore> m_store;
  nuvik_host m_host;
  std::unique_ptr<CRatingDialog> m_dialog;
};

using V = std::vector<std::string>;

TEST_F(RatingDialogTest, TheRatingTabsFilterByTheThreeDaysAndTheSecurity) {
  EXPECT_EQ(m_dialog->CurrentTab(), CRatingDialog::kTabSecurity);
  m_dialog->SelectTab(CRatingDialog::kTabLatestRatings);
  // With today at 20261227 the ratings of 20261227 and 20261226 are latest, and the one of
  // 20261223 is not.
  EXPECT_EQ(Column(0, 0), (V{"浦发银行", "平安银行"})) << "four days ago is not latest; unknown codes are left out";
  m_dialog->SelectTab(CRatingDialog::kTabAllRatings);
  EXPECT_EQ(Column(1, 0), (V{"浦发银行", "浦发银行", "平安银行"}));
  // The three rows carry the rating numbers 5, 0 and 1, in the order of the file.
  EXPECT_EQ(Column(1, 2), (V{"买入", "无", "卖出"}));
  // This column shows the first forecast with three decimals: 0.8 was given for the first row, and
  // the other two have MakeRating's default of 0.5.
  EXPECT_EQ(Column(1, 3), (V{"0.800", "0.500", "0.500"}));
  EXPECT_EQ(m_dialog->CellText(1, 0, 5), "") << "a forecast of 0.0001 or less stays empty";
  EXPECT_EQ(Column(1, 7), (V{"国信证券", "华泰证券", "国信证券"}));
  // The third row is 000001, which has index 1 in the host's table.
  EXPECT_EQ(m_dialog->RowStockNo(1, 2), 1);
  m_dialog->SelectTab(CRatingDialog::kTabAllDiagnoses);
  EXPECT_EQ(Column(3, 0), (V{"浦发银行", "浦发银行", "平安银行"}));
  EXPECT_EQ(Column(3, 2), (V{"国信证券", "", "华泰证券"})) << "a missing institution leaves its cell empty";
  m_dialog->SelectTab(CRatingDialog::kTabLatestDiagnoses);
  // The diagnosis dated 20261101 drops out here. The orphan stays, as a missing institution does
  // not remove a row from the lists.
  EXPECT_EQ(Column(2, 0), (V{"浦发银行", "浦发银行"}));
}

TEST_F(RatingDialogTest, ShowingASecurityRenamesItsTabAndFillsItsRowsAndText) {
  m_dialog->OnJgShow(0, 1);
  EXPECT_EQ(m_dialog->TabText(4), "[浦发银行]评测和诊断");
  // Both ratings of 600000 are listed, the one of 20261223 included, so this tab is not limited to
  // the latest days.
  EXPECT_EQ(Column(4, 1), (V{"20261227", "20261223"}));
  const std::string text = m_dialog->TextPane()->toPlainText().toStdString();
  EXPECT_EQ(text, "浦发银行(600000)\n\n20261226 国信证券\n    增长稳定") << "the orphan diagnosis is left out";
  m_dialog->OnJgShow(42, 1);   // unknown: nothing changes
  EXPECT_EQ(m_dialog->TabText(4), "[浦发银行]评测和诊断");
}

TEST_F(RatingDialogTest, SortingIsByNumberOrTextStableAndTogglesOnTheSameColumn) {
  m_dialog->SelectTab(CRatingDialog::kTabAllRatings);
  m_dialog->SortByColumn(6);   // 目标价 as numbers, larger first
  // Compared as text, "9.50" would come first in descending order; as numbers the order is 120,
  // 15, 9.5.
  EXPECT_EQ(Column(1, 6), (V{"120.00", "15.00", "9.50"}));
  m_dialog->SortByColumn(6);
  EXPECT_EQ(Column(1, 6), (V{"9.50", "15.00", "120.00"}));
  m_dialog->SortByColumn(7);   // text (GBK order), smaller first; equal names keep their order
  EXPECT_EQ(Column(1, 7), (V{"国信证券", "国信证券", "华泰证券"}));
  // Equal names keep the order of the previous sort, which was 9.50, 15.00, 120.00. The two rows
  // of 国信证券 therefore stay as 15.00, 120.00, and 华泰证券 with 9.50 moves behind them.
  EXPECT_EQ(Column(1, 6), (V{"15.00", "120.00", "9.50"}));
  m_dialog->SortByColumn(7);
  // Simply turning the list round would give 9.50, 120.00, 15.00. The direction is applied to the
  // comparison, so rows with equal names are not swapped.
  EXPECT_EQ(Column(1, 6), (V{"9.50", "15.00", "120.00"})) << "reversed, equal keys still in their order";
  m_dialog->SortByColumn(7);
  EXPECT_EQ(Column(1, 6), (V{"15.00", "120.00", "9.50"}));
}

TEST_F(RatingDialogTest, AnalyseOpensTheSecurityAndShowsItOnTheLastTabWithoutSwitching) {
  m_dialog->SelectTab(CRatingDialog::kTabAllRatings);
  // Row 2 is the rating of 000001, whose market in the host's table is 0.
  m_dialog->ActiveList()->setCurrentItem(m_dialog->ActiveList()->topLevelItem(2));
  m_dialog->Analyse();
  ASSERT_EQ(FakeCommands().size(), 1u);
  EXPECT_EQ(FakeCommands()[0].code, "000001");
  EXPECT_EQ(FakeCommands()[0].market, 0);
  EXPECT_EQ(FakeCommands()[0].command, NUVIK_OPEN_SECURITY);
  // The last tab is renamed and refilled while the user's own tab stays in front.
  EXPECT_EQ(m_dialog->CurrentTab(), CRatingDialog::kTabAllRatings);
  EXPECT_EQ(m_dialog->TabText(4), "[平安银行]评测和诊断");
  EXPECT_NE(m_dialog->TextPane()->toPlainText().toStdString().find("平安银行(000001)"), std::string::npos)
      << "the selected row's diagnoses";
}

TEST_F(RatingDialogTest, ClosingHidesTheDialog) {
  m_dialog->show();
  m_dialog->close();
  EXPECT_FALSE(m_dialog->isVisible());
  // The dialog can still be asked after close(), which hides it without deleting it; the
  // unique_ptr remains its owner. No security was shown, so the last tab has no rows.
  EXPECT_EQ(m_dialog->RowCount(4), 0);
}

}  // namespace
