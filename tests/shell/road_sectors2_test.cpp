// The road through the sector settings: 工具/用户板块设置 opens the sheet,
// the user makes a sector in its page, fills it from a piece of text or an
// .EBK file, closes with OK, and finds the sector on the grid's 自定 tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include "controls/block_color_page.h"
#include "controls/block_page.h"
#include "controls/import_text_dlg.h"
#include "data/local_stock_store.h"
#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/property_sheet.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadSectors2Test : public RoadTest {
protected:
  // The user's grid tabs, the defaults with the 自定 tab of the user sectors.
  void PrepareInstallation() override {
    std::vector<grid_tab> tabs;
    AddDefaultGridTabs(tabs, 0);
    WriteFile("Z0002/gridtab.dat", std::string((const char*)tabs.data(), tabs.size() * sizeof(grid_tab)));
  }
  CHqgridView* GridView() const { return dynamic_cast<CHqgridView*>(ActiveView()); }
  std::string TabTexts() const {
    std::string all;
    CSwitchEx* bar = GridTabBar();
    for (int i = 0; bar && i < bar->GetItemCount(); ++i) all += bar->GetItemText(i) + "|";
    return all;
  }
  std::string SelectedTab() const {
    CSwitchEx* bar = GridTabBar();
    return bar ? bar->GetItemText(bar->GetCurSel()) : "";
  }

  // 工具/用户板块设置; in its page 新建板块 with the name typed, then fill(page)
  // queues what the user does with the new sector; the sheet's OK last.
  void MakeSectorInThePage(const QString& name, std::function<void(CBlockPage*, CPropertySheet*)> fill) {
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    OnNextDialog([&](CDialog& d) {
      sheetTitle = d.windowTitle().toStdString();
      sheet = dynamic_cast<CPropertySheet*>(&d);
      page = sheet ? dynamic_cast<CBlockPage*>(sheet->GetPage(0)) : nullptr;
      if (page) ClickMiddle(page->Button(CBlockPage::IDC_NEW));
    });
    OnNextDialog([&, name, fill](CDialog& d) {
      naming = d.windowTitle().toStdString();
      Type(name);
      Key(Qt::Key_Return);   // the name dialog's OK
      AwaitActive(sheet);
      fill(page, sheet);
      Then([&] { ClickMiddle(sheet->GetDlgItem(IDOK)); });
    });
    PickFromMenu("工具", "用户板块设置");
    ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 2 && !OpenWindow<CPropertySheet>(); }))
        << "dialogs seen " << DialogsSeen() << " (last \"" << (dialogTitles.empty() ? "" : dialogTitles.back())
        << "\"), messages: " << (boxes.empty() ? "none" : boxes.back());
  }
  std::vector<std::string> BlockCodes(int listNumber) const {
    std::vector<std::int16_t> stocks(kMaxListStocks);
    const int n = ReadBlockFile(listNumber, stocks.data());
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(CodeOf(stocks[(std::size_t)i]));
    return out;
  }
  // The sector chosen from the menu of the grid's 自定 tab, as the grid shows it.
  void ShowFromTheTab(const std::string& name, const std::vector<std::string>& codes) {
    ASSERT_GE(GridTabIndex("自定"), 0) << "the grid has no 自定 tab: " << TabTexts();
    Menus().ChoosePath(name);
    ClickGridTab("自定");
    ASSERT_TRUE(WaitFor([&] { return ActiveList() == codes; }))
        << "the grid shows " << ActiveList().size() << " rows, first " << (ActiveList().empty() ? "" : ActiveList().front());
    // The tab's menu listed it; the bar keeps the 自定 tab while it shows a sector.
    EXPECT_TRUE(LastMenuEnabled(name)) << "the 自定 tab's menu has no " << name;
    EXPECT_GE(GridTabIndex("自定"), 0) << TabTexts();
  }

  CPropertySheet* sheet = nullptr;
  CBlockPage* page = nullptr;
  std::string sheetTitle, naming, importTitle, spiritText;
};

