#pragma once

#include <QList>
#include <QString>

// The profiles a Firefox installation lists in its profiles.ini.
class FirefoxProfiles {
 public:
  struct Profile {
    QString name;
    QString path;  // absolute
  };

  // The existing profile folders of the sections Profile0, Profile1, ... (Firefox stops at the
  // first missing number too); nothing when the file is missing or unreadable.
  static QList<Profile> read(const QString &firefoxDir);
};
