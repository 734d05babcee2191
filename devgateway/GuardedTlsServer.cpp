#include "GuardedTlsServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ConnectionThreads.h"
#include "TlsStream.h"

namespace {
using SslPtr = std::unique_ptr<SSL, decltype(&SSL_free)>;

std::string peerAddress(int socket) {
  std::string ip;
  int port = 0;
  TlsStream(socket, nullptr).get_remote_ip_and_port(ip, port);
  return ip;
}
}  // namespace

GuardedTlsServer::GuardedTlsServer(const std::string &certFile, const std::string &keyFile,
                                   const Limits &limits)
    : limits_(limits), gate_(limits.connectionsPerAddress) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
  if (ctx && SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
      SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) == 1 &&
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
      SSL_CTX_check_private_key(ctx) == 1) {
    ctx_ = ctx;
  } else {
    SSL_CTX_free(ctx);
  }
  const size_t threads = limits.threads;
  new_task_queue = [threads] { return new ConnectionThreads(threads); };
}

GuardedTlsServer::~GuardedTlsServer() {
  SSL_CTX_free(ctx_);
}

void GuardedTlsServer::widenBacklog() {
  ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedTlsServer::process_and_close_socket(int socket) {
  serve(socket);
  ::close(socket);
  return true;
}

void GuardedTlsServer::serve(int socket) {
  const auto ticket = gate_.admit(peerAddress(socket), socket);
  if (!ticket) return;
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  const SslPtr ssl(SSL_new(ctx_), SSL_free);
  if (!ssl || SSL_set_fd(ssl.get(), socket) != 1) return;
  TlsStream stream(socket, ssl.get());
  stream.setDeadline(TlsStream::Clock::now() + limits_.idle);
  if (!stream.waitForData()) return;
  ticket->active();
  stream.setDeadline(TlsStream::Clock::now() + limits_.handshake);
  if (!stream.accept()) return;
  for (size_t count = keep_alive_max_count_; count > 0 && is_running(); --count) {
    stream.setDeadline(TlsStream::Clock::now() + limits_.idle);
    ticket->idle();
    if (!stream.waitForData()) break;
    ticket->active();
    stream.setDeadline(TlsStream::Clock::now() + limits_.request);
    bool closed = false;
    if (!process_request(stream, count == 1, closed, [](httplib::Request &) {}) || closed) break;
  }
  SSL_shutdown(ssl.get());
}
