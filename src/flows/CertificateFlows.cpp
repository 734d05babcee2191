/*
 * Runs certificate application and renewal as chains of host callbacks: a step that needs a person
 * hands the host a lambda and returns, and the lambda starts the next step. Both chains go through
 * a gateway call, saveIssued, rememberPath and activeCert, then meet in activated(). The lambdas
 * hold this, so the object and the lib and host it refers to must outlive a pending answer. They
 * copy cn and the record, because the caller's references may be gone by then. A host may also
 * answer at once, so a later step can run inside the call that asked for it.
 */
#include "flows/CertificateFlows.h"

#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "gateway/ReplyReader.h"
#include "pki/IssuedCertificateSaver.h"

namespace {
// The gateway's answer to identity data it found wrong, with its text as "<1202>…". Any other
// refusal (a locked account among them) or a failed connection ends the application.
bool identityMayBeTriedAgain(int32_t code, const std::optional<QString> &errMsg) {
  // Code and text must both fit. The test of errMsg comes before it is dereferenced, so a refusal
  // without text counts as final.
  return code == rc::kLoginRefused && errMsg && errMsg->startsWith(QStringLiteral("<1202>"));
}
}  // namespace

// Gives 0 when the gateway call returned no record.
int32_t CertificateFlows::certIdOf(const std::optional<CertInfo> &record) {
  return record ? ReplyReader::leadingInt(record->value(QStringLiteral("certId"))) : 0;
}

// ============================================================================ application

void CertificateFlows::apply(const QString &cn) {
  host_.progress(QString());
  host_.askAgreement([this, cn](int code) {
    // Cancelling the agreement only closes the progress display; renew() also tells the user with
    // a message.
    if (code == FlowHost::kCancelled) host_.progressEnded();
    if (code == FlowHost::kConfirmed) applyAfterAgreement(cn);
  });
}

void CertificateFlows::applyAfterAgreement(const QString &cn) {
  host_.askIdentity(identityAnswer(cn));
}

// Builds the same answer handler for the first question and for each repeat, so newly typed data
// goes back through applyWithIdentity. No count of tries is kept here; the gateway's reply decides
// whether another one follows.
std::function<void(int, const FlowHost::Identity &)> CertificateFlows::identityAnswer(
    const QString &cn) {
  return [this, cn](int code, const FlowHost::Identity &identity) {
    if (code == FlowHost::kCancelled) host_.progressEnded();
    if (code == FlowHost::kConfirmed) applyWithIdentity(cn, identity);
  };
}

void CertificateFlows::applyWithIdentity(const QString &cn, const FlowHost::Identity &identity) {
  host_.progress(QStringLiteral("身份驗證進行中，請稍候..."));
  std::optional<QString> errMsg;
  const int32_t checked = lib_.qorIDVerify(identity.id, identity.pin, identity.birthday, &errMsg);
  if (checked != 0) {
    // Wrong data is typed again where it was typed; the agreement stands.
    if (identityMayBeTriedAgain(checked, errMsg)) {
      host_.progress(QString());
      // True means the host has taken over the handler and the flow goes on from there, so this
      // call must return without ending the progress or reporting a failure. False falls through
      // to the ordinary failure path.
      if (host_.askIdentityAgain(*errMsg, identity, identityAnswer(cn))) return;
    }
    host_.progressEnded();
    host_.failed(checked, errMsg);
    return;
  }
  // When the host refuses, nothing is reported or closed here; that is left to the host.
  if (host_.readyFor(FlowHost::Step::Apply)) applyForCertificate(cn);
}

void CertificateFlows::applyForCertificate(const QString &cn) {
  host_.progress(QStringLiteral("正在進行憑證申請..."));
  std::optional<QString> key, cert, errMsg;
  std::optional<CertInfo> record;
  const int32_t code = lib_.applyCert(cn, &key, &cert, &record, &errMsg);
  host_.progress(QStringLiteral("正在取回憑證資訊..."));
  if (code != 0) {
    host_.progressEnded();
    host_.failed(code, errMsg);
    // Told after a failure too, since the attempt itself may have changed the function status.
    host_.statusChanged();
    return;
  }
  host_.progress(QStringLiteral("正在儲存憑證資訊..."));
  // The key goes on as the optional that applyCert filled, so the host can tell an absent key from
  // an empty one. The code inside the lambda is the host's sheet code, not the gateway result
  // above.
  host_.saveIssued(cert.value_or(QString("")), key,
                   [this, cn, record](int code, const FlowHost::SavedFile &saved) {
                     activateApplication(cn, record, code, saved);
                   });
}

