// The main frame's command table: routing to the views, update-UI states by
// login mode and rights, the tool-bar button sets, the keyboard
// pre-translation and the Esc chain, the modeless windows and the batch
// requester the frame owns.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "units/panels/comp_rank_dlg.h"
#include "units/panels/zhsort_unit.h"
#include "common/calc_engine.h"
#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "data/kbd_choice.h"
#include "frame_test_util.h"
#include "libs/zeltar/calc_interface.h"
#include "net/batch_requester.h"
#include "net/hq_messages.h"
#include "pages/page_services.h"
#include "platform/core/menu.h"
#include "res/menus.h"
#include "shell/doc_templates.h"
#include "shell/frame_commands.h"
#include "shell/frame_info.h"
#include "shell/info_server_link.h"
#include "shell/scroll_info_bar.h"
#include "shell/interface_options.h"
#include "common/global_objects.h"
#include "shell/link_opener.h"
#include "shell/login_config.h"
#include "shell/startup_config.h"
#include "shell/system_status_dlg.h"
#include "libs/pomrane/pomrane.h"
#include "units/zst/mine_cache.h"
#include "units/zst/zst_unit.h"
#include "shell/options_sheet.h"
#include "shell/tab_set_page.h"
#include "shell/register_relogin.h"
#include "shell/function_trees.h"
#include "formula/warn_engine.h"
#include "platform/core/profile.h"
#include "data/grid_tabs.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "tests/shell/shell_fixture.h"
#include "shell/outside_modules.h"
#include "shell/traffic_stats_dlg.h"
#include "controls/block_calc_dlg.h"
#include "formula/condition_xg_dlg.h"
#include "formula/composite_xg_dlg.h"
#include "formula/custom_xg_dlg.h"
#include "formula/plugin_xg_dlg.h"
#include "platform/gui/property_sheet.h"

namespace {

using namespace kvframe;

// A view whose frame activation makes it the registry's active view.
class ChainView : public FakeView {
public:
  using FakeView::FakeView;
  // Does not call FakeView's version: it counts the call and sets the registry's active view
  // itself, which is what the Esc and window-switch tests read back from g_Views.
  void ActivateFrame() override {
    ++activations;
    g_Views.SetActive(1, this);
  }
  int activations = 0;
};

int g_jyStatus = 0;
// Ignores its arguments and gives g_jyStatus: 0 for not logged in, 1 for logged in. Setting it as
// TC_GetJyStatus is what makes the trading commands available; the returned status decides what
// they do.
int FakeJyStatus(int, int, int) { return g_jyStatus; }

int g_managerCalls = 0;
int g_managerGroup = -1;
int g_managerChanged = 0;
// Keeps the group it was asked for and returns g_managerChanged, which the frame takes as whether
// formulas were changed.
int FakeFormulaManager(CalcInterface*, int group, int, int) {
  ++g_managerCalls;
  g_managerGroup = group;
  return g_managerChanged;
}

class FrameCommandsTest : public FrameTest {
protected:
  // Clears the trading module's table but creates no frame: the tests that need one call
  // CreateFrame themselves, after setting configure or the globals they want in place first.
  void SetUp() override {
    FrameTest::SetUp();
    g_Wendal = wendal_module();
    g_jyStatus = 0;
  }
  void TearDown() override {
    // Takes back the factories set by Built, so a kind is not left enabled for the next test. A
    // kind newly passed to Built has to be in this list.
    for (const char* n : {"Grid", "News", "HomePage", "His", "Jj", "Txt", "Cjzx"}) SetViewFactory(n, nullptr);
    g_Wendal = wendal_module();
    // The frame goes first, while the views it may still reach are alive; then the registry drops
    // its pointers, and only then are the views freed.
    frame.reset();
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    views.clear();
    FrameTest::TearDown();
  }
  // Opens a fake view of that class and makes it the active one.
  ChainView* Open(const char* kind, const char* name = nullptr) {
    // views owns the object and the registry gets the bare pointer. Adding is enough to make a
    // view active, so the view opened last is in front.
    views.push_back(std::make_unique<ChainView>(std::set<std::string>{kind}));
    ChainView* v = views.back().get();
    g_Views.Add(name ? name : kind, v);
    return v;
  }
  // Marks view kinds as built (their commands are enabled).
  void Built(std::initializer_list<const char*> kinds) {
    // Only the presence of a factory counts for the command state. This one yields no view, so a
    // test that expects a message has to Open the view itself.
    for (const char* k : kinds) SetViewFactory(k, [] { return nullptr; });
  }
  int Count(ChainView* v, UINT message, WPARAM wParam) {
    int n = 0;
    for (const Received& r : v->got) n += r.message == message && r.wParam == wParam;
    return n;
  }
  // Held by unique_ptr so that the pointers Open has handed out stay valid when the vector grows.
  std::vector<std::unique_ptr<ChainView>> views;
};

// ---- routing ----

TEST_F(FrameCommandsTest, CommandsReachTheirViewsAsTheTableSays) {
  struct row {
    UINT command;
    const char* active;   // the active view's class
    const char* target;   // the view that must get the message
    UINT message;
    WPARAM wParam;
  };
  // Different commands may end in the same view command: 33040 and 4331 both send 501 to Com,
  // 33041 and 4330 both send 300. Ids such as 12000 and 34879 are passed on unchanged as
  // WM_COMMAND, and 6001 and 6002 go to the view that is active.
  const row rows[] = {
      {570, "Com", "Grid", UM_VIEW_COMMAND, 16},     {33040, "Grid", "Com", UM_VIEW_COMMAND, 501},
      {33041, "Grid", "Com", UM_VIEW_COMMAND, 300},  {4302, "Grid", "Com", UM_VIEW_COMMAND, 102},
      {4308, "Grid", "Com", UM_VIEW_COMMAND, 108},   {4330, "Grid", "Com", UM_VIEW_COMMAND, 300},
      {4331, "Grid", "Com", UM_VIEW_COMMAND, 501},   {4338, "Grid", "Com", UM_VIEW_COMMAND, 508},
      {33092, "Com", "Grid", WM_COMMAND, 33092},     {12000, "Com", "Grid", WM_COMMAND, 12000},
      {34879, "Com", "Grid", WM_COMMAND, 34879},     {581, "Com", "Grid", UM_VIEW_COMMAND, 67},
      {6001, "Com", "Com", WM_COMMAND, 6001},        {6002, "Grid", "Grid", WM_COMMAND, 6002},
      {795, "Grid", "Jj", UM_VIEW_COMMAND, 0},       {33083, "Grid", "His", UM_VIEW_COMMAND, 401},
      {622, "Grid", "Txt", UM_VIEW_COMMAND, 801},
      {33768, "Grid", "Txt", UM_VIEW_COMMAND, 802},
  };
  CreateFrame();
  Built({"Grid", "His", "Jj", "Txt"});
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    views.clear();
    std::map<std::string, ChainView*> byKind;
    for (const char* k : {"Grid", "Com", "Jj", "His", "Txt"})
      if (std::strcmp(k, r.active) != 0) byKind[k] = Open(k);
    byKind[r.active] = Open(r.active);   // opened last: the active view
    frame->SendMessage(WM_COMMAND, r.command, 0);
    ui.Pump();
    EXPECT_EQ(1, Count(byKind[r.target], r.message, r.wParam));
  }
}

TEST_F(FrameCommandsTest, RefusalsShowTheirTexts) {
  CreateFrame();
  // Each condition is removed just before its command is sent, so the boxes come in the order of
  // the sends; the full comparison at the end also rules out a box too many.
  g_DsEnabled = 0;
  frame->SendMessage(WM_COMMAND, 9300, 0);
  g_FrameConfig.noUrgent = 1;
  frame->SendMessage(WM_COMMAND, 33307, 0);
  g_UserSettings.UserDef_CudPad.clear();
  frame->SendMessage(WM_COMMAND, 641, 0);
  const std::vector<std::string> expected = {"目前的后台设置，您不能执行此功能!", "无服务器通告信息!",
                                             "没有设置某定制版面作为初始版面!"};
  EXPECT_EQ(expected, boxes);
}

