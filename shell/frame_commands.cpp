// The main frame's command table, the view dispatcher and its frame codes,
// the tool bar's button sets and the modeless feature windows.
#include "shell/frame_shell_events.h"
#include "shell/refresh_hq_dlg.h"
#include "shell/frame_commands.h"
#include "shell/f10_text_dlg.h"
#include "shell/download_dlg.h"
#include "shell/clipboard_watch.h"
#include "shell/link_loss.h"
#include "shell/update_data_dlg.h"
#include "shell/login_config.h"
#include "shell/speed_test_dlg.h"
#include "shell/traffic_stats_dlg.h"
#include "shell/comm_settings_dlg.h"
#include "shell/about_dlg.h"
#include "shell/global_defaults.h"
#include "controls/select_stock_dlg.h"
#include "data/kbd_choice.h"
#include "shell/clipboard_watch.h"
#include "shell/function_trees.h"
#include "shell/trading_launch.h"
#include "shell/scroll_info_bar.h"
#include "shell/system_status_dlg.h"
#include "shell/tip_dlg.h"

#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/app_msgbox.h"
#include "platform/gui/dialog.h"
#include "platform/core/message_depth.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/state/main_window.h"
#include "common/view_switch.h"
#include "units/fxt/gann_square_dlg.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/bigorder_monitor_dlg.h"
#include "shell/online_count_dlg.h"
#include "controls/block_calc_dlg.h"
#include "controls/stock_blocks_dlg.h"
#include "controls/mark_manage_dlg.h"
#include "grid/hqgrid_view.h"
#include "grid/hqgrid_unit.h"
#include "controls/block_page.h"
#include "controls/local_stock_pages.h"
#include "controls/child_frame.h"
#include "data/block.h"
#include "data/list_helpers.h"
#include "data/local_stock_store.h"
#include "data/stock_table.h"
#include "formula/services/formula_hooks.h"
#include "net/batch_requester.h"
#include "net/ds_market_tables.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "pages/com_view.h"
#include "data/grid_tabs.h"
#include "data/fund_holdings.h"
#include "grid/his_view.h"
#include "grid/jj_hold_dlg.h"
#include "grid/period_rank_dlg.h"
#include "pages/com_view2.h"
#include "pages/layout_dlgs.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "pages/page_services.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "res/menus.h"
#include "formula/clever_xg_command.h"
#include "formula/condition_xg_dlg.h"
#include "formula/systest_dlg.h"
#include "formula/index_test_dlg.h"
#include "formula/composite_xg_dlg.h"
#include "formula/custom_xg_dlg.h"
#include "formula/plugin_xg_dlg.h"
#include "shell/local_data_questions.h"
#include "formula/warn_engine.h"
#include "shell/frame_alerts.h"
#include "shell/frame_warrant.h"
#include "shell/doc_templates.h"
#include "shell/interface_options.h"
#include "shell/options_sheet.h"
#include "shell/broker_track.h"
#include "shell/link_opener.h"
#include "units/panels/seat_unit.h"
#include "shell/main_frame.h"
#include "shell/urgent_notice.h"
#include "shell/main_frame_kbd.h"
#include "shell/module_callbacks.h"
#include "shell/nuvik_binding.h"
#include "units/panels/hq_unit.h"
#include "units/panels/panel_settings.h"
#include "shell/outside_modules.h"
#include "shell/publish_notice_dlg.h"
#include "shell/web_pages.h"
#include "platform/gui/web_view.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "shell/startup_config.h"
#include "shell/color_page.h"
#include "shell/user_settings.h"
#include "common/state/look_settings.h"

std::function<int(HWND)> g_AlertEngineForgetWindow;
std::function<int(CMainFrame&, int)> g_RunOptionsSheet;

namespace {

using Handler = std::function<void(CMainFrame&, UINT)>;
using Updater = std::function<void(CMainFrame&, CCmdUI*)>;

// Flags the commands toggle.
int g_LockQuotes = 0;

IOpenView* Active() {
  IViewRegistry* r = GetViewRegistry();
  return r ? r->GetActiveView() : nullptr;
}
bool ActiveIs(const char* kind) {
  IOpenView* v = Active();
  return v && v->IsKindOf(kind);
}
LRESULT SendToView(IOpenView* v, UINT message, WPARAM wParam, LPARAM lParam = 0) {
  return v ? ::SendMessage(v->GetViewHwnd(), message, wParam, lParam) : 0;
}
CComView* ActiveComView() { return dynamic_cast<CComView*>(Active()); }
// Whether the active page enables its command id (a page of units only).
bool ActiveChartHost(UINT id) {
  auto* v = dynamic_cast<CUnitHostView*>(Active());
  int en = 0, ck = 0;
  return v && v->OnUpdateHostCommand(id, &en, &ck) && en;
}
int ComPageKind(const CComView* v) { return v ? (int)(v->pageMode >> 16) : 0; }
// The active page's own state of one of its commands: greyed while the page
// in front does not know it (another kind of page, or none at all).
void ActivePageState(CMainFrame&, CCmdUI* ui) {
  IOpenView* v = Active();
  if (!v || !SendToView(v, WM_UPDATE_COMMAND_UI, ui->m_nID, (LPARAM)ui)) ui->Enable(FALSE);
}
void ToActivePage(CMainFrame&, UINT id) {
  if (IOpenView* v = Active()) SendToView(v, WM_COMMAND, id);
}

// The quote grid found or opened without asking it for its page on activation.
IOpenView* GridQuietly() {
  g_GridRequeryOnActivate = 0;
  IOpenView* v = GetViewByName("Grid");
  g_GridRequeryOnActivate = 1;
  return v;
}
void ForwardToGrid(UINT id) {
  if (IOpenView* g = GridQuietly()) SendToView(g, WM_COMMAND, id);
}

bool TradeBound() { return g_Wendal.TC_GetJyStatus != nullptr; }

// "苇航交易系统尚未登录!不能使用此功能" and the other refusals of a trading command.
int CheckTradeLogin(HWND owner) {
  if (!g_Wendal.TC_GetJyStatus) return 0;
  const int s = g_Wendal.TC_GetJyStatus(0, 0, 0);
  if (!(s & 1)) {
    AppMessageBox(owner, "苇航交易系统尚未登录!不能使用此功能", MB_ICONWARNING);
    return 0;
  }
  return 1;
}

int NeedOnline(HWND owner, const char* text = "请先连接到行情主站!") {
  if (g_Online) return 1;
  AppMessageBox(owner, text, MB_ICONWARNING);
  return 0;
}

std::string ConnectCfg() { return g_HomePath + "connect.cfg"; }
std::string CfgString(const char* section, const char* key, const char* def = "") {
  return ProfileGetString(section, key, def, ConnectCfg());
}
int CfgInt(const char* section, const char* key, int def = 0) {
  return (int)GetPrivateProfileInt(section, key, def, ConnectCfg().c_str());
}

// ---- update rules ----

Updater Grey() {
  return [](CMainFrame&, CCmdUI* ui) { ui->Enable(FALSE); };
}
Updater When(std::function<bool()> on) {
  return [on](CMainFrame&, CCmdUI* ui) { ui->Enable(on() ? TRUE : FALSE); };
}
Updater Check(std::function<bool()> checked, std::function<bool()> on = {}) {
  return [checked, on](CMainFrame&, CCmdUI* ui) {
    ui->Enable(!on || on() ? TRUE : FALSE);
    ui->SetCheck(checked() ? 1 : 0);
  };
}
// The screening dialogs ask whether the local data is complete before a run.
int LocalDataCheck(CWnd* owner, int fiveMinute) { return ConfirmLocalDataComplete(owner, fiveMinute); }

// A modeless dialog of type D owned by the frame; null when it could not be made.
template <class D>
CWnd* NewModeless(CMainFrame& f) {
  auto* d = new D(&f);
  if (!d->CreateModeless(&f)) {
    delete d;
    return nullptr;
  }
  return d;
}

// The frame keeps one window of each modeless slot: the command makes it the
// first time and shows it again afterwards.
template <class Make>
void ShowModelessOnce(CMainFrame& f, int slot, Make make) {
  CWnd*& w = f.m_modeless[slot];
  if (!w) w = make();
  if (!w) return;
  w->ShowWindow(SW_RESTORE);
  w->ShowWindow(SW_SHOW);
}

// 所属板块: the frame's one window of a security's sectors, made on first
// use, given the message and brought up with the keyboard; nothing for a
// stock number without a security.
LRESULT ShowStockBlocks(CMainFrame& f, WPARAM wParam, LPARAM lParam) {
  const int stock = (int)(std::intptr_t)wParam;
  if (!g_StockTable || stock < 0 || !g_StockTable->GetStockByIndex(stock)) return 0;
  QWidget* had = QApplication::focusWidget();   // Esc gives the keyboard back there
  CWnd*& w = f.m_modeless[MODELESS_STOCK_BLOCKS];
  if (!w) {
    auto* d = new CStockBlocksDlg(&f);
    d->stock = stock;
    if (!d->CreateModeless(&f)) {
      delete d;
      return 0;
    }
    w = d;
  }
  auto* d = static_cast<CStockBlocksDlg*>(w);
  const LRESULT r = d->SendMessage(UM_SHOW_STOCK_BLOCKS, wParam, lParam);
  d->RememberFocus(had);
  d->ShowWindow(SW_RESTORE);
  d->ShowWindow(SW_SHOW);
  d->raise();
  d->activateWindow();
  d->List().SetFocus();
  return r;
}

// Every open view draws the marks as they are now: the quote grids draw
// their rows again, the pages their units, any other view its window.
void RepaintMarkViews() {
  for (int i = 0; i < g_Views.GetViewCount(); ++i) {
    IOpenView* v = g_Views.GetViewAt(i);
    if (!v) continue;
    if (auto* grid = dynamic_cast<CHqgridView*>(v)) {
      if (grid->Grid()) grid->Grid()->SetPaintState(2);
    } else if (v->IsKindOf("Com") || v->IsKindOf("Com2")) {
      ::SendMessage(v->GetViewHwnd(), UM_PAGE_REDRAW, 0, 0);
    } else if (CWnd* w = CWnd::FromHandle(v->GetViewHwnd())) {
      w->Invalidate(FALSE);
    }
  }
}

// The keyboard back to w, its window active again (without a window
// manager nothing else activates it).
void GiveKeyboardBack(QWidget* w) {
  if (!w || !w->isVisible() || !w->isEnabled() || QApplication::activeModalWidget()) return;
  if (QApplication::activeWindow() != w->window()) w->window()->activateWindow();
  if (QApplication::focusWidget() != w) w->setFocus(Qt::ActiveWindowFocusReason);
}

// 标记管理: the marked securities, modal; the views repaint after each
// change; a security opened from the list is shown as the keyboard spirit
// shows one, else the keyboard goes back where it was.
void RunMarkManager(CMainFrame& f) {
  QPointer<QWidget> had = QApplication::focusWidget();
  CMarkManageDlg dlg(&f);
  dlg.current = GetActiveSecurityNo();
  dlg.onMarksChanged = [] { RepaintMarkViews(); };
  const auto result = dlg.DoModal();
  const security_record* s = result == IDOK && g_StockTable ? g_StockTable->GetStockByIndex(dlg.chosen) : nullptr;
  if (!s) {
    GiveKeyboardBack(had);
    QTimer::singleShot(0, [had] { GiveKeyboardBack(had); });
    return;
  }
  const std::string text = std::to_string((int)s->market) + std::string(FieldText(s->code, sizeof s->code));
  ExecuteKbdChoice(0, text.c_str());
}

// The comprehensive ranking window, made or restored, then showing the list
// of the command (3000 + list type).
void ShowCompRank(CMainFrame& f, UINT command) {
  ShowModelessOnce(f, MODELESS_COMP_RANK, [&] { return NewModeless<CCompRankDlg>(f); });
  if (CWnd* w = f.m_modeless[MODELESS_COMP_RANK]) w->SendMessage(WM_COMMAND, command, 0);
}

// 关联报价分析, 主力轨迹图 and 主力风向标 (33706-33708): the current security
// (601398 when none) shown on the chart page, which then gets the unit page
// of the premium unit (the extension area's 23301, 23302; the premium
// column's 23294).
void ShowPremiumUnitPage(CMainFrame& f, UINT command) {
  if (!g_StockTable) return;
  int stock = GetActiveSecurityNo();
  if (stock < 0) stock = FindCode601398();
  const security_record* s = stock >= 0 ? g_StockTable->GetStockByIndex(stock) : nullptr;
  if (!s) return;
  if (command == 33708 && !HasLevel2Data(s)) {
    AppMessageBox(f.GetSafeHwnd(), "当前品种无主力风向标数据,请切换到相应的深或沪市场股票!", MB_ICONINFORMATION);
    return;
  }
  const UINT page = command == 33706 ? 23301 : command == 33707 ? 23302 : 23294;
  const std::string code(s->code, strnlen(s->code, sizeof s->code));
  ShowSecurityInChart(2, code.c_str(), s->market, 501, 0, nullptr, 0, 0, nullptr);
  if (IOpenView* v = FindViewByName("Com")) ::PostMessage(v->GetViewHwnd(), WM_COMMAND, page, 0);
}

// A screening dialog's command: off while one of the other screening windows
// named in others is open (its own window only comes back), and without the
// formula engine when it needs one.
Updater ScreeningFree(std::vector<int> others, bool needsEngine) {
  return [others, needsEngine](CMainFrame& f, CCmdUI* ui) {
    bool on = !needsEngine || g_CalcInterface != nullptr;
    for (int slot : others)
      if (f.m_modeless[slot]) on = false;
    ui->Enable(on ? TRUE : FALSE);
  };
}
// Enabled while the view kind opens a real view.
Updater NeedsView(const char* kind) {
  return [kind](CMainFrame&, CCmdUI* ui) { ui->Enable(IsViewKindBuilt(kind) ? TRUE : FALSE); };
}

// The window-switch menu's views: the active one first, then every other.
}  // namespace

