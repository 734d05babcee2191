#pragma once

#include <openssl/x509.h>

#include <QString>
#include <QStringList>
#include <optional>

class SystemLog;

// The key files of the private working folder: one unencrypted PKCS#8 PEM key per request,
// named by the local time of its making ("yyyyMMddHHmmssSSS.p8").
class KeyFiles {
 public:
  static bool isKeyFileName(const QString &name);
  // Full paths of the key files, newest first (names are times); none when the folder cannot
  // be listed or holds no key file.
  static std::optional<QStringList> list();
  // Writes a new key file (owner-only) and never replaces an existing one: a key whose
  // certificate is still to come must not be lost.
  static bool store(const SystemLog &log, const QString &pem);
  // Removes the key files holding the certificate's private key, once the certificate is saved
  // and in use: a plain key must not outlive its unfinished request. The number removed.
  static int removeKeysOf(const X509 *cert);
};
