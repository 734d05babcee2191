#pragma once

#include <QPointer>
#include <functional>
#include <optional>

#include "controller/SheetPresenter.h"
#include "dialogs/SavePfxWindowController.h"
#include "flows/FlowHost.h"

class AlertPresenter;
class CurrentPfxFile;
class PfxFileSheets;
class QDialog;
class QLineEdit;
class QORBirthdayWindow;
class UserAgreementWindowController;
class VAROLib;

// The certificate flows as the desktop runs them: the agreement, identity and save dialogs
// as sheets on the main window, the overlay for progress, alerts for outcomes.
class DesktopFlowHost : public FlowHost, public SavePfxWindowControllerDelegate {
 public:
  // What follows an outcome in the rest of the window.
  struct Hooks {
    std::function<void(const QString &cn)> deploy;
    std::function<void()> statusChanged;
    std::function<void(const QString &cn)> showClientCert;
    std::function<void(const QString &path)> replaceRenewed;
  };
  struct Parts {
    VAROLib &lib;
    SheetPresenter &sheets;
    PfxFileSheets &pfxFileSheets;
    CurrentPfxFile &current;
    AlertPresenter &alerts;
    // The signed-in identity number as the sign-in form shows it.
    const QLineEdit *idnoField;
  };

  DesktopFlowHost(Parts parts, Hooks hooks) : parts_(parts), hooks_(std::move(hooks)) {}

  void askAgreement(std::function<void(int code)> done) override;
  void askIdentity(std::function<void(int code, const Identity &)> done) override;
  // The identity sheet again as it was left, the PIN emptied, with the gateway's words.
  bool askIdentityAgain(const QString &message, const Identity &typed,
                        std::function<void(int code, const Identity &)> done) override;
  void saveIssued(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                  std::function<void(int code, const SavedFile &)> done) override;
  void askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                  std::function<void(int code, const OldFile &)> done) override;
  void progress(const QString &prompt) override;
  void progressEnded() override;
  void failed(int32_t code, const std::optional<QString> &errMsg) override;
  void notify(const QString &message, int32_t code) override;
  void issued(const QString &cn, const QString &message, int32_t certId) override;
  void renewed(const QString &path) override;
  void statusChanged() override;
  void activationEnded(const QString &cn) override;

  void getSavePfxWindowData(const QString &pfxFilePath, const QString &pfxFileName,
                            const QString &pfxFilePwd) override;
  // The one of these dialogs that shows, if any.
  QDialog *currentSheet() const;
  // A session has ended: nothing of its user's last save is kept.
  void forgetUser() { savePfxFileWindowResult_.reset(); }

 private:
  void showUserAgreement(SheetPresenter::SheetHandler handler);
  void showPAXIdVerifyDialog(SheetPresenter::SheetHandler handler);
  SheetPresenter::SheetHandler identityRead(std::function<void(int code, const Identity &)> done);
  void showSavePfxWindow(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                         SheetPresenter::SheetHandler handler);

  Parts parts_;
  Hooks hooks_;
  QPointer<UserAgreementWindowController> userAgreementWindowController_;
  QPointer<QORBirthdayWindow> qorBirthdayWindowController_;
  QPointer<SavePfxWindowController> savePfxFileController_;
  // Where the save dialog wrote the file (no password: that goes to the gateway client).
  std::optional<SavedFile> savePfxFileWindowResult_;
};
