// CUpdateDataDlg: brings one data file of the per-user folder up to date
// from the quote master server (its size and MD5 digest, then its chunks),
// and unpacks packages into hq_cache. Views that read server-side reference
// data (page definitions, fund base data, the trend navigation) run it
// first. Answers of owner 16 reach it through the main frame. UI thread.
#pragma once
#include <string>
#include <vector>

#include "common/global_objects.h"
#include "data/file_download.h"
#include "platform/gui/common_ctrls.h"
#include "platform/gui/dialog.h"

enum : UINT { IDD_UPDATE_DATA = 652, IDC_UPD_STATUS = 5030, IDC_UPD_PROGRESS = 501 };

// What the caller asks for before the update command: the kind (1 trend
// navigation, 2 fund base package, 3 a data file, 4 a data package), the
// server name and the local path below the per-user folder (kinds 3, 4).
extern int g_UpdateDataKind;
// g_UpdateDataRemote and g_UpdateDataLocal: common/global_objects.h.
extern int g_TrendNavUpdated, g_FundBaseUpdated;
extern short g_UpdateReqCounter;

class CUpdateDataDlg : public CDialog {
public:
  explicit CUpdateDataDlg(CWnd* parent = nullptr);
  ~CUpdateDataDlg() override;

  int m_kind = 0;
  std::string m_remote, m_local;

  BOOL OnInitDialog() override;
  void OnOK() override {}   // Enter does not close it
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnHqAnswer();

  const std::string& StatusText() const { return m_statusText; }
  // What went wrong, empty when nothing did.
  const std::string& Error() const { return m_error; }
  bool Stored() const { return m_download.Stored(); }
  bool Finished() const { return m_done; }
  // A server or local name taken for a file: "/"- or "\"-separated parts of
  // letters, digits and the marks "_", "-", ".", "#", none leaving its
  // folder and no program. Empty when refused.
  static std::string SafeDataName(const std::string& name);
  // The longest server name the file-information request carries whole; a
  // longer one would ask about another (cut) name and is refused.
  static constexpr std::size_t kServerNameMost = 39;
  // The progress bar: the bytes received of the file's size.
  int ProgressPos() const { return m_progress.GetPos(); }
  // The status texts shown while parts arrived ("更新数据 NN%").
  const std::vector<std::string>& ProgressTexts() const { return m_progressTexts; }

private:
  void SetStatus(const std::string& text);
  void Send(unsigned short tag);
  void Done(int updated);
  std::string LocalPath() const;

  CStatic m_status;
  CProgressCtrl m_progress;
  CButton m_cancel;
  std::string m_statusText, m_error;
  std::vector<std::string> m_progressTexts;
  std::string m_serverName, m_localName;
  short m_lastReqId = 0;
  CFileDownload m_download;
  bool m_done = false;
};

// The update command of the main frame: the dialog on the shared values,
// run modally; its result (IDCANCEL when it closed itself).
int RunUpdateDataDialog(CWnd* parent);
// The server pages' files brought up to date before a page loads: once per
// run (until the trend navigation was updated), online, through the main
// window's command 33618 with the trend-navigation kind.
void UpdateGridPageFiles();
// The fund base package brought up to date before the fund view loads the
// fund files: once per run (until it was updated), online, not in debug
// mode, through the main window's command 33618 with the fund kind.
void RequestFundDataUpdate();
extern CUpdateDataDlg* g_UpdateDataDlg;
