// The custom layout page: a layout file made into units and written back
// (kinds that cannot be made keep their steps), the editing commands, the
// grid answers of a slot, renaming and deleting layouts, the save dialog's checks.
#include "pages/com_view2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/grid_tabs.h"
#include "net/hq_messages.h"
#include "net/services/ds_tables.h"
#include "net/wire/hq_frame.h"
#include "pages/layout_dlgs.h"
#include "pages/page_services.h"
#include "pages/placeholder_unit.h"
#include "pages/unit_factory.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "platform/gui/common_dialogs.h"
#include "tests/pages/page_fixture.h"
#include "tests/pages/page_fixture_registry.h"

namespace {

namespace fs = std::filesystem;

// Nine units: three columns of three.
const char* const kNine =
    "[DEAFULTGP]\r\nName=Nine\r\nUnitNum=9\r\n"
    "[STEP0]\r\nUnitType=ZST_UNIT\r\n"
    "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=66\r\nUnitType=FXT_UNIT\r\n"
    "[STEP2]\r\nSplitWhich=1\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=HQ_UNIT\r\n"
    "[STEP3]\r\nSplitWhich=0\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=TICK_UNIT\r\nUnitStyle=TICK_SMALL\r\n"
    "[STEP4]\r\nSplitWhich=3\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=FJB_UNIT\r\nUnitStyle=FJB_SMALL\r\n"
    "[STEP5]\r\nSplitWhich=1\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=FSB_UNIT\r\nUnitStyle=FSB_SMALL\r\n"
    "[STEP6]\r\nSplitWhich=5\r\nHowToSplit=-1\r\nSplitRatio=50\r\nUnitType=HISK_UNIT\r\n"
    "[STEP7]\r\nSplitWhich=2\r\nHowToSplit=-1\r\nSplitRatio=66\r\nUnitType=HQ10_UNIT\r\n"
    "[STEP8]\r\nSplitWhich=7\r\nHowToSplit=-1\r\nSplitRatio=50\r\n";

// Fixture for the page tests: each one gets its own temporary folder as the private path, a page
// of 1000 by 620 and a handler that records message boxes instead of showing them. A test writes
// layout text with Write, loads it with Open, acts on the page, then checks its table in memory or
// the saved text through Read.
class LayoutPage : public ::testing::Test {
protected:
  // The private path is redirected before the page exists, so what the page reads or writes below
  // pad lands in the temporary folder and not in the user's own layouts.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kivw-com2-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer; tmpl holds
    // the real folder name afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    // The trailing slash matters: paths here are made by plain joining, as in dir + "pad/" + name.
    dir = tmpl + "/";
    saved = g_PrivatePath;
    g_PrivatePath = dir;
    fs::create_directories(dir + "pad");
    g_InitialLayoutName.clear();
    g_LayoutBarShown = 1;
    // Every box is answered with IDOK. That confirms the question of DeleteLayout, but it is not
    // IDYES, which the import test relies on to have a replacement refused.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    view = std::make_unique<CComView2>();
    view->Create("定制版面", WS_CHILD, RECT{0, 0, 1000, 620}, nullptr, 1);
    view->resize(1000, 620);
    view->OnInitialUpdate();
  }
  void TearDown() override {
    // The page goes first, while the private path still names the temporary folder and the box
    // handler, which captures this fixture, is still installed.
    view.reset();
    g_PadPages.clear();
    g_RunLayoutSaveDlg = nullptr;
    SetMessageBoxBackend(nullptr);
    g_PrivatePath = saved;
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "pad/" + name, std::ios::binary) << text;
  }
  // A file that does not exist reads as an empty string, so a check that some text is absent needs
  // another check that the file has content.
  std::string Read(const std::string& name) {
    std::ifstream f(dir + "pad/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Takes the file name without .sp, which is what a page entry holds as its title. With no match
  // nothing is switched and no error is raised, so the tests check the unit count or the layout
  // name afterwards.
  void Open(const char* file) {
    LoadPadPages();
    for (std::size_t i = 0; i < g_PadPages.size(); ++i)
      if (std::string(g_PadPages[i].title) == file) view->SwitchLayout((int)i, 1);
  }
  // Market and registry are declared ahead of the page, so they are built before it and destroyed
  // after it.
  kvtest::PageMarket market{92};
  kvtest::TestRegistry registry;
  std::unique_ptr<CComView2> view;
  // Texts of the message boxes in the order they came; the latest one is boxes.back().
  std::vector<std::string> boxes;
  std::string dir, saved;
};

TEST_F(LayoutPage, NineUnitsFromTheFileAndEveryStepWrittenBack) {
  // SplitRatio is the share of the new unit: STEP1 takes 66 percent to the right of slot 0 and
  // STEP2 halves that, giving columns of about 34, 33 and 33 percent. The steps with HowToSplit=-1
  // cut each column into rows the same way.
  Write("nine.sp", kNine);
  Open("nine");
  ASSERT_EQ(view->table.unitCount, 9);
  EXPECT_EQ(view->editing, 0);
  EXPECT_EQ(view->layoutName, "Nine");
  // The page below the layout bar is covered: the first column's top unit starts at y 20.
  EXPECT_EQ(view->table.unitRects[0].top, 20);
  EXPECT_EQ(view->table.unitRects[0].left, 0);
  EXPECT_NE(view->table.units[0], nullptr);
  // HISK_UNIT is no unit of a layout, HQ10_UNIT needs premium quotes: blank with a notice, never a crash.
  EXPECT_EQ(view->table.units[6], nullptr);
  EXPECT_EQ(view->table.units[7], nullptr);
  EXPECT_NE(view->SlotNotice(7).find("HQ10_UNIT"), std::string::npos);
  // rfind with position 0 can match only at the start, so this checks that the notice begins with
  // the text.
  EXPECT_EQ(view->SlotNotice(7).rfind("无权使用此单元", 0), 0u);
  view->grab();   // paints every slot, those without a unit too
  // The page's securities whose premium quotes never came, each once (at
  // 10:00: before 06:00 nothing counts as stale).
  SetLocalClock([](SYSTEMTIME* t) {
    *t = SYSTEMTIME{2026, 1, 1, 5, 10, 0, 0, 0};
  });
  // The last argument of CollectStaleStocks is the room in the array. The call with 0 further down
  // must therefore report 0 and not the number it could have found.
  std::int16_t stale[50] = {};
  const int staleCount = view->CollectStaleStocks(0, stale, 50);
  // The clock override is dropped right after the call, before any check, so the saving and
  // loading below do not run at the fixed time.
  SetLocalClock(nullptr);
  EXPECT_GE(staleCount, 1);
  for (int i = 0; i < staleCount; ++i)
    for (int j = i + 1; j < staleCount; ++j) EXPECT_NE(stale[i], stale[j]);
  EXPECT_EQ(view->CollectStaleStocks(0, stale, 0), 0);
  // Viewing a layout never shortens it.
  ASSERT_EQ(view->SaveLayout(-1), 1);
  layout_doc back;
  ASSERT_TRUE(ReadLayoutFile(LayoutFilePath("nine"), &back, {}));
  ASSERT_EQ(back.steps.size(), 9u);
  EXPECT_EQ(back.UnitNum, 9);
  // Saving may put the steps in another order than the file had, so type and style are compared as
  // a collection of words and not by index.
  std::multiset<std::string> words;
  for (const layout_step& s : back.steps) words.insert(s.UnitType + "/" + s.UnitStyle);
  EXPECT_EQ(words.count("HISK_UNIT/"), 1u);
  EXPECT_EQ(words.count("HQ10_UNIT/"), 1u);
  EXPECT_EQ(words.count("TICK_UNIT/TICK_SMALL"), 1u);
  // STEP8 names neither type nor style. Its slot must still be written as a step, which shows up
  // here as a bare slash.
  EXPECT_EQ(words.count("/"), 1u);
  // And reading it again gives every unit its rectangle again (in the writing order's slots).
  auto units = [this] {
    std::multiset<std::string> out;
    // Each entry is type:left,top,right,bottom without the slot number, because a unit may come
    // back in another slot after the steps were written in a new order. A multiset also keeps two
    // equal entries apart.
    for (int i = 0; i < view->table.unitCount; ++i) {
      const RECT& r = view->table.unitRects[i];
      out.insert(std::to_string(view->table.unitTypes[i]) + ":" + std::to_string(r.left) + "," + std::to_string(r.top) +
                 "," + std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    return out;
  };
  const std::multiset<std::string> before = units();
  view->SwitchLayout(view->layoutNo, 1);
  ASSERT_EQ(view->table.unitCount, 9);
  EXPECT_EQ(units(), before);
}

TEST_F(LayoutPage, ADeletedUnitIsNeitherCountedNorWritten) {
  // STEP1 leaves out the split keys, so the defaults apply: slot 0 is cut into two halves side by
  // side.
  Write("two.sp", "[DEAFULTGP]\r\nName=Two\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n[STEP1]\r\nUnitType=HQ_UNIT\r\n");
  Open("two");
  ASSERT_EQ(view->table.unitCount, 2);
  // DeleteUnit works on the active unit, so the slot is chosen first.
  view->activeUnit = 1;
  view->DeleteUnit();
  // The slot is only marked hidden and stays in the table; its space goes to the neighbour, which
  // now reaches the full width of 1000. Saving then skips hidden slots, hence UnitNum=1 and no
  // STEP1.
  EXPECT_EQ(view->table.unitHidden[1], 1);
  EXPECT_EQ(view->table.unitRects[0].right, 1000);
  view->SaveLayout(-1);
  const std::string text = Read("two.sp");
  EXPECT_NE(text.find("UnitNum=1\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[STEP1]"), std::string::npos) << text;
  // The last visible unit stays.
  view->activeUnit = 0;
  view->DeleteUnit();
  EXPECT_EQ(view->table.unitHidden[0], 0);
}

TEST_F(LayoutPage, AWebUnitKeepsTheAddressTheUserGaveIt) {
  Write("web.sp", "[DEAFULTGP]\r\nName=Web\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=WEB_UNIT\r\nUrl=https://example.com/a\r\n"
                  "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=50\r\nUnitType=HQ_UNIT\r\n");
  Open("web");
  ASSERT_EQ(view->table.unitCount, 2);
  // Without the web unit's service the file's address stays.
  view->SaveLayout(-1);
  EXPECT_NE(Read("web.sp").find("Url=https://example.com/a\r\n"), std::string::npos);
  CUnit* asked = nullptr;
  // With the service set, the address it returns for the unit replaces the one from the file. The
  // unit passed in is remembered to prove that slot 0 was asked about.
  PageServices().getWebUnitUrl = [&](CUnit* u) {
    asked = u;
    return std::string("https://example.com/b?c=xxxxxx");
  };
  view->SaveLayout(-1);
  // The service is global and the lambda refers to locals of this test, so it must be removed
  // before they go out of scope.
  PageServices().getWebUnitUrl = nullptr;
  EXPECT_EQ(asked, view->table.units[0]);
  const std::string text = Read("web.sp");
  EXPECT_NE(text.find("Url=https://example.com/b?c=xxxxxx\r\n"), std::string::npos) << text;
}

// A chart opened by a layout starts at the file's bar count and saves the
// count its zoom left; a ranking unit takes the file's rows, order and list
// and saves what it shows.
class ZoomChart : public CPlaceholderUnit {
public:
  // The bar count is taken from the global during construction, so the loader has to set it before
  // it creates the chart and put it back to -1 afterwards.
  explicit ZoomChart(const unit_create_info* i) : CPlaceholderUnit(i, FXT_UNIT), bars(g_LayoutInitShowNum) {}
  // Saving asks the chart through this override; changing bars stands for the user zooming.
  int ChartShownBars() const override { return bars; }
  int bars;
};
CUnit* MakeZoomChart(const unit_create_info* i) { return new ZoomChart(i); }

TEST_F(LayoutPage, AChartKeepsItsZoomAndARankingUnitItsRowsOrderAndList) {
  // Creator and ranking service have to be in place before Open, since loading the layout creates
  // the units and hands the ranking its values.
  RegisterUnitCreator(FXT_UNIT, MakeZoomChart);
  struct rank_call {
    CUnit* unit;
    int sortNum;
    std::string order;
    int listType;
  };
  std::vector<rank_call> applied;
  PageServices().applyRankLayout = [&](CUnit* u, int sortNum, const std::string& order, int listType) {
    applied.push_back({u, sortNum, order, listType});
  };
  Write("zoom.sp", "[DEAFULTGP]\r\nName=Zoom\r\nUnitNum=3\r\n[STEP0]\r\nUnitType=FXT_UNIT\r\nInitShowNum=77\r\n"
                   "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZHSORT_UNIT\r\nSortNum=3\r\nSortOpt=876543210\r\nGPType=12\r\n"
                   "[STEP2]\r\nSplitWhich=0\r\nUnitType=FXT_UNIT\r\n");
  Open("zoom");
  ASSERT_EQ(view->table.unitCount, 3);
  EXPECT_EQ(g_LayoutInitShowNum, -1);   // only the layout's own charts
  auto* first = dynamic_cast<ZoomChart*>(view->table.units[0]);
  auto* third = dynamic_cast<ZoomChart*>(view->table.units[2]);
  ASSERT_TRUE(first && third);
  EXPECT_EQ(first->bars, 77);
  EXPECT_LE(third->bars, 0);   // no count in the file: the chart's default
  // Only the ranking unit gets this call; the two charts of the layout cause none.
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].unit, view->table.units[1]);
  EXPECT_EQ(applied[0].sortNum, 3);
  EXPECT_EQ(applied[0].order, "876543210");
  EXPECT_EQ(applied[0].listType, 12);

  // The user zooms and changes the ranking.
  first->bars = 45;
  // Returning false means the unit has nothing to report; the three results are filled only for
  // the ranking unit in slot 1.
  PageServices().getRankLayout = [&](CUnit* u, int* sortNum, std::string* order, int* listType) {
    if (u != view->table.units[1]) return false;
    *sortNum = 2;
    *order = "102345678";
    *listType = 0;
    return true;
  };
  ASSERT_EQ(view->SaveLayout(-1), 1);
  layout_doc back;
  ASSERT_TRUE(ReadLayoutFile(LayoutFilePath("zoom"), &back, {}));
  ASSERT_EQ(back.steps.size(), 3u);
  std::vector<int> shown;
  for (const layout_step& s : back.steps) {
    if (s.type == FXT_UNIT) shown.push_back(s.InitShowNum);
    if (s.type == ZHSORT_UNIT) {
      EXPECT_EQ(s.SortNum, 2);
      EXPECT_EQ(s.SortOpt, "102345678");
      EXPECT_EQ(s.GPType, 0);
    }
  }
  // The charts are searched by value because their order in the file may change: 45 must be there,
  // and 77 from the old file must be gone.
  EXPECT_NE(std::find(shown.begin(), shown.end(), 45), shown.end());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), 77), shown.end());
  // These hooks are global and capture locals, and the creator would also serve later tests, so
  // all three are taken back.
  PageServices().applyRankLayout = nullptr;
  PageServices().getRankLayout = nullptr;
  RegisterUnitCreator(FXT_UNIT, nullptr);
}

