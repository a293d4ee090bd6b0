// The road of printing: 打印 (Ctrl+P) and 打印预览 of the page in front, the
// print dialog sending the job into a PDF file as its printing into a file
// does: the quote grid, the intraday and the analysis chart pages and the
// report analysis view each put what they show on the page.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/his_view.h"
#include "platform/gui/dialog.h"
#include "platform/gui/printing.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// The share of a page's pixels that are not white (every third pixel looked at).
double PrintInkShare(const QImage& page) {
  if (page.isNull()) return 0;
  long long ink = 0, seen = 0;
  for (int y = 0; y < page.height(); y += 3)
    for (int x = 0; x < page.width(); x += 3) {
      ++seen;
      if ((page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++ink;
    }
  return seen ? (double)ink / (double)seen : 0;
}

// The pages of a PDF file ("/Type /Page" objects, not the "/Pages" tree).
int PdfPageCount(const std::string& pdf) {
  int n = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++n;
  return n;
}

class RoadPrintTest : public RoadTest {
protected:
  // Whatever the page in front prints goes into out.pdf; the preview is shown
  // and printed from.
  void SetUp() override {
    RoadTest::SetUp();
    pdf = root + "out.pdf";
    hook = std::make_unique<CPrintDialogHook>(
        [this](const std::string& kind) {
          asked.push_back(kind);
          return (int)IDOK;
        },
        pdf);
  }
  void TearDown() override {
    hook.reset();
    RoadTest::TearDown();
  }
  // The PDF written by the last print: its bytes ("" while there is none).
  std::string Pdf() const {
    if (!std::filesystem::exists(pdf)) return "";
    return ReadFile("out.pdf");
  }
  // After a print: the file is a whole PDF of the pages drawn, each with the view's content on it.
  void ExpectPrinted(std::size_t pagesBefore, double minInk, const char* what) {
    const std::string bytes = Pdf();
    ASSERT_GE(bytes.size(), 5u) << what << ": no PDF was written";
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-") << what;
    EXPECT_NE(bytes.find("%%EOF"), std::string::npos) << what << ": the PDF was not finished";
    const std::vector<QImage>& pages = CPrintDialogHook::Pages();
    ASSERT_GT(pages.size(), pagesBefore) << what << ": no page was printed";
    EXPECT_EQ(PdfPageCount(bytes), (int)(pages.size() - pagesBefore)) << what;
    for (std::size_t i = pagesBefore; i < pages.size(); ++i)
      EXPECT_GT(PrintInkShare(pages[i]), minInk) << what << ": page " << i - pagesBefore + 1 << " is (almost) blank";
  }
  std::string pdf;
  std::vector<std::string> asked;
  std::unique_ptr<CPrintDialogHook> hook;
};

TEST_F(RoadPrintTest, TheGridAndTheChartPagesPrintWhatTheyShowIntoAPdfFile) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  // The grid: Ctrl+P.
  KeyAsKeyboard(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 1 && !Pdf().empty(); })) << "Ctrl+P printed nothing";
  EXPECT_EQ(asked[0], "print");
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(0, 0.01, "the grid"));
  EXPECT_TRUE(boxes.empty()) << boxes.back();

  // The intraday chart: 系统/打印; its dark background is printed anyway.
  ASSERT_NE(OpenIntraday("600000"), nullptr);
  std::filesystem::remove(pdf);
  std::size_t before = CPrintDialogHook::Pages().size();
  boxAnswers.push_back(IDOK);
  PickFromMenu("系统", "打印");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 2 && !Pdf().empty(); })) << "打印 printed nothing";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("背景太暗"), std::string::npos) << boxes[0];
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(before, 0.5, "the intraday chart"));
  // Across a landscape sheet, as the screen is wide (a portrait one stretched the page to twice its height).
  EXPECT_GT(CPrintDialogHook::Pages().back().width(), CPrintDialogHook::Pages().back().height());

  // The analysis chart: Ctrl+P; Cancel on the question prints nothing.
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitFor([&] { return ActiveAnalysisChart() && AnalysisChartDrawn(); })) << "F5 showed no analysis chart";
  std::filesystem::remove(pdf);
  boxAnswers.push_back(IDCANCEL);
  KeyAsKeyboard(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return boxes.size() == 2; })) << "Ctrl+P on the analysis chart asked nothing";
  ASSERT_TRUE(Idle());
  EXPECT_EQ(asked.size(), 2u) << "the print dialog came after Cancel";
  EXPECT_TRUE(Pdf().empty());
  before = CPrintDialogHook::Pages().size();
  boxAnswers.push_back(IDOK);
  KeyAsKeyboard(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 3 && !Pdf().empty(); })) << "Ctrl+P printed nothing";
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(before, 0.5, "the analysis chart"));
  EXPECT_GT(CPrintDialogHook::Pages().back().width(), CPrintDialogHook::Pages().back().height());
  // The preview shows the same landscape page.
  before = CPrintDialogHook::Pages().size();
  boxAnswers.push_back(IDOK);
  PickFromMenu("系统", "打印预览");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 4; })) << "打印预览 showed no preview of the chart";
  EXPECT_EQ(asked[3], "preview");
  ASSERT_EQ(CPrintDialogHook::Pages().size(), before + 1);
  EXPECT_GT(CPrintDialogHook::Pages().back().width(), CPrintDialogHook::Pages().back().height());
}

