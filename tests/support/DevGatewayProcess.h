#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class GatewaySettings;

// Runs `varo-devgateway serve --listen 127.0.0.1:0 --data DIR` (+ extra arguments) for one
// test or suite and reads the settings and demo credentials it prints.
class DevGatewayProcess {
 public:
  // With no data folder given, a fresh temporary one is used and removed afterwards.
  explicit DevGatewayProcess(const QStringList &extraServeArgs = {}, const QString &dataDir = {});
  ~DevGatewayProcess();  // SIGTERM and wait
  DevGatewayProcess(const DevGatewayProcess &) = delete;
  DevGatewayProcess &operator=(const DevGatewayProcess &) = delete;

  bool started() const;
  QString url() const { return url_; }
  QString keyFile() const { return keyFile_; }
  QString caFile() const { return caFile_; }
  QString dataDir() const { return dataDir_; }
  QString demoId() const { return demoId_; }
  QString demoPassword() const { return demoPassword_; }
  QString demoPin() const { return demoPin_; }
  QString demoBirthday() const { return demoBirthday_; }
  // Everything the server wrote to stderr so far (its request log).
  QByteArray serverLog() const;
  // The server's process, so that a test can pause it (a gateway that stalls).
  qint64 pid() const { return process_.processId(); }

  // Points the client's settings at this gateway.
  void applySettings(GatewaySettings &settings) const;
  // Runs `varo-devgateway ARGS --data dataDir()`; the exit code, stdout into *out.
  int admin(const QStringList &args, QByteArray *out = nullptr) const;

  static QString binary();

 private:
  std::unique_ptr<QTemporaryDir> ownDir_;
  std::unique_ptr<QTemporaryDir> logDir_;
  QProcess process_;
  QString dataDir_;
  QString url_, keyFile_, caFile_;
  QString demoId_, demoPassword_, demoPin_, demoBirthday_;
};
