// The login window against the quote simulator on loopback: the whole
// sequence with stale lists (requests, tags and the .tnf files), with
// current lists (it ends after the status message), with a list that is
// too short, a refused login and a dropped link; and the window itself on
// the offscreen platform: typing, choosing a server, the texts for empty
// fields.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>

#include "platform/gui/dialog.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/globals.h"
#include "controls/resource.h"
#include "data/records.h"
#include "net/host_list.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "platform/core/gbk.h"
#include "platform/core/module.h"
#include "platform/core/msgbox.h"
#include "platform/core/profile.h"
#include "platform/core/secret_store.h"
#include "platform/gui/gui_init.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/login_cache.h"
#include "shell/login_config.h"
#include "shell/login_dlg.h"
#include "shell/comm_settings_dlg.h"
#include "shell/outside_modules.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"
#include "tests/shell/shell_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_market.h"
#include "libs/garth/garth.h"
#include "platform/core/path.h"

namespace {

// The platform's GUI layer and the standard edition's skin library, once a
// binary, on the QApplication of tests/support/app_fixture.cpp.
void EnsureGuiAndSkin() {
  static const bool ready = [] {
    PlatformGuiInit();
    if (const char* bin = std::getenv("KIVW_BIN_DIR")) SetModuleDir(bin);
    g_SkinModule = LoadModule("res_vop.dll");
    return true;
  }();
  (void)ready;
}

struct Seen {
  unsigned short code, tag, reqId;
};

// A simulator that records every request and lets a second one answer it.
class RecordingSim {
public:
  explicit RecordingSim(const SimOptions& o) : m_back(o), m_front(o) {
    for (unsigned short code : {12, 30, 13, 2, 5, 10, 4062, 4059, 1102, 1104, 16, 15, 709, 1721})
      m_front.SetHandler(code, [this](CQuoteSim&, const SimRequest& req, SimReply& reply) {
        {
          std::lock_guard<std::mutex> lock(m_lock);
          m_seen.push_back({req.code, req.tag, req.reqId});
        }
        if (m_override && m_override(req, reply)) return true;
        return m_back.Answer(req, &reply);
      });
  }
  bool Start() { return m_front.Start(); }
  void Stop() { m_front.Stop(); }
  int Port() const { return m_front.Port(); }
  std::vector<Seen> Seen_() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen;
  }
  // Runs before the normal answer; true when it answered (or swallowed) the request.
  std::function<bool(const SimRequest&, SimReply&)> m_override;
  CQuoteSim& Front() { return m_front; }

private:
  CQuoteSim m_back;
  CQuoteSim m_front;
  std::mutex m_lock;
  std::vector<Seen> m_seen;
};

class LoginDlgTest : public LoginSettingsTest {
protected:
  void SetUp() override {
    EnsureGuiAndSkin();
    LoginSettingsTest::SetUp();
    g_Switches.EmbedTabSel = 1;   // quotes only: no trading login
    g_HqHostList = host_list{};
    g_LoggedIn = 0;
    g_Online = 0;
    conn = std::make_unique<CHqConnection>(0);
    g_HqConnection = conn.get();
    protocol = std::make_unique<CHqProtocol>();
    g_HqProtocol = protocol.get();
  }
  void TearDown() override {
    if (g_HqConnection) g_HqConnection->Close();
    g_HqConnection = nullptr;
    g_HqProtocol = nullptr;
    conn.reset();
    protocol.reset();
    if (sim) sim->Stop();
    sim.reset();
    LoginSettingsTest::TearDown();
  }
  void StartSim(int szCount = 300, const std::string& host = "127.0.0.1", const SimOptions* options = nullptr) {
    SimOptions o;
    if (options) o = *options;
    o.date = 20240315;
    o.seed = 7;
    o.szCount = szCount;
    o.shCount = 300;
    o.listChunk = 150;
    // The server's files: none unless a test puts them there.
    served = m_root + "served";
    std::filesystem::create_directories(served);
    if (o.filesDir.empty()) o.filesDir = served;
    sim = std::make_unique<RecordingSim>(o);
    ASSERT_TRUE(sim->Start());
    WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=2\r\nHostName01=" + Utf8ToGbk("模拟一") +
                                 "\r\nIPAddress01=" + host + "\r\nPort01=" + std::to_string(sim->Port()) +
                                 "\r\nHostName02=" + Utf8ToGbk("模拟二") + "\r\nIPAddress02=" + host + "\r\nPort02=" +
                                 std::to_string(sim->Port()) + "\r\n[Other]\r\nLogoTimeOut=5\r\nHintSwitch=0\r\n");
  }
  // Logs in with a fresh window; the number of requests it sent.
  std::size_t LoginAgain(int startup) {
    if (g_HqConnection) g_HqConnection->Close();
    const std::size_t already = sim->Seen_().size();
    CLoginDlg dlg(startup);
    EXPECT_TRUE(dlg.Start());
    LoginToEnd(dlg);
    EXPECT_EQ(dlg.Result(), IDOK) << dlg.GetStatusText();
    return sim->Seen_().size() - already;
  }
  // Presses the login button; LoginToEnd also waits until the window ends.
  void Login(CLoginDlg& dlg) { dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK); }
  void LoginToEnd(CLoginDlg& dlg) {
    Login(dlg);
    (void)QTest::qWaitFor([&] { return dlg.Ended(); }, 20000);
  }
  bool WaitForStatus(CLoginDlg& dlg, const std::string& text) {
    return QTest::qWaitFor([&] { return dlg.GetStatusText() == text; }, 20000);
  }
  std::string Tnf(int market) { return ReadPrivate(market ? "hq_cache/shex.tnf" : "hq_cache/szex.tnf"); }

  std::unique_ptr<CHqConnection> conn;
  std::unique_ptr<CHqProtocol> protocol;
  std::unique_ptr<RecordingSim> sim;
  std::string served;   // the simulator's files folder
};

