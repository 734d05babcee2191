/*
 * Carries out the gateway's administrative commands on a data folder. Each command checks its
 * arguments first, then opens the database through openPrepared, does one change or listing, and
 * turns the outcome into an exit status: 0, or 1 after a message on stderr. Only reset works on
 * the folder without opening the database. The object keeps nothing but the folder's path, so
 * commands do not depend on each other.
 */
#include "AdminCommands.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

#include "CertificateDesk.h"
#include "DataFolder.h"
#include "GatewayDatabase.h"
#include "Secrets.h"
#include "common/SystemLog.h"

namespace {
int fail(const QString &message) {
  std::fprintf(stderr, "varo-devgateway: %s\n", message.toUtf8().constData());
  return 1;
}

// Prepares the folder before opening the database inside it. On failure the result is null and
// error holds the text that the caller prints.
std::unique_ptr<GatewayDatabase> openPrepared(const QString &dataDir, QString *error) {
  const SystemLog log;
  const DataFolder folder(log, dataDir);
  if (!folder.prepare(error)) return nullptr;
  auto db = GatewayDatabase::open(folder.database());
  if (!db) *error = "cannot open the database";
  return db;
}

// Splits the input at line feeds and drops a carriage return at each end, so "a\r\nb\r\n" gives
// "a", "b" and an empty third item, of which the first two are kept. Spaces are kept as part of a
// secret. Fewer than two lines, or an empty one among the first two, gives nullopt.
std::optional<QStringList> readSecrets(const std::optional<QString> &file) {
  QFile in;
  const bool opened = file ? (in.setFileName(*file), in.open(QIODevice::ReadOnly))
                           : in.open(stdin, QIODevice::ReadOnly);
  if (!opened) return std::nullopt;
  QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n');
  for (QString &line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
  }
  if (lines.size() < 2 || lines[0].isEmpty() || lines[1].isEmpty()) return std::nullopt;
  return lines.mid(0, 2);
}
}  // namespace

int AdminCommands::addUser(const QString &id, const QString &birthday, const QString &cn,
                           const std::optional<QString> &secretsFile) const {
  if (!Secrets::validIdentityNumber(id)) {
    return fail(
        "--id must be an identity number: a capital letter, nine digits, valid check digit");
  }
  if (!QDate::fromString(birthday, "yyyyMMdd").isValid())
    return fail("--birthday must be yyyyMMdd");
  static const QRegularExpression asciiName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
  // An empty cn falls back to the id with "-00" appended, so A123456789 becomes A123456789-00. The
  // fallback passes through the same pattern as a given name.
  const QString name = cn.isEmpty() ? id + "-00" : cn;
  if (!asciiName.match(name).hasMatch()) return fail("--cn must be ASCII letters, digits, . _ -");
  // Read before the database is opened, so missing secrets end the command with the data folder
  // untouched.
  const auto secrets = readSecrets(secretsFile);
  if (!secrets) return fail("expected the password and the PIN on two lines");
  QString error;
  const auto db = openPrepared(dataDir_, &error);
  if (!db) return fail(error);
  // Takes the password hash before the PIN hash, in the order of the input lines. Sign-in verifies
  // against the first, the identity check against the second.
  const UserRecord user{
      id, name, Secrets::hash((*secrets)[0]), Secrets::hash((*secrets)[1]), birthday, std::nullopt};
  if (!db->addUser(user)) return fail("the user or the certificate name exists already");
  std::printf("%s\t%s\n", id.toUtf8().constData(), name.toUtf8().constData());
  return 0;
}

int AdminCommands::listUsers() const {
  QString error;
  const auto db = openPrepared(dataDir_, &error);
  if (!db) return fail(error);
  // One moment serves every row, so all users are judged against the same time.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  std::printf("id\tcn\tfnStatus\tcertCount\teffectCertCount\n");
  for (const UserRecord &user : db->users()) {
    const CertSummary summary = CertSummary::of(db->certs(user.id), now);
    std::printf("%s\t%s\t%s\t%d\t%d\n", user.id.toUtf8().constData(), user.cn.toUtf8().constData(),
                CertificateDesk::effectiveStatus(user, summary, now).toUtf8().constData(),
                summary.certCount, summary.valid ? 1 : 0);
  }
  return 0;
}

int AdminCommands::openRenewalWindow(const QString &id) const {
  QString error;
  const auto db = openPrepared(dataDir_, &error);
  if (!db) return fail(error);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const CertSummary summary = CertSummary::of(db->certs(id), now);
  // Must come before lastActive is dereferenced below.
  if (!summary.valid) return fail("the user has no certificate in force");
  if (!db->setRenewFrom(summary.lastActive->certId, now)) return fail("cannot update the database");
  return 0;
}

int AdminCommands::setStatus(const QString &id, const QString &status) const {
  static const QRegularExpression twoStates(QStringLiteral("^[0-2]{2}$"));
  const bool automatic = status == QLatin1String("auto");
  if (!automatic && !twoStates.match(status).hasMatch()) {
    return fail("--status must be two characters of 0, 1, 2 (such as 10) or auto");
  }
  QString error;
  const auto db = openPrepared(dataDir_, &error);
  if (!db) return fail(error);
  // nullopt removes the fixed status, while a text such as "10" sets it.
  if (!db->setStatusOverride(id, automatic ? std::nullopt : std::optional(status))) {
    return fail("no such user");
  }
  return 0;
}

int AdminCommands::endSessions(const QString &id) const {
  QString error;
  const auto db = openPrepared(dataDir_, &error);
  if (!db) return fail(error);
  return db->endSessions(id) ? 0 : fail("no such user");
}

int AdminCommands::reset() const {
  QString error;
  const SystemLog log;
  if (!DataFolder(log, dataDir_).reset(&error)) return fail(error);
  return 0;
}
