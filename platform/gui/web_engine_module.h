// The interface between the web browser window (web_view.cpp) and the module
// that holds Qt WebEngine (platform/gui/webengine/, libkv_webengine.so),
// which the program loads when it opens its first web window: the engine's
// libraries are large and most runs never show a web page. UI thread only.
#pragma once
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// What the engine's view reports back to its window.
struct web_engine_events {
  std::function<bool(const QUrl& url)> allowNavigation;  // a navigation of any frame (the main one, an inner one)
  std::function<bool(const QUrl& url)> localFileAllowed; // a local file a local page may load (pictures, styles ...)
  std::function<bool()> silent;                          // script dialogs suppressed
  std::function<void()> changed;                         // title or address
  std::function<void()> loadStarted;
  std::function<void(int percent)> loadProgress;
  std::function<void(bool ok)> loadFinished;
};

class IWebEngineView {
public:
  virtual ~IWebEngineView() = default;
  virtual QWidget* Widget() = 0;
  virtual void SetErrorPages(bool on) = 0;
  virtual void Load(const QUrl& url) = 0;
  virtual QString Title() const = 0;
  virtual QUrl Url() const = 0;
  virtual void RunScript(const QString& script) = 0;
};

// The module's one export: a view in parent; null when the engine cannot start.
extern "C" IWebEngineView* kv_web_engine_create(QWidget* parent, web_engine_events* events);
using web_engine_create_fn = IWebEngineView* (*)(QWidget* parent, web_engine_events* events);
