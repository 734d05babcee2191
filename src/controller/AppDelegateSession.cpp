// AppDelegate: sign-in and sign-out, the keep-alive and idle clocks, the function status and
// the command buttons.
#include <QTimer>

#include "common/SystemLog.h"
#include "controller/AlertPresenter.h"
#include "controller/AppDelegate.h"
#include "controller/MainWindow.h"
#include "controller/OffThreadRunner.h"
#include "controller/RememberedValues.h"
#include "controller/SessionKeeper.h"
#include "controller/X11ActivityFilter.h"
#include "flows/UserIdno.h"
#include "ui/DesktopReveal.h"
#include "ui_AppDelegate.h"

namespace {
const QString kConfirmSignOut = QStringLiteral("您確定要執行登出並關閉應用程式??");
const QString kEmptyIdno = QStringLiteral("身分證件號碼空白!!");
const QString kLoginFailed = QStringLiteral("登入失敗");
const QString kLoginDone = QStringLiteral("登入作業已完成");
const QString kNoFnStatus = QStringLiteral("無法取得憑證導引資訊");
const QString kSignIn = QStringLiteral("登入");
const QString kSignOut = QStringLiteral("登出");
const QString kOfferApply = QStringLiteral(
    "您無「有效憑證」（含新開戶、憑證遺失、忘記憑證密碼及憑證逾期等狀況），請按「確定」開始憑證申請"
    "。");
const QString kOfferContinueApply = QStringLiteral("您的憑證申請操作未完成，繼續進行憑證申請??");
const QString kOfferRenew = QStringLiteral("您的憑證即將到期, 直接進行憑證更新??");
const QString kOfferContinueRenew = QStringLiteral("您的憑證更新操作尚未完成, 繼續進行憑證更新??");

// One state character of the function status; a missing one reads as "0" (nothing to do).
QChar stateAt(const QString &fnStatus, qsizetype index) {
  // For the status "1" and index 1 the test 1 < 1 fails, so the renewal state reads as '0' and
  // at() is not called out of range.
  return index < fnStatus.size() ? fnStatus.at(index) : QChar(u'0');
}
}  // namespace

void AppDelegate::connectActions() {
  Ui::AppDelegate *ui = &mainWindow_->ui();
  // Ties a button's click to a slot of this object. The slots take no argument, so the checked
  // flag that clicked carries is dropped.
  const auto on = [this](QAbstractButton *button, void (AppDelegate::*slot)()) {
    connect(button, &QAbstractButton::clicked, this, slot);
  };
  on(ui->btnCrtIdno, &AppDelegate::btnCrtIdnoOnClick);
  on(ui->chkShowPwdPlainText, &AppDelegate::chkShowPwdPlaintextOnClick);
  on(ui->btnLogin, &AppDelegate::btnLoginOnClick);
  on(ui->btnApplyCert, &AppDelegate::btnApplyCertOnClick);
  on(ui->btnRenewCert, &AppDelegate::btnRenewCertOnClick);
  on(ui->btnQrySvrCertInfo, &AppDelegate::btnQrySvrCertInfoOnClick);
  on(ui->btnQryClntCertInfo, &AppDelegate::btnQryClntCertInfoOnClick);
  on(ui->btnChgPfxPwd, &AppDelegate::btnChgPfxPwdOnClick);
  on(ui->btnDepCert, &AppDelegate::btnDepCertOnClick);
  on(ui->btnRmvDepCert, &AppDelegate::btnRmvDepCertOnClick);
  on(ui->btnApplyAndRenewCert, &AppDelegate::btnApplyAndRenewOnClick);
  on(ui->btnBrowsePfxFile, &AppDelegate::btnBrowsePfxFileOnClick);
  on(ui->btnCertBackupQA, &AppDelegate::btnQORBackupQAOnClick);
  on(ui->btnUserManual, &AppDelegate::btnQORReadMeOnClick);
  // chkShowPwd is the caption of the password check box: pressing it presses the box.
  connect(ui->chkShowPwd, &QAbstractButton::clicked, ui->chkShowPwdPlainText,
          &QAbstractButton::click);
}

// Read from the library at each call, so the buttons pass on the name held at that moment; an
// empty string stands for none.
QString AppDelegate::currentCn() const {
  return getVAROlib().getCn().value_or(QString());
}

// ============================================================================ password fields

void AppDelegate::btnCrtIdnoOnClick() {
  const QString idno = createIdno();
  mainWindow_->ui().txtUserIdNo->setText(idno);
  mainWindow_->passwordField()->setText(idno);
}

void AppDelegate::chkShowPwdPlaintextOnClick() {
  mainWindow_->togglePasswordText();
}

// ========================================================================== sign-in, sign-out

void AppDelegate::btnLoginOnClick() {
  // One button serves both directions, chosen by the login flag. After a confirmed sign-out the
  // application ends whatever doLogout returns.
  if (isUserLogin()) {
    if (doConfirm(kConfirmSignOut)) {
      doLogout();
      terminateApplication();
    }
  } else {
    doLogin();
  }
  // The caption follows the flag and not the action: a failed sign-in leaves the flag false, so
  // the button still offers to sign in.
  mainWindow_->ui().btnLogin->setText(isUserLogin() ? kSignOut : kSignIn);
}

