#pragma once

#include <QString>

class SystemLog;

// Hands a downloaded client package to the application the desktop registers for its type
// (the package installer). Unlike a plain "open", it tells when no application would take
// the file, so that the user can be told instead of nothing happening.
class PackageOpener {
 public:
  // False when no installed application handles the package's type or it could not start.
  static bool open(const SystemLog &log, const QString &packagePath);
};
