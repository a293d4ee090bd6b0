#pragma once
// A path under the temporary folder that belongs to this test process alone:
// ctest runs every test in its own process, several at once, and two CI runs
// may share the machine, so a fixed name would be removed under a neighbour.
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace kvtest {

inline std::filesystem::path TempPath(const std::string& name) {
  std::string tag = std::to_string(::getpid());
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) tag += std::string("_") + info->name();
  return std::filesystem::temp_directory_path() / (tag + "_" + name);
}

}  // namespace kvtest
