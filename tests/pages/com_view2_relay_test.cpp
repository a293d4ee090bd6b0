// The custom layout page passing things on: list commands to its grid,
// ranking commands to the active ranking unit, marks on the page's
// security, the address command to the web unit, the minute of a chart's
// cursor to the trade lists, Shift+Enter, the auto-page timer stepping every
// group, and the guide drawn while a splitter bar is dragged.
#include "pages/com_view2.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "common/globals.h"
#include "common/state/look_settings.h"
#include "data/grid_tabs.h"
#include "data/records.h"
#include "data/stock_marks.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "pages/list_unit_msgs.h"
#include "pages/module_unit.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "platform/core/msgbox.h"
#include "tests/pages/page_fixture.h"
#include "tests/pages/page_fixture_registry.h"

namespace {

namespace fs = std::filesystem;

// A unit that keeps every message it is sent (paints and sizes aside); a
// grid answers UM_UNIT_GET_STOCK with its current row.
class RecordingUnit : public CUnit {
public:
  explicit RecordingUnit(const unit_create_info* i) : CUnit(i), kind(i->unitType) {}
  LRESULT ProcessMsg(UINT m, WPARAM w, LPARAM l) override {
    if (m != WM_PAINT && m != WM_SIZE && m != UM_UNIT_SET_SELECTED) seen.emplace_back(m, w);
    if (m == 2228) lists.push_back(l);
    if (m == UM_UNIT_GET_STOCK && (kind == HQGRID_UNIT || kind == ZHSORT_UNIT)) return row;
    if (m == UM_UNIT_GET_LIST && kind == HQGRID_UNIT) return list;
    if (m == UM_UNIT_COMMAND_ENABLED && kind == HQGRID_UNIT) return w == greyed ? 0 : 1;
    if (m == UM_UNIT_EXT_COLUMN_STOCK && kind == HQGRID_UNIT) return l == MAKELPARAM(extX, extY) ? extStock : -2;
    if (m == UM_UNIT_ROW_NEIGHBOUR && kind == HQGRID_UNIT) {
      const int n = (int)rowStocks.size();
      for (int i = 0; i < n; ++i)
        if (rowStocks[(std::size_t)i] == (int)l) return rowStocks[(std::size_t)((i + (w ? 1 : n - 1)) % n)];
      return -1;
    }
    return CUnit::ProcessMsg(m, w, l);
  }
  int Count(UINT m, WPARAM w) const {
    return (int)std::count(seen.begin(), seen.end(), std::make_pair(m, w));
  }
  int kind;
  int row = -1;
  LRESULT list = 0;   // a grid's answer to UM_UNIT_GET_LIST (0: none)
  std::vector<int> rowStocks;   // a grid's rows, for UM_UNIT_ROW_NEIGHBOUR
  WPARAM greyed = 0;            // a grid's command that is greyed now
  // A grid's Hong Kong share column at (extX, extY): the share there (-1 none).
  int extX = -1, extY = -1, extStock = -1;
  std::vector<std::pair<UINT, WPARAM>> seen;
  std::vector<LPARAM> lists;   // lParam of every 2228
};
CUnit* MakeRecording(const unit_create_info* i) { return new RecordingUnit(i); }
const int kRecorded[] = {HQGRID_UNIT, ZHSORT_UNIT, WEB_UNIT, TICK_UNIT, ZST_UNIT, HQ_UNIT};

class LayoutRelay : public ::testing::Test {
protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kivw-relay-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl + "/";
    saved = g_PrivatePath;
    g_PrivatePath = dir;
    fs::create_directories(dir + "pad");
    g_InitialLayoutName.clear();
    g_LayoutBarShown = 1;
    for (int t : kRecorded) RegisterUnitCreator(t, MakeRecording);
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
    view = std::make_unique<CComView2>();
    view->Create("定制版面", WS_CHILD, RECT{0, 0, 1000, 620}, nullptr, 1);
    view->resize(1000, 620);
    view->OnInitialUpdate();
  }
  void TearDown() override {
    view.reset();
    for (int t : kRecorded) RegisterUnitCreator(t, nullptr);
    g_PadPages.clear();
    g_RunLayoutTextDlg = nullptr;
    PageServices().setWebUnitUrl = nullptr;
    PageServices().getWebUnitUrl = nullptr;
    PageServices().connectDsMarket = nullptr;
    SetMessageBoxBackend(nullptr);
    g_PrivatePath = saved;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Open(const std::string& text) {
    std::ofstream(dir + "pad/r.sp", std::ios::binary) << text;
    LoadPadPages();
    ASSERT_EQ(g_PadPages.size(), 1u);
    view->SwitchLayout(0, 1);
    view->loadStampMs = 0;
  }
  RecordingUnit* At(int slot) const { return dynamic_cast<RecordingUnit*>(view->table.units[slot]); }
  void Activate(int slot) { view->activeUnit = slot; }

  kvtest::PageMarket market{20};
  kvtest::TestRegistry registry;
  std::unique_ptr<CComView2> view;
  std::string dir, saved;
};

// A free grid (the full market tab bar), a chart and a grid bound to the A shares.
const char* const kGrids =
    "[DEAFULTGP]\r\nName=R\r\nUnitNum=3\r\n"
    "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\n"
    "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZST_UNIT\r\n"
    "[STEP2]\r\nSplitWhich=1\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_AG\r\n";

// A global of the program set for one test and put back at its end.
struct SetFor {
  SetFor(int& v, int value) : var(v), old(v) { v = value; }
  ~SetFor() { var = old; }
  int& var;
  int old;
};

// The list a grid answers with: its list type and sector, 16 bits each.
LRESULT GridList(int type, int sector) {
  return (LRESULT)(((std::uint32_t)(std::uint16_t)sector << 16) | (std::uint16_t)type);
}

TEST_F(LayoutRelay, ListCommandsGoToAGridOfThePage) {
  const SetFor connected(g_DsConnected, 1);   // the extended lists need their server
  Open(kGrids);
  ASSERT_EQ(view->table.unitCount, 3);
  ASSERT_NE(At(0), nullptr);
  ASSERT_NE(At(2), nullptr);
  struct Case {
    int active;
    UINT id;
    int receiver;   // the slot that gets WM_COMMAND id, -1 none
  } cases[] = {
      {1, 32100, 0},   // a sort column: the first grid when the active unit is none
      {2, 32101, 2},   // the active grid
      {1, 9123, 0},    // a sector list
      {2, 31980, 2},   // a ranking of the list
      {2, 9300, -1},   // an extended market: not for a grid bound to one list
      {0, 9300, 0},
      {2, 7010, 2},    // 批量操作: only the active grid
      {1, 7010, -1},
      {0, 33066, 0},
  };
  for (const Case& c : cases) {
    Activate(c.active);
    const int before0 = At(0)->Count(WM_COMMAND, c.id), before2 = At(2)->Count(WM_COMMAND, c.id);
    EXPECT_TRUE(view->OnPageCommand(c.id)) << c.id;
    EXPECT_EQ(At(0)->Count(WM_COMMAND, c.id) - before0, c.receiver == 0 ? 1 : 0) << c.id << " active " << c.active;
    EXPECT_EQ(At(2)->Count(WM_COMMAND, c.id) - before2, c.receiver == 2 ? 1 : 0) << c.id << " active " << c.active;
  }
  // The frame's list switches (2228) reach the free grid even from the bound one.
  // (Each grid took its file's list by a 2228 of its own when placed.)
  Activate(2);
  const int free0 = At(0)->Count(2228, 0), bound2 = At(2)->Count(2228, 0);
  view->SendMessage(2228, 0, 3);
  EXPECT_EQ(At(0)->Count(2228, 0) - free0, 1);
  EXPECT_EQ(At(2)->Count(2228, 0) - bound2, 0);
  // The sort columns are offered only where a grid is.
  int en = 0, ck = 0;
  EXPECT_TRUE(view->OnUpdatePageCommand(32100, &en, &ck));
  EXPECT_EQ(en, 1);
}

// The menu item of the list the active grid shows carries the mark: a list
// type's command, a sector's by its range, an extended market's by its
// place in the market table; 从板块中删除 only for a sector's rows.
TEST_F(LayoutRelay, TheItemOfTheActiveGridsListIsMarked) {
  Open(kGrids);
  // One extended market, id 31, first in the market table.
  const ds_market_record saved = g_DsMarkets[0];
  const SetFor count(g_DsMarketCount, 1);
  g_DsMarkets[0] = ds_market_record{};
  g_DsMarkets[0].market_id = 31;
  struct Case {
    LRESULT list;
    UINT id;
    int checked;
  } cases[] = {
      {GridList(2, -1), 32847, 1},  {GridList(2, -1), 32845, 0},  {GridList(-1, 405), 9128, 1},
      {GridList(-1, 405), 9123, 0}, {GridList(-1, 503), 9204, 1},  {GridList(-1, 612), 33791, 1},
      {GridList(-1, 7), 34886, 1},  {GridList(-1, 1002), 30003, 1}, {GridList(50, -1), 9331, 1},
      {GridList(50, -1), 9330, 0},  {GridList(-1, 405), 32847, 0},
  };
  for (const Case& c : cases) {
    At(0)->list = c.list;
    Activate(0);
    int en = 0, ck = -1;
    EXPECT_TRUE(view->OnUpdatePageCommand(c.id, &en, &ck)) << c.id;
    EXPECT_EQ(ck, c.checked) << c.id;
    EXPECT_EQ(en, 1) << c.id;
    // Another unit active: no mark.
    Activate(1);
    ck = -1;
    view->OnUpdatePageCommand(c.id, &en, &ck);
    EXPECT_EQ(ck, 0) << c.id;
  }
  g_DsMarkets[0] = saved;
  // 从板块中删除: the rows of a user's sector or of the favourites, not of a market list.
  At(0)->row = 3;
  Activate(0);
  for (auto [list, want] : {std::pair<LRESULT, int>{GridList(15, -1), 1}, {GridList(-1, 12), 1}, {GridList(0, -1), 0},
                            {GridList(-1, 405), 0}}) {
    At(0)->list = list;
    int en = -1, ck = 0;
    view->OnUpdatePageCommand(32798, &en, &ck);
    EXPECT_EQ(en, want) << std::hex << list;
  }
}

// Page Down / Page Up on a chart steps its group through the grid its
// security was last chosen from; without one through the (group-control)
// grid of another group; when the security is not among the grid's rows,
// or there is no grid, to the next or previous security of the table.
TEST_F(LayoutRelay, PageKeysOnAChartStepTheGroupThroughItsList) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=4\r\n"
       "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nShowGpNo=1\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZST_UNIT\r\nShowGpNo=1\r\n"
       "[STEP2]\r\nSplitWhich=1\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nShowGpNo=2\r\n"
       "[STEP3]\r\nSplitWhich=2\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nShowGpNo=2\r\n"
       "IsContrallUnit=1\r\n");
  ASSERT_EQ(view->table.unitCount, 4);
  At(0)->rowStocks = {7, 3, 12};
  At(2)->rowStocks = {9, 5};
  At(3)->rowStocks = {14, 2, 6};
  CUnit* chart = view->table.units[1];
  // The key as a keyboard sends it: the chart waits on key down, steps on key up.
  auto page = [&](UINT vk) {
    Activate(1);
    const int before = chart->stockNo;
    view->SendMessage(WM_KEYDOWN, vk, 0);
    EXPECT_EQ(chart->stockNo, before) << "stepped on key down";
    view->SendMessage(WM_KEYUP, vk, 0);
    return (int)chart->stockNo;
  };
  // No grid chose the group's security yet: the group-control grid of the other group.
  view->groupStock[0] = 2;
  EXPECT_EQ(page(VK_NEXT), 6);
  EXPECT_EQ(page(VK_NEXT), 14) << "from the last row to the first";
  EXPECT_EQ(page(VK_PRIOR), 6);
  // The grid of the group chose it: its rows.
  view->groupSourceUnit[0] = 0;
  view->groupStock[0] = 3;
  EXPECT_EQ(page(VK_NEXT), 12);
  EXPECT_EQ(page(VK_NEXT), 7);
  EXPECT_EQ(page(VK_PRIOR), 12);
  EXPECT_EQ(view->groupStock[0], 12);
  // The wheel pages the same way: towards the user down the list.
  Activate(1);
  view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (unsigned)(-120 & 0xFFFF)), 0);
  EXPECT_EQ(chart->stockNo, 7);
  view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120u), 0);
  EXPECT_EQ(chart->stockNo, 12);
  // A security that is not a row: the table's next one, wrapping.
  view->groupStock[0] = 4;
  EXPECT_EQ(page(VK_NEXT), 5);
  const int count = g_StockTable->GetCount(10);
  view->groupStock[0] = (std::int16_t)(count - 1);
  EXPECT_EQ(page(VK_NEXT), 0);
}

