/*
 * Shows the installed browsers as image buttons and collects the user's choice. On the first show,
 * windowDidLoad maps identifiers to buttons and fills them from browsersInfo_, so the records must
 * be set before that. The choice is held in the buttons themselves, as a property that setBorder
 * writes and hasBorder reads; clicks change it and OK turns it back into records. The records
 * reach the delegate before the dialog closes.
 */
#include "deployment/ui/DepCertWindowController.h"

#include <QFileInfo>
#include <QIcon>

#include "common/SystemLog.h"
#include "platform/ApplicationRegistry.h"
#include "platform/BrowserDiscovery.h"
#include "ui/WaitingAlert.h"
#include "ui_DepCertWindowController.h"

namespace {
const char *const kBorderProperty = "bordered";
const QString kBordered = QStringLiteral(
    "QToolButton { border: 3px solid #1f6fd1; border-radius: 6px; background: #e8f0fb; }");
// As wide as the border of kBordered, so marking a button does not change its size.
const QString kPlain = QStringLiteral("QToolButton { border: 3px solid transparent; }");

QIcon applicationIcon(const QString &path) {
  const auto name = ApplicationRegistry().iconName(path);
  // Without a name the button gets an empty icon and relies on its text. An absolute name is a
  // file, any other a name in the icon theme.
  if (!name) return QIcon();
  if (QFileInfo(*name).isAbsolute()) return QIcon(*name);
  return QIcon::fromTheme(*name);
}
}  // namespace

DepCertWindowController::DepCertWindowController(const SystemLog &log, QWidget *parent)
    : QDialog(parent), log_(log), ui_(std::make_unique<Ui::DepCertWindowController>()) {
  ui_->setupUi(this);
  connect(ui_->btnOk, &QPushButton::clicked, this, &DepCertWindowController::btnOkOnClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &DepCertWindowController::btnCancelOnClick);
}

DepCertWindowController::~DepCertWindowController() = default;

QToolButton *DepCertWindowController::imgBtnSafari() const {
  return ui_->imgBtnSafari;
}
QToolButton *DepCertWindowController::imgBtnChrome() const {
  return ui_->imgBtnChrome;
}
QToolButton *DepCertWindowController::imgBtnFireFox() const {
  return ui_->imgBtnFireFox;
}
QPushButton *DepCertWindowController::btnOk() const {
  return ui_->btnOk;
}
QPushButton *DepCertWindowController::btnCancel() const {
  return ui_->btnCancel;
}

bool DepCertWindowController::hasBorder(const QAbstractButton *button) {
  return button && button->property(kBorderProperty).toBool();
}

void DepCertWindowController::setBorder(QAbstractButton *button, bool bordered) {
  button->setProperty(kBorderProperty, bordered);
  button->setStyleSheet(bordered ? kBordered : kPlain);
}

void DepCertWindowController::showEvent(QShowEvent *event) {
  // Prepared before the base class handles the event, so the buttons are set when the dialog
  // appears.
  windowDidLoad();
  QDialog::showEvent(event);
}

void DepCertWindowController::windowDidLoad() {
  // A dialog hidden and shown again keeps the user's marks.
  if (loaded_) return;
  loaded_ = true;
  doInit();
  showBrowserImgButton();
}

void DepCertWindowController::doInit() {
  // A second round would connect the buttons twice, and in mode "M" one click would then toggle
  // twice and change nothing.
  if (!browserBtns_.isEmpty()) return;
  browserBtns_.insert(QLatin1String(ApplicationRegistry::kSafari), ui_->imgBtnSafari);
  browserBtns_.insert(QLatin1String(ApplicationRegistry::kChrome), ui_->imgBtnChrome);
  browserBtns_.insert(QLatin1String(ApplicationRegistry::kFirefox), ui_->imgBtnFireFox);
  for (QAbstractButton *button : browserBtns_) {
    connect(button, &QAbstractButton::clicked, this, [this, button] { imgBtnOnClick(button); });
  }
}

void DepCertWindowController::showBrowserImgButton() {
  for (QAbstractButton *button : browserBtns_) {
    button->hide();
    setBorder(button, false);
  }
  for (const BrowserInfo &record : browsersInfo_) {
    // Yields null for a browser without a button, which is skipped.
    QAbstractButton *button = browserBtns_.value(record.value(QStringLiteral("bundleId")));
    if (!button) continue;
    button->setIcon(applicationIcon(record.value(QStringLiteral("path"))));
    button->setText(record.value(QStringLiteral("name")));
    button->show();
    if (record.value(QStringLiteral("selected")) == QLatin1String("Y")) setBorder(button, true);
  }
}

void DepCertWindowController::imgBtnOnClick(QAbstractButton *sender) {
  log_.write(logLine("%@ button was clicked!!", sender->text()));
  if (selectMode_ == QLatin1String("M")) {
    setBorder(sender, !hasBorder(sender));
  } else if (selectMode_ == QLatin1String("S")) {
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui_->imgBtnSafari),
                                    static_cast<QAbstractButton *>(ui_->imgBtnChrome),
                                    static_cast<QAbstractButton *>(ui_->imgBtnFireFox)}) {
      // Hidden buttons need no reset: showBrowserImgButton cleared them and the user cannot click
      // them.
      if (button->isVisible()) setBorder(button, false);
    }
    setBorder(sender, true);
  }
}

void DepCertWindowController::btnOkOnClick() {
  BrowserInfoList chosen;
  // Built here rather than taken from browserBtns_, which is empty until doInit has run.
  const QMap<QString, QAbstractButton *> buttons{
      {QLatin1String(ApplicationRegistry::kSafari), ui_->imgBtnSafari},
      {QLatin1String(ApplicationRegistry::kChrome), ui_->imgBtnChrome},
      {QLatin1String(ApplicationRegistry::kFirefox), ui_->imgBtnFireFox}};
  // The outer loop sets the order of the result: that of supportedIdentifiers, not of the clicks
  // or of browsersInfo_.
  for (const QString &identifier : BrowserDiscovery::supportedIdentifiers()) {
    if (!hasBorder(buttons.value(identifier))) continue;
    for (const BrowserInfo &record : browsersInfo_) {
      if (record.value(QStringLiteral("bundleId")) == identifier) chosen << record;
    }
  }
  if (chosen.isEmpty()) {
    WaitingAlert alert(QStringLiteral("錯誤"), QStringLiteral("未選擇任何目的瀏覽器"));
    alert.addButtonWithTitle(QStringLiteral("確定"));
    alert.runModalSheetForWindow(this);
    // The dialog stays open for another try.
    return;
  }
  // Comes before done, because the opener's handler for a confirmed dialog reads the records
  // stored through the delegate.
  if (delegate_) delegate_->getDepCertWindowData(chosen);
  done(1);
}

void DepCertWindowController::btnCancelOnClick() {
  done(0);
}
