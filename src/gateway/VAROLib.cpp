/*
 * Carries out the client's operations at the gateway and holds the state of the signed-in session.
 * Sign-in, configuration, version check and identity check go out through httpPubKeyEncPost(); the
 * other gateway operations use httpAesEncPost() and need the session key that login() stores. Both
 * note the cause of a failure for getErrMsg(), and the operations read the reply with ReplyReader.
 * Session fields, configuration and last failure are shared under mutex_. Results go to optional
 * output pointers, which may be null.
 */
#include "gateway/VAROLib.h"

#include "common/BlockingWork.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/FailureCauseText.h"
#include "common/FileStore.h"
#include "common/GatewayAddress.h"
#include "common/GatewaySettings.h"
#include "common/ResultCodes.h"
#include "common/SystemLog.h"
#include "common/TransportState.h"
#include "gateway/CsrText.h"
#include "gateway/ErrorMessages.h"
#include "gateway/ReplyReader.h"
#include "gateway/SysCfgBuilder.h"

namespace {
// Returns a copy made while the lock is held, so no reference to a guarded field leaves it. A
// QMutex cannot be locked twice by one thread: callers must not already hold it.
template <typename T>
T readLocked(QMutex &mutex, const T &field) {
  QMutexLocker lock(&mutex);
  return field;
}
// The lock covers one field for one assignment; several setters in a row are separate steps to
// other threads.
template <typename T>
void writeLocked(QMutex &mutex, T &field, const T &value) {
  QMutexLocker lock(&mutex);
  field = value;
}
constexpr int kAesKeyBytes = 16;

// The codes an operation gives when its exchange failed or its reply could not be read.
bool mayComeFromTransport(int32_t code) {
  switch (code) {
    case rc::kNoAnswer:
    case rc::kVersionNoAnswer:
    case rc::kLogoutRefused:
    case rc::kFnStatusFailed:
    case rc::kQueryCertRefused:
    case rc::kActivateFailed:
    case rc::kApplyFailed:
    case rc::kRenewRefused:
    case rc::kLoginRefused:
      return true;
    // Codes outside the list, such as rc::kRenewNotAllowed, come from a decision rather than an
    // exchange, so a transport cause would mislead.
    default:
      return false;
  }
}
}  // namespace

VAROLib::VAROLib(TransportState &transport) : transport_(transport) {}

CoreServices &VAROLib::services() const {
  return transport_.services();
}

std::optional<QString> VAROLib::getSessionId() const {
  return readLocked(mutex_, httpSessionId_);
}
void VAROLib::setSessionId(const std::optional<QString> &v) {
  writeLocked(mutex_, httpSessionId_, v);
}
std::optional<QString> VAROLib::getAesKey() const {
  return readLocked(mutex_, httpAesKey_);
}
void VAROLib::setAesKey(const std::optional<QString> &v) {
  writeLocked(mutex_, httpAesKey_, v);
}
std::optional<QString> VAROLib::getCn() const {
  return readLocked(mutex_, currentUserCn_);
}
void VAROLib::setCn(const std::optional<QString> &v) {
  writeLocked(mutex_, currentUserCn_, v);
}
std::optional<QString> VAROLib::getUserIdno() const {
  return readLocked(mutex_, currentUserIdno_);
}
void VAROLib::setUserIdno(const std::optional<QString> &v) {
  writeLocked(mutex_, currentUserIdno_, v);
}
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
std::optional<SvrCfg> VAROLib::getSvrCfg() const {
  return readLocked(mutex_, svrCfg_);
}
void VAROLib::setSvrCfg(const std::optional<SvrCfg> &v) {
  writeLocked(mutex_, svrCfg_, v);
}

// With a session id S1, doLogout goes to the base address followed by "SID:S1/doLogout"; without
// one the operation follows the base directly. The base must therefore already end where an
// operation name can begin.
QString VAROLib::getTargetUrl(const QString &operation) const {
  const QString base = transport_.settings().baseUrl();
  const auto sessionId = getSessionId();
  if (sessionId && !sessionId->isEmpty()) {
    return base + QStringLiteral("SID:") + *sessionId + u'/' + operation;
  }
  return base + operation;
}

