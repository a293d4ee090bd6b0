// The road from 盘后数据下载 to a screening: once the day lines of the whole
// market came down, 智能选股 computes on them without a note that the local
// day data are too few (the local history is the Shanghai composite's day
// file, under the code the security list gives the composite).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "formula/clever_xg_dlg.h"
#include "platform/gui/dialog.h"
#include "shell/download_dlg.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadLocalDataTest : public RoadTest {
protected:
  void DownloadDayLines() {
    bool downloaded = false;
    OnNextDialog([&](CDialog& d) {
      CDownloadDlg* dl = StartDayLinesDownload(d);
      ASSERT_NE(nullptr, dl);
      Await([dl] { return !dl->Running() && dl->GetDlgItemText(IDC_DL_STATUS).find("下载") != std::string::npos; },
            "the download ends");
      Then([this, &d, &downloaded] {
        downloaded = true;
        ClickMiddle(d.GetDlgItem(IDCANCEL));
      });
    });
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("系统", "盘后数据下载");
    ASSERT_TRUE(WaitFor([&] { return downloaded && !OpenWindow<CDownloadDlg>(); }, 3 * road::StepLimitMs()))
        << "the download did not end; messages " << (boxes.empty() ? "none" : boxes.back());
    openWindowLimitMs = 0;
  }
};

TEST_F(RoadLocalDataTest, TheSignalScreeningAfterTheDownloadSaysNothingOfTooFewDays) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ASSERT_NO_FATAL_FAILURE(DownloadDayLines());
  boxes.clear();
  openWindowLimitMs = 3 * road::StepLimitMs();
  PickFromMenu("功能", "智能选股");
  const bool open = WaitFor([&] { return OpenWindow<CCleverXgDlg>() != nullptr; }, 3 * road::StepLimitMs());
  openWindowLimitMs = 0;
  EXPECT_TRUE(open) << "智能选股 opened no window; messages: " << (boxes.empty() ? "none" : boxes.back());
  EXPECT_TRUE(std::none_of(boxes.begin(), boxes.end(),
                           [](const std::string& b) { return b.find("本地日线数据") != std::string::npos; }))
      << boxes.front();
}

}  // namespace
