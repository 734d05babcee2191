#include "cli/CliFlowHost.h"

#include "cli/CliCertificateStores.h"
#include "cli/CliCommand.h"
#include "cli/IssuedCertificate.h"
#include "common/RegexText.h"
#include "flows/PfxFileCheck.h"

QString CliFlowHost::defaultPath() {
  return options_.out.value_or(
      lib_.getSysCfg(QStringLiteral("env.userPfxFilePath")).value_or(QString("")));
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
    path_ = options_.out.value_or(*options_.oldPfx);
    return true;
  }
  if (!path_) path_ = defaultPath();
  return passwordAccepted();
}

void CliFlowHost::saveIssued(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                             std::function<void(int code, const SavedFile &)> done) {
  const int32_t saved = IssuedCertificate::save(b64Cert, b64PrivateKey.value_or(QString("")),
                                                *path_, options_.pfxPassword);
  // Nothing is activated when the file could not be written.
  if (saved != 0) {
    exitCode_ = failWith(UnfinishedIssuance::saveFailed(options_.flow, saved));
    return;
  }
  done(kConfirmed, {RegexText::folderOf(*path_), *path_});
}

void CliFlowHost::askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                             std::function<void(int code, const OldFile &)> done) {
  const PfxExpectation expected{QString(""), cn, serial, issuer};
  const auto check = checkPfxAgainst(*options_.oldPfx, options_.oldPassword, expected);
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
    CliCertificateStores::replaceEarlier(*path_, options_.pfxPassword, out_);
  }
  IssuedCertificate::print(out_, *path_, certId, options_.pfxPassword);
  exitCode_ = kExitOk;
}
