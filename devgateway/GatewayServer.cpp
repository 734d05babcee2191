/*
 * Runs the HTTPS front of the gateway from start to stop. serve() prepares the data folder, loads
 * the keys into a GatewayContext, registers the routes, binds the port, prints what a client needs
 * to connect and then listens until a signal arrives. POST requests are handed to GatewayService,
 * which does the work and encrypts the reply; GET requests return files from the www folder.
 * Settings go to stdout and messages to stderr, so the two can be read apart.
 */
#include "GatewayServer.h"

#include <httplib.h>
#include <pthread.h>
#include <sys/resource.h>

#include <QFile>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "DataFolder.h"
#include "GatewayContext.h"
#include "GatewayService.h"
#include "GuardedTlsServer.h"
#include "LogText.h"
#include "OneSegmentResponses.h"
#include "common/FileStore.h"
#include "common/SystemLog.h"

namespace {
constexpr size_t kMaxBodyBytes = 64 * 1024;  // the largest real request is a few kilobytes

void printLine(const QString &line) {
  std::fputs((line + u'\n').toUtf8().constData(), stdout);
}

void logRequest(const httplib::Request &req, int status, const QString &rtnCode) {
  // The operation only: never a parameter value or a session identifier.
  const std::string::size_type slash = req.path.rfind('/');
  // Keeps what follows the last slash: "/KVETH/api/SID:abc/applyCert" is logged as "applyCert".
  const std::string op = slash == std::string::npos ? req.path : req.path.substr(slash + 1);
  const std::string code = rtnCode.isEmpty() ? "" : ("rtnCode " + rtnCode).toStdString();
  // httplib holds a negative status until one is set and then answers 200, so that is what gets
  // logged.
  std::fprintf(stderr, "varo-devgateway: %s %s -> %d %s\n", printable(req.method).c_str(),
               printable(op).c_str(), status < 0 ? 200 : status, printable(code).c_str());
}

// The file is read on each request, so an edited page is served without a restart. The pattern is
// a regular expression, which is why callers escape the dot. The content type is kept as a bare
// pointer and must outlive the server; string literals do.
void serveFile(httplib::Server &server, const char *pattern, const QString &file,
               const char *contentType) {
  server.Get(pattern, [file, contentType](const httplib::Request &req, httplib::Response &res) {
    const auto bytes = FileStore::read(file);
    if (!bytes) {
      res.status = 404;
    } else {
      res.set_content(bytes->toStdString(), contentType);
    }
    logRequest(req, res.status, {});
  });
}

// The handlers keep a reference to the service, so it has to live for as long as the server
// handles requests.
void routeApi(httplib::Server &server, GatewayService &service) {
  const auto handle = [&service](const httplib::Request &req, httplib::Response &res,
                                 const std::optional<QString> &sid, const std::string &op) {
    const GatewayService::HttpReply reply =
        service.handle(QString::fromStdString(op), sid,
                       QString::fromStdString(req.get_header_value("Content-Type")),
                       QByteArray::fromStdString(req.body));
    res.status = reply.status;
    res.set_content(reply.body.toStdString(), "text/plain");
    logRequest(req, res.status, reply.rtnCode);
  };
  // A path such as /KVETH/api/SID:42/qryCert gives session "42" and operation "qryCert". The
  // second pattern allows no further slash, so it cannot match such a path.
  server.Post(R"(/KVETH/api/SID:([^/]+)/([^/]+))",
              [handle](const httplib::Request &req, httplib::Response &res) {
                handle(req, res, QString::fromStdString(req.matches[1]), req.matches[2]);
              });
  server.Post(R"(/KVETH/api/([^/]+))",
              [handle](const httplib::Request &req, httplib::Response &res) {
                handle(req, res, std::nullopt, req.matches[1]);
              });
}

// SIGINT and SIGTERM are blocked everywhere and taken by one thread, which stops the server.
class SignalStop {
 public:
  // Threads inherit the signal mask of the thread that starts them, so this object must be created
  // before the server starts its own. Otherwise a signal could reach one of those and end the
  // process at once.
  SignalStop() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  void start(httplib::Server &server) {
    thread_ = std::thread([this, &server] {
      int signal = 0;
      sigwait(&set_, &signal);
      fired_ = true;
      // A signal that comes before the server runs must still stop it.
      while (!server.is_running() && !serverDone_)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      server.stop();
    });
  }
  // Called once the server has ended, while it still exists.
  void finish() {
    serverDone_ = true;
    // Makes a second call harmless, as the destructor calls finish() again, and covers the early
    // exits of serve() where start() was never reached.
    if (!thread_.joinable()) return;
    // SIGTERM is blocked here, so it does not kill the process but stays pending until sigwait()
    // takes it.
    if (!fired_) kill(getpid(), SIGTERM);  // wakes the thread when the server ended by itself
    thread_.join();
  }
  ~SignalStop() { finish(); }

