/*
 * Saves data through a temporary file in the target's own folder, so that a rename within that
 * folder puts it in place in one step. AtomicFile::write refuses a symbolic link, clears strays,
 * then creates, fills, syncs and closes the temporary before renaming it. An error on the way is
 * kept as an errno value and turned into a Failure once the temporary is removed. Strays are
 * judged by age against this process's start, which spares the temporaries it is writing itself.
 */
#include "common/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {
constexpr char kTemporarySuffix[] = ".XXXXXX";

Failure writeFailure(int error, const QString &path) {
  if (error == ENOSPC || error == EDQUOT) return {FailureCause::DiskFull, path};
  if (error == EFBIG) return {FailureCause::FileSizeLimit, path};
  return {FailureCause::FolderNotWritable, path};
}

// New files get what the user's umask allows, as any other program's.
mode_t defaultMode() {
  // Read from /proc because umask() can report the mask only by changing it for the whole process.
  // A mask of 0022 gives 0666 & ~0022 = 0644.
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray &line : status.readAll().split('\n')) {
      if (line.startsWith("Umask:"))
        return mode_t(0666 & ~line.mid(6).trimmed().toUInt(nullptr, 8));
    }
  }
  return 0644;
}

int writeAll(int fd, const QByteArray &data) {
  qsizetype done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as EIO instead of being retried forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += n;
  }
  // Without the sync, a crash after the rename could leave the new name with incomplete content.
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// When this process started, in seconds since the epoch.
time_t processStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  QFile system(QStringLiteral("/proc/stat"));
  if (!stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly)) return 0;
  const QByteArray self = stat.readAll();
  // Fields after the command name (which may hold spaces) start after its closing ")".
  const QList<QByteArray> fields = self.mid(self.lastIndexOf(')') + 2).split(' ');
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (fields.size() < 20 || ticks <= 0) return 0;
  // Index 0 is field 3 of the file, so index 19 is field 22, the start in clock ticks after boot.
  // With btime 1700000000, 12345 ticks at 100 per second give 1700000123.
  const qulonglong started = fields.at(19).toULongLong();
  for (const QByteArray &line : system.readAll().split('\n')) {
    if (line.startsWith("btime ")) return time_t(line.mid(6).toLongLong() + started / ticks);
  }
  return 0;
}

bool isStray(const QByteArray &entryPath, const QString &name, const QString &target,
             time_t started) {
  static const QRegularExpression temporary(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
  const auto match = temporary.match(name);
  if (!match.hasMatch()) return false;
  const QString base = match.captured(1);
  const bool certificate = base.endsWith(QLatin1String(".p12"), Qt::CaseInsensitive) ||
                           base.endsWith(QLatin1String(".pfx"), Qt::CaseInsensitive);
  if (!certificate && base != target) return false;
  struct stat info {};
  if (::lstat(entryPath.constData(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 &&
         info.st_mtime < started;
}
}  // namespace

Failure AtomicFile::write(const QString &path, const QByteArray &data, Mode mode) {
  const QFileInfo target(path);
  if (target.isSymLink()) return {FailureCause::SymbolicLink, path};
  removeStrayTemporaries(path);
  QByteArray temporary = QFile::encodeName(path) + kTemporarySuffix;
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return writeFailure(errno, path);
  mode_t permissions = mode == Mode::OwnerOnly ? 0600 : defaultMode();
  struct stat old {};
  if (mode == Mode::Default && ::stat(QFile::encodeName(path).constData(), &old) == 0) {
    permissions = old.st_mode & 0777;  // a replaced file keeps its permissions
  }
  // Permissions are set before any data is written, and fchmod is not subject to the umask.
  int error = ::fchmod(fd, permissions) == 0 ? writeAll(fd, data) : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // Checked again just before the rename: a link put there meanwhile is not replaced.
  if (error == 0 && QFileInfo(path).isSymLink()) {
    ::unlink(temporary.constData());
    return {FailureCause::SymbolicLink, path};
  }
  if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    error = errno;
  }
  // The code was saved in error because unlink may change errno.
  if (error != 0) {
    ::unlink(temporary.constData());
    return writeFailure(error, path);
  }
  return {};
}

void AtomicFile::removeStrayTemporaries(const QString &path) {
  const QFileInfo target(path);
  const QByteArray folder = QFile::encodeName(target.absolutePath());
  std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.constData()), ::closedir);
  if (!dir) return;
  const time_t started = processStart();
  // Without a start time no file's age can be judged, so nothing is removed.
  if (started == 0) return;
  while (const dirent *entry = ::readdir(dir.get())) {
    const QString name = QFile::decodeName(entry->d_name);
    const QByteArray entryPath = folder + '/' + entry->d_name;
    if (isStray(entryPath, name, target.fileName(), started)) ::unlink(entryPath.constData());
  }
}
