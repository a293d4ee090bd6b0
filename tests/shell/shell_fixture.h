// A temporary installation folder with its per-user folder for the shell's
// tests; g_HomePath and g_PrivatePath point into it while it lives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

class ShellFolderTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Writes bytes to a file below the home folder (relative, "/" separated).
  void WriteHome(const std::string& rel, const std::string& bytes);
  void WritePrivate(const std::string& rel, const std::string& bytes);
  std::string ReadHome(const std::string& rel) const;
  std::string ReadPrivate(const std::string& rel) const;
  bool ExistsHome(const std::string& rel) const;
  bool ExistsPrivate(const std::string& rel) const;

  std::string m_root;      // the installation folder, "/" separated, ending in "/"
  std::string m_private;   // m_root + "Z0002/"
};

// A shell folder test for the login: the settings the login reads at their
// start values, and every message box's text recorded in boxes (answered IDOK).
class LoginSettingsTest : public ShellFolderTest {
protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> boxes;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The security lists of both exchanges below a per-user folder ("/" ending),
// enough for the securities table to load: Shenzhen 000001 and 000002,
// Shanghai 600000 and the 3-decimal fund 510050, list date 20240105; and a
// base.dbf giving 600000 a float capital of 5000.
void WriteSecurityLists(const std::string& privateDir);
// g_HomePath-style folder text as a real path ending in "/".
std::string ResolvePathForTest(const std::string& winPath);
