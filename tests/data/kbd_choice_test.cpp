// ExecuteKbdChoice for each kind of choice with a recording host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/grid_tabs.h"
#include "data/kbd_choice.h"
#include "data/kbd_commands.h"
#include "data/stock_table.h"
#include "tests/support/sample_market.h"

namespace {

// Writes down each call that ExecuteKbdChoice makes on its host as a short text, so a test can
// compare calls, arguments and order with a list of strings. The fixture installs this host before
// a test and removes it afterwards, while a sample market supplies the securities that choices are
// looked up in. One table then runs through the kinds of choice, including texts that lead
// nowhere.
struct RecordingHost : IKbdChoiceHost {
  std::vector<std::string> calls;
  void ShowSecurity(const security_record* s) override {
    calls.push_back("security " + std::to_string(s->market) + " " + s->code);
  }
  void ShowChartCandidate(int c) override { calls.push_back("chart " + std::to_string(c)); }
  int SendViewCommand(int kind, int command) override {
    calls.push_back("command " + std::to_string(kind) + "/" + std::to_string(command));
    // A value no other path yields, so the result column shows that the host's answer is passed
    // back.
    return 7;
  }
  void ShowSector(int id) override { calls.push_back("sector " + std::to_string(id)); }
  void SetMainChartType(int type, int solid) override {
    calls.push_back("style " + std::to_string(type) + " " + std::to_string(solid));
  }
  void FrameCommand(int command) override { calls.push_back("frame " + std::to_string(command)); }
  void SelectFund(const char* code) override { calls.push_back(std::string("fund ") + code); }
};

class KbdChoice : public ::testing::Test {
protected:
  void SetUp() override { SetKbdChoiceHost(&host); }
  void TearDown() override {
    // The global pointer refers to a member of this fixture and must be cleared before the fixture
    // is destroyed.
    SetKbdChoiceHost(nullptr);
    g_PadPages.clear();
  }
  RecordingHost host;
  kvtest::SampleMarket market{0, true};
};

TEST_F(KbdChoice, EveryKind) {
  pad_page page;
  std::strcpy(page.entry.key, ".042");
  // Reached through the key ".042", this command must arrive as "0/2000", whereas ".501", which is
  // no custom page, arrives as "2/501".
  page.entry.command = 2000;
  g_PadPages.push_back(page);
  struct Case {
    int kind;
    const char* text;
    std::vector<std::string> calls;
    int result;
  };
  // For securities the market number precedes the code: one digit for kind 0, two for kind 51 (20
  // + 31). Kind 5 makes two calls, the style first and then the chart.
  const Case cases[] = {
      {0, "1600000", {"security 1 600000"}, 0},
      {0, "0000568", {"security 0 000568"}, 0},
      {0, "1999998", {}, 0},                                  // gone: nothing
      {20 + 31, "3100700", {"security 31 00700"}, 0},         // extended market: as a security
      {20 + 31, "31NOPE", {}, 0},
      {2, ".501", {"command 2/501"}, 7},
      {2, "61", {"command 1/61"}, 7},
      {2, ".042", {"command 0/2000"}, 7},                     // a custom page
      {2, ".999", {}, 0},
      {4, "OX", {"chart 32003"}, 0},
      {4, "NONE", {}, 0},
      {3, "-2", {"sector -2"}, 0},
      {3, "405", {"sector 405"}, 0},
      {5, "KR", {"style 0 1", "chart 29801"}, 0},
      {5, "MTOW", {"style 4 0", "chart 29805"}, 0},
      {6, "31", {"frame 9331"}, 0},
      {8, "2", {"frame 3052"}, 0},
      {7, "510050", {"fund 510050"}, 0},
      {1, "NOSUCH", {}, 0},                                   // an indicator the engine does not know
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
    // The host is shared by all cases, so calls left from the previous one would spoil the
    // comparison.
    host.calls.clear();
    EXPECT_EQ(ExecuteKbdChoice(c.kind, c.text), c.result);
    EXPECT_EQ(host.calls, c.calls);
  }
  // Without a host, the choice that returned 7 above must return 0.
  SetKbdChoiceHost(nullptr);
  EXPECT_EQ(ExecuteKbdChoice(2, ".501"), 0);
}

}  // namespace
