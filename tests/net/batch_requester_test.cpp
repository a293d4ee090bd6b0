// The batch requester: its queue's limits and replaceable jobs, the slices a
// job is sent in (80 home securities, then the extended markets), completion
// and abandonment, premium jobs without rights, and the whole-market refresh
// triggers' ages.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/globals.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "net/hq_messages.h"
#include "net/services/server_state.h"
#include "net/session_thread.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"
#include "tests/net/net_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;
// Base of the completion messages. Tests that queue several jobs use kDone, kDone + 1 and so on,
// so the sink can tell which job completed.
constexpr int kDone = 0x7001;

// Records the messages it gets.
class CSink : public CMsgTarget {
public:
  // Narrows both parameters to int, which is enough for the small job numbers passed here. A
  // pointer sent through them would lose its upper half on a 64-bit build.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    got.push_back({message, (int)wParam, (int)lParam});
    return 0;
  }
  struct Got {
    UINT message;
    int w, l;
  };
  // Not cleared during a test, so each count covers everything received since the test began.
  std::vector<Got> got;
  int Count(UINT m) const {
    int n = 0;
    for (const Got& g : got) n += g.message == m;
    return n;
  }
};

// Drives the requester by hand. Tests call the dialog's OnTimer and OnAnswer themselves, home
// requests go to the base fixture's peer, and extended ones end in a hook that only notes their
// size.
class BatchRequesterTest : public RequestBuilderTest {
protected:
  void SetUp() override {
    RequestBuilderTest::SetUp();
    m_online = g_Online;
    m_dsEnabled = g_DsEnabled;
    g_Online = 1;
    g_DsEnabled = 1;
    g_DsOnline = 1;
    std::vector<security_record> sz;
    // Codes 000001 to 000200, enough home rows for two full slices of 80 and a rest of 40.
    for (int i = 0; i < 200; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%06d", 1 + i);
      sz.push_back(kvtest::MakeSecurity(0, code, "S", 10.f));
    }
    m_dir.WriteTnf(0, sz);
    m_dir.WriteTnf(1, {kvtest::MakeSecurity(1, "600000", "P", 8.f)});
    std::vector<ds_code_record> ds;
    for (int i = 0; i < 30; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%05d", 700 + i);
      ds.push_back(kvtest::MakeDsCode(31, code, "HK", 2, 3, 0));
    }
    // Times are minutes of the day: 570 to 720 is 9:30 to 12:00, and 780 to 960 is 13:00 to 16:00.
    // The files must be on disk before Load below reads them.
    m_dir.WriteDsTables({kvtest::MakeDsMarket(31, "HK", "KH", 0)}, {kvtest::MakeDsTime(31, 570, 720, 780, 960, 960)}, ds);
    m_table = std::make_unique<CStockTable>();
    g_StockTable = m_table.get();
    ASSERT_EQ(1, m_table->Load(0));
    ASSERT_EQ(30, m_table->DsCount());
    g_HqProtocol = &m_proto;
    BatchRequesterHooksRef() = BatchRequesterHooks{};
    // Replaces the sending of extended quotes and reports success with 1. These requests therefore
    // never appear in GridCounts, and m_dsSent holds one entry per request with its number of
    // keys.
    BatchRequesterHooksRef().reqDsQuotes = [this](const batch_ds_key10*, int n) {
      m_dsSent.push_back(n);
      return 1;
    };
    ASSERT_EQ(1, m_requester.Create(nullptr));
    m_dlg = m_requester.Dialog();
  }
  // The hooks go first because one of them captures this fixture, and g_StockTable is cleared
  // before the table it points to is destroyed.
  void TearDown() override {
    BatchRequesterHooksRef() = BatchRequesterHooks{};
    g_HqProtocol = nullptr;
    g_StockTable = nullptr;
    m_table.reset();
    g_Online = m_online;
    g_DsEnabled = m_dsEnabled;
    g_DsOnline = 0;
    // These ages are globals that outlive the fixture. A value left over could make a later test's
    // first refresh look recent and be refused.
    g_LastFullQuoteRefresh = g_LastFullStatRefresh = 0;
    g_MainFrameWnd = nullptr;
    RequestBuilderTest::TearDown();
  }
  // Extended items are numbered from 10000, home items from homeFrom. Numbers(10, 20, 5) gives 10
  // to 29, then 10000 to 10004.
  std::vector<short> Numbers(int homeFrom, int homeCount, int dsCount) {
    std::vector<short> v;
    for (int i = 0; i < homeCount; ++i) v.push_back((short)(homeFrom + i));
    for (int i = 0; i < dsCount; ++i) v.push_back((short)(10000 + i));
    return v;
  }
  // The answer to the dialog's last request on a connection.
  void Answer(int connection) {
    hq_answer_header& h = connection == 1 ? g_DsAnswerHeader : g_HqAnswerHeader;
    SetAnswer(Bytes{0, 0, 0, 0});
    // Taken from the dialog at the moment of answering, so the answer belongs to the slice sent
    // last. An answer under another id leaves the job waiting.
    h.req_id = m_dlg->LastRequestId();
    h.tag = kBatchTag;
    m_dlg->OnAnswer(connection);
  }
  // After a home answer the job moves on at this timer, so tests pair each Answer(0) with a
  // Next(). The answer to the extended pass ends the job without it.
  void Next() { m_dlg->OnTimer(kBatchNextTimer); }
  // Counts of the grid requests that reached the peer.
  std::vector<int> GridCounts() {
    // A body starts with the request number and, for a grid request, the item count, two bytes
    // each. The size check keeps shorter bodies from being read past their end.
    std::vector<int> out;
    for (const Bytes& b : Bodies())
      if (b.size() >= 4 && LoadU16(b.data()) == 1315) out.push_back(LoadU16(b.data() + 2));
    return out;
  }

