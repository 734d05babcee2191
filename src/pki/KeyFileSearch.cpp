/*
 * Sorts key files for one certificate by comparing RSA moduli, and hands out a file's text only
 * when it is a candidate.
 */
#include "pki/KeyFileSearch.h"

#include <QUtf8StringView>

#include "common/BoundedFile.h"
#include "pki/RsaModulus.h"

KeyFileSearch::KeyFileSearch(const X509 *cert) : modulus_(RsaModulus::ofCertificate(cert)) {}

KeyFileSearch::Verdict KeyFileSearch::check(const QString &path, QByteArray *pem) const {
  auto bytes = BoundedFile::read(path, BoundedFile::Kind::KeyFile);
  if (!bytes || bytes->isEmpty() || !QUtf8StringView(*bytes).isValidUtf8()) {
    return Verdict::Unreadable;
  }
  if (modulus_) {
    // Only two readable and different moduli reject a file. If either is missing it remains a
    // candidate, so the caller still has to check the key itself.
    const auto keyModulus = RsaModulus::ofPrivateKeyPem(*bytes);
    if (keyModulus && *keyModulus != *modulus_) return Verdict::Mismatch;
  }
  *pem = std::move(*bytes);
  return Verdict::Candidate;
}
