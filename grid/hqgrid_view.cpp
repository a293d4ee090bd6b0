// The quote table page: the grid unit in a view, its messages and services.
#include "grid/hqgrid_view.h"

#include <algorithm>
#include <QMdiSubWindow>

#include "common/global_objects.h"
#include "common/globals.h"
#include "common/view_switch.h"
#include "controls/my_scroll_bar.h"
#include "controls/switch_ex.h"
#include "common/code_rules.h"
#include "data/block_list.h"
#include "data/kbd_wizard.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "grid/grid_stat_dlg.h"
#include "grid/mark_text_dlg.h"
#include "grid/xml_pages.h"
#include "grid/grid_order_menu.h"
#include "formula/services/formula_hooks.h"
#include "grid/hqgrid_page_menu.h"
#include "net/group_config.h"
#include "common/draw_kit.h"
#include "platform/core/gbk.h"
#include "platform/gui/common_ctrls.h"
#include "platform/core/menu.h"
#include "platform/gui/printing.h"
#include "pages/page_services.h"
#include "net/services/server_state.h"
#include "common/app_msgbox.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "platform/gui/common_dialogs.h"
#include "net/wire/hq_frame.h"
#include "pages/unit.h"
#include "common/state/look_settings.h"
#include "common/state/sort_state.h"

namespace {
// The right panel's last state, for the next grid view.
bool s_lastRightPanel = false;
}  // namespace

// Only the two unit objects are made here; their child windows, the bars and the timers wait for
// WM_CREATE, when this view has a window to own them. The grid is unit 0 and the related panel
// unit 1, the number by which the scroll bar messages are told apart later.
CHqgridView::CHqgridView() {
  unit_create_info info;
  info.owner = this;
  info.unitIndex = 0;
  info.unitType = HQGRID_UNIT;
  m_grid = std::make_unique<CHqgridUnit>(&info);
  m_grid->m_AskAutoPage = 1;
  m_grid->m_PagePrefix = g_TendName;
  unit_create_info related;
  related.owner = this;
  related.unitIndex = 1;
  related.unitType = GLHQ_UNIT;
  m_glhq = std::make_unique<CGlhqUnit>(&related);
  // This hands over the shared width array itself, not a copy of it, so a width the grid writes
  // back to g_ColumnWidths is the one the panel reads.
  g_GlhqColumnWidths = g_ColumnWidths;
  g_GlhqLongHighLine = g_GridLongHighLine;
  m_rightPanel = s_lastRightPanel;
}

namespace {

// The printer page in the grid's logical pixels: the screen's height, the
// width in the printer page's proportion.
SIZE LogicalPage(SIZE printer, int screenHeight) {
  // A printer without a usable size gives an empty page, which DrawPrintedPage takes as nothing to
  // draw. Otherwise the width follows from the height: a sheet of 1754 x 1240 at height 1080 gives
  // 1080 * 1754 / 1240 = 1527 after truncation. The product is taken in 64 bits so that large
  // printer sizes cannot overflow it.
  if (printer.cx <= 0 || printer.cy <= 0) return SIZE{0, 0};
  return SIZE{(LONG)((long long)screenHeight * printer.cx / printer.cy), screenHeight};
}

// Draws one page, counted from 1, in two steps: the grid paints into a white bitmap of the logical
// size, and the bitmap is then stretched over the whole printer page. Both sides have nearly the
// same proportion, so the text is scaled but not distorted. The height must stay equal to the 1080
// that PrintPages and the preview use for counting pages, or the split into pages would differ
// from what is drawn.
void DrawPrintedPage(CHqgridUnit* grid, CDC* dc, SIZE printer, int page) {
  const int screenHeight = 1080;
  const SIZE logical = LogicalPage(printer, screenHeight);
  if (logical.cx <= 0) return;
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bmp;
  bmp.CreateCompatibleBitmap(dc, logical.cx, logical.cy);
  CBitmap* old = mem.SelectObject(&bmp);
  mem.FillSolidRect(0, 0, logical.cx, logical.cy, RGB(255, 255, 255));
  grid->PrintPage(&mem, logical, page);
  dc->StretchBlt(0, 0, printer.cx, printer.cy, &mem, 0, 0, logical.cx, logical.cy, SRCCOPY);
  // The bitmap is declared after the memory DC and so is destroyed before it; it has to be out of
  // the DC by then, because a selected bitmap cannot be deleted.
  mem.SelectObject(old);
}

}  // namespace

// Returns the number of pages printed, or 0 when there is no job or a page could not be started or
// ended. The document stays open either way: the caller started the job and ends it.
int CHqgridView::PrintPages(CPrintJob* job) {
  if (!job) return 0;
  const SIZE printer = job->GetPageSize();
  const grid_print_layout l = m_grid->PreparePrint(LogicalPage(printer, 1080));
  for (int page = 1; page <= l.pages; ++page) {
    CDC* dc = job->StartPage();
    if (!dc) return 0;
    DrawPrintedPage(m_grid.get(), dc, printer, page);
    if (!job->EndPage()) return 0;
  }
  return l.pages;
}

// Sets the mark of the current security. 33751 clears it, and the other commands store their
// distance from 33751, so 33753 stores mark 2. 33758 is the exception: it asks for a text,
// prefilled with the present one, and cancelling leaves both the mark and the picture alone.
void CHqgridView::OnMarkCommand(UINT cmd) {
  const int stock = GetCurrentStock();   // an XML page's row while one shows
  security_record* s = stock >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return;
  if (cmd == 33751) {
    SetStockMark(s, 0);
  } else if (cmd == 33758) {
    CMarkTextDlg dlg(this);
    std::string text;
    if (GetStockMarkText(&text, s, 0)) dlg.m_text = text;
    if (dlg.DoModal() != IDOK) return;
    SetStockMarkText(s, dlg.m_text);
  } else {
    SetStockMark(s, (std::uint8_t)(cmd - 33751));
  }
  m_grid->SetPaintState(2);
}

