// The after-hours download against the quote simulator: the day's quotes,
// day bars and F10 texts of chosen securities arrive through the frame's
// owner routing, one request at a time, until "下载完毕."; a cancel stops
// it; the local-data questions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include <QImage>

#include "common/globals.h"
#include "common/trading_time.h"
#include "frame_test_util.h"
#include "login_stand_in.h"
#include "common/code_rules.h"
#include "controls/select_stock_dlg.h"
#include "data/history.h"
#include "data/local_stock_store.h"
#include "data/pkday_store.h"
#include "data/trend_cache.h"
#include "libs/brenlo/md5.h"
#include "net/group_config.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "shell/download_dlg.h"
#include "shell/update_data_dlg.h"
#include "shell/user_settings.h"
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
    // The server's day stands after the close, whatever the hour the tests
    // run at (before the open its quotes have traded nothing yet).
    o.clockMinute = 15 * 60 + 30;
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

// Catalogue mode: an F10 file that already holds exactly the catalogue's
// length is not fetched again; another is fetched in parts of 2,048 bytes
// (a whole part asks for one more) and replaces its old file whole.
TEST_F(DownloadDlgTest, F10CatalogueSkipsFilesOfTheRightLength) {
  const SimSecurity& x = sim->Market().List(0).front();
  const SimSecurity& y = sim->Market().List(1).back();
  const int a = Number(0, x.code.c_str()), b = Number(1, y.code.c_str());
  std::filesystem::create_directories(ResolvePath(g_HomePath + "RemoteSZ"));
  std::filesystem::create_directories(ResolvePath(g_HomePath + "RemoteSH"));
  const std::string kept(9000, 'k');
  ASSERT_TRUE(WriteFileAtomic(CDownloadDlg::F10FilePath(0, x.code.c_str()), kept));
  ASSERT_TRUE(WriteFileAtomic(CDownloadDlg::F10FilePath(1, y.code.c_str()), "old text"));
  CDownloadDlg dlg(frame.get());
  dlg.m_bF10 = 1;
  dlg.m_bAllStocks = 0;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.SetList(3, {a, b});
  dlg.OnOK();
  ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
  EXPECT_EQ("下载完毕.", dlg.StatusText());
  EXPECT_EQ(2, sim->RequestCount(711));
  EXPECT_EQ(5, sim->RequestCount(707) + sim->RequestCount(715));   // 4 x 2,048 + 808, for y only
  EXPECT_EQ(kept, F10Text(0, x.code.c_str()));
  const std::string got = F10Text(1, y.code.c_str());
  EXPECT_EQ(9000u, got.size());
  EXPECT_EQ(std::string::npos, got.find("old text"));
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
  // The pickers offer nothing before the exchanges' first day: an older date
  // shows as that day.
  dlg.m_dayFrom = 19800101;
  dlg.m_dayTo = TodayDate();
  dlg.UpdateData(FALSE);
  auto* from = static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(IDC_DL_FROM));
  EXPECT_EQ(19901201, from->GetDate());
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

// The pickers' range: the exchanges' whole history back to 1990-12-01 (the
// usual 10,000 days around now would stop in 1999) and 10,000 days ahead, so
// that a day after the trading date is refused by the start's check.
TEST_F(DownloadDlgTest, ThePickersReachBackToTheFirstDayOfTheExchanges) {
  CDownloadDlg dlg(frame.get());
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  for (int id : {IDC_DL_FROM, IDC_DL_TO}) {
    auto* p = static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(id));
    EXPECT_FALSE(p->SetDate(19901130)) << id;
    EXPECT_TRUE(p->SetDate(19901201)) << id;
    EXPECT_TRUE(p->SetDate(19950615)) << id;
    EXPECT_TRUE(p->SetDate(TodayDate() + 10000)) << id;
  }
  std::time_t lo = 0, hi = 0;
  const std::time_t now = std::time(nullptr);
  GetDownloadDateRange(now, &lo, &hi);
  EXPECT_EQ(now + 864000000, hi);
  EXPECT_LT(lo, now - 864000000);
  // The start refuses a range that ends after the trading date.
  dlg.m_bDayLines = 1;
  dlg.SetList(0, {Number(0, sim->Market().List(0).front().code.c_str())});
  dlg.m_dayFrom = 19901201;
  dlg.m_dayTo = TodayDate() + 10000;
  dlg.UpdateData(FALSE);
  dlg.OnOK();
  EXPECT_FALSE(dlg.Running());
  EXPECT_EQ("日期应在19901201和今天之间!", dlg.StatusText());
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

