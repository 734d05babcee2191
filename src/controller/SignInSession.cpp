#include "controller/SignInSession.h"

#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "controller/AlertPresenter.h"
#include "controller/CloseGuard.h"
#include "controller/CommandButtons.h"
#include "controller/CurrentPfxFile.h"
#include "controller/MainWindow.h"
#include "controller/OffThreadRunner.h"
#include "controller/RememberedValues.h"
#include "controller/SessionKeeper.h"
#include "controller/X11ActivityFilter.h"
#include "flows/UserIdno.h"
#include "gateway/VAROLib.h"
#include "ui_AppDelegate.h"

namespace {
const QString kConfirmSignOut = QStringLiteral("您確定要執行登出並關閉應用程式??");
const QString kEmptyIdno = QStringLiteral("身分證件號碼空白!!");
const QString kLoginFailed = QStringLiteral("登入失敗");
const QString kLoginDone = QStringLiteral("登入作業已完成");
const QString kSessionLost = QStringLiteral("您的登入連線已失效（可能已逾時），請重新登入。");
const QString kSignIn = QStringLiteral("登入");
const QString kSignOut = QStringLiteral("登出");
// A request in flight or an alert on screen holds these back; they try again this much later.
constexpr int kHeldRetryMilliseconds = 200;
// Ends a sheet without confirming or cancelling it: its flow stops where it is.
constexpr int kSheetAbandoned = -1;
}  // namespace

SignInSession::SignInSession(Parts parts, QObject *parent)
    : QObject(parent),
      parts_(parts),
      keeper_(new SessionKeeper({[this] { doIAmAlive(); }, [this] { checkIdle(); },
                                 [this] {
                                   if (parts_.alerts.idleShowing()) parts_.alerts.hideMask();
                                 }},
                                this)) {
  connect(&parts_.runner, &OffThreadRunner::workDone, this, &SignInSession::afterBlockingWork);
  new CloseGuard(parts_.window.window(), [this] { return mayCloseWindow(); });
  Ui::AppDelegate &ui = parts_.window.ui();
  for (QLineEdit *field : {ui.txtLoginPwd, ui.txtSecureLoginPwd}) {
    connect(field, &QLineEdit::returnPressed, this, &SignInSession::signInFromKeyboard);
  }
}

SignInSession::~SignInSession() = default;

// ========================================================================== sign-in, sign-out

void SignInSession::signInOrOut() {
  if (isUserLogin()) {
    if (parts_.alerts.doConfirm(kConfirmSignOut)) {
      doLogout();
      terminateApplication();
    }
  } else {
    doLogin();
  }
  parts_.window.ui().btnLogin->setText(isUserLogin() ? kSignOut : kSignIn);
}

int32_t SignInSession::doLogin() {
  Ui::AppDelegate &ui = parts_.window.ui();
  // Once sign-in has started the password is never left readable on screen.
  parts_.window.concealPassword();
  QLineEdit *password = parts_.window.passwordField();
  const QString idno = normalisedIdno(ui.txtUserIdNo->text());
  ui.txtUserIdNo->setText(idno);
  if (idno.isEmpty()) {
    parts_.alerts.doAlert(kEmptyIdno);
    return -1;
  }
  std::optional<QString> errMsg;
  const int32_t result = parts_.lib.login(idno, password->text(), &errMsg);
  if (result != 0) {
    parts_.alerts.doAlert(errMsg && !errMsg->isEmpty() ? *errMsg : kLoginFailed);
    password->setFocus(Qt::OtherFocusReason);
    password->selectAll();
    return result;
  }
  RememberedValues::setLastIdno(idno);
  setUserLogin(true);
  keeper_->startTimers();
  parts_.alerts.doAlert(kLoginDone);
  const auto remembered = RememberedValues::pfxFilePath(idno);
  parts_.current.setCurrentPfxFilePath(
      remembered ? remembered : parts_.lib.getSysCfg(QStringLiteral("env.userPfxFilePath")));
  parts_.window.showSignedIn();
  return parts_.commands.showSignedInStatus();
}

// Signing out always ends the application; what was shown of the user goes first.
int32_t SignInSession::doLogout() {
  const int32_t result = parts_.lib.logout(parts_.window.ui().txtUserIdNo->text());
  if (result == 0) setUserLogin(false);
  forgetUser();
  return result;
}

void SignInSession::forgetUser() {
  parts_.lib.forgetUser();
  parts_.current.forget();
  if (parts_.forgetUser) parts_.forgetUser();
}

void SignInSession::signInFromKeyboard() {
  if (!isUserLogin() && parts_.window.ui().btnLogin->isEnabled() && !ticksHeld()) signInOrOut();
}

