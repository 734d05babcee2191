#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "common/BrowserInfo.h"

// Installs a certificate file into browsers and removes it again; the gateway client forwards
// its deployment operations to the one its program wires in.
class CertificateDeployer {
 public:
  virtual ~CertificateDeployer() = default;
  virtual BrowserInfoList getDefaultSelectedBrowserInfo() = 0;
  virtual int32_t deployCert(const QString &pfxFilePath, const QString &pfxFilePwd,
                             const std::optional<BrowserInfoList> &browserInfo) = 0;
  virtual int32_t removeDeploiedCert(const QString &cn) = 0;
};
