// The main of every test binary: GoogleTest's, plus what the registration of
// the tests with ctest needs (cmake/kv_discover_tests.cmake):
//   --kv_list_tests   prints "source file<TAB>suite.test" for every test and exits;
//   KIVW_TEST_WORKDIR a folder made afresh and made the working folder before
//                     the run, so tests of one binary that ctest runs side by
//                     side never share the files they leave in it.
// Without XDG_RUNTIME_DIR every process of a user would share one runtime
// folder (the program's /tmp/kivw-<uid>, Qt's /tmp/runtime-<user>) with its
// instance locks and sockets, named after folders that tests of other
// binaries use too (the program's folder of the build): each test process
// gets a private runtime folder of its own instead, removed after the run;
// the programs it starts inherit it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  bool list = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--kv_list_tests") == 0) list = true;
  ::testing::InitGoogleTest(&argc, argv);
  if (list) {
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
      const ::testing::TestSuite* suite = unit->GetTestSuite(i);
      for (int j = 0; j < suite->total_test_count(); ++j) {
        const ::testing::TestInfo* test = suite->GetTestInfo(j);
        std::printf("%s\t%s.%s\n", test->file(), suite->name(), test->name());
      }
    }
    return 0;
  }
  std::string runtime;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); !xdg || !*xdg) {
    char tmpl[] = "/tmp/kivw-test-run-XXXXXX";   // short: socket paths inside it stay short
    if (::mkdtemp(tmpl)) {   // mode 0700
      runtime = tmpl;
      ::setenv("XDG_RUNTIME_DIR", tmpl, 1);
    }
  }
  if (const char* dir = std::getenv("KIVW_TEST_WORKDIR"); dir && *dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    if (ec || ::chdir(dir) != 0) {
      std::fprintf(stderr, "cannot make the working folder %s\n", dir);
      return 1;
    }
  }
  const int result = RUN_ALL_TESTS();
  if (!runtime.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
  }
  return result;
}
