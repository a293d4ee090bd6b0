// The alert settings: the checks of dialog 356, the radar page's defaults and
// minimums, the condition-stock table (2000 limit, deletions, entries without
// a security), the formula page (an unknown formula kept), the radar list
// rebuild, and the pages on the offscreen platform.
#include "formula/warn_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/calc_engine.h"
#include "common/globals.h"
#include "controls/select_stock_dlg.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "platform/core/msgbox.h"
#include "platform/gui/dialog.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MarketCacheDir;

// Checks the alert settings at three levels: plain rule functions, the global tables behind them,
// and the pages and dialogs that edit those tables. The tests on this fixture load a sample
// market, fill the globals directly or through a page, and compare both the shown text and the
// stored values. Modal dialogs are driven by a hook that must be installed before the call that
// opens them, because that call does not return until the dialog closes. Defaults are restored
// before and after each of these tests, since the tables are global.
class WarnSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Boxes are recorded and answered OK, so a confirmation such as the one for clearing the
    // stocks lets the action proceed.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      boxes.push_back(t);
      return IDOK;
    });
    dir.WriteSampleMarket(false);
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(1), 1);
    SetDefaultWarnSettings();
  }
  void TearDown() override {
    // The chooser may capture a test's locals by reference, so it must not outlive the test.
    g_ChooseWarnStocks = nullptr;
    g_StockTable = nullptr;
    table.reset();
    SetMessageBoxBackend(nullptr);
    SetDefaultWarnSettings();
    // calc is freed with the fixture, after this method, so the global is cleared while the two
    // pointers can still be compared. An engine set by somebody else is left alone.
    if (g_CalcInterface == calc.get()) g_CalcInterface = nullptr;
  }
  // Appends without checking the limit, duplicates or whether the security exists; tests use this
  // to plant an unknown code. Zeroing first leaves each condition of the entry unset.
  void Add(const char* code, int market) {
    warn_condition_stock& c = g_ConditionStocks[g_ConditionStockCount++];
    std::memset(&c, 0, sizeof c);
    std::strncpy(c.code, code, 6);
    c.market = (std::uint8_t)market;
  }
  int N(const char* code, int market) { return table->FindIndex(code, market); }

  MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::unique_ptr<CalcInterface> calc;
  std::vector<std::string> boxes;
};