TEST_F(LoginDlgTest, StaleListsRunTheWholeSequence) {
  StartSim();
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  LoginToEnd(dlg);
  ASSERT_TRUE(dlg.Ended()) << dlg.GetStatusText();
  EXPECT_EQ(dlg.Result(), IDOK);
  EXPECT_EQ(g_LoggedIn, 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  const std::vector<Seen> seen = sim->Seen_();
  // The fixed part of the sequence: code and tag of every request, in order.
  const std::vector<std::pair<int, int>> head = {{30, 123},   {13, 147},   {4059, 153}, {709, 105},
                                                 {2, 149},    {10, 145},   {4062, 111}, {1102, 107},
                                                 {1104, 109}, {1104, 109}, {1102, 108}, {1104, 110},
                                                 {1104, 110}, {709, 105},  {709, 105}};
  ASSERT_GE(seen.size(), head.size());
  for (std::size_t i = 0; i < head.size(); ++i) {
    EXPECT_EQ(seen[i].code, head[i].first) << i;
    EXPECT_EQ(seen[i].tag, head[i].second) << i;
  }
  int finance = 0, capital = 0;
  for (std::size_t i = head.size(); i < seen.size(); ++i) {
    if (seen[i].code == 16 && seen[i].tag == 117) ++finance;
    else if (seen[i].code == 709 && seen[i].tag == 105) ADD_FAILURE() << "file information after the lists' files";
    else if (seen[i].code == 15 && seen[i].tag == 118) ++capital;
    else ADD_FAILURE() << "unexpected request " << seen[i].code << " tag " << seen[i].tag;
    if (seen[i].code == 15) {
      EXPECT_EQ(finance, 6) << "capital changes after the financial data";
    }
  }
  EXPECT_EQ(finance, 6);    // 600 securities, 100 a batch
  EXPECT_EQ(capital, 12);   // 450 securities, 40 a batch
  for (const Seen& s : seen) EXPECT_EQ(s.reqId >> 10, 6);   // the login's owner number

  for (int m = 0; m < 2; ++m) {
    const std::string tnf = Tnf(m);
    ASSERT_EQ(tnf.size(), sizeof(tnf_header) + 300 * sizeof(security_record));
    tnf_header h;
    std::memcpy(&h, tnf.data(), sizeof h);
    EXPECT_STREQ(h.server, "127.0.0.1");
    const int port = h.port, date = h.list_date;
    EXPECT_EQ(port, sim->Port());
    EXPECT_EQ(date, 20240315);
    security_record r;
    std::memcpy(&r, tnf.data() + sizeof h, sizeof r);
    const int market = r.market;
    EXPECT_EQ(market, m);
    EXPECT_EQ(std::strlen(r.code), 6u);
    EXPECT_EQ(ReadPrivate(m ? "hq_cache/sh.tfz" : "hq_cache/sz.tfz").size(), 300u * 5);
  }
  EXPECT_GT(ReadPrivate("hq_cache/gbbq").size(), 4u);
  EXPECT_EQ(ProfileGetString("USER", "UserName", "", g_HomePath + "connect.cfg"), "GUEST");
}

TEST_F(LoginDlgTest, RememberedPasswordStaysInTheSecretStore) {
  StartSim();
  CMemorySecretStore store;
  store.secrets[RememberedPasswordKey()] = "reg-secret";
  SetSecretStore(&store);
  {
    CLoginDlg dlg(1);
    ASSERT_TRUE(dlg.Start());
    LoginToEnd(dlg);
    ASSERT_EQ(dlg.Result(), IDOK);
  }
  EXPECT_EQ(store.secrets[RememberedPasswordKey()], "reg-secret");
  EXPECT_EQ(ProfileGetString("USER", "SavePass", "", g_HomePath + "connect.cfg"), "1");
  for (const char* f : {"connect.cfg", "Z0002/user.ini", "Z0002/usercomm.ini", "Z0002/syscomm.ini"})
    EXPECT_EQ(ReadHome(f).find("reg-secret"), std::string::npos) << f;
  // Without a store that answers nothing is offered or remembered.
  store.available = false;
  g_HqConnection->Close();
  {
    CLoginDlg dlg(1);
    ASSERT_TRUE(dlg.Start());
    LoginToEnd(dlg);
    ASSERT_EQ(dlg.Result(), IDOK);
  }
  EXPECT_EQ(ProfileGetString("USER", "SavePass", "", g_HomePath + "connect.cfg"), "0");
  SetSecretStore(nullptr);
}

TEST_F(LoginDlgTest, CurrentListsEndAfterTheStatusMessage) {
  StartSim();
  {
    CLoginDlg first(1);
    ASSERT_TRUE(first.Start());
    LoginToEnd(first);
    ASSERT_EQ(first.Result(), IDOK);
  }
  g_HqConnection->Close();
  const std::string before = Tnf(0);
  const std::size_t already = sim->Seen_().size();
  CLoginDlg again(0);   // the reconnect form
  ASSERT_TRUE(again.Start());
  LoginToEnd(again);
  ASSERT_EQ(again.Result(), IDOK) << again.GetStatusText();
  const std::vector<Seen> seen = sim->Seen_();
  ASSERT_EQ(seen.size() - already, 7u);   // with the broker file's information
  EXPECT_EQ(seen.back().code, 4062);
  EXPECT_EQ(Tnf(0), before);
}

TEST_F(LoginDlgTest, ALongHostNameKeepsItsListsCurrent) {
  // 42 characters that still name the loopback address.
  const std::string host = "127.0.0." + std::string(33, '0') + "1";
  ASSERT_EQ(42u, host.size());
  StartSim(300, host);
  LoginAgain(1);
  tnf_header h;
  std::memcpy(&h, Tnf(0).data(), sizeof h);
  EXPECT_EQ(host.substr(0, 40), std::string(h.server, sizeof h.server));
  EXPECT_EQ(host.substr(0, 40), g_ConnectedHostAddress);
  const std::string before = Tnf(0);
  ASSERT_EQ(7u, LoginAgain(0));   // ends after the status message
  EXPECT_EQ(sim->Seen_().back().code, 4062);
  EXPECT_EQ(Tnf(0), before);
}

TEST_F(LoginDlgTest, FinancialDataGoIntoTheBaseTableAndTheChangeMaps) {
  StartSim();
  namespace fs = std::filesystem;
  const fs::path table = ResolvePath(g_PrivatePath + "hq_cache\\base.dbf");
  fs::create_directories(table.parent_path());
  // The installation's table holds other figures (another seed) than the server's (seed 7).
  ASSERT_EQ(0, WriteBaseTable(sim->Front().Market(), 8, table.string()));
  const std::size_t first = LoginAgain(1);
  // 000001 (Shenzhen, list position 0, financial number 1) got the server's figures.
  DBFINFO info;
  ASSERT_EQ(0, OpenBase(&info, table.c_str(), DBF_MODE_BINARY));
  int rows = 0;
  bool seen = false;
  for (int at = ReadDbf(&info, 1); at == 0; at = Skip(1, &info), ++rows) {
    std::string code, ltag, dy, zgb, zbnb, jzc;
    ASSERT_TRUE(GetFieldString(&info, "GPDM", &code));
    if (code != "000001") continue;
    seen = true;
    GetFieldString(&info, "LTAG", &ltag);
    GetFieldString(&info, "DY", &dy);
    GetFieldString(&info, "ZGB", &zgb);
    GetFieldString(&info, "ZBNB", &zbnb);
    GetFieldString(&info, "JZC", &jzc);
    const SimFinance f = MakeFinanceTable(sim->Front().Market(), 7).at("0000001");
    char want[32];
    std::snprintf(want, sizeof want, "%.2f", (double)(float)f.tradable);
    EXPECT_EQ(want, ltag.substr(ltag.find_first_not_of(' ')));
    EXPECT_EQ(std::to_string(f.region), dy.substr(dy.find_first_not_of(' ')));
    std::snprintf(want, sizeof want, "%.2f", (double)(float)f.figures[0]);
    EXPECT_EQ(want, zgb.substr(zgb.find_first_not_of(' ')));
    EXPECT_EQ("3", zbnb.substr(zbnb.find_first_not_of(' ')));
    // Money stays in the table's unit (1,000 yuan): the loader scales it once.
    EXPECT_NEAR(f.figures[15], std::atof(jzc.c_str()), std::fabs(f.figures[15]) * 1e-6 + 0.01);
  }
  CloseBase(&info);
  EXPECT_TRUE(seen);
  EXPECT_EQ(600, rows);   // the stocks' rows rewritten, the indexes' appended
  const std::string baseMap = ReadPrivate("hq_cache/base.map"), gbbqMap = ReadPrivate("hq_cache/gbbq.map");
  const SimSecurity* one = sim->Front().Market().Find(0, "000001");
  ASSERT_NE(nullptr, one);
  char line[16];
  std::snprintf(line, sizeof line, "000001%-6d\r\n", one->baseVersion);
  EXPECT_NE(std::string::npos, baseMap.find(line));
  EXPECT_EQ(600u * 14, baseMap.size());
  EXPECT_NE(std::string::npos, gbbqMap.find("\r\n"));
  EXPECT_EQ(13u + 2 + 6 + 12, first);   // the lists, two files, six finance and twelve capital-change batches

  // The lists look stale again (another day's files), their numbers are
  // unchanged: the lists come again, and nothing else is asked for.
  WritePrivate("hq_cache/szex.tnf", "old");
  const std::string tableBefore = ReadPrivate("hq_cache/base.dbf");
  const std::size_t before = sim->Seen_().size();
  LoginAgain(0);
  const std::vector<Seen> seenAgain = sim->Seen_();
  for (std::size_t i = before; i < seenAgain.size(); ++i) {
    EXPECT_NE(16, seenAgain[i].code) << i;
    EXPECT_NE(15, seenAgain[i].code) << i;
  }
  EXPECT_EQ(709, seenAgain.back().code);   // the information file, then the end
  EXPECT_EQ(tableBefore, ReadPrivate("hq_cache/base.dbf"));
  EXPECT_EQ(baseMap, ReadPrivate("hq_cache/base.map"));
}

namespace {
// A name of the request body at off (at most n bytes).
std::string BodyName(const SimRequest& req, std::size_t off, std::size_t n) {
  std::string name;
  for (std::size_t i = 0; i < n && req.U8(off + i); ++i) name.push_back((char)req.U8(off + i));
  return name;
}
std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = (char)((i * 31 + (std::size_t)seed + i / 251) & 0xff);
  return s;
}
}  // namespace