TEST_F(FrameCommandsTest, FrameCodesRunTheirCommands) {
  // 0 means that the code has no frame command of its own, not that it is refused: 920 gives 0
  // here and still reaches the active view further down. Codes may share a command, as 1001 and
  // 1011 do with 5091.
  const std::pair<int, UINT> rows[] = {{81, 33103}, {88, 33110}, {89, 33112}, {811, 33113}, {812, 33114},
                                       {901, 33031}, {920, 0},   {930, 32958}, {1000, 33029}, {1001, 5091},
                                       {1003, 5102}, {1011, 5091}, {1016, 5081}, {1026, 5112}, {1100, 622},
                                       {1102, 624},  {3, 0}};
  for (const auto& [code, id] : rows) EXPECT_EQ(id, FrameCodeCommand(code)) << code;
  CreateFrame();
  // The first argument selects the receiver, and later calls pass 0 with a frame code. 7 is
  // answered with 1 and 9 with 0 while no view has been opened yet.
  EXPECT_EQ(1, frame->SendViewCommand(7, 0));
  EXPECT_EQ(0, frame->SendViewCommand(9, 0));
  Built({"Grid"});
  ChainView* grid = Open("Grid");
  frame->SendViewCommand(0, 920);   // the data export goes to the active view
  ui.Pump();
  EXPECT_EQ(1, Count(grid, WM_COMMAND, 33233));
  // "83" of the keyboard spirit: the comprehensive ranking of 深证Ａ股.
  EXPECT_EQ(1, frame->SendViewCommand(0, 83));
  ui.Pump();
  // The slot is typed as CWnd, so the cast is what proves the kind of window; the two ASSERTs stop
  // the test before a null unit is read.
  auto* rank = dynamic_cast<CCompRankDlg*>(frame->m_modeless[MODELESS_COMP_RANK]);
  ASSERT_NE(nullptr, rank);
  ASSERT_NE(nullptr, rank->Unit());
  EXPECT_EQ(2, rank->Unit()->listType);
  for (UINT id : {33103u, 33114u}) {
    int enabled = 0;
    QueryFrameCommandState(*frame, id, &enabled, nullptr);
    EXPECT_EQ(enabled, 1) << id;
  }
}

TEST_F(FrameCommandsTest, WindowSwitchItemsCountPastTheActiveView) {
  CreateFrame();
  ChainView* a = Open("Grid");
  ChainView* b = Open("Com");
  ChainView* c = Open("Txt");
  a->ActivateFrame();   // the active view at position 0
  // With a active at position 0, b at 1 and c at 2, item 6103 reaches c, two places on, and leaves
  // b untouched on the way.
  frame->SendMessage(WM_COMMAND, 6103, 0);
  EXPECT_EQ(1, c->activations);
  EXPECT_EQ(0, b->activations);
  EXPECT_EQ(c, g_Views.GetActiveView());
}

// ---- update-UI ----

TEST_F(FrameCommandsTest, UpdateStatesFollowTheLoginModeAndRights) {
  struct row {
    UINT command;
    int online, trading, ds, radar;
    int enabled, checked;
  };
  // 33297 and 33298 are opposites: one is enabled offline, the other online. 33029 needs more than
  // being online, namely the trading function; 33697 needs g_DsEnabled. 33094 stays enabled and
  // only its check mark follows the radar flag. 99999 comes out greyed.
  const row rows[] = {
      {33297, 0, 0, 0, 0, 1, 0}, {33297, 1, 0, 0, 0, 0, 0}, {33298, 1, 0, 0, 0, 1, 0}, {33298, 0, 0, 0, 0, 0, 0},
      {33029, 1, 0, 0, 0, 0, 0}, {33029, 1, 1, 0, 0, 1, 0}, {5323, 1, 1, 0, 0, 1, 0},  {5280, 0, 0, 0, 0, 0, 0},
      {33303, 0, 0, 0, 0, 0, 0}, {33303, 1, 0, 0, 0, 1, 0}, {33697, 1, 0, 0, 0, 0, 0}, {33697, 1, 0, 1, 0, 1, 0},
      {33094, 1, 0, 0, 0, 1, 0}, {33094, 1, 0, 0, 1, 1, 1}, {9281, 1, 0, 0, 0, 1, 0},  {33296, 1, 0, 0, 0, 0, 0},
      {1948, 1, 0, 0, 0, 0, 0},  {4001, 1, 0, 0, 0, 1, 0},  {99999, 1, 0, 0, 0, 0, 0},
  };
  CreateFrame();
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    g_Online = r.online;
    // A trading value of 1 only puts the function in place; it still reports 0, not logged in, and
    // the commands are enabled all the same.
    g_Wendal.TC_GetJyStatus = r.trading ? &FakeJyStatus : nullptr;
    g_DsEnabled = r.ds;
    g_RadarOn = r.radar;
    // Preset to -1, a value no row expects, so a state that the query leaves unwritten is caught.
    int enabled = -1, checked = -1;
    QueryFrameCommandState(*frame, r.command, &enabled, &checked);
    EXPECT_EQ(r.enabled, enabled);
    EXPECT_EQ(r.checked, checked);
  }
}

int g_hideCalls = 0;
int FakeBeforeHideWT() { return ++g_hideCalls; }

// 33002 (and 33029, F9 with F9WTUseF12Key): without a trading login the
// trading login runs first; a cancelled one leaves the pane hidden. A shown
// trading page is hidden again by the same command.
TEST_F(FrameCommandsTest, InternalTradingLogsInFirstThenShowsOrHidesTheTradingPage) {
  // Both globals are changed below and put back at the end, so that later tests see the old pages
  // and F9 rule.
  const std::vector<frame_config::aux_page> savedPages = g_FrameConfig.auxPages;
  const int savedF12 = g_InterfaceOptions.F9WTUseF12Key;
  frame_config::aux_page web;
  web.caption = "资讯";
  web.kind = 4;
  frame_config::aux_page trading;
  trading.caption = "交易";
  trading.kind = 9;
  g_FrameConfig.auxPages = {web, trading};
  g_Wendal.TC_GetJyStatus = &FakeJyStatus;
  g_Wendal.TC_BeforeHideWT = &FakeBeforeHideWT;
  g_hideCalls = 0;
  int logins = 0, loginResult = IDCANCEL;
  configure = [&](CMainFrame& f) {
    f.m_hooks.tradeStatus = [] { return g_jyStatus; };
    // Only a login that ends with IDOK changes the status. Clearing g_AnswerWnd on each run lets
    // the loop check that the frame takes the answers back, after a cancelled login as well.
    f.m_hooks.tradingLogin = [&] {
      ++logins;
      g_AnswerWnd = nullptr;   // the login window takes the answers while it runs
      if (loginResult == IDOK) g_jyStatus = 1;
      return loginResult;
    };
  };
  CreateFrame();
  frame->show();
  frame->ShowPane(1, 0);
  struct step {
    UINT command;
    int jy, result;
    int logins, shown, hides;
  };
  // logins and hides are running totals and the shown state carries over from row to row. The
  // totals of logins go 1, 2, 3, 3, 3: the third row logs in, the fourth finds the page shown and
  // hides it, the fifth shows it again with no login because the status is 1.
  const step steps[] = {
      {33002, 0, IDCANCEL, 1, 0, 0},   // cancelled: nothing shows
      {33029, 0, IDCANCEL, 2, 0, 0},
      {33002, 0, IDOK, 3, 1, 0},       // logged in: the trading page
      {33002, 1, IDOK, 3, 0, 1},       // shown: hidden again
      {33029, 1, IDOK, 3, 1, 1},       // logged in: no login asked
  };
  for (const step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.command << " after " << logins << " logins");
    g_jyStatus = s.jy;
    loginResult = s.result;
    frame->SendMessage(WM_COMMAND, s.command, 0);
    EXPECT_EQ(s.logins, logins);
    EXPECT_EQ(s.shown != 0, frame->TradingPageShown());
    EXPECT_EQ(s.hides, g_hideCalls);
    EXPECT_EQ(Frame(), g_AnswerWnd.load());
  }
  EXPECT_EQ("交易委托", frame->m_statusTitle);
  // With F9WTUseF12Key F9 always runs the terminal's own trading.
  g_InterfaceOptions.F9WTUseF12Key = 1;
  // The page is shown after the last row, so the first 611 hides it and the second shows it. The
  // login total stays at 3 because the status is still 1.
  frame->SendMessage(WM_COMMAND, 611, 0);
  EXPECT_FALSE(frame->TradingPageShown());
  frame->SendMessage(WM_COMMAND, 611, 0);
  EXPECT_TRUE(frame->TradingPageShown());
  EXPECT_EQ(3, logins);
  g_InterfaceOptions.F9WTUseF12Key = savedF12;
  g_FrameConfig.auxPages = savedPages;
}

