#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GatewaySettings;

// A small HTTPS server on 127.0.0.1 and a free port, with the test CA's server certificate.
// Every request is recorded; the handler decides the answer.
class TestHttpsServer {
 public:
  struct Request {
    QString method;
    QString path;
    QString contentType;
    QByteArray body;
    QMap<QString, QString> form;     // body's fields, values percent-decoded
    QMap<QString, QString> headers;  // every request header, names in lower case
    int remotePort = 0;              // tells the client's TCP connections apart
  };
  struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
    QList<std::pair<QByteArray, QByteArray>> headers = {};  // e.g. Set-Cookie, Location
  };
  using Handler = std::function<Response(const Request &)>;

  explicit TestHttpsServer(Handler handler);
  ~TestHttpsServer();

  int port() const { return port_; }
  // base URL ending in "KVETH/api/"
  QString baseUrl() const;
  // Points the client's settings at this server: base URL, the test gateway key, the test CA.
  // A client's kept connection holds a server worker: let the client's transport end first.
  void applyGatewaySettings(GatewaySettings &settings) const;
  std::vector<Request> requests() const;
  void setHandler(Handler handler);
  // TCP connections that carried a request, and TLS handshakes begun (failed ones too).
  int connections() const;
  int handshakes() const;
  // Closes each connection after one request, as a server dropping idle clients would.
  void closeAfterEachRequest();
  // Speaks TLS 1.0 and 1.1 only, at security level 0, whatever the process allows.
  void limitToTls11();

  static QMap<QString, QString> parseForm(const QByteArray &body);
  // A document host: "/doc" gives the body; "/to" + URL redirects there (302); "/missing"
  // is a 404 page and anything else a 500 page.
  static Handler documents(const QByteArray &body, const QByteArray &contentType);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};
