#pragma once

#include <httplib.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <chrono>

// A TLS connection on a non-blocking socket for the HTTP server, where every wait ends at a
// deadline: a client that stops half-way through a handshake or a request cannot hold its
// connection longer than that.
class TlsStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  TlsStream(int socket, SSL *ssl) : socket_(socket), ssl_(ssl) {}

  void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  // The handshake, within the deadline.
  bool accept();
  // Whether the next request starts before the deadline (data buffered or arriving).
  bool waitForData() const;

  bool is_readable() const override { return waitForData(); }
  bool is_writable() const override { return waitFor(POLLOUT); }
  ssize_t read(char *ptr, size_t size) override;
  ssize_t write(const char *ptr, size_t size) override;
  void get_remote_ip_and_port(std::string &ip, int &port) const override;
  void get_local_ip_and_port(std::string &ip, int &port) const override;
  int socket() const override { return socket_; }

 private:
  bool waitFor(short events) const;
  // After an SSL call that returned `result`: wait for what it needs, or give up.
  bool retry(int result) const;

  int socket_;
  SSL *ssl_;
  Clock::time_point deadline_ = Clock::now();
};