TEST(WarnSettingsRules, PriceVolChecks) {
  // Zero means that a price is not set: 10 over 10 is refused because the upper price must be the
  // greater one, while 10 over 0 passes. The prompt flags demand a price even where zero would do.
  // Turnover and premium limits are inclusive, so 300 passes and 300.01 fails. newCheck demands at
  // least one condition, which a crossing, a turnover or a premium alone satisfies.
  struct Case {
    float upper, lower;
    int upperPrompt, lowerPrompt, crossing;
    float turnover, premium;
    int newCheck;
    const char* expected;
  } cases[] = {
      {10, 10, 0, 0, 0, 0, 0, 0, "上破价不能少于下破价!"},
      {10, 0, 0, 0, 0, 0, 0, 0, ""},
      {0, 0, 1, 0, 0, 0, 0, 0, "请输入上破价!"},
      {11, 0, 0, 2, 0, 0, 0, 0, "请输入下破价!"},
      {-1, 0, 0, 0, 0, 0, 0, 0, "上破价或下破价必须不小于0!"},
      {0, 0, 0, 0, 0, 0, 0, 0, ""},
      {0, 0, 0, 0, 0, 0, 0, 1, "请输入价量等条件(至少应输入一种条件)!"},
      {0, 0, 0, 0, 1, 0, 0, 1, ""},
      {0, 0, 0, 0, 0, 300, 0, 1, ""},
      {0, 0, 0, 0, 0, 300.01f, 0, 1, "换手必须在0到300之间!"},
      {0, 0, 0, 0, 0, 0, 100, 1, ""},
      {0, 0, 0, 0, 0, 0, 100.5f, 1, "折/溢率必须在0到100之间!"},
  };
  for (const Case& c : cases) {
    price_vol_values v;
    v.upper = c.upper;
    v.lower = c.lower;
    v.upperPrompt = c.upperPrompt;
    v.lowerPrompt = c.lowerPrompt;
    v.crossing = c.crossing;
    v.turnover = c.turnover;
    v.premium = c.premium;
    EXPECT_EQ(CheckPriceVolValues(v, c.newCheck), c.expected) << c.upper << "/" << c.lower << " " << c.turnover;
  }
  // (10.5 - 10) / 10 gives 5.00 percent. A zero price on either side gives an empty text, which
  // also avoids a division by zero.
  EXPECT_EQ(PriceChangeText(10.5f, 10.0f), "5.00");
  EXPECT_EQ(PriceChangeText(9.87f, 10.0f), "-1.30");
  EXPECT_EQ(PriceChangeText(0.0f, 10.0f), "");
  EXPECT_EQ(PriceChangeText(10.0f, 0.0f), "");
  // The last argument is the number of decimals: 2.555 less 2 percent is 2.5039, rounded to 2.504
  // at three.
  EXPECT_FLOAT_EQ(PriceFromPercent(3, 10.0f, 2), 10.3f);
  EXPECT_FLOAT_EQ(PriceFromPercent(-2, 2.555f, 3), 2.504f);
  // Thresholds go to the entry as value x 100 + 0.5.
  price_vol_values v;
  v.turnover = 2.345f;
  v.premium = 0.5f;
  warn_condition_stock c{};
  PriceVolToEntry(v, &c);
  // 2.345 becomes 234.5 + 0.5 = 235, and 0.5 becomes 50.5, of which the integer field keeps 50.
  EXPECT_EQ((int)c.turnover, 235);
  EXPECT_EQ((int)c.premium, 50);
}