void SignInSession::restoreRememberedValues() {
  const auto idno = RememberedValues::lastIdno();
  if (!idno) return;
  parts_.window.ui().txtUserIdNo->setText(*idno);
  if (const auto path = RememberedValues::pfxFilePath(*idno)) parts_.current.restore(*path);
  parts_.window.passwordField()->setFocus(Qt::OtherFocusReason);
}

// ================================================================ keep-alive and idle clock

bool SignInSession::ticksHeld() const {
  return parts_.runner.busy() || parts_.alerts.alertShowing();
}

void SignInSession::doIAmAlive() {
  if (keeper_->terminating() || keeper_->holdKeepAlive(ticksHeld())) return;
  OffThreadRunner::Quiet unseen(parts_.runner);
  parts_.lib.iAmAlive();
}

void SignInSession::registerEventMonitor() {
  keeper_->registerEventMonitor();
  // Clicks on a window a sheet blocks never reach the monitor; they count all the same.
  if (!x11Activity_) {
    x11Activity_ = std::make_unique<X11ActivityFilter>([this] { keeper_->idleClock().touch(); });
  }
}

void SignInSession::checkIdle() {
  // A tick that falls inside a request or a waiting alert is skipped; the next one measures.
  if (keeper_->terminating() || ticksHeld()) return;
  parts_.lib.services().log().write(QStringLiteral("checked!!"));
  const IdleClock::Tick tick = keeper_->idleClock().tick();
  switch (tick.action) {
    case IdleClock::Tick::Action::SignOut:
      doLogout();
      terminateApplication();
      break;
    case IdleClock::Tick::Action::CountDown:
      parts_.alerts.showIdle(tick.countDownText);
      break;
    case IdleClock::Tick::Action::Nothing:
      // Activity the overlay never saw (on another window) still ends the count-down.
      if (parts_.alerts.idleShowing()) parts_.alerts.hideMask();
      break;
  }
}

void SignInSession::setTimeSource(IdleClock::TimeSource source) {
  keeper_->idleClock().setTimeSource(std::move(source));
}

void SignInSession::setTerminator(std::function<void()> terminator) {
  keeper_->setTerminator(std::move(terminator));
}

std::optional<IdleClock::TimePoint> SignInSession::lastActivityTime() const {
  return keeper_->idleClock().lastActivityTime();
}

// ================================================================================ the end

void SignInSession::terminateApplication() {
  keeper_->terminate();
}

bool SignInSession::mayCloseWindow() {
  if (keeper_->terminating() || !isUserLogin()) return true;
  // The question runs once the close event is done with; the window stays meanwhile.
  QTimer::singleShot(0, this, &SignInSession::confirmSignOutAndEnd);
  return false;
}

void SignInSession::confirmSignOutAndEnd() {
  if (keeper_->terminating() || !isUserLogin() || ticksHeld()) return;
  signInOrOut();
}

void SignInSession::endSession() {
  if (keeper_->terminating()) return;
  if (parts_.runner.running()) {
    QTimer::singleShot(kHeldRetryMilliseconds, this, &SignInSession::endSession);
    return;
  }
  if (isUserLogin()) doLogout();  // best effort: the application ends whatever the answer
  terminateApplication();
}

// =============================================================================== lost session

// The reply of a step is read once the step is back on the UI thread; it is looked at when
// the caller next lets the event loop run.
void SignInSession::afterBlockingWork() {
  QTimer::singleShot(0, this, [this] {
    const bool lost = parts_.lib.takeSessionLost();
    if (lost && isUserLogin() && !keeper_->terminating()) endLostSession();
  });
}

void SignInSession::endLostSession() {
  if (keeper_->terminating() || !isUserLogin()) return;
  if (ticksHeld()) {
    QTimer::singleShot(kHeldRetryMilliseconds, this, &SignInSession::endLostSession);
    return;
  }
  returnToSignInForm();
  parts_.alerts.doAlert(kSessionLost);
  parts_.window.passwordField()->setFocus(Qt::OtherFocusReason);
}

// The key files stay on disk; the session and everything shown of its user go, before the
// next user can sign in.
void SignInSession::returnToSignInForm() {
  setUserLogin(false);
  keeper_->stopTimers();
  for (QDialog *sheet : parts_.window.window()->findChildren<QDialog *>()) {
    if (sheet->isVisible()) sheet->done(kSheetAbandoned);
  }
  parts_.alerts.hideMask();
  forgetUser();
  Ui::AppDelegate &ui = parts_.window.ui();
  for (QWidget *field :
       std::initializer_list<QWidget *>{ui.txtUserIdNo, ui.txtLoginPwd, ui.txtSecureLoginPwd,
                                        ui.chkShowPwdPlainText, ui.chkShowPwd}) {
    field->setEnabled(true);
    field->setVisible(true);
  }
  parts_.window.showSignedOut();
  ui.txtLoginPwd->clear();
  ui.txtSecureLoginPwd->clear();
  ui.btnLogin->setText(kSignIn);
}