void CertificateFlows::activateApplication(const QString &cn, const std::optional<CertInfo> &record,
                                           int code, const FlowHost::SavedFile &saved) {
  // At this point applyCert has succeeded, but activeCert is not called, so the gateway is never
  // told of a saved file.
  if (code == FlowHost::kCancelled) {
    host_.notify(QStringLiteral("使用者取消儲存憑證檔，憑證申請未完成"));
    host_.progressEnded();
    return;
  }
  if (code != FlowHost::kConfirmed) return;
  // Comes before the gateway is told. activated() calls forget only for result 0, so after a
  // failed activation nothing here takes the remembered path back.
  UnfinishedIssuance::rememberPath(lib_.services().log(), cn, saved.path);
  std::optional<QString> errMsg;
  const int32_t certId = certIdOf(record);
  // An application passes the folder it saved to; a renewal passes nullopt in this place.
  const int32_t result = lib_.activeCert(certId, saved.folder, &errMsg);
  activated(cn, certId, result,
            {UnfinishedIssuance::Flow::Apply, QStringLiteral("已完成憑證儲存"),
             QStringLiteral("憑證申請完成")},
            saved);
}

// The file is saved either way; when the gateway was not told, the message says what is left
// and the key file stays for the next run. The file's lock is held until the gateway has
// answered, not while a person reads the outcome.
void CertificateFlows::activated(const QString &cn, int32_t certId, int32_t result,
                                 const Activation &texts, const FlowHost::SavedFile &saved) {
  if (result == 0) {
    // The saver must hear of the success before release() gives up the lock. A failure reaches it
    // only as a release without this call. The saver may be null, hence the test before each use.
    if (saved.saver) saved.saver->activated();
    UnfinishedIssuance::forget(cn);
  }
  if (saved.saver) saved.saver->release();
  if (result != 0) {
    // Not sent, or not answered: the cause says which (none when the gateway refused).
    host_.notify(lib_.withFailureCause(
        UnfinishedIssuance::activationFailed(texts.flow, saved.path, result)));
    host_.progressEnded();
  } else {
    host_.progress(texts.progress);
    host_.progressEnded();
    // Comes before issued(), so the host knows the new path by the time the renewal is announced.
    // An application skips it.
    if (texts.flow == UnfinishedIssuance::Flow::Renew) host_.renewed(saved.path);
    host_.issued(cn, withPrevious(texts.done, saved), certId);
  }
  // Both outcomes end here, with activationEnded as the last call of either flow.
  host_.statusChanged();
  host_.activationEnded(cn);
}

// Returns the message unchanged when there is no saver or it kept no previous file; otherwise a
// second line names the kept path.
QString CertificateFlows::withPrevious(const QString &message, const FlowHost::SavedFile &saved) {
  if (!saved.saver || !saved.saver->previousPath()) return message;
  return message + QStringLiteral("\n原有的憑證檔已保留於 %1").arg(*saved.saver->previousPath());
}

// ============================================================================ renewal

void CertificateFlows::renew(const QString &cn, const QString &fnStatus) {
  host_.progress(QString());
  host_.askAgreement([this, cn, fnStatus](int code) {
    if (code == FlowHost::kCancelled) {
      host_.progressEnded();
      host_.notify(QStringLiteral("使用者按下取消鍵，無法進行憑證更新"));
      return;
    }
    if (code == FlowHost::kConfirmed) renewByState(cn, fnStatus);
  });
}

