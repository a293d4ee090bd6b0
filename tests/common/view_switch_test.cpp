/*
 * Drives the view switching functions against an in-memory registry, so opening, finding and
 * closing views and showing a security can be checked without real windows. The fixture installs
 * its registry through SetViewRegistry and resets the globals for the current security and the
 * pending chart command. The switching code then reaches the fakes through the registry interface,
 * and each fake records what it was told. Tests read those records and the globals back. Adding a
 * view also makes it the active one, so the order in which a test adds views decides what "active"
 * means in it.
 */
#include "common/view_switch.h"
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "common/global_objects.h"
#include "common/state/sort_state.h"

namespace {

struct Msg {
  UINT id;
  WPARAM wp;
};

class FakeView : public IOpenView, public CMsgTarget {
public:
  FakeView(std::set<std::string> kinds, int stock = -1) : kinds_(std::move(kinds)), stock_(stock) {}
  // A fake can hold several kind names, which lets one object answer like a derived class that
  // also passes for its base.
  bool IsKindOf(const char* n) const override { return kinds_.count(n) != 0; }
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  // Activation is just counted here. The registry's active pointer moves through SetActive or Add,
  // so tests can check the two effects separately.
  void ActivateFrame() override { ++activations; }
  // Closing is counted but the view stays in the registry, so a test's raw pointer is still valid
  // after the call.
  void CloseFrame() override { ++closes; }
  int GetCurrentStock() override { return stock_; }
  // The caller's buffer must hold at least list.size() entries, since no capacity is passed in.
  // The tests hand over 6000.
  int GetStockList(std::int16_t* out) override {
    for (size_t i = 0; i < list.size(); ++i) out[i] = list[i];
    return (int)list.size();
  }
  const sort_state* GetSortRequest() override { return &sort; }
  // A negative count means "clear the list" and l is then not read. The raw count is recorded
  // first, so a clearing call shows up as -1 in listCalls.
  void SetStockList(const std::int16_t* l, int count, int, const void*) override {
    listCalls.push_back(count);
    if (count < 0) list.clear();
    else list.assign(l, l + count);
  }
  // The code is recorded even when inList is false, so a test can see that selection was tried
  // before the list was cleared.
  int SelectStockInList(int, const char* code) override {
    selected = code;
    return inList ? 1 : 0;
  }
  int HasStockUnit() override { return stockUnit; }
  void ShowSecurity(const char* code, int) override { shown = code; }
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM) override {
    msgs.push_back({m, wp});
    return 0;
  }

  std::set<std::string> kinds_;
  int stock_;
  int activations = 0, closes = 0, stockUnit = 0;
  bool inList = true;
  std::vector<std::int16_t> list;
  std::vector<int> listCalls;
  std::vector<Msg> msgs;
  std::string selected, shown;
  sort_state sort;
};

class FakeRegistry : public IViewRegistry {
public:
  int GetViewCount() const override { return (int)views.size(); }
  IOpenView* GetViewAt(int i) const override {
    return i >= 0 && i < (int)views.size() ? views[i].get() : nullptr;
  }
  IOpenView* GetActiveView() const override { return active; }
  // A zero flag is a deactivation and leaves the current active view in place.
  void SetActive(int a, IOpenView* v) override {
    if (a) active = v;
  }
  // The name is recorded before canOpen is tested, so refused attempts are visible too. On success
  // the new view answers to exactly the requested name and becomes active.
  bool OpenDocument(const char* name) override {
    opened.push_back(name);
    if (!canOpen) return false;
    Add({name});
    return true;
  }
  bool IsActiveSecuritySuppressed() const override { return suppressed; }
  // The returned pointer stays valid while further views are added: the vector may move its
  // unique_ptr elements, but the views themselves stay where they are.
  FakeView* Add(std::set<std::string> kinds, int stock = -1) {
    views.push_back(std::make_unique<FakeView>(std::move(kinds), stock));
    active = views.back().get();
    return views.back().get();
  }
  std::vector<std::unique_ptr<FakeView>> views;
  IOpenView* active = nullptr;
  std::vector<std::string> opened;
  bool canOpen = true, suppressed = false;
};

class ViewSwitch : public ::testing::Test {
protected:
  // These globals outlive a test, so each one starts from known values. The pending command of -1
  // lets a test prove that nothing was stored.
  void SetUp() override {
    SetViewRegistry(&reg);
    g_PendingChartCommand = -1;
    g_CurrentCode = "600839";
    g_CurrentMarket = 1;
  }
  // reg is a member of the fixture, so the global pointer to it must be dropped before the fixture
  // is destroyed.
  void TearDown() override { SetViewRegistry(nullptr); SetFeatureRightCheck(nullptr); }
  FakeRegistry reg;
};

}  // namespace

