#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>

#include "common/BrowserInfo.h"
#include "common/FailureCause.h"
#include "common/ParamMap.h"
#include "gateway/CertificateDeployer.h"
#include "gateway/DeploymentGateway.h"
#include "pki/RSAUtility.h"

class CoreServices;
class TransportState;

using SvrCfg = QMap<QString, QString>;

// The gateway client: holds the session and the configuration and performs every gateway
// operation over the encrypted transport it is given (whose settings name the gateway). One
// instance per client context.
class VAROLib : public DeploymentGateway {
 public:
  explicit VAROLib(TransportState &transport);
  VAROLib(const VAROLib &) = delete;
  VAROLib &operator=(const VAROLib &) = delete;

  TransportState &transport() override { return transport_; }
  // The log and the slow steps' runner of the client: its transport's.
  CoreServices &services() const;

  static constexpr const char *kClientVersion = "1.0";
  // File name of the downloaded client package.
  static constexpr const char *kBundleName = "VARO";

  // --- Session fields ---------------------------------------------------------------
  std::optional<QString> getSessionId() const;
  void setSessionId(const std::optional<QString> &value);
  std::optional<QString> getAesKey() const;
  void setAesKey(const std::optional<QString> &value);
  std::optional<QString> getCn() const;
  void setCn(const std::optional<QString> &value);
  std::optional<QString> getUserIdno() const override;
  void setUserIdno(const std::optional<QString> &value);
  std::optional<QString> getCurrentPfxFilePath() const;
  void setCurrentPfxFilePath(const std::optional<QString> &value);
  // Held only while the desktop is signed in, so that a file just saved or loaded is shown and
  // installed without asking again; dropped by forgetUser() at every end of the session. The
  // command-line client passes its passwords per call and never sets it.
  std::optional<QString> getCurrentPfxFilePwd() const;
  void setCurrentPfxFilePwd(const std::optional<QString> &value);
  std::optional<SvrCfg> getSvrCfg() const;
  void setSvrCfg(const std::optional<SvrCfg> &value);
  // Drops everything held for the signed-in user: session, names, the configuration with the
  // values derived from them, the current certificate file and its password.
  void forgetUser();

  // --- Transport ---------------------------------------------------------------------
  QString getTargetUrl(const QString &operation) const;
  int32_t httpPubKeyEncPost(const QString &operation, const std::optional<ParamMap> &postParams,
                            std::optional<QString> *dataOut) const;
  int32_t httpAesEncPost(const QString &operation, const std::optional<ParamMap> &postParams,
                         std::optional<QString> *dataOut) const;
  // The table's text of the code; for a code that a failed exchange gives, with the cause of
  // the last exchange's failure after it.
  QString getErrMsg(int32_t code) const;
  // Why the last exchange failed or its reply could not be read; none after one that worked.
  Failure lastFailure() const;
  // The message with that cause after it.
  QString withFailureCause(const QString &message) const;
  // True once since the gateway last answered a session request with "session unknown" or
  // "no session" (1002, 1003); reading it clears it.
  bool takeSessionLost();

  // --- Session -------------------------------------------------------------------------
  int32_t login(const QString &id, const QString &pwd, std::optional<QString> *errMsg);
  int32_t logout(const QString &id);
  int32_t getFnStatus(const QString &cn, std::optional<QString> *fnStatus, int32_t *certCount,
                      int32_t *effectCertCount, std::optional<QString> *errMsg);
  int32_t iAmAlive();

  // --- Configuration ---------------------------------------------------------------------
  std::optional<QString> getSysCfg(const QString &key) override;
  void setSysCfg(const QString &key, const std::optional<QString> &cfgValue);

  // --- Certificate operations ------------------------------------------------------------
  int32_t applyCert(const QString &cn, std::optional<QString> *b64PrivateKey,
                    std::optional<QString> *b64Cert, std::optional<CertInfo> *certInfo,
                    std::optional<QString> *errMsg);
  int32_t renewCert(const QString &cn, const QString &pfxFilePath, const QString &pfxFilePwd,
                    std::optional<QString> *b64Cert, std::optional<CertInfo> *certInfo,
                    std::optional<QString> *errMsg);
  int32_t exportCert(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                     const QString &pfxFilePath, const QString &pfxFilePwd,
                     std::optional<QString> *errMsg);
  int32_t activeCert(int32_t certApplyId, const std::optional<QString> &pfxFilePath,
                     std::optional<QString> *errMsg);

  // --- Certificate queries ---------------------------------------------------------------
  int32_t qrySvrCertInfo(const QString &cn, std::optional<CertInfo> *certInfo,
                         std::optional<QString> *errMsg) override;
  std::optional<CertInfo> getLastActiveCertInfo(const QString &cn);
  int32_t qryClntCertInfo(const QString &cn, const QString &pfxFilePath, const QString &pfxFilePwd,
                          std::optional<CertInfo> *certInfo, std::optional<QString> *errMsg);
  std::optional<CertInfo> getClientCertInfo(const QString &pfxFilePath, const QString &pfxFilePwd,
                                            const std::optional<QString> &cn,
                                            const std::optional<QString> &issuser,
                                            const std::optional<QString> &hexSerial,
                                            const std::optional<QString> &certHash);

  // --- Version check, update download, identity check ------------------------------------
  int32_t versionCheck(std::optional<QString> *errMsg);
  // Path of the downloaded client package, or "".
  QString dlNewClient();
  int32_t qorIDVerify(const QString &id, const QString &userPIN, const QString &userBirthday,
                      std::optional<QString> *errMsg);

  // --- Browser deployment -------------------------------------------------------------------
  // Carried out by the deployer its program wires in; without one there is no browser (1).
  void setDeployer(CertificateDeployer *deployer) { deployer_ = deployer; }
  BrowserInfoList getDefaultSelectedBrowserInfo();
  int32_t deployCert(const QString &pfxFilePath, const QString &pfxFilePwd,
                     const std::optional<BrowserInfoList> &browserInfo);
  int32_t removeDeploiedCert(const QString &cn);

 private:
  // Fetches the configuration once; false while none could be fetched.
  bool ensureSysCfg();
  // False, with the cause noted, for a base URL nothing should be sent to.
  bool addressUsable() const;
  void noteFailure(const Failure &failure) const;

  TransportState &transport_;
  mutable QMutex mutex_;
  std::optional<QString> httpSessionId_;
  std::optional<QString> httpAesKey_;
  std::optional<QString> currentUserCn_;
  std::optional<QString> currentUserIdno_;
  std::optional<QString> currentPfxFilePath_;
  std::optional<QString> currentPfxFilePwd_;
  std::optional<SvrCfg> svrCfg_;
  std::atomic<bool> pfxPathDerived_{false};
  CertificateDeployer *deployer_ = nullptr;
  mutable std::atomic<bool> sessionLost_{false};
  mutable Failure lastFailure_;
};
