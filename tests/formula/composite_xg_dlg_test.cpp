// The comprehensive screening dialog over the fixture market: its tree and
// tabs, the controls of each node kind, the condition texts and their
// checks, runs into the condition-stock block (an indicator line crossing
// another, a data item, AND and OR), the stop button, and .czs schemes
// saved, loaded and refused.
#include "formula/composite_xg_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QImage>
#include <QTreeWidget>

#include "common/calc_engine.h"
#include "controls/input_text_dlg.h"
#include "common/globals.h"
#include "data/block.h"
#include "data/block_list.h"
#include "formula/xg_scheme_file_dlg.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/formula/screen_market_fixture.h"
#include "tests/formula/xg_scope_choice.h"

namespace {

using kvtest::ScreenMarket;

// Simple mean of the n closes ending at bar k, so Ma(b, 9, 10) averages bars 0 to 9. The caller
// must keep k >= n - 1, since a lower k makes the first index negative and the cast turns it into
// a huge one.
double Ma(const std::vector<bar_record>& b, int k, int n) {
  double s = 0;
  for (int i = k - n + 1; i <= k; ++i) s += b[(std::size_t)i].close;
  return s / n;
}
// Recomputes a cross of the 5-bar over the 10-bar average without the engine, as the yardstick for
// the runs. The negated test on the day before lets equal averages count as not yet above, so
// touching and then rising is a cross. k must be at least 10, because the older window starts at k
// - 10.
bool CrossAt(const std::vector<bar_record>& b, int k) {
  return Ma(b, k, 5) > Ma(b, k, 10) && !(Ma(b, k - 1, 5) > Ma(b, k - 1, 10));
}

// The date prefix a condition text gets when the date control is left alone: two-digit year,
// month, day and a trailing space, such as "24-01-05 ". Local time is used, as for a date the user
// sees.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  char d[16];
  std::strftime(d, sizeof d, "%y-%m-%d ", std::localtime(&now));
  return d;
}

class CompositeDlgTest : public ::testing::Test {
protected:
  // The message box backend keeps each text in boxes and returns answer as it stands at that
  // moment, so a test can change answer between two steps. The lambda holds this, so it must not
  // outlive the fixture object.
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return answer;
    });
    InstallSectorHooks();
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
  }
  // The backend, the name question and the block count are shared by the whole process. Resetting
  // them keeps one test's hooks from being called in the next, when the fixture they point to is
  // gone.
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    CCompositeXgDlg::SetNameQuestion(nullptr);
    g_UserBlockCount = 0;
  }
  // Presses the button that screens into a chosen block. The hook has to be in place before the
  // click, because the modal chooser opens and closes inside SendMessage. std::ref makes the hook
  // work on the caller's own object.
  void ToBlock(kvtest::BlockAnswer& a) {
    CModalDialogHook hook(std::ref(a));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CCompositeXgDlg::IDC_TO_BLOCK, BN_CLICKED), 0);
  }
  // Reads block 2, the user sector, as a sorted list. The buffer takes up to 6000 codes and is cut
  // to the returned count; a negative count is clamped to an empty list.
  std::vector<std::int16_t> UserSector() {
    std::vector<std::int16_t> b(6000, -1);
    b.resize((std::size_t)std::max(ReadBlockFile(2, b.data()), 0));
    std::sort(b.begin(), b.end());
    return b;
  }
  // Works like ToBlock for the scope button, but also checks that exactly one modal dialog came
  // up. Through std::ref the caller can read afterwards what the dialog showed, as with
  // shownTicked.
  void ChangeScope(kvtest::ScopeAnswer& a) {
    CModalDialogHook hook(std::ref(a));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CCompositeXgDlg::IDC_SCOPE, BN_CLICKED), 0);
    EXPECT_EQ(hook.Count(), 1);
  }
  // Looks a formula up by its engine name, which is GBK, while the literals here are UTF-8. Group
  // 0 goes with XG_INDICATOR nodes and group 1 with XG_CONDITION nodes.
  long Formula(int group, const char* name) { return g_CalcInterface->GetIndexNo(group, Utf8ToGbk(name).c_str()); }
  // Position of the first entry with exactly this text, or -1. Tests also use the -1 to show that
  // an entry is absent.
  int IndexOf(CComboBox& c, const char* text) {
    for (int i = 0; i < c.GetCount(); ++i)
      if (c.GetLBText(i) == text) return i;
    return -1;
  }
  // Adds a data item condition the way a user would. SetCurSel raises no change notice, so the
  // handler is called by hand. The value comes after it, since an operator change may refill or
  // empty the value box. A failed ASSERT leaves only this helper, not the calling test.
  void AddItem(int code, int op, const char* value) {
    ASSERT_TRUE(dlg.SelectNode(XG_DATA_ITEM, code));
    dlg.OperatorList().SetCurSel(op);
    dlg.OnOperatorChange();
    dlg.ValueBox().SetWindowText(value);
    dlg.OnAdd();
  }
  // Adds "MA1 crosses above MA2". The left line is chosen first because the value list is built
  // from what remains of the left list; "MA2" is therefore searched for only after both change
  // handlers have run.
  void AddMaCross() {
    ASSERT_TRUE(dlg.SelectNode(XG_INDICATOR, (int)Formula(0, "MA")));
    dlg.LeftList().SetCurSel(IndexOf(dlg.LeftList(), "MA1"));
    dlg.OnLeftChange();
    dlg.OperatorList().SetCurSel(XG_CROSS_UP);
    dlg.OnOperatorChange();
    const int at = IndexOf(dlg.ValueBox(), "MA2");
    ASSERT_GE(at, 0);
    dlg.ValueBox().SetCurSel(at);
    dlg.OnAdd();
  }
  // The condition texts as the list box shows them, top to bottom, to compare with whole expected
  // lists.
  std::vector<std::string> Lines() {
    std::vector<std::string> v;
    for (int i = 0; i < dlg.ConditionList().GetCount(); ++i) v.push_back(dlg.ConditionList().GetText(i));
    return v;
  }
  // Turns a rule on the security's index into the sorted codes it selects. The index is the
  // position in the market's scope, which is also the index that Bars and FloatShares take.
  std::vector<std::int16_t> Expect(const std::function<bool(int)>& pick) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < ScreenMarket::kSecurities; ++i)
      if (pick(i)) v.push_back(market.Scope()[(std::size_t)i]);
    std::sort(v.begin(), v.end());
    return v;
  }
  // Takes its argument by value, so sorting leaves the dialog's own result order untouched.
  std::vector<std::int16_t> Sorted(std::vector<std::int16_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  // Block 1 holds the condition stocks, the default target of a run. It is read and sorted as in
  // UserSector, so both can be compared with Expect.
  std::vector<std::int16_t> Block() {
    std::vector<std::int16_t> b(6000, -1);
    const int k = ReadBlockFile(1, b.data());
    b.resize((std::size_t)std::max(k, 0));
    std::sort(b.begin(), b.end());
    return b;
  }
  // Members are built in this order and destroyed in reverse, so the market, the recorded boxes
  // and the answer exist before the dialog and outlive it.
  ScreenMarket market;
  std::vector<std::string> boxes;
  int answer = IDOK;
  CCompositeXgDlg dlg;
};

