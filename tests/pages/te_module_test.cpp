// The plug-ins: loading a folder with a complete and an incomplete module,
// refusing one outside the program folder, and the module unit that hosts one.
#include "pages/te_module_list.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "pages/module_unit.h"
#include "pages/unit_host_view.h"
#include "tests/support/mem_dc.h"

namespace {

// Runs g_TeModules against plug-in folders below the directory named by KIVW_TE_DIR, then hosts a
// loaded plug-in in a CModuleUnit. The fixture points the global list at te_program, and a test
// may redirect it before calling Load. HostPage stands at the far end of the path and records what
// a plug-in's notification delivers to its page.
std::string TestDir() {
  const char* d = std::getenv("KIVW_TE_DIR");
  return d ? std::string(d) : std::string();
}

// The list is global, so it is emptied on both sides of each test. Without KIVW_TE_DIR the
// assertion in SetUp fails and the test body is skipped.
class TePlugins : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(TestDir().empty());
    g_TeModules.FreeAll();
    g_TeModules.SetProgramFolder(TestDir() + "/te_program");
  }
  void TearDown() override {
    g_TeModules.FreeAll();
    g_TeModules.SetProgramFolder("");
  }
};

TEST_F(TePlugins, LoadsTheCompleteOneAndFindsItInAnyCase) {
  EXPECT_EQ(g_TeModules.Load(), 1);   // TE_Full and TE_Incomplete (no TE_ProcMsg)
  ASSERT_EQ(g_TeModules.GetCount(), 1);
  EXPECT_EQ(g_TeModules.GetAt(0).Name(), "FullPanel");
  EXPECT_NE(g_TeModules.FindByName("fullpanel"), nullptr);
  EXPECT_EQ(g_TeModules.FindByName("HalfPanel"), nullptr);
  EXPECT_EQ(g_TeModules.FindByName(nullptr), nullptr);
}

TEST_F(TePlugins, RefusesAModuleOutsideTheProgramFolder) {
  te_module_record r;
  EXPECT_EQ(g_TeModules.LoadModule(TestDir() + "/te_outside/TE_Outside.so", 0, &r), 0);
  EXPECT_EQ(r.library, nullptr);
  // Nor a relative path, nor one that walks out of the folder.
  EXPECT_EQ(g_TeModules.LoadModule("TE_Full.so", 0, &r), 0);
  // This path begins with the program folder's own text, so comparing prefixes without resolving
  // ".." would accept it.
  EXPECT_EQ(g_TeModules.LoadModule(TestDir() + "/te_program/../te_outside/TE_Outside.so", 0, &r), 0);
  EXPECT_EQ(g_TeModules.LoadModule(TestDir() + "/te_program/TE_Full.so", 0, &r), 1);
  EXPECT_EQ(r.Name(), "FullPanel");
  // This library was loaded into the test's own record, so the test releases it itself.
  FreeModule(r.library);
}

TEST_F(TePlugins, ANameWithoutItsEndStopsInsideTheBlock) {
  g_TeModules.SetProgramFolder(TestDir() + "/te_unterminated");
  ASSERT_EQ(g_TeModules.Load(), 1);
  const te_module_record& r = g_TeModules.GetAt(0);
  EXPECT_EQ(r.information[TE_INFO_SIZE - 1], 0);
  // The name fills the block from TE_INFO_NAME_OFFSET with 'U'. The last byte is the terminating
  // zero, hence one character less than the space available.
  EXPECT_EQ(r.Name(), std::string(TE_INFO_SIZE - TE_INFO_NAME_OFFSET - 1, 'U'));
}

TEST_F(TePlugins, AFolderWithoutPluginsKeepsTheList) {
  ASSERT_EQ(g_TeModules.Load(), 1);
  g_TeModules.SetProgramFolder(TestDir() + "/te_outside/..");   // holds folders only
  // Load returns what this call found, while GetCount still reports the module from the first
  // Load.
  EXPECT_EQ(g_TeModules.Load(), 0);
  EXPECT_EQ(g_TeModules.GetCount(), 1);
}

