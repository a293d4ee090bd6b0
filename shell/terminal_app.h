// CTerminalApp, the application object of kivw, with its one instance
// g_TheApp. InitInstance turns an empty process into a logged-in terminal in
// a fixed order of steps; ExitInstance frees everything in a fixed order and
// can start the program again. UI thread only.
//
// Subsystems that are not part of the terminal yet stand behind the hooks of
// startup_hooks: the login dialog, the connections and protocol object, the
// securities table, the main frame. Each default is a stand-in that says what
// it stands for; the real subsystem replaces it.
#pragma once
#include <functional>
#include <string>

#include "platform/core/message.h"
#include "shell/single_instance.h"

class CWnd;

// The registered window messages of the start-up (0 before step 2).
extern UINT g_StockMessage;             // "Stock"
extern UINT g_QueryTradeStockMessage;   // "Query_Trade_Stock_Code"
extern UINT g_RefreshAllHqMessage;      // "Kiv_Refresh_AllHQ"
extern UINT g_CloseClientMessage;       // "_CLOSECLIENT"

// The edition option NoAdvert in force for the run.
extern int g_NoAdvertising;

struct startup_hooks {
  // Step 20: the two connections, the user communication module and the
  // protocol object. 1 when all were made.
  std::function<int()> createConnections;
  // Step 24: the modal login dialog. IDOK (logged in or offline start) or
  // IDCANCEL; may throw, which the start turns into its message.
  std::function<int()> runLoginDialog;
  // Step 25: the data objects after the splash window. 1 when the securities
  // table could be loaded.
  std::function<int()> loadDataObjects;
  // Step 28: whether a security of the price-alert list exists (code, market).
  std::function<bool(const char* code, int market)> findStock;
  // Steps 30 to 35: document templates, main frame and first page. TRUE when
  // the main frame is up.
  std::function<BOOL()> createMainFrame;
  // ExitInstance: frees what createConnections and loadDataObjects made.
  std::function<void()> freeSubsystems;
};

// The "connect" start: creates the desktop shortcut connect.cfg [Other]
// AutoupMakeLinkName names (to this program) and deletes the ones of
// AutoupDeleteLinkName1 and 2. Names that are no plain file names are ignored.
void MaintainDesktopShortcuts(const std::string& connectCfg);

class CTerminalApp {
public:
  CTerminalApp();
  ~CTerminalApp();
  CTerminalApp(const CTerminalApp&) = delete;
  CTerminalApp& operator=(const CTerminalApp&) = delete;

  // The command line after the program name ("nodetect", "connect", "externzh,a,b").
  void SetCommandLine(const std::string& text) { m_commandLine = text; }
  const std::string& GetCommandLine() const { return m_commandLine; }

  // TRUE when the main frame is up; FALSE ends the process (ExitInstance
  // still runs and frees what was made).
  BOOL InitInstance();
  // Frees everything in order; starts the program again when the restart
  // flag is set. Returns the exit code. Safe to call after any partial start
  // and more than once.
  int ExitInstance();

  // A close request from a later copy in the same folder: the main frame gets
  // "_CLOSECLIENT"; without one the event loop is asked to quit.
  void OnCloseClientRequest();

  startup_hooks m_hooks;
  int m_earlyExit = 0;      // the single-instance check ended the start
  int m_restart = 0;        // ExitInstance starts the program again
  int m_offline = 0;        // set by the login when the user runs without a connection
  int m_firstPageIsLayout = 0;
  int m_lastStep = 0;       // the last start-up step that ran (for diagnostics and tests)
  int m_quitPosted = 0;     // a quit message was posted
  HWND m_mainFrame = nullptr;

private:
  void PostQuit();
  std::string m_commandLine;
  CInstanceLock m_instanceLock;
  bool m_exited = false;
};

extern CTerminalApp g_TheApp;

// The program's own file (for the restart), empty when unknown.
std::string ProgramFilePath();
// Deletes every file and subfolder below the folder; the folder itself stays.
void DeleteDirectoryTree(const std::string& folderWin);
// Shows the main frame after its creation: without the system caption when
// simpleMode is 0 (the frame's own caption bar stands in), maximised unless
// the login mode is 2 (trading only).
void ShowMainFrameWindow(CWnd* frame, int simpleMode, int loginMode);
// Deletes the files of the folder whose names match the pattern (* and ?,
// without regard to case).
void DeleteFiles(const std::string& folderWin, const char* pattern);
