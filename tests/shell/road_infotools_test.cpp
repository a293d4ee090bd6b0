// The trader's tools around the information: the help of the help menu, the
// options sheet's choices from one start to the next, and what the exports
// write.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/data_export_dlg.h"
#include "data/block_list.h"
#include "data/stock_table.h"
#include "grid/his_view.h"
#include "grid/report_hot_sector.h"
#include "controls/frame_bars.h"
#include "controls/menu_tree_page.h"
#include "controls/tab_control_bar.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "platform/gui/printing.h"
#include "platform/gui/property_sheet.h"
#include "shell/frame_commands.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "shell/user_settings.h"
#include "tests/support/road_fixture.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/zhsort_unit.h"

namespace {

using road::RoadTest;

std::vector<std::vector<std::string>> g_infotoolsStarted;
std::vector<int> g_infotoolsStates;
int RecordInfotoolsState(int state) {
  g_infotoolsStates.push_back(state);
  return 1;
}
long RecordInfotoolsStart(const std::vector<std::string>& argv, const std::string&) {
  g_infotoolsStarted.push_back(argv);
  return 4242;
}

class RoadInfotoolsTest : public RoadTest {
protected:
  void SetUp() override {
    g_infotoolsStarted.clear();
    SetProcessLauncher(&RecordInfotoolsStart);
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    SetProcessLauncher(nullptr);
    g_infotoolsStarted.clear();
  }
  void TuneSimulator(SimOptions& o) override {
    if (clockMinute >= 0) o.clockMinute = clockMinute;
    if (perExchange > 0) o.szCount = o.shCount = perExchange;
  }
  std::string UserIniLines() const override { return "bTreeShow=1\r\n"; }
  void PrepareInstallation() override {
    if (!carriedUserIni.empty()) WriteFile("Z0002/user.ini", carriedUserIni);
    if (withHelpFile) WriteFile("kivw.chm", "ITSF");
  }
  bool Opened(const std::string& fileEnd) const {
    for (const auto& argv : g_infotoolsStarted)
      if (argv.size() == 2 && argv[0] == "xdg-open" && argv[1].size() >= fileEnd.size() &&
          argv[1].compare(argv[1].size() - fileEnd.size(), fileEnd.size(), fileEnd) == 0)
        return true;
    return false;
  }
  std::string carriedUserIni;
  bool withHelpFile = false;
  int clockMinute = -1;   // the simulator's clock (minutes), -1 the fixture's
  int perExchange = 0;    // securities of each exchange, 0 the fixture's
};

// 帮助说明书 with no help file in the installation did nothing at all: the
// desktop was asked to open a file that is not there. Now the user is told
// which file is missing; with the file there it is opened.
TEST_F(RoadInfotoolsTest, TheHelpManualOpensItsFileOrSaysItIsMissing) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  PickFromMenu("帮助", "帮助说明书");
  ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); })) << "帮助说明书 said nothing";
  EXPECT_NE(std::string::npos, boxes.back().find("kivw.chm")) << boxes.back();
  EXPECT_FALSE(Opened("kivw.chm"));

  TearDown();
  boxes.clear();
  withHelpFile = true;
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  PickFromMenu("帮助", "帮助说明书");
  ASSERT_TRUE(WaitFor([&] { return Opened("kivw.chm"); })) << "the help file was not opened";
  EXPECT_TRUE(boxes.empty()) << boxes.back();
}

// 系统设置's 大字状态栏 was applied at once but gone at the next start: the
// choice was never written to user.ini. Now it is stored on OK and the
// terminal starts with the large status line again.
TEST_F(RoadInfotoolsTest, TheBigStatusLineIsKeptAfterARestart) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  ASSERT_EQ(0, g_UserSettings.BigStatusBar);
  const int before = Frame()->StatusBar().height();
  ASSERT_TRUE(TickBigStatusLineInOptions());
  ASSERT_EQ(1, g_UserSettings.BigStatusBar);
  carriedUserIni = ReadFile("Z0002/user.ini");
  EXPECT_NE(std::string::npos, carriedUserIni.find("BigStatusBar=1")) << carriedUserIni;

  TearDown();
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  EXPECT_EQ(1, g_UserSettings.BigStatusBar);
  EXPECT_TRUE(WaitFor([&] { return Frame()->StatusBar().height() == before + 3; }))
      << "the status line is " << Frame()->StatusBar().height() << " pixels high, was " << before;
  // Turned off again, it stays off.
  const int seen = DialogsSeen();
  OnNextDialog([&](CDialog& d) {
    auto* options = dynamic_cast<CPropertySheet*>(&d);
    CPropertyPage* other = ShowSheetPage(options, "其他选项");
    if (!other) return;
    Click(other->GetDlgItem(1004), QPoint(8, 10));
    Then([this, options] { ClickMiddle(options->GetDlgItem(IDOK)); });
  });
  PickFromMenu("工具", "系统设置");
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == seen + 1 && !OpenWindow<CPropertySheet>(); }));
  EXPECT_EQ(0, g_UserSettings.BigStatusBar);
  EXPECT_NE(std::string::npos, ReadFile("Z0002/user.ini").find("BigStatusBar=0"));
}