// A text that does not pack: n bytes from a small generator.
std::string Noise(std::size_t n, unsigned seed) {
  std::string s(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = (char)('0' + (seed >> 16) % 64);
  }
  return s;
}

// The server offers two packages: the trend navigation (the page groups and
// a page file of the configured grid pages) and the fund base data. The
// caller's kind chooses one; only that one is asked about, fetched in parts
// of 30,000 bytes with the progress shown, checked by size and digest,
// stored and unpacked into hq_cache. Asked again, it is current and nothing
// is fetched.
TEST_F(DownloadDlgTest, TheChosenPackageOfPageDefinitionsIsFetchedAndUnpacked) {
  const std::string page = "#$#\n$ZQDM&&&6|name&名称&T&8\n600000|a\n" + Noise(50000, 3) + "\n";
  const std::string groups = "[GROUP]\r\nNum=1\r\nName01=排行\r\n[GROUP01]\r\nNum=1\r\nName01=涨幅\r\n";
  WriteFileBytes(served + "/tend/tend_std01.dat", page);
  WriteFileBytes(served + "/tend/tend_std.cfg", Utf8ToGbk(groups));
  ASSERT_EQ(0, std::system(("cd '" + served + "/tend' && zip -q -0 '" + served + "/tend_std.zip' tend_std01.dat tend_std.cfg").c_str()));
  WriteFileBytes(served + "/fund/jjbase.dat", "fund base\r\n");
  ASSERT_EQ(0, std::system(("cd '" + served + "/fund' && zip -q '" + served + "/jjbase.zip' jjbase.dat").c_str()));
  std::string package;
  ASSERT_TRUE(ReadWholeFile(served + "/tend_std.zip", &package));
  ASSERT_GT(package.size(), 30000u);
  ASSERT_LT(package.size(), 60000u);
  g_TendName = "tend_std";
  {
    CUpdateDataDlg dlg(frame.get());
    RunUpdate(dlg, 1, "", "");
    EXPECT_TRUE(dlg.Error().empty()) << dlg.Error();
    EXPECT_TRUE(dlg.Stored());
    // Two parts: a whole one, then the rest.
    EXPECT_EQ(1, sim->RequestCount(709));
    EXPECT_EQ(2, sim->RequestCount(1721));
    ASSERT_EQ(1u, dlg.ProgressTexts().size());
    char want[32];
    std::snprintf(want, sizeof want, "更新数据%3d%%", (int)(30000 * 100 / package.size()));
    EXPECT_EQ(want, dlg.ProgressTexts()[0]);
    EXPECT_EQ(30000, dlg.ProgressPos());
  }
  EXPECT_EQ(1, g_TrendNavUpdated);
  EXPECT_EQ(0, g_FundBaseUpdated);
  EXPECT_EQ(package, ReadPrivate("hq_cache/tend_std.zip"));
  EXPECT_EQ(page, ReadPrivate("hq_cache/tend_std01.dat"));
  EXPECT_FALSE(FileExists(g_PrivatePath + "hq_cache\\jjbase.zip"));   // the other package is left alone
  // The page groups read from the unpacked definitions.
  ReadGroupConfig(g_PrivatePath + "hq_cache\\tend_std.cfg", 1);
  ASSERT_EQ(1u, g_Groups.size());
  EXPECT_EQ("排行", g_Groups[0].name);
  ClearGroupConfig();
  {
    CUpdateDataDlg dlg(frame.get());   // current now
    RunUpdate(dlg, 1, "", "");
    EXPECT_FALSE(dlg.Stored());
    EXPECT_TRUE(dlg.Error().empty());
  }
  EXPECT_EQ(2, sim->RequestCount(709));
  EXPECT_EQ(2, sim->RequestCount(1721));
  {
    CUpdateDataDlg dlg(frame.get());
    RunUpdate(dlg, 2, "", "");
    EXPECT_TRUE(dlg.Stored()) << dlg.Error();
  }
  EXPECT_EQ(1, g_FundBaseUpdated);
  EXPECT_EQ("fund base\r\n", ReadPrivate("hq_cache/jjbase.dat"));
  g_TrendNavUpdated = g_FundBaseUpdated = 0;
}

