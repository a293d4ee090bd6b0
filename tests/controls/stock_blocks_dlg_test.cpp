// The sectors of one security: the lines by kind for a security in several
// kinds of sectors, none for one in no sector or an unknown stock number,
// the window's lines, and a line opened in the quote grid (message 9001 with
// the sector and the security) with the window hidden.
#include "controls/stock_blocks_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/state/sort_state.h"
#include "common/state/view_registry.h"
#include "data/block.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/gui/ui_dispatcher.h"
#include "tests/controls/user_sectors_fixture.h"
#include "tests/support/sample_market.h"

namespace {

// The quote grid as the window sees it: the messages it is sent.
class GridView : public IOpenView, public CMsgTarget {
public:
  bool IsKindOf(const char* n) const override { return std::string(n) == "Grid"; }
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  void ActivateFrame() override { ++activations; }
  void CloseFrame() override {}
  LRESULT WindowProc(UINT m, WPARAM wp, LPARAM lp) override {
    if (m == UM_GRID_SHOW_LIST) shown.push_back({(int)(std::intptr_t)wp, (int)lp, g_GridActivateReset});
    return 1;
  }
  struct sent {
    int sector, stock, activateReset;
    bool operator==(const sent&) const = default;
  };
  std::vector<sent> shown;
  int activations = 0;
};

class Registry : public IViewRegistry {
public:
  int GetViewCount() const override { return grid ? 1 : 0; }
  IOpenView* GetViewAt(int i) const override { return i == 0 ? grid.get() : nullptr; }
  IOpenView* GetActiveView() const override { return nullptr; }
  void SetActive(int, IOpenView*) override {}
  bool OpenDocument(const char* name) override {
    if (std::string(name) != "Grid") return false;
    grid = std::make_unique<GridView>();
    return true;
  }
  std::unique_ptr<GridView> grid;
};

class StockBlocks : public ::testing::Test {
protected:
  void SetUp() override {
    InstallQtDispatcher();
    SetViewRegistry(&views);
    g_SystemBlockCount = 0;
    kvtest::SetUserSectors({{"银行", "YH"}, {"地产", "DC"}, {"长线", "CX"}});
    pf = (std::int16_t)market.Number("600000", 1);
    gs = (std::int16_t)market.Number("601398", 1);
    lone = (std::int16_t)market.Number("000001", 0);
    // 浦发银行 in a region and an industry (with 工商银行), a concept
    // sector, the favourites, the condition stocks and two user sectors.
    for (std::int16_t n : {pf, gs}) {
      security_record* s = g_StockTable->GetStockByIndex(n);
      s->region = 3;
      s->industry = 7;
    }
    for (const char* name : {"融资融券", "上证50"}) {
      system_block_entry& b = g_SystemBlocks[g_SystemBlockCount++];
      b = system_block_entry{};
      CopyGbkField(b.name, sizeof b.name, Utf8ToGbk(name));
      b.stocks[b.count++] = gs;
    }
    g_SystemBlocks[1].stocks[g_SystemBlocks[1].count++] = pf;   // 上证50
    const std::int16_t both[] = {gs, pf};
    WriteBlockFile(0, both, 2);   // 自选股
    WriteBlockFile(1, &pf, 1);    // 条件股
    WriteBlockFile(2, both, 2);   // 银行
    WriteBlockFile(3, &gs, 1);    // 地产
    WriteBlockFile(4, &pf, 1);    // 长线
  }
  void TearDown() override {
    SetViewRegistry(nullptr);
    g_UserBlockCount = 0;
    g_SystemBlockCount = 0;
    std::memset(g_SystemBlocks, 0, sizeof g_SystemBlocks);
  }

  struct line {
    std::string kind, name;
    int sectorId, members;
    bool operator==(const line&) const = default;
  };
  static std::vector<line> Lines(const std::vector<stock_block_line>& in) {
    std::vector<line> out;
    for (const stock_block_line& l : in) out.push_back({l.kind, l.name, l.sectorId, l.members});
    return out;
  }