// Page Down / Page Up by kind of the active unit: a grid pages on key down
// and asks for the page on key up (the title follows); a chart of an index
// group waits and does not step; the tick lists turn their page on key up.
TEST_F(LayoutRelay, PageKeysGoToTheActiveUnitByItsKind) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=3\r\n"
       "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nShowGpNo=1\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZST_UNIT\r\nUnitStyle=ZST_SHDP\r\nShowGpNo=-1\r\n"
       "[STEP2]\r\nSplitWhich=1\r\nUnitType=TICK_UNIT\r\nShowGpNo=1\r\n");
  ASSERT_EQ(view->table.unitCount, 3);
  struct key_case {
    int slot;
    UINT message;
    int downs, ups;   // WM_KEYDOWN / WM_KEYUP with the key the unit gets
  };
  const key_case cases[] = {
      {0, WM_KEYDOWN, 1, 0}, {0, WM_KEYUP, 0, 1},   // the grid
      {1, WM_KEYDOWN, 0, 0}, {1, WM_KEYUP, 0, 0},   // a chart of the Shanghai index group
      {2, WM_KEYDOWN, 0, 0}, {2, WM_KEYUP, 1, 0},   // the tick list
  };
  for (const key_case& c : cases) {
    At(c.slot)->seen.clear();
    Activate(c.slot);
    const int stock = view->table.units[c.slot]->stockNo;
    view->SendMessage(c.message, VK_NEXT, 0);
    EXPECT_EQ(At(c.slot)->Count(WM_KEYDOWN, VK_NEXT), c.downs) << c.slot << " " << c.message;
    EXPECT_EQ(At(c.slot)->Count(WM_KEYUP, VK_NEXT), c.ups) << c.slot << " " << c.message;
    EXPECT_EQ(view->table.units[c.slot]->stockNo, stock) << c.slot;
  }
}