TEST_F(LayoutPage, InsertingPutsABlankUnitOnTheChosenSide) {
  Write("one.sp", "[DEAFULTGP]\r\nName=One\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n");
  Open("one");
  view->activeUnit = 0;
  // A new unit takes the next free slot whatever side it is put on: the old unit keeps slot 0 and
  // moves to the right half, the blank one is slot 1 at x 0. It also becomes the active unit, so
  // the next insertion splits the blank one.
  view->InsertUnit(33336);   // 左插入
  ASSERT_EQ(view->table.unitCount, 2);
  EXPECT_EQ(view->activeUnit, 1);
  EXPECT_EQ(view->table.unitRects[1].left, 0);   // the blank unit on the left
  EXPECT_GT(view->table.unitRects[0].left, 400);
  view->InsertUnit(33339);   // 下插入 under the blank one
  ASSERT_EQ(view->table.unitCount, 3);
  EXPECT_GT(view->table.unitRects[2].top, view->table.unitRects[1].top);
  view->activeUnit = 2;
  view->RetypeUnit(33417);   // 多列分时成交明细
  EXPECT_EQ(view->table.unitTypes[2], TICK_UNIT);
  EXPECT_EQ(view->table.unitStyles[2], 300);
  // The stored group value is not the digit in the menu text: 分组4 is kept as 7.
  view->OnPageCommand(33630);   // 分组4
  EXPECT_EQ(view->table.unitGroups[2], 7);
}