TEST(WarnSettingsRules, RadarDefaultsKeepTheSoundAndMinimumsRise) {
  radar_page_values v = RadarPageFromOptions(DefaultRadarOptions());
  // The page works in percent and in units of ten thousand: a ratio of 0.05 shows as 5 and an
  // amount of 1500000 as 150.
  EXPECT_FLOAT_EQ(v.up, 5.0f);
  EXPECT_FLOAT_EQ(v.amount, 150.0f);
  v.sound = 2;
  v.wave = "C:\\a.wav";
  v.up = 9;
  v.newHigh = 1;
  v.repeatOn = 1;
  // Thresholds and switches return to their defaults, but the sound choice and wave path set above
  // must survive.
  RadarPageDefaults(&v);
  EXPECT_EQ(v.sound, 2);
  EXPECT_EQ(v.wave, "C:\\a.wav");
  EXPECT_FLOAT_EQ(v.up, 5.0f);
  EXPECT_EQ(v.newHigh, 0);
  EXPECT_EQ(v.repeatOn, 0);
  EXPECT_FLOAT_EQ(v.single, 1.2f);
  // The minimum depends on the field's control number: 0.5 rises to 1 in field 1279, while field
  // 1297 accepts zero unchanged.
  EXPECT_FLOAT_EQ(RaiseToFieldMinimum(1279, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(RaiseToFieldMinimum(1281, 0.01f), 0.1f);
  EXPECT_FLOAT_EQ(RaiseToFieldMinimum(1283, 2.0f), 10.0f);
  EXPECT_FLOAT_EQ(RaiseToFieldMinimum(1284, 0.0f), 0.001f);
  EXPECT_FLOAT_EQ(RaiseToFieldMinimum(1297, 0.0f), 0.0f);
  // OK: back into the options; the window raises the retention.
  radar_options o = DefaultRadarOptions();
  // A window of 12 exceeds the retention of 5 set next, so taking the page over must lift the
  // retention to 12.
  v.repeatWindow = 12;
  g_BigVolumeRetention = 5;
  RadarPageToOptions(v, &o);
  EXPECT_FLOAT_EQ(o.upRatio, 0.05f);
  EXPECT_FLOAT_EQ(o.bigAmount, 1500000.0f);
  EXPECT_EQ(g_BigVolumeRetention, 12);
  EXPECT_STREQ(o.wave, "C:\\a.wav");
}

TEST_F(WarnSettingsTest, EntriesWithoutASecurityAreSkippedNotTheRest) {
  Add("000001", 0);
  Add("123456", 0);   // no such security
  Add("600000", 1);
  const std::vector<condition_stock_row> rows = ConditionStockRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cols[0], "000001");
  EXPECT_EQ(rows[1].cols[0], "600000");
  // entry is the position in the condition table, not the row number. The skipped entry makes them
  // differ: row 1 stands for entry 2, and edits or deletions must use the latter.
  EXPECT_EQ(rows[1].entry, 2);
  EXPECT_EQ(rows[1].cols[1], "浦发银行");
  EXPECT_EQ(rows[1].cols[2], "  8.000");
  // This column holds the upper price; it shows a dash because Add left the price at zero.
  EXPECT_EQ(rows[1].cols[3], "-");
  EXPECT_EQ(g_ConditionStockCount, 3);   // the entry stays in the table
}

TEST_F(WarnSettingsTest, TheTableStopsAtTwoThousandAndDeletesKeepTheOrder) {
  // Fills the table directly to one below its limit, with codes that differ from the three
  // appended next.
  for (int i = 0; i < kConditionStockMax - 1; ++i) {
    warn_condition_stock& c = g_ConditionStocks[i];
    std::memset(&c, 0, sizeof c);
    std::snprintf(c.code, sizeof c.code, "9%05d", i);
  }
  g_ConditionStockCount = kConditionStockMax - 1;
  bool cut = false;
  // Three stocks are offered with room for one: the call returns how many it added and sets cut to
  // report the rest.
  EXPECT_EQ(AppendConditionStocks({N("000001", 0), N("600000", 1), N("002001", 0)}, &cut), 1);
  EXPECT_TRUE(cut);
  EXPECT_EQ(g_ConditionStockCount, kConditionStockMax);
  // Deleting rows 2 and 5 of six leaves 1, 3, 4 and 6.
  g_ConditionStockCount = 0;
  const char* codes[6] = {"000001", "002001", "300001", "159901", "200002", "399001"};
  for (const char* c : codes) Add(c, 0);
  // The positions count from zero and refer to the table before any removal. Taking out 1 and then
  // 4 in the shifted table would wrongly drop 399001 instead of 200002.
  RemoveConditionEntries({1, 4});
  ASSERT_EQ(g_ConditionStockCount, 4);
  EXPECT_STREQ(g_ConditionStocks[0].code, "000001");
  EXPECT_STREQ(g_ConditionStocks[1].code, "300001");
  EXPECT_STREQ(g_ConditionStocks[2].code, "159901");
  EXPECT_STREQ(g_ConditionStocks[3].code, "399001");
  // A stock already in the table is not added again.
  EXPECT_EQ(AppendConditionStocks({N("000001", 0)}, &cut), 0);
}

TEST_F(WarnSettingsTest, FormulaRowsListKnownFormulasAndKeepTheOthers) {
  calc = std::make_unique<CalcInterface>();
  ASSERT_EQ(calc->Init("/nonexistent/", (dir.Dir() + "/").c_str(), "", ""), 1);
  ZeltarFormula f;
  f.group = 1;
  f.name = "UPX";
  f.desc = "上穿";
  f.params.push_back({"N", 1, 100, 1, 12});
  f.params.push_back({"M", 1, 100, 1, 5});
  f.text = "X:CROSS(C,MA(C,N+M));";
  std::string err;
  const long no = calc->SetFormula(1, -1, f, &err);
  ASSERT_GE(no, 0) << err;
  g_CalcInterface = calc.get();
  FreeFormulaSlot(&g_FormulaConditions[2]);
  g_FormulaConditions[2].number = 3;
  g_FormulaConditions[2].enabled = 1;
  std::strcpy(g_FormulaConditions[2].name, "LOST");
  // A copy of the whole slot, so that the comparison below catches a change to any byte of a
  // condition whose formula is unknown.
  const formula_condition_slot lost = g_FormulaConditions[2];
  // The stored number is deliberately stale. The formula is found by its name, and building the
  // rows writes the current number back into the slot.
  g_FormulaConditions[7].number = 40;
  std::strcpy(g_FormulaConditions[7].name, "UPX");
  g_FormulaConditions[7].params[0] = 12.7f;
  g_FormulaConditions[7].params[1] = 5;
  const std::vector<formula_condition_row> rows = FormulaConditionRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].slot, 7);
  EXPECT_EQ(rows[0].text, "UPX 上穿");
  // 12.7 is shown as 12: parameters are cut to whole numbers in this text, not rounded.
  EXPECT_EQ(rows[0].params, "12, 5");
  const long refreshed = g_FormulaConditions[7].number;
  EXPECT_EQ(refreshed, no);
  EXPECT_EQ(std::memcmp(&g_FormulaConditions[2], &lost, sizeof lost), 0);
  EXPECT_EQ(HighestFreeFormulaSlot(), 19);
  // Zero is a valid formula number, so these slots now count as taken. With slot 7 also in use,
  // the search from the top ends at 6.
  for (int k = 8; k < kFormulaSlots; ++k) g_FormulaConditions[k].number = 0;
  EXPECT_EQ(HighestFreeFormulaSlot(), 6);
}

