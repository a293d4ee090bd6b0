// The launcher of outside programs and the F9 order program.
#include "shell/trading_launch.h"

#include <cctype>
#include <cstdio>

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"

// Only works out the start and launches nothing. For "dobel.exe" as a trading client the path
// becomes ".\dobel.exe", the working folder is "." resolved, and argv holds the resolved program
// and "onlyone".
launch_plan PlanLaunch(const std::string& programPath, std::uintptr_t owner, const char* args, int asTradingClient,
                       int pellorWithoutOwner) {
  launch_plan p;
  std::string path = programPath;
  // A bare file name gets a folder part, so the search for the last separator below cannot fail
  // and cut is a valid index.
  if (path.find('\\') == std::string::npos && path.find('/') == std::string::npos) path = ".\\" + path;
  const std::size_t cut = path.find_last_of("\\/");
  p.workDir = ResolvePath(path.substr(0, cut));
  const std::string program = ResolvePath(path);
  // The names are matched on a lower-case copy; the program starts by the path as configured.
  std::string lower = path;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of non-ASCII names can be.
  for (char& c : lower) c = (char)std::tolower((unsigned char)c);
  p.argv.push_back(program);
  // The name tests come before args, so a trading client that matches one of them ignores the
  // caller's args. The search covers the whole path, folders included.
  if (asTradingClient && lower.find("dobel") != std::string::npos) {
    p.argv.push_back("onlyone");
  } else if (asTradingClient && lower.find("pellor") != std::string::npos) {
    if (!pellorWithoutOwner) {
      char hex[24];
      // Plain hexadecimal without a prefix: an owner of 0x1A2B is passed as "1a2b".
      std::snprintf(hex, sizeof hex, "%lx", (unsigned long)owner);
      p.argv.push_back(hex);
    }
  } else if (args && *args) {
    // Stays one element of argv even when it holds spaces; nothing splits it into several
    // arguments.
    p.argv.push_back(args);
  }
  return p;
}

// An empty path counts as a failed start, which lets the callers' retry loops treat it like a
// program that will not run. The last parameter of PlanLaunch is left at 0, so the owner is always
// given where that branch applies.
int LaunchTradingClient(const std::string& programPath, std::uintptr_t owner, const char* args, int asTradingClient) {
  if (programPath.empty()) return 0;
  const launch_plan p = PlanLaunch(programPath, owner, args, asTradingClient);
  return StartProcess(p.argv, p.workDir) > 0 ? 1 : 0;
}

CProgramPathDlg::CProgramPathDlg(CWnd* parent, std::string caption, std::string prompt, std::string p)
    : CDialog(IDD, parent), path(std::move(p)), m_prompt(std::move(prompt)) {
  SetTitle(caption);
  SetInitialSize(380, 120);
}

BOOL CProgramPathDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_label.Create(m_prompt.c_str(), vis, RECT{12, 12, 368, 30}, this);
  m_edit.Create(vis | WS_TABSTOP | ES_AUTOHSCROLL, RECT{12, 34, 368, 58}, this, IDC_PATH);
  m_edit.SetText(path);
  m_ok.Create("确定", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{200, 78, 280, 104}, this, IDOK);
  m_cancel.Create("取消", vis | WS_TABSTOP, RECT{288, 78, 368, 104}, this, IDCANCEL);
  return CDialog::OnInitDialog();
}

void CProgramPathDlg::OnOK() {
  // The member changes only on OK; after a cancel it still holds the path the dialog was opened
  // with.
  path = m_edit.GetText();
  EndDialog(IDOK);
}

// The result says whether the key was dealt with, not whether a program runs: it is 1 even when
// the start failed and the dialog was cancelled.
int RunF9OrderProgram(CWnd* frame) {
  const std::string cfg = g_HomePath + "connect.cfg";
  char buf[256] = {};
  GetPrivateProfileString("EXTERN", "F9WTPATH", "", buf, sizeof buf, cfg.c_str());
  const std::string path = GbkToUtf8(buf);
  if (path.empty()) return 0;
  if (LaunchTradingClient(path, frame ? (std::uintptr_t)frame->GetSafeHwnd() : 0, nullptr, 1)) return 1;
  CProgramPathDlg dlg(frame, "外部交易委托程序", "请输入外部交易委托程序的路径:", path);
  // The settings file holds GBK while the dialog works in UTF-8, so the path is converted on the
  // way out, as it was on the way in.
  if (dlg.DoModal() == IDOK) WritePrivateProfileString("EXTERN", "F9WTPATH", Utf8ToGbk(dlg.path).c_str(), cfg.c_str());
  return 1;
}

namespace {
// A missing key yields the five stars, which HasOutsideNewsProgram treats like an empty value.
std::string InfoPath() {
  char buf[256] = {};
  GetPrivateProfileString("EXTERN", "INFOPATH", "*****", buf, sizeof buf, (g_HomePath + "connect.cfg").c_str());
  return GbkToUtf8(buf);
}
}  // namespace

int HasOutsideNewsProgram() {
  const std::string p = InfoPath();
  return !p.empty() && p != "*****" ? 1 : 0;
}

// Repeats until a start succeeds or the user gives up. A cancel or an empty entry also returns 1,
// because a program was configured; RunInvestProgram returns 0 in that case.
int RunOutsideNewsProgram(CWnd* frame, int sharedOrTerminalMode) {
  if (!HasOutsideNewsProgram()) return 0;
  const std::uintptr_t owner = frame ? (std::uintptr_t)frame->GetSafeHwnd() : 0;
  std::string path = InfoPath();
  while (!LaunchTradingClient(path, owner, nullptr, 0)) {
    if (sharedOrTerminalMode) {
      AppMessageBox(frame ? frame->GetSafeHwnd() : nullptr, "执行外挂资讯程序失败!", MB_ICONERROR);
      return 1;
    }
    CProgramPathDlg dlg(frame, "外挂资讯", "请输入外挂资讯程序的路径:", path);
    if (dlg.DoModal() != IDOK || dlg.path.empty()) return 1;
    path = dlg.path;
    // Saved before the new path is tried, so a path that fails is kept too and is offered for
    // correction in the next round.
    WritePrivateProfileString("EXTERN", "INFOPATH", Utf8ToGbk(path).c_str(), (g_HomePath + "connect.cfg").c_str());
  }
  return 1;
}

int RunInvestProgram(CWnd* frame) {
  const std::string userIni = g_PrivatePath + "user.ini";
  char buf[256] = {};
  GetPrivateProfileString("OTHER", "INVESTPATH", "*****", buf, sizeof buf, userIni.c_str());
  std::string path = GbkToUtf8(buf);
  const std::uintptr_t owner = frame ? (std::uintptr_t)frame->GetSafeHwnd() : 0;
  // The placeholder path names no program: the first start asks for it.
  while (path == "*****" || !LaunchTradingClient(path, owner, nullptr, 0)) {
    CProgramPathDlg dlg(frame, "个人理财", "请输入理财程序的路径:", path == "*****" ? "" : path);
    if (dlg.DoModal() != IDOK || dlg.path.empty()) return 0;
    path = dlg.path;
    WritePrivateProfileString("OTHER", "INVESTPATH", Utf8ToGbk(path).c_str(), userIni.c_str());
  }
  return 1;
}
