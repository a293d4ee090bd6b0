// The custom screening dialog over the fixture market: its tabs and items,
// adding, editing and deleting conditions, the items' values and their
// failures, AND and OR runs into the condition-stock block, the stop
// button, and .cus schemes saved, loaded and refused.
#include "formula/custom_xg_dlg.h"

#include <gtest/gtest.h>

#include "controls/input_text_dlg.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/stock_table.h"
#include "formula/calc_data_io.h"
#include "formula/xg_scheme_file_dlg.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/formula/screen_market_fixture.h"
#include "tests/formula/xg_scope_choice.h"

namespace {

using kvtest::ScreenMarket;

// Builds the record that the editor would deliver for an item, a comparison and a threshold,
// including its display text.
xg_cus_record Cond(int item, int comparison, float t) {
  xg_cus_record r{};
  r.item = (std::int16_t)item;
  r.comparison = comparison;
  const custom_xg_item* it = FindCustomXgItem(item);
  if (it && it->kind == 1) {
    // Items of kind 1 keep their threshold as a 32-bit integer in the same four bytes where the
    // others keep a float. The conversion drops any fraction, so 1.9 is stored as 1.
    const std::int32_t v = (std::int32_t)t;
    std::memcpy(r.threshold, &v, 4);
  } else {
    std::memcpy(r.threshold, &t, 4);
  }
  const std::string g = Utf8ToGbk(CustomConditionText(*it, comparison, t));
  // The text is stored in GBK and cut to 49 bytes. The record was zeroed at the start, so the
  // bytes after a shorter text are zero and end it.
  std::memcpy(r.text, g.data(), std::min<std::size_t>(g.size(), 49));
  return r;
}

// As the dialog depends on the fixture's market, the market is declared first and is destroyed
// after it.
class CustomDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      return answer;
    });
    InstallSectorHooks();
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    // The editor and the name question are static, and the tests install lambdas that capture
    // their own locals. Leaving them in place would let a later test call into variables that no
    // longer exist.
    CCustomXgDlg::SetConditionEditor(nullptr);
    CCustomXgDlg::SetNameQuestion(nullptr);
    g_UserBlockCount = 0;
  }
  void ToBlock(kvtest::BlockAnswer& a) {
    CModalDialogHook hook(std::ref(a));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CCustomXgDlg::IDC_TO_BLOCK, BN_CLICKED), 0);
  }
  // Reads list 2, where the sector made by MakeUserSector is stored, and sorts it so that only
  // membership is compared.
  std::vector<std::int16_t> UserSector() {
    std::vector<std::int16_t> b(6000, -1);
    b.resize((std::size_t)std::max(ReadBlockFile(2, b.data()), 0));
    std::sort(b.begin(), b.end());
    return b;
  }
  int answer = IDOK;
  void ChangeScope(kvtest::ScopeAnswer& a) {
    CModalDialogHook hook(std::ref(a));
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CCustomXgDlg::IDC_SCOPE, BN_CLICKED), 0);
    EXPECT_EQ(hook.Count(), 1);
  }
  // Adds a condition through the dialog: the item at (tab, line), the editor answering with r.
  void Add(int tab, int line, const xg_cus_record& r) {
    // The tab has to be chosen before the line, because the line number refers to the items of the
    // tab that is showing.
    dlg.Tabs().ClickTab(tab);
    dlg.SelectItem(line);
    // The stub returns r whatever item is selected, so callers keep the two in step: Add(0, 1,
    // ...) goes with item id 1 and Add(1, 0, ...) with id 40.
    CCustomXgDlg::SetConditionEditor([&](const custom_xg_item&, bool adding, xg_cus_record* out) {
      EXPECT_TRUE(adding);
      *out = r;
      return true;
    });
    dlg.OnAdd();
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> v;
    for (int i = 0; i < dlg.ConditionList().GetCount(); ++i) v.push_back(dlg.ConditionList().GetText(i));
    return v;
  }
  // The order is left as it was read, so a test that compares the contents sorts them first.
  std::vector<std::int16_t> Block() {
    std::vector<std::int16_t> b(6000, -1);
    const int k = ReadBlockFile(1, b.data());
    b.resize((std::size_t)std::max(k, 0));
    return b;
  }
  // Goes from a position in the fixture to the security's index in the stock table and then to its
  // record. The expected figures in the tests are formulas over that position i.
  const security_record& Sec(int i) { return *g_StockTable->GetStockByIndex(market.Scope()[(std::size_t)i]); }
  ScreenMarket market;
  std::vector<std::string> boxes;
  CCustomXgDlg dlg;
};

