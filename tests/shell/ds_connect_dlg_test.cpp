// The extended-market connect flow against the simulator's second server:
// one host (no probe, no retry question), a code table of exactly 1,000
// records, tables already current, a refused login, time-outs, a late answer
// of another request id, the Hong Kong data files, and quotes of an extended
// security read into the securities table once the markets are online.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/file_download.h"
#include "grid/hqgrid_unit.h"
#include "pages/page_services.h"
#include "pages/unit.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "net/ds_market_tables.h"
#include "net/host_list.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/session_thread.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/message.h"
#include "platform/core/msgbox.h"
#include "shell/ds_connect_dlg.h"
#include "shell/frame_protocol.h"
#include "shell/main_frame.h"
#include "shell/user_settings.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/mem_dc.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_day.h"
#include "tools/quote-sim/sim_ds.h"
#include "units/fxt/fxt_unit.h"
#include "units/panels/hq_unit.h"

namespace {

bool Pump(ManualDispatcher& d, const std::function<bool()>& done, int seconds = 15) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    d.PumpFor(20);
  }
  return true;
}

// Answers of connection 1 once no dialog is open.
struct AnswerWnd : CMsgTarget {
  std::function<void()> onAnswer;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == UM_HQ_ANSWER && wParam == 1 && onAnswer) onAnswer();
    return 0;
  }
};

class DsConnectFlowTest : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    std::filesystem::create_directories(m_private + "hq_cache");
    SetUiDispatcher(&m_ui);
    SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
    g_DsEnabled = 1;
    g_DsOnline = 0;
    g_RightH = 0;
    g_UserSettings.NLB = 1;   // find the fastest: still no probe with one host
    g_HasHkMarket = 0;
    g_GuiMarketCount = 0;
    g_SessionAccount.user = "demo";
    g_SessionAccount.password = "pw";
    m_conn = std::make_unique<CHqConnection>(1);
    g_DsConnection = m_conn.get();
    g_HqProtocol = &m_proto;
    g_DsHostList = host_list{};
    g_AnswerWnd = m_frame.GetSafeHwnd();   // the main frame's place: answers are announced
  }
  void TearDown() override {
    m_flow.reset();
    m_conn->Close();
    g_DsConnection = nullptr;
    g_HqProtocol = nullptr;
    m_conn.reset();
    if (m_sim) m_sim->Stop();
    g_DsConnectDlg = nullptr;
    g_ConnectDlg = nullptr;
    g_AnswerWnd = nullptr;
    g_StockTable = nullptr;
    m_table.reset();
    g_DsEnabled = 0;
    g_HasHkMarket = 0;
    g_DsMarketCount = 0;
    g_GuiMarketCount = 0;
    g_DsHostList = host_list{};
    g_UserSettings.NLB = 0;
    g_SessionAccount = session_account{};
    SetMessageBoxBackend(nullptr);
    SetUiDispatcher(nullptr);
    ShellFolderTest::TearDown();
  }
  void StartSim(SimOptions o) {
    o.serves = 'D';
    o.seed = 7;
    o.date = 20260105;
    o.clockMinute = 10 * 60 + 30;
    m_options = o;
    m_sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(m_sim->Start());
    AddHost(m_sim->Port());
  }
  void AddHost(int port) {
    const int i = g_DsHostList.count++;
    std::snprintf(g_DsHostList.name[i], 50, "sim%d", i);
    std::strcpy(g_DsHostList.address[i], "127.0.0.1");
    g_DsHostList.port[i] = (std::uint16_t)port;
  }
  void MakeFlow() {
    DsConnectView v;
    v.status = [this](const std::string& t) { m_statuses.push_back(t); };
    v.enableOk = [this](bool on) { m_okEnabled = on; };
    v.askRetry = [this](const std::string& t) {
      m_questions.push_back(t);
      return (int)IDCANCEL;
    };
    v.warn = [this](const std::string& t) { m_warnings.push_back(t); };
    m_flow = std::make_unique<CDsConnectFlow>(v);
    m_flow->SetTimeoutSeconds(30);
    m_flow->Open();
    g_DsConnectDlg = m_flow->GetSafeHwnd();
    g_ConnectDlg = m_flow->GetSafeHwnd();
  }
  // Runs one connect to its end (or until the flow waits).
  bool Run(const std::function<bool()>& until = nullptr) {
    MakeFlow();
    m_flow->Connect();
    return Pump(m_ui, [&] { return m_flow->Ended() || (until && until()); });
  }
  bool Saw(const std::string& status) const {
    for (const std::string& s : m_statuses)
      if (s == status) return true;
    return false;
  }

  ManualDispatcher m_ui;
  AnswerWnd m_frame;
  CHqProtocol m_proto;
  std::unique_ptr<CHqConnection> m_conn;
  std::unique_ptr<CQuoteSim> m_sim;
  SimOptions m_options;
  std::unique_ptr<CDsConnectFlow> m_flow;
  std::unique_ptr<CStockTable> m_table;
  std::vector<std::string> m_statuses, m_questions, m_warnings;
  bool m_okEnabled = true;
};

