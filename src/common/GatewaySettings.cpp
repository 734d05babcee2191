/*
 * Works out three connection settings afresh on each read, so a changed option shows at the next
 * call. Getters and setters lock one mutex per call, so two getters in a row are not one snapshot.
 */
#include "common/GatewaySettings.h"

namespace {
// An empty string counts as unset at each step: option "" with environment "/a" gives "/a", and
// three empty sources give none.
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

QString GatewaySettings::baseUrl() const {
  QMutexLocker lock(&mutex_);
  return resolve(baseUrl_, "VARO_GATEWAY_URL", VARO_DEFAULT_GATEWAY_URL).value_or(QString());
}

std::optional<QString> GatewaySettings::publicKeyFile() const {
  QMutexLocker lock(&mutex_);
  return resolve(publicKeyFile_, "VARO_GATEWAY_KEY", VARO_DEFAULT_GATEWAY_KEY);
}

std::optional<QString> GatewaySettings::caFile() const {
  QMutexLocker lock(&mutex_);
  return resolve(caFile_, "VARO_CA_FILE", VARO_DEFAULT_CA_FILE);
}

void GatewaySettings::setBaseUrl(const QString &url) {
  QMutexLocker lock(&mutex_);
  baseUrl_ = url;
}

void GatewaySettings::setPublicKeyFile(const QString &path) {
  QMutexLocker lock(&mutex_);
  publicKeyFile_ = path;
}

void GatewaySettings::setCaFile(const QString &path) {
  QMutexLocker lock(&mutex_);
  caFile_ = path;
}

// Clears all three under one lock; the getters then fall back to the environment or the default.
void GatewaySettings::reset() {
  QMutexLocker lock(&mutex_);
  baseUrl_.reset();
  publicKeyFile_.reset();
  caFile_.reset();
}