int32_t VAROLib::httpPubKeyEncPost(const QString &operation,
                                   const std::optional<ParamMap> &postParams,
                                   std::optional<QString> *dataOut) const {
  // The same 1 stands for an unusable address; the reason is in lastFailure().
  if (!addressUsable()) return 1;
  const QString url = getTargetUrl(operation);
  Failure failure;
  const int32_t code = services().work().call([&] {
    // Discards a failure left over from earlier work, so that the one taken after the exchange
    // belongs to this exchange.
    transport_.takeFailure();
    const int32_t sent = RSAUtility(transport_).httpPubKeyEncPost(url, postParams, dataOut);
    failure = transport_.takeFailure();  // noted on the thread that ran the exchange
    return sent;
  });
  // Noted even when empty: a successful exchange thereby clears the cause of an earlier failure.
  noteFailure(failure);
  return code;
}

int32_t VAROLib::httpAesEncPost(const QString &operation, const std::optional<ParamMap> &postParams,
                                std::optional<QString> *dataOut) const {
  // Copied once, so the length check and the encryption use the same key even if another thread
  // signs in or out meanwhile.
  const auto key = getAesKey();
  // A key text under 16 bytes cannot supply an AES-128 key: treated as no session key.
  if (!key || key->toUtf8().size() < kAesKeyBytes) {
    noteFailure({FailureCause::NoSessionKey, {}});
    return 1;
  }
  if (!addressUsable()) return 1;
  // Kept locally because the check for a lost session needs the reply even when the caller passes
  // no dataOut.
  std::optional<QString> reply;
  const QString url = getTargetUrl(operation);
  Failure failure;
  // The ciphers, the exchange and the reading of the reply are one slow step.
  const int32_t code = services().work().call([&] {
    transport_.takeFailure();
    const int32_t sent =
        RSAUtility(transport_).httpAesEncPost(url, key->toUtf8(), postParams, &reply);
    failure = transport_.takeFailure();
    return sent;
  });
  noteFailure(failure);
  // The gateway can answer properly and still say that the session is gone, so this is checked
  // although the exchange succeeded. The flag stays up until takeSessionLost() or a new login()
  // lowers it.
  if (code == 0 && ReplyReader(reply).sessionLost()) sessionLost_ = true;
  // Tied to the reply and not to the code, so the caller's value stays untouched when there is no
  // reply.
  if (dataOut && reply) *dataOut = reply;
  return code;
}

bool VAROLib::addressUsable() const {
  const Failure problem = GatewayAddress::problem(transport_.settings().baseUrl());
  // A usable address clears the last failure as well.
  noteFailure(problem);
  return !problem;
}

void VAROLib::noteFailure(const Failure &failure) const {
  QMutexLocker lock(&mutex_);
  lastFailure_ = failure;
}

Failure VAROLib::lastFailure() const {
  return readLocked(mutex_, lastFailure_);
}

QString VAROLib::withFailureCause(const QString &message) const {
  return FailureCauseText::appended(message, lastFailure());
}

bool VAROLib::takeSessionLost() {
  // Reading and clearing are one atomic step, so one loss is reported to one caller even when
  // several ask at once.
  return sessionLost_.exchange(false);
}

QString VAROLib::getErrMsg(int32_t code) const {
  const QString text = ErrorMessages::lookup(code);
  // A text equal to the digits means the table has no entry for the code. Such a bare number is
  // returned without a cause, as are codes that do not stem from an exchange.
  if (text == QString::number(code) || !mayComeFromTransport(code)) return text;
  return withFailureCause(text);
}

// ===================================================================== session

int32_t VAROLib::login(const QString &id, const QString &pwd, std::optional<QString> *errMsg) {
  // Fields of the session change only after the gateway has accepted the sign-in; a refusal or a
  // failed exchange leaves the earlier ones in place. errMsg is filled for a refusal, while a
  // failed exchange is explained by lastFailure().
  std::optional<QString> reply;
  const int32_t code =
      httpPubKeyEncPost(QStringLiteral("doLogin"), ParamMap{{"id", id}, {"pwd", pwd}}, &reply);
  if (code != 0) return code;
  const ReplyReader r(reply);
  if (!r.succeeded()) {
    if (errMsg) *errMsg = r.rtnMsg();
    return rc::kLoginRefused;
  }
  setUserIdno(id);
  sessionLost_ = false;  // an earlier session's loss says nothing of this one
  // From here on httpAesEncPost() can work, and once the session id is stored getTargetUrl() adds
  // it to each address.
  setAesKey(r.value(QStringLiteral("//Root/aeskey")));
  setSessionId(r.value(QStringLiteral("//Root/sessionId")));
  setCn(r.value(QStringLiteral("//Root/cn")));
  // The empty key loads the configuration and returns before the default file path is derived; the
  // first lookup with a real key does that.
  getSysCfg(QString(""));  // its outcome does not change the sign-in
  return rc::kOk;
}