// A server page brings the page files up to date before it loads: the first
// call runs the trend-navigation update through the main window (modally,
// until it closes itself); once updated, or offline, nothing is asked.
TEST_F(DownloadDlgTest, ServerPagesUpdateTheirFilesOncePerRun) {
  WriteFileBytes(served + "/tend/tend_std.cfg", Utf8ToGbk("[GROUP]\r\nNum=1\r\nName01=排行\r\n"));
  ASSERT_EQ(0, std::system(("cd '" + served + "/tend' && zip -q '" + served + "/tend_std.zip' tend_std.cfg").c_str()));
  g_TendName = "tend_std";
  g_TrendNavUpdated = 0;
  g_Online = 0;
  UpdateGridPageFiles();
  EXPECT_EQ(0, sim->RequestCount(709));
  g_Online = 1;
  {
    // The dialog runs modally; the test's dispatcher brings its answers.
    CModalDialogHook hook([&](CDialog& d) {
      auto* u = dynamic_cast<CUpdateDataDlg*>(&d);
      ASSERT_NE(u, nullptr);
      EXPECT_EQ(1, u->m_kind);
      ASSERT_TRUE(PumpUntil(ui, [&] { return u->Finished(); })) << u->StatusText();
      d.EndDialog(IDCANCEL);
    });
    UpdateGridPageFiles();
    EXPECT_EQ(1, hook.Count());
  }
  EXPECT_EQ(1, g_TrendNavUpdated);
  EXPECT_EQ(1, sim->RequestCount(709));
  EXPECT_EQ(Utf8ToGbk("[GROUP]\r\nNum=1\r\nName01=排行\r\n"), ReadPrivate("hq_cache/tend_std.cfg"));
  UpdateGridPageFiles();
  EXPECT_EQ(1, sim->RequestCount(709));
  g_TrendNavUpdated = 0;
}

// The server's package changes between its information and its parts: the
// digest of what arrived does not match, so the old package and what was
// unpacked from it stay, and the package does not count as updated.
TEST_F(DownloadDlgTest, APackageWhoseDigestDoesNotMatchKeepsTheOldFiles) {
  const std::string before = Noise(40000, 5), after = Noise(40000, 6);
  WriteFileBytes(served + "/jjbase.zip", before);
  const std::string servedFile = served + "/jjbase.zip";
  sim->SetHandler(709, [servedFile, before, after](CQuoteSim&, const SimRequest&, SimReply& r) {
    std::vector<unsigned char> b;
    PutI32(b, (std::int32_t)before.size());
    PutU8(b, 1);
    PutText(b, MD5_Buffer(before.data(), before.size()), 32);
    WriteFileBytes(servedFile, after);   // replaced on the server meanwhile
    r.Add(b);
    return true;
  });
  WritePrivate("hq_cache/jjbase.zip", "old package");
  WritePrivate("hq_cache/jjbase.dat", "old fund data");
  CUpdateDataDlg dlg(frame.get());
  RunUpdate(dlg, 2, "", "");
  EXPECT_FALSE(dlg.Stored());
  EXPECT_EQ("文件校验错误", dlg.Error());
  EXPECT_EQ(2, sim->RequestCount(1721));
  EXPECT_EQ("old package", ReadPrivate("hq_cache/jjbase.zip"));
  EXPECT_EQ("old fund data", ReadPrivate("hq_cache/jjbase.dat"));
  EXPECT_EQ(0, g_FundBaseUpdated);
}

