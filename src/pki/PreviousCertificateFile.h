#pragma once

#include <openssl/x509.h>

#include <QString>
#include <QStringList>
#include <optional>

#include "common/FailureCause.h"

class SystemLog;

// Before a save replaces a file that holds another certificate, that file is kept beside it,
// byte for byte and owner-only, as <name>.<its serial>.<extension> ("mycert.p12" becomes
// "mycert.1A2B.p12"): an old key may still be needed to read what was encrypted for it. A file
// that the passwords at hand do not open is named by its key's localKeyID (the certificate's
// SHA-1 fingerprint in our files), <name>.id-<12 hex digits>.<extension>, or failing that by
// its content, <name>.unread-<12 hex digits of its SHA-256>.<extension>. One kept copy per
// certificate.
class PreviousCertificateFile {
 public:
  struct Kept {
    bool ok = true;               // false: the file could not be kept, so must not be replaced
    std::optional<QString> path;  // where it is kept (also an earlier copy of it)
    bool created = false;         // the copy was made now
  };

  // Nothing to keep when there is no file at `path` or it holds the certificate `newCert`.
  // why: what stopped the copy from being written, when it could not be.
  static Kept keep(const SystemLog &log, const QString &path, const X509 *newCert,
                   const QStringList &passwords, Failure *why = nullptr);
  static QString keptName(const QString &path, const QString &tag);
};
