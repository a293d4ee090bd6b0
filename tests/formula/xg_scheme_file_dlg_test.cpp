// The scheme file chooser: the files of one kind, OK and a double click take
// the selected one, nothing without a selection, deleting selects the line
// before.
#include "formula/xg_scheme_file_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/globals.h"
#include "formula/condition_scheme.h"
#include "platform/core/path.h"

namespace {

// Runs the scheme file chooser modally against a scratch directory that SetUp fills with five
// small files and one folder, and that TearDown removes. Each test sets the kind first, then
// drives the open dialog from a hook through the command messages its buttons and list would send.
// DoModal returns once the hook has closed the dialog, so the result and the chosen name are
// checked after it.
class SchemeDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files. The
    // trailing slash matters because file names are appended directly.
    g_PrivatePath = "/tmp/kvschemedlg_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(g_PrivatePath);
    for (const char* n : {"a.cos", "b.cos", "c.cos", "x.czs", "y.cus"}) std::ofstream(g_PrivatePath + n) << "x";
    // A directory whose name ends like a scheme file: a filter on the extension alone would list
    // it.
    std::filesystem::create_directories(g_PrivatePath + "folder.cos");
  }
  void TearDown() override {
    // With an error code, a failed removal is ignored instead of throwing out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(g_PrivatePath, ec);
    g_PrivatePath.clear();
  }
  static std::vector<std::string> Lines(CXgSchemeFileDlg& d) {
    std::vector<std::string> v;
    for (int i = 0; i < d.List().GetCount(); ++i) v.push_back(d.List().GetText(i));
    return v;
  }
};

TEST_F(SchemeDlgTest, ListsTheKindAndTakesTheSelection) {
  CXgSchemeFileDlg dlg;
  dlg.SetKind(XG_SCHEME_COS);
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CXgSchemeFileDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), "选择选股方案文件");
    EXPECT_EQ(Lines(s), (std::vector<std::string>{"a.cos", "b.cos", "c.cos"}));   // no folder, no other kind
    EXPECT_EQ(s.List().GetCurSel(), 0);
    s.List().SetCurSel(2);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.FileName(), "c.cos");
}

TEST_F(SchemeDlgTest, DoubleClickAndNothingWithoutASelection) {
  CXgSchemeFileDlg dlg;
  dlg.SetKind(XG_SCHEME_CZS);
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CXgSchemeFileDlg&>(d);
    EXPECT_EQ(Lines(s), std::vector<std::string>{"x.czs"});
    // An index of -1 clears the list's selection.
    s.List().SetCurSel(-1);
    d.SendMessage(WM_COMMAND, IDOK, 0);   // stays open
    EXPECT_TRUE(s.FileName().empty());
    s.List().SetCurSel(0);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CXgSchemeFileDlg::IDC_LIST, LBN_DBLCLK), 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.FileName(), "x.czs");
}

TEST_F(SchemeDlgTest, DeleteRemovesTheFileAtOnceAndSelectsTheLineBefore) {
  CXgSchemeFileDlg dlg;
  dlg.SetKind(XG_SCHEME_COS);
  CModalDialogHook hook([&](CDialog& d) {
    auto& s = static_cast<CXgSchemeFileDlg&>(d);
    s.List().SetCurSel(2);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CXgSchemeFileDlg::IDC_DELETE, BN_CLICKED), 0);
    EXPECT_FALSE(std::filesystem::exists(g_PrivatePath + "c.cos"));
    EXPECT_EQ(Lines(s), (std::vector<std::string>{"a.cos", "b.cos"}));
    EXPECT_EQ(s.List().GetCurSel(), 1);
    // The first deletion went from index 2 to 1; this one goes from 1 to 0.
    s.List().SetCurSel(1);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CXgSchemeFileDlg::IDC_DELETE, BN_CLICKED), 0);
    EXPECT_EQ(Lines(s), std::vector<std::string>{"a.cos"});
    EXPECT_EQ(s.List().GetCurSel(), 0);   // the second line deleted: the first selected
    // Cancelling does not bring the deleted files back.
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(std::filesystem::exists(g_PrivatePath + "a.cos"));
  EXPECT_TRUE(std::filesystem::exists(g_PrivatePath + "x.czs"));
}

}  // namespace