// Cancelled after the first part: nothing is stored, the old file stays,
// the request ids go on from where the dialog left them.
TEST_F(DownloadDlgTest, ACancelledTransferKeepsTheOldFile) {
  const std::string data = Noise(75000, 7);
  WriteFileBytes(served + "/xml/big.dat", data);
  std::atomic<int> parts{0};
  sim->SetHandler(1721, [&data, &parts](CQuoteSim&, const SimRequest& req, SimReply& r) {
    if (parts++ > 0) return false;   // the second part never comes
    std::vector<unsigned char> b;
    PutI32(b, 30000);
    b.insert(b.end(), data.begin() + req.I32(2), data.begin() + req.I32(2) + 30000);
    r.Add(b);
    return true;
  });
  WritePrivate("hq_cache/big.dat", "old");
  g_UpdateReqCounter = 7;
  CUpdateDataDlg dlg(frame.get());
  dlg.m_kind = 3;
  dlg.m_remote = "xml/big.dat";
  dlg.m_local = "hq_cache\\big.dat";
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  ASSERT_TRUE(PumpUntil(ui, [&] { return dlg.ProgressPos() == 30000 || dlg.Finished(); })) << dlg.StatusText();
  ASSERT_FALSE(dlg.Finished()) << dlg.Error();
  ASSERT_TRUE(PumpUntil(ui, [&] { return parts.load() > 1; }));   // the second part was asked
  dlg.OnCancel();
  EXPECT_TRUE(dlg.Finished());
  EXPECT_FALSE(dlg.Stored());
  EXPECT_EQ(16 * 1024 + 7 + 3, g_UpdateReqCounter);   // owner 16: the information and two parts were asked
  ui.PumpFor(50);
  EXPECT_EQ("old", ReadPrivate("hq_cache/big.dat"));
  for (const auto& e : std::filesystem::directory_iterator(ResolvePath(g_PrivatePath + "hq_cache")))
    EXPECT_EQ(std::string::npos, e.path().filename().string().find("big.dat.")) << e.path();
}

