// Wave files through Qt Multimedia.
#include "platform/gui/sound_qt.h"

#include "platform/core/sound.h"

#ifdef KIVW_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMetaObject>
#include <QSoundEffect>
#include <QUrl>
#include <string>

namespace {

// Without an application object the device list is not queried and the answer is no output.
bool HasOutput() {
  if (!QCoreApplication::instance()) return false;
  return !QMediaDevices::audioOutputs().isEmpty();
}

// One effect at a time, reused; a new sound replaces the one that plays.
QSoundEffect* Effect() {
  static QSoundEffect* effect = nullptr;
  if (!effect) {
    effect = new QSoundEffect(QCoreApplication::instance());
  }
  return effect;
}

// True means the sound was queued, not that it was heard. The path is copied into a QString
// because the lambda runs later, from the event loop on the application object's thread, when the
// caller's buffer may be gone.
bool PlayWave(const char* path) {
  if (!HasOutput()) return false;
  const QString file = QString::fromUtf8(path);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [file] {
    QSoundEffect* e = Effect();
    e->stop();
    e->setSource(QUrl::fromLocalFile(file));
    e->setLoopCount(1);
    e->play();
  }, Qt::QueuedConnection);
  return true;
}

}  // namespace

void InstallQtSound() { SetWaveBackend(&PlayWave); }
bool QtSoundAvailable() { return HasOutput(); }

#else

void InstallQtSound() {}
bool QtSoundAvailable() { return false; }

#endif
