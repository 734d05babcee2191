#include "common/GatewaySettings.h"

#include <QMutex>

namespace {
struct Overrides {
  std::optional<QString> baseUrl;
  std::optional<QString> publicKeyFile;
  std::optional<QString> caFile;
};

QMutex &overridesMutex() {
  static QMutex mutex;
  return mutex;
}
Overrides &overrides() {
  static Overrides values;
  return values;
}

std::optional<QString> resolve(const std::optional<QString> &option, const char *env,
                               const char *builtIn) {
  if (option && !option->isEmpty()) return option;
  const QString fromEnv = qEnvironmentVariable(env);
  if (!fromEnv.isEmpty()) return fromEnv;
  const QString fallback = QString::fromUtf8(builtIn);
  if (!fallback.isEmpty()) return fallback;
  return std::nullopt;
}
}  // namespace

QString GatewaySettings::baseUrl() {
  QMutexLocker lock(&overridesMutex());
  return resolve(overrides().baseUrl, "VARO_GATEWAY_URL", VARO_DEFAULT_GATEWAY_URL)
      .value_or(QString());
}

std::optional<QString> GatewaySettings::publicKeyFile() {
  QMutexLocker lock(&overridesMutex());
  return resolve(overrides().publicKeyFile, "VARO_GATEWAY_KEY", VARO_DEFAULT_GATEWAY_KEY);
}

std::optional<QString> GatewaySettings::caFile() {
  QMutexLocker lock(&overridesMutex());
  return resolve(overrides().caFile, "VARO_CA_FILE", VARO_DEFAULT_CA_FILE);
}

void GatewaySettings::setBaseUrl(const QString &url) {
  QMutexLocker lock(&overridesMutex());
  overrides().baseUrl = url;
}

void GatewaySettings::setPublicKeyFile(const QString &path) {
  QMutexLocker lock(&overridesMutex());
  overrides().publicKeyFile = path;
}

void GatewaySettings::setCaFile(const QString &path) {
  QMutexLocker lock(&overridesMutex());
  overrides().caFile = path;
}

void GatewaySettings::reset() {
  QMutexLocker lock(&overridesMutex());
  overrides() = Overrides{};
}
