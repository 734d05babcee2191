#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "common/FailureCause.h"

// One kept libcurl handle: consecutive requests reuse one TCP/TLS connection, cookies live in
// memory for the life of the session, the trust store is built once. HTTPS only, TLS 1.2 at
// least, server certificate always verified. One request at a time; any thread may use it.
class HttpSession {
 public:
  enum class Kind {
    Gateway,   // the HTTP status is not looked at; redirects are not followed
    Document,  // a whole document: https-only redirects followed, only a final 2xx is data
  };
  struct Request {
    QByteArray url;
    QByteArray body;
    bool post = false;
    bool formHeader = true;
    Kind kind = Kind::Gateway;
    qint64 maxBytes = 0;      // a longer body is refused while it arrives
    long timeoutSeconds = 0;  // 0: none, only a stalled transfer is abandoned
  };

  // Registers OpenSSL's exit clean-up (libcurl is opened by the first session). An object
  // holding sessions calls it before it is complete, so that at exit it goes before the
  // libraries' own clean-up.
  static void initLibraries();

  // caFile: extra PEM trust anchors added to the system's store.
  explicit HttpSession(const std::optional<QString> &caFile);
  ~HttpSession();
  HttpSession(const HttpSession &) = delete;
  HttpSession &operator=(const HttpSession &) = delete;

  // The body, or none when nothing usable came back (its cause in *why).
  std::optional<QByteArray> send(const Request &request, Failure *why);
  // True while this thread runs a request on it.
  bool runningOnThisThread() const { return owner_.load() == std::this_thread::get_id(); }
  // TCP connections opened so far.
  int64_t connectionsOpened() const { return connections_.load(); }

 private:
  struct Handles;
  // A new libcurl handle (CURL *) with every option the request needs, or nullptr.
  void *newHandle(const Request &request, void *sink) const;
  std::optional<QByteArray> run(const Request &request, Failure *why);

  std::unique_ptr<Handles> handles_;
  std::optional<QString> caFile_;
  Failure storeProblem_;  // the extra anchors cannot be used
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  std::atomic<int64_t> connections_{0};
};
