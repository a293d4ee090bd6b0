// The start-up and exit of the terminal.
#include "data/grid_tabs.h"
#include "shell/start_page_dlg.h"
#include "shell/order_prompts.h"
#include "shell/clipboard_watch.h"
#include "shell/local_channel.h"
#include "shell/scroll_info_bar.h"
#include "shell/splash_wnd.h"
#include "shell/doc_templates.h"
#include "shell/page_wiring.h"
#include "shell/terminal_app.h"
#include "shell/local_data_questions.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/settings_file.h"
#include "common/global_objects.h"
#include "common/app_msgbox.h"
#include "common/globals.h"
#include "net/group_config.h"
#include "net/hq_messages.h"
#include "net/info_config.h"
#include "net/session_thread.h"
#include "platform/core/file_util.h"
#include "platform/core/message.h"
#include "platform/core/msgbox.h"
#include "platform/core/desktop_shortcut.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/gbk.h"
#include "platform/core/process.h"
#include "res/cursors.h"
#include "shell/color_schemes.h"
#include "shell/column_files.h"
#include "shell/edition_resources.h"
#include "shell/global_defaults.h"
#include "shell/interface_options.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"
#include "platform/gui/termination_signals.h"
#include "shell/module_callbacks.h"
#include "shell/outside_modules.h"
#include "shell/overlap_config.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "shell/startup_config.h"
#include "shell/startup_wiring.h"
#include "shell/update_leftovers.h"
#include "shell/user_settings.h"
#include "data/draw_line_store.h"
#include "units/fxt/tools/draw_line_dlgs.h"
#include "units/zst/mine_cache.h"

namespace fs = std::filesystem;

UINT g_StockMessage = 0;
UINT g_QueryTradeStockMessage = 0;
UINT g_RefreshAllHqMessage = 0;
UINT g_CloseClientMessage = 0;
int g_NoAdvertising = 0;

CTerminalApp g_TheApp;

namespace {

const char* const kPrivateSubfolders[] = {"blocknew", "invest", "tmp",    "cache", "hq_cache", "zst_cache",
                                          "info_cache", "export", "pad", "lc",    "gs_bak",   "diy"};
const char* const kHistoryFolders[] = {"RemoteSH",        "RemoteSZ",        "Vipdoc",          "Vipdoc\\sz",
                                       "Vipdoc\\sh",      "Vipdoc\\sz\\lday", "Vipdoc\\sz\\eday", "Vipdoc\\sz\\fzline",
                                       "Vipdoc\\sh\\lday", "Vipdoc\\sh\\eday", "Vipdoc\\sh\\fzline", "Vipdoc\\ds",
                                       "Vipdoc\\ds\\lday"};

bool WildMatch(const char* p, const char* s) {
  auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; };
  if (!*p) return !*s;
  if (*p == '*') return WildMatch(p + 1, s) || (*s && WildMatch(p, s + 1));
  if (!*s) return false;
  return (*p == '?' || low(*p) == low(*s)) && WildMatch(p + 1, s + 1);
}

// The network card text of the shared-folder mode: the first hardware address
// of the machine without separators, in upper case.
std::string NetCardString() {
  std::error_code ec;
  std::string best, bestName;
  for (fs::directory_iterator it("/sys/class/net", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name == "lo" || (!bestName.empty() && name > bestName)) continue;
    std::string mac;
    std::FILE* f = std::fopen((it->path() / "address").c_str(), "r");
    if (!f) continue;
    char buf[64] = {};
    if (std::fgets(buf, sizeof buf, f)) mac = buf;
    std::fclose(f);
    std::string hex;
    for (char c : mac)
      if (std::isxdigit((unsigned char)c)) hex += (char)std::toupper((unsigned char)c);
    if (hex.empty() || hex == std::string(hex.size(), '0')) continue;
    best = hex;
    bestName = name;
  }
  if (best.empty()) best = "000000000000";
  return best.substr(0, 12);
}

// The main frame of the run, created at step 31 and destroyed by the exit.
std::unique_ptr<CMainFrame> g_mainFrameObject;

int StandInLogin() {
  // The login dialog is not part of the terminal yet. For trying the start
  // without it, KIVW_OFFLINE_START=1 starts offline; otherwise the login is
  // cancelled and the program ends.
  const char* v = std::getenv("KIVW_OFFLINE_START");
  if (v && std::string(v) == "1") {
    g_TheApp.m_offline = 1;
    return IDOK;
  }
  return IDCANCEL;
}

}  // namespace

