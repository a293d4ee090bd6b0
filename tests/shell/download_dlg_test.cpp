// The after-hours download against the quote simulator: the day's quotes,
// day bars and F10 texts of chosen securities arrive through the frame's
// owner routing, one request at a time, until "下载完毕."; a cancel stops
// it; the local-data questions.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/globals.h"
#include "common/trading_time.h"
#include "frame_test_util.h"
#include "login_stand_in.h"
#include "common/code_rules.h"
#include "data/history.h"
#include "data/pkday_store.h"
#include "data/trend_cache.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/path.h"
#include "shell/download_dlg.h"
#include "shell/update_data_dlg.h"
#include "tools/quote-sim/sim_market.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

using namespace kvframe;

class DownloadDlgTest : public FrameEnvTest {
protected:
  void SetUp() override {
    FrameEnvTest::SetUp();
    g_FrameConfig.netErrorReLogin = 0;
    SimOptions o;
    o.seed = 11;
    o.szCount = 40;
    o.shCount = 40;
    served = m_root + "served";
    std::filesystem::create_directories(served + "/xml");
    o.filesDir = served;
    sim = std::make_unique<CQuoteSim>(o);
    ASSERT_TRUE(sim->Start());
    WriteSimMarket(sim->Market(), false);
    g_StockTable = new CStockTable();
    ASSERT_EQ(1, g_StockTable->Load(0));
    g_HqConnection = new CHqConnection(0);
    g_HqConnection->SetTimeouts(2000, 2000);
    g_HqProtocol = new CHqProtocol();
    ASSERT_TRUE(login.Run(ui, sim->Port()));
    frame = std::make_unique<CMainFrame>();
    frame->onDestroyed = [] {};
    ASSERT_TRUE(frame->LoadFrame(false));
  }
  void TearDown() override {
    g_PkDayStore = nullptr;
    g_ListNotCurrent = 0;
    g_EtfFeature = 0;
    g_ServerOptions = server_options();
    g_TodayBarsDownloaded = 0;
    g_ServerL2Granted = 0;
    g_L2PermSz = g_L2PermSh = 0;
    frame.reset();
    if (g_HqConnection) g_HqConnection->Close();
    ui.Pump();
    delete g_HqConnection;
    g_HqConnection = nullptr;
    delete g_HqProtocol;
    g_HqProtocol = nullptr;
    delete g_StockTable;
    g_StockTable = nullptr;
    if (sim) sim->Stop();
    FrameEnvTest::TearDown();
  }
  int Number(int market, const char* code) {
    return g_StockTable->StockNumberOf(g_StockTable->FindStock(code, market));
  }
  std::string F10Text(int market, const char* code) {
    std::string bytes;
    ReadWholeFile(CDownloadDlg::F10FilePath(market, code), &bytes);
    return bytes;
  }

  // Runs the data update dialog of kind on the names until it closes itself.
  void RunUpdate(CUpdateDataDlg& dlg, int kind, const std::string& remote, const std::string& local) {
    dlg.m_kind = kind;
    dlg.m_remote = remote;
    dlg.m_local = local;
    ASSERT_TRUE(dlg.CreateModeless(frame.get()));
    ASSERT_TRUE(PumpUntil(ui, [&] { return dlg.Finished(); })) << dlg.StatusText();
  }

  std::unique_ptr<CQuoteSim> sim;
  std::unique_ptr<CMainFrame> frame;
  LoginStandIn login;
  std::string served;
};

