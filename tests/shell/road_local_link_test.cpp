// The road of a second program over the local channel: an order-entry
// program of the same user connects to the terminal's socket in the runtime
// folder, sends "Stock" 7600000 and the terminal shows 600000 and hands the
// program its quotes as 120-byte records; "Query_Account" without a trading
// login is not answered; "CopyData" with a change-code text changes the shown
// security; a malformed frame ends only that connection. A program that asks
// for the whole market's quotes and hangs up at once, while the refresh runs,
// leaves the terminal running and serving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <cstring>

#include "common/local_link.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "shell/local_channel.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadLocalLinkTest : public RoadTest {
protected:
  // The client end, as the other program has it.
  struct Client {
    QLocalSocket socket;
    std::string input;
    std::vector<link_message> got;
    void Send(const link_message& m) {
      const std::string b = EncodeLinkMessage(m);
      socket.write(b.data(), (qint64)b.size());
      socket.flush();
    }
    void Read() {
      const QByteArray in = socket.readAll();
      input.append(in.constData(), (std::size_t)in.size());
      DecodeLinkMessages(&input, &got);
    }
  };
  bool Connect(Client& c) {
    const int before = GetLocalChannel() ? GetLocalChannel()->PeerCount() : 0;
    c.socket.connectToServer(QString::fromStdString(LocalLinkSocketPath(g_HomePath)));
    return WaitFor([&] { return c.socket.state() == QLocalSocket::ConnectedState; }) &&
           WaitFor([&] { return GetLocalChannel() && GetLocalChannel()->PeerCount() > before; });
  }
};

TEST_F(RoadLocalLinkTest, AnOrderProgramAsksForASecurityAndGetsItsQuotes) {
  ASSERT_NE(nullptr, GetLocalChannel()) << "the terminal has no local channel";
  Client c;
  ASSERT_TRUE(Connect(c)) << "the program cannot connect to " << LocalLinkSocketPath(g_HomePath);
  c.Send({"Stock", 7600000, ""});
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "600000"; })) << "Stock 7600000 did not show 600000; shows "
                                                                  << ActiveCode();
  ASSERT_TRUE(WaitFor([&] {
    c.Read();
    for (const link_message& m : c.got)
      if (m.name == "Quote" && m.data.size() == kTradeQuoteRecordSize) return true;
    return false;
  })) << "no quote record came back";
  const link_message* rec = nullptr;
  for (const link_message& m : c.got)
    if (m.name == "Quote") rec = &m;
  EXPECT_STREQ("BRAV600000", rec->data.data() + 108);
  std::int32_t last = 0;
  std::memcpy(&last, rec->data.data(), 4);
  quote_record q{};
  ASSERT_TRUE(g_StockTable->GetQuote(g_StockTable->FindStock("600000", 1), &q));
  EXPECT_NEAR(q.last * 1000.0, last, 1.0);

  // No trading login: the account is not told to anybody.
  c.got.clear();
  c.Send({"Query_Account", 1, ""});
  c.Send({"CopyData", 0, "KIVLINKCommand=ChangeCode;CodeList=000001;"});
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "000001"; })) << "the change-code text did not show 000001: " << ActiveCode();
  c.Read();
  for (const link_message& m : c.got) EXPECT_NE("Return_Account", m.name);

  // A malformed frame ends this connection; the terminal goes on.
  Client other;
  ASSERT_TRUE(Connect(other));
  const int peers = GetLocalChannel()->PeerCount();
  other.socket.write(std::string("\xff\xff\xff\x7f", 4).data(), 4);
  other.socket.flush();
  ASSERT_TRUE(WaitFor([&] { return GetLocalChannel()->PeerCount() == peers - 1; })) << "the bad peer stayed";
  EXPECT_EQ(QLocalSocket::ConnectedState, c.socket.state());
}

// The other program is a real second process: it sends "Kiv_Refresh_AllHQ"
// and closes its end before the terminal has read it. The terminal handles
// the request in the refresh dialog's own loop and sees the hang-up there.
TEST_F(RoadLocalLinkTest, AProgramThatAsksForTheRefreshAndHangsUpAtOnceLeavesTheTerminalRunning) {
  ASSERT_NE(nullptr, GetLocalChannel()) << "the terminal has no local channel";
  const QString sock = QString::fromStdString(LocalLinkSocketPath(g_HomePath));
  const QString script =
      "import socket,struct,sys\n"
      "b=b'Kiv_Refresh_AllHQ\\0'+bytes(8)\n"
      "s=socket.socket(socket.AF_UNIX)\n"
      "s.connect(sys.argv[1])\n"
      "s.sendall(struct.pack('<I',len(b))+b)\n"
      "s.close()\n";
  const int before = GetLocalChannel()->droppedDuringRequest;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    g_LastFullQuoteRefresh = 0;   // the whole market is due
    QProcess program;
    program.start("python3", {"-c", script, sock});
    ASSERT_TRUE(program.waitForStarted(10000)) << "python3 does not start";
    ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; })) << "the program did not end";
    ASSERT_EQ(0, program.exitCode()) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitFor([&] {
      return g_LastFullQuoteRefresh != 0 && GetLocalChannel()->PeerCount() == 0 && !QApplication::activeModalWidget();
    })) << "the refresh did not run and end, or the program's connection stayed";
  }
  EXPECT_GT(GetLocalChannel()->droppedDuringRequest, before) << "the hang-up never came while the refresh ran: the case is not tested";
  // Still serving: a new program asks for a security and sees it shown.
  Client c;
  ASSERT_TRUE(Connect(c));
  c.Send({"Stock", 7600000, ""});
  EXPECT_TRUE(WaitFor([&] { return ActiveCode() == "600000"; })) << "shows " << ActiveCode();
}

}  // namespace