std::vector<IOpenView*> CMainFrame::WindowSwitchViews() const {
  std::vector<IOpenView*> out;
  IOpenView* a = g_Views.GetActiveView();
  if (a) out.push_back(a);
  for (int i = 0; i < g_Views.GetViewCount(); ++i)
    if (IOpenView* v = g_Views.GetViewAt(i); v && v != a) out.push_back(v);
  return out;
}

namespace {

// ---- the table ----

struct table_builder {
  std::vector<frame_command> rows;
  frame_command& Add(UINT first, UINT last, const char* text, Handler h, Updater u = {}, const char* accel = "") {
    frame_command c;
    c.first = first;
    c.last = last;
    c.text = text;
    c.accel = accel;
    c.handler = std::move(h);
    c.update = std::move(u);
    rows.push_back(std::move(c));
    return rows.back();
  }
  frame_command& Add(UINT id, const char* text, Handler h, Updater u = {}, const char* accel = "") {
    return Add(id, id, text, std::move(h), std::move(u), accel);
  }
  // A command whose target is not in this build: greyed, and nothing when it arrives anyway.
  frame_command& Later(UINT first, UINT last, const char* text, const char* missing) {
    frame_command& c = Add(first, last, text, [](CMainFrame&, UINT) {}, Grey());
    c.missing = missing;
    return c;
  }
  frame_command& Later(UINT id, const char* text, const char* missing) { return Later(id, id, text, missing); }
};

// ---- the custom layout pages ----

CComView2* ActiveLayoutPage() { return dynamic_cast<CComView2*>(Active()); }
void ForEachLayoutPage(const std::function<void(CComView2*)>& fn) {
  for (int i = 0; i < g_Views.GetViewCount(); ++i)
    if (auto* p = dynamic_cast<CComView2*>(g_Views.GetViewAt(i))) fn(p);
}
// The layout page, opened when there is none.
CComView2* LayoutPage() {
  if (CComView2* a = ActiveLayoutPage()) return a;
  return dynamic_cast<CComView2*>(GetViewByName("Com2"));
}
// The quote lists of the menus: a layout page in front passes them to its
// grid (the quote view when it has none), else the quote view takes them.
void ForwardToLayoutOrGrid(UINT id) {
  if (CComView2* p = ActiveLayoutPage()) p->SendMessage(WM_COMMAND, id, 0);
  else ForwardToGrid(id);
}
Updater LayoutOrGridState(bool needsGrid = true) {
  return [needsGrid](CMainFrame&, CCmdUI* ui) {
    int en = !needsGrid || IsViewKindBuilt("Grid") ? 1 : 0, ck = 0;
    if (CComView2* p = ActiveLayoutPage()) p->OnUpdatePageCommand(ui->m_nID, &en, &ck);
    ui->Enable(en ? TRUE : FALSE);
    ui->SetCheck(ck);
  };
}
// The layout page's own state of one of its commands.
Updater LayoutPageState(UINT id, bool withoutPage) {
  return [id, withoutPage](CMainFrame&, CCmdUI* ui) {
    CComView2* p = ActiveLayoutPage();
    if (!p) {
      ui->Enable(withoutPage && IsViewKindBuilt("Com2") ? TRUE : FALSE);
      return;
    }
    int en = 1, ck = 0;
    p->OnUpdatePageCommand(id, &en, &ck);
    ui->Enable(en ? TRUE : FALSE);
    ui->SetCheck(ck);
  };
}

void AddLayoutCommands(table_builder& t) {
  t.Add(2100, 2199, "", [](CMainFrame&, UINT id) {
    if (CComView2* p = LayoutPage()) {
      p->ActivateFrame();
      p->SendMessage(UM_LAYOUT_LOAD, id - 2100, 0);
    }
  }, NeedsView("Com2"));
  t.Add(33649, "新建空白版面", [](CMainFrame&, UINT id) {
    if (CComView2* p = LayoutPage()) p->SendMessage(WM_COMMAND, id, 0);
  }, LayoutPageState(33649, true));
  for (UINT id : {33650u, 33651u, 33625u}) {
    static const char* const kTexts[] = {"开始设置版面", "删除当前版面", "修改版面名称"};
    t.Add(id, kTexts[id == 33650 ? 0 : id == 33651 ? 1 : 2], [](CMainFrame&, UINT id) {
      if (CComView2* p = ActiveLayoutPage()) p->SendMessage(WM_COMMAND, id, 0);
    }, LayoutPageState(id, false));
  }
  t.Add(32800, "显隐版面切换区", [](CMainFrame&, UINT) {
    g_LayoutBarShown = g_LayoutBarShown ? 0 : 1;
    ForEachLayoutPage([](CComView2* p) { p->SendMessage(UM_LAYOUT_BAR_REBUILD, 0, 0); });
  }, Check([] { return g_LayoutBarShown != 0; }));
  t.Add(32799, "设置初始版面", [](CMainFrame& f, UINT) {
    LoadPadPages();
    if (g_PadPages.empty()) {
      AppMessageBox(f.GetSafeHwnd(), "请先定义一些定制版面,才能设置初始版面!", MB_ICONINFORMATION);
      return;
    }
    CInitLayoutDlg dlg(&f);
    dlg.name = g_UserSettings.UserDef_CudPad;
    if (dlg.DoModal() != IDOK) return;
    g_UserSettings.UserDef_CudPad = g_InitialLayoutName = dlg.name;
    ForEachLayoutPage([](CComView2* p) { p->SendMessage(UM_LAYOUT_BAR_REBUILD, 0, 0); });
  }, NeedsView("Com2"));
  t.Add(34393, "版面管理器", [](CMainFrame& f, UINT) {
    if (IsFeatureRestricted()) return;
    CLayoutManagerDlg dlg(&f);
    const auto result = dlg.DoModal();
    if (dlg.filesChanged && g_LayoutListChanged) g_LayoutListChanged();
    if (dlg.filesChanged || dlg.shortcutsChanged)
      ForEachLayoutPage([](CComView2* p) { p->SendMessage(UM_LAYOUT_BAR_REBUILD, 0, 0); });
    if (result == IDOK && dlg.openedLayout >= 0) f.PostMessage(WM_COMMAND, 2100 + (WPARAM)dlg.openedLayout, 0);
  });
}


void ToggleTreePane(CMainFrame& f) {
  const bool shown = f.TreePane().IsWindowVisible();
  f.ShowPane(0, shown ? 0 : 1);
  if (shown)
    if (IOpenView* v = Active()) ::SendMessage(v->GetViewHwnd(), WM_SETFOCUS, 0, 0);
}

void ToggleAuxPane(CMainFrame& f) {
  const bool shown = f.AuxPane().IsWindowVisible();
  if (!g_UserSettings.bRestShow) ::SendMessage(f.AuxPane().GetSafeHwnd(), 6432, 0, 0);
  f.ShowPane(1, shown ? 0 : 1);
}

void F5Switch(CMainFrame& f) {
  if (CComView* c = ActiveComView()) {
    const int kind = ComPageKind(c);
    if (kind == 1 || kind == 7) {
      f.SendViewCommand(2, 300);
      return;
    }
  }
  f.SendViewCommand(2, 501);
}

// The drop-down menu of a tool-bar button: its sub-menu of menu 455, right of the button.
void ShowToolBarDropDown(CMainFrame& f, UINT id) {
  const int sub = ToolBarDropDownMenu(id);
  if (sub < 0) return;
  CNewMenu menu;
  if (!menu.LoadMenu(IDR_MENU_SHARED)) return;
  CMenu* popup = menu.GetSubMenu(sub);
  if (!popup) return;
  if (id == 31700) {
    // One item per configured fundamental-data source (33769 on).
    while (popup->GetMenuItemCount() > 0) popup->DeleteMenu(0, MF_BYPOSITION);
    const int n = std::clamp(g_ServerOptions.f10_provider_count, 1, 3);
    for (int i = 0; i < n; ++i) {
      std::string name(g_ServerOptions.f10_providers[i], strnlen(g_ServerOptions.f10_providers[i], 10));
      popup->AppendMenu(MF_STRING, (UINT)(33769 + i), name.empty() ? "基本资料" : GbkToUtf8(name));
    }
  }
  if (popup->GetMenuItemCount() <= 0) return;
  const std::vector<tool_button>& buttons = f.ToolBar().GetButtons();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].command == id) {
      RECT r = f.ToolBar().GetButtonRect((int)i);
      f.ToolBar().ClientToScreen(&r);
      popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, r.right, r.top, f.GetSafeHwnd());
      return;
    }
}

// The address of a web-page menu item (34201.. the first menu, 34241.. the second); empty for a
// separator or an item that is not configured.
std::string WebPageMenuAddress(UINT id) {
  if (id < 34201 || id > 34280) return {};
  const int k = id >= 34241 ? 1 : 0;
  const std::size_t i = id - (k ? 34241u : 34201u);
  const std::vector<web_page_entry>& e = g_WebPageMenus[k].entries;
  return i < e.size() ? e[i].url : std::string();
}

// An added order program: a web address goes through the link rules, anything else is started
// as a trading client. A program that cannot be started says so.
void RunAddedOrderProgram(CMainFrame& f, int k) {
  if (k < 0 || k > 1) return;
  const std::string text = g_BrokerConfig.addedWtPath[k];
  if (text.empty()) return;
  if (strncasecmp(text.c_str(), "http", 4) == 0) {
    OpenLink(f.GetSafeHwnd(), text, 0);
    return;
  }
  if (LaunchTradingClient(text, (std::uintptr_t)f.GetSafeHwnd(), nullptr, 1)) return;
  char msg[600];
  std::snprintf(msg, sizeof msg, "运行[%s]出错,\r\n请先安装此程序模块!", g_BrokerConfig.addedWtName[k].c_str());
  AppMessageBox(f.GetSafeHwnd(), msg, MB_ICONERROR);
}

void OpenWebWithScheme(CMainFrame& f, const std::string& host) {
  if (host.empty()) return;
  OpenLink(f.GetSafeHwnd(), "http://" + host, 0);
}

