// The plug-in screening dialog with the sample plug-ins copied into the
// plugin folder of a fixture market: the listing from that folder only,
// descriptions terminated and their parameter counts clamped, the parameter
// rows and their limits, runs over all local data and over a date range
// into the condition-stock block, and the refusals that write no block.
#include "formula/plugin_xg_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/stock_table.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "tests/formula/screen_market_fixture.h"
#include "tests/formula/xg_scope_choice.h"

namespace fs = std::filesystem;

namespace {

using kvtest::ScreenMarket;

// These tests drive a real dialog over files on disk and compare what it shows and writes with
// sets worked out from the security codes. The fixture fills a plugin folder, names it as the
// program folder and only then opens the dialog, because opening already reads the list. Message
// boxes land in a vector and get a preset reply, while modal windows are served by a hook that
// lives around the click. Runs are checked through the dialog's results and through block files
// read back sorted. Settings changed here are process-wide, so they have to be put back.
std::string BinDir() {
  const char* d = std::getenv("KIVW_BIN_DIR");
  // Without the variable the path is relative, so the tests then have to start in the folder that
  // holds bin.
  return d ? d : "bin";
}

class PluginDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The backend captures this fixture, so TearDown has to remove it before the fixture dies. The
    // reply is read at call time, which lets a test change it between two runs.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return answer;
    });
    InstallSectorHooks();
    const fs::path plugin = fs::path(market.Dir()) / "plugin";
    fs::create_directories(plugin);
    fs::copy_file(fs::path(BinDir()) / "plugin" / "XgSample.so", plugin / "XgSample.so");
    fs::copy_file(fs::path(BinDir()) / "plugin_tests" / "XgBroken.so", plugin / "XgBroken.so");
    // Neither this text under a library's extension nor the readme may appear in the list, which
    // is why the tests expect two entries from four files.
    std::ofstream(plugin / "junk.dll") << "not a library";
    std::ofstream(plugin / "readme.txt") << "notes";
    // A plug-in beside the folder, not in it, is never looked at.
    fs::copy_file(fs::path(BinDir()) / "plugin" / "XgSample.so", fs::path(market.Dir()) / "Outside.so");
    // The fixture market's folder stands for the program's own folder.
    SetPluginProgramFolder(market.Dir());
    // This comes last because the listing is made while the dialog is created; files copied
    // afterwards would need a refresh to show.
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
  }
  void TearDown() override {
    SetPluginProgramFolder("");
    SetMessageBoxBackend(nullptr);
    // The count is a global that outlives the fixture, so a user sector made by one test would
    // otherwise still be counted in the next.
    g_UserBlockCount = 0;
  }
  int answer = IDOK;
  // Presses the button that runs into a chosen block. The hook takes the answer by reference, so
  // the caller's object itself serves the dialog and can be used for a second press.
  void ToBlock(kvtest::BlockAnswer& a) {
    CModalDialogHook hook(std::ref(a));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPluginXgDlg::IDC_TO_BLOCK, BN_CLICKED), 0);
  }
  std::vector<std::int16_t> UserSector() {
    std::vector<std::int16_t> b(6000, -1);
    // A negative result from the read becomes 0 before the cast; cast directly it would turn into
    // a huge size. The vector then shrinks from 6000 slots to the entries read.
    b.resize((std::size_t)std::max(ReadBlockFile(2, b.data()), 0));
    std::sort(b.begin(), b.end());
    return b;
  }

  // Gives the index in the plug-in list, which is also the row in the list control, or -1 when the
  // file is not listed. Callers that index with it rely on the file being there.
  int Line(const char* file) {
    for (int i = 0; i < (int)dlg.Plugins().size(); ++i)
      if (dlg.Plugins()[(std::size_t)i].file == file) return i;
    return -1;
  }
  // Reads block 1, where a plain run puts its hits. Sorting makes the comparison independent of
  // the order in which the run found them.
  std::vector<std::int16_t> Block() {
    std::vector<std::int16_t> b(6000, -1);
    const int k = ReadBlockFile(1, b.data());
    b.resize((std::size_t)std::max(k, 0));
    std::sort(b.begin(), b.end());
    return b;
  }
  // Works out the expected hits without the plug-in: the securities in scope whose sixth code
  // character lies from lo to hi, both included. For 0 to 4, a code ending in 4 is taken and one
  // ending in 5 is not.
  std::vector<std::int16_t> WithLastDigit(int lo, int hi) {
    std::vector<std::int16_t> want;
    for (int i = 0; i < ScreenMarket::kSecurities; ++i) {
      const security_record* s = g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i]);
      const int d = s->code[5] - '0';
      if (d >= lo && d <= hi) want.push_back(market.Scope()[(std::size_t)i]);
    }
    std::sort(want.begin(), want.end());
    return want;
  }
  std::vector<std::int16_t> Sorted(std::vector<std::int16_t> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
  // The market is declared before the dialog, so it is destroyed after it and its folder and
  // tables outlast the window that uses them.
  ScreenMarket market;
  std::vector<std::string> boxes;
  CPluginXgDlg dlg;
};

