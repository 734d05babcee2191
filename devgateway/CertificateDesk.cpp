/*
 * Answers the certificate requests of a logged-in user: status, application, renewal, activation
 * and two queries. Each call opens the database, reads the user's certificates and condenses them
 * into a CertSummary, whose two-digit status decides what applyCert and renewCert allow. Both of
 * these store a new certificate as pending and return it; it counts as active only after
 * activeCert reports it, which also supersedes the one before. The calls that write do so inside a
 * Transaction, so an early return leaves the stored data unchanged.
 */
#include "CertificateDesk.h"

#include <openssl/err.h>

#include <QDateTime>

#include "CertTexts.h"
#include "common/Codec.h"

namespace {
constexpr qint64 kDay = 24 * 60 * 60;
// Applied twice: issue() dates notBefore 60 seconds back, and CertSummary::of allows another 60
// before that.
constexpr qint64 kBackdate = 60;  // tolerate small clock differences at the client

ReplyDocument refuse(const char *code, const QString &message) {
  return ReplyDocument::refusal(QString::fromLatin1(code), message);
}

ReplyDocument systemError() {
  return refuse("9999", QStringLiteral("系統忙碌中，請稍後再試"));
}

ReplyDocument wrongName() {
  return refuse("2301", QStringLiteral("憑證名稱與登入的使用者不符"));
}

// Rolls back unless committed.
class Transaction {
 public:
  // Remembers whether begin() succeeded, so that the destructor never rolls back a transaction
  // that was not opened. Callers must check ok() before they write.
  explicit Transaction(GatewayDatabase &db) : db_(db), open_(db.begin()) {}
  ~Transaction() {
    if (open_) db_.rollback();
  }
  bool ok() const { return open_; }
  bool commit() {
    open_ = false;
    return db_.commit();
  }

 private:
  GatewayDatabase &db_;
  bool open_;
};

// The signature must be attached PKCS#7 signedData by exactly the given certificate over
// exactly the given bytes.
bool signedBy(const QString &b64Sign, const QByteArray &content, X509 *signer) {
  // Undecodable and empty input both count as not signed, so a missing signature needs no separate
  // check by the caller.
  const auto der = Codec::base64Decode(b64Sign);
  if (!der || der->isEmpty()) return false;
  const auto *at = reinterpret_cast<const unsigned char *>(der->constData());
  // d2i_PKCS7 advances the pointer it is given, hence the separate variable; the decoded bytes
  // stay owned by der.
  ossl::Pkcs7Ptr p7(d2i_PKCS7(nullptr, &at, long(der->size())));
  // Detached signatures are turned away because the signed content is read out of the structure
  // below. Exactly one signer is required, so the result can only refer to the given certificate.
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || PKCS7_get_detached(p7.get()) ||
      sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7.get())) != 1) {
    ERR_clear_error();
    return false;
  }
  // PKCS7_verify takes candidate signers as a stack. The stack pointer frees its elements too, so
  // it gets a duplicate, and release() gives up ownership only after the push has succeeded;
  // otherwise the copy would be freed twice or leak.
  ossl::X509StackPtr only(sk_X509_new_null());
  ossl::X509Ptr copy(X509_dup(signer));
  if (!only || !copy || !sk_X509_push(only.get(), copy.get())) return false;
  copy.release();
  ossl::Bio out(BIO_new(BIO_s_mem()));
  // NOINTERN ignores certificates embedded in the message, leaving the given one as the only
  // possible signer. NOVERIFY skips the chain check, which is why no store is passed; the
  // signature itself is still verified.
  const int verified = PKCS7_verify(p7.get(), only.get(), nullptr, nullptr, out.get(),
                                    PKCS7_NOINTERN | PKCS7_NOVERIFY);
  ERR_clear_error();
  if (verified != 1) return false;
  char *data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  // A good signature only proves that the embedded content was signed, so that content must still
  // equal the expected bytes. The data belongs to the BIO and is copied into the QByteArray.
  return QByteArray(data, qsizetype(size)) == content;
}

struct CertState {
  const char *code;
  const char *message;
};

// The order matters: a superseded certificate reports "3" even when it has also expired, and one
// that was never activated reports "0" whatever its dates.
CertState stateOf(const CertRecord &cert, qint64 now) {
  if (!cert.activatedAt) return {"0", "尚未啟用"};
  if (cert.superseded) return {"3", "已更新"};
  if (now >= cert.notAfter) return {"2", "已逾期"};
  return {"1", "有效"};
}
}  // namespace

