#pragma once

#include <QString>
#include <optional>

#include "pki/RSAUtility.h"

class CoreServices;

// The load dialog's checks: the file opens with the password and is the expected certificate.
// Each expectation that is none or "" is skipped.
struct PfxExpectation {
  std::optional<QString> certHash;
  std::optional<QString> cn;
  std::optional<QString> hexSerial;
  std::optional<QString> issuer;
};

struct PfxCheckResult {
  std::optional<QString> message;  // the first failing check's message, none when all pass
  std::optional<CertInfo> certInfo;
};

PfxCheckResult checkPfxAgainst(CoreServices &services, const QString &pfxFilePath,
                               const QString &password, const PfxExpectation &expected);
