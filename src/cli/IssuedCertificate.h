#pragma once

#include <QString>
#include <optional>

#include "cli/CliOutput.h"
#include "gateway/VAROLib.h"

// Storing a certificate the gateway issued, as the save dialog does, and reporting it.
class IssuedCertificate {
 public:
  // The save dialog's rules for the path and the new password under the gateway's policy.
  static std::optional<QString> passwordProblem(VAROLib &lib, const QString &path,
                                                const QString &password);
  // Writes the file (given key, or the key found among the key files); prints on failure.
  static bool save(const QString &b64Cert, const QString &privateKey, const QString &path,
                   const QString &password);
  // path=, certId= and the saved file's information.
  static void print(CliOutput &out, const QString &path, int32_t certId, const QString &password);
};
