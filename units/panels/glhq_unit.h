// CGlhqUnit, the related-securities panel (GLHQ_UNIT): a compact quote table
// of the securities related to the page's security, one list per relation on
// a tab bar under it (the related instruments or a sector index's
// constituents, then every region, industry, system sector, local index and
// user sector that holds the security), sorted by any quote column, scrolled
// with its own scroll bar, its quotes fetched in the background by the batch
// requester. Its two child windows are children of the host view. UI thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/stock_sectors.h"
#include "pages/unit.h"

class CMyScrollBar;
class CSwitchEx;

// Posted by the batch requester to the host when the panel's quotes are in
// (wParam the unit index); the panel selects its tab on UM_GLHQ_SELECT_TAB.
inline constexpr UINT UM_GLHQ_QUOTES_DONE = 4081;
inline constexpr UINT UM_GLHQ_SELECT_TAB = 5444;
// The panel's periodic quote refresh (the host's 12-second timer).
inline constexpr UINT kGlhqTimer = 30583;
// Sort keys of securities without a value.
inline constexpr float kGlhqNoValue = 7654321.0f;

// The 142 column widths (characters) shared with the quote grid; the host
// that has them points here at start-up. Null: the panel's own defaults.
extern const float* g_GlhqColumnWidths;
// user.ini LongHighLine: the selected row is marked by a line instead of a bar.
extern int g_GlhqLongHighLine;

class CGlhqUnit : public CUnit {
public:
  explicit CGlhqUnit(const unit_create_info* info);
  ~CGlhqUnit() override;

  // Style 0 with the tab bar (the pages), 1 without (the quote grid's side
  // panel). Creates the scroll bar (id 190) and the tab bar (id 189) as
  // children of owner; 0 when either cannot be made.
  int CreateChildWindows(CWnd* owner, int style);
  LRESULT ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The relations of the security on the tabs, the current tab's list taken.
  void BuildTabs();
  // The current tab's list into out (6,000 entries); its count.
  int LoadTabList(std::int16_t* out);
  // Takes a list (null: back to the source order); chooses the column set.
  void SetList(const std::int16_t* src, int n);
  // Queues the list's quotes with the batch requester.
  void RequestQuotes();
  // force 0 and online: nothing; otherwise the tabs, the list and the quotes.
  void RequestData(int force);
  void Sort();
  float GetSortKey(int columnId, int stock) const;
  void SetTopRow(int r);
  int GetColumnWidth(int id) const;
  int GetColumnX(int index) const;
  // The cell text and colour of a column for a security (empty: blank cell).
  std::string CellText(int id, int stock, COLORREF* colour) const;

  // State (the panel's fields).
  int charWidth = 8, charHeight = 12;
  int headerHeight = 15, rowHeight = 18, numberWidth = 32;
  RECT gridRect{};
  int tabHeight = 17;
  int listCount = 0;
  int columnCount = 18;
  const int* columns = nullptr;
  int topRow = 0;
  int visibleRows = 0;
  int lastVisibleRow = -1;
  int selectedRow = 0;
  int firstColumn = 0;
  int visibleColumns = 0;
  int lastVisibleColumn = 0;
  int sortColumn = 1;   // index into the column set; 0 unsorted
  int descending = 1;
  std::vector<std::int16_t> shown, source;
  std::vector<stock_block_item> tabs;
  int tabCount = 0;
  int currentTab = 3;
  RECT iconRect{};
  int quoteJobs = 0;   // jobs queued (for tests)

  CMyScrollBar* ScrollBar() const { return m_scroll.get(); }
  CSwitchEx* TabBar() const { return m_tabs.get(); }

private:
  void LayoutChildren();
  void ComputeMetrics(CDC* dc);
  void UpdateVisibleRange();
  void Redraw();
  void Paint();
  void Draw(CDC* dc);
  void DrawHeader(CDC* dc);
  void DrawRows(CDC* dc);
  void DrawSelection(CDC* dc);
  void SelectRowAt(int x, int y);
  void OnHeaderClick(int x, int y);
  void OnLButtonDown(int x, int y);
  void OnScroll(int pos);
  std::unique_ptr<CMyScrollBar> m_scroll;
  std::unique_ptr<CSwitchEx> m_tabs;
};

CUnit* CreateGlhqUnit(const unit_create_info* info);
