// The trading module bound by name: present, missing, incomplete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "shell/outside_modules.h"

namespace {

// An unset variable comes back as an empty string, because building a std::string from a null
// pointer is undefined.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

class WendalTest : public ::testing::Test {
protected:
  // The binding table and the module folder are global, so each test has to leave them blank for
  // the next. The unload comes first: resetting g_Wendal before it would lose the handle it has to
  // release.
  void TearDown() override {
    UnloadWendalModule();
    g_Wendal = wendal_module();
    SetModuleDir("");
  }
  // The folder searched is whatever SetModuleDir was last given, so each test sets it before
  // calling this.
  int Load() { return LoadWendalModule("kiv", "/tmp/home/", "/tmp/home/Z0002/", "/tmp/home/connect.cfg", "res_vop.dll"); }
};

TEST_F(WendalTest, PresentModuleLoadsAndReportsNoTradingLogin) {
  SetModuleDir(Env("KIVW_BIN_DIR"));
  ASSERT_EQ(Load(), 1);
  ASSERT_NE(g_Wendal.TC_GetJyStatus, nullptr);
  // Only the login bit is tested; the other status bits are free to be set.
  EXPECT_EQ(g_Wendal.TC_GetJyStatus(0, 0, 0) & TC_STATUS_LOGGED_IN, 0);
  unsigned char block[TC_ACCOUNT_BLOCK_SIZE] = {};
  EXPECT_EQ(g_Wendal.TC_Login(0, 1, block, 0), 0);
  char msg[TC_TEXT_SIZE] = {};
  EXPECT_GT(g_Wendal.TC_GetLoginRet(msg, sizeof msg), 0);
  EXPECT_NE(std::string(msg).find("交易"), std::string::npos);
  // Left uninitialised on purpose of the check below: strlen stays under 4 only if the call writes
  // a terminator within the four bytes, leaving at most three of text.
  char small[4];
  g_Wendal.TC_GetLoginRet(small, sizeof small);   // cut, still terminated
  EXPECT_LT(std::strlen(small), sizeof small);
  // Goes in as the room in out and must come back as 0 when the request fails, so no stale length
  // is taken for an answer.
  int len = 100;
  char out[100];
  EXPECT_EQ(g_Wendal.TC_DoRevuvGN(1, nullptr, 0, out, &len, 0), 0);
  EXPECT_EQ(len, 0);
  char ver[32];
  EXPECT_GT(g_Wendal.TC_GetVersion(ver, sizeof ver), 0);
  EXPECT_EQ(UnloadWendalModule(), 1);
  EXPECT_EQ(g_Wendal.handle, nullptr);
  // With the handle already cleared there is nothing to release, hence 0 instead of 1.
  EXPECT_EQ(UnloadWendalModule(), 0);
}

TEST_F(WendalTest, SecondLoadKeepsTheLibrary) {
  SetModuleDir(Env("KIVW_BIN_DIR"));
  ASSERT_EQ(Load(), 1);
  HMODULE first = g_Wendal.handle;
  ASSERT_EQ(BindWendalModule(), 1);
  EXPECT_EQ(g_Wendal.handle, first);
}

TEST_F(WendalTest, MissingModuleFails) {
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  std::filesystem::path empty = std::filesystem::temp_directory_path() / ("kv_wendal_empty_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  SetModuleDir(empty.string());
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(g_Wendal.handle, nullptr);
  std::filesystem::remove_all(empty);
}

TEST_F(WendalTest, RequiredEntryPointMissingFails) {
  SetModuleDir(Env("KIVW_TEST_MODULES") + "/wendal_NoStatus");
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(g_Wendal.TC_GetJyStatus, nullptr);
}

TEST_F(WendalTest, OptionalEntryPointMissingStillLoads) {
  SetModuleDir(Env("KIVW_TEST_MODULES") + "/wendal_NoExternUrl");
  EXPECT_EQ(Load(), 1);
  // A successful load does not promise this pointer, so callers must test it for null before use.
  EXPECT_EQ(g_Wendal.TC_CallExtrenURL, nullptr);
  EXPECT_NE(g_Wendal.TC_GetJyStatus, nullptr);
}

TEST_F(WendalTest, NeverLoadsFromTheCurrentDirectory) {
  // A module in the current directory is not the program's: with the program
  // folder empty nothing loads even though the current directory holds one.
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::path empty = std::filesystem::temp_directory_path() / ("kv_wendal_cwd_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  std::filesystem::current_path(Env("KIVW_BIN_DIR"));
  SetModuleDir(empty.string());
  EXPECT_EQ(Load(), 0);
  // The working directory belongs to the whole process, so it is put back before the folder goes
  // and before later tests run. The check above is an EXPECT, so a failure still reaches this
  // line.
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(empty);
}

// No fixture here, so the test resets the module folder itself at the end.
TEST(OtherModules, AbsentModulesDisableTheirFeature) {
  std::filesystem::path empty = std::filesystem::temp_directory_path() / ("kv_mod_empty_" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  SetModuleDir(empty.string());
  EXPECT_EQ(LoadTarnelModule(), 0);
  EXPECT_EQ(LoadQuorrinModule(), 0);
  EXPECT_EQ(LoadOlvaneModule(), 0);
  EXPECT_EQ(LoadPextonModule(0), 0);
  EXPECT_EQ(LoadPextonModule(1), 0);
  EXPECT_EQ(LoadCasmirModule(), 0);
  EXPECT_EQ(LoadDorrickModule(), 0);
  EXPECT_EQ(LoadFenlowModule(), 0);
  EXPECT_EQ(LoadGlimraModule(), 0);
  EXPECT_EQ(UnloadGlimraModule(), 0);
  EXPECT_EQ(g_Dorrick.QS_Init, nullptr);
  SetModuleDir("");
  std::filesystem::remove_all(empty);
}

// The top-function module at start-up: bound, initialised with the folders
// and given the callbacks only when complete.
TEST(OtherModules, TopFunctionModuleStartsOnlyWhenComplete) {
  struct { const char* dir; int started; } cases[] = {
      {"glimra_Full", 1}, {"glimra_Incomplete", 0}, {"no_such_folder", 0}};
  for (const auto& c : cases) {
    SetModuleDir(Env("KIVW_TEST_MODULES") + "/" + c.dir);
    EXPECT_EQ(StartGlimraModule("/tmp/home/", "/tmp/home/Z0002/"), c.started) << c.dir;
    if (c.started) {
      // The read-back functions are not part of the bound table and are looked up by name through
      // the handle. The text returned lives inside the module, so it must be compared before the
      // unload below.
      auto args = reinterpret_cast<const char* (*)()>(GetProcAddress(g_Glimra.handle, "GlimraFake_InitArgs"));
      auto registered = reinterpret_cast<int (*)()>(GetProcAddress(g_Glimra.handle, "GlimraFake_Registered"));
      ASSERT_TRUE(args && registered);
      // Home, private folder, configuration path and reserved value, joined by bars. Only the two
      // folders were passed in: the start-up forms the third from "/tmp/home/" plus "connect.cfg"
      // and hands over 0 as the fourth.
      EXPECT_STREQ(args(), "/tmp/home/|/tmp/home/Z0002/|/tmp/home/connect.cfg|0");
      EXPECT_EQ(registered(), 1);
    }
    // Runs after failed starts too, so that no case sees the binding of the one before.
    UnloadGlimraModule();
    g_Glimra = glimra_module();
  }
  SetModuleDir("");
}

}  // namespace
