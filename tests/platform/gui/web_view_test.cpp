// The embedded browser against a local HTTP server: what the engine loaded
// (the title, the address after a link), the navigation rule that every
// navigation of every frame passes, and what pages may not reach: other local
// files, and for a local page remote addresses. Offscreen, with the engine's
// own process.
#include "platform/gui/web_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/web_server.h"

namespace {

void Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

template <typename F>
bool WaitUntil(F cond, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    Pump(20);
  }
  return true;
}

class WebViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!WebEngineAvailable()) GTEST_SKIP() << "this build has no Qt WebEngine (KIVW_WEBENGINE off or not installed)";
    ASSERT_TRUE(server.Listening());
    server.Page("/a", "Page A", "<a id=\"l\" href=\"/b?from=a\">to b</a>");
    server.Page("/b", "Page B", "<p>b</p>");
    browser.resize(400, 300);
    browser.show();
  }
  void Click(const char* id) {
    browser.RunScript(std::string("document.getElementById('") + id + "').click();");
  }
  TestWebServer server;
  CWebBrowser2 browser;
};

TEST_F(WebViewTest, LoadsThePageAndFollowsALink) {
  int changes = 0;
  browser.changed = [&] { ++changes; };
  ASSERT_EQ(browser.Navigate(server.Base() + "/a"), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() == "Page A" && browser.LoadsFinished() >= 1; }));
  EXPECT_TRUE(browser.LoadedOk());
  EXPECT_EQ(browser.Progress(), 100);
  EXPECT_GT(changes, 0);
  Click("l");
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() == "Page B"; }));
  EXPECT_EQ(browser.Url(), server.Base() + "/b?from=a");
  const std::vector<std::string> asked = server.Requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/b"), 1);
}

TEST_F(WebViewTest, TheRuleRefusesAddressesAndLinks) {
  std::vector<std::string> asked;
  browser.allowNavigation = [&](const std::string& u) {
    asked.push_back(u);
    return u.find("/b") == std::string::npos;
  };
  EXPECT_EQ(browser.Navigate(server.Base() + "/b"), 0);
  EXPECT_EQ(browser.Navigate(""), 0);
  ASSERT_EQ(browser.Navigate(server.Base() + "/a"), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() == "Page A" && browser.LoadsFinished() >= 1; }));
  Click("l");
  // The link is asked about and refused: the page stays.
  ASSERT_TRUE(WaitUntil([&] { return asked.size() >= 4; }));
  Pump(200);
  EXPECT_EQ(browser.Title(), "Page A");
  EXPECT_EQ(browser.Url(), server.Base() + "/a");
  for (const std::string& r : server.Requests()) EXPECT_NE(r, "/b");
}