TEST_F(WarnSettingsTest, RadarListKeepsTheEntriesThatNameASecurity) {
  // The records start zeroed, so the third one has market 0 and fails only because its code names
  // no security.
  std::vector<radar_code_record> w(3);
  std::strcpy(w[0].code, "600000");
  w[0].market = 1;
  w[1].market = 255;   // deleted
  std::strcpy(w[2].code, "777777");
  const std::vector<radar_code_record> out = RebuildRadarList(w);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_STREQ(out[0].code, "600000");
}

TEST_F(WarnSettingsTest, ConditionPageAddsOneStockAndOpensItsDialog) {
  CAbsWarnPage page(0);
  ASSERT_TRUE(page.Create(CAbsWarnPage::IDD, nullptr));
  EXPECT_EQ(page.LabelText(), "可修改上破下破价等");
  EXPECT_EQ(page.List().GetItemCount(), 0);
  // Replaces the stock chooser, so the only dialog left to answer is the one for the added stock.
  g_ChooseWarnStocks = [&](CWnd*) { return std::vector<int>{N("600000", 1)}; };
  int dialogs = 0;
  CModalDialogHook hook([&](CDialog& d) {
    ++dialogs;
    if (auto* pv = dynamic_cast<CPriceVolWarnDlg*>(&d)) {
      pv->SetDlgItemText(CPriceVolWarnDlg::IDC_UPPER, "8.80");
      pv->SetDlgItemText(CPriceVolWarnDlg::IDC_TURNOVER, "2.5");
      pv->SendMessage(WM_COMMAND, IDOK, 0);
    } else {
      // Any other dialog is cancelled so that the test cannot hang; the count of one below shows
      // that none appeared.
      d.EndDialog(IDCANCEL);
    }
  });
  g_ConditionWarnOn = 1;
  page.SendMessage(WM_COMMAND, CAbsWarnPage::IDC_ADD, 0);
  // Adding a stock must leave running alerts switched on.
  EXPECT_EQ(g_ConditionWarnOn, 1);
  EXPECT_EQ(dialogs, 1);
  ASSERT_EQ(g_ConditionStockCount, 1);
  const float upper = g_ConditionStocks[0].upperPrice;
  EXPECT_FLOAT_EQ(upper, 8.8f);
  // 2.5 is stored as a hundredfold integer, 250, and the list turns it back into 2.50.
  EXPECT_EQ((int)g_ConditionStocks[0].turnover, 250);
  ASSERT_EQ(page.List().GetItemCount(), 1);
  EXPECT_EQ(page.List().GetItemText(0, 3), "  8.800");
  EXPECT_EQ(page.List().GetItemText(0, 6), "   2.50");
  // Clearing asks first.
  page.SendMessage(WM_COMMAND, CAbsWarnPage::IDC_CLEAR, 0);
  EXPECT_EQ(boxes.back(), "你确定清除所有预警股票吗？");
  EXPECT_EQ(g_ConditionStockCount, 0);
  g_ConditionWarnOn = 0;
}

