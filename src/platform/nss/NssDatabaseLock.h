#pragma once

#include "platform/nss/NssDatabase.h"

// Tells whether a running browser holds a database: Firefox locks its profile while it runs
// (the fcntl lock on ".parentlock" and the "lock" link naming its process), and a database
// that another program is writing keeps SQLite's lock.
class NssDatabaseLock {
 public:
  static bool isLocked(const NssDatabase &database);

 private:
  static bool profileLocked(const QString &profileDir);
  static bool sqliteBusy(const QString &dbFile);
};
