#pragma once

#include <QString>
#include <QStringList>

#include "platform/nss/NssDatabase.h"

// Where the browsers of this home folder keep their certificates. Chrome and Chromium share
// ~/.pki/nssdb (made when missing); Firefox has one database in every profile of every
// installation found (~/.mozilla, $XDG_CONFIG_HOME/mozilla, snap, Flatpak), since a user may
// run any of them. A folder found under two names is one database.
class NssDatabaseLocator {
 public:
  explicit NssDatabaseLocator(QString home) : home_(std::move(home)) {}

  // The databases of the given browsers, in that order, each folder once; other identifiers
  // have none.
  NssDatabaseList forBrowsers(const QStringList &identifiers) const;

 private:
  NssDatabaseList chrome() const;
  NssDatabaseList firefox() const;

  QString home_;
};