std::vector<int> g_dlgKinds;
// Notes the window kind asked for and gives no window back, so nothing opens in the test.
void* FakeGetDlg(int kind) {
  g_dlgKinds.push_back(kind);
  return nullptr;
}

// 交易设置 asks the trading module for its settings window.
TEST_F(FrameCommandsTest, TradingSettingsOpenTheModulesSettingsWindow) {
  CreateFrame();
  int enabled = -1;
  QueryFrameCommandState(*frame, 32929, &enabled, nullptr);
  EXPECT_EQ(0, enabled);   // no trading module
  g_Wendal.TC_GetDlg = &FakeGetDlg;
  g_dlgKinds.clear();
  QueryFrameCommandState(*frame, 32929, &enabled, nullptr);
  EXPECT_EQ(1, enabled);
  frame->SendMessage(WM_COMMAND, 32929, 0);
  EXPECT_EQ(std::vector<int>{2}, g_dlgKinds);
}

TEST_F(FrameCommandsTest, LightningTradingIsStoredAsTheFunctionLastOpened) {
  CreateFrame();
  g_Online = 1;
  g_Wendal.TC_GetJyStatus = &FakeJyStatus;
  SetCurrentAccount("");
  g_jyStatus = 0;   // not logged in: stops at the warning
  frame->SendMessage(WM_COMMAND, 5323, 0);
  EXPECT_EQ("", CurrentAccount());
  g_jyStatus = 1;
  frame->SendMessage(WM_COMMAND, 5323, 0);
  EXPECT_EQ("闪电委托", CurrentAccount());
  g_Wendal.TC_GetJyStatus = nullptr;
  SetCurrentAccount("");
}

TEST_F(FrameCommandsTest, TheInformationModuleCleansTheMineTitleCache) {
  CreateFrame();
  ext_info_title t{};
  t.kind = 1;
  // Stored with 100 and asked for with 101, the entry is still found; passing nullptr asks only
  // whether it is there.
  MineTitleCache().Put(5, 0, 20240102, 100, &t, 1);
  ASSERT_TRUE(MineTitleCache().Get(5, 0, 20240102, 101, nullptr));
  // RegisterWindowMessage gives the same id for the same name, so the test reaches the handler
  // without a shared constant.
  frame->SendMessage(RegisterWindowMessage("CleanCacheMineTitle"), 0, 0);
  EXPECT_FALSE(MineTitleCache().Get(5, 0, 20240102, 101, nullptr)) << "the titles are asked for anew";
  // Filled again because the message has emptied the cache; otherwise the check after
  // FreeTickCaches would prove nothing.
  MineTitleCache().Put(5, 0, 20240102, 100, &t, 1);
  FreeTickCaches();
  EXPECT_FALSE(MineTitleCache().Get(5, 0, 20240102, 101, nullptr));
}

TEST_F(FrameCommandsTest, TheFormulaManagerTellsTheChartPagesWhenFormulasChanged) {
  CreateFrame();
  CalcInterface engine;
  CalcInterface* const previous = g_CalcInterface;
  // The hook is static in CalcInterface and the engine is a local object: both the hook and the
  // previous pointer have to be put back before the test returns.
  const ZeltarEditorHook hook = CalcInterface::GetEditorHook();
  CalcInterface::SetEditorHook(nullptr);
  g_CalcInterface = &engine;
  int enabled = -1;
  QueryFrameCommandState(*frame, 33031, &enabled, nullptr);
  EXPECT_EQ(0, enabled);   // no dialog to open
  CalcInterface::SetEditorHook(&FakeFormulaManager);
  QueryFrameCommandState(*frame, 33031, &enabled, nullptr);
  EXPECT_EQ(1, enabled);
  ChainView* com = Open("Com");
  ChainView* grid = Open("Grid");
  g_managerCalls = 0;
  // The manager runs in both rounds but reports a change only in the second, so the chart page
  // must get 2136 once, not twice, and the grid not at all.
  for (int changed : {0, 1}) {
    g_managerChanged = changed;
    frame->SendMessage(WM_COMMAND, 33031, 0);
  }
  EXPECT_EQ(2, g_managerCalls);
  EXPECT_EQ(5, g_managerGroup);   // the manager over every group
  EXPECT_EQ(1, Count(com, 2136, 0));
  EXPECT_EQ(0, Count(grid, 2136, 0));
  g_CalcInterface = previous;
  CalcInterface::SetEditorHook(hook);
}

TEST_F(FrameCommandsTest, ViewCommandsAreGreyedUntilTheirViewIsBuilt) {
  CreateFrame();
  int enabled = -1;
  QueryFrameCommandState(*frame, 570, &enabled, nullptr);
  EXPECT_EQ(0, enabled);
  // An open view does not enable the command; only the factory does. The refusal also holds for a
  // WM_COMMAND sent straight to the frame, not just for the menu.
  ChainView* grid = Open("Grid");
  frame->SendMessage(WM_COMMAND, 570, 0);   // greyed: nothing runs
  EXPECT_EQ(0, Count(grid, UM_VIEW_COMMAND, 16));
  Built({"Grid"});
  QueryFrameCommandState(*frame, 570, &enabled, nullptr);
  EXPECT_EQ(1, enabled);
}

TEST_F(FrameCommandsTest, EveryMainMenuItemHasARowWithItsText) {
  RegisterProgramMenus();
  CNewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
  int items = 0;
  for (const menu_item_info& i : FlattenMenu(menu.GetSafeHmenu())) {
    // Skips separators, the entries that open a submenu and whatever lies under a path beginning
    // with "<"; rfind with position 0 tests the start of the text.
    if (i.id == 0 || i.id == (UINT)-1 || i.path.rfind("<", 0) == 0) continue;
    ++items;
    const frame_command* c = FindFrameCommand(i.id);
    ASSERT_NE(c, nullptr) << i.id << " " << i.text;
    // A row may cover a range of ids or have no text; only a row for a single id with a text can
    // be compared with the menu.
    if (c->first == c->last && *c->text) {
      EXPECT_EQ(MenuTextStem(i.text), c->text) << i.id;
    }
  }
  // Guards the loop: with an empty or shortened menu it would pass without checking much.
  EXPECT_GT(items, 100);
}

// The 分析 menu's chart pages carry the commands of their pages (view
// commands 501, 502 and 503), not their neighbours'.
TEST_F(FrameCommandsTest, TheAnalysisMenuOpensThePagesItNames) {
  RegisterProgramMenus();
  CNewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
  // operator[] gives 0 for a caption that is not in the menu, so a missing item fails the
  // comparison. Depth 1 leaves out deeper submenus.
  std::map<std::string, UINT> ids;
  for (const menu_item_info& i : FlattenMenu(menu.GetSafeHmenu()))
    if (i.path.rfind("分析", 0) == 0 && i.depth == 1) ids[MenuTextStem(i.text)] = i.id;
  EXPECT_EQ(ids["分时走势图"], 4331u);     // view command 501
  EXPECT_EQ(ids["分时成交明细"], 4332u);   // 502
  EXPECT_EQ(ids["分价表"], 4333u);         // 503
}