int32_t AppDelegate::doLogin() {
  Ui::AppDelegate *ui = &mainWindow_->ui();
  const QString idno = normalisedIdno(ui->txtUserIdNo->text());
  // The normalised number is written back because doLogout later reads this field, and both
  // requests should carry the same form.
  ui->txtUserIdNo->setText(idno);
  const QString pwd = mainWindow_->passwordField()->text();
  if (idno.isEmpty()) {
    doAlert(kEmptyIdno);
    return -1;
  }
  VAROLib &lib = getVAROlib();
  std::optional<QString> errMsg;
  const int32_t result = lib.login(idno, pwd, &errMsg);
  if (result != 0) {
    // The library's own message is preferred; the general one stands in when it is unset or empty.
    doAlert(errMsg && !errMsg->isEmpty() ? *errMsg : kLoginFailed);
    mainWindow_->passwordField()->setFocus(Qt::OtherFocusReason);
    mainWindow_->passwordField()->selectAll();
    return result;
  }
  // Stored only after the library accepted the sign-in, so a mistyped number is not offered at the
  // next start.
  RememberedValues::setLastIdno(idno);
  // Flag and clocks are set before the alert below. Ticks that fall while an alert shows are held
  // back by ticksHeld().
  setUserLogin(true);
  session_->startTimers();
  doAlert(kLoginDone);
  // The file remembered for this number wins over the configured path. If neither exists,
  // setCurrentPfxFilePath leaves the library's path alone and only refreshes the label.
  const auto remembered = RememberedValues::pfxFilePath(idno);
  setCurrentPfxFilePath(remembered ? remembered
                                   : lib.getSysCfg(QStringLiteral("env.userPfxFilePath")));
  mainWindow_->showSignedIn();

  std::optional<QString> fnStatus;
  int32_t certCount = 0;
  int32_t effectCertCount = 0;
  std::optional<QString> statusMsg;
  const int32_t status =
      lib.getFnStatus(currentCn(), &fnStatus, &certCount, &effectCertCount, &statusMsg);
  // The user stays signed in here even though the code is not 0; only the button update and the
  // automatic offer are left out.
  if (status != 0) {
    doAlert(kNoFnStatus);
    return status;
  }
  // Has to come before invokeAutoPrcs: the renewal it may start reads its state from
  // currentFnStatus_, which this call sets.
  setBtnStatus(fnStatus.value_or(QString()), certCount, effectCertCount);
  invokeAutoPrcs(fnStatus.value_or(QString()));
  return 0;
}

int32_t AppDelegate::doLogout() {
  const int32_t result = getVAROlib().logout(mainWindow_->ui().txtUserIdNo->text());
  // The flag drops only when the library reports success. The sign-out button and the idle clock
  // end the application in either case.
  if (result == 0) setUserLogin(false);
  return result;
}

void AppDelegate::setUserLogin(bool login) {
  userLogin_ = login;
}

bool AppDelegate::isUserLogin() const {
  return userLogin_;
}

// ================================================================ keep-alive and idle clock

bool AppDelegate::ticksHeld() const {
  // Shared by the keep-alive and idle clocks, the Enter key and the closing of the window, so none
  // of them starts work on top of a running step or a waiting alert. The runner may not exist yet,
  // hence the null test.
  return (runner_ && runner_->busy()) || alerts_->alertShowing();
}

void AppDelegate::doIAmAlive() {
  // While the application is ending, the first test decides alone. Otherwise holdKeepAlive learns
  // at each tick whether ticks are held, and its answer decides if the request goes out.
  if (session_->terminating() || session_->holdKeepAlive(ticksHeld())) return;
  // A named object lives until the end of the method and so covers the request below; an unnamed
  // temporary would be gone before it.
  OffThreadRunner::Quiet unseen(*runner_);
  getVAROlib().iAmAlive();
}

void AppDelegate::registerEventMonitor() {
  session_->registerEventMonitor();
  // Clicks on a window a sheet blocks never reach the monitor; they count all the same.
  if (!x11Activity_) {
    // Created once, so calling registerEventMonitor again does not add a second filter. Its
    // callback uses this object, which owns the filter.
    x11Activity_ = std::make_unique<X11ActivityFilter>([this] { session_->idleClock().touch(); });
  }
}

void AppDelegate::checkIdle() {
  // A tick that falls inside a request or a waiting alert is skipped; the next one measures.
  if (session_->terminating() || ticksHeld()) return;
  SystemLog::write(QStringLiteral("checked!!"));
  // tick() names the action and, during the count-down, the text to show, so the three cases below
  // need no time arithmetic of their own.
  const IdleClock::Tick tick = session_->idleClock().tick();
  switch (tick.action) {
    case IdleClock::Tick::Action::SignOut:
      // The result is ignored on purpose of the next line: the application ends even if the
      // sign-out fails.
      doLogout();
      terminateApplication();
      break;
    case IdleClock::Tick::Action::CountDown:
      showIdle(tick.countDownText);
      break;
    case IdleClock::Tick::Action::Nothing:
      // Activity the overlay never saw (on another window) still ends the count-down.
      if (alerts_->idleShowing()) hideMask();
      break;
  }
}

