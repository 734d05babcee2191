#pragma once

#include <QString>
#include <QStringList>

// The XDG base folders, read from the environment at each call so that a changed $HOME or
// $XDG_* (tests, sessions) is seen at once.
class XdgDirs {
 public:
  static QString dataHome();
  // Most important first; the default when unset or empty.
  static QStringList dataDirs();
  static QString configHome();
  static QStringList configDirs();
  // $XDG_DATA_HOME, then $XDG_DATA_DIRS: where "applications/" folders are looked for.
  static QStringList allDataDirs();
  // $XDG_CURRENT_DESKTOP in lower case, most specific first.
  static QStringList currentDesktops();
};