TEST_F(LayoutPage, ABarDraggedWithTheMouseMovesTheBoundary) {
  Write("two.sp", "[DEAFULTGP]\r\nName=Two\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n[STEP1]\r\nUnitType=HQ_UNIT\r\n");
  Open("two");
  const int x = view->table.unitRects[0].right;   // 499: the bar runs from 497 to 501
  // A move without a button only marks the bar as hovered; dragging starts with the press.
  view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, 300));
  EXPECT_EQ(view->splitterHover, 1);
  view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 300));
  EXPECT_EQ(view->dragging, 1);
  // No move is sent between press and release, so the release position alone must set the
  // boundary.
  view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(700, 300));
  EXPECT_EQ(view->dragging, 0);
  EXPECT_EQ(view->table.unitRects[0].right, 699);
  EXPECT_EQ(view->table.unitRects[1].left, 699);
  view->SaveLayout(-1);
  // The file keeps the second unit's share: it runs from 699 to 1000, which is 301 of 1000 and is
  // written as 30.
  EXPECT_NE(Read("two.sp").find("SplitRatio=30\r\n"), std::string::npos);
}

TEST_F(LayoutPage, TheGridKeywordsOfTheExtendedMarketGroups) {
  const int savedCount = g_GuiMarketCount;
  std::snprintf(g_GuiMarkets[0].name, sizeof g_GuiMarkets[0].name, "%s", "\xb8\xdb\xb9\xc9");   // 港股
  g_GuiMarketCount = 1;
  // The market table must be filled before this page is constructed, because the constructor
  // builds the maps from it.
  auto page = std::make_unique<CComView2>();   // a page rebuilds the keyword maps
  EXPECT_EQ(LayoutStyleFromKeyword("HQGRID_\xb8\xdb\xb9\xc9"), 832);
  EXPECT_EQ(LayoutUnitCommandCode(33450), 8832);
  // Only one market group is set, so the command after the first group's has no unit.
  EXPECT_EQ(LayoutUnitCommandCode(33451), -1);
  g_GuiMarketCount = savedCount;
  page = std::make_unique<CComView2>();
  EXPECT_EQ(LayoutStyleFromKeyword("HQGRID_\xb8\xdb\xb9\xc9"), -1);
}

