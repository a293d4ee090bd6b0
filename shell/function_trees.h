// The pages of the function-tree pane: the function tree (CGnTree, the
// function menu), the information trees (CZxTree, and the broker's own
// CZx2Tree / CZx3Tree: the information menu, filled again when the
// information module reports), the stock tree (CGpTree, the quote menu's
// market classes and lists) and the indicator tree (CZbTree: the formula
// engine's indicators by type; a double click or Enter shows the indicator
// on the chart as the keyboard spirit does). UI thread only.
#pragma once
#include <memory>

#include "controls/menu_tree_page.h"
#include "net/info_config.h"

// A tree of the main menu's submenu at a position.
class CMenuBasedTree : public CMenuTreePage {
public:
  CMenuBasedTree(int menuPosition, HWND frame);
  // Fills the tree again from its source.
  virtual void Refresh();
  BOOL CreatePage();

protected:
  int m_position;
  HWND m_frame;
};

class CGnTree : public CMenuBasedTree {
public:
  explicit CGnTree(HWND frame) : CMenuBasedTree(1, frame) {}
  // The function menu with the user's layout pages (g_PadPages, commands
  // 2100 + position) under "定制版面", as the menu bar shows them.
  void Refresh() override;
};
class CGpTree : public CMenuBasedTree {
public:
  explicit CGpTree(HWND frame) : CMenuBasedTree(2, frame) {}
};
// An information tree: the nodes of [infotree_<number>] of the information
// configuration file (those the user's level reaches) when it has any, else
// the information menu. A node opens its address (in the program's web view
// unless the node asks for the browser) or its file.
class CZxTree : public CMenuBasedTree {
public:
  static constexpr UINT kFirstNodeId = 0xE800;   // row commands: kFirstNodeId + the node's position
  explicit CZxTree(HWND frame, int treeNumber = 1);
  ~CZxTree() override;
  void Refresh() override;
  // The nodes read at the last fill (count 0: the menu is shown).
  const info_tree& Nodes() const { return *m_tree; }
  int TreeNumber() const { return m_treeNumber; }
  // UM_INFO_EVENT (6419) fills it again; a node's command opens it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Opens node i: 1 when it had an address or a file.
  int OpenNode(int i);

private:
  int m_treeNumber;
  std::unique_ptr<info_tree> m_tree;
};
// The broker's own information tree: tree 2 of the configuration.
class CZx2Tree : public CZxTree {
public:
  explicit CZx2Tree(HWND frame) : CZxTree(frame, 2) {}
};
class CZx3Tree : public CZx2Tree {
public:
  using CZx2Tree::CZx2Tree;
};

class CZbTree : public CMenuBasedTree {
public:
  static constexpr UINT kFirstId = 0xE000;   // row commands: kFirstId + the indicator's number
  explicit CZbTree(HWND frame) : CMenuBasedTree(3, frame) {}
  // The engine's visible indicators by formula type; the analysis menu without an engine.
  void Refresh() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
