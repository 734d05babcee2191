/*
 * Brackets a command's gateway work between sign-in and sign-out. open checks the version, signs
 * in and only then sets the flag that makes the destructor sign out. Failures are printed here, so
 * callers just return a failure status without a message of their own.
 */
#include "cli/GatewaySession.h"

#include "cli/CliCommand.h"
#include "common/ResultCodes.h"

GatewaySession::~GatewaySession() {
  if (signedIn_) lib_.logout(lib_.getUserIdno().value_or(QString("")));
}

int GatewaySession::checkVersion(VAROLib &lib) {
  std::optional<QString> unused;
  const int32_t code = lib.versionCheck(&unused);
  // No answer is told apart from a refused version, because only the first is a connection problem
  // and carries the failure's cause.
  if (code == rc::kVersionNoAnswer) {
    failWith(lib.withFailureCause(QStringLiteral(
                 "版本檢核失敗，請檢查您的網路連線狀態並在稍後再重新嘗試使用這個軟體")),
             code);
  } else if (code != 0) {
    failWith(QStringLiteral("您目前使用的用戶端軟體版本過舊，將為您自動進行軟體更新"), code);
  }
  return code;
}

bool GatewaySession::open(const QString &id, const QString &password) {
  if (checkVersion(lib_) != 0) return false;
  std::optional<QString> errMsg;
  const int32_t code = lib_.login(id, password, &errMsg);
  if (code != 0) {
    failWith(
        errMsg && !errMsg->isEmpty() ? *errMsg : lib_.withFailureCause(QStringLiteral("登入失敗")),
        code);
    return false;
  }
  signedIn_ = true;
  return true;
}

bool GatewaySession::fnStatus(QString *status, int32_t *certCount, int32_t *effectCertCount) {
  std::optional<QString> text, errMsg;
  const int32_t code = lib_.getFnStatus(lib_.getCn().value_or(QString("")), &text, certCount,
                                        effectCertCount, &errMsg);
  // On failure status keeps its earlier value, and the session stays signed in until it is
  // destroyed.
  if (code != 0) {
    failWith(lib_.withFailureCause(QStringLiteral("無法取得憑證導引資訊")), code);
    return false;
  }
  *status = text.value_or(QString(""));
  return true;
}

bool GatewaySession::openWithStatus(const QString &id, const QString &password, QString *status) {
  int32_t count = 0, effective = 0;
  // The status is not requested when open fails. The two counts are needed for the call but
  // dropped.
  return open(id, password) && fnStatus(status, &count, &effective);
}
