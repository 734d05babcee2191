#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "pki/CertificateFileLock.h"
#include "pki/CertificateInput.h"

class CoreServices;

// Saves a certificate the gateway issued, for every caller (window, command line, tests, the
// export of the gateway client): holds the file's lock, builds the PKCS#12 (given key, or the
// key found among the key files), keeps a file of another certificate that it replaces, and
// writes atomically and owner-only. The lock is held until release() (or the saver's end):
// past the activation, so that the file and the gateway's active certificate agree.
class IssuedCertificateSaver {
 public:
  static constexpr int32_t kBusy = -2;  // another program holds the file: nothing written

  IssuedCertificateSaver(CoreServices &services, const QString &path, const QString &password);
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
  // The export's codes instead: 52111 also for an unreadable certificate or no fitting key.
  int32_t exportFile(const QString &b64Cert, const std::optional<QString> &b64PrivateKey);

  const QString &path() const { return path_; }
  // Where the replaced file of another certificate is kept, after a save.
  const std::optional<QString> &previousPath() const { return previous_; }
  // The saved certificate's information (as the file would give it), after a save.
  QMap<QString, QString> certInfo() const;

  // The gateway has activated the saved certificate: the key files of its key go.
  void activated();
  void release();

 private:
  enum class Mode { Save, Export };
  int32_t saveLocked(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                     Mode mode);
  int32_t write(PKCS12 *p12);

  CoreServices &services_;
  QString path_;
  QStringList passwords_;  // dropped once the file is written
  std::unique_ptr<CertificateFileLock> lock_;
  std::optional<CertificateInput> input_;
  std::optional<QString> previous_;
};
