// The condition screening dialog over the fixture market: its opening
// state, adding and deleting conditions by period, the period rules,
// saving and loading a scheme, a run into the condition-stock block, a run
// stopped from its own button, and a scheme naming an unknown formula.
#include "formula/condition_xg_dlg.h"

#include <gtest/gtest.h>

#include <ctime>

#include "controls/input_text_dlg.h"

#include <filesystem>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/block.h"
#include "data/block_list.h"
#include "net/batch_requester.h"
#include "net/hq_messages.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/msgbox.h"
#include "tests/formula/screen_market_fixture.h"
#include "tests/formula/xg_scope_choice.h"

namespace {

using kvtest::ScreenMarket;

// Averages the n closes ending at bar k, so Ma(b, 9, 5) covers bars 5 to 9. It needs k >= n - 1,
// because a negative index would be cast to a huge unsigned one.
double Ma(const std::vector<bar_record>& b, int k, int n) {
  double s = 0;
  for (int i = k - n + 1; i <= k; ++i) s += b[(std::size_t)i].close;
  return s / n;
}
// True only on the bar where the 5-bar mean first rises above the 10-bar mean. Equal means on the
// bar before count as not yet above, so a touch followed by a rise is a cross. The look back
// reaches bar k - 10, so k must be at least 10.
bool CrossAt(const std::vector<bar_record>& b, int k) {
  return Ma(b, k, 5) > Ma(b, k, 10) && !(Ma(b, k - 1, 5) > Ma(b, k - 1, 10));
}

// Each test gets its own market and dialog. The market is declared before the dialog, so it is
// built first and destroyed last, and the dialog has its data for as long as it lives.
class ConditionDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Message boxes are recorded instead of shown, so no test waits for a user. The lambda reads
    // answer when a box is raised, which lets a test change its reply between two calls.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return answer;
    });
    // This global outlives a dialog. Clearing it before the dialog is created keeps an earlier
    // test's choice out of the opening selection, which is expected to be 0.
    g_LastConditionFormula = 0;
    InstallSectorHooks();   // the scope's lists by category
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
  }
  // The message box backend captures this fixture and the name question is static, so both are
  // removed before the fixture goes away. The user block count is global as well and would leak a
  // test's sector into the next.
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    CConditionXgDlg::SetNameQuestion(nullptr);
    g_UserBlockCount = 0;
  }
  // The answer is passed by reference so that what it records, such as seen, can be read by the
  // caller afterwards. The hook must exist before the click, since the modal dialog opens and
  // closes inside SendMessage.
  void ToBlock(kvtest::BlockAnswer& a) {
    CModalDialogHook hook(std::ref(a));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CConditionXgDlg::IDC_TO_BLOCK, BN_CLICKED), 0);
  }
  // The parameter hides the fixture's member of the same name, so the message box reply is not
  // involved here. The count check catches a button that opened no dialog, or more than one.
  void ChangeScope(kvtest::ScopeAnswer& answer) {
    CModalDialogHook hook(std::ref(answer));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CConditionXgDlg::IDC_SCOPE, BN_CLICKED), 0);
    EXPECT_EQ(hook.Count(), 1);
  }
  // Returns a block's securities in sorted order, so tests compare membership and not the order of
  // writing. A negative result from the read is clamped to 0 and gives an empty vector.
  std::vector<std::int16_t> Block(int list) {
    std::vector<std::int16_t> b(6000, -1);
    b.resize((std::size_t)std::max(ReadBlockFile(list, b.data()), 0));
    std::sort(b.begin(), b.end());
    return b;
  }
  // Matches the start of each line, because the list shows more than the bare name, as in "MA金叉
  // (5,10)". The change handler is called directly after the selection is set, so the dialog
  // reacts as it would to a user's choice.
  void ChooseFormula(const char* name) {
    for (int i = 0; i < dlg.FormulaList().GetCount(); ++i)
      if (dlg.FormulaList().GetLBText(i).rfind(name, 0) == 0) {
        dlg.FormulaList().SetCurSel(i);
        dlg.OnFormulaChange();
        return;
      }
    // FAIL leaves only this helper. The calling test continues with the formula that was selected
    // before.
    FAIL() << name;
  }
  // p is a position in the period list: 4 is 60 minutes, 5 is daily and 6 is weekly.
  void ChoosePeriod(int p) {
    dlg.PeriodList().SetCurSel(p);
    dlg.OnPeriodChange();
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> v;
    for (int i = 0; i < dlg.ConditionList().GetCount(); ++i) v.push_back(dlg.ConditionList().GetText(i));
    return v;
  }
  ScreenMarket market;
  std::vector<std::string> boxes;
  int answer = IDOK;
  CConditionXgDlg dlg;
};