int32_t VAROLib::logout(const QString &) {
  std::optional<QString> reply;
  // Tells the gateway only. The local session stays as it is until forgetUser() clears it.
  const int32_t code =
      httpAesEncPost(QStringLiteral("doLogout"), ParamMap{{"version", kClientVersion}}, &reply);
  if (code != 0) return code;
  return ReplyReader(reply).succeeded() ? rc::kOk : rc::kLogoutRefused;
}

int32_t VAROLib::getFnStatus(const QString &cn, std::optional<QString> *fnStatus,
                             int32_t *certCount, int32_t *effectCertCount,
                             std::optional<QString> *errMsg) {
  if (cn.isEmpty()) return rc::kFnStatusNoName;
  std::optional<QString> reply;
  // The codes of the exchange are folded into one here. errMsg stays untouched in this case,
  // unlike after a refusal, where it gets the gateway's message.
  if (httpAesEncPost(QStringLiteral("getFnStatus"), ParamMap{{"cn", cn}}, &reply) != 0) {
    return rc::kFnStatusFailed;
  }
  const ReplyReader r(reply);
  if (!r.succeeded()) {
    if (errMsg) *errMsg = r.rtnMsg();
    return rc::kFnStatusFailed;
  }
  // The outputs are written after the reply has been accepted, so on failure they keep what the
  // caller put in them. A count without leading digits reads as 0.
  if (fnStatus) *fnStatus = r.value(QStringLiteral("//Root/fnStatus"));
  if (certCount) *certCount = r.intValue(QStringLiteral("//Root/certCount"));
  if (effectCertCount) *effectCertCount = r.intValue(QStringLiteral("//Root/effectCertCount"));
  return rc::kOk;
}

int32_t VAROLib::iAmAlive() {
  std::optional<QString> ignored;
  // The outcome is dropped on purpose of the return value, yet the call still has effects: a reply
  // that the session is lost raises sessionLost_, and a failed exchange is noted.
  httpAesEncPost(QStringLiteral("iAmAlive"), ParamMap{{"version", kClientVersion}}, &ignored);
  return rc::kOk;
}

void VAROLib::forgetUser() {
  setSessionId(std::nullopt);
  setAesKey(std::nullopt);
  setCn(std::nullopt);
  setUserIdno(std::nullopt);
  setCurrentPfxFilePath(std::nullopt);
  setCurrentPfxFilePwd(std::nullopt);
  // The configuration goes too, because it may hold the path derived for this user. Together with
  // the reset of pfxPathDerived_ this lets the next user get a path of their own.
  setSvrCfg(std::nullopt);
  pfxPathDerived_ = false;
}

// ===================================================================== configuration

bool VAROLib::ensureSysCfg() {
  // Fetched once and then served from memory. A failed fetch stores nothing, so the next call asks
  // the gateway again.
  if (getSvrCfg()) return true;
  std::optional<QString> reply;
  if (httpPubKeyEncPost(QStringLiteral("getSysCfg"), ParamMap{{"version", kClientVersion}},
                        &reply) != 0) {
    return false;
  }
  const auto cfg = SysCfgBuilder::fromReply(reply);
  if (!cfg) return false;
  setCurrentPfxFilePwd(QString(""));
  // Callers dereference getSvrCfg() directly after a true result, so true must mean that a
  // configuration is stored.
  setSvrCfg(cfg);
  return true;
}

std::optional<QString> VAROLib::getSysCfg(const QString &key) {
  // None covers three cases alike: no configuration could be loaded, the key is empty, or the key
  // is not in the map.
  if (!ensureSysCfg() || key.isEmpty()) return std::nullopt;
  SvrCfg cfg = *getSvrCfg();
  const auto idno = getUserIdno();
  // The exchange on pfxPathDerived_ stands last in the condition below, so a lookup before
  // sign-in, when there is no identity number yet, does not use up the one derivation.
  const QString derivedKey = QStringLiteral("env.userPfxFilePath");
  // Derived once; without templates a later lookup must not wipe a path a flow has set since.
  if (!cfg.contains(derivedKey) && idno && !idno->isEmpty() && !pfxPathDerived_.exchange(true)) {
    const auto path = SysCfgBuilder::defaultPfxPath(cfg, *idno, getCn().value_or(QString("")));
    if (path) cfg.insert(derivedKey, *path);
    // Stored back because cfg is a copy; without this the derived path would be lost after this
    // lookup.
    setSvrCfg(cfg);
    setCurrentPfxFilePath(path);
  }
  if (!cfg.contains(key)) return std::nullopt;
  return cfg.value(key);
}