// A double click on a grid's Hong Kong share column shows that share on the
// group's units; a row without one shows nothing; elsewhere the row's own.
TEST_F(LayoutRelay, DoubleClickOnTheHongKongColumnShowsTheLinkedShare) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=2\r\n"
       "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\nShowGpNo=1\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZST_UNIT\r\nShowGpNo=1\r\n");
  ASSERT_EQ(view->table.unitCount, 2);
  const RECT r = view->table.unitRects[0];
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  CUnit* chart = view->table.units[1];
  At(0)->row = 3;
  At(0)->extX = x;
  At(0)->extY = y;
  At(0)->extStock = 9;
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(chart->stockNo, 9) << "the row's Hong Kong share";
  EXPECT_EQ(view->groupStock[0], 9);
  EXPECT_EQ(view->groupSourceUnit[0], 0);
  At(0)->extStock = -1;   // a row without one: nothing
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(chart->stockNo, 9);
  view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x + 1, y));   // another column
  EXPECT_EQ(chart->stockNo, 3);
}

// The column chooser's items are as the active grid has them: the column
// shown where the chooser opened is greyed; another unit active, any grid's.
TEST_F(LayoutRelay, TheColumnChoosersItemsAreAsTheActiveGridHasThem) {
  Open(kGrids);
  At(0)->greyed = 32104;
  Activate(0);
  for (auto [id, want] : {std::pair<UINT, int>{32104, 0}, {32105, 1}, {34070, 1}}) {
    int en = -1, ck = 0;
    EXPECT_TRUE(view->OnUpdatePageCommand(id, &en, &ck));
    EXPECT_EQ(en, want) << id;
  }
  Activate(1);
  int en = -1, ck = 0;
  view->OnUpdatePageCommand(32104, &en, &ck);
  EXPECT_EQ(en, 1);
}

