#include "controller/MainWindow.h"

#include <QApplication>
#include <QMainWindow>

#include "ui/BackgroundColorButton.h"
#include "ui/EnterPressesButton.h"
#include "ui/PanelStyle.h"
#include "ui/UserInterfaceUtility.h"
#include "ui/ValidityNotice.h"
#include "ui_AppDelegate.h"

// Resources of a static library are registered by hand.
static void initVaroUiResources() {
  Q_INIT_RESOURCE(varo_ui);
}

namespace {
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

// One state character of the function status; a missing one reads as "0" (nothing to do).
QChar stateAt(const QString &fnStatus, qsizetype index) {
  return index < fnStatus.size() ? fnStatus.at(index) : QChar(u'0');
}
}  // namespace

MainWindow::MainWindow() {
  // Before the first widget: one made earlier keeps the default font, and its children would
  // be laid out with it (and its fallbacks loaded) before the font change reaches them.
  useTraditionalChineseFont();
  PanelStyle::install();
  initVaroUiResources();
  window_ = std::make_unique<QMainWindow>();
  ui_ = std::make_unique<Ui::AppDelegate>();
  ui_->setupUi(window_.get());
  paintPanel(ui_->loginPanel, QColor(0x1d, 0x35, 0x57), true);
  paintPanel(ui_->commandPanel, QColor(0x24, 0x47, 0x6b), false);
  validityNotice_ = new ValidityNotice();
  ui_->workLayout->insertWidget(0, validityNotice_);
}

MainWindow::~MainWindow() = default;

void MainWindow::dress(const QString &versionText) {
  ui_->txtAppVersion->setText(versionText);
  // Hidden widgets are skipped, so Tab goes from whichever password field shows to btnLogin.
  QWidget::setTabOrder(ui_->txtUserIdNo, ui_->txtLoginPwd);
  QWidget::setTabOrder(ui_->txtLoginPwd, ui_->txtSecureLoginPwd);
  QWidget::setTabOrder(ui_->txtSecureLoginPwd, ui_->btnLogin);
  EnterPressesButton::install(ui_->btnLogin);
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

void MainWindow::showSignedOut() {
  for (QPushButton *button : commandButtons()) button->setEnabled(false);
  ui_->chkShowPwdPlainText->setChecked(false);
  ui_->txtLoginPwd->setVisible(false);
  ui_->txtSecureLoginPwd->setVisible(true);
  validityNotice_->clear();
}

void MainWindow::showSignedIn() {
  const QList<QWidget *> signInFields = {ui_->txtUserIdNo, ui_->txtLoginPwd, ui_->txtSecureLoginPwd,
                                         ui_->chkShowPwdPlainText};
  for (QWidget *field : signInFields) field->setEnabled(false);
  ui_->chkShowPwdPlainText->setVisible(false);
  ui_->chkShowPwd->setVisible(false);
}

void MainWindow::enableCommands(const QString &fnStatus, int certCount, int effectCertCount) {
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
  validityNotice_->setRenewOffered(ui_->btnRenewCert->isEnabled());
}

void MainWindow::enableApplyAndRenew() {
  if (ui_->btnApplyCert->isEnabled() || ui_->btnRenewCert->isEnabled()) {
    ui_->btnApplyAndRenewCert->setEnabled(true);
  }
}

void MainWindow::concealPassword() {
  if (!ui_->chkShowPwdPlainText->isChecked()) return;
  ui_->txtSecureLoginPwd->setText(ui_->txtLoginPwd->text());
  ui_->txtLoginPwd->clear();
  ui_->chkShowPwdPlainText->setChecked(false);
  ui_->txtLoginPwd->setVisible(false);
  ui_->txtSecureLoginPwd->setVisible(true);
}

QLineEdit *MainWindow::passwordField() const {
  return ui_->chkShowPwdPlainText->isChecked() ? ui_->txtLoginPwd : ui_->txtSecureLoginPwd;
}

void MainWindow::togglePasswordText() {
  const bool plain = ui_->chkShowPwdPlainText->isChecked();
  QLineEdit *from = plain ? ui_->txtSecureLoginPwd : ui_->txtLoginPwd;
  QLineEdit *to = plain ? ui_->txtLoginPwd : ui_->txtSecureLoginPwd;
  to->setText(from->text());
  to->setVisible(true);
  from->setVisible(false);
}

QList<QPushButton *> MainWindow::commandButtons() const {
  return {ui_->btnApplyCert, ui_->btnRenewCert, ui_->btnQrySvrCertInfo, ui_->btnQryClntCertInfo,
          ui_->btnChgPfxPwd, ui_->btnDepCert,   ui_->btnRmvDepCert,     ui_->btnApplyAndRenewCert};
}
