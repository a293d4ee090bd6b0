// The layout kind 基本资料: a unit of type 24 shows the F10 text of its
// security (offline the text kept in the security's F10 file), and another
// security's text when the unit is given it.
#include "shell/f10_module.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/globals.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/gui/window.h"
#include "shell/download_dlg.h"
#include "shell/f10_text_dlg.h"
#include "shell/mulinfo_module.h"
#include "shell_fixture.h"
#include "tests/support/sample_market.h"

namespace {

// Checks that a layout unit of type 24 hosts a CF10Module and that UM_UNIT_SET_STOCK makes its
// pane show the given security's text. The fixture holds g_Online at 0 so the text comes from the
// F10 files WriteF10 puts in the home folder, and it registers the module factory before a
// CModuleUnit is built. The host window is the unit's owner and outlives it, being released in
// TearDown.
class F10ModuleTest : public ShellFolderTest {
protected:
  void SetUp() override {
    ShellFolderTest::SetUp();
    keptOnline = g_Online;
    g_Online = 0;
    SetBuiltinModuleFactory(CreateBuiltinUnitModule);
    host = std::make_unique<CWnd>();
    ASSERT_TRUE(host->Create("", WS_CHILD, RECT{0, 0, 600, 400}, nullptr, 1));
  }
  void TearDown() override {
    host.reset();
    SetBuiltinModuleFactory(nullptr);
    g_Online = keptOnline;
    ShellFolderTest::TearDown();
  }
  // F10FilePath gives a path under g_HomePath that may hold backslashes, while WriteHome takes one
  // relative to that folder, so the prefix is checked and cut off and the separators become '/'.
  // The text is stored as GBK.
  void WriteF10(const char* code, int market, const std::string& utf8) {
    const std::string path = CDownloadDlg::F10FilePath(market, code);
    ASSERT_EQ(path.rfind(g_HomePath, 0), 0u);
    std::string rel = path.substr(g_HomePath.size());
    for (char& c : rel)
      if (c == '\\') c = '/';
    WriteHome(rel, Utf8ToGbk(utf8));
  }
  kvtest::SampleMarket market;
  std::unique_ptr<CWnd> host;
  int keptOnline = 0;
};

TEST_F(F10ModuleTest, TheUnitShowsTheF10TextOfItsSecurity) {
  WriteF10("600000", 1, "浦发银行 公司概况\r\n主营业务: 商业银行业务.");
  WriteF10("000001", 0, "平安银行 公司概况");
  unit_create_info info;
  info.owner = host.get();
  info.unitType = F10_UNIT;
  info.inLayout = 1;
  CModuleUnit unit(&info, "");
  auto* f10 = dynamic_cast<CF10Module*>(unit.module);
  ASSERT_NE(f10, nullptr) << "the unit of type 24 hosts no F10 text";
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number("600000", 1), 0);
  ASSERT_NE(f10->Pane(), nullptr);
  EXPECT_NE(f10->Pane()->Text().find("主营业务: 商业银行业务."), std::string::npos) << f10->Pane()->Text();
  EXPECT_EQ(f10->Pane()->Status(), "脱机: 显示本机保存的基本资料.");
  // Sized with the unit.
  unit.rect = RECT{10, 10, 410, 310};
  // The message carries no size, so the new one, 400 by 300, has to come from unit.rect set just
  // before.
  unit.ProcessMsg(WM_SIZE, 0, 0);
  // Another security: its own text.
  unit.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)market.Number("000001", 0), 0);
  ASSERT_NE(f10->Pane(), nullptr);
  EXPECT_NE(f10->Pane()->Text().find("平安银行 公司概况"), std::string::npos);
  EXPECT_EQ(f10->Pane()->Text().find("浦发银行"), std::string::npos);
}

}  // namespace
