// Answer routing of the main frame with synthetic answers: every owner number
// on both connections, the pushed extended-market quotes, and the frame's
// own answers (index quotes, notices, monitor events, premium changes, the
// extended-market keep-alive and login).
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "common/trading_time.h"
#include "frame_test_util.h"
#include "shell/link_loss.h"

namespace {

using namespace kvframe;

// Feeds the frame answers through Answer(connection, owner, tag) and checks who receives them and
// which globals change. SetUp creates the frame, registers five recording views in g_Views and
// gives owners 9 to 19 a window each. The tests put lambdas into g_FrameProtocol, so an answer's
// content comes from the lambda. Receivers turns the recorded UM_HQ_ANSWER messages into names and
// empties the records, so a call sees just what arrived since the previous one. Posted messages
// are counted after ui.Pump().
class RoutingTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    CreateFrame();
    // The open views: a quote grid, two chart pages, a layout page and a news view.
    g_Views.Add("行情报价", &grid);
    g_Views.Add("行情图", &com1);
    g_Views.Add("行情图", &com2);
    g_Views.Add("版面", &layout);
    g_Views.Add("新闻", &news);
    // Each owner in the range gets a real window, even those the frame never forwards to. An empty
    // expectation for owner 17 or 18 therefore means the frame held the answer back, not that no
    // window was set. The map builds the windows in place and does not move them.
    for (int owner = 9; owner <= 19; ++owner) frame->SetOwnerWindow(owner, windows.try_emplace(owner).first->second.GetSafeHwnd());
  }
  void TearDown() override {
    // The handles go before the base class tears down, since the windows belong to this fixture
    // and are destroyed with it.
    for (int owner = 9; owner <= 19; ++owner) frame->SetOwnerWindow(owner, nullptr);
    FrameTest::TearDown();
  }
  // Who got UM_HQ_ANSWER since the last call, as names; clears the records.
  std::string Receivers(WPARAM* lastWp = nullptr) {
    std::string out;
    // Adds one name per message, so a view that got the same answer twice shows up as "grid,grid"
    // and fails the comparison. lastWp ends with the wParam of the last receiver in the order of
    // the calls below, not the last in time.
    auto take = [&](const char* name, RecorderWnd& w) {
      for (const Received& r : w.got)
        if (r.message == UM_HQ_ANSWER) {
          out += std::string(out.empty() ? "" : ",") + name;
          if (lastWp) *lastWp = r.wParam;
        }
      // Drops records of other messages too, so Count() on a view must be read before Receivers()
      // is called.
      w.got.clear();
    };
    // Expected strings must follow this fixed order, then ascending owner numbers, whatever order
    // the frame delivered in.
    take("grid", grid);
    take("com1", com1);
    take("com2", com2);
    take("layout", layout);
    take("news", news);
    for (auto& [owner, w] : windows) take(("w" + std::to_string(owner)).c_str(), w);
    return out;
  }

  // com1 and com2 are built alike, so an answer meant for the chart pages must name both; layout
  // is built with "Com2" and must not be mistaken for one of them.
  FakeView grid{{"Grid"}}, com1{{"Com"}}, com2{{"Com"}}, layout{{"Com2"}}, news{{"News"}};
  std::map<int, RecorderWnd> windows;
};

