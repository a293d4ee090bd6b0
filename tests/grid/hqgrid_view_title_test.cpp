// The quote grid's title: the name of the list it shows (a market class, a
// sector, a screening result, a server page's sub-page), which names the
// view in the open-view list and its frame "行情图-" + name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstring>
#include <string>

#include "data/block.h"
#include "grid/hqgrid_view.h"
#include "net/group_config.h"
#include "platform/core/gbk.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/support/sample_market.h"

namespace {

// An open-view list that keeps the names it is given.
class NameRegistry : public IViewRegistry {
public:
  int GetViewCount() const override { return 0; }
  IOpenView* GetViewAt(int) const override { return nullptr; }
  IOpenView* GetActiveView() const override { return nullptr; }
  void SetActive(int, IOpenView*) override {}
  bool OpenDocument(const char*) override { return false; }
  void AddView(const char* name, IOpenView*) override { this->name = name; }
  void SetViewName(const char* name, IOpenView*) override { this->name = name; }
  std::string name;
};

class GridTitle : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  NameRegistry names;
  IViewRegistry* before = nullptr;
  void SetUp() override {
    InstallQtDispatcher();
    ClearGroupConfig();
    before = GetViewRegistry();
    SetViewRegistry(&names);
  }
  void TearDown() override { SetViewRegistry(before); }
};

TEST_F(GridTitle, EachListNamesTheViewAndItsFrame) {
  QMdiArea area;
  area.resize(900, 500);
  auto* view = new CHqgridView();
  ASSERT_TRUE(view->Create("行情报价", WS_CHILD, RECT{0, 0, 900, 400}, nullptr, 1));
  QMdiSubWindow* sub = area.addSubWindow(view);
  view->OnInitialUpdate();
  std::strcpy(g_UserBlocks[0].name, Utf8ToGbk("我的股票").c_str());
  const int users = g_UserBlockCount;
  g_UserBlockCount = std::max(users, 1);
  struct row {
    int sector, type;
    const char* title;
  };
  const row rows[] = {{-1, 0, "上证Ａ股"}, {-1, 2, "深证Ａ股"}, {-1, 14, "创业板"}, {-1, 16, "条件股"},
                      {-1, 15, "自选股"},  {0, -1, "我的股票"}};
  for (const row& r : rows) {
    view->Grid()->SwitchList(r.sector, r.type, 0, 0, 0);
    QCoreApplication::processEvents();
    std::string title;
    view->Grid()->GetTitle(&title);
    EXPECT_EQ(title, r.title);
    EXPECT_EQ(names.name, r.title);
    EXPECT_EQ(sub->windowTitle().toStdString(), std::string("行情图-") + r.title);
  }
  g_UserBlockCount = users;
  area.removeSubWindow(view);
  delete view;
}

}  // namespace