// A server name longer than the file-information request carries would ask
// about another (cut) name: it is refused before anything is sent.
TEST_F(DownloadDlgTest, AServerNameTooLongForTheRequestIsRefused) {
  const std::string longName = "xml/" + std::string(36, 'a') + ".xml";   // 44 characters
  ASSERT_EQ(longName, CUpdateDataDlg::SafeDataName(longName));
  const int before = sim->RequestCount(709);
  CUpdateDataDlg dlg(frame.get());
  RunUpdate(dlg, 3, longName, "hq_cache\\long.xml");
  EXPECT_EQ("文件名无效", dlg.Error());
  EXPECT_EQ(before, sim->RequestCount(709));
  CUpdateDataDlg fits(frame.get());   // 39 characters are asked
  RunUpdate(fits, 3, "xml/" + std::string(31, 'a') + ".xml", "hq_cache\\fits.xml");
  EXPECT_TRUE(fits.Error().empty()) << fits.Error();
  EXPECT_EQ(before + 1, sim->RequestCount(709));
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

// The codes in the stock list control, in row order.
std::vector<std::string> ListedCodes(CDownloadDlg& dlg) {
  std::vector<std::string> codes;
  for (int i = 0; i < dlg.StockList().GetItemCount(); ++i) codes.push_back(dlg.StockList().GetItemText(i, 0));
  return codes;
}

// The tab strip shows each tab's own list and check box; on the trend tab
// the security chooser adds securities (each once, extended-market ones
// not), the selected rows are removed, and the download then fetches
// exactly the listed securities.
TEST_F(DownloadDlgTest, TabStripSwitchesTheStockListAndTheChooserAddsToIt) {
  const SimSecurity& x = sim->Market().List(0).front();
  const SimSecurity& y = sim->Market().List(1).back();
  const SimSecurity& z = sim->Market().List(1).front();
  CDownloadDlg dlg(frame.get());
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.ShowWindow(SW_SHOW);
  ASSERT_EQ(4, dlg.Tabs().GetItemCount());
  EXPECT_EQ("日线数据", dlg.Tabs().GetItemText(0));
  EXPECT_EQ("5分钟数据", dlg.Tabs().GetItemText(1));
  EXPECT_EQ("分时图数据", dlg.Tabs().GetItemText(2));
  EXPECT_EQ("个股资料", dlg.Tabs().GetItemText(3));
  EXPECT_EQ("股票代码", dlg.StockList().GetColumnText(0));
  EXPECT_EQ("股票名称", dlg.StockList().GetColumnText(1));
  // All stocks: tab 0 lists every security, the add and remove buttons are off.
  const int all = (int)dlg.List(0).size();
  ASSERT_GE(all, 80);
  EXPECT_EQ(all, dlg.StockList().GetItemCount());
  EXPECT_EQ(dlg.List(0), dlg.List(1));
  EXPECT_TRUE(dlg.List(2).empty());
  EXPECT_TRUE(dlg.GetDlgItem(IDC_DL_DAYLINES)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_TREND)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_ADD)->IsWindowEnabled());
  dlg.Tabs().ClickTab(2);
  EXPECT_EQ(2, dlg.CurrentTab());
  EXPECT_EQ(0, dlg.StockList().GetItemCount());
  EXPECT_TRUE(dlg.GetDlgItem(IDC_DL_TREND)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_DAYLINES)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_FROM)->IsWindowVisible());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_ALLSTOCKS)->IsWindowVisible());
  ASSERT_TRUE(dlg.GetDlgItem(IDC_DL_ADD)->IsWindowEnabled());
  // The chooser: two securities picked, then one of them and a third.
  auto choose = [&](std::vector<std::string> codes) {
    CModalDialogHook hook([&](CDialog& d) {
      auto& c = static_cast<CSelectStockDlg&>(d);
      ASSERT_EQ(1, c.multiple);
      c.List().SetCurSel(-1);
      for (int i = 0; i < c.List().GetCount(); ++i) {
        const security_record* s = g_StockTable->GetStockByIndex((int)c.List().GetItemData(i));
        for (const std::string& code : codes)
          if (s && std::string(s->code, 6) == code) c.List().SetSel(i, TRUE);
      }
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    static_cast<CButton*>(dlg.GetDlgItem(IDC_DL_ADD))->Click();
  };
  choose({x.code, y.code});
  ASSERT_EQ(2u, dlg.List(2).size());
  const std::vector<std::string> two = ListedCodes(dlg);
  ASSERT_EQ(2u, two.size());
  EXPECT_NE(two.end(), std::find(two.begin(), two.end(), x.code));
  EXPECT_NE(two.end(), std::find(two.begin(), two.end(), y.code));
  const security_record* sx = g_StockTable->GetStockByIndex((int)dlg.StockList().GetItemData(0));
  ASSERT_NE(nullptr, sx);
  EXPECT_EQ(GbkToUtf8(std::string(sx->name, strnlen(sx->name, sizeof sx->name))), dlg.StockList().GetItemText(0, 1));
  choose({x.code, z.code});
  EXPECT_EQ(3u, dlg.List(2).size());   // x was there already
  EXPECT_EQ(3, dlg.StockList().GetItemCount());
  // Remove the row of x.
  for (int i = 0; i < dlg.StockList().GetItemCount(); ++i)
    if (dlg.StockList().GetItemText(i, 0) == x.code) dlg.StockList().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  static_cast<CButton*>(dlg.GetDlgItem(IDC_DL_REMOVE))->Click();
  const std::vector<std::string> left = ListedCodes(dlg);
  ASSERT_EQ(2u, left.size());
  EXPECT_EQ(left.end(), std::find(left.begin(), left.end(), x.code));
  // The other tabs keep their own lists.
  dlg.Tabs().ClickTab(3);
  EXPECT_EQ(0, dlg.StockList().GetItemCount());
  dlg.Tabs().ClickTab(0);
  EXPECT_EQ(all, dlg.StockList().GetItemCount());
  EXPECT_EQ(2u, dlg.List(2).size());
  // Only today's trend is ticked: the two listed securities are fetched.
  dlg.Tabs().ClickTab(2);
  static_cast<CButton*>(dlg.GetDlgItem(IDC_DL_TREND))->Click();
  ASSERT_EQ(1, CreateTodayCaches(g_StockTable->LoadedCount(0), g_StockTable->LoadedCount(1)));
  dlg.OnOK();
  ASSERT_TRUE(dlg.Running()) << dlg.StatusText();
  EXPECT_FALSE(dlg.Tabs().IsWindowEnabled());
  ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
  EXPECT_EQ("下载完毕.", dlg.StatusText());
  EXPECT_EQ(2, sim->RequestCount(1309) + sim->RequestCount(1326));
  EXPECT_EQ(0, sim->RequestCount(4040));
  EXPECT_TRUE(dlg.Tabs().IsWindowEnabled());
  std::vector<unsigned char> block(8192);
  EXPECT_EQ(1, ReadTrendCache(g_StockTable->FindStock(y.code.c_str(), 1), block.data(), 0, nullptr));
}

// Unticking all stocks asks first: Cancel keeps the whole lists, OK empties
// lists 0 and 1 and lets the buttons add to them; ticking fills them again.
// The 5-minute box stays off on a server that does not allow it; each of
// tabs 0 and 1 keeps its own dates.
TEST_F(DownloadDlgTest, AllStocksAndTheRangesOfTheTabs) {
  CDownloadDlg dlg(frame.get());
  dlg.m_dayFrom = 20250102;
  dlg.m_dayTo = 20250110;
  dlg.m_min5From = 20250103;
  dlg.m_min5To = 20250107;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.ShowWindow(SW_SHOW);
  const std::size_t all = dlg.List(0).size();
  auto* allStocks = static_cast<CButton*>(dlg.GetDlgItem(IDC_DL_ALLSTOCKS));
  static_cast<CButton*>(dlg.GetDlgItem(IDC_DL_DAYLINES))->Click();
  ASSERT_TRUE(allStocks->IsWindowEnabled());
  boxes.clear();
  boxAnswer = IDCANCEL;
  allStocks->Click();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("下载部分股票的数据,可能会造成全市场选股和排行的片面性,\r\n您确定吗?", boxes[0]);
  EXPECT_EQ(BST_CHECKED, allStocks->GetCheck());
  EXPECT_EQ(all, dlg.List(0).size());
  EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_ADD)->IsWindowEnabled());
  boxAnswer = IDOK;
  allStocks->Click();
  EXPECT_EQ(BST_UNCHECKED, allStocks->GetCheck());
  EXPECT_TRUE(dlg.List(0).empty());
  EXPECT_TRUE(dlg.List(1).empty());
  EXPECT_EQ(0, dlg.StockList().GetItemCount());
  EXPECT_TRUE(dlg.GetDlgItem(IDC_DL_ADD)->IsWindowEnabled());
  allStocks->Click();
  EXPECT_EQ(all, dlg.List(0).size());
  EXPECT_EQ(all, dlg.List(1).size());
  EXPECT_EQ((int)all, dlg.StockList().GetItemCount());
  // Tab 1 shows its own range; the day range is kept.
  dlg.Tabs().ClickTab(1);
  auto* from = static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(IDC_DL_FROM));
  auto* to = static_cast<CDateTimeCtrl*>(dlg.GetDlgItem(IDC_DL_TO));
  EXPECT_EQ(20250103, from->GetDate());
  EXPECT_EQ(20250107, to->GetDate());
  EXPECT_FALSE(from->IsWindowEnabled());   // the 5-minute box is not ticked
  g_ServerAllowsMin5 = 0;
  boxes.clear();
  auto* min5 = static_cast<CButton*>(dlg.GetDlgItem(IDC_DL_MIN5));
  min5->Click();
  EXPECT_EQ(BST_UNCHECKED, min5->GetCheck());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("当前行情主站不允许下载5分钟数据!", boxes[0]);
  g_ServerAllowsMin5 = 1;
  min5->Click();
  EXPECT_EQ(BST_CHECKED, min5->GetCheck());
  EXPECT_TRUE(from->IsWindowEnabled());
  from->SetDate(20250106);
  dlg.Tabs().ClickTab(0);
  EXPECT_EQ(20250102, from->GetDate());
  EXPECT_EQ(20250110, to->GetDate());
  EXPECT_EQ(20250106, dlg.m_min5From);
  dlg.Tabs().ClickTab(3);
  EXPECT_FALSE(from->IsWindowVisible());
  EXPECT_TRUE(dlg.GetDlgItem(IDC_DL_F10)->IsWindowVisible());
  g_ServerAllowsMin5 = 0;
}