// Answers one menu or button state query: 1 when the id was handled here, 0 to let the base class
// decide. The first matching range wins, so the XML page's test for 32792 to 32798 has to stand
// before the table's test for the same ids.
int CHqgridView::OnUpdateCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  CHqgridUnit& g = *m_grid;
  if (id >= 33752 && id <= 33761) {
    const int stock = GetCurrentStock();
    const security_record* s = stock >= 0 && g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr;
    ui->Enable(s != nullptr);
    // The item is checked when its distance from 33751 equals the stored mark, the same arithmetic
    // OnMarkCommand stores by: mark 3 checks 33754. An unmarked security checks none, as the ids
    // here start at distance 1.
    ui->SetCheck(s && s->mark == id - 33751 ? 1 : 0);
    return 1;
  }
  if (id == 33751) {
    ui->Enable(GetCurrentStock() >= 0);
    return 1;
  }
  if (id == 559) {   // 所属板块: greyed while no window shows a security's sectors
    ui->Enable(PageServices().showStockBlocks && GetCurrentStock() >= 0 ? TRUE : FALSE);
    return 1;
  }
  if (id >= 33744 && id <= 33748) {
    ui->SetCheck(g_GridStatRows[id - 33744] ? 1 : 0);
    return 1;
  }
  if (id == 115) {
    ui->SetCheck(g.m_AutoPage ? 1 : 0);
    return 1;
  }
  if ((id >= 32100 && id <= 32147) || (id >= 34070 && id <= 34092)) {
    ui->Enable(g.OnUpdateColumnChoice(id) ? TRUE : FALSE);
    return 1;
  }
  if (id >= 31977 && id <= 32002) {
    // List types from 100 up are server pages, so the ranking commands are greyed on them.
    ui->Enable(g.listType < 100);
    ui->SetCheck(g.RankingCheckedCommand() == id ? 1 : 0);
    return 1;
  }
  // The server pages' sub-pages: 12000 + 18 x page + sub-page.
  if (id >= 12000 && id <= 17999) {
    // For example 12041 gives n = 41, which is page 41 / 18 = 2 and sub-page 41 % 18 = 5; the mark
    // is set when the grid shows list type 102 with sector 5.
    const int n = (int)id - 12000;
    ui->SetRadio(g.listType == 100 + n / 18 && g.sectorId == n % 18 ? TRUE : FALSE);
    return 1;
  }
  // The list commands: a radio mark on the one the grid shows.
  struct list_range {
    UINT first, last;
    int sectorBase;   // -1: list types from the first command
  };
  static const list_range kLists[] = {{32845, 32865, -1}, {9123, 9154, 400},   {9201, 9252, 500},
                                      {33779, 33878, 600}, {34401, 34500, 700}, {34600, 34799, 800},
                                      {34879, 35278, 0},   {30001, 30300, 1000}};
  for (const list_range& r : kLists) {
    if (id < r.first || id > r.last) continue;
    // A list is either a type without a sector or a sector without a type, the other one being -1.
    // So 32851 is on for list type 6 with sector -1, and 9205 for sector 500 + 4 = 504 with list
    // type -1.
    const int n = (int)(id - r.first);
    const bool on = r.sectorBase < 0 ? g.sectorId == -1 && g.listType == n
                                     : g.listType == -1 && g.sectorId == r.sectorBase + n;
    ui->SetRadio(on ? TRUE : FALSE);
    return 1;
  }
  if (id >= 32792 && id <= 32798 && m_pageMode == 2) {
    // On an XML page the row commands work on that page's row, so they need the page window and
    // not rows in the table underneath.
    ui->Enable(id != 32793 && id != 32798 && m_xmlPage ? TRUE : FALSE);
    return 1;
  }
  // 32798 needs more than rows: BlockListNumber must name a block list that can be changed, so it
  // stays grey on market lists and other lists without a .blk file.
  if (id >= 32792 && id <= 32798) {
    if (id == 32793) ui->Enable(FALSE);
    else if (id == 32798) ui->Enable(g.BlockListNumber() >= 0 && g.rowCount > 0);
    else ui->Enable(g.rowCount > 0);
    return 1;
  }
  return 0;
}

namespace {
// The quote grid view made last: activating it asks for nothing more.
CHqgridView* g_LastGridView = nullptr;
}  // namespace

CHqgridView::~CHqgridView() {
  // RequeryOnActivation compares addresses, so the pointer must not outlive the view: a later view
  // placed at the same address would be taken for this one.
  if (g_LastGridView == this) g_LastGridView = nullptr;
  // The registry gives up its pointer before the grid is destroyed. A view whose OnInitialUpdate
  // found no registry was never added and is not removed.
  if (m_registered)
    if (IViewRegistry* reg = GetViewRegistry()) reg->RemoveView(this);
  m_grid.reset();
}

// Registers the view and shows its first list, the last one shown as ClampDomain lets it through;
// 6 and -1 are the values type and sector start from. The view becomes the last one made only
// after that list was switched to, so that its first activation does not ask a second time.
void CHqgridView::OnInitialUpdate() {
  if (IViewRegistry* reg = GetViewRegistry()) {
    reg->AddView("行情图", this);
    m_registered = true;
  }
  LoadGridPageKey(g_HomePath + "connect.cfg");
  m_grid->m_PagePrefix = g_TendName;
  int type = 6, sector = -1;
  ClampDomain(&type, &sector, g_GridLastListType, g_GridLastSector);
  m_grid->SwitchList(sector, type, 0, 0, 0);
  g_LastGridView = this;
}

bool CHqgridView::IsKindOf(const char* shortName) const {
  return shortName && std::string(shortName) == "Grid";
}

// The flag has to be set before the frame is activated, because the focus message that reads it
// can arrive while ActivateViewFrame is still running.
void CHqgridView::ActivateFrame() {
  m_quietActivation = g_GridRequeryOnActivate == 0;
  ActivateViewFrame(this);
}

// Brings an older grid view up to date when it comes to the front. It lifts the hold on both
// connections where they exist and then runs the grid's timer 1 by hand, so the request need not
// wait for the next six-second tick. Under an XML page the grid rests and is not asked.
void CHqgridView::RequeryOnActivation() {
  if (this == g_LastGridView) return;
  for (CHqConnection* c : {g_HqConnection, g_DsConnection})
    if (c) c->SetHoldState(0);
  if (m_pageMode != 2) m_grid->ProcessMsg(WM_TIMER, 1, 0);
}

void CHqgridView::CloseFrame() { CloseViewFrame(this); }