TEST_F(LayoutPage, GridAnswersOnlyReachAGridOfAValidSlot) {
  Write("g.sp", "[DEAFULTGP]\r\nName=G\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_AG\r\n"
                "[STEP1]\r\nUnitType=ZST_UNIT\r\n");
  Open("g");
  auto* grid = dynamic_cast<CPlaceholderUnit*>(view->table.units[0]);
  auto* chart = view->table.units[1];
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(chart, nullptr);
  const hq_answer_header saved = g_HqAnswerHeader;
  // The answer carries the page's current request number, so that the slot in the tag is what
  // decides each case.
  g_HqAnswerHeader.req_id = (std::uint16_t)view->requestId;
  struct Case {
    int slot;
    int answers;
  } cases[] = {{0, 1}, {1, 0}, {7, 0}, {49, 0}, {-1, 0}};
  for (const Case& c : cases) {
    // Only the difference is checked, so answers the grid may have counted earlier do not matter.
    const int before = grid->answers;
    g_HqAnswerHeader.tag = (std::uint16_t)MakeUnitTag(c.slot, 99);
    view->SendMessage(UM_HQ_ANSWER, 0, 0);
    EXPECT_EQ(grid->answers - before, c.answers) << c.slot;
  }
  g_HqAnswerHeader = saved;
}