// The stock list draws each row's icon at the row's left edge: the blue of
// the icon lands inside the list control, left of the code column's text.
TEST_F(DownloadDlgTest, TheStockListDrawsItsIcons) {
  CDownloadDlg dlg(frame.get());
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.ShowWindow(SW_SHOW);
  ASSERT_GT(dlg.StockList().GetItemCount(), 0);
  const QImage img = dlg.grab().toImage();
  if (const char* out = std::getenv("KV_DLG_SHOT")) img.save(out);
  const QRect list = dlg.StockList().geometry();
  int blue = 0;
  for (int y = list.top(); y < list.top() + 60 && y < img.height(); ++y)
    for (int x = list.left(); x < list.left() + 30 && x < img.width(); ++x)
      if (img.pixelColor(x, y) == QColor(0, 64, 192)) ++blue;
  EXPECT_GE(blue, 50);   // at least one whole 10 x 10 icon square
}

// With the A-shares-only setting the whole lists hold the A-share classes
// and the indexes only; with premium quotes the day box names the day
// statistics and the all-stocks box is not offered (the whole list always).
TEST_F(DownloadDlgTest, TheSettingsShapeTheWholeLists) {
  g_UserSettings.OnlyDownAGData = 1;
  {
    CDownloadDlg dlg(frame.get());
    ASSERT_TRUE(dlg.CreateModeless(frame.get()));
    EXPECT_EQ("下载所有A股股票的数据", dlg.GetDlgItem(IDC_DL_ALLSTOCKS)->GetWindowText());
    ASSERT_FALSE(dlg.List(0).empty());
    int total = 0;
    for (int i = 0; i < g_StockTable->GetCount(10); ++i) total += g_StockTable->GetStockByIndex(i) ? 1 : 0;
    EXPECT_LE((int)dlg.List(0).size(), total);
    for (int n : dlg.List(0)) {
      const security_record* s = g_StockTable->GetStockByIndex(n);
      const int cls = GetSecurityClass(s->market, s->code);
      EXPECT_TRUE(cls == 0 || cls == 8 || cls == 9 || cls == 11 || IsIndexSecurity(s)) << s->code;
    }
  }
  g_UserSettings.OnlyDownAGData = 0;
  g_ServerL2Granted = 1;
  g_L2PermSz = 'A';
  ASSERT_EQ(1, IsLevel2Enabled());
  {
    CDownloadDlg dlg(frame.get());
    ASSERT_TRUE(dlg.CreateModeless(frame.get()));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ("日线,实时行情和日线统计数据", dlg.GetDlgItem(IDC_DL_DAYLINES)->GetWindowText());
    EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_ALLSTOCKS)->IsWindowVisible());
    dlg.Tabs().ClickTab(1);
    EXPECT_FALSE(dlg.GetDlgItem(IDC_DL_ALLSTOCKS)->IsWindowVisible());
    EXPECT_EQ(1, dlg.m_bAllStocks);
  }
}