TEST_F(ConditionDlgTest, OpensWithItsDefaults) {
  EXPECT_EQ(dlg.GetWindowText(), "条件选股");
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股在下载的本地数据中进行,请确保数据完整");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(240, 0, 0));
  EXPECT_EQ(dlg.FormulaList().GetCount(), g_CalcInterface->GetIndexNum(1));
  EXPECT_EQ(dlg.FormulaIndex(), 0);
  EXPECT_EQ(dlg.PeriodList().GetCurSel(), 5);
  EXPECT_EQ(dlg.PeriodList().GetLBText(5), "日线");
  EXPECT_EQ(dlg.Button(CConditionXgDlg::IDC_AND).GetCheck(), BST_CHECKED);
  EXPECT_FALSE(dlg.Button(CConditionXgDlg::IDC_AND).IsWindowEnabled());
  EXPECT_FALSE(dlg.StartDate().IsWindowEnabled());
  // Both pickers take the program's date range: 10,000 days either side of now.
  const std::time_t now = std::time(nullptr);
  for (CDateTimeCtrl* picker : {&dlg.StartDate(), &dlg.EndDate()}) {
    std::time_t lo = 0, hi = 0;
    ASSERT_TRUE(picker->GetRange(&lo, &hi));
    // 10,000 days of 86,400 seconds make 864,000,000. The tolerance is one day either way.
    EXPECT_NEAR((double)(now - lo), 864000000.0, 86400.0);
    EXPECT_NEAR((double)(hi - now), 864000000.0, 86400.0);
  }
  EXPECT_EQ(dlg.Button(CConditionXgDlg::IDC_EXACT).GetCheck(), BST_CHECKED);
  // The two radio buttons show their whole text inside the dialog.
  RECT client;
  dlg.GetClientRect(&client);
  for (UINT id : {CConditionXgDlg::IDC_AND, CConditionXgDlg::IDC_OR}) {
    CButton& b = dlg.Button(id);
    RECT r;
    b.GetWindowRect(&r);
    // The button's rectangle comes back in screen coordinates and has to be converted before its
    // right edge can be compared with the client area.
    dlg.ScreenToClient(&r);
    EXPECT_GE(r.right - r.left, b.GetWidget()->sizeHint().width()) << id;
    EXPECT_LE(r.right, client.right) << id;
  }
}

TEST_F(ConditionDlgTest, ConditionsOfOnePeriodStayTogether) {
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  ChoosePeriod(6);
  dlg.OnAdd();
  // This daily condition is added after the weekly one but must land beside the first daily one,
  // so the list reads daily, daily, weekly and the weekly record moves to index 2.
  ChoosePeriod(5);
  dlg.OnAdd();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"MA金叉 (5,10) 日线", "MA金叉 (5,10) 日线", "MA金叉 (5,10) 周线"}));
  EXPECT_TRUE(dlg.Button(CConditionXgDlg::IDC_OR).IsWindowEnabled());
  const int third = dlg.Conditions().records[2].period;
  EXPECT_EQ(third, 6);
  dlg.ConditionList().SetCurSel(1);
  dlg.OnDelete();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"MA金叉 (5,10) 日线", "MA金叉 (5,10) 周线"}));
  EXPECT_EQ(dlg.ConditionList().GetCurSel(), 0);
  while (dlg.Conditions().records.size() < 30) dlg.OnAdd();
  boxes.clear();
  // This is the 31st condition. The list stops at 30, so the add must raise one box and leave the
  // records as they were.
  dlg.OnAdd();
  EXPECT_EQ(dlg.Conditions().records.size(), 30u);
  EXPECT_EQ(boxes, std::vector<std::string>{"条件太多，不能再加入!"});
}

