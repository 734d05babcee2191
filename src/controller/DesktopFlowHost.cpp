#include "controller/DesktopFlowHost.h"

#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "controller/AppDelegate.h"
#include "pki/IssuedCertificateSaver.h"

void DesktopFlowHost::askAgreement(std::function<void(int code)> done) {
  controller_.showUserAgreement([this, done = std::move(done)](int code) {
    if (auto *sheet = controller_.userAgreementWindowController_.data()) sheet->deleteLater();
    done(code);
  });
}

void DesktopFlowHost::askIdentity(std::function<void(int code, const Identity &)> done) {
  controller_.showPAXIdVerifyDialog([this, done = std::move(done)](int code) {
    if (auto *sheet = controller_.userAgreementWindowController_.data()) sheet->deleteLater();
    QORBirthdayWindow *check = controller_.qorBirthdayWindowController_.data();
    Identity identity;
    if (code == kConfirmed && !check) code = -1;  // nothing to read: the flow stays
    if (code == kConfirmed) {
      identity = {check->userID.value_or(QString()), check->userPIN.value_or(QString()),
                  check->userBirthday.value_or(QString())};
      check->deleteLater();
    }
    done(code, identity);
  });
}

void DesktopFlowHost::saveIssued(const QString &b64Cert,
                                 const std::optional<QString> &b64PrivateKey,
                                 std::function<void(int code, const SavedFile &)> done) {
  saved_ = std::move(done);
  std::optional<QString> path = controller_.getVAROlib().getCurrentPfxFilePath();
  std::optional<QString> noPassword, errMsg;
  // No password is held for a new certificate, so this opens the save dialog.
  controller_.doApplyCertSaveToPfx(b64Cert, b64PrivateKey, &path, &noPassword, &errMsg);
}

void DesktopFlowHost::saveSheetEnded(int code) {
  const auto result = controller_.savePfxFileWindowResult_.value_or(QMap<QString, QString>());
  const QString folder = result.value(QStringLiteral("pfxFilePath"));
  auto *sheet = controller_.savePfxFileController_.data();
  auto saver = sheet && code == kConfirmed ? sheet->takeSaver() : nullptr;
  if (saved_) {
    saved_(code, {folder, folder + u'/' + result.value(QStringLiteral("pfxFileName")), saver});
  }
}

void DesktopFlowHost::askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                                 std::function<void(int code, const OldFile &)> done) {
  controller_.showLoadPfxWindow(
      cn, issuer, serial, QString(""), [this, done = std::move(done)](int code) {
        const auto loaded = controller_.loadPfxFileWindowResult_.value_or(QMap<QString, QString>());
        done(code, {loaded.value(QStringLiteral("pfxFilePath")),
                    loaded.value(QStringLiteral("pfxFilePwd"))});
      });
}

void DesktopFlowHost::progress(const QString &prompt) {
  controller_.showMask(prompt);
}

void DesktopFlowHost::progressEnded() {
  controller_.hideMask();
}

void DesktopFlowHost::failed(int32_t code, const std::optional<QString> &errMsg) {
  controller_.showErrMsg(code, errMsg);
}

void DesktopFlowHost::notify(const QString &message, int32_t) {
  controller_.doAlert(message);
}

void DesktopFlowHost::issued(const QString &cn, const QString &message, int32_t) {
  controller_.doAlert(message);
  controller_.doDepCert(cn);
}

void DesktopFlowHost::statusChanged() {
  controller_.setBtnStatus();
}

void DesktopFlowHost::activationEnded(const QString &cn) {
  controller_.doQryClntCertInfo(cn, true);
}