TEST_F(DsConnectFlowTest, OneHostAndExactlyAThousandCodes) {
  SimOptions o;
  o.dsCodeCount = 1000;
  StartSim(o);
  ASSERT_TRUE(Run());
  EXPECT_EQ(m_flow->Result(), IDOK);
  EXPECT_EQ(m_flow->Caption(), "连接扩展行情主站");
  EXPECT_FALSE(Saw("正在检测服务器..."));   // one host: no probe
  EXPECT_TRUE(Saw("正在连接服务器,请稍等..."));
  EXPECT_TRUE(Saw("请求扩展行情服务..."));
  EXPECT_TRUE(Saw("请求商品信息..."));
  EXPECT_TRUE(Saw("请求商品信息 50%"));
  EXPECT_EQ(m_sim->RequestCount(9300), 1);
  EXPECT_EQ(m_sim->RequestCount(9205), 3);   // 500, 500, then 0
  EXPECT_EQ(m_sim->RequestCount(9203), 1);
  EXPECT_EQ(m_sim->RequestCount(9304), 0);   // no Hong Kong market: no data file looked at
  const std::string codes = ReadPrivate("hq_cache/ds_code.dat");
  ASSERT_EQ(codes.size(), 31u + 1000u * 64u);
  EXPECT_EQ(std::string(codes.data(), 5), "SIMDS");
  EXPECT_EQ(ReadPrivate("hq_cache/ds_time.dat").size(), 5u * 26u);
  EXPECT_EQ(ReadPrivate("hq_cache/ds_mrk.dat").size(), 5u * 64u);
  EXPECT_EQ(FindDsMarket(5), -1);   // the old market below 12 is dropped
  EXPECT_GE(FindDsMarket(31), 0);

  // Connected again to the same server: the tables are current and only the market list comes.
  m_conn->Close();
  m_statuses.clear();
  ASSERT_TRUE(Run());
  EXPECT_EQ(m_flow->Result(), IDOK);
  EXPECT_EQ(m_sim->RequestCount(9204), 2);
  EXPECT_EQ(m_sim->RequestCount(9205), 3);
  EXPECT_EQ(m_sim->RequestCount(9203), 1);
}

TEST_F(DsConnectFlowTest, QuotesOfAnExtendedSecurityOnceOnline) {
  StartSim(SimOptions{});
  ASSERT_TRUE(Run());
  ASSERT_EQ(m_flow->Result(), IDOK);
  g_DsConnectDlg = nullptr;
  g_ConnectDlg = nullptr;
  WriteSecurityLists(m_private);
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  ASSERT_EQ(m_table->Load(0), 1);
  EXPECT_EQ(m_table->DsCount(), 119);   // the old market's one security is left out
  security_record* tx = m_table->FindDsStock(31, "00700");
  ASSERT_NE(tx, nullptr);
  EXPECT_EQ(m_table->FindDsStock(5, "OLD01"), nullptr);
  AnswerWnd& wnd = m_frame;
  int got = -1;
  ds_key10 keys[4];
  wnd.onAnswer = [&] { got = m_proto.ParseDsQuotes(keys, 4); };
  short counter = 0;
  g_ReqId = MakeRequestId(&counter, 0);
  g_ReqTag = 44;
  const ds_key10 items[2] = {{31, "00700"}, {27, "HSI"}};
  ASSERT_EQ(m_proto.ReqDsQuotes(items, 2), 1);
  ASSERT_TRUE(Pump(m_ui, [&] { return got >= 0; }));
  EXPECT_EQ(got, 2);
  quote_record q;
  ds_quote_record ext;
  ASSERT_EQ(m_table->GetDsQuote(tx, &q, &ext), 1);
  const SimDsTables tables(7, 120);
  const SimDsSecurity* sim = tables.Find(31, "00700");
  ASSERT_NE(sim, nullptr);
  EXPECT_FLOAT_EQ((float)q.prev_close, (float)sim->sec.prevClose);
  EXPECT_GT((float)q.last, 0.f);
  EXPECT_FLOAT_EQ((float)ext.year_high, (float)(sim->sec.prevClose * 1.4));   // the long entry's extended part
  quote_record hsi;
  ASSERT_EQ(m_table->GetDsQuote(m_table->FindDsStock(27, "HSI"), &hsi), 1);
  EXPECT_GT((float)hsi.last, 1000.f);
}