TEST_F(CompositeDlgTest, OpensWithItsTreeAndDefaults) {
  EXPECT_EQ(dlg.GetWindowText(), "综合选股");
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股在下载的本地数据中进行,请确保数据完整.");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(240, 0, 0));
  ASSERT_EQ(dlg.Tabs().GetItemCount(), 4);
  EXPECT_EQ(dlg.Tabs().GetItemText(0), " 条件组 ");
  std::vector<std::string> groups;
  for (HTREEITEM g = dlg.Tree().GetRootItem(); g; g = dlg.Tree().GetNextSiblingItem(g))
    groups.push_back(dlg.Tree().GetItemText(g));
  EXPECT_EQ(groups, (std::vector<std::string>{"指标选股", "最新财务选股", "实时行情选股", "条件选股", "K线选股"}));
  EXPECT_EQ(dlg.PeriodList().GetCurSel(), 5);
  EXPECT_EQ(dlg.CountText().GetWindowText(), "300");
  // AND and OR need at least two conditions to join, so an empty list leaves the radio disabled.
  EXPECT_FALSE(dlg.Button(CCompositeXgDlg::IDC_AND).IsWindowEnabled());
  EXPECT_FALSE(dlg.Date().IsWindowEnabled());
  // "用户条件": no data items and no K-line formulas.
  dlg.Tabs().ClickTab(3);
  groups.clear();
  for (HTREEITEM g = dlg.Tree().GetRootItem(); g; g = dlg.Tree().GetNextSiblingItem(g))
    groups.push_back(dlg.Tree().GetItemText(g));
  EXPECT_EQ(groups, (std::vector<std::string>{"指标选股", "条件选股"}));
}