TEST_F(CustomDlgTest, OpensOnTheFirstTabWithItsItems) {
  EXPECT_EQ(dlg.GetWindowText(), "定制选股");
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股在下载的本地数据中进行,请确保数据完整");
  EXPECT_EQ(dlg.Status().GetTextColor(), RGB(240, 0, 0));
  ASSERT_EQ(dlg.Tabs().GetItemCount(), 3);
  EXPECT_EQ(dlg.Tabs().GetItemText(1), " 行情");
  EXPECT_EQ(dlg.Items().GetItemCount(), 32);
  EXPECT_EQ(dlg.Items().GetItemText(0, 0), "总股本");
  EXPECT_EQ(dlg.ItemLine(), 0);
  dlg.Tabs().ClickTab(1);
  EXPECT_EQ(dlg.Items().GetItemCount(), 12);
  // The second tab starts with item id 40, so its row 9 is id 49, the item whose values are tested
  // further down.
  EXPECT_EQ(dlg.Items().GetItemText(9, 0), "市盈(动)");
  dlg.Tabs().ClickTab(2);
  EXPECT_EQ(dlg.Items().GetItemCount(), 6);
  EXPECT_EQ(dlg.Button(CCustomXgDlg::IDC_AND).GetCheck(), BST_CHECKED);
  EXPECT_EQ(dlg.Button(CCustomXgDlg::IDC_EXACT).GetCheck(), BST_UNCHECKED);
}

TEST_F(CustomDlgTest, TextsOfTheConditionEditor) {
  // Comparison 0 reads 大于 and 2 reads 小于. The unit and the decimals belong to the item: 100
  // becomes 100.00万股, while the J value of -10 has neither.
  EXPECT_EQ(CustomConditionText(*FindCustomXgItem(0), 0, 100), "总股本 大于 100.00万股");
  EXPECT_EQ(CustomConditionText(*FindCustomXgItem(61), 2, -10), "KDJ中的J值 小于 -10");
  // The real editor: adding fills the record from its controls.
  xg_cus_record r{};
  // The hook must be in place before DoModal, which does not return until the dialog has been
  // closed.
  CModalDialogHook hook([&](CDialog& d) {
    auto& c = static_cast<CCustomConditionDlg&>(d);
    EXPECT_EQ(d.GetWindowText(), "添加定制条件");
    // The position in the comparison list is the code stored in the record, as the check on
    // r.comparison confirms.
    c.Comparison().SetCurSel(2);
    c.Value().SetWindowText("12.5");
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  CCustomConditionDlg add(&dlg, *FindCustomXgItem(47), true, &r);
  ASSERT_EQ(add.DoModal(), IDOK);
  EXPECT_EQ((int)r.item, 47);
  EXPECT_EQ((int)r.comparison, 2);
  // The record holds GBK, so it is converted before being compared with the UTF-8 literal. The
  // entered 12.5 is shown with two decimals and the item's percent sign.
  EXPECT_EQ(GbkToUtf8(r.text), "涨幅 小于 12.50%");
}

TEST_F(CustomDlgTest, AddEditDeleteAndTheLimit) {
  Add(0, 1, Cond(1, 0, 2000));
  Add(1, 0, Cond(40, 2, 5));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"流通股本 大于 2000.00万股", "现价 小于 5.00元"}));
  // A newly added condition becomes the selected line.
  EXPECT_EQ(dlg.ConditionList().GetCurSel(), 1);
  // Editing keeps the line selected.
  dlg.ConditionList().SetCurSel(0);
  CCustomXgDlg::SetConditionEditor([&](const custom_xg_item& it, bool adding, xg_cus_record* out) {
    EXPECT_FALSE(adding);
    // The item must come from the selected condition. The tab still shows the group of item 40, so
    // an edit that used the tab's selection would pass a different id.
    EXPECT_EQ(it.id, 1);
    *out = Cond(1, 2, 3000);
    return true;
  });
  dlg.OnEdit();
  EXPECT_EQ(Lines()[0], "流通股本 小于 3000.00万股");
  EXPECT_EQ(dlg.ConditionList().GetCurSel(), 0);
  // A cancelled edit changes nothing.
  CCustomXgDlg::SetConditionEditor([](const custom_xg_item&, bool, xg_cus_record* out) {
    *out = Cond(1, 0, 1);
    // The record has already been overwritten when the editor returns false, so this shows that
    // the dialog drops what a cancelled editor wrote.
    return false;
  });
  dlg.OnEdit();
  EXPECT_EQ(Lines()[0], "流通股本 小于 3000.00万股");
  // Deleting the first selects the new first line.
  dlg.OnDelete();
  EXPECT_EQ(Lines(), std::vector<std::string>{"现价 小于 5.00元"});
  EXPECT_EQ(dlg.ConditionList().GetCurSel(), 0);
  while (dlg.Conditions().records.size() < 50) Add(0, 0, Cond(0, 0, 1));
  boxes.clear();
  // The 51st condition. The list holds 50, so it must be refused with one box.
  Add(0, 0, Cond(0, 0, 1));
  EXPECT_EQ(dlg.Conditions().records.size(), 50u);
  EXPECT_EQ(boxes, std::vector<std::string>{"条件太多，不能再加入!"});
}

