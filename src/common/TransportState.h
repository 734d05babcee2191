#pragma once

#include <openssl/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/FailureCause.h"
#include "common/HttpSession.h"

class CoreServices;
class GatewaySettings;

// What the transport keeps for the life of the client: the HTTP session (connection, cookies,
// trust store) and the parsed gateway public key, both built from the settings it is given.
// Each is rebuilt only when its setting changes. The client context owns one; tests make their
// own. Any thread may use it.
class TransportState {
 public:
  TransportState(const GatewaySettings &settings, CoreServices &services);
  ~TransportState();
  TransportState(const TransportState &) = delete;
  TransportState &operator=(const TransportState &) = delete;

  const GatewaySettings &settings() const { return settings_; }
  CoreServices &services() const { return services_; }

  // Runs one request on the kept session.
  std::optional<QByteArray> send(const HttpSession::Request &request);
  // A new reference to the gateway's public key (the caller frees it), or null.
  EVP_PKEY *gatewayPublicKey();
  // True the first time it is asked after the key was found missing: one log line per client.
  bool firstReportOfMissingKey() { return !missingKeyReported_.exchange(true); }
  // TCP connections opened by the current session.
  int64_t connectionsOpened();
  // Drops the session and the key: the next request connects afresh.
  void reset();

  // Why the last request, or the reading of its reply, failed on the calling thread, like
  // errno: noted where the cause is known (the session, the key, the ciphers) and taken by the
  // gateway client on the same thread right after the exchange. Threads never see each
  // other's causes.
  void noteFailure(const Failure &failure);
  // The noted cause, cleared.
  Failure takeFailure();

 private:
  struct KeyOrigin {
    QString path;
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const KeyOrigin &) const = default;
  };
  std::shared_ptr<HttpSession> session();

  const GatewaySettings &settings_;
  CoreServices &services_;
  std::mutex mutex_;
  std::shared_ptr<HttpSession> session_;
  std::optional<QString> sessionCaFile_;
  std::shared_ptr<EVP_PKEY> key_;
  std::optional<KeyOrigin> keyOrigin_;
  std::atomic<bool> missingKeyReported_{false};
  std::mutex failuresMutex_;
  std::map<std::thread::id, Failure> failures_;
};
