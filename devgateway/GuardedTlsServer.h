#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <string>

#include "ClientGate.h"

// The HTTPS server of the development gateway, hardened against clients that connect and
// then say nothing or very little: each connection has its own thread (up to a bound), one
// client address holds a bounded number of connections (its oldest idle one gives way), and
// a connection must start talking, finish its handshake and each request within time-outs.
class GuardedTlsServer : public httplib::Server {
 public:
  struct Limits {
    size_t connectionsPerAddress = 64;
    size_t threads = 512;
    std::chrono::milliseconds idle{5000};        // connect → first byte, and between requests
    std::chrono::milliseconds handshake{10000};  // first byte → TLS established
    std::chrono::milliseconds request{30000};    // a whole request and its reply
  };

  GuardedTlsServer(const std::string &certFile, const std::string &keyFile, const Limits &limits);
  ~GuardedTlsServer() override;

  bool is_valid() const override { return ctx_ != nullptr; }
  // After binding: a queue of pending connections deep enough that a burst of them is not
  // met with dropped handshakes (the library listens with 5).
  void widenBacklog();

 private:
  bool process_and_close_socket(int socket) override;
  void serve(int socket);

  SSL_CTX *ctx_ = nullptr;
  Limits limits_;
  ClientGate gate_;
};
