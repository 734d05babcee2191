#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A small HTTPS server on 127.0.0.1 and a free port, with the test CA's server certificate.
// Every request is recorded; the handler decides the answer.
class TestHttpsServer {
 public:
  struct Request {
    QString method;
    QString path;
    QString contentType;
    QByteArray body;
    QMap<QString, QString> form;  // body's fields, values percent-decoded
  };
  struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
  };
  using Handler = std::function<Response(const Request &)>;

  explicit TestHttpsServer(Handler handler);
  ~TestHttpsServer();

  int port() const { return port_; }
  // base URL ending in "KVETH/api/"
  QString baseUrl() const;
  std::vector<Request> requests() const;
  void setHandler(Handler handler);

  static QMap<QString, QString> parseForm(const QByteArray &body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};