TEST_F(DsConnectFlowTest, RefusedLoginShowsTheServersText) {
  SimOptions o;
  o.dsRefuseLogin = 1;
  StartSim(o);
  ASSERT_TRUE(Run([&] { return Saw(DsLoginRefusedText("扩展行情用户未授权")); }));
  EXPECT_NE(DsLoginRefusedText("扩展行情用户未授权").find("重新登录"), std::string::npos);   // what to do
  EXPECT_FALSE(m_flow->Ended());
  EXPECT_TRUE(m_okEnabled);
  EXPECT_FALSE(m_conn->IsConnected());
  EXPECT_EQ(m_conn->GetSessionCipher(), nullptr);
  EXPECT_EQ(m_sim->RequestCount(9200), 0);
}

// Without a premium session (the plain quote login of every demo and guest)
// the extended login goes with the quote login's own user, which the server
// accepts; an empty name would be refused as bad login data.
TEST_F(DsConnectFlowTest, PlainQuoteLoginLogsInWithTheQuoteUser) {
  g_SessionAccount = session_account{};
  std::string user, password = "x";
  QuoteLoginAccount(&user, &password);
  EXPECT_EQ(user, "newjy");
  EXPECT_TRUE(password.empty());
  StartSim(SimOptions{});
  ASSERT_TRUE(Run());
  EXPECT_EQ(m_flow->Result(), IDOK);
  EXPECT_FALSE(Saw(DsLoginRefusedText("登录数据错误")));
  EXPECT_TRUE(m_conn->IsConnected());
}

TEST_F(DsConnectFlowTest, LoginTimeoutWithOneHostAsksNothingAndLateAnswersChangeNothing) {
  SimOptions o;
  o.faults.push_back(SimFault{SimFault::stall, 1, 5});   // the login answer comes late
  StartSim(o);
  ASSERT_TRUE(Run([&] { return m_sim->RequestCount(9300) == 1; }));
  // An answer under another request id (an abandoned attempt's) changes nothing.
  std::memset(g_DsAnswerBuf, 0, 200);
  g_DsAnswerBuf[0] = 1;
  g_DsAnswerHeader = hq_answer_header{};
  g_DsAnswerHeader.req_id = 0x7777;
  g_DsAnswerHeader.tag = CDsConnectFlow::kTagLogin;
  g_DsAnswerHeader.unpacked_len = 183;
  SendMessage(m_flow->GetSafeHwnd(), UM_HQ_ANSWER, 1, 0);
  EXPECT_EQ(m_flow->Status(), "请求扩展行情服务...");
  EXPECT_EQ(m_sim->RequestCount(9200), 0);
  m_ui.FireTimers();   // timer 513
  EXPECT_EQ(m_flow->Status(), "连接超时!");
  EXPECT_TRUE(m_questions.empty());   // one host: no retry question
  EXPECT_FALSE(m_flow->Ended());
  EXPECT_TRUE(m_okEnabled);
}

