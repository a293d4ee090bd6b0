// The road through the options sheet's colours: 工具/系统设置 opens on 配色,
// a scheme clicked in the list and OK recolour the quote grid at once, and
// the next start draws in the scheme chosen; a colour changed on a swatch
// becomes the user's own scheme 自定义 and is kept the same way.
#include <gtest/gtest.h>

#include <QListWidget>

#include <unistd.h>

#include <filesystem>

#include "common/state/look_settings.h"
#include "controls/data_export_dlg.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "grid/hqgrid_view.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/property_sheet.h"
#include "shell/color_page.h"
#include "shell/color_schemes.h"
#include "shell/ini_document.h"
#include "shell/user_settings.h"
#include "tests/support/road_fixture.h"

namespace {

class RoadOptionsTest : public road::RoadTest {
protected:
  void PrepareInstallation() override {
    if (!carriedSchemes.empty()) WriteFile("Z0002/scheme.dat", carriedSchemes);
    if (!carriedUserIni.empty()) WriteFile("Z0002/user.ini", carriedUserIni);
  }
  // 34 on the page in front: the export dialog; fn acts on it, then OK. The
  // folder it proposed is in *proposed.
  void ExportWith(std::function<void(CDataExportDlg&)> fn, std::string* proposed) {
    const std::size_t before = boxes.size();
    OnNextDialog([this, fn, proposed](CDialog& d) {
      auto* e = dynamic_cast<CDataExportDlg*>(&d);
      if (!e) return;
      *proposed = e->FolderEdit().GetText();
      fn(*e);
      Then([this, e] { ClickMiddle(e->GetDlgItem(IDOK)); });
    });
    Type("34");
    AwaitSpirit();
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return boxes.size() > before; })) << "the export said nothing";
    EXPECT_EQ("导出成功,是否打开此文件?", boxes[before]);
  }
  // Opens 系统设置, lets fn act on the colour page, then presses OK.
  void OnColourPage(std::function<void(CColorPage&)> fn) {
    const int seen = DialogsSeen();
    OnNextDialog([this, fn](CDialog& d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(&d);
      auto* page = sheet ? dynamic_cast<CColorPage*>(sheet->GetPage(0)) : nullptr;
      if (!page) return;
      fn(*page);
      Then([this, sheet] { ClickMiddle(sheet->GetDlgItem(IDOK)); });
    });
    PickFromMenu("工具", "系统设置");
    ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == seen + 1 && !OpenWindow<CPropertySheet>(); }))
        << "系统设置 did not open and close";
  }
  // Pixels of the grid's picture in the colour.
  int GridPixels(COLORREF c) {
    CHqgridView* grid = ActiveGrid();
    return grid ? CountColour(Grab(grid), c) : -1;
  }
  std::string UserIniLines() const override { return "HasPopTip=0\r\nNotifyDownLoad=0\r\n"; }
  static std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
  }
  std::string carriedSchemes, carriedUserIni;
};

TEST_F(RoadOptionsTest, AChosenSchemeRecoloursAtOnceAndIsKept) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  scheme_record white;
  GetDefaultColorScheme(0, &white);
  ASSERT_NE(white.colors[0], g_Colors[0]) << "the start is not on a dark scheme";
  const int whiteBefore = GridPixels(white.colors[0]);

  OnColourPage([this](CColorPage& page) {
    auto* list = qobject_cast<QListWidget*>(page.Schemes().GetWidget());
    ASSERT_NE(nullptr, list);
    ASSERT_EQ("绿白", list->item(1)->text().toStdString());
    Click(list->viewport(), list->visualItemRect(list->item(1)).center());
  });
  EXPECT_EQ(1, g_SchemeTable.current);
  EXPECT_EQ(white.colors[0], g_Colors[0]);
  // The grid's background is white now, over most of its picture.
  CHqgridView* grid = ActiveGrid();
  ASSERT_NE(nullptr, grid);
  const int area = grid->width() * grid->height();
  EXPECT_TRUE(WaitFor([&] { return GridPixels(white.colors[0]) > area / 3; }))
      << "white pixels " << GridPixels(white.colors[0]) << " of " << area << ", before " << whiteBefore;
  carriedSchemes = ReadFile("Z0002/scheme.dat");
  EXPECT_NE(std::string::npos, carriedSchemes.find("CurrentScheme=1")) << carriedSchemes;

  TearDown();
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  EXPECT_EQ(1, g_SchemeTable.current);
  EXPECT_EQ(white.colors[0], g_Colors[0]);
  EXPECT_TRUE(WaitFor([&] { return GridPixels(white.colors[0]) > area / 3; })) << "the next start is not white";
}