// The server's broker archive, sector file and information archive are
// fetched in whole chunks after the version check and after the lists, and
// put where they belong; a second login with the same files asks only for
// their information.
TEST_F(LoginDlgTest, UpdatedFilesArriveAndUnchangedOnesAreNotFetched) {
  StartSim();
  namespace fs = std::filesystem;
  const fs::path pack = fs::path(m_root) / "pack";
  auto zipOf = [&](const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files) {
    fs::remove_all(pack);
    for (const auto& f : files) WriteFileBytes((pack / f.first).string(), f.second);
    const std::string cmd = "cd '" + pack.string() + "' && zip -q -r '" + served + "/" + archive + "' .";
    ASSERT_EQ(0, std::system(cmd.c_str()));
  };
  zipOf("customcfg_kiv.zip", {{"oem.cfg", "[oem]\r\nname=x\r\n"},
                              {"embwt.cfg", "[embwt]\r\n"},
                              {"jyfx.txt", "plug-in text"},
                              {"Tembrix.exe", "MZ program"},
                              {"logo.jpg", Pattern(40000, 1)}});
  zipOf("zhb.zip", {{"tend_std.cfg", "[tend]\r\n"}, {"l2market.dat", "l2"}, {"f10/notes.txt", "notes"}});
  const std::string block = Pattern(65000, 2);   // three chunks
  WriteFileBytes(served + "/block.dat", block);
  WriteHome("embwt.cfg", "old");

  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  LoginToEnd(dlg);
  ASSERT_EQ(dlg.Result(), IDOK) << dlg.GetStatusText();
  EXPECT_TRUE(dlg.UpdateFailures().empty()) << dlg.UpdateFailures().front();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  std::vector<std::pair<int, int>> order;
  for (const Seen& s : sim->Seen_())
    if (s.code != 16 && s.code != 15) order.push_back({s.code, s.tag});
  const std::vector<std::pair<int, int>> expected = {
      {30, 123},   {13, 147},   {4059, 153}, {709, 105},  {1721, 106}, {2, 149},
      {10, 145},   {4062, 111}, {1102, 107}, {1104, 109}, {1104, 109}, {1102, 108}, {1104, 110},
      {1104, 110}, {709, 105},  {1721, 106}, {1721, 106}, {1721, 106}, {709, 105},  {1721, 106}};
  EXPECT_EQ(expected, order);

  EXPECT_EQ(block, ReadPrivate("hq_cache/block.dat"));
  EXPECT_EQ("[oem]\r\nname=x\r\n", ReadHome("oem.cfg"));
  EXPECT_FALSE(ExistsPrivate("oem.cfg"));
  EXPECT_EQ(Pattern(40000, 1), ReadHome("logo.jpg"));
  EXPECT_EQ("[embwt]\r\n", ReadHome("embwt.cfg"));
  EXPECT_EQ("plug-in text", ReadHome("Quarlin/jyfx.txt"));
  EXPECT_FALSE(ExistsHome("Tembrix.exe"));   // no program is placed
  EXPECT_FALSE(ExistsPrivate("Tembrix.exe"));
  EXPECT_EQ("[tend]\r\n", ReadPrivate("tend_std.cfg"));
  EXPECT_EQ("l2", ReadHome("l2market.dat"));
  EXPECT_EQ("notes", ReadPrivate("hq_cache/f10/notes.txt"));

  // The lists look stale again: every step runs, and no chunk is asked for.
  g_HqConnection->Close();
  WritePrivate("hq_cache/szex.tnf", "old");
  const std::size_t before = sim->Seen_().size();
  LoginAgain(0);
  const std::vector<Seen> again = sim->Seen_();
  int infos = 0;
  for (std::size_t i = before; i < again.size(); ++i) {
    EXPECT_NE(1721, again[i].code) << i;
    if (again[i].code == 709) ++infos;
  }
  EXPECT_EQ(3, infos);
  EXPECT_EQ(block, ReadPrivate("hq_cache/block.dat"));
}

