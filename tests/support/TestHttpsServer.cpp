#include "support/TestHttpsServer.h"

#include <httplib.h>

#include <QUrl>
#include <thread>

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
    Handler handler;
    {
      std::lock_guard lock(impl_->mutex);
      impl_->requests.push_back(request);
      handler = impl_->handler;
    }
    const Response response = handler ? handler(request) : Response{};
    res.status = response.status;
    res.set_content(response.body.toStdString(), response.contentType.toStdString());
  };
  impl_->server.Post(R"(.*)", serve);
  impl_->server.Get(R"(.*)", serve);
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpsServer::~TestHttpsServer() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

QString TestHttpsServer::baseUrl() const {
  return QStringLiteral("https://127.0.0.1:%1/KVETH/api/").arg(port_);
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

void TestHttpsServer::setHandler(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

QMap<QString, QString> TestHttpsServer::parseForm(const QByteArray &body) {
  QMap<QString, QString> form;
  if (body.isEmpty()) return form;
  for (const QByteArray &pair : body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    const QByteArray name = eq < 0 ? pair : pair.left(eq);
    const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    form.insert(QString::fromUtf8(name), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
  }
  return form;
}
