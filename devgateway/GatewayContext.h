#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "CertificateAuthority.h"
#include "PeerCipher.h"
#include "SessionTable.h"

// What every request handler shares: settings, keys, the issuing CA and the sessions.
struct GatewayContext {
  QString dbPath;
  QString sysConfigPath;
  QString origin;  // https://host:port of this gateway
  QStringList acceptedVersions;
  CertificateAuthority::ReplyFormat certFormat = CertificateAuthority::ReplyFormat::Pkcs7;
  qint64 certDays = 365;
  qint64 renewDays = 30;
  std::unique_ptr<PeerCipher> cipher;
  std::unique_ptr<CertificateAuthority> ca;
  std::unique_ptr<SessionTable> sessions;
};