std::string ProgramFilePath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, (std::size_t)n);
}

void DeleteDirectoryTree(const std::string& folderWin) {
  std::error_code ec;
  fs::path dir = ResolvePath(folderWin);
  if (!fs::is_directory(fs::symlink_status(dir, ec))) return;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
}

void ShowMainFrameWindow(CWnd* frame, int simpleMode, int loginMode) {
  if (!frame) return;
  // The frame draws its own caption bar unless the simple mode keeps the system's.
  frame->setWindowFlag(Qt::FramelessWindowHint, simpleMode == 0);
  frame->ShowWindow(loginMode == 2 ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
  frame->UpdateWindow();
}

void DeleteFiles(const std::string& folderWin, const char* pattern) {
  std::error_code ec;
  fs::path dir = ResolvePath(folderWin);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (WildMatch(pattern, it->path().filename().c_str())) fs::remove(it->path(), ec);
  }
}

CTerminalApp::CTerminalApp() {
  m_hooks.createConnections = [] { return 1; };   // the connections are made by their own objects once present
  m_hooks.runLoginDialog = StandInLogin;
  m_hooks.loadDataObjects = [] { return LoadDataObjects(g_TheApp.m_offline); };
  m_hooks.findStock = IsKnownSecurity;
  m_hooks.createMainFrame = [] {
    if (!QGuiApplication::instance()) return FALSE;
    g_mainFrameObject = CreateMainFrame(false);
    if (!g_mainFrameObject) return FALSE;
    ShowMainFrameWindow(g_mainFrameObject.get(), g_UserSettings.SimpleMode, g_Switches.EmbedTabSel);
    // The close offers the after-hours download when the local day data are behind.
    g_mainFrameObject->m_hooks.dayDataBehind = [] { return LocalDayDataBehind() != 0; };
    // The frame's close ends the event loop and hands over the restart choice.
    g_mainFrameObject->onDestroyed = [] {
      if (g_RestartAfterExit) g_TheApp.m_restart = 1;
      if (QCoreApplication::instance()) QCoreApplication::quit();
    };
    g_TheApp.m_mainFrame = g_mainFrameObject->GetSafeHwnd();
    return TRUE;
  };
}

CTerminalApp::~CTerminalApp() = default;

void CTerminalApp::PostQuit() {
  m_quitPosted = 1;
  if (QCoreApplication::instance()) QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
}

void CTerminalApp::OnCloseClientRequest() {
  if (m_mainFrame && IsWindow(m_mainFrame)) {
    PostMessage(m_mainFrame, g_CloseClientMessage, 0, 0);
  } else if (HWND dlg = g_ConnectDlg.load(); dlg && IsWindow(dlg)) {
    // Still in the login dialog: it cancels and quits (its own modal loop would not end otherwise).
    PostMessage(dlg, g_CloseClientMessage, 0, 0);
  } else if (QCoreApplication::instance()) {
    QCoreApplication::quit();
  }
}

void MaintainDesktopShortcuts(const std::string& connectCfg) {
  const std::string make = GbkToUtf8(ProfileGetString("Other", "AutoupMakeLinkName", "", connectCfg).substr(0, 258));
  if (!make.empty()) {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string link = DesktopShortcutPath(make);
    if (n > 0 && !link.empty()) CreateDesktopShortcut(std::string(self, (size_t)n), link);
  }
  for (const char* key : {"AutoupDeleteLinkName1", "AutoupDeleteLinkName2"}) {
    const std::string name = GbkToUtf8(ProfileGetString("Other", key, "", connectCfg));
    if (!name.empty()) DeleteDesktopShortcut(name);
  }
}