// 应用, lit by a scheme chosen, recolours at once with the sheet still open.
TEST_F(RoadOptionsTest, ApplyRecoloursWithTheSheetOpen) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  scheme_record sea;
  GetDefaultColorScheme(4, &sea);   // 海蓝
  COLORREF whileOpen = 0;
  bool applyLit = false;
  OnColourPage([&](CColorPage& page) {
    auto* list = qobject_cast<QListWidget*>(page.Schemes().GetWidget());
    ASSERT_NE(nullptr, list);
    Click(list->viewport(), list->visualItemRect(list->item(5)).center());
    CWnd* apply = page.GetSheet()->GetDlgItem(CPropertySheet::ID_APPLY_NOW);
    ASSERT_NE(nullptr, apply);
    Then([&applyLit, apply] { applyLit = apply->IsWindowEnabled(); });
    ClickMiddle(apply);
    Then([&whileOpen] { whileOpen = g_Colors[0]; });
  });
  EXPECT_TRUE(applyLit) << "应用 stayed grey after a scheme was chosen";
  EXPECT_EQ(sea.colors[0], whileOpen) << "应用 did not recolour";
  EXPECT_EQ(5, g_SchemeTable.current);
  EXPECT_NE(std::string::npos, ReadFile("Z0002/scheme.dat").find("CurrentScheme=5"));
}

TEST_F(RoadOptionsTest, AChangedColourIsTheUsersOwnScheme) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  constexpr COLORREF rise = 0x0000AAFF;   // orange
  CCommonDialogHook hook([](common_dialog_request& r) {
    if (r.kind != common_dialog_request::COLOR) return IDCANCEL;
    r.color = rise;
    return IDOK;
  });
  OnColourPage([this](CColorPage& page) { ClickMiddle(&page.Swatch(3)); });   // 上涨
  ASSERT_EQ(1u, hook.Requests().size()) << "the swatch asked for no colour";
  EXPECT_EQ(0, g_SchemeTable.current);
  EXPECT_EQ(rise, g_Colors[3]);
  EXPECT_EQ(rise, g_ColorsExt[5]);   // the quote lists' rise with the charts
  EXPECT_TRUE(WaitFor([&] { return GridPixels(rise) > 0; })) << "no rise figure drawn in the new colour";
  CIniDocument ini;
  ASSERT_TRUE(ini.Load(root + "Z0002/scheme.dat"));
  EXPECT_EQ(0, ini.GetInt("Color", "CurrentScheme", -1));
  scheme_record own{};
  ASSERT_TRUE(DecodeProfileStruct(ini.GetString("Color", "Scheme0", ""), &own, sizeof own));
  EXPECT_EQ(rise, own.colors[3]);
  EXPECT_EQ(rise, own.colors[26]);
  EXPECT_EQ(g_SchemeTable.schemes[2].colors[0], own.colors[0]) << "the rest is not 红黑's";
}

