/*
 * Runs OpenSSL calls on a non-blocking socket and turns their "not yet" results into polls that
 * share one deadline. The handshake, read and write loops each try the SSL call, pass a failure to
 * retry() and try again once the socket is ready. The deadline starts as the construction time, so
 * setDeadline() must come before a call that may wait.
 */
#include "TlsStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace {
void addressOf(const sockaddr_storage &address, std::string &ip, int &port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}
}  // namespace

bool TlsStream::waitFor(short events) const {
  for (;;) {
    // Computed anew on each pass, so a signal that interrupts poll() does not lengthen the wait.
    // Less than a full millisecond truncates to 0 and counts as expired.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{socket_, events, 0};
    const int ready = ::poll(&fd, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && (fd.revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

bool TlsStream::waitForData() const {
  // Bytes OpenSSL has already decrypted no longer show up in poll(), so they are looked for first.
  return SSL_pending(ssl_) > 0 || waitFor(POLLIN);
}

bool TlsStream::retry(int result) const {
  // A TLS read may need to write and the reverse, so OpenSSL's answer picks the direction, not the
  // caller.
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ:
      return waitFor(POLLIN);
    case SSL_ERROR_WANT_WRITE:
      return waitFor(POLLOUT);
    default:
      return false;
  }
}

bool TlsStream::accept() {
  for (;;) {
    const int result = SSL_accept(ssl_);
    if (result == 1) return true;
    if (!retry(result)) return false;
  }
}

ssize_t TlsStream::read(char *ptr, size_t size) {
  for (;;) {
    const int result = SSL_read(ssl_, ptr, int(std::min<size_t>(size, INT32_MAX)));
    if (result > 0) return result;
    if (!retry(result)) return -1;
  }
}

ssize_t TlsStream::write(const char *ptr, size_t size) {
  for (;;) {
    // After a wait the call repeats with the same pointer and length, as OpenSSL requires for an
    // unfinished write.
    const int result = SSL_write(ssl_, ptr, int(std::min<size_t>(size, INT32_MAX)));
    if (result > 0) return result;
    if (!retry(result)) return -1;
  }
}

void TlsStream::get_remote_ip_and_port(std::string &ip, int &port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(socket_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    addressOf(address, ip, port);
}

void TlsStream::get_local_ip_and_port(std::string &ip, int &port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    addressOf(address, ip, port);
}