TEST_F(CustomDlgTest, ItemValuesAndTheirFailures) {
  quote_record q{};
  q.last = 10;
  q.prev_close = 10;
  q.high = 10.5f;
  q.low = 9.5f;
  q.volume = 1000;
  const security_record& s = Sec(20);   // float shares 3000, total 6000, profit -1000 (i % 10 == 0 -> -3000)
  EXPECT_EQ(dlg.EvaluateCondition(s, Cond(1, 1, 3000.00005f), q), 1);   // 等于 within 0.0001
  EXPECT_EQ(dlg.EvaluateCondition(s, Cond(1, 0, 2999), q), 1);
  // The last price of 10 times 3000 float shares gives 30000.
  EXPECT_EQ(dlg.EvaluateCondition(s, Cond(8, 1, 30000), q), 1);          // 流通值 = last x float shares
  // The range from 9.5 to 10.5 is 1, which is 10 percent of the previous close of 10.
  EXPECT_EQ(dlg.EvaluateCondition(s, Cond(48, 1, 10), q), 1);            // 振幅
  // Volume times its unit gives shares, and the float of 3000 is counted in 万, or 10,000 shares.
  // As a percentage that is 1000 x unit x 100 / (3000 x 10000), which shortens to the expression
  // used here.
  EXPECT_EQ(dlg.EvaluateCondition(s, Cond(50, 1, 1000.f * s.volume_unit / (3000 * 100)), q), 1);
  // No trade today: the prices, the volume and the amount fail whatever the comparison.
  quote_record idle = q;
  idle.last = idle.high = idle.low = idle.open = 0;
  idle.volume = 0;
  idle.amount = 0;
  // The threshold is 0, the same as the idle price, volume and amount. 等于 would therefore hold if
  // the zero were taken as a real value, so a failure shows that it is treated as missing.
  for (int item : {40, 41, 42, 43, 45, 46})
    for (int cmp = 0; cmp < 3; ++cmp) EXPECT_EQ(dlg.EvaluateCondition(s, Cond(item, cmp, 0), idle), 0) << item;
  // ... while 涨幅 is 0 then.
  EXPECT_EQ(dlg.EvaluateCondition(s, Cond(47, 1, 0), idle), 1);
  // 市盈(动): no value without the report's months (security 7 has none), one with them.
  const security_record& noMonths = Sec(7);   // profit (7 - 3) x 1000 > 0
  // Confirms that the fixture really has no report months here. Otherwise the failures below could
  // have another cause.
  ASSERT_EQ((float)noMonths.report_months, 0.f);
  for (int cmp = 0; cmp < 3; ++cmp) EXPECT_EQ(dlg.EvaluateCondition(noMonths, Cond(49, cmp, 0), q), 0);
  const security_record& withMonths = Sec(8);  // eps = 5000 x 12 / 12 / (2 x 1800)
  // Profit per share is 5000 / 3600, about 1.389, and a price of 10 divided by that gives 7.2.
  EXPECT_EQ(dlg.EvaluateCondition(withMonths, Cond(49, 1, 10.f / (5000.f / 3600.f)), q), 1);
  // An index fails the items that need a company.
  const security_record* index = g_StockTable->FindStock("999999", 1);
  // Ends the test here if the index is not found, because the pointer is dereferenced below.
  ASSERT_NE(index, nullptr);
  for (int item : {29, 34, 49, 50, 51})
    for (int cmp = 0; cmp < 3; ++cmp) EXPECT_EQ(dlg.EvaluateCondition(*index, Cond(item, cmp, 0), q), 0) << item;
}

