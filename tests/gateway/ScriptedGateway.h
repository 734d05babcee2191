#pragma once

// A gateway that answers from a script: operation name → reply XML, encrypted in the
// operation's mode. For replies a correct gateway never sends.
#include <QStringEncoder>
#include <QStringList>

#include "PeerCipher.h"
#include "common/GatewaySettings.h"
#include "support/TestHttpsServer.h"
#include "support/TestKeys.h"

class ScriptedGateway {
 public:
  static inline const QString kAesKey = "K7mQ2xV9pL4sT8wZ-session";

  ScriptedGateway() : server_([this](const TestHttpsServer::Request &r) { return answer(r); }) {
    server_.applyGatewaySettings(settings_);
  }
  // Client settings that point at this gateway; a client's transport made from them must end
  // before the gateway does.
  GatewaySettings &settings() { return settings_; }

  void script(const QString &operation, const QString &xml) {
    std::lock_guard lock(mutex_);
    replies_[operation] = xml;
  }
  // Operation names in the order they arrived.
  QStringList operations() const {
    QStringList out;
    for (const auto &r : server_.requests()) out << r.path.section(u'/', -1);
    return out;
  }
  std::vector<TestHttpsServer::Request> requests() const { return server_.requests(); }
  const TestHttpsServer &server() const { return server_; }
  // The next reply sets this cookie ("name=value").
  void setCookieOnce(const QByteArray &cookie) {
    std::lock_guard lock(mutex_);
    cookie_ = cookie;
  }
  QString plain(const TestHttpsServer::Request &r, const QString &name) const {
    const QString value = r.form.value(name);
    const auto bytes = publicKeyMode(r.path.section(u'/', -1))
                           ? peer_->decryptValue(value)
                           : PeerCipher::decryptAesValue(kAesKey.toUtf8(), value);
    return QString::fromUtf8(bytes.value_or(QByteArray()));
  }

 private:
  static bool publicKeyMode(const QString &op) {
    return QStringList{"checkVersion", "doLogin", "getSysCfg", "doQORIdVerify"}.contains(op);
  }
  TestHttpsServer::Response answer(const TestHttpsServer::Request &request) {
    const QString op = request.path.section(u'/', -1);
    QString xml;
    TestHttpsServer::Response response;
    {
      std::lock_guard lock(mutex_);
      xml = replies_.value(op, "<Root><rtnCode>99</rtnCode><rtnMsg>未設定</rtnMsg></Root>");
      if (!cookie_.isEmpty()) response.headers.append({"Set-Cookie", cookie_ + "; Path=/; Secure"});
      cookie_.clear();
    }
    const QByteArray big5 = QStringEncoder("Big5")(xml);
    response.body = (publicKeyMode(op) ? peer_->encryptReply(big5).value_or("")
                                       : PeerCipher::encryptAesReply(kAesKey.toUtf8(), big5))
                        .toLatin1();
    return response;
  }

  std::mutex mutex_;
  QMap<QString, QString> replies_;
  QByteArray cookie_;
  std::optional<PeerCipher> peer_ = PeerCipher::fromPemFile(TestKeys::get().gatewayPrivate);
  GatewaySettings settings_;
  TestHttpsServer server_;
};
