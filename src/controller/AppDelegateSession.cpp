// AppDelegate: sign-in and sign-out, the keep-alive and idle clocks, the function status and
// the command buttons.
#include <QTimer>

#include "common/SystemLog.h"
#include "common/WaitingHook.h"
#include "controller/ActivityMonitor.h"
#include "controller/AppDelegate.h"
#include "controller/BackgroundColorButton.h"
#include "controller/OffThreadRunner.h"
#include "controller/RememberedValues.h"
#include "controller/VAROMask.h"
#include "controller/X11ActivityFilter.h"
#include "platform/ui/DesktopReveal.h"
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

// A keep-alive held back by a running request tries again this much later.
constexpr int kHeldRetryMilliseconds = 200;

// Upper case, then spaces and tabs (only those) stripped at both ends.
QString normalisedIdno(const QString &text) {
  QString out = text.toUpper();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (!out.isEmpty() && blank(out.front())) out.remove(0, 1);
  while (!out.isEmpty() && blank(out.back())) out.chop(1);
  return out;
}

// One state character of the function status; a missing one reads as "0" (nothing to do).
QChar stateAt(const QString &fnStatus, qsizetype index) {
  return index < fnStatus.size() ? fnStatus.at(index) : QChar(u'0');
}
}  // namespace

void AppDelegate::connectActions() {
  const auto on = [this](QAbstractButton *button, void (AppDelegate::*slot)()) {
    connect(button, &QAbstractButton::clicked, this, slot);
  };
  on(ui_->btnCrtIdno, &AppDelegate::btnCrtIdnoOnClick);
  on(ui_->chkShowPwdPlainText, &AppDelegate::chkShowPwdPlaintextOnClick);
  on(ui_->btnLogin, &AppDelegate::btnLoginOnClick);
  on(ui_->btnApplyCert, &AppDelegate::btnApplyCertOnClick);
  on(ui_->btnRenewCert, &AppDelegate::btnRenewCertOnClick);
  on(ui_->btnQrySvrCertInfo, &AppDelegate::btnQrySvrCertInfoOnClick);
  on(ui_->btnQryClntCertInfo, &AppDelegate::btnQryClntCertInfoOnClick);
  on(ui_->btnChgPfxPwd, &AppDelegate::btnChgPfxPwdOnClick);
  on(ui_->btnDepCert, &AppDelegate::btnDepCertOnClick);
  on(ui_->btnRmvDepCert, &AppDelegate::btnRmvDepCertOnClick);
  on(ui_->btnApplyAndRenewCert, &AppDelegate::btnApplyAndRenewOnClick);
  on(ui_->btnBrowsePfxFile, &AppDelegate::btnBrowsePfxFileOnClick);
  on(ui_->btnCertBackupQA, &AppDelegate::btnQORBackupQAOnClick);
  on(ui_->btnUserManual, &AppDelegate::btnQORReadMeOnClick);
  // chkShowPwd is the caption of the password check box: pressing it presses the box.
  connect(ui_->chkShowPwd, &QAbstractButton::clicked, ui_->chkShowPwdPlainText,
          &QAbstractButton::click);
}

QString AppDelegate::currentCn() const {
  return getVAROlib().getCn().value_or(QString());
}

QLineEdit *AppDelegate::validPasswordField() const {
  return ui_->chkShowPwdPlainText->isChecked() ? ui_->txtLoginPwd : ui_->txtSecureLoginPwd;
}

// ============================================================================ password fields

void AppDelegate::btnCrtIdnoOnClick() {
  const QString idno = createIdno();
  ui_->txtUserIdNo->setText(idno);
  validPasswordField()->setText(idno);
}

void AppDelegate::chkShowPwdPlaintextOnClick() {
  const bool plain = ui_->chkShowPwdPlainText->isChecked();
  QLineEdit *from = plain ? ui_->txtSecureLoginPwd : ui_->txtLoginPwd;
  QLineEdit *to = plain ? ui_->txtLoginPwd : ui_->txtSecureLoginPwd;
  to->setText(from->text());
  to->setVisible(true);
  from->setVisible(false);
}

// ========================================================================== sign-in, sign-out

void AppDelegate::btnLoginOnClick() {
  if (isUserLogin()) {
    if (doConfirm(kConfirmSignOut)) {
      doLogout();
      terminateApplication();
    }
  } else {
    doLogin();
  }
  ui_->btnLogin->setText(isUserLogin() ? kSignOut : kSignIn);
}

int32_t AppDelegate::doLogin() {
  const QString idno = normalisedIdno(ui_->txtUserIdNo->text());
  ui_->txtUserIdNo->setText(idno);
  const QString pwd = validPasswordField()->text();
  if (idno.isEmpty()) {
    doAlert(kEmptyIdno);
    return -1;
  }
  VAROLib &lib = getVAROlib();
  std::optional<QString> errMsg;
  const int32_t result = lib.login(idno, pwd, &errMsg);
  if (result != 0) {
    doAlert(errMsg && !errMsg->isEmpty() ? *errMsg : kLoginFailed);
    validPasswordField()->setFocus(Qt::OtherFocusReason);
    validPasswordField()->selectAll();
    return result;
  }
  RememberedValues::setLastIdno(idno);
  setUserLogin(true);
  startSessionTimers();
  doAlert(kLoginDone);
  const auto remembered = RememberedValues::pfxFilePath(idno);
  setCurrentPfxFilePath(remembered ? remembered
                                   : lib.getSysCfg(QStringLiteral("env.userPfxFilePath")));
  const QList<QWidget *> signInFields = {ui_->txtUserIdNo, ui_->txtLoginPwd, ui_->txtSecureLoginPwd,
                                         ui_->chkShowPwdPlainText};
  for (QWidget *field : signInFields) field->setEnabled(false);
  ui_->chkShowPwdPlainText->setVisible(false);
  ui_->chkShowPwd->setVisible(false);

  std::optional<QString> fnStatus;
  int32_t certCount = 0;
  int32_t effectCertCount = 0;
  std::optional<QString> statusMsg;
  const int32_t status =
      lib.getFnStatus(currentCn(), &fnStatus, &certCount, &effectCertCount, &statusMsg);
  if (status != 0) {
    doAlert(kNoFnStatus);
    return status;
  }
  setBtnStatus(fnStatus.value_or(QString()), certCount, effectCertCount);
  invokeAutoPrcs(fnStatus.value_or(QString()));
  return 0;
}

