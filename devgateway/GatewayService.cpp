/*
 * Takes one request from the HTTP layer to an encrypted reply. handle() finds the operation in a
 * table, checks the session, settles the key for the reply, then parses and decrypts the form and
 * compares its names with the table before dispatch() calls the account or certificate handler.
 * Refusals take the same way out through encrypt() as results do. A new operation needs both a
 * table entry and a branch in dispatch().
 */
#include "GatewayService.h"

#include <QStringList>

#include "GatewayDatabase.h"

// What handle() must know about an operation before it can read the request: which key its values
// are under and which parameters it takes.
struct GatewayService::Operation {
  const char *name;
  FormRequest::Mode mode;
  std::vector<const char *> required;
  std::vector<const char *> optional;
};

namespace {
using Mode = FormRequest::Mode;

ReplyDocument badParams() {
  return ReplyDocument::refusal("1101", QStringLiteral("傳送的參數有誤，請重新操作"));
}

// Every request also carries "osType".
const std::vector<GatewayService::Operation> &operations() {
  // Built once on first use and not changed afterwards, so the entry that handle() finds stays
  // valid for the whole request.
  static const std::vector<GatewayService::Operation> table = {
      {"checkVersion", Mode::PublicKey, {"os", "version"}, {}},
      {"doLogin", Mode::PublicKey, {"id", "pwd"}, {}},
      {"getSysCfg", Mode::PublicKey, {"version"}, {}},
      {"doQORIdVerify", Mode::PublicKey, {"id", "pwd", "birthday"}, {}},
      {"doLogout", Mode::Session, {"version"}, {}},
      {"getFnStatus", Mode::Session, {"cn"}, {}},
      {"iAmAlive", Mode::Session, {"version"}, {}},
      {"applyCert", Mode::Session, {"csr", "userId"}, {}},
      {"renewCert", Mode::Session, {"hexSerial", "csr", "sign"}, {}},
      {"activeCert", Mode::Session, {"certApplyId"}, {"certPath"}},
      {"qryCert", Mode::Session, {"cn"}, {}},
      {"qryLastActiveCert", Mode::Session, {"cn"}, {}},
  };
  return table;
}

// Names must match exactly: each required one present and none outside the lists. For activeCert,
// osType with certApplyId fits, certPath may be added, but an extra "cn" is refused. Of the
// values, only osType is checked for being empty here.
bool namesFit(const Params &params, const GatewayService::Operation &op) {
  QStringList allowed{"osType"};
  for (const char *name : op.required) allowed << QLatin1String(name);
  for (const char *name : op.optional) allowed << QLatin1String(name);
  for (const QString &name : params.keys()) {
    if (!allowed.contains(name)) return false;
  }
  for (const char *name : op.required) {
    if (!params.contains(QLatin1String(name))) return false;
  }
  return !params.value("osType").isEmpty();
}
}  // namespace

GatewayService::GatewayService(GatewayContext &context)
    : context_(context), account_(context), certificates_(context) {}

