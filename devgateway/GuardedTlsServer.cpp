#include "GuardedTlsServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "TlsStream.h"

namespace {
using SslPtr = std::unique_ptr<SSL, decltype(&SSL_free)>;
using Clock = WaitingRoom::Clock;
constexpr auto kDrain = std::chrono::seconds(2);  // the rest of a refused request, at most

// The connection whose request this worker thread is serving, for the refusal before the body.
thread_local bool *refusedOnThisThread = nullptr;

std::string peerAddress(int socket) {
  std::string ip;
  int port = 0;
  TlsStream(socket, nullptr).get_remote_ip_and_port(ip, port);
  return ip;
}

// Runs each accepted socket's first step on the accepting thread (it only parks the socket),
// and ends serving once the listening loop has ended.
class AcceptedSockets : public httplib::TaskQueue {
 public:
  explicit AcceptedSockets(std::function<void()> onShutdown) : onShutdown_(std::move(onShutdown)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { onShutdown_(); }

 private:
  std::function<void()> onShutdown_;
};
}  // namespace

struct GuardedTlsServer::Connection {
  Connection(int socket, std::string address, SSL_CTX *ctx)
      : socket(socket),
        address(std::move(address)),
        ssl(SSL_new(ctx), SSL_free),
        stream(socket, ssl.get()) {}
  ~Connection() {
    if (ssl && SSL_is_init_finished(ssl.get())) SSL_shutdown(ssl.get());
    ssl.reset();
    // Out of the gates before the descriptor can be reused: an eviction shuts down by number.
    halfOpen.reset();
    allHalfOpen.reset();
    ticket.reset();
    ::close(socket);
  }
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  // After a refusal whose request body was not read: take what is still coming for a short
  // while, so that the client can read the refusal, then close.
  void drain() {
    stream.setDeadline(Clock::now() + kDrain);
    char buffer[16384];
    while (stream.read(buffer, sizeof buffer) > 0) {
    }
  }

  const int socket;
  const std::string address;
  SslPtr ssl;
  TlsStream stream;
  Clock::time_point handshakeDeadline;
  std::unique_ptr<ClientGate::Ticket> halfOpen, allHalfOpen, ticket;
  bool refused = false;  // the last reply refused a body it did not read
};

GuardedTlsServer::GuardedTlsServer(const std::string &certFile, const std::string &keyFile,
                                   const Limits &limits)
    : limits_(limits),
      established_(limits.connectionsPerAddress),
      halfOpen_(limits.handshakesPerAddress),
      allHalfOpen_(limits.handshakes),
      workers_(limits.threads) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
  if (ctx && SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
      SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) == 1 &&
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
      SSL_CTX_check_private_key(ctx) == 1) {
    ctx_ = ctx;
  } else {
    SSL_CTX_free(ctx);
  }
  new_task_queue = [this] { return new AcceptedSockets([this] { stopServing(); }); };
  // Only the idle time-out ends a kept connection; the count is what the header announces.
  keep_alive_max_count_ = std::numeric_limits<int>::max();
  keep_alive_timeout_sec_ = std::max<time_t>(1, time_t(limits.idle.count() / 1000));
  set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
    return refuseUnreadableBody(req, res);
  });
}

GuardedTlsServer::~GuardedTlsServer() {
  stopServing();
  SSL_CTX_free(ctx_);
}

void GuardedTlsServer::stopServing() {
  room_.close();
  workers_.shutdown();
}

void GuardedTlsServer::widenBacklog() {
  ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedTlsServer::process_and_close_socket(int socket) {
  const std::string address = peerAddress(socket);
  std::fprintf(stderr, "varo-devgateway: connection %llu from %s\n", ++accepted_, address.c_str());
  auto connection = std::make_shared<Connection>(socket, address, ctx_);
  if (!connection->ssl || SSL_set_fd(connection->ssl.get(), socket) != 1) return true;
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  // Every half-open handshake may give way to a newer one: the oldest goes first.
  connection->halfOpen = halfOpen_.admit(address, socket);
  connection->allHalfOpen = allHalfOpen_.admit(std::string(), socket);
  connection->handshakeDeadline = Clock::now() + limits_.handshake;
  waitFor(connection, connection->handshakeDeadline, &GuardedTlsServer::handshake);
  return true;
}

void GuardedTlsServer::waitFor(const ConnectionPtr &connection, Clock::time_point deadline,
                               Step next) {
  const int socket = connection->socket;
  room_.park(socket, deadline, [this, connection, next] { (this->*next)(connection); });
}

void GuardedTlsServer::handshake(const ConnectionPtr &connection) {
  SSL *ssl = connection->ssl.get();
  const int result = SSL_accept(ssl);
  if (result == 1) {
    connection->halfOpen.reset();
    connection->allHalfOpen.reset();
    connection->ticket = established_.admit(connection->address, connection->socket);
    if (connection->ticket) awaitRequest(connection);
    return;
  }
  switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
      waitFor(connection, connection->handshakeDeadline, &GuardedTlsServer::handshake);
      return;
    case SSL_ERROR_WANT_WRITE:  // a full send buffer: rare, wait here within the deadline
      connection->stream.setDeadline(connection->handshakeDeadline);
      if (connection->stream.accept()) handshake(connection);
      return;
    default:
      return;
  }
}

void GuardedTlsServer::awaitRequest(const ConnectionPtr &connection) {
  if (!is_running()) return;
  connection->ticket->idle();
  if (SSL_has_pending(connection->ssl.get())) {  // already read: the socket will not tell
    serveRequests(connection);
    return;
  }
  waitFor(connection, Clock::now() + limits_.idle, &GuardedTlsServer::serveRequests);
}

void GuardedTlsServer::serveRequests(const ConnectionPtr &connection) {
  if (!is_running()) return;
  connection->ticket->active();
  connection->stream.setDeadline(Clock::now() + limits_.request);
  bool closed = false;
  // The request knows its connection, so that its response can leave in one segment.
  SSL *ssl = connection->ssl.get();
  const auto knowConnection = [ssl](httplib::Request &req) { req.ssl = ssl; };
  refusedOnThisThread = &connection->refused;
  const bool served = process_request(connection->stream, false, closed, knowConnection);
  refusedOnThisThread = nullptr;
  if (served && connection->refused) connection->drain();  // whether kept or not
  if (!served || closed || connection->refused) return;
  awaitRequest(connection);
}

httplib::Server::HandlerResponse GuardedTlsServer::refuseUnreadableBody(
    const httplib::Request &req, httplib::Response &res) const {
  const bool hasLength = req.has_header("Content-Length");
  const bool chunked =
      req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
  const bool takesBody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
                         req.method == "DELETE" || req.method == "PRI";
  int status = 0;
  if (chunked || (takesBody && !hasLength)) {
    status = 411;  // a body of unknown length could be endless
  } else if (hasLength) {
    const std::string text = req.get_header_value("Content-Length");
    char *end = nullptr;
    errno = 0;
    const unsigned long long length = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || text[0] == '-' || errno == ERANGE) {
      status = 400;
    } else if (length > payload_max_length_) {
      status = 413;
    }
  }
  if (status == 0) return HandlerResponse::Unhandled;
  res.status = status;
  if (refusedOnThisThread) *refusedOnThisThread = true;
  return HandlerResponse::Handled;
}
