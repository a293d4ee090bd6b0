// The pages' settings and hooks from the shell.
#include "shell/page_wiring.h"

#include <algorithm>
#include <string>

#include "controls/data_export_dlg.h"
#include "controls/stock_blocks_dlg.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "grid/mark_text_dlg.h"
#include "data/stock_marks.h"
#include "grid/xml_pages.h"
#include "libs/pomrane/pomrane.h"
#include "data/grid_tabs.h"
#include "pages/com_view2.h"
#include "pages/layout_dlgs.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "pages/te_module_list.h"
#include "net/group_config.h"
#include "net/session_thread.h"
#include "shell/frame_protocol.h"
#include "shell/link_loss.h"
#include "shell/link_opener.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"
#include "shell/outside_modules.h"
#include "shell/update_data_dlg.h"
#include "shell/startup_config.h"
#include "shell/user_settings.h"
#include "shell/web_pages.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "net/services/server_state.h"
#include "formula/radar_unit.h"
#include "units/panels/bigorder_monitor_dlg.h"
#include "units/panels/bigorder_unit.h"
#include "units/panels/cb_unit.h"
#include "shell/online_count_dlg.h"
#include "units/panels/cdp_unit.h"
#include "units/panels/comp_rank_dlg.h"
#include "units/panels/hycj_unit.h"
#include "units/panels/zhsort_unit.h"
#include "units/panels/glhq_unit.h"
#include "units/panels/hq10_unit.h"
#include "units/panels/queue_unit.h"
#include "units/panels/rank_units.h"
#include "units/panels/seat_unit.h"
#include "units/panels/hq_unit.h"
#include "units/panels/panel_settings.h"
#include "units/panels/premium_tick_units.h"
#include "shell/mulinfo_module.h"
#include "units/panels/tick2_unit.h"
#include "units/panels/tick_unit.h"
#include "units/panels/trajectory_unit.h"
#include "units/panels/tv_unit.h"
#include "units/fxt/fxt_unit.h"
#include "units/zst/fjb_unit.h"
#include "units/zst/fsb_unit.h"
#include "units/zst/klist_unit.h"
#include "units/zst/mmp_unit.h"
#include "units/fxt/his_day_wnd.h"
#include "units/zst/interval_stats.h"
#include "units/zst/replay_dlg.h"
#include "units/zst/zst_interval_stat_dlg.h"
#include "common/app_msgbox.h"
#include "controls/select_block_dlg.h"
#include "controls/select_stock_dlg.h"
#include "controls/stock_user_blocks_dlg.h"
#include "data/block_edit.h"
#include "units/zst/zst_hooks.h"
#include "units/zst/zst_unit.h"

namespace {
// The big-order units and the main-force monitor window read the frame's
// event log; the frame polls while either is there. The online popularity
// window gets its answers as request owner 10.
void InstallBigOrderWiring() {
  g_MonitorOnlyHK = g_LoginConfig.OnlyHK ? 1 : 0;
  g_MonitorLogSource = [](const monitor_event** events) {
    if (events) *events = g_MonitorEvents.get();
    return (int)g_MonitorEventCount;
  };
  g_OpenMonitorWindow = [] {
    if (g_MainFrame) g_MainFrame->RunFrameCommand(1948);
  };
  g_MonitorWindowHook = [](HWND w) {
    if (g_MainFrame) g_MainFrame->m_hooks.monitorWindow = w;
  };
  g_OnlineCountWindowHook = [](HWND w) {
    if (g_MainFrame) g_MainFrame->SetOwnerWindow(kOnlineCountOwner, w);
  };
  RegisterUnitCreator(BIGVOL_UNIT, CreateBigvolUnit);
}
}  // namespace
void InstallReportWiring();   // shell/report_wiring.cpp

