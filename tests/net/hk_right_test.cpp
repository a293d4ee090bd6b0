// The Hong Kong right without a premium user check: the server information's
// byte 59 carries it beside the premium grant, and the login takes the
// letter "H" from it, also alone.
#include <gtest/gtest.h>

#include <vector>

#include "common/globals.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "tests/net/net_fixture.h"

namespace {

TEST(HkRight, TheServerInformationCarriesItBesideThePremiumGrant) {
  CTempDataFolder folder;
  CHqProtocol proto;
  struct Case {
    unsigned char byte59;
    int premium, hk;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
  for (const Case& c : cases) {
    std::vector<unsigned char> b(159 + 30, 0);
    b[59] = c.byte59;
    SetAnswer(b);
    int d = 0;
    char refused = 0;
    ASSERT_EQ(1, proto.ParseServerInfo(&d, &d, &d, &d, &refused));
    EXPECT_EQ(c.premium, g_ServerOptions.premium_granted) << (int)c.byte59;
    EXPECT_EQ(c.hk, g_ServerOptions.hk_right_granted) << (int)c.byte59;
  }
}

TEST(HkRight, TheLoginTakesTheLetterHAlone) {
  struct Case {
    int premium, hk, taken, sh, hkPerm;
  } cases[] = {{0, 0, 0, 0, 0}, {0, 1, 1, 0, 1}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    ParseUserRights("", "");
    g_L2PermSh = g_L2PermSz = 0;
    g_HkL2Perm = 0;
    EXPECT_EQ(c.taken, TakeServerPremiumRights(c.premium, c.hk)) << c.premium << c.hk;
    EXPECT_EQ(c.sh, g_L2PermSh != 0) << c.premium << c.hk;
    EXPECT_EQ(c.hkPerm, g_HkL2Perm) << c.premium << c.hk;
    EXPECT_EQ(c.hkPerm, g_RightH) << c.premium << c.hk;
  }
  ParseUserRights("", "");
  g_L2PermSh = g_L2PermSz = 0;
  g_HkL2Perm = 0;
}

}  // namespace
