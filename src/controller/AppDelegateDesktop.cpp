// AppDelegate: what a desktop application adds around the flows: closing signs out, slow
// steps wait off the UI thread with input dropped, a lost session is noticed, Enter signs in,
// and the last identity number and certificate file are remembered between runs.
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include "controller/AlertPresenter.h"
#include "controller/AppDelegate.h"
#include "controller/CertTableView.h"
#include "controller/CloseGuard.h"
#include "controller/IdleCountdownView.h"
#include "controller/MainWindow.h"
#include "controller/OffThreadRunner.h"
#include "controller/RememberedValues.h"
#include "controller/SessionKeeper.h"
#include "ui/ValidityNotice.h"
#include "ui_AppDelegate.h"

namespace {
const QString kWaitPrompt = QStringLiteral("處理中，請稍候...");
const QString kSessionLost = QStringLiteral("您的登入連線已失效（可能已逾時），請重新登入。");
const QString kSignIn = QStringLiteral("登入");
// A request in flight or an alert on screen holds these back; they try again this much later.
constexpr int kHeldRetryMilliseconds = 200;
// Ends a sheet without confirming or cancelling it: its flow stops where it is.
constexpr int kSheetAbandoned = -1;
}  // namespace

void AppDelegate::installDesktopBehaviour() {
  runner_ = new OffThreadRunner(this);
  runner_->setOverlay([this] { return raiseWaitOverlay(); }, [this] { hideMask(); });
  connect(runner_, &OffThreadRunner::workDone, this, &AppDelegate::afterBlockingWork);
  idleView_ = new IdleCountdownView(window(), this);
  new CloseGuard(window(), [this] { return mayCloseWindow(); });
  CertTableView::dress(ui().tvSvrCertInfo);
  CertTableView::dress(ui().tvClntCertInfo);
  for (QLineEdit *field : {ui().txtLoginPwd, ui().txtSecureLoginPwd}) {
    connect(field, &QLineEdit::returnPressed, this, &AppDelegate::signInFromKeyboard);
  }
}

// ===================================================================================== closing

bool AppDelegate::mayCloseWindow() {
  if (session_->terminating() || !isUserLogin()) return true;
  // The question runs once the close event is done with; the window stays meanwhile.
  QTimer::singleShot(0, this, &AppDelegate::confirmSignOutAndEnd);
  return false;
}

void AppDelegate::confirmSignOutAndEnd() {
  if (session_->terminating() || !isUserLogin() || ticksHeld()) return;
  btnLoginOnClick();
}

void AppDelegate::endSession() {
  if (session_->terminating()) return;
  if (runner_ && runner_->running()) {
    QTimer::singleShot(kHeldRetryMilliseconds, this, &AppDelegate::endSession);
    return;
  }
  if (isUserLogin()) doLogout();  // best effort: the application ends whatever the answer
  terminateApplication();
}

// ===================================================================================== waiting

bool AppDelegate::raiseWaitOverlay() {
  if (alerts_->busyShowing()) return false;
  showMask(kWaitPrompt);
  return true;
}

// The reply of a step is read once the step is back on the UI thread; it is looked at when
// the caller next lets the event loop run.
void AppDelegate::afterBlockingWork() {
  QTimer::singleShot(0, this, [this] {
    const bool lost = getVAROlib().takeSessionLost();
    if (lost && isUserLogin() && !session_->terminating()) endLostSession();
  });
}

// =============================================================================== lost session

void AppDelegate::endLostSession() {
  if (session_->terminating() || !isUserLogin()) return;
  if (ticksHeld()) {
    QTimer::singleShot(kHeldRetryMilliseconds, this, &AppDelegate::endLostSession);
    return;
  }
  returnToSignInForm();
  doAlert(kSessionLost);
  mainWindow_->passwordField()->setFocus(Qt::OtherFocusReason);
}

// The key files and the current certificate file stay; only the session goes.
void AppDelegate::returnToSignInForm() {
  setUserLogin(false);
  session_->stopTimers();
  for (QDialog *sheet : window()->findChildren<QDialog *>()) {
    if (sheet->isVisible()) sheet->done(kSheetAbandoned);
  }
  hideMask();
  getVAROlib().setSessionId(std::nullopt);
  getVAROlib().setAesKey(std::nullopt);
  for (QWidget *field :
       std::initializer_list<QWidget *>{ui().txtUserIdNo, ui().txtLoginPwd, ui().txtSecureLoginPwd,
                                        ui().chkShowPwdPlainText, ui().chkShowPwd}) {
    field->setEnabled(true);
    field->setVisible(true);
  }
  mainWindow_->showSignedOut();
  validityNotice_->clear();
  ui().txtLoginPwd->clear();
  ui().txtSecureLoginPwd->clear();
  ui().btnLogin->setText(kSignIn);
}

// ============================================================================ keyboard, memory

void AppDelegate::signInFromKeyboard() {
  if (!isUserLogin() && ui().btnLogin->isEnabled() && !ticksHeld()) btnLoginOnClick();
}

void AppDelegate::restoreRememberedValues() {
  const auto idno = RememberedValues::lastIdno();
  if (!idno) return;
  ui().txtUserIdNo->setText(*idno);
  if (const auto path = RememberedValues::pfxFilePath(*idno)) {
    getVAROlib().setCurrentPfxFilePath(path);
    ui().lblPfxFilePath->setText(*path);
  }
  mainWindow_->passwordField()->setFocus(Qt::OtherFocusReason);
}