// The index into the stock table of the row the user is on, from the XML page while one shows and
// from the grid otherwise. An XML row names its security by market and code, which is looked up
// here; -1 comes back when there is no page, no table or no current row.
int CHqgridView::GetCurrentStock() {
  if (m_pageMode == 2) {
    int market = 0;
    std::string code;
    if (!m_xmlPage || !g_StockTable || !m_xmlPage->GetCurrentSecurity(&market, &code)) return -1;
    return g_StockTable->FindIndex(code.c_str(), market);
  }
  return m_grid->GetCurStock();
}
// The number of rows goes back, but no capacity comes in: the caller must provide room for the
// whole list, not just the visible page.
int CHqgridView::GetStockList(std::int16_t* out) { return out ? m_grid->CopyRows(out) : 0; }

// Only the list type, the column id and the direction are passed on; the paging fields of the
// grid's own state stay behind.
const sort_state* CHqgridView::GetSortRequest() {
  const grid_sort_state* s = m_grid->GetSortRequest();
  return MakeGridSortState(s->listType, s->sortColumn, s->direction);
}

void CHqgridView::GetListType(int* type, int* sector) const { m_grid->GetDomain(type, sector); }

void CHqgridView::SetTitleText(const std::string& text) {
  m_title = text;
  Invalidate(FALSE);
}

grid_link_tab g_GridLinkTab;
std::function<int(HWND owner, const std::string& url)> g_GridOpenLink;

void CHqgridView::ColorTopBar() {
  if (!m_topBar) return;
  const COLORREF bg = g_ColorsExt[0], line = g_ColorsExt[1];
  m_topBar->SetColorsAndFont(bg, bg, RGB(212, 208, 200), RGB(0, 0, 0), RGB(160, 160, 160), RGB(0, 0, 0),
                             RGB(150, 150, 150), line, line, 12, "宋体");
}

void CHqgridView::ApplyColors(int paintMode) {
  Invalidate(FALSE);
  ColorTopBar();
  if (m_topBar) m_topBar->Invalidate(FALSE);
  m_grid->SetPaintState(paintMode);
}

// Finds the index of the top tab for what is shown now. The modes use the fixed places 1 to 3 that
// BuildTopTabs gives the premium tabs; server pages and XML categories use the tabPos recorded
// when their tab was made. A tabPos of -1 means no tab, and the mode's tab, or the first one, is
// kept.
int CHqgridView::CurrentTopTab() const {
  int sel = m_grid->m_DdeMode ? 1 : m_grid->m_SupMode ? 2 : m_grid->m_DkMode ? 3 : 0;
  if (m_pageMode == 1 && m_grid->listType >= 100) {
    const group_record* g = GetGroupItem(m_grid->listType - 100);
    // A sub-page of the group tree has no tab of its own; its parent's is lit.
    if (g && g->parent >= 0) g = GetGroupItem(g->parent);
    if (g && g->tabPos >= 0) sel = g->tabPos;
  }
  if (m_pageMode == 2 && m_xmlItem >= 0 && m_xmlItem < (int)g_XmlNav.items.size()) {
    const int c = FindTendGroupIndex(g_XmlNav.items[(std::size_t)m_xmlItem].group);
    if (c >= 0 && g_XmlNav.categories[(std::size_t)c].tabPos >= 0) sel = g_XmlNav.categories[(std::size_t)c].tabPos;
  }
  return sel;
}

// Fills the bar in a fixed order: the quote table, the premium pages, server pages, XML
// categories, the link. The order matters, as CurrentTopTab expects the first tab at 0 and the
// premium ones at 1 to 3. It also sets m_topShown, which ComputeLayout reads, so a call must be
// followed by Layout.
void CHqgridView::BuildTopTabs() {
  if (!m_topBar) return;
  m_topBar->DeleteAllItems();
  ColorTopBar();
  m_topBar->InsertItem(99, "行情报价", WM_COMMAND, 7090, 0, 0, 0);
  const bool premium = IsLevel2Enabled() != 0;
  if (premium) {
    const char* names[] = {"DDE决策", "SUP决策", "多空阵线"};
    for (int k = 0; k < 3; ++k) {
      m_topBar->InsertItem(99, names[k], WM_COMMAND, 7091 + k, 0, 0, 0);
      m_topBar->SetItemColor(m_topBar->GetItemCount() - 1, RGB(192, 0, 0));
    }
  }
  // One tab per top-level server page (the commands reach 100 pages); the
  // sub-page bar is filled again, the groups may have been read anew.
  m_barPage = -1;
  bool pages = false;
  for (std::size_t i = 0; i < g_Groups.size(); ++i) {
    group_record& g = g_Groups[i];
    // Positions from an earlier filling are wiped first, so a group that gets no tab this time
    // cannot point at somebody else's.
    g.tabPos = -1;
    if (g.parent != -1 || i >= 100) continue;
    // The count before the insertion is the index the new tab will have, since tabs are appended.
    // With the premium tabs there are four already, and the first server page gets 4; without them
    // it gets 1.
    g.tabPos = m_topBar->GetItemCount();
    // A group with children sends no command of its own but opens a menu, whose kind carries the
    // group's index. One without children sends 7101 plus its index, so the limit of 100 groups
    // ends at 7200, the last command WindowProc takes for them.
    if (!g.children.empty())
      m_topBar->InsertItem(99, g.name.c_str(), WM_COMMAND, 0, kServerPageMenuKind - (int)i, 1, 0);
    else
      m_topBar->InsertItem(99, g.name.c_str(), WM_COMMAND, 7101 + (int)i, 0, 0, 0);
    pages = true;
  }
  // One tab per XML category with groups: a single group opens with 20001 +
  // group, several show the category's menu (kind -100 - category).
  for (std::size_t c = 0; c < g_XmlNav.categories.size(); ++c) {
    xml_category& cat = g_XmlNav.categories[c];
    cat.tabPos = -1;
    int groups = 0, first = -1;
    // Counts the category's groups and keeps only the first one's index: groups is still 0 when
    // that one is met.
    for (std::size_t k = 0; k < g_XmlNav.groups.size(); ++k)
      if (FindTendGroupIndex((int)k) == (int)c && groups++ == 0) first = (int)k;
    if (groups == 0) continue;
    cat.tabPos = m_topBar->GetItemCount();
    if (groups == 1)
      m_topBar->InsertItem(99, cat.name.c_str(), WM_COMMAND, (int)kXmlGroupCommand + first, 0, 0, 0);
    else
      m_topBar->InsertItem(99, cat.name.c_str(), WM_COMMAND, 0, kXmlCategoryMenuKind - (int)c, 1, 0);
    m_topBar->SetItemColor(m_topBar->GetItemCount() - 1, RGB(192, 0, 192));
    pages = true;
  }
  // The link tab opens its address and leaves the page as it is; it may be
  // clicked again (repeat), the selection going back to the page's tab.
  const bool link = !g_GridLinkTab.name.empty() && !g_GridLinkTab.url.empty();
  if (link) m_topBar->InsertItem(99, g_GridLinkTab.name.c_str(), WM_COMMAND, 7018, 0, 0, 1);
  m_topBar->SetCurSel(CurrentTopTab());
  m_topShown = !g_KbdOnlyHk && (premium || pages || link);
  m_topBar->ShowWindow(m_topShown ? SW_SHOW : SW_HIDE);
}