TEST_F(RoadSectors2Test, ASectorMadeInItsPageTakesSecuritiesFromTextAndShowsOnTheTabBar) {
  // A name written with a blank between its characters is found too.
  std::string spacedName;
  {
    const int no = StockNo("600004", 1);
    ASSERT_GE(no, 0);
    const QString n = QString::fromStdString(GbkToUtf8(g_StockTable->GetStockName(no))).trimmed();
    ASSERT_GE(n.size(), 2);
    spacedName = (n.left(1) + " " + n.mid(1)).toStdString();
  }
  const QString text = QString::fromStdString("buy 000002 now, then 600000; sell " + spacedName + " and 000002 again");
  MakeSectorInThePage("ROAD2", [this, text](CBlockPage* p, CPropertySheet*) {
    OnNextDialog([this, text](CDialog& d) {
      importTitle = d.windowTitle().toStdString();
      // The text comes from elsewhere: copied there, pasted here.
      Then([text] { QGuiApplication::clipboard()->setText(text); });
      Key(Qt::Key_V, Qt::ControlModifier);
      ClickMiddle(d.GetDlgItem(IDOK));
    });
    ClickMiddle(p->Button(CBlockPage::IDC_IMPORT_TEXT));
    AwaitActive(sheet);
  });
  EXPECT_EQ("用户板块设置", sheetTitle);
  EXPECT_EQ("新建板块", naming);
  EXPECT_EQ("从文本中导入", importTitle);
  ASSERT_EQ(1, g_UserBlockCount) << "no sector was made";
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "从文本中导入了3只股票"), boxes.end())
      << (boxes.empty() ? "no message" : boxes.back());
  const std::vector<std::string> codes{"000002", "600000", "600004"};
  EXPECT_EQ(codes, BlockCodes(2));
  ASSERT_NO_FATAL_FAILURE(ShowFromTheTab("ROAD2", codes));
}

TEST_F(RoadSectors2Test, AnEbkFileImportedIntoANewSectorShowsOnTheTabBar) {
  WriteFile("import/mine.EBK", "\r\n1600000\r\n0000002\r\n0999999\r\n");
  CCommonDialogHook files([this](common_dialog_request& r) {
    if (r.kind != common_dialog_request::OPEN) return IDCANCEL;
    r.path = root + "import/mine.EBK";
    return IDOK;
  });
  MakeSectorInThePage("EBK", [this](CBlockPage* p, CPropertySheet*) { ClickMiddle(p->Button(CBlockPage::IDC_IMPORT)); });
  ASSERT_EQ(1, g_UserBlockCount);
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "导入板块成功!"), boxes.end());
  // The file replaced the list's own, unknown securities and all; the list shows the known ones.
  const std::vector<std::string> codes{"600000", "000002"};
  EXPECT_EQ(codes, BlockCodes(2));
  ASSERT_NO_FATAL_FAILURE(ShowFromTheTab("EBK", codes));
}

// Typing a code in the page opens the keyboard spirit with that digit; its
// choice joins the sector shown.
TEST_F(RoadSectors2Test, TypingACodeInThePageAddsTheSecurity) {
  MakeSectorInThePage("TYPED", [this](CBlockPage* p, CPropertySheet* s) {
    Type("6");
    AwaitSpirit();
    Then([this] { spiritText = SpiritText(); });
    Type("00000");
    Await([this] { return !SpiritLines().empty(); }, "the spirit's candidates");
    Key(Qt::Key_Return);
    Await([p] { return p->members.size() == 1; }, "the chosen security in the members");
    AwaitActive(s);
  });
  EXPECT_EQ("6", spiritText);
  EXPECT_EQ((std::vector<std::string>{"600000"}), BlockCodes(2));
}

// 工具/组合品种管理: a combined index made on its page, its sample picked in
// the security chooser; it is listed and becomes a security of the table.
TEST_F(RoadSectors2Test, ACombinedIndexMadeOnItsPageBecomesASecurity) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); }));
  ASSERT_NE(g_LocalStockStore, nullptr);
  std::string title;
  // (Its sample has no day file here: a message says so.)
  MakeCombinedIndex("ROADIDX", {"600000"}, &title);
  ASSERT_TRUE(WaitFor([&] { return DialogsSeen() >= 3 && !OpenWindow<CPropertySheet>(); }))
      << "dialogs seen " << DialogsSeen() << " (last \"" << (dialogTitles.empty() ? "" : dialogTitles.back())
      << "\"), messages: " << (boxes.empty() ? "none" : boxes.back())
      << ", active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
  EXPECT_EQ("定制品种管理", title);
  ASSERT_EQ(1, g_LocalStockStore->GetIndexCount()) << (boxes.empty() ? "" : boxes.back());
  const local_index_record* r = nullptr;
  g_LocalStockStore->GetIndexes(&r);
  EXPECT_EQ("393001", std::string(r[0].code, 6));
  EXPECT_EQ(1, r[0].sample_count);
  EXPECT_GE(StockNo("393001", 0), 0) << "the index is not a security of the table";
}

}  // namespace
