// The road of a condition alert in trading hours: on the chart of a share,
// Ctrl+Y (设置条件预警) takes a break price 3 % above the previous close,
// the question whether to switch the condition alerts on is answered yes;
// the simulator's day moves the share 6 % up a few watch-list answers later,
// and the alert comes once, with that share, the moved price and the time
// of the simulated day, and 条件预警列表 lists it. The condition stock is
// in the settings file the program writes as it closes.
#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <string>
#include <vector>

#include "data/bar_record.h"
#include "data/stock_table.h"
#include "platform/gui/std_controls.h"
#include "shell/column_files.h"
#include "shell/download_dlg.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "formula/warn_lists.h"
#include "formula/warn_settings.h"
#include "platform/core/gbk.h"
#include "platform/core/win_types.h"
#include "platform/gui/dialog.h"
#include "platform/gui/property_sheet.h"
#include "common/globals.h"
#include "common/calc_engine.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

constexpr const char* kAlertCode = "600005";

class RoadCondAlertTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60 + 30;   // the morning session, whatever the hour of the run
    o.clockRuns = true;
    SimMove move;
    move.market = 1;
    move.code = kAlertCode;
    move.percent = 6;
    move.after = 3;
    o.moves.push_back(move);
  }
  int Alerts(int stock, int kind) const {
    int c = 0;
    for (int i = 0; i < g_ConditionEventCount; ++i) c += g_ConditionEventLog[i].stock == stock && g_ConditionEventLog[i].kind == kind;
    return c;
  }
  // Ctrl+Y on the page: the break price above typed into the alert dialog
  // (its title into *title), OK, and 是 to turn the condition alerts on.
  void BreakAboveByCtrlY(const std::string& upper, std::string* title) {
    OnNextDialog([this, upper, title](CDialog& d) {
      if (title) *title = d.windowTitle().toStdString();
      ClickMiddle(d.GetDlgItem(CPriceVolWarnDlg::IDC_UPPER));
      Key(Qt::Key_A, Qt::ControlModifier);
      Type(QString::fromStdString(upper));
      Then([this, &d] { ClickMiddle(d.GetDlgItem(IDOK)); });
    });
    boxAnswers.push_back(IDYES);   // 条件预警还没有打开,您是否想打开?
    Key(Qt::Key_Y, Qt::ControlModifier);
  }
};