// Walks from a data item to an indicator and through three kinds of operator, checking after each
// step which controls are shown, enabled or filled.
TEST_F(CompositeDlgTest, ControlsFollowTheNodeKind) {
  ASSERT_TRUE(dlg.SelectNode(XG_DATA_ITEM, 0));
  EXPECT_EQ(dlg.UnitText().GetWindowText(), "万股");
  EXPECT_EQ(dlg.OperatorList().GetCount(), 6);
  EXPECT_FALSE(dlg.LeftList().IsWindowVisible());
  EXPECT_TRUE(dlg.ValueBox().IsWindowVisible());
  EXPECT_FALSE(dlg.Date().IsWindowEnabled());
  EXPECT_FALSE(dlg.Button(CCompositeXgDlg::IDC_NOTE).IsWindowEnabled());
  ASSERT_TRUE(dlg.SelectNode(XG_INDICATOR, (int)Formula(0, "MA")));
  EXPECT_TRUE(dlg.Date().IsWindowEnabled());
  // An indicator offers twelve operators where a data item has six; crossing, rising and ranking
  // are among those used on indicators here.
  EXPECT_EQ(dlg.OperatorList().GetCount(), 12);
  // A main-chart indicator offers the four prices before its lines.
  ASSERT_GE(dlg.LeftList().GetCount(), 8);
  EXPECT_EQ(dlg.LeftList().GetLBText(0), "最高价");
  // Index 4 is the first place after the four prices. With the four lines of MA(5,10,20,60) that
  // gives the minimum of eight entries asserted above.
  EXPECT_EQ(dlg.LeftList().GetLBText(4), "MA1");
  // The value list is the left list without the left choice.
  EXPECT_EQ(dlg.ValueBox().GetCount(), dlg.LeftList().GetCount() - 1);
  // The highest price is the left choice after the node is selected, so it is the one entry left
  // out of the value list.
  EXPECT_EQ(IndexOf(dlg.ValueBox(), "最高价"), -1);
  // Rising and the like hide the value box; rankings show it empty.
  dlg.OperatorList().SetCurSel(XG_RISE);
  dlg.OnOperatorChange();
  EXPECT_FALSE(dlg.ValueBox().IsWindowVisible());
  dlg.OperatorList().SetCurSel(XG_RANK_TOP);
  dlg.OnOperatorChange();
  EXPECT_TRUE(dlg.ValueBox().IsWindowVisible());
  // The box stays visible though it has no entries, because a ranking takes a typed whole number
  // and not another line.
  EXPECT_EQ(dlg.ValueBox().GetCount(), 0);
}

TEST_F(CompositeDlgTest, ConditionTextsAndTheirChecks) {
  AddItem(0, XG_GREATER, "100");
  // The text is put together from the date, the item name, the operator, the value and the unit.
  EXPECT_EQ(Lines(), std::vector<std::string>{Today() + "总股本大于100万股"});
  // The same text again is refused; another value is a new condition.
  AddItem(0, XG_GREATER, "100");
  // boxes has not been cleared since the start, so a single entry also shows that the first add
  // raised no message.
  EXPECT_EQ(boxes, std::vector<std::string>{"添加的条件已有重复，请重新设置！"});
  AddItem(0, XG_GREATER, "101");
  // Two lines, not three: the refused duplicate was never added.
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_TRUE(dlg.Button(CCompositeXgDlg::IDC_OR).IsWindowEnabled());
  // An empty value and a ranking that is not whole.
  boxes.clear();
  // Both adds must fail on their value alone. Item 1 is not in the list yet, so the duplicate
  // check cannot be what refuses them.
  AddItem(1, XG_LESS, "");
  AddItem(1, XG_RANK_TOP, "2.5");
  EXPECT_EQ(boxes, (std::vector<std::string>{"条件设置有误，请在下面的条件设置中设置正确的值！",
                                             "条件设置有误，请在下面的条件设置中设置正确的值！"}));
  AddMaCross();
  EXPECT_EQ(Lines().back(), Today() + "MA(5,10,20,60):MA1上穿MA2");
  // The reference points into the engine's list and is read before the next OnAdd, which may move
  // the elements.
  const xg_condition& c = dlg.Engine().Conditions().back();
  EXPECT_EQ(c.left.source, 1);
  // Selectors count the indicator's own lines from 0 and are not list positions: MA1 stands at
  // index 4 in the left list but has selector 0, and MA2 has selector 1.
  EXPECT_EQ(c.left.selector, 0);
  ASSERT_EQ(c.right.size(), 1u);
  EXPECT_EQ(c.right[0].selector, 1);
  // A condition formula and its parameters.
  ASSERT_TRUE(dlg.SelectNode(XG_CONDITION, (int)Formula(1, "MA金叉")));
  // A condition formula needs no operator or value, so selecting the node is enough before adding.
  dlg.OnAdd();
  EXPECT_EQ(Lines().back(), Today() + "MA金叉 (5,10)");
  // Deleting down to one condition disables the radios again.
  while (dlg.ConditionList().GetCount() > 1) {
    // OnDelete works on the selected line, so the top line is selected again on every pass.
    dlg.ConditionList().SetCurSel(0);
    dlg.OnDelete();
  }
  EXPECT_FALSE(dlg.Button(CCompositeXgDlg::IDC_AND).IsWindowEnabled());
  // The engine's list must shrink together with the list box, since a run uses the engine's
  // conditions.
  EXPECT_EQ(dlg.Engine().Conditions().size(), 1u);
}

