#include "controller/AppDelegate.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include "common/ResultCodes.h"
#include "common/SystemLog.h"
#include "controller/ActivityMonitor.h"
#include "controller/BackgroundColorButton.h"
#include "controller/IdentityNumber.h"
#include "controller/IdleCountdownView.h"
#include "controller/UserInterfaceUtility.h"
#include "controller/VAROMask.h"
#include "controller/WaitingAlert.h"
#include "controller/X11ActivityFilter.h"
#include "deployment/ui/DeploymentFlow.h"
#include "deployment/ui/DeploymentHost.h"
#include "platform/PackageOpener.h"
#include "ui_AppDelegate.h"

// Resources of a static library are registered by hand.
static void initVaroUiResources() {
  Q_INIT_RESOURCE(varo_ui);
}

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

// Han characters in their Traditional Chinese forms where such a CJK font is installed; where
// none is, font matching falls back to the desktop's default.
void useTraditionalChineseFont() {
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC")});
  QApplication::setFont(font);
}

// The dark panels behind the sign-in fields and the image buttons; titles on them are white.
void paintPanel(QWidget *panel, const QColor &background, bool whiteText) {
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, background);
  if (whiteText) palette.setColor(QPalette::WindowText, Qt::white);
  panel->setPalette(palette);
}
}  // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent),
      window_(std::make_unique<QMainWindow>()),
      ui_(std::make_unique<Ui::AppDelegate>()),
      terminator_([] { QCoreApplication::exit(0); }) {
  initVaroUiResources();
  useTraditionalChineseFont();
  ui_->setupUi(window_.get());
  paintPanel(ui_->loginPanel, QColor(0x1d, 0x35, 0x57), true);
  paintPanel(ui_->commandPanel, QColor(0x24, 0x47, 0x6b), false);
  connectActions();
  // Slow steps of the core run on a worker while the window paints, ticks and drops input.
  installDesktopBehaviour();
  setSignedOutState();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setSignedOutState() {
  for (QPushButton *button : commandButtons()) button->setEnabled(false);
  ui_->chkShowPwdPlainText->setChecked(false);
  ui_->txtLoginPwd->setVisible(false);
  ui_->txtSecureLoginPwd->setVisible(true);
}

// ================================================================================ start and end

void AppDelegate::applicationDidFinishLaunching() {
  if (!doVersionCheck()) return;
  ui_->txtUserIdNo->setFocus(Qt::OtherFocusReason);
  initUI();
  restoreRememberedValues();
}

void AppDelegate::initUI() {
  ui_->txtAppVersion->setText(
      QStringLiteral("版本：%1").arg(QLatin1String(VAROLib::kClientVersion)));
  // Hidden widgets are skipped, so Tab goes from whichever password field shows to btnLogin.
  QWidget::setTabOrder(ui_->txtUserIdNo, ui_->txtLoginPwd);
  QWidget::setTabOrder(ui_->txtLoginPwd, ui_->txtSecureLoginPwd);
  QWidget::setTabOrder(ui_->txtSecureLoginPwd, ui_->btnLogin);
  ui_->headerView->setPixmap(QPixmap(QStringLiteral(":/header")));

  const std::optional<QColor> white = QColor(Qt::white);
  UserInterfaceUtility::setBtnTitle(ui_->chkShowPwd, white);
  const QPixmap backImage(QStringLiteral(":/btnBK.png"));
  for (BackgroundColorButton *button :
       {ui_->btnApplyAndRenewCert, ui_->btnQryClntCertInfo, ui_->btnChgPfxPwd, ui_->btnDepCert,
        ui_->btnCertBackupQA, ui_->btnUserManual}) {
    UserInterfaceUtility::setBtnTitle(button, white);
    button->setBackImage(backImage);
  }
}

void AppDelegate::applicationWillTerminate() {}

bool AppDelegate::doVersionCheck() {
  std::optional<QString> unused;
  const int32_t result = getVAROlib().versionCheck(&unused);
  if (result == rc::kOk) return true;
  if (result == rc::kVersionNoAnswer) {
    doAlert(kVersionNoAnswer);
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

VAROLib &AppDelegate::getVAROlib() {
  static VAROLib lib;
  return lib;
}

QString AppDelegate::createIdno() {
  return IdentityNumber::create();
}

void AppDelegate::terminateApplication() {
  terminating_ = true;
  terminator_();
}

void AppDelegate::setTimeSource(IdleClock::TimeSource source) {
  idleClock_.setTimeSource(std::move(source));
}

void AppDelegate::setTerminator(Terminator terminator) {
  terminator_ = std::move(terminator);
}

// ===================================================================================== messages

int AppDelegate::runAlert(const QString &title, const QString &message,
                          const QStringList &buttons) {
  WaitingAlert alert(title, message);
  for (const QString &button : buttons) alert.addButtonWithTitle(button);
  ++alertDepth_;
  const int code = alert.runModalSheetForWindow(window_.get());
  --alertDepth_;
  return code;
}

void AppDelegate::doAlert(const QString &message) {
  doAlert(kAlertTitle, message);
}

void AppDelegate::doAlert(const QString &title, const QString &message) {
  runAlert(title, message, {kOkButton});
}

bool AppDelegate::doConfirm(const QString &message) {
  return doConfirm(kConfirmTitle, message);
}

bool AppDelegate::doConfirm(const QString &title, const QString &message) {
  return runAlert(title, message, {kOkButton, kCancelButton}) == WaitingAlert::kFirstButton;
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

VAROMask *AppDelegate::ensureMask() {
  if (!mask_) mask_ = new VAROMask(window_->centralWidget());
  return mask_;
}

void AppDelegate::showMask() {
  showMask(QString());
}

void AppDelegate::showMask(const std::optional<QString> &prompt) {
  ensureMask()->showWithPrompt(prompt);
}

void AppDelegate::showIdle(const QString &prompt) {
  ensureMask()->showIdle(prompt);
  idleView_->show(prompt);
}

void AppDelegate::hideMask() {
  if (mask_) mask_->hide();
  idleView_->hide();
}

// ======================================================================================= fields

QMainWindow *AppDelegate::window() const {
  return window_.get();
}
QLabel *AppDelegate::headerView() const {
  return ui_->headerView;
}
QLabel *AppDelegate::txtAppVersion() const {
  return ui_->txtAppVersion;
}
QLineEdit *AppDelegate::txtUserIdNo() const {
  return ui_->txtUserIdNo;
}
QLineEdit *AppDelegate::txtLoginPwd() const {
  return ui_->txtLoginPwd;
}
QLineEdit *AppDelegate::txtSecureLoginPwd() const {
  return ui_->txtSecureLoginPwd;
}
QCheckBox *AppDelegate::chkShowPwdPlainText() const {
  return ui_->chkShowPwdPlainText;
}
QCheckBox *AppDelegate::chkShowPwd() const {
  return ui_->chkShowPwd;
}
QPushButton *AppDelegate::btnLogin() const {
  return ui_->btnLogin;
}
QPushButton *AppDelegate::btnCrtIdno() const {
  return ui_->btnCrtIdno;
}
QPushButton *AppDelegate::btnApplyCert() const {
  return ui_->btnApplyCert;
}
QPushButton *AppDelegate::btnRenewCert() const {
  return ui_->btnRenewCert;
}
QPushButton *AppDelegate::btnQrySvrCertInfo() const {
  return ui_->btnQrySvrCertInfo;
}
BackgroundColorButton *AppDelegate::btnQryClntCertInfo() const {
  return ui_->btnQryClntCertInfo;
}
BackgroundColorButton *AppDelegate::btnChgPfxPwd() const {
  return ui_->btnChgPfxPwd;
}
BackgroundColorButton *AppDelegate::btnDepCert() const {
  return ui_->btnDepCert;
}
QPushButton *AppDelegate::btnRmvDepCert() const {
  return ui_->btnRmvDepCert;
}
BackgroundColorButton *AppDelegate::btnApplyAndRenewCert() const {
  return ui_->btnApplyAndRenewCert;
}
BackgroundColorButton *AppDelegate::btnCertBackupQA() const {
  return ui_->btnCertBackupQA;
}
BackgroundColorButton *AppDelegate::btnUserManual() const {
  return ui_->btnUserManual;
}
QPushButton *AppDelegate::btnBrowsePfxFile() const {
  return ui_->btnBrowsePfxFile;
}
QTableView *AppDelegate::tvSvrCertInfo() const {
  return ui_->tvSvrCertInfo;
}
QTableView *AppDelegate::tvClntCertInfo() const {
  return ui_->tvClntCertInfo;
}
QLabel *AppDelegate::lblPfxFilePath() const {
  return ui_->lblPfxFilePath;
}

std::optional<IdleClock::TimePoint> AppDelegate::lastActivityTime() const {
  return idleClock_.lastActivityTime();
}

QList<QPushButton *> AppDelegate::commandButtons() const {
  return {ui_->btnApplyCert, ui_->btnRenewCert, ui_->btnQrySvrCertInfo, ui_->btnQryClntCertInfo,
          ui_->btnChgPfxPwd, ui_->btnDepCert,   ui_->btnRmvDepCert,     ui_->btnApplyAndRenewCert};
}
