#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "flows/CertificateFileLock.h"
#include "pki/CertificateInput.h"

// Saves a certificate the gateway issued, for every host (window, command line, tests): holds
// the file's lock, builds the PKCS#12 (given key, or the key found among the key files),
// keeps a file of another certificate that it replaces, writes atomically and owner-only, and
// remembers where it saves until the gateway has activated the certificate. The lock is held
// until activated() or release(), so that the file and the gateway's active certificate agree.
class IssuedCertificateSaver {
 public:
  static constexpr int32_t kBusy = -2;  // another program holds the file: nothing written

  IssuedCertificateSaver(const QString &path, const QString &password);
  ~IssuedCertificateSaver();
  IssuedCertificateSaver(const IssuedCertificateSaver &) = delete;
  IssuedCertificateSaver &operator=(const IssuedCertificateSaver &) = delete;

  // Takes the file's lock, waiting a short while; false when another program holds it.
  bool lock();
  // Another password that may open the file being replaced (the old file of a renewal).
  void alsoTryPassword(const QString &password);
  // 0; kBusy; or the save's codes: 1 missing input or failed write, 52109 unreadable
  // certificate, 52111 no key fits. The lock stays held.
  int32_t save(const QString &b64Cert, const std::optional<QString> &b64PrivateKey);

  const QString &path() const { return path_; }
  // Where the replaced file of another certificate is kept, after a save.
  const std::optional<QString> &previousPath() const { return previous_; }

  // The gateway has activated the saved certificate: its key files and the note of the
  // unfinished issuance go. The lock stays until release() (or the saver's end).
  void activated();
  void release();

  // Where an earlier, unfinished save of this certificate's user was going.
  static std::optional<QString> rememberedPath(const QString &b64Cert);

 private:
  int32_t saveLocked(const QString &b64Cert, const std::optional<QString> &b64PrivateKey);
  int32_t write(PKCS12 *p12, const QString &newSerial);

  QString path_;
  QStringList passwords_;  // dropped once the file is written
  std::unique_ptr<CertificateFileLock> lock_;
  std::optional<CertificateInput> input_;
  std::optional<QString> previous_;
};