GatewayService::HttpReply GatewayService::handle(const QString &operation,
                                                 const std::optional<QString> &sessionId,
                                                 const QString &contentType,
                                                 const QByteArray &body) {
  const auto &table = operations();
  const auto op = std::find_if(table.begin(), table.end(), [&](const Operation &o) {
    return operation == QLatin1String(o.name);
  });
  if (op == table.end()) {
    return encrypt(ReplyDocument::refusal("1102", QStringLiteral("不支援的作業")), std::nullopt);
  }
  std::optional<Session> session;
  // A session id is checked whenever one is sent, even for operations under the public key, so a
  // stale id is refused there too.
  if (sessionId) {
    SessionTable::Lookup found = context_.sessions->touch(*sessionId);
    // A session ended by the administrative command is closed here and then treated like one that
    // timed out, so the client gets the same 1003.
    if (found.state == SessionTable::State::Active && endedByAdministrator(found.session)) {
      context_.sessions->close(*sessionId);
      found.state = SessionTable::State::Expired;
    }
    if (found.state == SessionTable::State::Unknown) {
      // Without a session there is no key to answer with but the gateway's own.
      return encrypt(ReplyDocument::refusal("1002", QStringLiteral("連線資訊無效，請重新登入")),
                     std::nullopt);
    }
    // Settled before the expiry check, so that the 1003 refusal of a session operation still goes
    // out under the session's AES key.
    const auto replyKey =
        op->mode == Mode::Session ? std::optional(found.session.aesKey) : std::nullopt;
    if (found.state == SessionTable::State::Expired) {
      return encrypt(ReplyDocument::refusal("1003", QStringLiteral("連線已逾時，請重新登入")),
                     replyKey);
    }
    session = found.session;
  } else if (op->mode == Mode::Session) {
    return encrypt(ReplyDocument::refusal("1003", QStringLiteral("請先登入")), std::nullopt);
  }
  // In session mode a session is held at this point, because the branches above have returned in
  // the other cases; that makes the dereference valid.
  const auto replyKey = op->mode == Mode::Session ? std::optional(session->aesKey) : std::nullopt;
  // Compares only the beginning, so a suffix such as "; charset=utf-8" is accepted.
  if (!contentType.startsWith(QLatin1String("application/x-www-form-urlencoded"))) {
    return encrypt(badParams(), replyKey);
  }
  const auto form = FormRequest::parse(body);
  // The empty key is passed only without a session. The operation is then in public-key mode,
  // where decrypt() does not use the AES key.
  const auto params = form ? FormRequest::decrypt(*form, op->mode, *context_.cipher,
                                                  session ? session->aesKey : QByteArray())
                           : std::nullopt;
  // A malformed form, a value that does not decrypt and a wrong set of names all get the same 1101
  // reply.
  if (!params || !namesFit(*params, *op)) return encrypt(badParams(), replyKey);
  return encrypt(dispatch(*op, *params, session), replyKey);
}

ReplyDocument GatewayService::dispatch(const Operation &op, const Params &params,
                                       const std::optional<Session> &session) {
  const QLatin1String name(op.name);
  if (name == QLatin1String("checkVersion")) return account_.checkVersion(params);
  if (name == QLatin1String("doLogin")) return account_.doLogin(params);
  if (name == QLatin1String("getSysCfg")) return account_.getSysCfg();
  if (name == QLatin1String("doQORIdVerify")) return account_.doQORIdVerify(params, session);
  // The rest run in the session-key mode, so a session is held.
  if (name == QLatin1String("doLogout")) return account_.doLogout(*session);
  if (name == QLatin1String("iAmAlive")) return account_.iAmAlive();
  if (name == QLatin1String("getFnStatus")) return certificates_.getFnStatus(params, *session);
  if (name == QLatin1String("applyCert")) return certificates_.applyCert(params, *session);
  if (name == QLatin1String("renewCert")) return certificates_.renewCert(params, *session);
  if (name == QLatin1String("activeCert")) return certificates_.activeCert(params, *session);
  if (name == QLatin1String("qryCert")) return certificates_.qryCert(params, *session);
  // The last operation has no test of its own: a table entry without a branch above would end up
  // here.
  return certificates_.qryLastActiveCert(params, *session);
}

// The administrative command `end-sessions` moves the user's generation on; the running
// gateway sees it here, on the session's next request.
bool GatewayService::endedByAdministrator(const Session &session) const {
  // Opens a connection for this one check, since a GatewayDatabase object must not be shared
  // between the server's threads.
  const auto db = GatewayDatabase::open(context_.dbPath);
  const auto generation = db ? db->sessionGeneration(session.userId) : std::nullopt;
  // A session opened at generation 0 is over once the command has moved the user to 1; one opened
  // after that carries 1 and goes on.
  return generation && *generation != session.generation;
}

GatewayService::HttpReply GatewayService::encrypt(const ReplyDocument &reply,
                                                  const std::optional<QByteArray> &aesKey) const {
  const QByteArray plain = reply.toBig5();
  HttpReply out;
  // The return code is also kept outside the body, because the request log needs it and the body
  // is encrypted.
  out.rtnCode = reply.rtnCode();
  if (aesKey) {
    out.body = PeerCipher::encryptAesReply(*aesKey, plain).toLatin1();
  } else if (const auto b64 = context_.cipher->encryptReply(plain)) {
    out.body = b64->toLatin1();
  }
  // Encryption that yields nothing leaves the body empty, which becomes a plain HTTP 500.
  if (out.body.isEmpty()) out.status = 500;
  return out;
}
