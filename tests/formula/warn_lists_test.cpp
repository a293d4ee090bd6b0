// The alert lists on a fixture market: rows newest first, hidden big-volume
// rows, the formula texts, the favourites suffix, the switch button, the
// export, and the quick order of a break alert with a trade prompt.
#include "formula/warn_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/calc_engine.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/gui/common_dialogs.h"
#include "platform/gui/ui_dispatcher.h"
#include "common/state/shell_state.h"
#include "tests/data/stock_table_fixture.h"

namespace {

using kvtest::MarketCacheDir;

// Runs the alert list dialog over a loaded sample market and hand-filled global event logs, then
// reads back cells, row images, titles and message texts. The dialog takes its data from the
// globals, so a test sets events and options before Open, or forces a refill afterwards. Events
// name stocks by their index in the table published through g_StockTable, so the table has to be
// loaded first and must outlive the list. SetUp and TearDown both clear the logs, because those
// outlive a single test.
class WarnListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each box is recorded and answered Cancel, so a question never lets an action go on unless a
    // test installs its own backend.
    SetMessageBoxBackend([this](const std::string& t, const std::string&, UINT) {
      boxes.push_back(t);
      return IDCANCEL;
    });
    dir.WriteSampleMarket(false);
    table = std::make_unique<CStockTable>();
    g_StockTable = table.get();
    ASSERT_EQ(table->Load(1), 1);
    SetDefaultWarnSettings();
    ClearWarnLogs();
    ForgetFavourites();
    g_RadarOn = g_ConditionWarnOn = 0;
  }
  // The list goes before the table it reads, and the global pointer is cleared before the table is
  // freed. The backend captures this fixture, and postQuickOrder may capture a test's locals, so
  // neither may survive the test.
  void TearDown() override {
    list.reset();
    g_StockTable = nullptr;
    table.reset();
    SetMessageBoxBackend(nullptr);
    ClearWarnLogs();
    ForgetFavourites();
    CWarnGPDlg::postQuickOrder = nullptr;
  }
  // Mode 0 shows the radar log and mode 1 the condition log. The ASSERT leaves only this helper,
  // so a failed Create does not stop the calling test.
  void Open(int mode) {
    list = std::make_unique<CWarnGPDlg>(nullptr, mode);
    ASSERT_TRUE(list->Create(CWarnGPDlg::IDD, nullptr));
  }
  // Fields not set here stay zero. With the defaults a row reads 10:31, " 8.50" and "1234 ", which
  // the export test expects literally.
  static warn_event Event(int stock, int kind, int subKind = 0, float price = 8.5f, int minute = 31) {
    warn_event e{};
    e.time.wHour = 10;
    e.time.wMinute = (std::uint16_t)minute;
    e.stock = (std::int16_t)stock;
    e.kind = (std::int16_t)kind;
    e.subKind = (std::int16_t)subKind;
    e.price = price;
    e.volume = 1234;
    return e;
  }
  int N(const char* code, int market) { return table->FindIndex(code, market); }

  // Declared first and so destroyed last, after the table and list built on its files.
  MarketCacheDir dir;
  std::unique_ptr<CStockTable> table;
  std::unique_ptr<CWarnGPDlg> list;
  std::vector<std::string> boxes;
};

TEST_F(WarnListTest, RowsNewestFirstWithTheirColumns) {
  const int pf = N("600000", 1), pa = N("000001", 0);
  // Log order is oldest first: the highest used index is the newest event.
  g_RadarEventLog[0] = Event(pf, 3, 0, 8.48f, 31);
  g_RadarEventLog[1] = Event(pa, 4, 0, 9.87f, 45);
  g_RadarEventLog[2] = Event(pa, 5, 0, 9.9f, 46);   // hidden while kind 5 is off
  g_RadarEventLog[3] = Event(999, 3);              // no security: left out
  g_RadarEventCount = 4;
  g_RadarOptions.bigVolumeOn = 0;
  Open(0);
  // Of four events two remain: the kind 5 event is switched off and index 999 names no security.
  // Row 0 is therefore log entry 1, not entry 3.
  ASSERT_EQ(list->RowCount(), 2);
  EXPECT_EQ(list->CellText(0, 0), "平安银行");
  EXPECT_EQ(list->CellText(0, 1), "10:45");
  EXPECT_EQ(list->CellText(0, 2), " 9.87");
  EXPECT_EQ(list->CellText(0, 3), "1234 ");
  EXPECT_EQ(list->CellText(0, 4), "价幅跌破");
  EXPECT_EQ(list->RowImage(0), 1);
  EXPECT_EQ(list->CellText(1, 4), "价幅突破");
  EXPECT_EQ(list->RowImage(1), 0);
  EXPECT_EQ(list->GetWindowText(), "市场雷达[已关闭]");
  // Kind 5 on: the row comes back at the next refill.
  g_RadarOptions.bigVolumeOn = 1;
  list->OnTimer();
  // The option changed, but a timer tick alone refills nothing. UM_LIST_CHANGED sets the mark and
  // the following tick does the refill, so both steps are needed below.
  EXPECT_EQ(list->RowCount(), 2) << "only a message marks the list dirty";
  list->SendMessage(CWarnGPDlg::UM_LIST_CHANGED, 0, 0);
  list->OnTimer();
  EXPECT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->CellText(0, 4), "大量成交");
}

