#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "common/CoreServices.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"

class DevGatewayProcess;
class GatewaySettings;

// One decoded gateway reply: the leaf children of Root and of Root/certInfo.
struct GatewayReply {
  int transport = -1;
  std::optional<QString> xml;
  QMap<QString, QString> root;
  QMap<QString, QString> certInfo;
  QString code() const { return root.value("rtnCode", "<none>"); }
};

// A signed-in (or not yet) client that speaks through the client's own transport.
class GatewayTestClient {
 public:
  explicit GatewayTestClient(const GatewaySettings &settings)
      : transport_(settings, services_), lib_(transport_) {}
  GatewayReply pub(const QString &op, const ParamMap &params) const;
  GatewayReply aes(const QString &op, const ParamMap &params) const;
  // Posts doLogin and keeps the session as the client would.
  GatewayReply signIn(const QString &id, const QString &pwd);
  VAROLib &lib() { return lib_; }
  QString cn() const { return lib_.getCn().value_or(QString()); }
  QString id() const { return lib_.getUserIdno().value_or(QString()); }

 private:
  CoreServices services_;
  TransportState transport_;
  VAROLib lib_;
};

// A user added through the administrative command.
struct TestUser {
  QString id, password, pin, birthday;
  QString cn() const { return id + "-00"; }
};
QString validIdentityNumber(int seed);
std::optional<TestUser> addUser(const DevGatewayProcess &gateway);

// A request made with the openssl command line, armour removed as the client sends it.
struct TestRequest {
  QString csr;
  QString keyFile;
};
TestRequest makeRequest(const QString &folder, const QString &cn);
// The end-entity certificate of a reply's `cert` (DER or PKCS#7 bundle), as PEM.
QByteArray leafPem(const QString &folder, const QString &b64Cert);
// base64 of an attached PKCS#7 signature (SHA-1, no attributes) over the bytes.
QString signWith(const QString &folder, const QByteArray &content, const QString &certPem,
                 const QString &keyFile);
