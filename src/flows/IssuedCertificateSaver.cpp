/*
 * Writes an issued certificate and its key to a PKCS#12 file and tracks the issuance until the
 * gateway has activated it. save() takes the lock, notes the target path, then lets Pkcs12Saver
 * build the PKCS#12 and call back into write(), which keeps the old file and replaces it.
 * activated() comes after a successful save and uses the input_ that save() left; the lock
 * outlives both calls until release().
 */
#include "flows/IssuedCertificateSaver.h"

#include <QFile>

#include "common/BlockingWork.h"
#include "common/FileStore.h"
#include "common/ResultCodes.h"
#include "flows/PreviousCertificateFile.h"
#include "flows/UnfinishedIssuance.h"
#include "pki/CertInfoBuilder.h"
#include "pki/KeyFiles.h"
#include "pki/Pkcs12Saver.h"
#include "pki/Pkcs12Writer.h"

namespace {
// The certificate's friendlyName serves as the user's name. Without one the result is empty, which
// UnfinishedIssuance ignores.
QString commonNameOf(const std::optional<CertificateInput> &input) {
  return input && input->friendlyName() ? QString::fromUtf8(*input->friendlyName()) : QString();
}
}  // namespace

IssuedCertificateSaver::IssuedCertificateSaver(const QString &path, const QString &password)
    : path_(path), passwords_{password} {}

IssuedCertificateSaver::~IssuedCertificateSaver() = default;

// Repeated calls keep the lock already held. A failed attempt leaves lock_ null, so a later call
// tries afresh.
bool IssuedCertificateSaver::lock() {
  if (!lock_) {
    auto lock = std::make_unique<CertificateFileLock>(path_);
    if (lock->locked()) lock_ = std::move(lock);
  }
  return lock_ != nullptr;
}

void IssuedCertificateSaver::alsoTryPassword(const QString &password) {
  if (!passwords_.contains(password)) passwords_.append(password);
}

int32_t IssuedCertificateSaver::save(const QString &b64Cert,
                                     const std::optional<QString> &b64PrivateKey) {
  return BlockingWork::call([&] { return saveLocked(b64Cert, b64PrivateKey); });
}

int32_t IssuedCertificateSaver::saveLocked(const QString &b64Cert,
                                           const std::optional<QString> &b64PrivateKey) {
  if (!path_.isEmpty() && !lock()) return kBusy;
  input_ = CertificateInput::read(b64Cert);
  const QString newSerial =
      input_ ? CertInfoBuilder::build(input_->cert()).value(QStringLiteral("serial")) : QString();
  // Noted before the write, so a failed save still leaves the path for the next run.
  if (input_) UnfinishedIssuance::rememberPath(commonNameOf(input_), path_);
  Pkcs12Saver saver(b64Cert, path_, passwords_.value(0));
  // The first password protects the new file; the full list serves write() for opening the old
  // one.
  saver.setWriter([this, &newSerial](PKCS12 *p12) { return write(p12, newSerial); });
  const bool keyGiven = b64PrivateKey && !b64PrivateKey->isEmpty();
  const int32_t code = keyGiven ? saver.saveWithKey(*b64PrivateKey) : saver.saveWithKeySearch();
  // Dropped whatever the code is, so the passwords last for one save.
  passwords_.clear();
  return code;
}

// The new file is complete in memory before the old one is kept and then replaced; a copy kept
// for a write that failed goes again, so a failed save changes nothing.
int32_t IssuedCertificateSaver::write(PKCS12 *p12, const QString &newSerial) {
  const std::optional<QByteArray> der = Pkcs12Writer::der(p12);
  if (!der) return rc::kNoAnswer;
  const auto kept = PreviousCertificateFile::keep(path_, newSerial, passwords_);
  if (!kept.ok) return rc::kNoAnswer;
  if (!FileStore::save(path_, der, FileStore::Access::OwnerOnly)) {
    if (kept.created) QFile::remove(*kept.path);
    return rc::kNoAnswer;
  }
  previous_ = kept.path;
  return rc::kOk;
}

void IssuedCertificateSaver::activated() {
  BlockingWork::run([this] {
    // The key files stay until this point because an interrupted issuance may still need
    // saveWithKeySearch().
    if (input_) KeyFiles::removeKeysOf(input_->cert());
    UnfinishedIssuance::forget(commonNameOf(input_));
  });
}

void IssuedCertificateSaver::release() {
  lock_.reset();
}

std::optional<QString> IssuedCertificateSaver::rememberedPath(const QString &b64Cert) {
  return UnfinishedIssuance::rememberedPath(commonNameOf(CertificateInput::read(b64Cert)));
}
