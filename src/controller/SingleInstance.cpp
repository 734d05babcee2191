#include "controller/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {
constexpr int kAnswerMilliseconds = 1000;
constexpr char kActivate[] = "activate\n";
constexpr qsizetype kMaxMessage = 64;

std::optional<sockaddr_un> addressOf(const QString &name) {
  const QByteArray path = QFile::encodeName(name);
  sockaddr_un address{};
  if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path)) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  return address;
}

int unixSocket() {
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A socket someone else put where ours goes is not a running client of ours.
bool ownSocket(const QString &name) {
  struct stat info {};
  return ::lstat(QFile::encodeName(name).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
         info.st_uid == ::getuid();
}

// Only a process of this user may bring the window forward.
bool fromThisUser(int connection) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::getuid();
}
}  // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() {
  if (listener_ < 0) return;
  ::close(listener_);
  ::unlink(QFile::encodeName(name_).constData());
}

QString SingleInstance::defaultName() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) {
    return QDir(runtime).filePath(QStringLiteral("varo.instance"));
  }
  return QDir::temp().filePath(QStringLiteral("varo-%1.instance").arg(::getuid()));
}

bool SingleInstance::handToRunning() const {
  const auto address = addressOf(name_);
  if (!address || !ownSocket(name_)) return false;
  const int fd = unixSocket();
  if (fd < 0) return false;
  // A socket file left by a crashed client refuses at once; a live one accepts at once.
  bool handed = ::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) == 0;
  if (handed) {
    pollfd writable{fd, POLLOUT, 0};
    handed = ::poll(&writable, 1, kAnswerMilliseconds) == 1 &&
             ::send(fd, kActivate, sizeof(kActivate) - 1, MSG_NOSIGNAL) ==
                 ssize_t(sizeof(kActivate) - 1);
  }
  ::close(fd);
  return handed;
}

bool SingleInstance::listen() {
  if (bindAndListen()) return true;
  // Nobody answered, so the socket is left over from a client that crashed.
  ::unlink(QFile::encodeName(name_).constData());
  return bindAndListen();
}

bool SingleInstance::bindAndListen() {
  const auto address = addressOf(name_);
  if (!address) return false;
  const int fd = unixSocket();
  if (fd < 0) return false;
  // Owner-only from the moment it exists.
  const mode_t previous = ::umask(077);
  const bool bound =
      ::bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) == 0;
  ::umask(previous);
  if (!bound || ::listen(fd, 8) != 0 || ::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
    ::close(fd);
    return false;
  }
  listener_ = fd;
  auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
  return true;
}

void SingleInstance::accept() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) return;
    if (!fromThisUser(connection)) {
      ::close(connection);
      continue;
    }
    auto *notifier = new QSocketNotifier(connection, QSocketNotifier::Read, this);
    auto received = std::make_shared<QByteArray>();
    connect(notifier, &QSocketNotifier::activated, this, [this, connection, notifier, received] {
      if (readMore(connection, received.get())) return;
      notifier->setEnabled(false);
      notifier->deleteLater();
      ::close(connection);
      if (received->contains(kActivate)) emit activationRequested();
    });
  }
}

// True while the message may still be coming: it may arrive in pieces, and it ends at its
// line break, at the peer's close or at anything longer than a message can be.
bool SingleInstance::readMore(int connection, QByteArray *received) {
  char buffer[kMaxMessage];
  const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
  if (n < 0) return errno == EAGAIN || errno == EINTR;
  received->append(buffer, qsizetype(n));
  return n > 0 && !received->contains('\n') && received->size() < kMaxMessage;
}
