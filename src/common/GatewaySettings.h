#pragma once

#include <QString>
#include <optional>

// The three settings of the gateway connection. Each comes from a command-line option
// (set through the setters), else an environment variable, else the build-time default.
class GatewaySettings {
 public:
  static QString baseUrl();                       // VARO_GATEWAY_URL, ends in "KVETH/api/"
  static std::optional<QString> publicKeyFile();  // VARO_GATEWAY_KEY, PEM SubjectPublicKeyInfo
  static std::optional<QString> caFile();         // VARO_CA_FILE, extra PEM trust anchors

  static void setBaseUrl(const QString &url);
  static void setPublicKeyFile(const QString &path);
  static void setCaFile(const QString &path);
  // Forgets the values set through the setters (tests use this between cases).
  static void reset();
};
