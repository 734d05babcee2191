#pragma once

#include <QString>

// Random texts and salted password hashes; no secret is ever kept in plain text.
class Secrets {
 public:
  // Letters and digits from the cryptographic generator.
  static QString randomText(int length, const char *alphabet = nullptr);
  static QString randomHex(int bytes);
  static quint32 randomBelow(quint32 bound);
  // "pbkdf2-sha256$iterations$salt$hash", salt and hash in hex.
  static QString hash(const QString &secret);
  static bool verify(const QString &secret, const QString &stored);
  // A ten-character identity number with a valid check digit (one letter, nine digits).
  static QString identityNumber();
  static bool validIdentityNumber(const QString &id);
};