// Changed sector or favourites members (the program's flag): on 4054 every
// grid of the page reads its list again, once; without the flag nothing.
TEST_F(LayoutRelay, ChangedListsReachEveryGridOnce) {
  Open(kGrids);
  const SetFor changed(g_BlockListsChanged, 1);
  view->SendMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
  EXPECT_EQ(g_BlockListsChanged, 0);
  EXPECT_EQ(At(0)->Count(UM_REFRESH_BLOCK_LISTS, 0), 1);
  EXPECT_EQ(At(2)->Count(UM_REFRESH_BLOCK_LISTS, 0), 1);
  EXPECT_EQ(At(1)->Count(UM_REFRESH_BLOCK_LISTS, 0), 0) << "not a grid";
  view->SendMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
  EXPECT_EQ(At(0)->Count(UM_REFRESH_BLOCK_LISTS, 0), 1);
}

// The extended lists ask for their server first: without the quote
// connection the user is told and nothing changes; a connection opened just
// now makes the grid start its lists afresh (2132) before the list.
TEST_F(LayoutRelay, ExtendedListsWaitForTheirServer) {
  Open(kGrids);
  const SetFor online(g_Online, 0), connected(g_DsConnected, 0), ticks(g_DsAutoStopTicks, 0);
  std::vector<std::string> told;
  SetMessageBoxBackend([&](const std::string& text, const std::string&, UINT) {
    told.push_back(text);
    return IDOK;
  });
  int asked = 0, answer = 0;
  PageServices().connectDsMarket = [&](int) {
    ++asked;
    return answer;
  };
  Activate(0);
  view->OnPageCommand(9331);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "请先连接到行情主站!");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 9331), 0);
  // Online, the connection refused: nothing.
  g_Online = 1;
  view->OnPageCommand(30002);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 30002), 0);
  // Opened now: 2132, then the list.
  answer = 1;
  view->OnPageCommand(30002);
  EXPECT_EQ(At(0)->Count(2132, 0), 1);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 30002), 1);
  const auto& seen = At(0)->seen;
  const auto reset = std::find(seen.begin(), seen.end(), std::make_pair((UINT)2132, (WPARAM)0));
  const auto list = std::find(seen.begin(), seen.end(), std::make_pair((UINT)WM_COMMAND, (WPARAM)30002));
  EXPECT_LT(reset - seen.begin(), list - seen.begin());
  // Connected already: the list alone.
  g_DsConnected = 1;
  view->OnPageCommand(30003);
  EXPECT_EQ(At(0)->Count(2132, 0), 1);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 30003), 1);
  EXPECT_EQ(told.size(), 1u);
}

