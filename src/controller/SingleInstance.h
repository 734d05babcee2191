#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One client per user session: a later start finds the first one's local socket, asks it to
// come to the front and ends.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);

  // The user's own socket: in the runtime folder where there is one.
  static QString defaultName();
  // True when a running instance answered and was asked to show itself.
  bool handToRunning() const;
  // Becomes the running instance; false when the socket cannot be made.
  bool listen();

 signals:
  void activationRequested();

 private:
  void accept();

  QString name_;
  QLocalServer *server_ = nullptr;
};
