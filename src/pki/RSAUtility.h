#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

#include "common/ParamMap.h"
#include "pki/OpenSslTypes.h"

class CoreServices;
class TransportState;

using CertInfo = QMap<QString, QString>;

// Message ciphers and the encrypted posting operations; key pairs and requests, PKCS#12 files,
// PKCS#7 signatures and distinguished names. Stateless: create one where it is needed, with
// the client's services (its log, and where slow steps run). The public-key ciphers and the
// posting operations use the client's transport (its gateway key and session) given at
// construction; without one they fail as with no key.
class RSAUtility {
 public:
  explicit RSAUtility(CoreServices &services);
  explicit RSAUtility(TransportState &transport);

  // --- Message ciphers and posting -------------------------------------------------------
  int32_t httpPubKeyEncPost(const QString &url, const std::optional<ParamMap> &postParams,
                            std::optional<QString> *dataOut) const;
  int32_t httpAesEncPost(const QString &url, const QByteArray &aesKey,
                         const std::optional<ParamMap> &postParams,
                         std::optional<QString> *dataOut) const;
  QString encryptAndB64WithPublicKey(const QString &text) const;
  int32_t encryptWithPublicKey(const unsigned char *dataIn, int32_t dataInSize, QByteArray *dataOut,
                               int32_t *dataOutSize) const;
  std::optional<QByteArray> decryptWithPublicKey(const QByteArray &data) const;
  int32_t decryptWithPublicKey(const unsigned char *dataIn, int32_t dataInSize, QByteArray *dataOut,
                               int32_t *dataOutSize) const;
  QString encryptAndB64WithAes(const QByteArray &aesKey, const QString &dataIn) const;
  int32_t encryptWithAes(const QByteArray &aesKey, const unsigned char *dataIn, int32_t dataInSize,
                         QByteArray *dataOut, int32_t *dataOutSize) const;
  std::optional<QByteArray> decryptWithAes(const QByteArray &aesKey,
                                           const QByteArray &dataIn) const;
  int32_t decryptWithAes(const QByteArray &aesKey, const unsigned char *dataIn, int32_t dataInSize,
                         QByteArray *dataOut, int32_t *dataOutSize) const;

  // --- Key pair and certificate request ------------------------------------------------
  int32_t createCSR(const QString &cn, int32_t keyLength, std::optional<QString> *csr,
                    std::optional<QString> *privateKey) const;

  // --- PKCS#12 files and the certificate-information record ---------------------------
  int32_t exportP12ToFile(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                          const QString &pfxFilePath, const QString &pfxFilePwd,
                          std::optional<QString> *errMsg) const;
  int32_t savePfxFile(const QString &b64Cert, const QString &b64PrivateKey,
                      const QString &pfxFilePath, const QString &pfxFilePwd) const;
  int32_t savePfxFile(const QString &b64Cert, const QString &pfxFilePath,
                      const QString &pfxFilePwd) const;
  int32_t savePfxFile(PKCS12 *pkcs12, const QString &pfxFilePath) const;
  int32_t loadPfx(const QString &pfxFilePath, const QString &pfxFilePwd, ossl::Pkcs12Ptr *pkcs12,
                  std::optional<CertInfo> *certInfo) const;
  int32_t loadPfx(const QString &pfxFilePath, const QString &pfxFilePwd,
                  std::optional<CertInfo> *certInfo) const;
  int32_t loadPfx(const QString &pfxFilePath, const QString &pfxFilePwd,
                  std::optional<QString> *b64X509Cert, std::optional<QString> *b64P12Cert,
                  std::optional<CertInfo> *certInfo) const;
  int32_t checkPfxFile(const QString &pfxFilePath, const QString &pfxFilePwd,
                       const QString &certIssuer, const QString &certHexSerial) const;
  int32_t changePwd(const QString &pfxFilePath, const QString &pfxFileOldPwd,
                    const QString &pfxFileNewPwd) const;
  QString getX509NamePart(const X509_NAME *name, int nid) const;
  QString getCertUserIdFromCn(const QString &cn) const;
  std::optional<QString> asn1TimeToLocalTimeStr(const ASN1_TIME *time) const;

  // --- Signatures and distinguished names ---------------------------------------------
  int32_t signPKCS7(const QString &pfxFilePath, const QString &pfxFilePwd,
                    const QByteArray &plainText, std::optional<QByteArray> *sign) const;
  int32_t signPKCS7(PKCS12 *p12Cert, const QString &p12CertPwd, const QByteArray &plainText,
                    std::optional<QByteArray> *sign) const;
  std::optional<QMap<QString, QString>> parseSubject(const std::optional<QString> &subject) const;
  bool cmpSubject(const QString &subject1, const QString &subject2) const;

 private:
  CoreServices &services_;
  TransportState *transport_ = nullptr;
};
