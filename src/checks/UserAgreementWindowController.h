#pragma once

#include <QDialog>
#include <memory>

class QCheckBox;
class QPushButton;
class QTextBrowser;
namespace Ui {
class UserAgreementWindowController;
}

// The user agreement sheet: the agreement read-only, a box to tick before going on.
class UserAgreementWindowController : public QDialog {
  Q_OBJECT
 public:
  explicit UserAgreementWindowController(QWidget *parent = nullptr);
  ~UserAgreementWindowController() override;

  QPushButton *btnNextStep() const;
  QCheckBox *chkAgree() const;
  QTextBrowser *wvUserAgreement() const;

  void windowDidLoad();

 public slots:
  void chkUserAgreeOnClick();
  void btnNextStepOnClick();
  void btnCancelOnClick();

 private:
  std::unique_ptr<Ui::UserAgreementWindowController> ui_;
};