  int m_online = 0, m_dsEnabled = 0;
  kvtest::MarketCacheDir m_dir;
  std::unique_ptr<CStockTable> m_table;
  CBatchRequester m_requester;
  CBatchRequestDlg* m_dlg = nullptr;
  std::vector<int> m_dsSent;
  CSink m_sink;
};

// The last argument marks a job as replaceable, and such a waiting job is dropped when another is
// added. Jobs 1, 2, 3 leave 2 and 3; job 4 removes 3; jobs 5 to 11 make nine; job 12 fills the
// queue at ten.
TEST_F(BatchRequesterTest, QueueLimitsAndReplaceableJobs) {
  const std::vector<short> items = Numbers(0, 3, 0);
  EXPECT_EQ(0, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 0, 0, 0, items.data(), 0, 0));   // empty
  g_Online = 0;
  EXPECT_EQ(0, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 0, 0, 0, items.data(), 3, 0));   // offline
  g_Online = 1;
  EXPECT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 1, 0, 0, items.data(), 3, 1));
  EXPECT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 2, 0, 0, items.data(), 3, 0));
  EXPECT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 3, 0, 0, items.data(), 3, 1));
  EXPECT_EQ(2, m_requester.JobCount());   // the first replaceable one was dropped
  for (int i = 4; i <= 11; ++i) EXPECT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, i, 0, 0, items.data(), 3, 0));
  EXPECT_EQ(9, m_requester.JobCount());   // the replaceable job 3 went when job 4 came
  EXPECT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 12, 0, 0, items.data(), 3, 0));
  EXPECT_EQ(0, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 13, 0, 0, items.data(), 3, 0));   // the eleventh
  batch_job j;
  ASSERT_EQ(1, m_requester.TakeJob(&j));
  EXPECT_EQ(2, j.param1);
  EXPECT_EQ(3, j.count);
  // The unary plus yields a plain int, so the macro binds no reference to the stored item.
  EXPECT_EQ(2, +j.items[2]);
  ASSERT_EQ(1, m_requester.TakeJob(&j));
  EXPECT_EQ(4, j.param1);
  // Jobs 5 to 12 still wait here, so the 0 comes from the null pointer and not from an empty
  // queue.
  EXPECT_EQ(0, m_requester.TakeJob(nullptr));
}

