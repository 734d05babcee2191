#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

#include "CertificateAuthority.h"

struct ServeOptions {
  QString host = QStringLiteral("127.0.0.1");
  int port = 8443;  // 0 picks a free port
  QString dataDir;
  QStringList acceptedVersions{QStringLiteral("1.0")};
  CertificateAuthority::ReplyFormat certFormat = CertificateAuthority::ReplyFormat::Pkcs7;
  int sessionIdleSeconds = 900;
  int certDays = 365;
  int renewDays = 30;
  // Connection time-outs: client silent after the handshake or between requests, handshake
  // unfinished, request and reply unfinished.
  std::chrono::milliseconds connectionIdle{5000};
  std::chrono::milliseconds handshakeTimeout{5000};
  std::chrono::milliseconds requestTimeout{30000};
};

// Serves the gateway over HTTPS until SIGINT or SIGTERM; the exit status.
class GatewayServer {
 public:
  static int serve(const ServeOptions &options);
};
