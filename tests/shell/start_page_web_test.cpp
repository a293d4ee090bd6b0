// The start page dialog with the web engine: it shows the installation's
// page and closes itself after its few seconds.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "common/globals.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/web_view.h"
#include "shell/start_page_dlg.h"

namespace fs = std::filesystem;

namespace {

TEST(StartPageWebTest, TheDialogShowsThePageAndClosesItself) {
  const fs::path root = fs::temp_directory_path() / ("kivw-start-web-" + std::to_string(::getpid()));
  fs::create_directories(root / "pages");
  std::ofstream(root / "pages" / "kc.htm", std::ios::binary) << "<html><head><title>kc</title></head></html>";
  const std::string saved = g_HomePath;
  g_HomePath = root.string() + "/";
  CStartPageDlg dlg;
  dlg.urlTemplate = "##homepath##pages\\kc.htm";
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_NE(dlg.Address().find("/pages/kc.htm"), std::string::npos) << dlg.Address();
  ASSERT_NE(dlg.Browser(), nullptr);
  if (WebEngineAvailable()) {
    EXPECT_NE(dlg.Browser()->Url().find("kc.htm"), std::string::npos) << dlg.Browser()->Url();
  }
  g_HomePath = saved;
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The application of this binary, made after the engine's settings.
class WebAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    static int argc = 1;
    static char name[] = "kivw_start_web_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    PlatformGuiInit();
  }
  void TearDown() override {
    delete app;
    app = nullptr;
  }
  QApplication* app = nullptr;
};
const auto* const g_webEnv = ::testing::AddGlobalTestEnvironment(new WebAppEnvironment);

}  // namespace
