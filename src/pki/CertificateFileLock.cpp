#include "pki/CertificateFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <thread>

#include "common/FileStore.h"

namespace {
constexpr std::chrono::milliseconds kPoll{25};

// Symbolic links and "..", resolved as far as the path exists: a file not written yet is
// its folder's canonical path plus its name.
QString canonical(const QString &path) {
  const QFileInfo info(path);
  if (info.exists()) return info.canonicalFilePath();
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                          : folder + u'/' + info.fileName();
}

int openLockFile(const QString &file) {
  FileStore::makeDir(FileStore::privateKeyFolder());
  int fd;
  do {
    fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
}  // namespace

QString CertificateFileLock::lockFileOf(const QString &path) {
  const QByteArray hash =
      QCryptographicHash::hash(canonical(path).toUtf8(), QCryptographicHash::Sha256).toHex();
  return FileStore::privateKeyFolder() + u'/' + QString::fromLatin1(hash.left(32)) +
         QStringLiteral(".lock");
}

CertificateFileLock::CertificateFileLock(const QString &path, std::chrono::milliseconds wait) {
  const int fd = openLockFile(lockFileOf(path));
  if (fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPoll);
  }
  ::close(fd);
}

CertificateFileLock::~CertificateFileLock() {
  // Closing releases the lock; the empty lock file stays, so that no waiter ever holds a lock
  // on a file that a later writer no longer sees.
  if (fd_ >= 0) ::close(fd_);
}

QString CertificateFileLock::busyMessage() {
  return QStringLiteral("另一個程式正在使用此憑證檔，請稍後再試");
}
