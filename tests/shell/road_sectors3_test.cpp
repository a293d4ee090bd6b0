// A trader's two sectors over a restart: with the grid on the second one,
// 用户板块设置 exports it to an .EBK file (a copy of its file) and deletes
// the first; the grid stays on the sector it showed, whose id dropped by
// one, and the next start lists the one left with its members.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>
#include <filesystem>
#include <map>

#include "controls/block_page.h"
#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/block_list.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/dialog.h"
#include "platform/gui/property_sheet.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

// Plays one user session over two starts of the program. The fixture's fields carry the sector
// files across the restart: the first start finds them empty and writes two made-up sectors, the
// second writes back what the first session left. Both starts share the grid tabs, whose 自定 tab is
// the way to a sector's list.
class RoadSectors3Test : public RoadTest {
protected:
  void PrepareInstallation() override {
    std::vector<grid_tab> tabs;
    AddDefaultGridTabs(tabs, 0);
    WriteFile("Z0002/gridtab.dat", std::string((const char*)tabs.data(), tabs.size() * sizeof(grid_tab)));
    // Empty on the first start; the test fills it before calling SetUp again, so the made-up AA
    // and BB do not come back.
    if (!carriedCfg.empty()) {
      WriteFile("Z0002/block.cfg", carriedCfg);
      for (auto& [k, v] : carriedBlk) WriteFile("Z0002/blocknew/" + k, v);
      return;
    }
    std::string cfg;
    // The order gives the list numbers: user sectors count from 2, so AA is 2 and BB is 3.
    for (auto [name, sh] : {std::pair{"AA", "AA"}, std::pair{"BB", "BB"}}) {
      // Zeroed because the whole struct goes into block.cfg byte for byte, including what follows
      // the short names.
      user_block_entry e{};
      std::strcpy(e.name, name);
      std::strcpy(e.short_name, sh);
      cfg.append((const char*)&e, sizeof e);
    }
    WriteFile("Z0002/block.cfg", cfg);
    // Each line is a market digit and the six-digit code: 1600000 is 600000 in market 1, 0000002
    // is 000002 in market 0.
    WriteFile("Z0002/blocknew/AA.blk", "\r\n1600000\r\n1600001");
    WriteFile("Z0002/blocknew/BB.blk", "\r\n0000002\r\n0000003");
  }
  CHqgridView* GridView() const { return dynamic_cast<CHqgridView*>(ActiveView()); }
  // The sector chosen from the menu of the grid's 自定 tab.
  void ShowFromTheTab(const std::string& name, const std::vector<std::string>& codes) {
    // The choice is set before the click, since the click is what opens the menu.
    Menus().ChoosePath(name);
    ClickGridTab("自定");
    ASSERT_TRUE(WaitFor([&] { return ActiveList() == codes; })) << "the grid shows " << ActiveList().size() << " rows";
  }
  std::string carriedCfg;
  std::map<std::string, std::string> carriedBlk;
};

TEST_F(RoadSectors3Test, ExportAndDeleteInThePageAndTheSectorLeftAfterARestart) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  ASSERT_EQ(2, g_UserBlockCount);
  ASSERT_NO_FATAL_FAILURE(ShowFromTheTab("BB", {"000002", "000003"}));
  CPropertySheet* sheet = nullptr;
  CBlockPage* page = nullptr;
  // Answers the export's save dialog with a path under the test's root and cancels other kinds of
  // file dialog.
  CCommonDialogHook files([this](common_dialog_request& r) {
    if (r.kind != common_dialog_request::SAVE) return IDCANCEL;
    r.path = root + "out.EBK";
    return IDOK;
  });
  OnNextDialog([&](CDialog& d) {
    sheet = dynamic_cast<CPropertySheet*>(&d);
    page = sheet ? dynamic_cast<CBlockPage*>(sheet->GetPage(0)) : nullptr;
    if (!page) return;
    // Selecting goes through Then so that it takes its turn among the clicks: BB (3) is selected
    // for the export, AA (2) only after it.
    Then([&] { page->SelectSector(3); });
    ClickMiddle(page->Button(CBlockPage::IDC_EXPORT));
    Then([&] { page->SelectSector(2); });
    ClickMiddle(page->Button(CBlockPage::IDC_DELETE_BLOCK));
    Then([&] { ClickMiddle(sheet->GetDlgItem(IDOK)); });
  });
  PickFromMenu("工具", "用户板块设置");
  // Counting the dialog keeps the wait from passing before the sheet has opened.
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 1 && !OpenWindow<CPropertySheet>(); }));
  std::string told;
  for (const std::string& b : boxes) told += b + "|";
  EXPECT_NE(std::string::npos, told.find("导出板块成功!")) << told;
  EXPECT_NE(std::string::npos, told.find("你确定删除板块\"AA\"吗？")) << told;
  ASSERT_EQ(1, g_UserBlockCount) << told;
  EXPECT_EQ("BB", std::string(g_UserBlocks[0].name));
  EXPECT_EQ(ReadFile("Z0002/blocknew/BB.blk"), ReadFile("out.EBK"));
  EXPECT_FALSE(std::filesystem::exists(root + "Z0002/blocknew/AA.blk"));
  // The grid that showed BB shows it still.
  ASSERT_TRUE(Idle());
  EXPECT_EQ((std::vector<std::string>{"000002", "000003"}), ActiveList()) << "after AA went the grid shows "
                                                                          << ActiveList().size() << " rows";
  // Read before TearDown, while this installation's files are still in use; only BB is carried, as
  // AA's file is gone.
  carriedCfg = ReadFile("Z0002/block.cfg");
  carriedBlk["BB.blk"] = ReadFile("Z0002/blocknew/BB.blk");
  boxes.clear();
  TearDown();
  SetUp();
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  ASSERT_EQ(1, g_UserBlockCount);
  EXPECT_EQ("BB", std::string(g_UserBlocks[0].name));
  ASSERT_NO_FATAL_FAILURE(ShowFromTheTab("BB", {"000002", "000003"}));
}

}  // namespace
