// The road into the sectors: Ctrl+Z on a grid row asks for the sector, where
// the user makes a new one on the spot; the security goes into it, and the
// user's files stay whole.
#include <gtest/gtest.h>

#include "controls/block_name_dlg.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadSectorTest : public RoadTest {
protected:
  // The user's own grid tabs (the defaults, as the settings page saves them).
  void PrepareInstallation() override {
    std::vector<grid_tab> tabs;
    AddDefaultGridTabs(tabs, 0);
    tabsFile.assign((const char*)tabs.data(), tabs.size() * sizeof(grid_tab));
    WriteFile("Z0002/gridtab.dat", tabsFile);
  }
  // Ctrl+Z on the grid's row of the code; in the sector dialog 新建板块, the
  // name typed and Enter, then 确定.
  void AddToNewSector(const std::string& code, const QString& name) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    for (int i = 0; i < 200 && ActiveCode() != code; ++i) {
      Key(Qt::Key_Down);
      ASSERT_TRUE(Idle());
    }
    ASSERT_EQ(code, ActiveCode());
    CSelectBlockDlg* sectors = nullptr;
    OnNextDialog([&](CDialog& d) {
      chooser = d.windowTitle().toStdString();
      sectors = dynamic_cast<CSelectBlockDlg*>(&d);
      if (sectors) ClickMiddle(sectors->Button(CSelectBlockDlg::IDC_NEW));
    });
    OnNextDialog([&, name](CDialog& d) {
      naming = d.windowTitle().toStdString();
      Type(name);
      Key(Qt::Key_Return);   // the name dialog's OK
      AwaitActive(sectors);
      ClickMiddle(sectors->Button(IDOK));   // the new sector is selected
    });
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return DialogsSeen() == 2 && !OpenWindow<CSelectBlockDlg>(); }))
        << "dialogs seen " << DialogsSeen() << " (last \"" << (dialogTitles.empty() ? "" : dialogTitles.back()) << "\"), messages: " << (boxes.empty() ? "none" : boxes.back());
  }

  std::string tabsFile, chooser, naming;
};

TEST_F(RoadSectorTest, CtrlZPutsTheSecurityIntoANewSector) {
  ASSERT_NO_FATAL_FAILURE(AddToNewSector("000002", "ROAD"));
  EXPECT_EQ("加入到自选股/板块", chooser);
  EXPECT_EQ("新建板块", naming);
  ASSERT_EQ(1, g_UserBlockCount) << "no sector was made";
  std::vector<std::int16_t> stocks(kMaxListStocks);
  const int n = ReadBlockFile(0 + 2, stocks.data());   // user sector 0
  ASSERT_EQ(1, n);
  EXPECT_EQ("000002", CodeOf(stocks[0]));
  const std::string blk = ReadFile("Z0002/blocknew/ROAD.blk");
  EXPECT_NE(std::string::npos, blk.find("0000002")) << "ROAD.blk holds \"" << blk << "\"";
}

// A new sector leaves the user's own grid tabs in gridtab.dat as they were.
TEST_F(RoadSectorTest, ANewSectorKeepsTheUsersGridTabs) {
  ASSERT_NO_FATAL_FAILURE(AddToNewSector("000002", "ROAD"));
  const std::string now = ReadFile("Z0002/gridtab.dat");
  EXPECT_GE(now.size(), tabsFile.size()) << "gridtab.dat went from " << tabsFile.size() << " to " << now.size() << " bytes";
  EXPECT_EQ(0, now.compare(0, tabsFile.size(), tabsFile)) << "the user's tabs changed";
}

}  // namespace
