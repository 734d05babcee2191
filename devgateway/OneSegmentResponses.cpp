#include "OneSegmentResponses.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
void setCork(const httplib::Request &req, int on) {
  const int fd = req.ssl ? SSL_get_fd(req.ssl) : -1;
  if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}
}  // namespace

void OneSegmentResponses::install(httplib::Server &server) {
  server.set_tcp_nodelay(true);
  // Runs just before the status line is written, for every response.
  server.set_post_routing_handler(
      [](const httplib::Request &req, httplib::Response &) { setCork(req, 1); });
  // Runs once the body is written: the queued response goes out at once.
  server.set_logger(
      [](const httplib::Request &req, const httplib::Response &) { setCork(req, 0); });
}
