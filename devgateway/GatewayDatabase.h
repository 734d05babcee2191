#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct UserRecord {
  QString id;
  QString cn;
  QString passwordHash;
  QString pinHash;
  QString birthday;  // yyyyMMdd
  std::optional<QString> statusOverride;
};

// One issued certificate: an application or a renewal, activated or still pending.
struct CertRecord {
  qint64 certId = 0;
  QString userId;
  QString kind;  // "apply" or "renew"
  QString serial;
  QByteArray der;
  qint64 notBefore = 0;
  qint64 notAfter = 0;
  qint64 renewFrom = 0;  // the renewal window opens here
  qint64 issuedAt = 0;
  std::optional<qint64> activatedAt;
  bool superseded = false;  // replaced by a later certificate or abandoned
  QString certPath;
};

// The gateway's state in one SQLite file (WAL mode, so the server's threads and the
// administrative commands can use it at once). One connection per user of the object.
class GatewayDatabase {
 public:
  static std::unique_ptr<GatewayDatabase> open(const QString &path);
  ~GatewayDatabase();

  bool createSchema();
  // Runs the statements between begin() and commit() as one write transaction.
  bool begin();
  bool commit();
  void rollback();

  bool addUser(const UserRecord &user);
  std::optional<UserRecord> user(const QString &id);
  std::vector<UserRecord> users();
  bool setStatusOverride(const QString &id, const std::optional<QString> &status);
  // Sessions opened under an older generation of the user are over. 0 until first ended.
  std::optional<qint64> sessionGeneration(const QString &userId);
  // False when there is no such user.
  bool endSessions(const QString &userId);

  // The user's certificates, newest first.
  std::vector<CertRecord> certs(const QString &userId);
  std::optional<qint64> insertCert(const CertRecord &cert);
  bool markSuperseded(qint64 certId);
  bool activate(qint64 certId, qint64 when, const QString &certPath);
  bool setRenewFrom(qint64 certId, qint64 when);

 private:
  explicit GatewayDatabase(sqlite3 *db) : db_(db) {}
  bool exec(const char *sql);
  sqlite3 *db_;
};
