// The simulator's user server with the user communication library as its
// client: the built-in accounts, a wrong password, an account logged in
// elsewhere (on demand, after its first poll, and by a second login), the
// rights count and levels, published notices, and the account file's reader.
#include "tools/quote-sim/sim_usercomm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "libs/pardew/user_comm.h"

namespace {

// Runs a user server inside the test process on the loopback address and drives it through the
// client module the program itself links. SetUp starts the server first because Connect needs the
// port it reports, and Connect has to come before Login. A test then compares what the client was
// told with what the server counted, such as accepted logins, refusals and open sessions. Being
// logged in elsewhere reaches a client only through its next Poll.
class SimUserCommTest : public ::testing::Test {
protected:
  void SetUp() override {
    sim = std::make_unique<CUserCommSim>(DefaultSimUserAccounts(), 0);
    ASSERT_TRUE(sim->Start());
    ASSERT_GT(sim->Port(), 0);
  }
  void Connect(pardew::CUserCommModule& m) {
    usercomm_host h{"127.0.0.1", sim->Port()};
    m.SetServers(nullptr, &h, 1);
  }
  // The return value says the exchange with the server worked, not that the user was let in. A
  // wrong password still returns 1 and puts 0 in code, so tests check both.
  int Login(pardew::CUserCommModule& m, const char* user, const char* password, int* code) {
    int v2 = 0, v3 = 0;
    return m.Login(user, password, "5.66", code, &v2, &v3, 0);
  }
  // Tries 500 times with 10 ms between, about five seconds at most. The condition is evaluated
  // once more for the result, so it must stay true once it has become true.
  template <class F>
  static bool WaitFor(F cond) {
    for (int i = 0; i < 500 && !cond(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return cond();
  }
  // Members are destroyed in reverse order, so comm goes while the server still exists.
  std::unique_ptr<CUserCommSim> sim;
  pardew::CUserCommModule comm;
};

TEST_F(SimUserCommTest, ThePremiumAccountIsAcceptedWithItsRights) {
  Connect(comm);
  int code = 0;
  ASSERT_EQ(1, Login(comm, "l2own", "l2pass", &code)) << comm.GetErrorText();
  EXPECT_EQ(1, code);
  std::string rights, type;
  comm.GetUserRights(&rights, &type);
  EXPECT_EQ("ACS", rights);
  EXPECT_EQ("L2", type);
  unsigned char level[2];
  comm.GetLevel(level);
  EXPECT_EQ(3, level[0]);
  EXPECT_EQ(1, level[1]);
  EXPECT_EQ(1, comm.GetRightsCount());
  EXPECT_EQ(1, sim->Accepted("l2own"));
  EXPECT_EQ(1, sim->OpenSessions("l2own"));
  // Starting at -1 makes the later 0 proof that Poll wrote the value.
  int a, b, elsewhere = -1;
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(0, elsewhere);
  ASSERT_EQ(1, comm.Publish("l2own", "l2pass", "收盘后系统维护"));
  EXPECT_EQ(sim->Published(), std::vector<std::string>{"收盘后系统维护"});
  comm.EndSession();
  // The server may notice the end of the session after the client's call has returned, so the
  // count is waited for.
  EXPECT_TRUE(WaitFor([&] { return sim->OpenSessions("l2own") == 0; }));
}

TEST_F(SimUserCommTest, WrongPasswordAndUnknownUserAreRefusedAlike) {
  Connect(comm);
  int code = -1;
  ASSERT_EQ(1, Login(comm, "l2own", "nope", &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ("用户名或密码错误!", comm.GetErrorText());
  ASSERT_EQ(1, Login(comm, "nobody", "l2pass", &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ("用户名或密码错误!", comm.GetErrorText());
  EXPECT_EQ(2, sim->Refused());
  EXPECT_EQ(0, sim->OpenSessions("l2own"));
}

TEST_F(SimUserCommTest, LoggedInElsewhere) {
  int a, b, elsewhere = -1, code = 0;
  // On demand.
  Connect(comm);
  ASSERT_EQ(1, Login(comm, "l2own", "l2pass", &code));
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(0, elsewhere);
  sim->MarkElsewhere("l2own");
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(1, elsewhere);
  comm.EndSession();
  // After its first poll, by the account file.
  ASSERT_EQ(1, Login(comm, "l2kick", "kick123", &code));
  ASSERT_EQ(1, code);
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(0, elsewhere);
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(1, elsewhere);
  comm.EndSession();
  // A second terminal logging in with the same account.
  ASSERT_EQ(1, Login(comm, "l2own", "l2pass", &code));
  // A separate module holds its own session. The older session is the one told, while the newer
  // one keeps polling 0.
  pardew::CUserCommModule other;
  Connect(other);
  ASSERT_EQ(1, Login(other, "l2own", "l2pass", &code));
  ASSERT_EQ(1, comm.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(1, elsewhere);
  ASSERT_EQ(1, other.Poll(&a, &b, &elsewhere));
  EXPECT_EQ(0, elsewhere);
}

TEST_F(SimUserCommTest, AnAccountWithoutRightsCount) {
  Connect(comm);
  int code = 0;
  ASSERT_EQ(1, Login(comm, "l2none", "none123", &code));
  EXPECT_EQ(1, code);
  EXPECT_EQ(0, comm.GetRightsCount());
}

TEST(SimUserAccountsTest, TheAccountFile) {
  std::vector<SimUserAccount> v;
  std::string error;
  ASSERT_TRUE(ParseSimUserAccounts("# accounts\r\n\r\nuser=a password=b rights=AB type=SDS level=4,9 count=3 "
                                   "elsewhere=2\r\nuser=c password=d\n",
                                   &v, &error))
      << error;
  ASSERT_EQ(2u, v.size());
  EXPECT_EQ("a", v[0].user);
  EXPECT_EQ("AB", v[0].rights);
  EXPECT_EQ("SDS", v[0].type);
  EXPECT_EQ(4, v[0].level[0]);
  EXPECT_EQ(9, v[0].level[1]);
  EXPECT_EQ(3, v[0].rightsCount);
  EXPECT_EQ(2, v[0].elsewhereAfter);
  EXPECT_EQ(-1, v[1].elsewhereAfter);
  for (const char* bad : {"user=a", "password=b", "user=a password=b level=3", "user=a password=b count=x",
                          "user=a password=b colour=red", "user=a password=b level=300,1"}) {
    // The cases cover a missing password or user, one level instead of two, a count that is no
    // number, an unknown key and a level too big for a byte.
    std::vector<SimUserAccount> w;
    EXPECT_FALSE(ParseSimUserAccounts(bad, &w, &error)) << bad;
  }
}

}  // namespace
