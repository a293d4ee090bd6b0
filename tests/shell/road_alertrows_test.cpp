// A condition alert stays with its security when the table's rows move:
// the break-price alert of a share has come (Ctrl+Y on its chart, the
// simulator's 6 % move), then the user makes a combined index (a local
// instrument after the Shenzhen rows, which moves every Shanghai stock
// number by one). The list still credits the one alert to that share, and
// the share does not alert again; its open chart page stays with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "formula/warn_lists.h"
#include "formula/warn_settings.h"
#include "platform/core/gbk.h"
#include "platform/gui/dialog.h"
#include "platform/gui/property_sheet.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

constexpr const char* kAlertCode = "600000";

class RoadAlertRowsTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60 + 30;
    o.clockRuns = true;
    SimMove move;
    move.market = 1;
    move.code = kAlertCode;
    move.percent = 6;
    move.after = 3;
    o.moves.push_back(move);
  }
};

TEST_F(RoadAlertRowsTest, TheAlertKeepsItsShareWhenACombinedIndexIsMade) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  OpenPageOf(kAlertCode);
  const security_record* s = g_StockTable->FindStock(kAlertCode, 1);
  ASSERT_NE(nullptr, s);
  char upper[32];
  std::snprintf(upper, sizeof upper, "%.2f", s->prev_close * 1.03);
  OnNextDialog([this, upper = std::string(upper)](CDialog& d) {
    ClickMiddle(d.GetDlgItem(CPriceVolWarnDlg::IDC_UPPER));
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QString::fromStdString(upper));
    Then([this, &d] { ClickMiddle(d.GetDlgItem(IDOK)); });
  });
  boxAnswers.push_back(IDYES);   // 条件预警还没有打开,您是否想打开?
  Key(Qt::Key_Y, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return g_ConditionWarnOn == 1 && g_ConditionStockCount == 1; }));
  ASSERT_TRUE(WaitFor([&] { return g_ConditionEventCount >= 1; }, 90000)) << "no break alert";
  ASSERT_EQ(1, g_ConditionEventCount);
  EXPECT_EQ(StockNo(kAlertCode, 1), g_ConditionEventLog[0].stock);

  // 工具/组合品种管理: a combined index; every Shanghai number moves by one.
  const int before = StockNo(kAlertCode, 1);
  MakeCombinedIndex("ROADIDX", {"000001"});
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 4 && !OpenWindow<CPropertySheet>(); }))
      << "the combined index was not made; messages " << (boxes.empty() ? "none" : boxes.back());
  ASSERT_GE(StockNo("393001", 0), 0) << "the index is not a security of the table";
  const int after = StockNo(kAlertCode, 1);
  ASSERT_EQ(before + 1, after);
  const std::string page = ActiveKind() + " " + ActiveCode();
  EXPECT_EQ(std::string("Com ") + kAlertCode, page) << "the open chart page went over to another security";
  // More quotes of the moved share come in (its page stays open).
  const int served = sim->Market().ServedCount(1, kAlertCode);
  const int asked = sim->RequestCount(1315) + sim->RequestCount(1342);
  ASSERT_TRUE(WaitFor([&] { return sim->RequestCount(1315) + sim->RequestCount(1342) >= asked + 6; }, 60000))
      << "page after the index " << page << "; served " << served << " -> " << sim->Market().ServedCount(1, kAlertCode) << "; grid requests " << asked << " -> "
      << sim->RequestCount(1315) + sim->RequestCount(1342) << "; page " << ActiveKind() << " " << ActiveCode()
      << "; alerts on " << g_ConditionWarnOn << "; dialogs " << DialogsSeen() << " messages " << boxes.size() << " "
      << (boxes.empty() ? "" : boxes.front()) << " | " << (boxes.empty() ? "" : boxes.back()) << "; events " << g_ConditionEventCount;
  Idle();
  EXPECT_EQ(1, g_ConditionEventCount) << "the share alerted again";
  for (int i = 0; i < g_ConditionEventCount; ++i) {
    const security_record* e = g_StockTable->GetStockByIndex(g_ConditionEventLog[i].stock);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(kAlertCode, std::string(e->code, strnlen(e->code, sizeof e->code))) << "the alert is credited to another security";
  }
  // The list the user reads names the share.
  ASSERT_TRUE(WaitFor([&] { return g_WarnEngine->ConditionList() && g_WarnEngine->ConditionList()->RowCount() >= 1; }));
  CWarnGPDlg* list = g_WarnEngine->ConditionList();
  char name[18] = {};
  std::memcpy(name, s->name, 17);
  for (int r = 0; r < list->RowCount(); ++r) EXPECT_EQ(GbkToUtf8(name), list->CellText(r, 0)) << "row " << r;
}

}  // namespace
