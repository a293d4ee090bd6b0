/*
 * Loads a small shared library built for the tests through the module functions, looks up symbols
 * in it and frees it again. Windows-style names must find the Linux file whatever their case,
 * prefix or extension. Failed loads and look-ups return null and leave a text in GetModuleError.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/module.h"
#include "platform/core/path.h"
#include "temp_dir_fixture.h"

namespace {

// The folder the build puts the test module in (libKvTestMod.so).
const std::string kModuleDir = KV_TEST_MODULE_DIR;

using AddFn = int (*)(int, int);

TEST(Module, LoadsByAnyOfItsNames) {
  const char* names[] = {"KvTestMod.dll", "KvTestMod", "libKvTestMod.so", "kvtestmod.DLL", "KVTESTMOD"};
  for (const char* n : names) {
    HMODULE m = LoadModuleFrom(kModuleDir, n);
    ASSERT_NE(m, nullptr) << n << ": " << GetModuleError();
    // The function is called as well as found, which shows that the handle belongs to the right
    // library.
    auto add = reinterpret_cast<AddFn>(GetProcAddress(m, "KvTest_Add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    FreeModule(m);
  }
}

TEST(Module, PlainSoNameAndSubFolder) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "plugin");
  // The copy has no lib prefix and sits in a lower-case folder, so "PLUGIN\\other.dll" matches
  // only if folder, separator, case and extension are all translated.
  std::filesystem::copy_file(kModuleDir + "/libKvTestMod.so", tmp / "plugin/Other.so");
  HMODULE m = LoadModuleFrom(WithTrailingBackslash(tmp.path()), "PLUGIN\\other.dll");
  ASSERT_NE(m, nullptr) << GetModuleError();
  EXPECT_NE(GetProcAddress(m, "KvTest_Name"), nullptr);
  FreeModule(m);
}

TEST(Module, ModuleDirOverride) {
  SetModuleDir(kModuleDir);
  HMODULE m = LoadModule("KvTestMod.dll");
  ASSERT_NE(m, nullptr) << GetModuleError();
  FreeModule(m);
  SetModuleDir("");
  // The program folder holds no such module.
  EXPECT_EQ(LoadModule("KvTestMod.dll"), nullptr);
}

TEST(Module, FailuresAreReported) {
  EXPECT_EQ(LoadModuleFrom(kModuleDir, "Missing.dll"), nullptr);
  EXPECT_NE(GetModuleError().find("Missing.dll"), std::string::npos);
  EXPECT_EQ(LoadModuleFrom(kModuleDir, ""), nullptr);
  // An absolute path and one that climbs out with ".." are refused: a name must stay below the
  // given folder.
  EXPECT_EQ(LoadModuleFrom(kModuleDir, "/lib/x86_64-linux-gnu/libc.so.6"), nullptr);
  EXPECT_EQ(LoadModuleFrom(kModuleDir, "..\\..\\libKvTestMod.so"), nullptr);
  EXPECT_FALSE(GetModuleError().empty());

  TempDir tmp;
  // This file is found but cannot be loaded, so the error text must differ from that of a missing
  // file.
  tmp.Put("libBroken.so", "not a shared library");
  EXPECT_EQ(LoadModuleFrom(tmp.path(), "Broken.dll"), nullptr);
  EXPECT_NE(GetModuleError().find("failed to load"), std::string::npos);

  HMODULE m = LoadModuleFrom(kModuleDir, "KvTestMod");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetProcAddress(m, "TC_Login"), nullptr);
  EXPECT_NE(GetModuleError().find("TC_Login"), std::string::npos);
  EXPECT_EQ(GetProcAddress(nullptr, "KvTest_Add"), nullptr);
  EXPECT_EQ(GetProcAddress(m, nullptr), nullptr);
  FreeModule(m);
  FreeModule(nullptr);
}

}  // namespace