TEST_F(DsConnectFlowTest, TimeoutWithTwoHostsAsksToProbeAgain) {
  SimOptions o;
  o.faults.push_back(SimFault{SimFault::stall, 1, 5});
  StartSim(o);
  AddHost(m_sim->Port());
  g_UserSettings.NLB = 0;
  ASSERT_TRUE(Run([&] { return m_sim->RequestCount(9300) == 1; }));
  EXPECT_FALSE(Saw("正在检测服务器..."));   // the first connect does not probe
  m_ui.FireTimers();
  ASSERT_EQ(m_questions.size(), 1u);
  EXPECT_EQ(m_questions[0], "连接超时,重新检测新的可用主站吗?");
  EXPECT_EQ(m_flow->Retrying(), 0);   // answered Cancel
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(DsConnectFlowTest, HongKongFilesUpdatedBySizeAndDigest) {
  const std::string served = m_root + "served";
  const std::string fin(60000, 'f'), warrant(1234, 'w'), link(500, 'l');
  WriteBytes(served + "/kivbase/hkcwdata.dat", fin);
  WriteBytes(served + "/kivbase/hkwarrant.dat", warrant);
  WriteBytes(served + "/cfg/linktable.txt", link);
  WritePrivate("hq_cache/hkwarrant.dat", std::string(1234, 'x'));   // the size, not the digest
  WritePrivate("hq_cache/linktable.txt", link);                      // current
  g_HasHkMarket = 1;
  SimOptions o;
  o.filesDir = served;
  StartSim(o);
  ASSERT_TRUE(Run());
  EXPECT_EQ(m_flow->Result(), IDOK);
  EXPECT_EQ(m_sim->RequestCount(9304), 3);
  // 60,000 bytes in two whole chunks and the empty one that ends the file, the warrants in one.
  EXPECT_EQ(m_sim->RequestCount(9305), 4);
  EXPECT_EQ(ReadPrivate("hq_cache/hkcwdata.dat"), fin);
  EXPECT_EQ(ReadPrivate("hq_cache/hkwarrant.dat"), warrant);
  EXPECT_EQ(ReadPrivate("hq_cache/linktable.txt"), link);
  EXPECT_TRUE(Saw("更新港股财务数据..."));
  EXPECT_TRUE(Saw("更新港股财务数据 50%"));
  EXPECT_TRUE(m_warnings.empty());
}

TEST_F(DsConnectFlowTest, AFileThatCannotBeWrittenWarnsAndTheRestGoesOn) {
  std::filesystem::create_directories(m_private + "hq_cache/hkwarrant.dat/blocked");   // a folder in its place
  g_HasHkMarket = 1;
  StartSim(SimOptions{});   // synthetic files
  ASSERT_TRUE(Run());
  EXPECT_EQ(m_flow->Result(), IDOK);
  ASSERT_EQ(m_warnings.size(), 1u);
  EXPECT_EQ(m_warnings[0], "写盘错误!");
  EXPECT_EQ(ReadPrivate("hq_cache/hkcwdata.dat").size(), 60000u);
  EXPECT_EQ(ReadPrivate("hq_cache/linktable.txt").size(), 500u);
}

TEST_F(DsConnectFlowTest, NothingWhileOffOrOnline) {
  StartSim(SimOptions{});
  MakeFlow();
  g_DsEnabled = 0;
  m_flow->Connect();
  g_DsEnabled = 1;
  g_DsOnline = 1;
  m_flow->Connect();
  g_DsOnline = 0;
  EXPECT_EQ(m_conn->IsConnected(), 0);
  EXPECT_EQ(m_flow->Status(), "欢迎使用扩展行情系统.");
  m_flow->Cancel();
  EXPECT_TRUE(m_flow->Ended());
  EXPECT_EQ(m_flow->Result(), IDCANCEL);
}

// The demo's path end to end: the connect flow against the second server,
// the extended markets online, then an extended market's page in the quote
// grid and one of its securities in the quote panel, each asking the
// extended-market server through the frame's protocol entries.
TEST_F(DsConnectFlowTest, ExtendedQuotesInTheGridAndThePanel) {
  StartSim(SimOptions{});
  ASSERT_TRUE(Run());
  ASSERT_EQ(m_flow->Result(), IDOK);
  g_DsConnectDlg = nullptr;
  g_ConnectDlg = nullptr;
  g_DsOnline = 1;   // as ConnectDsMarket marks it
  const int online = g_Online;
  g_Online = 1;
  WriteSecurityLists(m_private);
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  ASSERT_EQ(m_table->Load(0), 1);
  ResetFrameProtocol();
  page_services& ps = PageServices();
  const page_services savedServices = ps;
  ps.reqDsQuotes = [](const unsigned char* items, int n) {
    return g_FrameProtocol.ReqDsQuotes(reinterpret_cast<const ds_key10*>(items), n);
  };
  ps.parseDsQuotes = [](unsigned char* items, int max) {
    return g_FrameProtocol.ParseDsQuotes(reinterpret_cast<ds_key10*>(items), max);
  };
  const SimDsTables tables(7, 120);

  // The grid: the Hong Kong board's visible rows.
  CHqgridUnit grid(nullptr);
  grid.m_HostActive = 0;
  const int hk = FindDsMarket(31);
  ASSERT_GE(hk, 0);
  grid.SwitchList(-1, 50 + hk, 0, 0, 0);
  grid.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 10 * 22 + 60));
  ASSERT_GT(grid.rowCount, 10);
  short counter = 0;
  g_ReqId = MakeRequestId(&counter, 1);
  const unsigned short id = g_ReqId;
  bool answered = false;
  m_frame.onAnswer = [&] {
    if (g_DsAnswerHeader.tag == 11) answered = grid.OnHqAnswer(id, 1) == 1;
  };
  grid.RequestPage(0);
  EXPECT_GT(grid.m_LastDsRequestCount, 0);
  EXPECT_LE(grid.m_LastDsRequestCount, grid.rowCount);
  ASSERT_TRUE(Pump(m_ui, [&] { return answered; }));
  security_record* first = m_table->GetStockByIndex(grid.rows[0]);
  ASSERT_NE(first, nullptr);
  quote_record q{};
  ASSERT_EQ(m_table->GetDsQuote(first, &q), 1);
  const SimDsSecurity* simFirst = tables.Find(31, first->code);
  ASSERT_NE(simFirst, nullptr);
  EXPECT_FLOAT_EQ((float)q.prev_close, (float)simFirst->sec.prevClose);
  EXPECT_GT((float)q.last, 0.f);

  // Sorted by change (column 14), descending: the server sorts the market
  // and its page fills the visible rows in its order.
  const auto changeColumn = std::find(grid.m_Columns.begin(), grid.m_Columns.end(), 14);
  ASSERT_NE(changeColumn, grid.m_Columns.end());
  grid.m_SortIndex = (int)(changeColumn - grid.m_Columns.begin());
  grid.m_SortDesc = 1;
  const int sortedPages = m_sim->RequestCount(9216);
  answered = false;
  grid.RequestPage(0);
  ASSERT_TRUE(Pump(m_ui, [&] { return answered; }));
  EXPECT_EQ(m_sim->RequestCount(9216), sortedPages + 1);
  auto change = [&](int row) {
    security_record* s = m_table->GetStockByIndex(grid.rows[row]);
    quote_record r{};
    if (!s || m_table->GetDsQuote(s, &r) != 1 || r.prev_close <= 0) return -1e9;
    return ((double)r.last - (double)r.prev_close) / (double)r.prev_close;
  };
  const int visible = std::min(grid.rowCount, 8);
  for (int i = 1; i < visible; ++i) EXPECT_GE(change(i - 1), change(i)) << i;
  EXPECT_GT(change(0), -1e9);
  grid.m_SortIndex = 0;

  // The panel: 00700, asked for by the unit, drawn with the server's price.
  security_record* tx = m_table->FindDsStock(31, "00700");
  ASSERT_NE(tx, nullptr);
  unit_create_info info;
  CHqUnit panel(&info, 0);
  panel.ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, 420));
  panel.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(tx), 0);
  answered = false;
  m_frame.onAnswer = [&] {
    panel.ProcessMsg(UM_HQ_ANSWER, 2, 0);
    answered = true;
  };
  const int sent = panel.requestsSent;
  const int singles = m_sim->RequestCount(9210), lists = m_sim->RequestCount(9211);
  panel.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(panel.requestsSent, sent + 1);
  // A unit's request waits in the send queue for the frame's 100 ms wake-up.
  ASSERT_TRUE(Pump(m_ui, [&] {
    m_conn->WakeSender();
    return answered;
  }));
  // The panel asks for its one quote (9210), not for a list.
  EXPECT_EQ(m_sim->RequestCount(9210), singles + 1);
  EXPECT_EQ(m_sim->RequestCount(9211), lists);
  const SimDsSecurity* simTx = tables.Find(31, "00700");
  EXPECT_FLOAT_EQ((float)panel.quote.prev_close, (float)simTx->sec.prevClose);
  ASSERT_GT((float)panel.quote.last, 0.f);
  panel.recordTexts = 1;
  kvtest::MemDC mem(240, 420, RGB(0, 0, 0));
  {
    CUnitPaintScope scope(&mem.dc);
    panel.ProcessMsg(WM_PAINT, 0, 0);
  }
  // Title drawn, and the rows it drew carry the server's latest price and best ask.
  bool title = false;
  for (const hq_drawn_text& d : panel.drawn) title = title || d.text == "00700 ";
  EXPECT_TRUE(title);
  item_row rows[41];
  int lay = 0, step = 0, line = 0;
  const int n = panel.BuildDsRows(rows, 41, &lay, &step, &line);
  bool last = false, ask = false;
  for (int i = 0; i < n; ++i) {
    last = last || rows[i].fvalue == panel.quote.last;
    ask = ask || (std::strcmp(rows[i].label, "卖①") == 0 && rows[i].fvalue == panel.quote.ask_price[0]);
  }
  EXPECT_TRUE(last);
  EXPECT_TRUE(ask);
  EXPECT_GT((float)panel.quote.ask_price[0], 0.f);
  EXPECT_FLOAT_EQ((float)panel.dsQuote.year_high, (float)(simTx->sec.prevClose * 1.4));
  m_frame.onAnswer = nullptr;
  ps = savedServices;
  g_Online = online;
  g_DsOnline = 0;
}