TEST_F(CompositeDlgTest, RunsFillTheConditionStocks) {
  // The conditions as of the fixture's last day (its bars lie in the past).
  dlg.Date().SetDate(market.Dates().back());
  // The date is already set at this point because a condition takes it over when it is added;
  // changing the control later would not move the condition.
  AddMaCross();
  dlg.RunScreening();
  // Index of the last bar. It is taken from security 0 and used for all of them, so the fixture's
  // securities need bar series of equal length.
  const int n = (int)market.Bars(0).size() - 1;
  const auto cross = Expect([&](int i) { return CrossAt(market.Bars(i), n); });
  EXPECT_EQ(Sorted(dlg.Results()), cross);
  // The same set is checked twice on purpose: once in the dialog's memory and once in the block
  // file that the run writes.
  EXPECT_EQ(Block(), cross);
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股完毕. ");
  EXPECT_EQ(dlg.Button(IDCANCEL).GetWindowText(), "关闭");
  // The busy counter is raised during a run and has to be back at zero, whether the run ends
  // normally or is stopped.
  EXPECT_EQ(g_CalcBusy, 0);
  // With a data item, AND and then OR.
  AddItem(1, XG_GREATER, "15000");
  // The run starts afresh: its results replace those of the first run and are not added to them.
  dlg.RunScreening();
  EXPECT_EQ(Sorted(dlg.Results()),
            Expect([&](int i) { return CrossAt(market.Bars(i), n) && ScreenMarket::FloatShares(i) > 15000.f; }));
  // Setting one radio from code does not clear the other, so both are set by hand to leave a clear
  // choice of OR.
  dlg.Button(CCompositeXgDlg::IDC_AND).SetCheck(BST_UNCHECKED);
  dlg.Button(CCompositeXgDlg::IDC_OR).SetCheck(BST_CHECKED);
  dlg.RunScreening();
  EXPECT_EQ(Sorted(dlg.Results()),
            Expect([&](int i) { return CrossAt(market.Bars(i), n) || ScreenMarket::FloatShares(i) > 15000.f; }));
}

TEST_F(CompositeDlgTest, AChosenScopeLimitsTheRun) {
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "上证Ａ股 深证Ａ股 ");
  EXPECT_EQ(dlg.CountText().GetWindowText(), "300");
  // Indices 200 and 201 also belong to the Shanghai group while 3 does not, so the chosen scope
  // holds an overlap.
  kvtest::MakeUserSector({market.Scope()[3], market.Scope()[200], market.Scope()[201]});
  kvtest::ScopeAnswer a{{{0, 0}, {5, 0}}};   // 上证Ａ股 and the user sector
  ChangeScope(a);
  // The chooser opens with the two default entries ticked, matching the label checked at the
  // start.
  EXPECT_EQ(a.shownTicked.size(), 2u);
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "上证Ａ股 自选一 ");
  // Securities 150 to 299 make 150, and the user sector brings three of which two are already
  // counted: 150 + 3 - 2 = 151.
  EXPECT_EQ(dlg.CountText().GetWindowText(), "151");
  dlg.Date().SetDate(market.Dates().back());
  AddMaCross();
  dlg.RunScreening();
  const int n = (int)market.Bars(0).size() - 1;
  const auto want = Expect([&](int i) { return (i >= 150 || i == 3) && CrossAt(market.Bars(i), n); });
  // Guards the test itself: if the narrow scope happened to give the same stocks as the full one,
  // the comparison below would prove nothing.
  EXPECT_NE(want, Expect([&](int i) { return CrossAt(market.Bars(i), n); }));
  EXPECT_EQ(Sorted(dlg.Results()), want);
  EXPECT_EQ(Block(), want);
  // No entry ticked: the run is refused and the block stays.
  kvtest::ScopeAnswer none;
  ChangeScope(none);
  EXPECT_EQ(dlg.CountText().GetWindowText(), "0");
  boxes.clear();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"请选定选股范围!或选股范围中没有股票!"});
  // The block still holds the result of the earlier run, so the refusal came before anything was
  // written.
  EXPECT_EQ(Block(), want);
}

TEST_F(CompositeDlgTest, RunIntoAChosenBlockOnceItMayBeCleared) {
  const std::vector<std::int16_t> old = {market.Scope()[5]};
  kvtest::MakeUserSector(old);
  // Both blocks start with the same single stock, so the checks below can tell which of them a run
  // has overwritten.
  WriteBlockFile(1, old.data(), 1);
  dlg.Date().SetDate(market.Dates().back());
  AddMaCross();
  // First the question about clearing is declined: one box appears, the sector keeps its stock and
  // no results exist. With IDOK the same steps run through.
  answer = IDCANCEL;
  kvtest::BlockAnswer user;
  ToBlock(user);
  EXPECT_EQ(boxes, std::vector<std::string>{"这个板块中原来存在的股票将被清空,是否继续?"});
  EXPECT_EQ(UserSector(), old);
  EXPECT_TRUE(dlg.Results().empty());
  answer = IDOK;
  ToBlock(user);
  const int n = (int)market.Bars(0).size() - 1;
  const auto cross = Expect([&](int i) { return CrossAt(market.Bars(i), n); });
  EXPECT_EQ(UserSector(), cross);
  EXPECT_EQ(Block(), old);   // the condition stocks stay
  g_UserBlockCount = 0;
}

