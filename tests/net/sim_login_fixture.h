// A logged-in connection to the quote simulator for end-to-end tests: the
// simulator started on port 0 with the fixture's options, the connection
// made through the connect-result path, the login asked and accepted, the
// simulator's market loaded into a test securities table, and online set.
// Requests are asked one at a time and their answers read on the test's
// dispatcher.
#pragma once
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "common/globals.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/net/sim_stock_table.h"
#include "tools/quote-sim/quote_sim.h"

class SimLoginTest : public ::testing::Test {
protected:
  // The constructor of a test sets these before SetUp runs.
  explicit SimLoginTest(short requestKind = 1) : m_requestKind(requestKind) {
    m_options.date = 20260105;
    m_options.clockMinute = 10 * 60 + 30;
    m_options.szCount = m_options.shCount = 60;
  }
  void SetUp() override {
    SetUiDispatcher(&m_ui);
    m_sim = std::make_unique<CQuoteSim>(m_options);
    ASSERT_TRUE(m_sim->Start());
    m_conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = m_conn.get();
    ASSERT_TRUE(ConnectForTest(m_ui, m_wnd, *m_conn, m_sim->Port()));
    int accepted = -1;
    ASSERT_TRUE(Ask(116, [&] { return m_proto.ReqLogin("newjy", ""); }, [&] { accepted = m_proto.IsLoginAccepted(); }));
    ASSERT_EQ(1, accepted);
    ASSERT_TRUE(LoadSimMarket(m_table, m_sim->Market()));
    m_online = g_Online;
    g_Online = 1;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
  }
  void TearDown() override {
    g_HqProtocol = m_savedProto;
    g_Online = m_online;
    if (m_conn) m_conn->Close();
    g_HqConnection = nullptr;
    m_conn.reset();
    if (m_sim) m_sim->Stop();
    g_AnswerWnd = nullptr;
    g_ConnectDlg = nullptr;
    SetUiDispatcher(nullptr);
  }
  // Sends what build() asks with the tag and waits for the answer of that
  // tag, which read() takes in; false when it was refused or never came.
  bool Ask(int tag, const std::function<int()>& build, const std::function<void()>& read) {
    g_ReqId = MakeRequestId(&m_counter, m_requestKind);
    g_ReqTag = (unsigned short)tag;
    bool seen = false;
    m_wnd.onAnswer = [&, tag](const AnswerSeen& a) {
      if (a.tag != tag) return;
      read();
      seen = true;
    };
    if (build() != 1) return false;
    if (GetTagClass((short)tag) == 0) m_conn->WakeSender();
    const bool ok = PumpUntil(m_ui, [&] { return seen; });
    m_wnd.onAnswer = nullptr;
    return ok;
  }

  SimOptions m_options;
  CTempDataFolder m_folder;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  std::unique_ptr<CQuoteSim> m_sim;
  std::unique_ptr<CHqConnection> m_conn;
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  CTestStockTable m_table;
  int m_online = 0;
  short m_requestKind;
  short m_counter = 0;
};
