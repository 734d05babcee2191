/*
 * Serves HTTPS from a background thread, turning each POST or GET into a Qt-typed request,
 * recording it and letting a replaceable handler produce the answer. One mutex guards the handler
 * and the recorded requests, which tests read while the server runs. Handshakes are counted
 * separately by an OpenSSL callback in an atomic. The constructor returns once the server is
 * running, and the destructor stops it and joins the thread before the shared state goes away.
 */
#include "support/TestHttpsServer.h"

#include <httplib.h>

#include <QUrl>
#include <atomic>
#include <set>
#include <thread>

#include "common/GatewaySettings.h"
#include "support/TestKeys.h"

struct TestHttpsServer::Impl {
  Impl()
      : server(TestKeys::get().serverCert.toLocal8Bit().constData(),
               TestKeys::get().serverKey.toLocal8Bit().constData()) {}
  httplib::SSLServer server;
  std::thread thread;
  mutable std::mutex mutex;
  Handler handler;
  std::vector<Request> requests;
  std::atomic<int> handshakes{0};
};

TestHttpsServer::TestHttpsServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  auto serve = [this](const httplib::Request &req, httplib::Response &res) {
    Request request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    request.contentType = QString::fromStdString(req.get_header_value("Content-Type"));
    request.body = QByteArray::fromStdString(req.body);
    request.form = parseForm(request.body);
    request.remotePort = req.remote_port;
    for (const auto &[name, value] : req.headers) {
      const QString lower = QString::fromStdString(name).toLower();
      // The server's own notes on the socket are not headers the client sent.
      if (lower.startsWith("remote_") || lower.startsWith("local_")) continue;
      // insert() replaces, so a header sent more than once keeps one value here.
      request.headers.insert(lower, QString::fromStdString(value));
    }
    // The handler is copied under the lock but called outside it, so that it may itself call
    // requests() or setHandler() without deadlocking, and a slow answer does not block a test that
    // reads the record.
    Handler handler;
    {
      std::lock_guard lock(impl_->mutex);
      impl_->requests.push_back(request);
      handler = impl_->handler;
    }
    // An empty handler answers with the defaults: status 200, no body, text/plain.
    const Response response = handler ? handler(request) : Response{};
    res.status = response.status;
    for (const auto &[name, value] : response.headers)
      res.set_header(name.toStdString(), value.toStdString());
    res.set_content(response.body.toStdString(), response.contentType.toStdString());
  };
  // The info callback is a plain C function and cannot capture, so it finds the Impl through the
  // context's application data.
  SSL_CTX_set_app_data(impl_->server.ssl_context(), impl_.get());
  SSL_CTX_set_info_callback(impl_->server.ssl_context(), [](const SSL *ssl, int where, int) {
    if (!(where & SSL_CB_HANDSHAKE_START)) return;
    auto *impl = static_cast<Impl *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    // TLS 1.3 session tickets after the handshake are not a new handshake.
    if (impl && !SSL_is_init_finished(ssl)) ++impl->handshakes;
  });
  impl_->server.Post(R"(.*)", serve);
  impl_->server.Get(R"(.*)", serve);
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  // The port is bound before the thread starts, so port_ is already known here. Waiting for the
  // running state means a test can connect at once, and that stop() in the destructor meets a
  // server that is listening.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpsServer::~TestHttpsServer() {
  impl_->server.stop();
  // Destroying a thread that is still joinable would terminate the program.
  if (impl_->thread.joinable()) impl_->thread.join();
}

QString TestHttpsServer::baseUrl() const {
  return QStringLiteral("https://127.0.0.1:%1/KVETH/api/").arg(port_);
}

void TestHttpsServer::applyGatewaySettings(GatewaySettings &settings) const {
  settings.setBaseUrl(baseUrl());
  settings.setPublicKeyFile(TestKeys::get().gatewayPublic);
  settings.setCaFile(TestKeys::get().caCert);
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

void TestHttpsServer::setHandler(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

int TestHttpsServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  // Each TCP connection has its own client port, so three requests over one kept connection count
  // as 1, while three connections with one request each count as 3.
  std::set<int> ports;
  for (const Request &r : impl_->requests) ports.insert(r.remotePort);
  return int(ports.size());
}

int TestHttpsServer::handshakes() const {
  return impl_->handshakes.load();
}

void TestHttpsServer::closeAfterEachRequest() {
  impl_->server.set_keep_alive_max_count(1);
}

void TestHttpsServer::limitToTls11() {
  SSL_CTX *ctx = impl_->server.ssl_context();
  // OpenSSL 3 accepts TLS 1.0 and 1.1 at security level 0 only, so lowering the protocol versions
  // alone would make the handshakes fail.
  SSL_CTX_set_security_level(ctx, 0);
  SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION);
}

TestHttpsServer::Handler TestHttpsServer::documents(const QByteArray &body,
                                                    const QByteArray &contentType) {
  return [body, contentType](const Request &r) {
    if (r.path == "/doc") return Response{200, body, contentType};
    Response page{r.path == "/missing" ? 404 : 500, "<html>error</html>", "text/html"};
    if (r.path.startsWith("/to")) {
      page.status = 302;
      page.headers.append({"Location", r.path.mid(3).toUtf8()});
    }
    return page;
  };
}

QMap<QString, QString> TestHttpsServer::parseForm(const QByteArray &body) {
  QMap<QString, QString> form;
  if (body.isEmpty()) return form;
  // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value. For example
  // "a=1%262&b" gives a = "1&2" and b = "". Names are not decoded, "+" stays a plus, and the last
  // of several equal names wins.
  for (const QByteArray &pair : body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    const QByteArray name = eq < 0 ? pair : pair.left(eq);
    const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    form.insert(QString::fromUtf8(name), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
  }
  return form;
}