TEST_F(ConditionDlgTest, MinutePeriodsClearTheHistorySwitchAndHideTheAdjustment) {
  dlg.Button(CConditionXgDlg::IDC_HISTORY).SetCheck(BST_CHECKED);
  ChoosePeriod(4);   // 60分钟
  EXPECT_EQ(dlg.Button(CConditionXgDlg::IDC_HISTORY).GetCheck(), BST_UNCHECKED);
  EXPECT_FALSE(dlg.Button(CConditionXgDlg::IDC_EXACT).IsWindowVisible());
  ChoosePeriod(6);
  EXPECT_TRUE(dlg.Button(CConditionXgDlg::IDC_EXACT).IsWindowVisible());
  // Setting the check mark only changes the button. The handler called below is what raises the
  // notice and enables the start date.
  dlg.Button(CConditionXgDlg::IDC_HISTORY).SetCheck(BST_CHECKED);
  boxes.clear();
  dlg.OnHistorySwitch();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(dlg.StartDate().IsWindowEnabled());
}

TEST_F(ConditionDlgTest, SaveAndLoadAScheme) {
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  dlg.OnAdd();
  // Both buttons are set by hand because the check marks are changed in code, without a click that
  // would switch the pair.
  dlg.Button(CConditionXgDlg::IDC_AND).SetCheck(BST_UNCHECKED);
  dlg.Button(CConditionXgDlg::IDC_OR).SetCheck(BST_CHECKED);
  std::string proposed;
  CConditionXgDlg::SetNameQuestion([&](const std::string& p, std::string* name) {
    proposed = p;
    *name = " two ";
    return true;
  });
  dlg.OnSave();
  // The proposal joins the names of the conditions in lower case with an underscore, leaving out
  // parameters and period.
  EXPECT_EQ(proposed, "ma金叉_ma金叉");
  // The spaces around the entered name are trimmed, so " two " becomes two.cos.
  ASSERT_TRUE(std::filesystem::exists(market.Dir() + "/two.cos"));
  // A name leaving the folder is refused.
  CConditionXgDlg::SetNameQuestion([&](const std::string&, std::string* name) {
    *name = "..\\evil";
    return true;
  });
  boxes.clear();
  dlg.OnSave();
  EXPECT_EQ(boxes.size(), 1u);
  // Loading replaces the list and the mode.
  CConditionXgDlg other;
  ASSERT_TRUE(other.CreateModeless(nullptr));
  // The hook presses OK without choosing a line, so this load depends on the chooser's own initial
  // selection.
  CModalDialogHook hook([&](CDialog& d) { d.SendMessage(WM_COMMAND, IDOK, 0); });
  other.OnLoad();
  ASSERT_EQ(other.Conditions().records.size(), 2u);
  EXPECT_EQ(other.Conditions().combineOr, 1);
  EXPECT_EQ(other.Button(CConditionXgDlg::IDC_OR).GetCheck(), BST_CHECKED);
  EXPECT_EQ(other.ConditionList().GetText(0), "MA金叉 (5,10) 日线");
}

