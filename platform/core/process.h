// Starting programs and opening documents, always with an argument vector,
// never through a shell command line.
#pragma once
#include <string>
#include <vector>

// Starts argv[0] with the given arguments, detached. Returns the pid, or -1.
long StartProcess(const std::vector<std::string>& argv, const std::string& workDir = "");
// Opens a document or URL with the desktop's handler (xdg-open). False when it could not be started.
bool ShellOpen(const std::string& target);
// Replaces the handler for tests: it receives the argv that would have run and returns the pid.
using ProcessLauncher = long (*)(const std::vector<std::string>& argv, const std::string& workDir);
void SetProcessLauncher(ProcessLauncher launcher);
