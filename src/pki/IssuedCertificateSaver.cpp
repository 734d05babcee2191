/*
 * Runs one save or export of an issued certificate under the lock of its target file. save() and
 * exportFile() both go through the work service to saveLocked(), which takes the lock, parses the
 * certificate and hands write() to a Pkcs12Saver as its writer. write() keeps the old file where
 * needed and then replaces it. input_ and previous_ carry the outcome on to certInfo(),
 * activated() and previousPath(), so those are of use only after a save.
 */
#include "pki/IssuedCertificateSaver.h"

#include <QFile>

#include "common/BlockingWork.h"
#include "common/CoreServices.h"
#include "common/FailureCauseText.h"
#include "common/FileStore.h"
#include "common/ResultCodes.h"
#include "pki/CertInfoBuilder.h"
#include "pki/KeyFiles.h"
#include "pki/Pkcs12Saver.h"
#include "pki/Pkcs12Writer.h"
#include "pki/PreviousCertificateFile.h"

IssuedCertificateSaver::IssuedCertificateSaver(CoreServices &services, const QString &path,
                                               const QString &password)
    : services_(services), path_(path), passwords_{password} {}

IssuedCertificateSaver::~IssuedCertificateSaver() = default;

bool IssuedCertificateSaver::lock() {
  if (!lock_) {
    auto lock = std::make_unique<CertificateFileLock>(path_);
    // A lock that was not obtained is dropped again, so the next call makes a fresh attempt. Once
    // held, further calls return true at once.
    if (lock->locked()) lock_ = std::move(lock);
  }
  return lock_ != nullptr;
}

void IssuedCertificateSaver::alsoTryPassword(const QString &password) {
  if (!passwords_.contains(password)) passwords_.append(password);
}

int32_t IssuedCertificateSaver::save(const QString &b64Cert,
                                     const std::optional<QString> &b64PrivateKey) {
  return services_.work().call([&] { return saveLocked(b64Cert, b64PrivateKey, Mode::Save); });
}

int32_t IssuedCertificateSaver::exportFile(const QString &b64Cert,
                                           const std::optional<QString> &b64PrivateKey) {
  return services_.work().call([&] { return saveLocked(b64Cert, b64PrivateKey, Mode::Export); });
}

int32_t IssuedCertificateSaver::saveLocked(const QString &b64Cert,
                                           const std::optional<QString> &b64PrivateKey, Mode mode) {
  // Without a path there is no file to lock; write() then refuses with kNoAnswer.
  if (!path_.isEmpty() && !lock()) return kBusy;
  input_ = CertificateInput::read(b64Cert);
  Pkcs12Saver saver(services_.log(), b64Cert, path_, passwords_.value(0));
  saver.setWriter([this](PKCS12 *p12) { return write(p12); });
  // An empty key text counts as no key when saving, which leads to the search among the key files.
  // An export passes the argument on as it came.
  const bool keyGiven = b64PrivateKey && !b64PrivateKey->isEmpty();
  int32_t code;
  if (mode == Mode::Export) {
    code = saver.exportWith(b64PrivateKey);
  } else {
    code = keyGiven ? saver.saveWithKey(*b64PrivateKey) : saver.saveWithKeySearch();
  }
  passwords_.clear();
  return code;
}

// The new file is complete in memory before the old one is kept and then replaced; a copy kept
// for a write that failed goes again, so a failed save changes nothing.
int32_t IssuedCertificateSaver::write(PKCS12 *p12) {
  // input_ is empty when the certificate text could not be read.
  if (path_.isEmpty() || !input_) return rc::kNoAnswer;
  const std::optional<QByteArray> der = Pkcs12Writer::der(p12);
  if (!der) return rc::kNoAnswer;
  // A full disk or a size limit is told as such, whichever of the two writes it stopped.
  Failure why;
  const auto kept =
      PreviousCertificateFile::keep(services_.log(), path_, input_->cert(), passwords_, &why);
  if (!kept.ok) return FailureCauseText::codeOfWriteFailure(why.cause);
  if (!FileStore::save(services_.log(), path_, der, FileStore::Access::OwnerOnly, &why)) {
    // Only a copy made by this call is taken away again; a kept file that was there before stays.
    if (kept.created) QFile::remove(*kept.path);
    return FailureCauseText::codeOfWriteFailure(why.cause);
  }
  // Set only once the new file is in place, so after a failed write it does not point to a copy
  // that was removed.
  previous_ = kept.path;
  return rc::kOk;
}

QMap<QString, QString> IssuedCertificateSaver::certInfo() const {
  return input_ ? CertInfoBuilder::build(input_->cert()) : QMap<QString, QString>();
}

void IssuedCertificateSaver::activated() {
  if (!input_) return;
  services_.work().run([this] { KeyFiles::removeKeysOf(input_->cert()); });
}

void IssuedCertificateSaver::release() {
  lock_.reset();
}