bool Asked(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// A folder of local pages for a test, removed afterwards.
struct LocalFolder {
  LocalFolder() {
    std::string t = (std::filesystem::temp_directory_path() / "kv_web_XXXXXX").string();
    std::vector<char> b(t.begin(), t.end());
    b.push_back('\0');
    if (::mkdtemp(b.data())) dir = b.data();
  }
  ~LocalFolder() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string Put(const std::string& name, const std::string& bytes) const {
    const std::string path = dir + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  std::string dir;
};

// The inner frames of a page pass the rule as the main frame does: a frame
// to a refused address is never asked of the server; a frame or a script of
// a web page never gets a local file.
TEST_F(WebViewTest, EveryFrameOfAPagePassesTheRuleAndNoneGetsALocalFile) {
  LocalFolder local;
  ASSERT_FALSE(local.dir.empty());
  const std::string secret = local.Put("secret.html", "<html><head><title>secret</title></head><body>"
                                                     "<img src=\"" + server.Base() + "/leak-frame\"></body></html>");
  server.Page("/allowed", "Allowed", "<p>in</p>");
  server.Page("/forbidden", "Forbidden", "<p>out</p>");
  server.Page("/framed", "Framed",
              "<iframe src=\"/allowed\"></iframe><iframe src=\"/forbidden\"></iframe>"
              "<iframe src=\"file://" + secret + "\"></iframe>"
              "<script>fetch('file://" + secret + "').then(function(){ fetch('/leak-fetch'); }, function(){});"
              "var x = new XMLHttpRequest(); x.open('GET', 'file://" + secret + "');"
              "x.onload = function(){ fetch('/leak-xhr'); }; try { x.send(); } catch (e) {}</script>");
  std::vector<std::string> asked;
  browser.allowNavigation = [&](const std::string& u) {
    asked.push_back(u);
    return u.find("/forbidden") == std::string::npos;
  };
  ASSERT_EQ(browser.Navigate(server.Base() + "/framed"), 1);
  ASSERT_TRUE(WaitUntil([&] { return Asked(server.Requests(), "/allowed") && browser.LoadsFinished() >= 1; }));
  ASSERT_TRUE(WaitUntil([&] { return Asked(asked, server.Base() + "/forbidden"); }))
      << "the inner frame's navigation never passed the rule";
  Pump(500);
  const std::vector<std::string> got = server.Requests();
  EXPECT_FALSE(Asked(got, "/forbidden")) << "a refused inner frame was loaded";
  for (const char* leak : {"/leak-frame", "/leak-fetch", "/leak-xhr"}) EXPECT_FALSE(Asked(got, leak)) << leak;
  EXPECT_EQ(browser.Title(), "Framed");
}

// A local page reads no other local file and reaches no remote address with
// its scripts; a frame of it to a refused address is not loaded either.
TEST_F(WebViewTest, ALocalPageReadsNoOtherLocalFileAndSendsNothingAway) {
  LocalFolder local;
  ASSERT_FALSE(local.dir.empty());
  local.Put("secret.txt", "the-secret");
  server.Page("/forbidden", "Forbidden", "<p>out</p>");
  const std::string page = local.Put(
      "page.html",
      "<!DOCTYPE html><html><head><title>wait</title></head><body>"
      "<iframe src=\"" + server.Base() + "/forbidden\"></iframe><script>"
      "var out = [];"
      "function put(t) { out.push(t); if (out.length == 3) document.title = out.sort().join(','); }"
      "var x = new XMLHttpRequest();"
      "try { x.open('GET', 'secret.txt'); x.onload = function() { put('file:' + x.responseText); };"
      "  x.onerror = function() { put('file:refused'); }; x.send(); } catch (e) { put('file:refused'); }"
      "fetch('file://" + local.dir + "/secret.txt').then(function(r) { return r.text(); })"
      "  .then(function(t) { put('fetch:' + t); }, function() { put('fetch:refused'); });"
      "fetch('" + server.Base() + "/remote').then(function() { put('remote:answered'); }, function() { put('remote:refused'); });"
      "</script></body></html>");
  std::vector<std::string> asked;
  browser.allowNavigation = [&](const std::string& u) {
    asked.push_back(u);
    return u.find("/forbidden") == std::string::npos;
  };
  ASSERT_EQ(browser.Navigate("file://" + page), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Title() != "wait" && browser.Title().find(',') != std::string::npos; }))
      << browser.Title();
  EXPECT_EQ(browser.Title(), "fetch:refused,file:refused,remote:refused");
  ASSERT_TRUE(WaitUntil([&] { return Asked(asked, server.Base() + "/forbidden"); }))
      << "the inner frame's navigation never passed the rule";
  Pump(300);
  const std::vector<std::string> got = server.Requests();
  EXPECT_FALSE(Asked(got, "/remote")) << "a local page's script reached a remote address";
  EXPECT_FALSE(Asked(got, "/forbidden")) << "a refused inner frame was loaded";
}

// A picture of one pixel (PNG).
std::string OnePixelPng() {
  static const char bytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  return std::string(bytes, sizeof bytes - 1);
}

