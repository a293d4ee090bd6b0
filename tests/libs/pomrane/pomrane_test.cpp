// The information module without a server and with a double that answers titles.
#include "libs/pomrane/pomrane.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Server double that knows one security, 600000, and refuses every other code. It records what it
// was asked before checking the code, so a refused request also counts and replaces the last
// values.
class TitleServer : public IInfoServer {
public:
  bool connected = true;
  int asks = 0;
  // These start at -1, so a request that never arrived cannot pass for kind 0 or a real date.
  int lastKind = -1;
  long lastFrom = -1, lastTo = -1;
  bool IsConnected() override { return connected; }
  bool AskMineTitles(int market, const std::string& code, int kind, long from, long to,
                     std::vector<ext_info_title>* out) override {
    ++asks;
    lastKind = kind;
    lastFrom = from;
    lastTo = to;
    if (code != "600000") return false;
    for (int i = 0; i < 3; ++i) {
      ext_info_title t{};
      // Request kind 0 gives titles of kind 1; any other request gives kind 2.
      t.kind = (std::int16_t)(kind == 0 ? 1 : 2);
      t.date = 20240102 + i;
      std::memset(t.text, 'x', sizeof t.text);   // no terminator from the server
      out->push_back(t);
    }
    return true;
  }
  std::vector<ext_ggbw_title> DiaryEntries(int, const std::string&) override {
    // Five entries, more than the test has room for, so the cut to the caller's maximum shows.
    std::vector<ext_ggbw_title> v(5);
    for (auto& e : v) std::strcpy(e.text, "note");
    return v;
  }
};

// Window double for both kinds of message: it counts the registered title notice, and keeps the
// WPARAM of message 6419 in order of arrival.
class Notify : public CMsgTarget {
public:
  int got = 0;
  std::vector<WPARAM> events;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM) override {
    if (m == RegisterWindowMessage("SendMineMessage")) ++got;
    if (m == 6419) events.push_back(w);
    return 0;
  }
};

TEST(Pomrane, WithoutServerNotConnectedAndEmpty) {
  INFO_SetServer(nullptr);
  EXPECT_EQ(INFO_IsConnect(), 0);
  char code[] = "600000";
  long d = 20240102;
  INFO_AskMineTitle(1, code, 0, &d, &d);
  EXPECT_EQ(INFO_GetMineNum(), 0);
  ext_info_title t[4];
  EXPECT_EQ(INFO_GetMineTitle(4, t), 0);
  ext_ggbw_title g[4];
  EXPECT_EQ(INFO_GetGGBWTitle(1, code, g, 4), 0);
  EXPECT_EQ(INFO_ShowFunc(nullptr, 1, 0, 0, 1, code, 0, nullptr, nullptr, -1, 0), 0);
}

TEST(Pomrane, DoubleAnswersTitlesAndAnnouncesThem) {
  ManualDispatcher ui;
  SetUiDispatcher(&ui);
  TitleServer server;
  Notify notify;
  INFO_SetServer(&server);
  INFO_SetNotifyWindow(notify.GetSafeHwnd());
  EXPECT_EQ(INFO_IsConnect(), 1);
  char code[] = "600000";
  long d = 20240105;
  INFO_AskMineTitle(1, code, 0, &d, &d);
  EXPECT_EQ(server.lastKind, 0);
  EXPECT_EQ(server.lastFrom, 20240105);
  EXPECT_EQ(INFO_GetMineNum(), 3);
  ui.Pump();
  // One notice for the whole answer, not one for each of its three titles.
  EXPECT_EQ(notify.got, 1);
  ext_info_title out[2];
  // There is room for two of the three titles held, so two are copied. The second has the date
  // 20240102 + 1 = 20240103.
  ASSERT_EQ(INFO_GetMineTitle(2, out), 2);
  EXPECT_EQ((int)out[0].kind, 1);
  EXPECT_EQ((int)out[1].date, 20240103);
  EXPECT_EQ(std::strlen(out[0].text), sizeof out[0].text - 1);   // cut inside its field

  // A request the server does not answer keeps the last answer.
  char other[] = "000001";
  // Null dates are accepted here. The double returns false for this code, so the count stays 3 and
  // no second notice follows.
  INFO_AskMineTitle(0, other, 1, nullptr, nullptr);
  EXPECT_EQ(INFO_GetMineNum(), 3);
  ui.Pump();
  EXPECT_EQ(notify.got, 1);

  ext_ggbw_title g[3];
  EXPECT_EQ(INFO_GetGGBWTitle(1, code, g, 3), 3);   // bounded by max
  EXPECT_STREQ(g[2].text, "note");

  server.connected = false;
  EXPECT_EQ(INFO_IsConnect(), 0);
  // The module was given the addresses of objects local to this test, so they are taken back
  // before those objects go out of scope.
  INFO_SetNotifyWindow(nullptr);
  INFO_SetServer(nullptr);
  SetUiDispatcher(nullptr);
}