// A chunk cut short, a chunk past the announced size and a wrong digest
// each leave the old file as it was; the login goes on.
TEST_F(LoginDlgTest, BrokenDownloadsKeepTheOldFile) {
  StartSim();
  const std::string block = Pattern(65000, 3);
  WriteFileBytes(served + "/block.dat", block);
  enum { cutShort, overLong, wrongDigest };
  for (int fault : {cutShort, overLong, wrongDigest}) {
    SCOPED_TRACE(fault);
    WritePrivate("hq_cache/block.dat", "old block");
    WritePrivate("hq_cache/szex.tnf", "stale");
    sim->m_override = [fault, block](const SimRequest& req, SimReply& reply) {
      if (req.code == 709 && fault == wrongDigest && BodyName(req, 2, 40) == "block.dat") {
        std::vector<unsigned char> b;
        PutI32(b, (std::int32_t)block.size());
        PutU8(b, 1);
        PutText(b, std::string(32, 'f'), 32);
        reply.Add(b);
        return true;
      }
      if (req.code != 1721 || BodyName(req, 10, 100) != "block.dat") return false;
      const std::size_t at = (std::size_t)req.I32(2);
      std::string piece = block.substr(std::min(at, block.size()), 30000);
      if (fault == cutShort && at >= 30000) piece.resize(std::min<std::size_t>(piece.size(), 100));
      if (fault == overLong && at >= 60000) piece = block.substr(30000, 30000);
      std::vector<unsigned char> b;
      PutI32(b, (std::int32_t)piece.size());
      b.insert(b.end(), piece.begin(), piece.end());
      reply.Add(b);
      return true;
    };
    if (g_HqConnection) g_HqConnection->Close();
    CLoginDlg dlg(1);
    ASSERT_TRUE(dlg.Start());
    LoginToEnd(dlg);
    EXPECT_EQ(dlg.Result(), IDOK) << dlg.GetStatusText();
    EXPECT_EQ("old block", ReadPrivate("hq_cache/block.dat"));
    ASSERT_EQ(1u, dlg.UpdateFailures().size());
    EXPECT_EQ(0u, dlg.UpdateFailures()[0].rfind("block.dat: ", 0)) << dlg.UpdateFailures()[0];
  }
  sim->m_override = nullptr;
}

TEST_F(LoginDlgTest, ARefusingServerGivesItsReasons) {
  SimOptions o;
  o.refuseService = 1;
  StartSim(300, "127.0.0.1", &o);
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  Login(dlg);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 20000));
  EXPECT_EQ("主站拒绝提供服务!可能原因:\n1.您用的版本与服务器不匹配 \n2.服务器端太忙 \n3.网络其它原因,请检查通讯设置.",
            boxes[0]);
  EXPECT_TRUE(WaitForStatus(dlg, "连接失败!"));
  EXPECT_FALSE(dlg.Ended());
}

// An answer of the login that is lost or cannot be read (the server hangs
// up in the middle of it, stalls past the answer time-out, breaks its zlib
// stream, or frames it with a wrong length), also a chunk of an update file:
// the login starts again by itself on the one host and ends logged in, with
// the whole lists and files.
TEST_F(LoginDlgTest, ALostOrUnreadableAnswerIsFetchedAgain) {
  const std::string block = Pattern(65000, 5);
  struct Case {
    const char* what;
    SimFault fault;       // answer 0: none
    bool corruptChunk;    // the first chunk of block.dat as a broken zlib stream
    int logins;           // 2: the login started again; 1: the answer was asked for again
  };
  const Case cases[] = {
      {"login answer cut", SimFault{SimFault::cut, 1, 0}, false, 2},
      {"server information broken", SimFault{SimFault::flipZlib, 2, 0}, false, 2},
      {"list page cut", SimFault{SimFault::cut, 9, 0}, false, 2},
      {"list page broken", SimFault{SimFault::flipZlib, 9, 0}, false, 2},
      {"list count stalled", SimFault{SimFault::stall, 8, 3}, false, 2},
      {"update chunk broken", SimFault{SimFault::cut, 0, 0}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimOptions o;
    if (c.fault.answer > 0) o.faults.push_back(c.fault);
    StartSim(300, "127.0.0.1", &o);
    WriteFileBytes(served + "/block.dat", block);
    WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nIPAddress01=127.0.0.1\r\nPort01=" +
                                 std::to_string(sim->Port()) + "\r\n[Other]\r\nLogoTimeOut=2\r\nHintSwitch=0\r\n");
    WritePrivate("hq_cache/szex.tnf", "cached sz");
    WritePrivate("hq_cache/block.dat", "old block");
    auto chunks = std::make_shared<int>(0);
    sim->m_override = [&c, chunks](const SimRequest& req, SimReply& reply) {
      if (c.corruptChunk && req.code == 1721 && (*chunks)++ == 0) reply.corruptCompressed = true;
      return false;   // answered as usual, only sent broken
    };
    {
      CLoginDlg dlg(1);
      ASSERT_TRUE(dlg.Start());
      LoginToEnd(dlg);
      ASSERT_TRUE(dlg.Ended()) << dlg.GetStatusText();
      EXPECT_EQ(dlg.Result(), IDOK);
      EXPECT_TRUE(dlg.UpdateFailures().empty()) << dlg.UpdateFailures().front();
    }
    EXPECT_EQ(Tnf(0).size(), sizeof(tnf_header) + 300 * sizeof(security_record));
    EXPECT_EQ(Tnf(1).size(), sizeof(tnf_header) + 300 * sizeof(security_record));
    EXPECT_TRUE(block == ReadPrivate("hq_cache/block.dat")) << ReadPrivate("hq_cache/block.dat").size() << " bytes";
    int logins = 0;
    for (const Seen& s : sim->Seen_()) logins += s.code == 30 ? 1 : 0;
    EXPECT_EQ(c.logins, logins);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    sim->m_override = nullptr;
    g_HqConnection->Close();
    sim->Stop();
    boxes.clear();
    g_LoggedIn = 0;
  }
}

// The same faults on every attempt: after starting again twice the login
// gives up, the window is usable and the cached lists stay as they were.
TEST_F(LoginDlgTest, AFaultOnEveryAttemptLeavesTheCachedListsAlone) {
  for (SimFault::Kind kind : {SimFault::cut, SimFault::flipZlib}) {
    SCOPED_TRACE(kind);
    SimOptions o;
    for (int n = 9; n < 200; ++n) o.faults.push_back(SimFault{kind, n, 0});   // from the first list page on
    StartSim(300, "127.0.0.1", &o);
    WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nIPAddress01=127.0.0.1\r\nPort01=" +
                                 std::to_string(sim->Port()) + "\r\n[Other]\r\nLogoTimeOut=1\r\n");
    WritePrivate("hq_cache/szex.tnf", "cached sz");
    WritePrivate("hq_cache/shex.tnf", "cached sh");
    {
      CLoginDlg dlg(1);
      ASSERT_TRUE(dlg.Start());
      Login(dlg);
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            int logins = 0;
            for (const Seen& s : sim->Seen_()) logins += s.code == 30 ? 1 : 0;
            return dlg.Button(IDOK).IsWindowEnabled() && logins == 3;
          },
          30000));
      EXPECT_FALSE(dlg.Ended());
      EXPECT_TRUE(dlg.GetStatusText() == "连接失败!" || dlg.GetStatusText() == "连接超时!") << dlg.GetStatusText();
    }
    EXPECT_EQ("cached sz", ReadPrivate("hq_cache/szex.tnf"));
    EXPECT_EQ("cached sh", ReadPrivate("hq_cache/shex.tnf"));
    g_HqConnection->Close();
    sim->Stop();
    boxes.clear();
  }
}

