// The road of 盘后数据下载 over the whole market: the day lines of every
// security from the dialog's first date to today, as a user of the demo's
// market (400 securities an exchange) starts it after making a combined
// index (a security of the terminal's own, which the server does not know);
// and a server that stops answering in the middle of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/globals.h"
#include "data/local_stock_store.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "platform/gui/dialog.h"
#include "platform/gui/property_sheet.h"
#include "shell/download_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadDownloadTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.szCount = o.shCount = 400; }
  // 工具/组合品种管理: a combined index of two shares (a local instrument
  // after the Shenzhen rows).
  void MakeIndex() {
    MakeCombinedIndex("ROADIDX", {"600000", "000001"});
    ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 3 && !OpenWindow<CPropertySheet>(); }))
        << "the combined index was not made; messages " << (boxes.empty() ? "none" : boxes.back());
    ASSERT_GE(StockNo("393001", 0), 0) << "the index is not a security of the table";
    boxes.clear();
  }
  // 系统/盘后数据下载 with the day lines ticked and 开始下载; tune runs on the
  // dialog first. Followed until the download no longer runs or limitMs
  // passed (then it is cancelled), and the dialog closed; true when it
  // ended by itself. *status is its last status line, *where the security
  // of its position then.
  struct Follow {
    CDownloadDlg* dl = nullptr;
    CDialog* d = nullptr;
    QElapsedTimer total;
    int limitMs = 0;
    int gridAsked = 0;           // the grid's page requests when the download started
    int gridAskedMeanwhile = 0;  // and while it ran
    qint64 ranMs = 0;
    bool ended = false, closed = false;
    std::string status, where;
  };
  // The quote grid's page requests the simulator answered so far.
  int GridAsked() const {
    return sim->RequestCount(1315) + sim->RequestCount(1342) + sim->RequestCount(1316) + sim->RequestCount(1341);
  }
  qint64 ranMs = 0;
  int gridAskedMeanwhile = 0;
  void Watch(const std::shared_ptr<Follow>& f) {
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    Await([f, since] { return !f->dl->Running() || since->elapsed() > 10000; }, "the download ends or goes on");
    Then([this, f] {
      f->status = f->dl->GetDlgItemText(IDC_DL_STATUS);
      // The security of the position the status names ("... 400/801").
      const std::size_t slash = f->status.rfind('/'), space = f->status.rfind(' ', slash);
      if (slash != std::string::npos && space != std::string::npos) {
        const int pos = std::atoi(f->status.c_str() + space + 1);
        const std::vector<int>& list = f->dl->List(0);
        if (pos >= 0 && pos < (int)list.size()) f->where = CodeOf(list[(std::size_t)pos]);
      }
      if (f->dl->Running() && f->total.elapsed() < f->limitMs) {
        Watch(f);
        return;
      }
      f->ended = !f->dl->Running();
      f->ranMs = f->total.elapsed();
      f->gridAskedMeanwhile = GridAsked() - f->gridAsked;
      if (f->dl->Running()) {   // given up: cancelled (asked, OK), so that the dialog closes
        boxAnswers.push_back(IDOK);
        ClickMiddle(f->d->GetDlgItem(IDOK));
      }
      Then([this, f] {
        f->closed = true;
        ClickMiddle(f->d->GetDlgItem(IDCANCEL));
      });
    });
  }
  bool Download(const std::function<void(CDownloadDlg&)>& tune, int limitMs, std::string* status, std::string* where) {
    auto f = std::make_shared<Follow>();
    f->limitMs = limitMs;
    OnNextDialog([this, f, tune](CDialog& d) {
      f->d = &d;
      f->dl = dynamic_cast<CDownloadDlg*>(&d);
      ASSERT_NE(nullptr, f->dl);
      if (tune) tune(*f->dl);
      ASSERT_NE(nullptr, StartDayLinesDownload(d));
      Await([f] { return f->dl->Running() || f->dl->GetDlgItemText(IDC_DL_STATUS).find("下载") != std::string::npos; },
            "the download starts");
      Then([this, f] {
        f->total.start();
        f->gridAsked = GridAsked();
        Watch(f);
      });
    });
    openWindowLimitMs = limitMs;
    PickFromMenu("系统", "盘后数据下载");
    EXPECT_TRUE(WaitFor([&] { return f->closed && !OpenWindow<CDownloadDlg>(); }, limitMs + 2 * road::StepLimitMs()))
        << "the download dialog did not close";
    openWindowLimitMs = 0;
    *status = f->status;
    *where = f->where;
    ranMs = f->ranMs;
    gridAskedMeanwhile = f->gridAskedMeanwhile;
    return f->ended;
  }
};

TEST_F(RoadDownloadTest, TheWholeMarketFromTheFirstDateFinishes) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  MakeIndex();
  std::string status, where;
  long from = 0;
  const bool ended = Download([&](CDownloadDlg& d) { from = d.m_dayFrom; }, 12 * road::StepLimitMs(), &status, &where);
  ASSERT_TRUE(ended) << "the download did not end; status " << status << " at " << where << "; bar requests "
                     << sim->RequestCount(4040);
  EXPECT_EQ("下载完毕.", status) << "at " << where;
  // The grid's quotes stayed live meanwhile: it asked on its timer (every 6 s).
  if (ranMs > 7000) EXPECT_GE(gridAskedMeanwhile, (int)(ranMs / 6000) - 1) << "the grid asked nothing in " << ranMs << " ms of download";
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // The whole list was asked for, chunk by chunk, from the first date on.
  EXPECT_GE(sim->RequestCount(4040), 800);
  EXPECT_LE(from, 20100101);
  std::vector<bar_record> bars(4000);
  const security_record* s = g_StockTable->FindStock("600000", 1);
  ASSERT_NE(nullptr, s);
  EXPECT_GT(g_StockTable->ReadBars(s, bars.data(), 4000, 4, nullptr, nullptr, 1), 500) << "the day bars did not come down";
}

// The server stops answering in the middle of the download: the download
// does not wait for good; it ends as failed and says why.
TEST_F(RoadDownloadTest, AServerThatStopsAnsweringEndsTheDownloadWithAMessage) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  std::string status, where;
  const bool ended = Download(
      [&](CDownloadDlg& d) {
        d.m_answerWaitMs = 3000;
        SimFault f;
        f.kind = SimFault::stall;
        f.seconds = 60;
        sim->AddFault(f, 30);   // an answer well into the day bars
      },
      4 * road::StepLimitMs(), &status, &where);
  ASSERT_TRUE(ended) << "the download still waits; status " << status;
  EXPECT_EQ("下载失败:行情主站没有应答.", status);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(std::string::npos, boxes.back().find("没有应答")) << boxes.back();
}

}  // namespace