// Cuts the right 380 pixels off the grid for the panel: at width 1000 the grid ends at 620 and the
// panel takes 620 to 1000. In a window narrower than the panel the grid shrinks to width 0 and
// never below.
void CHqgridView::SplitForPanel(grid_view_layout* l, int w, int h) const {
  if (!m_rightPanel) return;
  l->grid.right = std::max<LONG>(l->grid.left, w - 380);
  l->panel = RECT{w - 380, l->grid.top, w, std::max<LONG>(l->grid.top, h)};
}

// Computes where everything goes for a client size without touching a window. The page mode
// chooses: 0 is the table, 1 a server page, 2 an XML page. Rectangles without an area mean that
// the part is hidden. For example, a server page at 1000 x 700 with tabs, two sub-pages and the
// panel has the grid at 0, 45 to 620, 700.
grid_view_layout CHqgridView::ComputeLayout(int w, int h) const {
  grid_view_layout l;
  if (m_pageMode == 2) {   // an XML page: its window instead of the units
    if (m_topShown) {
      l.topBar = RECT{0, 0, w, 18};
      if (m_subItems >= 2) l.subBar = RECT{280, 18, w, 45};
    }
    l.xmlPage = RECT{0, m_topShown ? 45 : 0, w, std::max(m_topShown ? 45 : 0, h)};
    return l;
  }
  if (!m_topShown) {
    if (!m_textPage) {
      l.grid = RECT{0, 0, w, h};
      SplitForPanel(&l, w, h);
    }
    return l;
  }
  l.topBar = RECT{0, 0, w, 18};
  // A single sub-page needs no bar. The bar starts at 280 because WM_PAINT draws the page title to
  // the left of it in the same band.
  if (m_pageMode >= 1 && m_subItems >= 2) l.subBar = RECT{280, 18, w, 45};
  if (m_textPage) {
    l.textPane = RECT{0, 45, w, h};
    return l;
  }
  // In table mode the grid starts at 19, leaving row 18 for the line under the tabs; a server page
  // has a title band from 18 to 45 instead.
  const int top = m_pageMode == 0 ? 19 : 45;
  l.grid = RECT{0, top, w, std::max(top, h)};
  SplitForPanel(&l, w, h);
  return l;
}

