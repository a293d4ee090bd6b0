// The count a condition screening selects, checked by hand: 功能/条件选股
// runs its first condition (MACD买入, DIF crossing DEA on the last day) over
// the default scope, and every security's verdict is computed again from the
// day bars the analysis chart shows (the same local history, adjusted as the
// run adjusts it); on 5-minute bars in trading hours the same against the
// local 5-minute history. MA金叉 (5 over 10), which reads only the newest
// bars it looks at, against the averages of the whole history by hand.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "common/code_rules.h"
#include "common/trading_time.h"
#include "data/bar_record.h"
#include "data/stock_table.h"
#include "formula/condition_xg_dlg.h"
#include "platform/core/gbk.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadScreenCountTest : public RoadTest {
public:
  // formulaGbk: the condition to pick in the formula list (empty: the first).
  void Check(int periodIndex, const std::string& formulaGbk = std::string());
};

// DIF above DEA on the last bar and not on the one before; 0 no, 1 yes, -1
// too close to call in single precision.
int MacdCrossByHand(const std::vector<bar_record>& bars) {
  const int n = (int)bars.size();
  if (n < 2) return 0;
  double e12 = bars[0].close, e26 = bars[0].close, dea = 0.0;
  std::vector<double> dif((std::size_t)n), sig((std::size_t)n);
  for (int i = 0; i < n; ++i) {
    const double c = bars[(std::size_t)i].close;
    if (i) {
      e12 = (2.0 * c + 11.0 * e12) / 13.0;
      e26 = (2.0 * c + 25.0 * e26) / 27.0;
    }
    dif[(std::size_t)i] = e12 - e26;
    dea = i ? (2.0 * dif[(std::size_t)i] + 8.0 * dea) / 10.0 : dif[(std::size_t)i];
    sig[(std::size_t)i] = dea;
  }
  const double now = dif[(std::size_t)n - 1] - sig[(std::size_t)n - 1];
  const double before = dif[(std::size_t)n - 2] - sig[(std::size_t)n - 2];
  const double scale = std::max(1e-3, (double)std::fabs(bars[(std::size_t)n - 1].close));
  if (std::fabs(now) < 1e-4 * scale || std::fabs(before) < 1e-4 * scale) return -1;
  return now > 0 && before <= 0 ? 1 : 0;
}

// MA(C,5) crossing above MA(C,10) on the last bar, by the same rule.
int MaCrossByHand(const std::vector<bar_record>& bars) {
  const int n = (int)bars.size();
  if (n < 11) return 0;
  auto ma = [&](int end, int w) {
    double sum = 0;
    for (int i = end - w + 1; i <= end; ++i) sum += bars[(std::size_t)i].close;
    return sum / w;
  };
  const double now = ma(n - 1, 5) - ma(n - 1, 10), before = ma(n - 2, 5) - ma(n - 2, 10);
  const double scale = std::max(1e-3, (double)std::fabs(bars[(std::size_t)n - 1].close));
  if (std::fabs(now) < 1e-4 * scale || std::fabs(before) < 1e-4 * scale) return -1;
  return now > 0 && before <= 0 ? 1 : 0;
}

void CheckCount(RoadScreenCountTest* t, int periodIndex);

TEST_F(RoadScreenCountTest, TheSelectedCountMatchesTheDayBars) { CheckCount(this, 5); }

// The same on 5-minute bars in trading hours.
class RoadScreenCountMinTest : public RoadScreenCountTest {
protected:
  void TuneSimulator(SimOptions& o) override { o.clockMinute = 10 * 60 + 30; }
};
TEST_F(RoadScreenCountMinTest, TheSelectedCountMatchesTheFiveMinuteBars) { CheckCount(this, 1); }

void CheckCount(RoadScreenCountTest* t, int periodIndex) { t->Check(periodIndex); }

TEST_F(RoadScreenCountTest, TheMovingAverageCrossCountMatchesTheWholeHistory) {
  Check(5, "MA\xBD\xF0\xB2\xE6");   // MA金叉, GBK
}

