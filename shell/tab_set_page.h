// CTabSetPage, the options sheet's page of the quote grid's category tabs
// ("定制切换标签"): the tabs the grid shows, in order, chosen from the tabs
// the program offers and the user's sectors. The page edits a copy of the
// user's tabs; the sheet's OK takes it, writes gridtab.dat and tells the
// grids. The editing is in plain functions the tests call. UI thread only.
#pragma once
#include <vector>

#include "data/grid_tabs.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/std_controls.h"

// The tabs offered: the program's eighteen, then one per user sector.
std::vector<grid_tab> OfferedGridTabs();
// The user's own tabs of g_GridTabs (the generated extended-market tabs left out).
std::vector<grid_tab> UserGridTabs();
// Whether two tabs go to the same place (command and menu kind).
bool SameGridTab(const grid_tab& a, const grid_tab& b);
// Appends the tab unless the list has it; the position of the tab in the list.
int AddGridTab(std::vector<grid_tab>& tabs, const grid_tab& tab);
// Moves the tab at index one place up (delta -1) or down (+1); its new
// index, or index when it cannot move.
int MoveGridTab(std::vector<grid_tab>& tabs, int index, int delta);
// g_GridTabs becomes the user's tabs with the generated extended-market tabs
// before or after them as at the start; gridtab.dat is written (0 when it
// could not be) and every quote grid rebuilds its tab row.
int ApplyGridTabs(const std::vector<grid_tab>& tabs);

class CTabSetPage : public CPropertyPage {
public:
  enum : UINT {
    IDC_OFFERED = 1001, IDC_CHOSEN, IDC_ADD, IDC_REMOVE, IDC_UP, IDC_DOWN, IDC_DEFAULTS, IDC_OFFERED_LABEL,
    IDC_CHOSEN_LABEL
  };
  CTabSetPage();
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<grid_tab> m_tabs;      // the page's copy: the user's tabs when the sheet opens
  std::vector<grid_tab> m_offered;
  bool m_changed = false;
  CListBox& Offered() { return m_offeredList; }
  CListBox& Chosen() { return m_chosenList; }
  // The buttons' work: 添加 the selected offered tab, 删除 / 上移 / 下移 the
  // selected chosen one, 恢复缺省 the twelve default tabs.
  void OnAdd();
  void OnRemove();
  void OnMove(int delta);
  void OnDefaults();

private:
  void Fill(int select);
  CListBox m_offeredList, m_chosenList;
  CStatic m_offeredLabel, m_chosenLabel;
  CButton m_add, m_remove, m_up, m_down, m_defaults;
};
