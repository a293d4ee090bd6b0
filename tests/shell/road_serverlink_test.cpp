// The road of the server's link at login: a server that asks the terminal to
// show a web address gets it offered once the main window is up ("主站推荐访问
// 以下网址,是否打开?" and the address); nothing opens in the browser before
// the user's 是, and 否 opens nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/msgbox.h"
#include "shell/link_opener.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

constexpr const char* kLink = "http://news.example.com/today?from=server";

class RoadServerLinkTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.serverLink = kLink; }
  bool StartMessageExpected(const std::string& text) const override {
    return text.find("主站推荐访问以下网址") != std::string::npos;
  }
  // The user's answer to the offer.
  virtual int Answer() const = 0;
  void SetUp() override {
    g_OpenWebAddress = [this](const std::string& a) {
      opened.push_back(a);
      return true;
    };
    boxAnswers.push_back(Answer());
    RoadTest::SetUp();
  }
  void TearDown() override {
    RoadTest::TearDown();
    g_OpenWebAddress = nullptr;
  }
  // The offers shown so far, at the start and after it.
  std::vector<std::string> Offers() const {
    std::vector<std::string> all;
    for (const auto* list : {&startMessages, &boxes})
      for (const std::string& b : *list)
        if (StartMessageExpected(b)) all.push_back(b);
    return all;
  }
  std::vector<std::string> opened;
};

class RoadServerLinkNoTest : public RoadServerLinkTest {
  int Answer() const override { return IDNO; }
};
class RoadServerLinkYesTest : public RoadServerLinkTest {
  int Answer() const override { return IDYES; }
};

TEST_F(RoadServerLinkNoTest, TheLinkIsOfferedAndNotOpenedWhenTheUserSaysNo) {
  ASSERT_TRUE(WaitFor([&] { return !Offers().empty(); })) << "the server's link was never offered";
  const std::vector<std::string> offers = Offers();
  ASSERT_EQ(1u, offers.size());
  EXPECT_NE(std::string::npos, offers[0].find(kLink)) << offers[0];
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(opened.empty()) << "opened " << opened[0];
}

TEST_F(RoadServerLinkYesTest, TheLinkOpensOnceWhenTheUserSaysYes) {
  ASSERT_TRUE(WaitFor([&] { return !opened.empty(); })) << "the accepted link did not open";
  EXPECT_EQ(1u, Offers().size());
  EXPECT_TRUE(Idle());
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(kLink, opened[0]);
}

}  // namespace
