#pragma once

#include <QList>
#include <QString>
#include <memory>

class QLineEdit;
class QMainWindow;
class QPushButton;
class ValidityNotice;
namespace Ui {
class AppDelegate;
}

// The main window and its widgets: dressing, the sign-in fields and the command buttons.
class MainWindow {
 public:
  MainWindow();
  ~MainWindow();

  QMainWindow *window() const { return window_.get(); }
  Ui::AppDelegate &ui() const { return *ui_; }
  // The certificate's remaining validity above the work area.
  ValidityNotice &validityNotice() const { return *validityNotice_; }

  // Version text, tab order, header image and the image buttons.
  void dress(const QString &versionText);
  void showSignedOut();
  // The sign-in fields are done with once signed in.
  void showSignedIn();
  // Enables the command buttons the function status and the counts allow.
  void enableCommands(const QString &fnStatus, int certCount, int effectCertCount);
  // The combined button follows whichever of application and renewal is open.
  void enableApplyAndRenew();
  // The password back in the field that hides it, the plain one emptied: nothing of it stays
  // readable on screen once sign-in has started.
  void concealPassword();
  // The password field that shows (plain or hidden text).
  QLineEdit *passwordField() const;
  void togglePasswordText();

 private:
  QList<QPushButton *> commandButtons() const;

  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<Ui::AppDelegate> ui_;
  ValidityNotice *validityNotice_ = nullptr;  // owned by the window's layout
};
