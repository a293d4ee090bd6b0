// The user-interface dispatcher over the Qt event loop: sends and posts from
// worker threads run on the thread that owns the dispatcher, timers are QTimers.
#pragma once
#include <QObject>
#include <map>
#include "platform/core/message.h"

class QTimer;

class CQtDispatcher : public QObject, public IUiDispatcher {
public:
  // The constructing thread becomes the UI thread (it must run a Qt event loop).
  explicit CQtDispatcher(QObject* parent = nullptr);
  // Uninstalls itself when it is the installed dispatcher; queued work is dropped.
  ~CQtDispatcher() override;

  bool IsUiThread() const override;
  void RunSync(std::function<void()> fn) override;
  void RunAsync(std::function<void()> fn) override;
  // Any thread; the QTimer lives on the UI thread. Returns 0 for an empty callback.
  std::uintptr_t StartTimer(unsigned periodMs, std::function<void()> cb) override;
  void StopTimer(std::uintptr_t cookie) override;

private:
  std::map<std::uintptr_t, QTimer*> m_timers;   // UI thread only
  std::uintptr_t m_nextCookie = 1;
};

// Creates the dispatcher on the calling thread (the GUI thread, after the
// QApplication exists), owned by the application object, and installs it.
// Calling it again returns the one already installed.
CQtDispatcher* InstallQtDispatcher();
