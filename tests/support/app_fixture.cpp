// One QApplication for every test of a GUI test binary, on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

namespace {
class QtAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kivw_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app;
    app = nullptr;
  }
  QApplication* app = nullptr;
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace
