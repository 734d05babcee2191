#include "pki/RSAUtility.h"

#include <functional>

#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/SecretBytes.h"
#include "common/SystemLog.h"
#include "common/TransportState.h"
#include "pki/MessageCipher.h"
#include "pki/OpenSslProviders.h"

namespace {
constexpr int kAesKeyBytes = 16;

QString b64(const QByteArray &bytes) {
  return QString::fromLatin1(bytes.toBase64());
}

// Values of "" travel bare; "osType" always carries the platform tag under the public key.
ParamMap encryptParams(const RSAUtility &pki, const SystemLog &log,
                       const std::optional<ParamMap> &params,
                       const std::function<QString(const QString &)> &encrypt) {
  ParamMap out;
  if (params) {
    for (auto it = params->cbegin(); it != params->cend(); ++it) {
      const QString value = it.value().isEmpty() ? QString("") : encrypt(it.value());
      log.write(QStringLiteral("ecnrypt param %1=%2").arg(it.key(), value));
      out.insert(it.key(), value);
    }
  }
  out.insert(QStringLiteral("osType"), pki.encryptAndB64WithPublicKey(QStringLiteral("MacOS")));
  return out;
}

// Reads a reply: base64, then the mode's decryption, then Big5. Absent on any failure.
void readReply(const CommonUtility &util, const std::optional<QString> &reply,
               const std::function<std::optional<QByteArray>(const QByteArray &)> &decrypt,
               std::optional<QString> *dataOut) {
  if (!reply || reply->isEmpty()) return;
  const auto cipher = util.base64Decode(*reply);
  if (!cipher || cipher->isEmpty()) return;
  const auto plain = decrypt(*cipher);
  if (!plain) return;
  const auto text = CommonUtility::decodeBig5(*plain);
  if (text && dataOut) *dataOut = text;
}

int32_t toOutput(const std::optional<QByteArray> &result, QByteArray *dataOut,
                 int32_t *dataOutSize) {
  if (!result) return 1;
  if (dataOut) *dataOut = *result;
  if (dataOutSize) *dataOutSize = int32_t(result->size());
  return 0;
}

QByteArray fromRaw(const unsigned char *data, int32_t size) {
  if (!data || size <= 0) return QByteArray();
  return QByteArray(reinterpret_cast<const char *>(data), size);
}
}  // namespace

RSAUtility::RSAUtility(CoreServices &services) : services_(services) {
  OpenSslProviders::ensureLoaded();
}

RSAUtility::RSAUtility(TransportState &transport)
    : services_(transport.services()), transport_(&transport) {
  OpenSslProviders::ensureLoaded();
}

int32_t RSAUtility::httpPubKeyEncPost(const QString &url, const std::optional<ParamMap> &postParams,
                                      std::optional<QString> *dataOut) const {
  // Without the gateway's key nothing could be read back: no answer, nothing sent.
  if (!transport_ || !MessageCipher::publicKeyAvailable(*transport_)) return 1;
  const ParamMap wire =
      encryptParams(*this, services_.log(), postParams,
                    [this](const QString &value) { return encryptAndB64WithPublicKey(value); });
  const CommonUtility util(*transport_);
  std::optional<QString> reply;
  const int32_t code = util.httpPost(url, wire, &reply);
  if (code != 0) return code;
  std::optional<QString> text;
  readReply(
      util, reply, [this](const QByteArray &c) { return decryptWithPublicKey(c); }, &text);
  // A body that does not open with the key is not a refusal: the key is the wrong one.
  if (!text && reply && !reply->isEmpty()) {
    transport_->noteFailure({FailureCause::WrongGatewayKey, {}});
  }
  if (text && dataOut) *dataOut = text;
  return code;
}

int32_t RSAUtility::httpAesEncPost(const QString &url, const QByteArray &aesKey,
                                   const std::optional<ParamMap> &postParams,
                                   std::optional<QString> *dataOut) const {
  if (aesKey.size() < kAesKeyBytes) {
    if (transport_) transport_->noteFailure({FailureCause::NoSessionKey, {}});
    return 1;
  }
  if (!transport_ || !MessageCipher::publicKeyAvailable(*transport_)) return 1;
  const ParamMap wire = encryptParams(
      *this, services_.log(), postParams,
      [this, &aesKey](const QString &value) { return encryptAndB64WithAes(aesKey, value); });
  const CommonUtility util(*transport_);
  std::optional<QString> reply;
  const int32_t code = util.httpPost(url, wire, &reply);
  if (code != 0) return code;
  std::optional<QString> text;
  readReply(
      util, reply,
      [&aesKey](const QByteArray &c) { return MessageCipher::decryptWithAes(aesKey, c); }, &text);
  // A gateway that no longer knows the session has no key to answer with but its own: its
  // refusal ("session unknown") comes in the public-key mode.
  if (!text) {
    readReply(
        util, reply, [this](const QByteArray &c) { return decryptWithPublicKey(c); }, &text);
  }
  if (!text && reply && !reply->isEmpty()) {
    transport_->noteFailure({FailureCause::ReplyUnreadable, {}});
  }
  if (text && dataOut) *dataOut = text;
  return code;
}

QString RSAUtility::encryptAndB64WithPublicKey(const QString &text) const {
  if (text.isEmpty()) {
    services_.log().write(QStringLiteral("encrypt ParamValue is empty"));
    return QString("");
  }
  if (!transport_) return QString("");
  const auto cipher = MessageCipher::encryptWithPublicKey(*transport_, text.toUtf8());
  if (!cipher) return QString("");
  services_.log().write(QStringLiteral("encrypt data Size: %1").arg(cipher->size()));
  const QString encoded = b64(*cipher);
  services_.log().write(logLine("param after publickey encrypt: %@", encoded));
  return encoded;
}

int32_t RSAUtility::encryptWithPublicKey(const unsigned char *dataIn, int32_t dataInSize,
                                         QByteArray *dataOut, int32_t *dataOutSize) const {
  if (!transport_) return 1;
  return toOutput(MessageCipher::encryptWithPublicKey(*transport_, fromRaw(dataIn, dataInSize)),
                  dataOut, dataOutSize);
}

std::optional<QByteArray> RSAUtility::decryptWithPublicKey(const QByteArray &data) const {
  if (!transport_) return std::nullopt;
  return MessageCipher::decryptWithPublicKey(*transport_, data);
}

int32_t RSAUtility::decryptWithPublicKey(const unsigned char *dataIn, int32_t dataInSize,
                                         QByteArray *dataOut, int32_t *dataOutSize) const {
  return toOutput(decryptWithPublicKey(fromRaw(dataIn, dataInSize)), dataOut, dataOutSize);
}

QString RSAUtility::encryptAndB64WithAes(const QByteArray &aesKey, const QString &dataIn) const {
  const auto cipher = MessageCipher::encryptWithAes(aesKey, dataIn.toUtf8());
  return cipher ? b64(*cipher) : QString("");
}

int32_t RSAUtility::encryptWithAes(const QByteArray &aesKey, const unsigned char *dataIn,
                                   int32_t dataInSize, QByteArray *dataOut,
                                   int32_t *dataOutSize) const {
  return toOutput(MessageCipher::encryptWithAes(aesKey, fromRaw(dataIn, dataInSize)), dataOut,
                  dataOutSize);
}

std::optional<QByteArray> RSAUtility::decryptWithAes(const QByteArray &aesKey,
                                                     const QByteArray &dataIn) const {
  return MessageCipher::decryptWithAes(aesKey, dataIn);
}

int32_t RSAUtility::decryptWithAes(const QByteArray &aesKey, const unsigned char *dataIn,
                                   int32_t dataInSize, QByteArray *dataOut,
                                   int32_t *dataOutSize) const {
  return toOutput(MessageCipher::decryptWithAes(aesKey, fromRaw(dataIn, dataInSize)), dataOut,
                  dataOutSize);
}

// --- Key pairs, PKCS#12 files, PKCS#7 signatures and names -------------------------------
// Thin forwarding to the classes that do each job.
#include "common/BlockingWork.h"
#include "common/ResultCodes.h"
#include "pki/Asn1TimeText.h"
#include "pki/CertInfoBuilder.h"
#include "pki/CsrBuilder.h"
#include "pki/IssuedCertificateSaver.h"
#include "pki/Pkcs12PasswordChange.h"
#include "pki/Pkcs12Reader.h"
#include "pki/Pkcs12Writer.h"
#include "pki/Pkcs7Signer.h"
#include "pki/SubjectName.h"
#include "pki/X509NameText.h"

int32_t RSAUtility::createCSR(const QString &cn, int32_t keyLength, std::optional<QString> *csr,
                              std::optional<QString> *privateKey) const {
  return services_.work().call(
      [&] { return CsrBuilder::create(services_.log(), cn, keyLength, csr, privateKey); });
}

namespace {
// Another writer of the file makes these operations fail like any failed write.
int32_t orFailed(int32_t code) {
  return code == IssuedCertificateSaver::kBusy ? rc::kNoAnswer : code;
}
}  // namespace

int32_t RSAUtility::exportP12ToFile(const QString &b64Cert,
                                    const std::optional<QString> &b64PrivateKey,
                                    const QString &pfxFilePath, const QString &pfxFilePwd,
                                    std::optional<QString> * /*errMsg: never set*/) const {
  return orFailed(IssuedCertificateSaver(services_, pfxFilePath, pfxFilePwd)
                      .exportFile(b64Cert, b64PrivateKey));
}

int32_t RSAUtility::savePfxFile(const QString &b64Cert, const QString &b64PrivateKey,
                                const QString &pfxFilePath, const QString &pfxFilePwd) const {
  // An empty key is no key here, not a reason to search the key files.
  if (b64PrivateKey.isEmpty()) return rc::kNoAnswer;
  return orFailed(
      IssuedCertificateSaver(services_, pfxFilePath, pfxFilePwd).save(b64Cert, b64PrivateKey));
}

