// The embedded web browser window (see web_view.h).
#include "platform/gui/web_view.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QUrl>
#include <cstdlib>
#include <unistd.h>

#if KIVW_HAVE_WEBENGINE
#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/core/path.h"
#endif
#include "platform/gui/web_engine_module.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIVW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVW_ASAN 1
#endif
#endif
#if KIVW_HAVE_WEBENGINE && defined(KIVW_ASAN)
// The engine's own code (Chromium inside Qt WebEngine) deletes objects
// through a base of another size, which AddressSanitizer would stop the
// program on at the engine's start; that one check is off in sanitizer
// builds that embed the engine. ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

#if KIVW_HAVE_WEBENGINE
namespace {

// The engine's module: beside the program, else where this build put it.
std::string WebEngineModulePath() {
  std::string dir = ProgramDir();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string beside = dir + "libkv_webengine.so";
  struct stat st;
  if (stat(beside.c_str(), &st) == 0) return beside;
#ifdef KIVW_WEBENGINE_MODULE
  if (stat(KIVW_WEBENGINE_MODULE, &st) == 0) return KIVW_WEBENGINE_MODULE;
#endif
  return {};
}

// Loaded once, at the first web window, and kept for the run.
web_engine_create_fn WebEngineFactory() {
  static web_engine_create_fn fn = [] {
    const std::string path = WebEngineModulePath();
    void* h = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return h ? reinterpret_cast<web_engine_create_fn>(dlsym(h, "kv_web_engine_create")) : nullptr;
  }();
  return fn;
}

// The file, its links followed, lies inside the folder (also followed).
bool FileInside(const std::string& file, const std::string& folder) {
  if (file.empty() || folder.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::canonical(fs::path(ResolvePath(folder)), ec);
  if (ec || root.empty() || !fs::is_directory(root, ec)) return false;
  const fs::path f = fs::canonical(fs::path(file), ec);
  if (ec || !fs::is_regular_file(f, ec)) return false;
  auto r = root.begin(), p = f.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty()) continue;   // a trailing separator
    if (p == f.end() || *p != *r) return false;
  }
  return p != f.end();
}

}  // namespace
#endif

bool WebEngineAvailable() {
#if KIVW_HAVE_WEBENGINE
  static const bool there = !WebEngineModulePath().empty();
  // The engine cannot start in an application made without its settings
  // (PrepareWebEngine before the application object): it would crash there.
  return there && (!QCoreApplication::instance() || QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
#else
  return false;
#endif
}

void PrepareWebEngine() {
#if KIVW_HAVE_WEBENGINE
  static bool done = false;
  if (done) return;
  done = true;
  // The engine's sandbox cannot start under the root user.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The offscreen platform (tests, snapshots) has no GPU to offer.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) {
      if (!flags.isEmpty()) flags += ' ';
      flags += "--disable-gpu";
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
  }
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
}

CWebBrowser2::CWebBrowser2(QWidget* parent) : CWnd(parent) {
#if KIVW_HAVE_WEBENGINE
  m_events = std::make_unique<web_engine_events>();
  m_events->allowNavigation = [this](const QUrl& url) {
    return !allowNavigation || allowNavigation(url.toString(QUrl::FullyEncoded).toStdString());
  };
  m_events->localFileAllowed = [this](const QUrl& url) {
    return url.isLocalFile() && url.host().isEmpty() && FileInside(url.toLocalFile().toStdString(), localFolder);
  };
  m_events->silent = [this] { return m_silent != 0; };
  m_events->changed = [this] { Notify(); };
  m_events->loadStarted = [this] {
    m_loading = true;
    m_progress = 0;
    Notify();
  };
  m_events->loadProgress = [this](int p) {
    m_progress = p < 0 ? 0 : p > 100 ? 100 : p;
    Notify();
  };
  m_events->loadFinished = [this](bool ok) {
    m_loading = false;
    m_loadedOk = ok;
    m_progress = 100;
    ++m_loadsFinished;
    Notify();
  };
  if (web_engine_create_fn create = WebEngineAvailable() ? WebEngineFactory() : nullptr)
    m_view.reset(create(this, m_events.get()));
  if (m_view) m_view->Widget()->setGeometry(0, 0, width(), height());
#endif
}

CWebBrowser2::~CWebBrowser2() {
  changed = nullptr;
  allowNavigation = nullptr;
  m_view.reset();
}

void CWebBrowser2::SetSilent(int silent) {
  m_silent = silent ? 1 : 0;
  if (m_view) m_view->SetErrorPages(m_silent == 0);
}

int CWebBrowser2::Navigate(const std::string& url) {
  if (url.empty() || !m_view) return 0;
  const QUrl u = QUrl(QString::fromStdString(url), QUrl::TolerantMode);
  if (!u.isValid() || u.scheme().isEmpty()) return 0;
  if (allowNavigation && !allowNavigation(u.toString(QUrl::FullyEncoded).toStdString())) return 0;
  m_view->Load(u);
  return 1;
}

std::string CWebBrowser2::Title() const { return m_view ? m_view->Title().toStdString() : std::string(); }

std::string CWebBrowser2::Url() const {
  return m_view ? m_view->Url().toString(QUrl::FullyEncoded).toStdString() : std::string();
}

int CWebBrowser2::RunScript(const std::string& script) {
  if (!m_view) return 0;
  m_view->RunScript(QString::fromStdString(script));
  return 1;
}

void CWebBrowser2::resizeEvent(QResizeEvent* e) {
  CWnd::resizeEvent(e);
  if (m_view) m_view->Widget()->setGeometry(0, 0, e->size().width(), e->size().height());
}

void CWebBrowser2::Notify() {
  if (changed) changed();
}