void CertificateFlows::renewByState(const QString &cn, const QString &fnStatus) {
  // Only the second character of fnStatus counts: "02" gives 2 and "012" gives 1. A text shorter
  // than two characters hands leadingInt an empty string.
  const int32_t state = ReplyReader::leadingInt(fnStatus.mid(1, 1));
  if (state == 2) {
    host_.progress(QStringLiteral("正在接續前次未完成的憑證更新..."));
    // The empty path and password stand for the unfinished renewal, so no old file is asked for.
    // The result can be dropped because renewWith has already reported a gateway failure to the
    // host.
    renewWith(cn, QString(""), QString(""));
  } else if (state == 1) {
    host_.progress(QStringLiteral("正在進行憑證更新..."));
    renewWithSign(cn);
  } else {
    host_.progressEnded();
    host_.notify(QStringLiteral("您目前不允許進行憑證更新"), rc::kRenewNotAllowed);
  }
}

void CertificateFlows::renewWithSign(const QString &cn) {
  // Asked before the gateway is contacted, so a host that refuses costs no request.
  if (!host_.readyFor(FlowHost::Step::RenewWithOldFile)) return;
  host_.progress(QStringLiteral("取得將屆期舊憑證資訊中..."));
  const auto last = lib_.getLastActiveCertInfo(cn);
  // No answer and an empty one are treated alike: without issuer and serial the host has nothing
  // to check the old file against.
  if (!last || last->isEmpty()) {
    host_.progressEnded();
    host_.notify(QStringLiteral("讀取伺服器端將屆期憑證資訊失敗，請稍後再嘗試進行憑證更新"));
    return;
  }
  host_.progress(QStringLiteral("正在驗證舊憑證資訊"));
  host_.askOldFile(cn, last->value(QStringLiteral("issuer")), last->value(QStringLiteral("serial")),
                   [this, cn](int code, const FlowHost::OldFile &old) {
                     if (code == FlowHost::kCancelled) {
                       host_.progressEnded();
                       host_.notify(QStringLiteral("使用者按下取消鍵，憑證更新取消"));
                     }
                     // Also ends the cancelled case, whose message has been given just above.
                     if (code != FlowHost::kConfirmed) return;
                     host_.progress(QStringLiteral("正在進行憑證更新"));
                     renewWith(cn, old.path, old.password);
                   });
}

// Returns -1 when the host refuses the step, otherwise the gateway's code. A 0 means the
// certificate was issued and handed to saveIssued; it does not tell whether it was saved or
// activated, as the host may answer later.
int32_t CertificateFlows::renewWith(const QString &cn, const QString &pfxFilePath,
                                    const QString &pfxFilePwd) {
  // The resumed renewal comes straight here without the RenewWithOldFile check, so this is the one
  // check both routes pass.
  if (!host_.readyFor(FlowHost::Step::Renew)) return -1;
  std::optional<QString> cert, errMsg;
  std::optional<CertInfo> record;
  const int32_t code = lib_.renewCert(cn, pfxFilePath, pfxFilePwd, &cert, &record, &errMsg);
  if (code != 0) {
    host_.progressEnded();
    host_.failed(code, errMsg);
    return code;
  }
  host_.progress(QStringLiteral("正在儲存憑證資訊"));
  host_.saveIssued(cert.value_or(QString("")), QString(""),
                   [this, cn, record](int code, const FlowHost::SavedFile &saved) {
                     activateRenewal(cn, record, code, saved);
                   });
  return code;
}

void CertificateFlows::activateRenewal(const QString &cn, const std::optional<CertInfo> &record,
                                       int code, const FlowHost::SavedFile &saved) {
  // The gateway has already issued the renewal by now; cancelling leaves it without a remembered
  // path and without activation.
  if (code == FlowHost::kCancelled) {
    host_.progressEnded();
    host_.notify(QStringLiteral("使用者按下取消鍵，無法儲存憑證，憑證更新未完成"));
    return;
  }
  if (code != FlowHost::kConfirmed) return;
  UnfinishedIssuance::rememberPath(lib_.services().log(), cn, saved.path);
  host_.progress(QStringLiteral("正在回報憑證儲存狀態"));
  std::optional<QString> errMsg;
  const int32_t certId = certIdOf(record);
  const int32_t result = lib_.activeCert(certId, std::nullopt, &errMsg);
  activated(cn, certId, result,
            {UnfinishedIssuance::Flow::Renew, QStringLiteral("憑證更新已完成"),
             QStringLiteral("憑證更新完成!!")},
            saved);
}
