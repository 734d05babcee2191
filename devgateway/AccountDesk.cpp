/*
 * Answers the account operations of the gateway: each takes form parameters or a session and
 * returns a ReplyDocument that is either ok or a refusal with a code and a text. Sign-in checks
 * the password against the stored hash and opens a session in the store held by the shared
 * context; sign-out closes it there. Methods that need user data open the database anew on each
 * call.
 */
#include "AccountDesk.h"

#include "GatewayDatabase.h"
#include "Secrets.h"
#include "SysConfig.h"

ReplyDocument AccountDesk::checkVersion(const Params &params) const {
  if (params.value("os") == QLatin1String("mac") &&
      context_.acceptedVersions.contains(params.value("version"))) {
    return ReplyDocument::ok();
  }
  return ReplyDocument::refusal("1301",
                                QStringLiteral("您使用的用戶端軟體版本過舊，請更新至最新版本"));
}

ReplyDocument AccountDesk::doLogin(const Params &params) const {
  const auto db = GatewayDatabase::open(context_.dbPath);
  // A database that does not open leaves user empty, so it ends in the same 1201 refusal as a
  // wrong password.
  const auto user = db ? db->user(params.value("id")) : std::nullopt;
  // The same answer for an unknown number and a wrong password.
  if (!user || !Secrets::verify(params.value("pwd"), user->passwordHash)) {
    return ReplyDocument::refusal("1201", QStringLiteral("身分證字號或密碼錯誤，請重新輸入"));
  }
  // The session is opened with the user's current generation, or 0 when none can be read.
  const qint64 generation = db->sessionGeneration(user->id).value_or(0);
  const auto [session, keyText] = context_.sessions->open(user->id, user->cn, generation);
  return ReplyDocument::ok()
      .add("aeskey", keyText)
      .add("sessionId", session.id)
      .add("cn", user->cn);
}

ReplyDocument AccountDesk::getSysCfg() const {
  ReplyDocument reply = ReplyDocument::ok();
  for (const auto &[key, value] : SysConfig::read(context_.sysConfigPath, context_.origin)) {
    reply.add(key, value);
  }
  return reply;
}

ReplyDocument AccountDesk::doQORIdVerify(const Params &params,
                                         const std::optional<Session> &session) const {
  const QString id = params.value("id");
  const auto db = GatewayDatabase::open(context_.dbPath);
  const auto user = db ? db->user(id) : std::nullopt;
  // Without a session any id may be checked; with one, only the id of its own user.
  const bool sameUser = !session || session->userId == id;
  if (!user || !sameUser || params.value("birthday") != user->birthday ||
      !Secrets::verify(params.value("pwd"), user->pinHash)) {
    return ReplyDocument::refusal("1202", QStringLiteral("身分驗證失敗，請確認您輸入的資料"));
  }
  return ReplyDocument::ok();
}

ReplyDocument AccountDesk::doLogout(const Session &session) const {
  context_.sessions->close(session.id);
  return ReplyDocument::ok();
}

ReplyDocument AccountDesk::iAmAlive() const {
  return ReplyDocument::ok();
}
