// The quote grid view's XML pages: commands 20001 + group and 20101 + item.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/globals.h"
#include "common/state/main_window.h"
#include "grid/grid_order_menu.h"
#include "platform/core/menu.h"
#include "platform/gui/cursor.h"
#include "common/state/look_settings.h"
#include "common/text_util.h"
#include "controls/switch_ex.h"
#include "grid/hqgrid_view.h"
#include "grid/xml_pages.h"
#include "common/state/shell_state.h"
#include "net/hq_connection.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/quote_decoders.h"
#include "pages/page_services.h"
#include "platform/gui/common_ctrls.h"

// The command is first resolved to a group and an item, and each false return comes before any
// member changes, so a refused command leaves the view as it was. A group with no pages still
// counts as handled: the view goes to page mode 2 with an empty sub-page bar and item -1.
bool CHqgridView::ShowXmlPage(UINT cmd) {
  const xml_navigation& nav = g_XmlNav;
  int group = -1, item = -1;
  if (cmd >= kXmlGroupCommand && cmd < kXmlItemCommand) {
    group = (int)(cmd - kXmlGroupCommand);
    if (group >= (int)nav.groups.size()) return false;
    const std::vector<int> items = GetGroupItems(group);
    // The group reopens on the page it showed last if that page is still in it, otherwise on its
    // first. With items {4, 5, 7}, a remembered 5 gives 5, a remembered 9 gives 4, and an empty
    // group gives -1.
    const int remembered = g_XmlNav.groups[(std::size_t)group].curItem;
    item = std::find(items.begin(), items.end(), remembered) != items.end() ? remembered
           : items.empty()                                                  ? -1
                                                                            : items.front();
  } else if (cmd >= kXmlItemCommand && cmd < kXmlItemCommand + kXmlMaxItems) {
    item = (int)(cmd - kXmlItemCommand);
    if (item >= (int)nav.items.size()) return false;
    group = nav.items[(std::size_t)item].group;
  } else {
    return false;
  }
  // Page mode 2 with the group's pages on the sub-page bar.
  m_pageMode = 2;
  m_textPage = 0;
  m_barPage = -1;   // the bar no longer holds a server page's sub-pages
  if (m_textPane) m_textPane->SetText("");
  const std::vector<int> items = GetGroupItems(group);
  const COLORREF bg = g_ColorsExt[0], line = g_ColorsExt[1];
  if (m_subBar) {
    m_subBar->DeleteAllItems();
    m_subBar->SetColorsAndFont(bg, line, bg, line, line, g_ColorsExt[3], g_ColorsExt[4], g_ColorsExt[4], line, 13,
                               "宋体");
    for (std::size_t k = 0; k < items.size(); ++k) {
      const xml_item& it = nav.items[(std::size_t)items[k]];
      // Each tab carries its page's own item command, so item 7 gets kXmlItemCommand + 7, whatever
      // its position on the bar.
      m_subBar->InsertItemWithTip(99, it.text.c_str(), it.tip.c_str(), WM_COMMAND,
                                  (int)kXmlItemCommand + items[k], 0, 0, 0);
      m_subBar->SetItemColor((int)k, g_ColorsExt[3]);
    }
  }
  m_subItems = (int)items.size();
  m_xmlItem = item;
  if (item >= 0 && m_xmlPage) {
    const int category = FindTendGroupIndex(group);
    if (m_topBar && category >= 0 && nav.categories[(std::size_t)category].tabPos >= 0)
      m_topBar->SetCurSel(nav.categories[(std::size_t)category].tabPos);
    const int ordinal = GetTendItemOrdinal(item);
    if (m_subBar && ordinal >= 0) m_subBar->SetCurSel(ordinal);
    // Remembered for the next group command, which looks it up above.
    g_XmlNav.groups[(std::size_t)group].curItem = item;
    const xml_item& it = nav.items[(std::size_t)item];
    m_title = it.tip;
    const std::string name = GetTendItemFileName(it);
    // The age check and the page window use the full path, while the fetcher gets names relative
    // to its own roots. With no fetcher set, the cached file is shown whatever its age.
    const std::string path = g_PrivatePath + "hq_cache\\" + name;
    // A page older than an hour is fetched again first.
    if (!IsFileRecent(path.c_str(), 1))
      if (XmlPageFetcher fetch = GetXmlPageFetcher()) fetch("xml/" + name, "hq_cache\\" + name);
    m_xmlPage->ShowFile(path);
    // Must follow ShowFile, because the request is built from the rows of the page now loaded.
    RequestXmlQuotes();
    // Setting a timer id that is already running restarts it, so changing pages never adds a
    // second timer.
    SetTimer(11, 20000);
  }
  Layout();
  if (m_xmlPage && m_xmlPage->IsWindowVisible()) m_xmlPage->SetFocus();
  return true;
}

