// The main frame: creation, layout, commands, the session notices and close.
// Answer routing and the connection events are in frame_routing.cpp, the
// timers in frame_timers.cpp.
#include "shell/frame_shell_events.h"
#include "shell/order_prompts.h"
#include "shell/function_trees.h"
#include "shell/scroll_info_bar.h"
#include "shell/main_frame.h"

#include "shell/assis_wnd.h"
#include "shell/nuvik_binding.h"
#include "units/panels/panel_settings.h"

#include "shell/frame_startup_checks.h"
#include "shell/frame_info.h"
#include "grid/report_hot_sector.h"
#include "grid/hqgrid_unit.h"
#include "net/ds_market_tables.h"
#include "shell/ds_connect_dlg.h"
#include "shell/local_data_questions.h"
#include "shell/main_frame_kbd.h"
#include "shell/frame_commands.h"
#include "shell/link_opener.h"

#include <QTimer>
#include <QCoreApplication>
#include <QMdiArea>
#include <QScreen>
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/global_objects.h"
#include "common/globals.h"
#include "common/settings_file.h"
#include "common/view_switch.h"
#include "common/trading_time.h"
#include "controls/child_frame.h"
#include "controls/menu_tree_page.h"
#include "controls/my_dock_bar.h"
#include "controls/kbd_wizard_wnd.h"
#include "data/grid_tabs.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "shell/column_files.h"
#include "shell/frame_alerts.h"
#include "common/calc_engine.h"
#include "shell/link_loss.h"
#include "shell/login_config.h"
#include "shell/login_dlg.h"
#include "shell/upgrade_notice_dlg.h"
#include "shell/outside_modules.h"
#include "formula/services/formula_hooks.h"
#include "shell/terminal_app.h"
#include "data/local_stock_store.h"
#include "data/pkday_store.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "common/state/shell_state.h"
#include "shell/user_settings.h"
#include "units/zst/mine_cache.h"
#include "net/hq_protocol.h"
#include "shell/startup_config.h"
#include "shell/urgent_notice.h"
#include "res/menus.h"
#include "net/batch_requester.h"
#include "platform/gui/tray_icon.h"
#include "pages/page_services.h"
#include "units/fxt/tools/draw_tools.h"
#include "units/panels/bigorder_list.h"

int g_SilentClose = 0;
int g_MemoryErrorClose = 0;
int g_BusyComputing = 0;
int g_RestartAfterExit = 0;
int g_Downloading = 0;
int g_DownloadStoring = 0;
int g_LoginSequenceDone = 0;
int g_DsLoginSucceeded = 0;
int g_ReconnectCount = 0;
int g_HqConnectDate = 0, g_HqConnectTime = 0, g_DsConnectDate = 0, g_DsConnectTime = 0;
CMainFrame* g_MainFrame = nullptr;
frame_config g_FrameConfig;
session_account g_SessionAccount;
std::string g_LoginUserName;

void QuoteLoginAccount(std::string* userGbk, std::string* passwordGbk) {
  if (g_PremiumLoginMode && !g_SessionAccount.user.empty()) {
    *userGbk = Utf8ToGbk(g_SessionAccount.user);
    *passwordGbk = Utf8ToGbk(g_SessionAccount.password);
  } else {
    *userGbk = "newjy";
    passwordGbk->clear();
  }
}

namespace {

// The registered messages, registered when the program loads.
const UINT kInfoDisconnectMsg = RegisterWindowMessage("InfoDisconnect");
const UINT kFirstStepFailMsg = RegisterWindowMessage("FirstStepFail");
const UINT kCleanCacheMineTitleMsg = RegisterWindowMessage("CleanCacheMineTitle");
const UINT kRollInfoTitleOkMsg = RegisterWindowMessage("RollInfoTitleOK");
const UINT kTopInfoTitleOkMsg = RegisterWindowMessage("TopInfoTitleOK");
const UINT kQueryAccountMsg = RegisterWindowMessage("Query_Account");
const UINT kReturnAccountMsg = RegisterWindowMessage("Return_Account");
const UINT kExitGetmsgMsg = RegisterWindowMessage("Exit_Getmsg");

// The folder-bound variant: the home folder, then the name, every backslash a blank.
UINT FolderBoundMessage(const char* name) {
  std::string text = g_HomePath + name;
  std::replace(text.begin(), text.end(), '\\', ' ');
  return RegisterWindowMessage(text.c_str());
}

// The drawing tool bar's commands.
// The drawing bar's text buttons: two characters a line, two lines.
constexpr int kDrawToolLabelWidth = 26, kDrawToolLabelHeight = 30;
const std::vector<UINT> kDrawTools = {4105, 4106, 4107, 4129, 4130, 4124, 4125, 4120, 4127, 4128,
                                      4108, 4109, 4110, 4111, 4112, 4113, 4114, 4115, 4121, 4116,
                                      4117, 4119, 4122, 4123, 4118, 4126, 4150, 4149};


// The top-level menu entries of the caption bar.
const std::vector<std::string> kMenuTexts = {"系统(&S)", "功能(&F)", "报价(&Q)", "分析(&A)", "资讯(&N)",
                                             "工具(&T)", "帮助(&H)"};

std::string ConnectCfg() { return g_HomePath + "connect.cfg"; }

// Deletes every file and subfolder below the folder; the folder itself stays.
void DeleteFolderContents(const std::string& folderWin) {
  std::error_code ec;
  const std::filesystem::path dir(ResolvePath(folderWin));
  if (!std::filesystem::is_directory(dir, ec)) return;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
}
int CfgInt(const char* section, const char* key, int def) { return ProfileGetInt(section, key, def, ConnectCfg()); }

// The default data reload of a full reconnect.
int DefaultReloadDataObjects() {
  delete g_StockTable;
  g_StockTable = nullptr;
  DeleteFolderContents(g_PrivatePath + "cache\\");
  delete g_LocalStockStore;
  g_LocalStockStore = new (std::nothrow) CLocalStockStore();
  if (!g_LocalStockStore) return 0;
  g_LocalStockStore->Load(1);
  delete g_PkDayStore;
  g_PkDayStore = new (std::nothrow) CPkDayStore();
  g_StockTable = new (std::nothrow) CStockTable();
  if (!g_StockTable) return 0;
  return g_StockTable->Load(g_Offline) ? 1 : -1;
}

}  // namespace

