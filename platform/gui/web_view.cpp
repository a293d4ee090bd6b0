// The embedded web browser window (see web_view.h).
#include "platform/gui/web_view.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QUrl>
#include <cstdlib>
#include <unistd.h>

#if KIVW_HAVE_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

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

bool WebEngineAvailable() {
#if KIVW_HAVE_WEBENGINE
  return true;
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

#if KIVW_HAVE_WEBENGINE
// The page that asks the window's rule before each navigation and keeps
// quiet about scripts in silent mode.
class CWebPolicyPage : public QWebEnginePage {
public:
  CWebPolicyPage(CWebBrowser2* browser, QObject* parent) : QWebEnginePage(parent), m_browser(browser) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || !m_browser->allowNavigation) return true;
    return m_browser->allowNavigation(url.toString(QUrl::FullyEncoded).toStdString());
  }
  void javaScriptAlert(const QUrl& origin, const QString& msg) override {
    if (!m_browser->m_silent) QWebEnginePage::javaScriptAlert(origin, msg);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
    return m_browser->m_silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) override {
    return m_browser->m_silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
  // A link for a new window opens in this one, under the same rule.
  QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
  CWebBrowser2* m_browser;
};
#else
class CWebPolicyPage {};
#endif

CWebBrowser2::CWebBrowser2(QWidget* parent) : CWnd(parent) {
#if KIVW_HAVE_WEBENGINE
  m_view = new QWebEngineView(this);
  m_view->setPage(new CWebPolicyPage(this, m_view));
  m_view->setGeometry(0, 0, width(), height());
  QObject::connect(m_view, &QWebEngineView::titleChanged, this, [this] { Notify(); });
  QObject::connect(m_view, &QWebEngineView::urlChanged, this, [this] { Notify(); });
  QObject::connect(m_view, &QWebEngineView::loadStarted, this, [this] {
    m_loading = true;
    m_progress = 0;
    Notify();
  });
  QObject::connect(m_view, &QWebEngineView::loadProgress, this, [this](int p) {
    m_progress = p < 0 ? 0 : p > 100 ? 100 : p;
    Notify();
  });
  QObject::connect(m_view, &QWebEngineView::loadFinished, this, [this](bool ok) {
    m_loading = false;
    m_loadedOk = ok;
    m_progress = 100;
    ++m_loadsFinished;
    Notify();
  });
#endif
}

CWebBrowser2::~CWebBrowser2() {
  changed = nullptr;
  allowNavigation = nullptr;
#if KIVW_HAVE_WEBENGINE
  if (m_view) {
    QObject::disconnect(m_view, nullptr, this, nullptr);
    delete m_view;
    m_view = nullptr;
  }
#endif
}

void CWebBrowser2::SetSilent(int silent) {
  m_silent = silent ? 1 : 0;
#if KIVW_HAVE_WEBENGINE
  if (m_view) m_view->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, m_silent == 0);
#endif
}

int CWebBrowser2::Navigate(const std::string& url) {
  if (url.empty()) return 0;
#if KIVW_HAVE_WEBENGINE
  if (!m_view) return 0;
  const QUrl u = QUrl(QString::fromStdString(url), QUrl::TolerantMode);
  if (!u.isValid() || u.scheme().isEmpty()) return 0;
  if (allowNavigation && !allowNavigation(u.toString(QUrl::FullyEncoded).toStdString())) return 0;
  m_view->load(u);
  return 1;
#else
  return 0;
#endif
}

std::string CWebBrowser2::Title() const {
#if KIVW_HAVE_WEBENGINE
  if (m_view) return m_view->title().toStdString();
#endif
  return {};
}

std::string CWebBrowser2::Url() const {
#if KIVW_HAVE_WEBENGINE
  if (m_view) return m_view->url().toString(QUrl::FullyEncoded).toStdString();
#endif
  return {};
}

int CWebBrowser2::RunScript(const std::string& script) {
#if KIVW_HAVE_WEBENGINE
  if (!m_view) return 0;
  m_view->page()->runJavaScript(QString::fromStdString(script));
  return 1;
#else
  (void)script;
  return 0;
#endif
}

void CWebBrowser2::resizeEvent(QResizeEvent* e) {
  CWnd::resizeEvent(e);
#if KIVW_HAVE_WEBENGINE
  if (m_view) m_view->setGeometry(0, 0, e->size().width(), e->size().height());
#endif
}

void CWebBrowser2::Notify() {
  if (changed) changed();
}