TEST_F(BatchRequesterTest, HomeSlicesOfEightyThenTheExtendedMarketsThenComplete) {
  const std::vector<short> items = Numbers(0, 200, 30);
  ASSERT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 5, 6, 0, items.data(), (int)items.size(), 0));
  m_dlg->OnTimer(kBatchTakeTimer);
  ASSERT_TRUE(m_dlg->Busy());
  EXPECT_EQ(kBatchOwner, GetRequestIdOwner(m_dlg->LastRequestId()));
  // The take timer has already sent the first 80. Round one sends the next 80, round two the last
  // 40, and round three finds no home items left and starts the extended pass.
  for (int i = 0; i < 3; ++i) {
    Answer(0);
    Next();
  }
  EXPECT_EQ(1, m_dlg->Pass());
  ASSERT_EQ((std::vector<int>{30}), m_dsSent);
  EXPECT_TRUE(m_dlg->Busy());
  Answer(1);
  EXPECT_FALSE(m_dlg->Busy());
  EXPECT_EQ((std::vector<int>{80, 80, 40}), GridCounts());
  // The completion is posted, so it reaches the sink only once the queue is pumped. It carries the
  // job's two parameters back as wParam and lParam.
  m_ui.Pump();
  ASSERT_EQ(1, m_sink.Count(kDone));
  EXPECT_EQ(5, m_sink.got.back().w);
  EXPECT_EQ(6, m_sink.got.back().l);
}

TEST_F(BatchRequesterTest, ExtendedOnlyGoesStraightToItsPassAndAnUnsendablePassCompletes) {
  const std::vector<short> ds = Numbers(0, 0, 30);
  ASSERT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 0, 0, 0, ds.data(), 30, 0));
  m_dlg->OnTimer(kBatchTakeTimer);
  EXPECT_EQ((std::vector<int>{30}), m_dsSent);
  Answer(1);
  EXPECT_FALSE(m_dlg->Busy());

  // The extended markets are down: the home part is sent, then the job
  // completes instead of holding the requester for the rest of the session.
  g_DsOnline = 0;
  const std::vector<short> mixed = Numbers(10, 20, 5);
  ASSERT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 0, 0, 0, mixed.data(), (int)mixed.size(), 0));
  m_dlg->OnTimer(kBatchTakeTimer);
  ASSERT_TRUE(m_dlg->Busy());
  Answer(0);
  Next();
  EXPECT_FALSE(m_dlg->Busy());
  // Still the one request of the first job, since the hook was not called while g_DsOnline was 0.
  EXPECT_EQ(1u, m_dsSent.size());
  m_ui.Pump();
  EXPECT_EQ(2, m_sink.Count(kDone));
  EXPECT_EQ((std::vector<int>{20}), GridCounts());
}

TEST_F(BatchRequesterTest, PremiumJobWithoutRightsCompletesAtOnceAndATimeOutAbandons) {
  g_RightShPremium = g_RightSzPremium = 0;
  const std::vector<short> items = Numbers(0, 50, 0);
  // The 2 before the items makes this a premium job. With both rights at 0 no slice can be asked
  // for.
  ASSERT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone, 0, 0, 2, items.data(), 50, 0));
  ASSERT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone + 1, 0, 0, 0, items.data(), 50, 0));
  ASSERT_EQ(1, m_requester.AddJob(m_sink.GetSafeHwnd(), kDone + 2, 0, 0, 0, items.data(), 50, 0));
  m_dlg->OnTimer(kBatchTakeTimer);
  EXPECT_FALSE(m_dlg->Busy());   // nothing to ask: done
  m_ui.Pump();
  EXPECT_EQ(1, m_sink.Count(kDone));

  m_dlg->OnTimer(kBatchTakeTimer);
  ASSERT_TRUE(m_dlg->Busy());
  m_dlg->OnTimer(kBatchAnswerTimer);   // 20 seconds without an answer
  EXPECT_FALSE(m_dlg->Busy());
  m_ui.Pump();
  EXPECT_EQ(0, m_sink.Count(kDone + 1));   // abandoned jobs post nothing
  m_dlg->OnTimer(kBatchTakeTimer);       // the next job at the next tick
  EXPECT_TRUE(m_dlg->Busy());
  // An answer with another id is not this job's.
  SetAnswer(Bytes{0, 0, 0, 0});
  // The tag is right and only the id differs, so the id alone decides. The cast wraps 65535 + 1 to
  // 0, as the field is 16 bits wide.
  g_HqAnswerHeader.req_id = (unsigned short)(m_dlg->LastRequestId() + 1);
  g_HqAnswerHeader.tag = kBatchTag;
  m_dlg->OnAnswer(0);
  EXPECT_TRUE(m_dlg->Busy());
  g_Online = 0;
  m_dlg->OnTimer(kBatchTakeTimer);   // offline abandons
  EXPECT_FALSE(m_dlg->Busy());
}