TEST_F(LayoutPage, RenamingWritesTheNewFileFirstAndKeepsTheTabSwitch) {
  Write("old.sp", "[DEAFULTGP]\r\nName=Old\r\nShowShortCut=0\r\nCmdNum=3\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n");
  Open("old");
  // Stands in for the dialog: it fills in display name, file name without .sp and shortcut number,
  // and IDOK accepts them.
  g_RunLayoutSaveDlg = [](CWnd*, std::string* name, std::string* file, int* cmd) {
    *name = "New";
    *file = "new";
    *cmd = 4;
    return IDOK;
  };
  view->RenameLayout();
  EXPECT_FALSE(fs::exists(dir + "pad/old.sp"));
  const std::string text = Read("new.sp");
  EXPECT_NE(text.find("Name=New\r\n"), std::string::npos) << text;
  // The dialog has no value for the tab switch, so it can only have been carried over from the old
  // file, while CmdNum changes from 3 to 4.
  EXPECT_NE(text.find("ShowShortCut=0\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CmdNum=4\r\n"), std::string::npos) << text;
  EXPECT_EQ(view->fileName, "new");
  // A name a file cannot have leaves everything as it was.
  g_RunLayoutSaveDlg = [](CWnd*, std::string* name, std::string* file, int*) {
    *name = "X";
    *file = "../x";
    return IDOK;
  };
  // "../x" would lead out of the pad folder, so the rename must be refused although the dialog
  // returned IDOK.
  view->RenameLayout();
  EXPECT_EQ(view->fileName, "new");
  EXPECT_TRUE(fs::exists(dir + "pad/new.sp"));
}

