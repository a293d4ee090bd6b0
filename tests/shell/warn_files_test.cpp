// The alert settings files through a start and a save: a formula condition
// whose formula the engine does not know (a library without it) is left out
// of the alert pass but comes back byte for byte, with the condition stocks,
// the radar options, the condition options and the radar's own list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/calc_engine.h"
#include "formula/warn_engine.h"
#include "formula/warn_settings.h"
#include "frame_test_util.h"
#include "shell/column_files.h"

namespace {

using namespace kvframe;

std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

class WarnFilesTest : public FrameTest {};

TEST_F(WarnFilesTest, UnknownFormulaConditionSurvivesAStartAndASaveByteEqual) {
  // col_warn3.dat: the column order (second value non-zero), radar options, two stocks.
  std::int32_t layout[50] = {};
  for (int i = 0; i < 50; ++i) layout[i] = i + 1;
  radar_options radar = DefaultRadarOptions();
  radar.upRatio = 0.07f;
  radar.repeatWindow = 9;
  std::strcpy(radar.wave, "C:\\sounds\\ding.wav");
  warn_condition_stock stocks[2] = {};
  std::strcpy(stocks[0].code, "000001");
  stocks[0].upperPrice = 11.0f;
  stocks[0].upperPrompt = 1;
  std::strcpy(stocks[1].code, "600000");
  stocks[1].market = 1;
  stocks[1].lowerPrice = 7.5f;
  stocks[1].turnover = 250;
  const std::int32_t two = 2;
  const std::string warn3 = Bytes(layout, sizeof layout) + Bytes(&radar, sizeof radar) + Bytes(&two, 4) + Bytes(stocks, sizeof stocks);
  // col_tjwarn.dat: slot 4 names a formula this library lacks.
  formula_condition_slot table[20];
  for (formula_condition_slot& s : table) FreeFormulaSlot(&s);
  table[4].number = 17;
  table[4].enabled = 1;
  std::strcpy(table[4].name, "GONEFORMULA");
  table[4].params[0] = 3.25f;
  table[4].params[5] = 60;
  table[4].period = 5;
  const std::string tjwarn = Bytes(table, sizeof table);
  condition_alert_options cond{};
  cond.popup = 0;
  cond.sound = 2;
  std::strcpy(cond.wave, "alarm.wav");
  cond.scope = 2;
  const std::string warn2 = Bytes(&cond, sizeof cond);
  radar_code_record own[2] = {};
  std::strcpy(own[0].code, "600001");
  own[0].market = 1;
  std::strcpy(own[1].code, "000002");
  const std::string self = Bytes(own, sizeof own);
  WritePrivate("col_warn3.dat", warn3);
  WritePrivate("col_tjwarn.dat", tjwarn);
  WritePrivate("col_warn2.dat", warn2);
  WritePrivate("col_warn_self.dat", self);

  // The start: the files, the engine (without the formula), the alert pass.
  ReadColumnFiles();
  EXPECT_EQ(g_ConditionStockCount, 2);
  EXPECT_EQ(g_WarnScope, 2);
  EXPECT_EQ(g_RadarCustomList.size(), 2u);
  EXPECT_EQ(g_BigVolumeRetention, 9);
  CalcInterface* saved = g_CalcInterface;
  CalcInterface calc;
  ASSERT_EQ(calc.Init("/nonexistent/", m_private.c_str(), "", ""), 1);
  ASSERT_LT(calc.GetIndexNo(1, "GONEFORMULA"), 0);
  g_CalcInterface = &calc;
  g_MainFrameReady = 1;
  {
    CWarnEngine engine;
    engine.EvaluateFormulaConditions(g_StockTable->FindStock("000001", 0), 0);
    EXPECT_EQ(g_ConditionEventCount, 0);
  }
  // The formula page's list leaves it out and leaves it alone.
  EXPECT_TRUE(FormulaConditionRows().empty());
  g_CalcInterface = saved;
  const formula_condition_slot kept = g_FormulaConditions[4];
  EXPECT_EQ(kept.number, 17);
  EXPECT_STREQ(kept.name, "GONEFORMULA");

  // The save writes the same bytes.
  WriteColumnFiles();
  EXPECT_EQ(ReadPrivate("col_tjwarn.dat"), tjwarn);
  EXPECT_EQ(ReadPrivate("col_warn3.dat"), warn3);
  EXPECT_EQ(ReadPrivate("col_warn2.dat"), warn2);
  EXPECT_EQ(ReadPrivate("col_warn_self.dat"), self);
  FreeColumnFiles();
  SetDefaultWarnSettings();
}

TEST_F(WarnFilesTest, ZeroSecondLayoutValueLoadsTheDefaultsOnly) {
  std::int32_t layout[50] = {};
  layout[0] = 1;   // the second value is 0
  radar_options radar = DefaultRadarOptions();
  radar.upRatio = 0.2f;
  const std::int32_t one = 1;
  warn_condition_stock stock{};
  std::strcpy(stock.code, "000001");
  WritePrivate("col_warn3.dat", Bytes(layout, sizeof layout) + Bytes(&radar, sizeof radar) + Bytes(&one, 4) +
                                    Bytes(&stock, sizeof stock));
  ReadColumnFiles();
  EXPECT_EQ(g_ConditionStockCount, 0);
  const float up = g_RadarOptions.upRatio;
  EXPECT_FLOAT_EQ(up, 0.05f);
  const int slot0 = g_FormulaConditions[0].number, period = g_FormulaConditions[0].period;
  EXPECT_EQ(slot0, -1);
  EXPECT_EQ(period, 5);
  FreeColumnFiles();
}

}  // namespace