TEST_F(RoutingTest, EveryOwnerOnBothConnections) {
  struct Case {
    int owner;
    const char* quote;   // receivers of an answer on the quote connection
    const char* ds;      // and on the extended-market connection
  };
  // The news view is active: owners 1, 3, 4 and 5 go to it.
  g_Views.SetActive(1, &news);
  // Rows with two different columns are the ones to watch: owners 10, 14 and 16 are served on the
  // quote connection alone, owner 19 on the extended-market connection alone.
  const Case cases[] = {
      {1, "news", "news"},     {2, "com1,com2", "com1,com2"}, {3, "news", "news"},   {4, "news", "news"},
      {5, "news", "news"},     {6, "", ""},                   {7, "", ""},           {8, "layout", "layout"},
      {9, "w9", "w9"},         {10, "w10", ""},               {11, "w11", "w11"},    {12, "w12", "w12"},
      {13, "w13", "w13"},      {14, "w14", ""},               {15, "w15", "w15"},    {16, "w16", ""},
      {17, "", ""},            {18, "", ""},                  {19, "", "w19"},       {20, "", ""},
      {45, "", ""},            {63, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    // 99 is neither 0 nor 1, so a correct value afterwards can only come from a message that was
    // really delivered.
    WPARAM wp = 99;
    Answer(0, c.owner, 300);
    EXPECT_EQ(c.quote, Receivers(&wp));
    if (*c.quote) {
      EXPECT_EQ(0u, wp);
    }   // the quote connection's wParam goes on unchanged
    wp = 99;
    Answer(1, c.owner, 300);
    EXPECT_EQ(c.ds, Receivers(&wp));
    if (*c.ds) {
      // The receiver can tell the connections apart by wParam: 0 for quotes, 1 for extended
      // markets.
      EXPECT_EQ(1u, wp);
    }
  }
}

TEST_F(RoutingTest, ActiveViewOwnersNeedTheReadyFrameAndAnActiveView) {
  g_Views.SetActive(1, &grid);
  Answer(0, 1, 10);
  EXPECT_EQ("grid", Receivers());
  g_Views.Remove(&grid);   // no active view now
  Answer(0, 1, 10);
  EXPECT_EQ("", Receivers());
  g_Views.Add("行情报价", &grid);
  g_MainFrameReady = 0;   // the data reload of a full reconnect
  Answer(0, 1, 10);
  // Owner 2 does not depend on the active view, and com1 and com2 normally get this answer, so the
  // empty result comes from the cleared ready flag.
  Answer(0, 2, 300);
  EXPECT_EQ("", Receivers());
  // The flag is global and is put back by hand, so the rest of the run does not see a frame that
  // is not ready.
  g_MainFrameReady = 1;
}

TEST_F(RoutingTest, ClosedWindowsAndTheClosingFrameGetNothing) {
  frame->SetOwnerWindow(9, nullptr);
  Answer(0, 9, 300);
  EXPECT_EQ("", Receivers());
  // Freezing the view list stops forwarding on both connections: these two answers would otherwise
  // reach com1, com2 and layout.
  g_Views.m_frozen = 1;
  Answer(0, 2, 300);
  Answer(1, 8, 300);
  EXPECT_EQ("", Receivers());
  g_Views.m_frozen = 0;
}

TEST_F(RoutingTest, PushedExtendedQuotesReachEveryPageAndOnlyAnActiveGrid) {
  g_Views.SetActive(1, &news);
  // The owner plays no part for this tag on this connection. Owner 1 would otherwise mean the
  // active news view, owner 19 its own window, and 0 and 6 no view at all, yet the result is the
  // same.
  for (int owner : {0, 1, 6, 19}) {
    Answer(1, owner, 41);
    EXPECT_EQ("com1,com2,layout", Receivers()) << owner;
  }
  g_Views.SetActive(1, &grid);
  Answer(1, 5, 41);
  EXPECT_EQ("grid,com1,com2,layout", Receivers());
  // Tag 41 on the quote connection is an ordinary answer of its owner.
  Answer(0, 2, 41);
  EXPECT_EQ("com1,com2", Receivers());
}

TEST_F(RoutingTest, StatusIndexQuotesAreStoredAndTheOwnTagsCallTheirReaders) {
  int parsed = 0, urgentAsked = 0, saved = 0;
  unsigned short urgentTag = 0, urgentId = 0;
  // The lambdas hold references to locals of this test, so they may be called only while its body
  // runs.
  g_FrameProtocol.ParseStockQuotes = [&](quote_entry* out, int max) {
    ++parsed;
    EXPECT_EQ(kStatusIndexQuotes, max);
    std::memcpy(out[0].code, "399001", 6);
    std::memcpy(out[1].code, "999999", 6);
    return 2;
  };
  int newer = 0;
  g_FrameProtocol.CheckNoticeSerial = [&](int*, int*) { return newer; };
  g_FrameProtocol.ReqUrgentNotice = [&](const char*) {
    ++urgentAsked;
    // The tag and id of a request are globals, so they are read inside the call; the frame must
    // have set them before it calls the request function.
    urgentTag = g_ReqTag;
    urgentId = g_ReqId;
    return 1;
  };
  g_FrameProtocol.SaveUrgentNotice = [&] { return ++saved; };
  Answer(0, 0, 42);
  EXPECT_EQ(1, parsed);
  EXPECT_EQ(2, g_StatusIndexQuoteCount);
  Answer(0, 0, 40);   // the keep-alive: no newer serial
  EXPECT_EQ(0, urgentAsked);
  // With a newer serial the same keep-alive leads to one request, sent with tag 145 under an id of
  // owner 0. Its answer thus comes back to the frame itself, where tag 145 calls SaveUrgentNotice.
  newer = 1;
  Answer(0, 0, 40);
  EXPECT_EQ(1, urgentAsked);
  EXPECT_EQ(145, urgentTag);
  EXPECT_EQ(0, GetRequestIdOwner(urgentId));
  Answer(0, 0, 145);
  EXPECT_EQ(1, saved);
  Answer(0, 0, 77);   // any other own tag is ignored
  EXPECT_EQ("", Receivers());
}

TEST_F(RoutingTest, BasicMonitorEventsSkipUnknownSecuritiesWithoutAGap) {
  // Five 18-byte records; the second names a security that is not in the table.
  const char* codes[5] = {"000001", "123456", "600000", "000002", "999999"};
  const int markets[5] = {0, 0, 1, 0, 1};
  g_FrameProtocol.ParseMonitorEventsBasic = [&](unsigned char* buf, int max, int* next) {
    EXPECT_EQ(500, max);
    for (int i = 0; i < 5; ++i) {
      unsigned char* r = buf + 18 * i;
      std::memset(r, 0, 18);
      // Record layout: market in byte 0, code in 1 to 6, minute of the day in 7 and 8, value in 9
      // to 12, volume in 13 to 16, type in byte 17.
      r[0] = (unsigned char)markets[i];
      std::memcpy(r + 1, codes[i], 6);
      StoreU16(r + 7, (std::uint16_t)(9 * 60 + 31 + i));   // 09:31 ...
      StoreI32(r + 9, 1000 + i);
      StoreU32(r + 13, 50u + (unsigned)i);
      r[17] = (unsigned char)(i + 1);
    }
    *next = 777;
    return 5;
  };
  Answer(0, 0, 47);
  ASSERT_EQ(4, g_MonitorEventCount);
  // The event list must keep room for at least 1000 more events beyond those stored.
  EXPECT_GE(g_MonitorEventCapacity, 4 + 1000);
  // Maps the stored slot to the source record: slot 1 holds record 2, "600000", because record 1
  // is skipped and the later ones close up.
  const int expect[4] = {0, 2, 3, 4};
  for (int k = 0; k < 4; ++k) {
    const monitor_event& e = g_MonitorEvents[(size_t)k];
    const int i = expect[k];
    // Packed fields are compared as values.
    const int market = e.market, kind = e.kind, type = e.type, value = e.value, hour = e.hour, minute = e.minute;
    const float volume = e.volume;
    EXPECT_STREQ(codes[i], e.code);
    EXPECT_EQ(markets[i], market);
    // The record has no field for the kind; the frame sets 3 for every event of this tag.
    EXPECT_EQ(3, kind);
    EXPECT_EQ(i + 1, type);
    EXPECT_EQ(1000 + i, value);
    EXPECT_FLOAT_EQ((50.f + (float)i) * 100.f, volume);   // volume units of 100 shares
    EXPECT_EQ(9, hour);
    // The time is split into an hour and a minute times 100. Record 2 carries 573 minutes, so the
    // hour is 9 and the minute field 3300.
    EXPECT_EQ((31 + i) * 100, minute);
  }
  EXPECT_EQ(777, g_MonitorNextPos[0]);
}

TEST_F(RoutingTest, IncrementalMonitorEventsAreStoredWithTheirRealCount) {
  // The reader's contract: null target gives the number of records in the
  // answer, a target gets at most n records copied.
  int inAnswer = 3;
  int base = 40;
  g_FrameProtocol.ParseMonitorEvents = [&](monitor_event* target, int n) {
    if (!target) return inAnswer;
    const int m = std::min(n, inAnswer);
    for (int i = 0; i < m; ++i) {
      std::memset(&target[i], 0, sizeof target[i]);
      std::memcpy(target[i].code, "600000", 6);
      target[i].market = 1;
      target[i].position = base + i;
    }
    return m;
  };
  Answer(0, 0, 45);
  EXPECT_EQ(3, g_MonitorEventCount);
  // The next position is the last stored one plus 1: three records from 40 end at 42, giving 43.
  // Tag 45 keeps it in slot 0 and leaves slot 1 at -1.
  EXPECT_EQ(43, g_MonitorNextPos[0]);
  EXPECT_EQ(-1, g_MonitorNextPos[1]);
  base = 100;
  inAnswer = 2;
  Answer(0, 0, 46);
  // Tag 46 appends to the same list, 3 + 2 = 5, but keeps its own next position in slot 1: 101 + 1
  // = 102.
  EXPECT_EQ(5, g_MonitorEventCount);
  EXPECT_EQ(102, g_MonitorNextPos[1]);
  const int lastPosition = g_MonitorEvents[4].position;
  EXPECT_EQ(101, lastPosition);
  inAnswer = 0;   // an empty answer changes nothing
  Answer(0, 0, 45);
  EXPECT_EQ(5, g_MonitorEventCount);
  EXPECT_EQ(43, g_MonitorNextPos[0]);
}

TEST_F(RoutingTest, MonitorEventsTellTheMonitorWindowAndThePages) {
  RecorderWnd monitor;
  frame->m_hooks.monitorWindow = monitor.GetSafeHwnd();
  frame->m_hooks.bigOrderUnits = [] { return 1; };
  g_FrameProtocol.ParseMonitorEvents = [](monitor_event* t, int n) {
    if (t) std::memset(t, 0, sizeof *t);
    return t ? std::min(n, 1) : 1;
  };
  Answer(0, 0, 45);
  ui.Pump();
  EXPECT_EQ(1, monitor.Count(UM_UNIT_RESET_LIST));
  EXPECT_EQ(1, com1.Count(UM_UNIT_RESET_LIST));
  EXPECT_EQ(1, layout.Count(UM_UNIT_RESET_LIST));
  EXPECT_EQ(0, grid.Count(UM_UNIT_RESET_LIST));
  // The monitor window is a local and dies before the frame does, so its handle must be taken out
  // of the hooks here.
  frame->m_hooks.monitorWindow = nullptr;
}

TEST_F(RoutingTest, PremiumChangesArePostedToEveryPage) {
  int brief = -1;
  g_FrameProtocol.ParseL2Quotes = [&](int b, std::int16_t* numbers, int max) {
    brief = b;
    EXPECT_EQ(50, max);
    numbers[0] = 3;
    numbers[1] = 7;
    return 2;
  };
  Answer(0, 0, 48);
  // Tag 48 calls the reader with 1 and tag 49 with 0; the start value -1 shows a reader that was
  // never called.
  EXPECT_EQ(1, brief);
  ui.Pump();
  // Each number returned is posted as a message of its own, in order, so two numbers give two
  // messages and the last one carries 7.
  EXPECT_EQ(2, com2.Count(UM_STOCK_L2_UPDATED));
  EXPECT_EQ(2, layout.Count(UM_STOCK_L2_UPDATED));
  EXPECT_EQ(0, news.Count(UM_STOCK_L2_UPDATED));
  ASSERT_FALSE(com1.got.empty());
  EXPECT_EQ(7u, com1.got.back().wParam);
  Answer(0, 0, 49);
  EXPECT_EQ(0, brief);
}

TEST_F(RoutingTest, WatchListQuotesFeedTheAlertsWhileTheFrameIsReady) {
  std::vector<std::string> radar, condition;
  g_RadarOn = 1;
  g_ConditionWarnOn = 1;
  frame->m_hooks.radarQuote = [&](const security_record* s, const grid_quote_entry*) { radar.push_back(s->code); };
  frame->m_hooks.conditionQuote = [&](const security_record* s) { condition.push_back(s->code); };
  g_FrameProtocol.ParseGridQuotes = [](grid_quote_entry* out, int max) {
    EXPECT_EQ(80, max);
    const char* codes[3] = {"600000", "777777", "000001"};
    for (int i = 0; i < 3; ++i) {
      std::memset(&out[i], 0, sizeof out[i]);
      out[i].market = i == 0 ? 1 : 0;
      std::memcpy(out[i].code, codes[i], 6);
    }
    return 3;
  };
  Answer(0, 0, 43);
  // "777777" is not in the stock table and reaches neither alert; the known securities on both
  // sides of it still do, in the order of the answer.
  EXPECT_EQ((std::vector<std::string>{"600000", "000001"}), radar);
  EXPECT_EQ((std::vector<std::string>{"600000", "000001"}), condition);
}

TEST_F(RoutingTest, ExtendedLoginAcceptsOrDropsTheLink) {
  g_Views.SetActive(1, &layout);
  int accept = 1;
  g_FrameProtocol.ParseDsLogin = [&] { return accept; };
  g_DsOnline = 1;
  Answer(1, 0, 101);
  ui.Pump();
  // An accepted login makes the active page ask for its data again.
  EXPECT_EQ(1, layout.Count(UM_PAGE_REQUERY));
  EXPECT_EQ(1, g_DsOnline.load());
  accept = 0;
  g_DsReconnectState = 2;
  Answer(1, 0, 101);
  EXPECT_EQ(0, g_DsOnline.load());
  // A refused login ends the link and also resets the reconnect state from 2 to 0.
  EXPECT_EQ(0, g_DsReconnectState.load());
}

TEST_F(RoutingTest, ExtendedKeepAliveChecksTheTablesAtMostEveryFiveMinutes) {
  UseTestClock(600);
  int checks = 0, dialogs = 0;
  g_FrameProtocol.DsTablesOutOfDate = [&] {
    ++checks;
    return 0;
  };
  frame->m_hooks.runDsConnectDialog = [&](int) { return ++dialogs, (int)IDCANCEL; };
  // Minutes of the day: 598 is checked, 601 is only 3 later and is not, 603 is 5 later and is.
  // Minutes of the hour alone would run from 58 to 3 and break the comparison.
  g_testMinute = 9 * 60 + 58;
  Answer(1, 0, 40);   // the first keep-alive always checks
  EXPECT_EQ(1, checks);
  g_testMinute += 3;
  Answer(1, 0, 40);
  EXPECT_EQ(1, checks);
  g_testMinute += 2;   // five minutes, across the turn of the hour
  Answer(1, 0, 40);
  EXPECT_EQ(2, checks);
  g_FrameProtocol.DsTablesOutOfDate = [&] { return ++checks, 1; };
  g_DsOnline = 1;
  // The connect dialog needs extended markets enabled and the quote connection online. With the
  // tables out of date, the link is dropped first and the dialog then runs once.
  g_DsEnabled = 1;
  g_Online = 1;
  g_testMinute += 5;
  Answer(1, 0, 40);
  EXPECT_EQ(0, g_DsOnline.load());
  EXPECT_EQ(1, dialogs);
}

TEST_F(RoutingTest, ConnectingTheExtendedMarketsRefreshesTheQuoteViews) {
  int dialogs = 0, answer = IDCANCEL;
  frame->m_hooks.runDsConnectDialog = [&](int mode) {
    EXPECT_EQ(1, mode);
    ++dialogs;
    return answer;
  };
  frame->SendMessage(UM_CONNECT_DS, 0, 0);   // extended markets off: no dialog
  EXPECT_EQ(0, dialogs);
  g_DsEnabled = 1;
  g_Online = 1;
  EXPECT_EQ(0, ConnectDsMarket(1));   // cancelled
  EXPECT_EQ(1, dialogs);
  answer = IDOK;
  EXPECT_EQ(1, ConnectDsMarket(1));
  EXPECT_EQ(1, g_DsOnline.load());
  // No ui.Pump() comes before these counts, so the messages must reach the views before
  // ConnectDsMarket returns.
  EXPECT_EQ(1, grid.Count(UM_QUOTE_LISTS_CHANGED));
  EXPECT_EQ(1, grid.Count(UM_RELOAD_LIST));
  EXPECT_EQ(1, layout.Count(UM_QUOTE_LISTS_CHANGED));
  EXPECT_EQ(0, com1.Count(UM_QUOTE_LISTS_CHANGED));
  EXPECT_EQ(0, ConnectDsMarket(1));   // online already
  EXPECT_EQ(2, dialogs);
  EXPECT_EQ(5, RefreshQuoteViews());
}

TEST_F(RoutingTest, IndexQuoteRequestsOfTheStatusWindowAndTheFixedIndexes) {
  std::vector<std::vector<std::string>> sent;
  std::vector<unsigned short> tags;
  g_FrameProtocol.ReqStockQuotes = [&](const stock_key7* items, int n) {
    std::vector<std::string> codes;
    // The code in a stock key fills its 6 bytes without a terminator, so the length is given. The
    // market digit goes in front: market 1 and 999999 become "1999999".
    for (int i = 0; i < n; ++i) codes.push_back(std::to_string(items[i].market) + std::string(items[i].code, 6));
    sent.push_back(codes);
    tags.push_back(g_ReqTag);
    EXPECT_EQ(0, GetRequestIdOwner(g_ReqId));
    return 1;
  };
  std::vector<std::string> dsSent;
  g_FrameProtocol.ReqDsQuotes = [&](const ds_key10* items, int n) {
    for (int i = 0; i < n; ++i) dsSent.push_back(std::to_string(items[i].market) + std::string(items[i].code));
    return 1;
  };
  frame->SendMessage(UM_REQ_INDEX_QUOTES, 0, 0);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ((std::vector<std::string>{"1999999", "0399001", "0399005"}), sent[0]);
  EXPECT_EQ(42, tags[0]);
  // "999999" in the status bar is left out of the fixed list.
  g_UserSettings.StatusGP_Code[1] = "399006";
  frame->SendMessage(UM_REQ_INDEX_QUOTES, 1, 0);
  ASSERT_EQ(2u, sent.size());
  // Slot 1 now shows 399006, so 399001 is no longer in the status bar and goes out with the fixed
  // list.
  EXPECT_EQ((std::vector<std::string>{"0399001", "0399002", "0399003", "1999998", "1999997"}), sent[1]);
  // An extended-market slot goes out with the extended request, same id and tag.
  g_UserSettings.StatusGP_SetCode[2] = 31;
  g_UserSettings.StatusGP_Code[2] = "HSI";
  frame->SendMessage(UM_REQ_INDEX_QUOTES, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"31HSI"}), dsSent);
  // One message now gives two requests: slot 2 has moved to the extended one, and the stock
  // request shrinks to the remaining two slots.
  EXPECT_EQ((std::vector<std::string>{"1999999", "0399006"}), sent[2]);
  frame->SendMessage(UM_REQ_INDEX_QUOTES, 2, 0);   // any other wParam: nothing
  EXPECT_EQ(3u, sent.size());
}

}  // namespace