// An installation folder taken from the working directory (it holds a
// connect.cfg) never lends its plugin folder: libraries come from the
// program's own folder only.
TEST_F(PluginDlgTest, PluginsComeFromTheProgramsFolderOnly) {
  const fs::path work = fs::path(market.Dir()) / "work";
  fs::create_directories(work / "plugin");
  std::ofstream(work / "connect.cfg") << "[Other]\r\n";
  fs::copy_file(fs::path(BinDir()) / "plugin" / "XgSample.so", work / "plugin" / "Planted.so");
  const std::string home = g_HomePath;
  // The home path now leads to a folder with a plugin folder of its own. If the listing followed
  // it, Planted.so would appear after the refresh.
  g_HomePath = work.string() + "/";
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPluginXgDlg::IDC_REFRESH, BN_CLICKED), 0);
  EXPECT_EQ(-1, Line("Planted.so"));
  EXPECT_EQ(2u, dlg.Plugins().size());
  // Position 0 means the path begins with the market's folder. The canonical form is compared
  // because a temporary path may contain symbolic links.
  EXPECT_EQ(0u, PluginFolder().find(fs::weakly_canonical(market.Dir()).string()));
  // An empty name drops the override, and the folder is then derived from ProgramDir(). The
  // fixture's folder is set again right after this check.
  SetPluginProgramFolder("");
  EXPECT_EQ(PluginFolder(), fs::weakly_canonical(ProgramDir() + "plugin").string() + "/");
  SetPluginProgramFolder(market.Dir());
  g_HomePath = home;
}

TEST_F(PluginDlgTest, ListsThePluginFolderOnly) {
  EXPECT_EQ(dlg.GetWindowText(), "插件选股");
  ASSERT_EQ(dlg.Plugins().size(), 2u);
  EXPECT_EQ(dlg.Plugins()[0].file, "XgBroken.so");
  EXPECT_EQ(dlg.Plugins()[1].file, "XgSample.so");
  EXPECT_EQ(dlg.Plugins()[1].path, PluginFolder() + "XgSample.so");
  EXPECT_EQ(PluginFolder()[0], '/');
  EXPECT_EQ(dlg.PluginList().GetItemText(1, 1), "Tail digit");
  EXPECT_EQ(dlg.PluginList().GetItemText(1, 2), "kivw");
  EXPECT_EQ(dlg.Selected(), 0);
  EXPECT_EQ(dlg.PeriodList().GetCurSel(), 5);
  EXPECT_EQ(dlg.Button(CPluginXgDlg::IDC_ALL_DATA).GetCheck(), BST_CHECKED);
  EXPECT_FALSE(dlg.StartDate().IsWindowEnabled());
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股在下载的本地数据中进行,请确保数据完整.");
  // The two dates show whole inside the dialog, apart from each other.
  RECT client, start, end;
  dlg.GetClientRect(&client);
  dlg.StartDate().GetWindowRect(&start);
  dlg.EndDate().GetWindowRect(&end);
  // GetWindowRect gives screen coordinates, so both rectangles are moved into the dialog's before
  // they are compared with its client area. The widths checked in the loop need no such step.
  dlg.ScreenToClient(&start);
  dlg.ScreenToClient(&end);
  for (CDateTimeCtrl* d : {&dlg.StartDate(), &dlg.EndDate()}) {
    RECT r;
    d->GetWindowRect(&r);
    EXPECT_GE(r.right - r.left, d->GetWidget()->sizeHint().width());
  }
  EXPECT_LE(start.right, end.left);
  EXPECT_LE(end.right, client.right);
}

