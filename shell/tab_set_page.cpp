// The options sheet's page of the quote grid's category tabs.
#include "shell/tab_set_page.h"

#include <cstring>
#include <string>

#include "common/state/sort_state.h"
#include "common/state/view_registry.h"
#include "data/block.h"
#include "grid/hqgrid_view.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"

// Builds, edits and applies the quote grid's tab list. The free functions work on plain vectors,
// and the page calls them on its own copy, m_tabs, so g_GridTabs stays as it is until
// ApplyGridTabs replaces it, saves it and notifies the open grids. OnInitDialog only displays
// m_tabs, so the caller fills it first. Each edit that alters the copy sets m_changed and redraws
// the chosen list.
std::vector<grid_tab> OfferedGridTabs() {
  std::vector<grid_tab> tabs;
  AddDefaultGridTabs(tabs, 1);
  for (int n = 0; n < g_UserBlockCount && n < kMaxUserBlocks && kUserSectorTabFirst + n < kUserSectorTabNone; ++n) {
    const user_block_entry& b = g_UserBlocks[n];
    // Zeroing the tab also terminates the caption: a name that fills its whole field is copied
    // without a terminator.
    grid_tab t{};
    // At most 8 bytes of name in the sector record, 12 in the tab.
    std::memcpy(t.caption, b.name, strnlen(b.name, sizeof b.name < sizeof t.caption ? sizeof b.name : sizeof t.caption - 1));
    // A nameless sector is skipped but still uses up its number, so the command always matches the
    // index in g_UserBlocks: with sector 1 nameless, sector 2 keeps kUserSectorTabFirst + 2.
    if (!t.caption[0]) continue;
    t.message = 273;
    t.command = kUserSectorTabFirst + n;
    t.list_type = -1;
    tabs.push_back(t);
  }
  return tabs;
}

std::vector<grid_tab> UserGridTabs() {
  std::vector<grid_tab> tabs;
  // ApplyGridTabs adds the generated tabs itself; keeping them here would double them on the next
  // apply.
  for (const grid_tab& t : g_GridTabs)
    if (t.generated != 1) tabs.push_back(t);
  return tabs;
}

// The caption is not compared, so a renamed tab still counts as the same one.
bool SameGridTab(const grid_tab& a, const grid_tab& b) { return a.command == b.command && a.param == b.param; }

int AddGridTab(std::vector<grid_tab>& tabs, const grid_tab& tab) {
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (SameGridTab(tabs[i], tab)) return (int)i;
  tabs.push_back(tab);
  // Marked as the user's own, otherwise UserGridTabs would drop it.
  tabs.back().generated = 0;
  return (int)tabs.size() - 1;
}

int MoveGridTab(std::vector<grid_tab>& tabs, int index, int delta) {
  const int to = index + delta;
  // An index of -1 (nothing selected) comes back unchanged too, which OnMove reads as no move.
  if (index < 0 || index >= (int)tabs.size() || to < 0 || to >= (int)tabs.size()) return index;
  std::swap(tabs[(std::size_t)index], tabs[(std::size_t)to]);
  return to;
}

int ApplyGridTabs(const std::vector<grid_tab>& tabs) {
  const bool ds = g_DsEnabled != 0;
  // The argument must not be g_GridTabs itself, since this would empty it before the copy.
  g_GridTabs.clear();
  if (ds && g_DsTabFirst) AddSectorGridTabs();
  g_GridTabs.insert(g_GridTabs.end(), tabs.begin(), tabs.end());
  if (ds && !g_DsTabFirst) AddSectorGridTabs();
  const int saved = SaveGridTabs();
  // The grids are told even when saving failed, because g_GridTabs has already changed.
  if (IViewRegistry* views = GetViewRegistry())
    for (int i = 0; i < views->GetViewCount(); ++i)
      if (auto* grid = dynamic_cast<CHqgridView*>(views->GetViewAt(i)))
        grid->SendMessage(UM_QUOTE_LISTS_CHANGED, 0, 0);
  return saved;
}

