/*
 * Joins a certificate with a private key into a PKCS#12 and hands it to the writer. The key comes
 * from the caller or from trying the key files one after another. The public methods share build()
 * and write(), and differ in which result code they give for the same failure.
 */
#include "pki/Pkcs12Saver.h"

#include "common/ResultCodes.h"
#include "pki/CertificateInput.h"
#include "pki/KeyFileSearch.h"
#include "pki/KeyFiles.h"
#include "pki/Pkcs12Builder.h"
#include "pki/Pkcs12Writer.h"

Pkcs12Saver::Pkcs12Saver(const SystemLog &log, const QString &b64Cert, const QString &path,
                         const QString &password)
    : log_(log), b64Cert_(b64Cert), path_(path), password_(password) {}

ossl::Pkcs12Ptr Pkcs12Saver::build(const CertificateInput &input, const QByteArray &keyPem) const {
  const ossl::PKeyPtr key = Pkcs12Builder::readPrivateKey(keyPem);
  if (!key) return nullptr;
  return Pkcs12Builder::build(log_, password_, input.friendlyName(), key.get(), input.cert(),
                              input.chain());
}

int32_t Pkcs12Saver::buildAndWrite(const CertificateInput &input, const QByteArray &keyPem) const {
  const ossl::Pkcs12Ptr p12 = build(input, keyPem);
  // An unreadable key, a key of another certificate and a failed build all come back as null and
  // share this code.
  if (!p12) return rc::kPfxKeyMismatch;
  return write(p12.get());
}

int32_t Pkcs12Saver::write(PKCS12 *p12) const {
  return writer_ ? writer_(p12) : Pkcs12Writer::write(log_, p12, path_);
}

int32_t Pkcs12Saver::saveWithKey(const QString &keyPem) const {
  if (b64Cert_.isEmpty() || keyPem.isEmpty() || path_.isEmpty()) return rc::kNoAnswer;
  const auto input = CertificateInput::read(b64Cert_);
  if (!input) return rc::kPfxCertUnreadable;
  return buildAndWrite(*input, keyPem.toUtf8());
}

int32_t Pkcs12Saver::saveWithKeySearch() const {
  const auto files = KeyFiles::list();
  if (!files) return rc::kNoAnswer;
  // Missing input does not end the call here: the files are still walked, and the input's failure
  // becomes the result of an attempt.
  const bool inputsGiven = !b64Cert_.isEmpty() && !path_.isEmpty();
  const auto input = inputsGiven ? CertificateInput::read(b64Cert_) : std::nullopt;
  const KeyFileSearch search(input ? input->cert() : nullptr);
  int32_t last = rc::kNoAnswer;
  for (const QString &file : *files) {
    QByteArray pem;
    const KeyFileSearch::Verdict verdict = search.check(file, &pem);
    // An unreadable key file is no attempt, so the result of the one before it stands.
    if (verdict == KeyFileSearch::Verdict::Unreadable) continue;
    if (!inputsGiven) {
      last = rc::kNoAnswer;
    } else if (!input) {
      last = rc::kPfxCertUnreadable;
    } else if (verdict == KeyFileSearch::Verdict::Mismatch) {
      last = rc::kPfxKeyMismatch;
    } else {
      // A candidate can still end in kPfxKeyMismatch when no PKCS#12 comes out of it, and the
      // search then goes on. With success or a write error the loop stops: after a mismatch in the
      // first file and a full disk in the second, the disk's code is returned and a third file is
      // not tried.
      last = buildAndWrite(*input, pem);
    }
    // The key fitted but the file could not be written: other keys cannot help.
    if (last != rc::kPfxKeyMismatch && verdict == KeyFileSearch::Verdict::Candidate && input) break;
  }
  return last;
}

ossl::Pkcs12Ptr Pkcs12Saver::buildWithSearchedKey(const CertificateInput &input,
                                                  bool *anyKeyFile) const {
  const auto files = KeyFiles::list();
  *anyKeyFile = files.has_value();
  if (!files) return nullptr;
  const KeyFileSearch search(input.cert());
  for (const QString &file : *files) {
    QByteArray pem;
    if (search.check(file, &pem) != KeyFileSearch::Verdict::Candidate) continue;
    // A candidate that cannot be built does not end the search; the next file is tried.
    if (ossl::Pkcs12Ptr p12 = build(input, pem)) return p12;
  }
  return nullptr;
}

int32_t Pkcs12Saver::exportWith(const std::optional<QString> &keyPem) const {
  if (b64Cert_.isEmpty()) return rc::kNoAnswer;
  const auto input = CertificateInput::read(b64Cert_);
  if (!input) return rc::kPfxKeyMismatch;
  ossl::Pkcs12Ptr p12;
  // An empty key text counts as none given and starts the search.
  if (keyPem && !keyPem->isEmpty()) {
    p12 = build(*input, keyPem->toUtf8());
  } else {
    bool anyKeyFile = false;
    p12 = buildWithSearchedKey(*input, &anyKeyFile);
    // Tells a missing list of key files from a list in which no key fits, which gives
    // kPfxKeyMismatch below.
    if (!anyKeyFile) return rc::kNoAnswer;
  }
  if (!p12) return rc::kPfxKeyMismatch;
  // An empty path_ is not refused earlier here, as it is in saveWithKey(); the default writer
  // answers it with kNoAnswer.
  return write(p12.get());
}