TEST_F(PluginDlgTest, DescriptionsAreTerminatedAndTheirCountsClamped) {
  const plugin_xg_info& bad = dlg.Plugins()[(std::size_t)Line("XgBroken.so")].info;
  // A length of exactly one less than the array shows both that the text was cut only at the last
  // byte and that this byte is now the terminator.
  EXPECT_EQ(strnlen(bad.name, sizeof bad.name), sizeof bad.name - 1);
  EXPECT_EQ(strnlen(bad.designer, sizeof bad.designer), sizeof bad.designer - 1);
  EXPECT_EQ(strnlen(bad.target, sizeof bad.target), sizeof bad.target - 1);
  EXPECT_EQ(strnlen(bad.notes, sizeof bad.notes), sizeof bad.notes - 1);
  EXPECT_EQ((int)bad.paramCount, 4);
  for (const plugin_xg_param& p : bad.params) EXPECT_EQ(strnlen(p.name, sizeof p.name), sizeof p.name - 1);
  EXPECT_EQ(dlg.PluginList().GetItemText(Line("XgBroken.so"), 1), std::string(79, 'X'));
  dlg.SelectPlugin(Line("XgBroken.so"));
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(dlg.ParamEdit(r).IsWindowVisible()) << r;
  plugin_xg_info neg{};
  // The count is signed, so it needs a lower bound as well: -3 becomes 0, while the broken
  // library's count came down to 4, the number of edit rows.
  neg.paramCount = -3;
  SanitizePluginInfo(&neg);
  EXPECT_EQ((int)neg.paramCount, 0);
}

TEST_F(PluginDlgTest, ParameterRowsAndTheirLimits) {
  dlg.SelectPlugin(Line("XgSample.so"));
  EXPECT_TRUE(dlg.ParamEdit(0).IsWindowVisible());
  EXPECT_TRUE(dlg.ParamEdit(1).IsWindowVisible());
  EXPECT_FALSE(dlg.ParamEdit(2).IsWindowVisible());
  EXPECT_FALSE(dlg.ParamEdit(3).IsWindowVisible());
  EXPECT_EQ(dlg.ParamLabel(1).GetWindowText(), "Digit below");
  EXPECT_EQ(dlg.ParamEdit(0).GetWindowText(), "10");
  dlg.ParamEdit(1).SetWindowText("500");
  // The text was set by code, so no focus change occurs and the handler is called directly. It
  // pulls the value into the range 0 to 10: 500 becomes 10 and -4 becomes 0.
  dlg.OnParamKillFocus(1);
  EXPECT_EQ(dlg.ParamEdit(1).GetWindowText(), "10");
  dlg.ParamEdit(1).SetWindowText("-4");
  dlg.OnParamKillFocus(1);
  EXPECT_EQ(dlg.ParamEdit(1).GetWindowText(), "0");
  dlg.OnParamStep(1, 1);
  EXPECT_EQ(dlg.ParamEdit(1).GetWindowText(), "1");
  dlg.ParamEdit(1).SetWindowText("10");
  // A step at the upper limit leaves 10 in place; it neither passes the limit nor wraps to 0.
  dlg.OnParamStep(1, 1);
  EXPECT_EQ(dlg.ParamEdit(1).GetWindowText(), "10");
}