TEST_F(WarnSettingsTest, RadarPageDefaultsButtonAndOk) {
  COtherWarnPage page;
  ASSERT_TRUE(page.Create(COtherWarnPage::IDD, nullptr));
  page.SetDlgItemText(1279, "8");
  page.CheckDlgButton(1272, BST_CHECKED);
  // The global options take the edited fields here: 8 percent becomes the ratio 0.08.
  page.OnOK();
  const float up = g_RadarOptions.upRatio;
  EXPECT_FLOAT_EQ(up, 0.08f);
  EXPECT_EQ(g_RadarOptions.newHighOn, 1);
  page.SendMessage(WM_COMMAND, 1598, 0);   // 系统缺省设置
  EXPECT_EQ(page.GetDlgItemText(1279), "5");
  EXPECT_EQ(page.IsDlgButtonChecked(1272), (UINT)BST_UNCHECKED);
  // The wave controls follow the sound choice.
  EXPECT_FALSE(page.GetDlgItem(1806)->IsWindowEnabled());
  page.CheckRadioButton(1373, 1375, 1375);
  // The command is sent as a click would send it, since the wave controls are updated in its
  // handler.
  page.SendMessage(WM_COMMAND, 1375, 0);
  EXPECT_TRUE(page.GetDlgItem(1806)->IsWindowEnabled());
  page.SendMessage(WM_COMMAND, 1604, 0);   // 测试 without a file
  EXPECT_EQ(boxes.back(), "请选择声音文件!");
}

