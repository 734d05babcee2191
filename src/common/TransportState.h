#pragma once

#include <openssl/evp.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "common/HttpSession.h"

// What the transport keeps for the life of the client: the HTTP session (connection, cookies,
// trust store) and the parsed gateway public key. Each is rebuilt only when its setting
// changes. One instance serves the process until a client context owns it; it lives until
// the process ends.
class TransportState {
 public:
  static TransportState &process();

  // Runs one request on the kept session.
  std::optional<QByteArray> send(const HttpSession::Request &request);
  // A new reference to the gateway's public key (the caller frees it), or null.
  EVP_PKEY *gatewayPublicKey();
  // TCP connections opened by the current session.
  int64_t connectionsOpened();
  // Drops the session and the key: the next request connects afresh.
  void reset();

 private:
  TransportState();
  struct KeyOrigin {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const KeyOrigin &) const = default;
  };
  std::shared_ptr<HttpSession> session();

  std::mutex mutex_;
  std::shared_ptr<HttpSession> session_;
  std::optional<QString> sessionCaFile_;
  std::shared_ptr<EVP_PKEY> key_;
  std::optional<KeyOrigin> keyOrigin_;
};
