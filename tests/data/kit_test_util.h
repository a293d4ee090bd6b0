// Temporary per-user folders for the sector and local-instrument tests: each
// test gets its own folder as g_PrivatePath and g_HomePath, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"

namespace kittest {

// Gives a test a fresh folder under /tmp as both user paths and turns message boxes into strings
// it can check. SetUp makes the folder, sets the globals and installs a backend that answers IDOK;
// TearDown undoes this. Path, Write and Read work relative to dir_, which carries no trailing
// separator while the globals do.
class UserFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kivw-kit-XXXXXX";
    // mkdtemp fills in the X's in place, so tmpl must be a writable array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    g_PrivatePath = WithTrailingBackslash(dir_);
    g_HomePath = g_PrivatePath;
    boxes_.clear();
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The backend captured this, so it must be gone before the fixture is destroyed.
    SetMessageBoxBackend(nullptr);
    g_PrivatePath.clear();
    g_HomePath.clear();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A file below the folder, "/"-separated relative path.
  std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
    std::ofstream(Path(rel), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream f(Path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Path(rel)); }

  std::string dir_;
  std::vector<std::string> boxes_;
};

// Copies the raw object bytes, padding included, so T must be trivially copyable.
template <class T>
std::string Bytes(const T& v) { return std::string((const char*)&v, sizeof v); }
template <class T>
std::string Bytes(const std::vector<T>& v) { return std::string((const char*)v.data(), v.size() * sizeof(T)); }

}  // namespace kittest
