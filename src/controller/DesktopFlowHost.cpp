/*
 * Gives the certificate flows their dialogs, alerts and follow-up actions on the desktop. A flow
 * asks for something with a completion callback; a sheet is created, filled and begun, and its end
 * handler collects what the user entered before calling back with the code. The dialog members let
 * the handlers find the sheet again after it has ended. The save dialog reports its choice
 * separately through getSavePfxWindowData, which must run before its end handler for the path to
 * reach the flow.
 */
#include "controller/DesktopFlowHost.h"

#include <QLineEdit>

#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "common/CoreServices.h"
#include "common/RegexText.h"
#include "common/SystemLog.h"
#include "controller/AlertPresenter.h"
#include "controller/CurrentPfxFile.h"
#include "controller/PfxFileSheets.h"
#include "flows/CertificateRecord.h"
#include "flows/PasswordPolicy.h"
#include "gateway/VAROLib.h"
#include "pki/IssuedCertificateSaver.h"

namespace {
void logHandler(const SystemLog &log, const SheetPresenter::SheetHandler &handler) {
  log.write(handler ? QStringLiteral("handler is not nil")
                    : QStringLiteral("handler is nil before pass to next function!!"));
}
}  // namespace

// ==================================================================== agreement and identity

void DesktopFlowHost::askAgreement(std::function<void(int code)> done) {
  showUserAgreement([this, done = std::move(done)](int code) {
    // deleteLater leaves the sheet alive until control returns to the event loop, so it is not
    // destroyed while its own end handler may still be running.
    if (auto *sheet = userAgreementWindowController_.data()) sheet->deleteLater();
    done(code);
  });
}

void DesktopFlowHost::showUserAgreement(SheetPresenter::SheetHandler handler) {
  auto *sheet = parts_.sheets.replaceDialog(userAgreementWindowController_);
  // Logged before the handler is moved on; afterwards its state could no longer be relied on.
  logHandler(parts_.lib.services().log(), handler);
  parts_.sheets.beginSheet(sheet, std::move(handler));
}

void DesktopFlowHost::askIdentity(std::function<void(int code, const Identity &)> done) {
  showPAXIdVerifyDialog(identityRead(std::move(done)));
}

bool DesktopFlowHost::askIdentityAgain(const QString &message, const Identity &typed,
                                       std::function<void(int code, const Identity &)> done) {
  auto *sheet = parts_.sheets.replaceDialog(qorBirthdayWindowController_);
  // Identity number and birthday are filled in again from the last attempt, but the PIN is not, so
  // the user has to type it anew.
  sheet->userID = typed.id;
  sheet->userBirthday = typed.birthday;
  sheet->windowDidLoad();
  // Comes after windowDidLoad, so that the dialog's setup is done before the message is put on it.
  sheet->showRefusal(message);
  auto handler = identityRead(std::move(done));
  logHandler(parts_.lib.services().log(), handler);
  parts_.sheets.beginSheet(sheet, std::move(handler));
  return true;
}

// Builds the end handler shared by the first identity check and its repetition. It reads the
// dialog only on confirmation; with another code the flow gets that code and an empty identity.
SheetPresenter::SheetHandler DesktopFlowHost::identityRead(
    std::function<void(int code, const Identity &)> done) {
  return [this, done = std::move(done)](int code) {
    // The agreement sheet may still exist when the identity check follows it; it is released here
    // as well.
    if (auto *sheet = userAgreementWindowController_.data()) sheet->deleteLater();
    QORBirthdayWindow *check = qorBirthdayWindowController_.data();
    Identity identity;
    if (code == kConfirmed && !check) code = -1;  // nothing to read: the flow stays
    if (code == kConfirmed) {
      // The values are copied out before the dialog is given up for deletion; a field the user
      // left unset becomes an empty string.
      identity = {check->userID.value_or(QString()), check->userPIN.value_or(QString()),
                  check->userBirthday.value_or(QString())};
      check->deleteLater();
    }
    done(code, identity);
  };
}

void DesktopFlowHost::showPAXIdVerifyDialog(SheetPresenter::SheetHandler handler) {
  auto *sheet = parts_.sheets.replaceDialog(qorBirthdayWindowController_);
  logHandler(parts_.lib.services().log(), handler);
  // The first check starts from the identity number typed in the main window; for a repetition
  // askIdentityAgain takes the one from the previous attempt.
  sheet->userID = parts_.idnoField->text();
  sheet->windowDidLoad();
  parts_.sheets.beginSheet(sheet, std::move(handler));
}

// ================================================================================ saving