// A grid takes the list of its step once, when first placed: a list type
// (2228 with the type), else with type -1 a sector by its range (user 0..399,
// 400.., 500.., from 600); neither leaves the grid its own list.
TEST_F(LayoutRelay, AGridTakesTheListOfItsStepOnceWhenPlaced) {
  struct Case {
    const char* keys;
    int sent;
    int lo, hi;
  } cases[] = {
      {"GPType=5\r\n", 1, 5, 0},
      {"GPType=5\r\nBlockFlag=3\r\n", 1, 5, 0},
      {"GPType=-1\r\nBlockFlag=3\r\n", 1, 3, 1},
      {"GPType=-1\r\nBlockFlag=452\r\n", 1, 52, 2},
      {"GPType=-1\r\nBlockFlag=605\r\n", 1, 5, 4},
      {"GPType=-1\r\nBlockFlag=\r\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // A fresh page each time (leaving a shown layout saves it over the file).
    view.reset();
    view = std::make_unique<CComView2>();
    view->Create("定制版面", WS_CHILD, RECT{0, 0, 1000, 620}, nullptr, 1);
    view->resize(1000, 620);
    view->OnInitialUpdate();
    Open(std::string("[DEAFULTGP]\r\nName=R\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_ALL\r\n") +
         c.keys + "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZST_UNIT\r\n");
    ASSERT_NE(At(0), nullptr);
    ASSERT_EQ((int)At(0)->lists.size(), c.sent);
    if (c.sent) {
      EXPECT_EQ(At(0)->lists[0], (LPARAM)MAKELPARAM(c.lo, c.hi));
    }
    view->LayoutUnits(1);   // placed again: the list stays the user's
    EXPECT_EQ((int)At(0)->lists.size(), c.sent);
  }
}

TEST_F(LayoutRelay, OpeningTheGridsRowInsideAndOutsideThePage) {
  Open(kGrids);
  const int target = market.Stock("600000", 1);
  At(0)->row = target;
  Activate(0);
  // 打开: the grid's row goes to the chart of its group.
  view->OnPageCommand(32792);
  EXPECT_EQ(view->table.units[1]->stockNo, target);
  // 32793 (Shift+Enter posts it): the grid opens its row outside the page.
  view->OnPageCommand(32793);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 32793), 1);
  // Without a grid active nothing opens.
  Activate(1);
  view->OnPageCommand(32793);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 32793), 1);
  int en = 1, ck = 0;
  view->OnUpdatePageCommand(32793, &en, &ck);
  EXPECT_EQ(en, 0);
}