  kvtest::SampleMarket market;
  Registry views;
  std::int16_t pf = -1, gs = -1, lone = -1;
};

TEST_F(StockBlocks, ASecurityInSectorsOfSeveralKindsListsThemByKind) {
  const std::string region = g_RegionNames[2].name, industry = g_IndustryNames[6].name;
  const std::vector<line> expected = {
      {"地区板块", region, 402, 2},    {"行业板块", industry, 506, 2}, {"概念板块", "上证50", 601, 2},
      {"自选股", "自选股", -2, 2},     {"条件股", "条件股", -1, 1},    {"用户板块", "银行", 0, 2},
      {"用户板块", "长线", 2, 1},
  };
  EXPECT_EQ(expected, Lines(ListStockBlocks(pf)));
  // 工商银行 is in 融资融券 too, not in the condition stocks nor in 长线.
  const std::vector<line> other = {
      {"地区板块", region, 402, 2}, {"行业板块", industry, 506, 2}, {"概念板块", "融资融券", 600, 1},
      {"概念板块", "上证50", 601, 2}, {"自选股", "自选股", -2, 2},  {"用户板块", "银行", 0, 2},
      {"用户板块", "地产", 1, 1},
  };
  EXPECT_EQ(other, Lines(ListStockBlocks(gs)));
}

TEST_F(StockBlocks, NoLinesForASecurityInNoSectorOrAnUnknownNumber) {
  for (int stock : {(int)lone, -1, 30000}) {
    SCOPED_TRACE(stock);
    EXPECT_TRUE(ListStockBlocks(stock).empty());
  }
}

TEST_F(StockBlocks, TheWindowNamesTheSecurityAndItsSectorsGroupedByKind) {
  CStockBlocksDlg dlg;
  dlg.stock = pf;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ("所属板块", dlg.GetWindowText());
  EXPECT_EQ("600000 浦发银行  属于以下 7 个板块:", dlg.GetDlgItemText(CStockBlocksDlg::IDC_SECURITY));
  CListCtrl& list = dlg.List();
  ASSERT_EQ(7, list.GetItemCount());
  // The kind on the first line of its group only.
  const char* const kinds[7] = {"地区板块", "行业板块", "概念板块", "自选股", "条件股", "用户板块", ""};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(kinds[i], list.GetItemText(i, 0)) << i;
  EXPECT_EQ("长线", list.GetItemText(6, 1));
  EXPECT_EQ("1", list.GetItemText(6, 2));
  EXPECT_EQ(0, list.GetNextItem(-1, LVNI_SELECTED));
  // Another security in none: the window says so and opens nothing.
  EXPECT_EQ(1, dlg.SendMessage(UM_SHOW_STOCK_BLOCKS, (WPARAM)lone, 0));
  EXPECT_EQ(0, list.GetItemCount());
  EXPECT_EQ("000001 平安银行  不属于任何板块", dlg.GetDlgItemText(CStockBlocksDlg::IDC_SECURITY));
  EXPECT_FALSE(dlg.GetDlgItem(CStockBlocksDlg::IDC_OPEN)->IsWindowEnabled());
  dlg.OnOK();
  EXPECT_EQ(nullptr, views.grid);
  // An unknown number changes nothing.
  EXPECT_EQ(0, dlg.SendMessage(UM_SHOW_STOCK_BLOCKS, (WPARAM)30000, 0));
  EXPECT_EQ(lone, dlg.stock);
  dlg.DestroyWindow();
}

TEST_F(StockBlocks, ALineOpensItsSectorInTheGridWithTheSecuritySelected) {
  CStockBlocksDlg dlg;
  dlg.stock = pf;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  ASSERT_TRUE(dlg.isVisible());
  dlg.List().SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);   // 条件股
  dlg.SendMessage(WM_COMMAND, IDOK, 0);   // Enter
  ASSERT_NE(nullptr, views.grid) << "the grid was not opened";
  EXPECT_EQ((std::vector<GridView::sent>{{-1, pf, 0}}), views.grid->shown);
  EXPECT_EQ(1, g_GridActivateReset);
  EXPECT_FALSE(dlg.isVisible());
  // A double click on 长线, the window shown again for 工商银行 first.
  ASSERT_EQ(1, dlg.SendMessage(UM_SHOW_STOCK_BLOCKS, (WPARAM)pf, 0));
  dlg.ShowWindow(SW_SHOW);
  NMITEMACTIVATE click{};
  click.hdr.idFrom = CStockBlocksDlg::IDC_LIST;
  click.hdr.code = NM_DBLCLK;
  click.iItem = 6;
  dlg.SendMessage(WM_NOTIFY, CStockBlocksDlg::IDC_LIST, (LPARAM)&click);
  EXPECT_EQ((std::vector<GridView::sent>{{-1, pf, 0}, {2, pf, 0}}), views.grid->shown);
  EXPECT_FALSE(dlg.isVisible());
  click.iItem = 7;   // below the lines: nothing
  dlg.SendMessage(WM_NOTIFY, CStockBlocksDlg::IDC_LIST, (LPARAM)&click);
  EXPECT_EQ(2u, views.grid->shown.size());
  dlg.DestroyWindow();
}

}  // namespace

namespace {

// A Hong Kong share: the sectors of hkblock.dat that hold it.
TEST(StockBlocksHk, AHongKongShareListsItsHongKongSectors) {
  InstallQtDispatcher();
  kvtest::SampleMarket market(0, true);
  g_UserBlockCount = 0;
  g_HkBlocks.clear();
  market.Dir().Write("hq_cache/hkblock.dat", Utf8ToGbk("#恒生成份\r\n00700\r\n#国企指数\r\n00005\r\n#科技\r\n00700\r\n"));
  const int tencent = market.Number("00700", 31);
  ASSERT_GE(tencent, 0);
  std::vector<std::string> names;
  std::vector<int> ids;
  for (const stock_block_line& l : ListStockBlocks(tencent)) {
    EXPECT_EQ("港股板块", l.kind);
    names.push_back(l.name);
    ids.push_back(l.sectorId);
  }
  EXPECT_EQ((std::vector<std::string>{"恒生成份", "科技"}), names);
  EXPECT_EQ((std::vector<int>{1000, 1002}), ids);
  // A share of the exchanges is in none of them.
  EXPECT_TRUE(ListStockBlocks(market.Number("000001", 0)).empty());
  g_HkBlocks.clear();
}

}  // namespace