// Relies on the newest-first order: the first open entry becomes pending, and since the comparison
// of activation times is strict, the newer of two certificates activated in the same second wins.
// A superseded certificate can still be lastActive, but then valid is false.
CertSummary CertSummary::of(const std::vector<CertRecord> &certs, qint64 now) {
  CertSummary s;
  s.certCount = int(certs.size());
  for (const CertRecord &c : certs) {  // newest first
    if (!c.activatedAt && !c.superseded && !s.pending) s.pending = c;
    if (c.activatedAt && (!s.lastActive || *c.activatedAt > *s.lastActive->activatedAt)) {
      s.lastActive = c;
    }
  }
  s.valid = s.lastActive && !s.lastActive->superseded &&
            now >= s.lastActive->notBefore - kBackdate && now < s.lastActive->notAfter;
  return s;
}

// A pending certificate takes precedence over everything else, so an unfinished renewal stays "02"
// even if the old certificate expires meanwhile. Without one, a missing or expired certificate
// gives "10", and a valid one gives "00" until renewFrom and "01" from that second on.
QString CertSummary::fnStatus(qint64 now) const {
  if (pending) return pending->kind == QLatin1String("renew") ? "02" : "20";
  if (!valid) return "10";
  return now >= lastActive->renewFrom ? "01" : "00";
}

QString CertificateDesk::effectiveStatus(const UserRecord &user, const CertSummary &summary,
                                         qint64 now) {
  const auto &forced = user.statusOverride;
  // Shorter overrides are ignored because applyCert reads the first character and renewCert the
  // second without checking the length.
  return forced && forced->size() >= 2 ? *forced : summary.fnStatus(now);
}

ReplyDocument CertificateDesk::getFnStatus(const Params &params, const Session &session) const {
  if (params.value("cn") != session.cn) return wrongName();
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const auto db = GatewayDatabase::open(context_.dbPath);
  const auto user = db ? db->user(session.userId) : std::nullopt;
  if (!user) return systemError();
  const CertSummary summary = CertSummary::of(db->certs(user->id), now);
  // An override changes fnStatus only; both counts still come from the stored certificates.
  return ReplyDocument::ok()
      .add("fnStatus", effectiveStatus(*user, summary, now))
      .add("certCount", QString::number(summary.certCount))
      .add("effectCertCount", QString::number(summary.valid ? 1 : 0));
}

std::optional<CertRecord> CertificateDesk::issue(GatewayDatabase &db, X509_REQ *request,
                                                 const Session &session, const QString &kind,
                                                 qint64 now) const {
  // With certDays 365 and renewDays 30, notAfter is 365 days from now and renewal becomes due
  // after 335 days.
  const CertificateAuthority::Validity validity{now - kBackdate, now + context_.certDays * kDay};
  ossl::X509Ptr cert = context_.ca->issue(request, validity);
  if (!cert) return std::nullopt;
  CertRecord record;
  record.userId = session.userId;
  record.kind = kind;
  record.serial = CertTexts::serialHex(cert.get());
  record.der = CertificateAuthority::der(cert.get());
  record.notBefore = validity.notBefore;
  record.notAfter = validity.notAfter;
  record.renewFrom = validity.notAfter - context_.renewDays * kDay;
  record.issuedAt = now;
  // Runs in the caller's transaction, so the record is kept only if the caller commits. The id
  // from the insert is what the client later sends to activate.
  const auto id = db.insertCert(record);
  if (!id) return std::nullopt;
  record.certId = *id;
  return record;
}