TEST_F(WarnListTest, AFullLogFillsTwoThousandRows) {
  // Prices rise with the index, so the top row's price tells whether the newest entry came first;
  // a reversed list would show " 8.00" there.
  for (int i = 0; i < kWarnLogSize; ++i) g_ConditionEventLog[i] = Event(N("600000", 1), 13, 1, 8.0f + 0.001f * (float)i);
  g_ConditionEventCount = kWarnLogSize;
  Open(1);
  ASSERT_EQ(list->RowCount(), kWarnLogSize);
  const float top = g_ConditionEventLog[kWarnLogSize - 1].price;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5.2f", top);
  EXPECT_EQ(list->CellText(0, 2), buf);
}

TEST_F(WarnListTest, FormulaTextsAndTheFavouritesSuffix) {
  CalcInterface calc;
  ASSERT_EQ(calc.Init("/nonexistent/", (dir.Dir() + "/").c_str(), "", ""), 1);
  ZeltarFormula f;
  f.group = 1;
  // The formula gets no description, so the event text is expected to be the bare name.
  f.name = "NODESC";
  f.text = "X:C>1;";
  std::string err;
  const long no = calc.SetFormula(1, -1, f, &err);
  ASSERT_GE(no, 0) << err;
  // calc is a local, so the global must be put back before the test returns. Use EXPECT rather
  // than ASSERT from here to the restore, since an ASSERT would return early and leave a dangling
  // pointer.
  CalcInterface* saved = g_CalcInterface;
  g_CalcInterface = &calc;
  EXPECT_EQ(WarnEventText(kFormulaKindBase + (int)no), "NODESC");
  // Five past the formula count names no formula, and the text falls back to the number itself.
  const int beyond = (int)calc.GetIndexNum(1) + 5;
  EXPECT_EQ(WarnEventText(kFormulaKindBase + beyond), std::to_string(beyond));
  // A favourite's radar row carries "-自" unless the radar watches the favourites.
  dir.Write("blocknew/ZXG.blk", "\r\n1600000");
  // The favourites file holds a market digit followed by the code, so "1600000" is 600000 on
  // market 1. Only this older event, shown in row 1, belongs to a favourite.
  g_RadarEventLog[0] = Event(N("600000", 1), 5, 0);
  g_RadarEventLog[1] = Event(N("000001", 0), 5, 0);
  g_RadarEventCount = 2;
  g_WarnScope = 0;
  Open(0);
  EXPECT_EQ(list->CellText(1, 4), "大量成交-自");
  EXPECT_EQ(list->CellText(0, 4), "大量成交");
  g_WarnScope = 1;
  // The suffix is put in when rows are filled, so the changed scope shows only after a refill.
  list->RefillList();
  EXPECT_EQ(list->CellText(1, 4), "大量成交");
  g_CalcInterface = saved;
}

TEST_F(WarnListTest, NoConditionStocksKeepTheAlertsOff) {
  Open(1);
  list->SendMessage(WM_COMMAND, CWarnGPDlg::IDC_SWITCH, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "你没有指定预警股票,不能启动条件预警!");
  EXPECT_EQ(g_ConditionWarnOn, 0);
  EXPECT_EQ(list->GetWindowText(), "条件预警[已关闭]");
  // The switch looks at the count, so raising it is enough here; no entry is filled in.
  g_ConditionStockCount = 1;
  list->SendMessage(WM_COMMAND, CWarnGPDlg::IDC_SWITCH, 0);
  EXPECT_EQ(g_ConditionWarnOn, 1);
  EXPECT_EQ(list->GetWindowText(), "条件预警[运行中]");
  g_ConditionWarnOn = 0;
}

TEST_F(WarnListTest, ExportAndQuickOrderOfABuyPrompt) {
  const int pf = N("600000", 1);
  // Kind 13 with sub-kind 2 is the break alert that carries the trade prompt; it selects row image
  // 4 and leads to the order checked below.
  g_ConditionEventLog[0] = Event(pf, 13, 2);
  g_ConditionEventCount = 1;
  Open(1);
  EXPECT_EQ(list->RowImage(0), 4);
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> orders;
  // Catches the order instead of letting it be posted. It holds the local vector by reference,
  // which is why TearDown drops it.
  CWarnGPDlg::postQuickOrder = [&](UINT m, WPARAM w, LPARAM l) { orders.emplace_back(m, w, l); };
  // The command works on the selected row, so the selection has to come first.
  list->List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list->SendMessage(WM_COMMAND, CWarnGPDlg::IDC_ANALYSE, 0);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(std::get<0>(orders[0]), 6471u);
  EXPECT_EQ(std::get<1>(orders[0]), 11u);
  // The stock's table index travels negated in the LPARAM.
  EXPECT_EQ(std::get<2>(orders[0]), (LPARAM)-pf);
  const std::string path = dir.File("alerts.txt");
  CCommonDialogHook hook([&](common_dialog_request& r) {
    r.path = path;
    return IDOK;
  });
  list->SendMessage(WM_COMMAND, CWarnGPDlg::ID_EXPORT_TEXT, 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "导出成功,是否打开此文件?");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, &bytes));
  // The file is GBK with tabs between cells and CRLF after each row, header included. Cells keep
  // their list padding, as in " 8.50" and "1234 ".
  EXPECT_EQ(GbkToUtf8(bytes), "股票名称\t时\t价\t量\t描述\r\n浦发银行\t10:31\t 8.50\t1234 \t价位上破\r\n");
}

