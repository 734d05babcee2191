#pragma once

namespace httplib {
class Server;
}

// Each response leaves in one TCP segment: the socket is corked while the response's header
// and body writes queue up and uncorked once both are written, and TCP_NODELAY is on. A client
// that keeps its connection then never waits for the Nagle / delayed-ACK stall.
class OneSegmentResponses {
 public:
  static void install(httplib::Server &server);
};
