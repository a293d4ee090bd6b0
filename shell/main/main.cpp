// kivw: the terminal's program entry. The application object does the start
// and the exit; between them the Qt event loop runs the terminal.
#include <QApplication>
#include <string>

#include "platform/gui/web_view.h"
#include "shell/login_startup.h"
#include "shell/startup_wiring.h"
#include "shell/terminal_app.h"

int main(int argc, char** argv) {
  PrepareWebEngine();   // before the application object
  QApplication app(argc, argv);
  InstallGuiBackends();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  g_TheApp.SetCommandLine(commandLine);
  InstallLoginHooks(&g_TheApp.m_hooks);
  int rc = 0;
  if (g_TheApp.InitInstance()) rc = app.exec();
  int exitCode = g_TheApp.ExitInstance();
  return rc ? rc : exitCode;
}
