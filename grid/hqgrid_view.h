// CHqgridView, the quote table page ("Grid", 行情报价): one CHqgridUnit below
// two tab bars (the top bar with the plain quotes, the premium tables and
// the server pages; the sub-page bar of a server page) and the text pane of
// the text pages, its window messages, timers, commands and quote answers
// routed to the unit, and the services the rest of the program asks of the
// grid view (current security, rows, list type). UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "grid/hqgrid_unit.h"
#include "units/panels/glhq_unit.h"
#include "platform/gui/window.h"
#include "common/state/view_registry.h"

// The grid sort state in the form the view registry hands out (one record,
// refreshed on every call).
const sort_state* MakeGridSortState(int listType, int sortColumn, int direction);

// The link tab, last on the top bar: the edition's name and web address of
// it (set at start-up from the edition's options); no tab while either is empty.
struct grid_link_tab {
  std::string name;
  std::string url;
};
extern grid_link_tab g_GridLinkTab;
// Opens the link tab's address for the view (owner window, address): the
// shell installs its link opener, which opens web addresses only and tells
// the user when it refuses. 1 when the link was taken. Empty: nothing opens.
extern std::function<int(HWND owner, const std::string& url)> g_GridOpenLink;

class CPrintJob;
class CSwitchEx;
class CCmdUI;
class CRichEditCtrl;
class CXmlPageWnd;

// Where the view puts its parts for a client size; an empty rectangle for a
// hidden part.
struct grid_view_layout {
  RECT topBar{};
  RECT subBar{};
  RECT textPane{};
  RECT grid{};
  RECT panel{};   // the related-securities panel on the right
  RECT xmlPage{};  // the XML page window
};

class CHqgridView : public CWnd, public IOpenView {
public:
  // The grid's automatic page turning, every AutoPageTime seconds.
  static constexpr UINT kAutoPageTimer = 2;
  CHqgridView();
  ~CHqgridView() override;

  // Registers the view, shows the last list (FirstGPType, FirstBlockFlag).
  void OnInitialUpdate();

  bool IsKindOf(const char* shortName) const override;
  HWND GetViewHwnd() const override { return GetSafeHwnd(); }
  // Brought to the front (the view switch): a view other than the last one
  // made asks for its quotes at once unless g_GridRequeryOnActivate is 0.
  void ActivateFrame() override;
  void CloseFrame() override;
  // Activation: both connections' held requests dropped and the grid's
  // quotes asked for now, as timer 1 does; not for the last view made.
  void RequeryOnActivation();
  int GetCurrentStock() override;
  int GetStockList(std::int16_t* out) override;
  const sort_state* GetSortRequest() override;
  void GetListType(int* type, int* sector) const;
  void SetTitleText(const std::string& text);
  // Repaints the view, recolours the top bar from the scheme and sets the
  // grid's paint state to mode.
  void ApplyColors(int paintMode);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CHqgridUnit* Grid() const { return m_grid.get(); }
  // The related-securities panel (380 pixels on the right while shown).
  CGlhqUnit* RelatedPanel() const { return m_glhq.get(); }
  bool RightPanelShown() const { return m_rightPanel; }
  // Prints every page of what the grid shows into the job; the pages printed.
  int PrintPages(CPrintJob* job);
  // 33751 clears the current security's mark, 33758 edits its text mark,
  // 33752..33761 set mark command - 33751; the grid repaints.
  void OnMarkCommand(UINT command);
  // Menu update rules of the view's commands; 1 when handled.
  int OnUpdateCommand(CCmdUI* ui);
  // The top tab bar (行情报价; with premium quotes DDE决策, SUP决策, 多空阵线;
  // one tab per top-level server page: a page of its own opens with 7101 +
  // page, a parent page shows the menu of its pages, kind -200 - page;
  // last the link tab when configured, 7018): rebuilt, shown when it has more
  // than the plain quotes to offer and the edition is not Hong Kong only;
  // the grid then starts below it.
  void BuildTopTabs();
  CSwitchEx* TopBar() const { return m_topBar.get(); }
  CSwitchEx* SubBar() const { return m_subBar.get(); }
  CRichEditCtrl* TextPane() const { return m_textPane.get(); }
  bool TopBarShown() const { return m_topShown; }
  unsigned short RequestId() const { return m_requestId; }
  // 0 the quote table, 1 a server page, 2 an XML page.
  int PageMode() const { return m_pageMode; }
  // The XML page window (shown in page mode 2) and the item it shows (-1 none).
  CXmlPageWnd* XmlPage() const { return m_xmlPage.get(); }
  int XmlItem() const { return m_xmlItem; }
  // Commands 20001 + group and 20101 + item: the page on the bars and in the
  // page window; false when there is no such group or item.
  bool ShowXmlPage(UINT command);
  // The XML page's context menu at the cursor (打开 and the order items).
  void ShowXmlPageMenu();
  // The sector commands of an XML page (32795 to 32798) on the page's current
  // security; the page is no sector, so 32798 does nothing there.
  void OnXmlSectorCommand(UINT command);
  // The quotes of the XML page's rows from the first one shown (at most 80),
  // asked of the quote server; their answer stored and the page repainted.
  void RequestXmlQuotes();
  void OnXmlQuotes();
  // 1 while a text page shows in the text pane.
  int TextPageShown() const { return m_textPage; }
  const std::string& TitleText() const { return m_title; }
  // The parts' places for a client area of width x height in the current state.
  grid_view_layout ComputeLayout(int width, int height) const;

private:
  void Layout();
  // The grid 380 pixels narrower with the panel beside it while it is shown.
  void SplitForPanel(grid_view_layout* l, int w, int h) const;
  // The top bar in the scheme's colours.
  void ColorTopBar();
  // The top tab of what the grid shows now.
  int CurrentTopTab() const;
  // Server page `page` on the bars: its group selected, its top tab (its
  // parent's for a page below a parent) selected, page mode 1, its sub-pages
  // on the sub-page bar with `sub` selected, the title; then the layout.
  // False when the group table has no such page.
  bool ShowServerPageBars(int page, int sub);
  // Loads the text page of the grid's page into the text pane.
  void LoadTextPane();
  // Back to the quote table: page mode 0, the text pane closed.
  void ClosePage();
  // The panel follows the grid's current security (timer 30584).
  void FollowCurrentStock();
  std::unique_ptr<CHqgridUnit> m_grid;
  std::unique_ptr<CGlhqUnit> m_glhq;
  bool m_rightPanel = false;
  int m_panelStock = -1;   // the security the panel was given last
  std::unique_ptr<CSwitchEx> m_topBar;
  std::unique_ptr<CSwitchEx> m_subBar;
  std::unique_ptr<CRichEditCtrl> m_textPane;
  std::unique_ptr<CXmlPageWnd> m_xmlPage;
  int m_xmlItem = -1;
  bool m_topShown = false;
  int m_pageMode = 0;
  int m_textPage = 0;
  int m_subItems = 0;
  int m_barPage = -1;   // the page whose sub-pages the bar holds
  short m_requestCounter = 0;
  unsigned short m_requestId = 0;
  bool m_created = false;
  bool m_registered = false;
  // Brought to the front by a command that gives the grid a list of its own.
  bool m_quietActivation = false;
  std::string m_title;
};