// The save step of both flows: the issued certificate is stored where, and under the password,
// the user chooses in the save dialog.
void DesktopFlowHost::saveIssued(const QString &b64Cert,
                                 const std::optional<QString> &b64PrivateKey,
                                 std::function<void(int code, const SavedFile &)> done) {
  showSavePfxWindow(b64Cert, b64PrivateKey, [this, done = std::move(done)](int code) {
    // Holds what getSavePfxWindowData stored, still without a saver; if nothing was ever stored,
    // the flow gets an empty SavedFile.
    SavedFile saved = savePfxFileWindowResult_.value_or(SavedFile());
    // The saver holds the file's lock until the activation has answered.
    auto *sheet = savePfxFileController_.data();
    // The saver is taken out of the dialog only on confirmation and travels on in the result, so
    // the file's lock no longer depends on the dialog's lifetime.
    if (sheet && code == kConfirmed) saved.saver = sheet->takeSaver();
    // The saver knows what it wrote: no second opening of the file just to record it.
    if (saved.saver)
      recordCertificate(parts_.lib.services().log(), saved.path, saved.saver->certInfo());
    done(code, saved);
  });
}

void DesktopFlowHost::showSavePfxWindow(const QString &b64Cert,
                                        const std::optional<QString> &b64PrivateKey,
                                        SheetPresenter::SheetHandler handler) {
  auto *sheet = parts_.sheets.replaceDialog(savePfxFileController_, parts_.lib.services());
  // Routes the dialog's choice of folder, name and password to getSavePfxWindowData on this
  // object.
  sheet->delegate = this;
  // The dialog proposes the place and name of the current file. Without a current file both fields
  // keep what the dialog itself starts with.
  if (const auto current = parts_.lib.getCurrentPfxFilePath()) {
    sheet->pfxFilePath = RegexText::folderOf(*current);
    sheet->pfxFileName = RegexText::fileNameOf(*current);
  }
  sheet->b64Cert = b64Cert;
  sheet->b64PrivateKey = b64PrivateKey;
  sheet->pfxFilePwd = QString("");
  // Read from the server configuration each time the dialog opens, so the rules are those held at
  // that moment.
  sheet->policy = PasswordPolicy::fromConfig(parts_.lib.getSvrCfg());
  sheet->windowDidLoad();
  parts_.sheets.beginSheet(sheet, std::move(handler));
}

// Called by the save dialog as its delegate. Besides keeping the result for saveIssued, it makes
// the saved file the current one, which also updates the label and the path remembered for the
// user.
void DesktopFlowHost::getSavePfxWindowData(const QString &pfxFilePath, const QString &pfxFileName,
                                           const QString &pfxFilePwd) {
  // Folder and name are joined with a slash: "/home/a" and "x.pfx" give "/home/a/x.pfx". SavedFile
  // carries the folder alone as well as this full path.
  const QString path = pfxFilePath + u'/' + pfxFileName;
  savePfxFileWindowResult_ = SavedFile{pfxFilePath, path, nullptr};
  parts_.current.setCurrentPfxFilePath(path);
  parts_.current.setCurrentPfxFilePwd(pfxFilePwd);
}

// ============================================================================ old file

void DesktopFlowHost::askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                                 std::function<void(int code, const OldFile &)> done) {
  parts_.pfxFileSheets.showLoadPfxWindow(
      cn, issuer, serial, QString(""),
      [done = std::move(done)](int code, const PfxFileSheets::LoadedPfx &loaded) {
        // The flow gets the code unchanged, with just the path and password; the certificate
        // details read by the dialog are not passed on.
        done(code, {loaded.path, loaded.password});
      });
}

// ================================================================== progress and outcomes

void DesktopFlowHost::progress(const QString &prompt) {
  parts_.alerts.showMask(prompt);
}

void DesktopFlowHost::progressEnded() {
  parts_.alerts.hideMask();
}

void DesktopFlowHost::failed(int32_t code, const std::optional<QString> &errMsg) {
  parts_.alerts.showErrMsg(code, errMsg);
}

// The number that comes with the message is ignored; the user sees the text alone.
void DesktopFlowHost::notify(const QString &message, int32_t) {
  parts_.alerts.doAlert(message);
}

// Unlike notify, this goes on to deployment: after the message, the hook is called with the name
// of the certificate just issued.
void DesktopFlowHost::issued(const QString &cn, const QString &message, int32_t) {
  parts_.alerts.doAlert(message);
  hooks_.deploy(cn);
}

void DesktopFlowHost::renewed(const QString &path) {
  hooks_.replaceRenewed(path);
}

void DesktopFlowHost::statusChanged() {
  hooks_.statusChanged();
}

void DesktopFlowHost::activationEnded(const QString &cn) {
  hooks_.showClientCert(cn);
}

// Finds the visible sheet among the three dialogs owned here, trying save, agreement and identity
// in that order. The load dialog belongs to PfxFileSheets and is not found this way, so null does
// not mean that no sheet is open.
QDialog *DesktopFlowHost::currentSheet() const {
  for (QDialog *dialog : std::initializer_list<QDialog *>{
           savePfxFileController_, userAgreementWindowController_, qorBirthdayWindowController_}) {
    // A dialog may never have been created or may be deleted already, hence the null test before
    // asking for visibility.
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}
