/*
 * Checks the starting values of the program's shared globals and the ids of its registered window
 * messages. The first test reads the globals directly, so it relies on nothing in the same process
 * having changed them before. The second registers the message names again and expects the ids
 * already held.
 */
#include "common/global_objects.h"
#include <gtest/gtest.h>
#include "platform/core/message.h"
#include "common/state/look_settings.h"

TEST(GlobalObjects, InitialValues) {
  EXPECT_EQ(g_PreName, "苇航集成版");
  EXPECT_EQ(g_SystemTitle, "苇航证券分析交易系统");
  EXPECT_EQ(g_CurrentCode, "600839");
  EXPECT_EQ(g_CurrentMarket, 1);
  EXPECT_EQ(&g_ColorsExtra[0], &g_ColorsExt[0]);   // one table under both names
  for (const std::string* s : {&g_BrowserCode, &g_CjzxCode, &g_JbfxCode, &g_PluginCode}) EXPECT_EQ(*s, "600839");
  EXPECT_TRUE(g_TxtViewCode.empty());
  EXPECT_EQ(g_TendName, "tend_std");
  EXPECT_EQ(g_TendCfgName, "tend_std.cfg");
  EXPECT_EQ(g_InfoCfgName, "kivinfo.ini");
  EXPECT_EQ(g_InfoTitleCount, 0);
  EXPECT_TRUE(g_Shortcuts.empty());
  EXPECT_TRUE(g_UnitTypeKeywords.empty());
}

TEST(GlobalObjects, RegisteredMessages) {
  const struct { UINT id; const char* name; } msgs[] = {
      {UM_SEND_MINE, "SendMineMessage"},     {UM_REREAD_GGBW, "ReReadGGBWMessage"},
      {UM_REQ_FLZL, "ReqFLZLMessage"},       {UM_HQ_MINE_INFO, "HqMineInfoMesssage"},
      {UM_SEND_CJZX, "SendCjzxMessage"},
  };
  for (const auto& m : msgs) {
    // RegisterWindowMessage returns ids from 0xC000 to 0xFFFF, and 0 on failure, so this also
    // catches a failed registration.
    EXPECT_GE(m.id, 0xC000u) << m.name;
    EXPECT_EQ(m.id, RegisterWindowMessage(m.name)) << m.name;   // a module registering the name gets the same id
  }
  EXPECT_NE(UM_SEND_MINE, UM_SEND_CJZX);
}
