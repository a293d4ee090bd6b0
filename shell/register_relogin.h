// After a user registered on one of the auxiliary pane's web pages: the new
// user name becomes the login name, and the user may start the terminal
// again to log in with it. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

class CMainFrame;

// Starts a program (argv[0]) in a folder; > 0 when it started (tests replace it).
extern std::function<long(const std::vector<std::string>& argv, const std::string& workDir)> g_ReloginStart;

// Writes connect.cfg [USER] UserName and user.ini [Other] LastLoginType 1 (the
// registered user's login), then asks "注册用户成功,..."; on OK the frame
// closes without questions and the program starts again with "nodetect"
// (the new instance does not wait for this one). 1 when the restart was chosen.
int ReloginAfterRegister(CMainFrame& frame, const std::string& userName);
