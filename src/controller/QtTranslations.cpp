/*
 * Loads Qt's zh_TW base texts and installs them for the application, reporting failure to the log
 * and the caller.
 */
#include "controller/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "common/SystemLog.h"

bool QtTranslations::install(const SystemLog &log, QCoreApplication *app) {
  // Installing takes no ownership, so the application as parent keeps the translator alive.
  auto *translator = new QTranslator(app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qtbase_zh_TW"), folder) ||
      !QCoreApplication::installTranslator(translator)) {
    log.write(QStringLiteral("Qt translations for zh_TW not found"));
    delete translator;
    return false;
  }
  return true;
}