TEST_F(ConditionDlgTest, RunWritesTheConditionStocks) {
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  dlg.RunScreening();
  std::vector<std::int16_t> want;
  // The last bar's index is taken from the first security and used for all of them, which relies
  // on every series in the fixture having the same length.
  const int n = (int)market.Bars(0).size() - 1;
  for (int i = 0; i < ScreenMarket::kSecurities; ++i)
    if (CrossAt(market.Bars(i), n)) want.push_back(market.Scope()[(std::size_t)i]);
  std::vector<std::int16_t> got = dlg.Results();
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股完毕. ");
  EXPECT_EQ(dlg.CountText().GetWindowText(), "300");
  char share[32];
  // The text holds the number chosen and its share of the 300 screened securities, with one
  // decimal.
  std::snprintf(share, sizeof share, "%d/%.1f%%", (int)want.size(), want.size() * 100.0 / 300.0);
  EXPECT_EQ(dlg.SelectedText().GetWindowText(), share);
  std::vector<std::int16_t> block(6000, -1);
  const int k = ReadBlockFile(1, block.data());
  block.resize((std::size_t)std::max(k, 0));
  std::sort(block.begin(), block.end());
  EXPECT_EQ(block, want);
  EXPECT_EQ(dlg.Button(IDCANCEL).GetWindowText(), "关闭");
  // A completed run marks the conditions as used, which is why the next formula choice clears
  // them. A stopped run does not set this mark.
  EXPECT_TRUE(dlg.IsStale());
  // The next formula chosen starts a new list.
  ChooseFormula("放量上涨");
  EXPECT_TRUE(dlg.Conditions().records.empty());
}

TEST_F(ConditionDlgTest, AChosenScopeLimitsTheRun) {
  // A user sector of three Shanghai securities beside the Shenzhen A shares.
  const std::vector<std::int16_t> sector = {market.Scope()[150], market.Scope()[151], market.Scope()[299]};
  kvtest::MakeUserSector(sector);
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "上证Ａ股 深证Ａ股 ");
  EXPECT_TRUE(dlg.Button(CConditionXgDlg::IDC_SCOPE).IsWindowEnabled());
  // Each pair is a category and a position in it. As the label below shows, {0, 2} is the Shenzhen
  // A shares and {5, 0} the first user sector.
  kvtest::ScopeAnswer answer{{{0, 2}, {5, 0}}};
  ChangeScope(answer);
  // The dialog showed the scope it was given.
  ASSERT_EQ(answer.shownTicked.size(), 2u);
  EXPECT_EQ(answer.shownTicked[0].index, 0);
  EXPECT_EQ(answer.shownTicked[1].index, 2);
  ASSERT_EQ(dlg.Scope().size(), 2u);
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "深证Ａ股 自选一 ");
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  dlg.RunScreening();
  const int n = (int)market.Bars(0).size() - 1;
  std::vector<std::int16_t> want;
  for (int i = 0; i < ScreenMarket::kSecurities; ++i)
    if ((i < 150 || i == 150 || i == 151 || i == 299) && CrossAt(market.Bars(i), n))
      want.push_back(market.Scope()[(std::size_t)i]);
  std::sort(want.begin(), want.end());
  int shanghaiCrossing = 0;
  for (int i = 152; i < 299; ++i) shanghaiCrossing += CrossAt(market.Bars(i), n) ? 1 : 0;
  ASSERT_GT(shanghaiCrossing, 0);   // securities outside the scope that would be chosen
  std::vector<std::int16_t> got = dlg.Results();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(Block(1), want);
  // 150 Shenzhen securities plus the 3 from the sector. The count covers what was screened, not
  // what was chosen.
  EXPECT_EQ(dlg.CountText().GetWindowText(), "153");
  // Cancel keeps the scope.
  kvtest::ScopeAnswer cancelled{{{0, 0}}, {}, true};
  ChangeScope(cancelled);
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "深证Ａ股 自选一 ");
  EXPECT_EQ(dlg.Scope().size(), 2u);
}

TEST_F(ConditionDlgTest, AnEmptyScopeIsRefusedAndWritesNothing) {
  const std::vector<std::int16_t> before = {market.Scope()[7]};
  // One security is stored beforehand, so even the writing of an empty result would show up as a
  // change.
  WriteBlockFile(1, before.data(), 1);
  kvtest::ScopeAnswer none;
  ChangeScope(none);
  EXPECT_TRUE(dlg.Scope().empty());
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "");
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  boxes.clear();
  const std::string status = dlg.Status().GetWindowText(), count = dlg.CountText().GetWindowText();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"请选定选股范围!或选股范围中没有股票!"});
  EXPECT_EQ(Block(1), before);
  // Refused before the dialog changed anything for the run.
  EXPECT_EQ(dlg.Status().GetWindowText(), status);
  EXPECT_EQ(dlg.CountText().GetWindowText(), count);
  EXPECT_EQ(dlg.Button(IDCANCEL).GetWindowText(), "关闭");
}