TEST_F(PluginDlgTest, NotesShowTheirPluginsName) {
  dlg.SelectPlugin(Line("XgSample.so"));
  std::string caption;
  // The notes open as a modal dialog, so the hook has to press OK or OnNotes would not return. The
  // count proves that the window really opened, and only once.
  CModalDialogHook hook([&](CDialog& d) {
    caption = d.GetWindowText();
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  dlg.OnNotes();
  EXPECT_EQ(caption, "Tail digit 插件注释");
  EXPECT_EQ(hook.Count(), 1);
}

TEST_F(PluginDlgTest, RunOverAllLocalData) {
  // The dialog opens with row 0 selected, which is XgBroken.so, so the sample has to be picked
  // before a run.
  dlg.SelectPlugin(Line("XgSample.so"));
  dlg.RunScreening();
  EXPECT_TRUE(boxes.empty());
  // Digits below 5, with the 200 bars over the 10 asked; parameters 3 and 4 came as 0.
  EXPECT_EQ(Sorted(dlg.Results()), WithLastDigit(0, 4));
  EXPECT_EQ(Block(), WithLastDigit(0, 4));
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股完毕.");
  EXPECT_EQ(dlg.CountText().GetWindowText(), "300");
  EXPECT_EQ(dlg.Button(IDCANCEL).GetWindowText(), "关闭");
  // More bars asked than there are: none.
  dlg.ParamEdit(0).SetWindowText("201");
  dlg.RunScreening();
  EXPECT_TRUE(dlg.Results().empty());
}

TEST_F(PluginDlgTest, AChosenScopeLimitsTheRun) {
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "上证Ａ股 深证Ａ股 ");
  kvtest::ScopeAnswer a{{{0, 2}}};   // 深证Ａ股 only
  {
    CModalDialogHook hook(std::ref(a));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CPluginXgDlg::IDC_SCOPE, BN_CLICKED), 0);
  }
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "深证Ａ股 ");
  dlg.SelectPlugin(Line("XgSample.so"));
  dlg.RunScreening();
  std::vector<std::int16_t> want;
  for (std::int16_t k : WithLastDigit(0, 4))
    if (g_StockTable->GetStockByIndex(k)->market == 0) want.push_back(k);
  // These two checks guard the test itself: the expected set must have members and be smaller than
  // the unscoped one, or a run that ignored the scope could pass.
  EXPECT_FALSE(want.empty());
  EXPECT_LT(want.size(), WithLastDigit(0, 4).size());
  EXPECT_EQ(Sorted(dlg.Results()), want);
  EXPECT_EQ(Block(), want);
  EXPECT_EQ(dlg.CountText().GetWindowText(), "150");
}

TEST_F(PluginDlgTest, RunIntoAChosenBlockOnceItMayBeCleared) {
  const std::vector<std::int16_t> old = {market.Scope()[5]};
  kvtest::MakeUserSector(old);
  dlg.SelectPlugin(Line("XgSample.so"));
  // The target already holds a security, so the run first asks whether it may be cleared. Cancel
  // has to leave the sector as it was and stop before any screening, hence the empty results.
  answer = IDCANCEL;
  kvtest::BlockAnswer user;
  ToBlock(user);
  EXPECT_EQ(UserSector(), old);
  EXPECT_TRUE(dlg.Results().empty());
  answer = IDOK;
  ToBlock(user);
  EXPECT_EQ(UserSector(), WithLastDigit(0, 4));
  // The favourites as the target (row 0).
  kvtest::BlockAnswer favourites{0};
  ToBlock(favourites);
  std::vector<std::int16_t> zxg(6000, -1);
  zxg.resize((std::size_t)std::max(ReadBlockFile(0, zxg.data()), 0));
  EXPECT_EQ(Sorted(zxg), WithLastDigit(0, 4));
}

