// The Qt WebEngine view behind the terminal's web browser window, in a module
// of its own (see platform/gui/web_engine_module.h).
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <initializer_list>

#include "platform/gui/web_engine_module.h"

namespace {

bool Allowed(const web_engine_events* events, const QUrl& url) {
  return !events->allowNavigation || events->allowNavigation(url);
}

bool EndsWithAny(const QString& path, std::initializer_list<const char*> endings) {
  for (const char* e : endings)
    if (path.endsWith(QLatin1String(e), Qt::CaseInsensitive)) return true;
  return false;
}

// A local file a local page may load for the given use: a file of the
// window's local folder (the installation's pages and what lies beside
// them), and of a kind that cannot hand another file's text to the page's
// scripts (scripts must be .js, inner frames pages or pictures).
bool LocalFileUsable(const web_engine_events* events, const QUrl& url, QWebEngineUrlRequestInfo::ResourceType type) {
  if (!events->localFileAllowed || !events->localFileAllowed(url)) return false;
  const QString path = url.path();
  switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker: return EndsWithAny(path, {".js", ".mjs"});
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
      return EndsWithAny(path, {".htm", ".html", ".xhtml", ".shtml", ".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"});
    default: return true;
  }
}

// Every request of the page as the engine makes it: a frame's document
// (the main frame's or an inner frame's, also after a redirect) passes the
// window's rule. A local file is fetched only for a local page, only from
// the window's local folder and never for a script to read (XMLHttpRequest,
// fetch); what a local page's scripts send goes nowhere.
class CWebRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
  CWebRequestGuard(web_engine_events* events, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), m_events(events) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    const bool localPage = info.firstPartyUrl().isLocalFile();
    const QWebEngineUrlRequestInfo::ResourceType type = info.resourceType();
    switch (type) {
      case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
        if (!Allowed(m_events, url)) info.block(true);
        return;
      case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
        if (!Allowed(m_events, url) || (url.isLocalFile() && !(localPage && LocalFileUsable(m_events, url, type))))
          info.block(true);
        return;
      case QWebEngineUrlRequestInfo::ResourceTypeXhr:
      case QWebEngineUrlRequestInfo::ResourceTypeSubResource:
      case QWebEngineUrlRequestInfo::ResourceTypePing:
      case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
      case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
        // What a script reads or sends: a local page's goes nowhere, no page reads a local file.
        if (localPage || url.isLocalFile()) info.block(true);
        return;
      default: break;
    }
    if (url.isLocalFile() && !(localPage && LocalFileUsable(m_events, url, type))) info.block(true);
  }

private:
  web_engine_events* m_events;
};

// The page that asks the window's rule before each navigation of any of its
// frames and keeps quiet about scripts in silent mode. A local document may
// load local files (the request guard lets through only those of the
// window's local folder), but never ignores the cross-origin rules for
// remote addresses.
class CWebPolicyPage : public QWebEnginePage {
public:
  CWebPolicyPage(web_engine_events* events, QObject* parent)
      : QWebEnginePage(parent), m_events(events), m_guard(events, this) {
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    setUrlRequestInterceptor(&m_guard);
  }
  ~CWebPolicyPage() override { setUrlRequestInterceptor(nullptr); }

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return Allowed(m_events, url); }
  void javaScriptAlert(const QUrl& origin, const QString& msg) override {
    if (!Silent()) QWebEnginePage::javaScriptAlert(origin, msg);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
    return Silent() ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) override {
    return Silent() ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
  // A link for a new window opens in this one, under the same rule.
  QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
  bool Silent() const { return m_events->silent && m_events->silent(); }
  web_engine_events* m_events;
  CWebRequestGuard m_guard;
};

class CWebEngineView : public IWebEngineView {
public:
  CWebEngineView(QWidget* parent, web_engine_events* events) : m_view(new QWebEngineView(parent)) {
    m_view->setPage(new CWebPolicyPage(events, m_view));
    QObject::connect(m_view, &QWebEngineView::titleChanged, m_view, [events] {
      if (events->changed) events->changed();
    });
    QObject::connect(m_view, &QWebEngineView::urlChanged, m_view, [events] {
      if (events->changed) events->changed();
    });
    QObject::connect(m_view, &QWebEngineView::loadStarted, m_view, [events] {
      if (events->loadStarted) events->loadStarted();
    });
    QObject::connect(m_view, &QWebEngineView::loadProgress, m_view, [events](int p) {
      if (events->loadProgress) events->loadProgress(p);
    });
    QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [events](bool ok) {
      if (events->loadFinished) events->loadFinished(ok);
    });
  }
  ~CWebEngineView() override {
    QObject::disconnect(m_view, nullptr, nullptr, nullptr);
    delete m_view;
  }
  QWidget* Widget() override { return m_view; }
  void SetErrorPages(bool on) override { m_view->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, on); }
  void Load(const QUrl& url) override { m_view->load(url); }
  QString Title() const override { return m_view->title(); }
  QUrl Url() const override { return m_view->url(); }
  void RunScript(const QString& script) override { m_view->page()->runJavaScript(script); }

private:
  QWebEngineView* m_view;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IWebEngineView* kv_web_engine_create(QWidget* parent,
                                                                                       web_engine_events* events) {
  if (!parent || !events) return nullptr;
  return new CWebEngineView(parent, events);
}