TEST_F(DownloadDlgTest, DayBarsAndF10TextsArrive) {
  const SimSecurity& first = sim->Market().List(0).front();
  const int a = Number(0, first.code.c_str());
  ASSERT_GE(a, 0);
  const int b = Number(1, sim->Market().List(1).back().code.c_str());
  ASSERT_GE(b, 0);
  CDownloadDlg dlg(frame.get());
  dlg.m_bDayLines = 1;
  dlg.m_bF10 = 1;
  dlg.m_bAllStocks = 0;
  dlg.m_dayTo = TodayDate();
  dlg.m_dayFrom = dlg.m_dayTo - 10000;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.SetList(0, {a, b});
  dlg.SetList(3, {a});
  dlg.OnOK();
  ASSERT_TRUE(dlg.Running()) << dlg.StatusText();
  EXPECT_EQ(1, g_Downloading);
  ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
  EXPECT_EQ("下载完毕.", dlg.StatusText());
  EXPECT_EQ(0, g_Downloading);
  // The simulator's F10 text of a security: 9,000 characters in parts of 2,048.
  EXPECT_EQ(9000u, F10Text(0, first.code.c_str()).size());
  EXPECT_FALSE(FileExists(CDownloadDlg::F10FilePath(0, first.code.c_str()) + ".part"));
  // Day files of both securities.
  int dayFiles = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ResolvePath(g_HomePath)))
    if (e.path().extension() == ".day" && e.file_size() >= 32) ++dayFiles;
  EXPECT_EQ(dayFiles, 2);
}

// With premium rights the day download also brings each exchange's day
// statistics over the range, 30 calendar days per chunk, into the statistics
// store; the trend step keeps today's minutes in the trend cache.
TEST_F(DownloadDlgTest, DayStatisticsAndTodaysTrendArrive) {
  g_ServerL2Granted = 1;
  g_L2PermSz = 'A';
  g_L2PermSh = 'C';
  CPkDayStore store;
  g_PkDayStore = &store;
  ASSERT_EQ(1, store.Open());
  const SimSecurity& sz = sim->Market().List(0).front();
  const SimSecurity& sh = sim->Market().List(1).back();
  const int a = Number(0, sz.code.c_str()), b = Number(1, sh.code.c_str());
  CDownloadDlg dlg(frame.get());
  dlg.m_bDayLines = 1;
  dlg.m_bTrend = 1;
  dlg.m_bAllStocks = 0;
  dlg.m_dayFrom = 20260105;   // a Monday; 37 calendar days, 27 of them weekdays
  dlg.m_dayTo = 20260210;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.SetList(0, {a, b});
  dlg.SetList(2, {a, b});
  ASSERT_EQ(1, CreateTodayCaches(g_StockTable->LoadedCount(0), g_StockTable->LoadedCount(1)));   // as the login does
  dlg.OnOK();
  ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
  EXPECT_EQ("下载完毕.", dlg.StatusText());
  EXPECT_EQ(2 * 37, sim->RequestCount(4043));   // every calendar day of both exchanges
  std::vector<pkday_record> recs(64);
  ASSERT_EQ(27, store.ReadStock(recs.data(), 0, sz.code.c_str(), 64));
  EXPECT_EQ(20260105, recs[0].date);
  EXPECT_EQ(20260210, recs[26].date);
  EXPECT_EQ(27, store.ReadStock(nullptr, 1, sh.code.c_str(), 0));
  // Today's minutes of both securities are in the trend cache.
  EXPECT_EQ(2, sim->RequestCount(1309) + sim->RequestCount(1326));
  std::vector<unsigned char> block(8192);
  EXPECT_EQ(1, ReadTrendCache(g_StockTable->GetStockByIndex(a), block.data(), 0, nullptr));
  EXPECT_EQ(1, ReadTrendCache(g_StockTable->GetStockByIndex(b), block.data(), 0, nullptr));
  g_PkDayStore = nullptr;
}