// A run brings stale quotes of the whole market up to date first (the main
// window's full refresh, at most every 600 seconds); a refused run does not.
TEST_F(ConditionDlgTest, ARunRefreshesStaleWholeMarketQuotesFirst) {
  // Stands in for the main window: it counts the refresh commands it receives and hands each
  // message on to the base class.
  struct Catcher : CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_COMMAND && LOWORD(wParam) == kCmdRefreshAllQuotes) ++refreshes;
      return CWnd::WindowProc(message, wParam, lParam);
    }
    int refreshes = 0;
  } frame;
  // Checked before the globals are replaced, so a failure here returns without leaving them
  // altered.
  ASSERT_TRUE(frame.Create("frame", WS_CHILD, RECT{0, 0, 10, 10}, nullptr, 1));
  const HWND savedFrame = g_MainFrameWnd.load();
  const int savedOnline = g_Online;
  g_MainFrameWnd = frame.GetSafeHwnd();
  g_Online = 1;
  // Zero makes the last refresh look far older than 600 seconds, so one is due as soon as a run is
  // accepted.
  g_LastFullQuoteRefresh = 0;
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  kvtest::ScopeAnswer none;
  ChangeScope(none);
  // The refused run comes first, while the refresh is still due. After an accepted run, a count
  // that did not rise could also be explained by the 600-second limit.
  dlg.RunScreening();   // refused: no security in scope
  EXPECT_EQ(frame.refreshes, 0);
  kvtest::ScopeAnswer shanghai{{{0, 0}}};
  ChangeScope(shanghai);
  dlg.RunScreening();
  EXPECT_EQ(frame.refreshes, 1);
  // The saved values go back before frame is destroyed at the end of the test, otherwise the
  // global would keep the handle of a dead window.
  g_Online = savedOnline;
  g_MainFrameWnd = savedFrame;
  g_LastFullQuoteRefresh = 0;
}

TEST_F(ConditionDlgTest, TheScopeKeepsAHundredEntriesAtMost) {
  // 19 + 32 + 52 gives 103 ticks, three over the limit. Categories 0 and 1 use 51 places, which
  // leaves 49 for category 2, so the last entry kept has index 48.
  kvtest::ScopeAnswer many;
  for (int k = 0; k < 19; ++k) many.tick.push_back({0, k});
  for (int k = 0; k < 32; ++k) many.tick.push_back({1, k});
  for (int k = 0; k < 52; ++k) many.tick.push_back({2, k});
  ChangeScope(many);
  ASSERT_EQ(dlg.Scope().size(), 100u);
  EXPECT_EQ(dlg.Scope().front().kind, 0);
  EXPECT_EQ(dlg.Scope().back().kind, 2);
  EXPECT_EQ(dlg.Scope().back().index, 48);
  // Shown again, the dialog ticks those 100.
  kvtest::ScopeAnswer again;
  ChangeScope(again);
  EXPECT_EQ(again.shownTicked.size(), 100u);
}