TEST_F(FrameCommandsTest, TheMenuShowsTheTableStates) {
  CreateFrame();
  g_Online = 1;
  RegisterProgramMenus();
  CNewMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MAINFRAME));
  UpdateMenuUI(menu.GetSafeHmenu(), 0, frame->GetSafeHwnd(), true);
  EXPECT_FALSE(menu.GetMenuState(9272, MF_BYCOMMAND) & MF_GRAYED);  // the communication settings
  EXPECT_FALSE(menu.GetMenuState(9102, MF_BYCOMMAND) & MF_GRAYED);  // the sector settings
  EXPECT_FALSE(menu.GetMenuState(34393, MF_BYCOMMAND) & MF_GRAYED);  // the layout manager
  // The period ranking opens the report view: enabled with it.
  EXPECT_EQ(IsViewKindBuilt("His"), !(menu.GetMenuState(33061, MF_BYCOMMAND) & MF_GRAYED));
  EXPECT_FALSE(menu.GetMenuState(9281, MF_BYCOMMAND) & MF_GRAYED);  // the download dialog
  EXPECT_FALSE(menu.GetMenuState(246, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(menu.GetMenuState(246, MF_BYCOMMAND) & MF_CHECKED);   // the tree pane is hidden
}

// ---- tool bar ----

TEST_F(FrameCommandsTest, ButtonSetsAndTheImageRule) {
  CreateFrame();
  const auto& common = ToolBarCommonButtons();
  // Thirteen common buttons take positions 0 to 12, so a set's own entries start at 13. Set 13
  // adds one separator (13 + 1 = 14) and set 0 adds four entries (13 + 4 = 17, the last at 16).
  ASSERT_EQ(13u, common.size());
  frame->SendMessage(UM_TOOLBAR_SET, 13, 0);
  EXPECT_EQ(13, frame->GetToolBarSet());
  const auto& b = frame->ToolBar().GetButtons();
  ASSERT_EQ(14u, b.size());   // the common buttons and a separator only
  EXPECT_EQ(0u, b.back().command);
  EXPECT_EQ("报价分析", b[1].text);
  EXPECT_TRUE(b[10].dropDown);   // 33188
  frame->SendMessage(UM_TOOLBAR_SET, 0, 0);
  ASSERT_EQ(17u, frame->ToolBar().GetButtons().size());
  EXPECT_TRUE(frame->ToolBar().GetButtons()[13].dropDown);    // 31701
  EXPECT_FALSE(frame->ToolBar().GetButtons()[16].dropDown);   // 32795
  frame->SendMessage(UM_TOOLBAR_SET, 0, 0);   // the same set: nothing
  frame->SendMessage(UM_TOOLBAR_SET, (WPARAM)-1, 0);
  EXPECT_EQ(0, frame->GetToolBarSet());
  frame->m_toolBarLocked = 1;
  frame->SendMessage(UM_TOOLBAR_SET, 5, 0);
  EXPECT_EQ(0, frame->GetToolBarSet());

  EXPECT_EQ(1, ToolBarCommonImage(1));
  EXPECT_EQ(11, ToolBarCommonImage(11));
  // A set image is the command's place in the image list plus 12: 33235 is at 0 and gives 12, 4104
  // at 1 gives 13, 641 at 39 gives 51.
  EXPECT_EQ(12, ToolBarSetImage(33235));
  EXPECT_EQ(13, ToolBarSetImage(4104));
  EXPECT_EQ(51, ToolBarSetImage(641));
  EXPECT_EQ(12, ToolBarSetImage(12345));   // not in the list: position 0
  EXPECT_EQ(0, ToolBarDropDownMenu(33188));
  EXPECT_EQ(28, ToolBarDropDownMenu(582));
  // -1 marks a button without a drop-down menu; 0 is a valid menu number, as 33188 shows.
  EXPECT_EQ(-1, ToolBarDropDownMenu(33039));
  for (int s = 0; s < 14; ++s) EXPECT_NE(ToolBarSetButtons(s), nullptr);
  // Sets run from 0 to 13; a number past the last gives null.
  EXPECT_EQ(ToolBarSetButtons(14), nullptr);
}

// ---- keyboard ----

TEST_F(FrameCommandsTest, PreTranslationTable) {
  struct row {
    UINT vk;
    BYTE mods;
    BOOL taken;
    const char* target;   // "" none
    UINT message;
    WPARAM wParam;
  };
  // Modifiers are judged key by key: Ctrl+F5 still acts as F5, while Ctrl+F3 and Shift+F6 are not
  // taken. F9 is taken although neither view receives anything.
  const row rows[] = {
      {VK_F1, 0, TRUE, "Com", UM_VIEW_COMMAND, 502},  {VK_F2, 0, TRUE, "Com", UM_VIEW_COMMAND, 503},
      {VK_F3, 0, TRUE, "Com", UM_VIEW_COMMAND, 102},  {VK_F4, 0, TRUE, "Com", UM_VIEW_COMMAND, 108},
      {VK_F3, FCONTROL, FALSE, "", 0, 0},             {VK_F5, 0, TRUE, "Com", UM_VIEW_COMMAND, 501},
      {VK_F5, FCONTROL, TRUE, "Com", UM_VIEW_COMMAND, 501}, {VK_F6, 0, TRUE, "Grid", UM_VIEW_COMMAND, 16},
      {VK_F6, FSHIFT, FALSE, "", 0, 0},               {VK_F7, 0, FALSE, "", 0, 0},
      {VK_F9, 0, TRUE, "", 0, 0},                     {VK_F12, 0, FALSE, "", 0, 0},
      {'A', 0, FALSE, "", 0, 0},
  };
  CreateFrame();
  for (const row& r : rows) {
    SCOPED_TRACE(r.vk);
    while (g_Views.GetViewCount() > 0) g_Views.Remove(g_Views.GetViewAt(0));
    views.clear();
    // New views for each row start with an empty got. Grid is in front, so F1 to F5 must find Com
    // behind it; and F6 reaches Grid although no factory marks it as built.
    ChainView* com = Open("Com");
    ChainView* grid = Open("Grid");
    EXPECT_EQ(r.taken, frame->PreTranslateKey(r.vk, r.mods));
    ui.Pump();
    if (*r.target) {
      EXPECT_EQ(1, Count(std::strcmp(r.target, "Com") == 0 ? com : grid, r.message, r.wParam));
    } else {
      EXPECT_TRUE(com->got.empty() && grid->got.empty());
    }
  }
}

TEST_F(FrameCommandsTest, EscapeWalksBackFromANestedPageToTheFirstPage) {
  CreateFrame();
  ChainView* grid = Open("Grid");
  // The first page is where the chain ends; the views are then opened one from the other, and each
  // Esc goes back by one: Txt to Com, Com to Grid.
  frame->SetFirstPage(grid);
  ChainView* com = Open("Com");    // a chart page opened from the grid
  ChainView* txt = Open("Txt");    // a text page opened from the chart
  ASSERT_EQ(txt, g_Views.GetActiveView());
  EXPECT_TRUE(frame->PreTranslateKey(VK_ESCAPE, 0));   // the text page goes back to the chart
  EXPECT_EQ(com, g_Views.GetActiveView());
  EXPECT_TRUE(frame->PreTranslateKey(VK_ESCAPE, 0));   // the chart to the first page
  EXPECT_EQ(grid, g_Views.GetActiveView());
  EXPECT_EQ(1, grid->activations);
  // The big menu leaves the key to the frame.
  ChainView* menu = Open("BigMenu");
  // FALSE together with an unchanged active view: the frame neither takes the key nor leaves the
  // page.
  EXPECT_FALSE(frame->PreTranslateKey(VK_ESCAPE, 0));
  EXPECT_EQ(menu, g_Views.GetActiveView());
}

TEST_F(FrameCommandsTest, TheKeyboardSpiritRunsFrameCodes) {
  CreateFrame();
  Built({"Grid"});
  ChainView* grid = Open("Grid");
  ASSERT_NE(GetKbdChoiceHost(), nullptr);
  EXPECT_EQ(1, GetKbdChoiceHost()->SendViewCommand(1, 67));   // "60"
  // Read without pumping: the message has arrived when SendViewCommand returns.
  EXPECT_EQ(1, Count(grid, UM_VIEW_COMMAND, 67));
}

// ---- modeless windows and owned helpers ----

TEST_F(FrameCommandsTest, TheTrafficCommandOpensOneStatisticsWindow) {
  CreateFrame();
  frame->SendMessage(WM_COMMAND, 32921, 0);
  // The slot in m_modeless is what limits the command to one window. Hiding the window first shows
  // that the second command reuses the same object and makes it visible again.
  CWnd* first = frame->m_modeless[MODELESS_TRAFFIC];
  ASSERT_NE(nullptr, dynamic_cast<CTrafficStatsDlg*>(first));
  EXPECT_TRUE(first->IsWindowVisible());
  first->ShowWindow(SW_HIDE);
  frame->SendMessage(WM_COMMAND, 32921, 0);
  EXPECT_EQ(first, frame->m_modeless[MODELESS_TRAFFIC]);
  EXPECT_TRUE(first->IsWindowVisible());
  // The handle is fetched before the frame destroys the window; after this call first may no
  // longer be used and only the slot is read.
  EXPECT_EQ(1, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)first->GetSafeHwnd(), 0));
  EXPECT_EQ(nullptr, frame->m_modeless[MODELESS_TRAFFIC]);
}

