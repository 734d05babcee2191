#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/SecretBytes.h"
#include "pki/OpenSslTypes.h"

class CertificateInput;
class SystemLog;

// Saves a certificate received from the gateway with its private key as a PKCS#12 file: with
// a given key, with the key found among the key files, or as an export.
class Pkcs12Saver {
 public:
  // Writes a built PKCS#12: 0, or the failure's code. By default to the path, atomically.
  using Writer = std::function<int32_t(PKCS12 *p12)>;

  Pkcs12Saver(const SystemLog &log, const QString &b64Cert, const QString &path,
              const QString &password);
  // A writer of the caller's, for a save that has more to do around the write itself.
  void setWriter(Writer writer) { writer_ = std::move(writer); }

  // 1 missing input, 52109 unreadable certificate, 52111 no PKCS#12 with this key, else the
  // write's result.
  int32_t saveWithKey(const QString &keyPem) const;
  // Each key file in turn as saveWithKey: 0 at the first that works, else the last attempt's
  // result; 1 without key files or attempts.
  int32_t saveWithKeySearch() const;
  // Like the two above in one, but 52111 for an unreadable certificate and for no key that fits.
  int32_t exportWith(const std::optional<QString> &keyPem) const;

 private:
  ossl::Pkcs12Ptr build(const CertificateInput &input, const QByteArray &keyPem) const;
  int32_t buildAndWrite(const CertificateInput &input, const QByteArray &keyPem) const;
  ossl::Pkcs12Ptr buildWithSearchedKey(const CertificateInput &input, bool *anyKeyFile) const;
  int32_t write(PKCS12 *p12) const;

  const SystemLog &log_;
  QString b64Cert_;
  QString path_;
  SecretBytes password_;  // wiped with the saver
  Writer writer_;
};
