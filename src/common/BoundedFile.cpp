/*
 * Reads a whole file into memory under a size ceiling chosen by its kind. BoundedFile::read opens
 * the path once and takes type, size and content from that one descriptor, so replacing the path
 * meanwhile cannot mix two files. Each failure goes through refuse, which fills *why if given and
 * returns none.
 */
#include "common/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace {
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;

// Closes the descriptor on every path.
class Descriptor {
 public:
  explicit Descriptor(const QString &path)
      : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::optional<QByteArray> refuse(Failure *why, FailureCause cause, const QString &path) {
  if (why) *why = Failure{cause, path};
  return std::nullopt;
}
}  // namespace

qint64 BoundedFile::limit(Kind kind) {
  switch (kind) {
    case Kind::CaBundle:
      return 4 * kMiB;  // a whole system bundle is under 1 MiB
    case Kind::GatewayKey:
      return 64 * kKiB;
    case Kind::Secret:
      return 64 * kKiB;
    case Kind::Pkcs12:
    case Kind::Certificate:
      return 1 * kMiB;
    case Kind::KeyFile:
      return 1 * kMiB;
    case Kind::Template:
      return 5 * kMiB;
    case Kind::DesktopEntry:
      return 1 * kMiB;
    case Kind::ProfilesIni:
    case Kind::MimeAppsList:
    case Kind::StateFile:
      return 4 * kMiB;
    case Kind::Document:
      return 32 * kMiB;
  }
  // For a kind not listed above, a limit of 0 refuses any file with content.
  return 0;
}

std::optional<QByteArray> BoundedFile::read(const QString &path, Kind kind, Failure *why) {
  const qint64 max = limit(kind);
  const Descriptor file(path);
  if (file.fd() < 0) return refuse(why, FailureCause::FileMissing, path);
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) return refuse(why, FailureCause::FileMissing, path);
  if (S_ISDIR(info.st_mode)) return refuse(why, FailureCause::NotAFile, path);
  // A regular file is judged by its size; a device or a pipe by reading one byte too many.
  if (S_ISREG(info.st_mode) && info.st_size > max) {
    return refuse(why, FailureCause::FileTooLarge, path);
  }
  QByteArray bytes;
  // The spare byte lets the end of the file show without growing the buffer: a 100-byte file gets
  // 101. The byte beyond max is how an oversized stream, or a file that grew after fstat, is
  // noticed.
  bytes.resize(qsizetype(S_ISREG(info.st_mode) ? qMin<qint64>(info.st_size + 1, max + 1)
                                               : qMin<qint64>(64 * kKiB, max + 1)));
  qint64 used = 0;
  for (;;) {
    // A full buffer doubles up to max + 1; once that is full too, the input is over the limit.
    // With a limit of 64 KiB, 65536 bytes pass and 65537 are refused.
    if (used == bytes.size()) {
      if (used > max) return refuse(why, FailureCause::FileTooLarge, path);
      bytes.resize(qsizetype(qMin<qint64>(used * 2, max + 1)));
    }
    const ssize_t n = ::read(file.fd(), bytes.data() + used, size_t(bytes.size() - used));
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(why, FailureCause::FileMissing, path);
    used += n;
  }
  if (used > max) return refuse(why, FailureCause::FileTooLarge, path);
  bytes.truncate(qsizetype(used));
  return bytes;
}