TEST_F(FrameCommandsTest, TheBlockCalculationCommandOpensOneDialog) {
  CreateFrame();
  frame->SendMessage(WM_COMMAND, 32979, 0);
  CWnd* first = frame->m_modeless[MODELESS_BLOCK_CALC];
  ASSERT_NE(nullptr, dynamic_cast<CBlockCalcDlg*>(first));
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_EQ(first->GetWindowText(), "股票组合计算");
  frame->SendMessage(WM_COMMAND, 32979, 0);
  // The same pointer after the second command means that no second dialog was made.
  EXPECT_EQ(first, frame->m_modeless[MODELESS_BLOCK_CALC]);
  EXPECT_EQ(1, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)first->GetSafeHwnd(), 0));
  EXPECT_EQ(nullptr, frame->m_modeless[MODELESS_BLOCK_CALC]);
}

TEST_F(FrameCommandsTest, TheConditionScreeningCommandOpensOneDialog) {
  CalcInterface engine;
  CalcInterface* const previous = g_CalcInterface;
  // An engine is in place while the dialog is open; the dialog is closed before the old pointer
  // comes back and the local engine goes out of scope.
  g_CalcInterface = &engine;
  CreateFrame();
  frame->SendMessage(WM_COMMAND, 33030, 0);
  CWnd* first = frame->m_modeless[MODELESS_CONDITION_XG];
  ASSERT_NE(nullptr, dynamic_cast<CConditionXgDlg*>(first));
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_EQ(first->GetWindowText(), "条件选股");
  frame->SendMessage(WM_COMMAND, 33030, 0);
  EXPECT_EQ(first, frame->m_modeless[MODELESS_CONDITION_XG]);
  EXPECT_EQ(1, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)first->GetSafeHwnd(), 0));
  EXPECT_EQ(nullptr, frame->m_modeless[MODELESS_CONDITION_XG]);
  g_CalcInterface = previous;
}

TEST_F(FrameCommandsTest, TheCustomScreeningCommandOpensOneDialog) {
  CreateFrame();
  frame->SendMessage(WM_COMMAND, 33154, 0);
  CWnd* first = frame->m_modeless[MODELESS_CUSTOM_XG];
  ASSERT_NE(nullptr, dynamic_cast<CCustomXgDlg*>(first));
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_EQ(first->GetWindowText(), "定制选股");
  // This test installs no engine; the custom screening opens all the same. The second send must
  // find the dialog in its slot.
  frame->SendMessage(WM_COMMAND, 33154, 0);
  EXPECT_EQ(first, frame->m_modeless[MODELESS_CUSTOM_XG]);
  // Closing posts to the frame, which destroys and forgets the dialog.
  EXPECT_EQ(1, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)first->GetSafeHwnd(), 0));
  EXPECT_EQ(nullptr, frame->m_modeless[MODELESS_CUSTOM_XG]);
}

TEST_F(FrameCommandsTest, ThePluginScreeningCommandOpensOneDialog) {
  CreateFrame();
  frame->SendMessage(WM_COMMAND, 9100, 0);
  CWnd* first = frame->m_modeless[MODELESS_PLUGIN_XG];
  // A null slot or another dialog class both fail here, before the window text is read through
  // first.
  ASSERT_NE(nullptr, dynamic_cast<CPluginXgDlg*>(first));
  EXPECT_EQ(first->GetWindowText(), "插件选股");
  frame->SendMessage(WM_COMMAND, 9100, 0);
  EXPECT_EQ(first, frame->m_modeless[MODELESS_PLUGIN_XG]);
  EXPECT_EQ(1, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)first->GetSafeHwnd(), 0));
  EXPECT_EQ(nullptr, frame->m_modeless[MODELESS_PLUGIN_XG]);
}

TEST_F(FrameCommandsTest, TheComprehensiveScreeningCommandOpensOneDialog) {
  CalcInterface engine;
  CalcInterface* const previous = g_CalcInterface;
  // 9002 is greyed without an engine, so the command would open nothing if the pointer were null.
  g_CalcInterface = &engine;
  CreateFrame();
  frame->SendMessage(WM_COMMAND, 9002, 0);
  CWnd* first = frame->m_modeless[MODELESS_COMPOSITE_XG];
  ASSERT_NE(nullptr, dynamic_cast<CCompositeXgDlg*>(first));
  EXPECT_EQ(first->GetWindowText(), "综合选股");
  frame->SendMessage(WM_COMMAND, 9002, 0);
  EXPECT_EQ(first, frame->m_modeless[MODELESS_COMPOSITE_XG]);
  EXPECT_EQ(1, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)first->GetSafeHwnd(), 0));
  EXPECT_EQ(nullptr, frame->m_modeless[MODELESS_COMPOSITE_XG]);
  g_CalcInterface = previous;
}

TEST_F(FrameCommandsTest, AnOpenScreeningDialogGreysTheOthers) {
  CalcInterface engine;
  CalcInterface* const previous = g_CalcInterface;
  g_CalcInterface = &engine;
  CreateFrame();
  auto enabled = [&](UINT id) {
    int on = -1, checked = -1;
    QueryFrameCommandState(*frame, id, &on, &checked);
    return on;
  };
  EXPECT_EQ(enabled(9100), 1);
  // From here custom screening is open: it greys 9100 and 33030 but neither its own command nor
  // 9002. Closing it enables 9100 again, so the greying lasts only as long as the dialog.
  frame->SendMessage(WM_COMMAND, 33154, 0);
  CWnd* custom = frame->m_modeless[MODELESS_CUSTOM_XG];
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(enabled(33154), 1);   // its own command shows it again
  EXPECT_EQ(enabled(9100), 0);
  EXPECT_EQ(enabled(33030), 0);
  EXPECT_EQ(enabled(9002), 1);    // comprehensive screening gives way to the others only
  frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)custom->GetSafeHwnd(), 0);
  EXPECT_EQ(enabled(9100), 1);
  // Of these two commands only 9002 depends on the engine; plugin screening stays enabled without
  // it.
  g_CalcInterface = nullptr;
  EXPECT_EQ(enabled(9002), 0);
  EXPECT_EQ(enabled(9100), 1);
  g_CalcInterface = previous;
}

TEST_F(FrameCommandsTest, ModelessClosedDestroysOnlyTheFramesWindows) {
  CreateFrame();
  CWnd stranger(nullptr);
  // The window is in no slot, so the frame answers 0 and leaves it alone; it is a stack object
  // that must not be deleted.
  EXPECT_EQ(0, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)stranger.GetSafeHwnd(), 0));
  auto* w = new CWnd(nullptr);
  frame->m_modeless[MODELESS_COMPOSITE_XG] = w;
  HWND alerted = nullptr;
  g_AlertEngineForgetWindow = [&](HWND h) {
    alerted = h;
    return 0;
  };
  // Kept before the message is sent, since w is gone afterwards.
  const HWND h = w->GetSafeHwnd();
  EXPECT_EQ(1, frame->SendMessage(UM_MODELESS_CLOSED, (WPARAM)h, 0));
  EXPECT_EQ(nullptr, frame->m_modeless[MODELESS_COMPOSITE_XG]);
  EXPECT_EQ(h, alerted);
  g_AlertEngineForgetWindow = nullptr;
  EXPECT_EQ(21u, ModelessWindowTable().size());
}

