// Registering the edition's resource bundle.
#include "shell/edition_resources.h"

#include <QFile>
#include <QResource>

#include "common/globals.h"
#include "platform/core/path.h"

namespace {
// Keeps at most one resource bundle registered with Qt; g_bundlePath holds its path, set once a
// bundle is accepted and cleared when it is freed.
std::string g_bundlePath;
const char kRoot[] = "/edition";
}  // namespace

std::string EditionBundleFileName(const std::string& libraryName) {
  std::string n = libraryName;
  std::size_t dot = n.rfind('.');
  if (dot != std::string::npos) n.resize(dot);
  return n + ".rcc";
}

bool LoadEditionResources(const std::string& libraryName) {
  FreeEditionResources();
  std::string file = EditionBundleFileName(libraryName);
  // A name with a separator is refused, which keeps the lookup in the two folders; the previous
  // bundle is already gone by then.
  if (file.find_first_of("\\/") != std::string::npos) return false;
  for (const std::string& dir : {g_HomePath, ProgramDir()}) {
    std::string path = ResolvePath(JoinPath(dir, file));
    if (!FileExists(path)) continue;
    QString qpath = QString::fromStdString(path);
    if (!QResource::registerResource(qpath, kRoot)) continue;
    // A bundle of ours carries its edition file.
    if (!QFile::exists(":/edition/edition.ini")) {
      // Unregistered with the same path and root, or the rejected files would stay visible while
      // the next folder is tried.
      QResource::unregisterResource(qpath, kRoot);
      continue;
    }
    g_bundlePath = path;
    return true;
  }
  return false;
}

void FreeEditionResources() {
  if (g_bundlePath.empty()) return;
  QResource::unregisterResource(QString::fromStdString(g_bundlePath), kRoot);
  g_bundlePath.clear();
}

std::string LoadedEditionBundle() { return g_bundlePath; }