TEST(Pomrane, EventsReachTheEventWindowAndPagesThePainter) {
  ManualDispatcher ui;
  SetUiDispatcher(&ui);
  Notify frame;
  INFO_PostEvent(4);   // nobody to tell yet
  INFO_SetEventWindow(frame.GetSafeHwnd(), 6419);
  INFO_PostEvent(2);
  INFO_PostEvent(-1);
  INFO_PostEvent(100);
  INFO_PostEvent(3);
  ui.Pump();
  // Codes -1 and 100 are dropped, and the 4 posted before a window was set is not delivered later.
  EXPECT_EQ(frame.events, (std::vector<WPARAM>{2, 3}));
  INFO_SetEventWindow(nullptr, 0);

  // Pages: the server first, then the painter with a copy of the titles.
  TitleServer server;
  INFO_SetServer(&server);
  char code[] = "600000";
  ext_info_title t[2]{};
  // The text is filled to its last byte without a terminator; the painter's copy must still end
  // inside the field.
  std::memset(t[1].text, 'y', sizeof t[1].text);
  HWND window = frame.GetSafeHwnd();
  EXPECT_EQ(INFO_ShowFunc(window, 1, 0, 0, 1, code, 2, t, nullptr, 1, 0), 0);   // no painter
  info_page got;
  // The painter writes into a local by reference, so it has to be removed before this test
  // returns.
  INFO_SetPagePainter([&](HWND, const info_page& p) {
    got = p;
    return true;
  });
  EXPECT_EQ(INFO_ShowFunc(window, 1, 0, 0, 1, code, 2, t, nullptr, 1, 0), 1);
  EXPECT_EQ(got.page, 1);
  EXPECT_EQ(got.code, "600000");
  ASSERT_EQ(got.titles.size(), 2u);
  EXPECT_EQ(std::strlen(got.titles[1].text), sizeof t[1].text - 1);
  EXPECT_EQ(got.selected, 1);
  // A selection past the titles, a negative count or a null block shows none.
  EXPECT_EQ(INFO_ShowFunc(window, 1, 0, 0, 1, code, 2, t, nullptr, 7, 0), 1);
  // With two titles the valid selections are 0 and 1, so 7 becomes -1.
  EXPECT_EQ(got.selected, -1);
  EXPECT_EQ(INFO_ShowFunc(window, 1, 0, 0, 1, code, -5, t, nullptr, -1, 0), 1);
  EXPECT_TRUE(got.titles.empty());
  EXPECT_EQ(INFO_ShowFunc(window, 1, 0, 0, 1, code, 2, nullptr, nullptr, -1, 0), 1);
  EXPECT_TRUE(got.titles.empty());
  INFO_SetPagePainter(nullptr);
  INFO_SetServer(nullptr);
  EXPECT_EQ(INFO_ShowFunc(window, 1, 0, 0, 1, code, 2, t, nullptr, 1, 0), 0);   // without a server
  SetUiDispatcher(nullptr);
}

}  // namespace

namespace {

// Adds a link that can be opened and closed. It is down until Connect is called with accept set; a
// refused Connect still records the address and port.
class LinkServer : public TitleServer {
public:
  bool up = false;
  std::string address;
  int port = 0;
  bool IsConnected() override { return up; }
  bool Connect(const std::string& a, int p) override {
    address = a;
    port = p;
    up = accept;
    return up;
  }
  void Disconnect() override { up = false; }
  bool accept = true;
};

}  // namespace

TEST(Pomrane, ConnectNeedsInitAndReportsTheConfiguredHost) {
  const std::string cfg = ::testing::TempDir() + "pomrane_connect.cfg";
  {
    FILE* f = std::fopen(cfg.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("[INFOHOST]\r\nHostNum=1\r\nPrimaryHost=5\r\nIPAddress01=127.0.0.1\r\nPort01=7712\r\n", f);
    std::fclose(f);
  }
  // Clears what earlier tests left in the module, so that the first Connect really runs before
  // INFO_Init.
  INFO_ResetModuleState();
  LinkServer server;
  INFO_SetServer(&server);
  EXPECT_EQ(0, INFO_Connect(1));   // before INFO_Init
  Notify frame;
  // A null window, date 0 and empty paths are refused; the next call, with the same configuration
  // file and message number, succeeds.
  ASSERT_EQ(0, INFO_Init(nullptr, 0, "", "", cfg.c_str(), nullptr, 6419, 1));
  ASSERT_EQ(1, INFO_Init(frame.GetSafeHwnd(), 20240105, "/h/", "/p/", cfg.c_str(), nullptr, 6419, 1));
  info_status st;
  // Filled with a nonzero pattern, so an empty address afterwards proves that INFO_GetStatus
  // writes the block even when it returns 0.
  std::memset(&st, 0x55, sizeof st);
  EXPECT_EQ(0, INFO_GetStatus(&st));
  EXPECT_EQ(0, st.address[0]);
  server.accept = false;
  EXPECT_EQ(0, INFO_Connect(1));
  server.accept = true;
  EXPECT_EQ(1, INFO_Connect(1));
  EXPECT_EQ("127.0.0.1", server.address);   // the primary out of range: the first host
  EXPECT_EQ(7712, server.port);
  EXPECT_EQ(1, INFO_GetStatus(&st));
  EXPECT_STREQ("127.0.0.1", st.address);
  EXPECT_EQ(7712, (int)st.port);
  // A null block is allowed; the return value still tells whether the link is up.
  EXPECT_EQ(1, INFO_GetStatus(nullptr));
  INFO_DisConnect();
  EXPECT_EQ(0, INFO_IsConnect());
  INFO_Uninit();
  EXPECT_EQ(0, INFO_Connect(1));   // ended
  INFO_SetServer(nullptr);
  std::remove(cfg.c_str());
}
