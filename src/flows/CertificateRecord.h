#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "flows/FileFingerprint.h"
#include "pki/RSAUtility.h"

class CoreServices;
class SystemLog;

// One certificate file the user opened or saved, as it was then. Never a password or a key.
struct RecordedCertificate {
  QString path;
  QString cn;
  QString serial;
  QString issuer;
  QString certHash;
  QDateTime notBefore;  // UTC
  QDateTime notAfter;   // UTC
  FileFingerprint file;
  // The reminder thresholds (days before notAfter) already announced for this certificate.
  QList<int> reminded;
};

// The user's certificates, kept in a JSON state file that only its owner may read. Each file
// path has one entry: recording a path again replaces what it said, and the reminders already
// sent stay only while it is the same certificate.
class CertificateRecord {
 public:
  // $XDG_STATE_HOME/varo/certificates.json, ~/.local/state when unset or not absolute.
  static QString defaultPath();

  // A damaged state file is logged as it is read.
  explicit CertificateRecord(const SystemLog &log, QString statePath = defaultPath());
  // An absent or damaged file is an empty record; false only when it exists and cannot be read.
  bool load();
  // Atomically replaces the state file: folder 0700, file 0600.
  bool save() const;
  // Load, change and save under a lock file, so that varo and the varo-cli timer do not lose
  // each other's changes; change returns whether there is anything to save.
  bool update(const std::function<bool(CertificateRecord &)> &change);

  // False when the information lacks a certificate's names or validity.
  bool add(const QString &path, const CertInfo &info);
  QList<RecordedCertificate> &entries() { return entries_; }
  const QList<RecordedCertificate> &entries() const { return entries_; }

 private:
  const SystemLog &log_;
  QString statePath_;
  QList<RecordedCertificate> entries_;
};

// Records a certificate the program just opened or wrote at path; a failure to keep the record
// is logged and never stops the operation.
void recordCertificate(const SystemLog &log, const QString &path, const CertInfo &info);
// Opens the file first (after a save or a password change, where only the password is at hand).
void recordCertificateFile(CoreServices &services, const QString &path, const QString &password);