TEST_F(FrameCommandsTest, TheFrameOwnsTheBatchRequester) {
  CreateFrame();
  ASSERT_NE(g_BatchRequester, nullptr);
  ASSERT_NE(g_BatchRequester->Dialog(), nullptr);
  // The requester's dialog is filed as an owner window under kBatchOwner, so it can be looked up
  // by that number.
  EXPECT_EQ(g_BatchRequester->Dialog()->GetSafeHwnd(), frame->GetOwnerWindow(kBatchOwner));
  EXPECT_TRUE((bool)PageServices().refreshAllQuotesIfStale);
  // Destroying the frame must take both away: a page service left behind would call into a
  // requester that no longer exists.
  frame.reset();
  EXPECT_EQ(g_BatchRequester, nullptr);
  EXPECT_FALSE((bool)PageServices().refreshAllQuotesIfStale);
}

TEST_F(FrameCommandsTest, TheOptionsSheetWritesItsPages) {
  other_options o = ReadOtherOptions();
  // 700 is above the upper limit and comes out as 600: the value is clamped, not refused, and the
  // call still returns 1.
  o.AutoPageTime = 700;
  o.HasPopTip = 0;
  EXPECT_EQ(1, ApplyOtherOptions(o));
  EXPECT_EQ(600, g_UserSettings.AutoPageTime);   // the range the setting is read in
  EXPECT_EQ(0, g_UserSettings.HasPopTip);
  CreateFrame();
  g_UserSettings.Min2Tray = 0;
  // The hook runs while the modal sheet is open and closes it with OK. An ASSERT in the lambda
  // leaves only the lambda.
  CModalDialogHook hook([](CDialog& d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&d);
    ASSERT_NE(sheet, nullptr);
    // The colours come first, then the other options, the shortcuts and the grid's tabs.
    EXPECT_EQ(4, sheet->GetPageCount());
    EXPECT_EQ("配色", sheet->GetPage(0)->GetCaption());
    EXPECT_EQ("其他选项", sheet->GetPage(1)->GetCaption());
    if (sheet->GetPageCount() > 2) EXPECT_EQ("快捷键", sheet->GetPage(2)->GetCaption());
    if (sheet->GetPageCount() > 3) EXPECT_EQ("切换标签", sheet->GetPage(3)->GetCaption());
    sheet->SetActivePage(1);
    sheet->GetPage(1)->CheckDlgButton(1003, BST_CHECKED);   // minimise to the notification area
    sheet->PressButton(IDOK);
  });
  frame->SendMessage(WM_COMMAND, 32958, 0);
  // Without this count a sheet that did not open would pass, as none of the checks in the lambda
  // would have run.
  EXPECT_EQ(1, hook.Count());
  EXPECT_EQ(1, g_UserSettings.Min2Tray);
}

// 5404 calls the broker module's mini page with 0 when the module is in
// use; 34056/34057 go to the chart page in front, greyed without one.
int g_miniPageCalls = 0, g_miniPageValue = -1;
// Keeps the argument, so the test can tell a call with 0 from the initial -1.
int FakeShowMiniPage(int v) {
  ++g_miniPageCalls;
  g_miniPageValue = v;
  return 1;
}

TEST_F(FrameCommandsTest, TheMiniPageAndThePresetOrdersReachTheirTargets) {
  const dorrick_module kept = g_Dorrick;
  g_Dorrick = dorrick_module();
  g_miniPageCalls = 0;
  CreateFrame();
  int en = 1, ck = 0;
  QueryFrameCommandState(*frame, 5404, &en, &ck);
  EXPECT_EQ(en, 0);
  frame->SendMessage(WM_COMMAND, 5404, 0);
  EXPECT_EQ(g_miniPageCalls, 0);
  static int handle = 0;
  // The address of a static int serves as a handle that is not null; the function pointer is
  // stored as void*, so its signature, one int in and an int out, has to match by hand.
  g_Dorrick.handle = (HMODULE)&handle;
  g_Dorrick.QS_ShowMiniPage = (void*)&FakeShowMiniPage;
  frame->SendMessage(WM_COMMAND, 5404, 0);
  EXPECT_EQ(g_miniPageCalls, 1);
  EXPECT_EQ(g_miniPageValue, 0);
  g_Dorrick = kept;

  ChainView* grid = Open("Grid");
  QueryFrameCommandState(*frame, 34057, &en, &ck);
  EXPECT_EQ(en, 0);
  frame->SendMessage(WM_COMMAND, 34057, 0);
  EXPECT_EQ(Count(grid, WM_COMMAND, 34057), 0);
  ChainView* page = Open("Com");
  for (UINT id : {34056u, 34057u}) {
    QueryFrameCommandState(*frame, id, &en, &ck);
    EXPECT_EQ(en, 1) << id;
    frame->SendMessage(WM_COMMAND, id, 0);
    EXPECT_EQ(Count(page, WM_COMMAND, id), 1) << id;
  }
}

// 定制切换标签 opens the sheet on the tabs page; its OK gives the grid the
// new tab row and writes gridtab.dat.
TEST_F(FrameCommandsTest, TheTabsPageGivesTheGridItsNewTabs) {
  ResetGridTabsLoaded();
  LoadGridTabs(0);   // no gridtab.dat: the twelve defaults
  ASSERT_EQ(12u, g_GridTabs.size());
  CreateFrame();
  int active = -1;
  // Runs while the sheet is open. The row starts with 12 tabs; the first add makes 13 and the
  // second changes nothing, moving entry 0 down swaps Ａ股 with 中小, and removing index 11 takes 自定
  // out, which leaves 12 with 债券 last.
  CModalDialogHook hook([&](CDialog& d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&d);
    ASSERT_NE(sheet, nullptr);
    active = sheet->GetActiveIndex();
    auto* page = dynamic_cast<CTabSetPage*>(sheet->GetActivePage());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(12, page->Chosen().GetCount());
    ASSERT_EQ("债券", page->Offered().GetText(6));
    for (int twice = 0; twice < 2; ++twice) {   // a tab is listed once
      page->Offered().SetCurSel(6);
      page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabSetPage::IDC_ADD, BN_CLICKED), 0);
    }
    page->Chosen().SetCurSel(0);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabSetPage::IDC_DOWN, BN_CLICKED), 0);
    page->Chosen().SetCurSel(11);   // 自定 goes
    page->SendMessage(WM_COMMAND, MAKEWPARAM(CTabSetPage::IDC_REMOVE, BN_CLICKED), 0);
    EXPECT_EQ(12, page->Chosen().GetCount());
    sheet->PressButton(IDOK);
  });
  frame->SendMessage(WM_COMMAND, 742, 0);
  EXPECT_EQ(1, hook.Count());
  EXPECT_EQ(kOptionsTabsPage, active);
  std::vector<std::string> captions;
  for (const grid_tab& t : g_GridTabs) captions.push_back(GbkToUtf8(t.caption));
  const std::vector<std::string> expected = {"中小", "Ａ股", "创业", "Ｂ股", "权证", "基金",
                                             "板块指数", "定制", "AH对照", "自选", "板块", "债券"};
  EXPECT_EQ(expected, captions);
  // gridtab.dat is the plain row of records with nothing before or after: 12 times the size of
  // one.
  EXPECT_EQ(12u * sizeof(grid_tab), ReadFileBytes(ResolvePath(g_PrivatePath + "gridtab.dat")).size());
}

