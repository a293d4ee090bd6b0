// Qt's Chinese catalogues, installed once on the application.
#include "platform/gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace {
// Debian's qt6-translations-l10n puts them here when Qt names no folder of its own.
const char kDebianFolder[] = "/usr/share/qt6/translations";
}  // namespace

std::string QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString(); }

int InstallQtTranslations() {
  static int s_installed = -1;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return 0;
  if (s_installed >= 0) return s_installed;
  s_installed = 0;
  const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QString::fromLatin1(kDebianFolder)};
  for (const char* name : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
    auto* t = new QTranslator(app);
    bool loaded = false;
    for (const QString& folder : folders)
      if (!folder.isEmpty() && t->load(QString::fromLatin1(name), folder)) {
        loaded = true;
        break;
      }
    if (!loaded || !QCoreApplication::installTranslator(t)) {
      delete t;
      continue;
    }
    ++s_installed;
  }
  return s_installed;
}