TEST_F(WarnListTest, SaveAsBlockReplacesTheChosenListWithTheEventStocks) {
  InstallQtDispatcher();
  const int pf = N("600000", 1), pa = N("000001", 0);
  g_RadarEventLog[0] = Event(pf, 3);
  g_RadarEventLog[1] = Event(pa, 4);
  // The first stock appears a second time, so the saved block must drop the duplicate: three
  // events give two stocks.
  g_RadarEventLog[2] = Event(pf, 5);
  g_RadarEventCount = 3;
  const std::int16_t old = (std::int16_t)N("002001", 0);
  ASSERT_EQ(1, WriteBlockFile(1, &old, 1));
  Open(0);
  // Reads block 1 from its file on each call, so it sees what was really written. The buffer has
  // room for the largest list and is cut to the n entries read.
  auto condition = [&] {
    std::vector<std::int16_t> out(kMaxListStocks);
    const int n = ReadBlockFile(1, out.data());
    return std::vector<int>(out.begin(), out.begin() + n);
  };
  int chooser = 0;
  CModalDialogHook hook([&](CDialog& d) {
    ++chooser;
    EXPECT_EQ("请选择板块", d.GetWindowText());
    static_cast<CSelectBlockDlg&>(d).SelectRow(1);   // 条件股
    d.SendMessage(WM_COMMAND, IDOK, 0);
  });
  // The overwrite question answered Cancel keeps the list.
  list->SendMessage(WM_COMMAND, CWarnGPDlg::ID_SAVE_BLOCK, 0);
  EXPECT_EQ(1, chooser);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("这个板块中原来存在的股票将被清空,是否继续?", boxes.back());
  EXPECT_EQ(std::vector<int>{old}, condition());
  // From here questions are answered OK and no longer recorded, so the same command now overwrites
  // the block.
  SetMessageBoxBackend([](const std::string&, const std::string&, UINT) { return IDOK; });
  list->SendMessage(WM_COMMAND, CWarnGPDlg::ID_SAVE_BLOCK, 0);
  EXPECT_EQ((std::vector<int>{pf, pa}), condition());   // distinct, oldest first
}

// A list that opens by itself goes beside the main window, the nearest side
// first, never off the screen; with no room on any side it finds no place.
TEST(WarnListPlace, AListThatOpensByItselfKeepsOffTheMainWindow) {
  // The list is 412 wide and 270 high in each case. In the first, 1920 - 1280 leaves 640 at the
  // right, so it moves to 1280 and keeps its top. In the second, 1000 - 700 leaves 300 below,
  // enough for 270. In the third the left edge becomes 600 - 412 = 188. In the last, 320 and 200
  // are both too small.
  struct Case {
    RECT win, page, screen, place;
    bool found;
  } cases[] = {
      // room at the right of a 1280 x 800 window on a 1920 x 1080 screen
      {{860, 450, 1272, 720}, {0, 0, 1280, 800}, {0, 0, 1920, 1080}, {1280, 450, 1692, 720}, true},
      // no room at the right, room below
      {{860, 450, 1272, 720}, {0, 0, 1600, 700}, {0, 0, 1600, 1000}, {860, 700, 1272, 970}, true},
      // a window at the right of the screen: room at its left
      {{700, 100, 1112, 370}, {600, 0, 1920, 1080}, {0, 0, 1920, 1080}, {188, 100, 600, 370}, true},
      // a maximised window: no room anywhere
      {{860, 450, 1272, 720}, {0, 0, 1600, 1000}, {0, 0, 1600, 1000}, {}, false},
      // the drive's 1280 x 800 window on 1600 x 1000: 320 and 200 pixels are too little
      {{860, 450, 1272, 720}, {0, 0, 1280, 800}, {0, 0, 1600, 1000}, {}, false},
  };
  for (const Case& c : cases) {
    RECT out{};
    ASSERT_EQ(c.found, CWarnGPDlg::PlaceOffPage(c.win, c.page, c.screen, &out)) << c.page.right << "x" << c.page.bottom;
    // Without a place only the return value counts; the output rectangle is not examined.
    if (!c.found) continue;
    EXPECT_EQ((int)c.place.left, (int)out.left);
    EXPECT_EQ((int)c.place.top, (int)out.top);
    EXPECT_EQ((int)c.place.right, (int)out.right);
    EXPECT_EQ((int)c.place.bottom, (int)out.bottom);
  }
}

}  // namespace
