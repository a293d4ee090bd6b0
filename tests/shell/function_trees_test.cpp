// The function-tree pages: the indicator tree lists the engine's indicators
// by type and a double click shows one on the chart as the spirit does; the
// information tree fills itself again when the information module reports;
// the function tree carries out its menu's commands.
#include "shell/function_trees.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/calc_engine.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "shell/global_defaults.h"
#include "data/kbd_choice.h"
#include "libs/zeltar/calc_interface.h"
#include "res/menus.h"

namespace {

// Stands in for the chart side of the keyboard spirit: it keeps the candidate codes handed to
// ShowChartCandidate and drops every other call, so a tree that took another route leaves
// candidates empty.
class Host : public IKbdChoiceHost {
public:
  void ShowSecurity(const security_record*) override {}
  void ShowChartCandidate(int c) override { candidates.push_back(c); }
  int SendViewCommand(int, int) override { return 0; }
  void ShowSector(int) override {}
  void SetMainChartType(int, int) override {}
  void FrameCommand(int) override {}
  void SelectFund(const char*) override {}
  std::vector<int> candidates;
};

// Notes the low word of wParam of each WM_COMMAND before the base class handles the message.
class Frame : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> commands;
};

TEST(FunctionTrees, TheIndicatorTreeShowsAnIndicatorOnTheChart) {
  CalcInterface engine;
  CalcInterface* const previous = g_CalcInterface;
  // The engine is a local of this test, so the global must point back to the previous one before
  // the test returns.
  g_CalcInterface = &engine;
  Host host;
  IKbdChoiceHost* const savedHost = GetKbdChoiceHost();
  SetKbdChoiceHost(&host);
  // The tree gets no frame window here; its choice reaches the test through the host registered
  // above, which therefore has to be set before Activate.
  CZbTree tree(nullptr);
  ASSERT_TRUE(tree.CreatePage());
  ASSERT_GT(tree.GetRowCount(), 0);
  int macd = -1;
  // A row with command -1 is a group: it is opened, the rows from it onward are searched, and it
  // is closed again if MACD is not there. On a hit the group stays open, because closing it would
  // make the row index in macd invalid. The inner loop runs on after a match, so the last row
  // starting with MACD counts.
  for (int r = 0; r < tree.GetRowCount() && macd < 0; ++r) {
    if (tree.GetRowCommand(r) == (UINT)-1) tree.Toggle(r);
    for (int k = r; k < tree.GetRowCount(); ++k)
      if (tree.GetRowText(k).rfind("MACD", 0) == 0) macd = k;
    if (macd < 0 && tree.GetRowCommand(r) == (UINT)-1) tree.Toggle(r);
  }
  ASSERT_GE(macd, 0) << "no MACD in the indicator tree";
  tree.Activate(macd);
  ASSERT_EQ(1u, host.candidates.size());
  const long number = engine.GetIndexNo(0, "MACD");
  // A chart candidate is 20000 plus the engine's indicator number, so number 12 would arrive as
  // 20012.
  EXPECT_EQ(20000 + number, host.candidates[0]);
  SetKbdChoiceHost(savedHost);
  g_CalcInterface = previous;
}

TEST(FunctionTrees, TheInformationTreeRefillsAndTheFunctionTreeSendsItsCommands) {
  ASSERT_TRUE(RegisterProgramMenus());
  Frame frame;
  frame.Create("frame", 0, RECT{0, 0, 100, 100}, nullptr);
  CZxTree info(frame.GetSafeHwnd());
  ASSERT_TRUE(info.CreatePage());
  const int rows = info.GetRowCount();
  ASSERT_GT(rows, 0);
  // Filling again must replace the rows; if they were appended to the old ones, the count would
  // grow.
  info.SendMessage(6419, 1, 0);
  EXPECT_EQ(rows, info.GetRowCount());
  CGnTree functions(frame.GetSafeHwnd());
  ASSERT_TRUE(functions.CreatePage());
  // Takes the first row with a real command, passing over groups (-1) and rows with command 0.
  int item = -1;
  for (int r = 0; r < functions.GetRowCount() && item < 0; ++r)
    if (functions.GetRowCommand(r) != (UINT)-1 && functions.GetRowCommand(r) != 0) item = r;
  ASSERT_GE(item, 0);
  functions.Activate(item);
  ASSERT_EQ(1u, frame.commands.size());
  EXPECT_EQ(functions.GetRowCommand(item), frame.commands[0]);
}

