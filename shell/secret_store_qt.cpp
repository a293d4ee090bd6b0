// The secret store over Qt Keychain.
#include "shell/secret_store_qt.h"

#include <memory>
#include <string>

#include "platform/core/secret_store.h"

#ifdef KIVW_HAVE_KEYCHAIN
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// Keeps secrets in the desktop keyring through Qt Keychain, turning its asynchronous jobs into
// plain calls that return a result. Probe must succeed first: it sets m_available, and until then
// Read, Write and Remove return false without starting a job. Each operation builds its job on the
// stack and hands it to Run, which turns a local event loop until the job ends or time runs out.
const char kService[] = "kivw";

// Runs a job to its end, at most timeoutMs; returns its error (OtherError on time-out).
QKeychain::Error Run(QKeychain::Job& job, int timeoutMs = 3000) {
  // The job lives on the caller's stack, so it must not delete itself.
  job.setAutoDelete(false);
  QEventLoop loop;
  bool done = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  job.start();
  // A job that finished inside start() has already called quit, which does nothing before exec;
  // entering the loop then would wait for the time-out.
  if (!done) loop.exec();
  return done ? job.error() : QKeychain::OtherError;
}

class CKeychainSecretStore : public ISecretStore {
public:
  bool Available() override { return m_available; }
  bool Probe() {
    QKeychain::ReadPasswordJob job(kService);
    job.setKey("probe");
    const QKeychain::Error e = Run(job);
    // A missing probe entry still proves that the keyring answers.
    m_available = e == QKeychain::NoError || e == QKeychain::EntryNotFound;
    return m_available;
  }
  bool Read(const std::string& key, std::string* secret) override {
    if (!m_available) return false;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(QString::fromUtf8(key.c_str()));
    if (Run(job) != QKeychain::NoError) return false;
    QByteArray bytes = job.textData().toUtf8();
    secret->assign(bytes.constData(), (std::size_t)bytes.size());
    bytes.fill('\0');
    return true;
  }
  bool Write(const std::string& key, const std::string& secret) override {
    if (!m_available) return false;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(QString::fromUtf8(key.c_str()));
    job.setTextData(QString::fromUtf8(secret.c_str()));
    return Run(job) == QKeychain::NoError;
  }
  bool Remove(const std::string& key) override {
    if (!m_available) return false;
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(QString::fromUtf8(key.c_str()));
    const QKeychain::Error e = Run(job);
    // Removing an entry that does not exist counts as success.
    return e == QKeychain::NoError || e == QKeychain::EntryNotFound;
  }

private:
  bool m_available = false;
};

std::unique_ptr<CKeychainSecretStore> g_store;

}  // namespace

bool InstallDesktopSecretStore() {
  if (!g_store) g_store = std::make_unique<CKeychainSecretStore>();
  if (!g_store->Probe()) return false;
  // Only the raw pointer is handed over; g_store stays the owner.
  SetSecretStore(g_store.get());
  return true;
}

#else

bool InstallDesktopSecretStore() { return false; }

#endif
