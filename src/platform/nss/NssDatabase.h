#pragma once

#include <QList>
#include <QString>

// One browser certificate database: a folder holding cert9.db and key4.db.
struct NssDatabase {
  QString browser;     // application identifier ("com.google.Chrome", "org.mozilla.Firefox")
  QString label;       // how the user knows it: the browser, and the profile's name
  QString path;        // the database folder
  QString profileDir;  // the Firefox profile folder whose lock shows a running browser; "" else
  bool createWhenMissing = false;
  bool found = true;  // false: the browser is there but none of its profiles is
};

using NssDatabaseList = QList<NssDatabase>;

// What happened to one database.
// Replaced: the certificate went in and took the place of earlier ones of its subject.
enum class NssStatus { Imported, AlreadyPresent, Replaced, Removed, NotPresent, Locked, Failed };
// Why a database failed.
enum class NssFailure {
  None,
  NoDatabase,
  PasswordRequired,
  WrongPassword,
  UnreadableFile,
  DatabaseError,
  NoNssLibrary,    // NSS's libraries would not load
  NoSqliteLibrary  // nor SQLite's, which its databases are read with
};

struct NssOutcome {
  NssDatabase database;
  NssStatus status = NssStatus::Failed;
  NssFailure failure = NssFailure::None;
};

using NssReport = QList<NssOutcome>;