const std::vector<frame_command>& BuildTable() {
  static table_builder t;
  if (!t.rows.empty()) return t.rows;
  const char* kReports = "the report views";
  const char* kTrading = "the trading module";
  const char* kPremium = "the premium-quote windows";
  const char* kOutside = "an outside program";

  // ---- connection (handled by the frame's connection code) ----
  t.Add(33297, "连接行情主站", [](CMainFrame& f, UINT) { f.OnConnectHq(); }, When([] { return !g_Online; }));
  t.Add(33298, "断开行情主站", [](CMainFrame& f, UINT) { f.OnDisconnectHq(); }, When([] { return g_Online != 0; }));
  t.Add(33046, "关闭所有窗口", [](CMainFrame& f, UINT) { f.OnCloseAllWindows(); });

  // ---- pages ----
  t.Add(641, "初始版面", [](CMainFrame& f, UINT) {
    if (g_UserSettings.UserDef_CudPad.empty()) {
      AppMessageBox(f.GetSafeHwnd(), "没有设置某定制版面作为初始版面!", MB_ICONINFORMATION);
      return;
    }
    f.RefreshActivePane();
    // The start layout on the layout page.
    const int n = FindPadPage(g_UserSettings.UserDef_CudPad.c_str());
    if (n >= 0) f.SendMessage(WM_COMMAND, 2100 + (WPARAM)n, 0);
  });
  t.Add(33039, "报价分析", [](CMainFrame&, UINT) {
    if (!ActiveIs("Grid")) GetViewByName("Grid");
  });
  t.Add(33040, "即时分析", [](CMainFrame& f, UINT) { f.SendViewCommand(2, 501); });
  t.Add(33041, "技术分析", [](CMainFrame& f, UINT) { f.SendViewCommand(2, 300); });
  t.Add(33047, "首页", [](CMainFrame& f, UINT) {
    f.ShowPane(0, 0);
    FindViewByName("HomePage");
  }, NeedsView("HomePage"));
  t.Add(33068, "报表分析", [](CMainFrame&, UINT) {
    if (!ActiveIs("His") && !FindViewByName("His")) OpenViewByName("His");
  }, NeedsView("His")).missing = kReports;
  t.Add(33092, "行情/财务栏目切换", [](CMainFrame&, UINT id) { ForwardToLayoutOrGrid(id); }, LayoutOrGridState());
  t.Add(9300, 9364, "", [](CMainFrame& f, UINT id) {
    if (!g_DsEnabled) {
      AppMessageBox(f.GetSafeHwnd(), "目前的后台设置，您不能执行此功能!", MB_ICONERROR);
      return;
    }
    ForwardToLayoutOrGrid(id);
  }, LayoutOrGridState(false));
  for (auto [id, text] : {std::pair<UINT, const char*>{6001, "向前翻页"}, {6002, "向后翻页"}})
    t.Add(id, text, [](CMainFrame&, UINT id) {
      if (IOpenView* v = Active()) ::PostMessage(v->GetViewHwnd(), WM_COMMAND, id, 0);
    }, When([] { return Active() != nullptr; }));
  t.Add(6101, 6120, "", [](CMainFrame& f, UINT id) {
    const std::vector<IOpenView*> views = f.WindowSwitchViews();
    const std::size_t n = id - 6101;
    if (n > 0 && n < views.size()) views[n]->ActivateFrame();
  });
  t.Add(245, "辅助区", [](CMainFrame& f, UINT) { ToggleAuxPane(f); },
        Check([] { return g_MainFrame && g_MainFrame->AuxPane().IsWindowVisible(); }));
  t.Add(246, "功能树", [](CMainFrame& f, UINT) { ToggleTreePane(f); },
        Check([] { return g_MainFrame && g_MainFrame->TreePane().IsWindowVisible(); }));
  t.Add(59393, "状态栏", [](CMainFrame& f, UINT) {
    const bool show = !f.StatusBar().IsWindowVisible();
    f.StatusBar().ShowWindow(show ? SW_SHOW : SW_HIDE);
    g_UserSettings.bStatusBarShow = show ? 1 : 0;
    f.RecalcLayout();
  }, Check([] { return g_MainFrame && g_MainFrame->StatusBar().IsWindowVisible(); }));
  t.Add(33065, "最小化", [](CMainFrame& f, UINT) { f.MinimizeFrame(); });
  t.Add(33166, "还原/最大化", [](CMainFrame& f, UINT) { f.RestoreOrMaximize(); });
  AddLayoutCommands(t);
  t.Add(645, "系统主页", [](CMainFrame& f, UINT) {
    f.ShowPane(0, 0);
    f.ShowPane(1, 0);
    if (g_Wendal.TC_BeforeHideWT) g_Wendal.TC_BeforeHideWT();
    if (!FindViewByName("Com2")) f.PostMessage(WM_COMMAND, 2100, 0);
  }, NeedsView("Com2"));

  // ---- market lists, rankings and grid commands ----
  t.Add(570, "自选股", [](CMainFrame& f, UINT) { f.SendViewCommand(1, 16); }, NeedsView("Grid"), "06");
  t.Add(581, "", [](CMainFrame& f, UINT) {
    f.SendViewCommand(1, 67);
    f.SendViewCommand(0, 87);
  }, NeedsView("Grid"));
  // The 报价 menu's market classes (81 .. 812 in the keyboard spirit): the
  // comprehensive ranking window of the class (33103..33111 the list types
  // 0..8, 33112..33114 12..14), as command 3000 + list type.
  t.Add(33103, 33114, "", [](CMainFrame& f, UINT id) { ShowCompRank(f, 3000 + (UINT)MarketClassListType(id)); });
  for (auto [a, b] : {std::pair<UINT, UINT>{7090, 9000}, {12000, 18000}, {20001, 20100}, {20101, 21900}})
    t.Add(a, b, "", [](CMainFrame&, UINT id) { ForwardToGrid(id); }, NeedsView("Grid"));
  for (auto [a, b] : {std::pair<UINT, UINT>{31977, 32002}, {32845, 32865}, {34879, 35278}})
    t.Add(a, b, "", [](CMainFrame&, UINT id) { ForwardToLayoutOrGrid(id); }, LayoutOrGridState());
  t.Add(33311, 33329, "", [](CMainFrame& f, UINT) { f.SendViewCommand(2, 900); }, Grey()).missing =
      "the multi-stock page";
  // The big-font quotes are the grids' large font (其他选项 行情表使用大字体):
  // the rows take it at once, and the exit keeps it in user.ini.
  t.Add(33089, "大字报价", [](CMainFrame& f, UINT) {
    g_UserSettings.BigFontGrid = g_BigFontGrid ? 0 : 1;
    g_BigFontGrid = g_UserSettings.BigFontGrid;
    RedrawWithNewLook(&f);
    GetViewByName("Grid");
  }, Check([] { return g_BigFontGrid != 0; }));
  t.Add(33090, "锁定行情等信息", [](CMainFrame&, UINT) { g_LockQuotes = !g_LockQuotes; },
        Check([] { return g_LockQuotes != 0; }));
  t.Add(33663, "ETF基金分析", [](CMainFrame& f, UINT) { TrackEtfMenu(&f); });
  t.Add(33361, 33379, "", [](CMainFrame&, UINT id) { OpenEtfFund(id); });

  // ---- charts ----
  // The index charts (大盘走势): greyed for an index the market does not list.
  t.Add(4301, 4319, "", [](CMainFrame& f, UINT id) { f.SendViewCommand(2, (int)id - 4200); },
        [](CMainFrame&, CCmdUI* ui) { ui->Enable(IndexPageStock((int)ui->m_nID - 4200) >= 0 ? TRUE : FALSE); });
  t.Add(4330, 4338, "", [](CMainFrame& f, UINT id) { f.SendViewCommand(2, id == 4330 ? 300 : (int)id - 3830); });
  t.Add(33235, "多股同列", [](CMainFrame& f, UINT id) {
    if (CComView* c = ActiveComView()) c->SendMessage(WM_COMMAND, id, 0);
    else f.SendViewCommand(2, 900);
  });
  t.Add(33178, "移动筹码分布", [](CMainFrame& f, UINT) { f.SendViewCommand(2, 901); });
  t.Add(32980, "主力监控精灵", [](CMainFrame& f, UINT) { f.SendViewCommand(2, 902); });

  // ---- the page-specific tool-bar buttons: the active page's own commands ----
  for (auto [id, text] : {std::pair<UINT, const char*>{9490, "解除/启用组间联动"}, {33069, "选择交易日"},
                          {33070, "后交易日"}, {33071, "前交易日"}, {33072, "选择区间"}, {33077, "选择基准股票"},
                          {33078, "更改排序指标"}})
    t.Add(id, text, [](CMainFrame&, UINT id) {
      if (IOpenView* v = Active()) SendToView(v, WM_COMMAND, id);
    }, When([] { return Active() != nullptr; }));
  // The text pages' search and full-window buttons: no page here has them.
  t.Later(33228, "资料检索", "the information search");
  t.Later(33229, "检索结果", "the information search's results");
  t.Later(32963, "全窗口显示", "the text page's full-window mode");
  // The chart pages' buttons: each one the page's own command, greyed where
  // the page in front has nothing for it to act on.
  for (auto [id, text] : {std::pair<UINT, const char*>{33186, "切换走势模式"}, {33234, "涨跌停坐标"},
                          {4021, "显隐行情信息"}, {33274, "选择指标"}, {33182, "历史同步回忆"}, {33263, "平移画面"}})
    t.Add(id, text, ToActivePage, ActivePageState);
  // 分析周期, 窗口个数 and 多日分时图 drop down the periods and the window
  // counts of the analysis chart and the days of the intraday chart.
  for (auto [id, text] : {std::pair<UINT, const char*>{33292, "分析周期"}, {33295, "窗口个数"}, {5069, "多日分时图"}})
    t.Add(id, text, [](CMainFrame& f, UINT id) { ShowToolBarDropDown(f, id); }, ActivePageState);
  t.Add(4200, 4211, "", ToActivePage, ActivePageState);
  t.Add(4061, 4070, "", ToActivePage, ActivePageState);
  t.Add(5070, 5079, "", ToActivePage, ActivePageState);
  // 复权处理 drops down the price adjustments of the page's analysis charts.
  t.Add(33293, "复权处理", [](CMainFrame& f, UINT id) { ShowToolBarDropDown(f, id); },
        When([] { return ActiveChartHost(33293); }));
  t.Add(33095, 33098, "", [](CMainFrame&, UINT id) {
    if (auto* v = dynamic_cast<CUnitHostView*>(Active())) v->SendMessage(WM_COMMAND, id, 0);
  }, [](CMainFrame&, CCmdUI* ui) {
    int en = 0, ck = 0;
    if (auto* v = dynamic_cast<CUnitHostView*>(Active())) v->OnUpdateHostCommand(ui->m_nID, &en, &ck);
    ui->Enable(en ? TRUE : FALSE);
    ui->SetCheck(ck ? 1 : 0);
  });
  t.Add(31700, "基本资料", [](CMainFrame& f, UINT id) { ShowToolBarDropDown(f, id); });
  t.Add(33769, 33771, "基本资料", [](CMainFrame& f, UINT) { f.SendViewCommand(3, 801); });
  for (auto [id, text] : {std::pair<UINT, const char*>{31701, "分类股票"}, {31702, "股票排名"}, {31703, "综合排名"}})
    t.Add(id, text, [](CMainFrame& f, UINT id) { ShowToolBarDropDown(f, id); }, NeedsView("Grid"));
  t.Add(32795, "加入到板块股", [](CMainFrame&, UINT id) { ForwardToGrid(id); }, NeedsView("Grid"));
  t.Add(4104, "画线工具", [](CMainFrame& f, UINT) {
    CMyToolBar& tools = f.DrawToolBar();
    const bool show = !tools.IsWindowVisible();
    if (show) {
      // The tools float over the pages near the right edge, a tenth of the
      // height down, three buttons a row (they had no size and never showed).
      RECT c{};
      f.GetClientRect(&c);
      const SIZE s = tools.CalcSize();
      const int x = std::max<int>(0, (int)(c.right - c.left) - 100);
      tools.MoveWindow(std::min<int>(x, std::max<int>(0, (int)(c.right - c.left) - (int)s.cx)), (int)(c.bottom - c.top) / 10,
                       (int)s.cx, (int)s.cy, TRUE);
    }
    tools.ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (show) tools.raise();
  }, Check([] { return g_MainFrame && g_MainFrame->DrawToolBar().IsWindowVisible(); }, [] { return ActiveComView() != nullptr; }));
  // The drawing tools' buttons choose the tool of the page's chart (they
  // reached no page and did nothing).
  t.Add(4105, 4151, "", [](CMainFrame&, UINT id) {
    if (auto* v = dynamic_cast<CUnitHostView*>(Active())) v->SendMessage(WM_COMMAND, id, 0);
  }, When([] { return dynamic_cast<CUnitHostView*>(Active()) != nullptr; }));

  // ---- reports (view command kind 5) ----
  // Enabled for the reports the view has (the others stay greyed).
  t.Add(33082, 33088, "", [](CMainFrame& f, UINT id) { f.SendViewCommand(5, (int)id - 32682); },
        [](CMainFrame&, CCmdUI* ui) {
          const int mode = ui->m_nID <= 33084 ? (int)ui->m_nID - 33082 : 3;
          ui->Enable(IsViewKindBuilt("His") && IsReportModeBuilt(mode) ? TRUE : FALSE);
        }).missing = kReports;
  // The tool bar's 区间分析报表 drops down the four interval kinds.
  t.Add(33199, "区间分析报表", [](CMainFrame& f, UINT id) { ShowToolBarDropDown(f, id); }, NeedsView("His"));
  t.Add(33061, "阶段排行", [](CMainFrame& f, UINT) {
    CPeriodRankDlg dlg(&f);
    dlg.DoModal();
  }, NeedsView("His"));

  // ---- information and texts ----
  // Without the text page the F10 text shows in a window of its own.
  t.Add(622, "基本资料", [](CMainFrame& f, UINT) { f.SendViewCommand(3, 801); }, {}, "10");
  t.Add(33768, "权息资料", [](CMainFrame& f, UINT) { f.SendViewCommand(3, 802); }, NeedsView("Txt"));
  t.Add(32998, "公告消息", [](CMainFrame&, UINT) { GetViewByName("News"); }, NeedsView("News"));
  t.Add(605, "财经资讯", [](CMainFrame& f, UINT) {
    f.ShowInfoPage(4, 1);
    SetCurrentAccount("财经资讯");
  }, NeedsView("Cjzx"));
  t.Add(4400, 4406, "", [](CMainFrame& f, UINT id) {
    static const int kFunc[] = {973, 974, 972, 971, 989, 100, 200};
    f.ShowInfoPage(4, 0);
    SendToView(Active(), UM_INFO_PAGE_FUNC, (WPARAM)kFunc[id - 4400]);
  }, NeedsView("Cjzx"));
  // The F11 web page ([EXTERN] F11WebPageURL) in the program's own web page window.
  t.Add(2321, "F11资讯", [](CMainFrame& f, UINT) { OpenF11WebPage(f); }, When(F11WebPageAvailable)).missing =
      WebEngineAvailable() ? "the F11 web page address" : "the web engine (Qt WebEngine, not in this build)";
  t.Later(2322, "", kOutside);
  // The broker's related-information page and the configured web pages
  // ([EXTERN] WebPageName/WebPageURL, the intraday chart's left-column
  // buttons), opened through the link rules (http and https only).
  t.Add(2300, "", [](CMainFrame& f, UINT) {
    if (g_BrokerConfig.hasQsRelativeInfo) OpenLink(f.GetSafeHwnd(), g_BrokerConfig.qsRelativeInfoUrl, 0);
  }, When([] { return g_BrokerConfig.hasQsRelativeInfo != 0; }));
  t.Add(2301, 2320, "", [](CMainFrame& f, UINT id) {
    const std::size_t k = id - 2301;
    if (k < g_LoginConfig.WebPages.size()) OpenLink(f.GetSafeHwnd(), g_LoginConfig.WebPages[k].url, 0);
  });
  // The broker's additional information ([Other] AddZxStr names it, AddZxURL is its address):
  // opened through the link rules, so only a web address opens (never a local file or program).
  t.Add(32970, "券商资讯", [](CMainFrame& f, UINT) {
    if (!g_LoginConfig.AddZxURL.empty()) OpenLink(f.GetSafeHwnd(), g_LoginConfig.AddZxURL, 0);
  }, When([] { return !g_LoginConfig.AddZxURL.empty(); })).missing = "a configured broker address";
  // The service information: without the service page ([Other] HasWebInfo=0) the configured
  // address (WebInfoURL) opens through the link rules; the service page itself is not built.
  t.Add(33308, "服务资讯", [](CMainFrame& f, UINT) {
    if (!g_LoginConfig.HasWebInfo && !g_LoginConfig.WebInfoURL.empty())
      OpenLink(f.GetSafeHwnd(), g_LoginConfig.WebInfoURL, 0);
  }, When([] { return !g_LoginConfig.HasWebInfo && !g_LoginConfig.WebInfoURL.empty(); })).missing =
      "the service-information page";
  t.Add(33307, "服务器通告", [](CMainFrame& f, UINT) {
    if (g_FrameConfig.noUrgent) {
      AppMessageBox(f.GetSafeHwnd(), "无服务器通告信息!", MB_ICONINFORMATION);
      return;
    }
    if (!f.m_hooks.showUrgentNotice || !f.m_hooks.showUrgentNotice(1, 0))
      AppMessageBox(f.GetSafeHwnd(), "无通告信息!", MB_ICONINFORMATION);
    else
      ActivateUrgentNotice();   // asked for: the notice takes the keyboard
  });
  t.Add(33174, "信息地雷", [](CMainFrame& f, UINT) {
    if (!f.m_hooks.infoIsConnected || !f.m_hooks.infoIsConnected())
      AppMessageBox(f.GetSafeHwnd(), "请先连接资讯主站!", MB_ICONWARNING);
    f.ShowAuxPane(4);
  });
  t.Add(33310, "外挂资讯", [](CMainFrame& f, UINT) {
    RunOutsideNewsProgram(&f, (g_Switches.ShareMode || g_TerminalMode) ? 1 : 0);
  }, When([] { return HasOutsideNewsProgram() != 0; })).missing = kOutside;
  t.Add(33739, "财经视频", [](CMainFrame& f, UINT) { OpenFinanceVideo(f); }, When(FinanceVideoAvailable)).missing =
      WebEngineAvailable() ? nullptr : "the web engine (Qt WebEngine, not in this build)";
  t.Add(182, "每日一帖", [](CMainFrame& f, UINT) {
    CTipDlg dlg(&f);
    dlg.DoModal();
  });
  t.Add(32977, "投资日记", [](CMainFrame& f, UINT) { f.ShowAuxPane(6); });
  t.Add(33191, "机构评测和诊断", [](CMainFrame& f, UINT) {
    if (!g_HqRatingFeature || !g_Nuvik.I_ShowJGDialog) {
      AppMessageBox(f.GetSafeHwnd(), "行情主站没有提供机构评测和诊断数据!", MB_ICONINFORMATION);
      return;
    }
    ::PostMessage(f.GetSafeHwnd(), UM_SHOW_RATING_DIALOG, (WPARAM)GetActiveSecurityNo(), 0);
  });
  // The research reports and the company news of the current security in the program's web view,
  // the user centre in the desktop browser; each on its configured site (connect.cfg [URL]).
  t.Add(33621, "", [](CMainFrame& f, UINT) {
    OpenLink(f.GetSafeHwnd(), ConfiguredSiteAddress("ReportSite", "/view.aspx?gpdm=xxxxxx"), 1);
  }, When([] { return !ConfiguredSiteAddress("ReportSite", "").empty(); })).missing =
      "the research-report site (connect.cfg [URL] ReportSite)";
  t.Add(33622, "", [](CMainFrame& f, UINT) {
    OpenLink(f.GetSafeHwnd(), ConfiguredSiteAddress("NewsSite", "/web/list.aspx?code=xxxxxx"), 1);
  }, When([] { return !ConfiguredSiteAddress("NewsSite", "").empty(); })).missing =
      "the company-news site (connect.cfg [URL] NewsSite)";
  t.Add(5326, "", [](CMainFrame& f, UINT) {
    OpenLink(f.GetSafeHwnd(), ConfiguredSiteAddress("UserCenterSite", "/usercenter/login.aspx"), 0);
  }, When([] { return !ConfiguredSiteAddress("UserCenterSite", "").empty(); })).missing =
      "the user-centre site (connect.cfg [URL] UserCenterSite)";
  // 相关资讯 of the list and chart menus: the deep-query address filled for the current security, in the
  // desktop browser (the program's own web view is not built; the 深度查询 window follows chart pages only).
  t.Add(5402, "", [](CMainFrame& f, UINT) { OpenLink(f.GetSafeHwnd(), g_WebDeepQueryUrl, 0); },
        When([] { return !g_WebDeepQueryUrl.empty(); })).missing = "the deep-query address (connect.cfg [URL] DeepQueryURL)";
  t.Add(9280, "访问网站", [](CMainFrame& f, UINT) { OpenWebWithScheme(f, CfgString("Other", "CorpWeb")); },
        When([] { return !CfgString("Other", "CorpWeb").empty(); }));
  t.Add(9282, "用户论坛", [](CMainFrame& f, UINT) { OpenWebWithScheme(f, CfgString("Other", "ForumHost")); },
        When([] { return !CfgString("Other", "ForumHost").empty(); }));
  // The two web-page menus of connect.cfg [Other] WebPageNum/WebPageNum2 (the main menu's lists).
  t.Add(34201, 34280, "", [](CMainFrame& f, UINT id) {
    const std::string url = WebPageMenuAddress(id);
    if (!url.empty()) OpenLink(f.GetSafeHwnd(), url, g_InterfaceOptions.MainWebPageInsideOpen);
  }, [](CMainFrame&, CCmdUI* ui) { ui->Enable(WebPageMenuAddress(ui->m_nID).empty() ? FALSE : TRUE); });
  t.Add(32968, "联系我们", [](CMainFrame& f, UINT) { OpenLink(f.GetSafeHwnd(), CfgString("Other", "EmailURL"), 0); },
        When([] { return !CfgString("Other", "EmailURL").empty(); }));
  t.Add(32969, "在线帮助", [](CMainFrame& f, UINT) { OpenLink(f.GetSafeHwnd(), CfgString("Other", "HelpWebURL"), 0); },
        When([] { return !CfgString("Other", "HelpWebURL").empty(); }));
  t.Add(32967, "", [](CMainFrame& f, UINT) { f.RunFrameCommand(57667); });
  t.Add(57667, "帮助说明书", [](CMainFrame& f, UINT) { OpenHelp(f.GetSafeHwnd(), CfgString("Other", "HelpURL")); });
  // The framework's exit command: the same close as the caption's close button (question included).
  // Printing and its preview belong to the page in front: the quote grid, the
  // reports, the fund analysis and the chart pages print what they show.
  const auto printable = [] {
    IOpenView* v = Active();
    if (!v) return false;
    for (const char* kind : {"Grid", "His", "Jj", "Com", "Com2"})
      if (v->IsKindOf(kind)) return true;
    return false;
  };
  t.Add(57607, "打印", [](CMainFrame&, UINT id) {
    if (IOpenView* v = Active()) ::SendMessage(v->GetViewHwnd(), WM_COMMAND, id, 0);
  }, When(printable));
  t.Add(57609, "打印预览", [](CMainFrame&, UINT id) {
    if (IOpenView* v = Active()) ::SendMessage(v->GetViewHwnd(), WM_COMMAND, id, 0);
  }, When(printable));
  t.Add(57665, "退出系统", [](CMainFrame& f, UINT) { f.PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); });
  t.Add(57664, "关于本系统", [](CMainFrame& f, UINT) { RunAboutCommand(&f); });

  // ---- settings and tools ----
  t.Add(32958, "系统设置", [](CMainFrame& f, UINT) {
    if (IsFeatureRestricted()) return;
    const int start = f.m_tabSwitchMode == 5 ? 1 : 0;
    if (g_RunOptionsSheet) g_RunOptionsSheet(f, start);
  }, When([] { return (bool)g_RunOptionsSheet; }));
  // The options sheet opened on its page of the quote grid's tabs.
  t.Add(742, "定制切换标签", [](CMainFrame& f, UINT) {
    if (g_RunOptionsSheet) g_RunOptionsSheet(f, kOptionsTabsPage);
  }, When([] { return (bool)g_RunOptionsSheet; }));
  t.Add(9102, "用户板块设置", [](CMainFrame& f, UINT) {
    if (!IsFeatureRestricted()) RunBlockSheet(&f);
  });
  t.Add(32929, "交易设置", [](CMainFrame& f, UINT) {
    if (IsFeatureRestricted() || !g_Wendal.TC_GetDlg) return;
    // A module that gives no settings window (the stand-in's) is told, not left silent.
    if (!g_Wendal.TC_GetDlg(2)) AppMessageBox(f.GetSafeHwnd(), "交易模块没有提供交易设置窗口!", MB_ICONINFORMATION);
  }, When([] { return g_Wendal.TC_GetDlg != nullptr; })).missing = kTrading;
  t.Add(931, 933, "", [](CMainFrame& f, UINT id) { f.SendMessage(UM_OPEN_WEB_URL, 5, (LPARAM)(id + 70)); }, Grey())
      .missing = "the messaging program";
  t.Add(4000, "全屏显示", [](CMainFrame&, UINT) {}, [](CMainFrame& f, CCmdUI* ui) {
    ui->Enable(f.MdiArea() && f.MdiArea()->activeSubWindow() ? TRUE : FALSE);
    ui->SetCheck(0);
  });
  t.Add(4001, "最前端显示", [](CMainFrame& f, UINT) {
    // Changing a window's flags hides it: a frame that was shown comes back.
    const bool shown = f.isVisible();
    f.m_topMost = !f.m_topMost;
    f.setWindowFlag(Qt::WindowStaysOnTopHint, f.m_topMost != 0);
    if (shown) {
      f.show();
      f.activateWindow();
    }
  }, [](CMainFrame& f, CCmdUI* ui) { ui->SetCheck(f.m_topMost ? 1 : 0); });
  t.Add(32976, "系统备忘录", [](CMainFrame& f, UINT) {
    if (IsFeatureRestricted()) return;
    const std::string file = ResolvePath(g_PrivatePath + "Coolinfo.Txt");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !WriteFileAtomic(file, std::string())) {
      AppMessageBox(f.GetSafeHwnd(), ("无法建立系统备忘录文件:\n" + file).c_str(), MB_ICONWARNING);
      return;
    }
    // The memo is a text file of the user's folder, edited with the desktop's text editor.
    if (!ShellOpen(file))
      AppMessageBox(f.GetSafeHwnd(), ("无法打开系统备忘录文件:\n" + file + "\n(没有能打开文本文件的程序)").c_str(),
                    MB_ICONWARNING);
  });
  // 后退: what Esc does in the frame (the page before, the grid page left ...).
  t.Add(4439, "后退", [](CMainFrame& f, UINT) { f.PreTranslateKey(VK_ESCAPE, 0); });
  t.Add(9272, "通讯设置", [](CMainFrame& f, UINT) {
    if (IsFeatureRestricted()) return;
    CCommSettingsDlg dlg(&f);
    dlg.showTrading = g_Wendal.handle ? 1 : 0;   // the trading options when the edition has trading
    dlg.DoModal();
  });
  t.Add(33302, "主站测速", [](CMainFrame& f, UINT) {
    CSpeedTestDlg dlg(&f);
    dlg.m_mode = 0;
    if (dlg.DoModal() != IDOK || dlg.m_result < 0) return;
    // The chosen host becomes the primary one, and the terminal connects to it.
    const std::string file = g_HomePath + "connect.cfg";
    const std::string value = std::to_string(dlg.m_result);
    if (g_PremiumLoginMode) {
      WritePrivateProfileString("OTHERHOST", "L2PrimaryHost", value.c_str(), file.c_str());
      g_L2HostList.primary = dlg.m_result;
    } else {
      WritePrivateProfileString("HQHOST", "PrimaryHost", value.c_str(), file.c_str());
      g_HqHostList.primary = dlg.m_result;
    }
    f.OnDropHq();
    g_HqReconnectState = 0;
    g_DsReconnectState = 0;
    f.Reconnect(1);
  });
  t.Add(9278, 9278, "系统状态", [](CMainFrame& f, UINT) {
    CSystemStatusDlg dlg(&f);
    dlg.DoModal();
  });
  t.Add(33299, "系统状态", [](CMainFrame& f, UINT) { f.RunFrameCommand(9278); });
  t.Add(9281, "盘后数据下载", [](CMainFrame& f, UINT) {
    if (!NeedOnline(f.GetSafeHwnd())) return;
    CDownloadDlg dlg(&f);
    dlg.DoModal();
  });
  t.Add(541, "日线自动写盘", [](CMainFrame&, UINT) { g_UserSettings.Day_WriteDisk = !g_UserSettings.Day_WriteDisk; },
        Check([] { return g_UserSettings.Day_WriteDisk != 0; }));
  // The data-maintenance tool, when it is installed beside the data.
  t.Add(540, "数据维护工具", [](CMainFrame& f, UINT) {
    if (!IsFeatureRestricted()) LaunchTradingClient(g_HomePath + "Skarvel.exe", (std::uintptr_t)f.GetSafeHwnd(), nullptr, 0);
  }, When([] {
    std::error_code ec;
    return std::filesystem::is_regular_file(ResolvePath(g_HomePath + "Skarvel.exe"), ec);
  })).missing = kOutside;
  t.Add(33303, "", [](CMainFrame& f, UINT) {
    if (!NeedOnline(f.GetSafeHwnd())) return;
    // A report, a ranking or a screening that needs the whole market now
    // publishes its list: the quotes come in before it goes on computing
    // (it computed from the few quotes the pages had asked for).
    if (g_FullRefreshList) {
      const std::vector<int> list(g_FullRefreshList, g_FullRefreshList + std::max(0, g_FullRefreshCount));
      if (!list.empty()) RunRefreshHqDialog(&f, 0, list);
      return;
    }
    RunRefreshHqDialog(&f, 0, f.m_watchList);
  }, When([] { return g_Online != 0; }));
  t.Add(33618, "", [](CMainFrame& f, UINT) {
    if (g_Online) RunUpdateDataDialog(&f);
  });
  t.Add(5324, "", [](CMainFrame&, UINT) {
    RefreshAllQuotesIfStale(600);
    GetViewByName("TopFunc");
  }, NeedsView("TopFunc"));
  t.Later(34051, 34052, "", "the user data synchronisation");
  t.Later(34066, "", "the favourites ranking");
  // A notice of the premium account to the server's users: the session thread publishes it (so the
  // command waits for a running session, which only the premium login starts).
  t.Add(6204, "", [](CMainFrame& f, UINT) {
    if (!g_Online) {
      AppMessageBox(f.GetSafeHwnd(), "脱机状态下不能发布!", MB_ICONWARNING);
      return;
    }
    if (f.Session().HasPendingNotice()) {
      AppMessageBox(f.GetSafeHwnd(), "通告正在发布中,请稍侯再试!", MB_ICONINFORMATION);
      return;
    }
    CPublishNoticeDlg dlg(&f);
    if (dlg.DoModal() == IDOK && !dlg.text.empty()) f.Session().SetPendingNotice(dlg.text);
  }, [](CMainFrame& f, CCmdUI* ui) { ui->Enable(f.Session().IsRunning() ? TRUE : FALSE); }).missing =
      "a premium login (the session that publishes)";
  t.Add(34384, "", [](CMainFrame& f, UINT) {
    if (!g_Online) {
      AppMessageBox(f.GetSafeHwnd(), "请先连接到行情主站!", MB_ICONWARNING);
      return;
    }
    ConnectDsMarket(0);
  }, When([] { return g_DsEnabled && !g_DsOnline.load() && g_CalcBusy == 0; }));   // not under a screening's workers
  t.Add(34385, "", [](CMainFrame& f, UINT) {
    if (g_DsConnection) g_DsConnection->Close();
    g_DsOnline = 0;
    g_DsConnected = 0;
    g_DsReconnectState = 0;
    AppMessageBox(f.GetSafeHwnd(), (g_DsOemName + "连接被断开!").c_str(), MB_ICONINFORMATION);
  }, When([] { return g_DsEnabled && g_DsOnline.load(); }));
  // The local instruments' sheet on the command's page; afterwards the views read the lists again.
  const auto localSheet = [](CMainFrame& f, UINT id) {
    RunLocalStockSheet(&f, id == 34386 ? 0 : id == 34387 ? 1 : 2);
    if (IViewRegistry* views = GetViewRegistry())
      if (IOpenView* active = views->GetActiveView()) ::PostMessage(active->GetViewHwnd(), 4054, 0, 0);   // the lists changed
    RefreshQuoteViews();
    BuildLocalBlocks();
  };
  t.Add(34386, 34387, "", localSheet, When([] { return g_LocalStockStore != nullptr; }));
  t.Add(34514, "退市品种管理", localSheet, When([] { return g_LocalStockStore != nullptr; }));
  t.Add(33296, "自动升级", [](CMainFrame& f, UINT) {
    // The upgrade program is a Windows program: it is not started on this platform.
    AppMessageBox(f.GetSafeHwnd(), "无相关升级信息.请连接行情主站!", MB_ICONINFORMATION);
  }, Grey()).missing = "the upgrade program (not started on this platform)";
  t.Add(33662, "监控剪贴板", [](CMainFrame&, UINT) { ToggleClipboardWatch(); },
        [](CMainFrame&, CCmdUI* ui) { ui->SetCheck(ClipboardWatchOn() ? 1 : 0); });
  // The information server: connect while in use and not connected (a
  // failed connect says nothing), disconnect while connected (no automatic
  // retry afterwards).
  t.Add(33305, "连接资讯主站", [](CMainFrame& f, UINT) {
    if (!g_Online) {
      AppMessageBox(f.GetSafeHwnd(), "请先连接到行情主站!", MB_ICONINFORMATION);
      return;
    }
    if (g_FrameConfig.info && f.m_hooks.infoConnect) f.m_hooks.infoConnect(0);
  }, When([] {
    return g_FrameConfig.info != 0 && g_MainFrame && g_MainFrame->m_hooks.infoIsConnected &&
           !g_MainFrame->m_hooks.infoIsConnected();
  }));
  t.Add(33306, "断开资讯主站", [](CMainFrame& f, UINT) {
    if (!g_FrameConfig.info) return;
    if (f.m_hooks.infoDisconnect) f.m_hooks.infoDisconnect();
    f.m_infoConnectAttempts = 100;
    AppMessageBox(f.GetSafeHwnd(), "资讯连接被断开!", MB_ICONINFORMATION);
  }, When([] { return g_MainFrame && g_MainFrame->m_hooks.infoIsConnected && g_MainFrame->m_hooks.infoIsConnected(); }));
  t.Later(33252, "理财金算盘", "the calculator module");
  // Personal finance through the outside investment program; the personal-finance library is not built.
  t.Add(624, "个人理财", [](CMainFrame& f, UINT) {
    if (g_UserSettings.ExternInvest) RunInvestProgram(&f);
  }, When([] { return g_UserSettings.ExternInvest != 0; })).missing = "the personal-finance module";
  t.Add(33697, "", [](CMainFrame&, UINT) { OpenSecurity(".HSI", 27, 1); }, When([] { return g_DsEnabled != 0; }));
  t.Add(33716, "", [](CMainFrame&, UINT) { OpenSecurity("000012", 1, 1); });
  // The broker's related site: the registry program (2322, not on this desktop) when both of its
  // texts are configured, else the F11 web page (2321).
  t.Add(646, "", [](CMainFrame& f, UINT) {
    const login_config& c = g_LoginConfig;
    if (!c.HKey_Path.empty() && !c.HKey_KeyString.empty()) f.RunFrameCommand(2322);
    else if (!c.F11WebPageName.empty()) f.RunFrameCommand(2321);
  }, When([] {
    const login_config& c = g_LoginConfig;
    return (c.HKey_Path.empty() || c.HKey_KeyString.empty()) && !c.F11WebPageName.empty() && F11WebPageAvailable();
  })).missing = "the broker's related sites";
  // The options page and the exchange calendar of this year, in the desktop browser.
  t.Add(9299, "", [](CMainFrame& f, UINT) { OpenLink(f.GetSafeHwnd(), ConfiguredSiteAddress("OptionSite", "/ggqh/"), 0); },
        When([] { return !ConfiguredSiteAddress("OptionSite", "").empty(); })).missing =
      "the options site (connect.cfg [URL] OptionSite)";
  t.Add(34391, "", [](CMainFrame& f, UINT) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    OpenLink(f.GetSafeHwnd(), ExchangeCalendarAddress(CfgString("URL", "CalendarURL"), local.tm_year + 1900), 0);
  }, When([] { return !ExchangeCalendarAddress(CfgString("URL", "CalendarURL"), 2000).empty(); })).missing =
      "the exchange calendar address (connect.cfg [URL] CalendarURL)";
  t.Add(34039, "标记管理", [](CMainFrame& f, UINT) { RunMarkManager(f); });
  // The marks of a security menu the main window owns (a layout's quote
  // panel): they go to the page the user looks at, as its own menu's do, and
  // its rule enables and checks them.
  t.Add(33751, 33761, "", [](CMainFrame&, UINT id) {
    if (IOpenView* v = g_Views.GetActiveView()) ::SendMessage(v->GetViewHwnd(), WM_COMMAND, id, 0);
  }, [](CMainFrame&, CCmdUI* ui) {
    IOpenView* v = g_Views.GetActiveView();
    if (!v || !ui->DoUpdate(v->GetViewHwnd())) ui->Enable(FALSE);
  });

  // ---- screening, formulas and alerts ----
  t.Add(33031, "公式管理器", [](CMainFrame& f, UINT) {
    // Not while a long computation holds the engine.
    if (!g_CalcInterface || g_CalcBusy > 0 || IsFeatureRestricted()) return;
    if (g_CalcInterface->PopupDlg(5) == 0) return;
    // The formulas changed: every chart page computes and draws with them again.
    for (int i = 0; i < g_Views.GetViewCount(); ++i)
      if (IOpenView* v = g_Views.GetViewAt(i); v && (v->IsKindOf("Com") || v->IsKindOf("Com2"))) SendToView(v, 2136, 0);
    // And the indicator trees list them again.
    for (int i = 0; i < f.TreePane().GetPageCount(); ++i)
      if (auto* zb = dynamic_cast<CZbTree*>(f.TreePane().GetPage(i))) zb->Refresh();
  }, When([] { return g_CalcInterface && CalcInterface::GetEditorHook() && g_CalcBusy == 0; }));
  t.Add(33030, "条件选股", [](CMainFrame& f, UINT) {
    CConditionXgDlg::SetLocalDataCheck(LocalDataCheck);
    ShowModelessOnce(f, MODELESS_CONDITION_XG, [&] { return NewModeless<CConditionXgDlg>(f); });
  }, ScreeningFree({MODELESS_COMPOSITE_XG, MODELESS_CUSTOM_XG, MODELESS_CLEVER_XG, MODELESS_PLUGIN_XG}, true));
  t.Add(9002, "综合选股", [](CMainFrame& f, UINT) {
    CCompositeXgDlg::SetLocalDataCheck(LocalDataCheck);
    ShowModelessOnce(f, MODELESS_COMPOSITE_XG, [&] { return NewModeless<CCompositeXgDlg>(f); });
  }, ScreeningFree({MODELESS_CONDITION_XG, MODELESS_CLEVER_XG, MODELESS_PLUGIN_XG}, true));
  t.Add(33154, "定制选股", [](CMainFrame& f, UINT) {
    ShowModelessOnce(f, MODELESS_CUSTOM_XG, [&] { return NewModeless<CCustomXgDlg>(f); });
  }, ScreeningFree({MODELESS_CONDITION_XG, MODELESS_COMPOSITE_XG, MODELESS_CLEVER_XG, MODELESS_PLUGIN_XG}, false));
  t.Add(33175, "智能选股", [](CMainFrame& f, UINT) {
    ShowModelessOnce(f, MODELESS_CLEVER_XG, [&] { return OpenSignalScreening(&f, LocalDataCheck); });
  }, When([] { return g_CalcInterface != nullptr; }));
  t.Add(9100, "插件选股", [](CMainFrame& f, UINT) {
    CPluginXgDlg::SetLocalDataCheck(LocalDataCheck);
    ShowModelessOnce(f, MODELESS_PLUGIN_XG, [&] { return NewModeless<CPluginXgDlg>(f); });
  }, ScreeningFree({MODELESS_CONDITION_XG, MODELESS_COMPOSITE_XG, MODELESS_CUSTOM_XG, MODELESS_CLEVER_XG}, false));
  t.Add(33032, "条件选股测试", [](CMainFrame& f, UINT) {
    CSysTestDlg::SetLocalDataCheck(LocalDataCheck);
    ShowModelessOnce(f, MODELESS_FORMULA_TEST, [&] { return NewModeless<CFormulaTestDlg>(f); });
  }, When([] { return g_CalcInterface != nullptr; }));
  t.Add(33033, "交易系统测试", [](CMainFrame& f, UINT) {
    CSysTestDlg::SetLocalDataCheck(LocalDataCheck);
    ShowModelessOnce(f, MODELESS_SYSTEM_TEST, [&] { return NewModeless<CSysTestDlg>(f); });
  }, When([] { return g_CalcInterface != nullptr; }));
  t.Add(33034, "探索最佳指标", [](CMainFrame& f, UINT) {
    CIndexTestDlg::SetLocalDataCheck(LocalDataCheck);
    ShowModelessOnce(f, MODELESS_INDEX_TEST, [&] { return NewModeless<CIndexTestDlg>(f); });
  }, When([] { return g_CalcInterface != nullptr; }));
  // The tool bar's screening button: its drop-down of the screening and test windows.
  t.Add(33188, "选股器", [](CMainFrame& f, UINT id) { ShowToolBarDropDown(f, id); });
  t.Add(33042, "选择品种", [](CMainFrame& f, UINT) {
    CSelectStockDlg dlg(&f);
    dlg.current = GetActiveSecurityNo();
    if (dlg.DoModal() != IDOK || !g_StockTable) return;
    const security_record* s = g_StockTable->GetStockByIndex(dlg.FirstChosen());
    if (!s) return;
    const std::string code(s->code, strnlen(s->code, sizeof s->code));
    const bool ds = g_StockTable->IsDsStock(s) != 0;
    const std::string text = std::to_string((int)s->market) + code;
    ExecuteKbdChoice(ds ? s->market + 20 : 0, text.c_str());
  });
  t.Add(33093, "市场雷达设置", [](CMainFrame& f, UINT) { RunRadarSettings(f); });
  t.Add(33094, "市场雷达开关", [](CMainFrame& f, UINT) {
    g_RadarOn = !g_RadarOn;
    if (f.m_hooks.buildWatchList) f.m_hooks.buildWatchList(&f.m_watchList);
  }, Check([] { return g_RadarOn != 0; }));
  t.Add(33000, "市场雷达列表", [](CMainFrame&, UINT) {
    if (g_WarnEngine) g_WarnEngine->ShowRadarList();
  }, When([] { return g_WarnEngine != nullptr; }));
  t.Add(33719, "条件预警设置", [](CMainFrame& f, UINT) { RunConditionSettings(f); });
  t.Add(33717, "条件预警开关", [](CMainFrame& f, UINT) {
    g_ConditionWarnOn = !g_ConditionWarnOn;
    if (f.m_hooks.buildWatchList) f.m_hooks.buildWatchList(&f.m_watchList);
  }, Check([] { return g_ConditionWarnOn != 0; }));
  t.Add(33718, "条件预警列表", [](CMainFrame&, UINT) {
    if (g_WarnEngine) g_WarnEngine->ShowConditionList();
  }, When([] { return g_WarnEngine != nullptr; }));
  t.Add(5350, "设置条件预警", [](CMainFrame& f, UINT) { RunStockConditionDialog(f, GetActiveSecurityNo()); },
        When([] { return g_WarnEngine != nullptr; }), "Ctrl+Y");
  t.Add(32160, "在线人气", [](CMainFrame& f, UINT) {
    if (!g_Online || !g_ServerOptions.online_popularity) return;
    ShowModelessOnce(f, MODELESS_ONLINE_COUNT, [&] { return NewModeless<COnlineCountDlg>(f); });
  }, When([] { return g_Online && g_ServerOptions.online_popularity; }));
  t.Add(32979, "股票组合计算", [](CMainFrame& f, UINT) {
    ShowModelessOnce(f, MODELESS_BLOCK_CALC, [&] { return NewModeless<CBlockCalcDlg>(f); });
  });
  t.Add(32921, "网络流量", [](CMainFrame& f, UINT) {
    // Made on first use; afterwards the same window (it keeps measuring while hidden).
    CWnd*& w = f.m_modeless[MODELESS_TRAFFIC];
    if (!w) {
      auto* d = new CTrafficStatsDlg(&f);
      if (!d->CreateModeless(&f)) {
        delete d;
        return;
      }
      w = d;
    }
    w->ShowWindow(SW_SHOW);
  });
  // The scrolling information: the status bar's rows, or its own window
  // where the status bar has none (connect.cfg [Other] SupportStatusRoll).
  t.Add(33335, "滚动资讯", [](CMainFrame& f, UINT) {
    user_settings& s = g_UserSettings;
    if (!s.RollBarDisabled) {
      s.RollBarOn = s.RollBarOn ? 0 : 1;
      if (s.RollBarOn && !s.RollOpen && !s.RollOpen_Slow) s.RollOpen = 1;
      RelayoutStatusRolls(f);
      return;
    }
    if (CScrollInfoBar::Current()) {
      CScrollInfoBar::CloseCurrent();
      s.RollBarOn = 0;
    } else {
      s.RollBarOn = CScrollInfoBar::Open(&f) ? 1 : 0;
    }
  }, Check([] {
    return g_UserSettings.RollBarDisabled ? CScrollInfoBar::Current() != nullptr : g_UserSettings.RollBarOn != 0;
  }), "Ctrl+5");
  t.Add(1700, "滚动资讯设置", [](CMainFrame& f, UINT) {
    CScrollInfoSettingsDlg dlg(&f);
    if (dlg.DoModal() != IDOK) return;
    if (!g_UserSettings.RollBarDisabled) {
      f.StatusBar().PostMessage(UM_ROLL_APPLY, 0, 0);
      f.StatusBar().PostMessage(UM_ROLL_REFILL, 0, 0);
      f.StatusBar().PostMessage(UM_ROLL_REFILL, 1, 0);
    } else if (CScrollInfoBar* bar = CScrollInfoBar::Current()) {
      bar->setWindowFlag(Qt::WindowStaysOnTopHint, g_UserSettings.TopMost != 0);
      bar->ShowWindow(SW_SHOWNOACTIVATE);
      bar->PostMessage(UM_ROLL_APPLY, 0, 0);
      bar->PostMessage(UM_ROLL_REFILL, 0, 0);
      bar->PostMessage(UM_ROLL_REFILL, 1, 0);
    }
  });
  t.Add(1701, "滚动资讯", [](CMainFrame& f, UINT) { f.RunFrameCommand(33335); });
  t.Add(1702, "", [](CMainFrame& f, UINT) {
    if (g_UserSettings.RollBarDisabled) return;
    g_UserSettings.RollBarOn = 1;
    if (!g_UserSettings.RollOpen_Slow) g_UserSettings.RollOpen = 1;
    RelayoutStatusRolls(f);
  }, When([] { return g_UserSettings.RollBarDisabled == 0; }));
  t.Add(3000, 3200, "", [](CMainFrame& f, UINT id) { ShowCompRank(f, id); });
  // Broker-seat tracking from the menu opens the tracking window, which is
  // not built: greyed (a seat unit's double click still follows its seat).
  t.Later(34392, "", "the broker-seat tracking window");
  // The main-force monitor: made once, restored when minimised.
  t.Add(1948, "主力监控精灵", [](CMainFrame& f, UINT) {
    if (!g_ServerOptions.stamp_quotes) return;
    ShowModelessOnce(f, MODELESS_MONITOR, [&] { return NewModeless<CMainForceMonitorDlg>(f); });
  }, When([] { return g_ServerOptions.stamp_quotes != 0; }));
  t.Add(33620, "权证盘口王", [](CMainFrame& f, UINT) { RunWarrantBook(f); });
  t.Add(33619, "权证盘口王设置", [](CMainFrame& f, UINT) { RunWarrantSettings(f); });
  // The securities' premium decisions: the quote grid's DDE, SUP and long/short lists.
  t.Add(33701, 33703, "", [](CMainFrame& f, UINT id) {
    if (!IsLevel2Enabled()) return;
    f.SendViewCommand(1, 7);
    if (IOpenView* grid = GetViewByName("Grid")) ::SendMessage(grid->GetViewHwnd(), WM_COMMAND, 7091 + (id - 33701), 0);
  }, When([] { return IsLevel2Enabled() != 0; })).missing = kPremium;
  t.Later(33704, 33705, "", "the premium right of the sectors");
  t.Add(33706, 33708, "", [](CMainFrame& f, UINT id) { ShowPremiumUnitPage(f, id); },
        When([] { return IsLevel2Enabled() && g_HasRightE; })).missing = kPremium;
  t.Add(9060, "星空图", [](CMainFrame& f, UINT) { f.SendViewCommand(6, 0); }, NeedsView("AdvHq")).missing = kPremium;
  t.Add(795, "基金分析平台", [](CMainFrame& f, UINT) { f.SendViewCommand(8, 0); }, NeedsView("Jj"));
  t.Add(34068, "重仓持股基金", [](CMainFrame& f, UINT) {
    // The funds that hold the current security (the fund data brought down first).
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(GetActiveSecurityNo()) : nullptr;
    if (!s) return;
    if (!LoadFundHoldings()) RequestFundDataUpdate();
    CJjHoldDlg dlg(&f);
    dlg.m_mode = 3;
    dlg.m_code = std::string(s->code, strnlen(s->code, 6));
    dlg.m_caption = dlg.m_code + "主要被下列基金所持有";
    dlg.DoModal();
  }, When([] { return GetActiveSecurityNo() >= 0; }));
  // 所属板块 from the windows whose menus the frame owns (the quote panel's);
  // the pages' own menus and Ctrl+R go to the page, which sends the same.
  t.Add(559, "所属板块", [](CMainFrame& f, UINT) { ShowStockBlocks(f, (WPARAM)GetActiveSecurityNo(), 0); },
        When([] { return GetActiveSecurityNo() >= 0; }), "Ctrl+R");
  t.Add(1775, "江恩正方", [](CMainFrame&, UINT) { RunGannSquare(GetActiveSecurityNo()); });

  // ---- trading ----
  // With F9WTUseF12Key the F9 order program sits here, and F9 runs the terminal's own trading.
  t.Add(33029, "交易委托", [](CMainFrame& f, UINT) {
    if (g_InterfaceOptions.F9WTUseF12Key && RunF9OrderProgram(&f)) return;
    f.RunFrameCommand(33002);
  }, When(TradeBound)).missing = kTrading;
  t.Add(30447, "交易委托", [](CMainFrame& f, UINT) { f.RunFrameCommand(33029); }, When(TradeBound));
  // The terminal's own trading: the trading page shown (after the trading login), or hidden again.
  t.Add(33002, "", [](CMainFrame& f, UINT) {
    if (f.TradingPageShown() && !f.AuxPane().IsFullSize()) {
      if (g_Wendal.TC_BeforeHideWT) g_Wendal.TC_BeforeHideWT();
      f.ShowPane(1, 0);
      f.SetFocus();
      return;
    }
    f.ShowTradingPage();
  }, When(TradeBound));
  // The added order programs of connect.cfg [AddedWT] (the menu of the caption bar's trading button).
  t.Add(33003, 33004, "", [](CMainFrame& f, UINT id) { RunAddedOrderProgram(f, (int)(id - 33003)); },
        [](CMainFrame&, CCmdUI* ui) {
          const int k = (int)ui->m_nID - 33003;
          ui->Enable(k >= 0 && k < 2 && !g_BrokerConfig.addedWtPath[k].empty() ? TRUE : FALSE);
        }).missing = kOutside;
  // The information-centre login (the link "qeinfo"): its program of the installation, told the frame's window.
  t.Add(33027, "", [](CMainFrame& f, UINT) {
    const std::string program = g_HomePath + "infocenter\\Mivaro.exe";
    if (!FileExists(program)) return;
    char owner[24];
    std::snprintf(owner, sizeof owner, "%lX", (unsigned long)(std::uintptr_t)f.GetSafeHwnd());
    if (!LaunchTradingClient(program, (std::uintptr_t)f.GetSafeHwnd(), owner, 0))
      AppMessageBox(f.GetSafeHwnd(), "运行[infocenter\\Mivaro.exe]出错,\r\n请先安装此程序模块!", MB_ICONERROR);
  }, When([] { return FileExists(g_HomePath + "infocenter\\Mivaro.exe"); })).missing =
      "the information-centre program";
  // The broker's companion program of [EXTERN] AlongPathFile (the link "qomiinfo"). The trading
  // account is never handed over on its command line, where every local user could read it.
  t.Add(33028, "", [](CMainFrame& f, UINT) {
    const std::string& path = g_LoginConfig.AlongPathFile;
    if (path.empty() || LaunchTradingClient(path, (std::uintptr_t)f.GetSafeHwnd(), nullptr, 0)) return;
    char msg[400];
    std::snprintf(msg, sizeof msg, "运行[%s]出错,\r\n请先安装此程序模块!", path.c_str());
    AppMessageBox(f.GetSafeHwnd(), msg, MB_ICONERROR);
  }, When([] { return !g_LoginConfig.AlongPathFile.empty(); })).missing = kOutside;
  t.Add(372, "", [](CMainFrame& f, UINT) {
    if (f.AuxPane().IsWindowVisible()) {
      if (g_Wendal.TC_BeforeHideWT) g_Wendal.TC_BeforeHideWT();
      f.ShowPane(1, 0);
    }
    f.ShowPane(0, 0);
    if (ActiveIs("WebInfo") || ActiveIs("HomePage") || ActiveIs("Txt") || ActiveIs("News")) GetViewByName("Grid");
    if (!g_Online) f.PostMessage(WM_COMMAND, 33297, 0);
    f.SetFocus();
  });
  // F9: the configured outside order program (connect.cfg [EXTERN] F9WTPATH), else the terminal's own trading.
  t.Add(611, "", [](CMainFrame& f, UINT) {
    if (!g_InterfaceOptions.F9WTUseF12Key && !CfgInt("Other", "DebugMode") && RunF9OrderProgram(&f)) return;
    f.RunFrameCommand(33002);
  }, When([] { return TradeBound() || !CfgString("EXTERN", "F9WTPATH").empty(); }), "F9");
  t.Add(5280, 5321, "", [](CMainFrame& f, UINT id) {
    if (!CheckTradeLogin(f.GetSafeHwnd())) return;
    f.ShowAuxPane(9);
    const bool buy = id <= 5300;
    ::PostMessage(f.AuxPane().GetSafeHwnd(), buy ? 6471 : 6472, buy ? id - 5280 : id - 5301,
                  (LPARAM)GetActiveSecurityNo());
  }, When(TradeBound));
  t.Add(5080, 5121, "", [](CMainFrame& f, UINT id) {
    if (!CheckTradeLogin(f.GetSafeHwnd())) return;
    const bool buy = id <= 5100;
    ::PostMessage(f.AuxPane().GetSafeHwnd(), buy ? 6471 : 6472, buy ? id - 5080 : id - 5101,
                  (LPARAM)-GetActiveSecurityNo());
  }, When(TradeBound));
  t.Add(5322, "", [](CMainFrame& f, UINT) {
    if (!CheckTradeLogin(f.GetSafeHwnd())) return;
    f.ShowAuxPane(9);
    ::PostMessage(f.AuxPane().GetSafeHwnd(), 6473, 0, (LPARAM)GetActiveSecurityNo());
  }, When(TradeBound));
  t.Add(5323, "闪电委托", [](CMainFrame& f, UINT) {
    if (!CheckTradeLogin(f.GetSafeHwnd())) return;
    ::PostMessage(f.AuxPane().GetSafeHwnd(), 6480, 0, 0);
    SetCurrentAccount("闪电委托");
  }, When(TradeBound));
  t.Later(5325, "", kTrading);
  t.Later(5403, "", kTrading);
  // The broker's mini page, with the broker-services module in use.
  t.Add(5404, "", [](CMainFrame&, UINT) {
    using ShowMiniPageFn = int (*)(int);
    if (g_Dorrick.handle && g_Dorrick.QS_ShowMiniPage) reinterpret_cast<ShowMiniPageFn>(g_Dorrick.QS_ShowMiniPage)(0);
  }, When([] { return g_Dorrick.handle && g_Dorrick.QS_ShowMiniPage; })).missing = "the broker-services module";
  // 发送预埋单 and 设置预埋单 belong to the chart page in front (its intraday chart takes them).
  t.Add(34056, 34057, "", [](CMainFrame&, UINT id) {
    if (ActiveIs("Com")) SendToView(Active(), WM_COMMAND, id, 0);
  }, When([] { return ActiveIs("Com"); }));
  return t.rows;
}

}  // namespace

