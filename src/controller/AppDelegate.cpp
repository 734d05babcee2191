/*
 * Builds the parts of the application, connects them to each other and to the main window's
 * buttons, and passes each operation on to the part that does it. A click runs a btn...OnClick
 * slot, which mostly calls a do... method with the current cn, and that method hands over to the
 * flows, views, installation or sign-in session. Parts reach one another through callbacks into
 * this object instead of holding direct references. Start-up begins with the version check, and
 * nothing else is started unless it succeeds.
 */
#include "controller/AppDelegate.h"

#include <QMainWindow>
#include <QUrl>

#include "client/ClientContext.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "common/SystemLog.h"
#include "controller/AlertPresenter.h"
#include "controller/BrowserInstallation.h"
#include "controller/CertificateViews.h"
#include "controller/CommandButtons.h"
#include "controller/CurrentPfxFile.h"
#include "controller/DesktopFlowHost.h"
#include "controller/IdentityNumber.h"
#include "controller/MainWindow.h"
#include "controller/OffThreadRunner.h"
#include "controller/PfxFileSheets.h"
#include "controller/SheetPresenter.h"
#include "controller/SignInSession.h"
#include "flows/CertificateFlows.h"
#include "platform/DesktopServices.h"
#include "platform/PackageOpener.h"
#include "ui/DesktopReveal.h"
#include "ui/ReminderTimer.h"
#include "ui/ValidityNotice.h"
#include "ui_AppDelegate.h"

namespace {
const QString kVersionNoAnswer =
    QStringLiteral("版本檢核失敗，請檢查您的網路連線狀態\n並在稍後再重新嘗試使用這個軟體");
const QString kVersionTooOld =
    QStringLiteral("您目前使用的用戶端軟體版本過舊，將為您自動進行軟體更新");
const QString kDownloadFailed = QStringLiteral("檔案下載失敗，請稍後再重新嘗試檔案更新");
const QString kDownloadDone =
    QStringLiteral("新版用戶端軟體安裝檔下載完成!!\n\n接下來請按照系統指引安裝新用戶端軟體");
const QString kInstallerFailed = QStringLiteral("軟體更新失敗，無法啟動新用戶端軟體安裝程序");
const QString kBackupAdvice = QStringLiteral(
    "憑證備份操作說明：\n若您需更換電腦或其他windows作業系統須使用憑證：\n"
    "請您先複製pfx檔案，並存檔至隨身碟、其他可儲存裝置或將複製的pfx檔案寄至個人電"
    "子郵件信箱當作附加檔案，"
    "再匯入欲使用之電腦。");
}  // namespace

