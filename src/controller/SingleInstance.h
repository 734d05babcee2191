#pragma once

#include <QObject>
#include <QString>

// One client per user session: a later start finds the first one's local socket, asks it to
// come to the front and ends. A plain Unix socket: the network module cost a tenth of the
// window's start-up memory for these few lines.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(const QString &name = defaultName(), QObject *parent = nullptr);
  ~SingleInstance() override;

  // The user's own socket: in the runtime folder where there is one.
  static QString defaultName();
  // True when a running instance answered and was asked to show itself.
  bool handToRunning() const;
  // Becomes the running instance; false when the socket cannot be made.
  bool listen();

 signals:
  void activationRequested();

 private:
  bool bindAndListen();
  void accept();
  static bool readMore(int connection, QByteArray *received);

  QString name_;
  int listener_ = -1;
};