const std::vector<frame_command>& FrameCommandTable() { return BuildTable(); }

const frame_command* FindFrameCommand(UINT id) {
  for (const frame_command& c : FrameCommandTable())
    if (id >= c.first && id <= c.last) return &c;
  return nullptr;
}

void QueryFrameCommandState(CMainFrame& frame, UINT id, int* enabled, int* checked) {
  struct probe : CCmdUI {
    int on = 1, mark = 0;
    void Enable(BOOL b) override { on = b ? 1 : 0; }
    void SetCheck(int c) override { mark = c; }
    void SetRadio(BOOL b) override { mark = b ? 1 : 0; }
  } ui;
  ui.m_nID = id;
  const frame_command* c = FindFrameCommand(id);
  if (!c) ui.on = 0;
  else if (c->update) c->update(frame, &ui);
  if (enabled) *enabled = ui.on;
  if (checked) *checked = ui.mark;
}

BOOL FrameUpdateCommandUI(CMainFrame* frame, CCmdUI* ui) {
  if (!frame || !ui) return FALSE;
  const frame_command* c = FindFrameCommand(ui->m_nID);
  if (!c) return FALSE;
  if (c->update) c->update(*frame, ui);
  else ui->Enable(TRUE);
  return TRUE;
}

BOOL CMainFrame::RunFrameCommand(UINT id) {
  const frame_command* c = FindFrameCommand(id);
  if (!c || !c->handler) return FALSE;
  // A greyed command does nothing, also when it arrives by another way than its menu.
  int enabled = 1;
  QueryFrameCommandState(*this, id, &enabled, nullptr);
  if (!enabled) return TRUE;
  c->handler(*this, id);
  return TRUE;
}