// The parts are made in the order they need each other. What one part starts in another (the
// application after the offer, the installation after an issue) goes through the operations
// below, so that every flow starts by its own name.
AppDelegate::AppDelegate(ClientContext &context, QObject *parent)
    : QObject(parent),
      context_(context),
      mainWindow_(std::make_unique<MainWindow>()),
      alerts_(std::make_unique<AlertPresenter>(window(), getVAROlib())),
      runner_(std::make_unique<OffThreadRunner>(context.services())),
      sheets_(std::make_unique<SheetPresenter>(context.services().log(), window())),
      currentPfxFile_(
          std::make_unique<CurrentPfxFile>(getVAROlib(), mainWindow_->ui().lblPfxFilePath)) {
  // Members are initialised in the order the class declares them, so context_ and mainWindow_ must
  // be declared before the parts whose arguments call getVAROlib() and window().
  VAROLib &lib = getVAROlib();
  Ui::AppDelegate &ui = mainWindow_->ui();
  // Slow steps of the core run on a worker while the window paints, ticks and drops input.
  runner_->setOverlay([this] { return alerts_->raiseWaitOverlay(); }, [this] { hideMask(); });
  pfxFileSheets_ = std::make_unique<PfxFileSheets>(lib, *sheets_, *currentPfxFile_, *alerts_);
  views_ = std::make_unique<CertificateViews>(
      lib,
      CertificateViews::Tables{ui.tvSvrCertInfo, ui.tvClntCertInfo, &mainWindow_->validityNotice()},
      *pfxFileSheets_, *alerts_);
  // These callbacks lead to flows_ and views_, and flows_ does not exist yet. They look the
  // members up through this when called, so none may fire before the constructor has finished.
  commands_ = std::make_unique<CommandButtons>(
      lib, *mainWindow_, *alerts_,
      CommandButtons::Starts{[this] { doApplyCert(currentCn()); },
                             [this] { doRenewCert(currentCn()); },
                             [this] { doQrySvrCertInfo(currentCn()); }});
  // SignInSession gets forgetUser() as a callback because the parts to be cleared include two that
  // are made further down.
  session_ = std::make_unique<SignInSession>(
      SignInSession::Parts{lib, *mainWindow_, *alerts_, *runner_, *currentPfxFile_, *commands_,
                           [this] { forgetUser(); }});
  // The hooks let a flow start follow-up work without knowing the other parts. The one for the
  // renewed file uses installation_, which is made after the host and so has to be reached through
  // this rather than captured itself.
  flowHost_ = std::make_unique<DesktopFlowHost>(
      DesktopFlowHost::Parts{lib, *sheets_, *pfxFileSheets_, *currentPfxFile_, *alerts_,
                             ui.txtUserIdNo},
      DesktopFlowHost::Hooks{[this](const QString &cn) { doDepCert(cn); },
                             [this] { setBtnStatus(); },
                             [this](const QString &cn) { doQryClntCertInfo(cn, true); },
                             [this](const QString &path) {
                               // The password is read when the hook fires, not when it is set up,
                               // so it is the one that belongs to the pfx file current at that
                               // moment. Without one, an empty string is passed.
                               installation_->replaceRenewed(
                                   path, getVAROlib().getCurrentPfxFilePwd().value_or(QString()));
                             }});
  flows_ = std::make_unique<CertificateFlows>(lib, *flowHost_);
  // The browser installation reports its outcome to the certificate views through this callback,
  // so neither part needs to know the other.
  installation_ = std::make_unique<BrowserInstallation>(
      lib, *sheets_, *alerts_, *pfxFileSheets_,
      [this](bool installed) { views_->browsersChanged(installed); });
  connectActions();
  mainWindow_->showSignedOut();
  // Owned through its Qt parent, hence the plain pointer. The timer is made here but started in
  // applicationDidFinishLaunching(), after the version check.
  reminders_ = new ReminderTimer(context_.services().log(), this);
  connect(reminders_, &ReminderTimer::openRequested, this, [this] {
    // showNormal() brings back a minimised window; raising and activating it then put it in front
    // and ask for the keyboard focus.
    window()->showNormal();
    window()->raise();
    window()->activateWindow();
  });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::connectActions() {
  Ui::AppDelegate *ui = &mainWindow_->ui();
  // Binds a button to a slot without parameters; the checked state that clicked() carries is
  // dropped.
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
  // The notice's renew request takes the same slot as the renew button, so both start the renewal
  // in the same way.
  connect(&mainWindow_->validityNotice(), &ValidityNotice::renewRequested, this,
          &AppDelegate::btnRenewCertOnClick);
  // chkShowPwd is the caption of the password check box: pressing it presses the box.
  connect(ui->chkShowPwd, &QAbstractButton::clicked, ui->chkShowPwdPlainText,
          &QAbstractButton::click);
}

// What the parts keep of a user whose session has ended, before another can sign in.
void AppDelegate::forgetUser() {
  // Each part that caches something about the signed-in user has to be cleared here, or the next
  // user could see the last one's data. A new part with such state needs its own call.
  views_->clear();
  flowHost_->forgetUser();
  installation_->forgetUser();
}

QString AppDelegate::currentCn() const {
  // With no cn known the operations receive an empty string, not an empty optional.
  return getVAROlib().getCn().value_or(QString());
}

// ================================================================================ start and end

void AppDelegate::applicationDidFinishLaunching() {
  // On false the application has already been told to terminate, so neither the remembered values
  // nor the reminders may be started.
  if (!doVersionCheck()) return;
  mainWindow_->ui().txtUserIdNo->setFocus(Qt::OtherFocusReason);
  initUI();
  session_->restoreRememberedValues();
  reminders_->start();
}

void AppDelegate::initUI() {
  mainWindow_->dress(QStringLiteral("版本：%1").arg(QLatin1String(VAROLib::kClientVersion)));
}

void AppDelegate::applicationWillTerminate() {}

bool AppDelegate::doVersionCheck() {
  std::optional<QString> unused;
  // Three outcomes: kOk goes on, kVersionNoAnswer only tells the user that the check failed, and
  // any other code leads to the update. The last two both end the application.
  const int32_t result = getVAROlib().versionCheck(&unused);
  if (result == rc::kOk) return true;
  if (result == rc::kVersionNoAnswer) {
    doAlert(getVAROlib().withFailureCause(kVersionNoAnswer));
  } else {
    runUpdate();
  }
  // Reached whether or not the download and the installer worked, so a client that did not pass
  // the check does not stay open.
  session_->terminateApplication();
  return false;
}

void AppDelegate::runUpdate() {
  doAlert(kVersionTooOld);
  // An empty path is how a failed download shows itself; otherwise it names the package to open.
  const QString package = getVAROlib().dlNewClient();
  if (package.isEmpty()) {
    doAlert(kDownloadFailed);
    return;
  }
  // The alert blocks until it is answered, so the user has read the instructions before the
  // installer appears.
  doAlert(kDownloadDone);
  if (!PackageOpener::open(context_.services().log(), package)) doAlert(kInstallerFailed);
}

void AppDelegate::endSession() {
  session_->endSession();
}

VAROLib &AppDelegate::getVAROlib() const {
  return context_.gateway();
}

QString AppDelegate::createIdno() {
  return IdentityNumber::create();
}

QMainWindow *AppDelegate::window() const {
  return mainWindow_->window();
}

QDialog *AppDelegate::currentSheet() const {
  // A sheet of the running flow takes precedence; the pfx file sheets are asked only when the flow
  // host has none open.
  if (QDialog *sheet = flowHost_->currentSheet()) return sheet;
  return pfxFileSheets_->currentSheet();
}

// ==================================================================== messages and overlay

void AppDelegate::doAlert(const QString &message) {
  alerts_->doAlert(message);
}

bool AppDelegate::doConfirm(const QString &message) {
  return alerts_->doConfirm(message);
}

void AppDelegate::showErrMsg(int32_t code) {
  alerts_->showErrMsg(code);
}

void AppDelegate::showErrMsg(int32_t code, const std::optional<QString> &errMsg2) {
  alerts_->showErrMsg(code, errMsg2);
}

void AppDelegate::showMask(const std::optional<QString> &prompt) {
  alerts_->showMask(prompt);
}

void AppDelegate::showIdle(const QString &prompt) {
  alerts_->showIdle(prompt);
}

void AppDelegate::hideMask() {
  alerts_->hideMask();
}

// ============================================================== sign-in, idle clock, buttons

int32_t AppDelegate::doLogin() {
  return session_->doLogin();
}

int32_t AppDelegate::doLogout() {
  return session_->doLogout();
}

bool AppDelegate::isUserLogin() const {
  return session_->isUserLogin();
}

void AppDelegate::doIAmAlive() {
  session_->doIAmAlive();
}

void AppDelegate::checkIdle() {
  session_->checkIdle();
}

void AppDelegate::registerEventMonitor() {
  session_->registerEventMonitor();
}

void AppDelegate::setBtnStatus() {
  commands_->setBtnStatus();
}

void AppDelegate::setBtnStatus(const QString &fnStatus, int32_t certCount,
                               int32_t effectCertCount) {
  commands_->setBtnStatus(fnStatus, certCount, effectCertCount);
}

void AppDelegate::invokeAutoPrcs(const QString &fnStatus) {
  commands_->invokeAutoPrcs(fnStatus);
}

void AppDelegate::setCurrentPfxFilePath(const std::optional<QString> &path) {
  currentPfxFile_->setCurrentPfxFilePath(path);
}

// ==================================================================================== flows

int32_t AppDelegate::doApplyCert(const QString &cn) {
  flows_->apply(cn);
  // The value is -1 whatever the flow did, so callers cannot learn the outcome from it.
  // doRenewCert() and doChangePfxPwd() do the same, while the query and installation methods pass
  // on a real result.
  return -1;
}

int32_t AppDelegate::doRenewCert(const QString &cn) {
  // The renewal also needs the function status that the command buttons hold at this moment, so
  // that status must be up to date before the flow starts.
  flows_->renew(cn, commands_->currentFnStatus());
  return -1;
}

int32_t AppDelegate::doQrySvrCertInfo(const QString &cn) {
  return views_->doQrySvrCertInfo(cn);
}

int32_t AppDelegate::doQryClntCertInfo(const QString &cn, bool tryToLoad) {
  return views_->doQryClntCertInfo(cn, tryToLoad);
}

// The cn is ignored: the pfx file sheets are not told which user is meant. The parameter only
// keeps the signature in line with the other operations.
int32_t AppDelegate::doChangePfxPwd(const QString &) {
  pfxFileSheets_->doChangePfxPwd();
  return -1;
}

int32_t AppDelegate::doDepCert(const QString &cn) {
  return installation_->doDepCert(cn);
}

int32_t AppDelegate::doRmvDepCert(const QString &cn) {
  return installation_->doRmvDepCert(cn);
}

// ================================================================================== actions

void AppDelegate::btnCrtIdnoOnClick() {
  const QString idno = createIdno();
  // The same new number goes into both the user field and the password field.
  mainWindow_->ui().txtUserIdNo->setText(idno);
  mainWindow_->passwordField()->setText(idno);
}

void AppDelegate::chkShowPwdPlaintextOnClick() {
  mainWindow_->togglePasswordText();
}

void AppDelegate::btnLoginOnClick() {
  // One button serves both directions; the session decides whether the click signs in or out.
  session_->signInOrOut();
}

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
  commands_->applyOrRenew();
}

void AppDelegate::btnBrowsePfxFileOnClick() {
  // The label's text is used as the path itself, so shortening it for display would break this
  // button. With no file chosen the label is empty and the click does nothing.
  const QString path = mainWindow_->ui().lblPfxFilePath->text();
  if (!path.isEmpty()) DesktopReveal::reveal(context_.services().log(), path);
}

void AppDelegate::btnQORBackupQAOnClick() {
  doAlert(kBackupAdvice);
}

void AppDelegate::btnQORReadMeOnClick() {
  const auto address = getVAROlib().getSysCfg(QStringLiteral("custom.PAXReadme"));
  // A missing setting becomes an empty URL, which has no scheme and therefore fails the test
  // below.
  const QUrl url(address.value_or(QString()));
  // Only a web address is handed to the desktop: the manual is a page, never a program.
  const bool web =
      url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http");
  // The || stops at a refused scheme, so a setting that starts with "file:" never reaches the
  // desktop. A refusal and a failed opening end alike, in one log line and without an alert.
  if (!web ||
      !DesktopServices::openWithDefaultApplication(context_.services().log(), url.toString())) {
    context_.services().log().write(QStringLiteral("open fail!!"));
  }
}