TEST_F(LayoutPage, DeletingTheShownLayoutRemovesItsFileAndSavesNothing) {
  Write("a.sp", "[DEAFULTGP]\r\nName=A\r\nCmdNum=1\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n");
  Write("b.sp", "[DEAFULTGP]\r\nName=B\r\nCmdNum=2\r\nUnitNum=1\r\n[STEP0]\r\nUnitType=HQ_UNIT\r\n");
  Open("b");
  ASSERT_EQ(view->layoutName, "B");
  // The recorded box gets IDOK, which counts as consent here. The page then moves on to the
  // remaining layout A.
  view->DeleteLayout();
  EXPECT_FALSE(fs::exists(dir + "pad/b.sp"));   // not written again on the way out
  EXPECT_EQ(view->layoutName, "A");
  ASSERT_EQ(g_PadPages.size(), 1u);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "您确定删除当前版面[B]吗?");
}

TEST_F(LayoutPage, ANewLayoutIsNamedWhenTheEditingEnds) {
  Write("a.sp", "[DEAFULTGP]\r\nName=A\r\nCmdNum=1\r\nUnitNum=1\r\n");
  LoadPadPages();
  view->NewLayout();
  EXPECT_EQ(view->layoutNo, kUnnamedLayout);
  EXPECT_EQ(view->editing, 1);
  EXPECT_EQ(view->table.unitCount, 1);
  // Cancelled: nothing saved.
  g_RunLayoutSaveDlg = [](CWnd*, std::string*, std::string*, int*) { return IDCANCEL; };
  // A cancelled dialog gives 0 and leaves the page in editing mode, so the same layout can be
  // finished by a second call.
  EXPECT_EQ(view->FinishEditing(-1), 0);
  EXPECT_EQ(view->editing, 1);
  // Named over the file of layout A (confirmed in the dialog): the file starts empty.
  g_RunLayoutSaveDlg = [](CWnd*, std::string* name, std::string* file, int* cmd) {
    *name = "Fresh";
    *file = "a";
    *cmd = 5;
    return IDOK;
  };
  EXPECT_EQ(view->FinishEditing(-1), 1);
  const std::string text = Read("a.sp");
  EXPECT_NE(text.find("Name=Fresh\r\n"), std::string::npos);
  EXPECT_NE(text.find("CmdNum=5\r\n"), std::string::npos);
  // The old CmdNum=1 must be gone: keys of the replaced layout are not merged into the new one.
  EXPECT_EQ(text.find("CmdNum=1"), std::string::npos);
  EXPECT_EQ(view->layoutName, "Fresh");
}

