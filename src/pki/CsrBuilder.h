#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class SystemLog;

// A new RSA key pair (exponent 65537) and a PKCS#10 request for one commonName, signed with
// SHA-256. The private key also goes to a new key file for when the certificate arrives.
class CsrBuilder {
 public:
  static int32_t create(const SystemLog &log, const QString &cn, int32_t keyLength,
                        std::optional<QString> *csr, std::optional<QString> *privateKey);

  // ASCII only, 1 to 64 characters (the upper bound of a commonName).
  static bool acceptableName(const QString &cn);
};
