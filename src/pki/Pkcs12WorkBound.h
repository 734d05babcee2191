#pragma once

#include <openssl/pkcs12.h>

#include <QByteArray>

// A PKCS#12 file chooses how much work opening it takes: the iteration counts of its MAC and
// of each password-based encryption. Files that ask for more than any real tool writes are
// refused from their parameters, before any of that work is done.
class Pkcs12WorkBound {
 public:
  // Far above what tools write (2048 to 600,000), far below what would stall the client.
  static constexpr long long kMaxIterations = 1000000;

  // The MAC, the encrypted parts and the keys that lie in plain parts; no password needed.
  static bool outerWithinBound(const PKCS12 *p12);
  // The keys inside the encrypted parts, decrypted with the (already verified) password.
  static bool innerWithinBound(const PKCS12 *p12, const QByteArray &password);
};