TEST_F(LoginDlgTest, TooShortListShowsItsErrorAndWritesNothing) {
  StartSim(99);
  WritePrivate("hq_cache/szex.tnf", "cached");
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  Login(dlg);
  ASSERT_TRUE(WaitForStatus(dlg, "深圳INF数据有问题!"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "深圳INF数据有问题!");
  EXPECT_FALSE(dlg.Ended());   // still usable
  EXPECT_TRUE(dlg.Button(IDOK).IsWindowEnabled());
  EXPECT_EQ(ReadPrivate("hq_cache/szex.tnf"), "cached");
  EXPECT_FALSE(ExistsPrivate("hq_cache/shex.tnf"));
  for (const Seen& s : sim->Seen_()) EXPECT_NE(s.code, 1104);
}

TEST_F(LoginDlgTest, ListAnswerWithoutEntriesStopsTheTransfer) {
  StartSim();
  sim->m_override = [](const SimRequest& req, SimReply& reply) {
    if (req.code != 1104 || req.U16(4) == 0) return false;
    reply.Add(std::vector<unsigned char>{0, 0});   // no entries before the count is reached
    return true;
  };
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  Login(dlg);
  ASSERT_TRUE(WaitForStatus(dlg, "深圳INF数据有问题!"));
  EXPECT_FALSE(dlg.Ended());
  EXPECT_FALSE(ExistsPrivate("hq_cache/szex.tnf"));
}

TEST_F(LoginDlgTest, RefusedLoginAndSilentServerLeaveTheWindowUsable) {
  StartSim();
  sim->m_override = [](const SimRequest& req, SimReply& reply) {
    if (req.code != 30) return false;
    std::vector<unsigned char> b(52, 0);
    const std::string msg = Utf8ToGbk("用户不存在");
    std::memcpy(&b[1], msg.data(), msg.size());
    reply.Add(b);
    return true;
  };
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  Login(dlg);
  ASSERT_TRUE(WaitForStatus(dlg, "用户不存在"));
  EXPECT_TRUE(dlg.Button(IDOK).IsWindowEnabled());

  // Now the server goes silent after the server information: the answer
  // time-out brings the window back.
  g_LoginConfig.LogoTimeOut = 1;
  sim->m_override = [](const SimRequest& req, SimReply&) { return req.code == 4059; };
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nIPAddress01=127.0.0.1\r\nPort01=" + std::to_string(sim->Port()) +
                               "\r\n[Other]\r\nLogoTimeOut=1\r\n");
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK);
  ASSERT_TRUE(WaitForStatus(dlg, "连接超时!"));
  EXPECT_FALSE(dlg.Ended());
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Button(IDOK).IsWindowEnabled(); }, 5000));
}

// A peer that takes the connection, reads the first request and hangs up.
class HangUpPeer {
public:
  HangUpPeer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, (sockaddr*)&a, sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, (sockaddr*)&a, &len);
    m_port = ntohs(a.sin_port);
    ::listen(m_listen, 1);
    m_thread = std::thread([this] {
      // Every connection, also those of a login that starts again by itself.
      for (;;) {
        int c = ::accept(m_listen, nullptr, nullptr);
        if (c < 0) return;
        ++m_accepted;
        char buf[256];
        (void)::recv(c, buf, sizeof buf, 0);
        ::close(c);
      }
    });
  }
  ~HangUpPeer() {
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    if (m_thread.joinable()) m_thread.join();
  }
  int Port() const { return m_port; }
  int Accepted() const { return m_accepted.load(); }

private:
  int m_listen = -1;
  int m_port = 0;
  std::atomic<int> m_accepted{0};
  std::thread m_thread;
};

TEST_F(LoginDlgTest, LinkDroppedDuringTheLogin) {
  HangUpPeer peer;
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nIPAddress01=127.0.0.1\r\nPort01=" + std::to_string(peer.Port()) +
                               "\r\n[Other]\r\nLogoTimeOut=5\r\n");
  WritePrivate("hq_cache/szex.tnf", "cached");
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  Login(dlg);
  ASSERT_TRUE(WaitForStatus(dlg, "连接失败!")) << dlg.GetStatusText();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Button(IDOK).IsWindowEnabled(); }, 5000));
  EXPECT_FALSE(dlg.Ended());
  EXPECT_EQ(3, peer.Accepted());   // the first attempt and the two it started by itself
  EXPECT_EQ(ReadPrivate("hq_cache/szex.tnf"), "cached");
}

// Nothing listening at the server's address, or at the proxy's: the login
// says which of the two it could not reach and stays open for another try.
TEST_F(LoginDlgTest, NoServerAtTheAddress) {
  struct unreachable_case {
    const char* usercomm;
    const char* text;
  };
  const unreachable_case cases[] = {
      {"", "不能连接到主站!"},
      {"[PROXY]\r\nHasProxy=1\r\nSockType=1\r\nProxyIP=127.0.0.1\r\nProxyPort=1\r\n", "不能连接到代理服务器!"},
  };
  for (const unreachable_case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=1\r\nIPAddress01=127.0.0.1\r\nPort01=1\r\n[Other]\r\nLogoTimeOut=2\r\n");
    WritePrivate("usercomm.ini", c.usercomm);
    CLoginDlg dlg(1);
    ASSERT_TRUE(dlg.Start());
    Login(dlg);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetStatusText() == c.text; }, 10000)) << dlg.GetStatusText();
    EXPECT_TRUE(dlg.Button(IDOK).IsWindowEnabled());
    EXPECT_FALSE(dlg.Ended());
    dlg.EndDialog(IDCANCEL);
  }
}