// ---- the view dispatcher --------------------------------------------------------

int MarketClassListType(UINT command) {
  if (command >= 33103 && command <= 33111) return (int)(command - 33103);
  if (command >= 33112 && command <= 33114) return (int)(command - 33112) + 12;
  return -1;
}

UINT FrameCodeCommand(int code) {
  if (code >= 81 && code <= 88) return (UINT)(33103 + code - 81);
  if (code >= 1011 && code <= 1015) return (UINT)(5091 + code - 1011);
  if (code >= 1016 && code <= 1020) return (UINT)(5081 + code - 1016);
  if (code >= 1021 && code <= 1025) return (UINT)(5102 + code - 1021);
  if (code >= 1026 && code <= 1030) return (UINT)(5112 + code - 1026);
  static const std::pair<int, UINT> kCodes[] = {
      {89, 33112},   {811, 33113},  {812, 33114},  {901, 33031},  {902, 33032},  {903, 33033},  {904, 33034},
      {905, 33030},  {906, 33154},  {907, 33175},  {908, 9100},   {909, 9002},   {910, 33093},  {911, 33000},
      {912, 33252},  {913, 32979},  {914, 32160},  {915, 624},    {916, 33191},  {917, 32160},  {918, 33719},
      {919, 33718},  {921, 1775},   {922, 34068},  {923, 795},    {924, 34393},  {925, 32800},  {930, 32958},
      {931, 9102},   {932, 9272},   {933, 9281},   {934, 540},    {935, 33296},  {936, 57667},  {937, 9282},
      {1000, 33029}, {1001, 5091},  {1003, 5102},  {1002, 5322},  {1005, 5323},  {1006, 5291},  {1007, 5302},
      {1080, 33621}, {1100, 622},   {1101, 605},   {1102, 624},
  };
  for (const auto& [c, id] : kCodes)
    if (c == code) return id;
  return 0;
}

