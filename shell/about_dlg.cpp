// The about dialog and the about command.
#include "shell/about_dlg.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/global_objects.h"
#include "common/globals.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "shell/credits_dlg.h"
#include "shell/global_defaults.h"
#include "shell/link_opener.h"
#include "shell/login_config.h"
#include "shell/outside_modules.h"
#include "common/state/shell_state.h"

namespace {

// Dialog units of the 9-point 宋体 dialogs to pixels.
RECT Du(int x, int y, int w, int h) { return RECT{x * 3 / 2, y * 13 / 8, (x + w) * 3 / 2, (y + h) * 13 / 8}; }

constexpr const char kQuoteVersion[] = "5.66";
constexpr const char kBuildDate[] = "Jan 22 2010";
constexpr const char kBuildTime[] = "09:39:37";

}  // namespace

// Builds an eight-digit build number of year, month, day and hour from text laid out like the
// compiler's date and time macros: "Jan 22 2010" with "09:39:37" gives "10012209". A null, short
// or unreadable date gives "0", while a missing or out-of-range time only sets the hour to 00.
std::string MakeBuildNo(const char* date, const char* time) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The length check keeps date + 3 below inside the string.
  if (!date || std::strlen(date) < 11) return "0";
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(date, kMonths[i], 3) == 0) month = i + 1;
  int day = 0, year = 0, hour = 0;
  // The %d conversions skip leading blanks, so a day padded with a space ("Jan  2 2010") is read
  // too.
  if (month == 0 || std::sscanf(date + 3, "%d %d", &day, &year) != 2 || day < 1 || day > 31 || year < 1900)
    return "0";
  if (time) std::sscanf(time, "%d", &hour);
  if (hour < 0 || hour > 23) hour = 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d", year % 100, month, day, hour);
  return buf;
}

// A share mode of 1 or 2 takes precedence over the terminal mark, so at most one suffix follows
// the name.
std::string AboutTitleText(const about_inputs& in) {
  std::string s = in.titleName;
  if (in.shareMode == 1) s += "(无盘版-网卡个人目录)";
  else if (in.shareMode == 2) s += "(无盘版-单独个人目录)";
  else if (in.terminalMode) s += "(特制终端版)";
  if (in.showVersion) s += "V" + in.mainVersion + " ";
  return s;
}

std::string AboutVersionText(const about_inputs& in) {
  std::string s = std::string(in.pelmVkVersion ? "翠玺 " : "") + " 行情模块:" + kQuoteVersion + " Build:" +
                  MakeBuildNo(kBuildDate, kBuildTime);
  if (!in.tradeBuild.empty()) s += " 交易V6 Build:" + in.tradeBuild;
  return s;
}

// The shift by 20 divides by 1048576 and drops the remainder: 8589934592 bytes read as 8192 MB.
std::string AboutMemoryText(std::uint64_t totalBytes) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "最大可用内存:      %lu MB", (unsigned long)(totalBytes >> 20));
  return buf;
}

// A negative freeBytes stands for a failed query and selects the fixed message; OnInitDialog
// passes -1 for it.
std::string AboutDiskText(char drive, long long freeBytes) {
  if (freeBytes < 0) return "硬盘空间不够";
  char buf[80];
  // Without drive letters: the disk that holds the installation folder.
  if (drive == 0) std::snprintf(buf, sizeof buf, "磁盘上可用硬盘空间: %lu MB", (unsigned long)(freeBytes / 1048576));
  else std::snprintf(buf, sizeof buf, "%c盘上可用硬盘空间: %lu MB", drive, (unsigned long)(freeBytes / 1048576));
  return buf;
}

// Copies the settings into inputs, from which OnInitDialog later builds the title and version
// texts.
CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetTitle("关于本系统");
  SetInitialSize(248 * 3 / 2, 183 * 13 / 8);
  inputs.titleName = g_LoginConfig.TitleName.empty() ? g_SystemTitle : g_LoginConfig.TitleName;
  inputs.shareMode = g_Switches.ShareMode;
  inputs.terminalMode = g_TerminalMode;
  inputs.showVersion = g_LoginConfig.ShowVersoin;
  inputs.mainVersion = g_MainVersion;
  inputs.pelmVkVersion = g_Switches.PelmVkVersion;
  if (g_HasTradingModule && g_Wendal.TC_GetVersion) {
    char build[64] = {};
    g_Wendal.TC_GetVersion(build, (int)sizeof build);
    // Ends the text inside the buffer even if the module filled all 64 bytes, as the conversion
    // below reads up to the terminator.
    build[sizeof build - 1] = 0;
    inputs.tradeBuild = GbkToUtf8(build);
  }
  riskPost = g_LoginConfig.RiskPost;
  riskFile = g_HomePath + "risk.txt";
}

// Frees the credits object that WM_DESTROY leaves allocated after destroying its window.
CAboutDlg::~CAboutDlg() {
  delete m_credits;
  m_credits = nullptr;
}