// Find the fastest host: the speed test probes both hosts and the one that
// answers becomes the current host; with none answering the login stops.
TEST_F(LoginDlgTest, FindFastestPicksTheHostThatAnswers) {
  StartSim();
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=2\r\nHostName01=A\r\nIPAddress01=127.0.0.1\r\nPort01=1\r\n"
                           "HostName02=B\r\nIPAddress02=127.0.0.1\r\nPort02=" + std::to_string(sim->Port()) +
                           "\r\n[Other]\r\nLogoTimeOut=5\r\nHintSwitch=0\r\n");
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  ASSERT_EQ(0, g_HqHostList.primary);
  g_UserSettings.NLB = 1;
  LoginToEnd(dlg);
  g_UserSettings.NLB = 0;
  EXPECT_EQ(dlg.Result(), IDOK) << dlg.GetStatusText();
  EXPECT_EQ(1, g_HqHostList.primary);
}

TEST_F(LoginDlgTest, FindFastestWithoutAnAnsweringHost) {
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=2\r\nIPAddress01=127.0.0.1\r\nPort01=1\r\n"
                           "IPAddress02=127.0.0.1\r\nPort02=1\r\n[Other]\r\nLogoTimeOut=2\r\n");
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  g_UserSettings.NLB = 1;
  Login(dlg);
  const bool shown = WaitForStatus(dlg, "查找最快的主站失败,请重试,或检查通讯设置!");
  g_UserSettings.NLB = 0;
  EXPECT_TRUE(shown) << dlg.GetStatusText();
  EXPECT_TRUE(dlg.Button(IDOK).IsWindowEnabled());
  EXPECT_FALSE(dlg.Ended());
}

// The VIP connection (top-information items and find-fastest on) probes the
// VIP hosts; when none answers, the fastest ordinary quote host is used.
TEST_F(LoginDlgTest, FindFastestVipHost) {
  StartSim();
  const std::string port = std::to_string(sim->Port());
  WriteHome("connect.cfg", "[HQHOST]\r\nHostNum=2\r\nHostName01=A\r\nIPAddress01=127.0.0.1\r\nPort01=1\r\n"
                           "HostName02=B\r\nIPAddress02=127.0.0.1\r\nPort02=" + port +
                           "\r\n[Other]\r\nLogoTimeOut=5\r\nHintSwitch=0\r\n");
  for (const bool vipAnswers : {true, false}) {
    CLoginDlg dlg(1);
    ASSERT_TRUE(dlg.Start());
    g_VipHostList = host_list{};
    g_VipHostList.count = 2;
    for (int i = 0; i < 2; ++i) {
      std::strcpy(g_VipHostList.address[i], "127.0.0.1");
      g_VipHostList.port[i] = (std::uint16_t)(i == 1 && vipAnswers ? sim->Port() : 1);
    }
    g_HqHostList.primary = 0;
    g_TopInfoItemCount = 1;
    g_UserSettings.NLB = 1;
    LoginToEnd(dlg);
    g_UserSettings.NLB = 0;
    g_TopInfoItemCount = 0;
    EXPECT_EQ(dlg.Result(), IDOK) << vipAnswers << " " << dlg.GetStatusText();
    if (vipAnswers) {
      EXPECT_EQ(1, g_VipHostList.primary);
      EXPECT_EQ(0, g_HqHostList.primary);
    } else {
      EXPECT_EQ(1, g_HqHostList.primary);
    }
    g_VipHostList = host_list{};
    g_HqConnection->Close();
    g_LoggedIn = 0;
    g_Online = 0;
  }
}

// The premium connection probes the premium hosts; none answering ends the
// attempt with the failure text.
class AcceptingComm : public IUserComm {
public:
  void EndSession() override {}
  void SetRights(const char*, int, int) override {}
  int Login(const char*, const char*, const char*, int* code, int*, int*, int) override {
    *code = 1;
    return 1;
  }
  int Poll(int*, int*, int*) override { return 0; }
  int Publish(const char*, const char*, const char*) override { return 0; }
  std::string GetErrorText() override { return {}; }
};

TEST_F(LoginDlgTest, FindFastestPremiumHost) {
  StartSim();
  AcceptingComm comm;
  g_UserComm = &comm;
  g_Level2Options.engine = 1;
  g_ExternAccount.handOver = 1;
  g_ExternAccount.field1 = "l2user";
  g_ExternAccount.field2 = "l2pass";
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  g_L2HostList = host_list{};
  g_L2HostList.count = 2;
  for (int i = 0; i < 2; ++i) {
    std::strcpy(g_L2HostList.address[i], "127.0.0.1");
    g_L2HostList.port[i] = 1;
  }
  g_UserSettings.NLB = 1;
  Login(dlg);
  const bool shown = WaitForStatus(dlg, "查找最快的主站失败,请重试,或检查通讯设置!");
  g_UserSettings.NLB = 0;
  EXPECT_TRUE(shown) << dlg.GetStatusText();
  EXPECT_TRUE(dlg.Button(IDOK).IsWindowEnabled());
  EXPECT_EQ(1, g_PremiumLoginMode);
  dlg.EndDialog(IDCANCEL);
  g_UserComm = nullptr;
  g_Level2Options = level2_options{};
  g_ExternAccount = extern_account{};
  g_L2HostList = host_list{};
  g_PremiumLoginMode = 0;
}

