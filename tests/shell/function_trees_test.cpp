// The function-tree pages: the indicator tree lists the engine's indicators
// by type and a double click shows one on the chart as the spirit does; the
// information tree fills itself again when the information module reports;
// the function tree carries out its menu's commands.
#include "shell/function_trees.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/calc_engine.h"
#include "data/kbd_choice.h"
#include "libs/zeltar/calc_interface.h"
#include "res/menus.h"

namespace {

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
  g_CalcInterface = &engine;
  Host host;
  IKbdChoiceHost* const savedHost = GetKbdChoiceHost();
  SetKbdChoiceHost(&host);
  CZbTree tree(nullptr);
  ASSERT_TRUE(tree.CreatePage());
  ASSERT_GT(tree.GetRowCount(), 0);
  int macd = -1;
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
  info.SendMessage(6419, 1, 0);
  EXPECT_EQ(rows, info.GetRowCount());
  CGnTree functions(frame.GetSafeHwnd());
  ASSERT_TRUE(functions.CreatePage());
  int item = -1;
  for (int r = 0; r < functions.GetRowCount() && item < 0; ++r)
    if (functions.GetRowCommand(r) != (UINT)-1 && functions.GetRowCommand(r) != 0) item = r;
  ASSERT_GE(item, 0);
  functions.Activate(item);
  ASSERT_EQ(1u, frame.commands.size());
  EXPECT_EQ(functions.GetRowCommand(item), frame.commands[0]);
}

}  // namespace