TEST_F(ViewSwitch, NamesAndIcons) {
  EXPECT_EQ(ViewTemplateId("Grid"), 130);
  EXPECT_EQ(ViewTemplateId("TopFunc"), 797);
  EXPECT_EQ(ViewTemplateId("grid"), 0);   // case matters
  EXPECT_EQ(ViewTemplateId(nullptr), 0);
  FakeView* v = reg.Add({"Com", "Com2"});   // a derived class answers both; the later one wins
  EXPECT_EQ(ViewIconId(v), 448);
  EXPECT_EQ(ViewIconId(nullptr), 0);
}

TEST_F(ViewSwitch, FindOpenGetClose) {
  FakeView* grid = reg.Add({"Grid"});
  FakeView* news = reg.Add({"News"});
  EXPECT_EQ(FindViewByName("Grid"), grid);
  EXPECT_EQ(grid->activations, 1);       // not the active view: brought to the front
  EXPECT_EQ(FindViewByName("News"), news);
  EXPECT_EQ(news->activations, 0);       // already active
  EXPECT_EQ(FindViewByName("Nope"), nullptr);
  EXPECT_TRUE(reg.opened.empty());

  IOpenView* com = GetViewByName("Com");
  ASSERT_NE(com, nullptr);
  EXPECT_EQ(reg.opened, std::vector<std::string>{"Com"});
  EXPECT_EQ(static_cast<FakeView*>(com)->activations, 1);
  // canOpen is still true here and the fake would open any name, so the null result comes from the
  // switching code not accepting this name.
  EXPECT_EQ(OpenViewByName("Unknown"), nullptr);
  reg.canOpen = false;
  EXPECT_EQ(OpenViewByName("Jj"), nullptr);

  CloseViewByName("Grid");
  EXPECT_EQ(grid->closes, 1);
}

TEST_F(ViewSwitch, ActiveSecurityAndList) {
  EXPECT_EQ(GetActiveSecurityNo(), -1);
  FakeView* grid = reg.Add({"Grid"}, 17);
  grid->list = {3, 4, 5};
  EXPECT_EQ(GetActiveSecurityNo(), 17);
  std::int16_t out[6000];
  EXPECT_EQ(GetActiveStockList(out), 3);
  EXPECT_EQ(out[2], 5);
  // Suppression wins over the active view: grid still reports 17, yet the answer becomes -1.
  reg.suppressed = true;
  EXPECT_EQ(GetActiveSecurityNo(), -1);
  reg.suppressed = false;
  // This view does carry the number 9. The -1 below shows that the kind of view decides, not the
  // number it returns.
  FakeView* home = reg.Add({"HomePage"}, 9);
  EXPECT_EQ(GetActiveSecurityNo(), -1);   // a view without a security
  EXPECT_EQ(GetActiveStockList(out), 0);
  reg.active = grid;
  const sort_state* s = nullptr;
  FakeView* grid2 = reg.Add({"Grid"});
  GetGridSortState(&s);
  EXPECT_EQ(s, &grid2->sort);              // the last grid wins
  (void)home;
}

TEST_F(ViewSwitch, PeriodCommandWithoutChartPageDoesNothing) {
  // With no view open, command 805 neither opens a chart page nor leaves a pending command behind.
  ShowSecurityInChart(1, nullptr, 1, 805, 0, nullptr, 0, 0, nullptr);
  EXPECT_TRUE(reg.opened.empty());
  EXPECT_EQ(g_PendingChartCommand, -1);
}

TEST_F(ViewSwitch, Command900OpensPageOnly) {
  // Command 900 opens the page and stays pending, but sends no message and sets no list. The
  // security differs from the fixture's 600839 in market 1, so the last two checks prove the
  // globals were changed.
  ShowSecurityInChart(2, "000001", 0, 900, 0, nullptr, 0, 0, nullptr);
  ASSERT_EQ(reg.views.size(), 1u);
  FakeView* page = reg.views[0].get();
  EXPECT_EQ(g_PendingChartCommand, 900);
  EXPECT_TRUE(page->msgs.empty());
  EXPECT_TRUE(page->listCalls.empty());
  EXPECT_EQ(g_CurrentCode, "000001");
  EXPECT_EQ(g_CurrentMarket, 0);
}