int32_t RSAUtility::savePfxFile(const QString &b64Cert, const QString &pfxFilePath,
                                const QString &pfxFilePwd) const {
  return orFailed(
      IssuedCertificateSaver(services_, pfxFilePath, pfxFilePwd).save(b64Cert, std::nullopt));
}

int32_t RSAUtility::savePfxFile(PKCS12 *pkcs12, const QString &pfxFilePath) const {
  return Pkcs12Writer::write(services_.log(), pkcs12, pfxFilePath);
}

int32_t RSAUtility::loadPfx(const QString &pfxFilePath, const QString &pfxFilePwd,
                            ossl::Pkcs12Ptr *pkcs12, std::optional<CertInfo> *certInfo) const {
  ossl::Pkcs12Ptr opened;
  Pkcs12Reader::Contents contents;
  const int32_t code = Pkcs12Reader::open(pfxFilePath, SecretBytes(pfxFilePwd), &opened, &contents);
  if (code != rc::kOk) return code;
  if (certInfo) *certInfo = CertInfoBuilder::build(contents.cert.get());
  if (pkcs12) *pkcs12 = std::move(opened);
  return rc::kOk;
}

int32_t RSAUtility::loadPfx(const QString &pfxFilePath, const QString &pfxFilePwd,
                            std::optional<CertInfo> *certInfo) const {
  return loadPfx(pfxFilePath, pfxFilePwd, nullptr, certInfo);
}

namespace {
std::optional<QString> derBase64(const CommonUtility &util, const unsigned char *der, int length) {
  if (!der || length <= 0) return std::nullopt;
  return util.base64Encode(der, length);
}
}  // namespace

int32_t RSAUtility::loadPfx(const QString &pfxFilePath, const QString &pfxFilePwd,
                            std::optional<QString> *b64X509Cert, std::optional<QString> *b64P12Cert,
                            std::optional<CertInfo> *certInfo) const {
  ossl::Pkcs12Ptr p12;
  const int32_t code = loadPfx(pfxFilePath, pfxFilePwd, &p12, certInfo);
  if (code != rc::kOk) return code;
  unsigned char *p12Der = nullptr;
  const int p12Length = i2d_PKCS12(p12.get(), &p12Der);
  const ossl::Bytes p12Bytes(p12Der);
  const CommonUtility util(services_);
  const auto p12Text = derBase64(util, p12Bytes.get(), p12Length);
  if (!p12Text) return rc::kOk;
  if (b64P12Cert) *b64P12Cert = p12Text;
  const auto contents = Pkcs12Reader::takeApart(p12.get(), SecretBytes(pfxFilePwd));
  if (!contents || !contents->cert) return rc::kPfxContentsUnreadable;
  unsigned char *certDer = nullptr;
  const int certLength = i2d_X509(contents->cert.get(), &certDer);
  const ossl::Bytes certBytes(certDer);
  const auto certText = derBase64(util, certBytes.get(), certLength);
  if (certText && b64X509Cert) *b64X509Cert = certText;
  return rc::kOk;
}

int32_t RSAUtility::checkPfxFile(const QString &pfxFilePath, const QString &pfxFilePwd,
                                 const QString & /*certIssuer*/,
                                 const QString & /*certHexSerial*/) const {
  return loadPfx(pfxFilePath, pfxFilePwd, nullptr, nullptr);
}

int32_t RSAUtility::changePwd(const QString &pfxFilePath, const QString &pfxFileOldPwd,
                              const QString &pfxFileNewPwd) const {
  return services_.work().call([&] {
    return Pkcs12PasswordChange::run(services_.log(), pfxFilePath, pfxFileOldPwd, pfxFileNewPwd);
  });
}

QString RSAUtility::getX509NamePart(const X509_NAME *name, int nid) const {
  return X509NameText::entry(name, nid);
}

QString RSAUtility::getCertUserIdFromCn(const QString &cn) const {
  return CertInfoBuilder::certUserIdFromCn(cn);
}

std::optional<QString> RSAUtility::asn1TimeToLocalTimeStr(const ASN1_TIME *time) const {
  return Asn1TimeText::toLocal(time);
}

int32_t RSAUtility::signPKCS7(const QString &pfxFilePath, const QString &pfxFilePwd,
                              const QByteArray &plainText, std::optional<QByteArray> *sign) const {
  ossl::Pkcs12Ptr p12;
  const int32_t code = loadPfx(pfxFilePath, pfxFilePwd, &p12, nullptr);
  if (code != rc::kOk) return code;
  return signPKCS7(p12.get(), pfxFilePwd, plainText, sign);
}

int32_t RSAUtility::signPKCS7(PKCS12 *p12Cert, const QString &p12CertPwd,
                              const QByteArray &plainText, std::optional<QByteArray> *sign) const {
  return services_.work().call([&] {
    return Pkcs7Signer::sign(services_.log(), p12Cert, SecretBytes(p12CertPwd), plainText, sign);
  });
}

std::optional<QMap<QString, QString>> RSAUtility::parseSubject(
    const std::optional<QString> &subject) const {
  return SubjectName::parse(subject);
}

bool RSAUtility::cmpSubject(const QString &subject1, const QString &subject2) const {
  return SubjectName::same(subject1, subject2);
}