void VAROLib::setSysCfg(const QString &key, const std::optional<QString> &cfgValue) {
  // Without a configuration the value is silently dropped. The change stays in memory and is not
  // sent to the gateway; a value of none removes the key.
  if (!ensureSysCfg()) return;
  SvrCfg cfg = *getSvrCfg();
  if (cfgValue) {
    cfg.insert(key, *cfgValue);
  } else {
    cfg.remove(key);
  }
  setSvrCfg(cfg);
}

// ===================================================================== certificate operations

int32_t VAROLib::applyCert(const QString &cn, std::optional<QString> *b64PrivateKey,
                           std::optional<QString> *b64Cert, std::optional<CertInfo> *certInfo,
                           std::optional<QString> *errMsg) {
  // Asks for the user's status first, and its first character decides: "0" ends without a request,
  // "1" makes a new key and request, and another value sends an empty request text. For example,
  // status "12" makes a request here, while renewCert() would look at the "2".
  std::optional<QString> fnStatus;
  int32_t count = 0, effective = 0;
  const int32_t status = getFnStatus(cn, &fnStatus, &count, &effective, errMsg);
  if (status != 0) return status;
  const QString state = fnStatus.value_or(QString("")).left(1);
  // Success without a certificate: b64Cert and certInfo are left untouched, so the caller has to
  // look at them and not just at the code.
  if (state == QStringLiteral("0")) return rc::kOk;
  // Stays "" when no key is made here. IssuedCertificateSaver treats an empty key as not given and
  // searches the key files instead.
  if (b64PrivateKey) *b64PrivateKey = QString("");
  std::optional<QString> csr;
  if (state == QStringLiteral("1")) {
    const int32_t made = RSAUtility(transport_).createCSR(cn, 2048, &csr, b64PrivateKey);
    if (made != 0) return made;
  }
  services().log().write(QStringLiteral("ready to send apply cert data to server"));
  // Without a request made above this is empty, and the operation is sent all the same.
  const QString csrText = CsrText::stripArmour(csr.value_or(QString("")));
  std::optional<QString> reply;
  if (httpAesEncPost(QStringLiteral("applyCert"),
                     ParamMap{{"csr", csrText}, {"userId", getUserIdno().value_or(QString(""))}},
                     &reply) != 0) {
    return rc::kApplyFailed;
  }
  const ReplyReader r(reply);
  if (!r.succeeded()) {
    if (errMsg) *errMsg = r.rtnMsg();
    return rc::kApplyFailed;
  }
  if (b64Cert) *b64Cert = r.value(QStringLiteral("//Root/cert"));
  if (certInfo) *certInfo = r.map(QStringLiteral("//Root/certInfo"));
  return rc::kOk;
}