// The two sheets of the frame open with their titles and close on Cancel:
// the pages outlive the sheet that takes them out of its window.
TEST_F(WarnSettingsTest, TheSheetsOpenAndCloseWithTheirPages) {
  struct Case {
    int (*run)(CWnd*);
    const char* title;
  };
  const Case cases[] = {{RunRadarSettingsSheet, "市场雷达设置"}, {RunConditionSettingsSheet, "条件预警设置"}};
  for (const Case& c : cases) {
    std::string seen;
    // The title is read while the sheet is open. Each hook lives in its own scope, so it ends
    // before the next sheet gets a different one.
    CModalDialogHook hook([&](CDialog& d) {
      seen = d.windowTitle().toStdString();
      d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, c.run(nullptr)) << c.title;
    EXPECT_EQ(c.title, seen);
  }
  // OK through the sheet takes the radar page's values.
  g_RadarOptions.upRatio = 0.2f;
  {
    CModalDialogHook hook([&](CDialog& d) { d.SendMessage(WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(IDOK, RunRadarSettingsSheet(nullptr));
  }
  // The page loads 0.2 as 20 percent and OK writes it back as 0.2, so an unedited sheet must not
  // alter the option.
  EXPECT_FLOAT_EQ(0.2f, g_RadarOptions.upRatio);
  {
    CModalDialogHook hook([&](CDialog& d) { d.SendMessage(WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(IDOK, RunConditionSettingsSheet(nullptr));
  }
}

TEST_F(WarnSettingsTest, PriceVolDialogRefusesEmptyNewConditionsAndShowsThePercent) {
  CPriceVolWarnDlg dlg(nullptr);
  dlg.m_stock = N("000001", 0);   // previous close 10.5
  dlg.m_newCheck = 1;
  // 11.55 is 10 percent above the previous close of 10.5, hence the "10.00" expected in the
  // percent field.
  dlg.m_values.upper = 11.55f;
  std::string shownPct;
  int rounds = 0;
  // The first OK is refused and leaves the dialog open, so the same hook call goes on to enter a
  // premium and press OK again. One round therefore covers both attempts.
  CModalDialogHook hook([&](CDialog& d) {
    shownPct = d.GetDlgItemText(CPriceVolWarnDlg::IDC_UPPER_PCT);
    EXPECT_FALSE(d.GetDlgItem(CPriceVolWarnDlg::IDC_DELETE)->IsWindowVisible());
    // Zero unsets the upper price, the only condition given, which leaves nothing for a new entry
    // to watch.
    d.SetDlgItemText(CPriceVolWarnDlg::IDC_UPPER, "0");
    d.SendMessage(WM_COMMAND, IDOK, 0);   // refused: no condition at all
    ++rounds;
    d.SetDlgItemText(CPriceVolWarnDlg::IDC_PREMIUM, "1.5");
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(shownPct, "10.00");
  EXPECT_EQ(dlg.m_refused, "请输入价量等条件(至少应输入一种条件)!");
  EXPECT_EQ(boxes.back(), "请输入价量等条件(至少应输入一种条件)!");
  EXPECT_FLOAT_EQ(dlg.m_values.premium, 1.5f);
  EXPECT_FLOAT_EQ(dlg.m_values.upper, 0.0f);
}

TEST_F(WarnSettingsTest, FormulaDialogTakesTheChosenFormulaAndItsParameters) {
  calc = std::make_unique<CalcInterface>();
  ASSERT_EQ(calc->Init("/nonexistent/", (dir.Dir() + "/").c_str(), "", ""), 1);
  g_CalcInterface = calc.get();
  // The engine must offer at least one formula in group 1 even though the first path does not
  // exist; the dialog would otherwise have nothing to choose.
  ASSERT_GT(calc->GetIndexNum(1), 0);
  CFormulaWarnDlg dlg(nullptr);
  FreeFormulaSlot(&dlg.m_slot);
  int shown = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto& f = static_cast<CFormulaWarnDlg&>(d);
    shown = f.FormulaCombo().GetCount();
    EXPECT_FALSE(d.GetDlgItem(CFormulaWarnDlg::IDC_PERIOD)->IsWindowEnabled());
    // Nothing is picked before OK, so the dialog takes the first formula, which has number 0.
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown, (int)calc->GetIndexNum(1));
  const long number = dlg.m_slot.number;
  EXPECT_EQ(number, 0);
  const int period = dlg.m_slot.period;
  EXPECT_EQ(period, 5);
  const tag_INDEXINFO* info = calc->GetIndexInfo(1, 0L);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::strncmp(dlg.m_slot.name, info->name, 14), 0);
  // A formula may have no parameters, in which case there is no default to compare. Otherwise the
  // first value must match the one the formula keeps for the period slot computed below.
  if (info->paramCount > 0) {
    tag_INDEXPARAM p;
    std::memcpy(&p, &info->params[0], sizeof p);
    const float first = dlg.m_slot.params[0], expected = p.value[ZeltarPeriodSlot(4)];
    EXPECT_FLOAT_EQ(first, expected);
  }
}

TEST_F(WarnSettingsTest, RadarPageAddsTheSecurityOfTheChooser) {
  CWarnInfoPage page;
  ASSERT_TRUE(page.Create(CWarnInfoPage::IDD, nullptr));
  // The list need not start empty, so the new row is checked relative to this count.
  const int before = page.List().GetItemCount();
  int chooser = 0;
  CModalDialogHook hook([&](CDialog& d) {
    auto* s = dynamic_cast<CSelectStockDlg*>(&d);
    ASSERT_NE(s, nullptr);
    ++chooser;
    s->Filter().SetWindowText("600000");
    // The change notice is sent by hand so that the filter is applied before OK takes the
    // selection.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(CSelectStockDlg::IDC_FILTER, EN_CHANGE), 0);
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  page.SendMessage(WM_COMMAND, CWarnInfoPage::IDC_ADD, 0);
  EXPECT_EQ(chooser, 1);
  ASSERT_EQ(page.List().GetItemCount(), before + 1);
  // The new row goes to the end, and its item data is the security's index in the stock table.
  EXPECT_EQ((int)page.List().GetItemData(before), N("600000", 1));
}

}  // namespace