TEST_F(LayoutRelay, RankingCommandsGoToTheActiveRankingUnit) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=ZHSORT_UNIT\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZST_UNIT\r\n");
  ASSERT_NE(At(0), nullptr);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 3006), 1) << "the file's list (GPType 6 by default) is taken at the load";
  Activate(0);
  for (UINT id : {3005u, 33144u, 33647u}) {
    view->OnPageCommand(id);
    EXPECT_EQ(At(0)->Count(WM_COMMAND, id), 1) << id;
  }
  // Another unit active: the ranking commands do nothing (no ranking window opens).
  Activate(1);
  EXPECT_TRUE(view->OnPageCommand(3007));
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 3007), 0);
  int en = 1, ck = 0;
  view->OnUpdatePageCommand(33647, &en, &ck);
  EXPECT_EQ(en, 0);
}

TEST_F(LayoutRelay, MarksGoOnThePagesSecurity) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=2\r\nGPSetCode_Code1=1_600000\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=HQ_UNIT\r\n");
  Activate(0);
  security_record* s = g_StockTable->GetStockByIndex(market.Stock("600000", 1));
  ASSERT_NE(s, nullptr);
  view->OnPageCommand(33753);
  EXPECT_EQ(s->mark, 2);
  int en = 0, ck = 0;
  view->OnUpdatePageCommand(33753, &en, &ck);
  EXPECT_EQ(ck, 1);
  view->OnUpdatePageCommand(33752, &en, &ck);
  EXPECT_EQ(ck, 0);
  // 标记文字 asks for the note.
  int asked = 0;
  g_RunLayoutTextDlg = [&](CWnd*, int kind, std::string* text) {
    ++asked;
    EXPECT_EQ(kind, 1);
    *text = "买点";
    return IDOK;
  };
  view->OnPageCommand(33758);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(s->mark, 7);
  std::string note;
  EXPECT_EQ(GetStockMarkText(&note, s, 0), 1);
  EXPECT_EQ(note, "买点");
  view->OnPageCommand(33751);
  EXPECT_EQ(s->mark, 0);
}

TEST_F(LayoutRelay, TheAddressCommandGoesToTheActiveWebUnit) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=WEB_UNIT\r\nUrl=https://example.com/a\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=ZST_UNIT\r\n");
  Activate(1);
  view->OnPageCommand(33155);   // not a web unit: nothing asks
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 33155), 0);
  EXPECT_EQ(At(1)->Count(WM_COMMAND, 33155), 0);
  Activate(0);
  view->OnPageCommand(33155);
  EXPECT_EQ(At(0)->Count(WM_COMMAND, 33155), 1);
  int en = 0, ck = 0;
  view->OnUpdatePageCommand(33155, &en, &ck);
  EXPECT_EQ(en, 1);
}