TEST_F(CustomDlgTest, IndicatorItemsReadTheLastValue) {
  InstallCalcDataIO();   // the engine reads the day bars through the terminal's callback
  float v = 0;
  ASSERT_EQ(dlg.GetIndicatorValue(Sec(3), 62, &v), 1);   // RSI
  EXPECT_GE(v, 0.f);
  EXPECT_LE(v, 100.f);
  // RSI lies between 0 and 100, so "below 101" and "above -1" hold for whatever value comes out.
  // The quote is empty, so the item must take its value from the bars and not from the quote.
  EXPECT_EQ(dlg.EvaluateCondition(Sec(3), Cond(62, 2, 101), quote_record{}), 1);
  EXPECT_EQ(dlg.EvaluateCondition(Sec(3), Cond(62, 0, -1), quote_record{}), 1);
  // Here the call returns 0, its result when there is no value, in contrast to the 1 for RSI
  // above.
  EXPECT_EQ(dlg.GetIndicatorValue(Sec(3), 66, &v), 0);
}

TEST_F(CustomDlgTest, AndAndOrRunsFillTheConditionStocks) {
  Add(0, 1, Cond(1, 0, 20000));   // float shares 1000 + 100 i > 20000: i > 190
  Add(0, 1, Cond(1, 2, 1500));    // < 1500: i < 5
  // No security can have more than 20000 and fewer than 1500 float shares, so joining the two with
  // AND must leave nothing.
  dlg.RunScreening();
  EXPECT_TRUE(dlg.Results().empty());   // AND: none
  EXPECT_EQ(dlg.Status().GetWindowText(), "选股完毕.");
  dlg.Button(CCustomXgDlg::IDC_AND).SetCheck(BST_UNCHECKED);
  dlg.Button(CCustomXgDlg::IDC_OR).SetCheck(BST_CHECKED);
  // The conditions are still in the list after a finished run, so the second run differs only in
  // its mode.
  dlg.RunScreening();
  std::vector<std::int16_t> want;
  for (int i = 0; i < ScreenMarket::kSecurities; ++i)
    if (i > 190 || i < 5) want.push_back(market.Scope()[(std::size_t)i]);
  std::vector<std::int16_t> got = dlg.Results();
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  std::vector<std::int16_t> block = Block();
  std::sort(block.begin(), block.end());
  EXPECT_EQ(block, want);
  EXPECT_EQ(dlg.CountText().GetWindowText(), "300");
  char share[32];
  // Positions 0 to 4 and 191 to 299 match, 5 + 109 = 114 securities, which reads "114/38.0%".
  std::snprintf(share, sizeof share, "%d/%.1f%%", (int)want.size(), want.size() * 100.0 / 300.0);
  EXPECT_EQ(dlg.SelectedText().GetWindowText(), share);
  EXPECT_EQ(g_CalcBusy, 0);
}

TEST_F(CustomDlgTest, AChosenScopeLimitsTheRun) {
  // Position 10 already belongs to the Shenzhen A shares and position 195 does not, so the two
  // lists overlap in one security.
  kvtest::MakeUserSector({market.Scope()[195], market.Scope()[10]});
  kvtest::ScopeAnswer a{{{0, 2}, {5, 0}}};   // 深证Ａ股 and the user sector
  ChangeScope(a);
  EXPECT_EQ(dlg.ScopeLabel().GetWindowText(), "深证Ａ股 自选一 ");
  Add(0, 1, Cond(1, 0, 20000));   // i > 190
  Add(0, 1, Cond(1, 2, 1500));    // i < 5
  dlg.Button(CCustomXgDlg::IDC_AND).SetCheck(BST_UNCHECKED);
  dlg.Button(CCustomXgDlg::IDC_OR).SetCheck(BST_CHECKED);
  dlg.RunScreening();
  std::vector<std::int16_t> want;
  // Position 195 has 20500 float shares and passes. 191 to 194 and those above 195 would pass too
  // but are outside the scope.
  for (int i : {0, 1, 2, 3, 4, 195}) want.push_back(market.Scope()[(std::size_t)i]);
  std::sort(want.begin(), want.end());
  std::vector<std::int16_t> got = dlg.Results();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  std::vector<std::int16_t> block = Block();
  std::sort(block.begin(), block.end());
  EXPECT_EQ(block, want);
  // 150 Shenzhen securities and one more from the sector. The security found in both lists is
  // counted once.
  EXPECT_EQ(dlg.CountText().GetWindowText(), "151");
}