// A multi-chart cell of an extended security asks the second server for its
// one quote (9210, not the list request) before its bars, and the answer is
// read into the security's record.
TEST_F(DsConnectFlowTest, AMultiChartCellAsksForItsOneQuote) {
  StartSim(SimOptions{});
  ASSERT_TRUE(Run());
  ASSERT_EQ(m_flow->Result(), IDOK);
  g_DsConnectDlg = nullptr;
  g_ConnectDlg = nullptr;
  g_DsOnline = 1;
  const int online = g_Online;
  g_Online = 1;
  WriteSecurityLists(m_private);
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  ASSERT_EQ(m_table->Load(0), 1);
  ResetFrameProtocol();
  security_record* tx = m_table->FindDsStock(31, "00700");
  ASSERT_NE(tx, nullptr);
  unit_create_info info;
  info.unitType = FXT_UNIT;
  info.unitIndex = 2;
  info.style = kFxtMultiStyle;
  CFxtUnit cell(&info);
  cell.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)m_table->StockNumberOf(tx), 0);
  cell.ProcessMsg(WM_SIZE, 0, MAKELPARAM(400, 300));
  bool quoted = false;
  m_frame.onAnswer = [&] {
    short slot = 0, sub = 0;
    SplitUnitTag((short)g_DsAnswerHeader.tag, &slot, &sub);
    if (slot != 2) return;
    cell.ProcessMsg(UM_HQ_ANSWER, (WPARAM)sub, 0);
    if (sub == 105) quoted = true;
  };
  const int singles = m_sim->RequestCount(9210), lists = m_sim->RequestCount(9211);
  cell.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  ASSERT_TRUE(Pump(m_ui, [&] {
    m_conn->WakeSender();
    return quoted;
  }));
  EXPECT_EQ(m_sim->RequestCount(9210), singles + 1);
  EXPECT_EQ(m_sim->RequestCount(9211), lists);
  quote_record q{};
  ASSERT_EQ(m_table->GetDsQuote(tx, &q), 1);
  const SimDsTables tables(7, 120);
  const SimDsSecurity* simTx = tables.Find(31, "00700");
  ASSERT_NE(simTx, nullptr);
  EXPECT_FLOAT_EQ((float)q.prev_close, (float)simTx->sec.prevClose);
  m_frame.onAnswer = nullptr;
  g_Online = online;
  g_DsOnline = 0;
}

