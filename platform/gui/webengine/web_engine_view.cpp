// The Qt WebEngine view behind the terminal's web browser window, in a module
// of its own (see platform/gui/web_engine_module.h).
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "platform/gui/web_engine_module.h"

namespace {

bool Allowed(const web_engine_events* events, const QUrl& url) {
  return !events->allowNavigation || events->allowNavigation(url);
}

// Every request of the page as the engine makes it: a frame's document
// (the main frame's or an inner frame's, also after a redirect) passes the
// window's rule; a local file is never fetched for a page that is not
// itself a local file, and what a local page's scripts send stays local.
class CWebRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
  CWebRequestGuard(web_engine_events* events, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), m_events(events) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    switch (info.resourceType()) {
      case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
        if (!Allowed(m_events, info.requestUrl())) info.block(true);
        return;
      case QWebEngineUrlRequestInfo::ResourceTypeXhr:
      case QWebEngineUrlRequestInfo::ResourceTypeSubResource:
      case QWebEngineUrlRequestInfo::ResourceTypePing:
      case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
      case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
        // What a script sends: a local page's stays local.
        if (info.firstPartyUrl().isLocalFile() && !info.requestUrl().isLocalFile()) {
          info.block(true);
          return;
        }
        break;
      default: break;
    }
    if (info.requestUrl().isLocalFile() && !info.firstPartyUrl().isLocalFile()) info.block(true);
  }

private:
  web_engine_events* m_events;
};

// The page that asks the window's rule before each navigation of any of its
// frames and keeps quiet about scripts in silent mode. Its documents get no
// access to other local files or, when local, to remote addresses.
class CWebPolicyPage : public QWebEnginePage {
public:
  CWebPolicyPage(web_engine_events* events, QObject* parent)
      : QWebEnginePage(parent), m_events(events), m_guard(events, this) {
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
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