void CHqgridView::ShowXmlPageMenu() {
  CMenu menu;
  if (!menu.LoadMenu(181)) return;
  CMenu* sub = menu.GetSubMenu(10);
  if (!sub) return;
  HWND mainWnd = GetMainWindowHandle();
  InsertGridOrderItems(sub, false, mainWnd);
  POINT p{0, 0};
  GetCursorPos(&p);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead of
  // sending the command itself; it is then posted to the window that handles it.
  const UINT cmd = sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, GetSafeHwnd());
  // The order items are the main window's commands.
  if (cmd && IsGridOrderCommand(cmd) && mainWnd) ::PostMessage(mainWnd, WM_COMMAND, cmd, 0);
  else if (cmd) PostMessage(WM_COMMAND, cmd, 0);
}

void CHqgridView::OnXmlSectorCommand(UINT command) {
  const int stock = GetCurrentStock();
  if (stock < 0) return;
  page_services& ps = PageServices();
  switch (command) {
    case 32795:
      if (ps.showSelectBlockDlg) ps.showSelectBlockDlg(stock, 1);
      break;
    case 32796:
      if (ps.addToFavourites) ps.addToFavourites(stock, 1);
      break;
    case 32797:
      if (ps.showStockBlocksDlg) ps.showStockBlocksDlg(stock, 1);
      break;
    default: break;
  }
  if (m_xmlPage) m_xmlPage->Refresh();
}

void CHqgridView::RequestXmlQuotes() {
  if (!m_xmlPage || !g_HqProtocol || !g_Online) return;
  const xml_page& p = m_xmlPage->Page();
  std::vector<stock_key7> items;
  // The limit counts accepted securities, not rows: starting at row 10 with three unusable rows on
  // the way, the loop runs through row 92 to collect 80.
  for (int i = std::max(0, m_xmlPage->FirstRow()); i < (int)p.rows.size() && items.size() < 80; ++i) {
    const xml_page_row& r = p.rows[(std::size_t)i];
    // The length test also keeps the six-byte copy below within the code string.
    if (r.market < 0 || r.market > 1 || r.code.size() != 6) continue;
    stock_key7 k{};
    k.market = (std::uint8_t)r.market;
    std::memcpy(k.code, r.code.data(), 6);
    items.push_back(k);
  }
  if (items.empty()) return;
  // SendMessage returns only after the message is handled, so that work is finished before the
  // request goes out. Tag 10 is what OnXmlQuotes recognises the answer by.
  SendMessage(UM_SET_REQUEST_ID, 0, 0);
  g_ReqTag = 10;
  g_HqProtocol->ReqGridQuotes(items.data(), (int)items.size());
}

void CHqgridView::OnXmlQuotes() {
  const hq_answer_header& h = g_HqAnswerHeader;
  if (h.tag != 10) return;
  if (h.req_id == m_requestId && g_HqProtocol) {
    // Room for 80 entries matches the most that RequestXmlQuotes asks for.
    std::vector<grid_quote_entry> entries(80);
    g_HqProtocol->ParseGridQuotes(entries.data(), 80);
    if (m_xmlPage) m_xmlPage->Refresh();
  }
  // One request in flight at a time, as for the grid's own.
  if (g_HqConnection) {
    // Reached for an answer with an outdated request id too: its quotes are skipped, but the
    // connection's hold must still be updated.
    if (h.status != 2) g_HqConnection->ReleaseHeld();
    else g_HqConnection->SetHoldState(0);
  }
}
