// The host view: request rounds, answers routed by round and slot, the
// broadcast of the pages' quote refresh, relays and printing.
#include "pages/unit_host_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "controls/my_scroll_bar.h"
#include "net/hq_protocol.h"
#include "pages/placeholder_unit.h"
#include "platform/core/msgbox.h"
#include "platform/gui/printing.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/pages/page_fixture.h"
#include "tests/pages/page_fixture_registry.h"
#include "tools/quote-sim/sim_market.h"
#include "tests/support/temp_path.h"

namespace {

class TestPage : public CUnitHostView {
public:
  explicit TestPage(const char* kind = "Com") : m_kind(kind) {}
  bool IsKindOf(const char* n) const override { return n && m_kind == n; }
  // Fills slots 0..n-1 with placeholders of the given types.
  void Fill(std::initializer_list<int> types) {
    int i = 0;
    for (int t : types) {
      unit_create_info info;
      info.owner = this;
      info.unitTable = &table;
      info.unitIndex = i;
      info.unitType = t;
      table.units[i] = new CPlaceholderUnit(&info, t);
      table.unitTypes[i] = (std::int16_t)t;
      ++i;
    }
    table.unitCount = (std::int16_t)i;
  }
  CPlaceholderUnit* P(int slot) { return static_cast<CPlaceholderUnit*>(table.units[slot]); }
  ~TestPage() override { DeleteAllUnits(); }

private:
  std::string m_kind;
};

void SetAnswerHeader(unsigned short reqId, unsigned short tag) {
  g_HqAnswerHeader = hq_answer_header{};
  g_HqAnswerHeader.req_id = reqId;
  g_HqAnswerHeader.tag = tag;
}

class HostView : public ::testing::Test {
protected:
  void SetUp() override { g_Online = 1; }
  void TearDown() override { g_Online = 0; }
};

TEST_F(HostView, RequestRoundsAndOwner) {
  TestPage page;
  EXPECT_EQ(page.requestId, 0);
  page.SendMessage(UM_SET_REQUEST_ID, 0, 0);
  ASSERT_NE(page.requestId, 0);
  EXPECT_EQ(GetRequestIdOwner((unsigned short)page.requestId), 2);
  EXPECT_EQ(g_ReqId, (unsigned short)page.requestId);
  const short first = page.requestId;
  page.SendMessage(UM_SET_REQUEST_ID, 0, 0);   // the round stays until renewed
  EXPECT_EQ(page.requestId, first);
  page.NewRequestRound();
  EXPECT_NE(page.requestId, first);
  g_Online = 0;
  const short second = page.requestId;
  page.NewRequestRound();   // nothing while offline
  EXPECT_EQ(page.requestId, second);
}

TEST_F(HostView, AnswersGoToTheSlotOfTheirRound) {
  TestPage page;
  page.Fill({ZST_UNIT, HQ_UNIT, HQGRID_UNIT, TICK_UNIT});
  page.table.unitHidden[3] = 1;
  page.NewRequestRound();
  const unsigned short round = (unsigned short)page.requestId;
  struct Case {
    unsigned short id, tag;
    int slot;   // -1: dropped everywhere
  } cases[] = {
      {round, (unsigned short)MakeUnitTag(1, 7), 1},
      {round, (unsigned short)MakeUnitTag(0, 0), 0},
      {(unsigned short)(round - 1), (unsigned short)MakeUnitTag(1, 7), -1},   // an earlier round
      {round, (unsigned short)MakeUnitTag(4, 1), -1},                         // slot == unitCount
      {round, (unsigned short)MakeUnitTag(2, 1), -1},                         // a grid takes its own
      {round, (unsigned short)MakeUnitTag(3, 1), -1},                         // hidden
      {round, (unsigned short)MakeUnitTag(49, 1), -1},
  };
  for (const Case& c : cases) {
    int before[4];
    for (int i = 0; i < 4; ++i) before[i] = page.P(i)->answers;
    SetAnswerHeader(c.id, c.tag);
    page.SendMessage(UM_HQ_ANSWER, 0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page.P(i)->answers - before[i], i == c.slot ? 1 : 0) << c.tag << " slot " << i;
  }
  EXPECT_EQ(page.P(1)->lastAnswerSub, 7);
}

TEST_F(HostView, QuoteRefreshAnswerIsBroadcastToEveryPage) {
  kvtest::PageMarket market;
  kvtest::TestRegistry registry;
  TestPage a("Com"), b("Com2"), grid("Grid");
  a.Fill({ZST_UNIT, HQ_UNIT});
  b.Fill({TICK_UNIT});
  grid.Fill({HQGRID_UNIT});
  registry.AddView("a", &a);
  registry.AddView("b", &b);
  registry.AddView("grid", &grid);
  CHqProtocol protocol;
  g_HqProtocol = &protocol;
  // A quote answer of two known securities and one the table lacks.
  const SimMarket model(1, 0, 0);
  std::vector<unsigned char> body(4, 0);
  StoreU16(&body[2], 3);
  for (const char* code : {"000001", "600000", "688888"}) {
    SimSecurity s;
    s.market = code[0] == '6' ? 1 : 0;
    s.code = code;
    s.prevClose = 9.5;
    s.open = s.high = s.low = s.last = 10;
    model.AppendQuoteItem(body, s, true, false);
  }
  std::memset(g_HqAnswerBuf, 0, sizeof g_HqAnswerBuf);
  std::memcpy(g_HqAnswerBuf, body.data(), body.size());
  SetAnswerHeader(0x1234, UM_PAGE_QUOTE_TAG);   // whatever round: the refresh tag is every page's
  g_HqAnswerHeader.unpacked_len = (std::uint16_t)body.size();
  a.SendMessage(UM_HQ_ANSWER, 0, 0);
  g_HqProtocol = nullptr;
  // Each known security went to every unit of both pages, not to the grid view.
  EXPECT_EQ(a.P(0)->pushes, 2);
  EXPECT_EQ(a.P(1)->pushes, 2);
  EXPECT_EQ(b.P(0)->pushes, 2);
  EXPECT_EQ(grid.P(0)->pushes, 0);
  EXPECT_EQ(b.P(0)->lastPushedStock, market.Stock("600000", 1));
  EXPECT_EQ(a.P(0)->answers, 0);
  registry.RemoveView(&a);
  registry.RemoveView(&b);
  registry.RemoveView(&grid);
}

TEST_F(HostView, RelaysReachTheirUnits) {
  TestPage page;
  page.Fill({FXT_UNIT, HQ_UNIT, GLHQ_UNIT});
  page.table.unitHidden[1] = 1;
  page.SendMessage(UM_STOCK_PUSHED, 3, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(page.P(i)->pushes, 1);
  // Scroll-bar relays only reach grids.
  page.SendMessage(UM_VSCROLLBAR, 5, 1);
  page.SendMessage(UM_VSCROLLBAR, 5, 2);
  // The period commands need the active analysis chart.
  page.activeUnit = 1;
  EXPECT_EQ(page.OnHostCommand(4205), TRUE);
  EXPECT_EQ(page.P(0)->period, -1);
  int enabled = -1, checked = -1;
  page.OnUpdateHostCommand(4205, &enabled, &checked);
  EXPECT_EQ(enabled, 0);
  page.activeUnit = 0;
  page.OnUpdateHostCommand(4205, &enabled, &checked);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(page.OnHostCommand(99999), FALSE);
}

// Commands whose window is not built are greyed, not left to do nothing:
// the interval statistics on an analysis chart (the intraday chart has its
// own); the history-day window is there for an analysis chart only.
TEST_F(HostView, CommandsOfWindowsNotBuiltAreGreyed) {
  TestPage page;
  page.Fill({FXT_UNIT, ZST_UNIT});
  struct Case {
    int active;
    UINT id;
    int enabled;
  } cases[] = {{0, 33182, 1}, {1, 33182, 0}, {0, 33256, 1}, {1, 33256, 1}, {1, 922, 1}, {0, 33179, 1}};
  for (const Case& c : cases) {
    page.activeUnit = c.active;
    int enabled = -1, checked = -1;
    ASSERT_TRUE(page.OnUpdateHostCommand(c.id, &enabled, &checked));
    EXPECT_EQ(enabled, c.enabled) << c.id << " on unit " << c.active;
  }
}

TEST_F(HostView, PriceAdjustToggleAndNote) {
  std::vector<std::string> shown;
  SetMessageBoxBackend([&](const std::string& t, const std::string&, UINT) {
    shown.push_back(t);
    return IDOK;
  });
  TestPage page;
  page.Fill({FXT_UNIT});
  page.activeUnit = 0;
  page.OnHostCommand(33096);   // 后复权
  EXPECT_EQ(page.adjustMode, 2);
  EXPECT_EQ(shown.size(), 1u);
  page.OnHostCommand(33096);
  EXPECT_EQ(page.adjustMode, 0);
  EXPECT_EQ(shown.size(), 1u);   // the note only when switching it on
  SetMessageBoxBackend(nullptr);
}

TEST_F(HostView, PrintsThePageToPdf) {
  g_Colors[0] = RGB(255, 255, 255);
  TestPage page;
  page.Create("page", WS_CHILD, RECT{0, 0, 320, 200}, nullptr, 1);
  page.Fill({HQ_UNIT});
  const std::string path = kvtest::TempPath("kivw-page-print.pdf").string();
  std::filesystem::remove(path);
  ASSERT_EQ(page.PrintToPdf(path), 1);
  std::ifstream f(path, std::ios::binary);
  char head[5] = {};
  f.read(head, 4);
  EXPECT_STREQ(head, "%PDF");
  ASSERT_NE(page.PrintSnapshot(), nullptr);
  EXPECT_EQ(page.PrintSnapshot()->GetBitmapSize().cx, 320);
  std::filesystem::remove(path);
  {
    // The print command goes through the print dialog, the preview through its window.
    std::vector<std::string> asked;
    CPrintDialogHook hook([&](const std::string& kind) {
      asked.push_back(kind);
      return kind == "preview" ? IDOK : IDCANCEL;
    });
    EXPECT_EQ(page.PrintPage(0), 0);
    EXPECT_EQ(page.PrintPage(1), 1);
    page.SendMessage(WM_COMMAND, 57609, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"print", "preview", "preview"}));
  }
  // On a dark background the question comes first; Cancel prints nothing.
  g_Colors[0] = RGB(0, 0, 0);
  SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDCANCEL; });
  EXPECT_EQ(page.PrintToPdf(path), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  SetMessageBoxBackend(nullptr);
}

}  // namespace

#include "controls/tab_strip.h"
#include "pages/page_bars.h"

namespace {

TEST(PageBars, LayoutStripIsMadeOnItsView) {
  g_Colors[0] = RGB(0, 0, 0);
  TestPage page;
  page.Create("page", WS_CHILD, RECT{0, 0, 320, 200}, nullptr, 1);
  CTabStrip strip;
  ASSERT_TRUE(CreateLayoutTabStrip(&page, &strip, 4321));
  EXPECT_EQ(strip.GetDlgCtrlID(), 4321u);
  EXPECT_EQ(strip.GetParent(), &page);
  EXPECT_TRUE(strip.AddTab(-1, 1, "版面一", "", 0));
  EXPECT_EQ(strip.GetTabCount(), 1);
  EXPECT_FALSE(CreateLayoutTabStrip(nullptr, &strip, 1));
}

}  // namespace