int32_t VAROLib::renewCert(const QString &cn, const QString &pfxFilePath, const QString &pfxFilePwd,
                           std::optional<QString> *b64Cert, std::optional<CertInfo> *certInfo,
                           std::optional<QString> *errMsg) {
  std::optional<QString> fnStatus;
  int32_t count = 0, effective = 0;
  // Whatever goes wrong in the status query becomes kNoAnswer here, whereas applyCert() passes the
  // code on.
  if (getFnStatus(cn, &fnStatus, &count, &effective, errMsg) != 0) return rc::kNoAnswer;
  // The serial of the last active certificate tells the gateway which one is being renewed, so
  // there is no renewal without it.
  const auto lastActive = getLastActiveCertInfo(cn);
  if (!lastActive) return rc::kNoAnswer;
  // The second character holds the renewal state: "02" gives 2. A status shorter than two
  // characters gives 0 and ends as kRenewNotAllowed.
  const int32_t renewState = ReplyReader::leadingInt(fnStatus.value_or(QString("")).mid(1, 1));
  std::optional<QString> csr;
  if (renewState == 1) {
    // Receives the new key's text, which is not passed on: unlike applyCert(), this method has no
    // output for it.
    std::optional<QString> droppedKey;
    const int32_t made = RSAUtility(transport_).createCSR(cn, 2048, &csr, &droppedKey);
    if (made != 0) return made;
  } else if (renewState != 2) {
    return rc::kRenewNotAllowed;
  }
  const QString csrText = CsrText::stripArmour(csr.value_or(QString("")));
  QString signText("");
  // The request is signed with the key of the existing certificate file. What is signed is the
  // stripped text, exactly as sent in "csr"; changing one without the other would break the match.
  // In state 2 there is no request, and both texts go out empty.
  if (!csrText.isEmpty()) {
    std::optional<QByteArray> sign;
    const int32_t signed_ =
        RSAUtility(transport_).signPKCS7(pfxFilePath, pfxFilePwd, csrText.toUtf8(), &sign);
    if (signed_ != 0) return signed_;
    signText = CommonUtility(transport_)
                   .base64Encode(reinterpret_cast<const unsigned char *>(sign->constData()),
                                 int32_t(sign->size()));
  }
  std::optional<QString> reply;
  const ParamMap params{{"hexSerial", lastActive->value(QStringLiteral("serial"))},
                        {"csr", csrText},
                        {"sign", signText}};
  const int32_t code = httpAesEncPost(QStringLiteral("renewCert"), params, &reply);
  if (code != 0) return code;
  const ReplyReader r(reply);
  if (!r.succeeded()) return rc::kRenewRefused;
  if (b64Cert) *b64Cert = r.value(QStringLiteral("//Root/cert"));
  if (certInfo) *certInfo = r.map(QStringLiteral("//Root/certInfo"));
  return rc::kOk;
}

int32_t VAROLib::exportCert(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                            const QString &pfxFilePath, const QString &pfxFilePwd,
                            std::optional<QString> *errMsg) {
  return RSAUtility(transport_)
      .exportP12ToFile(b64Cert, b64PrivateKey, pfxFilePath, pfxFilePwd, errMsg);
}

int32_t VAROLib::activeCert(int32_t certApplyId, const std::optional<QString> &pfxFilePath,
                            std::optional<QString> *) {
  // certPath is left out altogether when no path is given, rather than sent empty. A failed
  // exchange and a refusal give the same code; lastFailure() tells them apart.
  ParamMap params{{"certApplyId", QString::number(certApplyId)}};
  if (pfxFilePath) params.insert(QStringLiteral("certPath"), *pfxFilePath);
  std::optional<QString> reply;
  if (httpAesEncPost(QStringLiteral("activeCert"), params, &reply) != 0) return rc::kActivateFailed;
  return ReplyReader(reply).succeeded() ? rc::kOk : rc::kActivateFailed;
}

// ===================================================================== certificate queries

int32_t VAROLib::qrySvrCertInfo(const QString &cn, std::optional<CertInfo> *certInfo,
                                std::optional<QString> *errMsg) {
  std::optional<QString> reply;
  // The code of a failed exchange is passed on as it is, so the caller can tell it from
  // kQueryCertRefused.
  const int32_t code = httpAesEncPost(QStringLiteral("qryCert"), ParamMap{{"cn", cn}}, &reply);
  if (code != 0) return code;
  const ReplyReader r(reply);
  if (!r.succeeded()) {
    if (errMsg) *errMsg = r.rtnMsg();
    return rc::kQueryCertRefused;
  }
  if (certInfo) *certInfo = r.map(QStringLiteral("//Root"));
  return rc::kOk;
}

std::optional<CertInfo> VAROLib::getLastActiveCertInfo(const QString &cn) {
  std::optional<QString> reply;
  // A failed exchange and a refusal both give none, and the gateway's message is not passed on.
  if (httpAesEncPost(QStringLiteral("qryLastActiveCert"), ParamMap{{"cn", cn}}, &reply) != 0) {
    return std::nullopt;
  }
  const ReplyReader r(reply);
  if (!r.succeeded()) return std::nullopt;
  return r.map(QStringLiteral("//Root"));
}

int32_t VAROLib::qryClntCertInfo(const QString &, const QString &pfxFilePath,
                                 const QString &pfxFilePwd, std::optional<CertInfo> *certInfo,
                                 std::optional<QString> *) {
  // Reads the local file without asking the gateway. The opened PKCS#12 is not needed beyond the
  // call; certInfo is the result.
  ossl::Pkcs12Ptr opened;
  return RSAUtility(transport_).loadPfx(pfxFilePath, pfxFilePwd, &opened, certInfo);
}