// 数据导出 of the quote grid as a spreadsheet (.XLS) wrote the codes bare, so
// a spreadsheet read 000001 as the number 1. Now each code goes as ="000001"
// while the figures stay numbers; the text kind writes the codes bare.
TEST_F(RoadInfotoolsTest, TheGridsSpreadsheetExportKeepsTheCodesWhole) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  const std::vector<std::string> list = ActiveList();
  struct export_case {
    int kind;
    const char* name;
    const char* file;
    bool quoted;
  };
  const export_case cases[] = {{1, "sheet", "sheet.XLS", true}, {0, "plain", "plain.TXT", false}};
  for (const export_case& c : cases) {
    const std::size_t before = boxes.size();
    OnNextDialog([&](CDialog& d) {
      auto* e = dynamic_cast<CDataExportDlg*>(&d);
      if (!e) return;
      for (int k = 0; k < 3; ++k) e->KindButton(k).SetCheck(k == c.kind ? BST_CHECKED : BST_UNCHECKED);
      e->FolderEdit().SetText(root.substr(0, root.size() - 1));
      e->NameEdit().SetText(c.name);
      Then([this, e] { ClickMiddle(e->GetDlgItem(IDOK)); });
    });
    Type("34");
    AwaitSpirit();
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return boxes.size() > before; })) << c.file << ": the export said nothing";
    EXPECT_EQ("导出成功,是否打开此文件?", boxes[before]);
    const std::string text = GbkToUtf8(ReadFile(c.file));
    ASSERT_FALSE(text.empty()) << c.file << " was not written";
    // The header, then one line per security of the list.
    EXPECT_EQ(list.size() + 1, (std::size_t)std::count(text.begin(), text.end(), '\n')) << c.file;
    const std::size_t line = text.find("\r\n");
    ASSERT_NE(std::string::npos, line);
    const std::string first = text.substr(line + 2, text.find("\r\n", line + 2) - line - 2);
    const std::string code = c.quoted ? "=\"" + list[0] + "\"" : list[0];
    EXPECT_NE(std::string::npos, ("\t" + first + "\t").find("\t" + code + "\t")) << c.file << ": " << first;
    // No figure of the row is quoted.
    EXPECT_EQ(c.quoted ? 1 : 0, (int)std::count(first.begin(), first.end(), '=')) << c.file << ": " << first;
  }
}

// 17 (投资日记) typed on a chart page opened an empty custom layout page in
// place of the chart: the command went out as a layout number. Now the chart
// stays in front and the auxiliary pane with the diary opens beside it.
TEST_F(RoadInfotoolsTest, SeventeenOnAChartOpensTheDiaryBesideTheChart) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  OpenPageOf("600000");
  ASSERT_EQ("Com", ActiveKind());
  ASSERT_FALSE(Frame()->AuxPane().IsWindowVisible());
  Type("17");
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Frame()->AuxPane().IsWindowVisible(); })) << "no pane opened; in front: " << ActiveKind();
  ASSERT_TRUE(Idle());
  EXPECT_EQ("Com", ActiveKind());
  EXPECT_EQ("600000", ActiveCode());
  EXPECT_TRUE(boxes.empty()) << boxes.back();
}