TEST_F(ViewSwitch, ShowInOpenChartPage) {
  FakeView* com = reg.Add({"Com"});
  // Added second, so the grid is active when the first call is made and the chart page has to be
  // brought forward.
  FakeView* grid = reg.Add({"Grid"});
  // Kind 0 without a list: shown, selected in the page's list; not there -> cleared.
  com->inList = false;
  ShowSecurityInChart(0, "600000", 1, 0, 0, nullptr, 0, 0, nullptr);
  ASSERT_EQ(com->msgs.size(), 1u);
  EXPECT_EQ(com->msgs[0].id, (UINT)UM_COM_SHOW_CURRENT);
  EXPECT_EQ(com->selected, "600000");
  EXPECT_EQ(com->listCalls, std::vector<int>{-1});
  EXPECT_EQ(reg.active, com);   // made the active view
  // Kind 2 with a list: layout switch, list set.
  reg.active = grid;
  std::int16_t list[3] = {7, 8, 9};
  ShowSecurityInChart(2, "600001", 1, 501, 0, list, 3, 8, nullptr);
  EXPECT_EQ(com->msgs.back().id, (UINT)UM_COM_SHOW_IN_LAYOUT);
  EXPECT_EQ(com->msgs.back().wp, 501u);
  EXPECT_EQ(com->list, (std::vector<std::int16_t>{7, 8, 9}));
  // Kind 1 with a list-clearing command.
  ShowSecurityInChart(1, nullptr, 1, 105, 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(com->msgs.back().id, (UINT)UM_VIEW_COMMAND);
  EXPECT_TRUE(com->list.empty());
}

TEST_F(ViewSwitch, PeriodCommandGoesToActiveCustomPage) {
  FakeView* com2 = reg.Add({"Com2"});
  // The active custom page takes the period command itself, so no separate chart page is opened
  // for it.
  ShowSecurityInChart(1, nullptr, 1, 803, 0, nullptr, 0, 0, nullptr);
  ASSERT_EQ(com2->msgs.size(), 1u);
  EXPECT_EQ(com2->msgs[0].id, (UINT)UM_VIEW_COMMAND);
  EXPECT_TRUE(reg.opened.empty());
}

TEST_F(ViewSwitch, OpenChartPageRunsHighCommand) {
  // Unlike 805, this command opens the page when there is none, and unlike 900 it is also sent to
  // the page as a message.
  ShowSecurityInChart(1, nullptr, 1, 30005, 0, nullptr, 0, 0, nullptr);
  ASSERT_EQ(reg.views.size(), 1u);
  EXPECT_EQ(g_PendingChartCommand, 30005);
  ASSERT_EQ(reg.views[0]->msgs.size(), 1u);
  EXPECT_EQ(reg.views[0]->msgs[0].wp, 30005u);
}

TEST_F(ViewSwitch, OpenSecurityPrefersAcceptingCustomPage) {
  FakeView* com = reg.Add({"Com"});
  FakeView* com2 = reg.Add({"Com2"});
  // A non-zero HasStockUnit marks the custom page as able to take a security. It is then served
  // through ShowSecurity, and the open chart page gets no message.
  com2->stockUnit = 1;
  EXPECT_EQ(OpenSecurity("600036", 1, 0), 0);
  EXPECT_EQ(com2->shown, "600036");
  EXPECT_TRUE(com->msgs.empty());
  // With the intraday flag the chart page gets the intraday layout.
  OpenSecurity("600036", 1, 1);
  ASSERT_FALSE(com->msgs.empty());
  EXPECT_EQ(com->msgs.back().id, (UINT)UM_COM_SHOW_IN_LAYOUT);
  EXPECT_EQ(com->msgs.back().wp, 501u);
}

TEST_F(ViewSwitch, OpenSecurityIfAllowedHonoursRights) {
  // A right check that answers 0 stops the call before it opens a page or touches the current
  // security, which therefore keeps the fixture's 600839.
  SetFeatureRightCheck([] { return 0; });
  OpenSecurityIfAllowed("000002", 0, nullptr, 0, 0, nullptr);
  EXPECT_TRUE(reg.opened.empty());
  EXPECT_EQ(g_CurrentCode, "600839");
  SetFeatureRightCheck([] { return 1; });
  OpenSecurityIfAllowed("000002", 0, nullptr, 0, 0, nullptr);
  EXPECT_EQ(reg.opened.size(), 1u);
  EXPECT_EQ(g_CurrentCode, "000002");
}