namespace {
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

// Applies ComputeLayout to the real windows. Each child is moved only when it has an area and is
// shown or hidden accordingly, so a hidden one keeps its last size. The units are not windows:
// they learn their place from a WM_SIZE whose wParam carries left and top and whose lParam carries
// width and height.
void CHqgridView::Layout() {
  RECT r;
  GetClientRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const grid_view_layout l = ComputeLayout(w, h);
  if (m_topBar) {
    if (!Empty(l.topBar)) m_topBar->SetWindowPos(nullptr, 0, 0, w, 18, 0);
    m_topBar->ShowWindow(Empty(l.topBar) ? SW_HIDE : SW_SHOW);
  }
  if (m_subBar) {
    if (!Empty(l.subBar))
      m_subBar->SetWindowPos(nullptr, l.subBar.left, l.subBar.top, l.subBar.right - l.subBar.left,
                             l.subBar.bottom - l.subBar.top, 0);
    m_subBar->ShowWindow(Empty(l.subBar) ? SW_HIDE : SW_SHOW);
  }
  if (m_textPane) {
    if (!Empty(l.textPane))
      m_textPane->MoveWindow(l.textPane.left, l.textPane.top, l.textPane.right - l.textPane.left,
                             l.textPane.bottom - l.textPane.top);
    m_textPane->ShowWindow(Empty(l.textPane) ? SW_HIDE : SW_SHOW);
  }
  if (m_xmlPage) {
    if (!Empty(l.xmlPage))
      m_xmlPage->MoveWindow(l.xmlPage.left, l.xmlPage.top, l.xmlPage.right - l.xmlPage.left,
                            l.xmlPage.bottom - l.xmlPage.top);
    m_xmlPage->ShowWindow(Empty(l.xmlPage) ? SW_HIDE : SW_SHOW);
  }
  if (!Empty(l.grid))
    m_grid->ProcessMsg(WM_SIZE, MAKEWPARAM(0, (unsigned)l.grid.top),
                       MAKELPARAM((unsigned)(l.grid.right - l.grid.left), (unsigned)(l.grid.bottom - l.grid.top)));
  // A hidden panel gets no size, which also hides its scroll bar.
  if (m_glhq) {
    if (!Empty(l.panel))
      m_glhq->ProcessMsg(WM_SIZE, MAKEWPARAM((unsigned)l.panel.left, (unsigned)l.panel.top),
                         MAKELPARAM((unsigned)(l.panel.right - l.panel.left), (unsigned)(l.panel.bottom - l.panel.top)));
    else
      m_glhq->ProcessMsg(WM_SIZE, 0, 0);
  }
  Invalidate(FALSE);
}

// Prepares the view for a server page: top tab, sub-page bar, title and layout. It does not load
// the grid's list; the callers send that message themselves. It returns false, with nothing
// changed, for a page outside 0 to 99 or not in the group table. A negative sub means the sub-page
// the group remembers.
bool CHqgridView::ShowServerPageBars(int page, int sub) {
  group_record* g = page >= 0 && page < 100 ? GetGroupItem(page) : nullptr;
  if (!g) return false;
  SelectGroup(page);
  const group_record* top = g->parent >= 0 ? GetGroupItem(g->parent) : g;
  if (m_topBar && top && top->tabPos >= 0) m_topBar->SetCurSel(top->tabPos);
  m_pageMode = 1;
  m_textPage = g->type == 1 ? 1 : 0;
  // Each page owns 18 command numbers, so names beyond the eighteenth cannot be given a button.
  const int items = std::min((int)g->itemNames.size(), 18);
  // The bar is filled again only when the page changes, not on each change of sub-page. Code that
  // rereads the groups sets m_barPage to -1 to force it.
  if (m_subBar && m_barPage != page) {
    m_subBar->DeleteAllItems();
    const COLORREF bg = g_ColorsExt[0], line = g_ColorsExt[1];
    m_subBar->SetColorsAndFont(bg, line, bg, line, line, g_ColorsExt[3], g_ColorsExt[4], g_ColorsExt[4], line, 13,
                               "宋体");
    for (int k = 0; k < items; ++k) {
      // The titles serve as tips and may be fewer than the names; a missing one is replaced by the
      // name itself.
      const std::string& tip = k < (int)g->itemTitles.size() ? g->itemTitles[(std::size_t)k] : g->itemNames[(std::size_t)k];
      // Page 2, item 5 sends 7201 + 36 + 5 = 7242. The highest possible, page 99 with item 17,
      // sends 9000, the end of the range handled in WM_COMMAND.
      m_subBar->InsertItemWithTip(99, g->itemNames[(std::size_t)k].c_str(), tip.c_str(), WM_COMMAND,
                                  7201 + 18 * page + k, 0, 0, 0);
      m_subBar->SetItemColor(k, g_ColorsExt[3]);
    }
    m_barPage = page;
  }
  m_subItems = items;
  if (sub < 0) sub = g->curItem;
  if (sub < 0 || sub >= items) sub = 0;
  if (m_subBar && items > 0) m_subBar->SetCurSel(sub);
  // After the clamping above, sub can only reach items when the page has no items at all; the
  // group's own name is then the title.
  m_title = sub < items ? g->itemNames[(std::size_t)sub] : g->name;
  Layout();
  return true;
}

// Loads the text of the server page the grid is on, so the grid must have taken its list type
// first. Without a page group or a positive page number the text stays empty, which clears what
// the pane showed before.
void CHqgridView::LoadTextPane() {
  if (!m_textPane) return;
  std::string text;
  grid_page_group g;
  if (m_grid->listType >= 100 && m_grid->GetPageGroup(m_grid->listType - 100, &g) && g.number > 0)
    m_grid->LoadTextPage(m_grid->PageFileName(g.number, ".tat"), 0, &text);
  const COLORREF fg = g_TextViewColor, bk = g_TextViewBkColor;
  // Equal colours would make the text invisible, so the pane then keeps the colours it has.
  if (fg != bk) {
    m_textPane->SetBackgroundColor(bk);
    m_textPane->SetDefaultColor(fg);
  }
  m_textPane->SetText(GbkToUtf8(text));
}

// Runs on the 100 ms timer and compares the grid's row with the one the panel has, so that every
// way of moving the row is noticed. Nothing is sent while the row is unchanged, the panel is off,
// a text page shows or another view is active. The panel gets the stock before the request, which
// is made for that stock.
void CHqgridView::FollowCurrentStock() {
  if (!m_rightPanel || m_textPage) return;
  if (IViewRegistry* reg = GetViewRegistry())
    if (IOpenView* active = reg->GetActiveView(); active && active != this) return;
  const int stock = m_grid->GetCurStock();
  if (stock == m_panelStock) return;
  m_panelStock = stock;
  m_glhq->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::intptr_t)stock, 0);
  m_glhq->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
}

// Returns the view to table mode by resetting the page's state. It neither clears the title nor
// places the windows again: each caller does the one before and the other after it.
void CHqgridView::ClosePage() {
  m_pageMode = 0;
  m_textPage = 0;
  m_subItems = 0;
  if (m_textPane) m_textPane->SetText("");
  if (m_xmlItem >= 0) KillTimer(11);
  m_xmlItem = -1;
  if (m_xmlPage) {
    m_xmlPage->Close();
    m_xmlPage->ShowWindow(SW_HIDE);
  }
}