TEST_F(BatchRequesterTest, RefreshTriggersByAge) {
  int now = 10 * 3600;
  // Captures now by reference, so each later change of now moves the clock the triggers see.
  BatchRequesterHooksRef().secondsOfDay = [&] { return now; };
  g_MainFrameWnd = m_sink.GetSafeHwnd();
  g_BatchRequester = &m_requester;
  g_ListNotCurrent = 0;
  // The second session closes at minute 900, which is 15:00. The clock of 15 * 3600 + 600 below is
  // thus ten minutes after the close.
  g_Sessions.close2 = 900;
  EXPECT_EQ(1, RefreshAllQuotesIfStale(60));
  EXPECT_EQ(1, m_sink.Count(WM_COMMAND));
  now += 30;
  EXPECT_EQ(0, RefreshAllQuotesIfStale(60));   // within 60 seconds
  now += 31;
  EXPECT_EQ(1, RefreshAllQuotesIfStale(60));
  now = 15 * 3600 + 600;
  EXPECT_EQ(1, RefreshAllQuotesIfStale(60));   // the one after the close
  now += 3600;
  EXPECT_EQ(0, RefreshAllQuotesIfStale(60));   // not again that day
  BatchRequesterHooksRef().windowsHidden = [] { return 1; };
  // An age of 0 makes the refresh due, so the refusal that follows can come only from the hidden
  // windows.
  g_LastFullStatRefresh = 0;
  EXPECT_EQ(0, RefreshAllStatsIfStale(60));   // hidden by the boss key
  BatchRequesterHooksRef().windowsHidden = nullptr;
  EXPECT_EQ(1, RefreshAllStatsIfStale(60));
  EXPECT_EQ(2, m_sink.Count(UM_REFRESH_ALL_STATS));
  g_LastFullStatRefresh = 0;
  now = 11 * 3600;
  // One call queues two jobs, one for each completion message, which gives the count of 2 below.
  EXPECT_EQ(1, RequestAllStatsIfStale(60, m_sink.GetSafeHwnd(), kDone, kDone + 1, 0, 0));
  EXPECT_EQ(2, m_requester.JobCount());
  g_LastFullQuoteRefresh = 0;
  EXPECT_EQ(1, RequestAllQuotesIfStale(60, m_sink.GetSafeHwnd(), kDone, 0, 0));
  EXPECT_EQ(0, RequestAllQuotesIfStale(60, m_sink.GetSafeHwnd(), kDone, 0, 0));
  EXPECT_EQ(3, m_requester.JobCount());
  // Ten minutes old against a limit of 60 seconds, so without g_ListNotCurrent the refresh would
  // be due.
  g_LastFullQuoteRefresh = now - 600;
  g_ListNotCurrent = 1;   // a list of another day: no second full refresh
  EXPECT_EQ(0, RefreshAllQuotesIfStale(60));
  g_ListNotCurrent = 0;
  // The global points at a member of this fixture, and TearDown does not clear it.
  g_BatchRequester = nullptr;
}

}  // namespace
