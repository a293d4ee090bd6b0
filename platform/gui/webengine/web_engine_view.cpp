// The Qt WebEngine view behind the terminal's web browser window, in a module
// of its own (see platform/gui/web_engine_module.h).
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/gui/web_engine_module.h"

namespace {

// The page that asks the window's rule before each navigation and keeps
// quiet about scripts in silent mode.
class CWebPolicyPage : public QWebEnginePage {
public:
  CWebPolicyPage(web_engine_events* events, QObject* parent) : QWebEnginePage(parent), m_events(events) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || !m_events->allowMainFrame) return true;
    return m_events->allowMainFrame(url);
  }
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