BOOL CAboutDlg::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_icon.Create("", vis, Du(4, 7, 20, 20), this, IDC_ICON);
  m_title.Create(AboutTitleText(inputs).c_str(), vis, Du(33, 8, 210, 8), this, IDC_TITLE);
  m_copyright.Create("版权所有(C)", vis, Du(33, 23, 46, 8), this);
  m_maker.Create("苇航软件 保留所有权利", vis, Du(81, 23, 164, 8), this, IDC_MAKER);
  // A COLORREF holds blue in its high byte, so this is pure blue.
  m_maker.SetTextColor(0xFF0000);
  m_version.Create(AboutVersionText(inputs).c_str(), vis | SS_RIGHT, Du(14, 40, 222, 26), this, IDC_VERSION);
  m_risk.Create(vis | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, Du(12, 72, 225, 64), this, IDC_RISK);
  if (riskPost) {
    std::string text;
    // If the read fails, the box stays visible but empty.
    if (ReadWholeFile(riskFile, &text, 1 << 20)) m_risk.SetText(GbkToUtf8(text));
  } else {
    m_risk.ShowWindow(SW_HIDE);
  }
  // Both factors are widened before multiplying, so the byte count can't overflow where long has
  // 32 bits.
  m_memory.Create(AboutMemoryText((std::uint64_t)sysconf(_SC_PHYS_PAGES) * (std::uint64_t)sysconf(_SC_PAGESIZE)).c_str(),
                  vis, Du(49, 154, 124, 8), this, IDC_MEMORY);
  char drive = 0;   // a home folder named with a drive letter keeps its letter
  if (g_HomePath.size() > 1 && g_HomePath[1] == ':') drive = (char)std::toupper((unsigned char)g_HomePath[0]);
  std::error_code ec;
  // One error code serves both calls: if the current path can't be read, the empty path makes
  // space() fail as well, and ec ends up set.
  const std::filesystem::space_info sp = std::filesystem::space(std::filesystem::current_path(ec), ec);
  m_disk.Create(AboutDiskText(drive, ec ? -1LL : (long long)sp.available).c_str(), vis, Du(49, 168, 124, 8), this,
                IDC_DISK);
  // The switch to the credits is in the dialog, hidden; the timer uses it.
  m_creditsBtn.Create("协作团队", WS_CHILD | WS_TABSTOP, Du(194, 144, 45, 15), this, IDC_CREDITS);
  m_close.Create("关闭", vis | WS_TABSTOP | BS_DEFPUSHBUTTON, Du(194, 163, 45, 15), this, IDOK);
  SetDefID(IDOK);
  SetTimer(kTimerCredits, kCreditsAfterMs);
  return CDialog::OnInitDialog();
}

// Swaps only the controls that the credits replace; the memory and disk lines and both buttons
// stay. The risk box is shown again only if riskPost is set, but is hidden in either case.
void CAboutDlg::ShowAboutControls(bool show) {
  const int cmd = show ? SW_SHOW : SW_HIDE;
  m_icon.ShowWindow(cmd);
  m_maker.ShowWindow(cmd);
  m_copyright.ShowWindow(cmd);
  m_version.ShowWindow(cmd);
  if (riskPost || !show) m_risk.ShowWindow(cmd);
  m_title.ShowWindow(cmd);
}

// m_credits tells which view is showing: null means the about texts, otherwise the credits.
void CAboutDlg::ToggleCredits() {
  if (m_credits) {
    m_credits->DestroyWindow();
    delete m_credits;
    m_credits = nullptr;
    m_creditsBtn.SetWindowText("协作团队");
    ShowAboutControls(true);
    return;
  }
  auto* c = new CCreditsDlg();
  RECT r{8, 8, 8 + 224 * 3 / 2, 8 + 111 * 13 / 8};
  // On failure m_credits stays null and the about texts stay visible, so a later toggle tries
  // again.
  if (!c->CreateIn(this, r)) {
    delete c;
    return;
  }
  m_credits = c;
  m_creditsBtn.SetWindowText("版权信息");
  ShowAboutControls(false);
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerCredits) {
    // Window timers repeat, so without this the view would flip back at the next tick.
    KillTimer(kTimerCredits);
    ToggleCredits();
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_CREDITS) {
    ToggleCredits();
    return 0;
  }
  if (message == WM_DESTROY) {
    KillTimer(kTimerCredits);
    // Only the window goes here; the pointer stays valid until the destructor deletes it.
    if (m_credits) m_credits->DestroyWindow();
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// A configured address replaces the dialog altogether: if it names neither a web page nor an
// existing file, nothing opens.
void RunAboutCommand(CWnd* owner) {
  const std::string& u = g_LoginConfig.AboutURL;
  if (!u.empty()) {
    // A configured page (http or https, through the link rules) or a file of
    // the installation that exists, opened by the desktop; nothing else.
    if (!NormaliseWebAddress(u).empty()) {
      OpenLink(owner ? owner->GetSafeHwnd() : nullptr, u, 0);
      return;
    }
    std::error_code ec;
    // Text without a colon is taken relative to the home folder; one with a colon, such as a drive
    // path, is used as given.
    const std::string file = ResolvePath(u.find(':') == std::string::npos ? g_HomePath + u : u);
    if (std::filesystem::is_regular_file(file, ec)) ShellOpen(file);
    return;
  }
  CAboutDlg dlg(owner);
  dlg.DoModal();
}
