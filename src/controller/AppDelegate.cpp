#include "controller/AppDelegate.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMainWindow>

#include "common/ResultCodes.h"
#include "common/SystemLog.h"
#include "controller/AlertPresenter.h"
#include "controller/DesktopFlowHost.h"
#include "controller/IdentityNumber.h"
#include "controller/IdleCountdownView.h"
#include "controller/MainWindow.h"
#include "controller/SessionKeeper.h"
#include "controller/X11ActivityFilter.h"
#include "deployment/ui/DeploymentFlow.h"
#include "deployment/ui/DeploymentHost.h"
#include "flows/CertificateFlows.h"
#include "platform/PackageOpener.h"
#include "ui/ReminderTimer.h"
#include "ui/ValidityNotice.h"
#include "ui/WaitingAlert.h"
#include "ui_AppDelegate.h"

namespace {
const QString kAlertTitle = QStringLiteral("提示訊息");
const QString kConfirmTitle = QStringLiteral("確認資訊");
const QString kOkButton = QStringLiteral("好");
const QString kCancelButton = QStringLiteral("取消");

const QString kVersionNoAnswer =
    QStringLiteral("版本檢核失敗，請檢查您的網路連線狀態\n並在稍後再重新嘗試使用這個軟體");
const QString kVersionTooOld =
    QStringLiteral("您目前使用的用戶端軟體版本過舊，將為您自動進行軟體更新");
const QString kDownloadFailed = QStringLiteral("檔案下載失敗，請稍後再重新嘗試檔案更新");
const QString kDownloadDone =
    QStringLiteral("新版用戶端軟體安裝檔下載完成!!\n\n接下來請按照系統指引安裝新用戶端軟體");
const QString kInstallerFailed = QStringLiteral("軟體更新失敗，無法啟動新用戶端軟體安裝程序");
const QString kUnknownError = QStringLiteral("不明的錯誤(錯誤代碼 %1)");
}  // namespace

AppDelegate::AppDelegate(ClientContext &context, QObject *parent)
    : QObject(parent),
      context_(context),
      mainWindow_(std::make_unique<MainWindow>()),
      alerts_(std::make_unique<AlertPresenter>(mainWindow_->window())) {
  session_ = new SessionKeeper({[this] { doIAmAlive(); }, [this] { checkIdle(); },
                                [this] {
                                  if (alerts_->idleShowing()) hideMask();
                                }},
                               this);
  // Slow steps of the core run on a worker while the window paints, ticks and drops input.
  installDesktopBehaviour();
  connectActions();
  mainWindow_->showSignedOut();
  validityNotice_ = new ValidityNotice();
  mainWindow_->ui().workLayout->insertWidget(0, validityNotice_);
  connect(validityNotice_, &ValidityNotice::renewRequested, this,
          &AppDelegate::btnRenewCertOnClick);
  reminders_ = new ReminderTimer(this);
  connect(reminders_, &ReminderTimer::openRequested, this, [this] {
    window()->showNormal();
    window()->raise();
    window()->activateWindow();
  });
}

AppDelegate::~AppDelegate() = default;

// ================================================================================ start and end

void AppDelegate::applicationDidFinishLaunching() {
  if (!doVersionCheck()) return;
  mainWindow_->ui().txtUserIdNo->setFocus(Qt::OtherFocusReason);
  initUI();
  restoreRememberedValues();
  reminders_->start();
}

void AppDelegate::initUI() {
  mainWindow_->dress(QStringLiteral("版本：%1").arg(QLatin1String(VAROLib::kClientVersion)));
}

void AppDelegate::applicationWillTerminate() {}

bool AppDelegate::doVersionCheck() {
  std::optional<QString> unused;
  const int32_t result = getVAROlib().versionCheck(&unused);
  if (result == rc::kOk) return true;
  if (result == rc::kVersionNoAnswer) {
    doAlert(getVAROlib().withFailureCause(kVersionNoAnswer));
  } else {
    runUpdate();
  }
  terminateApplication();
  return false;
}

void AppDelegate::runUpdate() {
  doAlert(kVersionTooOld);
  const QString package = getVAROlib().dlNewClient();
  if (package.isEmpty()) {
    doAlert(kDownloadFailed);
    return;
  }
  doAlert(kDownloadDone);
  if (!PackageOpener::open(package)) doAlert(kInstallerFailed);
}

VAROLib &AppDelegate::getVAROlib() const {
  return context_.gateway();
}

QString AppDelegate::createIdno() {
  return IdentityNumber::create();
}

void AppDelegate::terminateApplication() {
  session_->terminate();
}

void AppDelegate::setTimeSource(IdleClock::TimeSource source) {
  session_->idleClock().setTimeSource(std::move(source));
}

void AppDelegate::setTerminator(Terminator terminator) {
  session_->setTerminator(std::move(terminator));
}

QMainWindow *AppDelegate::window() const {
  return mainWindow_->window();
}

std::optional<IdleClock::TimePoint> AppDelegate::lastActivityTime() const {
  return session_->idleClock().lastActivityTime();
}

// ===================================================================================== messages

void AppDelegate::doAlert(const QString &message) {
  doAlert(kAlertTitle, message);
}

void AppDelegate::doAlert(const QString &title, const QString &message) {
  alerts_->runAlert(title, message, {kOkButton});
}

bool AppDelegate::doConfirm(const QString &message) {
  return doConfirm(kConfirmTitle, message);
}

bool AppDelegate::doConfirm(const QString &title, const QString &message) {
  return alerts_->runAlert(title, message, {kOkButton, kCancelButton}) ==
         WaitingAlert::kFirstButton;
}

void AppDelegate::showErrMsg(int32_t code) {
  if (code == rc::kOk) return;
  QString text = getVAROlib().getErrMsg(code);
  if (text == QString::number(code)) text = kUnknownError.arg(code);
  doAlert(text);
}

void AppDelegate::showErrMsg(int32_t code, const std::optional<QString> &errMsg2) {
  if (!errMsg2 || errMsg2->isEmpty()) {
    showErrMsg(code);
    return;
  }
  doAlert(*errMsg2);
}

// ======================================================================================= sheets

void AppDelegate::beginSheet(QDialog *sheet, SheetHandler handler) {
  connect(
      sheet, &QDialog::finished, this,
      [this, sheet, handler = std::move(handler)](int code) {
        showWindowEndSheet(sheet, code, handler);
      },
      Qt::SingleShotConnection);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
}

void AppDelegate::showWindowEndSheet(QDialog *sheet, int returnCode, const SheetHandler &handler) {
  if (sheet) sheet->hide();
  SystemLog::write(QStringLiteral("showWindow returnCode = %1").arg(returnCode));
  if (handler) handler(returnCode);
}

// ====================================================================================== overlay

void AppDelegate::showMask() {
  showMask(QString());
}

void AppDelegate::showMask(const std::optional<QString> &prompt) {
  alerts_->showMask(prompt);
}

void AppDelegate::showIdle(const QString &prompt) {
  alerts_->showIdle(prompt);
  idleView_->show(prompt);
}

void AppDelegate::hideMask() {
  alerts_->hideMask();
  idleView_->hide();
}

Ui::AppDelegate &AppDelegate::ui() const {
  return mainWindow_->ui();
}