// The editing of the tab list.
TEST(TabSetPage, AddingKeepsOneOfEachAndMovingStaysInTheList) {
  std::vector<grid_tab> tabs;
  AddDefaultGridTabs(tabs, 0);
  const std::vector<grid_tab> offered = OfferedGridTabs();
  ASSERT_GE(offered.size(), 18u);
  // AddGridTab returns the place of the tab, old or new: 0 for one already listed, 12 for the
  // thirteenth. Adding that one again gives 12 once more and the size stays 13.
  EXPECT_EQ(0, AddGridTab(tabs, offered[0]));      // Ａ股 is there
  EXPECT_EQ(12, AddGridTab(tabs, offered[6]));     // 债券 is new
  EXPECT_EQ(12, AddGridTab(tabs, offered[6]));
  EXPECT_EQ(13u, tabs.size());
  struct row {
    int index, delta, to;
  };
  // The result is the tab's new place. At either end the tab stays (0 up, 12 down), 3 up and 2
  // down undo each other, and an index outside the list, -1 or 13, comes back unchanged.
  for (const row& r : {row{0, -1, 0}, row{12, 1, 12}, row{3, -1, 2}, row{2, 1, 3}, row{-1, 1, -1}, row{13, -1, 13}}) {
    SCOPED_TRACE(testing::Message() << r.index << " by " << r.delta);
    EXPECT_EQ(r.to, MoveGridTab(tabs, r.index, r.delta));
  }
}

// The function trees list the layout pages under 定制版面 again after the
// layout list changed; the other trees stay as they are.
TEST_F(FrameCommandsTest, RefreshedFunctionTreesListTheLayoutPages) {
  const std::vector<pad_page> saved = g_PadPages;
  g_PadPages.clear();
  CreateFrame();
  CGnTree* tree = nullptr;
  for (int i = 0; i < frame->TreePane().GetPageCount() && !tree; ++i)
    tree = dynamic_cast<CGnTree*>(frame->TreePane().GetPage(i));
  ASSERT_NE(nullptr, tree);
  // Opens the 定制版面 row, collects the rows after it whose commands lie from 2100 to 2199, and
  // toggles the row again, so the tree is left as it was found for the next call.
  auto layoutRows = [tree] {
    std::vector<std::string> rows;
    for (int r = 0; r < tree->GetRowCount(); ++r)
      if (tree->GetRowText(r) == "定制版面") {
        tree->Toggle(r);
        for (int c = r + 1; c < tree->GetRowCount(); ++c)
          if (tree->GetRowCommand(c) >= 2100 && tree->GetRowCommand(c) < 2200) rows.push_back(tree->GetRowText(c));
        tree->Toggle(r);
        break;
      }
    return rows;
  };
  EXPECT_TRUE(layoutRows().empty());
  pad_page a, b;
  a.name = "我的版面";
  b.name = "短线";
  g_PadPages = {a, b};
  frame->RefreshGnTrees();
  EXPECT_EQ((std::vector<std::string>{"我的版面", "短线"}), layoutRows());
  g_PadPages = saved;
}

// A changed number of favourites: the alerts that watch the favourites
// take the new list; alerts over all shares do not rebuild.
TEST_F(FrameCommandsTest, ChangedFavouritesRebuildTheFavouriteAlertsOnly) {
  int builds = 0;
  configure = [&](CMainFrame& f) {
    f.m_hooks.radarUnits = [] { return 1; };
    f.m_hooks.buildWatchList = [&](std::vector<int>*) { ++builds; };
  };
  CreateFrame();
  const std::uint8_t scope = g_WarnScope;
  // Only scope 1 watches the favourites. The round is set to 5 each time: a rebuild brings it back
  // to 0, the scopes 0 and 2 keep the 5.
  for (int s : {1, 0, 2}) {
    g_WarnScope = (std::uint8_t)s;
    builds = 0;
    frame->m_alertRound = 5;
    frame->OnFavouritesChanged();
    EXPECT_EQ(s == 1 ? 1 : 0, builds) << "scope " << s;
    EXPECT_EQ(s == 1 ? 0 : 5, frame->m_alertRound);
  }
  g_WarnScope = scope;
}

// After a registration: the new user is the login name; OK restarts the
// program with "nodetect" and closes this one silently, Cancel only keeps the name.
TEST_F(FrameCommandsTest, ARegisteredUserMayLogInAgainAtOnce) {
  CreateFrame();
  std::vector<std::vector<std::string>> started;
  const auto start = g_ReloginStart;
  // Takes the place of the program start and only notes the arguments, so no second process runs.
  g_ReloginStart = [&](const std::vector<std::string>& argv, const std::string&) {
    started.push_back(argv);
    return 1L;
  };
  // Cancel comes first, then OK, so started holds 0 and then 1 entries without being cleared. The
  // name and the login type are expected in both rounds; only OK sets g_SilentClose.
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    boxAnswer = answer;
    boxes.clear();
    g_SilentClose = 0;
    EXPECT_EQ(answer == IDOK ? 1 : 0, ReloginAfterRegister(*frame, "新用户"));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("注册用户成功,\n是否重新进入系统,以新注册的用户名登录?", boxes[0]);
    EXPECT_EQ("新用户", GbkToUtf8(ProfileGetString("USER", "UserName", "", g_HomePath + "connect.cfg")));
    EXPECT_EQ(1, (int)GetPrivateProfileInt("Other", "LastLoginType", 0, (g_PrivatePath + "user.ini").c_str()));
    EXPECT_EQ(answer == IDOK ? 1 : 0, g_SilentClose);
    EXPECT_EQ(answer == IDOK ? 1u : 0u, started.size());
  }
  ASSERT_EQ(1u, started.size());
  ASSERT_EQ(2u, started[0].size());
  EXPECT_EQ("nodetect", started[0][1]);
  g_ReloginStart = start;
  g_SilentClose = 0;
}

// Notes the menus shown and chooses nothing.
class NoteTracker : public IMenuTracker {
public:
  // Returns 0, nothing chosen, at once, so no menu waits for input. The id of the first item tells
  // which menu was opened and x where.
  UINT Track(HMENU h, UINT, int x, int, HWND, const RECT*) override {
    CMenu* m = CMenu::FromHandle(h);
    if (m && m->GetMenuItemCount() > 0) first.push_back(m->GetMenuItemID(0));
    lastX = x;
    return 0;
  }
  void EndMenu() override {}
  bool IsTracking() const override { return false; }
  std::vector<UINT> first;
  int lastX = 0;
};

TEST_F(FrameCommandsTest, DropDownButtonsOpenTheirMenusRightOfTheButton) {
  CreateFrame();
  Built({"Txt"});
  NoteTracker tracker;
  IMenuTracker* before = GetMenuTracker();
  SetMenuTracker(&tracker);
  // Set 9 brings the button 31700, whose rectangle is read at position 13 below, the first place
  // after the common buttons.
  frame->SendMessage(UM_TOOLBAR_SET, 9, 0);
  frame->SendMessage(WM_COMMAND, 31700, 0);
  SetMenuTracker(before);
  ASSERT_EQ(1u, tracker.first.size());
  EXPECT_EQ(33769u, tracker.first[0]);   // the first fundamental-data source
  RECT r = frame->ToolBar().GetButtonRect(13);
  frame->ToolBar().ClientToScreen(&r);
  EXPECT_EQ(r.right, tracker.lastX);
}

// ---- the chart's link buttons and the information module ----

TEST_F(FrameCommandsTest, TheChartsButtonsOpenTheirLinksThroughTheLinkRules) {
  const auto pages = g_LoginConfig.WebPages;
  const broker_config broker = g_BrokerConfig;
  std::vector<std::string> opened;
  g_OpenWebAddress = [&](const std::string& a) {
    opened.push_back(a);
    return true;
  };
  // 2301 opens entry 0 and 2302 entry 1, so 2303 is past these two. 2300 belongs to the broker's
  // own address and depends on hasQsRelativeInfo.
  g_LoginConfig.WebPages = {{"资讯", "https://news.example.com/a"}, {"程序", "file:///bin/sh"}};
  g_BrokerConfig.hasQsRelativeInfo = 0;
  g_BrokerConfig.qsRelativeInfoUrl = "http://broker.example.com/";
  CreateFrame();
  frame->SendMessage(WM_COMMAND, 2300, 0);   // no broker configured: nothing
  EXPECT_TRUE(opened.empty());
  g_BrokerConfig.hasQsRelativeInfo = 1;
  frame->SendMessage(WM_COMMAND, 2301, 0);
  frame->SendMessage(WM_COMMAND, 2300, 0);
  frame->SendMessage(WM_COMMAND, 2303, 0);   // past the configured pages: nothing
  EXPECT_EQ(opened, (std::vector<std::string>{NormaliseWebAddress("https://news.example.com/a"),
                                              NormaliseWebAddress("http://broker.example.com/")}));
  EXPECT_TRUE(boxes.empty());
  // Anything but a web address is refused with the message, never started.
  frame->SendMessage(WM_COMMAND, 2302, 0);
  EXPECT_EQ(2u, opened.size());
  EXPECT_EQ(1u, boxes.size());
  // The lambda refers to opened, which ends with the test.
  g_OpenWebAddress = nullptr;
  g_LoginConfig.WebPages = pages;
  g_BrokerConfig = broker;
}

