#include "gateway/VAROLib.h"

#include "common/GatewaySettings.h"
#include "gateway/ErrorMessages.h"

namespace {
template <typename T>
T readLocked(QMutex &mutex, const T &field) {
  QMutexLocker lock(&mutex);
  return field;
}
template <typename T>
void writeLocked(QMutex &mutex, T &field, const T &value) {
  QMutexLocker lock(&mutex);
  field = value;
}
constexpr int kAesKeyBytes = 16;
}  // namespace

std::optional<QString> VAROLib::getSessionId() const { return readLocked(mutex_, httpSessionId_); }
void VAROLib::setSessionId(const std::optional<QString> &v) { writeLocked(mutex_, httpSessionId_, v); }
std::optional<QString> VAROLib::getAesKey() const { return readLocked(mutex_, httpAesKey_); }
void VAROLib::setAesKey(const std::optional<QString> &v) { writeLocked(mutex_, httpAesKey_, v); }
std::optional<QString> VAROLib::getCn() const { return readLocked(mutex_, currentUserCn_); }
void VAROLib::setCn(const std::optional<QString> &v) { writeLocked(mutex_, currentUserCn_, v); }
std::optional<QString> VAROLib::getUserIdno() const { return readLocked(mutex_, currentUserIdno_); }
void VAROLib::setUserIdno(const std::optional<QString> &v) { writeLocked(mutex_, currentUserIdno_, v); }
std::optional<QString> VAROLib::getCurrentPfxFilePath() const {
  return readLocked(mutex_, currentPfxFilePath_);
}
void VAROLib::setCurrentPfxFilePath(const std::optional<QString> &v) {
  writeLocked(mutex_, currentPfxFilePath_, v);
}
std::optional<QString> VAROLib::getCurrentPfxFilePwd() const {
  return readLocked(mutex_, currentPfxFilePwd_);
}
void VAROLib::setCurrentPfxFilePwd(const std::optional<QString> &v) {
  writeLocked(mutex_, currentPfxFilePwd_, v);
}
std::optional<SvrCfg> VAROLib::getSvrCfg() const { return readLocked(mutex_, svrCfg_); }
void VAROLib::setSvrCfg(const std::optional<SvrCfg> &v) { writeLocked(mutex_, svrCfg_, v); }

QString VAROLib::getTargetUrl(const QString &operation) const {
  const QString base = GatewaySettings::baseUrl();
  const auto sessionId = getSessionId();
  if (sessionId && !sessionId->isEmpty()) {
    return base + QStringLiteral("SID:") + *sessionId + u'/' + operation;
  }
  return base + operation;
}

int32_t VAROLib::httpPubKeyEncPost(const QString &operation,
                                   const std::optional<ParamMap> &postParams,
                                   std::optional<QString> *dataOut) const {
  return RSAUtility().httpPubKeyEncPost(getTargetUrl(operation), postParams, dataOut);
}

int32_t VAROLib::httpAesEncPost(const QString &operation, const std::optional<ParamMap> &postParams,
                                std::optional<QString> *dataOut) const {
  const auto key = getAesKey();
  // A key text under 16 bytes cannot supply an AES-128 key: treated as no session key.
  if (!key || key->toUtf8().size() < kAesKeyBytes) return 1;
  return RSAUtility().httpAesEncPost(getTargetUrl(operation), key->toUtf8(), postParams, dataOut);
}

QString VAROLib::getErrMsg(int32_t code) const { return ErrorMessages::lookup(code); }
