// Outside programs the terminal starts: the launcher every caller goes
// through (working folder, the order-entry programs' own arguments, never a
// shell command line), the program-path dialog (424) and the F9 entry of the
// order-program route (connect.cfg [EXTERN] F9WTPATH). UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

// The argument vector and working folder of a start: the program as
// configured (its file name compared without regard to case, on a copy),
// "onlyone" for the Dobel order program, the owner in hexadecimal for
// Pellor (none in the edition that starts it without one), else the
// arguments as one argument when given.
struct launch_plan {
  std::vector<std::string> argv;
  std::string workDir;
};
launch_plan PlanLaunch(const std::string& programPath, std::uintptr_t owner, const char* args, int asTradingClient,
                       int pellorWithoutOwner = 0);
// Starts the program; 1 when the process was made, 0 otherwise.
int LaunchTradingClient(const std::string& programPath, std::uintptr_t owner, const char* args, int asTradingClient);

// The program-path dialog: a caption, a prompt and the path edit.
class CProgramPathDlg : public CDialog {
public:
  enum : UINT { IDD = 424, IDC_PATH = 1001 };
  CProgramPathDlg(CWnd* parent, std::string caption, std::string prompt, std::string path);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::string path;   // UTF-8; the entered path after OK
  CEdit& PathEdit() { return m_edit; }

private:
  std::string m_prompt;
  CStatic m_label;
  CEdit m_edit;
  CButton m_ok, m_cancel;
};

class CWnd;
// The F9 entry: the configured outside order program as a trading client;
// a failed start asks for the path (written to [EXTERN] F9WTPATH for the
// next F9). 0 when no program is configured (the caller runs the terminal's
// own trading), else 1.
int RunF9OrderProgram(CWnd* frame);
// 个人理财 with the outside investment program (user setting ExternInvest):
// the program of user.ini [OTHER] INVESTPATH; while it cannot be started the
// program-path dialog asks for it (an OK writes the path back and tries
// again, a cancel gives up). 1 when the program was started.
int RunInvestProgram(CWnd* frame);

// 外挂资讯: the outside news program of connect.cfg [EXTERN] INFOPATH
// ("*****" or empty: none). A failed start asks for its path and tries the
// new one (the path is kept), or, in the shared and terminal modes, says
// "执行外挂资讯程序失败!". 0 when none is configured.
int HasOutsideNewsProgram();
int RunOutsideNewsProgram(CWnd* frame, int sharedOrTerminalMode);
