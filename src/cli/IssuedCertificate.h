#pragma once

#include <QString>
#include <optional>

#include "cli/CliOutput.h"
#include "dialogs/core/UnfinishedIssuance.h"
#include "gateway/VAROLib.h"

// Storing a certificate the gateway issued, as the save dialog does, and reporting it.
class IssuedCertificate {
 public:
  struct Issued {
    QString b64Cert;
    QString privateKey;  // "" when the key is searched among the key files
    std::optional<CertInfo> record;
  };

  // What would make the save fail, checked before the gateway issues anything: the save
  // dialog's rules for the path and the new password under the gateway's policy, and a path
  // where a file can be written.
  static std::optional<QString> saveProblem(VAROLib &lib, const QString &path,
                                            const QString &password);
  // Saves the issued certificate, then reports it active (to `folder`); nothing is activated
  // when the save fails. Prints the saved file, or what is left to finish; the exit status.
  static int finish(VAROLib &lib, CliOutput &out, UnfinishedIssuance::Flow flow,
                    const Issued &issued, const QString &path, const QString &password,
                    const std::optional<QString> &folder);
  // path=, certId= and the saved file's information.
  static void print(CliOutput &out, const QString &path, int32_t certId, const QString &password);
};
