#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

#include "dialogs/FileChooser.h"
#include "flows/PasswordPolicy.h"
#include "pki/IssuedCertificateSaver.h"

class QLabel;
class QLineEdit;
class CoreServices;
namespace Ui {
class SavePfxWindowController;
}

class SavePfxWindowControllerDelegate {
 public:
  virtual ~SavePfxWindowControllerDelegate() = default;
  virtual void getSavePfxWindowData(const QString &pfxFilePath, const QString &pfxFileName,
                                    const QString &pfxFilePwd) = 0;
};

// The save-certificate sheet: where the PKCS#12 file goes and its password under the policy.
class SavePfxWindowController : public QDialog {
  Q_OBJECT
 public:
  explicit SavePfxWindowController(CoreServices &services, QWidget *parent = nullptr);
  ~SavePfxWindowController() override;

  std::optional<QString> pfxFilePath;
  std::optional<QString> pfxFileName;
  QString pfxFilePwd;
  QString b64Cert;
  std::optional<QString> b64PrivateKey;
  PasswordPolicy policy;  // with promptMsg
  SavePfxWindowControllerDelegate *delegate = nullptr;
  FileChooser fileChooser = chooseWithFileDialog;
  std::function<bool(QWidget *, const QString &path)> replaceQuestion = confirmReplace;

  QLineEdit *lblPfxFilePath() const;
  QLabel *lblPromptMsg() const;
  QLineEdit *txtPfxPwd() const;
  QLineEdit *txtPfxPwdCfm() const;

  // Called once after the opener has set the fields, before the sheet shows. An earlier
  // unfinished save of the same certificate's user is where the dialog starts.
  void windowDidLoad();
  // The save that ended the sheet, still holding the file's lock for the activation.
  std::shared_ptr<IssuedCertificateSaver> takeSaver() { return std::move(saver_); }

 public slots:
  void btnBrowserFilePathOnClick();
  void btnOKOnClick();
  void btnCancelOnClick();

 private:
  CoreServices &services_;
  std::unique_ptr<Ui::SavePfxWindowController> ui_;
  std::shared_ptr<IssuedCertificateSaver> saver_;
};