BOOL CTerminalApp::InitInstance() {
  ResetSettingsGuard();   // a new run: no settings file found unreadable yet
  m_exited = false;
  m_earlyExit = 0;
  InstallSubsystemHooks();
  // 1. Home folder: the current directory when it holds connect.cfg, else the program's folder.
  m_lastStep = 1;
  std::error_code ec;
  std::string cwd = fs::current_path(ec).string();
  g_HomePath = WithTrailingBackslash(cwd);
  if (cwd.empty() || !FileExists(g_HomePath + "connect.cfg")) g_HomePath = WithTrailingBackslash(ProgramDir());

  // 2. Registered messages.
  m_lastStep = 2;
  g_StockMessage = RegisterWindowMessage("Stock");
  g_QueryTradeStockMessage = RegisterWindowMessage("Query_Trade_Stock_Code");
  g_RefreshAllHqMessage = RegisterWindowMessage("Kiv_Refresh_AllHQ");
  g_CloseClientMessage = RegisterWindowMessage("_CLOSECLIENT");

  // 3. and 4. One copy per installation folder.
  m_lastStep = 3;
  ReadInstanceSwitches();
  m_lastStep = 4;
  if (m_commandLine != "nodetect" && !m_instanceLock.Acquire(g_HomePath)) {
    if (g_TerminalMode) {
      // Tell the running copy to close, then take its place.
      CInstanceLock::TellRunningCopyToClose(g_HomePath);
      for (int i = 0; i < 50 && !m_instanceLock.Acquire(g_HomePath); ++i) ::usleep(100 * 1000);
    } else if (g_Switches.OnlyOne) {
      StartupMessage("一个目录下只能运行一个本系统!", MB_ICONERROR);
      m_earlyExit = 1;
      return FALSE;
    } else if (StartupMessage("您已经在同一目录下运行了相同类型的本系统,继续运行可能会造成冲突.\n是否继续?",
                              MB_ICONWARNING | MB_OKCANCEL) != IDOK) {
      m_earlyExit = 1;
      return FALSE;
    }
  }
  if (m_instanceLock.IsHeld() && QCoreApplication::instance())
    m_instanceLock.Listen([this] { OnCloseClientRequest(); });

  // 5. The program's own mouse cursors (drawing, moving a drawn line ...):
  // unregistered, their windows would hide the pointer. 6. "connect": the
  // desktop shortcuts named in connect.cfg.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) RegisterProgramCursors();
  if (m_commandLine == "connect") MaintainDesktopShortcuts(g_HomePath + "connect.cfg");
  m_lastStep = 7;
  if (!InitGlobalDefaults()) return FALSE;

  // 8. Screen size.
  m_lastStep = 8;
  if (QGuiApplication* g = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* s = g->primaryScreen(); s && s->geometry().width() < 800)
      PlatformMessageBox("提示：建议将显示器的屏幕区域设置为800x600象素以上(推荐为1024X768,16位以上增强色)", "",
                         MB_ICONWARNING);
  }

  // 9. mainver.cfg and the start-up switches.
  m_lastStep = 9;
  ReadStartupSwitches();

  // 10. The per-user folder.
  m_lastStep = 10;
  std::string priv;
  if (g_Switches.ShareMode == 1) {
    priv = g_Switches.HabitPath + "T" + NetCardString();
  } else if (g_Switches.ShareMode == 2) {
    priv = g_Switches.HabitPath;
    if (!priv.empty()) priv.pop_back();
  } else {
    priv = g_HomePath + "Z0002";
  }
  MakeDirs(priv);
  g_PrivatePath = WithTrailingBackslash(priv);
  for (const char* sub : kPrivateSubfolders) MakeDirs(g_PrivatePath + sub);

  // 11. and 12.
  m_lastStep = 11;
  CleanUpdateLeftovers();
  // The temporaries of writes a killed run left (a download's day files, a
  // settings file on its way): only with this folder to ourselves, and the
  // per-user folder only when no other machine shares it.
  if (m_instanceLock.IsHeld()) {
    RemoveStaleAtomicTemporaries(g_HomePath, 0);
    RemoveStaleAtomicTemporaries(g_HomePath + "vipdoc\\", 4);
    if (g_Switches.ShareMode == 0) RemoveStaleAtomicTemporaries(g_PrivatePath, 4);
  }
  m_lastStep = 12;
  if (!ReadSessionAndUserSettings()) {
    PostQuit();
    return FALSE;
  }

  // 13. to 15. Edition and its resource bundle.
  m_lastStep = 13;
  ChooseEdition();
  m_lastStep = 14;
  std::string resLib = ResolveResourceLibraryName();
  TakeOverResourceUpdate(EditionBundleFileName(resLib));
  m_lastStep = 15;
  if (!LoadEditionResources(resLib)) {
    StartupMessage("加载资源文件失败!", MB_ICONWARNING);
    return FALSE;
  }
  LoadSkinModule(resLib);

  // 16. Premium-quote options.
  m_lastStep = 16;
  if (!ReadLevel2Options(m_commandLine)) return FALSE;

  // 17. Modules of the links and the broker services.
  m_lastStep = 17;
  InstallModuleCallbacks();   // every module below and later gets the real data and command callbacks
  LoadPextonModule(0);
  LoadCasmirModule();
  if (g_InterfaceOptions.QSRun) {
    if (LoadDorrickModule()) {
      using InitFn = int (*)(const char*, const char*, const char*, int);
      using RegFn = int (*)(KV_CALC_DATA_IO, KV_PLUGIN_COMMAND);
      std::string cfg = g_HomePath + "connect.cfg";
      reinterpret_cast<InitFn>(g_Dorrick.QS_Init)(g_HomePath.c_str(), g_PrivatePath.c_str(), cfg.c_str(), 0);
      reinterpret_cast<RegFn>(g_Dorrick.QS_RegisterCallBack)(GetModuleCalcCallback(), GetModuleCommandCallback());
    } else {
      g_InterfaceOptions.QSRun = 0;   // broker services stay off without their module
    }
  }

  // 18. Run-time state.
  m_lastStep = 18;
  g_NoAdvertising = g_InterfaceOptions.NoAdvert;
  g_UserSettings.SimpleMode = 0;
  RemoveFile(g_PrivatePath + "tmp\\TxtFind.dat");
  RemoveFile(g_PrivatePath + "tmp\\NewsFind.dat");
  if (g_InterfaceOptions.NoCacheRight) {
    RemoveFile(g_PrivatePath + "clcache.dat");
    RemoveFile(g_PrivatePath + "zxcache.dat");
  }

  // 19. Look and layout files, the history folders.
  m_lastStep = 19;
  ReadColumnFiles();
  ReadColorSchemes();
  DistributeCurrentScheme();
  ReadSectorFilesAndDrawObjects();
  ReadOverlapConfig();
  // The user's drawn lines of both charts.
  g_DrawLineStore.SetMessageFn([](HWND owner, const char* text, UINT type) { return AppMessageBox(owner, text, type); });
  g_DrawLineStore.Load(g_PrivatePath);
  g_DrawNoteSizeSetting = &g_UserSettings.TxtFontSize;
  g_DrawNoteColourSetting = &g_UserSettings.TxtColor;
  TellUnreadableSettings();   // once, for every settings file found unreadable so far
  DeleteDirectoryTree(g_PrivatePath + "cache\\");
  for (const char* sub : kHistoryFolders) MakeDirs(g_HomePath + sub);

  // 20. Connections, user communication module, protocol object.
  m_lastStep = 20;
  if (!m_hooks.createConnections || !m_hooks.createConnections()) {
    PostQuit();
    return FALSE;
  }

  // 22. The start page of the installation, when it has one.
  m_lastStep = 22;
  ShowStartPageIfPresent();

  // 23. The trading module.
  m_lastStep = 23;
  DeleteFiles(g_PrivatePath + "wt_cache\\", "*zzc.html");
  ReadBrokerConfig(g_InterfaceOptions.SpecialCfgFileName.c_str());
  if (!LoadWendalModule(g_Switches.QSID, g_HomePath, g_PrivatePath, g_HomePath + "connect.cfg", resLib)) {
    StartupMessage("交易模块装载失败!请检查运行环境是否完整.", MB_ICONERROR);
    PostQuit();
    return FALSE;
  }

  // 24. The login.
  m_lastStep = 24;
  int result = IDCANCEL;
  try {
    result = m_hooks.runLoginDialog ? m_hooks.runLoginDialog() : IDCANCEL;
  } catch (...) {
    StartupMessage("未知错误，请重新连接!", MB_ICONWARNING);
    PostQuit();
    return FALSE;
  }
  if (result == IDCANCEL) {
    PostQuit();
    return FALSE;
  }
  g_Offline = m_offline;

  // 25. The data objects.
  m_lastStep = 25;
  CSplashWnd::ShowSplashScreen();
  g_Online = m_offline ? 0 : 1;
  if (!m_hooks.loadDataObjects || !m_hooks.loadDataObjects()) {
    PostQuit();
    return FALSE;
  }

  // 26. The top-function page: its module goes with the user's right, and a
  // missing module takes the right away.
  m_lastStep = 26;
  if (g_RightE && !StartGlimraModule(g_HomePath, g_PrivatePath)) g_RightE = 0;

  m_lastStep = 27;
  StartFormulaEngine();
  LoadChartPlugins();
  // The quote grid's tabs (the defaults without a gridtab.dat): the grid's
  // bottom bar and the sector edits that re-bind and save them need them.
  LoadGridTabs(1);
  LoadPadPages();
  // The information configuration's company lists and the trend-navigation
  // groups (a premium-only navigation only in the premium login mode).
  ReadCompanyConfig(g_PrivatePath + g_InfoCfgName);
  ReadGroupConfig(g_PrivatePath + g_TendCfgName,
                  g_TrendNav.on && (!g_InterfaceOptions.OnlyJYTend || g_PremiumLoginMode) ? 1 : 0);
  LoadTendXmlInfo();
  ReadAdStrings();

  // 28. Price-alert stocks whose security is unknown leave the list.
  m_lastStep = 28;
  if (m_hooks.findStock) {
    std::vector<warn_stock_item>& items = g_ColumnSettings.warnStocks;
    for (std::size_t i = 0; i < items.size();) {
      std::string code(items[i].code, strnlen(items[i].code, sizeof items[i].code));
      if (!m_hooks.findStock(code.c_str(), items[i].market)) items.erase(items.begin() + (std::ptrdiff_t)i);
      else ++i;
    }
  }

  // 29. Web-page menus.
  m_lastStep = 29;
  ReadWebPageMenu();

  // 30. to 35. Templates, main frame, first page.
  m_lastStep = 30;
  InstallPageWiring();
  RegisterDocTemplates();
  m_lastStep = 31;
  if (!m_hooks.createMainFrame || !m_hooks.createMainFrame()) return FALSE;
  SetMainWindowHandle(m_mainFrame);
  // The session's end or a kill closes the program without questions, as a
  // later copy's close request does: the settings, drawn lines and sectors
  // are written as on 退出系统.
  if (m_mainFrame) WatchTerminationSignals([this] { OnCloseClientRequest(); });
  // Other programs of this user reach the terminal through its local channel.
  StartLocalChannel(g_HomePath);
  m_lastStep = 33;
  OpenFirstPage(&m_firstPageIsLayout);
  m_lastStep = 35;
  return TRUE;
}

