// Shared helpers of the connection tests: a dispatcher on the test thread, a
// window that records connection messages, and a silent peer that takes
// requests and never answers.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/records.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "platform/core/message.h"

class CStockTable;

struct AnswerSeen {
  int index;
  unsigned short tag;
  unsigned short reqId;
  std::vector<unsigned char> body;
};

class CRecorderWnd : public CMsgTarget {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  std::vector<int> connectResults;
  std::vector<AnswerSeen> answers;
  std::vector<int> badAnswers;   // UM_HQ_BAD_ANSWER: the unreadable answers in a row
  std::function<void(const AnswerSeen&)> onAnswer;   // runs inside UM_HQ_ANSWER
};

// Pumps the dispatcher until done() or about 10 seconds passed.
bool PumpUntil(ManualDispatcher& d, const std::function<bool()>& done);

// Connects c to 127.0.0.1:port through the UM_HQ_CONNECT_RESULT path and
// starts its threads; the recorder is g_ConnectDlg and g_AnswerWnd.
bool ConnectForTest(ManualDispatcher& d, CRecorderWnd& wnd, CHqConnection& c, int port);

// Logs in on the connected c as the login dialog does (the simulator answers
// nothing before the login), with a request id of *counter; true when the
// server accepted. The recorder's answer hook is cleared afterwards.
bool LogInForTest(ManualDispatcher& d, CRecorderWnd& wnd, CHqConnection& c, CHqProtocol& proto, short* counter);

// A listening socket that accepts one connection and reads what it gets.
class CSilentPeer {
public:
  CSilentPeer();
  ~CSilentPeer();
  int Port() const { return m_port; }
  // Accepts the connection (once) and returns the bytes that arrived within
  // waitMs, without waiting for more.
  std::vector<unsigned char> Take(int waitMs = 200);

private:
  int m_listen = -1;
  int m_conn = -1;
  int m_port = 0;
};

// A test whose quote connection (g_HqConnection) is connected to a silent
// peer, with its threads running; the connection is closed after the test.
class PeerConnectionTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  ManualDispatcher m_ui;
  CRecorderWnd m_wnd;
  CSilentPeer m_peer;
  std::unique_ptr<CHqConnection> m_conn;
};

// Makes body the newest answer of the quote connection.
void SetAnswer(const std::vector<unsigned char>& body);
// Appends v as a packed number.
void Packed(std::vector<unsigned char>& b, double v);

// A temporary folder that is g_HomePath and g_PrivatePath (with hq_cache)
// while the object lives.
class CTempDataFolder {
public:
  CTempDataFolder();
  ~CTempDataFolder();
  const std::filesystem::path& Path() const { return m_dir; }

private:
  std::filesystem::path m_dir;
};

// g_StockTable loaded from list files that SaveSecurityListFile wrote into
// g_PrivatePath; reset to null (and the table deleted) with the object.
class CTestStockTable {
public:
  CTestStockTable();
  ~CTestStockTable();
  // False when a file could not be written or the table refused them.
  bool Load(const std::vector<security_record>& sz, const std::vector<security_record>& sh,
            const tnf_header& head = tnf_header{});
  CStockTable* operator->() const { return m_table.get(); }
  CStockTable& operator*() const { return *m_table; }
  // A home security as a list entry would give it.
  static security_record Stock(const char* code, int decimals, float prevClose);

private:
  std::unique_ptr<CStockTable> m_table;
};

// The request builders' bytes, read by a peer that never answers: default
// server options, request id 0x1801 and a tag that sends at once (at most five
// requests a test: more at once are refused at five outstanding).
class RequestBuilderTest : public PeerConnectionTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // The bodies that arrived, each without its 10-byte header.
  std::vector<std::vector<unsigned char>> Bodies();

  CTempDataFolder m_folder;
  CHqProtocol m_proto;
};
