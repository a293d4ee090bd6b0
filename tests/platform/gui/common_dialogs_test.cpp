// Common dialogs answered by the hook: file names with filters and the
// default extension, folders, colours and fonts; without a hook offscreen
// they are cancelled.
#include "platform/gui/common_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CommonDialogs, FiltersBecomeQtNameFilters) {
  // The string alternates labels and pattern lists, split by bars and closed by two. The patterns
  // written in the label give way to the real list, with its semicolons turned into spaces.
  auto f = ConvertFileFilter("文本文件(*.txt)|*.txt|Excel文件(*.xls)|*.xls;*.xlsx|所有文件(*.*)|*.*||");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0], "文本文件 (*.txt)");
  EXPECT_EQ(f[1], "Excel文件 (*.xls *.xlsx)");
  EXPECT_EQ(f[2], "所有文件 (*.*)");
  EXPECT_TRUE(ConvertFileFilter("").empty());
  // A label without a pattern list makes no filter.
  EXPECT_TRUE(ConvertFileFilter("odd").empty());
}

TEST(CommonDialogs, SaveDialogAnsweredByTheHook) {
  CCommonDialogHook hook([](common_dialog_request& r) {
    EXPECT_EQ(r.kind, common_dialog_request::SAVE);
    EXPECT_EQ(r.initialName, "export.txt");
    // Answers as the user would, with a name that has no extension, so the dialog has to supply
    // one.
    r.path = "/tmp/kv/行情";
    r.filterIndex = 2;
    return IDOK;
  });
  CFileDialog dlg(FALSE, "txt", "export.txt", OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||");
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.GetPathName(), "/tmp/kv/行情.txt");   // the default extension added
  EXPECT_EQ(dlg.GetFileName(), "行情.txt");
  EXPECT_EQ(dlg.GetFileTitle(), "行情");
  EXPECT_EQ(dlg.GetFileExt(), "txt");
  EXPECT_EQ(dlg.GetFolderPath(), "/tmp/kv");
  EXPECT_EQ(dlg.GetFilterIndex(), 2);
  ASSERT_EQ(hook.Requests().size(), 1u);
  EXPECT_EQ(hook.Requests()[0].filter, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||");
}

TEST(CommonDialogs, FolderColourFontAndCancel) {
  {
    CCommonDialogHook hook([](common_dialog_request& r) {
      switch (r.kind) {
        case common_dialog_request::FOLDER: r.path = "/data/vipdoc"; return IDOK;
        case common_dialog_request::COLOR:
          EXPECT_EQ(r.color, RGB(1, 2, 3));
          // The request works both ways: it brings the dialog's starting value and takes the
          // answer back.
          r.color = RGB(255, 0, 0);
          return IDOK;
        case common_dialog_request::FONT:
          EXPECT_STREQ(r.font.lfFaceName, "宋体");
          std::strcpy(r.font.lfFaceName, "黑体");
          r.font.lfHeight = -16;
          r.font.lfWeight = 700;
          return IDOK;
        // The open dialog at the end of the block lands here and comes back cancelled.
        default: return IDCANCEL;
      }
    });
    EXPECT_EQ(BrowseForFolder(nullptr, "选择目录"), "/data/vipdoc");
    CColorDialog c(RGB(1, 2, 3));
    ASSERT_EQ(c.DoModal(), IDOK);
    EXPECT_EQ(c.GetColor(), RGB(255, 0, 0));
    LOGFONT lf;
    std::strcpy(lf.lfFaceName, "宋体");
    CFontDialog f(&lf);
    ASSERT_EQ(f.DoModal(), IDOK);
    EXPECT_EQ(f.GetFaceName(), "黑体");
    // Tenths of a point: 16 pixels at 96 dpi are 16 x 72 / 96 = 12 points, hence 120.
    EXPECT_EQ(f.GetSize(), 120);
    EXPECT_TRUE(f.IsBold());
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
  }
  // The hook went with the block above, so nobody answers from here on.
  CColorDialog c(RGB(1, 2, 3));
  EXPECT_EQ(c.DoModal(), IDCANCEL);   // offscreen, no hook
  EXPECT_EQ(BrowseForFolder(nullptr, "x"), "");
}

}  // namespace