// A day download marks the combined indexes of the local instruments stale
// before it asks for the day's quotes; the 5-minute step shows its tab.
TEST_F(DownloadDlgTest, DayDownloadMarksTheCombinedIndexesStale) {
  local_index_record rec{};
  std::memcpy(rec.code, "393001", 6);
  std::memcpy(rec.name, "IDX", 3);
  rec.computed = 1;
  WritePrivate("lc/lcidx.lii", std::string(reinterpret_cast<const char*>(&rec), sizeof rec));
  CLocalStockStore store;
  store.Load(0);
  const local_index_record* idx = nullptr;
  ASSERT_EQ(1, store.GetIndexes(&idx));
  ASSERT_EQ(1, idx[0].computed);
  g_LocalStockStore = &store;
  g_ServerAllowsMin5 = 1;
  const int a = Number(0, sim->Market().List(0).front().code.c_str());
  CDownloadDlg dlg(frame.get());
  dlg.m_bDayLines = 1;
  dlg.m_bMin5 = 1;
  dlg.m_bAllStocks = 0;
  dlg.m_dayTo = TodayDate();
  dlg.m_dayFrom = dlg.m_dayTo - 100;
  dlg.m_min5To = TodayDate();
  dlg.m_min5From = dlg.m_min5To;
  ASSERT_TRUE(dlg.CreateModeless(frame.get()));
  dlg.SetList(0, {a});
  dlg.SetList(1, {a});
  EXPECT_EQ(1, dlg.StockList().GetItemCount());
  dlg.OnOK();
  ASSERT_TRUE(dlg.Running()) << dlg.StatusText();
  store.GetIndexes(&idx);
  EXPECT_EQ(0, idx[0].computed);
  ASSERT_TRUE(PumpUntil(ui, [&] { return !dlg.Running(); })) << dlg.StatusText();
  EXPECT_EQ("下载完毕.", dlg.StatusText());
  EXPECT_EQ(1, dlg.CurrentTab());
  EXPECT_EQ(1, dlg.Tabs().GetCurSel());
  EXPECT_EQ(2, sim->RequestCount(4040));   // the day bars and the 5-minute bars
  g_LocalStockStore = nullptr;
  g_ServerAllowsMin5 = 0;
}

// Day data ending on the Friday before a Monday list date are up to date:
// the computation goes on without a question, with a note when the local
// history spans fewer than 100 days.
TEST_F(DownloadDlgTest, LocalDayDataReachingTheListDateGoOn) {
  const int listDate = g_ListDate;
  g_ListDate = 20261221;   // a Monday
  const std::string composite = g_HomePath + "vipdoc\\sh\\lday\\sh000001.day";
  for (int first : {20260105, 20261201}) {
    day_file_record r[2] = {};
    r[0].date = first;
    r[1].date = 20261218;   // the Friday before
    r[0].close = r[1].close = 300000;
    ASSERT_TRUE(WriteFileAtomic(composite, std::string(reinterpret_cast<const char*>(r), sizeof r)));
    boxes.clear();
    EXPECT_EQ(1, ConfirmLocalDataComplete(frame.get(), 0));
    if (first == 20260105) {
      EXPECT_EQ(347, GetLocalDayDataAge());
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(17, GetLocalDayDataAge());
      ASSERT_EQ(1u, boxes.size());
      EXPECT_EQ("本地日线数据太少,可能会导致结果不准确!", boxes[0]);
    }
  }
  g_ListDate = listDate;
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
