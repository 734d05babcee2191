/*
 * Answers a certificate flow from the command-line options instead of dialogs. readyFor must
 * succeed before saveIssued or issued runs, because it sets the path and creates the saver that
 * both dereference. A step that fails prints its message, sets the exit status and does not call
 * done, so the flow goes no further. The status starts as failure and becomes success only in
 * issued.
 */
#include "cli/CliFlowHost.h"

#include "cli/CliCertificateStores.h"
#include "cli/CliCommand.h"
#include "cli/IssuedCertificate.h"
#include "common/CoreServices.h"
#include "common/RegexText.h"
#include "flows/PfxFileCheck.h"

// An issuance left unfinished is saved where its first run was saving.
QString CliFlowHost::defaultPath() {
  if (options_.out) return *options_.out;
  // The path remembered for this cn wins over the configured one, so a resumed issuance returns to
  // the file chosen earlier; --out overrides both.
  if (auto earlier = UnfinishedIssuance::rememberedPath(lib_.getCn().value_or(QString("")))) {
    return *earlier;
  }
  return lib_.getSysCfg(QStringLiteral("env.userPfxFilePath")).value_or(QString(""));
}

bool CliFlowHost::passwordAccepted() {
  if (const auto problem = IssuedCertificate::saveProblem(lib_, *path_, options_.pfxPassword)) {
    exitCode_ = failWith(*problem);
    return false;
  }
  return true;
}

// The file and its password are checked before the gateway issues anything.
bool CliFlowHost::readyFor(Step step) {
  if (step == Step::RenewWithOldFile) {
    if (!options_.oldPfx) {
      exitCode_ = failWith(QStringLiteral("憑證即將到期，請以 --old-pfx 指定舊憑證檔"));
      return false;
    }
    // Without --out the renewed certificate goes to the old file's own path. Only the lock is
    // taken here; a later step finds path_ already set, keeps it and checks the password against
    // it.
    path_ = options_.out.value_or(*options_.oldPfx);
    return locked();
  }
  if (!path_) path_ = defaultPath();
  return passwordAccepted() && locked();
}

bool CliFlowHost::locked() {
  // The saver is built once from path_ and reused by later steps, so changing path_ afterwards
  // would not move the file being locked and written.
  if (!saver_) {
    saver_ =
        std::make_shared<IssuedCertificateSaver>(lib_.services(), *path_, options_.pfxPassword);
    if (options_.oldPfx) saver_->alsoTryPassword(options_.oldPassword);
  }
  if (saver_->lock()) return true;
  exitCode_ = failWith(CertificateFileLock::busyMessage());
  return false;
}

void CliFlowHost::saveIssued(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                             std::function<void(int code, const SavedFile &)> done) {
  const int32_t saved = saver_->save(b64Cert, b64PrivateKey);
  // Nothing is activated when the file could not be written.
  if (saved != 0) {
    exitCode_ = failWith(UnfinishedIssuance::saveFailed(options_.flow, saved));
    // Remembering the path lets defaultPath find it on the next run for the same cn. The lock is
    // then released, since this run will not try again.
    UnfinishedIssuance::rememberPath(lib_.services().log(), lib_.getCn().value_or(QString("")),
                                     *path_);
    saver_->release();
    return;
  }
  // The saver is handed on as a shared pointer, so it lives as long as either this host or the
  // receiver keeps it.
  done(kConfirmed, {RegexText::folderOf(*path_), *path_, saver_});
}

void CliFlowHost::askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                             std::function<void(int code, const OldFile &)> done) {
  const PfxExpectation expected{QString(""), cn, serial, issuer};
  const auto check =
      checkPfxAgainst(lib_.services(), *options_.oldPfx, options_.oldPassword, expected);
  // A mismatch ends the flow before the old file and its password are handed over.
  if (check.message) {
    exitCode_ = failWith(*check.message);
    return;
  }
  done(kConfirmed, {*options_.oldPfx, options_.oldPassword});
}

void CliFlowHost::failed(int32_t code, const std::optional<QString> &errMsg) {
  // The table's text carries the cause when the exchange failed.
  const QString own = lib_.getErrMsg(code);
  const bool known = own != QString::number(code);
  // The gateway's message comes first, then the library's text, then messageFor's own lookup. A
  // library text equal to the code, such as "1234" for 1234, counts as unknown.
  exitCode_ = failWith(messageFor(code, errMsg  ? errMsg
                                        : known ? std::optional(own)
                                                : std::nullopt),
                       code);
}

void CliFlowHost::notify(const QString &message, int32_t code) {
  exitCode_ = failWith(message, code);
}

void CliFlowHost::issued(const QString &, const QString &, int32_t certId) {
  // The browsers that hold the certificate this one renews get it in its place.
  if (options_.flow == UnfinishedIssuance::Flow::Renew) {
    CliCertificateStores::replaceEarlier(lib_.services(), *path_, options_.pfxPassword, out_);
  }
  IssuedCertificate::print(lib_.services().log(), out_, *path_, certId, *saver_);
  exitCode_ = kExitOk;
}