ReplyDocument CertificateDesk::applyCert(const Params &params, const Session &session) const {
  if (params.value("userId") != session.userId) {
    return refuse("2004", QStringLiteral("申請人與登入的使用者不符"));
  }
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const auto db = GatewayDatabase::open(context_.dbPath);
  if (!db) return systemError();
  // Declared after db and therefore destroyed before it, so a rollback still has an open database.
  Transaction tx(*db);
  const auto user = db->user(session.userId);
  if (!tx.ok() || !user) return systemError();
  const CertSummary summary = CertSummary::of(db->certs(user->id), now);
  const QChar state = effectiveStatus(*user, summary, now).front();
  const QString csr = params.value("csr");
  // An application already begun is answered with the stored certificate, so a client that lost
  // the reply can fetch it again by sending no csr.
  if (state == u'2') {
    if (!csr.isEmpty()) return refuse("2005", QStringLiteral("您尚有未完成的憑證申請"));
    if (!summary.pending) return refuse("2006", QStringLiteral("查無未完成的憑證申請"));
    return certReply(*summary.pending);
  }
  if (state != u'1') return refuse("2001", QStringLiteral("您目前無須申請憑證"));
  ossl::X509ReqPtr request = CertificateAuthority::parseRequest(csr);
  if (!request) return refuse("2002", QStringLiteral("憑證申請檔格式錯誤"));
  if (const auto reason = CertificateAuthority::checkRequest(request.get(), session.cn)) {
    return refuse("2003", *reason);
  }
  // The computed status is never "10" while something is pending, so this matters only under an
  // override. Superseding the old entry keeps a single open one.
  if (summary.pending && !db->markSuperseded(summary.pending->certId)) return systemError();
  const auto issued = issue(*db, request.get(), session, QStringLiteral("apply"), now);
  if (!issued || !tx.commit()) return systemError();
  return certReply(*issued);
}

ReplyDocument CertificateDesk::renewCert(const Params &params, const Session &session) const {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const auto db = GatewayDatabase::open(context_.dbPath);
  if (!db) return systemError();
  Transaction tx(*db);
  const auto user = db->user(session.userId);
  if (!tx.ok() || !user) return systemError();
  const CertSummary summary = CertSummary::of(db->certs(user->id), now);
  const QChar state = effectiveStatus(*user, summary, now).at(1);
  if (state != u'1' && state != u'2') return refuse("2101", QStringLiteral("您目前無法更新憑證"));
  // Checked for both states, so the client must name the certificate being replaced even when it
  // only fetches an unfinished renewal again.
  if (!summary.lastActive || params.value("hexSerial") != summary.lastActive->serial) {
    return refuse("2102", QStringLiteral("憑證序號與最後啟用的憑證不符"));
  }
  const QString csr = params.value("csr");
  const QString sign = params.value("sign");
  if (state == u'2') {
    if (!csr.isEmpty() || !sign.isEmpty()) {
      return refuse("2105", QStringLiteral("您尚有未完成的憑證更新"));
    }
    if (!summary.pending) return refuse("2106", QStringLiteral("查無未完成的憑證更新"));
    return certReply(*summary.pending);
  }
  ossl::X509ReqPtr request = CertificateAuthority::parseRequest(csr);
  if (!request) return refuse("2002", QStringLiteral("憑證申請檔格式錯誤"));
  if (const auto reason = CertificateAuthority::checkRequest(request.get(), session.cn)) {
    return refuse("2003", *reason);
  }
  ossl::X509Ptr oldCert = CertificateAuthority::certFromDer(summary.lastActive->der);
  // The signature covers the csr text exactly as received, in UTF-8, and must come from the last
  // active certificate. This ties the new request to the holder of the old key.
  if (!oldCert || !signedBy(sign, csr.toUtf8(), oldCert.get())) {
    return refuse("2103", QStringLiteral("憑證更新的簽章驗證失敗"));
  }
  if (summary.pending && !db->markSuperseded(summary.pending->certId)) return systemError();
  const auto issued = issue(*db, request.get(), session, QStringLiteral("renew"), now);
  if (!issued || !tx.commit()) return systemError();
  return certReply(*issued);
}

ReplyDocument CertificateDesk::activeCert(const Params &params, const Session &session) const {
  bool number = false;
  const qint64 certId = params.value("certApplyId").toLongLong(&number);
  const auto unknown = [] { return refuse("2201", QStringLiteral("查無此憑證申請資料")); };
  if (!number) return unknown();
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const auto db = GatewayDatabase::open(context_.dbPath);
  if (!db) return systemError();
  Transaction tx(*db);
  if (!tx.ok()) return systemError();
  // Only the session user's certificates are searched, so another user's id gets the same answer
  // as an unknown one.
  const std::vector<CertRecord> certs = db->certs(session.userId);
  const CertSummary summary = CertSummary::of(certs, now);
  const auto match = std::find_if(certs.begin(), certs.end(),
                                  [&](const CertRecord &c) { return c.certId == certId; });
  if (match == certs.end() || match->superseded) return unknown();
  if (match->activatedAt) {
    // Reporting the certificate in force again changes nothing.
    return summary.lastActive && summary.lastActive->certId == certId ? ReplyDocument::ok()
                                                                      : unknown();
  }
  // Earlier certificates are retired before the new one is activated, in one transaction, so a
  // failure part way leaves the previous one in force.
  for (const CertRecord &c : certs) {
    if (c.activatedAt && !c.superseded && !db->markSuperseded(c.certId)) return systemError();
  }
  if (!db->activate(certId, now, params.value("certPath")) || !tx.commit()) return systemError();
  return ReplyDocument::ok();
}