int32_t AppDelegate::doLogout() {
  const int32_t result = getVAROlib().logout(ui_->txtUserIdNo->text());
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

// Made once; a sign-in after a lost session starts them again.
void AppDelegate::startSessionTimers() {
  if (!keepAliveTimer_) {
    keepAliveTimer_ = new QTimer(this);
    keepAliveTimer_->setInterval(kKeepAliveMilliseconds);
    connect(keepAliveTimer_, &QTimer::timeout, this, &AppDelegate::doIAmAlive);
  }
  keepAliveTimer_->start();
  registerEventMonitor();
  if (!idleTimer_) {
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(kIdleTickMilliseconds);
    connect(idleTimer_, &QTimer::timeout, this, &AppDelegate::checkIdle);
  }
  idleTimer_->start();
}

bool AppDelegate::ticksHeld() const {
  return WaitingHook::busy() || alertDepth_ > 0;
}

void AppDelegate::doIAmAlive() {
  if (terminating_) return;
  if (ticksHeld()) {
    // Never a request inside another: try again once the running one has ended.
    if (!keepAlivePending_) {
      keepAlivePending_ = true;
      QTimer::singleShot(kHeldRetryMilliseconds, this, [this] {
        keepAlivePending_ = false;
        doIAmAlive();
      });
    }
    return;
  }
  OffThreadRunner::Quiet unseen(*runner_);
  getVAROlib().iAmAlive();
}

void AppDelegate::registerEventMonitor() {
  if (!activityMonitor_) activityMonitor_ = new ActivityMonitor([this] { onActivity(); }, this);
  // Clicks on a window a sheet blocks never reach the monitor; they count all the same.
  if (!x11Activity_)
    x11Activity_ = std::make_unique<X11ActivityFilter>([this] { idleClock_.touch(); });
}

void AppDelegate::onActivity() {
  idleClock_.touch();
  if (mask_ && mask_->idleMode()) hideMask();
}

void AppDelegate::checkIdle() {
  // A tick that falls inside a request or a waiting alert is skipped; the next one measures.
  if (terminating_ || ticksHeld()) return;
  SystemLog::write(QStringLiteral("checked!!"));
  const IdleClock::Tick tick = idleClock_.tick();
  switch (tick.action) {
    case IdleClock::Tick::Action::SignOut:
      doLogout();
      terminateApplication();
      break;
    case IdleClock::Tick::Action::CountDown:
      showIdle(tick.countDownText);
      break;
    case IdleClock::Tick::Action::Nothing:
      // Activity the overlay never saw (on another window) still ends the count-down.
      if (mask_ && mask_->idleMode()) hideMask();
      break;
  }
}

// ============================================================== function status and buttons

void AppDelegate::setBtnStatus() {
  std::optional<QString> fnStatus;
  int32_t certCount = 0;
  int32_t effectCertCount = 0;
  std::optional<QString> errMsg;
  if (getVAROlib().getFnStatus(currentCn(), &fnStatus, &certCount, &effectCertCount, &errMsg) ==
      0) {
    setBtnStatus(fnStatus.value_or(QString()), certCount, effectCertCount);
  }
}

void AppDelegate::setBtnStatus(const QString &fnStatus, int32_t certCount,
                               int32_t effectCertCount) {
  currentFnStatus_ = fnStatus;
  for (QPushButton *button : commandButtons()) button->setEnabled(false);
  if (stateAt(fnStatus, 0) != u'0') ui_->btnApplyCert->setEnabled(true);
  if (stateAt(fnStatus, 1) != u'0') ui_->btnRenewCert->setEnabled(true);
  if (certCount > 0) {
    ui_->btnQrySvrCertInfo->setEnabled(true);
    ui_->btnQryClntCertInfo->setEnabled(true);
  }
  if (effectCertCount > 0) {
    ui_->btnChgPfxPwd->setEnabled(true);
    ui_->btnDepCert->setEnabled(true);
    ui_->btnRmvDepCert->setEnabled(true);
  }
  if (certCount > 0) doQrySvrCertInfo(currentCn());
  if (ui_->btnApplyCert->isEnabled() || ui_->btnRenewCert->isEnabled()) {
    ui_->btnApplyAndRenewCert->setEnabled(true);
  }
}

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
  if (!path || path->isEmpty()) {
    ui_->lblPfxFilePath->setText(getVAROlib().getCurrentPfxFilePath().value_or(QString()));
    return;
  }
  getVAROlib().setCurrentPfxFilePath(path);
  ui_->lblPfxFilePath->setText(*path);
  RememberedValues::setPfxFilePath(getVAROlib().getUserIdno().value_or(QString()), *path);
}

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
  if (ui_->btnApplyCert->isEnabled()) {
    btnApplyCertOnClick();
  } else if (ui_->btnRenewCert->isEnabled()) {
    btnRenewCertOnClick();
  }
}

void AppDelegate::btnBrowsePfxFileOnClick() {
  const QString path = ui_->lblPfxFilePath->text();
  if (!path.isEmpty()) DesktopReveal::reveal(path);
}
