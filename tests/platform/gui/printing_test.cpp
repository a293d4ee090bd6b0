// Printing a small page to a PDF file, the preview drawing its pages when
// the hook prints from it, and the print dialog cancelled.
#include "platform/gui/printing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Prints through CPrintJob and PrintPreview with no printer and no user, and checks the files and
// pages that result. A job runs in a fixed order: start, then StartPage, drawing and EndPage for
// each page, then EndDoc, after which the file can be opened. Where a dialog would appear, a
// CPrintDialogHook in scope answers for it, and it can direct an accepted print into a PDF file.
TEST(Printing, SmallPageToAPdfFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::string path = QDir(dir.path()).filePath("报表.pdf").toStdString();
  CPrintJob job;
  ASSERT_TRUE(job.StartPdf(path, "报表", false, 72));
  SIZE s = job.GetPageSize();
  EXPECT_GT(s.cx, 400);   // an A4 or Letter page at 72 dpi
  EXPECT_GT(s.cy, s.cx);
  for (int page = 0; page < 2; ++page) {
    CDC* dc = job.StartPage();
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(20, 20, 100, 40, RGB(255, 0, 0));
    dc->TextOut(20, 80, "上证指数");
    ASSERT_TRUE(job.EndPage());
  }
  EXPECT_EQ(job.GetPageCount(), 2);
  ASSERT_TRUE(job.EndDoc());
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray head = f.read(5);
  EXPECT_EQ(head, QByteArray("%PDF-"));
  EXPECT_GT(f.size(), 500);
  // A finished job refuses both calls: EndDoc returns false and StartPage gives a null device
  // context.
  EXPECT_FALSE(job.EndDoc());   // nothing open any more
  EXPECT_EQ(job.StartPage(), nullptr);
}

TEST(Printing, PreviewAndPrintDialogThroughTheHook) {
  int drawn = 0;
  auto draw = [&](CDC* dc, int page, SIZE size) {
    EXPECT_GT(size.cx, 0);
    dc->FillSolidRect(0, 0, 10, 10, RGB(0, 0, 0));
    // Pages count from 0, so adding page + 1 gives 1 + 2 + 3 = 6 when each of the three is drawn
    // once.
    drawn += page + 1;
  };
  EXPECT_EQ(PrintPreview(nullptr, "doc", 3, draw), IDCANCEL);   // offscreen without a hook
  EXPECT_EQ(drawn, 0);
  {
    // The answer depends on the kind of dialog: the preview is accepted and the print dialog is
    // cancelled, so StartWithDialog fails below.
    CPrintDialogHook hook([](const std::string& kind) { return kind == "preview" ? IDOK : IDCANCEL; });
    EXPECT_EQ(PrintPreview(nullptr, "doc", 3, draw), IDOK);
    EXPECT_EQ(drawn, 1 + 2 + 3);
    CPrintJob job;
    EXPECT_FALSE(job.StartWithDialog(nullptr, "doc"));
  }
}

TEST(Printing, TheHookSendsAnAcceptedPrintIntoItsPdfFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = QDir(dir.path()).filePath("page.pdf").toStdString();
  {
    CPrintDialogHook hook([](const std::string&) { return IDOK; }, path);
    CPrintJob job;
    ASSERT_TRUE(job.StartWithDialog(nullptr, "doc", 72));
    CDC* dc = job.StartPage();
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(0, 0, 50, 50, RGB(0, 0, 255));
    // The page is still open here; EndDoc completes it, and it is counted in Pages.
    ASSERT_TRUE(job.EndDoc());
    ASSERT_EQ(CPrintDialogHook::Pages().size(), 1u);
    EXPECT_EQ(CPrintDialogHook::Pages()[0].pixel(10, 10) & 0xFFFFFF, 0x0000FFu);   // as drawn
    // The point (60, 60) lies outside the 50 by 50 rectangle.
    EXPECT_EQ(CPrintDialogHook::Pages()[0].pixel(60, 60) & 0xFFFFFF, 0xFFFFFFu);   // the white page
  }
  // The pages are dropped when the hook goes out of scope, so they had to be checked inside the
  // block. The file remains.
  EXPECT_TRUE(CPrintDialogHook::Pages().empty());
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(5), QByteArray("%PDF-"));
}

}  // namespace
