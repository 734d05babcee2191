#pragma once

#include <QString>

class SystemLog;

// The one deployment page of the private working folder.
class DeploymentPageFile {
 public:
  static constexpr const char *kNamePattern = "^ZELPDepCert\\.[0-9]+\\.html$";

  struct Written {
    QString path;
    QString url;  // "file:///" + path: four slashes, as the browsers are given it
    bool saved = false;
  };

  // Removes the older pages, then writes this one (UTF-8, owner-only) under a name made from
  // the local time to the millisecond. Where it went, and whether it got there.
  static Written write(const SystemLog &log, const QString &page);
};