// A statistics day whose parts never add up to its announced total is asked
// again a few times, then the download fails; an answer for the other
// exchange is not taken. Nothing is merged either way.
TEST_F(DownloadDlgTest, DayStatisticsThatDoNotAddUpFail) {
  g_ServerL2Granted = 1;
  g_L2PermSz = 'A';
  g_L2PermSh = 0;
  CPkDayStore store;
  g_PkDayStore = &store;
  ASSERT_EQ(1, store.Open());
  const SimSecurity& sz = sim->Market().List(0).front();
  for (int otherMarket = 0; otherMarket < 2; ++otherMarket) {
    sim->SetHandler(4043, [otherMarket](CQuoteSim&, const SimRequest& req, SimReply& r) {
      std::vector<unsigned char> b;
      PutU16(b, otherMarket ? 1 : req.U16(2));
      PutI32(b, 5000);   // announced total
      PutI32(b, 96);     // but one short part
      b.resize(b.size() + 96, 0);
      r.Add(b);
      return true;
    });
    const int before = sim->RequestCount(4043);
    CDownloadDlg dlg(frame.get());
    dlg.m_bDayLines = 1;
    dlg.m_bAllStocks = 0;
    dlg.m_dayFrom = 20260105;
    dlg.m_dayTo = 20260106;
    ASSERT_TRUE(dlg.CreateModeless(frame.get()));
    dlg.SetList(0, {Number(0, sz.code.c_str())});
    dlg.OnOK();
    ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
    EXPECT_EQ("下载失败.", dlg.StatusText());
    EXPECT_EQ(otherMarket ? 1 : 4, sim->RequestCount(4043) - before);
    EXPECT_EQ(0, store.ReadStock(nullptr, 0, sz.code.c_str(), 0));
    EXPECT_EQ(0, g_Downloading);
  }
  g_PkDayStore = nullptr;
}

// A day range of only the list date: the day's quotes become the day bars
// (no bars asked for); a last record of the same date is replaced, another
// is kept and the new one appended.
TEST_F(DownloadDlgTest, TodaysQuotesBecomeTheDayBar) {
  ASSERT_GT(g_ListDate, 0);
  g_ListNotCurrent = 1;   // the 15:40 rule does not move the range
  const SimSecurity& x = sim->Market().List(0).front();
  const SimSecurity& y = sim->Market().List(1).back();
  const int a = Number(0, x.code.c_str()), b = Number(1, y.code.c_str());
  const security_record* sa = g_StockTable->GetStockByIndex(a);
  const security_record* sb = g_StockTable->GetStockByIndex(b);
  day_file_record old[2] = {};
  old[0].date = 20200102;
  old[0].close = 1234;
  old[1].date = g_ListDate;   // replaced
  old[1].close = 1;
  WriteFileAtomic(DayFilePath(sa), std::string(reinterpret_cast<const char*>(old), sizeof old));
  WriteFileAtomic(DayFilePath(sb), std::string(reinterpret_cast<const char*>(old), sizeof old[0]));
  CDownloadDlg dlg(frame.get());
  dlg.m_bDayLines = 1;
  dlg.m_bAllStocks = 0;
  dlg.m_dayFrom = dlg.m_dayTo = g_ListDate;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.SetList(0, {a, b});
  dlg.OnOK();
  ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
  EXPECT_EQ("下载完毕.", dlg.StatusText());
  EXPECT_EQ(0, sim->RequestCount(4040));
  EXPECT_EQ(0, g_ConvertingDayData);
  EXPECT_EQ(1, g_TodayBarsDownloaded);
  for (const security_record* s : {sa, sb}) {
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(DayFilePath(s), &bytes));
    ASSERT_EQ(2 * sizeof(day_file_record), bytes.size());
    day_file_record r[2];
    std::memcpy(r, bytes.data(), sizeof r);
    EXPECT_EQ(20200102, r[0].date);
    EXPECT_EQ(1234, r[0].close);
    EXPECT_EQ(g_ListDate, r[1].date);
    quote_record q{};
    ASSERT_TRUE(g_StockTable->GetQuote(s, &q));
    security_record c = *s;
    const double factor = GetPriceDecimals(&c) == 3 ? 1000 : 100;
    EXPECT_EQ((std::int32_t)(factor * q.last + 0.5), r[1].close);
    EXPECT_LE(r[1].low, r[1].close);
    EXPECT_GE(r[1].high, r[1].close);
    EXPECT_EQ(q.volume == 0, r[1].volume == 0);
  }
}

// A dialog whose F10 kind choice answers without a window.
class ChoosingDownloadDlg : public CDownloadDlg {
public:
  using CDownloadDlg::CDownloadDlg;
  int ChooseF10Kind() override {
    ++asked;
    return answer;
  }
  int answer = 1, asked = 0;
};