int CMainFrame::SendViewCommand(int kind, int code) {
  IOpenView* active = Active();
  switch (kind) {
    case 0: {
      if (code == 0) {
        ToggleTreePane(*this);
        return 1;
      }
      if (code == 5) {
        F5Switch(*this);
        return 1;
      }
      if (code == 920) {
        if (active) ::PostMessage(active->GetViewHwnd(), WM_COMMAND, 33233, 0);
        return 1;
      }
      if (code >= 2000) {
        if (IOpenView* v = GetViewByName("Com2")) SendToView(v, UM_OPEN_LAYOUT, (WPARAM)(code - 2000));
        return 1;
      }
      const UINT id = FrameCodeCommand(code);
      if (!id) return 0;
      OnCommand(id);
      return 1;
    }
    case 1: {
      // A layout in front takes the grid's commands when one of its grids is free for them.
      auto* layout = dynamic_cast<CComView2*>(active);
      IOpenView* v = layout && layout->HasFreeGridUnit() ? active : GridQuietly();
      if (!v) return 0;
      SendToView(v, UM_VIEW_COMMAND, (WPARAM)code);
      return 1;
    }
    case 2: {
      if (code >= 150 && code <= 199) return 0;   // the fixed security entries are not configured
      if (code == 350) return RunFrameCommand(33041);
      CComView* com = ActiveComView();
      if (code == 351) {
        if (com && ComPageKind(com) == 2) com->SendMessage(WM_COMMAND, 33035, 0);
        return 1;
      }
      // F1 (the trade list) on an analysis page: the page of the list shows the day bars instead.
      if (code == 502 && com && ComPageKind(com) == 2) g_KlistRequest = 1;
      const int stock = GetActiveSecurityNo();
      if (stock >= 0 && !com && g_StockTable) {
        if (code == 16 || code == 17 || code == 30) return 1;
        if (code != 8 && !(code >= 801 && code <= 812))
          if (const security_record* s = g_StockTable->GetStockByIndex(stock)) {
            const std::string c(s->code, strnlen(s->code, sizeof s->code));
            // 多股同列 walks the list the trader was looking at (the grid's
            // rows, a report's), from the cells around its current security.
            std::vector<std::int16_t> list;
            if (code == 900) {
              list.assign(kMaxListStocks, 0);
              list.resize((std::size_t)std::clamp(GetActiveStockList(list.data()), 0, kMaxListStocks));
              if (std::find(list.begin(), list.end(), (std::int16_t)stock) == list.end()) list.clear();
            }
            ShowSecurityInChart(2, c.c_str(), s->market, code, 0, list.empty() ? nullptr : list.data(), (int)list.size(),
                                stock, nullptr);
            return 1;
          }
      }
      ShowSecurityInChart(1, g_CurrentCode.c_str(), g_CurrentMarket, code, 0, nullptr, 0, 0, nullptr);
      return 1;
    }
    case 3: {
      if (code != 801 && code != 802) return 0;
      if (!IsViewKindBuilt("Txt")) {
        // No text page in this build: the F10 text in its own window, or what is missing.
        if (code == 801) ShowF10Text(this, GetActiveSecurityNo());
        else AppMessageBox(GetSafeHwnd(), "本版本没有权息资料页面.", MB_ICONINFORMATION);
        return 1;
      }
      IOpenView* v = GetViewByName("Txt");
      if (!v) return 0;
      SendToView(v, UM_VIEW_COMMAND, (WPARAM)code);
      return 1;
    }
    case 4: {
      IOpenView* v = FindViewByName("News");
      if (!v) return 0;
      SendToView(v, UM_VIEW_COMMAND, (WPARAM)code);
      return 1;
    }
    case 5: {
      if (code < 400 || code > 406) return 0;
      if (code > 400 && !ConfirmLocalDataComplete(this, 0)) return 1;
      g_ReportStartMode = code > 402 ? 3 : code - 400;
      g_ReportStartKind = code > 402 ? code - 403 : 0;
      if (IOpenView* v = FindViewByName("His")) {
        SendToView(v, UM_VIEW_COMMAND, (WPARAM)code);
        return 1;
      }
      return OpenViewByName("His") ? 1 : 0;
    }
    case 6: {
      RefreshAllQuotesIfStale(600);
      IOpenView* v = GetViewByName("AdvHq");
      if (!v) return 0;
      SendToView(v, UM_VIEW_COMMAND, (WPARAM)code);
      return 1;
    }
    case 7: return 1;
    case 8: {
      if (IOpenView* v = FindViewByName("Jj")) {
        SendToView(v, UM_VIEW_COMMAND, (WPARAM)code);
        return 1;
      }
      return OpenViewByName("Jj") ? 1 : 0;
    }
    default: return 0;
  }
}

