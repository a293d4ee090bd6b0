// The embedded web browser window of the terminal (Qt WebEngine where the
// build has it). Without the engine the window exists but shows nothing and
// Navigate refuses every address; WebEngineAvailable tells which build this
// is, so callers can grey their web commands. UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/window.h"

class IWebEngineView;
class CWebPolicyPage;
struct web_engine_events;

// True when the build has the web engine (its module, loaded with the first
// web window, is there) and the application was made after PrepareWebEngine
// (without it the engine cannot start: web windows then show nothing).
bool WebEngineAvailable();

// Sets what the engine needs before the application object is made: the
// engine's sandbox off under the root user (QTWEBENGINE_DISABLE_SANDBOX),
// no GPU on the offscreen platform, shared OpenGL contexts. Call it once,
// before QApplication; a no-op without the engine. Variables the user has
// set are kept.
void PrepareWebEngine();

// The WebBrowser wrapper window: a child window holding the engine's view,
// which fills it. Every navigation of every frame (the main frame and the
// page's inner frames), the program's and the page's own (links, scripts,
// redirects), passes allowNavigation first. A local page loads the files of
// localFolder it shows (pictures, style sheets, .js scripts, fonts, inner
// pages) and no other local file; no script reads a local file, a local
// page's scripts send nothing, and no page that is not itself a local file
// may fetch one.
class CWebBrowser2 : public CWnd {
public:
  explicit CWebBrowser2(QWidget* parent = nullptr);
  ~CWebBrowser2() override;

  // 1 suppresses the page's script dialogs and error pages.
  void SetSilent(int silent);
  int Silent() const { return m_silent; }
  // Loads an address (http, https, file ...). 0 without the engine, for an
  // empty or malformed address or one allowNavigation refuses; else 1 (the
  // load itself goes on asynchronously).
  int Navigate(const std::string& url);
  // What the engine shows: the page's title, its address (after redirects
  // and links), the load progress 0..100 and whether the last load ended well.
  std::string Title() const;
  std::string Url() const;
  int Progress() const { return m_progress; }
  bool Loading() const { return m_loading; }
  bool LoadedOk() const { return m_loadedOk; }
  int LoadsFinished() const { return m_loadsFinished; }

  // The navigation rule (UTF-8 address); none allows everything.
  std::function<bool(const std::string& url)> allowNavigation;
  // The folder (the installation's) whose files a local page may load, after
  // links are followed: a file outside it, or reached through a link that
  // leads outside it, is never fetched. Empty: none.
  std::string localFolder;
  // Called after the title, the address or the progress changed.
  std::function<void()> changed;

  // Runs a script in the shown page (a test's click on a link ...); 0
  // without the engine.
  int RunScript(const std::string& script);

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  friend class CWebPolicyPage;
  void Notify();
  std::unique_ptr<web_engine_events> m_events;   // before m_view: the view calls them
  std::unique_ptr<IWebEngineView> m_view;
  int m_silent = 0;
  int m_progress = 0;
  bool m_loading = false;
  bool m_loadedOk = false;
  int m_loadsFinished = 0;
};