// Routes the view's messages by page mode: the grid and the panel are not windows, so their input,
// paint and timers come through here. A case that returns has finished the message; one that
// breaks also wants the base class to see it.
LRESULT CHqgridView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT res = CWnd::WindowProc(message, wParam, lParam);
      RECT r;
      GetClientRect(&r);
      m_grid->Create(this, 0, 0, r.right, r.bottom, 0, 0);
      m_glhq->CreateChildWindows(this, 1);
      m_topBar = std::make_unique<CSwitchEx>(GetSafeHwnd(), this);
      m_topBar->SetStyle(4);
      m_topBar->Create(WS_CHILD, RECT{0, 0, r.right, 18}, this, 211);
      InstallSectorMenus();
      m_topBar->SetCallback(&GridTabMenuCallback);
      m_subBar = std::make_unique<CSwitchEx>(GetSafeHwnd(), this);
      m_subBar->SetStyle(2);
      m_subBar->Create(WS_CHILD, RECT{280, 18, std::max<LONG>(281, r.right), 45}, this, 217);
      m_subBar->ShowWindow(SW_HIDE);
      m_textPane = std::make_unique<CRichEditCtrl>();
      m_textPane->Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE,
                         RECT{0, 45, std::max<LONG>(1, r.right), std::max<LONG>(46, r.bottom)}, this, 210);
      m_textPane->ShowWindow(SW_HIDE);
      m_xmlPage = std::make_unique<CXmlPageWnd>();
      m_xmlPage->Create("", WS_CHILD, RECT{0, 45, std::max<LONG>(1, r.right), std::max<LONG>(46, r.bottom)}, this, 218);
      m_xmlPage->SetNotify(this, 6745);
      m_xmlPage->ShowWindow(SW_HIDE);
      BuildTopTabs();
      // WM_SIZE and the panel switch call Layout only once this is set, when the bars, the text
      // pane and the XML page they would move exist.
      m_created = true;
      Layout();
      // Timer 30584 is used by the view alone; the others go on to the units. Under an XML page
      // timer 3 asks for that page's quotes instead.
      SetTimer(1, 6000);
      SetTimer(kAutoPageTimer, (UINT)g_AutoPageTime * 1000);
      SetTimer(3, 3000);
      SetTimer(kGlhqTimer, 12000);
      SetTimer(30584, 100);
      return res;
    }
    case WM_SIZE:
      CWnd::WindowProc(message, wParam, lParam);
      if (m_created) Layout();
      return 0;
    // Claiming the background as erased keeps the window from being cleared before each paint,
    // which would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      CPaintDC dc(this);
      // The units get WM_PAINT without a DC in its parameters. The scope is built on this one and
      // must stay alive until both have painted.
      CUnitPaintScope scope(&dc);
      RECT r;
      GetClientRect(&r);
      if (r.bottom - r.top < 40 + kGridBottomStrip) dc.FillSolidRect(&r, g_ColorsExt[0]);
      if (m_topShown && m_pageMode == 0) {   // the line under the top bar
        CPen pen(PS_SOLID, 1, g_ColorsExt[1]);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, 18);
        dc.LineTo(r.right, 18);
        dc.SelectObject(old);
      } else if (m_topShown) {   // the title band of a server page
        CBrush* band = g_DrawKit.GetBrush(10);
        dc.FillSolidRect(0, 18, r.right, 45, band && !band->IsNull() ? band->GetColor() : g_ColorsExt[0]);
        CPen pen(PS_SOLID, 1, g_ColorsExt[1]);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(0, 18);
        dc.LineTo(r.right - 1, 18);
        dc.LineTo(r.right - 1, 44);
        dc.LineTo(0, 44);
        dc.LineTo(0, 18);
        dc.SelectObject(old);
        CFont* oldFont = g_DrawKit.SelectFont(&dc, 5);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(g_ColorsExt[3]);
        RECT title{0, 19, 280, 45};
        dc.DrawText(m_title, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        g_DrawKit.RestoreFont(&dc, oldFont);
      }
      // On text and XML pages a child window fills the space, so the units do not draw beneath it.
      if (!m_textPage && m_pageMode != 2) {
        m_grid->ProcessMsg(WM_PAINT, 1, 0);
        if (m_rightPanel) m_glhq->ProcessMsg(WM_PAINT, 1, 1);
      }
      return 0;
    }
    case WM_KEYDOWN:
      // Leaving a page by Escape takes the same path as a click on the first tab, so tabs, title
      // and grid are reset in one place.
      if (wParam == VK_ESCAPE && (m_grid->listType >= 100 || m_pageMode == 2)) {
        WindowProc(WM_COMMAND, 7090, 0);
        return 0;
      }
      // Keys the XML page does not use are dropped here, since passing them on would move the row
      // of the table hidden under it.
      if (m_pageMode == 2) {   // the moving keys are the XML page's
        if (m_xmlPage && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT ||
                          wParam == VK_HOME || wParam == VK_END || wParam == VK_RETURN))
          m_xmlPage->SendMessage(message, wParam, lParam);
        // Ctrl+Z / Ctrl+Shift+Z as in the table, on the page's row.
        else if (wParam == 'Z' && GetKeyState(VK_CONTROL) < 0)
          OnXmlSectorCommand(GetKeyState(VK_SHIFT) < 0 ? 32797 : 32795);
        return 0;
      }
      m_grid->ProcessMsg(message, wParam, lParam);
      return 0;
    case WM_KEYUP:
      // This runs once per release, however often a held key has repeated its WM_KEYDOWN.
      if (m_pageMode != 2) m_grid->OnKeyDownPaged((UINT)wParam, 0, 0);
      return 0;
    case WM_CHAR: m_grid->ProcessMsg(message, wParam, lParam); return 0;
    case WM_MOUSEWHEEL: {
      // The high word is signed: a turn towards the user arrives as 0xFF88 and must become -120,
      // not 65416.
      const short delta = (short)HIWORD((std::uintptr_t)wParam);
      if (m_pageMode == 2) {
        if (m_xmlPage) m_xmlPage->SendMessage(WM_KEYDOWN, delta < 0 ? VK_NEXT : VK_PRIOR, 0);
        return 0;
      }
      // A turn of the wheel is a page key pressed and released on the grid
      // (the release asks for the rows of a paged grid's new page).
      const UINT key = delta < 0 ? VK_NEXT : VK_PRIOR;
      m_grid->ProcessMsg(WM_KEYDOWN, key, 0);
      m_grid->OnKeyDownPaged(key, 0, 0);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONUP: case WM_LBUTTONUP: case WM_MOUSEMOVE: {
      // A press takes the keyboard. A release or a move does not: the release
      // of a double click comes after the row's page opened, and taking the
      // focus back then would bring the grid to the front again.
      if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONUP) SetFocus();
      // Presses and double clicks beside the grid go to the related panel.
      const POINT p{(short)LOWORD((std::uintptr_t)lParam), (short)HIWORD((std::uintptr_t)lParam)};
      const RECT& panel = m_glhq->rect;
      // Being in the grid means only being outside the panel's rectangle; right and bottom edges
      // do not belong to the panel.
      const bool inGrid = !(p.x >= panel.left && p.x < panel.right && p.y >= panel.top && p.y < panel.bottom);
      if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && !inGrid && m_rightPanel && !m_textPage) {
        m_glhq->ProcessMsg(message, wParam, lParam);
        return 0;
      }
      if (message == WM_MOUSEMOVE || inGrid || !m_rightPanel) m_grid->ProcessMsg(message, wParam, lParam);
      return 0;
    }
    case WM_TIMER:
      if (wParam == 30584) {
        FollowCurrentStock();
        return 0;
      }
      if (m_pageMode == 2) {   // the units rest under an XML page, which repaints with the quotes
        if (wParam == 3) RequestXmlQuotes();   // the rows' quotes every three seconds
        if (wParam == 11 && m_xmlPage) m_xmlPage->Refresh();
        return 0;
      }
      m_grid->ProcessMsg(WM_TIMER, wParam, lParam);
      if (m_rightPanel) m_glhq->ProcessMsg(WM_TIMER, wParam, lParam);
      return 0;
    case WM_UPDATE_COMMAND_UI:
      if (lParam && OnUpdateCommand(reinterpret_cast<CCmdUI*>(lParam))) return 1;
      break;
    // Commands are tested from special to general, and what nothing here claims goes to the grid
    // at the end. The tests for an XML page must come before that, or its row commands would act
    // on the hidden table.
    case WM_COMMAND: {
      const UINT cmd = LOWORD(wParam);
      if (cmd == 7018) {   // the link tab
        if (m_topBar) m_topBar->SetCurSel(CurrentTopTab());
        if (!g_GridLinkTab.url.empty() && g_GridOpenLink) g_GridOpenLink(GetSafeHwnd(), g_GridLinkTab.url);
        return 0;
      }
      if (cmd >= 7090 && cmd <= 7093) {
        SelectGroup(-1);
        m_title.clear();
        // The page is closed before the grid changes its list, and Layout comes last because it
        // reads the page mode that ClosePage has reset.
        ClosePage();
        m_grid->ProcessMsg(WM_COMMAND, wParam, lParam);
        Layout();
        return 0;
      }
      if (cmd >= kXmlGroupCommand && cmd < kXmlItemCommand + kXmlMaxItems) {
        ShowXmlPage(cmd);
        return 0;
      }
      if (cmd == 32792 && m_pageMode == 2) {   // the XML page's current security
        int market = 0;
        std::string code;
        if (m_xmlPage && m_xmlPage->GetCurrentSecurity(&market, &code)) OpenSecurity(code.c_str(), (std::int16_t)market, 0);
        return 0;
      }
      if (cmd >= 32793 && cmd <= 32798 && m_pageMode == 2) {   // the page's row, not the table's under it
        OnXmlSectorCommand(cmd);
        return 0;
      }
      if (cmd >= 7101 && cmd <= 7200) {
        // Pages beyond the group table are ignored.
        if (!ShowServerPageBars((int)cmd - 7101, -1)) return 0;
        // The bars are already set at this point. The grid has to take the page before
        // LoadTextPane runs, which finds its file by the grid's list type.
        m_grid->ProcessMsg(WM_COMMAND, wParam, lParam);
        if (m_textPage) LoadTextPane();
        Layout();
        return 0;
      }
      if ((cmd >= 9300 && cmd <= 9364) || (cmd >= 30001 && cmd <= 30300)) {
        // The extended markets' lists and the Hong Kong sectors come from the
        // extended-market server: it is connected first (or the user told).
        int reset = 0;
        if (!CheckQuoteConnection(&reset, GetSafeHwnd())) return 0;
        if (reset) m_grid->ProcessMsg(2132, 0, 0);   // a connection opened just now: the lists afresh
        m_grid->ProcessMsg(WM_COMMAND, wParam, lParam);
        return 0;
      }
      if ((cmd >= 7201 && cmd <= 9000) || (cmd >= 12000 && cmd <= 17999)) {
        // Here the order is the reverse of the page commands above: the grid decides which page
        // and sub-page it ends on, and the bars are set from its answer.
        m_grid->ProcessMsg(WM_COMMAND, wParam, lParam);
        // The bars follow the page the grid shows now.
        if (m_grid->listType >= 100) {
          ShowServerPageBars(m_grid->listType - 100, m_grid->sectorId);
          if (m_textPage) LoadTextPane();
          Layout();
        }
        return 0;
      }
    }
      // The block with cmd has closed, but control is still inside WM_COMMAND, hence the repeated
      // LOWORD(wParam) from here on.
      if (LOWORD(wParam) == 6001 || LOWORD(wParam) == 6002) {   // 向前翻页, 向后翻页
        const UINT key = LOWORD(wParam) == 6001 ? VK_PRIOR : VK_NEXT;
        m_grid->ProcessMsg(WM_KEYDOWN, key, 0);
        if (g_Online) m_grid->OnKeyDownPaged(key, 0, 0);
        return 0;
      }
      if (LOWORD(wParam) >= 33751 && LOWORD(wParam) <= 33761) {
        OnMarkCommand(LOWORD(wParam));
        return 0;
      }
      if (LOWORD(wParam) == 33749) {
        CGridStatDlg dlg(this);
        dlg.m_weighting = g_GridStatWeighting;
        if (dlg.DoModal() == IDOK && dlg.m_weighting != g_GridStatWeighting) {
          g_GridStatWeighting = dlg.m_weighting;
          m_grid->SetPaintState(2);
        }
        return 0;
      }
      if (LOWORD(wParam) >= 33744 && LOWORD(wParam) <= 33748) {
        const int k = LOWORD(wParam) - 33744;
        g_GridStatRows[k] = !g_GridStatRows[k];
        // Quotes are refreshed only when a statistics row is switched on, not off.
        if (g_GridStatRows[k] && PageServices().refreshAllQuotesIfStale) PageServices().refreshAllQuotesIfStale(120);
        m_grid->SetPaintState(2);
        return 0;
      }
      if (LOWORD(wParam) == 57607 || LOWORD(wParam) == 57608) {
        CPrintJob job;
        // The dialog proposes landscape sheets: the grid is wide.
        if (job.StartWithDialog(this, "行情报价", 150, true)) {
          PrintPages(&job);
          job.EndDoc();
        }
        return 0;
      }
      if (LOWORD(wParam) == 57609) {
        // The page count comes from a 1754 x 1240 sheet, 1527 x 1080 in logical pixels. The
        // preview passes page indexes from 0 while PrintPage counts from 1, which is why 1 is
        // added in the callback.
        const grid_print_layout l = m_grid->PreparePrint(LogicalPage(SIZE{1754, 1240}, 1080));
        CHqgridUnit* grid = m_grid.get();
        PrintPreview(this, "行情报价", l.pages,
                     [grid](CDC* dc, int page, SIZE size) { DrawPrintedPage(grid, dc, size, page + 1); }, true);
        return 0;
      }
      if (LOWORD(wParam) == 33233 && PageServices().runExportDialog) {
        // The export dialog: text, spreadsheet text or a picture.
        int kind = 0;
        std::string path;
        std::string title;
        m_grid->GetTitle(&title);
        if (title.empty()) title = "行情报价";
        if (PageServices().runExportDialog(title, &kind, &path) != IDOK || path.empty()) return 0;
        // Kind 2 is the picture, 1 the spreadsheet text, anything else plain text. The question
        // about opening the file is asked here only for the picture, because Export asks it
        // itself.
        if (kind == 2) {
          if (m_grid->ExportPicture(path) &&
              AppMessageBox(GetSafeHwnd(), "导出成功,是否打开此文件?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
            ShellOpen(path);
        } else {
          m_grid->Export(path, kind == 1 ? 1 : 0);
        }
        return 0;
      }
      // Reached only when no export dialog is installed: a plain file dialog then offers the text
      // form alone.
      if (LOWORD(wParam) == 33233) {
        CFileDialog dlg(FALSE, "txt", "行情报价.txt", OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||", this);
        if (dlg.DoModal() == IDOK) m_grid->Export(dlg.GetPathName());
        return 0;
      }
      m_grid->ProcessMsg(WM_COMMAND, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      // The grid is where Esc comes back to from the pages opened from it.
      if (IViewRegistry* reg = GetViewRegistry()) {
        reg->SetActive(1, this);
        reg->SetReturnView(this);
      }
      // The flag silences one activation only. WM_KILLFOCUS clears it as well, so a focus that
      // arrives later by another way is not kept quiet by mistake.
      if (!m_quietActivation) RequeryOnActivation();
      m_quietActivation = false;
      // The quote page's own buttons in the tool bar (a chart page leaves its own there).
      PageToolbarSet(0);
      PageSetCurrentFunctionName("行情报价");
      // Lists changed while another page was in front: the grid reloads its own.
      PostMessage(UM_REFRESH_BLOCK_LISTS, 0, 0);
      break;
    case WM_KILLFOCUS:
      m_quietActivation = false;
      break;
    case UM_SET_REQUEST_ID:
      // Each request gets a fresh id. It is put in the globals the sending code reads and also
      // kept in the view, which passes it to OnHqAnswer with every answer. The tag is 10 for the
      // quote connection and 11 for the extended one.
      m_requestId = MakeRequestId(&m_requestCounter, 1);
      g_ReqId = m_requestId;
      g_ReqTag = (unsigned short)(10 + (int)(std::intptr_t)wParam);
      return 0;
    case UM_HQ_ANSWER:
      if (m_pageMode == 2) {   // the XML page's quotes; the grid rests under the page
        if (wParam != 1) OnXmlQuotes();
        return 0;
      }
      m_grid->OnHqAnswer(m_requestId, wParam == 1 ? 1 : 0);
      return 0;
    case 2132:
      BuildTopTabs();
      Layout();
      return m_grid->ProcessMsg(message, wParam, lParam);
    case 9001:
      // -3 asks for the server page described in the shared open request. Any other value opens a
      // normal list, so the first tab is chosen and an open page closed. In both cases the grid
      // then handles the message itself, and text and layout follow because they depend on its new
      // list.
      if ((int)(std::intptr_t)wParam == -3) {
        // The server page of the shared open request, at its sub-page.
        const grid_open_request& q = g_GridOpenRequest;
        if (group_record* g = GetGroupItem(q.page)) {
          // The sub-page is stored in the group too, so that opening the page later without naming
          // one returns to it.
          if (q.subPage >= 0 && q.subPage < 18) g->curItem = q.subPage;
          m_barPage = -1;
          ShowServerPageBars(q.page, q.subPage);
        }
      } else {
        if (m_topBar) m_topBar->SetCurSel(0);
        m_title.clear();
        ClosePage();
      }
      {
        const LRESULT res = m_grid->ProcessMsg(message, wParam, lParam);
        if (m_textPage) LoadTextPane();
        Layout();
        return res;
      }
    case UM_HSCROLLBAR: case UM_VSCROLLBAR:
      // lParam carries the unit's number: 1 is the related panel, anything else the grid.
      if (lParam == 1) return m_glhq->ProcessMsg(message, wParam, lParam);
      return m_grid->ProcessMsg(message, wParam, lParam);
    case UM_GLHQ_QUOTES_DONE:
      return m_glhq->ProcessMsg(message, wParam, lParam);
    case UM_GRID_RIGHT_PANEL: {
      const bool on = wParam == 1;
      s_lastRightPanel = on;
      if (on != m_rightPanel) {
        m_rightPanel = on;
        // Forgetting the stock makes the next 100 ms tick send the current one to a panel that has
        // just been opened.
        m_panelStock = -1;
        if (m_created) Layout();
      }
      return 0;
    }
    case 2139: case 2228: case UM_VIEW_COMMAND:
    case UM_GRID_BATCH_DONE: case UM_GRID_BATCH_SORT: case 4078: case 4079:
      return m_grid->ProcessMsg(message, wParam, lParam);
    case 2260:
      // lParam is a list type and is shown without a sector. A wParam from 201 to 226 is passed on
      // as a view command; otherwise the list starts unsorted.
      m_grid->SetListType(-1, (int)lParam);
      if ((int)wParam >= 201 && (int)wParam <= 226) m_grid->ProcessMsg(UM_VIEW_COMMAND, wParam, 0);
      else m_grid->ResetView(0, 0, 0);
      return 0;
    case UM_REFRESH_BLOCK_LISTS:
      // A sector's or the favourites' members changed: an unsorted such list reads them again.
      if (g_BlockListsChanged) {
        g_BlockListsChanged = 0;
        m_grid->ProcessMsg(UM_REFRESH_BLOCK_LISTS, 0, 0);
      }
      return 0;
    case 6745:   // the XML page's context menu
      if (wParam == 1 && m_pageMode == 2) ShowXmlPageMenu();
      return 0;
    case 4080:
      if (wParam == 1 && m_pageMode == 2 && m_xmlPage) m_xmlPage->Refresh();
      return 0;
    case UM_GRID_MODE_CHANGED:   // a list other than a server page: its top tab, the page closed
      if (m_grid->listType >= 100) return 0;   // a server page came after the notice was posted
      m_title.clear();
      // Without the premium tabs the bar may be shorter than the mode's number, and the selection
      // then stays as it is.
      if (m_topBar && (int)wParam < m_topBar->GetItemCount()) m_topBar->SetCurSel((int)wParam);
      if (m_pageMode || m_textPage) {
        ClosePage();
        Layout();
      }
      return 0;
    case 6041:
      // The grid is moved to its sector's new number, or off a deleted one, before the tab bar is
      // built again.
      m_grid->RebindUserSector();
      m_grid->BuildTabBar(0);
      Layout();
      return 0;
    case UM_GRID_TITLE_CHANGED: {
      // The list's name names the document; its frame reads "行情图-" + name.
      std::string title;
      m_grid->GetTitle(&title);
      if (m_registered && !title.empty())
        if (IViewRegistry* reg = GetViewRegistry()) reg->SetViewName(title.c_str(), this);
      for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
          sub->setWindowTitle(QString::fromStdString("行情图-" + title));
          break;
        }
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