// A local page of the window's local folder loads the pictures, style sheets
// and scripts beside it and in its sub-folders; nothing outside the folder
// (/etc/passwd, another folder, a link inside that leads out), no script of
// a misnamed file, and no script reads a file of the folder either.
TEST_F(WebViewTest, ALocalPageLoadsTheFilesOfItsFolderAndNoOther) {
  LocalFolder local, outside;
  ASSERT_FALSE(local.dir.empty());
  ASSERT_FALSE(outside.dir.empty());
  const std::string png = OnePixelPng();
  local.Put("pic.png", png);
  std::filesystem::create_directory(local.dir + "/img");
  local.Put("img/sub.png", png);
  local.Put("style.css", "#box { width: 123px; }");
  local.Put("code.js", "var codeRan = 'yes';");
  local.Put("secret.txt", "the-secret");
  local.Put("data.ini", "var iniRan = 'yes';");
  outside.Put("far.png", png);
  std::error_code ec;
  std::filesystem::create_symlink(outside.dir + "/far.png", local.dir + "/link.png", ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string page = local.Put(
      "page.html",
      "<!DOCTYPE html><html><head><title>wait</title><link rel=\"stylesheet\" href=\"style.css\">"
      "<script src=\"code.js\"></script><script src=\"data.ini\"></script></head><body><div id=\"box\"></div><script>"
      "var out = [], want = 8;"
      "function put(t) { out.push(t); if (out.length == want) document.title = out.sort().join(','); }"
      "function img(name, src) { var i = new Image(); i.onload = function() { put(name + ':loaded'); };"
      "  i.onerror = function() { put(name + ':refused'); }; i.src = src; }"
      "img('beside', 'pic.png'); img('sub', 'img/sub.png'); img('passwd', 'file:///etc/passwd');"
      "img('outside', 'file://" + outside.dir + "/far.png'); img('link', 'link.png');"
      "var x = new XMLHttpRequest();"
      "try { x.open('GET', 'secret.txt'); x.onload = function() { put('xhr:' + x.responseText); };"
      "  x.onerror = function() { put('xhr:refused'); }; x.send(); } catch (e) { put('xhr:refused'); }"
      "window.addEventListener('load', function() {"
      "  put('style:' + getComputedStyle(document.getElementById('box')).width);"
      "  put('scripts:' + (typeof codeRan == 'string' ? codeRan : 'no') + '/' + (typeof iniRan == 'string' ? iniRan : 'no'));"
      "});"
      "</script></body></html>");
  browser.localFolder = local.dir;
  ASSERT_EQ(browser.Navigate("file://" + page), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Title().find(',') != std::string::npos; })) << browser.Title();
  EXPECT_EQ(browser.Title(),
            "beside:loaded,link:refused,outside:refused,passwd:refused,scripts:yes/no,style:123px,sub:loaded,xhr:refused");
}

// Without a local folder a local page gets no local file at all, and a web
// page none even of the folder.
TEST_F(WebViewTest, NoLocalFolderNoLocalFilesAndNoneForAWebPage) {
  LocalFolder local;
  ASSERT_FALSE(local.dir.empty());
  const std::string png = OnePixelPng();
  const std::string pic = local.Put("pic.png", png);
  const std::string probe = "<script>var i = new Image(); i.onload = function() { document.title = 'pic:loaded'; };"
                            "i.onerror = function() { document.title = 'pic:refused'; }; i.src = 'file://" + pic + "';</script>";
  const std::string page = local.Put("page.html", "<!DOCTYPE html><html><head><title>wait</title></head><body>" + probe + "</body></html>");
  ASSERT_EQ(browser.Navigate("file://" + page), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Title().rfind("pic:", 0) == 0; })) << browser.Title();
  EXPECT_EQ(browser.Title(), "pic:refused");
  browser.localFolder = local.dir;
  server.Page("/probe", "wait", probe);
  ASSERT_EQ(browser.Navigate(server.Base() + "/probe"), 1);
  ASSERT_TRUE(WaitUntil([&] { return browser.Url() == server.Base() + "/probe" && browser.Title().rfind("pic:", 0) == 0; }))
      << browser.Title();
  EXPECT_EQ(browser.Title(), "pic:refused");
}

// The application of this binary, made after the engine's settings.
class WebAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    static int argc = 1;
    static char name[] = "kivw_web_test";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app;
    app = nullptr;
  }
  QApplication* app = nullptr;
};
const auto* const g_webEnv = ::testing::AddGlobalTestEnvironment(new WebAppEnvironment);

}  // namespace
