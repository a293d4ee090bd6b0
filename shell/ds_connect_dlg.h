// The extended-market connect dialog (819 "连接扩展行情主站"): it connects
// the second connection to an extended-market server after the quote login,
// logs in with the user's account, brings the market, code and trading-time
// tables up to date and, when the Hong Kong market is offered, the three
// Hong Kong data files (size and MD5). While it runs every answer of
// connection 1 comes to its flow (g_DsConnectDlg).
//
// CDsConnectFlow is the dialog's state machine, a message target of its own
// (connect results, answers, timers 512 and 513, link loss) that shows what
// it does through a view; CDsConnectDlg is the window around it. UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/file_download.h"
#include "platform/core/message.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

struct host_list;

#pragma pack(push, 1)
// One data file the dialog keeps current (120 bytes).
struct ds_update_file {
  char title[40];
  char remoteName[40];
  char localName[40];   // below the per-user folder
};
#pragma pack(pop)
static_assert(sizeof(ds_update_file) == 120);
inline constexpr int kDsUpdateFiles = 3;

enum : UINT {
  IDD_DS_CONNECT = 819, IDC_DS_COMM_SETTINGS = 1447, IDC_DS_WELCOME = 1474, IDC_DS_STATUS = 1224,
  IDC_DS_PROGRESS = 1725
};

// The status of a login the extended-market server refused: its own reason
// and what the user can do about it.
std::string DsLoginRefusedText(const std::string& serverTextUtf8);

// What the flow shows and asks. Every member may be empty.
struct DsConnectView {
  std::function<void(const std::string& utf8)> status;
  std::function<void(int lo, int hi)> progressRange;
  std::function<void(int pos)> progressPos;
  std::function<void(bool on)> enableOk;
  std::function<int(const std::string& utf8)> askRetry;   // IDOK or IDCANCEL
  std::function<void(const std::string& utf8)> warn;
  std::function<void(int result)> end;                    // IDOK or IDCANCEL
  std::function<void()> commSettings;                     // the communication settings dialog
};

class CDsConnectFlow : public CMsgTarget {
public:
  enum Tag : unsigned short {
    kTagLogin = 101, kTagTables = 102, kTagCodes = 103, kTagTimes = 104, kTagServerInfo = 105,
    kTagFileInfo = 108, kTagFileChunk = 109
  };
  static constexpr int kOwner = 18;
  static constexpr UINT kTimerConnect = 512, kTimerLogin = 513;

  explicit CDsConnectFlow(DsConnectView view);
  ~CDsConnectFlow() override;

  // The host list, probe flag and welcome texts by the user's rights.
  void Open();
  // The OK handler: probe (optionally), connect. Nothing while the extended
  // markets are off or already online.
  void Connect();
  void Cancel();
  void CommSettings();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // State, for the dialog and the tests.
  bool Ended() const { return m_ended; }
  int Result() const { return m_result; }
  const std::string& Status() const { return m_status; }
  const std::string& WelcomeText() const { return m_welcome; }
  const std::string& Caption() const { return m_caption; }
  int Retrying() const { return m_retrying; }
  int Probe() const { return m_probe; }
  const host_list* Hosts() const { return m_hosts; }
  const ds_update_file& UpdateFile(int i) const { return m_files[i]; }
  // Time-out of the connect and of the login answer, seconds (connect.cfg LogoTimeOut).
  void SetTimeoutSeconds(int s) { m_timeoutSeconds = s > 0 ? s : 8; }

private:
  void SetStatus(const std::string& utf8);
  void EnableOk(bool on);
  void Finish(int result);
  void Send(unsigned short tag);
  void CloseLink();
  void OnConnectResult(WPARAM code);
  void OnTimeout(UINT id);
  void OnLinkLost();
  void OnAnswer();
  void OnLogin();
  void OnServerInfo();
  void OnMarkets();
  void OnCodes();
  void OnTimes();
  void StartTimes();
  void TablesDone();
  void StartFile(int index);
  void OnFileInfo();
  void OnFileChunk();
  void FileFinished();
  void RequestChunk();
  std::string LocalPath(int index) const;

  DsConnectView m_view;
  bool m_ended = false;
  int m_result = 0;
  std::string m_status, m_welcome, m_caption;
  int m_retrying = 0;
  int m_waitingLogin = 0;
  bool m_connecting = false;
  const host_list* m_hosts = nullptr;
  host_list* m_ownHosts = nullptr;   // the protected list in use (the "H" right)
  int m_probe = 0;
  short m_reqCounter = 0;
  unsigned short m_requestId = 0;
  int m_timeoutSeconds = 8;
  int m_count = 0;            // code or time records received
  bool m_codesFetched = false;
  int m_currentFile = -1;
  CFileDownload m_download;
  ds_update_file m_files[kDsUpdateFiles] = {};
};

class CDsConnectDlg : public CDialog {
public:
  explicit CDsConnectDlg(CWnd* parent = nullptr);
  ~CDsConnectDlg() override;

  int m_autoStart = 0;   // press "连接主站" when first shown
  CDsConnectFlow& Flow() { return *m_flow; }
  std::string StatusLineText() const { return m_controls ? m_statusLine.GetWindowText() : std::string(); }
  std::string WelcomeText() const { return m_controls ? m_welcome.GetText() : std::string(); }
  bool ConnectEnabled() const { return m_controls && m_connect.IsWindowEnabled(); }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  std::unique_ptr<CDsConnectFlow> m_flow;
  int m_firstShow = 1;
  bool m_controls = false;   // the controls exist (the flow may speak before)
  CRichEditCtrl m_welcome;
  CStatic m_statusLine;
  CProgressCtrl m_progress;
  CButton m_connect, m_cancel, m_comm;
};

class CMenu;
// The extended-market menu of the main menu, rebuilt before it is shown:
// connect "连接%s" (34384) or, while online, disconnect "断开%s" (34385)
// with the extended-market name, then the market groups: a group of one
// market an item opening its quote list (9300 + market id), a group of
// several a pop-up of its markets. Markets above id 64 have no list command.
void BuildConnectMenu(CMenu* menu);
void BuildHkMenu(CMenu* menu);

// Runs the dialog modally for ConnectDsMarket (mode: 1 connects at once);
// while it runs its flow is g_ConnectDlg and g_DsConnectDlg. Returns IDOK
// when the extended markets came up.
int RunDsConnectDialog(int mode);