CTabSetPage::CTabSetPage() : CPropertyPage(0, "切换标签") { SetInitialSize(360, 250); }

BOOL CTabSetPage::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_offeredLabel.Create("可选标签:", vis, RECT{12, 8, 140, 26}, this, IDC_OFFERED_LABEL);
  m_offeredList.Create(vis | WS_TABSTOP | WS_BORDER | WS_VSCROLL, RECT{12, 28, 140, 236}, this, IDC_OFFERED);
  m_chosenLabel.Create("行情表的标签:", vis, RECT{228, 8, 348, 26}, this, IDC_CHOSEN_LABEL);
  m_chosenList.Create(vis | WS_TABSTOP | WS_BORDER | WS_VSCROLL, RECT{228, 28, 348, 236}, this, IDC_CHOSEN);
  m_add.Create("添加>>", vis | WS_TABSTOP, RECT{150, 40, 218, 64}, this, IDC_ADD);
  m_remove.Create("<<删除", vis | WS_TABSTOP, RECT{150, 72, 218, 96}, this, IDC_REMOVE);
  m_up.Create("上移", vis | WS_TABSTOP, RECT{150, 120, 218, 144}, this, IDC_UP);
  m_down.Create("下移", vis | WS_TABSTOP, RECT{150, 152, 218, 176}, this, IDC_DOWN);
  m_defaults.Create("恢复缺省", vis | WS_TABSTOP, RECT{150, 200, 218, 224}, this, IDC_DEFAULTS);
  // A list set before the dialog opens is kept.
  if (m_offered.empty()) m_offered = OfferedGridTabs();
  for (const grid_tab& t : m_offered) m_offeredList.AddString(GbkToUtf8(t.caption));
  Fill(-1);
  return CPropertyPage::OnInitDialog();
}

// Rows are added in m_tabs order, so a row number serves directly as an index into it; a select
// outside the list leaves nothing selected.
void CTabSetPage::Fill(int select) {
  m_chosenList.ResetContent();
  for (const grid_tab& t : m_tabs) m_chosenList.AddString(GbkToUtf8(t.caption));
  if (select >= 0 && select < (int)m_tabs.size()) m_chosenList.SetCurSel(select);
}

void CTabSetPage::OnAdd() {
  const int row = m_offeredList.GetCurSel();
  if (row < 0 || row >= (int)m_offered.size()) return;
  const std::size_t before = m_tabs.size();
  const int at = AddGridTab(m_tabs, m_offered[(std::size_t)row]);
  // A duplicate leaves the size alone and so is no change, though its existing row still gets
  // selected.
  m_changed = m_changed || m_tabs.size() != before;
  Fill(at);
}

void CTabSetPage::OnRemove() {
  const int row = m_chosenList.GetCurSel();
  if (row < 0 || row >= (int)m_tabs.size()) return;
  m_tabs.erase(m_tabs.begin() + row);
  m_changed = true;
  // Selects the tab that moved up, or the new last one: removing row 2 of 3 selects row 1, and
  // removing the only row gives -1, no selection.
  Fill(row < (int)m_tabs.size() ? row : row - 1);
}

void CTabSetPage::OnMove(int delta) {
  const int row = m_chosenList.GetCurSel();
  const int to = MoveGridTab(m_tabs, row, delta);
  if (to == row) return;
  m_changed = true;
  Fill(to);
}

void CTabSetPage::OnDefaults() {
  m_tabs.clear();
  AddDefaultGridTabs(m_tabs, 0);
  m_changed = true;
  Fill(-1);
}

LRESULT CTabSetPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_ADD: OnAdd(); return 0;
      case IDC_REMOVE: OnRemove(); return 0;
      case IDC_UP: OnMove(-1); return 0;
      case IDC_DOWN: OnMove(1); return 0;
      case IDC_DEFAULTS: OnDefaults(); return 0;
      default: break;
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}