// ============================================================== function status and buttons

void AppDelegate::setBtnStatus() {
  std::optional<QString> fnStatus;
  int32_t certCount = 0;
  int32_t effectCertCount = 0;
  std::optional<QString> errMsg;
  // On failure the buttons and currentFnStatus_ keep their last state, without an alert, so the
  // flows that call this at their end are not interrupted.
  if (getVAROlib().getFnStatus(currentCn(), &fnStatus, &certCount, &effectCertCount, &errMsg) ==
      0) {
    setBtnStatus(fnStatus.value_or(QString()), certCount, effectCertCount);
  }
}

void AppDelegate::setBtnStatus(const QString &fnStatus, int32_t certCount,
                               int32_t effectCertCount) {
  // Kept for renewalAgreed, which chooses between a new and a resumed renewal from it after the
  // agreement sheet.
  currentFnStatus_ = fnStatus;
  mainWindow_->enableCommands(fnStatus, certCount, effectCertCount);
  // Without a certificate on the server there is nothing to query, so the server table is left as
  // it is.
  if (certCount > 0) doQrySvrCertInfo(currentCn());
  // Comes after enableCommands, which sets the apply and renew buttons that the combined button
  // acts on.
  mainWindow_->enableApplyAndRenew();
}

// Offers at most one flow. '1' proposes a new start and '2' the continuation of an unfinished one.
// The status "12" offers the application and returns even if the user declines; "01" skips it and
// offers the renewal.
void AppDelegate::invokeAutoPrcs(const QString &fnStatus) {
  const QChar apply = stateAt(fnStatus, 0);
  if (apply == u'1' || apply == u'2') {
    if (doConfirm(apply == u'1' ? kOfferApply : kOfferContinueApply)) doApplyCert(currentCn());
    return;
  }
  const QChar renew = stateAt(fnStatus, 1);
  if (renew == u'1' || renew == u'2') {
    if (doConfirm(renew == u'1' ? kOfferRenew : kOfferContinueRenew)) doRenewCert(currentCn());
  }
}

void AppDelegate::setCurrentPfxFilePath(const std::optional<QString> &path) {
  // An unset or empty path does not clear the current file; it only puts the library's path back
  // on the label.
  if (!path || path->isEmpty()) {
    mainWindow_->ui().lblPfxFilePath->setText(
        getVAROlib().getCurrentPfxFilePath().value_or(QString()));
    return;
  }
  getVAROlib().setCurrentPfxFilePath(path);
  mainWindow_->ui().lblPfxFilePath->setText(*path);
  // Remembered under the user's number, so people who share a computer each get their own file
  // back at sign-in.
  RememberedValues::setPfxFilePath(getVAROlib().getUserIdno().value_or(QString()), *path);
}

// Unlike the path, the password goes to the library only; it is not written to the remembered
// values.
void AppDelegate::setCurrentPfxFilePwd(const std::optional<QString> &pwd) {
  getVAROlib().setCurrentPfxFilePwd(pwd);
}

// ================================================================================= actions

void AppDelegate::btnApplyCertOnClick() {
  doApplyCert(currentCn());
}
void AppDelegate::btnRenewCertOnClick() {
  doRenewCert(currentCn());
}
void AppDelegate::btnQrySvrCertInfoOnClick() {
  doQrySvrCertInfo(currentCn());
}
void AppDelegate::btnQryClntCertInfoOnClick() {
  // Leaves tryToLoad at false, so pressing the button opens the load dialog even when a file and
  // password are held.
  doQryClntCertInfo(currentCn());
}
void AppDelegate::btnChgPfxPwdOnClick() {
  doChangePfxPwd(currentCn());
}
void AppDelegate::btnDepCertOnClick() {
  doDepCert(currentCn());
}
void AppDelegate::btnRmvDepCertOnClick() {
  doRmvDepCert(currentCn());
}

void AppDelegate::btnApplyAndRenewOnClick() {
  // Applying comes first if both buttons are enabled; with neither enabled the click does nothing.
  if (mainWindow_->ui().btnApplyCert->isEnabled()) {
    btnApplyCertOnClick();
  } else if (mainWindow_->ui().btnRenewCert->isEnabled()) {
    btnRenewCertOnClick();
  }
}

void AppDelegate::btnBrowsePfxFileOnClick() {
  // The label carries the current path because setCurrentPfxFilePath rewrites it at each call. An
  // empty label means there is no file to reveal.
  const QString path = mainWindow_->ui().lblPfxFilePath->text();
  if (!path.isEmpty()) DesktopReveal::reveal(path);
}
