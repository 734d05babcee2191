#pragma once

#include <QString>

class SystemLog;

// The gateway's data folder (mode 0700): key material, database, configuration, the pages it
// serves and the demo user's credentials. Created on first use; a folder that holds other
// files and is not ours is never used or reset. Its writes are logged.
class DataFolder {
 public:
  DataFolder(const SystemLog &log, QString path);
  static QString defaultPath();

  QString path() const { return path_; }
  QString keys() const { return path_ + "/keys"; }
  QString www() const { return path_ + "/www"; }
  QString database() const { return path_ + "/gateway.db"; }
  QString sysConfig() const { return path_ + "/sysconfig.conf"; }
  QString demoFile() const { return path_ + "/demo-user.env"; }
  QString messageKey() const { return keys() + "/message.key"; }
  QString messagePublicKey() const { return keys() + "/message.pub"; }
  QString tlsCa() const { return keys() + "/tls-ca.pem"; }
  QString tlsCert() const { return keys() + "/tls-server.pem"; }
  QString tlsKey() const { return keys() + "/tls-server.key"; }

  // Creates whatever is missing; the error in words on failure.
  bool prepare(QString *error) const;
  bool reset(QString *error) const;

 private:
  bool claim(QString *error) const;
  bool createDemoUser() const;
  bool createPages() const;

  const SystemLog &log_;
  QString path_;
};
