/*
 * Judges whether a running program holds a certificate database, so that the caller can leave it
 * alone. For a Firefox profile the browser's own lock file and lock link are checked first; then
 * both SQLite files are tried with an exclusive transaction. The answer holds only for the moment
 * of the check, as no lock is kept afterwards.
 */
#include "platform/nss/NssDatabaseLock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <memory>

#include "platform/nss/SqliteLibrary.h"

namespace {
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};
using SqlitePtr = std::unique_ptr<sqlite3, decltype(SqliteLibrary::close)>;

// Another process holds a write lock on the whole file.
bool fcntlLocked(const QString &path) {
  const FdCloser file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  // F_GETLK places no lock: it sets l_type to F_UNLCK when the described lock would be possible.
  // The zeroed start and length cover the whole file, and locks of this process do not count.
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  return ::fcntl(file.fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Firefox's link "<address>:+<pid>" names a live process.
bool lockLinkAlive(const QString &path) {
  const QByteArray raw = QFile::encodeName(path);
  char buffer[256] = {};
  // readlink adds no terminator and returns the length, which is passed on below. The link's text
  // is the data; its target need not exist.
  const ssize_t size = ::readlink(raw.constData(), buffer, sizeof buffer - 1);
  if (size <= 0) return false;
  const QString link = QString::fromLocal8Bit(buffer, size);
  const qsizetype plus = link.lastIndexOf(QStringLiteral(":+"));
  if (plus < 0) return false;
  bool ok = false;
  // For "host:+4321" plus is 4, so the number starts at position 6 and gives 4321.
  const long pid = link.mid(plus + 2).toLong(&ok);
  // kill() takes zero and negative numbers as process groups, so they must not reach it.
  if (!ok || pid <= 0 || pid == long(::getpid())) return false;
  // Signal 0 only tests for existence; EPERM means that the process exists but belongs to another
  // user.
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
}  // namespace

bool NssDatabaseLock::isLocked(const NssDatabase &database) {
  if (!database.profileDir.isEmpty() && profileLocked(database.profileDir)) return true;
  return sqliteBusy(database.path + QStringLiteral("/cert9.db")) ||
         sqliteBusy(database.path + QStringLiteral("/key4.db"));
}

bool NssDatabaseLock::profileLocked(const QString &profileDir) {
  return fcntlLocked(profileDir + QStringLiteral("/.parentlock")) ||
         lockLinkAlive(profileDir + QStringLiteral("/lock"));
}

bool NssDatabaseLock::sqliteBusy(const QString &dbFile) {
  // Without the library nothing can be judged here; the caller names it missing.
  const SqliteLibrary *sqlite = SqliteLibrary::get();
  if (!sqlite || !QFileInfo::exists(dbFile)) return false;
  sqlite3 *raw = nullptr;
  const int opened =
      sqlite->open_v2(QFile::encodeName(dbFile).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  // SQLite can hand out a handle even when opening fails, so it is owned before the result is
  // checked.
  const SqlitePtr db(raw, sqlite->close);
  if (opened != SQLITE_OK) return false;  // not ours to judge: opening the database will tell
  // Waits up to a second, so that a short transaction elsewhere does not pass for a running
  // browser.
  sqlite->busy_timeout(db.get(), 1000);
  const int begun = sqlite->exec(db.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  // The transaction was only a probe; ending it at once frees the file for the real work.
  if (begun == SQLITE_OK) sqlite->exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  return begun == SQLITE_BUSY || begun == SQLITE_LOCKED;
}
