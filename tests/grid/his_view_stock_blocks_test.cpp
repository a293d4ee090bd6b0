// 所属板块 (Ctrl+R, 559) in the report analysis view: the sectors of the
// current row's security; greyed without a row (the hot-sector report) or
// without the window.
#include <gtest/gtest.h>

#include <vector>

#include "common/view_switch.h"
#include "grid/his_view.h"
#include "pages/page_services.h"
#include "platform/core/menu.h"
#include "tests/grid/his_view_fixture.h"

namespace {

class HisViewStockBlocksTest : public kvtest::HisViewFixture {
protected:
  HisViewStockBlocksTest() : HisViewFixture(1) {}
  void TearDown() override {
    PageServices().showStockBlocks = nullptr;
    HisViewFixture::TearDown();
  }
  int Enabled() {
    kvtest::RecordingCmdUI ui;
    ui.m_nID = 559;
    view->OnUpdateCommand(&ui);
    return ui.enabled;
  }
};

TEST_F(HisViewStockBlocksTest, CtrlRShowsTheSectorsOfTheCurrentRow) {
  std::vector<int> shown;
  view->SendMessage(WM_COMMAND, 33087, 0);   // the interval report
  ASSERT_EQ(3, view->Mode());
  const int stock = view->GetCurrentStock();
  ASSERT_GE(stock, 0);
  EXPECT_EQ(0, Enabled()) << "greyed without the window";
  PageServices().showStockBlocks = [&](int s) { shown.push_back(s); };
  EXPECT_EQ(1, Enabled());
  view->SendMessage(WM_COMMAND, 559, 0);
  EXPECT_EQ((std::vector<int>{stock}), shown);
  // The hot sectors have no security: greyed, nothing shown.
  view->SendMessage(UM_VIEW_COMMAND, 400, 0);
  ASSERT_EQ(0, view->Mode());
  EXPECT_EQ(0, Enabled());
  view->SendMessage(WM_COMMAND, 559, 0);
  EXPECT_EQ(1u, shown.size());
}

}  // namespace