// The communication settings from the login: the choice made there becomes
// the login's current host.
TEST_F(LoginDlgTest, CommunicationSettingsChooseTheHost) {
  StartSim();
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  ASSERT_EQ(0, dlg.HostCombo()->currentIndex());
  CModalDialogHook hook([](CDialog& d) {
    ASSERT_EQ((UINT)CCommSettingsDlg::IDD, d.GetTemplateId());
    EXPECT_TRUE(d.GetDlgItem(CCommSettingsDlg::IDC_TRADE_LIST)->IsWindowVisible());
    static_cast<CComboBox*>(d.GetDlgItem(CCommSettingsDlg::IDC_HQ_LIST))->SetCurSel(1);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  dlg.SendMessage(WM_COMMAND, ID_COMM_SETTINGS_CMD, 0);
  EXPECT_EQ(1, hook.Count());
  EXPECT_EQ("通讯设置,就绪.", dlg.GetStatusText());
  EXPECT_EQ(1, g_HqHostList.primary);
  EXPECT_EQ(1, dlg.HostCombo()->currentIndex());
  EXPECT_EQ(ProfileGetInt("HQHOST", "PrimaryHost", -1, g_HomePath + "connect.cfg"), 1);
  dlg.EndDialog(IDCANCEL);
}

// ---- the window ----

int g_loginCalls = 0;
std::vector<unsigned char> g_lastBlock;
int FakeLogin(int, int, const void* block, std::intptr_t) {
  ++g_loginCalls;
  g_lastBlock.assign((const unsigned char*)block, (const unsigned char*)block + 800);
  return 0;
}
int FakeLoginRet(char* buf, int size) {
  std::snprintf(buf, (std::size_t)size, "%s", "密码错误");
  return 1;
}
int FakeDefinition(const char*, const char*, order_site_definition* d) {
  d->typeCount = 2;
  d->typeCodes[0] = 8;
  d->typeCodes[1] = 9;
  return 1;
}

TEST_F(LoginDlgTest, TypingChoosingAndTheTextsForEmptyFields) {
  StartSim();
  g_Switches.EmbedTabSel = 0;   // quotes and trading
  SetOrderSiteDefinitionReader(&FakeDefinition);
  g_Wendal.TC_Login = &FakeLogin;
  g_Wendal.TC_GetLoginRet = &FakeLoginRet;
  g_loginCalls = 0;
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  ASSERT_EQ(dlg.LoginTypeCombo()->count(), 2);
  EXPECT_EQ(dlg.LoginTypeCombo()->itemText(0).toStdString(), "资金帐号");
  ASSERT_EQ(dlg.HostCombo()->count(), 2);
  EXPECT_EQ(dlg.HostCombo()->itemText(1).toStdString(), "模拟二");
  dlg.HostCombo()->setCurrentIndex(1);
  EXPECT_EQ(g_HqHostList.primary, 1);

  // The verification code is asked for first (no security method offered).
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK);
  ASSERT_TRUE(WaitForStatus(dlg, "请输入右边灰色图片中的4个数字!"));
  QTest::keyClicks(&dlg.ThirdEdit(), "0000");
  if (dlg.VerificationCode() == "0000") QTest::keyClicks(&dlg.ThirdEdit(), "1");
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK);
  ASSERT_TRUE(WaitForStatus(dlg, "验证码不匹配,请重新输入右边4个数字!"));

  dlg.ThirdEdit().SetWindowText(dlg.VerificationCode());
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK);
  ASSERT_TRUE(WaitForStatus(dlg, "请输入帐号信息!"));
  EXPECT_EQ(boxes.back(), "请输入帐号信息!");

  dlg.AccountCombo().Edit().setFocus();
  QTest::keyClicks(&dlg.AccountCombo().Edit(), "12345678");
  EXPECT_EQ(dlg.AccountCombo().Edit().GetWindowText(), "12345678");
  dlg.ThirdEdit().SetWindowText(dlg.VerificationCode());
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK);
  ASSERT_TRUE(WaitForStatus(dlg, "请输入密码信息!"));
  EXPECT_EQ(boxes.back(), "请输入密码信息!");

  QTest::keyClicks(&dlg.PasswordEdit(), "pw9!");
  EXPECT_EQ(dlg.PasswordEdit().GetTextLength(), 4);
  // The password never leaves through window messages.
  char buf[16] = "untouched";
  EXPECT_EQ(::SendMessage(dlg.PasswordEdit().GetSafeHwnd(), WM_GETTEXT, sizeof buf, (LPARAM)buf), 0);
  EXPECT_STREQ(buf, "untouched");
  dlg.ThirdEdit().SetWindowText(dlg.VerificationCode());
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK);
  ASSERT_TRUE(QTest::qWaitFor([&] { return g_loginCalls == 1 && dlg.Button(IDOK).IsWindowEnabled(); }, 10000));
  EXPECT_NE(boxes.back().find("密码错误"), std::string::npos);
  EXPECT_NE(boxes.back().find("独立行情"), std::string::npos);
  // The account block went enciphered, and was wiped here after the call.
  ASSERT_EQ(g_lastBlock.size(), 800u);
  EXPECT_EQ(std::string((const char*)g_lastBlock.data() + 2, 8).find("12345678"), std::string::npos);
  EXPECT_FALSE(dlg.Ended());

  // "独立行情" logs in at once with the quotes-only mode, on the chosen server.
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDC_MODE1);
  (void)QTest::qWaitFor([&] { return dlg.Ended(); }, 20000);
  EXPECT_EQ(dlg.Result(), IDOK) << dlg.GetStatusText();
  EXPECT_EQ(g_loginCalls, 1);
  EXPECT_EQ(ProfileGetInt("HQHOST", "PrimaryHost", -1, g_HomePath + "connect.cfg"), 1);
  g_Wendal.TC_Login = nullptr;
  g_Wendal.TC_GetLoginRet = nullptr;
  SetOrderSiteDefinitionReader(nullptr);
}

TEST_F(LoginDlgTest, ReconnectFormLeavesOnlyTheButtons) {
  StartSim();
  CLoginDlg dlg(0);
  ASSERT_TRUE(dlg.Start());
  EXPECT_TRUE(dlg.Button(IDOK).IsWindowEnabled());
  EXPECT_TRUE(dlg.Button(IDCANCEL).IsWindowEnabled());
  EXPECT_TRUE(dlg.Button(IDC_COMM_SETTINGS).IsWindowEnabled());
  EXPECT_FALSE(dlg.Button(IDC_OFFLINE).IsWindowEnabled());
  EXPECT_FALSE(dlg.Button(IDC_MODE0).IsWindowEnabled());
  EXPECT_FALSE(dlg.PasswordEdit().IsWindowEnabled());
  EXPECT_FALSE(dlg.HostCombo()->isEnabled());
  dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDCANCEL);
  (void)QTest::qWaitFor([&] { return dlg.Ended(); }, 5000);
  EXPECT_EQ(dlg.Result(), IDCANCEL);
}

TEST_F(LoginDlgTest, SkinAndSoftKeyboard) {
  StartSim();
  g_Switches.EmbedTabSel = 0;
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  // The window takes the size of its skin picture.
  ASSERT_NE(g_SkinModule, nullptr);
  EXPECT_GT(dlg.width(), 300);
  // Soft keyboard: characters up to the limit, backspace on an empty field.
  for (int i = 0; i < 40; ++i) dlg.SendMessage(UM_SOFTKEY_CHAR, 'a', 0);
  EXPECT_EQ(dlg.PasswordEdit().GetTextLength(), 30);
  for (int i = 0; i < 35; ++i) dlg.SendMessage(UM_SOFTKEY_CHAR, 8, 0);
  EXPECT_EQ(dlg.PasswordEdit().GetTextLength(), 0);
  EXPECT_EQ(dlg.CheckVerificationCode(dlg.VerificationCode()), 1);
  EXPECT_EQ(dlg.CheckVerificationCode(dlg.VerificationCode().substr(1)), 0);
  EXPECT_EQ(dlg.CheckVerificationCode(dlg.VerificationCode() + "4"), 0);
  dlg.EndDialog(IDCANCEL);
}