TEST_F(CustomDlgTest, RunIntoAChosenBlockOnceItMayBeCleared) {
  // Position 5 has exactly 1500 float shares and fails the condition below 1500. Its absence at
  // the end shows that the block was replaced and not added to.
  const std::vector<std::int16_t> old = {market.Scope()[5]};
  kvtest::MakeUserSector(old);
  Add(0, 1, Cond(1, 2, 1500));   // i < 5
  // The first attempt declines the question about clearing, so the sector must keep its content
  // and no result may appear.
  answer = IDCANCEL;
  kvtest::BlockAnswer user;
  ToBlock(user);
  EXPECT_EQ(UserSector(), old);
  EXPECT_TRUE(dlg.Results().empty());
  answer = IDOK;
  boxes.clear();
  ToBlock(user);
  EXPECT_EQ(boxes, std::vector<std::string>{"这个板块中原来存在的股票将被清空,是否继续?"});
  std::vector<std::int16_t> want(market.Scope().begin(), market.Scope().begin() + 5);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(UserSector(), want);
}

TEST_F(CustomDlgTest, StopButtonEndsTheRunWithoutResults) {
  // Each security has more than 0 float shares, so matches have been found by the time the run is
  // stopped. An empty result then means that they were discarded.
  Add(0, 1, Cond(1, 0, 0));
  // Three securities are stored beforehand, so a stopped run that wrote its partial result would
  // change the count.
  WriteBlockFile(1, market.Scope().data(), 3);
  bool sawStop = false;
  dlg.m_onPoll = [&](int done) {
    // Waits until at least ten are done, so the stop comes in the middle of the run and not at its
    // start.
    if (done < 10) return;
    sawStop = dlg.Button(IDCANCEL).GetWindowText() == "停止选股" && g_CalcBusy > 0;
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  };
  dlg.RunScreening();
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(dlg.Results().empty());
  EXPECT_EQ(dlg.SelectedText().GetWindowText(), "");
  EXPECT_EQ(dlg.Button(IDCANCEL).GetWindowText(), "关闭");
  EXPECT_EQ(Block().size(), 3u);   // the block as it was
  EXPECT_EQ(g_CalcBusy, 0);
}

TEST_F(CustomDlgTest, ChecksBeforeARun) {
  dlg.RunScreening();
  // With no condition in the list, the run ends at this message.
  EXPECT_EQ(boxes, std::vector<std::string>{"请设定选股条件!"});
}