// ---- the tool bar ---------------------------------------------------------------

const std::vector<UINT>& ToolBarCommonButtons() {
  static const std::vector<UINT> k = {641, 33039, 33040, 33041, 33068, 622, 605, 624, 33029, 33031, 33188, 33663, 0};
  return k;
}

const std::vector<UINT>* ToolBarSetButtons(int set) {
  static const std::vector<UINT> k[14] = {
      {31701, 31702, 31703, 32795},
      {33235, 33186, 5069, 33234, 4021, 4104, 6001, 6002},
      {33235, 33274, 33292, 33295, 33293, 33182, 4021, 4104, 33263, 6001, 6002},
      {33235, 33234, 6001, 6002},
      {6001, 6002},
      {33082, 33083, 33084, 33199},
      {33082, 33083, 33084, 33199, 0, 31701, 33069, 33071, 33070, 33078},
      {33082, 33083, 33084, 33199, 0, 31701, 33077},
      {33082, 33083, 33084, 33199, 0, 31701, 33072},
      {31700, 33768, 33228, 33229},
      {32963, 33228, 33229},
      {33768},
      {9490, 33650},
      {0},
  };
  return set >= 0 && set < 14 ? &k[set] : nullptr;
}

int ToolBarCommonImage(int position) {
  const std::vector<UINT>& c = ToolBarCommonButtons();
  int separators = 0;
  for (int i = 0; i < position && i < (int)c.size(); ++i) separators += c[(size_t)i] == 0;
  return position - separators;
}

