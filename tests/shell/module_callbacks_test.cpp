// The callbacks the outside modules call: the command callback's lists,
// links, views and background jobs, read within what a module may name, the
// window a module's job reports to, and the quote lookups of the investment
// dialog, the calculator and the marquees.
#include "shell/module_callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/code_rules.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "common/trading_time.h"
#include "shell/frame_commands.h"
#include "shell/frame_messages.h"
#include "shell/link_opener.h"
#include "shell/view_list.h"
#include "tests/shell/frame_test_util.h"

namespace {

using kvframe::FakeView;
using kvframe::FrameTest;
using kvframe::RecorderWnd;

std::vector<unsigned char> Entries(const std::vector<std::pair<int, std::string>>& list) {
  std::vector<unsigned char> v;
  for (const auto& [market, code] : list) {
    v.push_back((unsigned char)market);
    for (int i = 0; i < 6; ++i) v.push_back(i < (int)code.size() ? (unsigned char)code[(std::size_t)i] : 0);
  }
  return v;
}

// The frame's table with a recorder as the main window (no frame).
class ModuleCallbacksTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    SetMainWindowHandle(main.GetSafeHwnd());
    g_MainFrameReady = 1;
    g_OpenWebAddress = [this](const std::string& a) {
      opened.push_back(a);
      return true;
    };
    g_LinkUrl.clear();
  }
  void TearDown() override {
    g_OpenWebAddress = nullptr;
    SetMainWindowHandle(nullptr);
    g_ModuleStockCount = g_ModulePickCount = 0;
    FrameTest::TearDown();
  }
  int Posted(UINT message, WPARAM* wParam = nullptr) {
    ui.Pump();
    int n = 0;
    for (const kvframe::Received& r : main.got)
      if (r.message == message) {
        ++n;
        if (wParam) *wParam = r.wParam;
      }
    return n;
  }
  RecorderWnd main;
  std::vector<std::string> opened;
};

TEST_F(ModuleCallbacksTest, ListsOfKnownSecuritiesWithinWhatAModuleMayName) {
  const int bank = g_StockTable->FindIndex("600000", 1);
  // One unknown and one known security: count 1 in the high half.
  const auto two = Entries({{1, "699999"}, {1, "600000"}});
  EXPECT_EQ(ModuleCommandCallback("600000", 1, (void*)two.data(), (int)two.size(), 14, 0, 0), 1);
  EXPECT_EQ(g_ModuleStockCount, 1);
  EXPECT_EQ(g_ModuleStockList[0], bank);
  WPARAM wp = 0;
  EXPECT_EQ(Posted(UM_PLUGIN_COMMAND, &wp), 1);
  EXPECT_EQ(wp, (WPARAM)(1 * 65536 + 14));
  EXPECT_STREQ(g_ModuleCode, "600000");
  EXPECT_EQ(g_ModuleMarket, 1);
  // Without data, or a length below one entry or below 0: nothing.
  for (int length : {0, 6, -7}) {
    EXPECT_EQ(ModuleCommandCallback("", 0, (void*)two.data(), length, 14, 0, 0), 0) << length;
    EXPECT_EQ(ModuleCommandCallback("", 0, (void*)two.data(), length, 39, 0, 0), 0) << length;
  }
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 14, 14, 0, 0), 0);
  // 60 known securities for the pick list: the first 50 kept.
  std::vector<std::pair<int, std::string>> many;
  for (int i = 0; i < 60; ++i) many.push_back({i % 2 ? 1 : 0, i % 2 ? "600001" : "000002"});
  const auto sixty = Entries(many);
  EXPECT_EQ(ModuleCommandCallback("", 0, (void*)sixty.data(), (int)sixty.size(), 39, 0, 0), 1);
  EXPECT_EQ(g_ModulePickCount, 50);
  EXPECT_EQ(g_ModulePickList[49], g_StockTable->FindIndex("600001", 1));
  // A length far beyond the data: no more than 6,000 entries are read (the
  // buffer holds exactly those, the sanitizer sees any read beyond).
  std::vector<std::pair<int, std::string>> full(6000, {0, "000001"});
  const auto big = Entries(full);
  EXPECT_EQ(ModuleCommandCallback("", 0, (void*)big.data(), 0x7FFFFFFF, 14, 0, 0), 1);
  EXPECT_EQ(g_ModuleStockCount, 6000);
  EXPECT_EQ(ModuleCommandCallback("", 0, (void*)big.data(), 0x7FFFFFFF, 40, 2, 0), 1);
}