int CTerminalApp::ExitInstance() {
  if (m_exited) return 0;
  m_exited = true;
  CSplashWnd::HideSplashScreen();
  CScrollInfoBar::CloseCurrent(false);
  if (ClipboardWatchOn()) ToggleClipboardWatch();
  StopLocalChannel();
  if (m_earlyExit) return 0;
  m_instanceLock.Release();
  g_mainFrameObject.reset();
  m_mainFrame = nullptr;
  SetMainWindowHandle(nullptr);
  // The overlay settings go back only when the start read them: a start that
  // stopped earlier must not overwrite the file with empty settings.
  if (m_lastStep >= 19) WriteOverlapConfig();
  ClearGroupConfig();
  FreeTendXmlInfo();
  FreeOrderStrategyState();
  FreeTickCaches();
  // The intraday chart's lines live for one run only.
  if (m_lastStep >= 19 && g_DrawLineStore.IsLoaded()) {
    g_DrawLineStore.DropBadPeriods();
    if (!g_DrawLineStore.Save()) AppMessageBox(nullptr, "自画线文件 line.dat 保存失败!", MB_ICONWARNING);
  }
  FreeStartupObjects();
  if (m_hooks.freeSubsystems) m_hooks.freeSubsystems();
  FreeColumnFiles();
  FreeEditionResources();
  try {
    UnloadWendalModule();
  } catch (...) {
  }
  UnloadTarnelModule();
  UnloadQuorrinModule();
  UnloadPextonModule();
  UnloadCasmirModule();
  UnloadDorrickModule();
  UnloadFenlowModule();
  UnloadGlimraModule();
  if (m_restart) {
    std::string self = ProgramFilePath();
    if (!self.empty()) StartProcess({self}, ResolvePath(g_HomePath));
  }
  return 0;
}