// The hot-sector report's figures of a sector agree with the quotes of its
// members: the average change, the rising members and the members counted.
TEST_F(RoadInfotoolsTest, TheHotSectorsFiguresAgreeWithTheQuotesOfTheirMembers) {
  TearDown();
  clockMinute = 15 * 60 + 30;
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  PickFromMenu("分析", "热门板块分析");
  ASSERT_TRUE(WaitFor([&] {
    auto* v = dynamic_cast<CHisView*>(ActiveView());
    return v && v->Mode() == 0 && v->HotSector()->BuildCount() > 0 && !v->HotSector()->Calculating();
  }));
  CHotSectorReport* hot = dynamic_cast<CHisView*>(ActiveView())->HotSector();
  ASSERT_TRUE(Idle());
  int checked = 0;
  for (int row = 0; row < hot->rowCount && checked < 8; ++row) {
    const hot_sector_result* r = hot->ResultOfRow(row);
    ASSERT_NE(nullptr, r);
    if (r->r[8] == kReportNoValue) continue;
    ++checked;
    const int id = hot->SectorIdOfRow(row);
    std::vector<std::int16_t> members(6000);
    const int n = GetStockList(id, -1, members.data());
    int priced = 0, rising = 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      security_record* s = g_StockTable->GetStockByIndex(members[(std::size_t)i]);
      quote_record q{};
      if (!s) continue;
      g_StockTable->GetQuote(s, &q);
      if (q.last < 0.0001f || q.prev_close < 0.0001f) continue;
      ++priced;
      const double c = std::min((q.last - q.prev_close) / q.prev_close, 0.101f);
      sum += c;
      if (c > 0.0001) ++rising;
    }
    EXPECT_EQ(n, (int)r->r[8]) << "row " << row << " sector " << id;
    EXPECT_EQ(n, priced) << "row " << row << " sector " << id << ": members without a quote";
    EXPECT_EQ(rising, (int)r->r[9]) << "row " << row << " sector " << id;
    if (priced) EXPECT_NEAR(sum / priced * 100, r->r[0], 0.01) << "row " << row << " sector " << id;
  }
  EXPECT_EQ(8, checked);
}

// The information tree of the function-tree pane showed every item of the
// information menu alike, also those the menu greys (外挂资讯 with no outside
// program): a double click on one did nothing. Such an item is grey in the
// tree now, and the others run.
TEST_F(RoadInfotoolsTest, TheInformationTreeGreysWhatTheMenuGreys) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  CTabControlBar& pane = Frame()->TreePane();
  const int tab = pane.TabOfKind(4);
  ASSERT_GE(tab, 0);
  pane.SetActiveTab(tab);
  auto* tree = dynamic_cast<CMenuTreePage*>(pane.GetPage(tab));
  ASSERT_NE(nullptr, tree);
  ASSERT_TRUE(WaitFor([&] { return tree->isVisible() && tree->GetRowCount() > 3; }));
  int greyed = -1, daily = -1;
  for (int r = 0; r < tree->GetRowCount(); ++r) {
    if (tree->GetRowText(r) == "外挂资讯") greyed = r;
    if (tree->GetRowText(r) == "每日一帖") daily = r;
  }
  ASSERT_GE(greyed, 0);
  ASSERT_GE(daily, 0);
  int enabled = 1;
  QueryFrameCommandState(*Frame(), tree->GetRowCommand(greyed), &enabled, nullptr);
  ASSERT_EQ(0, enabled) << "外挂资讯 is offered in the menu";
  EXPECT_FALSE(tree->IsRowEnabled(greyed));
  EXPECT_TRUE(tree->IsRowEnabled(daily));
  // As drawn: the grey item's text has no black, the other's has.
  const QImage img = Grab(tree).convertToFormat(QImage::Format_RGB32);
  auto darkest = [&](int row) {
    int d = 255;
    const int top = (row - tree->GetFirstRow()) * CMenuTreePage::kRowHeight;
    for (int y = std::max(0, top); y < top + CMenuTreePage::kRowHeight && y < img.height(); ++y)
      for (int x = 16; x < img.width() - 20; ++x) d = std::min(d, qGray(img.pixel(x, y)));
    return d;
  };
  EXPECT_GE(darkest(greyed), 0x70);
  EXPECT_LT(darkest(daily), 0x30);
  // A double click on the grey item does nothing; on 每日一帖 its dialog opens.
  const int top = (greyed - tree->GetFirstRow()) * CMenuTreePage::kRowHeight;
  DoubleClick(tree, QPoint(40, top + CMenuTreePage::kRowHeight / 2));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(0, DialogsSeen());
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  std::string title;
  OnNextDialog([&](CDialog& d) {
    title = d.windowTitle().toStdString();
    Key(Qt::Key_Escape);
  });
  const int dtop = (daily - tree->GetFirstRow()) * CMenuTreePage::kRowHeight;
  DoubleClick(tree, QPoint(40, dtop + CMenuTreePage::kRowHeight / 2));
  EXPECT_TRUE(WaitFor([&] { return DialogsSeen() == 1 && !QApplication::activeModalWidget(); }))
      << "每日一帖 opened nothing";
  EXPECT_EQ("每日一帖", title);
}