// Counts web requests apart from menu commands, so the test can tell which of the two ways a node
// took.
class WebFrame : public CWnd {
public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == 6400) ++webOpens;   // UM_OPEN_WEB_URL
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int webOpens = 0;
  std::vector<UINT> commands;
};

TEST(FunctionTrees, TheInformationTreesTakeTheirNodesFromTheInformationConfiguration) {
  ASSERT_TRUE(RegisterProgramMenus());
  const std::string savedPrivate = g_PrivatePath, savedName = g_InfoCfgName;
  const int savedLevel = g_InitialUserLevel;
  const std::string dir = ::testing::TempDir() + "zxtree_cfg/";
  std::filesystem::create_directories(dir);
  g_PrivatePath = dir;
  g_InfoCfgName = "kivinfo.ini";
  {
    // The inner block closes the stream, so the file is complete on disk before a tree reads it.
    std::ofstream f(dir + "kivinfo.ini", std::ios::binary);
    // GBK: 公司新闻, 深度研究, 会员专区
    f << "[infotree_2]\r\nnode_num=3\r\n"
         "nodestr_01=\xb9\xab\xcb\xbe\xd0\xc2\xce\xc5\r\nnodeurl_01=http://127.0.0.1/news\r\nnodeqx_01=0\r\n"
         "nodestr_02=\xc9\xee\xb6\xc8\xd1\xd0\xbe\xbf\r\nnodeurl_02=http://127.0.0.1/deep\r\nnodeqx_02=2\r\n"
         "nodestr_03=\xbb\xe1\xd4\xb1\xd7\xa8\xc7\xf8\r\nnodeqx_03=5\r\n";
  }
  WebFrame frame;
  frame.Create("frame", 0, RECT{0, 0, 100, 100}, nullptr);
  struct Case {
    int level;
    std::vector<std::string> rows;
  };
  // A node shows when the user level reaches its nodeqx: level 2 admits 0 and 2 but not 5. Nodes
  // with a nodeqx above 0 carry a star.
  const Case cases[] = {{0, {"公司新闻"}}, {2, {"公司新闻", "深度研究*"}}, {9, {"公司新闻", "深度研究*", "会员专区*"}}};
  for (const Case& c : cases) {
    // The level is set before CreatePage because the rows are built there; each case uses a new
    // tree.
    g_InitialUserLevel = c.level;
    CZx2Tree tree(frame.GetSafeHwnd());
    ASSERT_TRUE(tree.CreatePage());
    ASSERT_EQ((int)c.rows.size(), tree.GetRowCount()) << c.level;
    for (int r = 0; r < tree.GetRowCount(); ++r) EXPECT_EQ(c.rows[(size_t)r], tree.GetRowText(r)) << c.level;
  }
  // A node with an address opens it in the program's web view; one without
  // address or file does nothing; the frame gets no command for either.
  g_InitialUserLevel = 9;
  CZx2Tree tree(frame.GetSafeHwnd());
  ASSERT_TRUE(tree.CreatePage());
  tree.Activate(0);
  EXPECT_EQ(1, frame.webOpens);
  // Indexes start at 0: 2 is the third node, which has no nodeurl, and 3 lies one past the last
  // node.
  EXPECT_EQ(0, tree.OpenNode(2));
  EXPECT_EQ(0, tree.OpenNode(3));
  EXPECT_EQ(1, frame.webOpens);
  EXPECT_TRUE(frame.commands.empty());
  // Tree 1 is not configured: the market information tree shows the menu.
  CZxTree market(frame.GetSafeHwnd());
  ASSERT_TRUE(market.CreatePage());
  EXPECT_EQ(0, market.Nodes().count);
  EXPECT_GT(market.GetRowCount(), 0);
  g_PrivatePath = savedPrivate;
  g_InfoCfgName = savedName;
  g_InitialUserLevel = savedLevel;
  std::filesystem::remove_all(dir);
}

}  // namespace
