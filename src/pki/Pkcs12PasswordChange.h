#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class SystemLog;

// Re-encrypts a PKCS#12 file under a new password, keeping key, certificate, chain and
// friendly name. Any failure leaves the file as it was.
class Pkcs12PasswordChange {
 public:
  // The opening codes of Pkcs12Reader, 1 when the new file cannot be built or written.
  static int32_t run(const SystemLog &log, const QString &path, const QString &oldPassword,
                     const QString &newPassword);
  // The DER that run() would write, built in memory; the file is only read. The same codes.
  static int32_t build(const SystemLog &log, const QString &path, const QString &oldPassword,
                       const QString &newPassword, QByteArray *der);
};