void InstallPageWiring() {
  InstallReportWiring();
  const user_settings& u = g_UserSettings;
  g_FixedWidth = NormaliseFixedWidth(u.FixedWidth);
  g_L2PanelWidth = u.FixedWidth2;
  g_PanelsLeft = u.LeftHQInfo ? 1 : 0;
  g_Hq10Bottom = u.Hq10Bottom;
  g_QuotePanelShown = u.RightShow ? 1 : 0;
  g_PinAssistPad = u.PinAssistPad;
  g_Tick2Priority = u.Tick2Priority;
  g_DefPeriod = u.DefPeriod;
  g_AutoPageTime = std::clamp(u.AutoPageTime, 4, 600);
  g_GridLockSort = u.LockHQSort ? 1 : 0;
  // The list the grid showed when the program last closed.
  g_GridLastListType = u.FirstGPType;
  g_GridLastSector = u.FirstBlockFlag;
  g_GridCodeCanSort = u.CodeCanSort ? 1 : 0;
  g_GridStatWeighting = std::clamp(u.GridHZType, 0, 2);
  g_GridShortPeriod = u.ShortPeriod;   // the DDX/DDY and inflow captions
  g_GridLongPeriod = u.LongPeriod;
  g_AdjustMode = u.TQType;
  g_FixedPointBackward = u.PartTQ;
  g_MultiNumSetting = NormaliseMultiNum(u.MulNum);
  g_MultiNum = g_MultiNumSetting;
  g_BarStyle = std::clamp(u.MainZb, 0, 4);
  g_ShowKGap = u.ShowKGap ? 1 : 0;
  g_SolidUpCandles = u.RealUPK;
  g_AxisMode = u.MainAxis;
  g_InfoHostOn = g_FrameConfig.info;
  g_HasRightE = g_RightE;
  g_DsAutoStopTicks = g_FrameConfig.dsAutoStopTicks;
  if (!u.OftenUseZb.empty()) {
    g_OftenUseZbCount = std::min<int>((int)u.OftenUseZb.size(), 22);
    for (int i = 0; i < g_OftenUseZbCount; ++i) g_OftenUseZb[i] = u.OftenUseZb[(std::size_t)i];
  }
  zst_settings& z = ZstSettings();
  z.denseAxis = u.DenseZSTAxis;
  z.diffVolColor = u.DiffVolColor;
  z.diffVolMode = g_LoginConfig.DiffVolMode ? 1 : 0;
  z.showIndexBars = u.ZsShowLX;
  z.showIndexAverage = u.ZsShowAverage;
  z.showLimitPrices = u.ShowTPPriceInZST;
  if (!u.ZstZb.empty()) z.indicator = u.ZstZb.substr(0, 13);
  z.confirmChartOrders = u.ZstOrderConfirm ? 1 : 0;
  z.tradeQueryOnly = g_InterfaceOptions.JyOnlyCX;
  // The quote view's link tab: the edition's entry, opened as a web address.
  g_GridLinkTab.name = g_InterfaceOptions.TendBarAddName;
  g_GridLinkTab.url = g_InterfaceOptions.TendBarAddURL;
  g_GridOpenLink = [](HWND owner, const std::string& url) { return OpenLink(owner, url, 0); };
  z.actTogether = u.ActTogether ? 1 : 0;
  z.onlyHK = g_LoginConfig.OnlyHK ? 1 : 0;
  // The left column's buttons: the configured web pages and the broker's page.
  z.webButtons.clear();
  for (const web_page_entry& w : g_LoginConfig.WebPages)
    if (z.webButtons.size() < 20) z.webButtons.push_back(w.caption);
  z.brokerButton = g_BrokerConfig.hasQsRelativeInfo ? g_BrokerConfig.qsRelativeInfoName : std::string();
  RegisterZstUnits();
  g_BigVol = u.BigVol;
  g_BigVolChanged = [](int v) { g_UserSettings.BigVol = v; };
  // The analysis chart's switches.
  g_FxtShowInfoDlg = u.FxtShowInfoDlg;
  g_FxtShowTab = u.FxtShowTab;
  g_FxtActTogether = u.ActTogether;
  g_FxtLocalData = u.LocalData;
  // The chart's orders reach the trading module; without a broker it
  // reports no login and every trading command is refused.
  zst_hooks& zh = ZstHooks();
  // The information pane of the main window.
  zh.auxPage = [](int which) -> HWND {
    CWnd* w = g_MainFrame ? dynamic_cast<CWnd*>(g_MainFrame->GetAuxPage(which)) : nullptr;
    return w ? w->GetSafeHwnd() : nullptr;
  };
  zh.auxPaneVisible = [] { return g_MainFrame && g_MainFrame->AuxPane().IsWindowVisible() ? 1 : 0; };
  zh.tradingStatus = [] { return g_Wendal.TC_GetJyStatus ? g_Wendal.TC_GetJyStatus(0, 0, 0) : 0; };
  zh.tradingHasData = [] { return g_Wendal.handle && g_Wendal.VI_DiZazavIz ? 1 : 0; };
  zh.chartOrder = [](int action, int second, int market, security_record* s, const char* name, const char* price,
                     const char* quantity, int mode) {
    return g_Wendal.VI_DiZazavIz ? g_Wendal.VI_DiZazavIz(action, second, market, s, name, price, quantity, mode) : 0;
  };
  zh.checkLogin = [](HWND owner) {
    if (!g_Wendal.TC_GetJyStatus || !(g_Wendal.TC_GetJyStatus(0, 0, 0) & 1)) {
      AppMessageBox(owner, "苇航交易系统尚未登录!不能使用此功能", MB_ICONWARNING);
      return 0;
    }
    if (g_InterfaceOptions.JyOnlyCX) {
      AppMessageBox(owner, "交易查询版不支持此功能!", MB_ICONWARNING);
      return 0;
    }
    return 1;
  };
  page_services& s = PageServices();
  s.showAuxPane = [](int index) {
    if (g_MainFrame) g_MainFrame->ShowAuxPane(index);
  };
  s.selectStock = [](int activeStock) {
    CSelectStockDlg dlg;
    dlg.current = activeStock;
    return dlg.DoModal() == IDOK ? dlg.FirstChosen() : -1;
  };
  // The export dialog 464 of the pages, the grid and the charts' windows.
  s.runExportDialog = [](const std::string& suggested, int* kind, std::string* path) {
    CDataExportDlg dlg(g_MainFrame);
    dlg.suggestedName = suggested;
    if (dlg.DoModal() != IDOK) return (int)IDCANCEL;
    if (kind) *kind = dlg.kind;
    if (path) *path = dlg.path;
    return (int)IDOK;
  };
  s.exportUnitText = [](CUnit* unit, int type, int, const std::string& path, int kind) {
    if (unit && type == TICK_UNIT && (kind == 0 || kind == 1)) {
      // The list pages back first; it asks about opening the file once written.
      static_cast<CTickUnit*>(unit)->ExportToFile(path.c_str(), kind, 540);
      return -1;
    }
    if (unit && type == TICK2_UNIT && (kind == 0 || kind == 1)) {
      // Written whole, then the unit itself asks about opening the file.
      static_cast<CTick2Unit*>(unit)->ExportToFile(path.c_str());
      return -1;
    }
    if (!unit || type != FXT_UNIT || (kind != 0 && kind != 1)) return 0;
    return static_cast<CFxtUnit*>(unit)->ExportText(path.c_str()) ? 1 : -1;
  };
  s.runReplayDialog = [](HWND page) { RunReplayDialog(page); };
  // The pages' own view commands (F8 between the intraday and the lightning chart ...).
  s.sendViewCommand = [](int kind, int command) {
    if (g_MainFrame) g_MainFrame->SendViewCommand(kind, command);
  };
  // The sector dialogs and the favourites.
  g_AddBlockPrompt = u.AddBlockPrompt ? 1 : 0;
  s.showSelectBlockDlg = [](int stock, int refresh) { ShowSelectBlockDlg(stock, refresh); };
  s.showStockBlocksDlg = [](int stock, int refresh) { ShowStockBlocksDlg(stock, refresh); };
  // 所属板块 (559): the main window shows the sectors of the security.
  s.showStockBlocks = [](int stock) {
    if (g_MainFrame && stock >= 0) g_MainFrame->SendMessage(UM_SHOW_STOCK_BLOCKS, (WPARAM)stock, 0);
  };
  // ... with the server page sections that list the security, under their page's name.
  SetStockPageSource(stock_page_source{
      [](int stock) {
        std::vector<stock_block_line> lines;
        for (const server_page_hit& h : FindServerPagesOf(stock, g_TendName)) {
          const group_record* g = GetGroupItem(h.page);
          if (!g) continue;
          const group_record* top = g->parent >= 0 ? GetGroupItem(g->parent) : nullptr;
          stock_block_line l;
          l.kind = top ? top->name : g->name;
          l.name = h.subPage < (int)g->itemNames.size() ? g->itemNames[(std::size_t)h.subPage] : g->name;
          l.sectorId = -3;
          l.members = h.rows;
          l.page = h.page;
          l.subPage = h.subPage;
          l.row = h.row;
          lines.push_back(std::move(l));
        }
        return lines;
      },
      [](const stock_block_line& l) { g_GridOpenRequest = grid_open_request{l.page, l.subPage, l.row}; }});
  // The marks of the chart pages' menus: 标记文字 (7) asks for the note,
  // any other number is set as it is (0 clears).
  s.setStockMark = [](security_record* rec, int number) {
    if (!rec) return;
    if (number != 7) {
      SetStockMark(rec, (std::uint8_t)std::clamp(number, 0, 255));
      return;
    }
    CMarkTextDlg dlg(g_MainFrame);
    std::string text;
    if (GetStockMarkText(&text, rec, 0)) dlg.m_text = text;
    if (dlg.DoModal() == IDOK) SetStockMarkText(rec, dlg.m_text);
  };
  // 标记管理 (34039): the main window's mark manager.
  s.showMarkManager = [](int) {
    if (g_MainFrame) g_MainFrame->SendMessage(WM_COMMAND, 34039, 0);
  };
  s.addToFavourites = [](int stock, int refresh) { AddToFavourites(stock, refresh); };
  BlockUiHooks().focusMainWindow = [] {
    if (g_MainFrame) g_MainFrame->SetFocus();
  };
  BlockUiHooks().refreshStockTrees = [] {
    if (g_MainFrame) g_MainFrame->RefreshGpTrees();
  };
  BlockUiHooks().favouritesChanged = [] {
    if (g_MainFrame) g_MainFrame->OnFavouritesChanged();
  };
  g_IntervalStatWindowHook = [](HWND w) {
    if (g_MainFrame) g_MainFrame->SetOwnerWindow(kIntervalStatOwner, w);
  };
  g_HistoryDayWindowHook = [](HWND w) {
    if (g_MainFrame) g_MainFrame->SetOwnerWindow(kHistoryDayOwner, w);
  };
  g_HistoryDayTickPrevClose = [](CUnit* u, float prevClose) { static_cast<CTickUnit*>(u)->pastPrevClose = prevClose; };
  // A server page brings its page files up to date first: the data update
  // of the trend navigation, once per run, through the main window.
  g_GridDebugMode = g_LoginConfig.DebugMode ? 1 : 0;
  SetGridPageFilesUpdater(&UpdateGridPageFiles);
  // An XML page older than an hour is fetched through the data update.
  SetXmlPageFetcher([](const std::string& remote, const std::string& local) {
    if (!g_Online || !g_MainFrame) return;
    g_UpdateDataKind = 3;
    g_UpdateDataRemote = remote;
    g_UpdateDataLocal = local;
    g_MainFrame->SendMessage(WM_COMMAND, 33618, 0);
  });
  s.isDownloading = [] { return g_Downloading; };
  s.connectDsMarket = [](int mode) { return ConnectDsMarket(mode); };
  s.infoIsConnected = [] { return INFO_IsConnect(); };
  s.parseDsQuotes = [](unsigned char* items, int max) {
    return g_FrameProtocol.ParseDsQuotes ? g_FrameProtocol.ParseDsQuotes(reinterpret_cast<ds_key10*>(items), max) : 0;
  };
  s.reqDsQuotes = [](const unsigned char* items, int n) {
    return g_FrameProtocol.ReqDsQuotes ? g_FrameProtocol.ReqDsQuotes(reinterpret_cast<const ds_key10*>(items), n) : 0;
  };
  // The quote panels and the market statistics unit.
  g_HqBigLayout = u.BigHQ;
  g_HqShowJunj = u.ShowJUNJ;
  g_HqPillarBook = u.PillarBSChart;
  g_HqShowBookChanges = u.ShowMmpChg;
  g_HqPanelsLeft = u.LeftHQInfo ? 1 : 0;
  g_HqTradeQueryOnly = g_InterfaceOptions.JyOnlyCX;
  g_HqHasGridTrade = g_Switches.HasGridJy;
  g_HqHasTopView = g_Switches.HasTopView;
  g_HideProductMark = g_Switches.HideProductMark ? 1 : 0;
  // The custom layout pages.
  g_LayoutHasTopView = g_Switches.HasTopView;
  g_InitialLayoutName = u.UserDef_CudPad;
  if (!g_RunLayoutSaveDlg)
    g_RunLayoutSaveDlg = [](CWnd* parent, std::string* name, std::string* file, int* cmd) {
      CLayoutSaveDlg dlg(parent);
      dlg.name = *name;
      dlg.fileName = *file;
      const int r = (int)dlg.DoModal();
      if (r == IDOK) {
        *name = dlg.name;
        *file = dlg.fileName;
        *cmd = dlg.cmdNum;
      }
      return r;
    };
  // The note of a text mark set on a layout page: the marks' own dialog.
  if (!g_RunLayoutTextDlg)
    g_RunLayoutTextDlg = [](CWnd* parent, int, std::string* text) {
      CMarkTextDlg dlg(parent);
      dlg.m_text = *text;
      if (dlg.DoModal() != IDOK) return (int)IDCANCEL;
      *text = dlg.m_text;
      return (int)IDOK;
    };
  // A renamed start layout keeps its place in the user settings.
  g_LayoutListChanged = [] {
    LoadPadPages();
    g_UserSettings.UserDef_CudPad = g_InitialLayoutName;
    if (g_MainFrame) g_MainFrame->RefreshGnTrees();   // the trees' layout entries
  };
  g_HqHkLevel2Right = g_HkL2Perm ? 1 : 0;
  RegisterUnitCreator(HQ_UNIT, CreateHqUnit);
  RegisterUnitCreator(HQGRID_UNIT, CreateHqgridUnit);   // the quote grid of the custom layouts
  SetBuiltinModuleFactory(CreateBuiltinUnitModule);   // the module units 23..25
  RegisterUnitCreator(LOWHQ_UNIT, CreateLowHqUnit);
  RegisterUnitCreator(CDP_UNIT, CreateCdpUnit);
  RegisterUnitCreator(GLHQ_UNIT, CreateGlhqUnit);
  g_TickShowBS = u.ShowBS ? 1 : 0;
  g_TickDiffVolColor = u.DiffVolColor ? 1 : 0;
  g_TickDiffVolMode = g_LoginConfig.DiffVolMode ? 1 : 0;
  RegisterUnitCreator(TICK_UNIT, CreateTickUnit);
  RegisterUnitCreator(FJB_UNIT, CreateFjbUnit);
  RegisterUnitCreator(FSB_UNIT, CreateFsbUnit);
  RegisterUnitCreator(KLIST_UNIT, CreateKlistUnit);
  RegisterUnitCreator(MMP_UNIT, CreateMmpUnit);
  RegisterPremiumTickUnits();
  // The premium panels: the ten-level book, the order queue and the rankings.
  RegisterUnitCreator(HQ10_UNIT, CreateHq10Unit);
  RegisterUnitCreator(QUEUE_UNIT, CreateQueueUnit);
  RegisterUnitCreator(SCANCEL_UNIT, CreateScancelUnit);
  RegisterUnitCreator(TCANCEL_UNIT, CreateTcancelUnit);
  RegisterUnitCreator(WTRANK_UNIT, CreateWtrankUnit);
  RegisterUnitCreator(SEAT_UNIT, CreateSeatUnit);
  // The comprehensive ranking: the units' default layout and the window's answers.
  g_ZhSortStyle = std::clamp(u.ZHSortStyle, 0, 2);
  g_ZhSortStyleChanged = [](int mode) { g_UserSettings.ZHSortStyle = mode; };
  g_CompRankWindowHook = [](HWND w) {
    if (g_MainFrame) g_MainFrame->SetOwnerWindow(kCompRankOwner, w);
  };
  RegisterUnitCreator(ZHSORT_UNIT, CreateZhsortUnit);
  // A layout's ranking unit keeps its rows, item order and list.
  PageServices().applyRankLayout = [](CUnit* u, int sortNum, const std::string& order, int listType) {
    auto* rank = dynamic_cast<CZhsortUnit*>(u);
    if (!rank) return;
    int items[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    bool ok = order.size() >= 9;
    for (std::size_t i = 0; ok && i < 9; ++i) ok = order[i] >= '0' && order[i] <= '8';
    if (ok)
      for (int i = 0; i < 9; ++i) items[i] = order[(std::size_t)i] - '0';
    rank->SetItemOrder(items);
    rank->listType = listType;
    rank->SetMode(sortNum == 3 ? 1 : 0);
    rank->ProcessMsg(UM_RANK_RELOAD, 0, 0);
  };
  PageServices().getRankLayout = [](CUnit* u, int* sortNum, std::string* order, int* listType) {
    auto* rank = dynamic_cast<CZhsortUnit*>(u);
    if (!rank) return false;
    rank->GetLayoutText(sortNum, order, listType);
    return true;
  };
  // The cost distribution beside the analysis chart.
  g_CbSwitch = u.CBSwitch;
  g_CbSwitchChanged = [](int mode) { g_UserSettings.CBSwitch = mode; };
  RegisterUnitCreator(CB_UNIT, CreateCbUnit);
  // The market radar panel of the pages.
  g_RadarLongHighLine = u.LongHighLine ? 1 : 0;
  RegisterUnitCreator(RADAR_UNIT, CreateRadarUnit);
  // The premium industry turnover ranking.
  RegisterUnitCreator(HYCJ_UNIT, CreateHycjUnit);
  InstallBigOrderWiring();
  InstallWebPages();   // the web page unit
  RegisterUnitCreator(TV_UNIT, CreateTvUnit);   // the title bar
  // The main-force trajectory and wind vane.
  g_DdeShortPeriod = u.ShortPeriod;
  g_DdeLongPeriod = u.LongPeriod;
  g_HideServiceOffers = g_InterfaceOptions.NoAdvert;
  RegisterUnitCreator(ZLGJT_UNIT, CreateZlgjtUnit);
  RegisterUnitCreator(ZLFXB_UNIT, CreateZlgjtUnit);
}

int LoadChartPlugins() {
  g_TeModules.SetCallbacks(GetModuleCalcCallback(), GetModuleCommandCallback());
  return g_TeModules.Load();
}