 private:
  sigset_t set_{};
  std::thread thread_;
  std::atomic<bool> fired_{false};
  std::atomic<bool> serverDone_{false};
};

// Every waiting connection holds a descriptor: take all the process may have.
void raiseDescriptorLimit() {
  rlimit limit{};
  // Lifts the soft limit to the hard one, which needs no privileges. If it fails, the gateway goes
  // on with the limit it had.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

GuardedTlsServer::Limits limitsOf(const ServeOptions &options) {
  GuardedTlsServer::Limits limits;
  limits.idle = options.connectionIdle;
  limits.handshake = options.handshakeTimeout;
  limits.request = options.requestTimeout;
  return limits;
}

// Needs a prepared folder, since the keys are read from there. The context is filled only once
// both keys and CA have loaded; origin is left empty because the port is not known yet.
bool buildContext(const DataFolder &folder, const ServeOptions &options, GatewayContext *context) {
  auto cipher = PeerCipher::fromPemFile(folder.messageKey());
  auto ca = CertificateAuthority::load(folder.keys());
  if (!cipher || !ca) return false;
  context->dbPath = folder.database();
  context->sysConfigPath = folder.sysConfig();
  context->acceptedVersions = options.acceptedVersions;
  context->certFormat = options.certFormat;
  context->certDays = options.certDays;
  context->renewDays = options.renewDays;
  context->cipher = std::make_unique<PeerCipher>(std::move(*cipher));
  context->ca = std::make_unique<CertificateAuthority>(std::move(*ca));
  context->sessions =
      std::make_unique<SessionTable>(std::chrono::seconds(options.sessionIdleSeconds));
  return true;
}
}  // namespace

int GatewayServer::serve(const ServeOptions &options) {
  const SystemLog log;
  const DataFolder folder(log, options.dataDir);
  QString error;
  if (!folder.prepare(&error)) {
    std::fprintf(stderr, "varo-devgateway: %s\n", error.toUtf8().constData());
    return 1;
  }
  GatewayContext context;
  if (!buildContext(folder, options, &context)) {
    std::fprintf(stderr, "varo-devgateway: cannot read the keys in %s\n",
                 folder.keys().toUtf8().constData());
    return 1;
  }
  SignalStop signalStop;
  raiseDescriptorLimit();
  GuardedTlsServer server(folder.tlsCert().toStdString(), folder.tlsKey().toStdString(),
                          limitsOf(options));
  if (!server.is_valid()) {
    std::fprintf(stderr, "varo-devgateway: cannot load the TLS certificate\n");
    return 1;
  }
  server.set_payload_max_length(kMaxBodyBytes);
  OneSegmentResponses::install(server);
  GatewayService service(context);
  routeApi(server, service);
  serveFile(server, R"(/KVETH/pages/depCert\.html)", folder.www() + "/depCert.html",
            "text/html; charset=utf-8");
  serveFile(server, R"(/KVETH/pages/readme\.html)", folder.www() + "/readme.html",
            "text/html; charset=utf-8");
  serveFile(server, R"(/KVETH/download/varo-update\.pkg)", folder.www() + "/varo-update.pkg",
            "application/octet-stream");

  const std::string host = options.host.toStdString();
  // Port 0 lets the system choose and yields the chosen port. A fixed port yields itself when
  // bound, for example 8443, or else -1, so one check below covers both cases.
  const int port = options.port == 0
                       ? server.bind_to_any_port(host)
                       : (server.bind_to_port(host, options.port) ? options.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "varo-devgateway: cannot listen on %s:%d\n", host.c_str(), options.port);
    return 1;
  }
  server.widenBacklog();
  // Only now is the real port known if 0 was asked for, and no request is handled before listening
  // starts below.
  context.origin = QStringLiteral("https://%1:%2").arg(options.host).arg(port);
  if (const auto demo = FileStore::readText(folder.demoFile()))
    std::fputs(demo->toUtf8().constData(), stdout);
  printLine("VARO_GATEWAY_URL=" + context.origin + "/KVETH/api/");
  printLine("VARO_GATEWAY_KEY=" + folder.messagePublicKey());
  printLine("VARO_CA_FILE=" + folder.tlsCa());
  // Stdout is buffered in blocks when it goes to a pipe, so without the flush a program waiting
  // for these lines would not see them while the server runs.
  std::fflush(stdout);
  signalStop.start(server);
  // Blocks until the server is stopped. finish() has to follow while server still exists, because
  // the signal thread holds a reference to it.
  const bool clean = server.listen_after_bind();
  signalStop.finish();
  std::fprintf(stderr, "varo-devgateway: stopped\n");
  return clean ? 0 : 1;
}