// Index mode (the server searches its F10 texts): per security the index,
// then each entry's text; the entries make the security's F10 file. With
// several kinds on the server the user picks one; no pick, no download.
TEST_F(DownloadDlgTest, F10IndexModeWritesTheEntriesTexts) {
  g_EtfFeature = 1;
  g_ServerOptions.f10_index = 1;
  g_ServerOptions.f10_provider_count = 2;
  const SimSecurity& x = sim->Market().List(0).front();
  const int a = Number(0, x.code.c_str());
  ChoosingDownloadDlg dlg(frame.get());
  dlg.m_bF10 = 1;
  dlg.m_bAllStocks = 0;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.SetList(3, {a});
  dlg.answer = -1;
  dlg.OnOK();
  EXPECT_FALSE(dlg.Running());
  EXPECT_EQ(1, dlg.asked);
  dlg.answer = 1;
  dlg.OnOK();
  ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
  EXPECT_EQ("下载完毕.", dlg.StatusText());
  EXPECT_EQ(1, dlg.m_f10Kind);
  EXPECT_EQ(1, sim->RequestCount(719));
  EXPECT_EQ(12, sim->RequestCount(720));
  EXPECT_EQ(0, sim->RequestCount(711));
  std::string expect;
  for (int i = 0; i < 12; ++i) expect += "found title " + std::to_string(i) + " " + x.code + " in " + x.code + "\n\n";
  EXPECT_EQ(expect, F10Text(0, x.code.c_str()));
}

TEST_F(DownloadDlgTest, ChoicesAreCheckedAndACancelStops) {
  CDownloadDlg dlg(frame.get());
  dlg.m_bAllStocks = 0;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.OnOK();
  EXPECT_EQ("请选择下载项!", dlg.StatusText());
  dlg.m_bDayLines = 1;
  dlg.UpdateData(FALSE);
  dlg.OnOK();
  EXPECT_EQ("请添加下载的股票!", dlg.StatusText());
  dlg.SetList(0, {Number(0, sim->Market().List(0).front().code.c_str())});
  dlg.m_dayFrom = 19800101;
  dlg.m_dayTo = TodayDate();
  dlg.UpdateData(FALSE);
  dlg.OnOK();
  EXPECT_FALSE(dlg.Running());
  dlg.m_dayFrom = TodayDate();
  dlg.m_dayTo = TodayDate() - 10000;
  dlg.UpdateData(FALSE);
  dlg.OnOK();
  EXPECT_EQ("日期选取不合理!必要时请确认您本机的时间是否正确!", dlg.StatusText());
  dlg.m_dayFrom = TodayDate() - 10000;
  dlg.m_dayTo = TodayDate();
  dlg.UpdateData(FALSE);
  dlg.OnOK();
  ASSERT_TRUE(dlg.Running());
  boxAnswer = IDCANCEL;   // "您确定取消下载吗？" answered Cancel: it goes on
  dlg.OnOK();
  EXPECT_TRUE(dlg.Running());
  boxAnswer = IDOK;
  dlg.OnOK();
  EXPECT_FALSE(dlg.Running());
  EXPECT_EQ("下载被取消.", dlg.StatusText());
  EXPECT_EQ(0, g_Downloading);
  ui.PumpFor(50);   // late answers of the cancelled download change nothing
  EXPECT_EQ("下载被取消.", dlg.StatusText());
}