void ReadFrameConfig() {
  // The keys the login's reader keeps, then the few only the frame reads.
  const login_config& l = g_LoginConfig;
  frame_config c;
  c.title = !l.TitleName.empty() ? l.TitleName : (l.PreName.empty() ? g_PreName : l.PreName) + "证券分析交易系统";
  c.showVersion = l.ShowVersoin;
  c.netErrorReLogin = l.NetErrorReLogin;
  c.hintSwitch = l.HintSwitch;
  c.noUrgent = l.NoUrgent;
  c.useDs = l.UseDS;
  c.restRightBtn = l.RestRightBtn;
  for (const chat_area_page& p : l.ChatAreas) {
    frame_config::aux_page a;
    a.caption = p.caption;
    a.kind = p.kind;
    a.url = p.url;
    c.auxPages.push_back(a);
  }
  c.dsAutoStopTicks = std::max(0, CfgInt("Other", "DSAutoStopMinute", 0)) * 3;
  c.supportStatusRoll = CfgInt("Other", "SupportStatusRoll", 0);
  c.supportSlowStatusRoll = CfgInt("Other", "SupportSlowStatusRoll", 0);
  c.embedTabSel = std::clamp(CfgInt("Other", "EmbedTabSel", 0), 0, 2);
  c.infoAutoConnect = l.AutoConnectIn;
  c.info = l.Info;
  g_FrameConfig = c;
}

UINT HotKeyModifiers(int storedFlags) {
  UINT m = 0;
  if (storedFlags & 4) m |= HOTKEY_MOD_ALT;
  if (storedFlags & 2) m |= HOTKEY_MOD_CONTROL;
  if (storedFlags & 1) m |= HOTKEY_MOD_SHIFT;
  return m;
}

CMainFrame::CMainFrame() : CWnd(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  SetBackgroundColor(RGB(0x80, 0x80, 0x80));
  reconnectDelayMs = [this] { return RandomReconnectDelay(); };
  m_hooks.runReconnectLogin = [](int) { return (int)IDCANCEL; };
  m_hooks.reloadDataObjects = DefaultReloadDataObjects;
  m_hooks.exitConfirm = [] {
    return AppMessageBox(nullptr, "您确定要退出本系统吗?", MB_OKCANCEL | MB_ICONQUESTION) == IDOK ? 1 : 0;
  };
  m_hooks.askReconnect = [](const char* text, const char*, int*) {
    return AppMessageBox(nullptr, text, MB_OKCANCEL | MB_ICONQUESTION);
  };
  m_hooks.askDownloadData = [this](const char* question) { return AskDownloadData(this, question); };
  m_hooks.runDsConnectDialog = [](int) { return (int)IDCANCEL; };
  m_hooks.showUrgentNotice = ShowUrgentNotice;
  m_hooks.broadcast = [](UINT, WPARAM, LPARAM) {};
  m_hooks.writeColumnFiles = [](std::vector<std::string>* failed) { return WriteColumnFiles(failed); };
  m_hooks.tradeStatus = [] { return g_Wendal.TC_GetJyStatus ? g_Wendal.TC_GetJyStatus(0, 0, 0) : 0; };
  m_hooks.tradingLogin = [] { return RunLoginDialog(0, 1); };
  InstallWarnEngine(this);
  // Quotes of the status bar's securities refresh its status window.
  HqQuoteHooksRef().isStatusBarSecurity = IsStatusBarSecurity;
  HqQuoteHooksRef().refreshStatusWnd = [this] { RefreshStatusWnd(); };
  m_hooks.bigOrderUnits = [] { return g_BigvolUnitCount; };   // the big-order panels
  onDestroyed = [] {
    if (QCoreApplication::instance()) QCoreApplication::quit();
  };
}

CMainFrame::~CMainFrame() {
  UninstallWarnEngine(this);
  HqQuoteHooksRef().isStatusBarSecurity = nullptr;
  HqQuoteHooksRef().refreshStatusWnd = nullptr;
  ReleaseBatchRequester();
  UninstallFrameCommands(this);
  m_session.Stop();
  m_session.Join(5000);
  m_notice.Join();
  if (m_markTips && g_MarkTips == m_markTips.get()) g_MarkTips = nullptr;
  InstallFrameKbdSpirit(nullptr);
  if (g_MainFrame == this) {
    g_MainFrame = nullptr;
    SetHqDisconnectHandler(nullptr);
  }
  if (g_AnswerWnd.load() == GetSafeHwnd()) g_AnswerWnd = nullptr;
  if (g_MainFrameWnd.load() == GetSafeHwnd()) g_MainFrameWnd = nullptr;
}

std::unique_ptr<CMainFrame> CreateMainFrame(bool show) {
  ReadFrameConfig();
  auto frame = std::make_unique<CMainFrame>();
  if (!frame->LoadFrame(show)) return nullptr;
  return frame;
}

BOOL CMainFrame::LoadFrame(bool show) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  RECT r{avail.left(), avail.top(), avail.left() + std::min(avail.width(), 1280), avail.top() + std::min(avail.height(), 800)};
  return Create("", show ? (DWORD)WS_VISIBLE : (DWORD)0, r, nullptr, 0);
}

void CMainFrame::Step(int step) {
  if (m_hooks.closeStep) m_hooks.closeStep(step);
}

int CMainFrame::RandomReconnectDelay() {
  static unsigned seed = (unsigned)NowSeconds() * 2654435761u + 1;
  seed = seed * 1103515245u + 12345u;
  return 500 * (int)(1 + ((seed >> 16) % 4));
}

void CMainFrame::UpdateCaption() {
  m_caption = g_FrameConfig.title;
  if (g_FrameConfig.showVersion) m_caption += "V5.66";
  SetWindowText(m_caption);
  // The status caption: the broker's name in the centre when the edition
  // wants it, replaced by the quote service in use; then the trading state.
  std::string state;
  if (g_InterfaceOptions.ShowPreNameInTopCenter) state = g_LoginConfig.PreName + " - ";
  if (IsLevel2Enabled()) state = "高速行情 ";
  else if (HasTopInfoItems()) state = "VIP行情 ";
  else if (g_LoginConfig.OnlyHK && g_DsOnline.load() && !g_RightH) state = "延时港股 ";
  const int jy = m_hooks.tradeStatus ? m_hooks.tradeStatus() : 0;
  if (!(jy & 1)) state += "交易未登录";
  else if (jy & 2) state += "交易已锁定";
  else if (g_LoginConfig.CXMode) state += "查询已登录";
  else if (g_FastTradeLogin) state += "闪电交易已登录";
  else state += "交易已登录";
  if (jy & 8) state += "(线路重连)";
  m_wndCaptionBar.SetTitle(state);
}