TEST_F(RoadCondAlertTest, ABreakPriceSetOnTheChartFiresOnceAndIsListedAndKept) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  OpenPageOf(kAlertCode);
  const int stock = StockNo(kAlertCode, 1);
  ASSERT_GE(stock, 0);
  const security_record* s = g_StockTable->GetStockByIndex(stock);
  ASSERT_NE(nullptr, s);
  const double prevClose = s->prev_close;
  ASSERT_GT(prevClose, 0.0);
  char upper[32];
  std::snprintf(upper, sizeof upper, "%.2f", prevClose * 1.03);
  std::string title;
  BreakAboveByCtrlY(upper, &title);
  ASSERT_TRUE(WaitFor([&] { return g_ConditionWarnOn == 1; })) << "the dialog " << title << "; messages "
                                                             << (boxes.empty() ? "none" : boxes.back());
  EXPECT_EQ("修改价量条件预警", title);
  ASSERT_EQ(1, g_ConditionStockCount);
  EXPECT_STREQ(kAlertCode, g_ConditionStocks[0].code);
  EXPECT_NEAR(prevClose * 1.03, g_ConditionStocks[0].upperPrice, 0.006);

  // The watch list's answers bring the move; the alert comes once.
  ASSERT_TRUE(WaitFor([&] { return Alerts(stock, 13) >= 1; }, 90000))
      << "no break alert; served " << sim->Market().ServedCount(1, kAlertCode) << " times, events " << g_ConditionEventCount;
  const int served = sim->Market().ServedCount(1, kAlertCode);
  ASSERT_TRUE(WaitFor([&] { return sim->Market().ServedCount(1, kAlertCode) >= served + 3; }, 60000));
  EXPECT_EQ(1, Alerts(stock, 13));
  warn_event e{};
  for (int i = 0; i < g_ConditionEventCount; ++i)
    if (g_ConditionEventLog[i].stock == stock && g_ConditionEventLog[i].kind == 13) e = g_ConditionEventLog[i];
  EXPECT_NEAR(prevClose * 1.06, e.price, 0.011);
  // The time of the simulated day (the session's clock, not the machine's).
  const int minute = e.time.wHour * 60 + e.time.wMinute;
  EXPECT_GE(minute, 10 * 60 + 30);
  EXPECT_LE(minute, 11 * 60 + 30);

  // The list popped up with the row: name, time, price, kind.
  ASSERT_TRUE(WaitFor([&] { return g_WarnEngine->ConditionList() && g_WarnEngine->ConditionList()->RowCount() >= 1; }))
      << "the condition list did not show the alert";
  CWarnGPDlg* list = g_WarnEngine->ConditionList();
  int row = -1;
  for (int r = 0; r < list->RowCount(); ++r)
    if (list->CellText(r, 4) == "价位上破") row = r;
  ASSERT_GE(row, 0);
  char hm[8], price[16];
  std::snprintf(hm, sizeof hm, "%02d:%02d", e.time.wHour, e.time.wMinute);
  std::snprintf(price, sizeof price, "%5.2f", e.price);
  EXPECT_EQ(hm, list->CellText(row, 1));
  EXPECT_EQ(price, list->CellText(row, 2));
  char name[18] = {};
  std::memcpy(name, s->name, 17);
  EXPECT_EQ(GbkToUtf8(name), list->CellText(row, 0));

  // The settings files the program writes as it closes keep the condition
  // stock in col_warn3.dat.
  std::vector<std::string> unsaved;
  WriteColumnFiles(&unsaved);
  EXPECT_TRUE(unsaved.empty());
  ASSERT_GE(ReadFile("Z0002/col_warn3.dat").size(), 200u + 180u + 4u + 24u)
      << "col_warn3.dat has " << ReadFile("Z0002/col_warn3.dat").size() << " bytes";
  const std::string file = ReadFile("Z0002/col_warn3.dat");
  std::int32_t n = 0;
  std::memcpy(&n, file.data() + 380, 4);
  EXPECT_EQ(1, n);
  EXPECT_EQ(kAlertCode, std::string(file.data() + 384, 6));
}

