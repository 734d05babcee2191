/*
 * Declares the change-password sheet and the delegate that receives its result. The opener fills
 * the public fields, calls windowDidLoad and shows the sheet; a successful OK calls the delegate
 * and ends with 1, Cancel ends with 0.
 */
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "dialogs/FileChooser.h"
#include "flows/PasswordPolicy.h"

class QLabel;
class QLineEdit;
class CoreServices;
namespace Ui {
class ChgPfxPwdWindowController;
}

class ChgPfxPwdWindowControllerDelegate {
 public:
  virtual ~ChgPfxPwdWindowControllerDelegate() = default;
  virtual void getChgPfxPwdWindowData(const QString &pfxFilePath, const QString &pfxFilePwd) = 0;
};

// The change-password sheet: a new password under the policy, the file rewritten whole.
class ChgPfxPwdWindowController : public QDialog {
  Q_OBJECT
 public:
  explicit ChgPfxPwdWindowController(CoreServices &services, QWidget *parent = nullptr);
  ~ChgPfxPwdWindowController() override;

  QString pfxFilePath;
  QString pfxFileNewPwd;
  PasswordPolicy policy;  // with promptMsg
  // Held as a plain pointer and not deleted here: it must outlive the sheet or be null, in which
  // case the call is skipped.
  ChgPfxPwdWindowControllerDelegate *delegate = nullptr;
  FileChooser fileChooser = chooseWithFileDialog;

  QLineEdit *lblPfxFilePath() const;
  QLabel *lblPwdRulePrompt() const;
  QLineEdit *txtOldPwd() const;
  QLineEdit *txtNewPwd() const;
  QLineEdit *txtNewPwdCfm() const;

  // Call after pfxFilePath and policy are set, since it copies them into the widgets once; later
  // changes to these fields do not reach the display.
  void windowDidLoad();

 public slots:
  void btnBrowseFileOnClick();
  void btnOkOnClick();
  void btnCancelOnClick();

 private:
  void fail(const QString &message);

  CoreServices &services_;
  std::unique_ptr<Ui::ChgPfxPwdWindowController> ui_;
};