TEST_F(ConditionDlgTest, RunIntoAChosenBlockOnceItMayBeCleared) {
  const std::vector<std::int16_t> old = {market.Scope()[5], market.Scope()[6]};
  kvtest::MakeUserSector(old);
  const std::vector<std::int16_t> tjg = {market.Scope()[9]};
  // The condition-stock block gets a known content, so the test can show that a run into another
  // block leaves it alone.
  WriteBlockFile(1, tjg.data(), 1);
  EXPECT_TRUE(dlg.Button(CConditionXgDlg::IDC_TO_BLOCK).IsWindowEnabled());
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  // The block holds securities: the question is refused, nothing runs or is written.
  answer = IDCANCEL;
  kvtest::BlockAnswer user;
  ToBlock(user);
  EXPECT_EQ(user.seen, 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"这个板块中原来存在的股票将被清空,是否继续?"});
  EXPECT_EQ(Block(2), old);
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股在下载的本地数据中进行,请确保数据完整");
  // The chooser cancelled: nothing asked, nothing written.
  boxes.clear();
  kvtest::BlockAnswer cancelled{2, true};
  ToBlock(cancelled);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Block(2), old);
  // Agreed: the run's result replaces the user sector; the condition stocks stay.
  answer = IDOK;
  ToBlock(user);
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股完毕. ");
  const int n = (int)market.Bars(0).size() - 1;
  std::vector<std::int16_t> want;
  for (int i = 0; i < ScreenMarket::kSecurities; ++i)
    if (CrossAt(market.Bars(i), n)) want.push_back(market.Scope()[(std::size_t)i]);
  std::sort(want.begin(), want.end());
  // With an empty expectation, a run that merely cleared the block would pass the next check.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(Block(2), want);
  EXPECT_EQ(Block(1), tjg);
  // An empty target block is not asked about.
  boxes.clear();
  const std::vector<std::int16_t> none;
  kvtest::MakeUserSector(none);
  ToBlock(user);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Block(2), want);
}

TEST_F(ConditionDlgTest, AResultThatCannotBeWrittenIsReported) {
  // The condition stocks' file cannot be replaced: a folder stands in its place.
  const std::string path = ResolvePath(BlockFilePath(1));
  // The file has to go first, since a folder cannot be created under the name of an existing file.
  // The inner folder x keeps the new one from being empty, so a plain remove or rename cannot take
  // its place.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path + "/x");
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  boxes.clear();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"存盘错误,不能存为板块!可能无写权限或系统资源不足!"});
  std::filesystem::remove_all(path);
}

TEST_F(ConditionDlgTest, StopButtonEndsTheRunWithoutResults) {
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  bool sawStop = false;
  dlg.m_onPoll = [&](int) {
    // The button text and the busy counter are read before the cancel is sent, because both return
    // to their idle state once the run ends.
    sawStop = dlg.Button(IDCANCEL).GetWindowText() == "停止选股" && g_CalcBusy > 0;
    // During a run this button stops the screening and does not close the dialog, which is still
    // read below.
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  };
  dlg.RunScreening();
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(dlg.Results().empty());
  EXPECT_EQ(dlg.SelectedText().GetWindowText(), "");
  EXPECT_FALSE(dlg.IsRunning());
  EXPECT_EQ(dlg.Button(IDCANCEL).GetWindowText(), "关闭");
  EXPECT_FALSE(dlg.IsStale());
  EXPECT_EQ(g_CalcBusy, 0);
}

TEST_F(ConditionDlgTest, ChecksBeforeARun) {
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"请加入选股条件!"});
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  // The only condition was added under the daily period, so the refusal must come from the period
  // now selected in the list.
  ChoosePeriod(0);
  boxes.clear();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"暂不支持此周期,请选择其它周期!"});
}

}  // namespace

// Without a test hook the name is asked with the text input dialog, the
// condition names proposed.
TEST_F(ConditionDlgTest, SavingAsksTheNameWithTheTextInput) {
  ChooseFormula("MA金叉");
  dlg.OnAdd();
  std::string caption, prompt, proposal;
  {
    // The cast assumes that the first modal dialog opened by saving is the text input. The texts
    // are copied out here because the dialog is gone once OnSave returns.
    CModalDialogHook hook([&](CDialog& d) {
      auto& in = static_cast<CInputTextDlg&>(d);
      caption = in.GetWindowText();
      prompt = in.Prompt().GetWindowText();
      proposal = in.Edit().GetWindowText();
      in.Edit().SetWindowText(" asked ");
      in.SendMessage(WM_COMMAND, IDOK, 0);
    });
    dlg.OnSave();
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_EQ(caption, "保存条件");
  EXPECT_EQ(prompt, "请输入存盘文件名(不写扩展名):");
  // With a single condition there is nothing to join, so the proposal is just the lower-case name.
  EXPECT_EQ(proposal, "ma金叉");
  EXPECT_TRUE(std::filesystem::exists(market.Dir() + "/asked.cos"));
}
