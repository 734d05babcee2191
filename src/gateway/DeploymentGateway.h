#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "pki/RSAUtility.h"

class TransportState;

// What the browser deployment needs of the gateway client: configuration, the signed-in
// user's identity number, the gateway's description of a certificate and the transport that
// fetches its page templates.
class DeploymentGateway {
 public:
  virtual ~DeploymentGateway() = default;
  virtual TransportState &transport() = 0;
  virtual std::optional<QString> getSysCfg(const QString &key) = 0;
  virtual std::optional<QString> getUserIdno() const = 0;
  virtual int32_t qrySvrCertInfo(const QString &cn, std::optional<CertInfo> *certInfo,
                                 std::optional<QString> *errMsg) = 0;
};
