// The start page dialog with the web engine: it shows the installation's
// page and closes itself after its few seconds.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/globals.h"
#include "platform/gui/gui_init.h"
#include "platform/gui/web_view.h"
#include "shell/start_page_dlg.h"

namespace fs = std::filesystem;

namespace {

// Runs the real dialog modally, with no user input, on a page written to a temporary installation.
// Each test points the global home path at its folder, lets the dialog close itself, and then
// inspects the browser, which can still be asked while the dialog object lives. A global test
// environment makes the Qt application before the first test and deletes it after the last.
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
  // Without the engine only the resolved address can be checked.
  if (WebEngineAvailable()) {
    EXPECT_NE(dlg.Browser()->Url().find("kc.htm"), std::string::npos) << dlg.Browser()->Url();
  }
  g_HomePath = saved;
  std::error_code ec;
  fs::remove_all(root, ec);
}

// A picture of one pixel (PNG).
std::string OnePixelPng() {
  static const char bytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  // The picture contains zero bytes, so the length is passed explicitly; the minus one drops the
  // literal's terminator.
  return std::string(bytes, sizeof bytes - 1);
}

// The start page shows the pictures of the installation (beside it and in
// another folder of it) but gets no file outside the installation.
TEST(StartPageWebTest, TheStartPageLoadsThePicturesOfTheInstallationOnly) {
  if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine";
  const fs::path root = fs::temp_directory_path() / ("kivw-start-pic-" + std::to_string(::getpid()));
  // A sibling of the installation folder, so its picture lies outside home.
  const fs::path away = fs::temp_directory_path() / ("kivw-start-away-" + std::to_string(::getpid()));
  fs::create_directories(root / "pages");
  fs::create_directories(root / "res");
  fs::create_directories(away);
  std::ofstream(root / "pages" / "kc.png", std::ios::binary) << OnePixelPng();
  std::ofstream(root / "res" / "logo.png", std::ios::binary) << OnePixelPng();
  // The same valid picture as the two inside, so a refusal here is due to its place and not its
  // content.
  std::ofstream(away / "far.png", std::ios::binary) << OnePixelPng();
  // The script collects one result per picture and sets the title only at the fourth, so "wait"
  // remains if one never reports. Sorting makes the title independent of the loading order.
  std::ofstream(root / "pages" / "kc.htm", std::ios::binary)
      << "<html><head><title>wait</title></head><body><script>"
         "var out = [];"
         "function put(t) { out.push(t); if (out.length == 4) document.title = out.sort().join(','); }"
         "function img(name, src) { var i = new Image(); i.onload = function() { put(name + ':loaded'); };"
         "  i.onerror = function() { put(name + ':refused'); }; i.src = src; }"
         "img('beside', 'kc.png'); img('res', '../res/logo.png'); img('passwd', 'file:///etc/passwd');"
         "img('away', 'file://" << away.string() << "/far.png');"
         "</script></body></html>";
  const std::string saved = g_HomePath;
  g_HomePath = root.string() + "/";
  CStartPageDlg dlg;
  dlg.urlTemplate = "##homepath##pages\\kc.htm";
  EXPECT_EQ(dlg.DoModal(), IDOK);   // open for its few seconds
  ASSERT_NE(dlg.Browser(), nullptr);
  EXPECT_EQ(dlg.Browser()->Title(), "away:refused,beside:loaded,passwd:refused,res:loaded");
  g_HomePath = saved;
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::remove_all(away, ec);
}

// The application of this binary, made after the engine's settings.
class WebAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // Lets the tests run without a display, but keeps a platform the caller has chosen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlive this function.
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
// The initialiser registers the environment before main runs the tests; GoogleTest owns the object
// and deletes it.
const auto* const g_webEnv = ::testing::AddGlobalTestEnvironment(new WebAppEnvironment);

}  // namespace