// A condition formula as an alert: a formula the trader wrote ("大涨", the
// close 5 % above yesterday's) is added on 条件预警设置/公式设置 and ticked;
// the condition stock (set with Ctrl+Y, its break price out of reach) makes
// the 6 % move of the simulated day raise the formula's alert once, with
// that share and the moved price, listed under the formula's description.
TEST_F(RoadCondAlertTest, AConditionFormulaFiresOnceWhenTheDayBarMeetsIt) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  ZeltarFormula f;
  f.group = 1;
  f.name = "大涨";
  f.desc = "收盘涨幅超过5%";
  f.text = "CLOSE>REF(CLOSE,1)*1.05;";
  std::string err;
  const long number = g_CalcInterface->SetFormula(1, -1, f, &err);
  ASSERT_GE(number, 0) << err;
  // The alerts compute on the downloaded day data: 系统/盘后数据下载, the
  // day lines ticked, 开始下载, and 关闭 once it is done.
  bool downloaded = false;
  OnNextDialog([&](CDialog& d) {
    CDownloadDlg* dl = StartDayLinesDownload(d);
    ASSERT_NE(nullptr, dl);
    // Done once the status line says so.
    Await([dl] { return !dl->Running() && dl->GetDlgItemText(IDC_DL_STATUS).find("下载") != std::string::npos; },
          "the download ends", 3 * road::StepLimitMs());
    Then([this, &d, &downloaded] {
      downloaded = true;
      ClickMiddle(d.GetDlgItem(IDCANCEL));
    });
  });
  openWindowLimitMs = 3 * road::StepLimitMs();
  PickFromMenu("系统", "盘后数据下载");
  ASSERT_TRUE(WaitFor([&] { return downloaded && !OpenWindow<CDownloadDlg>(); }, 3 * road::StepLimitMs()))
      << "the download did not end; messages " << (boxes.empty() ? "none" : boxes.back()) << "; status "
      << (OpenWindow<CDownloadDlg>() ? OpenWindow<CDownloadDlg>()->GetDlgItemText(IDC_DL_STATUS) : "closed");
  openWindowLimitMs = 0;
  OpenPageOf(kAlertCode);
  const int stock = StockNo(kAlertCode, 1);
  const security_record* s = g_StockTable->GetStockByIndex(stock);
  ASSERT_NE(nullptr, s);
  {
    std::vector<bar_record> bars(4000);
    ASSERT_GT(g_StockTable->ReadBars(s, bars.data(), 4000, 4, nullptr, nullptr, 1), 20) << "the day data did not come down";
  }
  const double prevClose = s->prev_close;
  char upper[32];
  std::snprintf(upper, sizeof upper, "%.2f", prevClose * 1.5);
  BreakAboveByCtrlY(upper, nullptr);
  ASSERT_TRUE(WaitFor([&] { return g_ConditionWarnOn == 1 && g_ConditionStockCount == 1; }));
  // 条件预警设置, its page 公式设置, 加入: the formula chosen, 确定, then the sheet's 确定.
  bool added = false;
  OnNextDialog([&](CDialog& d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(&d);
    ASSERT_NE(nullptr, sheet);
    sheet->SetActivePage(1);
    CPropertyPage* page = sheet->GetPage(1);
    ASSERT_NE(nullptr, page);
    OnNextDialog([&, sheet](CDialog& fd) {
      auto* dlg = dynamic_cast<CFormulaWarnDlg*>(&fd);
      ASSERT_NE(nullptr, dlg);
      ClickMiddle(dlg->FormulaCombo().GetWidget());
      Await([] { return QApplication::activePopupWidget() != nullptr; }, "the formula list drops down");
      Key(Qt::Key_Escape);
      Key(Qt::Key_End);
      Then([this, dlg, sheet, &added] {
        added = true;
        ClickMiddle(dlg->GetDlgItem(IDOK));
        Then([this, sheet] { ClickMiddle(sheet->GetDlgItem(IDOK)); });
      });
    });
    ClickMiddle(page->GetDlgItem(CAbsWarnPage::IDC_ADD));
  });
  PickFromMenu("功能", "条件预警设置");
  ASSERT_TRUE(WaitFor([&] { return added && !OpenWindow<CPropertySheet>(); })) << "the sheet did not close; messages "
                                                                           << (boxes.empty() ? "none" : boxes.back());
  int slot = -1;
  for (int k = 0; k < 20; ++k)
    if (g_FormulaConditions[k].number == number) slot = k;
  std::string slots;
  for (int k = 0; k < 20; ++k)
    if (g_FormulaConditions[k].number >= 0) slots += std::to_string(k) + ":" + std::to_string(g_FormulaConditions[k].number) + " ";
  ASSERT_GE(slot, 0) << "the formula " << number << " is in no slot; slots " << slots << "; dialogs " << DialogsSeen();
  const int enabled = g_FormulaConditions[slot].enabled;   // a packed record: read by value
  EXPECT_EQ(1, enabled);

  const int kind = 100 + (int)number;
  auto alerts = [&] { return Alerts(stock, kind); };
  ASSERT_TRUE(WaitFor([&] { return alerts() >= 1; }, 90000))
      << "no formula alert; served " << sim->Market().ServedCount(1, kAlertCode) << " times, events " << g_ConditionEventCount;
  const int served = sim->Market().ServedCount(1, kAlertCode);
  ASSERT_TRUE(WaitFor([&] { return sim->Market().ServedCount(1, kAlertCode) >= served + 3; }, 60000));
  EXPECT_EQ(1, alerts());
  EXPECT_EQ(0, Alerts(stock, 13)) << "the break price out of reach fired";
  warn_event e{};
  for (int i = 0; i < g_ConditionEventCount; ++i)
    if (g_ConditionEventLog[i].kind == kind) e = g_ConditionEventLog[i];
  EXPECT_NEAR(prevClose * 1.06, e.price, 0.011);
  ASSERT_TRUE(WaitFor([&] { return g_WarnEngine->ConditionList() && g_WarnEngine->ConditionList()->RowCount() >= 1; }));
  CWarnGPDlg* list = g_WarnEngine->ConditionList();
  bool listed = false;
  for (int r = 0; r < list->RowCount(); ++r) listed = listed || list->CellText(r, 4) == "收盘涨幅超过5%";
  EXPECT_TRUE(listed) << "the list shows " << list->CellText(0, 4);
}

}  // namespace