void CMainFrame::ReapplyDsRule() {
  const int jy = m_hooks.tradeStatus ? m_hooks.tradeStatus() : 1;
  if (g_RightH) {
    g_DsEnabled = 1;
    g_FrameConfig.dsAutoStopTicks = 0;
  } else if (g_InterfaceOptions.DSMustJy && !(jy & 1)) {
    g_DsEnabled = 0;
  }
  m_dsInFrame = (g_FrameConfig.useDs || g_RightH) ? 1 : 0;
}

template <class Tree>
static QWidget* MakeTree(HWND frame) {
  auto* t = new Tree(frame);
  t->CreatePage();
  return t;
}

void CMainFrame::AddTreePages() {
  // Kinds: 0 functions (CGnTree), 1 stocks (CGpTree), 2 indicators
  // (CZbTree), 4 market information (CZxTree), 6 and 7 the broker's own
  // information tree (CZx2Tree, CZx3Tree with the metadata tree).
  m_wndTreeBar.ClearTabTable();
  const HWND self = GetSafeHwnd();
  const interface_options& o = g_InterfaceOptions;
  if (o.CustomQsZXTree) {
    const std::string name = o.CustomQsZxTreeName.empty() ? "研究资讯" : o.CustomQsZxTreeName;
    auto broker = [&] { return o.HasMetaCJZX ? MakeTree<CZx3Tree>(self) : MakeTree<CZx2Tree>(self); };
    if (!o.CustomQsZxPosSecond) {
      m_wndTreeBar.AddPage(name, broker(), o.HasMetaCJZX ? 7 : 6);
      m_wndTreeBar.AddPage("市场信息", MakeTree<CZxTree>(self), 4);
    } else {
      m_wndTreeBar.AddPage("市场信息", MakeTree<CZxTree>(self), 4);
      m_wndTreeBar.AddPage(name, broker(), 6);
    }
    m_wndTreeBar.AddPage("技术指标", MakeTree<CZbTree>(self), 2);
    return;
  }
  m_wndTreeBar.AddPage("功能", MakeTree<CGnTree>(self), 0);
  m_wndTreeBar.AddPage("资讯", MakeTree<CZxTree>(self), 4);
  m_wndTreeBar.AddPage("股票", MakeTree<CGpTree>(self), 1);
  m_wndTreeBar.AddPage("指标", MakeTree<CZbTree>(self), 2);
}

void CMainFrame::AddAuxPages() {
  m_wndRestBar.ClearTabTable();
  bool started = false;
  for (size_t i = 0; i < g_FrameConfig.auxPages.size() && i < 20; ++i) {
    const frame_config::aux_page& p = g_FrameConfig.auxPages[i];
    const int kind = p.kind >= 0 && p.kind < CTabControlBar::kKinds ? p.kind : -1;
    const bool flagged = p.kind == 0 || p.kind == 1 || p.kind == 8;
    started = started || flagged;
    if (kind == 9) {   // the trading module's page
      auto* page = new CTextPage;
      page->Create("", WS_CHILD, RECT{}, nullptr, 0);
      page->SetTexts(p.caption, "交易委托");
      m_wndRestBar.AddPage(p.caption, page, kind, flagged);
      continue;
    }
    // A web page, loaded when it is first shown.
    auto* page = new CAssisWnd;
    page->SetPage(p.caption, p.kind, p.url);
    page->Create("", WS_CHILD, RECT{}, nullptr, 0);
    m_wndRestBar.AddPage(p.caption, page, kind, flagged);
  }
  m_wndRestBar.SetStartFlag(started);
}

// What the caption bar needs of the configuration: its function buttons,
// the submenus it inserts and the adjustments before a submenu shows.
static caption_options CaptionOptions() {
  caption_options o;
  const interface_options& io = g_InterfaceOptions;
  o.edition = IsEdition(edition_kind::k12) ? 12 : IsEdition(edition_kind::k8) ? 8 : 0;
  o.webButton = io.WebButtonInCaption != 0;
  o.webButton2 = io.WebButtonInCaption2 != 0;
  o.rightWebBtn = io.RightWebBtn != 0;
  o.captionQsWebUrl = io.CaptionQSWebURL;
  o.captionHqUrl = io.CaptionHQURL;
  o.webButtonUrl = io.WebButtonURL;
  o.webButtonUrl2 = io.WebButtonURL2;
  o.noAdvert = io.NoAdvert != 0;
  o.level2Extras = IsLevel2WithExtras() != 0;
  o.hasDs = g_DsEnabled != 0;
  o.dsName = g_DsOemName;
  o.programDir = g_HomePath;
  o.corpWeb = g_LoginConfig.CorpWeb;
  o.hasVoma = g_LoginConfig.HasVOMA != 0;
  o.emailStr = g_LoginConfig.EmailStr;
  o.helpWebStr = g_LoginConfig.HelpWebStr;
  o.addZxStr = g_LoginConfig.AddZxStr;
  o.f11WebPageName = g_LoginConfig.F11WebPageName;
  o.hasWebInfo = g_LoginConfig.HasWebInfo != 0;
  o.webInfoUrlSet = !g_LoginConfig.WebInfoURL.empty();
  o.videoFlag = g_LoginConfig.VideoFlag != 0;
  o.addedWtName = g_BrokerConfig.addedWtCaption;
  o.addedWt1Name = g_BrokerConfig.addedWtName[0];
  o.addedWt2Name = g_BrokerConfig.addedWtName[1];
  for (int k = 0; k < 2; ++k) {
    std::vector<caption_web_page>& pages = k == 0 ? o.webPages : o.webPages2;
    for (const web_page_entry& e : g_WebPageMenus[k].entries) pages.push_back({e.caption, e.url});
    (k == 0 ? o.webListName : o.webListName2) = g_WebPageMenus[k].title.empty() ? "网页" : g_WebPageMenus[k].title;
  }
  return o;
}