TEST_F(LoginDlgTest, VerificationCodeIsStrokedInTheOrderSitesColourMode) {
  StartSim();
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  ASSERT_TRUE(dlg.ThirdEdit().IsWindowVisible());
  RECT third;
  dlg.ThirdEdit().GetWindowRect(&third);
  dlg.ScreenToClient(&third);
  const int x0 = third.right + 5, y0 = third.top - 1;
  const std::uint8_t saved = g_OrderSite.codeColourMode;
  // Mode 2 strokes in pure red, any other mode but 1 in black; nothing but
  // the strokes and the grey ground inside the picture, each digit in its cell.
  for (const auto& [mode, ink] : {std::pair<int, QRgb>{2, qRgb(255, 0, 0)}, std::pair<int, QRgb>{0, qRgb(0, 0, 0)}}) {
    SCOPED_TRACE(mode);
    g_OrderSite.codeColourMode = (std::uint8_t)mode;
    dlg.Invalidate();
    dlg.UpdateWindow();
    const QImage& img = dlg.GetSurfaceImage();
    int inkInCell[4] = {0, 0, 0, 0}, other = 0;
    for (int y = y0; y < y0 + 21; ++y)
      for (int x = x0; x < x0 + 52; ++x) {
        const QRgb px = img.pixel(x, y) & 0xFFFFFF;
        if (px == (ink & 0xFFFFFF)) ++inkInCell[std::min(3, (x - x0) / 13)];
        else if (px != 0xDADADA) ++other;
      }
    EXPECT_EQ(other, 0);
    for (int i = 0; i < 4; ++i) EXPECT_GT(inkInCell[i], 3) << "digit " << i;
  }
  g_OrderSite.codeColourMode = saved;
  dlg.EndDialog(IDCANCEL);
}

TEST_F(LoginDlgTest, HiddenTemplateLabelAndLinksNotifyTheWindow) {
  StartSim();
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  auto* status = dynamic_cast<CColorLabel*>(dlg.GetDlgItem(IDC_STATUS_LABEL));
  auto* reg = dynamic_cast<CHyperLink*>(dlg.GetDlgItem(IDC_REGISTER_LINK));
  auto* speed = dynamic_cast<CHyperLink*>(dlg.GetDlgItem(IDC_SPEED_LINK));
  ASSERT_TRUE(status && reg && speed);
  EXPECT_FALSE(status->IsWindowVisible());
  EXPECT_FALSE(reg->IsWindowVisible());
  EXPECT_FALSE(speed->IsWindowVisible());
  EXPECT_EQ(reg->GetWindowText(), "注册新用户");
  EXPECT_EQ(speed->GetWindowText(), "主站测速");
  // A click asks the window and opens nothing; the speed-test link opens the
  // speed-test dialog (cancelled here: the host stays).
  SetHyperLinkOpener([](const std::string&) {
    ADD_FAILURE() << "a notifying link opened its target";
    return 42;
  });
  UINT shown = 0;
  {
    CModalDialogHook hook([&](CDialog& d) {
      shown = d.GetTemplateId();
      d.EndDialog(IDCANCEL);
    });
    speed->Click();
    reg->Click();
    QCoreApplication::processEvents();
  }
  SetHyperLinkOpener(nullptr);
  EXPECT_EQ(717u, shown);
  EXPECT_FALSE(speed->GetVisited());
  QCoreApplication::processEvents();
  EXPECT_FALSE(dlg.Ended());
  dlg.EndDialog(IDCANCEL);
}

// The window's own ways in: centred on the screen, Enter presses the login
// button from wherever the focus is, and the trading modes are not offered
// (with the reason in the status line) when no trading login can be made.
TEST_F(LoginDlgTest, EnterLogsInFromTheFocusedButton) {
  StartSim();
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(area.contains(dlg.frameGeometry()));
  EXPECT_LE((dlg.frameGeometry().center() - area.center()).manhattanLength(), 4);
  dlg.Button(IDOK).SetFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &dlg.Button(IDOK); }, 2000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  (void)QTest::qWaitFor([&] { return dlg.Ended(); }, 20000);
  EXPECT_TRUE(dlg.Ended());
  EXPECT_EQ(dlg.Result(), IDOK) << dlg.GetStatusText();
}

TEST_F(LoginDlgTest, EnterInThePasswordFieldPressesTheLoginButton) {
  StartSim();
  g_Switches.EmbedTabSel = 0;
  SetOrderSiteDefinitionReader(&FakeDefinition);
  g_Wendal.TC_Login = &FakeLogin;
  g_Wendal.TC_GetLoginRet = &FakeLoginRet;
  g_loginCalls = 0;
  CLoginDlg dlg(1);
  ASSERT_TRUE(dlg.Start());
  EXPECT_TRUE(dlg.Button(IDC_MODE0).IsWindowEnabled());
  dlg.AccountCombo().Edit().SetWindowText("12345678");
  dlg.ThirdEdit().SetWindowText(dlg.VerificationCode());
  dlg.PasswordEdit().SetFocus();
  // A typed password is not asked for again.
  QTest::keyClicks(&dlg.PasswordEdit(), "pw9!");
  EXPECT_NE(dlg.GetStatusText(), "请输入密码信息!");
  dlg.ThirdEdit().SetWindowText(dlg.VerificationCode());
  dlg.PasswordEdit().SetFocus();
  QTest::keyClick(&dlg.PasswordEdit(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return g_loginCalls == 1; }, 10000));
  dlg.EndDialog(IDCANCEL);
  g_Wendal.TC_Login = nullptr;
  g_Wendal.TC_GetLoginRet = nullptr;
  SetOrderSiteDefinitionReader(nullptr);
}

TEST_F(LoginDlgTest, WithoutATradingLoginOnlyTheQuoteModesAreOffered) {
  StartSim();
  struct Case {
    bool module;
    const char* status;
  } cases[] = {{false, "未安装交易模块"}, {true, "没有登录方式"}};
  for (const Case& c : cases) {
    g_Switches.EmbedTabSel = 0;   // the user last chose quotes and trading
    g_Wendal.TC_Login = c.module ? &FakeLogin : nullptr;
    CLoginDlg dlg(1);
    ASSERT_TRUE(dlg.Start());
    EXPECT_EQ(dlg.LoginTypeCombo()->count(), 0);
    EXPECT_EQ(dlg.LoginMode(), 1);
    EXPECT_FALSE(dlg.Button(IDC_MODE0).IsWindowEnabled());
    EXPECT_FALSE(dlg.Button(IDC_MODE2).IsWindowEnabled());
    EXPECT_TRUE(dlg.Button(IDC_MODE1).IsWindowEnabled());
    EXPECT_NE(dlg.GetStatusText().find(c.status), std::string::npos) << dlg.GetStatusText();
    // The quotes-only login goes through; nobody is asked for a login type.
    boxes.clear();
    dlg.PostMessage(UM_SKINBUTTON_CLICKED, 0, IDOK);
    (void)QTest::qWaitFor([&] { return dlg.Ended(); }, 20000);
    EXPECT_EQ(dlg.Result(), IDOK) << dlg.GetStatusText();
    for (const std::string& b : boxes) EXPECT_EQ(b.find("请选择登录方式"), std::string::npos);
    if (g_HqHostList.count > 0 && g_HqConnection) g_HqConnection->Close();
  }
  g_Wendal.TC_Login = nullptr;
}

}  // namespace