// The grid's pages go across a landscape sheet, in the print and in its
// preview (both were portrait, the columns squeezed into half the width).
TEST_F(RoadPrintTest, TheGridPrintsAndPreviewsOnLandscapePages) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("系统", "打印预览");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 1; })) << "打印预览 showed no preview of the grid";
  EXPECT_EQ(asked[0], "preview");
  ASSERT_FALSE(CPrintDialogHook::Pages().empty());
  for (const QImage& page : CPrintDialogHook::Pages())
    EXPECT_GT(page.width(), page.height()) << "a portrait page in the preview";
  const std::size_t before = CPrintDialogHook::Pages().size();
  PickFromMenu("系统", "打印");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 2 && !Pdf().empty(); })) << "打印 printed nothing";
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(before, 0.01, "the grid"));
  for (std::size_t i = before; i < CPrintDialogHook::Pages().size(); ++i)
    EXPECT_GT(CPrintDialogHook::Pages()[i].width(), CPrintDialogHook::Pages()[i].height()) << "a portrait page printed";
  // The grid's print asks nothing about the background (the chart's does).
  EXPECT_TRUE(boxes.empty()) << boxes.back();
}

// 报表分析 had 打印 and 打印预览 enabled, and neither did anything.
class RoadPrintReportTest : public RoadPrintTest {
protected:
  CHisView* Reports() const { return dynamic_cast<CHisView*>(ActiveView()); }
};

TEST_F(RoadPrintReportTest, TheReportPrintsAndPreviewsItsPicture) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  OnNextDialog([](CDialog&) {});   // the download of the day bars runs by itself
  openWindowLimitMs = 3 * road::StepLimitMs();
  PickFromMenu("分析", "历史行情报表");
  ASSERT_TRUE(WaitFor([&] {
    CHisView* v = Reports();
    return v && v->History()->Filled() && !v->History()->Calculating() && v->History()->rowCount > 0;
  }, 3 * road::StepLimitMs())) << "no filled report; the active view is " << ActiveKind();
  openWindowLimitMs = 0;
  ASSERT_TRUE(Idle());
  const std::size_t boxesBefore = boxes.size();

  PickFromMenu("系统", "打印预览");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 1; })) << "打印预览 showed no preview of the report";
  EXPECT_EQ(asked[0], "preview");
  ASSERT_EQ(CPrintDialogHook::Pages().size(), 1u);
  EXPECT_GT(PrintInkShare(CPrintDialogHook::Pages()[0]), 0.3);

  KeyAsKeyboard(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 2 && !Pdf().empty(); })) << "Ctrl+P printed no report";
  EXPECT_EQ(asked[1], "print");
  ASSERT_NO_FATAL_FAILURE(ExpectPrinted(1, 0.3, "the report"));
  // The page holds the picture the view shows, its proportions kept.
  const QImage page = CPrintDialogHook::Pages()[1];
  const QImage shown = Reports()->Picture();
  ASSERT_FALSE(shown.isNull());
  const double scale = std::min((double)page.width() / shown.width(), (double)page.height() / shown.height());
  const int w = (int)(shown.width() * scale), h = (int)(shown.height() * scale);
  EXPECT_EQ(page.pixel(page.width() - 1, page.height() - 1) & 0xFFFFFF, 0xFFFFFFu) << "the picture was stretched";
  // The colour in the middle of the view is the one in the middle of its printed picture.
  EXPECT_EQ(page.pixel(w / 2, h / 2) & 0xFFFFFF, shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFF);
  EXPECT_EQ(boxes.size(), boxesBefore) << boxes.back();
}

// A page that has nothing to print (the top-function page, opened by its
// module's command) greys both items, and Ctrl+P asks nothing.
TEST_F(RoadPrintTest, APageThatCannotPrintGreysTheItems) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Then([this] { Frame()->RunFrameCommand(5324); });   // as the module asks for its page
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "TopFunc"; })) << "the page in front is " << ActiveKind();
  PickFromMenu("系统", "打印");
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(LastMenuEnabled("打印"));
  EXPECT_FALSE(LastMenuEnabled("打印预览"));
  KeyAsKeyboard(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(asked.empty()) << asked.front();
  EXPECT_TRUE(Pdf().empty());
  // Back on the grid, both are there again.
  PickFromMenu("报价", "上证Ａ股");
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid"; })) << "the page in front is " << ActiveKind();
  asked.clear();
  KeyAsKeyboard(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 1; })) << "Ctrl+P on the grid asked nothing";
}

}  // namespace