TEST_F(CompositeDlgTest, ChecksBeforeARunAndTheStopButton) {
  dlg.RunScreening();
  // An empty condition list is refused before any screening. The later checks add a condition
  // first so that they get past this one.
  EXPECT_EQ(boxes, std::vector<std::string>{"请设定选股条件!"});
  AddItem(1, XG_GREATER, "0");
  // Period index 8 is on offer in the list but refused by the run; index 5, set again below, is
  // accepted.
  dlg.PeriodList().SetCurSel(8);
  boxes.clear();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"暂不支持此周期,请选择其它周期!"});
  dlg.PeriodList().SetCurSel(5);
  // Three stocks are put into the block beforehand, so a stopped run that wrote its partial or
  // empty result would be noticed.
  WriteBlockFile(1, market.Scope().data(), 3);
  bool sawStop = false;
  // The poll callback runs in the middle of RunScreening. It notes that the close button now reads
  // as the stop button and that the busy counter is raised, then presses the button, which must
  // stop the run and not close the dialog.
  dlg.m_onPoll = [&](int) {
    sawStop = dlg.Button(IDCANCEL).GetWindowText() == "停止选股" && g_CalcBusy > 0;
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  };
  dlg.RunScreening();
  EXPECT_TRUE(sawStop);
  // A stopped run gives no partial result: the list and the selected text are empty and the block
  // keeps its three stocks.
  EXPECT_TRUE(dlg.Results().empty());
  EXPECT_EQ(dlg.SelectedText().GetWindowText(), "");
  EXPECT_EQ(Block().size(), 3u);
  EXPECT_EQ(g_CalcBusy, 0);
}

