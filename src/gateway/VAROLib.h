#pragma once

#include "common/HttpExchange.h"
#include "pki/RSAUtility.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <optional>

using SvrCfg = QMap<QString, QString>;

// The gateway client: holds the session and the configuration and performs every gateway
// operation over the encrypted transport. One instance per process.
class VAROLib {
public:
  static constexpr const char *kClientVersion = "1.0";

  // --- Session fields ---------------------------------------------------------------
  std::optional<QString> getSessionId() const;
  void setSessionId(const std::optional<QString> &value);
  std::optional<QString> getAesKey() const;
  void setAesKey(const std::optional<QString> &value);
  std::optional<QString> getCn() const;
  void setCn(const std::optional<QString> &value);
  std::optional<QString> getUserIdno() const;
  void setUserIdno(const std::optional<QString> &value);
  std::optional<QString> getCurrentPfxFilePath() const;
  void setCurrentPfxFilePath(const std::optional<QString> &value);
  std::optional<QString> getCurrentPfxFilePwd() const;
  void setCurrentPfxFilePwd(const std::optional<QString> &value);
  std::optional<SvrCfg> getSvrCfg() const;
  void setSvrCfg(const std::optional<SvrCfg> &value);

  // --- Transport ---------------------------------------------------------------------
  QString getTargetUrl(const QString &operation) const;
  int32_t httpPubKeyEncPost(const QString &operation, const std::optional<ParamMap> &postParams,
                            std::optional<QString> *dataOut) const;
  int32_t httpAesEncPost(const QString &operation, const std::optional<ParamMap> &postParams,
                         std::optional<QString> *dataOut) const;
  QString getErrMsg(int32_t code) const;

private:
  mutable QMutex mutex_;
  std::optional<QString> httpSessionId_;
  std::optional<QString> httpAesKey_;
  std::optional<QString> currentUserCn_;
  std::optional<QString> currentUserIdno_;
  std::optional<QString> currentPfxFilePath_;
  std::optional<QString> currentPfxFilePwd_;
  std::optional<SvrCfg> svrCfg_;
};
