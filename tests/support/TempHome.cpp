/*
 * Points HOME and XDG_CONFIG_HOME of the whole process into a temporary folder with a Desktop, and
 * restores them on destruction.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QStandardPaths>

TempHome::TempHome() : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
  qputenv("HOME", dir_.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/.config")).toUtf8());
  QDir(dir_.path()).mkpath(QStringLiteral("Desktop"));
}

TempHome::~TempHome() {
  qputenv("HOME", oldHome_);
  // qgetenv() gives an empty value for an unset variable too, so empty means remove.
  if (oldConfig_.isEmpty()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", oldConfig_);
  }
}