// The chart's 数据导出 proposed the installation folder at every start and
// forgot the folder the user chose. The first export proposes the export
// folder of the user's folder; the folder chosen is proposed again after a
// restart.
TEST_F(RoadOptionsTest, TheExportFolderChosenIsProposedAfterARestart) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  CDataExportDlg::LastFolder().clear();
  OpenPageOf("000002");
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002" && AnalysisChartDrawn(); })) << "no chart of 000002";
  // A folder of the user's beside the installation, which goes with the test.
  const std::string mine = (std::filesystem::temp_directory_path() / ("kv_road_export_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(mine);
  std::string proposed;
  ExportWith(
      [&mine](CDataExportDlg& e) {
        for (int k = 0; k < 3; ++k) e.KindButton(k).SetCheck(k == 0 ? BST_CHECKED : BST_UNCHECKED);
        e.FolderEdit().SetText(mine);
        e.NameEdit().SetText("wanke");
      },
      &proposed);
  EXPECT_EQ(root + "Z0002/export/", proposed);
  const std::string text = GbkToUtf8(ReadFileBytes(mine + "/wanke.TXT"));
  EXPECT_NE(std::string::npos, text.find("万科A (000002)")) << text.substr(0, 80);

  // The exit's write of the settings keeps the folder; the next start proposes it.
  Then([] { WriteUserSettings(); });
  ASSERT_TRUE(WaitFor([&] { return ReadFile("Z0002/user.ini").find("PersonalPath=" + mine) != std::string::npos; }))
      << ReadFile("Z0002/user.ini");
  carriedUserIni = ReadFile("Z0002/user.ini");
  boxes.clear();   // the export's question, answered
  TearDown();
  CDataExportDlg::LastFolder().clear();
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  OpenPageOf("000002");
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000002" && AnalysisChartDrawn(); }));
  ExportWith([](CDataExportDlg& e) { e.NameEdit().SetText("again"); }, &proposed);
  EXPECT_EQ(mine + "/", proposed);
  EXPECT_FALSE(ReadFileBytes(mine + "/again.TXT").empty());
  std::filesystem::remove_all(mine);
}

// 行情表使用大字体 on 其他选项: the grid draws its rows in the large font as
// soon as the sheet closes, and the next start keeps it.
TEST_F(RoadOptionsTest, TheGridsLargeFontTakesEffectAtOnceAndIsKept) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  CHqgridView* grid = ActiveGrid();
  ASSERT_TRUE(grid && grid->Grid());
  ASSERT_EQ(0, g_BigFontGrid);
  grid->Grid()->SetPaintState(2);
  ASSERT_TRUE(WaitFor([&] { return !Grab(grid).isNull(); }));
  const int rowsBefore = grid->Grid()->rowHeight;
  const int seen = DialogsSeen();
  OnNextDialog([this](CDialog& d) {
    CPropertyPage* other = ShowSheetPage(dynamic_cast<CPropertySheet*>(&d), "其他选项");
    if (!other) return;
    Click(other->GetDlgItem(1007), QPoint(8, 10));   // the box of 行情表使用大字体
    Then([this, &d] { ClickMiddle(d.GetDlgItem(IDOK)); });
  });
  PickFromMenu("工具", "系统设置");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == seen + 1 && !OpenWindow<CPropertySheet>(); }));
  EXPECT_EQ(1, g_BigFontGrid);
  EXPECT_TRUE(WaitFor([&] {
    Grab(grid);
    return grid->Grid()->rowHeight > rowsBefore;
  })) << "rows of " << grid->Grid()->rowHeight << " pixels, " << rowsBefore << " before";
  const int bigRows = grid->Grid()->rowHeight;

  Then([] { WriteUserSettings(); });   // as the exit writes the settings
  ASSERT_TRUE(WaitFor([&] { return ReadFile("Z0002/user.ini").find("BigFontGrid=1") != std::string::npos; }));
  carriedUserIni = ReadFile("Z0002/user.ini");
  TearDown();
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  EXPECT_EQ(1, g_BigFontGrid);
  CHqgridView* again = ActiveGrid();
  ASSERT_TRUE(again && again->Grid());
  EXPECT_TRUE(WaitFor([&] {
    Grab(again);
    return again->Grid()->rowHeight == bigRows;
  })) << "rows of " << again->Grid()->rowHeight << " pixels after the restart";
}

// A scheme.dat that could not be read at the start: the start says so, a
// scheme chosen in 配色 colours this run, and the file is left as it was (the
// user is told the choice is not kept) instead of being replaced by the
// built-in schemes.
class RoadOptionsUnreadableTest : public RoadOptionsTest {
protected:
  void PrepareInstallation() override { std::filesystem::create_directories(root + "Z0002/scheme.dat"); }
  bool StartMessageExpected(const std::string& text) const override {
    return text.find("scheme.dat") != std::string::npos;
  }
};

TEST_F(RoadOptionsUnreadableTest, AnUnreadableSchemeFileIsNeverReplaced) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_EQ(1u, startMessages.size()) << "the start did not say it could not read scheme.dat";
  EXPECT_NE(std::string::npos, startMessages[0].find("无法读取")) << startMessages[0];
  const std::size_t before = boxes.size();
  OnColourPage([this](CColorPage& page) {
    auto* list = qobject_cast<QListWidget*>(page.Schemes().GetWidget());
    ASSERT_NE(nullptr, list);
    Click(list->viewport(), list->visualItemRect(list->item(1)).center());
  });
  scheme_record white;
  GetDefaultColorScheme(0, &white);
  EXPECT_EQ(white.colors[0], g_Colors[0]) << "the choice does not hold for the run";
  ASSERT_EQ(before + 1, boxes.size()) << "OK said nothing of the file it did not write";
  EXPECT_NE(std::string::npos, boxes[before].find("scheme.dat")) << boxes[before];
  EXPECT_TRUE(std::filesystem::is_directory(root + "Z0002/scheme.dat"));
}

}  // namespace