// A module unit's notice comes as a record of the message and its values:
// every unit gets that message (a hidden one too, and past a slot without a unit).
TEST_F(LayoutRelay, AModuleUnitsNoticeReachesEveryUnit) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=3\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=KLIST_UNIT\r\n"
       "[STEP2]\r\nSplitWhich=1\r\nUnitType=HQ_UNIT\r\n");
  ASSERT_EQ(view->table.units[1], nullptr) << "a kind the page does not place";
  unit_broadcast_record rec{};
  rec.message = 0x7123;
  rec.wParam = 42;
  rec.lParam = -5;
  view->SendMessage(UM_UNIT_BROADCAST, (WPARAM)&rec, 2);
  EXPECT_EQ(At(0)->Count(0x7123, 42), 1);
  EXPECT_EQ(At(2)->Count(0x7123, 42), 1);
  EXPECT_EQ(At(0)->Count((UINT)(std::uintptr_t)&rec, 2), 0) << "the record's address taken for the message";
}

TEST_F(LayoutRelay, TheMinuteOfAChartsCursorGoesToTheTradeLists) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=2\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=TICK_UNIT\r\nUnitStyle=TICK_SMALL\r\n");
  view->SendMessage(UM_UNIT_NOTIFY, 1, 600);
  EXPECT_EQ(At(1)->Count(UM_UNIT_SYNC_TIME, 600), 1);
  EXPECT_EQ(At(0)->Count(UM_UNIT_SYNC_TIME, 600), 0);
}

TEST_F(LayoutRelay, AutoPagingStepsEveryGroupOfTheShownPage) {
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=3\r\n[STEP0]\r\nUnitType=ZST_UNIT\r\nShowGpNo=1\r\n"
       "[STEP1]\r\nSplitWhich=0\r\nUnitType=HQ_UNIT\r\nShowGpNo=2\r\n"
       "[STEP2]\r\nSplitWhich=1\r\nUnitType=TICK_UNIT\r\nShowGpNo=1\r\nIsLocked=1\r\n");
  const int count = g_StockTable->GetCount(10);
  view->groupStock[0] = 3;
  view->groupStock[1] = (std::int16_t)(count - 1);
  const int locked = view->table.units[2]->stockNo;
  view->autoPage = 1;
  registry.active = view.get();
  view->SendMessage(WM_TIMER, PAGE_TIMER_AUTOPAGE, 0);
  EXPECT_EQ(view->groupStock[0], 4);
  EXPECT_EQ(view->groupStock[1], 0) << "the last security wraps to the first";
  EXPECT_EQ(view->table.units[0]->stockNo, 4);
  EXPECT_EQ(view->table.units[1]->stockNo, 0);
  EXPECT_EQ(view->table.units[2]->stockNo, locked) << "a unit without group keeps its security";
  // Another page in front: auto paging stops and nothing moves.
  registry.active = nullptr;
  view->SendMessage(WM_TIMER, PAGE_TIMER_AUTOPAGE, 0);
  EXPECT_EQ(view->autoPage, 0);
  EXPECT_EQ(view->groupStock[0], 4);
}

TEST_F(LayoutRelay, ADraggedBarDrawsItsGuideWhereTheMouseIs) {
  // Two blank units: their placeholder paints over the guide of the last move.
  Open("[DEAFULTGP]\r\nName=R\r\nUnitNum=2\r\n");
  const int x = view->table.unitRects[0].right;
  view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, 300));
  view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 300));
  ASSERT_EQ(view->dragging, 1);
  view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(640, 300));
  EXPECT_EQ(view->dragGuide, 640);
  view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(650, 300));
  EXPECT_EQ(view->dragGuide, 650);
  const QImage& surface = view->GetSurfaceImage();
  ASSERT_FALSE(surface.isNull());
  const COLORREF c = g_Colors[0] ^ 0xFFFF;
  const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
  const RECT bar = view->tree.bars[0].rect;
  int onGuide = 0, atOldPlace = 0;
  for (int y = bar.top + 1; y < bar.bottom - 1; ++y) {
    onGuide += (surface.pixel(650, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    atOldPlace += (surface.pixel(640, y) & 0xFFFFFF) == (want & 0xFFFFFF);
  }
  EXPECT_GE(onGuide, (bar.bottom - bar.top) / 4 - 2) << "one pixel in four along the bar";
  EXPECT_EQ(atOldPlace, 0) << "the guide of the last move is gone";
  view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(650, 300));
  EXPECT_EQ(view->dragGuide, -1);
  EXPECT_EQ(view->table.unitRects[0].right, 649);
}

}  // namespace