std::optional<CertInfo> VAROLib::getClientCertInfo(const QString &pfxFilePath,
                                                   const QString &pfxFilePwd,
                                                   const std::optional<QString> &cn,
                                                   const std::optional<QString> &issuser,
                                                   const std::optional<QString> &hexSerial,
                                                   const std::optional<QString> &certHash) {
  std::optional<CertInfo> info;
  const RSAUtility pki(transport_);
  if (pki.loadPfx(pfxFilePath, pfxFilePwd, &info) != 0 || !info) return std::nullopt;
  // An expectation that is none or "" is skipped, as in checkPfxAgainst(), but here a mismatch
  // gives none without saying which check failed.
  const auto given = [](const std::optional<QString> &v) { return v && !v->isEmpty(); };
  if (given(certHash) && *certHash != info->value(QStringLiteral("certHash"))) return std::nullopt;
  if (given(cn) && *cn != info->value(QStringLiteral("cn"))) return std::nullopt;
  if (given(hexSerial) && *hexSerial != info->value(QStringLiteral("serial"))) return std::nullopt;
  if (given(issuser) && !pki.cmpSubject(info->value(QStringLiteral("issuer")), *issuser)) {
    return std::nullopt;
  }
  return info;
}

// ===================================================================== version, update, identity

int32_t VAROLib::versionCheck(std::optional<QString> *) {
  std::optional<QString> reply;
  if (httpPubKeyEncPost(QStringLiteral("checkVersion"),
                        ParamMap{{"os", "mac"}, {"version", kClientVersion}}, &reply) != 0) {
    return rc::kVersionNoAnswer;
  }
  const ReplyReader r(reply);
  if (r.succeeded()) return rc::kOk;
  // A reply the client cannot read is no refusal of its version: an update could not help.
  if (!r.rtnCode()) {
    // A cause noted during the exchange is more precise and is kept; the general one fills in when
    // there is none.
    if (!lastFailure()) noteFailure({FailureCause::ReplyUnreadable, {}});
    return rc::kVersionNoAnswer;
  }
  return rc::kVersionRefused;
}

QString VAROLib::dlNewClient() {
  const QString target = FileStore::homePath() + QStringLiteral("/Downloads/") +
                         QString::fromLatin1(kBundleName) + QStringLiteral(".pkg");
  // May itself fetch the configuration if none is loaded yet. An empty result stands for both a
  // missing address and a failed download.
  const auto url = getSysCfg(QStringLiteral("app.mac.dlUrl"));
  // The transport fetches https only, verified; the package is saved without execute
  // permission and only ever handed to the desktop's default handler.
  if (!url) return QString("");
  return CommonUtility(transport_).httpDownloadAsFile(*url, target) ? target : QString("");
}

int32_t VAROLib::qorIDVerify(const QString &id, const QString &userPIN, const QString &userBirthday,
                             std::optional<QString> *errMsg) {
  std::optional<QString> reply;
  const ParamMap params{{"id", id}, {"pwd", userPIN}, {"birthday", userBirthday}};
  // A failed exchange gets a fixed message, since there is no gateway text to show.
  if (httpPubKeyEncPost(QStringLiteral("doQORIdVerify"), params, &reply) != 0) {
    if (errMsg) *errMsg = QStringLiteral("連線發生錯誤");
    return rc::kActivateFailed;
  }
  const ReplyReader r(reply);
  if (!r.succeeded()) {
    // Shown as code and message, such as "<5>text"; a missing code gives "<>". Both parts go in
    // with one arg() call, so a percent sign in the gateway's message does no harm.
    if (errMsg) {
      *errMsg = QStringLiteral("<%1>%2").arg(r.rtnCode().value_or(QString("")),
                                             r.rtnMsg().value_or(QString("")));
    }
    return rc::kLoginRefused;
  }
  return rc::kOk;
}

// ======================================================================== browser deployment

BrowserInfoList VAROLib::getDefaultSelectedBrowserInfo() {
  // Deployment is optional: without a deployer the list is empty, and the two operations below
  // return 1.
  return deployer_ ? deployer_->getDefaultSelectedBrowserInfo() : BrowserInfoList();
}

int32_t VAROLib::deployCert(const QString &pfxFilePath, const QString &pfxFilePwd,
                            const std::optional<BrowserInfoList> &browserInfo) {
  return deployer_ ? deployer_->deployCert(pfxFilePath, pfxFilePwd, browserInfo) : 1;
}

int32_t VAROLib::removeDeploiedCert(const QString &cn) {
  return deployer_ ? deployer_->removeDeploiedCert(cn) : 1;
}
