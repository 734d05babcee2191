/*
 * Shows modal alerts and the overlay that covers the main window. The alert and confirm overloads
 * fill in default titles and buttons and end in runAlert(), which blocks until the sheet is
 * answered. One mask widget serves both the progress prompt and the idle count-down, told apart by
 * its idleMode(); hideMask() takes down the mask and the separate count-down view together.
 */
#include "controller/AlertPresenter.h"

#include <QMainWindow>

#include "common/ResultCodes.h"
#include "controller/IdleCountdownView.h"
#include "gateway/VAROLib.h"
#include "ui/VAROMask.h"
#include "ui/WaitingAlert.h"

namespace {
const QString kAlertTitle = QStringLiteral("提示訊息");
const QString kConfirmTitle = QStringLiteral("確認資訊");
const QString kOkButton = QStringLiteral("好");
const QString kCancelButton = QStringLiteral("取消");
const QString kUnknownError = QStringLiteral("不明的錯誤(錯誤代碼 %1)");
const QString kWaitPrompt = QStringLiteral("處理中，請稍候...");
}  // namespace

AlertPresenter::AlertPresenter(QMainWindow *window, VAROLib &lib)
    : window_(window), lib_(lib), idleView_(std::make_unique<IdleCountdownView>(window)) {}

AlertPresenter::~AlertPresenter() = default;

// ====================================================================================== alerts

void AlertPresenter::doAlert(const QString &message) {
  doAlert(kAlertTitle, message);
}

void AlertPresenter::doAlert(const QString &title, const QString &message) {
  runAlert(title, message, {kOkButton});
}

bool AlertPresenter::doConfirm(const QString &message) {
  return doConfirm(kConfirmTitle, message);
}

bool AlertPresenter::doConfirm(const QString &title, const QString &message) {
  return doConfirm(title, message, kOkButton);
}

bool AlertPresenter::doConfirm(const QString &title, const QString &message, const QString &goOn) {
  // An answer other than the first button counts as no.
  return runAlert(title, message, {goOn, kCancelButton}) == WaitingAlert::kFirstButton;
}

void AlertPresenter::showErrMsg(int32_t code) {
  if (code == rc::kOk) return;
  QString text = lib_.getErrMsg(code);
  // A text that is just the number tells the user nothing: for code 57, "57" is replaced by the
  // unknown-error sentence with 57 in it.
  if (text == QString::number(code)) text = kUnknownError.arg(code);
  doAlert(text);
}

void AlertPresenter::showErrMsg(int32_t code, const std::optional<QString> &errMsg2) {
  if (!errMsg2 || errMsg2->isEmpty()) {
    showErrMsg(code);
    return;
  }
  doAlert(*errMsg2);
}

int AlertPresenter::runAlert(const QString &title, const QString &message,
                             const QStringList &buttons) {
  WaitingAlert alert(title, message);
  for (const QString &button : buttons) alert.addButtonWithTitle(button);
  // A count rather than a flag: if a second alert opens while one is waiting, the outer one still
  // counts as showing after the inner one closes.
  ++alertDepth_;
  const int code = alert.runModalSheetForWindow(window_);
  --alertDepth_;
  return code;
}

// ===================================================================================== overlay

VAROMask *AlertPresenter::ensureMask() {
  // Made on first use. The central widget becomes the mask's parent and deletes it, so it must be
  // in place before the first overlay.
  if (!mask_) mask_ = new VAROMask(window_->centralWidget());
  return mask_;
}

void AlertPresenter::showMask(const std::optional<QString> &prompt) {
  ensureMask()->showWithPrompt(prompt);
}

void AlertPresenter::showIdle(const QString &prompt) {
  ensureMask()->showIdle(prompt);
  idleView_->show(prompt);
}

void AlertPresenter::hideMask() {
  if (mask_) mask_->hide();
  idleView_->hide();
}

bool AlertPresenter::busyShowing() const {
  return mask_ && mask_->isVisible() && !mask_->idleMode();
}

bool AlertPresenter::idleShowing() const {
  return mask_ && mask_->idleMode();
}

bool AlertPresenter::raiseWaitOverlay() {
  // False tells the caller that the overlay belongs to another step and is not its to hide. An
  // idle count-down does not count as busy, so the wait prompt takes over the mask.
  if (busyShowing()) return false;
  showMask(kWaitPrompt);
  return true;
}
