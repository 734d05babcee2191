#pragma once

#include <QDialog>
#include <memory>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
namespace Ui {
class QORBirthdayWindow;
}

// The identity check sheet: identity number, PIN and date of birth.
class QORBirthdayWindow : public QDialog {
  Q_OBJECT
 public:
  explicit QORBirthdayWindow(QWidget *parent = nullptr);
  ~QORBirthdayWindow() override;

  std::optional<QString> userID;
  std::optional<QString> userPIN;
  std::optional<QString> userBirthday;  // yyyyMMdd

  QLineEdit *txtID() const;
  QLineEdit *txtPIN() const;
  QDateEdit *txtBirthday() const;
  QLabel *lblMessage() const;

  // Fills the fields from userID and userBirthday where they are set.
  void windowDidLoad();
  // The gateway refused what was typed: its message in the sheet, the PIN to type again.
  void showRefusal(const QString &message);

  // Escape and the close box cancel like the cancel button.
  void reject() override { btnCancelOnClick(); }

 public slots:
  void btnOKOnClick();
  void btnCancelOnClick();

 private:
  std::unique_ptr<Ui::QORBirthdayWindow> ui_;
};
