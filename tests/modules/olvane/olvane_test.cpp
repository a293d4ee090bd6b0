// The fast order-book feed: bound only from the program folder, and the
// books it fetches from the simulator's feed, posted as notices and handed
// over by the acknowledge calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "modules/olvane/olvane_api.h"
#include "shell/outside_modules.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::atomic<int> g_posts{0};
std::atomic<void*> g_lastWindow{nullptr};
int CountPost(void* window, unsigned message) {
  if (message == UM_FEED_DATA) ++g_posts;
  g_lastWindow = window;
  return 1;
}

bool WaitUntil(const std::function<bool()>& cond, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

class OlvaneTest : public ::testing::Test {
protected:
  void TearDown() override {
    UnloadOlvaneModule();
    g_Olvane = olvane_module();
    SetModuleDir("");
  }
};

TEST_F(OlvaneTest, BindsOnlyFromTheProgramFolder) {
  // The current directory holds the module, the program folder does not: nothing loads.
  const std::filesystem::path cwd = std::filesystem::current_path();
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("kv_olvane_empty_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  std::filesystem::current_path(Env("KIVW_BIN_DIR"));
  SetModuleDir(empty.string());
  EXPECT_EQ(LoadOlvaneModule(), 0);
  EXPECT_EQ(g_Olvane.handle, nullptr);
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(empty);
  // The program folder's: all six entry points and the notice registration.
  SetModuleDir(Env("KIVW_BIN_DIR"));
  ASSERT_EQ(LoadOlvaneModule(), 1);
  EXPECT_NE(g_Olvane.FClient_RegisterCallBack, nullptr);
}

TEST_F(OlvaneTest, TheFeedPostsNoticesAndHandsOverTheBook) {
  SimOptions o;
  o.clockMinute = 10 * 60;
  CQuoteSim sim(o);
  ASSERT_TRUE(sim.Start());
  SetModuleDir(Env("KIVW_BIN_DIR"));
  ASSERT_EQ(LoadOlvaneModule(), 1);
  reinterpret_cast<PFN_FClient_RegisterCallBack>(g_Olvane.FClient_RegisterCallBack)(CountPost);
  feed_host_record host{};
  host.port = (std::uint32_t)sim.Port();
  std::strcpy(host.address, "127.0.0.1");
  proxy_record proxy{};
  int window = 0;
  ASSERT_EQ(reinterpret_cast<PFN_FClient_Start>(g_Olvane.FClient_Start)(host, proxy, &window, UM_FEED_DATA), 1);
  level10_book book{};
  // Nothing subscribed: nothing to hand over.
  EXPECT_EQ(reinterpret_cast<PFN_FClient_10_DataACK>(g_Olvane.FClient_10_DataACK)(1, "600000", &book), 0);
  g_posts = 0;
  reinterpret_cast<PFN_FClient_SubScribleHQ>(g_Olvane.FClient_SubScribleHQ)(1, "600000", 0, "user", 1, 0);
  ASSERT_TRUE(WaitUntil([] { return g_posts > 0; }, 20000)) << "no notice from the feed";
  EXPECT_EQ(g_lastWindow.load(), &window);
  ASSERT_EQ(reinterpret_cast<PFN_FClient_10_DataACK>(g_Olvane.FClient_10_DataACK)(1, "600000", &book), 1);
  // Another security than the subscribed one: nothing.
  level10_book other{};
  EXPECT_EQ(reinterpret_cast<PFN_FClient_10_DataACK>(g_Olvane.FClient_10_DataACK)(1, "600009", &other), 0);
  // The book of the simulated day at its clock.
  const SimSecurity q = sim.Day().QuoteAtClock(*sim.Market().Find(1, "600000"));
  EXPECT_NEAR(book.last, q.last, 0.001);
  EXPECT_GT(book.volume, 0u);
  EXPECT_GT(book.askPrice[9], book.askPrice[0]);
  EXPECT_LT(book.bidPrice[9], book.bidPrice[0]);
  EXPECT_GT(book.askPrice[0], book.bidPrice[0]);
  // The five-level form's copy.
  level5_book five{};
  ASSERT_EQ(reinterpret_cast<PFN_FClient_DataACK>(g_Olvane.FClient_DataACK)(1, "600000", &five), 1);
  EXPECT_FLOAT_EQ(five.askPrice[4], book.askPrice[4]);
  EXPECT_EQ(five.bidVolume[0], book.bidVolume[0]);
  // The end stops the reader before the library goes: nothing is posted afterwards.
  EXPECT_EQ(UnloadOlvaneModule(), 1);
  EXPECT_EQ(g_Olvane.handle, nullptr);
  sim.Stop();
}

TEST_F(OlvaneTest, AnUnreachableServerIsReportedAndNothingIsPosted) {
  SetModuleDir(Env("KIVW_BIN_DIR"));
  ASSERT_EQ(LoadOlvaneModule(), 1);
  reinterpret_cast<PFN_FClient_RegisterCallBack>(g_Olvane.FClient_RegisterCallBack)(CountPost);
  feed_host_record host{};
  host.port = 1;
  std::strcpy(host.address, "127.0.0.1");
  proxy_record proxy{};
  int window = 0;
  g_posts = 0;
  reinterpret_cast<PFN_FClient_Start>(g_Olvane.FClient_Start)(host, proxy, &window, UM_FEED_DATA);
  reinterpret_cast<PFN_FClient_SubScribleHQ>(g_Olvane.FClient_SubScribleHQ)(1, "600000", 0, "", 1, 0);
  char text[200] = {};
  ASSERT_TRUE(WaitUntil([&] {
    return reinterpret_cast<PFN_FClient_GetLastErr>(g_Olvane.FClient_GetLastErr)(text, sizeof text) > 0;
  }, 10000));
  EXPECT_NE(std::string(text).find("not reachable"), std::string::npos) << text;
  EXPECT_EQ(g_posts.load(), 0);
}

}  // namespace