TEST_F(CompositeDlgTest, SchemesSavedLoadedAndRefused) {
  dlg.Date().SetDate(market.Dates().back());
  AddItem(1, XG_GREATER, "15000");
  AddMaCross();
  // The spaces and the capital are deliberate: the file checked below is both.czs, so the name is
  // trimmed and put in lower case.
  CCompositeXgDlg::SetNameQuestion([](std::string* name) {
    *name = " Both ";
    return true;
  });
  answer = IDNO;   // the dates stay as they are
  dlg.OnSave();
  EXPECT_EQ(boxes, std::vector<std::string>{"下次引入方案时是否重置为当天的日期？"});
  const std::string file = market.Dir() + "/both.czs";
  ASSERT_TRUE(std::filesystem::exists(file));
  // Each name breaks the rule in its own way: a parent folder with a backslash, a slash, and a
  // colon.
  for (const char* bad : {"..\\up", "a/b", "c:d"}) {
    CCompositeXgDlg::SetNameQuestion([&](std::string* name) {
      *name = bad;
      return true;
    });
    boxes.clear();
    dlg.OnSave();
    // Exactly one box means that the save ends at the name check and does not go on to the
    // question about dates.
    EXPECT_EQ(boxes, std::vector<std::string>{"文件名不能含有\\ / : 或 .."}) << bad;
  }
  // A second dialog starts without conditions, so whatever it holds after loading came from the
  // file.
  CCompositeXgDlg other;
  ASSERT_TRUE(other.CreateModeless(nullptr));
  // Loads a scheme by its file name through the real chooser. The cast relies on OnLoad opening a
  // CXgSchemeFileDlg. boxes is cleared first, so the caller sees only the messages of this load.
  auto load = [&](const std::string& name) {
    CModalDialogHook hook([&](CDialog& d) {
      auto& chooser = static_cast<CXgSchemeFileDlg&>(d);
      for (int i = 0; i < chooser.List().GetCount(); ++i)
        if (chooser.List().GetText(i) == name) chooser.List().SetCurSel(i);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    boxes.clear();
    other.OnLoad();
  };
  load("both.czs");
  ASSERT_EQ(other.Engine().Conditions().size(), 2u);
  EXPECT_EQ(other.ConditionList().GetCount(), 2);
  // After loading, the last of the two conditions is the selected one.
  EXPECT_EQ(other.ConditionList().GetCurSel(), 1);
  EXPECT_TRUE(other.Button(CCompositeXgDlg::IDC_OR).IsWindowEnabled());
  // The date question was answered with no, so the condition keeps the fixture's last day.
  EXPECT_EQ(other.Engine().Conditions()[0].date, market.Dates().back());
  // The loaded scheme runs as the saved one.
  other.RunScreening();
  const int n = (int)market.Bars(0).size() - 1;
  EXPECT_EQ(Sorted(other.Results()),
            Expect([&](int i) { return CrossAt(market.Bars(i), n) && ScreenMarket::FloatShares(i) > 15000.f; }));
  // Saved with the dates reset: loaded as of the list date.
  CCompositeXgDlg::SetNameQuestion([](std::string* name) {
    *name = "today";
    return true;
  });
  answer = IDYES;
  dlg.OnSave();
  load("today.czs");
  ASSERT_EQ(other.Engine().Conditions().size(), 2u);
  EXPECT_EQ(other.Engine().Conditions()[1].date, g_ListDate);
  char prefix[16];
  // Splits the yyyymmdd number: 20240105 gives 2024 % 100 = 24, 202401 % 100 = 1 and 105 % 100 =
  // 5, hence "24-01-05 ".
  std::snprintf(prefix, sizeof prefix, "%02d-%02d-%02d ", g_ListDate / 10000 % 100, g_ListDate / 100 % 100,
                g_ListDate % 100);
  // rfind with start 0 can match only at the beginning, so this is a test for the prefix.
  EXPECT_EQ(other.ConditionList().GetText(0).rfind(prefix, 0), 0u);
  // Damaged files are refused and the list stays.
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Dropping the last three bytes leaves the final record incomplete while everything before it is
  // intact.
  std::ofstream(market.Dir() + "/cut.czs", std::ios::binary) << good.substr(0, good.size() - 3);
  std::string huge = good;
  const std::int32_t many = 100000;
  // Only the leading 32-bit number is changed, to 100000, so the file announces far more than its
  // length can hold.
  std::memcpy(&huge[0], &many, 4);
  std::ofstream(market.Dir() + "/many.czs", std::ios::binary) << huge;
  for (const char* name : {"cut.czs", "many.czs"}) {
    load(name);
    EXPECT_EQ(boxes.size(), 1u) << name;
    // The engine's list and the list box are checked separately, since a load that failed halfway
    // could leave them out of step.
    EXPECT_EQ(other.Engine().Conditions().size(), 2u) << name;
    EXPECT_EQ(other.ConditionList().GetCount(), 2) << name;
  }
}

}  // namespace

// The engine's folders in the tree: nested folders and a folder of the
// user's under "指标选股", a folder under "条件选股", formulas filed in them;
// "全部条件" without folders, "系统条件" and "用户条件" split by the formulas'
// system/user word; a folder node's item data and controls; the icons.
class CompositeFolderTest : public CompositeDlgTest {
protected:
  // The base set-up has already built the tree, so the folders and formulas added here appear only
  // after the BuildTree at the end.
  void SetUp() override {
    CompositeDlgTest::SetUp();
    std::string err;
    CalcInterface& e = *g_CalcInterface;
    trend = (int)e.AddFolder(0, 0, "趋势指标", &err);
    averages = (int)e.AddFolder(0, trend, "均线类", &err);
    mine = (int)e.AddFolder(0, 0, "我的指标", &err);
    buying = (int)e.AddFolder(1, 1, "买入条件", &err);
    ASSERT_TRUE(trend > 0 && averages > 0 && mine > 0 && buying > 0) << err;
    ZeltarFormula f;
    // MA is read, given its folder and written back at its own index, so the rest of the formula
    // stays as it was.
    ASSERT_EQ(e.GetFormula(0, Formula(0, "MA"), &f), 1);
    f.folder = averages;
    ASSERT_GE(e.SetFormula(0, Formula(0, "MA"), f, &err), 0) << err;
    ZeltarFormula line;
    line.name = "MYLINE";
    line.desc = "我的线";
    line.text = "L:CLOSE;";
    line.folder = mine;
    // Index -1 adds a new formula, and the return value is the index it received.
    myLine = (int)e.SetFormula(0, -1, line, &err);
    ZeltarFormula buy;
    buy.group = 1;
    buy.name = "MYBUY";
    buy.desc = "阳线";
    buy.text = "CLOSE>OPEN;";
    buy.folder = buying;
    myBuy = (int)e.SetFormula(1, -1, buy, &err);
    ASSERT_TRUE(myLine >= 0 && myBuy >= 0) << err;
    dlg.BuildTree(0);
  }
  // The texts of the direct children only, in tree order; a nested folder appears as one entry
  // without its contents.
  std::vector<std::string> Children(HTREEITEM h) {
    std::vector<std::string> v;
    for (HTREEITEM c = dlg.Tree().GetChildItem(h); c; c = dlg.Tree().GetNextSiblingItem(c))
      v.push_back(dlg.Tree().GetItemText(c));
    return v;
  }
  // Finds a top-level group by its text, or gives nullptr when the current tab does not show it.
  HTREEITEM Root(const char* text) {
    for (HTREEITEM g = dlg.Tree().GetRootItem(); g; g = dlg.Tree().GetNextSiblingItem(g))
      if (dlg.Tree().GetItemText(g) == text) return g;
    return nullptr;
  }
  // Gives nullptr when the node is not in the tree, so the tree is never asked for the parent of a
  // missing node.
  HTREEITEM ParentOf(int kind, int index) {
    HTREEITEM h = dlg.FindNode(kind, index);
    return h ? dlg.Tree().GetParentItem(h) : nullptr;
  }
  // The starting values count as failures in SetUp: folder ids must be above 0, while a formula
  // index may be 0 and so starts at -1.
  int trend = 0, averages = 0, mine = 0, buying = 0, myLine = -1, myBuy = -1;
};

TEST_F(CompositeFolderTest, FoldersOfTheEngineOnTheTabs) {
  const int ma = (int)Formula(0, "MA"), macd = (int)Formula(0, "MACD");
  // A folder's node kind is the base value plus its group, which keeps equal ids in two groups
  // apart in FindNode.
  const int folder0 = CCompositeXgDlg::kNodeFolder, folder1 = CCompositeXgDlg::kNodeFolder + 1;
  dlg.BuildTree(0);
  HTREEITEM indicators = Root("指标选股");
  ASSERT_NE(indicators, nullptr);
  // Folders first, in the engine's order, then the formulas of no folder.
  const std::vector<std::string> top = Children(indicators);
  // At least three entries: the two top folders and one or more formulas that are in no folder.
  ASSERT_GE(top.size(), 3u);
  EXPECT_EQ(top[0], "趋势指标");
  EXPECT_EQ(top[1], "我的指标");
  EXPECT_EQ(Children(dlg.FindNode(folder0, trend)), std::vector<std::string>{"均线类"});
  EXPECT_EQ(Children(dlg.FindNode(folder0, averages)), std::vector<std::string>{"MA 均线"});
  EXPECT_EQ(Children(dlg.FindNode(folder0, mine)), std::vector<std::string>{"MYLINE 我的线"});
  EXPECT_EQ(ParentOf(XG_INDICATOR, macd), indicators);
  // The folder id sits above the low 16 bits, which hold 10000. For id 2 that is 131072 + 10000 =
  // 141072.
  EXPECT_EQ(dlg.Tree().GetItemData(dlg.FindNode(folder0, trend)), (std::uintptr_t)((trend << 16) | 10000));
  EXPECT_EQ(ParentOf(folder1, buying), Root("条件选股"));
  EXPECT_EQ(ParentOf(XG_CONDITION, myBuy), dlg.FindNode(folder1, buying));
  // Each group has its own folders: id 2 in both, told apart by the kind.
  EXPECT_EQ(trend, buying);
  EXPECT_NE(dlg.FindNode(folder0, trend), dlg.FindNode(folder1, buying));
  // "全部条件": no folders, every formula under its group.
  dlg.Tabs().ClickTab(1);
  // Nodes are looked up again after every tab click, because the tree's contents change with the
  // tab.
  EXPECT_EQ(dlg.FindNode(folder0, trend), nullptr);
  EXPECT_EQ(dlg.FindNode(folder1, buying), nullptr);
  EXPECT_EQ(ParentOf(XG_INDICATOR, ma), Root("指标选股"));
  EXPECT_EQ(ParentOf(XG_INDICATOR, myLine), Root("指标选股"));
  EXPECT_EQ(ParentOf(XG_CONDITION, myBuy), Root("条件选股"));
  // "系统条件": the built-in formulas only, in their folders.
  dlg.Tabs().ClickTab(2);
  // Filing MA into a folder has not made it a user formula: it still counts as built-in.
  EXPECT_EQ(ParentOf(XG_INDICATOR, ma), dlg.FindNode(folder0, averages));
  EXPECT_NE(dlg.FindNode(XG_INDICATOR, macd), nullptr);
  EXPECT_EQ(dlg.FindNode(XG_INDICATOR, myLine), nullptr);
  EXPECT_EQ(dlg.FindNode(XG_CONDITION, myBuy), nullptr);
  EXPECT_NE(dlg.FindNode(XG_DATA_ITEM, 0), nullptr);
  // "用户条件": the user's formulas only, no data items, no K-line formulas.
  dlg.Tabs().ClickTab(3);
  EXPECT_EQ(ParentOf(XG_INDICATOR, myLine), dlg.FindNode(folder0, mine));
  EXPECT_EQ(ParentOf(XG_CONDITION, myBuy), dlg.FindNode(folder1, buying));
  EXPECT_EQ(dlg.FindNode(XG_INDICATOR, ma), nullptr);
  EXPECT_EQ(dlg.FindNode(XG_INDICATOR, macd), nullptr);
  EXPECT_EQ(dlg.FindNode(XG_DATA_ITEM, 0), nullptr);
  EXPECT_EQ(Root("K线选股"), nullptr);
  // The user's formula runs from its folder as from anywhere.
  ASSERT_TRUE(dlg.SelectNode(XG_CONDITION, myBuy));
  dlg.OnAdd();
  EXPECT_EQ(dlg.Engine().Conditions().size(), 1u);
}

TEST_F(CompositeFolderTest, AFolderNodeIsNoCondition) {
  ASSERT_TRUE(dlg.SelectNode(XG_INDICATOR, (int)Formula(0, "MA")));
  EXPECT_TRUE(dlg.Date().IsWindowEnabled());
  EXPECT_TRUE(dlg.Panel().IsWindowVisible());
  ASSERT_TRUE(dlg.SelectNode(CCompositeXgDlg::kNodeFolder, trend));
  EXPECT_EQ(dlg.NodeKind(), CCompositeXgDlg::kNodeFolder);
  EXPECT_FALSE(dlg.Date().IsWindowEnabled());
  // The note button stays enabled on a folder, but pressing it opens nothing, as the count below
  // shows.
  EXPECT_TRUE(dlg.Button(CCompositeXgDlg::IDC_NOTE).IsWindowEnabled());
  EXPECT_FALSE(dlg.Panel().IsWindowVisible());
  EXPECT_FALSE(dlg.LeftList().IsWindowVisible());
  EXPECT_FALSE(dlg.OperatorList().IsWindowVisible());
  EXPECT_FALSE(dlg.ValueBox().IsWindowVisible());
  int notes = 0;
  {
    // The hook ends any dialog at once, so a note that did open would be counted and would not
    // block the test.
    CModalDialogHook hook([&](CDialog& d) {
      ++notes;
      d.EndDialog(IDOK);
    });
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CCompositeXgDlg::IDC_NOTE, BN_CLICKED), 0);
  }
  EXPECT_EQ(notes, 0);   // no note for a folder
  dlg.OnAdd();
  EXPECT_TRUE(dlg.Engine().Conditions().empty());
  // Adding a folder is ignored silently, with neither a condition nor a message.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CompositeFolderTest, IconsOfGroupsFoldersAndConditions) {
  // Returns the normal image index; the selected one is fetched only because the call delivers
  // both.
  auto image = [&](HTREEITEM h) {
    int i = -1, s = -1;
    dlg.Tree().GetItemImage(h, i, s);
    return i;
  };
  HTREEITEM indicators = Root("指标选股");
  HTREEITEM folder = dlg.FindNode(CCompositeXgDlg::kNodeFolder, trend);
  EXPECT_EQ(image(indicators), CCompositeXgDlg::kIconGroup);
  EXPECT_EQ(image(folder), CCompositeXgDlg::kIconFolder);
  EXPECT_EQ(image(dlg.FindNode(XG_DATA_ITEM, 0)), CCompositeXgDlg::kIconCondition);
  // Drawn: the group's green book and the folder's yellow in their rows.
  dlg.Tree().Expand(indicators, TVE_EXPAND);
  dlg.ShowWindow(SW_SHOW);
  // Lets Qt handle the pending show and layout events, so the rows have their final places before
  // the grab.
  QCoreApplication::processEvents();
  QTreeWidget* t = dlg.Tree().GetTree();
  ASSERT_NE(t, nullptr);
  const QImage img = t->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Item rectangles are in logical units but the image is in device pixels: at a ratio of 2, row y
  // = 20 is read at pixel 40.
  const qreal dpr = img.devicePixelRatio();
  // Searches a whole row for one exact colour. FALSE asks for the full line and not just the text,
  // as the icon lies beside the text. The mask drops the alpha byte, and a row without a rectangle
  // counts as not having the colour.
  auto rowHas = [&](HTREEITEM h, QRgb colour) {
    RECT r{};
    if (!dlg.Tree().GetItemRect(h, &r, FALSE)) return false;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const int px = (int)(x * dpr), py = (int)(y * dpr);
        if (img.valid(px, py) && (img.pixel(px, py) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
      }
    return false;
  };
  EXPECT_TRUE(rowHas(indicators, qRgb(40, 160, 60)));
  // The absence of the other colour matters too: it shows that each row draws its own icon and not
  // its neighbour's.
  EXPECT_FALSE(rowHas(indicators, qRgb(240, 200, 80)));
  EXPECT_TRUE(rowHas(folder, qRgb(240, 200, 80)));
  EXPECT_FALSE(rowHas(folder, qRgb(40, 160, 60)));
}

// Without a test hook the name is asked with the text input dialog.
TEST_F(CompositeDlgTest, SavingAsksTheNameWithTheTextInput) {
  AddItem(1, XG_GREATER, "15000");
  // The texts are copied out of the dialog while it is open and compared after it has closed.
  std::string caption, prompt, proposal;
  {
    CModalDialogHook hook([&](CDialog& d) {
      auto& in = static_cast<CInputTextDlg&>(d);
      caption = in.GetWindowText();
      prompt = in.Prompt().GetWindowText();
      proposal = in.Edit().GetWindowText();
      in.Edit().SetWindowText(" Typed ");
      in.SendMessage(WM_COMMAND, IDOK, 0);
    });
    // Answers the question about resetting the dates, which comes up in the same save.
    answer = IDNO;
    dlg.OnSave();
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_EQ(caption, "保存条件");
  EXPECT_EQ(prompt, "请输入存盘文件名(不写扩展名):");
  EXPECT_EQ(proposal, "my1");
  EXPECT_TRUE(std::filesystem::exists(market.Dir() + "/typed.czs"));
}
