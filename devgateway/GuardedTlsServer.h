#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "ClientGate.h"
#include "ConnectionThreads.h"
#include "WaitingRoom.h"

// The HTTPS server of the development gateway, hardened against clients that connect and then
// say nothing or very little. A connection holds a worker thread only while it has something to
// do (a handshake step, a request); while it waits for its client it sits in the waiting room.
// Half-open handshakes and established connections have their own bounds per client address
// (the oldest waiting one gives way to a new one) and their own time-outs. A connection is kept
// for as long as its idle time-out allows, whatever the number of requests.
class GuardedTlsServer : public httplib::Server {
 public:
  struct Limits {
    size_t connectionsPerAddress = 64;          // established
    size_t handshakesPerAddress = 64;           // half-open: as many as may be established
    size_t handshakes = 512;                    // half-open, all addresses
    size_t threads = 512;                       // busy connections
    std::chrono::milliseconds idle{5000};       // established → each request's first byte
    std::chrono::milliseconds handshake{5000};  // accepted → TLS established
    std::chrono::milliseconds request{30000};   // a whole request and its reply
  };

  GuardedTlsServer(const std::string &certFile, const std::string &keyFile, const Limits &limits);
  ~GuardedTlsServer() override;

  bool is_valid() const override { return ctx_ != nullptr; }
  // After binding: a queue of pending connections deep enough that a burst of them is not
  // met with dropped handshakes (the library listens with 5).
  void widenBacklog();

 private:
  struct Connection;
  using ConnectionPtr = std::shared_ptr<Connection>;
  using Step = void (GuardedTlsServer::*)(const ConnectionPtr &);

  // Called on the accepting thread for each new socket; hands it to the waiting room at once.
  bool process_and_close_socket(int socket) override;
  void waitFor(const ConnectionPtr &connection, WaitingRoom::Clock::time_point deadline, Step next);
  void handshake(const ConnectionPtr &connection);
  void serveRequests(const ConnectionPtr &connection);
  void awaitRequest(const ConnectionPtr &connection);
  // Before the body is read: a body that cannot be accepted is refused at once.
  httplib::Server::HandlerResponse refuseUnreadableBody(const httplib::Request &req,
                                                        httplib::Response &res) const;
  void stopServing();

  SSL_CTX *ctx_ = nullptr;
  Limits limits_;
  ClientGate established_;
  ClientGate halfOpen_;
  ClientGate allHalfOpen_;
  std::atomic<unsigned long long> accepted_{0};
  ConnectionThreads workers_;
  WaitingRoom room_{workers_};
};