// The charts' requests for an extended security go to the extended-market
// server and their answers are read from its connection: today's trend, day
// bars, ticks, the prices traded and a past day's trend.
TEST_F(DsConnectFlowTest, ChartSeriesOfAnExtendedSecurity) {
  StartSim(SimOptions{});
  ASSERT_TRUE(Run());
  ASSERT_EQ(m_flow->Result(), IDOK);
  g_DsConnectDlg = nullptr;
  g_ConnectDlg = nullptr;
  WriteSecurityLists(m_private);
  m_table = std::make_unique<CStockTable>();
  g_StockTable = m_table.get();
  ASSERT_EQ(m_table->Load(0), 1);
  security_record* tx = m_table->FindDsStock(31, "00700");
  ASSERT_NE(tx, nullptr);
  const int online = g_Online;
  g_Online = 1;
  short counter = 0;
  auto ask = [&](const std::function<int()>& build, int sentResult, const std::function<void()>& read) {
    g_ReqId = MakeRequestId(&counter, 0);
    g_ReqTag = 44;
    bool seen = false;
    m_frame.onAnswer = [&] {
      read();
      seen = true;
    };
    const bool sent = build() == sentResult;
    const bool ok = sent && Pump(m_ui, [&] { return seen; });
    m_frame.onAnswer = nullptr;
    return ok;
  };
  std::vector<trend_point> points(400);
  short c = 5;
  int n = -1;
  ASSERT_TRUE(ask([&] { return m_proto.ReqTrend(tx, 0, &c, nullptr, nullptr); }, 1,
                  [&] { n = m_proto.ParseTrend(tx, points.data(), nullptr, (int)points.size()); }));
  EXPECT_EQ(c, -1);
  EXPECT_EQ(n, 60);   // 09:30-10:29 at the clock of 10:30
  EXPECT_EQ((int)points[0].minute, 570);
  EXPECT_GT((float)points[59].price, 0.f);
  EXPECT_EQ(m_sim->RequestCount(9213), 1);

  std::vector<bar_record> bars(60);
  ASSERT_TRUE(ask([&] { return m_proto.ReqBars(tx, 0, 50, 4, 1, nullptr); }, 0,
                  [&] { n = m_proto.ParseBars(tx, bars.data(), 4, 0, 50); }));
  ASSERT_EQ(n, 50);
  for (int i = 1; i < n; ++i) EXPECT_LT((int)bars[(size_t)i - 1].date, (int)bars[(size_t)i].date);
  EXPECT_EQ((int)bars[49].date, 20260105);
  EXPECT_EQ(m_sim->RequestCount(9215), 1);

  std::vector<tick_record> ticks(20);
  ASSERT_TRUE(ask([&] { return m_proto.ReqTicks(tx, 0, 20, 0); }, 1,
                  [&] { n = m_proto.ParseTicks(tx, ticks.data(), 20, 1); }));
  EXPECT_EQ(n, 20);
  EXPECT_GT((int)ticks[19].price, 0);

  std::vector<price_level> levels(100);
  ASSERT_TRUE(ask([&] { return m_proto.ReqPriceVolume(tx); }, 1,
                  [&] { n = m_proto.ParsePriceVolume(tx, levels.data(), 100); }));
  EXPECT_GT(n, 0);

  const int past = SimPastDates(20260105, 1)[0];
  int value = -1;
  ASSERT_TRUE(ask([&] { return m_proto.ReqHistoryTrend(tx, past); }, 1,
                  [&] { n = m_proto.ParseHistoryTrend(tx, points.data(), &value, past, (int)points.size()); }));
  EXPECT_EQ(n, 330);   // a Hong Kong day: 09:30-12:00 and 13:00-16:00
  EXPECT_EQ((int)points[149].minute, 719);
  EXPECT_EQ((int)points[150].minute, 780);
  EXPECT_EQ((int)points[329].minute, 959);
  EXPECT_EQ(m_sim->RequestCount(9223), 1);
  g_Online = online;
}

TEST_F(DsConnectFlowTest, SeveralHostsAreProbedFirstAndTheFastestIsKept) {
  StartSim(SimOptions{});
  AddHost(1);   // nothing listens there
  g_DsHostList.primary = 1;
  g_UserSettings.NLB = 1;   // find the fastest
  WriteHome("connect.cfg", "[DSHOST]\r\nPrimaryHost=1\r\n");
  ASSERT_TRUE(Run());
  EXPECT_TRUE(Saw("正在检测服务器..."));
  EXPECT_EQ(m_flow->Result(), IDOK);
  EXPECT_EQ(g_DsHostList.primary, 0);   // the host that answered the probe
  EXPECT_GE(m_sim->RequestCount(9301), 1);
  EXPECT_NE(ReadHome("connect.cfg").find("PrimaryHost=0"), std::string::npos);
}

}  // namespace