int ToolBarSetImage(UINT id) {
  static const UINT kList[40] = {33235, 4104,  33186, 4021,  33234, 6001,  6002,  33082, 33083, 33084,
                                 33199, 32963, 31700, 33768, 33069, 33071, 33070, 33072, 33078, 33077,
                                 31701, 31702, 31703, 32795, 33228, 33229, 5069,  33274, 33263, 33292,
                                 33293, 33182, 33295, 33330, 33331, 33332, 33333, 9490,  33650, 641};
  const std::vector<UINT>& c = ToolBarCommonButtons();
  const int base = (int)c.size() - (int)std::count(c.begin(), c.end(), 0u);
  int pos = 0;
  for (int i = 0; i < 40; ++i)
    if (kList[i] == id) {
      pos = i;
      break;
    }
  return base + pos;
}

int ToolBarDropDownMenu(UINT id) {
  static const std::pair<UINT, int> k[] = {{33188, 0}, {33199, 1}, {31700, 2}, {31701, 3}, {31702, 4}, {31703, 5},
                                           {5069, 18}, {33292, 12}, {33293, 13}, {33295, 14}, {582, 28}};
  for (const auto& [c, m] : k)
    if (c == id) return m;
  return -1;
}

bool ToolBarHasArrow(UINT id) {
  switch (id) {
    case 5069: case 31701: case 31702: case 31703: case 33199: case 33292: case 33293: case 33295: case 33188:
      return true;
    default: return false;
  }
}

void CMainFrame::SetToolBarSet(int set, int noLayout) {
  if (m_toolBarLocked || set == m_toolBarSet || set == -1) return;
  const std::vector<UINT>* page = ToolBarSetButtons(set);
  if (!page) return;
  m_toolBarSet = set;
  std::vector<UINT> all = ToolBarCommonButtons();
  all.insert(all.end(), page->begin(), page->end());
  m_wndToolBar.SetButtons(all);
  const std::size_t common = ToolBarCommonButtons().size();
  for (std::size_t i = 0; i < m_wndToolBar.Buttons().size(); ++i) {
    tool_button& b = m_wndToolBar.Buttons()[i];
    if (!b.command) continue;
    const frame_command* c = FindFrameCommand(b.command);
    if (c && c->text && *c->text) b.text = c->text;
    else b.text = "";
    b.dropDown = i < common ? b.command == 33188 : ToolBarHasArrow(b.command);
    int enabled = 1;
    if (c) QueryFrameCommandState(*this, b.command, &enabled, nullptr);
    b.enabled = enabled != 0;
  }
  m_wndToolBar.SetColumns(-1);
  if (noLayout != 1) RecalcLayout();
}

void CMainFrame::RefreshToolBarStates() {
  bool changed = false;
  for (tool_button& b : m_wndToolBar.Buttons()) {
    if (!b.command || !FindFrameCommand(b.command)) continue;
    int enabled = 1;
    QueryFrameCommandState(*this, b.command, &enabled, nullptr);
    if (b.enabled != (enabled != 0)) {
      b.enabled = enabled != 0;
      changed = true;
    }
  }
  if (changed) m_wndToolBar.Invalidate();
  // The caption's function buttons follow the commands they send.
  for (UINT id : {CCaptionBar::ID_BT0, CCaptionBar::ID_BT1, CCaptionBar::ID_BT2, CCaptionBar::ID_BT3, CCaptionBar::ID_BT4}) {
    const UINT command = m_wndCaptionBar.FunctionButtonCommand(id);
    if (!command || !FindFrameCommand(command)) continue;
    int enabled = 1;
    QueryFrameCommandState(*this, command, &enabled, nullptr);
    m_wndCaptionBar.EnableFunctionButton(id, enabled != 0);
  }
}

// ---- modeless windows -----------------------------------------------------------

const std::vector<modeless_window>& ModelessWindowTable() {
  static const std::vector<modeless_window> k = {
      {MODELESS_CONDITION_XG, 33030, "CConditionXgDlg", 299}, {MODELESS_COMPOSITE_XG, 9002, "CCompositeXgDlg", 9020},
      {MODELESS_CUSTOM_XG, 33154, "CCustomXgDlg", 383},       {MODELESS_CLEVER_XG, 33175, "CCleverXgDlg", 426},
      {MODELESS_PLUGIN_XG, 9100, "CPluginXgDlg", 458},        {MODELESS_FORMULA_TEST, 33032, "CSysTestDlg", 491},
      {MODELESS_SYSTEM_TEST, 33033, "CSysTestDlg", 491},      {MODELESS_INDEX_TEST, 33034, "CIndexTestDlg", 493},
      {MODELESS_ONLINE_COUNT, 32160, "COnlineCountDlg", 548}, {MODELESS_STOCK_BLOCKS, 6040, "CStockBlocksDlg", 568},
      {MODELESS_CONTRIBUTION, 6043, "CContributionDlg", 11005}, {MODELESS_BLOCK_CALC, 32979, "CBlockCalcDlg", 575},
      {MODELESS_TRAFFIC, 32921, "CTrafficStatsDlg", 11000},   {MODELESS_VIDEO, 33739, "CWebWindow", 11002},
      {MODELESS_DEEP_QUERY, 2183, "CWebWindow", 11002},       {MODELESS_SCROLL_INFO, 33335, "CScrollInfoBar", 562},
      {MODELESS_COMP_RANK, 3000, "CCompRankDlg", 379},        {MODELESS_BROKER_SEAT, 6044, "CBrokerSeatDlg", 830},
      {MODELESS_MONITOR, 1948, "CMainForceMonitorDlg", 11008}, {MODELESS_KQS, 33620, "CKqsDlg", 11006},
      {MODELESS_KQS2, 33620, "CKqs2Dlg", 11007},
  };
  return k;
}

namespace {

// Whether a dialog below the window runs its own modal loop now (a question
// or a download the window started, which lives on its caller's stack as a
// child of the window).
bool RunsModalDialog(const QWidget* w) {
  for (const QWidget* child : w->findChildren<QWidget*>())   // the dialogs have no meta-object of their own
    if (auto* d = dynamic_cast<const CDialog*>(child); d && d->IsModal()) return true;
  return false;
}

}  // namespace

int CMainFrame::OnModelessClosed(HWND window) {
  if (!window) return 0;
  for (CWnd*& w : m_modeless)
    if (w && w->GetSafeHwnd() == window) {
      if (RunsModalDialog(w) || IsHandlingMessage(window)) {
        // Deleted now, the window would take that dialog, and the loop that
        // runs it further up the stack, with it (or pull its own handler from
        // under it, a computation that pumps messages): it goes once they are done.
        QTimer::singleShot(50, this, [this, window] { OnModelessClosed(window); });
        return 1;
      }
      CWnd* gone = w;
      w = nullptr;
      gone->DestroyWindow();
      if (g_AlertEngineForgetWindow) g_AlertEngineForgetWindow(window);
      delete gone;
      return 1;
    }
  // A list window of the alert engine: the engine forgets it.
  if (g_AlertEngineForgetWindow && g_AlertEngineForgetWindow(window)) return 1;
  return 0;
}

// ---- the batch requester ----------------------------------------------------------

void CMainFrame::ReleaseBatchRequester() {
  if (!m_batchRequester) return;
  SetOwnerWindow(kBatchOwner, nullptr);
  if (g_BatchRequester == m_batchRequester.get()) g_BatchRequester = nullptr;
  PageServices().refreshAllQuotesIfStale = nullptr;
  m_batchRequester.reset();
}

// ---- the frame's messages ----------------------------------------------------------

bool FrameCommandMessage(CMainFrame* frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!frame) return false;
  CMainFrame& f = *frame;
  *result = 0;
  if (message == UM_TRAY_NOTIFY) {
    if (lParam == 513 || lParam == 515) {
      f.RunFrameCommand(33166);
    } else if (lParam == 516) {
      f.raise();
      CNewMenu menu;
      if (menu.LoadMenu(IDR_MENU_CONTEXT))
        if (CMenu* tray = menu.FindPopupByText("<TRAY>")) {
          const QPoint p = QCursor::pos();
          tray->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x(), p.y(), f.GetSafeHwnd());
        }
    }
    return true;
  }
  // A module's security (the code and market its command callback kept).
  if (message == UM_PLUGIN_COMMAND && ((wParam & 0xFFFF) == 11 || (wParam & 0xFFFF) == 12)) {
    OpenSecurity(g_ModuleCode, g_ModuleMarket, (wParam & 0xFFFF) == 11 ? 1 : 0);
    return true;
  }
  if (message == UM_SHOW_RATING_DIALOG) {
    if (g_HqRatingFeature) ShowNuvikRatingDialog((int)wParam);
    return true;
  }
  if (message == UM_SHOW_STOCK_BLOCKS) {   // 所属板块 of a page
    *result = ShowStockBlocks(f, wParam, lParam);
    return true;
  }
  if (message == UM_SHOW_BROKER_TRACK) {   // a seat unit's double click
    *result = ShowBrokerTrack(f.GetSafeHwnd(), (int)wParam);
    return true;
  }
  if (message >= UM_ROLL_ITEM_CLICK && message <= UM_ROLL2_CLOSE) {
    // A click on a marquee's item: a title opens its news text in the
    // information module, a security its page. The close marks are the
    // status bar rows' own.
    if (message == UM_ROLL_CLOSE || message == UM_ROLL2_CLOSE) {
      user_settings& s = g_UserSettings;
      if (s.RollBarDisabled) return true;
      (message == UM_ROLL_CLOSE ? s.RollOpen : s.RollOpen_Slow) = 0;
      s.RollBarOn = s.RollOpen || s.RollOpen_Slow ? 1 : 0;
      RelayoutStatusRolls(f);
      return true;
    }
    const std::vector<ext_info_title>& titles =
        message == UM_ROLL_ITEM_CLICK ? g_RollTitles.fast : g_RollTitles.slow;
    if (message <= UM_ROLL2_ITEM_CLICK && wParam == 2 && lParam >= 1 && (std::size_t)lParam <= titles.size()) {
      ext_info_title t = titles[(std::size_t)lParam - 1];
      INFO_ShowFunc(f.GetSafeHwnd(), 976, 1, 0, 0, nullptr, 1, &t, nullptr, 0, 0);
    } else if (message <= UM_ROLL2_ITEM_CLICK && wParam == 3 && g_StockTable) {
      if (security_record* s = g_StockTable->GetStockByIndex((int)lParam)) {
        const std::string code(s->code, strnlen(s->code, sizeof s->code));
        OpenSecurity(code.c_str(), (std::int16_t)s->market, 0);
      }
    }
    return true;
  }
  if (message == UM_TREE_LINK) {   // a tree's deep-query link
    OpenDeepQuery(f);
    return true;
  }
  if (message != UM_OPEN_WEB_URL) return false;
  const int hi = (int)((lParam >> 16) & 0xFFFF), lo = (int)(lParam & 0xFFFF);
  switch (wParam) {
    case 0: *result = f.SendViewCommand(hi, lo); break;
    case 1:
      if (lParam != 10000) {
        IOpenView* v = ActiveIs("His") ? Active() : GridQuietly();
        SendToView(v, 2228, 0, lParam);
      }
      break;
    case 2:
      if (lParam != 0xFFFF) {
        if (hi >= 1 && hi <= 3 && (ActiveIs("Com") || ActiveIs("Com2"))) {
          SendToView(Active(), 2230, hi == 1 ? 1 : hi == 2 ? 2 : 0, lo);
        } else {
          ShowSecurityInChart(1, g_CurrentCode.c_str(), g_CurrentMarket, lo + (hi ? 32000 : 20000), 0, nullptr, 0, 0,
                              nullptr);
        }
      }
      break;
    case 3:
      f.ShowInfoPage(3, 1);
      SendToView(Active(), UM_JBFX_FUNC, 0, lParam);
      break;
    case 4: case 6: case 7:
      f.ShowInfoPage((int)wParam, 1);
      SendToView(Active(), UM_INFO_PAGE_FUNC, 0, lParam);
      break;
    case 5:
      // The messaging program (lParam 1001) would take the account on its command line: not started.
      if (lParam == 1001) break;
      f.ShowInfoPage(5, lParam >= 0 ? 1 : 0);
      SendToView(Active(), UM_IE_NAVIGATE, 0, 0);
      break;
    default: break;
  }
  return true;
}

int FrameViewCommand(CWnd* frame, int kind, int command) {
  auto* f = dynamic_cast<CMainFrame*>(frame);
  return f ? f->SendViewCommand(kind, command) : 0;
}