TEST_F(LayoutPage, ASecurityGoesToTheUnitsOfTheActiveUnitsGroup) {
  // Slots 0 and 1 share group 1, slot 2 is in group 2, and slot 3 names group 1 but is locked. So
  // a security given to slot 0 must reach 0 and 1 only.
  Write("grp.sp", "[DEAFULTGP]\r\nName=Grp\r\nUnitNum=4\r\n"
                  "[STEP0]\r\nUnitType=ZST_UNIT\r\nShowGpNo=1\r\n"
                  "[STEP1]\r\nUnitType=HQ_UNIT\r\nShowGpNo=1\r\n"
                  "[STEP2]\r\nUnitType=HQ_UNIT\r\nShowGpNo=2\r\n"
                  "[STEP3]\r\nUnitType=TICK_UNIT\r\nShowGpNo=1\r\nIsLocked=1\r\n");
  Open("grp");
  ASSERT_EQ(view->table.unitCount, 4);
  auto stockOf = [this](int slot) { return (int)view->table.units[slot]->stockNo; };
  const int target = market.Stock("600000", 1);
  // Noted before anything is shown, to prove later that these two units were left alone.
  const int group2 = stockOf(2), locked = stockOf(3);
  view->activeUnit = 0;
  // Within a second of the layout's opening nothing is taken.
  EXPECT_EQ(view->ShowStock(target), 0);
  // A stamp of 0 makes the opening look long past, so the waiting time no longer blocks the
  // change.
  view->loadStampMs = 0;
  EXPECT_EQ(view->HasStockUnit(), 1);
  view->ShowSecurity("600000", 1);
  EXPECT_EQ(stockOf(0), target);
  EXPECT_EQ(stockOf(1), target);
  EXPECT_EQ(stockOf(2), group2);
  EXPECT_EQ(stockOf(3), locked);
  // The entries count from 0, so group 1 of the file is entry 0.
  EXPECT_EQ(view->groupStock[0], target);
  // Linked groups: the other group too, never the unit without a group.
  const int other = market.Stock("000001", 0);
  g_LayoutLinkage = 2;
  view->ShowStock(other);
  g_LayoutLinkage = 0;
  EXPECT_EQ(stockOf(2), other);
  EXPECT_EQ(stockOf(3), locked);
  // A number that belongs to no security is turned down with 0.
  EXPECT_EQ(view->ShowStock(99999), 0);
}

// Needs no page and no files: Check compares its input with the entries of g_PadPages, so one
// entry with file aa, name A and number 12 is enough.
TEST(LayoutSaveDlg, TheChecksOfOK) {
  g_PadPages.clear();
  pad_page a;
  std::snprintf(a.title, sizeof a.title, "%s", "aa");
  a.name = "A";
  a.number = 12;
  g_PadPages.push_back(a);
  struct Case {
    const char *name, *file, *shortcut;
    // Index of the entry being edited, which is left out of the comparison; -1 stands for a new
    // layout, compared with all entries.
    int match;
    const char* message;
  } cases[] = {
      {"N", "nn", "", -1, "快捷命令为空，请重新输入！"},
      {"A", "nn", ".013", -1, "名字有重复，请重新输入！"},
      {"A", "aa", ".012", 0, ""},   // its own entry is not compared
      {"", "nn", ".013", -1, "名字为空，请重新输入！"},
      {"N", "a.b", ".013", -1, "存盘简称不合法，请重新输入！"},
      {"N", "nn", ".5", -1, "快捷命令长度不匹配!格式为.0??"},
      {"N", "nn", "x012", -1, "快捷命令格式错误!格式为.0??"},
      {"N", "nn", ".000", -1, "快捷命令数字范围不对!格式为.0??"},
      {"N", "nn", ".100", -1, "快捷命令数字范围不对!格式为.0??"},
      {"N", "nn", ".012", -1, "已有版面用此快捷命令!"},
      {"N", "nn", ".013", -1, ""},
  };
  // An empty message means accepted. Each refused row breaks one rule, so the text shows which
  // check stopped it; .000 and .100 fall just outside the two ends of the number range.
  for (const Case& c : cases) {
    int n = -1;
    bool other = false;
    EXPECT_EQ(CLayoutSaveDlg::Check(c.name, c.file, c.shortcut, c.match, &n, &other), c.message) << c.name << c.shortcut;
  }
  int n = -1;
  bool other = false;
  // A file name already in use is no error: the message stays empty and only the flag is set. The
  // shortcut .013 comes back as the number 13.
  EXPECT_EQ(CLayoutSaveDlg::Check("N", "aa", ".013", -1, &n, &other), "");
  EXPECT_TRUE(other);   // the file name of layout A: asked before it is replaced
  EXPECT_EQ(n, 13);
  g_PadPages.clear();
}

}  // namespace

