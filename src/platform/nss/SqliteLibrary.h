#pragma once

#include <sqlite3.h>

// SQLite, opened with NSS's databases rather than at start (see NssLibrary): only the lock test
// on a browser's database uses it here.
struct SqliteLibrary {
  decltype(&::sqlite3_open_v2) open_v2;
  decltype(&::sqlite3_close) close;
  decltype(&::sqlite3_busy_timeout) busy_timeout;
  decltype(&::sqlite3_exec) exec;

  // The library, opened once for the process; nullptr when it cannot be opened or lacks a
  // function.
  static const SqliteLibrary *get();
};
