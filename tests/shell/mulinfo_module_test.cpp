// The multi-information module's host side: a link of a server text opens
// only as an http or https address and only after the user said yes; off
// line nothing is asked of the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/state/shell_state.h"
#include "platform/core/msgbox.h"
#include "shell/link_opener.h"
#include "shell/mulinfo_module.h"

namespace {

class MulinfoModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_OpenWebAddress = [this](const std::string& a) {
      opened.push_back(a);
      return true;
    };
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      asked.push_back(text);
      return answer;
    });
  }
  void TearDown() override {
    g_OpenWebAddress = nullptr;
    SetMessageBoxBackend(nullptr);
  }
  std::vector<std::string> opened, asked;
  int answer = IDYES;
};

TEST_F(MulinfoModuleTest, ALinkOpensOnlyAsAWebAddressAfterTheUserSaidYes) {
  struct link_case {
    const char* url;
    int answer;
    bool asks;
    bool opens;
  };
  const link_case cases[] = {
      {"http://www.example.com/info/1/2.html", IDYES, true, true},
      {"https://www.example.com/a", IDNO, true, false},
      {"file:///etc/passwd", IDYES, false, false},
      {"javascript:alert(1)", IDYES, false, false},
      {"http://treeid/open", IDYES, true, false},   // a link command is never the server's to run
      {"http://user:secret@www.example.com/", IDYES, false, false},
  };
  for (const link_case& c : cases) {
    opened.clear();
    asked.clear();
    answer = c.answer;
    const int r = CMulinfoModule::OpenLinkAsked(nullptr, c.url);
    EXPECT_EQ(!asked.empty(), c.asks) << c.url;
    EXPECT_EQ(!opened.empty(), c.opens) << c.url;
    EXPECT_EQ(r, c.opens ? 1 : 0) << c.url;
    if (c.asks && !asked.empty()) {
      EXPECT_NE(asked[0].find("是否打开"), std::string::npos);
    }
  }
  EXPECT_EQ(CMulinfoModule::OpenLinkAsked(nullptr, nullptr), 0);
}

TEST_F(MulinfoModuleTest, OffLineNoRequestLeaves) {
  const int saved = g_Online;
  g_Online = 0;
  unit_create_info info{};
  CMulinfoModule m(&info);
  EXPECT_EQ(CMulinfoModule::Request(&m, MI_REQ_TITLES, "600000", 0, 0, 0), 0);
  g_Online = 1;
  EXPECT_EQ(CMulinfoModule::Request(&m, 99, "600000", 0, 0, 0), 0);            // no such request
  EXPECT_EQ(CMulinfoModule::Request(&m, MI_REQ_TEXT_PART, "", 70000, 0, 0), 0);  // a category beyond 16 bits
  EXPECT_EQ(CMulinfoModule::Request(&m, MI_REQ_TITLES, "60", 0, 0, 0), 0);       // not a code
  g_Online = saved;
}

}  // namespace
