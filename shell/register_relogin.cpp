// The re-login after a registration.
#include "shell/register_relogin.h"

#include "common/app_msgbox.h"
#include "common/globals.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "shell/login_config.h"
#include "shell/main_frame.h"
#include "shell/terminal_app.h"
#include "shell/user_settings.h"

// Stores a newly registered name as the login name and, if the user agrees, closes the frame and
// starts the program again through g_ReloginStart. Both settings are written before the question
// is asked, so a refused restart still leaves the new name for the next login.
std::function<long(const std::vector<std::string>&, const std::string&)> g_ReloginStart =
    [](const std::vector<std::string>& argv, const std::string& dir) { return StartProcess(argv, dir); };

int ReloginAfterRegister(CMainFrame& frame, const std::string& userName) {
  if (userName.empty()) return 0;
  g_LoginConfig.UserName = userName;
  WritePrivateProfileString("USER", "UserName", Utf8ToGbk(userName).c_str(), (g_HomePath + "connect.cfg").c_str());
  g_UserSettings.LastLoginType = 1;
  WritePrivateProfileString("Other", "LastLoginType", "1", (g_PrivatePath + "user.ini").c_str());
  if (AppMessageBox(frame.GetSafeHwnd(), "注册用户成功,\n是否重新进入系统,以新注册的用户名登录?",
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return 0;
  g_SilentClose = 1;
  frame.CloseConnectionPrompts();
  // Posted, so the close is handled only after this function has returned, by which time the new
  // process has been launched; a direct close could come first.
  frame.PostMessage(WM_CLOSE, 0, 0);
  // The program itself, started again past the single-instance check.
  const std::string self = ProgramFilePath();
  if (!self.empty() && g_ReloginStart) g_ReloginStart({self, "nodetect"}, ResolvePath(g_HomePath));
  return 1;
}