int CMainFrame::OnCreate() {
  g_MainFrame = this;
  SetHqDisconnectHandler(FrameLinkLost);
  InstallFrameInfo(this);
  InstallFrameShellEvents(this);
  // Folder-bound variants of the messages other programs of this folder answer.
  m_exitMessage = kExitGetmsgMsg;
  m_exitMessageFolder = FolderBoundMessage("Exit_Getmsg");
  m_queryAccountFolder = FolderBoundMessage("Query_Account");
  m_returnAccountFolder = FolderBoundMessage("Return_Account");
  (void)kInfoDisconnectMsg;
  (void)kFirstStepFailMsg;
  (void)kRollInfoTitleOkMsg;
  (void)kTopInfoTitleOkMsg;
  (void)kQueryAccountMsg;
  (void)kReturnAccountMsg;

  ReapplyDsRule();
  if (m_dsInFrame && g_UserSettings.FixedWidth < 194) g_UserSettings.FixedWidth = 194;
  UpdateCaption();

  // The bars and panes; a bar that cannot be made fails the creation.
  const RECT none{0, 0, 0, 0};
  RegisterProgramMenus();
  m_wndCaptionBar.SetFrame(this);
  m_wndCaptionBar.SetOptions(CaptionOptions());
  // The custom layout pages join the layout submenu, a new column every 28.
  m_wndCaptionBar.appendLayoutItems = [](CMenu* menu) {
    LoadPadPages();
    for (size_t i = 0; i < g_PadPages.size(); ++i)
      menu->AppendMenu((UINT)MF_STRING | (i > 0 && i % 28 == 0 ? (UINT)MF_MENUBARBREAK : 0u), 2100 + i, g_PadPages[i].name.c_str());
  };
  m_wndCaptionBar.buildDsMenu = [](CMenu* menu) { BuildHkMenu(menu); };
  m_wndCaptionBar.openLink = [this](const std::string& url, bool inside) { ::OpenLink(GetSafeHwnd(), url, inside ? 1 : 0); };
  m_wndCaptionBar.launchProgram = [](const std::string& program, const std::string&) { ShellOpen(ResolvePath(program)); };
  m_wndCaptionBar.SetMenuTexts(kMenuTexts);
  m_wndCaptionBar.SetTerminalMode(g_TerminalMode != 0);
  if (!m_wndCaptionBar.Create("", WS_CHILD | WS_VISIBLE, none, this, CCaptionBar::kBarId)) return -1;
  m_wndCaptionBar.RebuildButtons(128);
  UpdateCaption();
  m_wndToolBar.SetCommandTarget(GetSafeHwnd());
  if (!m_wndToolBar.Create("", WS_CHILD | WS_VISIBLE, none, this, 59392)) return -1;
  // Drawn as labels when the edition has no bitmap.
  if (g_Switches.HasBigToolBar) m_wndToolBar.SetImageLists(32, 980, 981, 982);
  else m_wndToolBar.SetImageLists(16, 128, 128, 128);
  m_wndStatusBar.StatusWnd().SetSource(this);
  m_wndStatusBar.StatusWnd().SetCommandTarget(GetSafeHwnd());
  PrepareStatusRolls(&m_wndStatusBar);
  if (!m_wndStatusBar.Create("", WS_CHILD | WS_VISIBLE, none, this, CMyStatusBar::kBarId)) return -1;
  const int rows = g_FrameConfig.supportStatusRoll ? GetStatusBarsHeight() : 0;
  m_wndStatusBar.SetMinHeight((g_UserSettings.BigStatusBar ? 20 : 17) + rows);
  if (!g_UserSettings.bStatusBarShow) m_wndStatusBar.ShowWindow(SW_HIDE);

  for (UINT id : {TIMER_INDEX_QUOTES, TIMER_MONITOR, TIMER_CLOCK, TIMER_SEND_KICK, TIMER_WATCHDOG, TIMER_ROLL_QUOTES,
                  TIMER_WATCH_LIST, TIMER_IDLE, TIMER_L2_LIST0, TIMER_L2_LIST1, TIMER_AUTO_HIDE}) {
    UINT period = 0;
    switch (id) {
      case TIMER_INDEX_QUOTES: period = (UINT)std::clamp(g_UserSettings.StatusRefreshTime, 5, 60) * 1000; break;
      case TIMER_MONITOR: period = 4000; break;
      case TIMER_CLOCK: period = 3000; break;
      case TIMER_SEND_KICK: period = 100; break;
      case TIMER_WATCHDOG: period = 20000; break;
      case TIMER_ROLL_QUOTES: period = 12000; break;
      case TIMER_WATCH_LIST: period = 5000; break;
      case TIMER_IDLE: period = 1000; break;
      case TIMER_L2_LIST0: period = 6000; break;
      case TIMER_L2_LIST1: period = 8000; break;
      default: period = 200; break;
    }
    SetTimer(id, period);
  }
  if (g_UserSettings.AutoHideBar || !g_UserSettings.bToolBarShow) m_wndToolBar.ShowWindow(SW_HIDE);

  // The drawing tool bar floats hidden, three buttons a row.
  m_wndDrawToolBar.SetCommandTarget(GetSafeHwnd());
  if (!m_wndDrawToolBar.Create("画线工具", WS_CHILD, none, this, 4104)) return -1;
  m_wndDrawToolBar.SetButtons(kDrawTools);
  // Text buttons (the bar has no images): each names its tool in two or four
  // characters, four on two lines.
  for (tool_button& b : m_wndDrawToolBar.Buttons()) {
    b.text = DrawToolTip((int)b.command);
    b.label = DrawToolLabel((int)b.command);
  }
  m_wndDrawToolBar.SetButtonSize(kDrawToolLabelWidth, kDrawToolLabelHeight);
  m_wndDrawToolBar.SetColumns(3);

  SendMessage(UM_TOOLBAR_SET, 13, 0);

  // The function-tree pane: its pages land with the trees; the tabs are there.
  m_wndTreeBar.SetCaption("功能树");
  m_wndTreeBar.SetPreferredSize(g_FrameConfig.treeWidth, 0);
  m_wndTreeBar.SetButtonOptions(TRUE, FALSE);
  if (!m_wndTreeBar.Create("功能树", WS_CHILD, none, this, 246)) return -1;
  m_wndTreeBar.SetDockSide(CMyControlBar::kDockLeft);
  m_wndTreeBar.onRecalcLayout = [this] { RecalcLayout(); };
  AddTreePages();
  m_wndTreeBar.SetActiveTab(g_UserSettings.LastTreeSel);
  if (g_UserSettings.bTreeShow || g_InterfaceOptions.FirstOpenZXTree) m_wndTreeBar.ShowWindow(SW_SHOW);

  // The auxiliary pane with one page per [Integrity] entry.
  m_wndRestBar.SetCaption("辅助区");
  m_wndRestBar.SetPreferredSize(220, g_FrameConfig.restHeight);
  m_wndRestBar.SetCloseButton(g_FrameConfig.restRightBtn != 0);
  m_wndRestBar.SetButtonOptions(TRUE, TRUE);
  m_wndRestBar.SetShowGripper(FALSE);
  m_wndRestBar.SetDefaultDockedHeight(g_FrameConfig.restHeight);
  if (!m_wndRestBar.Create("辅助区", WS_CHILD, none, this, 245)) return -1;
  m_wndRestBar.SetDockSide(CMyControlBar::kDockBottom);
  m_wndRestBar.onRecalcLayout = [this] { RecalcLayout(); };
  // The panes' tab strips: the account-level look with the web profile's
  // level shown at the top, the skinned look in the skinned edition.
  const int stripLook = (g_InterfaceOptions.MetaUseWebProfile && g_InterfaceOptions.TopShowMetaRightInfo)
                            ? CMySwitchBar2::kAccount
                            : g_Switches.PelmVkVersion ? CMySwitchBar2::kSkinned : CMySwitchBar2::kPlain;
  m_wndTreeBar.Strip().SetLook(stripLook);
  m_wndRestBar.Strip().SetLook(stripLook);
  AddAuxPages();
  m_wndRestBar.SetActiveTab(g_UserSettings.LastRestSel);
  const int jy = m_hooks.tradeStatus ? m_hooks.tradeStatus() : 0;
  bool showRest = false;
  if (g_FrameConfig.embedTabSel == 2) {
    m_wndRestBar.SetFullSize(true);
    m_wndRestBar.SetActiveTab(m_wndRestBar.TabOfKind(9) >= 0 ? m_wndRestBar.TabOfKind(9) : 0);
    showRest = true;
  } else {
    m_wndRestBar.SetFullSize(false);
    showRest = g_FrameConfig.embedTabSel == 0 && (jy & 1) && !g_InterfaceOptions.FirstHideWTFace && m_wndRestBar.TabOfKind(9) >= 0;
    if (showRest) m_wndRestBar.SetActiveTab(m_wndRestBar.TabOfKind(9));
  }
  // The login mode decides; bRestShow takes the result.
  g_UserSettings.bRestShow = showRest ? 1 : 0;
  if (showRest) m_wndRestBar.ShowWindow(SW_SHOW);

  m_mdiArea = new QMdiArea(this);
  m_mdiArea->setViewMode(QMdiArea::SubWindowView);
  m_mdiArea->setBackground(QBrush(QColor(0x40, 0x40, 0x40)));
  m_mdiArea->show();

  // The trading module posts its feedback to the frame.
  if (g_Wendal.TC_SetFeedBackMsg) g_Wendal.TC_SetFeedBackMsg(GetSafeHwnd(), UM_TRADE_FEEDBACK);
  FetchTradeStrategySettings();
  SetTimer(TIMER_STRATEGY, 5000);
  g_MainFrameReady = 1;
  m_created = true;
  {
    SYSTEMTIME t;
    GetLocalTime(&t);
    m_lastClockMinute = t.wHour * 60 + t.wMinute;
  }
  PostMessage(UM_LOCAL_DATA_CHECK, 0, 0);
  g_AnswerWnd = GetSafeHwnd();
  g_MainFrameWnd = GetSafeHwnd();
  if (g_Online) g_LoginSequenceDone = 1;
  SendMessage(UM_REQ_INDEX_QUOTES, 0, 0);
  SendMessage(UM_REQ_INDEX_QUOTES, 1, 0);
  if (g_FrameConfig.infoAutoConnect && g_Online) PostMessage(WM_COMMAND, ID_CONNECT_INFO, 0);
  if (g_DsEnabled && m_dsInFrame && g_Online) PostMessage(UM_CONNECT_DS, 0, 0);
  if (g_UserSettings.BOSSKEY && m_hooks.registerHotKey)
    m_hooks.registerHotKey(HOTKEY_BOSS, HotKeyModifiers(g_UserSettings.COMBOKEY), (UINT)g_UserSettings.VIRTKEY);
  // The information module: its callbacks, its start with this window, the
  // user, then the colour scheme of its pages.
  StartFrameInfoModule(this);
  SendInfoScheme();
  if (g_PremiumLoginMode) StartSessionThread(g_SessionAccount);
  // The tips over the stock marks of every view.
  if (!g_MarkTips) {
    m_markTips = std::make_unique<CToolTipHelper>(this);
    if (m_markTips->Create()) g_MarkTips = m_markTips.get();
    else m_markTips.reset();
  }
  InstallFrameKbdSpirit(this);   // codes, initials and commands typed anywhere open the keyboard spirit
  // The background batch requests: their hidden window takes the answers of owner 11.
  if (!g_BatchRequester) {
    m_batchRequester = std::make_unique<CBatchRequester>();
    if (m_batchRequester->Create(GetSafeHwnd()) && m_batchRequester->Dialog()) {
      g_BatchRequester = m_batchRequester.get();
      SetOwnerWindow(kBatchOwner, m_batchRequester->Dialog()->GetSafeHwnd());
      PageServices().refreshAllQuotesIfStale = [](int maxAge) { return RefreshAllQuotesIfStale(maxAge); };
    } else {
      m_batchRequester.reset();
    }
  }
  LoadLinkSettings();
  InstallFrameCommands(this);
  // The pop-up library: its folders and the module callbacks; the rating
  // feature as the update of the last login left the institution data
  // (decided again at the end of every login).
  if (StartNuvik(g_HomePath, g_PrivatePath)) {
    if (!m_hooks.nuvikExit) m_hooks.nuvikExit = ExitNuvik;
  }
  UpdateRatingFeature();
  RecalcLayout();
  return 0;
}

