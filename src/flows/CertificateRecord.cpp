/*
 * Keeps the list of known certificates and moves it to and from a JSON state file. Changes go
 * through update(), which takes a lock, reloads the list from disk, applies the change and saves
 * if the change asks for it. load() empties the list first, so edits not yet saved are lost when
 * it runs. The free functions at the end feed the record from a certificate's information or from
 * a file that is opened for it.
 */
#include "flows/CertificateRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include "common/BoundedFile.h"
#include "common/CoreServices.h"
#include "common/SystemLog.h"

namespace {
constexpr int kFormatVersion = 1;

// Reads the digits as local time and converts them: at UTC+8, "20250101080000" becomes 2025-01-01
// 00:00 UTC. Text that does not fit gives an invalid time, which add() refuses for notAfter.
QDateTime fromCertTime(const QString &localDigits) {
  QDateTime time = QDateTime::fromString(localDigits, QStringLiteral("yyyyMMddHHmmss"));
  return time.isValid() ? time.toUTC() : QDateTime();
}

// An invalid time becomes an empty string, which fromIso reads back as invalid, so an unknown
// notBefore survives saving and loading.
QString isoUtc(const QDateTime &time) {
  return time.toUTC().toString(Qt::ISODate);
}

QDateTime fromIso(const QJsonValue &value) {
  return QDateTime::fromString(value.toString(), Qt::ISODate).toUTC();
}

// The keys must stay the same as those in fromJson; one that differs would silently load as its
// default.
QJsonObject toJson(const RecordedCertificate &cert) {
  QJsonArray reminded;
  for (int days : cert.reminded) reminded.append(days);
  return QJsonObject{
      {QStringLiteral("path"), cert.path},
      {QStringLiteral("cn"), cert.cn},
      {QStringLiteral("serial"), cert.serial},
      {QStringLiteral("issuer"), cert.issuer},
      {QStringLiteral("certHash"), cert.certHash},
      {QStringLiteral("notBefore"), isoUtc(cert.notBefore)},
      {QStringLiteral("notAfter"), isoUtc(cert.notAfter)},
      {QStringLiteral("fileSize"), double(cert.file.size)},
      {QStringLiteral("fileSha256"), cert.file.sha256},
      {QStringLiteral("reminded"), reminded},
  };
}

RecordedCertificate fromJson(const QJsonObject &object) {
  RecordedCertificate cert;
  cert.path = object.value(QStringLiteral("path")).toString();
  cert.cn = object.value(QStringLiteral("cn")).toString();
  cert.serial = object.value(QStringLiteral("serial")).toString();
  cert.issuer = object.value(QStringLiteral("issuer")).toString();
  cert.certHash = object.value(QStringLiteral("certHash")).toString();
  cert.notBefore = fromIso(object.value(QStringLiteral("notBefore")));
  cert.notAfter = fromIso(object.value(QStringLiteral("notAfter")));
  // JSON numbers are doubles, exact for sizes up to 2^53. An absent size becomes -1, which no
  // existing file matches.
  cert.file.size = qint64(object.value(QStringLiteral("fileSize")).toDouble(-1));
  cert.file.sha256 = object.value(QStringLiteral("fileSha256")).toString();
  for (const QJsonValue &days : object.value(QStringLiteral("reminded")).toArray()) {
    cert.reminded.append(days.toInt());
  }
  return cert;
}
}  // namespace

QString CertificateRecord::defaultPath() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.local/state";
  return base + QStringLiteral("/varo/certificates.json");
}

CertificateRecord::CertificateRecord(const SystemLog &log, QString statePath)
    : log_(log), statePath_(std::move(statePath)) {}