TEST_F(CustomDlgTest, SchemesSavedLoadedAndRefused) {
  Add(0, 1, Cond(1, 0, 20000));
  Add(1, 0, Cond(40, 2, 5));
  dlg.Button(CCustomXgDlg::IDC_AND).SetCheck(BST_UNCHECKED);
  dlg.Button(CCustomXgDlg::IDC_OR).SetCheck(BST_CHECKED);
  CCustomXgDlg::SetNameQuestion([](std::string* name) {
    *name = " Mine ";
    return true;
  });
  dlg.OnSave();
  // The entered " Mine " is trimmed and put in lower case before the extension is added.
  const std::string file = market.Dir() + "/mine.cus";
  ASSERT_TRUE(std::filesystem::exists(file));
  // The file is an 8-byte header followed by 60 bytes for each condition, 128 bytes for these two.
  EXPECT_EQ(std::filesystem::file_size(file), 8u + 2u * 60u);
  // Names that would leave the folder are refused.
  for (const char* bad : {"..\\evil", "a/b", "c:x"}) {
    CCustomXgDlg::SetNameQuestion([&](std::string* name) {
      *name = bad;
      return true;
    });
    boxes.clear();
    dlg.OnSave();
    EXPECT_EQ(boxes.size(), 1u) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(market.Dir() + "/../evil.cus"));

  CCustomXgDlg other;
  ASSERT_TRUE(other.CreateModeless(nullptr));
  // Chooses a scheme by its name in the list and presses OK. Messages are cleared first, so
  // afterwards boxes holds only what this load raised.
  auto load = [&](const std::string& name) {
    // The hook lives only inside the helper, so it no longer answers when another one is set up at
    // the end of the test.
    CModalDialogHook hook([&](CDialog& d) {
      auto& chooser = static_cast<CXgSchemeFileDlg&>(d);
      for (int i = 0; i < chooser.List().GetCount(); ++i)
        if (chooser.List().GetText(i) == name) chooser.List().SetCurSel(i);
      d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    boxes.clear();
    other.OnLoad();
  };
  load("mine.cus");
  ASSERT_EQ(other.Conditions().records.size(), 2u);
  EXPECT_EQ(other.Conditions().combineOr, 1);
  EXPECT_EQ(other.Button(CCustomXgDlg::IDC_OR).GetCheck(), BST_CHECKED);
  EXPECT_EQ(other.ConditionList().GetText(1), "现价 小于 5.00元");
  // Loading leaves no line selected, unlike adding.
  EXPECT_EQ(other.ConditionList().GetCurSel(), -1);

  // Malformed files: refused, the loaded list intact.
  std::string good;
  {
    std::ifstream in(file, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto write = [&](const std::string& name, std::string bytes) {
    std::ofstream(market.Dir() + "/" + name, std::ios::binary) << bytes;
  };
  std::string tooMany = good;
  const std::int32_t n51 = 51;
  // The number of conditions is stored in bytes 4 to 7 of the header.
  std::memcpy(&tooMany[4], &n51, 4);
  // The file is padded to 8 + 51 x 60 = 3068 bytes, the right length for 51 conditions, so only
  // the limit of 50 can be the reason for refusing it.
  tooMany.resize(8 + 51 * 60, '\0');
  write("toomany.cus", tooMany);
  // One byte less than the count calls for, and the next file has one more. Both lengths must be
  // refused.
  write("short.cus", good.substr(0, good.size() - 1));
  write("long.cus", good + "x");
  std::string zero = good.substr(0, 8);
  const std::int32_t n0 = 0;
  std::memcpy(&zero[4], &n0, 4);
  // The length is right for a count of 0, so the refusal rests on the count alone.
  write("zero.cus", zero);
  for (const char* name : {"toomany.cus", "short.cus", "long.cus", "zero.cus"}) {
    load(name);
    EXPECT_EQ(boxes.size(), 1u) << name;
    EXPECT_EQ(other.Conditions().records.size(), 2u) << name;
    EXPECT_EQ(other.ConditionList().GetCount(), 2) << name;
  }
  // A file gone between the listing and the read: "不能创建文件！".
  CModalDialogHook hook([&](CDialog& d) {
    auto& chooser = static_cast<CXgSchemeFileDlg&>(d);
    for (int i = 0; i < chooser.List().GetCount(); ++i)
      if (chooser.List().GetText(i) == "mine.cus") chooser.List().SetCurSel(i);
    // By now the chooser has listed the file, so it can still be selected, but the read that
    // follows OK finds nothing.
    std::filesystem::remove(file);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  boxes.clear();
  other.OnLoad();
  EXPECT_EQ(boxes, std::vector<std::string>{"不能创建文件！"});
  EXPECT_EQ(other.Conditions().records.size(), 2u);
}

}  // namespace

// Without a test hook the name is asked with the text input dialog, nothing proposed.
TEST_F(CustomDlgTest, SavingAsksTheNameWithTheTextInput) {
  Add(0, 1, Cond(1, 0, 20000));
  // The proposal starts as "?", so a hook that never read the edit field could not pass for an
  // empty proposal.
  std::string caption, prompt, proposal = "?";
  {
    CModalDialogHook hook([&](CDialog& d) {
      // Saving is expected to open the text input, and the count check below confirms that it was
      // the only dialog.
      auto& in = static_cast<CInputTextDlg&>(d);
      caption = in.GetWindowText();
      prompt = in.Prompt().GetWindowText();
      proposal = in.Edit().GetWindowText();
      in.Edit().SetWindowText(" Asked ");
      in.SendMessage(WM_COMMAND, IDOK, 0);
    });
    dlg.OnSave();
    EXPECT_EQ(hook.Count(), 1);
  }
  EXPECT_EQ(caption, "保存组合条件");
  EXPECT_EQ(prompt, "请输入存盘文件名(不写扩展名):");
  EXPECT_EQ(proposal, "");
  // The typed " Asked " goes through the same trimming and lower-casing as a name given by the
  // test hook.
  EXPECT_TRUE(std::filesystem::exists(market.Dir() + "/asked.cus"));
}