// A bar takes its place by its own show state, which holds while the frame
// itself is still hidden (the first layout runs before the frame is shown).
static bool BarShown(const CWnd& bar) { return !bar.isHidden(); }

void CMainFrame::RecalcLayout() {
  RECT c;
  GetClientRect(&c);
  int top = c.top, bottom = c.bottom, left = c.left, right = c.right;
  m_wndCaptionBar.MoveWindow(left, top, right - left, CCaptionBar::kHeight);
  top += CCaptionBar::kHeight;
  if (BarShown(m_wndStatusBar)) {
    const int h = m_wndStatusBar.GetMinHeight();
    m_wndStatusBar.MoveWindow(left, bottom - h, right - left, h);
    bottom -= h;
  }
  if (BarShown(m_wndToolBar)) {
    const int pos = g_UserSettings.AutoHideBar ? 2 : g_UserSettings.ToolBarPos;
    const bool vertical = pos == 0 || pos == 1;
    if ((m_wndToolBar.GetColumns() == 1) != vertical) m_wndToolBar.SetColumns(vertical ? 1 : 0);
    const SIZE s = m_wndToolBar.CalcSize();
    switch (pos) {
      case 0: m_wndToolBar.MoveWindow(left, top, s.cx, bottom - top); left += s.cx; break;
      case 1: m_wndToolBar.MoveWindow(right - s.cx, top, s.cx, bottom - top); right -= s.cx; break;
      case 3: m_wndToolBar.MoveWindow(left, bottom - s.cy, right - left, s.cy); bottom -= s.cy; break;
      default: {
        // An auto-hiding bar lies over the views, below the caption bar.
        CMyDockBar dock(CMyDockBar::kTop);
        dock.SetAutoHide(g_UserSettings.AutoHideBar != 0);
        RECT layout{left, top, right, bottom};
        const RECT r = dock.LayoutBar(&layout, SIZE{right - left, s.cy}, true, c.top);
        m_wndToolBar.MoveWindow(&r);
        top = layout.top;
        break;
      }
    }
  }
  if (BarShown(m_wndRestBar)) {
    int h = m_wndRestBar.GetPreferredSize().cy;
    if (m_wndRestBar.IsFullSize()) h = bottom - top;
    h = std::clamp(h, 0, std::max(0, bottom - top));
    m_wndRestBar.MoveWindow(left, bottom - h, right - left, h);
    bottom -= h;
  }
  if (BarShown(m_wndTreeBar)) {
    const int w = std::clamp<int>(m_wndTreeBar.GetPreferredSize().cx, 0, std::max(0, right - left));
    m_wndTreeBar.MoveWindow(left, top, w, bottom - top);
    left += w;
  }
  if (m_mdiArea) m_mdiArea->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

CChildFrame* CMainFrame::AddChildView(QWidget* view, const char* title) {
  if (!m_mdiArea) return nullptr;
  return new CChildFrame(m_mdiArea, view, title);
}

void CMainFrame::RefreshStatusWnd() { m_wndStatusBar.RefreshStatusWnd(); }

bool CMainFrame::StartSessionThread(const session_account& account) {
  if (!g_UserComm) return false;
  if (m_session.IsRunning()) return false;
  m_sessionAccount = account;
  m_session.premiumMode = g_PremiumLoginMode;
  return m_session.Start(GetSafeHwnd(), g_UserComm, account);
}

bool CMainFrame::StopSessionThread(int timeoutMs) {
  m_session.Stop();
  return m_session.Join(timeoutMs);
}

void CMainFrame::StartNoticeThread(const notice_request& request) {
  // The thread gets its own copy of the proxy settings, taken here.
  notice_request r = request;
  r.proxy = g_ProxySettings;
  m_notice.Start(GetSafeHwnd(), r);
  WipeProxyPassword(&r.proxy);
}

void CMainFrame::SetOwnerWindow(int owner, HWND window) {
  if (owner >= 0 && owner < 20) m_ownerWnds[owner] = window;
}

HWND CMainFrame::GetOwnerWindow(int owner) const {
  return owner >= 0 && owner < 20 ? m_ownerWnds[owner] : nullptr;
}

int CMainFrame::GetTick(int timer) const {
  switch (timer) {
    case 1: return m_ticks[0];
    case 2: return m_ticks[1];
    case 5: return m_ticks[2];
    case 30: return m_ticks[3];
    default: return 0;
  }
}

void CMainFrame::OnSessionNotice(WPARAM kind) {
  switch (kind) {
    case SESSION_NOTICE_ELSEWHERE:
      AppMessageBox(GetSafeHwnd(), "提示：您已经在其它地方登录行情了!\r\n请检查并重新连接行情主站!", MB_ICONERROR);
      break;
    case SESSION_NOTICE_REFUSED:
      AppMessageBox(GetSafeHwnd(), "用户验证失败!\n请退出本程序,以合法帐户重新进入系统!", MB_ICONERROR);
      break;
    case SESSION_NOTICE_LINK_LOST: {
      int answer = IDCANCEL;
      do {
        OnDropHq();
        answer = AppMessageBox(GetSafeHwnd(),
                               "网络连接被断开,请点击确定按钮重新连接.\n\n断开可能原因:\n1.网络链路通讯故障.\n2.后台服务器已关闭.",
                               MB_OKCANCEL | MB_ICONINFORMATION, 1);
      } while (answer == IDCANCEL && !m_session.ModuleSessionOn());
      if (answer == IDOK) PostMessage(WM_COMMAND, ID_RECONNECT_HQ, 0);
      break;
    }
    case SESSION_NOTICE_PUBLISHED: AppMessageBox(GetSafeHwnd(), "发布通告成功!", MB_ICONINFORMATION); break;
    case SESSION_NOTICE_PUBLISH_FAILED:
      AppMessageBox(GetSafeHwnd(), ("发布通告失败!\n" + m_session.GetPublishError()).c_str(), MB_ICONERROR);
      break;
    default: break;
  }
  m_session.AcknowledgeNotice();
}

void CMainFrame::OnCommand(UINT id) {
  switch (id) {
    case ID_CONNECT_HQ: OnConnectHq(); break;
    case ID_RECONNECT_HQ: OnReconnectHq(); break;
    case ID_DISCONNECT_HQ: OnDisconnectHq(); break;
    case ID_DROP_HQ: OnDropHq(); break;
    case ID_CLOSE_ALL_WINDOWS: OnCloseAllWindows(); break;
    default: RunFrameCommand(id); break;
  }
}

// ---- close ------------------------------------------------------------------

void CMainFrame::OnClose() {
  if (m_closing) return;
  // 1. A long computation keeps the window.
  if (g_BusyComputing || g_CalcBusy > 0) {
    g_MemoryErrorClose = 0;
    return;
  }
  // 2. The question.
  if (!g_SilentClose && !g_MemoryErrorClose && g_UserSettings.HasPopTip) {
    Step(CLOSE_STEP_QUESTION);
    if (m_hooks.certificateKeyPresent && m_hooks.certificateKeyPresent() > 0) {
      if (AppMessageBox(GetSafeHwnd(),
                        "您的移动数字证书USBKEY还插在电脑上,退出客户端前强烈建议先拔掉USBKEY!\r\n"
                        "如果您确定在退出客户端时不拔出USBKEY,请按[确定]键,否则按[取消]返回",
                        MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
        return;
    } else {
      const int r = m_hooks.exitConfirm ? m_hooks.exitConfirm() : 1;
      if (r == 0) return;
      if (r == 2) g_RestartAfterExit = 1;
    }
  }
  // 3. The day-data offer after the close.
  if (!g_RestartAfterExit && !g_SilentClose && !g_MemoryErrorClose && g_UserSettings.NotifyDownLoad) {
    SYSTEMTIME t;
    GetLocalTimeAdjusted(&t);
    const int minute = t.wHour * 60 + t.wMinute;
    const int after = g_ListNotCurrent ? 10 * 60 + 30 : 15 * 60 + 40;
    if (minute > after && m_hooks.dayDataBehind && m_hooks.dayDataBehind()) {
      Step(CLOSE_STEP_DOWNLOAD_OFFER);
      if (m_hooks.askDownloadData)
        m_hooks.askDownloadData("退出前,您是否要下载补全日线数据?\n\n(选股,报表分析,脱机浏览等功能需要日线数据,"
                                "如果不使用这些功能,不必下载)");
    }
  }
  m_closing = true;
  // 4. Companion programs of this and of every folder.
  Step(CLOSE_STEP_EXIT_BROADCAST);
  if (m_hooks.broadcast) {
    m_hooks.broadcast(m_exitMessage, 1, 0);
    m_hooks.broadcast(m_exitMessageFolder, 1, 0);
  }
  Step(CLOSE_STEP_MESSAGING);
  // 6. The information module.
  if (m_hooks.infoIsConnected && m_hooks.infoIsConnected() && m_hooks.infoDisconnect) {
    Step(CLOSE_STEP_INFO_DISCONNECT);
    m_hooks.infoDisconnect();
  }
  // 7. No connection event reaches the frame from here on; the session thread ends.
  Step(CLOSE_STEP_STOP_SESSION);
  g_AnswerWnd = nullptr;
  g_MainFrameReady = 0;
  m_session.Stop();   // not waited for: it leaves its loop within a second
  EnableWindow(FALSE);
  // 8. The visible state of the bars and panes.
  if (isVisible()) {
    Step(CLOSE_STEP_RECORD_STATES);
    g_UserSettings.bTreeShow = m_wndTreeBar.IsWindowVisible() ? 1 : 0;
    g_UserSettings.bRestShow = m_wndRestBar.IsWindowVisible() ? 1 : 0;
    if (!g_UserSettings.AutoHideBar) g_UserSettings.bToolBarShow = m_wndToolBar.IsWindowVisible() ? 1 : 0;
    g_UserSettings.bStatusBarShow = m_wndStatusBar.IsWindowVisible() ? 1 : 0;
    g_UserSettings.LastTreeSel = std::max(0, m_wndTreeBar.GetActiveTab());
    g_UserSettings.LastRestSel = std::max(0, m_wndRestBar.GetActiveTab());
  }
  if (g_UserSettings.BOSSKEY) {
    Step(CLOSE_STEP_BOSS_KEY);
    if (m_hooks.unregisterHotKey) m_hooks.unregisterHotKey(HOTKEY_BOSS);
  }
  // 10. The guarded block: a failure skips the rest of it.
  try {
    if (m_hooks.brokerFrameClosed) {
      Step(CLOSE_STEP_BROKER_MODULE);
      m_hooks.brokerFrameClosed();
    }
    Step(CLOSE_STEP_CLOSE_VIEWS);
    CloseAllPages(0);
    Step(CLOSE_STEP_NUVIK_EXIT);
    if (m_hooks.nuvikExit) m_hooks.nuvikExit();
    Step(CLOSE_STEP_EMPTY_REGISTRY);
    g_Views.RemoveAll();
    g_Views.Freeze();
    Step(CLOSE_STEP_WRITE_SETTINGS);
    g_UserSettings.GridHZType = g_GridStatWeighting;   // dialog 667 of the quote grid
    // The list the last grid showed (its unit kept it when the pages closed).
    g_UserSettings.FirstGPType = g_GridLastListType;
    g_UserSettings.FirstBlockFlag = g_GridLastSector;
    g_UserSettings.CurBlockFlag = g_HotSectorKind;   // the kind the hot-sector report showed last
    CollectUserSettings(g_UserSettings);   // the reports' periods, adjustment and sort indicators
    {
      // A settings file that cannot be written keeps its old bytes; the user
      // hears which ones before the program goes.
      std::vector<std::string> unsaved;
      WriteUserSettings(&unsaved);
      if (m_hooks.writeColumnFiles) m_hooks.writeColumnFiles(&unsaved);
      if (g_CalcInterface && !g_CalcInterface->SaveIfChanged()) unsaved.push_back("zeltar.fml");
      TellUnsavedSettings(unsaved);
    }
    Step(CLOSE_STEP_INFO_UNINIT);
    if (m_hooks.infoUninit) m_hooks.infoUninit();
    Step(CLOSE_STEP_ADVHQ_EXIT);
    if (m_hooks.advhqExit) m_hooks.advhqExit();
    Step(CLOSE_STEP_CLIPBOARD);
    if (g_UserSettings.Min2Tray) Step(CLOSE_STEP_TRAY);
    Step(CLOSE_STEP_FREE_NOTICE);
    m_session.ClearPendingNotice();
  } catch (...) {
  }
  ReleaseBatchRequester();
  UninstallFrameCommands(this);
  // 11. The window goes; the application's event loop ends.
  Step(CLOSE_STEP_DESTROY);
  DestroyWindow();
  if (onDestroyed) onDestroyed();
}

void CMainFrame::CloseAllPages(int keepFirst) {
  for (int i = g_Views.GetViewCount() - 1; i >= 0; --i) {
    IOpenView* v = g_Views.GetViewAt(i);
    if (!v) continue;
    if (keepFirst && (v == m_firstPage || v->IsKindOf("BigMenu") || v->IsKindOf("WebInfo"))) continue;
    v->CloseFrame();
  }
}

void CMainFrame::OnCloseAllWindows() {
  CloseAllPages(1);
  // The page in front was closed: the first page that stays comes to the
  // front, so the frame never stays without a page. The closed pages leave
  // the list when their windows go, which may be later.
  auto bringFirst = [] {
    if (g_Views.GetActiveView() || g_Views.GetViewCount() == 0 || g_Views.IsFrozen()) return;
    IOpenView* v = g_Views.GetViewAt(0);
    v->ActivateFrame();
    // A page that had the keyboard already is not told again by the focus.
    if (!g_Views.GetActiveView()) g_Views.SetActive(1, v);
  };
  bringFirst();
  QTimer::singleShot(0, this, bringFirst);
  if (g_MainFrameReady)
    SendMessage(UM_TOOLBAR_SET, (g_UserSettings.UserDef_CudPad.empty() && !g_UserSettings.SimpleMode) ? 0 : 13, 0);
}

// ---- messages ---------------------------------------------------------------

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_SETFOCUS:
      // The frame passes the keyboard on to the page in front (a click on
      // the caption bar or a menu that closed left it with the frame).
      if (IOpenView* v = g_Views.GetActiveView())
        if (CWnd* w = CWnd::FromHandle(v->GetViewHwnd()); w && w != this && w->isVisible()) w->SetFocus();
      return 0;
    case WM_SIZE:
      RecalcLayout();
      return 0;
    case WM_ERASEBKGND: return TRUE;
    case WM_CLOSE: OnClose(); return 0;
    case WM_TIMER:
      if (wParam == 100) RunCollectedWizardInput(GetSafeHwnd());   // the collected Chinese characters
      else OnTimer((UINT)wParam);
      return 0;
    case WM_CHAR: FrameWizardChar(this, wParam); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    case WM_EXITMENULOOP:
      // A caption menu closed: the caption bar reopens the next one when the
      // user moved on along the bar.
      m_wndCaptionBar.OnFrameExitMenuLoop();
      break;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(WM_CLOSE, 0, 0); break;
        // The frame's own minimise (to the notification area when the user
        // chose it in 系统设置); in terminal mode the window keeps its state.
        case SC_MINIMIZE:
          if (!g_TerminalMode) MinimizeFrame();
          break;
        case SC_MAXIMIZE: showMaximized(); break;
        case SC_RESTORE:
          if (g_TerminalMode) break;
          showNormal();
          if (g_Wendal.TC_AfterStatusChange) g_Wendal.TC_AfterStatusChange(1);
          break;
        default: break;
      }
      return 0;
    case UM_HQ_ANSWER: return OnHqAnswer(wParam, lParam);
    case UM_HQ_BAD_ANSWER: return OnHqBadAnswer(wParam, lParam);
    case UM_HQ_DISCONNECTED: return OnHqClosed(wParam, lParam);
    case UM_HQ_CONNECT_RESULT: return OnConnectResult(wParam, lParam);
    case UM_RECONNECT: return OnReconnect(wParam, lParam);
    case UM_REQ_INDEX_QUOTES: return OnReqIndexQuotes(wParam, lParam);
    case UM_CONNECT_DS: return OnConnectDs(wParam, lParam);
    case UM_RECONNECT_LATER: return OnReconnectLater(wParam, lParam);
    case UM_SESSION_NOTICE: OnSessionNotice(wParam); return 0;
    case UM_TOOLBAR_SET:
      SetToolBarSet((int)wParam, (int)lParam);
      return 0;
    case WM_UPDATE_COMMAND_UI: return FrameUpdateCommandUI(this, (CCmdUI*)lParam) ? 1 : 0;
    case UM_LOCAL_DATA_CHECK:
      RunStartupChecks(this);
      return 0;
    case UM_NOTICE_READY:
      if (m_hooks.showUrgentNotice) m_hooks.showUrgentNotice(lParam == 0, (int)wParam);
      return 0;
    case UM_SAVE_LAST_TIME:
      OnSaveLastTime(this);
      return 0;
    case UM_MODELESS_CLOSED:
      for (HWND& w : m_ownerWnds)
        if (w == (HWND)wParam) w = nullptr;
      return OnModelessClosed((HWND)wParam);
    default: {
      LRESULT r = 0;
      if (FrameShellEventMessage(this, message, wParam, lParam, &r)) return r;
      if (FrameCommandMessage(this, message, wParam, lParam, &r)) return r;
      if (FrameInfoMessage(this, message, wParam, lParam, &r)) return r;
      break;
    }
  }
  // The information module asks for its mine titles to be fetched anew.
  if (message != 0 && message == kCleanCacheMineTitleMsg) {
    FreeTickCaches();
    return 0;
  }
  // A later copy in this folder asks the running one to close.
  if (message != 0 && message == g_CloseClientMessage) {
    g_SilentClose = 1;
    PostMessage(WM_CLOSE, 0, 0);
    return 1;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the status window's source -----------------------------------------------

void CMainFrame::GetIndexSlot(int i, std::string* name, int* market, std::string* code) {
  if (i < 0 || i > 2) return;
  *name = g_UserSettings.StatusGP_Script[i];
  *market = g_UserSettings.StatusGP_SetCode[i];
  *code = g_UserSettings.StatusGP_Code[i];
}

bool CMainFrame::GetQuote(const std::string& code, int market, quote_record* out, int* decimals) {
  if (!g_StockTable) return false;
  security_record* s = g_StockTable->FindStock(code.c_str(), market);
  if (!s) return false;
  *decimals = GetPriceDecimals(s);
  return g_StockTable->GetQuote(s, out) != 0;
}

bool CMainFrame::GetQuoteAnyMarket(const std::string& code, quote_record* out) {
  if (!g_StockTable) return false;
  security_record* s = g_StockTable->FindStockAnyMarket(code.c_str());
  return s && g_StockTable->GetQuote(s, out) != 0;
}

int CMainFrame::GetStockCount(int market) { return g_StockTable ? g_StockTable->GetCount(market == 1 ? 7 : 3) : 0; }
bool CMainFrame::IsOnline() { return g_Online != 0; }
bool CMainFrame::IsRadarOn() { return g_RadarOn != 0; }
bool CMainFrame::IsConditionAlertOn() { return g_ConditionWarnOn != 0; }
bool CMainFrame::IsAutoReconnecting() { return !g_Online && g_HqReconnectState.load() != 0; }

std::string CMainFrame::GetServerMessage() {
  if (!g_StatusMessage.text[0]) return std::string();
  if (g_StatusMessage.end_date && g_StatusMessage.end_date < TodayDate()) return std::string();
  return GbkToUtf8(FieldText(g_StatusMessage.text, sizeof g_StatusMessage.text));
}

std::string CMainFrame::GetServerTitle() {
  return GbkToUtf8(FieldText(g_ServerOptions.server_name, sizeof g_ServerOptions.server_name));
}

bool CMainFrame::BigStatusBar() { return g_UserSettings.BigStatusBar != 0; }
bool CMainFrame::ShowTotalAmount() { return g_UserSettings.StatusBarShowZCJ != 0; }
bool CMainFrame::SupportStatusRoll() { return g_FrameConfig.supportStatusRoll != 0; }
void CMainFrame::OpenSecurity(const std::string& code, int market) { ::OpenSecurity(code.c_str(), (std::int16_t)market, 1); }