ReplyDocument CertificateDesk::qryCert(const Params &params, const Session &session) const {
  if (params.value("cn") != session.cn) return wrongName();
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const auto db = GatewayDatabase::open(context_.dbPath);
  if (!db) return systemError();
  const CertSummary summary = CertSummary::of(db->certs(session.userId), now);
  // Binds to a member of summary without copying. A pending certificate is shown only when none
  // was ever activated.
  const auto &current = summary.lastActive ? summary.lastActive : summary.pending;
  if (!current) return refuse("2302", QStringLiteral("查無憑證資料"));
  ossl::X509Ptr cert = CertificateAuthority::certFromDer(current->der);
  if (!cert) return systemError();
  const CertState state = stateOf(*current, now);
  return ReplyDocument::ok()
      .add("certUserId", session.userId)
      .add("cn", CertTexts::commonName(X509_get_subject_name(cert.get())))
      .add("issuer", issuerOf(*current))
      .add("serial", current->serial)
      .add("notBefore", CertTexts::localTime14(current->notBefore))
      .add("notAfter", CertTexts::localTime14(current->notAfter))
      .add("state", QString::fromLatin1(state.code))
      .add("stateMessage", QString::fromUtf8(state.message))
      .add("actFlg", current->activatedAt ? "Y" : "N");
}

ReplyDocument CertificateDesk::qryLastActiveCert(const Params &params,
                                                 const Session &session) const {
  if (params.value("cn") != session.cn) return wrongName();
  const auto db = GatewayDatabase::open(context_.dbPath);
  if (!db) return systemError();
  const CertSummary summary =
      CertSummary::of(db->certs(session.userId), QDateTime::currentSecsSinceEpoch());
  // An expired or superseded certificate is still reported here, since lastActive does not depend
  // on valid.
  if (!summary.lastActive) return refuse("2302", QStringLiteral("查無已啟用的憑證"));
  const CertRecord &last = *summary.lastActive;
  ossl::X509Ptr cert = CertificateAuthority::certFromDer(last.der);
  if (!cert) return systemError();
  return ReplyDocument::ok()
      .add("cn", CertTexts::commonName(X509_get_subject_name(cert.get())))
      .add("issuer", issuerOf(last))
      .add("serial", last.serial)
      .add("hexSerial", last.serial)
      .add("notBefore", CertTexts::localTime14(last.notBefore))
      .add("notAfter", CertTexts::localTime14(last.notAfter));
}

// Shared by new and repeated replies: both are rebuilt from the stored DER, so fetching again
// yields the same certificate. The certId sent here is what activeCert takes as certApplyId.
ReplyDocument CertificateDesk::certReply(const CertRecord &cert) const {
  ossl::X509Ptr x509 = CertificateAuthority::certFromDer(cert.der);
  if (!x509) return systemError();
  const QByteArray bytes = context_.ca->replyBytes(x509.get(), context_.certFormat);
  if (bytes.isEmpty()) return systemError();
  return ReplyDocument::ok()
      .add("cert", QString::fromLatin1(bytes.toBase64()))
      .addGroup("certInfo", {{"certId", QString::number(cert.certId)},
                             {"cn", CertTexts::commonName(X509_get_subject_name(x509.get()))},
                             {"serial", cert.serial},
                             {"issuer", issuerOf(cert)},
                             {"notBefore", CertTexts::localTime14(cert.notBefore)},
                             {"notAfter", CertTexts::localTime14(cert.notAfter)}});
}

QString CertificateDesk::issuerOf(const CertRecord &cert) const {
  ossl::X509Ptr x509 = CertificateAuthority::certFromDer(cert.der);
  return x509 ? CertTexts::oneLineName(X509_get_issuer_name(x509.get())) : QString();
}