TEST_F(PluginDlgTest, RunOverADateRange) {
  dlg.SelectPlugin(Line("XgSample.so"));
  dlg.PeriodList().SetCurSel(4);   // 60分钟: no range
  // In MFC a selection set by code sends no change notification, so the handler that enables or
  // disables the range button is called by hand.
  dlg.OnPeriodChange();
  EXPECT_FALSE(dlg.Button(CPluginXgDlg::IDC_RANGE).IsWindowEnabled());
  dlg.PeriodList().SetCurSel(5);
  dlg.OnPeriodChange();
  ASSERT_TRUE(dlg.Button(CPluginXgDlg::IDC_RANGE).IsWindowEnabled());
  dlg.Button(CPluginXgDlg::IDC_ALL_DATA).SetCheck(BST_UNCHECKED);
  dlg.Button(CPluginXgDlg::IDC_RANGE).SetCheck(BST_CHECKED);
  dlg.OnModeChange();
  EXPECT_TRUE(dlg.StartDate().IsWindowEnabled());
  dlg.StartDate().SetDate(20240305);
  dlg.EndDate().SetDate(20240302);
  // The start, 5 March, lies after the end, 2 March, so the run stops with one message.
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"起始日期应在终至日期之前!"});
  dlg.StartDate().SetDate(20240302);
  dlg.EndDate().SetDate(20240305);
  dlg.RunScreening();
  // The expected digits 2 to 5 differ from the 0 to 4 of a run over all data, so a run that
  // ignored the dates would fail here.
  EXPECT_EQ(Sorted(dlg.Results()), WithLastDigit(2, 5));
}

TEST_F(PluginDlgTest, RefusalsWriteNoBlock) {
  // Three entries are put into block 1 beforehand. A refusal that emptied or rewrote the block
  // would change the size checked near the end.
  WriteBlockFile(1, market.Scope().data(), 3);
  // Missing an entry point.
  dlg.SelectPlugin(Line("XgBroken.so"));
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"不合法的插件，不能使用!"});
  // The period rules.
  dlg.SelectPlugin(Line("XgSample.so"));
  dlg.PeriodList().SetCurSel(8);
  boxes.clear();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"暂不支持此周期,请选择其它周期!"});
  dlg.PeriodList().SetCurSel(5);
  // A library gone since the listing.
  fs::remove(fs::path(market.Dir()) / "plugin" / "XgSample.so");
  boxes.clear();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"插件不能装入,不能使用!"});
  // An empty scope.
  scope_entry none{};
  none.kind = 0;
  none.index = 77;
  // The sample library is already deleted at this point, yet the message expected is the one about
  // the scope, so the scope is checked before the library is loaded.
  dlg.SetScope({none});
  boxes.clear();
  dlg.RunScreening();
  EXPECT_EQ(boxes, std::vector<std::string>{"请选定选股范围!或选股范围中没有股票!"});
  EXPECT_EQ(Block().size(), 3u);
  // A refused run must not leave the busy count raised.
  EXPECT_EQ(g_CalcBusy, 0);
  // The list read again shows what is left.
  dlg.FillPluginList();
  ASSERT_EQ(dlg.Plugins().size(), 1u);
  EXPECT_EQ(dlg.Plugins()[0].file, "XgBroken.so");
}

TEST_F(PluginDlgTest, EmptyFolderListsNothingAndDoesNotRun) {
  // The folder itself is gone, not just its files, so the listing has to cope with a missing
  // directory. With nothing selected, a run ends without even a message.
  fs::remove_all(fs::path(market.Dir()) / "plugin");
  dlg.FillPluginList();
  EXPECT_TRUE(dlg.Plugins().empty());
  EXPECT_EQ(dlg.Selected(), -1);
  dlg.RunScreening();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(dlg.Results().empty());
}

}  // namespace