class HostPage : public CUnitHostView {
public:
  bool IsKindOf(const char* n) const override { return n && std::strcmp(n, "Com") == 0; }
  int broadcasts = 0;
  UINT lastMessage = 0;
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
    if (m == UM_UNIT_BROADCAST) {
      ++broadcasts;
      lastMessage = reinterpret_cast<const unit_broadcast_record*>(wp)->message;
      // An arbitrary value that must come back as the result of NotifyHost, which shows that the
      // page's reply reaches the plug-in side.
      return 7;
    }
    return CUnitHostView::WindowProc(m, wp, lp);
  }
};

TEST_F(TePlugins, ModuleUnitShowsThePluginWhenLargeEnough) {
  ASSERT_EQ(g_TeModules.Load(), 1);
  HostPage page;
  page.Create("page", WS_CHILD, RECT{0, 0, 400, 300}, nullptr, 1);
  unit_create_info info;
  info.owner = &page;
  info.unitTable = &page.table;
  info.unitIndex = 3;
  info.unitType = STAR_UNIT;
  // Declared after page, so it is destroyed first and its owner pointer stays valid throughout.
  // The name differs in case from "FullPanel" on purpose.
  CModuleUnit unit(&info, "FULLPANEL");
  ASSERT_NE(unit.headerWnd, nullptr);
  EXPECT_EQ(unit.moduleShown, 1);
  EXPECT_EQ(unit.headerWnd->GetDlgCtrlID(), kModuleHeaderId);
  // 100 x 80 is too small: the window shrinks to nothing and the unit paints its placeholder.
  unit.ProcessMsg(WM_SIZE, MAKEWPARAM(10, 20), MAKELPARAM(100, 80));
  EXPECT_EQ(unit.tooSmall, 1);
  RECT r;
  unit.headerWnd->GetClientRect(&r);
  EXPECT_TRUE(IsRectEmpty(&r));
  kvtest::MemDC mem(400, 300, RGB(1, 2, 3));
  {
    CUnitPaintScope scope(&mem.dc);
    // The result tells who draws: 1 when the unit painted its placeholder, 0 below once the
    // module's window covers the area.
    EXPECT_EQ(unit.ProcessMsg(WM_PAINT, 0, 0), 1);
  }
  // The unit covers x 10 to 110 and y 20 to 100, so (50, 50) is inside and must change, while (5,
  // 5) is outside and keeps the fill colour.
  EXPECT_NE(mem.at(50, 50), RGB(1, 2, 3));
  EXPECT_EQ(mem.at(5, 5), RGB(1, 2, 3));
  // 120 x 100 shows the module's window again, over the unit's rectangle.
  unit.ProcessMsg(WM_SIZE, MAKEWPARAM(10, 20), MAKELPARAM(120, 100));
  EXPECT_EQ(unit.tooSmall, 0);
  unit.headerWnd->GetClientRect(&r);
  // Client coordinates start at 0, 0, so the unit's offset of 10, 20 does not appear here.
  EXPECT_EQ(r, (RECT{0, 0, 120, 100}));
  EXPECT_EQ(unit.ProcessMsg(WM_PAINT, 0, 0), 0);   // the module's window shows
  // The broadcast record reaches the page.
  EXPECT_EQ(unit.module->NotifyHost(2233, 5, 0), 7);
  EXPECT_EQ(page.broadcasts, 1);
  EXPECT_EQ(page.lastMessage, 2233u);
}

TEST_F(TePlugins, UnitWithoutItsPluginPaintsThePlaceholder) {
  ASSERT_EQ(g_TeModules.Load(), 1);
  unit_create_info info;
  info.unitType = STAR_UNIT;
  CModuleUnit unit(&info, "Missing");
  EXPECT_EQ(unit.moduleShown, 0);
  // The module object exists even when no plug-in matches, so its calls can be made and answer 0.
  EXPECT_EQ(unit.module->Plugin(), nullptr);
  EXPECT_EQ(unit.module->Show(nullptr, "a", "b"), 0);
  EXPECT_EQ(unit.module->ProcMsg(1, 2, 3), 0);
  EXPECT_EQ(unit.module->NotifyHost(1, 2, 3), 0);   // no owner
}

}  // namespace
