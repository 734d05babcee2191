#pragma once

#include <QString>
#include <optional>

#include "cli/CliOutput.h"
#include "gateway/VAROLib.h"
#include "pki/IssuedCertificateSaver.h"

class SystemLog;

// Storing a certificate the gateway issued, as the save dialog does, and reporting it.
class IssuedCertificate {
 public:
  // What would make the save fail, checked before the gateway issues anything: the save
  // dialog's rules for the path and the new password under the gateway's policy, and a path
  // where a file can be written.
  static std::optional<QString> saveProblem(VAROLib &lib, const QString &path,
                                            const QString &password);
  // path=, certId=, previous= (where a replaced file of another certificate is kept) and the
  // saved certificate's information; the certificate is recorded.
  static void print(const SystemLog &log, CliOutput &out, const QString &path, int32_t certId,
                    const IssuedCertificateSaver &saved);
};