bool CertificateRecord::load() {
  entries_.clear();
  if (!QFile::exists(statePath_)) return true;
  const auto bytes = BoundedFile::read(statePath_, BoundedFile::Kind::StateFile);
  // This false makes update() stop before saving, so a file that could not be read is not
  // overwritten with an empty list.
  if (!bytes) return false;
  const QJsonDocument document = QJsonDocument::fromJson(*bytes);
  // A damaged record starts again empty: it is remade from the files opened next.
  if (!document.isObject()) log_.write(QStringLiteral("certificate record damaged; ignored"));
  for (const QJsonValue &entry :
       document.object().value(QStringLiteral("certificates")).toArray()) {
    RecordedCertificate cert = fromJson(entry.toObject());
    // Entries without a path or a valid notAfter are dropped here, and the next save removes them
    // from the file as well.
    if (!cert.path.isEmpty() && cert.notAfter.isValid()) entries_.append(cert);
  }
  return true;
}

bool CertificateRecord::save() const {
  const QString folder = QFileInfo(statePath_).absolutePath();
  if (!QDir().mkpath(folder)) return false;
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QJsonArray certificates;
  for (const RecordedCertificate &cert : entries_) certificates.append(toJson(cert));
  const QJsonObject root{{QStringLiteral("version"), kFormatVersion},
                         {QStringLiteral("certificates"), certificates}};
  // Writes to a temporary file that replaces the old one only at commit(), so an early return
  // leaves the previous state intact.
  QSaveFile file(statePath_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Set before the contents are written, so they are not exposed under wider permissions
  // meanwhile.
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  // Also returns false if the write above failed, which is why that result is not tested
  // separately.
  return file.commit();
}

bool CertificateRecord::update(const std::function<bool(CertificateRecord &)> &change) {
  // The lock file lives in the same folder, so the folder must exist before the lock can be taken.
  if (!QDir().mkpath(QFileInfo(statePath_).absolutePath())) return false;
  // A file of its own, because saving replaces the state file itself. The lock is held until this
  // method returns, which covers load, change and save together.
  QLockFile lock(statePath_ + QStringLiteral(".lock"));
  // Waits up to 10 seconds for another process, then gives up without changing anything.
  if (!lock.tryLock(10000)) return false;
  if (!load()) return false;
  // A change that returns false has nothing to save, and that counts as success.
  return !change(*this) || save();
}

bool CertificateRecord::add(const QString &path, const CertInfo &info) {
  RecordedCertificate cert;
  // Entries are matched by path text, so a relative path is made absolute first.
  cert.path = QFileInfo(path).absoluteFilePath();
  cert.cn = info.value(QStringLiteral("cn"));
  cert.serial = info.value(QStringLiteral("serial"));
  cert.issuer = info.value(QStringLiteral("issuer"));
  cert.certHash = info.value(QStringLiteral("certHash"));
  cert.notBefore = fromCertTime(info.value(QStringLiteral("notBefore")));
  cert.notAfter = fromCertTime(info.value(QStringLiteral("notAfter")));
  if (cert.cn.isEmpty() || !cert.notAfter.isValid()) return false;
  // A file that cannot be read is still recorded, with the default size of -1 and no digest.
  if (auto fingerprint = FileFingerprint::of(cert.path)) cert.file = *fingerprint;
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    if (entries_[i].path != cert.path) continue;
    // Another certHash at the same path is a new certificate: its list stays empty, so its own
    // reminders will be sent.
    if (entries_[i].certHash == cert.certHash) cert.reminded = entries_[i].reminded;
    entries_[i] = cert;
    return true;
  }
  entries_.append(cert);
  return true;
}

void recordCertificate(const SystemLog &log, const QString &path, const CertInfo &info) {
  CertificateRecord record(log);
  // False means the lock, the load or the save failed. Information refused by add() ends as
  // success and is not logged.
  if (!record.update([&](CertificateRecord &r) { return r.add(path, info); })) {
    log.write(QStringLiteral("certificate record not updated"));
  }
}

void recordCertificateFile(CoreServices &services, const QString &path, const QString &password) {
  std::optional<CertInfo> info;
  // The password serves only to open the file; if that fails, nothing is recorded.
  if (RSAUtility(services).loadPfx(path, password, &info) == 0 && info) {
    recordCertificate(services.log(), path, *info);
  }
}