namespace {

// The manager over the layout files: import, export, delete by file name.
TEST_F(LayoutPage, TheManagersFileOperations) {
  // Both layouts show the same display name, so only the file name can tell them apart when one is
  // deleted.
  Write("a.sp", "[DEAFULTGP]\r\nName=Same\r\nCmdNum=1\r\nUnitNum=1\r\n");
  Write("b.sp", "[DEAFULTGP]\r\nName=Same\r\nCmdNum=2\r\nUnitNum=1\r\n");
  // The folder lies inside the temporary one, so the teardown removes it too, but outside pad, so
  // its files are not listed.
  const std::string outside = dir + "out/";
  fs::create_directories(outside);
  std::ofstream(outside + "c.sp", std::ios::binary) << "[DEAFULTGP]\r\nName=C\r\nCmdNum=3\r\nUnitNum=1\r\n";
  std::ofstream(outside + "a.sp", std::ios::binary) << "[DEAFULTGP]\r\nName=Other\r\nCmdNum=4\r\nUnitNum=1\r\n";
  std::ofstream(outside + "x.y.sp", std::ios::binary) << "[DEAFULTGP]\r\nUnitNum=1\r\n";
  CLayoutManagerDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  ASSERT_EQ(dlg.List().GetItemCount(), 2);
  std::string answer;
  // The hook refers to answer, so each step picks the next path just by assigning it; an empty
  // path would act as cancel.
  CCommonDialogHook hook([&answer](common_dialog_request& r) {
    r.path = answer;
    return answer.empty() ? IDCANCEL : IDOK;
  });
  // A new file comes in; one whose name a layout file cannot have does not.
  answer = outside + "c.sp";
  EXPECT_EQ(dlg.OnImport(), 1);
  EXPECT_EQ(dlg.List().GetItemCount(), 3);
  EXPECT_EQ(dlg.filesChanged, 1);
  answer = outside + "x.y.sp";
  EXPECT_EQ(dlg.OnImport(), 0);
  // Replacing a layout's file asks first (OK of the box is not yes: nothing replaced).
  answer = outside + "a.sp";
  EXPECT_EQ(dlg.OnImport(), 0);
  EXPECT_NE(Read("a.sp").find("Name=Same"), std::string::npos);
  // An export that cannot be written (a file stands where the folder should be) says so.
  dlg.SelectRow(0);
  answer = outside + "c.sp";
  // Cleared so that the last box can only come from this export.
  boxes.clear();
  EXPECT_EQ(dlg.OnExport(), 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "导出版面失败!");
  answer = outside;
  EXPECT_EQ(dlg.OnExport(), 1);
  // Deleting the second of two layouts of one display name removes its file only.
  int row = -1;
  // The row is looked up by the file name in column 0, so the test does not depend on the sort
  // order.
  for (int r = 0; r < dlg.List().GetItemCount(); ++r)
    if (dlg.List().GetItemText(r, 0) == "b") row = r;
  ASSERT_GE(row, 0);
  dlg.SelectRow(row);
  EXPECT_EQ(dlg.OnDelete(), 1);
  EXPECT_FALSE(fs::exists(dir + "pad/b.sp"));
  EXPECT_TRUE(fs::exists(dir + "pad/a.sp"));
  EXPECT_EQ(dlg.List().GetItemCount(), 2);
  // The tab switch is written into the file.
  dlg.SelectRow(0);
  // None of these files has a ShowShortCut key, so the tab counts as shown and the first toggle
  // must write 0.
  EXPECT_EQ(dlg.OnToggle(), 1);
  EXPECT_EQ(dlg.shortcutsChanged, 1);
  EXPECT_NE(Read(std::string(g_PadPages[0].title) + ".sp").find("ShowShortCut=0"), std::string::npos);
  dlg.DestroyWindow();
}

}  // namespace