TEST_F(DownloadDlgTest, DataPackagesAreFetchedWholeAndUnpacked) {
  WriteFileBytes(served + "/pack/page1.cfg", "[page]\r\nrows=3\r\n");
  ASSERT_EQ(0, std::system(("cd '" + served + "/pack' && zip -q '" + served + "/xml/page1.zip' page1.cfg").c_str()));
  std::string big(70000, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = (char)('a' + i % 23);
  WriteFileBytes(served + "/xml/notes.zip", big);   // kind 3: stored as it is
  {
    CUpdateDataDlg dlg(frame.get());
    RunUpdate(dlg, 4, "xml/page1.zip", "hq_cache\\page1.zip");
    EXPECT_TRUE(dlg.Error().empty()) << dlg.Error();
    EXPECT_EQ("[page]\r\nrows=3\r\n", ReadPrivate("hq_cache/page1.cfg"));
  }
  {
    CUpdateDataDlg dlg(frame.get());
    RunUpdate(dlg, 3, "xml/notes.zip", "hq_cache\\notes.zip");
    EXPECT_TRUE(dlg.Stored()) << dlg.Error();
    EXPECT_EQ(big, ReadPrivate("hq_cache/notes.zip"));
  }
  {
    CUpdateDataDlg dlg(frame.get());   // current now: nothing is fetched
    RunUpdate(dlg, 3, "xml/notes.zip", "hq_cache\\notes.zip");
    EXPECT_FALSE(dlg.Stored());
    EXPECT_TRUE(dlg.Error().empty());
  }
  // A wrong digest keeps the old file.
  WritePrivate("hq_cache/notes.zip", "old");
  sim->SetHandler(709, [&big](CQuoteSim&, const SimRequest&, SimReply& r) {
    std::vector<unsigned char> b;
    PutI32(b, (std::int32_t)big.size());
    PutU8(b, 1);
    PutText(b, std::string(32, '0'), 32);
    r.Add(b);
    return true;
  });
  {
    CUpdateDataDlg dlg(frame.get());
    RunUpdate(dlg, 3, "xml/notes.zip", "hq_cache\\notes.zip");
    EXPECT_FALSE(dlg.Stored());
    EXPECT_FALSE(dlg.Error().empty());
    EXPECT_EQ("old", ReadPrivate("hq_cache/notes.zip"));
  }
}

TEST_F(DownloadDlgTest, DataFileNamesStayInTheirFolders) {
  for (const char* bad : {"../x.zip", "/abs.zip", "xml/../../x", "a b.zip", "xml/run.sh", "c:x"}) {
    EXPECT_EQ("", CUpdateDataDlg::SafeDataName(bad)) << bad;
    CUpdateDataDlg dlg(frame.get());
    RunUpdate(dlg, 4, bad, "hq_cache\\x.zip");
    EXPECT_EQ("文件名无效", dlg.Error()) << bad;
  }
  EXPECT_EQ("xml/sz#page.zip", CUpdateDataDlg::SafeDataName("xml/sz#page.zip"));
  EXPECT_EQ("hq_cache/a.dat", CUpdateDataDlg::SafeDataName("hq_cache\\a.dat"));
}

TEST_F(DownloadDlgTest, HiddenKeySequenceChangesTheCaption) {
  CDownloadDlg dlg(frame.get());
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  const std::string before = dlg.GetWindowText();
  for (char c : std::string("qmwbxqmwbr")) dlg.SendMessage(WM_CHAR, (WPARAM)c, 0);
  EXPECT_EQ(before, dlg.GetWindowText());
  dlg.SendMessage(WM_CHAR, 'z', 0);
  EXPECT_EQ("Thanks to everyone who helped build this terminal!", dlg.GetWindowText());
}

TEST(DownloadNames, F10FilesTakeOnlyLettersAndDigits) {
  EXPECT_NE("", CDownloadDlg::F10FilePath(0, "000001"));
  EXPECT_NE(std::string::npos, CDownloadDlg::F10FilePath(1, "600000").find("RemoteSH\\600000.Txt"));
  for (const char* bad : {"../x", "..", "a/b", "a\\b", "", "60 00"})
    EXPECT_EQ("", CDownloadDlg::F10FilePath(0, bad)) << bad;
}

TEST_F(DownloadDlgTest, OfflineNothingIsOffered) {
  g_Online = 0;
  EXPECT_EQ(0, AskDownloadData(frame.get(), "?"));
  EXPECT_TRUE(boxes.empty());
  g_TodayBarsDownloaded = 1;
  EXPECT_EQ(1, ConfirmLocalDataComplete(frame.get(), 1));   // today's bars are there
  EXPECT_TRUE(boxes.empty());
  g_TodayBarsDownloaded = 0;
  boxAnswer = IDNO;
  g_Online = 1;
  EXPECT_EQ(0, AskDownloadData(frame.get(), "下载?"));   // declined
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("下载?", boxes[0]);
}

}  // namespace
