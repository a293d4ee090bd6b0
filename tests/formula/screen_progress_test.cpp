// A screening run under its progress window: the bar follows the securities
// done while the workers run, and the window's cancel stops the run with no
// result.
#include "formula/screen_progress.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "common/calc_engine.h"
#include "controls/color_progress_ctrl.h"
#include "formula/condition_scheme.h"
#include "formula/screen_runner.h"
#include "platform/core/gbk.h"
#include "tests/formula/screen_market_fixture.h"

namespace {

// Runs a one-condition moving-average screen (5 over 10) on the fixture market twice, with the
// progress window's poll function as the link between the two. The poll receives the counts of
// securities done and in total, moves the bar, and its answer decides whether the run goes on. The
// first run is left to finish, and the second has its cancel button pressed beforehand. The market
// must outlive both runs, as it supplies the scope and the engine.
cos_scheme MaCross() {
  cos_scheme list;
  xg_cos_record r{};
  const std::string g = Utf8ToGbk("MA金叉");
  // The copy brings no terminator; the bytes after it are zero from the initialisation of r.
  std::memcpy(r.name, g.data(), g.size());
  r.paramCount = 2;
  r.params[0] = 5;
  r.params[1] = 10;
  r.period = 5;
  list.records.push_back(r);
  return list;
}

TEST(ScreenProgress, FollowsTheRunAndCancelStopsIt) {
  kvtest::ScreenMarket market(120);
  const auto& scope = market.Scope();
  {
    CScreenProgress progress(nullptr, "正在进行选股,请稍等...", false, {"A", "B"});
    screen_run_options o;
    o.workers = 2;
    int calls = 0, lastDone = -1;
    auto poll = progress.Poll();
    // The wrapper records each call and hands back the window's own answer, so the window still
    // controls the run. It captures locals by reference, so they must live until the run returns.
    o.poll = [&](int done, int total) {
      ++calls;
      lastDone = done;
      EXPECT_EQ(total, (int)scope.size());
      return poll(done, total);
    };
    std::vector<std::int16_t> out;
    std::string msg;
    EXPECT_EQ(RunConditionScreen(*g_CalcInterface, MaCross(), cos_run_settings{}, scope.data(), (int)scope.size(), &out,
                                 o, &msg),
              COS_RUN_DONE);
    EXPECT_GE(calls, 1);
    EXPECT_LE(lastDone, (int)scope.size());
    EXPECT_FALSE(progress.Cancelled());
    // The bar counts in securities, so its position is the last done count itself.
    EXPECT_EQ(progress.Window().GetBar()->GetPos(), lastDone);
  }
  {
    CScreenProgress progress(nullptr, "正在进行选股,请稍等...", false);
    // The cancel button pressed before the first poll: the run stops at once.
    CPlainButton* cancel = progress.Window().GetCancelButton();
    ::SendMessage(cancel->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    ::SendMessage(cancel->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    screen_run_options o;
    o.workers = 2;
    o.poll = progress.Poll();
    // The list starts with an entry so that the emptiness check below shows that a stopped run
    // clears it.
    std::vector<std::int16_t> out{7};
    std::string msg;
    EXPECT_EQ(RunConditionScreen(*g_CalcInterface, MaCross(), cos_run_settings{}, scope.data(), (int)scope.size(), &out,
                                 o, &msg),
              COS_RUN_STOPPED);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(progress.Cancelled());
  }
}

}  // namespace