TEST_F(ModuleCallbacksTest, LinksAreOpenedOnlyAsWebAddressesOrTreeLinks) {
  struct Case {
    const char* link;
    bool opened;
  } cases[] = {{"https://example.com/page", true},
               {"http://example.com/a?b=1", true},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},
               {"mailto:someone@example.com", false},
               {"C:\\Windows\\system32\\calc.exe", false},
               {"qeinfo", false}};
  for (const Case& c : cases) {
    g_LinkUrl.clear();
    const int before = Posted(UM_OPEN_WEB_URL);
    EXPECT_EQ(ModuleCommandCallback("", 0, (void*)c.link, (int)std::strlen(c.link), 15, 0, 0), 1);
    EXPECT_EQ(Posted(UM_OPEN_WEB_URL) > before, c.opened) << c.link;
    EXPECT_EQ(!g_LinkUrl.empty(), c.opened) << c.link;
  }
  EXPECT_TRUE(opened.empty());   // never the desktop opener
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // The link is dataLength characters long, whatever follows.
  const char longer[] = "https://example.com/abcdef";
  g_LinkUrl.clear();
  ModuleCommandCallback("", 0, (void*)longer, 21, 15, 0, 0);
  EXPECT_EQ(g_LinkUrl, NormaliseWebAddress("https://example.com/a"));
  // Only while the main frame runs.
  g_MainFrameReady = 0;
  g_LinkUrl.clear();
  ModuleCommandCallback("", 0, (void*)cases[0].link, (int)std::strlen(cases[0].link), 15, 0, 0);
  EXPECT_TRUE(g_LinkUrl.empty());
  EXPECT_TRUE(IsModuleTreeLink("HTTP://TreeID/x"));
  EXPECT_TRUE(IsModuleTreeLink("http://WWW.treeid/12"));
  EXPECT_FALSE(IsModuleTreeLink("http://treeids/12"));
  EXPECT_FALSE(IsModuleTreeLink("http://tree"));
}

TEST_F(ModuleCallbacksTest, TargetWindowsViewsAndJobs) {
  EXPECT_EQ(GetModuleTargetWindow(2), main.GetSafeHwnd());
  EXPECT_EQ(GetModuleTargetWindow(1), nullptr);
  FakeView gridA({"Grid"}), gridB({"Grid"}), home({"HomePage"}), chart({"Com"});
  g_Views.Add("行情报价", &gridA);
  g_Views.Add("首页", &home);
  g_Views.Add("行情报价", &gridB);
  g_Views.Add("行情图", &chart);
  EXPECT_EQ(GetModuleTargetWindow(1), gridB.GetSafeHwnd());   // the newest grid
  for (short other : {0, 3, -1, 32767}) EXPECT_EQ(GetModuleTargetWindow(other), nullptr) << other;
  // 36: the home pages navigate.
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 0, 36, 0, 0), 1);
  ui.Pump();
  EXPECT_EQ(home.Count(6055), 1);
  EXPECT_EQ(chart.Count(6055), 0);
  // 38 and any other command go to the main window.
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 0, 38, 0, 0), 1);
  WPARAM wp = 0;
  EXPECT_EQ(Posted(WM_COMMAND, &wp), 1);
  EXPECT_EQ(wp, (WPARAM)5404);
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 0, 77, 0, 5), 1);
  EXPECT_EQ(Posted(UM_PLUGIN_COMMAND, &wp), 1);
  EXPECT_EQ(wp, (WPARAM)77);
  // 37 without a login window, 35 without a frame: nothing, 0.
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 0, 37, 0, 0), 1);
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 0, 35, 0, 0), 0);
  // 31: 1 for an unknown security; a known one by the favourites.
  EXPECT_EQ(ModuleCommandCallback("699999", 1, nullptr, 0, 31, 0, 0), 1);
  EXPECT_EQ(ModuleCommandCallback("600001", 1, nullptr, 0, 31, 0, 0), 0);
  for (FakeView* v : {&gridA, &gridB, &home, &chart}) g_Views.Remove(v);
}

