// The data export dialog: the path of a folder, a name and a kind; the
// dialog proposes the last kind and folder, refuses an empty name, greys the
// picture where it is not allowed.
#include "controls/data_export_dlg.h"

#include <gtest/gtest.h>

#include "common/global_objects.h"
#include "platform/core/msgbox.h"

TEST(DataExportDlg, ThePathOfAFolderANameAndAKind) {
  struct Case {
    const char* folder;
    const char* name;
    int kind;
    const char* path;
  } cases[] = {
      {"/home/u/out", "浦发银行", 0, "/home/u/out/浦发银行.TXT"},
      {"/home/u/out/", "600000", 1, "/home/u/out/600000.XLS"},
      {"/tmp", "chart.bmp", 2, "/tmp/chart.bmp"},   // the extension typed is kept, in any case
      {"/tmp", "chart.bmp", 0, "/tmp/chart.bmp.TXT"},
      {"", "a", 7, "a.TXT"},                        // an unknown kind is text
      {"/tmp", "  ", 0, ""},                        // no name
      {"/tmp", "../x", 0, ""},                      // a name holds no folder
      {"/tmp", "..", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CDataExportDlg::ExportPath(c.folder, c.name, c.kind), c.path) << c.name;
}

TEST(DataExportDlg, OkGivesTheKindAndPathAndTheNextOneProposesThem) {
  CDataExportDlg::LastKind() = 0;
  CDataExportDlg::LastFolder() = "/tmp/exports";
  CDataExportDlg dlg;
  dlg.suggestedName = "浦发银行";
  std::string caption, folder, name;
  CModalDialogHook hook([&](CDialog& d) {
    auto& e = static_cast<CDataExportDlg&>(d);
    caption = e.GetWindowText();
    folder = e.FolderEdit().GetWindowText();
    name = e.NameEdit().GetWindowText();
    e.KindButton(0).SetCheck(BST_UNCHECKED);
    e.KindButton(2).SetCheck(BST_CHECKED);
    e.SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(caption, "数据导出");
  EXPECT_EQ(folder, "/tmp/exports");
  EXPECT_EQ(name, "浦发银行");
  EXPECT_EQ(dlg.kind, 2);
  EXPECT_EQ(dlg.path, "/tmp/exports/浦发银行.BMP");
  EXPECT_EQ(CDataExportDlg::LastKind(), 2);

  // The next export proposes the picture again, unless pictures are not allowed there.
  CDataExportDlg next;
  next.pictureAllowed = 0;
  int picture = -1, text = -1;
  bool pictureEnabled = true;
  CModalDialogHook again([&](CDialog& d) {
    auto& e = static_cast<CDataExportDlg&>(d);
    picture = e.KindButton(2).GetCheck();
    text = e.KindButton(0).GetCheck();
    pictureEnabled = e.KindButton(2).IsWindowEnabled();
    e.SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(next.DoModal(), IDCANCEL);
  EXPECT_EQ(picture, BST_UNCHECKED);
  EXPECT_EQ(text, BST_CHECKED);
  EXPECT_FALSE(pictureEnabled);
  EXPECT_TRUE(next.path.empty());
}

TEST(DataExportDlg, AnEmptyNameIsRefusedAndTheDialogStays) {
  std::vector<std::string> told;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
    told.push_back(text);
    return (int)IDOK;
  });
  CDataExportDlg dlg;
  int oks = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& e = static_cast<CDataExportDlg&>(d);
    e.NameEdit().SetWindowText("");
    e.SendMessage(WM_COMMAND, IDOK, 0);   // refused: the dialog stays
    ++oks;
    e.NameEdit().SetWindowText("list");
    e.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(oks, 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "请输入文件名称!");
  EXPECT_NE(dlg.path.find("list."), std::string::npos);
  SetMessageBoxBackend(nullptr);
}

// The first export of a run was proposed into the installation folder, and
// the folder chosen was forgotten at the next start. It starts in the export
// folder of the settings (g_PersonalPath, shown as a real path), and OK makes
// the chosen folder that folder.
TEST(DataExportDlg, TheFirstExportOfARunIsProposedInTheExportFolder) {
  const std::string keptPersonal = g_PersonalPath;
  CDataExportDlg::LastFolder().clear();
  CDataExportDlg::LastKind() = 0;
  g_PersonalPath = "/tmp/kv_user\\export\\";
  std::string folder;
  CModalDialogHook hook([&](CDialog& d) {
    auto& e = static_cast<CDataExportDlg&>(d);
    folder = e.FolderEdit().GetWindowText();
    e.FolderEdit().SetWindowText("/tmp/kv_chosen");
    e.SendMessage(WM_COMMAND, IDOK, 0);
  });
  CDataExportDlg dlg;
  dlg.suggestedName = "600000";
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(folder, "/tmp/kv_user/export/");
  EXPECT_EQ(dlg.path, "/tmp/kv_chosen/600000.TXT");
  EXPECT_EQ(g_PersonalPath, "/tmp/kv_chosen\\");
  g_PersonalPath = keptPersonal;
  CDataExportDlg::LastFolder().clear();
}
