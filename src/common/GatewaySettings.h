#pragma once

#include <QMutex>
#include <QString>
#include <optional>

// The three settings of the gateway connection. Each comes from a command-line option
// (set through the setters), else an environment variable, else the build-time default.
// The client context owns one; the transport reads it before every request.
class GatewaySettings {
 public:
  QString baseUrl() const;                       // VARO_GATEWAY_URL, ends in "KVETH/api/"
  std::optional<QString> publicKeyFile() const;  // VARO_GATEWAY_KEY, PEM SubjectPublicKeyInfo
  std::optional<QString> caFile() const;         // VARO_CA_FILE, extra PEM trust anchors

  void setBaseUrl(const QString &url);
  void setPublicKeyFile(const QString &path);
  void setCaFile(const QString &path);
  // Forgets the values set through the setters.
  void reset();

 private:
  mutable QMutex mutex_;
  std::optional<QString> baseUrl_;
  std::optional<QString> publicKeyFile_;
  std::optional<QString> caFile_;
};
