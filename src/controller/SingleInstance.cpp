#include "controller/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr int kAnswerMilliseconds = 1000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}  // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), name_(name) {}

QString SingleInstance::defaultName() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) {
    return QDir(runtime).filePath(QStringLiteral("varo.instance"));
  }
  return QStringLiteral("varo-%1.instance").arg(::getuid());
}

bool SingleInstance::handToRunning() const {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kAnswerMilliseconds)) return false;
  socket.write(kActivate);
  return socket.waitForBytesWritten(kAnswerMilliseconds);
}

bool SingleInstance::listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  if (server_->listen(name_)) return true;
  // Nobody answered, so the socket is left over from a client that crashed.
  QLocalServer::removeServer(name_);
  return server_->listen(name_);
}

void SingleInstance::accept() {
  while (QLocalSocket *socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->readAll().contains(kActivate.trimmed())) emit activationRequested();
    });
  }
}