class MineServer : public IInfoServer {
public:
  bool IsConnected() override { return true; }
  bool AskMineTitles(int, const std::string&, int, long, long, std::vector<ext_info_title>* out) override {
    out->resize(1);
    return true;
  }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override { return {}; }
};

TEST_F(FrameCommandsTest, InformationEventsSetTheBroadcastAndAnswersReachTheActivePage) {
  CreateFrame();
  g_MainFrameReady = 1;
  const struct {
    int event, mode;
  } rows[] = {{4, 2}, {3, 0}, {2, 1}, {7, 1}};   // another event changes nothing
  // The rows depend on their order: event 7 has to leave the 1 that event 2 has set. Posting only
  // queues the event, hence the pump before the values are read.
  for (const auto& r : rows) {
    INFO_PostEvent(r.event);
    ui.Pump();
    EXPECT_EQ(r.mode, g_BroadcastMode) << r.event;
    EXPECT_EQ(r.mode, g_InfoConnectState) << r.event;
  }
  // Not ready (closing): the events are dropped.
  g_MainFrameReady = 0;
  INFO_PostEvent(4);
  ui.Pump();
  EXPECT_EQ(1, g_BroadcastMode);
  // The module's answer of mine titles goes on to the active page.
  MineServer server;
  INFO_SetServer(&server);
  ChainView* page = Open("Com");
  char code[] = "600000";
  long d = 20240105;
  INFO_AskMineTitle(1, code, 0, &d, &d);
  ui.Pump();
  EXPECT_EQ(1, Count(page, UM_SEND_MINE, 0));
  // The server is a local object, so the module must let go of it before the test returns.
  INFO_SetServer(nullptr);
  g_BroadcastMode = 0;
  g_InfoConnectState = 0;
}

TEST_F(FrameCommandsTest, TheInformationServerIsConnectedAndDisconnectedByItsCommands) {
  WriteHome("connect.cfg", "[INFOHOST]\nInfo=1\nHostNum=1\nIPAddress01=127.0.0.1\nPort01=7715\n");
  CreateFrame();
  // "(none)" means that the system status lists no such row, which differs from a row saying that
  // nothing is connected.
  const auto statusRow = [] {
    for (const status_row& r : CollectSystemStatus())
      if (r.item == "资讯系统") return r.state;
    return std::string("(none)");
  };
  g_MainFrameReady = 1;
  const auto state = [&](UINT id) {
    int enabled = -1;
    QueryFrameCommandState(*frame, id, &enabled, nullptr);
    return enabled;
  };
  // Not in use: both greyed.
  g_FrameConfig.info = 0;
  g_Online = 1;
  EXPECT_EQ(0, state(33305));
  EXPECT_EQ(0, state(33306));
  g_FrameConfig.info = 1;
  // Offline the connect says so and connects nothing.
  g_Online = 0;
  frame->SendMessage(WM_COMMAND, 33305, 0);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("请先连接到行情主站!", boxes[0]);
  EXPECT_EQ(0, INFO_IsConnect());
  // Online: connect, the module tells the frame, the frame keeps the time.
  g_Online = 1;
  // Zeroed so that a value above 20000000, a date written as year, month and day, can only be set
  // by this connect.
  g_InfoConnectDate = 0;
  EXPECT_EQ(1, state(33305));
  EXPECT_EQ(0, state(33306));
  frame->SendMessage(WM_COMMAND, 33305, 0);
  ui.Pump();
  EXPECT_EQ(1, INFO_IsConnect());
  EXPECT_GT(g_InfoConnectDate, 20000000);
  EXPECT_EQ(0, state(33305));
  EXPECT_EQ(1, state(33306));
  EXPECT_EQ("INFO_Connect", INFO_GetModuleState().calls.back());
  EXPECT_EQ("连接127.0.0.1[7715]", statusRow());
  // The quote link going down takes the information link with it.
  g_Online = 0;
  // The state is worked out from the quote link at each call: it drops to 0 with g_Online and
  // returns to 1 without a new connect command.
  EXPECT_EQ(0, INFO_IsConnect());
  g_Online = 1;
  EXPECT_EQ(1, INFO_IsConnect());
  // Disconnect: no automatic retry afterwards.
  frame->m_infoConnectAttempts = 0;
  frame->SendMessage(WM_COMMAND, 33306, 0);
  EXPECT_EQ(0, INFO_IsConnect());
  EXPECT_EQ(100, frame->m_infoConnectAttempts);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("资讯连接被断开!", boxes[1]);
  EXPECT_EQ(1, state(33305));
  EXPECT_EQ(0, state(33306));
  EXPECT_EQ("没有连接主站", statusRow());
  g_FrameConfig.info = 0;
  EXPECT_EQ("(none)", statusRow());
}

TEST_F(FrameCommandsTest, TheModulesRollingAndTopTitlesReachTheFrame) {
  g_UserSettings.RollBarDisabled = 0;
  g_UserSettings.RollBarOn = 1;   // shown: new titles do not toggle it
  CreateFrame();
  g_Online = 1;
  CInfoServerLink& link = FrameInfoServer();
  ASSERT_EQ(1, INFO_Connect(1));
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("t" + std::to_string(i));
  link.SetTitles(2, true, many, 20240105);
  link.SetTitles(1, false, {"top a", "top b"}, 20240105);
  // The lists start empty; the flag at index 2 sends the titles of that column to the slow list
  // too.
  g_RollTitles = roll_titles();
  g_RollTitles.slowFlags[2] = 1;
  const struct {
    const char* message;
    WPARAM group;
    int rollCount, slowCount, topCount;
  } rows[] = {
      {"RollInfoTitleOK", 2, 30, 30, 0},   // at most 30, into the slow list by the column's flag
      {"RollInfoTitleOK", 5, 30, 30, 0},   // no such group: nothing
      {"TopInfoTitleOK", 1, 30, 30, 2},
  };
  // The counts carry over: group 5 leaves the 30 and 30 of the row before, and the top titles of
  // group 1 do not disturb them.
  for (const auto& r : rows) {
    frame->SendMessage(RegisterWindowMessage(r.message), r.group, 0);
    EXPECT_EQ(r.rollCount, g_RollTitles.counts[2]) << r.message << r.group;
    EXPECT_EQ((size_t)r.slowCount, g_RollTitles.slow.size()) << r.message << r.group;
    EXPECT_EQ(r.topCount, g_TopTitles.counts[1]) << r.message << r.group;
  }
  EXPECT_STREQ("t0", g_RollTitles.slow[0].text);
  EXPECT_STREQ("top b", g_TopTitles.titles[1][1].text);
  EXPECT_EQ(1, g_UserSettings.RollBarOn);
  // Hidden, new titles show the scrolling information.
  g_UserSettings.RollBarOn = 0;
  link.SetTitles(2, true, {"new"}, 20240106);
  INFO_PostTitlesReady(2, true);
  ui.Pump();
  EXPECT_EQ(1, g_RollTitles.counts[2]);
  EXPECT_EQ(1, g_UserSettings.RollBarOn);
  // Not connected: nothing comes.
  INFO_DisConnect();
  // Without a connection the message sets the count from 2 back to 0 instead of keeping the old
  // titles.
  frame->SendMessage(RegisterWindowMessage("TopInfoTitleOK"), 1, 0);
  EXPECT_EQ(0, g_TopTitles.counts[1]);
  // Empties the link and the rolling lists so that later tests find no titles.
  link.SetTitles(2, true, {}, 0);
  link.SetTitles(1, false, {}, 0);
  g_RollTitles = roll_titles();
}

}  // namespace
