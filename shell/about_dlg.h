// CAboutDlg (dialog 103 "关于本系统"): the program title with its installation
// mode, the versions of the quote part and the trading module, the risk
// notice of risk.txt, the memory size and the free disk space; after half an
// hour (or the hidden "协作团队" button) it changes to the scrolling credits
// (CCreditsDlg). The main frame's about command (57664) opens it modally, or
// the configured about page instead (connect.cfg [Other] AboutURL).
// UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CCreditsDlg;

// What the title and version lines are made of (read from the settings by
// the dialog; tests fill their own).
struct about_inputs {
  std::string titleName;     // connect.cfg [Other] TitleName (UTF-8)
  int shareMode = 0;         // [Other] ShareMode: 1 network-card folders, 2 own folders
  int terminalMode = 0;      // [Other] TerminalMode
  int showVersion = 1;       // [Other] ShowVersoin
  std::string mainVersion;   // mainver.cfg [VERSION] MAINVERSION
  int pelmVkVersion = 0;     // the edition names itself "翠玺"
  std::string tradeBuild;    // the trading module's build text ("" without the module)
};

// The title line: TitleName, the installation mode, then "V<version> " when shown.
std::string AboutTitleText(const about_inputs& in);
// The version line: "<prefix> 行情模块:5.66 Build:<build>" and the trading module's " 交易V6 Build:<build>".
std::string AboutVersionText(const about_inputs& in);
// The build number of a compiler date and time ("Jan 22 2010", "09:39:37"):
// YYMMDDhh ("10012209"); "0" when the date cannot be read.
std::string MakeBuildNo(const char* date, const char* time);
// "最大可用内存:      %lu MB" of the physical memory in bytes.
std::string AboutMemoryText(std::uint64_t totalBytes);
// "%c盘上可用硬盘空间: %lu MB" of the free bytes on a drive letter, and for
// drive 0 (a file system without drive letters: the disk of the current
// folder) "磁盘上可用硬盘空间: %lu MB"; "硬盘空间不够" when unknown (freeBytes < 0).
std::string AboutDiskText(char drive, long long freeBytes);

class CAboutDlg : public CDialog {
public:
  enum : UINT {
    IDD = 103,
    IDC_RISK = 1242,
    IDC_VERSION = 1312,
    IDC_ICON = 5030,
    IDC_CREDITS = 1602,
    IDC_TITLE = 1243,
    IDC_MAKER = 1241,
    IDC_DISK = 1048,
    IDC_MEMORY = 1049,
    kTimerCredits = 32,
    kCreditsAfterMs = 1800000,
  };

  explicit CAboutDlg(CWnd* parent = nullptr);
  ~CAboutDlg() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The "协作团队" switch: opens the credits over the about view, or closes them.
  void ToggleCredits();
  bool CreditsShown() const { return m_credits != nullptr; }
  CCreditsDlg* Credits() const { return m_credits; }

  // The texts shown (UTF-8).
  std::string TitleText() const { return m_title.GetWindowText(); }
  std::string VersionText() const { return m_version.GetWindowText(); }
  std::string RiskText() const { return m_risk.GetText(); }
  bool RiskShown() const { return m_risk.IsWindowVisible(); }
  std::string MemoryText() const { return m_memory.GetWindowText(); }
  std::string DiskText() const { return m_disk.GetWindowText(); }
  std::string CreditsButtonText() const { return m_creditsBtn.GetWindowText(); }

  // The inputs the dialog reads from the settings (tests may change them before it opens).
  about_inputs inputs;
  int riskPost = 1;          // connect.cfg [Other] RiskPost
  std::string riskFile;      // g_HomePath + "risk.txt"

private:
  void ShowAboutControls(bool show);

  CStatic m_icon, m_title, m_copyright, m_maker, m_version, m_memory, m_disk;
  CEdit m_risk;
  CButton m_close, m_creditsBtn;
  CCreditsDlg* m_credits = nullptr;
};

// The about command: the configured about page through the desktop, else the dialog.
void RunAboutCommand(CWnd* owner);