TEST_F(ModuleCallbacksTest, QuoteLookupsOfTheInvestmentDialogAndTheMarquees) {
  security_record* bank = g_StockTable->FindStock("600000", 1);
  ASSERT_NE(bank, nullptr);
  bank->float_shares = 20000.f;   // 200 million shares
  bank->avg_minute_volume = 0;
  std::memcpy(bank->name, "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0", 8);   // GBK name
  bank->name[8] = 0;
  quote_record q{};
  q.prev_close = 8.f;
  q.last = 8.4f;
  q.volume = 500000;   // lots
  const int position = g_StockTable->FindIndex("600000", 1) - g_StockTable->FindIndex("999999", 1);
  ASSERT_EQ(g_StockTable->SetQuote(1, position, &q), 1);
  quote_record check{};
  ASSERT_EQ(g_StockTable->GetQuote(bank, &check), 1);
  ASSERT_FLOAT_EQ(check.last, 8.4f);

  char name[17];
  std::memset(name, 'x', sizeof name);
  float last = -1, prev = -1;
  EXPECT_EQ(QuoteLookupCallback("600000", 1, name, &last, &prev), 1);
  EXPECT_STREQ(name, "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0");
  EXPECT_FLOAT_EQ(last, 8.4f);
  EXPECT_FLOAT_EQ(prev, 8.f);
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(QuoteLookupCallback("699999", 1, name, &last, &prev), 1);
  EXPECT_STREQ(name, "699999");
  EXPECT_EQ(last, 0.f);
  EXPECT_EQ(QuoteLookupCallback("600000", 1, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(QuoteLookupCallback(nullptr, 1, name, &last, nullptr), 1);

  module_marquee_quote m;
  std::memset(&m, 0x5a, sizeof m);
  EXPECT_EQ(MarqueeQuoteCallback("600000", 1, &m), 1);
  // The record is packed: its fields are read by value.
  const std::int16_t decimals = m.decimals;
  const float mLast = m.last, mPrev = m.previousClose, mVolume = m.volume, mTurnover = m.turnover;
  float mRatio = m.volumeRatio;
  EXPECT_EQ(decimals, 2);
  EXPECT_FLOAT_EQ(mLast, 8.4f);
  EXPECT_FLOAT_EQ(mPrev, 8.f);
  EXPECT_FLOAT_EQ(mVolume, 500000.f);
  EXPECT_FLOAT_EQ(mTurnover, 500000.f * bank->volume_unit / (20000.f * 100));
  EXPECT_EQ(mRatio, 0.f);   // no five-day average
  // At 10:00 with a five-day average of 1,000 a minute.
  kvframe::UseTestClock(600);
  bank->avg_minute_volume = 1000;
  trading_sessions ses{};
  GetDefaultSessions(1, &ses);
  const int minutes = CurrentTradeMinute(ses);
  ASSERT_GT(minutes, 0);
  EXPECT_EQ(MarqueeQuoteCallback("600000", 1, &m), 1);
  mRatio = m.volumeRatio;
  EXPECT_FLOAT_EQ(mRatio, 500000.f / (float)minutes / 1000.f);
  // An index: no turnover, no ratio; an unknown security: all zero.
  security_record* index = g_StockTable->FindStock("999999", 1);
  ASSERT_NE(index, nullptr);
  index->float_shares = 20000.f;
  EXPECT_EQ(MarqueeQuoteCallback("999999", 1, &m), 1);
  const float iTurnover = m.turnover;
  mRatio = m.volumeRatio;
  EXPECT_EQ(iTurnover, 0.f);
  EXPECT_EQ(mRatio, 0.f);
  std::memset(&m, 0x5a, sizeof m);
  EXPECT_EQ(MarqueeQuoteCallback("699999", 1, &m), 1);
  const module_marquee_quote zero{};
  EXPECT_EQ(std::memcmp(&m, &zero, sizeof m), 0);
  EXPECT_EQ(MarqueeQuoteCallback("600000", 1, nullptr), 1);
}

// With the frame: while its trading pane fills it, a web link is refused with
// the message and a tree link still goes on; command 35 tells which.
class ModuleCallbacksFrameTest : public FrameTest {};

TEST_F(ModuleCallbacksFrameTest, AFullTradingPaneRefusesWebLinksOnly) {
  CreateFrame();
  SetMainWindowHandle(frame->GetSafeHwnd());
  g_MainFrameReady = 1;
  std::vector<std::string> opened;
  g_OpenWebAddress = [&](const std::string& a) {
    opened.push_back(a);
    return true;
  };
  frame->AuxPane().SetFullSize(TRUE);
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 0, 35, 0, 0), 1);
  const char web[] = "https://example.com/";
  EXPECT_EQ(ModuleCommandCallback("", 0, (void*)web, (int)std::strlen(web), 15, 0, 0), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "独立交易方式和交易全屏状态下,不能使用此功能");
  const char tree[] = "HTTP://TREEID/unknowncommand";
  EXPECT_EQ(ModuleCommandCallback("", 0, (void*)tree, (int)std::strlen(tree), 15, 0, 0), 1);
  EXPECT_EQ(boxes.size(), 1u);
  frame->AuxPane().SetFullSize(FALSE);
  EXPECT_EQ(ModuleCommandCallback("", 0, nullptr, 0, 35, 0, 0), 0);
  EXPECT_TRUE(opened.empty());
  g_OpenWebAddress = nullptr;
  SetMainWindowHandle(nullptr);
}

}  // namespace