// The comprehensive ranking's rises and falls are the changes the grid shows
// for the same prices: a change of exactly half a hundredth (3.20 to 3.38,
// 5.625%) read 5.62 in the ranking and 5.63 in the grid.
TEST_F(RoadInfotoolsTest, TheRankingsChangesAreTheGridsChanges) {
  // The day of the demo's market, where one such change falls in the lists.
  TearDown();
  clockMinute = 10 * 60 + 30;
  perExchange = 400;
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  Type("81");
  AwaitSpirit();
  Key(Qt::Key_Return);
  auto ranking = [] {
    CCompRankDlg* w = OpenWindow<CCompRankDlg>();
    return w ? w->Unit() : nullptr;
  };
  ASSERT_TRUE(WaitFor([&] { return ranking() && ranking()->serverLists[0].count > 5 && ranking()->serverLists[1].count > 5; }));
  CZhsortUnit* u = ranking();
  auto text = [](float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return std::string(b);
  };
  int compared = 0;
  for (int kind = 0; kind < 2; ++kind)
    for (int i = 0; i < u->serverLists[kind].count; ++i) {
      const rank_list_record& l = u->serverLists[kind];
      security_record* s = g_StockTable->FindStock(l.code[i], l.market[i]);
      ASSERT_NE(nullptr, s) << l.code[i];
      const float prev = g_StockTable->GetPrevClose(s);
      if (prev <= 0.0001f || l.price[i] <= 0.0001f) continue;
      const float grid = (l.price[i] - prev) / prev * 100;   // as the grid's 涨幅% column
      EXPECT_EQ(text(grid), text(l.value[i])) << l.code[i] << " at " << l.price[i] << " from " << prev;
      ++compared;
    }
  EXPECT_GT(compared, 10);
}

// The pages could be printed, but no menu and no key asked for it. 系统 now
// has 打印 (Ctrl+P) and 打印预览 for the page in front: the quote grid and a
// chart page show the print dialog and the preview of what they show.
TEST_F(RoadInfotoolsTest, ThePageInFrontPrintsFromTheSystemMenu) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  std::vector<std::string> asked;
  CPrintDialogHook hook([&](const std::string& kind) {
    asked.push_back(kind);
    return kind == "preview" ? (int)IDOK : (int)IDCANCEL;   // the preview draws every page once
  });
  PickFromMenu("系统", "打印预览");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 1; })) << "打印预览 showed no preview of the grid";
  EXPECT_EQ("preview", asked[0]);
  PickFromMenu("系统", "打印");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 2; })) << "打印 showed no print dialog";
  EXPECT_EQ("print", asked[1]);
  KeyAsKeyboard(Qt::Key_P, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 3; })) << "Ctrl+P showed no print dialog";
  EXPECT_EQ("print", asked[2]);
  EXPECT_TRUE(boxes.empty()) << boxes.back();
  // The chart page on its dark background asks first; printed anyway.
  OpenPageOf("600000");
  boxAnswers.push_back(IDOK);
  PickFromMenu("系统", "打印预览");
  ASSERT_TRUE(WaitFor([&] { return asked.size() == 4; })) << "打印预览 showed no preview of the chart page";
  EXPECT_EQ("Com", ActiveKind());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_NE(std::string::npos, boxes[0].find("背景太暗"));
}

// The caption's minimise button minimised the window as the desktop does,
// past the frame's own minimise: 系统设置's 最小化到系统托盘 never applied to
// it and the trading module was not told. Now it runs the frame's minimise
// (to the notification area when chosen and the desktop has one), and the
// restore tells the trading module too.
TEST_F(RoadInfotoolsTest, TheCaptionsMinimiseIsTheFramesMinimise) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  const PFN_TC_AfterStatusChange was = g_Wendal.TC_AfterStatusChange;
  g_Wendal.TC_AfterStatusChange = &RecordInfotoolsState;
  g_infotoolsStates.clear();
  Then([this] { Frame()->PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); });   // as the caption's button
  const bool minimised = WaitFor([&] { return !g_infotoolsStates.empty(); });
  Then([this] { Frame()->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0); });
  const bool restored = WaitFor([&] { return g_infotoolsStates.size() >= 2; });
  g_Wendal.TC_AfterStatusChange = was;
  ASSERT_TRUE(minimised) << "the minimise did not run the frame's own";
  EXPECT_EQ(0, g_infotoolsStates[0]);
  ASSERT_TRUE(restored) << "the restore did not tell the trading module";
  EXPECT_EQ(1, g_infotoolsStates[1]);
  EXPECT_FALSE(Frame()->isMinimized());
}

}  // namespace