void RoadScreenCountTest::Check(int periodIndex, const std::string& formulaGbk) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  PickFromMenu("功能", "条件选股");
  ASSERT_TRUE(WaitFor([&] { return OpenWindow<CConditionXgDlg>() != nullptr; })) << "功能/条件选股 opened no dialog";
  CConditionXgDlg* dlg = OpenWindow<CConditionXgDlg>();
  // The period chosen with the keyboard on the period list.
  ClickMiddle(dlg->PeriodList().GetWidget());
  Key(Qt::Key_Escape);
  for (int k = 5; k > periodIndex; --k) Key(Qt::Key_Up);
  ASSERT_TRUE(WaitFor([&] { return dlg->PeriodList().GetCurSel() == periodIndex; }))
      << "the period list shows " << dlg->PeriodList().GetCurSel();
  if (!formulaGbk.empty()) {
    // The condition picked in the formula list with the keys.
    CComboBox& list = dlg->FormulaList();
    int at = -1;   // the lines read "name - description"
    for (int k = 0; k < list.GetCount() && at < 0; ++k)
      if (list.GetLBText(k).rfind(GbkToUtf8(formulaGbk) + " ", 0) == 0) at = k;
    ASSERT_GE(at, 0) << "the formula list has no " << GbkToUtf8(formulaGbk);
    ClickMiddle(list.GetWidget());
    Key(Qt::Key_Escape);
    // The keys go on once the list is closed and the box has the keyboard
    // again (a long list's pop-up closes later than a short one's).
    QWidget* box = list.GetWidget();
    Await([box] {
      auto* c = qobject_cast<QComboBox*>(box);
      return c && !(c->view() && c->view()->isVisible()) && QApplication::focusWidget() == box;
    }, "the formula list's box to have the keys");
    for (int k = list.GetCurSel(); k < at; ++k) Key(Qt::Key_Down);
    ASSERT_TRUE(WaitFor([&] { return list.GetCurSel() == at; })) << "the formula list shows " << list.GetCurSel();
  }
  ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_ADD));
  ASSERT_TRUE(WaitFor([&] { return dlg->Conditions().records.size() == 1; })) << "加入条件 added no condition";
  const std::string picked = formulaGbk.empty() ? std::string("MACD\xC2\xF2\xC8\xEB") : formulaGbk;   // MACD买入, GBK
  ASSERT_EQ(picked, std::string(dlg->Conditions().records[0].name));
  if (periodIndex >= 5) OnNextDialog([](CDialog&) {});   // the day data's download runs and closes
  openWindowLimitMs = 3 * road::StepLimitMs();
  ClickMiddle(&dlg->Button(CConditionXgDlg::IDC_RUN));
  const bool done = WaitFor([&] { return !dlg->IsRunning() && dlg->SelectedText().GetWindowText().find('/') != std::string::npos; },
                            3 * road::StepLimitMs());
  openWindowLimitMs = 0;
  ASSERT_TRUE(done) << "the screening found nothing; messages: " << (boxes.empty() ? "none" : boxes.back())
                    << "; dialogs " << DialogsSeen() << "; running " << dlg->IsRunning();
  const std::set<std::int16_t> found(dlg->Results().begin(), dlg->Results().end());

  const std::vector<scope_entry>& sc = dlg->Scope();
  std::vector<std::int16_t> scope(6000, -1);
  const int n = CollectSecurities(sc.data(), (int)sc.size(), scope.data(), 6000);
  ASSERT_GT(n, 0);
  scope.resize((std::size_t)n);
  const int day = PeriodFromCommandIndex(periodIndex);
  int byHand = 0, unsure = 0;
  std::vector<std::string> wrong;
  for (std::int16_t no : scope) {
    const security_record* s = g_StockTable->GetStockByIndex(no);
    if (!s || !(s->prev_close > 0.0001f)) continue;
    std::vector<bar_record> bars(4000);
    const int got = g_StockTable->ReadBars(s, bars.data(), (int)bars.size(), day, nullptr, nullptr, 1);
    bars.resize((std::size_t)std::max(got, 0));
    if (!bars.empty() && periodIndex >= 5) g_StockTable->AdjustBars(s, bars.data(), 0, (int)bars.size() - 1, (int)bars.size(), 1, day);
    const int v = formulaGbk.empty() ? MacdCrossByHand(bars) : MaCrossByHand(bars);
    if (v < 0) {
      ++unsure;
      continue;
    }
    byHand += v;
    if ((v == 1) != (found.count(no) == 1)) wrong.push_back(CodeOf(no) + (v ? " missed" : " selected wrongly"));
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " verdicts differ from the day bars, first " << (wrong.empty() ? std::string() : wrong[0]) << "; by hand "
                             << byHand << ", the run " << found.size() << ", unsure " << unsure;
  // The day data come down before the run; 5-minute data only from the
  // download window, so on a fresh installation they select nothing.
  if (periodIndex >= 5) EXPECT_GT(byHand, 0);
  else ASSERT_FALSE(boxes.empty()) << "the run on 5-minute bars asked nothing about their local data";
  if (periodIndex < 5) EXPECT_NE(std::string::npos, boxes[0].find("5分钟")) << boxes[0];
}

}  // namespace
